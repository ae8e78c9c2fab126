// The decisions of a stylus stroke, made on plain numbers: which way the selected tile may
// move, how far a drag event takes it, and whether lifting the stylus commits the move.
#include <algorithm>

#include "board/ecran.h"

namespace {

// The band outside which any drag cancels the stroke: the top rows and the menu bar.
constexpr int kCancelBelowY = 3;
constexpr int kCancelAboveY = 265;
// How far the stylus may stray across a drag: above and below the cell's top edge for a
// horizontal drag, left and right of its left edge for a vertical one.
constexpr int kToleranceAbove = 33;
constexpr int kToleranceBelow = 100;
constexpr int kToleranceLeft = 30;
constexpr int kToleranceRight = 90;
// A move commits when the tile is drawn further than this from its cell.
constexpr int kCommitX = 30;
constexpr int kCommitY = 33;

DragDecision Nothing() { return {DragAction::Nothing, 0, 0, 0, 0, 0, 0}; }
DragDecision Cancel() { return {DragAction::SnapBack, 0, 0, 0, 0, 0, 0}; }
// A step never takes the tile past the blank cell.
DragDecision Step(const Ecran* e, int stepX, int stepY, int trackX, int trackY) {
  return {
      DragAction::Step, stepX, stepY, std::min(e->dragX + stepX, kCellWidth), std::min(e->dragY + stepY, kCellHeight),
      trackX,           trackY};
}

bool OutsideRowBand(int y, int rowY) { return y - rowY > kToleranceBelow || rowY - y > kToleranceAbove; }
bool OutsideColumnBand(int x, int colX) { return x - colX > kToleranceRight || colX - x > kToleranceLeft; }

DragDecision Horizontal(const Ecran* e, Side blank, int dx, int dy, int y, int rowY) {
  if (dx > 0) {
    if (blank == Side::Right) {
      if (OutsideRowBand(y, rowY)) return Cancel();
      const int step = e->dragX + dx > kCellWidth ? kCellWidth - e->dragX : dx;
      return Step(e, step, 0, e->trackX + step, e->trackY + dy);
    }
    const int step = e->dragX + dx > 0 ? -e->dragX : dx;
    return Step(e, step, 0, e->trackX + dx, e->trackY + dy);
  }
  if (dx < 0) {
    if (blank == Side::Left) {
      if (OutsideRowBand(y, rowY)) return Cancel();
      const int step = e->dragX + dx < -kCellWidth ? -kCellWidth - e->dragX : dx;
      return Step(e, step, 0, e->trackX + step, e->trackY + dy);
    }
    const int step = e->dragX + dx < 0 ? -e->dragX : dx;
    return Step(e, step, 0, e->trackX + dx, e->trackY + dy);
  }
  return Nothing();
}

DragDecision Vertical(const Ecran* e, Side blank, int dx, int dy, int x, int colX) {
  if (dy > 0) {
    if (blank == Side::Down) {
      if (OutsideColumnBand(x, colX)) return Cancel();
      const int step = e->dragY + dy > kCellHeight ? kCellHeight - e->dragY : dy;
      return Step(e, 0, step, e->trackX + dx, e->trackY + step);
    }
    const int step = e->dragY + dy > 0 ? -e->dragY : dy;
    return Step(e, 0, step, e->trackX + dx, e->trackY + dy);
  }
  if (dy < 0) {
    if (blank == Side::Up) {
      if (OutsideColumnBand(x, colX)) return Cancel();
      const int step = e->dragY + dy < -kCellHeight ? -kCellHeight - e->dragY : dy;
      return Step(e, 0, step, e->trackX + dx, e->trackY + step);
    }
    const int step = e->dragY + dy < 0 ? -e->dragY : dy;
    return Step(e, 0, step, e->trackX + dx, e->trackY + dy);
  }
  return Nothing();
}

int Abs(int v) { return v < 0 ? -v : v; }

}  // namespace

DragDecision Ecran::DecideDrag(const Ecran* ecran, int x, int y) {
  if (!ecran->ready || ecran->selected == -1) return Nothing();
  const int dx = x - ecran->trackX;
  const int dy = y - ecran->trackY;
  const int colX = (ecran->selected % kColumns) * kCellWidth;
  const int rowY = (ecran->selected / kColumns) * kCellHeight;
  if (y > kCancelAboveY || y < kCancelBelowY) return Cancel();
  const Side blank = BlankSide(ecran, ecran->selected);
  if (blank == Side::Right || blank == Side::Left) return Horizontal(ecran, blank, dx, dy, y, rowY);
  if (blank == Side::Up || blank == Side::Down) return Vertical(ecran, blank, dx, dy, x, colX);
  return Nothing();
}

ReleaseDecision Ecran::DecideRelease(const Ecran* ecran) {
  if (!ecran->ready || ecran->selected == -1) return {ReleaseAction::Nothing, Side::None};
  const int colX = (ecran->selected % kColumns) * kCellWidth;
  const int rowY = (ecran->selected / kColumns) * kCellHeight;
  const Side side = BlankSide(ecran, ecran->selected);
  bool snapBack = false;
  switch (side) {
    case Side::None:
      return {ReleaseAction::Nothing, Side::None};
    case Side::Right:
    case Side::Left:
      snapBack = OutsideRowBand(ecran->trackY, rowY) || Abs(ecran->dragX) <= kCommitX;
      break;
    case Side::Up:
    case Side::Down:
      snapBack = OutsideColumnBand(ecran->trackX, colX) || Abs(ecran->dragY) <= kCommitY;
      break;
  }
  return {snapBack ? ReleaseAction::SnapBack : ReleaseAction::Commit, side};
}
