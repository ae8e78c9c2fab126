// The information screens: Help, About and Original.
#pragma once

#include "handheld/handheld.h"

// Opens the screen with the given title modally and returns when it is closed.
void ShowInfoScreen(HINSTANCE instance, LPCWSTR title, int first, int second);
