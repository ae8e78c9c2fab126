// The information screens: Help, About and View original. One dialog procedure serves
// all three; every paint reads the dialog's window text back to decide what to draw.
#include "screens/info_screen.h"

#include <cstring>

#include "app/app.h"
#include "board/ecran.h"

// Opens a titled modal dialog from a template built in memory and paints it by hand, since it has
// no controls. ShowInfoScreen brings forward a screen already open under that title, or runs a new
// one. On WM_INITDIALOG the procedure copies the parameters, writes the title into the window and
// loads the bitmaps. Each WM_PAINT turns that window text into an InfoScreenKind and calls the
// matching painter. The instance and bitmap handles are shared globals, so the instance must be
// set before the dialog starts.
const WCHAR kMakerWebAddress[] = u"www.lanternworks.com";

namespace {

const WCHAR kDialogClass[] = u"Dialog";
const WCHAR kHelpTitle[] = u"Help";
const WCHAR kAboutTitle[] = u"About";
const WCHAR kOriginalTitle[] = u"Original";

// The six bitmaps, in the order they are loaded and deleted.
constexpr int kScreenBitmapCount = 6;
// Must keep the same order as BitmapSlot, whose values index g_bitmaps: kMakerSlot is 3, and entry
// 3 here is kAboutMakerBitmap.
constexpr WORD kScreenBitmaps[kScreenBitmapCount] = {kAboutTitleBitmap, kAboutVersionBitmap, kAboutRightsBitmap,
                                                     kAboutMakerBitmap, kAboutCreditBitmap,  kLogoBitmap};
enum BitmapSlot { kTitleSlot, kVersionSlot, kRightsSlot, kMakerSlot, kCreditSlot, kLogoSlot };

// The About captions: which bitmap goes at which height, all at x 30.
struct CaptionPlace {
  BitmapSlot slot;
  int y;
};
constexpr CaptionPlace kAboutCaptions[] = {
    {kTitleSlot, 20}, {kVersionSlot, 60}, {kRightsSlot, 100}, {kMakerSlot, 140}, {kCreditSlot, 180}};
constexpr int kAboutCaptionX = 30;
constexpr int kAboutCaptionWidth = 200;
constexpr int kAboutCaptionHeight = 20;
constexpr int kLogoX = 0;
// The logo spans y 236 to 268 and so overlaps the panel, which ends at 255; it has to be drawn
// after the panel.
constexpr int kLogoY = 236;
constexpr int kLogoWidth = 144;
constexpr int kLogoHeight = 32;

constexpr RECT kPanelRect = {20, 0, 240, 255};
constexpr RECT kWebAddressRect = {50, 210, 210, 225};

// The screens' process-wide state: one screen is open at a time.
HINSTANCE g_instance;
InfoScreenParams g_params;
HBITMAP g_bitmaps[kScreenBitmapCount];

void LoadScreenBitmaps() {
  for (int i = 0; i < kScreenBitmapCount; ++i)
    g_bitmaps[i] = LoadBitmapW(g_instance, MAKEINTRESOURCE(kScreenBitmaps[i]));
}

// OK deletes the bitmaps; so does the end of the window, for a screen that a shutdown of
// the device unwound without OK.
void DeleteScreenBitmaps() {
  // Taken by reference so that the null is stored in the array. That makes repeated calls
  // harmless: OK deletes the bitmaps, and WM_DESTROY then finds only nulls.
  for (HBITMAP& bitmap : g_bitmaps) {
    if (bitmap) DeleteObject(bitmap);
    bitmap = nullptr;
  }
}

// Copies one bitmap through the paint's memory DC.
void CopyBitmap(HDC dc, HDC memory, HBITMAP bitmap, int x, int y, int width, int height) {
  // The bitmap stays selected on return. The next copy replaces it, and OnPaint puts the DC's
  // original back after the last one.
  SelectObject(memory, bitmap);
  BitBlt(dc, x, y, width, height, memory, 0, 0, SRCCOPY);
}

void PaintHelp(HDC dc, HDC memory) {
  RECT text = kPanelRect;
  SetBkMode(dc, TRANSPARENT);
  WCHAR help[kHelpTextLength];
  // The returned length excludes the terminator and is 0 when the string cannot be loaded; the
  // text is then skipped and the logo still drawn.
  const int length = LoadStringW(g_instance, kHelpTextString, help, kHelpTextLength);
  SetTextColor(dc, kGameWhite);
  if (length > 0) DrawTextW(dc, help, length, &text, DT_CENTER);
  CopyBitmap(dc, memory, g_bitmaps[kLogoSlot], kLogoX, kLogoY, kLogoWidth, kLogoHeight);
}

void PaintAbout(HDC dc, HDC memory) {
  for (const CaptionPlace& caption : kAboutCaptions)
    CopyBitmap(dc, memory, g_bitmaps[caption.slot], kAboutCaptionX, caption.y, kAboutCaptionWidth, kAboutCaptionHeight);
  CopyBitmap(dc, memory, g_bitmaps[kLogoSlot], kLogoX, kLogoY, kLogoWidth, kLogoHeight);

  LOGFONTW logFont = {};
  logFont.lfHeight = 12;
  logFont.lfWidth = 6;
  logFont.lfWeight = FW_SEMIBOLD;
  logFont.lfQuality = DRAFT_QUALITY;
  HFONT font = CreateFontIndirectW(&logFont);
  // previousFont stays null if the font could not be made, and the address is then drawn in the
  // DC's current font. Otherwise the old font goes back first, because a font must not be deleted
  // while selected.
  HGDIOBJ previousFont = font ? SelectObject(dc, font) : nullptr;
  RECT web = kWebAddressRect;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, kGameWhite);
  DrawTextW(dc, kMakerWebAddress, kMakerWebAddressLength, &web, DT_CENTER | DT_BOTTOM);
  if (previousFont) SelectObject(dc, previousFont);
  if (font) DeleteObject(font);
}

// The board's tiles in solved order: tile i at cell i's place.
void PaintOriginal(HDC dc, HDC memory) {
  // The board can be gone while a screen is open; only the background is painted then. The tiles
  // remain the board's and are not deleted here.
  const Ecran* board = GetApp()->board;
  if (!board) return;
  // Cells run row by row: i = kColumns gives column 0 of row 1, so x is 0 and y is kCellHeight.
  for (int i = 0; i < kCellCount; ++i)
    CopyBitmap(dc, memory, board->tiles[i], (i % kColumns) * kCellWidth, (i / kColumns) * kCellHeight, kCellWidth,
               kCellHeight);
}

BOOL OnInitDialog(HWND dialog, LPARAM lParam) {
  // lParam points at a local of ShowInfoScreen. The copy takes the title's pointer, not its
  // characters.
  if (lParam) std::memcpy(&g_params, reinterpret_cast<const void*>(lParam), sizeof g_params);
  SetWindowTextW(dialog, g_params.title);
  // Frees handles left from an earlier screen before the load overwrites them.
  DeleteScreenBitmaps();
  LoadScreenBitmaps();
  SHINITDLGINFO info = {};
  info.dwMask = SHIDIM_FLAGS;
  info.hDlg = dialog;
  info.dwFlags = SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG | SHIDIF_SIPDOWN;
  SHInitDialog(&info);
  return TRUE;
}

BOOL OnCommand(HWND dialog, WORD command) {
  if (command != IDOK) return FALSE;
  DeleteScreenBitmaps();
  // EndDialog only marks the dialog as finished; the window is destroyed after this procedure
  // returns.
  EndDialog(dialog, 0);
  return TRUE;
}

BOOL OnPaint(HWND dialog) {
  PAINTSTRUCT paint;
  HDC dc = BeginPaint(dialog, &paint);
  if (!dc) {
    EndPaint(dialog, &paint);
    return TRUE;
  }
  HBRUSH orange = CreateSolidBrush(kGameOrange);
  HBRUSH white = CreateSolidBrush(kGameWhite);
  // Order matters: white over the whole board, the orange panel on it, then the screen's own
  // content.
  FillRect(dc, &kBoardRect, white);
  FillRect(dc, &kPanelRect, orange);
  DeleteObject(orange);
  DeleteObject(white);

  // Starts empty so that a failed read names no screen and leaves just the background.
  WCHAR text[kInfoTitleLength] = {};
  GetWindowTextW(dialog, text, kInfoTitleLength);
  const InfoScreenKind kind = InfoScreenKindOf(text);
  if (kind != InfoScreenKind::None) {
    HDC memory = CreateCompatibleDC(dc);
    HGDIOBJ original = GetCurrentObject(memory, OBJ_BITMAP);
    switch (kind) {
      case InfoScreenKind::Help:
        PaintHelp(dc, memory);
        break;
      case InfoScreenKind::About:
        PaintAbout(dc, memory);
        break;
      case InfoScreenKind::Original:
        PaintOriginal(dc, memory);
        break;
      case InfoScreenKind::None:
        break;
    }
    // Releases the last bitmap from the DC; one that is still selected could not be deleted or
    // selected into another DC.
    if (original) SelectObject(memory, original);
    DeleteDC(memory);
  }
  EndPaint(dialog, &paint);
  return TRUE;
}

}  // namespace

// Relies on the caller's zero fill for the three words after the header. The style has no
// DS_SETFONT, so no font data is expected after them.
void WriteInfoScreenTemplate(void* block) {
  DLGTEMPLATE header = {};
  header.style = kInfoTemplateStyle;
  header.dwExtendedStyle = 0;
  header.cdit = 0;
  header.x = kInfoTemplateUnits;
  header.y = kInfoTemplateUnits;
  header.cx = kInfoTemplateUnits;
  header.cy = kInfoTemplateUnits;
  // The menu, class and title words that follow stay zero: no menu, the platform's dialog
  // class, an empty title.
  std::memcpy(block, &header, sizeof header);
}

// The match is exact, including case, so "help" gives None.
InfoScreenKind InfoScreenKindOf(LPCWSTR windowText) {
  if (!windowText) return InfoScreenKind::None;
  if (lstrcmpW(windowText, kHelpTitle) == 0) return InfoScreenKind::Help;
  if (lstrcmpW(windowText, kAboutTitle) == 0) return InfoScreenKind::About;
  if (lstrcmpW(windowText, kOriginalTitle) == 0) return InfoScreenKind::Original;
  return InfoScreenKind::None;
}

void ShowInfoScreen(HINSTANCE instance, LPCWSTR title, int first, int second) {
  g_instance = instance;
  // An empty or null title skips the search, since FindWindowW treats a null title as matching any
  // window of the class.
  if (title && title[0]) {
    if (HWND open = FindWindowW(kDialogClass, title)) {
      ShowWindow(open, SW_SHOW);
      SetForegroundWindow(open);
      return;
    }
  }
  void* block = LocalAlloc(LMEM_ZEROINIT, kInfoTemplateBytes);
  if (!block) return;
  WriteInfoScreenTemplate(block);

  InfoScreenParams params = {};
  params.title = title;
  params.instance = instance;
  params.first = first;
  params.second = second;
  params.helpFlag = (title && lstrcmpW(title, kHelpTitle) == 0) ? 1 : 0;
  // Blocks until the dialog ends, which keeps both the local params and the template block valid
  // for as long as they are needed.
  DialogBoxIndirectParamW(instance, static_cast<LPCDLGTEMPLATEW>(block), GetApp()->mainWindow, InfoScreenProc,
                          reinterpret_cast<LPARAM>(&params));
  LocalFree(block);
}

// Returning FALSE leaves a message to the dialog manager's default handling.
BOOL CALLBACK InfoScreenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_INITDIALOG:
      return OnInitDialog(dialog, lParam);
    case WM_COMMAND:
      return OnCommand(dialog, LOWORD(wParam));
    case WM_PAINT:
      return OnPaint(dialog);
    case WM_DESTROY:
      DeleteScreenBitmaps();
      return FALSE;
    default:
      return FALSE;
  }
}
