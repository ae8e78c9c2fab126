// What a move tells the player: the count in the navigation bar and the click.
#include <cstdio>
#include <cstring>

#include "app/app.h"
#include "board/ecran.h"

void FormatMoveCount(int32_t count, WCHAR* text) {
  // Formatted as an 8-bit string and converted with the ANSI code page. The longest text,
  // "-2147483648 moves", is 17 characters, so the buffer holds any count.
  char narrow[kMoveTextLength];
  snprintf(narrow, sizeof narrow, "%d moves", static_cast<int>(count));
  const int length = static_cast<int>(strlen(narrow));
  text[0] = 0;
  MultiByteToWideChar(CP_ACP, MB_PRECOMPOSED, narrow, -1, text, length + 1);
}

void ShowMoveCount() {
  App* app = GetApp();
  WCHAR text[kMoveTextLength];
  FormatMoveCount(app->moveCount, text);
  SHSetNavBarText(app->mainWindow, text);
}

void PlayGameSound(int sound) {
  if (sound != 1) return;
  PlaySoundW(MAKEINTRESOURCE(kClickSound), GetApp()->instance, SND_RESOURCE | SND_NOWAIT);
}
