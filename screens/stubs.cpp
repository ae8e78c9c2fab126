// Stand-ins until the information and exit screens are built: none of them shows.
#include "screens/info_screen.h"
#include "screens/reklama.h"

void ShowInfoScreen(HINSTANCE instance, LPCWSTR title, int first, int second) {
  (void)instance;
  (void)title;
  (void)first;
  (void)second;
}

int Reklama::Run(Reklama* record) {
  record->window = nullptr;
  return 0;
}
