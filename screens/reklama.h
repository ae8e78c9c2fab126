// The exit advertisement screen: a full-width promotional picture below the navigation
// bar, shown after the main window is gone until OK or a close request.
#pragma once

#include "app/look.h"
#include "handheld/handheld.h"

// The picture: resource 119 of the named type "IMAGE", 240 x 268.
constexpr WORD kPromoImage = 119;
extern const WCHAR kPromoImageType[];
constexpr int kReklamaWidth = kBoardWidth;
constexpr int kReklamaHeight = kBoardHeight;

struct Reklama {
  HWND window;
  HINSTANCE instance;

  // Shows the screen until it is dismissed. 1 when it was shown, 0 when it was not (the
  // picture did not load or the window was not created).
  static int Run(Reklama* record);
  // Decodes the picture into the screen's memory image. False, with everything released,
  // when the picture cannot be made or loaded.
  static bool PrepareImage(Reklama* record);
  // Registers the class and creates and shows the window. False, with the memory image
  // released, when the window cannot be created.
  static bool CreateScreenWindow(Reklama* record);
  // Polls the screen's own messages until OK or a close request.
  static void PumpUntilDone(Reklama* record);
  // Releases the memory image and destroys the window.
  static void Teardown(Reklama* record);
};

LRESULT CALLBACK ReklamaWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
