// Starting a game from a picture: a random file of the picture folder, or the picture
// chosen in the selection dialog.
#include <new>

#include "app/app.h"
#include "board/ecran.h"
#include "newgame/select_picture.h"

namespace {

const WCHAR kAllFiles[] = u"\\*.*";

// Appends src to dst (which holds `length` characters so far) within the path buffer.
int Append(WCHAR* dst, int length, const WCHAR* src) {
  while (*src && length < kPictureFolderLength - 1) dst[length++] = *src++;
  dst[length] = 0;
  return length;
}

bool IsFile(const WIN32_FIND_DATAW& entry) { return !(entry.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY); }

// The number of files (not folders) that the pattern lists.
int CountFiles(const WCHAR* pattern) {
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return 0;
  int count = 0;
  do {
    if (IsFile(entry)) ++count;
  } while (FindNextFileW(search, &entry));
  FindClose(search);
  return count;
}

// Copies the name of the file at `position` among the files of the pattern into name.
void NameOfFile(const WCHAR* pattern, int position, WCHAR* name) {
  name[0] = 0;
  WIN32_FIND_DATAW entry;
  HANDLE search = FindFirstFileW(pattern, &entry);
  if (search == INVALID_HANDLE_VALUE) return;
  int index = 0;
  do {
    if (!IsFile(entry)) continue;
    if (index++ == position) {
      int n = 0;
      while (entry.cFileName[n] && n < MAX_PATH - 1) {
        name[n] = entry.cFileName[n];
        ++n;
      }
      name[n] = 0;
      break;
    }
  } while (FindNextFileW(search, &entry));
  FindClose(search);
}

int StartCustom(App* app, WCHAR* path) {
  // One selection dialog at a time: App's one pointer links the running dialog to its
  // record, so a request made while one runs (New Game can bring the chooser forward over
  // it) is turned away before that pointer is touched, and brings the running dialog
  // forward over the chooser instead.
  if (app->selectPicture) {
    if (app->selectPicture->dialog) SetForegroundWindow(app->selectPicture->dialog);
    return 0;
  }
  SelectPicture* record = static_cast<SelectPicture*>(LocalAlloc(LMEM_FIXED, sizeof(SelectPicture)));
  if (!record) return 0;
  record->dialog = nullptr;
  record->directoryView = nullptr;
  record->chosenPath[0] = 0;
  PictureEcran::Init(&record->preview);
  // The dialog's procedures find the record only through App, so it is stored first.
  app->selectPicture = record;
  SelectPicture::ShowModal(record);
  const bool chosen = record->chosenPath[0] != 0;
  if (chosen) Append(path, 0, record->chosenPath);
  SelectPicture::ReleaseDirectoryView(record);
  PictureEcran::Destroy(&record->preview);
  LocalFree(record);
  app->selectPicture = nullptr;
  return chosen ? 1 : 0;
}

}  // namespace

void PickStandardPicture(const WCHAR* folder, WCHAR* path) {
  WCHAR name[MAX_PATH] = {};
  const size_t folderLength = wcslen(folder);
  const size_t patternChars = folderLength + sizeof kAllFiles / sizeof kAllFiles[0];
  WCHAR* pattern = static_cast<WCHAR*>(LocalAlloc(LMEM_FIXED, patternChars * sizeof(WCHAR)));
  // Without memory for the pattern the folder counts as empty: the game is still dealt,
  // from a picture that fails to load.
  int files = 0;
  if (pattern) {
    wcscpy(pattern, folder);
    wcscat(pattern, kAllFiles);
    files = CountFiles(pattern);
  }
  srand(GetTickCount());
  const int value = rand();
  if (files >= 1 && pattern) NameOfFile(pattern, value % files, name);
  if (pattern) LocalFree(pattern);

  int length = Append(path, 0, folder);
  length = Append(path, length, u"\\");
  Append(path, length, name);
}

int StartGame(App* app, int kind) {
  WCHAR path[kPictureFolderLength] = {};
  if (kind == kStartStandard) {
    PickStandardPicture(app->pictureFolder, path);
  } else if (kind == kStartCustom) {
    if (!StartCustom(app, path)) return 0;
  } else {
    return 0;
  }
  if (path[0] == 0 || !app->board) return 0;
  return Ecran::BeginGame(app->board, path);
}
