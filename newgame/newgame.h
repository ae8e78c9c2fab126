// The new-game chooser: "Standart picture" or "Custom picture".
#pragma once

#include "app/look.h"
#include "handheld/handheld.h"

struct App;

// The chooser's resources and fixed geometry.
constexpr WORD kCustomCaptionBitmap = 107;
constexpr WORD kStandardCaptionBitmap = 108;
constexpr int kChooserX = 30;
constexpr int kChooserY = 90;
constexpr int kChooserWidth = 180;
constexpr int kChooserHeight = 120;
constexpr int kCaptionWidth = 160;
constexpr int kCaptionHeight = 20;
constexpr RECT kStandardCaptionRect = {10, 30, 170, 50};
constexpr RECT kCustomCaptionRect = {10, 70, 170, 90};
// How high a pressed caption jumps, and for how long.
constexpr int kPressLiftPixels = 2;
constexpr DWORD kPressDelayMs = 100;

struct NewGame {
  HWND window;
  RECT standardRect;
  RECT customRect;
  HBRUSH background;
  HBITMAP standardBitmap;
  HBITMAP customBitmap;
  HDC memoryDC;

  // Fills the record, registers the class, creates and shows the window. Returns 1.
  static int Create(NewGame* record);
  // Releases what Create made, destroys the window, clears App's chooser and frees the
  // record.
  static void Destroy(NewGame* record);
  // Paints the whole client area into dc.
  static void Paint(NewGame* record, HDC dc);
};

// The New Game command: shows "0 moves", resets the count and opens the chooser. While a
// chooser is open it is brought to the front instead, so App's one pointer never loses its
// record. Returns 1, or 0 when the record cannot be allocated.
int OnNewGame(App* app);

// Plays the press animation of one caption in the chooser window: the caption, drawn at
// the rectangle of the record, jumps up 2 pixels for 100 ms and comes back.
void PressCaption(RECT* rect, HBITMAP bitmap);

LRESULT CALLBACK NewGameWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The hit test of a tap at (x, y) in the chooser's client area: every edge is strict, and
// the standard caption is tested first.
enum class ChooserHit { None, Standard, Custom };
bool CaptionContains(const RECT& rect, int x, int y);
ChooserHit HitTestChooser(const NewGame* record, int x, int y);
