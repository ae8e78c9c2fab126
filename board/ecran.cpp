// The board window and its images: the back buffer, the sixteen tiles cut from it with
// their shaded edges, and the paint that puts every tile in its cell.
#include <new>

#include "app/app.h"
#include "board/ecran.h"
#include "picture/picture.h"

namespace {

const WCHAR kEcranClass[] = u"EcranWndClass";

// The numbered board that a game dealt without a usable picture is cut from, so that it is
// still a classic fifteen puzzle. The back buffer holds nothing else before the first picture:
// the first game is dealt (Ecran::BeginGame) before anything paints the board, and it draws
// this board itself when the picture fails, so Create leaves the buffer alone and the start
// draws no text that the first board never shows.
constexpr COLORREF kNumberedTile = RGB(236, 224, 196);
constexpr COLORREF kNumberedText = RGB(64, 40, 24);

void DrawNumberedBoard(HDC dc) {
  HBRUSH tile = CreateSolidBrush(kNumberedTile);
  const RECT board = {0, 0, kBoardWidth, kBoardHeight};
  FillRect(dc, &board, tile);
  DeleteObject(tile);

  LOGFONTW font = {};
  font.lfHeight = -34;
  font.lfWeight = FW_BOLD;
  font.lfQuality = ANTIALIASED_QUALITY;
  const WCHAR face[] = u"Tahoma";
  for (size_t i = 0; i < sizeof face / sizeof face[0]; ++i) font.lfFaceName[i] = face[i];
  HFONT numbers = CreateFontIndirectW(&font);
  HGDIOBJ previousFont = numbers ? SelectObject(dc, numbers) : nullptr;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kNumberedText);
  for (int cell = 0; cell < kBlankTile; ++cell) {
    WCHAR label[4];
    wsprintfW(label, u"%d", cell + 1);
    RECT place = {(cell % kColumns) * kCellWidth, (cell / kColumns) * kCellHeight, 0, 0};
    place.right = place.left + kCellWidth;
    place.bottom = place.top + kCellHeight;
    DrawTextW(dc, label, -1, &place, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX);
  }
  if (previousFont) SelectObject(dc, previousFont);
  if (numbers) DeleteObject(numbers);
}

}  // namespace

COLORREF TintColour(COLORREF colour) {
  return RGB(6 * GetRValue(colour) / 10, 6 * GetGValue(colour) / 10, (6 * GetBValue(colour) + 600) / 10);
}

COLORREF DarkenColour(COLORREF colour) {
  return RGB(6 * GetRValue(colour) / 10, 6 * GetGValue(colour) / 10, 6 * GetBValue(colour) / 10);
}

int Ecran::Create(Ecran* ecran) {
  // The record arrives uninitialised. Every handle starts null so that Destroy is safe
  // whatever step below fails, and the cells start in the solved order with nothing
  // selected until the first deal.
  for (int i = 0; i < kCellCount; ++i) {
    ecran->tiles[i] = nullptr;
    ecran->cells[i] = i;
  }
  ecran->tileDC = nullptr;
  ecran->backDC = nullptr;
  ecran->backBitmap = nullptr;
  ecran->savedBitmap = nullptr;
  ecran->window = nullptr;
  ecran->selected = -1;
  ecran->dragX = ecran->dragY = 0;
  ecran->trackX = ecran->trackY = 0;

  ecran->ready = 0;
  ecran->width = kBoardWidth;
  ecran->height = kBoardHeight;

  App* app = GetApp();
  WNDCLASSW wc = {};
  wc.style = 0;
  wc.lpfnWndProc = EcranWndProc;
  wc.hInstance = app->instance;
  wc.hIcon = LoadIconW(app->instance, MAKEINTRESOURCE(kIconResource));
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = kEcranClass;
  if (!RegisterClassW(&wc) && GetLastError() != ERROR_CLASS_ALREADY_EXISTS) return 0;

  HDC screen = GetDC(nullptr);
  ecran->backDC = CreateCompatibleDC(screen);
  ecran->tileDC = CreateCompatibleDC(screen);
  ecran->backBitmap = CreateCompatibleBitmap(screen, kBoardWidth, kBoardHeight);
  for (int i = 0; i < kCellCount; ++i) ecran->tiles[i] = CreateCompatibleBitmap(screen, kCellWidth, kCellHeight);
  ReleaseDC(nullptr, screen);

  ecran->savedBitmap = static_cast<HBITMAP>(SelectObject(ecran->backDC, ecran->backBitmap));

  ecran->window = CreateWindowExW(0, kEcranClass, u"ecran", WS_VISIBLE, 0, 0, kBoardWidth, kBoardHeight,
                                  app->mainWindow, nullptr, app->instance, nullptr);
  ShowWindow(ecran->window, SW_SHOW);
  if (!ecran->window) return 0;
  SetForegroundWindow(ecran->window);
  return 1;
}

void Ecran::Destroy(Ecran* ecran) {
  if (ecran->window) DestroyWindow(ecran->window);
  ecran->window = nullptr;
  if (ecran->backDC) {
    SelectObject(ecran->backDC, ecran->savedBitmap);
    DeleteDC(ecran->backDC);
  }
  if (ecran->backBitmap) DeleteObject(ecran->backBitmap);
  if (ecran->tileDC) DeleteDC(ecran->tileDC);
  for (int i = 0; i < kCellCount; ++i) {
    if (ecran->tiles[i]) DeleteObject(ecran->tiles[i]);
    ecran->tiles[i] = nullptr;
  }
  ecran->backDC = ecran->tileDC = nullptr;
  ecran->backBitmap = ecran->savedBitmap = nullptr;
  ecran->ready = 0;
}

int Ecran::BeginGame(Ecran* ecran, LPCWSTR path) {
  ecran->ready = 0;
  // A new deal ends any stroke in progress. A committed move leaves its selection and its
  // offsets for the next press to replace, so a release with no press of its own (the end
  // of the chooser's tap that deals this game) would otherwise commit that move again on
  // the new board.
  ecran->selected = -1;
  ecran->dragX = ecran->dragY = 0;
  Picture* picture = new (std::nothrow) Picture;
  bool drawn = false;
  if (picture) {
    picture->LoadFromFile(ecran->backDC, path, ecran->width, ecran->height);
    drawn = picture->bitmap != nullptr;
    picture->Draw(ecran->backDC, 0, 0, ecran->width, ecran->height);
    delete picture;
  }
  // Without a picture the tiles would be cut from the last game's scrambled board, with its
  // blank among them (two black cells and a lost tile), or at the first game from a buffer
  // nothing has drawn: the numbered board takes its place.
  if (!drawn) DrawNumberedBoard(ecran->backDC);

  Deal(ecran);

  HGDIOBJ original = nullptr;
  for (int tile = 0; tile < kBlankTile; ++tile) {
    HGDIOBJ previous = SelectObject(ecran->tileDC, ecran->tiles[tile]);
    if (tile == 0) original = previous;
    BitBlt(ecran->tileDC, 0, 0, kCellWidth, kCellHeight, ecran->backDC, (tile % kColumns) * kCellWidth,
           (tile / kColumns) * kCellHeight, SRCCOPY);
    BevelTile(ecran->tileDC);
  }
  SelectObject(ecran->tileDC, ecran->tiles[kBlankTile]);
  const RECT blank = {0, 0, kCellWidth, kCellHeight};
  FillRect(ecran->tileDC, &blank, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
  SelectObject(ecran->tileDC, original);

  ecran->ready = 1;
  return 1;
}

void Ecran::BevelTile(HDC dc) {
  // Light top and left edges, dark bottom and right ones; the corners take both rules in
  // the order of the two passes.
  for (int x = 0; x < kCellWidth; ++x) {
    SetPixel(dc, x, 0, TintColour(GetPixel(dc, x, 0)));
    SetPixel(dc, x, kCellHeight - 1, DarkenColour(GetPixel(dc, x, kCellHeight - 1)));
  }
  for (int y = 0; y < kCellHeight; ++y) {
    SetPixel(dc, 0, y, TintColour(GetPixel(dc, 0, y)));
    SetPixel(dc, kCellWidth - 1, y, DarkenColour(GetPixel(dc, kCellWidth - 1, y)));
  }
}

void Ecran::RedrawAll(Ecran* ecran, HDC dc) {
  HDC target = dc ? dc : GetDC(ecran->window);
  HGDIOBJ original = nullptr;
  for (int i = 0; i < kCellCount; ++i) {
    HGDIOBJ previous = SelectObject(ecran->tileDC, ecran->tiles[ecran->cells[i]]);
    if (i == 0) original = previous;
    BitBlt(target, (i % kColumns) * kCellWidth, (i / kColumns) * kCellHeight, kCellWidth, kCellHeight, ecran->tileDC, 0,
           0, SRCCOPY);
  }
  SelectObject(ecran->tileDC, original);
  if (!dc) ReleaseDC(ecran->window, target);
}

namespace {

LRESULT OnPaint(Ecran* ecran, HWND window) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(window, &paint);
  Ecran::RedrawAll(ecran, ecran->backDC);
  BitBlt(dc, 0, 0, ecran->width, ecran->height, ecran->backDC, 0, 0, SRCCOPY);
  EndPaint(window, &paint);
  return 1;
}

}  // namespace

LRESULT CALLBACK EcranWndProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  Ecran* ecran = GetApp()->board;
  if (!ecran) return DefWindowProcW(window, message, wParam, lParam);
  switch (message) {
    case WM_CREATE:
      return 1;
    case WM_PAINT:
      return OnPaint(ecran, window);
    case WM_LBUTTONDOWN:
      Ecran::Press(ecran, LOWORD(lParam), HIWORD(lParam));
      return 1;
    case WM_MOUSEMOVE:
      Ecran::Drag(ecran, LOWORD(lParam), HIWORD(lParam));
      return 1;
    case WM_LBUTTONUP:
      Ecran::Release(ecran);
      return 1;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}
