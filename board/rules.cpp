// The rules of the sliding puzzle: neighbours, the blank's side, moves and the deal. They
// touch no window and no drawing.
#include <cstdlib>

#include "board/ecran.h"
#include "handheld/check.h"

namespace {

// After a deal and after every move the cells hold each tile exactly once, the blank
// included. Checking builds check it.
void CheckCells(const Ecran* ecran) {
  if (!HANDHELD_CHECKS_ON) return;
  bool seen[kCellCount] = {};
  for (int i = 0; i < kCellCount; ++i) {
    const int32_t tile = ecran->cells[i];
    HANDHELD_CHECK(tile >= 0 && tile < kCellCount && !seen[tile], "cell %d holds tile %d twice or out of range", i,
                   int(tile));
    seen[tile] = true;
  }
}

}  // namespace

Neighbours Ecran::GetNeighbours(const Ecran* ecran, int cell) {
  const int columns = ecran->width / kCellWidth;
  const int rows = ecran->height / kCellHeight;
  Neighbours n;
  const int column = cell % columns;
  if (column == columns - 1) {
    n.right = -1;
    n.left = cell - 1;
  } else {
    n.right = cell + 1;
    n.left = column == 0 ? -1 : cell - 1;
  }
  const int row = cell / columns;
  if (row == 0) {
    n.up = -1;
    n.down = cell + columns;
  } else {
    n.up = cell - columns;
    n.down = row == rows - 1 ? -1 : cell + columns;
  }
  return n;
}

Side Ecran::BlankSide(const Ecran* ecran, int cell) {
  // A cell off the board (a press far outside the window) has no blank beside it; the
  // check also keeps the lookups below inside the cell array.
  if (cell < 0 || cell >= kCellCount) return Side::None;
  const Neighbours n = GetNeighbours(ecran, cell);
  const int32_t sides[] = {n.right, n.up, n.left, n.down};
  for (int s = 0; s < 4; ++s) {
    const int32_t index = sides[s];
    if (index >= 0 && index < kCellCount && ecran->cells[index] == kBlankTile) return static_cast<Side>(s);
  }
  return Side::None;
}

void Ecran::ApplyMove(Ecran* ecran, int cell, Side side) {
  const Neighbours n = GetNeighbours(ecran, cell);
  int32_t target = -1;
  switch (side) {
    case Side::Right:
      target = n.right;
      break;
    case Side::Up:
      target = n.up;
      break;
    case Side::Left:
      target = n.left;
      break;
    case Side::Down:
      target = n.down;
      break;
    case Side::None:
      break;
  }
  if (target < 0 || target >= kCellCount || cell < 0 || cell >= kCellCount) return;
  ecran->cells[target] = ecran->cells[cell];
  ecran->cells[cell] = kBlankTile;
  CheckCells(ecran);
}

void Ecran::Deal(Ecran* ecran) {
  int32_t remaining[kCellCount];
  for (int i = 0; i < kCellCount; ++i) remaining[i] = i;
  int count = kCellCount;
  for (int k = 0; k < kCellCount; ++k) {
    // Reseeding before every draw means that draws within one tick take the same value.
    srand(GetTickCount());
    const int value = rand();
    // The handheld's game took this remainder with its runtime's fmod, on the two as
    // doubles; for whole numbers that small it is exactly the integer remainder, so the
    // deals are the same.
    int index = value % count;
    if (index < 0) index += count;  // rand() is never negative; this only keeps the list in bounds
    ecran->cells[k] = remaining[index];
    for (int j = index; j < count - 1; ++j) remaining[j] = remaining[j + 1];
    --count;
  }
  CheckCells(ecran);
}
