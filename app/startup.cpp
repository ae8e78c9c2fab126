// Start-up and exit: WinMain and its message loop, the main window with its menu bar and
// board, and the exit sequence.
#include <new>

#include "app/app.h"
#include "board/ecran.h"
#include "screens/reklama.h"

namespace {

const WCHAR kMainClass[] = u"MainWndClass";
const WCHAR kPictures[] = u"Pictures";
constexpr int kModulePathLength = 255;
constexpr int kMenuBarInfoSize = 32;  // the record without its background colour

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand) {
  (void)previous;
  (void)commandLine;
  (void)showCommand;
  App* app = GetApp();
  app->instance = instance;
  if (!InitApp(app)) return 0;
  MSG msg = {};
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return static_cast<int>(msg.wParam);
}

void ComposePictureFolder(const WCHAR* modulePath, int length, WCHAR* folder) {
  // The last character is never the cut, so a path that ends in a backslash keeps the
  // folder above it.
  int directoryLength = 0;
  for (int i = length - 2; i >= 0; --i) {
    if (modulePath[i] == u'\\') {
      directoryLength = i + 1;
      break;
    }
  }
  const int pictures = static_cast<int>(sizeof kPictures / sizeof kPictures[0]) - 1;
  if (directoryLength > kPictureFolderLength - 1 - pictures) directoryLength = kPictureFolderLength - 1 - pictures;
  int n = 0;
  for (int i = 0; i < directoryLength; ++i) folder[n++] = modulePath[i];
  for (int i = 0; i < pictures; ++i) folder[n++] = kPictures[i];
  folder[n] = 0;
}

int InitApp(App* app) {
  if (!CreateMainWindow(app)) return 0;
  WCHAR modulePath[kModulePathLength] = {};
  int length = static_cast<int>(GetModuleFileNameW(app->instance, modulePath, kModulePathLength));
  if (length > kModulePathLength - 1) length = kModulePathLength - 1;
  ComposePictureFolder(modulePath, length, app->pictureFolder);
  StartGame(app, kStartStandard);
  return 1;
}

int CreateMainWindow(App* app) {
  WNDCLASSW wc = {};
  wc.style = 0;
  wc.lpfnWndProc = MainWndProc;
  wc.hInstance = app->instance;
  wc.hIcon = LoadIconW(app->instance, MAKEINTRESOURCE(kIconResource));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = kMainClass;
  // A class left registered by an earlier run in the same process is used as it is.
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;

  app->mainWindow = CreateWindowExW(0, kMainClass, u"Tessarine", WS_VISIBLE, 0, SHELL_NAVBAR_HEIGHT, kBoardWidth,
                                    kBoardHeight, nullptr, nullptr, app->instance, nullptr);
  ShowWindow(app->mainWindow, SW_SHOW);
  if (!app->mainWindow) return 0;

  CreateMenuBarAndBoard(app);
  SHSipPreference(app->mainWindow, SIP_DOWN);
  SetForegroundWindow(app->mainWindow);
  return 1;
}

int CreateMenuBarAndBoard(App* app) {
  SHMENUBARINFO info = {};
  info.cbSize = kMenuBarInfoSize;
  info.hwndParent = app->mainWindow;
  info.dwFlags = 0;
  info.nToolBarId = kMenuBarResource;
  info.hInstRes = app->instance;
  info.nBmpId = 0;
  info.cBmpImages = 0;
  if (SHCreateMenuBar(&info)) app->menuBar = info.hwndMB;

  // Without memory for the board the program still starts, with an empty main window:
  // every user of the board checks for it, and the exit sequence skips it.
  Ecran* board = static_cast<Ecran*>(LocalAlloc(LMEM_FIXED, sizeof(Ecran)));
  app->board = board;
  if (!board) return 0;
  return Ecran::Create(board);
}

void DestroyMainWindow(App* app) {
  if (app->board) {
    Ecran::Destroy(app->board);
    LocalFree(app->board);
    app->board = nullptr;
  }
  DestroyWindow(app->mainWindow);
  app->mainWindow = nullptr;
}

int ExitApp(App* app) {
  DestroyMainWindow(app);
  Reklama* screen = static_cast<Reklama*>(LocalAlloc(LPTR, sizeof(Reklama)));
  if (screen) {
    screen->instance = app->instance;
    Reklama::Run(screen);
    LocalFree(screen);
  }
  PostQuitMessage(0);
  return 1;
}
