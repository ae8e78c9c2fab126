// The picture-selection dialog: the directory tree at the top, the preview pane below, on
// a white background with four orange blocks. Its procedures reach their record only
// through App's selectPicture.
#include "newgame/select_picture.h"

#include <new>

#include "app/app.h"
#include "newgame/directory_view.h"
#include "screens/info_screen.h"

namespace {

const WCHAR kPaneClass[] = u"PictureEcran";
const WCHAR kPaneTitle[] = u"Select picture";
constexpr int kDialogX = 0;
constexpr int kDialogY = 26;
constexpr int kDialogWidth = 240;
constexpr int kDialogHeight = 269;
constexpr LPARAM kDialogParameter = 1;  // passed on, never read
// A preview given up for a press is decoded again once that press has been handled. A due
// timer comes before new input in the queue, so the timer waits long enough for the loop
// to take the press first; and it waits again while the player goes on pressing.
constexpr UINT_PTR kDecodeAgainTimer = 1;
constexpr UINT kDecodeAgainDelayMs = 20;

// App's one selectPicture pointer links the running dialog to its record, so a second
// dialog must not start while one runs.
bool g_dialogRunning = false;

int PaneWidth(const PictureEcran* pane) { return pane->paneRight - pane->paneLeft; }
int PaneHeight(const PictureEcran* pane) { return pane->paneBottom - pane->paneTop; }

void OnInitDialog(HWND dialog) {
  App* app = GetApp();
  SelectPicture* record = app->selectPicture;
  if (!record) return;
  record->dialog = dialog;
  MoveWindow(dialog, kDialogX, kDialogY, kDialogWidth, kDialogHeight, TRUE);
  SetWindowLongW(dialog, GWL_EXSTYLE, LONG(WS_EX_CAPTIONOKBTN));
  auto* view = static_cast<DirectoryView*>(LocalAlloc(LMEM_ZEROINIT, sizeof(DirectoryView)));
  if (view) {
    view->instance = app->instance;
    view->parentWindow = dialog;
  }
  record->directoryView = view;
  if (view) {
    view->hostLeft = kTreeHostLeft;
    view->hostRight = kTreeHostRight;
    view->hostTop = kTreeHostTop;
    view->hostBottom = kTreeHostBottom;
    DirectoryView::Create(view);
  }
  PictureEcran::Create(&record->preview);
  SHINITDLGINFO info = {};
  info.dwMask = SHIDIM_FLAGS;
  info.hDlg = dialog;
  info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIPDOWN;
  SHInitDialog(&info);
}

void OnDialogPaint(HWND dialog) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  if (dc) SelectPicture::PaintBackground(GetApp()->selectPicture, dc);
  EndPaint(dialog, &paint);
}

LRESULT OnPanePaint(HWND window, PictureEcran* pane) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc) BitBlt(dc, 0, 0, PaneWidth(pane), PaneHeight(pane), pane->paneDC, 0, 0, SRCCOPY);
  EndPaint(window, &paint);
  return 0;
}

// Set by the progress callback when it gives the decode up.
bool g_decodeGivenUp = false;

// A picture that takes more than a frame's work to decode is given up as soon as the player
// presses again: the press most likely selects another file (the tree selects on the
// press), or ends the dialog, and must be answered rather than wait for this picture. The
// moves and the release of the stroke that selected the file are no reason; nor is the
// wheel, which scrolls the tree and never changes its selection.
void CALLBACK AbandonWhenPressWaits(IImageRender* render, BOOL complete, LPARAM parameter) {
  (void)render;
  (void)parameter;
  if (!complete && HIWORD(GetQueueStatus(QS_STYLUSDOWN)) != 0) {
    g_decodeGivenUp = true;
    AbandonImageDecompression();
  }
}

// Shows path's picture in the pane. When there is none to show (the file cannot be opened,
// does not decode, or its decode was given up) the pane is cleared to white: it never shows
// a picture other than the chosen one. A decode given up is tried again once the press
// that stopped it has been handled (kDecodeAgainTimer). 1 when the picture is shown.
int ShowFile(PictureEcran* pane, const WCHAR* path) {
  KillTimer(pane->paneWindow, kDecodeAgainTimer);  // this decode replaces one still to come
  pane->loaded = 1;
  g_decodeGivenUp = false;
  const bool shown =
      pane->picture.LoadFromFile(pane->paneDC, path, PaneWidth(pane), PaneHeight(pane), AbandonWhenPressWaits) &&
      pane->picture.bitmap;
  if (shown) {
    pane->picture.Draw(pane->paneDC, 0, 0, PaneWidth(pane), PaneHeight(pane));
  } else {
    const RECT all{0, 0, PaneWidth(pane), PaneHeight(pane)};
    FillRect(pane->paneDC, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  }
  HDC dc = GetDC(pane->paneWindow);
  BitBlt(dc, 0, 0, PaneWidth(pane), PaneHeight(pane), pane->paneDC, 0, 0, SRCCOPY);
  ReleaseDC(pane->paneWindow, dc);
  if (g_decodeGivenUp) SetTimer(pane->paneWindow, kDecodeAgainTimer, kDecodeAgainDelayMs, nullptr);
  return shown ? 1 : 0;
}

// The chosen picture's decode, given up for a press, once no press waits any more.
void OnDecodeAgain(HWND window, SelectPicture* record) {
  if (HIWORD(GetQueueStatus(QS_STYLUSDOWN)) != 0) return;  // the next press first
  KillTimer(window, kDecodeAgainTimer);
  ShowFile(&record->preview, record->chosenPath);
}

}  // namespace

void SelectPicture::ShowModal(SelectPicture* record) {
  record->dialog = nullptr;
  if (g_dialogRunning) return;
  void* block = LocalAlloc(LMEM_ZEROINIT, kInfoTemplateBytes);
  if (!block) return;
  WriteInfoScreenTemplate(block);
  g_dialogRunning = true;
  DialogBoxIndirectParamW(GetApp()->instance, static_cast<LPCDLGTEMPLATEW>(block), nullptr, SelectPictureProc,
                          kDialogParameter);
  g_dialogRunning = false;
  LocalFree(block);
}

BOOL CALLBACK SelectPictureProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)lParam;
  switch (message) {
    case WM_INITDIALOG:
      OnInitDialog(dialog);
      return 0;  // the platform sets no focus
    case WM_PAINT:
      OnDialogPaint(dialog);
      return 0;
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        EndDialog(dialog, 0);
        return 1;
      }
      return 0;
    default:
      return 0;
  }
}

void SelectPicture::PaintBackground(SelectPicture* record, HDC dc) {
  (void)record;
  HBRUSH orange = CreateSolidBrush(kGameOrange);
  HBRUSH white = CreateSolidBrush(kGameWhite);
  FillRect(dc, &kBoardRect, white);
  for (const RECT& block : kSelectBlocks) FillRect(dc, &block, orange);
  DeleteObject(orange);
  DeleteObject(white);
}

int SelectPicture::ShowPicture(SelectPicture* record, const WCHAR* path) {
  return PictureEcran::Load(&record->preview, path);
}

void SelectPicture::ReleaseDirectoryView(SelectPicture* record) {
  if (record->directoryView) {
    LocalFree(record->directoryView);
    record->directoryView = nullptr;
  }
}

void PictureEcran::Init(PictureEcran* pane) {
  new (&pane->picture) Picture;
  pane->paneWindow = nullptr;
  pane->paneDC = nullptr;
  pane->paneBitmap = nullptr;
  pane->previousBitmap = nullptr;
  pane->paneLeft = pane->paneRight = pane->paneTop = pane->paneBottom = 0;
  pane->loaded = 0;
}

int PictureEcran::Create(PictureEcran* pane) {
  App* app = GetApp();
  WNDCLASSW wc = {};
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = PictureEcranWndProc;
  wc.hInstance = app->instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kPaneClass;
  RegisterClassW(&wc);  // already registered by an earlier opening: nothing changes
  pane->paneLeft = kPaneLeft;
  pane->paneRight = kPaneRight;
  pane->paneTop = kPaneTop;
  pane->paneBottom = kPaneBottom;
  HWND parent = app->selectPicture ? app->selectPicture->dialog : nullptr;
  pane->paneWindow =
      CreateWindowExW(0, kPaneClass, kPaneTitle, WS_CHILD | WS_VISIBLE | WS_BORDER, pane->paneLeft, pane->paneTop,
                      PaneWidth(pane), PaneHeight(pane), parent, nullptr, app->instance, nullptr);
  HDC screen = GetDC(nullptr);
  pane->paneDC = CreateCompatibleDC(screen);
  pane->paneBitmap = CreateCompatibleBitmap(screen, PaneWidth(pane), PaneHeight(pane));
  ReleaseDC(nullptr, screen);
  pane->previousBitmap = SelectObject(pane->paneDC, pane->paneBitmap);
  ShowWindow(pane->paneWindow, SW_SHOW);
  return 1;
}

int PictureEcran::Load(PictureEcran* pane, const WCHAR* path) {
  // Whatever happens to the load, the path is the chosen picture from now on.
  if (SelectPicture* record = GetApp()->selectPicture) {
    wcsncpy(record->chosenPath, path, kChosenPathLength - 1);
    record->chosenPath[kChosenPathLength - 1] = 0;
  }
  return ShowFile(pane, path);
}

void PictureEcran::Destroy(PictureEcran* pane) {
  if (pane->paneDC) SelectObject(pane->paneDC, pane->previousBitmap);
  if (pane->paneBitmap) DeleteObject(pane->paneBitmap);
  if (pane->paneDC) DeleteDC(pane->paneDC);
  pane->paneDC = nullptr;
  pane->paneBitmap = nullptr;
  pane->previousBitmap = nullptr;
  pane->picture.~Picture();
}

LRESULT CALLBACK PictureEcranWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  SelectPicture* record = GetApp()->selectPicture;
  switch (message) {
    case WM_PAINT:
      if (record && record->preview.loaded) return OnPanePaint(window, &record->preview);
      break;
    case WM_TIMER:
      if (record && wParam == kDecodeAgainTimer) {
        OnDecodeAgain(window, record);
        return 0;
      }
      break;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}
