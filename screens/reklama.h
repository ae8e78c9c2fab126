// The exit advertisement screen.
#pragma once

#include "handheld/handheld.h"

struct Reklama {
  HWND window;
  HINSTANCE instance;

  // Shows the screen until it is dismissed. 1 when it was shown, 0 when it was not.
  static int Run(Reklama* record);
};
