// The decisions of a stroke: press, drags and release on plain board records.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "board/ecran.h"

namespace {

// Cell 5 is the tile under test: its top-left pixel is (60, 67).
constexpr int kCell = 5;

Ecran BoardWithBlankAt(int blankCell) {
  Ecran e{};
  e.width = kBoardWidth;
  e.height = kBoardHeight;
  for (int i = 0; i < kCellCount; ++i) e.cells[i] = i;
  e.cells[kBlankTile] = e.cells[blankCell];
  e.cells[blankCell] = kBlankTile;
  e.selected = -1;
  e.ready = 1;
  return e;
}

struct Point {
  int x;
  int y;
};

// What a stroke came to: the record after its drags, how many snap backs they caused,
// and what the release would do.
struct Outcome {
  int selected;
  int dragX;
  int dragY;
  int trackX;
  int trackY;
  int snapBacks;
  ReleaseAction release;
};

// Runs the decisions of a stroke on the record: a step takes the offsets and the tracking
// point the decision gives, a snap back puts the tile back in its cell.
Outcome RunStroke(Ecran& e, Point press, const std::vector<Point>& moves) {
  Ecran::Press(&e, press.x, press.y);
  int snapBacks = 0;
  for (const Point& m : moves) {
    const DragDecision d = Ecran::DecideDrag(&e, m.x, m.y);
    if (d.action == DragAction::SnapBack) {
      e.selected = -1;
      e.dragX = e.dragY = 0;
      ++snapBacks;
    } else if (d.action == DragAction::Step) {
      e.trackX = d.trackX;
      e.trackY = d.trackY;
      e.dragX = d.dragX;
      e.dragY = d.dragY;
    }
  }
  return {e.selected, e.dragX, e.dragY, e.trackX, e.trackY, snapBacks, Ecran::DecideRelease(&e).action};
}

const char* Name(ReleaseAction a) {
  switch (a) {
    case ReleaseAction::Nothing:
      return "nothing";
    case ReleaseAction::SnapBack:
      return "snap back";
    case ReleaseAction::Commit:
      return "commit";
  }
  return "?";
}

std::string Describe(const Outcome& o) {
  return "selected " + std::to_string(o.selected) + ", drag (" + std::to_string(o.dragX) + ", " +
         std::to_string(o.dragY) + "), track (" + std::to_string(o.trackX) + ", " + std::to_string(o.trackY) +
         "), snap backs " + std::to_string(o.snapBacks) + ", release " + Name(o.release);
}

bool operator==(const Outcome& a, const Outcome& b) {
  return a.selected == b.selected && a.dragX == b.dragX && a.dragY == b.dragY && a.trackX == b.trackX &&
         a.trackY == b.trackY && a.snapBacks == b.snapBacks && a.release == b.release;
}

struct StrokeCase {
  const char* name;
  int blank;
  Point press;
  std::vector<Point> moves;
  Outcome expected;
};

constexpr auto C = ReleaseAction::Commit;
constexpr auto S = ReleaseAction::SnapBack;
constexpr auto N = ReleaseAction::Nothing;

// Cell 5 spans x 60..119, y 67..133. Presses are at its middle, (90, 100).
const StrokeCase kStrokes[] = {
    // Commit thresholds.
    {"right 31 commits", 6, {90, 100}, {{121, 100}}, {5, 31, 0, 121, 100, 0, C}},
    {"right 30 snaps back", 6, {90, 100}, {{120, 100}}, {5, 30, 0, 120, 100, 0, S}},
    {"left 31 commits", 4, {90, 100}, {{59, 100}}, {5, -31, 0, 59, 100, 0, C}},
    {"left 30 snaps back", 4, {90, 100}, {{60, 100}}, {5, -30, 0, 60, 100, 0, S}},
    {"down 34 commits", 9, {90, 100}, {{90, 134}}, {5, 0, 34, 90, 134, 0, C}},
    {"down 33 snaps back", 9, {90, 100}, {{90, 133}}, {5, 0, 33, 90, 133, 0, S}},
    {"up 34 commits", 1, {90, 100}, {{90, 66}}, {5, 0, -34, 90, 66, 0, C}},
    {"up 33 snaps back", 1, {90, 100}, {{90, 67}}, {5, 0, -33, 90, 67, 0, S}},
    {"50 then back to 35 commits", 6, {90, 100}, {{140, 100}, {125, 100}}, {5, 35, 0, 125, 100, 0, C}},
    {"50 then back to 30 snaps back", 6, {90, 100}, {{140, 100}, {120, 100}}, {5, 30, 0, 120, 100, 0, S}},

    // A jump of more than a cell stops exactly in the blank, on every side.
    {"jump right", 6, {90, 100}, {{235, 100}}, {5, 60, 0, 150, 100, 0, C}},
    {"jump left", 4, {90, 100}, {{5, 100}}, {5, -60, 0, 30, 100, 0, C}},
    {"jump down", 9, {90, 100}, {{90, 260}}, {5, 0, 67, 90, 167, 0, C}},
    {"jump up", 1, {90, 100}, {{90, 5}}, {5, 0, -67, 90, 33, 0, C}},
    {"jump from part way", 6, {90, 100}, {{110, 100}, {230, 100}}, {5, 60, 0, 150, 100, 0, C}},
    // Held at the blank, the stylus must come back past where the tile stopped.
    {"held at the blank", 6, {90, 100}, {{235, 100}, {200, 100}}, {5, 60, 0, 150, 100, 0, C}},
    {"back from the blank", 6, {90, 100}, {{235, 100}, {140, 100}}, {5, 50, 0, 140, 100, 0, C}},

    // Dragging back past the tile's own cell stops it at 0; toward the blank again it is
    // taken along from where the stylus then is.
    {"back past own cell", 6, {90, 100}, {{130, 100}, {50, 100}}, {5, 0, 0, 50, 100, 0, S}},
    {"back past then toward", 6, {90, 100}, {{130, 100}, {50, 100}, {85, 100}}, {5, 35, 0, 85, 100, 0, C}},
    {"back past own cell up", 9, {90, 100}, {{90, 120}, {90, 80}}, {5, 0, 0, 90, 80, 0, S}},
    {"away from the blank at once", 4, {90, 100}, {{110, 100}}, {5, 0, 0, 110, 100, 0, S}},

    // dx = 0 in a horizontal drag, and dy = 0 in a vertical one, change nothing at all.
    {"horizontal dx 0", 6, {90, 100}, {{90, 130}}, {5, 0, 0, 90, 100, 0, S}},
    {"horizontal dx 0 after a step", 6, {90, 100}, {{130, 100}, {130, 60}}, {5, 40, 0, 130, 100, 0, C}},
    {"vertical dy 0", 9, {90, 100}, {{140, 100}}, {5, 0, 0, 90, 100, 0, S}},

    // Tolerance bands of a horizontal drag: 33 above and 100 below the cell's top edge.
    {"33 above keeps moving", 6, {90, 100}, {{100, 34}}, {5, 10, 0, 100, 34, 0, S}},
    {"34 above snaps back", 6, {90, 100}, {{100, 33}, {140, 100}}, {-1, 0, 0, 90, 100, 1, N}},
    {"100 below keeps moving", 6, {90, 100}, {{100, 167}}, {5, 10, 0, 100, 167, 0, S}},
    {"101 below snaps back", 6, {90, 100}, {{100, 168}}, {-1, 0, 0, 90, 100, 1, N}},
    {"left drag 101 below snaps back", 4, {90, 100}, {{80, 168}}, {-1, 0, 0, 90, 100, 1, N}},
    // Of a vertical drag: 30 left and 90 right of the cell's left edge.
    {"30 left keeps moving", 9, {90, 100}, {{30, 110}}, {5, 0, 10, 30, 110, 0, S}},
    {"31 left snaps back", 9, {90, 100}, {{29, 110}}, {-1, 0, 0, 90, 100, 1, N}},
    {"90 right keeps moving", 1, {90, 100}, {{150, 90}}, {5, 0, -10, 150, 90, 0, S}},
    {"91 right snaps back", 1, {90, 100}, {{151, 90}}, {-1, 0, 0, 90, 100, 1, N}},
    // Moving back toward the own cell has no band, but the release tests the tracking
    // point it left.
    {"back outside the band", 6, {90, 100}, {{140, 100}, {135, 200}}, {5, 45, 0, 135, 200, 0, S}},

    // The cancel band, for any selected tile; the stroke's later events do nothing, so
    // there is one snap back for the whole stroke.
    {"y 266 cancels", 6, {90, 100}, {{130, 266}, {140, 100}, {150, 100}}, {-1, 0, 0, 90, 100, 1, N}},
    {"y 2 cancels", 6, {90, 100}, {{130, 2}, {140, 100}}, {-1, 0, 0, 90, 100, 1, N}},
    {"above the window cancels", 6, {90, 100}, {{130, 65535}}, {-1, 0, 0, 90, 100, 1, N}},
    {"y 266 cancels an immovable tile", 15, {90, 100}, {{90, 266}, {90, 100}}, {-1, 0, 0, 90, 100, 1, N}},
    {"y 265 is no cancel", 9, {90, 100}, {{90, 265}}, {5, 0, 67, 90, 167, 0, C}},
    {"y 3 is no cancel", 1, {90, 100}, {{90, 3}}, {5, 0, -67, 90, 33, 0, C}},

    // Taps.
    {"tap on a movable tile", 6, {90, 100}, {}, {5, 0, 0, 90, 100, 0, S}},
    {"tap on an immovable tile", 15, {90, 100}, {}, {5, 0, 0, 90, 100, 0, N}},
    {"tap on the blank", 5, {90, 100}, {}, {5, 0, 0, 90, 100, 0, N}},
    {"drag on an immovable tile", 15, {90, 100}, {{150, 100}, {90, 160}}, {5, 0, 0, 90, 100, 0, N}},
};

TEST(Stroke, DragAndReleaseTable) {
  for (const StrokeCase& c : kStrokes) {
    Ecran e = BoardWithBlankAt(c.blank);
    const Outcome got = RunStroke(e, c.press, c.moves);
    EXPECT_TRUE(got == c.expected) << c.name << "\n  expected " << Describe(c.expected) << "\n  got      "
                                   << Describe(got);
  }
}

TEST(Stroke, PressTakesTheCellUnderTheStylus) {
  struct Case {
    int x, y, cell;
  };
  const Case cases[] = {{0, 0, 0},      {59, 66, 0},    {60, 66, 1},   {59, 67, 4},
                        {239, 267, 15}, {180, 201, 15}, {130, 140, 10}};
  for (const Case& c : cases) {
    Ecran e = BoardWithBlankAt(15);
    e.dragX = 17;
    e.dragY = 3;
    Ecran::Press(&e, c.x, c.y);
    EXPECT_EQ(e.selected, c.cell) << c.x << "," << c.y;
    EXPECT_EQ(e.dragX, 0);
    EXPECT_EQ(e.dragY, 0);
    EXPECT_EQ(e.trackX, c.x);
    EXPECT_EQ(e.trackY, c.y);
  }
}

TEST(Stroke, NothingHappensBeforeTheBoardIsReady) {
  Ecran e = BoardWithBlankAt(6);
  e.ready = 0;
  e.selected = -1;
  Ecran::Press(&e, 90, 100);
  EXPECT_EQ(e.selected, -1);
  e.selected = 5;  // as a stroke begun before a deal started would leave it
  e.trackX = 90;
  e.trackY = 100;
  EXPECT_EQ(Ecran::DecideDrag(&e, 150, 266).action, DragAction::Nothing);
  EXPECT_EQ(Ecran::DecideDrag(&e, 150, 100).action, DragAction::Nothing);
  e.dragX = 50;
  EXPECT_EQ(Ecran::DecideRelease(&e).action, ReleaseAction::Nothing);
}

TEST(Stroke, CommitNamesTheSideOfTheBlank) {
  struct Case {
    int blank;
    int dragX, dragY;
    Side side;
  };
  const Case cases[] = {
      {6, 40, 0, Side::Right}, {1, 0, -40, Side::Up}, {4, -40, 0, Side::Left}, {9, 0, 40, Side::Down}};
  for (const Case& c : cases) {
    Ecran e = BoardWithBlankAt(c.blank);
    e.selected = kCell;
    e.dragX = c.dragX;
    e.dragY = c.dragY;
    e.trackX = 90;
    e.trackY = 100;
    const ReleaseDecision d = Ecran::DecideRelease(&e);
    EXPECT_EQ(d.action, ReleaseAction::Commit) << c.blank;
    EXPECT_EQ(d.side, c.side) << c.blank;
  }
}

}  // namespace
