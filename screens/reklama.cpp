// The exit advertisement screen. The picture is decoded once into a memory image before
// the window exists; every paint only copies that image. The screen runs its own polling
// loop inside the exit sequence, after the main window and the board are gone.
#include "screens/reklama.h"

#include <new>

#include "picture/picture.h"

const WCHAR kPromoImageType[] = u"IMAGE";

namespace {

const WCHAR kReklamaClass[] = u"ReklamaWndClass";

// The screen's process-wide state.
HDC g_memoryDC;
HBITMAP g_memoryBitmap;
HGDIOBJ g_keptObject;
BYTE g_done;

// Steps 1 to 3 of the teardown, which the failures of the first two stages share.
void ReleaseMemoryImage() {
  if (g_memoryDC && g_keptObject) SelectObject(g_memoryDC, g_keptObject);
  if (g_memoryDC) DeleteDC(g_memoryDC);
  if (g_memoryBitmap) DeleteObject(g_memoryBitmap);
  g_memoryDC = nullptr;
  g_memoryBitmap = nullptr;
  g_keptObject = nullptr;
}

LRESULT OnPaint(HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  if (dc) {
    RECT client;
    GetClientRect(window, &client);
    FillRect(dc, &client, static_cast<HBRUSH>(GetStockObject(GRAY_BRUSH)));
    BitBlt(dc, 0, 0, kReklamaWidth, kReklamaHeight, g_memoryDC, 0, 0, SRCCOPY);
  }
  EndPaint(window, &paint);
  return 1;
}

// The window is not destroyed here: the loop ends and the teardown does it.
LRESULT OnClose() {
  g_done = 1;
  return 1;
}

LRESULT OnCommand(WORD command) {
  if (command == IDOK) g_done = 1;
  return 1;
}

}  // namespace

int Reklama::Run(Reklama* record) {
  if (!PrepareImage(record)) return 0;
  if (!CreateScreenWindow(record)) return 0;
  PumpUntilDone(record);
  Teardown(record);
  return 1;
}

bool Reklama::PrepareImage(Reklama* record) {
  HDC screen = GetDC(nullptr);
  g_memoryDC = CreateCompatibleDC(screen);
  g_memoryBitmap = CreateCompatibleBitmap(screen, kReklamaWidth, kReklamaHeight);
  g_keptObject = SelectObject(g_memoryDC, g_memoryBitmap);
  ReleaseDC(nullptr, screen);

  Picture* picture = new (std::nothrow) Picture;
  if (!picture ||
      !picture->LoadFromResource(g_memoryDC, MAKEINTRESOURCE(kPromoImage), kPromoImageType, record->instance)) {
    delete picture;
    ReleaseMemoryImage();
    return false;
  }
  picture->Draw(g_memoryDC, 0, 0, kReklamaWidth, kReklamaHeight);
  delete picture;
  return true;
}

bool Reklama::CreateScreenWindow(Reklama* record) {
  g_done = 0;
  WNDCLASSW wc = {};
  wc.style = 0;
  wc.lpfnWndProc = ReklamaWndProc;
  wc.hInstance = record->instance;
  wc.lpszClassName = kReklamaClass;
  RegisterClassW(&wc);

  record->window = nullptr;
  record->window =
      CreateWindowExW(WS_EX_CAPTIONOKBTN, kReklamaClass, u"Lanternworks Presents:", WS_VISIBLE, 0, SHELL_NAVBAR_HEIGHT,
                      kReklamaWidth, kReklamaHeight, nullptr, nullptr, record->instance, nullptr);
  ShowWindow(record->window, SW_SHOW);
  SetForegroundWindow(record->window);
  if (record->window) return true;
  ReleaseMemoryImage();
  return false;
}

// The loop does not wait: PeekMessageW returns at once when nothing is queued. It takes
// only the screen's own messages, so everything else stays queued for the loop outside.
void Reklama::PumpUntilDone(Reklama* record) {
  MSG msg;
  while (!g_done) {
    if (PeekMessageW(&msg, record->window, 0, 0, PM_REMOVE)) {
      TranslateMessage(&msg);
      DispatchMessageW(&msg);
    }
  }
}

void Reklama::Teardown(Reklama* record) {
  ReleaseMemoryImage();
  DestroyWindow(record->window);
}

LRESULT CALLBACK ReklamaWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_PAINT:
      return OnPaint(window);
    case WM_CLOSE:
      return OnClose();
    case WM_COMMAND:
      return OnCommand(LOWORD(wParam));
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
