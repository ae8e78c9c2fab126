// The look of the shell's bars and popups: their colours, their geometry and their
// drawing. Layout and hit testing are pure functions of measured text widths; drawing goes
// through the platform's own GDI into whatever DC it is given.
#pragma once

#include <string>
#include <vector>

#include "handheld/handheld.h"
#include "shell/navrule.h"

namespace handheld::shell {

// Navigation bar.
constexpr int kNavBarWidth = kScreenWidth;
using handheld::kNavBarHeight;
constexpr int kNavTextLeft = 28;  // right of the start flag
constexpr RECT kNavOkRect{203, 4, 236, 22};
constexpr COLORREF kNavTopColour = RGB(33, 65, 148);
constexpr COLORREF kNavBottomColour = RGB(0, 12, 57);
constexpr COLORREF kNavTextColour = RGB(255, 255, 255);

// Menu bar.
constexpr int kMenuBarTop = kWorkArea.bottom;  // 294
using handheld::kMenuBarHeight;
constexpr int kMenuButtonPadX = 8;
constexpr int kMenuButtonMinWidth = 24;
constexpr COLORREF kMenuBarColour = RGB(214, 211, 206);
constexpr COLORREF kMenuBarLineColour = RGB(132, 130, 132);
constexpr COLORREF kMenuBarHighlight = RGB(255, 255, 255);
constexpr COLORREF kMenuTextColour = RGB(0, 0, 0);
constexpr COLORREF kMenuPressedColour = RGB(0, 0, 0);
constexpr COLORREF kMenuPressedTextColour = RGB(255, 255, 255);

// Popup menus.
constexpr int kPopupEntryHeight = 20;
constexpr int kPopupSeparatorHeight = 7;
constexpr int kPopupPadX = 10;
constexpr int kPopupMinWidth = 80;
constexpr COLORREF kPopupColour = RGB(255, 255, 255);
constexpr COLORREF kPopupFrameColour = RGB(0, 0, 0);
constexpr COLORREF kPopupTextColour = RGB(0, 0, 0);
constexpr COLORREF kPopupHighlightColour = RGB(0, 0, 132);
constexpr COLORREF kPopupHighlightTextColour = RGB(255, 255, 255);
constexpr COLORREF kPopupSeparatorColour = RGB(132, 130, 132);
constexpr COLORREF kPopupGrayTextColour = RGB(148, 146, 148);

// A button of the menu bar, as drawn.
struct BarButtonView {
  std::u16string label;
  RECT rect{};  // in the bar's client coordinates
  bool enabled = true;
};

// An entry of a popup menu, as drawn.
struct PopupEntryView {
  std::u16string text;
  bool separator = false;
  bool enabled = true;
};

// Buttons side by side from the bar's left edge, each as wide as its label plus padding.
std::vector<RECT> LayoutMenuBarButtons(const std::vector<int>& labelWidths);
// The index of the rectangle that holds the point, or -1.
int HitRect(const std::vector<RECT>& rects, POINT point);

// A popup's entries (rectangles in the popup's client coordinates) and its place on the
// screen: its left edge at anchorX, moved left when it would leave the screen, and its
// bottom edge on the menu bar's top.
struct PopupLayout {
  RECT screenRect{};
  std::vector<RECT> entries;
};
PopupLayout LayoutPopup(const std::vector<PopupEntryView>& entries, const std::vector<int>& textWidths, int anchorX);
// The entry under a point in the popup's client coordinates that can be chosen, or -1.
int ChoosableEntryAt(const PopupLayout& layout, const std::vector<PopupEntryView>& entries, POINT point);

// Text measurement with the shell's font (bold for the navigation bar).
int MeasureShellText(const std::u16string& text, bool bold);

void DrawNavBar(HDC dc, const NavBarView& view, bool okPressed);
void DrawMenuBar(HDC dc, int width, const std::vector<BarButtonView>& buttons, int pressed,
                 COLORREF background = kMenuBarColour);
void DrawPopup(HDC dc, const PopupLayout& layout, const std::vector<PopupEntryView>& entries, int highlight);

}  // namespace handheld::shell
