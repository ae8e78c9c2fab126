// The board's rules: neighbours, the blank's side, moves and the deal.
#include <gtest/gtest.h>

#include <cstdlib>
#include <vector>

#include "board/ecran.h"
#include "handheld/testing.h"

namespace {

Ecran SolvedBoard() {
  Ecran e{};
  e.width = kBoardWidth;
  e.height = kBoardHeight;
  for (int i = 0; i < kCellCount; ++i) e.cells[i] = i;
  e.selected = -1;
  e.ready = 1;
  return e;
}

// The solved board with the blank moved into `blankCell` (the tile there goes to 15).
Ecran BoardWithBlankAt(int blankCell) {
  Ecran e = SolvedBoard();
  e.cells[kBlankTile] = e.cells[blankCell];
  e.cells[blankCell] = kBlankTile;
  return e;
}

std::vector<int> Cells(const Ecran& e) { return std::vector<int>(e.cells, e.cells + kCellCount); }

TEST(GetNeighbours, GivesRightUpLeftDownWithMinusOneAtEdges) {
  struct Case {
    int cell;
    Neighbours expected;
  };
  const Case cases[] = {
      {0, {1, -1, -1, 4}}, {3, {-1, -1, 2, 7}}, {5, {6, 1, 4, 9}},     {12, {13, 8, -1, -1}}, {15, {-1, 11, 14, -1}},
      {4, {5, 0, -1, 8}},  {7, {-1, 3, 6, 11}}, {13, {14, 9, 12, -1}}, {1, {2, -1, 0, 5}},
  };
  const Ecran e = SolvedBoard();
  for (const Case& c : cases) {
    const Neighbours n = Ecran::GetNeighbours(&e, c.cell);
    EXPECT_EQ(n.right, c.expected.right) << "cell " << c.cell;
    EXPECT_EQ(n.up, c.expected.up) << "cell " << c.cell;
    EXPECT_EQ(n.left, c.expected.left) << "cell " << c.cell;
    EXPECT_EQ(n.down, c.expected.down) << "cell " << c.cell;
  }
}

TEST(BlankSide, FindsTheSideThatSharesAnEdgeWithTheBlank) {
  struct Case {
    int blank;
    int cell;
    Side expected;
  };
  const Case cases[] = {
      {6, 5, Side::Right},
      {1, 5, Side::Up},
      {4, 5, Side::Left},
      {9, 5, Side::Down},
      {15, 14, Side::Right},
      {15, 11, Side::Down},
      // The blank's own cell, corner-only neighbours and far cells have no side.
      {5, 5, Side::None},
      {10, 5, Side::None},
      {0, 5, Side::None},
      {2, 5, Side::None},
      {8, 5, Side::None},
      {15, 10, Side::None},
      {15, 0, Side::None},
      {13, 5, Side::None},
      // Rows do not wrap: cell 3's right and cell 4's left are off the board.
      {4, 3, Side::None},
      {3, 4, Side::None},
  };
  for (const Case& c : cases) {
    const Ecran e = BoardWithBlankAt(c.blank);
    EXPECT_EQ(Ecran::BlankSide(&e, c.cell), c.expected) << "blank " << c.blank << " cell " << c.cell;
  }
}

TEST(BlankSide, CellsOffTheBoardHaveNoSide) {
  const Ecran e = BoardWithBlankAt(15);
  for (int cell : {-1, 16, 19, 1092}) EXPECT_EQ(Ecran::BlankSide(&e, cell), Side::None) << cell;
}

TEST(ApplyMove, ExchangesTheTileWithTheBlankOnThatSide) {
  Ecran e = SolvedBoard();
  Ecran::ApplyMove(&e, 14, Side::Right);
  EXPECT_EQ(e.cells[15], 14);
  EXPECT_EQ(e.cells[14], kBlankTile);

  Ecran::ApplyMove(&e, 10, Side::Down);
  EXPECT_EQ(e.cells[14], 10);
  EXPECT_EQ(e.cells[10], kBlankTile);

  // Moving the tiles back restores the solved order like any other move.
  Ecran::ApplyMove(&e, 14, Side::Up);
  Ecran::ApplyMove(&e, 15, Side::Left);
  EXPECT_EQ(Cells(e), Cells(SolvedBoard()));
}

class DealTest : public ::testing::Test {
 protected:
  void TearDown() override { handheld::testing::ClearForcedRand(); }
};

TEST_F(DealTest, ForcedDrawsGiveTheListedArrangements) {
  struct Case {
    int value;
    std::vector<int> expected;
  };
  const Case cases[] = {
      {0, {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15}},
      {1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
      {2, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0, 1}},
      {15, {15, 0, 2, 4, 6, 8, 10, 12, 14, 3, 9, 1, 13, 5, 11, 7}},
  };
  for (const Case& c : cases) {
    handheld::testing::ForceRandValue(c.value);
    Ecran e = SolvedBoard();
    Ecran::Deal(&e);
    EXPECT_EQ(Cells(e), c.expected) << "v = " << c.value;
  }
}

TEST_F(DealTest, ReseedsWithTheTickBeforeEveryDraw) {
  // Within one tick every draw follows the same reseed, so all sixteen take the first value
  // that the generator gives for that seed.
  handheld::testing::SetTickCount(4321);
  srand(4321);
  const int v = rand();
  Ecran e = SolvedBoard();
  Ecran::Deal(&e);

  std::vector<int> left;
  for (int i = 0; i < kCellCount; ++i) left.push_back(i);
  std::vector<int> expected;
  for (int k = 0; k < kCellCount; ++k) {
    const size_t index = static_cast<size_t>(v) % left.size();
    expected.push_back(left[index]);
    left.erase(left.begin() + static_cast<long>(index));
  }
  EXPECT_EQ(Cells(e), expected);
}

TEST_F(DealTest, LeavesTheStrokeStateAlone) {
  handheld::testing::ForceRandValue(7);
  Ecran e = SolvedBoard();
  e.selected = 9;
  e.dragX = 12;
  e.dragY = 0;
  e.trackX = 100;
  e.trackY = 200;
  Ecran::Deal(&e);
  EXPECT_EQ(e.selected, 9);
  EXPECT_EQ(e.dragX, 12);
  EXPECT_EQ(e.trackX, 100);
  EXPECT_EQ(e.trackY, 200);
}

}  // namespace
