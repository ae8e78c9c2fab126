// The picture-selection dialog: a directory tree and a preview pane. StartGame's custom
// kind makes the record, runs the dialog on it and reads the chosen path.
#pragma once

#include "app/look.h"
#include "handheld/handheld.h"
#include "picture/picture.h"

struct DirectoryView;

constexpr int kChosenPathLength = 300;

struct PictureEcran {
  HWND paneWindow;
  HDC paneDC;
  HBITMAP paneBitmap;
  HGDIOBJ previousBitmap;
  int paneLeft;
  int paneRight;
  int paneTop;
  int paneBottom;
  BYTE loaded;
  Picture picture;

  // Constructs the pane record in place (its Picture included) on raw memory.
  static void Init(PictureEcran* pane);
  // Registers the pane's class and makes its window, memory DC and bitmap. Always 1.
  static int Create(PictureEcran* pane);
  // Makes path the chosen picture and shows it stretched in the pane: 1 when it was
  // shown, 0 when it was not (the file cannot be opened or does not decode, and the pane is
  // cleared to white). A long decode is given up when the player presses again; the pane is
  // then cleared and shows the picture once that press has been handled.
  static int Load(PictureEcran* pane, const WCHAR* path);
  // Releases what the pane made and destroys its Picture.
  static void Destroy(PictureEcran* pane);
};

struct SelectPicture {
  HWND dialog;
  WCHAR chosenPath[kChosenPathLength];
  DirectoryView* directoryView;
  PictureEcran preview;

  // Runs the dialog modally on the record that App's selectPicture points to. While one
  // selection dialog runs, a second request opens nothing.
  static void ShowModal(SelectPicture* record);
  // Paints the white background and the four orange blocks.
  static void PaintBackground(SelectPicture* record, HDC dc);
  // The directory tree's hand-over: the result of PictureEcran::Load on the preview.
  static int ShowPicture(SelectPicture* record, const WCHAR* path);
  // Frees the directory tree's record, if there is one.
  static void ReleaseDirectoryView(SelectPicture* record);
};

BOOL CALLBACK SelectPictureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
LRESULT CALLBACK PictureEcranWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// The dialog's geometry and colours.
constexpr int kPaneLeft = 50;
constexpr int kPaneRight = 190;
constexpr int kPaneTop = 120;
constexpr int kPaneBottom = 260;
constexpr int kTreeHostLeft = 20;
constexpr int kTreeHostRight = 220;
constexpr int kTreeHostTop = 10;
constexpr int kTreeHostBottom = 110;
constexpr RECT kSelectBlocks[] = {{200, 0, 240, 65}, {0, 50, 70, 140}, {0, 200, 140, 268}, {140, 170, 240, 268}};
