// The new-game chooser: "Standart picture" or "Custom picture".
#pragma once

#include "handheld/handheld.h"

struct App;

struct NewGame {
  HWND window;
  RECT standardRect;
  RECT customRect;
  HBRUSH background;
  HBITMAP standardBitmap;
  HBITMAP customBitmap;
  HDC memoryDC;
};

// The New Game command: shows "0 moves", resets the count and opens the chooser.
int OnNewGame(App* app);
