// The main window's procedure: the menu commands and the close request.
#include "app/app.h"
#include "newgame/newgame.h"
#include "screens/info_screen.h"

namespace {

void OnCommand(App* app, WORD command) {
  switch (command) {
    case kCommandExit:
      ExitApp(app);
      break;
    case kCommandNewGame:
      OnNewGame(app);
      break;
    case kCommandHelp:
      ShowInfoScreen(app->instance, u"Help", 0, 0);
      break;
    case kCommandAbout:
      ShowInfoScreen(app->instance, u"About", 0, 0);
      break;
    case kCommandViewOriginal:
      ShowInfoScreen(app->instance, u"Original", 0, 0);
      break;
    default:
      break;  // the menu bar's own buttons and anything else: no action
  }
}

}  // namespace

LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  App* app = GetApp();
  switch (message) {
    case WM_CREATE:
    case WM_DESTROY:
      return 1;
    case WM_CLOSE:
    case WM_QUIT:
      ExitApp(app);
      return 1;
    case WM_COMMAND:
      // Every command goes on to the default procedure after its action.
      OnCommand(app, LOWORD(wParam));
      return DefWindowProcW(window, message, wParam, lParam);
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
