/*
 * Lays out, hit-tests and paints the shell's navigation bar, menu bar and popups with GDI. Text
 * widths measured here feed the layout functions, whose rectangles serve both the hit tests and
 * the drawing, so a press lands on what is seen. Indices are shared throughout: entry i of a list,
 * its rectangle and the pressed or highlighted number all mean the same item, with -1 for none.
 * Nothing is kept between calls; fonts and brushes live only while they are used.
 */
#include "shell/look.h"

#include <algorithm>

namespace handheld::shell {

namespace {

// Tahoma at the handheld's sizes: 12 pixels to the em in the bars, bold in the navigation bar.
constexpr int kNavFontEmPixels = 12;
constexpr int kMenuFontEmPixels = 12;

// bold chooses the size as well as the weight, so measuring and drawing must pass the same value
// or the text won't fit its layout.
HFONT MakeShellFont(bool bold) {
  LOGFONTW log{};
  // A negative height asks GDI for the em height; a positive one would mean the whole cell, with
  // its internal leading.
  log.lfHeight = -(bold ? kNavFontEmPixels : kMenuFontEmPixels);
  log.lfWeight = bold ? FW_BOLD : FW_NORMAL;
  log.lfQuality = ANTIALIASED_QUALITY;
  return CreateFontIndirectW(&log);
}

// Selects a freshly made shell font into a DC for the length of a scope. The font is made
// and deleted each time so that the shell keeps no GDI objects alive between paints.
class ScopedFont {
 public:
  ScopedFont(HDC dc, bool bold) : dc_(dc), font_(MakeShellFont(bold)) {
    // If the font can't be made, the DC keeps the one it has and the text is still drawn.
    if (font_) previous_ = SelectObject(dc_, font_);
  }
  ~ScopedFont() {
    // The old font goes back first, because a GDI object should not be deleted while it is
    // selected into a DC. The DC must therefore outlive this object.
    if (previous_) SelectObject(dc_, previous_);
    if (font_) DeleteObject(font_);
  }
  // A copy would delete the same font twice.
  ScopedFont(const ScopedFont&) = delete;
  ScopedFont& operator=(const ScopedFont&) = delete;

 private:
  HDC dc_;
  HFONT font_;
  HGDIOBJ previous_ = nullptr;
};

// The right and bottom edges are excluded, as in FillRect, so a one-pixel line at y runs from y to
// y + 1.
void Fill(HDC dc, const RECT& rect, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  FillRect(dc, &rect, brush);
  DeleteObject(brush);
}

void Fill(HDC dc, int left, int top, int right, int bottom, COLORREF colour) {
  Fill(dc, RECT{left, top, right, bottom}, colour);
}

// Step 0 gives a and the last step gives b. The difference is taken as int because it may be
// negative: from 200 to 100, step 1 of 4 gives 175. The max keeps a step count of 0 from dividing
// by zero.
BYTE Mix(BYTE a, BYTE b, int step, int steps) { return BYTE(a + (int(b) - int(a)) * step / std::max(steps, 1)); }

// Channels are mixed one by one; mixing the packed value would carry from one colour into the
// next.
COLORREF MixColour(COLORREF a, COLORREF b, int step, int steps) {
  return RGB(Mix(GetRValue(a), GetRValue(b), step, steps), Mix(GetGValue(a), GetGValue(b), step, steps),
             Mix(GetBValue(a), GetBValue(b), step, steps));
}

void Text(HDC dc, const std::u16string& text, RECT rect, UINT format, COLORREF colour) {
  if (text.empty()) return;
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, colour);
  // DT_VCENTER works only together with DT_SINGLELINE, and DT_NOPREFIX draws an ampersand as it is
  // instead of underlining the next letter.
  DrawTextW(dc, text.c_str(), int(text.size()), &rect, format | DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
}

// The start flag at the bar's left: four coloured panes.
void DrawStartFlag(HDC dc) {
  // Each pane is 6 pixels square, and the next starts at 13, which leaves a one-pixel gap at 12.
  Fill(dc, 6, 6, 12, 12, RGB(231, 57, 24));
  Fill(dc, 13, 6, 19, 12, RGB(74, 178, 33));
  Fill(dc, 6, 13, 12, 19, RGB(41, 117, 231));
  Fill(dc, 13, 13, 19, 19, RGB(255, 203, 0));
}

// A small rounded button: a one-pixel outline with its corners left out.
void DrawOkButton(HDC dc, bool pressed) {
  const RECT r = kNavOkRect;
  const COLORREF line = kNavTextColour;
  // Pressed inverts the button: the inside takes the outline's colour, and the label below
  // switches to the bar's bottom colour to stay readable.
  if (pressed) Fill(dc, r.left + 1, r.top + 1, r.right - 1, r.bottom - 1, line);
  Fill(dc, r.left + 1, r.top, r.right - 1, r.top + 1, line);
  Fill(dc, r.left + 1, r.bottom - 1, r.right - 1, r.bottom, line);
  Fill(dc, r.left, r.top + 1, r.left + 1, r.bottom - 1, line);
  Fill(dc, r.right - 1, r.top + 1, r.right, r.bottom - 1, line);
  ScopedFont font(dc, true);
  Text(dc, u"ok", r, DT_CENTER, pressed ? kNavBottomColour : kNavTextColour);
}

}  // namespace

// Returns one rectangle per width, in order and in the bar's own coordinates. They start at y = 1,
// below the bar's top line.
std::vector<RECT> LayoutMenuBarButtons(const std::vector<int>& labelWidths) {
  std::vector<RECT> rects;
  int x = 0;
  for (int width : labelWidths) {
    // A width of 0 or less still gets at least the minimum, so a separator, which the menu bar
    // measures as 0, takes up room too.
    const int buttonWidth = std::max(kMenuButtonMinWidth, std::max(width, 0) + 2 * kMenuButtonPadX);
    rects.push_back(RECT{x, 1, x + buttonWidth, kMenuBarHeight});
    x += buttonWidth;
  }
  return rects;
}

// Returns the first match or -1. PtInRect excludes the right and bottom edges, so neighbours that
// share an edge can't both match.
int HitRect(const std::vector<RECT>& rects, POINT point) {
  for (size_t i = 0; i < rects.size(); ++i)
    if (PtInRect(&rects[i], point)) return int(i);
  return -1;
}

// Places the popup above the menu bar with its left edge at anchorX where it fits. The entries'
// rectangles are relative to the popup's own corner, while screenRect is on the screen.
PopupLayout LayoutPopup(const std::vector<PopupEntryView>& entries, const std::vector<int>& textWidths, int anchorX) {
  PopupLayout layout;
  int widest = 0;
  for (size_t i = 0; i < entries.size() && i < textWidths.size(); ++i)
    if (!entries[i].separator) widest = std::max(widest, textWidths[i]);
  // The extra 2 is the frame's left and right pixels. The cap at the screen's width also keeps the
  // upper bound of the clamp below from going negative, which std::clamp requires.
  const int width = std::min(SHELL_SCREEN_WIDTH, std::max(kPopupMinWidth, widest + 2 * kPopupPadX + 2));
  int y = 2;  // the frame and a pixel of margin
  for (const PopupEntryView& entry : entries) {
    const int height = entry.separator ? kPopupSeparatorHeight : kPopupEntryHeight;
    layout.entries.push_back(RECT{1, y, width - 1, y + height});
    y += height;
  }
  // Mirrors the two pixels at the top: a pixel of margin and the frame.
  const int height = y + 2;
  // An anchor too far right moves the popup left until its right edge meets the screen's.
  const int left = std::clamp(anchorX, 0, SHELL_SCREEN_WIDTH - width);
  // The popup's bottom rests on the bar's top edge, unless it is taller than the space there; then
  // it starts at 0.
  const int top = std::max(0, kMenuBarTop - height);
  layout.screenRect = RECT{left, top, left + width, top + height};
  return layout;
}

// Takes a point in the popup's coordinates. Separators and disabled entries give -1, just like a
// point outside the entries.
int ChoosableEntryAt(const PopupLayout& layout, const std::vector<PopupEntryView>& entries, POINT point) {
  const int index = HitRect(layout.entries, point);
  if (index < 0 || size_t(index) >= entries.size()) return -1;
  const PopupEntryView& entry = entries[size_t(index)];
  return entry.separator || !entry.enabled ? -1 : index;
}

int MeasureShellText(const std::u16string& text, bool bold) {
  if (text.empty()) return 0;
  // A memory DC is enough for measuring, so no window is needed. If it can't be made, the width is
  // reported as 0.
  HDC dc = CreateCompatibleDC(nullptr);
  if (!dc) return 0;
  SIZE size{};
  {
    // The inner scope ends before DeleteDC, so the font is deselected while the DC still exists.
    ScopedFont font(dc, bold);
    GetTextExtentPoint32W(dc, text.c_str(), int(text.size()), &size);
  }
  DeleteDC(dc);
  return size.cx;
}

void DrawNavBar(HDC dc, const NavBarView& view, bool okPressed) {
  // One fill per pixel row. The step count is the height less one, so that the last row gets
  // exactly the bottom colour.
  for (int y = 0; y < kNavBarHeight; ++y)
    Fill(dc, 0, y, kNavBarWidth, y + 1, MixColour(kNavTopColour, kNavBottomColour, y, kNavBarHeight - 1));
  DrawStartFlag(dc);
  // The text stops 4 pixels short of the OK button, or of the bar's edge when there is no button.
  const int textRight = view.okButton ? kNavOkRect.left - 4 : kNavBarWidth - 4;
  {
    ScopedFont font(dc, true);
    Text(dc, view.text, RECT{kNavTextLeft, 0, textRight, kNavBarHeight}, DT_LEFT, kNavTextColour);
  }
  if (view.okButton) DrawOkButton(dc, okPressed);
}

void DrawMenuBar(HDC dc, int width, const std::vector<BarButtonView>& buttons, int pressed, COLORREF background) {
  Fill(dc, 0, 0, width, kMenuBarHeight, background);
  Fill(dc, 0, 0, width, 1, kMenuBarLineColour);
  Fill(dc, 0, 1, width, 2, kMenuBarHighlight);
  ScopedFont font(dc, false);
  for (size_t i = 0; i < buttons.size(); ++i) {
    const BarButtonView& button = buttons[i];
    const bool down = int(i) == pressed;
    // Button rectangles start at y = 1, so the pressed colour covers the highlight row but leaves
    // the dark line at row 0.
    if (down) Fill(dc, button.rect, kMenuPressedColour);
    // Pressed wins over disabled in the choice of text colour.
    const COLORREF colour = down ? kMenuPressedTextColour : button.enabled ? kMenuTextColour : kPopupGrayTextColour;
    Text(dc, button.label, button.rect, DT_CENTER, colour);
  }
}

// The DC's origin is the popup's own corner, so only the size is taken from screenRect.
void DrawPopup(HDC dc, const PopupLayout& layout, const std::vector<PopupEntryView>& entries, int highlight) {
  const int width = layout.screenRect.right - layout.screenRect.left;
  const int height = layout.screenRect.bottom - layout.screenRect.top;
  Fill(dc, 0, 0, width, height, kPopupColour);
  Fill(dc, 0, 0, width, 1, kPopupFrameColour);
  Fill(dc, 0, height - 1, width, height, kPopupFrameColour);
  Fill(dc, 0, 0, 1, height, kPopupFrameColour);
  Fill(dc, width - 1, 0, width, height, kPopupFrameColour);
  ScopedFont font(dc, false);
  for (size_t i = 0; i < entries.size() && i < layout.entries.size(); ++i) {
    const RECT& r = layout.entries[i];
    const PopupEntryView& entry = entries[i];
    if (entry.separator) {
      const int y = (r.top + r.bottom) / 2;
      Fill(dc, r.left + 3, y, r.right - 3, y + 1, kPopupSeparatorColour);
      // Leaves before the highlight is considered, so a separator never shows as chosen, though it
      // still counts in the index.
      continue;
    }
    COLORREF colour = entry.enabled ? kPopupTextColour : kPopupGrayTextColour;
    // The highlight colours replace the grey of a disabled entry, so it is up to the caller which
    // index it passes.
    if (int(i) == highlight) {
      Fill(dc, r.left + 1, r.top, r.right - 1, r.bottom, kPopupHighlightColour);
      colour = kPopupHighlightTextColour;
    }
    Text(dc, entry.text, RECT{r.left + kPopupPadX, r.top, r.right - 2, r.bottom}, DT_LEFT, colour);
  }
}

}  // namespace handheld::shell
