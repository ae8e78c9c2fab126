// The directory tree browser: a host window filled by the platform's tree view, listing
// folders and picture files of the device. A folder is read when it is expanded and
// forgotten when it is collapsed; selecting a picture hands its full path to the selection
// dialog.
#pragma once

#include "handheld/handheld.h"

// The tree's icons: bitmap 109, five 16 x 15 images on pure green.
constexpr WORD kTreeIconsBitmap = 109;
constexpr int kTreeIconWidth = 16;
constexpr int kTreeIconHeight = 15;
constexpr COLORREF kTreeIconMask = RGB(0, 255, 0);
constexpr int kIconOpenFolder = 0;
constexpr int kIconClosedFolder = 1;
constexpr int kIconPicture = 4;
constexpr UINT_PTR kTreeViewId = 101;
// Paths, the terminator included.
constexpr int kPathLength = MAX_PATH;
// The one way the tree's top-level items are made: from the root list, whose one entry is
// the folder "\".
constexpr int kRootsFromList = 0;

struct DirectoryView {
  HINSTANCE instance;
  HWND parentWindow;
  HWND hostWindow;
  HWND treeView;
  HIMAGELIST imageList;
  int hostLeft;
  int hostRight;
  int hostTop;
  int hostBottom;
  int rootMode;  // how the top-level items are made: kRootsFromList

  // Registers the host's class and makes the host window (whose creation makes the tree
  // view, its icons and the top-level item "\"). 1 when the host exists.
  static int Create(DirectoryView* record);
  // The host's WM_CREATE, for currentDirectoryView. 1 or 0.
  static int OnCreate(HWND host);
  static int CreateImageList(DirectoryView* record);
  // Inserts the top-level items of the root list: the one folder "\". Always 1.
  static int AddRoots(DirectoryView* record);
  // Inserts one listed entry under parent (null: the top level), sorted. 1 for "." and
  // "..", which are skipped; 0 for a file that is not a picture; otherwise the new item
  // (null when the control refused it).
  static INT_PTR AddItem(DirectoryView* record, WCHAR* name, HTREEITEM parent, int folder);
  // Inserts what the search pattern lists under parent. A folder that lists nothing, or
  // cannot be read, loses its expand button.
  static void FillFolder(DirectoryView* record, const WCHAR* pattern, HTREEITEM parent);
  // One listed entry: AddItem for a folder or an ordinary file, 0 for anything else (a
  // FIFO or a device, which the listing marks with the system attribute).
  static INT_PTR ListEntry(DirectoryView* record, WIN32_FIND_DATAW& entry, HTREEITEM parent);
  // Writes the item's search pattern (its full path and "\*.*") into out, kPathLength
  // characters. 1 when written; 0 when a buffer cannot be had, an item's text cannot be
  // read, or the pattern would not fit.
  static int ItemPattern(DirectoryView* record, HTREEITEM item, WCHAR* out);
  static int OnNotify(DirectoryView* record, HWND host, WPARAM wParam, NMTREEVIEW* notification);
  static void DestroyImageList(DirectoryView* record);
};

// The record that the host's procedure serves; set by DirectoryView::Create before the
// host is made.
extern DirectoryView* currentDirectoryView;

LRESULT CALLBACK DirectoryViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

// Whether a file name ends in .bmp, .gif, .jpg, .jpeg or .png, letter case ignored: the files the
// tree lists, and the ones a selection hands over.
bool IsPictureName(const WCHAR* name);
