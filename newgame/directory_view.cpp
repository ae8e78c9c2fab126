// The directory tree browser. The host window's procedure reaches its record only through
// currentDirectoryView; the tree view's notifications arrive at the host.
//
// Three things differ from a plain reading of how the browser was first written. Paths are
// composed with their length checked: a folder whose search pattern would not fit in
// kPathLength characters makes ItemPattern return 0, so nothing is listed under it, and a
// picture whose path would not fit is not handed over; no buffer is ever written past. And a selection hands over
// exactly the picture files that the tree listed: the item's whole text is read, its name must end in .bmp, .gif, .jpg,
// .jpeg or .png in any letter case, and it must carry the picture icon, which no folder ever has. And what the tree
// lists is its own rule: an entry that is not an ordinary file or folder (a FIFO or a device named like a picture) is
// not listed, and a folder that cannot be read loses its expand button, as an empty folder does.
#include "newgame/directory_view.h"

#include <initializer_list>

#include "app/app.h"
#include "newgame/select_picture.h"

DirectoryView* currentDirectoryView = nullptr;

namespace {

const WCHAR kHostClass[] = u"WindowClass";
const WCHAR kHostTitle[] = u"DirectoryView";
const WCHAR kTreeTitle[] = u"Tree View Control";
const WCHAR kRootName[] = u"\\";
const WCHAR kAllFiles[] = u"*.*";
const WCHAR kSeparatorAllFiles[] = u"\\*.*";
constexpr int kRootListLength = 12;
// The root list: entries ending in a backslash, each NUL-terminated, closed by an empty
// one. The one entry is the root of the file system.
const WCHAR kRootList[] = {u'\\', u'\\', 0, 0};

// Writes the parts one after the other into out (kPathLength characters), or nothing and
// false when together they would not fit with their terminator.
bool Compose(WCHAR* out, std::initializer_list<const WCHAR*> parts) {
  size_t total = 0;
  for (const WCHAR* part : parts) total += wcslen(part);
  if (total >= size_t(kPathLength)) return false;
  WCHAR* at = out;
  for (const WCHAR* part : parts)
    for (const WCHAR* c = part; *c; ++c) *at++ = *c;
  *at = 0;
  return true;
}

// Reads the item's text into buffer (kPathLength characters).
bool ReadText(DirectoryView* record, HTREEITEM item, WCHAR* buffer) {
  TVITEMW tv = {};
  tv.mask = TVIF_TEXT;
  tv.hItem = item;
  tv.pszText = buffer;
  tv.cchTextMax = kPathLength;
  return SendMessageW(record->treeView, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)) != 0;
}

HTREEITEM NextItem(DirectoryView* record, UINT flag, HTREEITEM item) {
  return reinterpret_cast<HTREEITEM>(
      SendMessageW(record->treeView, TVM_GETNEXTITEM, flag, reinterpret_cast<LPARAM>(item)));
}

// Gives the item `icon` as both its images.
void SetFolderIcon(DirectoryView* record, HTREEITEM item, int icon) {
  TVITEMW tv = {};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  tv.hItem = item;
  SendMessageW(record->treeView, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  tv.iImage = icon;
  tv.iSelectedImage = icon;
  SendMessageW(record->treeView, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
}

// Takes the folder's expand button away: it has nothing to show, or its first entry was
// not listed.
void ClearChildren(DirectoryView* record, HTREEITEM folder) {
  TVITEMW tv = {};
  tv.mask = TVIF_CHILDREN;
  tv.hItem = folder;
  tv.cChildren = 0;
  if (!SendMessageW(record->treeView, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv)))
    OutputDebugStringW(u"ERROR: setting item for no children.\r\n");
}

void DeleteChildren(DirectoryView* record, HTREEITEM folder) {
  HTREEITEM child = NextItem(record, TVGN_CHILD, folder);
  while (child) {
    HTREEITEM next = NextItem(record, TVGN_NEXT, child);
    SendMessageW(record->treeView, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child));
    child = next;
  }
}

// The item's full path: the texts from the top-level item down, joined by backslashes
// (the root "\" brings its own). 0 when a buffer cannot be had, a text cannot be read or
// the path would not fit in kPathLength characters.
int ItemPath(DirectoryView* record, HTREEITEM item, WCHAR* out) {
  WCHAR* text = static_cast<WCHAR*>(LocalAlloc(LMEM_ZEROINIT, kPathLength * sizeof(WCHAR)));
  WCHAR* work = text ? static_cast<WCHAR*>(LocalAlloc(LMEM_ZEROINIT, kPathLength * sizeof(WCHAR))) : nullptr;
  const auto finish = [&](int result) {
    if (work) LocalFree(work);
    if (text) LocalFree(text);
    return result;
  };
  if (!text || !work) return finish(0);
  if (!ReadText(record, item, text)) return finish(0);
  Compose(out, {text});
  for (HTREEITEM ancestor = NextItem(record, TVGN_PARENT, item); ancestor;
       ancestor = NextItem(record, TVGN_PARENT, ancestor)) {
    if (!ReadText(record, ancestor, text)) return finish(0);
    Compose(work, {out});
    const bool fits = wcscmp(text, kRootName) == 0 ? Compose(out, {text, work}) : Compose(out, {text, u"\\", work});
    if (!fits) return finish(0);
  }
  return finish(1);
}

// The picture hand-over for a newly selected item.
void HandOver(DirectoryView* record, HTREEITEM item) {
  WCHAR text[kPathLength] = {};
  TVITEMW tv = {};
  tv.mask = TVIF_TEXT | TVIF_IMAGE;
  tv.hItem = item;
  tv.pszText = text;
  tv.cchTextMax = kPathLength;
  if (!SendMessageW(record->treeView, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv))) return;
  if (tv.iImage != kIconPicture || !IsPictureName(text)) return;
  WCHAR path[kPathLength] = {};
  if (!ItemPath(record, item, path)) return;
  SelectPicture* dialog = GetApp()->selectPicture;
  if (dialog) SelectPicture::ShowPicture(dialog, path);
}

bool EndsWith(const WCHAR* name, size_t length, const WCHAR* suffix) {
  const size_t n = wcslen(suffix);
  return length >= n && _wcsnicmp(name + length - n, suffix, n) == 0;
}

}  // namespace

bool IsPictureName(const WCHAR* name) {
  if (!name) return false;
  const size_t length = wcslen(name);
  for (const WCHAR* suffix : {u".bmp", u".gif", u".jpg", u".jpeg", u".png"})
    if (EndsWith(name, length, suffix)) return true;
  return false;
}

int DirectoryView::Create(DirectoryView* record) {
  currentDirectoryView = record;
  record->rootMode = kRootsFromList;
  WNDCLASSW wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = DirectoryViewWndProc;
  wc.hInstance = record->instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kHostClass;
  RegisterClassW(&wc);  // already registered by an earlier opening: nothing changes
  record->hostWindow =
      CreateWindowExW(WS_EX_TOPMOST, kHostClass, kHostTitle, WS_VISIBLE | WS_BORDER, record->hostLeft, record->hostTop,
                      record->hostRight - record->hostLeft, record->hostBottom - record->hostTop, record->parentWindow,
                      nullptr, record->instance, nullptr);
  if (!record->hostWindow) return 0;
  ShowWindow(record->hostWindow, SW_SHOW);
  return 1;
}

int DirectoryView::OnCreate(HWND host) {
  DirectoryView* record = currentDirectoryView;
  InitCommonControls();
  RECT client = {};
  GetClientRect(host, &client);
  record->treeView =
      CreateWindowExW(0, WC_TREEVIEWW, kTreeTitle, WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, 0,
                      client.right - client.left, client.bottom - client.top, host,
                      reinterpret_cast<HMENU>(kTreeViewId), record->instance, nullptr);
  if (!record->treeView) return 0;
  if (CreateImageList(record) == 1) {
    AddRoots(record);
    return 1;
  }
  DestroyWindow(record->treeView);
  record->treeView = nullptr;
  return 0;
}

int DirectoryView::CreateImageList(DirectoryView* record) {
  record->imageList = ImageList_Create(kTreeIconWidth, kTreeIconHeight, ILC_MASK, 3, 0);
  if (!record->imageList) return 0;
  HBITMAP icons = LoadBitmapW(record->instance, MAKEINTRESOURCE(kTreeIconsBitmap));
  if (ImageList_AddMasked(record->imageList, icons, kTreeIconMask) == -1) {
    if (icons) DeleteObject(icons);
    ImageList_Destroy(record->imageList);
    record->imageList = nullptr;
    return 0;
  }
  DeleteObject(icons);
  if (ImageList_GetImageCount(record->imageList) < 3) {
    ImageList_Destroy(record->imageList);
    record->imageList = nullptr;
    return 0;
  }
  SendMessageW(record->treeView, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(record->imageList));
  return 1;
}

int DirectoryView::AddRoots(DirectoryView* record) {
  if (record->rootMode != kRootsFromList) return 1;  // the root list is the only source there is
  WCHAR* list = static_cast<WCHAR*>(LocalAlloc(LMEM_ZEROINIT, kRootListLength * sizeof(WCHAR)));
  if (!list) return 1;
  for (size_t i = 0; i < sizeof kRootList / sizeof kRootList[0]; ++i) list[i] = kRootList[i];
  for (WCHAR* entry = list; *entry;) {
    const size_t length = wcslen(entry);
    entry[length - 1] = 0;  // the entry's trailing backslash
    AddItem(record, entry, nullptr, 1);
    entry += length - 1 + 2;
  }
  LocalFree(list);
  return 1;
}

INT_PTR DirectoryView::AddItem(DirectoryView* record, WCHAR* name, HTREEITEM parent, int folder) {
  if (lstrcmpiW(name, u".") == 0 || lstrcmpiW(name, u"..") == 0) return 1;
  TVITEMW item = {};
  item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  item.pszText = name;
  item.cchTextMax = int(wcslen(name));
  if (folder) {
    item.mask |= TVIF_CHILDREN;
    item.cChildren = 1;
    item.iImage = item.iSelectedImage = kIconClosedFolder;
  } else {
    if (!IsPictureName(name)) return 0;
    item.iImage = item.iSelectedImage = kIconPicture;
  }
  TVINSERTSTRUCTW insert = {};
  insert.hParent = parent ? parent : TVI_ROOT;
  insert.hInsertAfter = TVI_SORT;
  insert.item = item;
  return INT_PTR(SendMessageW(record->treeView, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
}

void DirectoryView::FillFolder(DirectoryView* record, const WCHAR* pattern, HTREEITEM parent) {
  WIN32_FIND_DATAW entry = {};
  HANDLE search = FindFirstFileW(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) {
    // A folder that cannot be read has nothing to show, as an empty one has.
    if (GetLastError() != ERROR_NO_MORE_FILES) OutputDebugStringW(u"FindFirstFile returned invalid handle");
    ClearChildren(record, parent);
    return;
  }
  if (ListEntry(record, entry, parent) == 0) ClearChildren(record, parent);
  while (FindNextFileW(search, &entry)) ListEntry(record, entry, parent);
  FindClose(search);
}

INT_PTR DirectoryView::ListEntry(DirectoryView* record, WIN32_FIND_DATAW& entry, HTREEITEM parent) {
  const bool folder = (entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0;
  // The system attribute marks what is not an ordinary file (a FIFO, a device): whatever
  // its name, it holds no picture, and opening it could wait for ever.
  if (!folder && (entry.dwFileAttributes & FILE_ATTRIBUTE_SYSTEM) != 0) return 0;
  return AddItem(record, entry.cFileName, parent, folder ? 1 : 0);
}

int DirectoryView::ItemPattern(DirectoryView* record, HTREEITEM item, WCHAR* out) {
  WCHAR path[kPathLength] = {};
  if (!ItemPath(record, item, path)) return 0;
  const bool fits =
      wcscmp(path, kRootName) == 0 ? Compose(out, {path, kAllFiles}) : Compose(out, {path, kSeparatorAllFiles});
  return fits ? 1 : 0;
}

int DirectoryView::OnNotify(DirectoryView* record, HWND host, WPARAM wParam, NMTREEVIEW* notification) {
  (void)host;
  (void)wParam;
  HTREEITEM item = notification->itemNew.hItem;
  switch (notification->hdr.code) {
    case TVN_ITEMEXPANDINGW:
      if (notification->action == TVE_COLLAPSE) {
        OutputDebugStringW(u"Item collapsing\r\n");
        SetFolderIcon(record, item, kIconClosedFolder);
      } else {
        OutputDebugStringW(u"Item expanding\r\n");
        SetFolderIcon(record, item, kIconOpenFolder);
        WCHAR pattern[kPathLength] = {};
        if (ItemPattern(record, item, pattern) == 1) FillFolder(record, pattern, item);
      }
      break;
    case TVN_ITEMEXPANDEDW:
      if (notification->action == TVE_COLLAPSE) {
        OutputDebugStringW(u"Item collapsed\r\n");
        DeleteChildren(record, item);
      }
      break;
    case TVN_SELCHANGEDW:
      HandOver(record, item);
      break;
    default:
      break;
  }
  return 0;
}

void DirectoryView::DestroyImageList(DirectoryView* record) {
  if (record->imageList) {
    ImageList_Destroy(record->imageList);
    record->imageList = nullptr;
  }
}

namespace {

LRESULT OnHostCreate(HWND window) { return DirectoryView::OnCreate(window) == 1 ? 0 : -1; }

LRESULT OnHostDestroy() {
  if (currentDirectoryView) DirectoryView::DestroyImageList(currentDirectoryView);
  return 0;
}

LRESULT OnHostNotify(HWND window, WPARAM wParam, NMHDR* header) {
  DirectoryView* record = currentDirectoryView;
  // Only the tree view's notifications carry an NMTREEVIEW.
  if (!record || !header || header->hwndFrom != record->treeView) return 0;
  return DirectoryView::OnNotify(record, window, wParam, reinterpret_cast<NMTREEVIEW*>(header));
}

}  // namespace

LRESULT CALLBACK DirectoryViewWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      return OnHostCreate(window);
    case WM_DESTROY:
      return OnHostDestroy();
    case WM_NOTIFY:
      return OnHostNotify(window, wParam, reinterpret_cast<NMHDR*>(lParam));
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
