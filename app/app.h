// The application record and the application shell: start-up, the main window with its
// commands, game start and the exit sequence.
#pragma once

#include <cstdint>

#include "handheld/handheld.h"

struct Ecran;
struct NewGame;
struct SelectPicture;

// Room for the picture folder, its terminator included.
constexpr int kPictureFolderLength = 300;

// The one global record of the program. It lives in static storage, so it is all zeros
// before WinMain runs; GetApp returns it.
struct App {
  HWND mainWindow;
  HWND menuBar;
  Ecran* board;
  NewGame* chooser;
  SelectPicture* selectPicture;
  HINSTANCE instance;
  WCHAR pictureFolder[kPictureFolderLength];
  int32_t moveCount;
};

App* GetApp();

// Menu commands of the main window.
constexpr WORD kCommandExit = 40001;
constexpr WORD kCommandNewGame = 40002;
constexpr WORD kCommandHelp = 40009;
constexpr WORD kCommandAbout = 40010;
constexpr WORD kCommandViewOriginal = 40011;

// Resources of the program's module that the shell itself uses.
constexpr WORD kIconResource = 101;
constexpr WORD kMenuBarResource = 102;

// Start-up and exit.
int WINAPI WinMain(HINSTANCE instance, HINSTANCE previous, LPWSTR commandLine, int showCommand);
int InitApp(App* app);
int CreateMainWindow(App* app);
int CreateMenuBarAndBoard(App* app);
void DestroyMainWindow(App* app);
int ExitApp(App* app);

// The picture folder: the directory part of a module path of `length` characters (up to
// and including its last backslash, never counting a backslash in the last position),
// followed by "Pictures". `folder` holds kPictureFolderLength characters.
void ComposePictureFolder(const WCHAR* modulePath, int length, WCHAR* folder);

// The main window.
LRESULT CALLBACK MainWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Game start. Kind 1 takes a random file of the picture folder, kind 2 the picture chosen
// in the selection dialog. Returns 1 when a game was begun.
constexpr int kStartStandard = 1;
constexpr int kStartCustom = 2;
int StartGame(App* app, int kind);

// The file at position rand() mod N among the N files (not folders) of `folder`, in the
// order the platform lists them, composed as folder + "\" + name into `path`
// (kPictureFolderLength characters). With no file the name is empty.
void PickStandardPicture(const WCHAR* folder, WCHAR* path);
