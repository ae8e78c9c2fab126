// Stylus strokes on the board: a press takes a tile, drags slide it toward the blank in a
// two-cell strip, and the release commits the move or snaps the tile back.

#include "app/app.h"
#include "board/ecran.h"

void Ecran::Press(Ecran* ecran, int x, int y) {
  if (!ecran->ready) return;
  ecran->dragX = 0;
  ecran->dragY = 0;
  ecran->selected = (ecran->width / kCellWidth) * (y / kCellHeight) + x / kCellWidth;
  ecran->trackX = x;
  ecran->trackY = y;
}

void Ecran::Drag(Ecran* ecran, int x, int y) {
  const DragDecision decision = DecideDrag(ecran, x, y);
  switch (decision.action) {
    case DragAction::Nothing:
      break;
    case DragAction::SnapBack:
      SnapBack(ecran);
      break;
    case DragAction::Step:
      ecran->trackX = decision.trackX;
      ecran->trackY = decision.trackY;
      ecran->dragX = decision.dragX;
      ecran->dragY = decision.dragY;
      DrawDragStrip(ecran, decision.stepX, decision.stepY);
      break;
  }
}

void Ecran::Release(Ecran* ecran) {
  const ReleaseDecision decision = DecideRelease(ecran);
  if (decision.action == ReleaseAction::Nothing) return;
  if (decision.action == ReleaseAction::SnapBack) {
    SnapBack(ecran);
    return;
  }
  ApplyMove(ecran, ecran->selected, decision.side);
  App* app = GetApp();
  // A move to the right or upward is counted before the board is redrawn, one to the left
  // or downward after it; the click comes last either way.
  if (decision.side == Side::Right || decision.side == Side::Up) {
    ++app->moveCount;
    ShowMoveCount();
    RedrawAll(ecran, nullptr);
  } else {
    RedrawAll(ecran, nullptr);
    ++app->moveCount;
    ShowMoveCount();
  }
  PlayGameSound(1);
}

void Ecran::SnapBack(Ecran* ecran) {
  ecran->dragX = 0;
  ecran->dragY = 0;
  ecran->selected = -1;
  RedrawAll(ecran, nullptr);
  PlayGameSound(1);
}

void Ecran::DrawDragStrip(Ecran* ecran, int stepX, int stepY) {
  HDC windowDC = GetDC(ecran->window);
  const int colX = (ecran->selected % kColumns) * kCellWidth;
  const int rowY = (ecran->selected / kColumns) * kCellHeight;
  const Side blank = BlankSide(ecran, ecran->selected);
  HBRUSH black = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  HGDIOBJ original = nullptr;
  // The strip is put together in the back buffer's top-left corner and copied to the
  // window in one piece, so the moving tile does not flicker.
  if (stepX != 0) {
    const int stripX = blank == Side::Left ? colX - kCellWidth : colX;
    const RECT strip = {0, 0, 2 * kCellWidth, kCellHeight};
    FillRect(ecran->backDC, &strip, black);
    original = SelectObject(ecran->tileDC, ecran->tiles[ecran->cells[ecran->selected]]);
    BitBlt(ecran->backDC, colX - stripX + ecran->dragX, 0, kCellWidth, kCellHeight, ecran->tileDC, 0, 0, SRCCOPY);
    BitBlt(windowDC, stripX, rowY, 2 * kCellWidth, kCellHeight, ecran->backDC, 0, 0, SRCCOPY);
  } else if (stepY != 0) {
    const int stripY = blank == Side::Up ? rowY - kCellHeight : rowY;
    const RECT strip = {0, 0, kCellWidth, 2 * kCellHeight};
    FillRect(ecran->backDC, &strip, black);
    original = SelectObject(ecran->tileDC, ecran->tiles[ecran->cells[ecran->selected]]);
    BitBlt(ecran->backDC, 0, rowY - stripY + ecran->dragY, kCellWidth, kCellHeight, ecran->tileDC, 0, 0, SRCCOPY);
    BitBlt(windowDC, colX, stripY, kCellWidth, 2 * kCellHeight, ecran->backDC, 0, 0, SRCCOPY);
  }
  if (original) SelectObject(ecran->tileDC, original);
  ReleaseDC(ecran->window, windowDC);
}
