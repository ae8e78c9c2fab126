// The device's own tree of folders on the desktop: New Game, Custom picture, the tree from
// "\\" down to a picture in the player's home folder and ok, each click's screen checked
// against what the headless device shows for the same taps in this process.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/resources.h"
#include "board/ecran.h"
#include "desktop_session.h"
#include "encoders.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "newgame/directory_view.h"
#include "newgame/newgame.h"
#include "newgame/select_picture.h"
#include "support/canvas.h"
#include "support/messages.h"
#include "support/pictures.h"
#include "support/tree_view.h"
#include "user/wm.h"

namespace e2e {
namespace {

// The picture in the player's home: sixteen colours, one a cell.
COLORREF HomeColour(int cell) { return RGB(250 - cell * 11, 20 + cell * 7, 200 - (cell % 4) * 40); }

void WriteHomePicture(const std::string& path) {
  std::vector<uint32_t> argb;
  for (int cell = 0; cell < kCellCount; ++cell) {
    const COLORREF c = HomeColour(cell);
    argb.push_back(0xFF000000u | (uint32_t(GetRValue(c)) << 16) | (uint32_t(GetGValue(c)) << 8) | GetBValue(c));
  }
  const encoders::Bytes png = encoders::EncodePng(kColumns, kCellCount / kColumns, argb);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(png.data()), long(png.size()));
}

// A player's home folder: Pictures/a.png, a hidden .cache/ with a picture in it, and enough
// folders that the tree has to scroll to show Pictures.
void MakeHome(const std::string& home) {
  for (int i = 10; i < 18; ++i) std::filesystem::create_directories(home + "/folder " + std::to_string(i));
  std::filesystem::create_directories(home + "/Pictures");
  std::filesystem::create_directories(home + "/.cache");
  WriteHomePicture(home + "/Pictures/a.png");
  WriteHomePicture(home + "/.cache/hidden.png");
}

// One tap of the way through the menus and the tree, and the part of the screen that must
// then show what the headless device showed.
struct UiStep {
  std::string name;
  POINT tap{};
  int wheel = 0;  // not a tap but this many notches of the mouse wheel down, at the point
  std::vector<RECT> compare;
  Screen expected;
};

// What lies above the main window: the windows that the step brought up, and the bars.
std::vector<RECT> AboveTheMainWindow() {
  std::vector<RECT> rects;
  const RECT screen{0, 0, 240, 320};
  for (HWND t : handheld::user::TopLevelWindows()) {
    if (t == GetApp()->mainWindow) break;
    RECT r;
    if (!IsWindowVisible(t) || !GetWindowRect(t, &r) || !IntersectRect(&r, &r, &screen)) continue;
    rects.push_back(r);
  }
  return rects;
}

HWND TreeWindow() {
  SelectPicture* record = GetApp()->selectPicture;
  return record && record->directoryView ? record->directoryView->treeView : nullptr;
}

HTREEITEM TreeItem(const std::vector<std::string>& path) {
  std::vector<std::u16string> names;
  for (const std::string& name : path) names.emplace_back(name.begin(), name.end());
  return testsupport::TreeItemAt(TreeWindow(), names);
}

// The texts of the children of the item at the path; none when there is no such item.
std::vector<std::string> TreeChildren(const std::vector<std::string>& path) {
  std::vector<std::string> out;
  if (HTREEITEM item = TreeItem(path))
    for (const std::u16string& text : testsupport::TreeChildren(TreeWindow(), item))
      out.push_back(testsupport::Narrow(text));
  return out;
}

// A point of an item's row in screen pixels: its expand button, or its label.
POINT TreePoint(const std::vector<std::string>& path, bool button) {
  const RECT rect = testsupport::TreeItemRect(TreeWindow(), TreeItem(path));
  POINT p{button ? rect.left - kTreeIconWidth - 3 - 9 : (rect.left + rect.right) / 2, (rect.top + rect.bottom) / 2};
  ClientToScreen(TreeWindow(), &p);
  return p;
}

void TapAt(POINT p) {
  handheld::user::DeliverStylus(handheld::user::StylusAction::Down, p.x, p.y);
  handheld::user::DeliverStylus(handheld::user::StylusAction::Up, p.x, p.y);
}

// The way from the dealt board to the chosen picture, taken first on the headless device
// in this process over the same device tree as the executable's: its taps, what it shows
// after each, and what the tree listed on the way.
struct HeadlessWay {
  std::vector<UiStep> steps;
  std::vector<std::string> root, home, pictures;
  std::string chosen;
  bool scrolled = false;
  bool dealt = false;
};

HeadlessWay WalkHeadless(const std::string& home) {
  HeadlessWay way;
  MountDesktopTree(home);
  *GetApp() = App{};
  handheld::HeadlessScript script;
  // Each step but the menu's: what the last tap brought up, then the next tap.
  auto step = [&](const std::string& name, std::function<POINT()> next) {
    script.Call([&way, name, next] {
      if (!way.steps.empty()) {
        way.steps.back().compare = AboveTheMainWindow();
        way.steps.back().expected = HeadlessScreen();
      }
      if (!next) return;
      UiStep s;
      s.name = name;
      s.tap = next();
      way.steps.push_back(s);
      TapAt(s.tap);
    });
  };
  auto wheelStep = [&](const std::string& name, std::function<POINT()> at, int notches) {
    script.Call([&way, name, at, notches] {
      way.steps.back().compare = AboveTheMainWindow();
      way.steps.back().expected = HeadlessScreen();
      UiStep s;
      s.name = name;
      s.tap = at();
      s.wheel = notches;
      way.steps.push_back(s);
      handheld::user::DeliverWheel(int(s.tap.x), int(s.tap.y), notches, false);
    });
  };
  auto menuStep = [&](const std::string& name, POINT p) {
    script.Call([&way, name, p] {
      if (!way.steps.empty()) {
        way.steps.back().compare = AboveTheMainWindow();
        way.steps.back().expected = HeadlessScreen();
      }
      UiStep s;
      s.name = name;
      s.tap = p;
      way.steps.push_back(s);
    });
    script.Tap(int(p.x), int(p.y));
  };
  menuStep("the Game menu", POINT{20, kMenuBarTop + 13});
  menuStep("New Game", POINT{30, 264});
  step("Custom picture", [] {
    POINT p{(kCustomCaptionRect.left + kCustomCaptionRect.right) / 2,
            (kCustomCaptionRect.top + kCustomCaptionRect.bottom) / 2};
    if (GetApp()->chooser) ClientToScreen(GetApp()->chooser->window, &p);
    return p;
  });
  step("\\ expanded", [] { return TreePoint({"\\"}, true); });
  step("My Documents expanded", [&way] {
    way.root = TreeChildren({"\\"});
    return TreePoint({"\\", "My Documents"}, true);
  });
  wheelStep(
      "the wheel over the tree", [] { return TreePoint({"\\"}, false); }, 2);
  step("Pictures expanded", [&way] {
    way.scrolled = TreePoint({"\\"}, false).y < TreePoint({"\\", "My Documents"}, false).y &&
                   TreePoint({"\\"}, false).y < kNavBarHeight;
    way.home = TreeChildren({"\\", "My Documents"});
    return TreePoint({"\\", "My Documents", "Pictures"}, true);
  });
  step("a.png chosen", [&way] {
    way.pictures = TreeChildren({"\\", "My Documents", "Pictures"});
    return TreePoint({"\\", "My Documents", "Pictures", "a.png"}, false);
  });
  step("", nullptr);  // what the choice showed
  script.Call([&way] {
    const std::u16string chosen = GetApp()->selectPicture ? GetApp()->selectPicture->chosenPath : u"";
    way.chosen = std::string(chosen.begin(), chosen.end());
  });
  script.Tap(219, 13);  // ok
  script.Call([&way] {
    way.dealt = GetApp()->selectPicture == nullptr;
    const Screen s = HeadlessScreen();
    int cells = 0;
    for (int c = 0; c < kCellCount; ++c) cells += CellCentre(s, c) == HomeColour(c) ? 1 : 0;
    way.dealt = way.dealt && cells == kCellCount - 1;  // the solved order, the last cell blank
  });
  RunOnTheDesktopTree(script);
  return way;
}

class DesktopTree : public DesktopSession {};

// New Game, Custom picture, the tree from "\" down to the picture in the player's home
// (scrolled to it with the wheel), and ok: the tree shows the device's folders, not the
// host's, and the picture is dealt.
TEST_F(DesktopTree, TheTreeShowsTheDevicesFoldersAndDealsAPictureFromHome) {
  const std::string home = folder_.path() + "/home";
  MakeHome(home);
  const HeadlessWay way = WalkHeadless(home);
  ASSERT_EQ(way.root, (std::vector<std::string>{"My Documents", "Program Files"})) << "the device's \\";
  EXPECT_NE(std::find(way.home.begin(), way.home.end(), "Pictures"), way.home.end());
  EXPECT_EQ(std::find(way.home.begin(), way.home.end(), ".cache"), way.home.end()) << "a hidden folder is listed";
  ASSERT_EQ(way.pictures, std::vector<std::string>{"a.png"});
  ASSERT_TRUE(way.scrolled) << "the wheel did not scroll the tree";
  ASSERT_EQ(way.chosen, "\\My Documents\\Pictures\\a.png");
  ASSERT_TRUE(way.dealt) << "the headless device did not deal the chosen picture";

  ASSERT_TRUE(StartDesktopTree(home)) << "cannot start " << kExecutable;
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; })) << "no first deal";
  int shot = 0;
  for (const UiStep& step : way.steps) {
    SCOPED_TRACE(step.name);
    if (step.wheel > 0) {
      std::vector<std::vector<std::string>> commands{MoveTo(int(step.tap.x), int(step.tap.y))};
      for (int i = 0; i < step.wheel; ++i) commands.push_back({"click", "5"});
      ASSERT_EQ(Xdotool(commands), 0) << "xdotool failed";
    } else {
      ASSERT_EQ(Click(int(step.tap.x), int(step.tap.y)), 0) << "xdotool failed";
    }
    ASSERT_FALSE(step.compare.empty());
    std::string differences;
    const bool shown = ShowsAsHeadless(step.expected, step.compare, differences);
    if (!shown) Keep("tree-" + std::to_string(shot));
    ASSERT_TRUE(shown) << "after " << step.name << ", these differ from the headless device's:" << differences;
    ++shot;
  }
  Keep("tree-chosen");

  // ok: the board is cut from a.png, dealt in an order of the device's own.
  ASSERT_EQ(Click(219, 13), 0);
  std::optional<Screen> dealt = WaitForScreen([](const Screen& s) {
    std::set<COLORREF> colours;
    for (int c = 0; c < kCellCount; ++c) colours.insert(CellCentre(s, c));
    int fromHome = 0;
    for (int c = 0; c < kCellCount; ++c) fromHome += colours.count(HomeColour(c)) ? 1 : 0;
    return BlackCells(s).size() == 1 && fromHome == kCellCount - 1;
  });
  Keep("tree-dealt");
  ASSERT_TRUE(dealt) << "the board is not dealt from a.png";
}

// Pictures of 24, 24 and 2 megapixels in the player's home, four quadrants each (flat where
// they are looked at), made once for the build folder.
struct HomePicture {
  const char* name;
  int width, height;
  std::array<COLORREF, 4> quadrants;
};
const HomePicture kHomePictures[] = {
    {"a.png", 6000, 4000, {RGB(200, 40, 60), RGB(40, 180, 70), RGB(30, 60, 190), RGB(220, 200, 40)}},
    {"b.jpg", 6000, 4000, {RGB(120, 30, 160), RGB(250, 140, 20), RGB(20, 160, 160), RGB(90, 90, 90)}},
    {"c.bmp", 1600, 1250, {RGB(10, 90, 40), RGB(240, 100, 180), RGB(160, 200, 250), RGB(110, 60, 20)}},
};

void MakeHomeWithLargePictures(const std::string& home) {
  const std::string made = std::string(TESS_BINARY_DIR) + "/test-pictures/home-3";
  std::filesystem::create_directories(made);
  std::filesystem::create_directories(home + "/Pictures");
  for (const HomePicture& p : kHomePictures) {
    testsupport::MakeQuadrantPicture(made + "/" + p.name, p.width, p.height, p.quadrants);
    std::filesystem::create_symlink(made + "/" + p.name, home + "/Pictures/" + p.name);
  }
}

// Taps one after the other, then the part of the screen that must show what the headless
// device showed.
struct TapsStep {
  std::string name;
  std::vector<POINT> taps;
  std::vector<RECT> compare;
  Screen expected;
};

// The way to the pictures on the headless device over the same tree: the menu, the chooser,
// the folders down to Pictures, a plain tap on b.jpg, then a tap on a.png followed at once by
// one on c.bmp.
std::vector<TapsStep> WalkToTheLargePictures(const std::string& home, POINT& pane) {
  std::vector<TapsStep> steps;
  MountDesktopTree(home);
  *GetApp() = App{};
  handheld::HeadlessScript script;
  const auto keep = [&steps] {
    steps.back().compare = AboveTheMainWindow();
    steps.back().expected = HeadlessScreen();
  };
  const auto menu = [&](const std::string& name, POINT p) {
    script.Call([&steps, keep, name, p] {
      if (!steps.empty()) keep();
      steps.push_back(TapsStep{name, {p}, {}, {}});
    });
    script.Tap(int(p.x), int(p.y));
  };
  const auto step = [&](const std::string& name, std::function<std::vector<POINT>()> next) {
    script.Call([&steps, keep, name, next] {
      keep();
      steps.push_back(TapsStep{name, next(), {}, {}});
      for (POINT p : steps.back().taps) TapAt(p);
    });
  };
  menu("the Game menu", POINT{20, kMenuBarTop + 13});
  menu("New Game", POINT{30, 264});
  step("Custom picture", [] {
    POINT p{(kCustomCaptionRect.left + kCustomCaptionRect.right) / 2,
            (kCustomCaptionRect.top + kCustomCaptionRect.bottom) / 2};
    if (GetApp()->chooser) ClientToScreen(GetApp()->chooser->window, &p);
    return std::vector<POINT>{p};
  });
  step("\\ expanded", [&pane] {
    pane = POINT{0, 0};
    if (GetApp()->selectPicture) ClientToScreen(GetApp()->selectPicture->preview.paneWindow, &pane);
    return std::vector<POINT>{TreePoint({"\\"}, true)};
  });
  step("My Documents expanded", [] { return std::vector<POINT>{TreePoint({"\\", "My Documents"}, true)}; });
  step("Pictures expanded", [] { return std::vector<POINT>{TreePoint({"\\", "My Documents", "Pictures"}, true)}; });
  step("b.jpg tapped", [] {
    return std::vector<POINT>{TreePoint({"\\", "My Documents", "Pictures", "b.jpg"}, false)};
  });
  step("a.png, then c.bmp at once", [] {
    return std::vector<POINT>{TreePoint({"\\", "My Documents", "Pictures", "a.png"}, false),
                              TreePoint({"\\", "My Documents", "Pictures", "c.bmp"}, false)};
  });
  script.Call(keep);
  RunOnTheDesktopTree(script);
  return steps;
}

// Large pictures tapped in the tree on the desktop: a plain tap on one shows it in the pane,
// its release arriving while it decodes; a tap on another during a slow decode shows the
// other; ok deals the picture shown. After each step the window shows what the headless
// device shows.
TEST_F(DesktopTree, ALargePictureTappedInTheTreeShowsInThePaneAndOkDealsIt) {
  const std::string home = folder_.path() + "/home";
  MakeHomeWithLargePictures(home);
  POINT pane{};
  const std::vector<TapsStep> steps = WalkToTheLargePictures(home, pane);
  ASSERT_EQ(steps.size(), 8u);
  // The headless device's pane shows b.jpg, then c.bmp, in the middle of each quadrant (the
  // JPEG's colours within a few steps).
  for (const auto& [step, picture] : {std::pair{6, 1}, std::pair{7, 2}})
    for (int q = 0; q < 4; ++q) {
      const COLORREF shown =
          steps[size_t(step)].expected.At(int(pane.x) + 35 + (q % 2) * 70, int(pane.y) + 35 + (q / 2) * 70);
      const COLORREF want = kHomePictures[picture].quadrants[size_t(q)];
      for (int shift : {0, 8, 16})
        ASSERT_LE(std::abs(int((shown >> shift) & 0xFF) - int((want >> shift) & 0xFF)), 8)
            << steps[size_t(step)].name << ", quadrant " << q << ": " << testsupport::Rgb(shown);
    }

  ASSERT_TRUE(StartDesktopTree(home)) << "cannot start " << kExecutable;
  ASSERT_TRUE(FindWindow());
  ASSERT_TRUE(WaitForScreen([](const Screen& s) { return BlackCells(s).size() == 1; })) << "no first deal";
  int shot = 0;
  for (const TapsStep& step : steps) {
    SCOPED_TRACE(step.name);
    std::vector<std::vector<std::string>> commands;
    for (POINT p : step.taps) {
      commands.push_back(MoveTo(int(p.x), int(p.y)));
      commands.insert(commands.end(), {{"mousedown", "1"}, {"sleep", "0.05"}, {"mouseup", "1"}});
    }
    ASSERT_EQ(Xdotool(commands), 0) << "xdotool failed";
    std::string differences;
    const bool shown = ShowsAsHeadless(step.expected, step.compare, differences);
    if (!shown) Keep("large-" + std::to_string(shot));
    ASSERT_TRUE(shown) << "after " << step.name << ", these differ from the headless device's:" << differences;
    ++shot;
  }

  // ok: the board is cut from c.bmp, the picture shown.
  const std::array<COLORREF, 4>& shownQuadrants = kHomePictures[2].quadrants;
  ASSERT_EQ(Click(219, 13), 0);
  std::optional<Screen> dealt = WaitForScreen([&](const Screen& s) {
    int fromShown = 0;
    for (int c = 0; c < kCellCount; ++c)
      fromShown += std::count(shownQuadrants.begin(), shownQuadrants.end(), CellCentre(s, c)) > 0 ? 1 : 0;
    return BlackCells(s).size() == 1 && fromShown == kCellCount - 1;
  });
  if (!dealt) Keep("large-dealt");
  ASSERT_TRUE(dealt) << "the board is not dealt from c.bmp";
}

}  // namespace
}  // namespace e2e
