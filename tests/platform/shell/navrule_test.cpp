// The navigation bar's rule and the bars' layout, as pure functions.
#include "shell/navrule.h"

#include <gtest/gtest.h>

#include "shell/look.h"

namespace handheld::shell {
namespace {

// Made-up handles that serve only as distinct non-null identities: W(1) is 0x1001. They must never
// be passed to a window function.
HWND W(int n) { return reinterpret_cast<HWND>(uintptr_t(0x1000 + n)); }

// Exactly the work area between the two bars, so it just covers.
constexpr RECT kMain{0, 26, 240, 294};
constexpr RECT kChooser{30, 90, 210, 210};
// One pixel beyond the work area on each side, as a one-pixel border around a full client area
// gives.
constexpr RECT kBorderedDialog{-1, 25, 241, 295};
// 240 by 269: the last row lies past the work area, which still counts as covering.
constexpr RECT kMovedDialog{0, 26, 240, 295};
constexpr RECT kTreeHost{20, 36, 220, 136};
constexpr RECT kNavBar{0, 0, 240, 26};
constexpr RECT kMenuBar{0, 294, 240, 320};
constexpr RECT kFullScreen{0, 0, 240, 320};

struct RuleCase {
  const char* name;
  // Z-order, topmost first; where the rule falls back to the topmost covering window, this order
  // decides.
  std::vector<TopLevelInfo> topFirst;
  HWND foreground;
  // The window that held the claim before the call, or null when none did.
  HWND current;
  HWND want;
};

// Together the cases fix an order of choice. A visible covering window in front wins; otherwise
// the current claimant keeps the bar while it is still visible and covering; otherwise the topmost
// covering window takes it; otherwise the result is null.
TEST(NavBarRule, ClaimantTable) {
  // The last member marks the shell's own windows, which are passed over even when one is in front
  // and fills the screen.
  const TopLevelInfo nav{W(90), true, kNavBar, true}, bar{W(91), true, kMenuBar, true};
  const TopLevelInfo main{W(1), true, kMain, false};
  const std::vector<RuleCase> cases = {
      {"the main window in front claims", {nav, bar, main}, W(1), nullptr, W(1)},
      {"no claim yet, nothing in front: the topmost covering window", {nav, bar, main}, nullptr, nullptr, W(1)},
      {"the chooser in front leaves the claim", {nav, {W(2), true, kChooser, false}, bar, main}, W(2), W(1), W(1)},
      {"a full-screen dialog in front claims",
       {nav, {W(3), true, kBorderedDialog, false}, bar, main},
       W(3),
       W(1),
       W(3)},
      {"the selection dialog at 240 x 269 claims",
       {nav, {W(3), true, kMovedDialog, false}, bar, main},
       W(3),
       W(1),
       W(3)},
      {"its topmost tree host in front leaves the claim with the dialog",
       {nav, {W(4), true, kTreeHost, false}, {W(3), true, kBorderedDialog, false}, bar, main},
       W(4),
       W(3),
       W(3)},
      {"the dialog gone: the claim passes to the main window", {nav, bar, main}, W(1), W(3), W(1)},
      {"the claimant hidden: the claim passes down", {nav, {W(3), false, kMain, false}, bar, main}, W(3), W(3), W(1)},
      {"the exit screen alone claims", {nav, {W(5), true, kMain, false}}, W(5), nullptr, W(5)},
      {"a covering window behind the front one does not take the claim",
       {nav, {W(6), true, kMain, false}, bar, main},
       W(1),
       W(1),
       W(1)},
      {"a covering window not in front keeps a claim it had",
       {nav, {W(6), true, kMain, false}, bar, main},
       W(2),
       W(6),
       W(6)},
      {"the shell's own windows never claim", {{W(92), true, kFullScreen, true}, nav, bar}, W(92), nullptr, nullptr},
      {"one pixel short of the area does not cover",
       {nav, {W(7), true, RECT{0, 27, 240, 294}, false}},
       W(7),
       nullptr,
       nullptr},
      {"nor one pixel narrow", {nav, {W(7), true, RECT{0, 26, 239, 294}, false}}, W(7), nullptr, nullptr},
      {"no windows at all", {}, nullptr, W(1), nullptr},
  };
  // One loop with EXPECT, so a failing case is named and the rest still run.
  for (const RuleCase& c : cases)
    EXPECT_EQ(ChooseNavBarClaimant(c.topFirst, c.foreground, c.current), c.want) << c.name;
}

// The rectangles are relative to the menu bar, not the screen: each ends at kMenuBarHeight. Widths
// are the label's width plus padding on both sides, with a minimum.
TEST(BarLayout, MenuBarButtonsSideBySide) {
  const std::vector<RECT> rects = LayoutMenuBarButtons({30, 25, 0});
  // An assertion that stops the test, because the lines below index the result.
  ASSERT_EQ(rects.size(), 3u);
  EXPECT_EQ(rects[0].left, 0);
  EXPECT_EQ(rects[0].right, 30 + 2 * kMenuButtonPadX);
  EXPECT_EQ(rects[1].left, rects[0].right);
  EXPECT_EQ(rects[1].right - rects[1].left, 25 + 2 * kMenuButtonPadX);
  EXPECT_EQ(rects[2].right - rects[2].left, kMenuButtonMinWidth);  // an empty label still has a button
  for (const RECT& r : rects) EXPECT_EQ(r.bottom, kMenuBarHeight);
  // Adjacent buttons share an x coordinate. It belongs to the right-hand one, because left edges
  // are inclusive and right edges exclusive; for the same reason the next check misses the last
  // button.
  EXPECT_EQ(HitRect(rects, POINT{rects[1].left, 10}), 1);
  EXPECT_EQ(HitRect(rects, POINT{rects[2].right, 10}), -1);
}

TEST(BarLayout, PopupStandsOnTheMenuBarAndStaysOnScreen) {
  const std::vector<PopupEntryView> entries = {
      {u"Exit", false, true}, {u"", true, true}, {u"Grey", false, false}, {u"New Game", false, true}};
  // One width per entry, in the same order. The widest, 150, sets the popup's width and the
  // separator adds nothing.
  const std::vector<int> widths = {20, 0, 25, 150};
  struct Case {
    int anchorX;
    int wantLeft;
  };
  // Anchors 0 and 47 leave enough room. At 200 a popup of 150 plus padding and frame would pass
  // the screen's right edge at 240, so it slides left until it ends there.
  for (const Case c : {Case{0, 0}, Case{47, 47}, Case{200, 240 - (150 + 2 * kPopupPadX + 2)}}) {
    const PopupLayout layout = LayoutPopup(entries, widths, c.anchorX);
    EXPECT_EQ(layout.screenRect.left, c.wantLeft) << c.anchorX;
    EXPECT_LE(layout.screenRect.right, SHELL_SCREEN_WIDTH);
    EXPECT_EQ(layout.screenRect.bottom, kMenuBarTop);
    ASSERT_EQ(layout.entries.size(), entries.size());
    EXPECT_EQ(layout.entries[0].bottom - layout.entries[0].top, kPopupEntryHeight);
    EXPECT_EQ(layout.entries[1].bottom - layout.entries[1].top, kPopupSeparatorHeight);
    // Entries stack without gaps, so no point between two of them falls outside both.
    for (size_t i = 1; i < layout.entries.size(); ++i) EXPECT_EQ(layout.entries[i].top, layout.entries[i - 1].bottom);
    // Entry rectangles are relative to the popup. The last must end above the popup's own height,
    // leaving room for the bottom frame.
    EXPECT_LT(layout.entries.back().bottom, layout.screenRect.bottom - layout.screenRect.top);
    // Only real, enabled entries can be chosen; the frame and the separator cannot.
    auto at = [&](size_t i) {
      const RECT& r = layout.entries[i];
      return ChoosableEntryAt(layout, entries, POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2});
    };
    EXPECT_EQ(at(0), 0);
    EXPECT_EQ(at(1), -1);
    EXPECT_EQ(at(2), -1);
    EXPECT_EQ(at(3), 3);
    // Level with the first entry, but x = 0 lies on the left frame.
    EXPECT_EQ(ChoosableEntryAt(layout, entries, POINT{0, layout.entries[0].top + 5}), -1);
  }
  // Narrow entries still make a popup wide enough to tap.
  EXPECT_EQ(LayoutPopup({{u"A", false, true}}, {5}, 0).screenRect.right, kPopupMinWidth);
}

}  // namespace
}  // namespace handheld::shell
