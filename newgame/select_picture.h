// The picture-selection dialog: a directory tree and a preview pane. StartGame's custom
// kind makes the record, runs the dialog on it and reads the chosen path.
#pragma once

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
  // Releases what the pane made and destroys its Picture.
  static void Destroy(PictureEcran* pane);
};

struct SelectPicture {
  HWND dialog;
  WCHAR chosenPath[kChosenPathLength];
  DirectoryView* directoryView;
  PictureEcran preview;

  // Runs the dialog modally on the record that App's selectPicture points to.
  static void ShowModal(SelectPicture* record);
  static void ReleaseDirectoryView(SelectPicture* record);
};
