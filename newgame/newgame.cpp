// The new-game chooser: a small window over the middle of the board with two captions, a
// random standard picture and a picture chosen in the selection dialog.
#include "newgame/newgame.h"

#include "app/app.h"
#include "board/ecran.h"

namespace {

const WCHAR kNewGameClass[] = u"NewGameWndClass";

void FillWith(HDC dc, const RECT& rect, HBRUSH brush) { FillRect(dc, &rect, brush); }

// The window procedure's handlers. The record is reached through App, never through the
// window, so a message that arrives while no chooser is recorded does nothing.
LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  NewGame* record = GetApp()->chooser;
  if (dc && record) NewGame::Paint(record, dc);
  EndPaint(window, &paint);
  return 1;
}

void OnStandardPicture(App* app, NewGame* record) {
  PressCaption(&record->standardRect, record->standardBitmap);
  // The chooser is gone before the game starts, so nothing the start does can reach it.
  NewGame::Destroy(record);
  StartGame(app, kStartStandard);
  if (app->board && app->board->window) {
    InvalidateRect(app->board->window, nullptr, TRUE);
    UpdateWindow(app->board->window);
  }
}

void OnCustomPicture(App* app, NewGame* record) {
  PressCaption(&record->customRect, record->customBitmap);
  const int started = StartGame(app, kStartCustom);
  // The selection dialog ran in between: the chooser is whatever App records now.
  if (LOBYTE(started) && app->chooser == record) NewGame::Destroy(record);
}

LRESULT OnStylusDown(LPARAM lParam) {
  App* app = GetApp();
  NewGame* record = app->chooser;
  if (!record) return 1;
  const int x = LOWORD(lParam);
  const int y = HIWORD(lParam);
  switch (HitTestChooser(record, x, y)) {
    case ChooserHit::Standard:
      OnStandardPicture(app, record);
      break;
    case ChooserHit::Custom:
      OnCustomPicture(app, record);
      break;
    case ChooserHit::None:
      break;
  }
  return 1;
}

}  // namespace

bool CaptionContains(const RECT& rect, int x, int y) {
  return rect.left < x && x < rect.right && rect.top < y && y < rect.bottom;
}

ChooserHit HitTestChooser(const NewGame* record, int x, int y) {
  if (CaptionContains(record->standardRect, x, y)) return ChooserHit::Standard;
  if (CaptionContains(record->customRect, x, y)) return ChooserHit::Custom;
  return ChooserHit::None;
}

int OnNewGame(App* app) {
  SHSetNavBarText(app->mainWindow, u"0 moves");
  app->moveCount = 0;
  // A second chooser would take App's one pointer from the first, whose window would
  // then paint and answer through the wrong record; the open one comes forward instead.
  if (NewGame* open = app->chooser) {
    ShowWindow(open->window, SW_SHOW);
    SetForegroundWindow(open->window);
    return 1;
  }
  NewGame* record = static_cast<NewGame*>(LocalAlloc(LPTR, sizeof(NewGame)));
  if (!record) return 0;
  app->chooser = record;
  return NewGame::Create(record);
}

int NewGame::Create(NewGame* record) {
  App* app = GetApp();
  record->background = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  record->standardBitmap = LoadBitmapW(app->instance, MAKEINTRESOURCE(kStandardCaptionBitmap));
  record->customBitmap = LoadBitmapW(app->instance, MAKEINTRESOURCE(kCustomCaptionBitmap));
  HDC screen = GetDC(nullptr);
  record->memoryDC = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  record->standardRect = kStandardCaptionRect;
  record->customRect = kCustomCaptionRect;

  WNDCLASSW wc = {};
  wc.style = 0;
  wc.lpfnWndProc = NewGameWndProc;
  wc.hInstance = app->instance;
  wc.hbrBackground = record->background;
  wc.lpszClassName = kNewGameClass;
  // From the second New Game on the class exists already and this fails, harmlessly.
  RegisterClassW(&wc);

  record->window = CreateWindowExW(0, kNewGameClass, u"NewGame", WS_VISIBLE | WS_BORDER, kChooserX, kChooserY,
                                   kChooserWidth, kChooserHeight, nullptr, nullptr, app->instance, nullptr);
  ShowWindow(record->window, SW_SHOW);
  SetForegroundWindow(record->window);
  UpdateWindow(record->window);
  return 1;
}

void NewGame::Destroy(NewGame* record) {
  DeleteObject(record->standardBitmap);
  DeleteObject(record->customBitmap);
  DeleteDC(record->memoryDC);
  DestroyWindow(record->window);
  App* app = GetApp();
  if (app->chooser == record) app->chooser = nullptr;
  LocalFree(record);
}

void NewGame::Paint(NewGame* record, HDC dc) {
  HBRUSH orange = CreateSolidBrush(kGameOrange);
  HBRUSH white = CreateSolidBrush(kGameWhite);
  FillWith(dc, RECT{0, 0, kChooserWidth, kChooserHeight}, white);
  FillWith(dc, RECT{40, 0, 180, 45}, orange);
  FillWith(dc, RECT{0, 50, 70, 120}, orange);

  // The DC's own bitmap goes back at the end even when a caption is missing (its bitmap
  // could not be loaded, so selecting it failed): a caption left selected would outlive
  // the DC.
  HGDIOBJ previous = SelectObject(record->memoryDC, record->standardBitmap);
  BitBlt(dc, kStandardCaptionRect.left, kStandardCaptionRect.top, kCaptionWidth, kCaptionHeight, record->memoryDC, 0, 0,
         SRCCOPY);
  const HGDIOBJ held = SelectObject(record->memoryDC, record->customBitmap);
  if (!previous) previous = held;
  BitBlt(dc, kCustomCaptionRect.left, kCustomCaptionRect.top, kCaptionWidth, kCaptionHeight, record->memoryDC, 0, 0,
         SRCCOPY);
  if (previous) SelectObject(record->memoryDC, previous);

  DeleteObject(orange);
  DeleteObject(white);
}

void PressCaption(RECT* rect, HBITMAP bitmap) {
  NewGame* record = GetApp()->chooser;
  if (!record) return;
  HDC windowDC = GetDC(record->window);
  HDC memory = CreateCompatibleDC(windowDC);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  const int width = rect->right - rect->left;
  const int height = rect->bottom - rect->top;

  rect->top -= kPressLiftPixels;
  rect->bottom -= kPressLiftPixels;
  FillRect(windowDC, rect, record->background);
  BitBlt(windowDC, rect->left, rect->top, width, height, memory, 0, 0, SRCCOPY);
  Sleep(kPressDelayMs);
  FillRect(windowDC, rect, record->background);
  rect->top += kPressLiftPixels;
  rect->bottom += kPressLiftPixels;
  BitBlt(windowDC, rect->left, rect->top, width, height, memory, 0, 0, SRCCOPY);

  if (previous) SelectObject(memory, previous);
  DeleteDC(memory);
  ReleaseDC(record->window, windowDC);
}

LRESULT CALLBACK NewGameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      return OnPaint(window);
    case WM_LBUTTONDOWN:
      return OnStylusDown(lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
