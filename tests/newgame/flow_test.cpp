// The whole game on the headless device: New Game, "Custom picture", the tree, the
// preview, OK, and the board dealt from the chosen picture.
#include <algorithm>
#include <array>
#include <filesystem>
#include <stdexcept>

#include "app/resources.h"
#include "board/ecran.h"
#include "choice.h"
#include "handheld/testing.h"
#include "newgame/directory_view.h"
#include "newgame/newgame.h"
#include "newgame/select_picture.h"
#include "shell/shellwin.h"
#include "support/game_run.h"
#include "user/wm.h"

namespace choice_test {
namespace {

COLORREF StartColour(int cell) { return RGB(30 + cell * 13, 230 - cell * 12, 40 + (cell % 4) * 50); }
COLORREF ChosenColour(int cell) { return RGB(250 - cell * 11, 20 + cell * 7, 200 - (cell % 4) * 40); }

COLORREF CellCentre(int cell) { return handheld::ScreenPixel(testsupport::CellX(cell), testsupport::CellY(cell)); }

void TapScreen(POINT p) {
  handheld::user::DeliverStylus(handheld::user::StylusAction::Down, p.x, p.y);
  handheld::user::DeliverStylus(handheld::user::StylusAction::Up, p.x, p.y);
}

class FlowTest : public ChoiceTest {
 protected:
  void SetUp() override {
    ChoiceTest::SetUp();
    device_.WriteFile("Pictures/start.bmp",
                      testsupport::MakeBmp(4, 4, [](int x, int y) { return StartColour(y * 4 + x); }));
    device_.WriteFile("My Pictures/Chosen.BMP",
                      testsupport::MakeBmp(4, 4, [](int x, int y) { return ChosenColour(y * 4 + x); }));
    // Every draw 0: the start-up picture is the only file, and every deal is the solved order.
    handheld::testing::ForceRandValue(0);
  }
  void TearDown() override {
    handheld::testing::ClearForcedRand();
    ChoiceTest::TearDown();
  }

  static void NewGameThenCustom(handheld::HeadlessScript& script) {
    script.Call([] { PostMessageW(GetApp()->mainWindow, WM_COMMAND, MAKEWPARAM(kCommandNewGame, 0), 0); });
    script.Call([] {
      NewGame* chooser = GetApp()->chooser;
      ASSERT_NE(chooser, nullptr);
      POINT p{(kCustomCaptionRect.left + kCustomCaptionRect.right) / 2,
              (kCustomCaptionRect.top + kCustomCaptionRect.bottom) / 2};
      ClientToScreen(chooser->window, &p);
      TapScreen(p);
    });
  }
  static void TapOk(handheld::HeadlessScript& script) { script.Tap(219, 13); }

  void Run(const handheld::HeadlessScript& script) {
    handheld::HeadlessOptions options;
    options.rootDir = device_.host();
    handheld::RunHeadless(WinMain, TessarineResources(), options, script.Actions());
  }
};

TEST_F(FlowTest, CustomPictureDealsTheGameFromThePictureChosenInTheTree) {
  handheld::HeadlessScript script;
  bool dialogSeen = false, dealt = false;
  script.Call([] { EXPECT_EQ(CellCentre(5), StartColour(5)); });
  NewGameThenCustom(script);
  script.Call([&] {
    ASSERT_NE(GetApp()->selectPicture, nullptr);
    dialogSeen = true;
    const RECT root = LabelRect(Item({u"\\"}));
    TapTree(root.left - kTreeIconWidth - 3 - 9, (root.top + root.bottom) / 2);
  });
  script.Call([] {
    const RECT folder = LabelRect(Item({u"\\", u"My Pictures"}));
    TapTree(folder.left - kTreeIconWidth - 3 - 9, (folder.top + folder.bottom) / 2);
  });
  script.Call([] {
    const RECT picture = LabelRect(Item({u"\\", u"My Pictures", u"Chosen.BMP"}));
    TapTree((picture.left + picture.right) / 2, (picture.top + picture.bottom) / 2);
  });
  script.Call([] {
    EXPECT_EQ(Chosen(), u"\\My Pictures\\Chosen.BMP");
    EXPECT_EQ(PanePixel(5, 5), ChosenColour(0));
  });
  TapOk(script);
  script.Call([&] {
    EXPECT_EQ(GetApp()->selectPicture, nullptr);
    EXPECT_EQ(GetApp()->chooser, nullptr) << "the chooser closes once a game was begun";
    for (int cell : {0, 5, 10, 14}) EXPECT_EQ(CellCentre(cell), ChosenColour(cell)) << cell;
    EXPECT_EQ(CellCentre(15), RGB(0, 0, 0)) << "the blank";
    dealt = true;
  });
  Run(script);
  EXPECT_TRUE(dialogSeen);
  EXPECT_TRUE(dealt);
}

// The menu bar stays usable under the dialog, and New Game brings the open chooser
// forward: its "Custom picture" must not start a second dialog, nor take the running one's
// record from it, and brings the running dialog forward again.
TEST_F(FlowTest, CustomPictureWhileTheDialogRunsIsTurnedAway) {
  handheld::HeadlessScript script;
  bool dealt = false;
  SelectPicture* running = nullptr;
  NewGameThenCustom(script);
  script.Call([&] { running = GetApp()->selectPicture; });
  NewGameThenCustom(script);
  script.Call([&] {
    EXPECT_EQ(GetApp()->selectPicture, running);
    ASSERT_NE(running, nullptr);
    EXPECT_EQ(GetForegroundWindow(), running->dialog);
    const std::vector<HWND> order = handheld::user::TopLevelWindows();
    EXPECT_LT(std::find(order.begin(), order.end(), running->dialog),
              std::find(order.begin(), order.end(), GetApp()->chooser->window))
        << "the running dialog did not come forward over the chooser";
    ASSERT_NE(Tree(), nullptr);
    Expand(Item({u"\\"}));
    Expand(Item({u"\\", u"My Pictures"}));
    Select(Item({u"\\", u"My Pictures", u"Chosen.BMP"}));
    EXPECT_EQ(Chosen(), u"\\My Pictures\\Chosen.BMP");
  });
  TapOk(script);
  script.Call([&] {
    EXPECT_EQ(GetApp()->selectPicture, nullptr);
    EXPECT_EQ(CellCentre(5), ChosenColour(5));
    dealt = true;
  });
  Run(script);
  EXPECT_TRUE(dealt);
}

// The menu bar stays live under the dialog: Help, About or View original opens its screen
// over the dialog, and its ok hands the foreground back to the dialog, whose ok in the
// navigation bar then ends it with the chosen picture dealt.
TEST_F(FlowTest, AnInformationScreenOverTheDialogGivesTheForegroundBack) {
  struct MenuCase {
    const char* what;
    int buttonX, entryX, entryY;
  } cases[] = {{"Help", 65, 75, 264}, {"About", 65, 75, 284}, {"View original", 20, 30, 284}};
  for (const MenuCase& c : cases) {
    SCOPED_TRACE(c.what);
    *GetApp() = App{};
    handheld::HeadlessScript script;
    bool screenSeen = false, backToDialog = false, dealt = false;
    HWND dialog = nullptr;
    NewGameThenCustom(script);
    script.Call([&] {
      ASSERT_NE(GetApp()->selectPicture, nullptr);
      dialog = GetApp()->selectPicture->dialog;
      Expand(Item({u"\\"}));
      Expand(Item({u"\\", u"My Pictures"}));
      Select(Item({u"\\", u"My Pictures", u"Chosen.BMP"}));
    });
    script.Tap(c.buttonX, 307).Tap(c.entryX, c.entryY);
    script.Call([&] { screenSeen = GetForegroundWindow() != dialog && GetApp()->selectPicture != nullptr; });
    TapOk(script);  // the information screen's ok
    script.Call([&] {
      backToDialog = GetForegroundWindow() == dialog;
      HWND top = nullptr;
      for (HWND t : handheld::user::TopLevelWindows())
        if (!top && !handheld::user::IsShellClassWindow(handheld::user::FromHandle(t))) top = t;
      EXPECT_EQ(top, dialog) << "the dialog is on top of the program's windows again";
    });
    TapOk(script);  // the dialog's ok
    script.Call([&] {
      EXPECT_EQ(GetApp()->selectPicture, nullptr) << "the dialog's ok did not end it";
      for (int cell : {0, 5, 10, 14}) EXPECT_EQ(CellCentre(cell), ChosenColour(cell)) << cell;
      EXPECT_EQ(CellCentre(15), RGB(0, 0, 0)) << "the blank";
      dealt = GetApp()->selectPicture == nullptr && CellCentre(5) == ChosenColour(5);
    });
    Run(script);
    EXPECT_TRUE(screenSeen) << "the screen did not come up over the dialog";
    EXPECT_TRUE(backToDialog) << "the foreground did not come back to the dialog";
    EXPECT_TRUE(dealt);
  }
}

// A tap on the dialog while another window of the program is the foreground makes the
// dialog the foreground again, with its ok in the navigation bar.
TEST_F(FlowTest, ATapOnTheDialogBringsItForward) {
  handheld::HeadlessScript script;
  bool dealt = false;
  NewGameThenCustom(script);
  script.Call([] {
    Expand(Item({u"\\"}));
    Expand(Item({u"\\", u"My Pictures"}));
    Select(Item({u"\\", u"My Pictures", u"Chosen.BMP"}));
    // The main window takes the foreground, as a window of the program might, and the
    // dialog is raised over it again without being activated (no move, size or activation).
    SetForegroundWindow(GetApp()->mainWindow);
    SetWindowPos(GetApp()->selectPicture->dialog, HWND_TOP, 0, 0, 0, 0, 0x0001 | 0x0002 | 0x0010);
    EXPECT_NE(GetForegroundWindow(), GetApp()->selectPicture->dialog);
  });
  script.Tap(120, handheld::kWorkArea.top + 230);  // the dialog's orange block, below the preview
  script.Call([] { EXPECT_EQ(GetForegroundWindow(), GetApp()->selectPicture->dialog); });
  TapOk(script);
  script.Call([&] { dealt = GetApp()->selectPicture == nullptr && CellCentre(5) == ChosenColour(5); });
  Run(script);
  EXPECT_TRUE(dealt);
}

// New Game from the menu while the dialog runs brings the chooser forward over it; a tap on
// the dialog beside the chooser makes the dialog the foreground again, with its ok in the
// navigation bar, and leaves the chooser drawn over it; ok then deals the chosen picture.
TEST_F(FlowTest, ATapOnTheDialogUnderTheChooserGivesItBackItsOk) {
  handheld::HeadlessScript script;
  bool chooserOver = false, dialogBack = false, dealt = false;
  NewGameThenCustom(script);
  script.Call([] {
    Expand(Item({u"\\"}));
    Expand(Item({u"\\", u"My Pictures"}));
    Select(Item({u"\\", u"My Pictures", u"Chosen.BMP"}));
  });
  script.Tap(20, 307).Tap(30, 264);  // Game, New Game
  const auto above = [](HWND a, HWND b) {
    const std::vector<HWND> order = handheld::user::TopLevelWindows();
    return std::find(order.begin(), order.end(), a) < std::find(order.begin(), order.end(), b);
  };
  script.Call([&] {
    ASSERT_NE(GetApp()->chooser, nullptr);
    chooserOver = GetForegroundWindow() == GetApp()->chooser->window &&
                  above(GetApp()->chooser->window, GetApp()->selectPicture->dialog);
  });
  script.Tap(120, handheld::kWorkArea.top + 230);  // the dialog's orange block, below the preview and the chooser
  script.Call([&] {
    HWND dialog = GetApp()->selectPicture->dialog;
    dialogBack = GetForegroundWindow() == dialog && handheld::shell::NavBarClaimant() == dialog &&
                 handheld::shell::CurrentNavBarView().okButton && above(GetApp()->chooser->window, dialog);
  });
  TapOk(script);
  script.Call([&] {
    dealt = GetApp()->selectPicture == nullptr && GetApp()->chooser == nullptr && CellCentre(5) == ChosenColour(5);
  });
  Run(script);
  EXPECT_TRUE(chooserOver) << "New Game did not bring the chooser over the dialog";
  EXPECT_TRUE(dialogBack) << "the tap did not give the dialog back the foreground and its ok";
  EXPECT_TRUE(dealt);
}

TEST_F(FlowTest, OkWithNothingChosenBeginsNoGameAndLeavesTheChooserOpen) {
  handheld::HeadlessScript script;
  bool checked = false;
  NewGameThenCustom(script);
  script.Call([] { ASSERT_NE(GetApp()->selectPicture, nullptr); });
  TapOk(script);
  script.Call([&] {
    EXPECT_EQ(GetApp()->selectPicture, nullptr);
    ASSERT_NE(GetApp()->chooser, nullptr);
    EXPECT_TRUE(IsWindow(GetApp()->chooser->window));
    const Ecran* board = GetApp()->board;
    ASSERT_NE(board, nullptr);
    for (int cell = 0; cell < kCellCount; ++cell) EXPECT_EQ(board->cells[cell], cell) << "the game is the same";
    checked = true;
  });
  Run(script);
  EXPECT_TRUE(checked);
}

// ---- Large pictures in the preview ---------------------------------------------------------

// Photographs of 2, 12 and 24 megapixels in each format the tree lists: four flat
// quadrants, each picture's own colours, so that the pane and the board show which picture
// they hold. Made once for the build folder, as every test runs in a process of its own.
struct LargePicture {
  std::string name;
  int width, height;
  std::array<COLORREF, 4> quadrants;  // top left, top right, bottom left, bottom right
  bool lossy;
};

class LargePictures {
 public:
  static const LargePictures& Get() {
    static const LargePictures* pictures = new LargePictures;
    return *pictures;
  }
  // The pictures, linked into a device folder.
  void LinkInto(const std::string& folder) const {
    std::filesystem::create_directories(folder);
    for (const LargePicture& p : all) std::filesystem::create_symlink(folder_ + "/" + p.name, folder + "/" + p.name);
  }
  const LargePicture& Named(const std::string& name) const {
    for (const LargePicture& p : all)
      if (p.name == name) return p;
    throw std::out_of_range(name);
  }
  std::vector<LargePicture> all;

 private:
  LargePictures() {
    std::filesystem::create_directories(folder_);
    const struct {
      int width, height;
      const char* size;
    } sizes[] = {{1600, 1250, "2mp"}, {4000, 3000, "12mp"}, {6000, 4000, "24mp"}};
    int n = 0;
    for (const auto& size : sizes)
      for (const std::string format : {"png", "gif", "bmp", "jpg"}) {
        LargePicture p;
        p.name = std::string(size.size) + "." + format;
        p.width = size.width;
        p.height = size.height;
        for (int q = 0; q < 4; ++q)
          p.quadrants[size_t(q)] =
              RGB(40 + ((n * 37 + q * 61) % 180), 40 + ((n * 71 + q * 23) % 180), 40 + ((n * 13 + q * 97) % 180));
        p.lossy = format == "jpg";
        testsupport::MakeQuadrantPicture(folder_ + "/" + p.name, p.width, p.height, p.quadrants);
        all.push_back(p);
        ++n;
      }
  }

  // Named for what the pictures are: a change to them needs a new name.
  const std::string folder_ = std::string(TESS_BINARY_DIR) + "/test-pictures/quadrants-2";
};

bool Near(COLORREF a, COLORREF b, int tolerance) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= tolerance && std::abs(GetGValue(a) - GetGValue(b)) <= tolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= tolerance;
}

// What of the picture's quadrants the pane does not show, in the middle of each quadrant;
// empty when it shows them all.
std::string PaneMisses(const LargePicture& p) {
  std::string misses;
  const POINT centres[] = {{35, 35}, {105, 35}, {35, 105}, {105, 105}};
  for (int q = 0; q < 4; ++q) {
    const COLORREF shown = PanePixel(int(centres[q].x), int(centres[q].y));
    if (!Near(shown, p.quadrants[q], p.lossy ? 12 : 0))
      misses += " quadrant " + std::to_string(q) + " is " + testsupport::Rgb(shown) + ", not " +
                testsupport::Rgb(p.quadrants[q]) + ";";
  }
  return misses;
}

// The same for the board dealt from the picture (solved, as every draw is 0): the middle
// of the cell at each corner.
std::string BoardMisses(const LargePicture& p) {
  std::string misses;
  const int corners[] = {0, 3, 12};
  for (int q = 0; q < 3; ++q) {
    const COLORREF shown = CellCentre(corners[q]);
    if (!Near(shown, p.quadrants[q], p.lossy ? 12 : 0))
      misses += " cell " + std::to_string(corners[q]) + " is " + testsupport::Rgb(shown) + ";";
  }
  return misses;
}

class LargePreviewTest : public FlowTest {
 protected:
  void SetUp() override {
    FlowTest::SetUp();
    LargePictures::Get().LinkInto(device_.host() + "/Large");
  }
  // The tree opened at the folder of large pictures.
  static void OpenLarge(handheld::HeadlessScript& script) {
    NewGameThenCustom(script);
    script.Call([] {
      Expand(Item({u"\\"}));
      Expand(Item({u"\\", u"Large"}));
    });
  }
  static HTREEITEM LargeItem(const std::string& name) {
    return Item({u"\\", u"Large", std::u16string(name.begin(), name.end())});
  }
  // Taps on the pictures' labels, one after the other, each scrolled into view before any
  // tap is made (the taps are handled once the step returns).
  static void TapItems(const std::vector<std::string>& names) {
    for (const std::string& name : names)
      SendMessageW(Tree(), TVM_ENSUREVISIBLE, 0, reinterpret_cast<LPARAM>(LargeItem(name)));
    std::vector<RECT> labels;
    for (const std::string& name : names) labels.push_back(LabelRect(LargeItem(name)));
    for (const RECT& r : labels) TapTree((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  static std::u16string PathOf(const LargePicture& p) {
    return u"\\Large\\" + std::u16string(p.name.begin(), p.name.end());
  }
};

// Each picture selected with a plain tap, whose release waits while the picture decodes:
// the pane shows it.
TEST_F(LargePreviewTest, APlainTapShowsEachLargePicture) {
  const std::vector<LargePicture>& pictures = LargePictures::Get().all;
  std::vector<std::string> problems;
  handheld::HeadlessScript script;
  OpenLarge(script);
  for (const LargePicture& p : pictures) {
    script.Call([p] { TapItems({p.name}); });
    script.Call([&, p] {
      if (Chosen() != PathOf(p)) problems.push_back(p.name + ": not chosen");
      const std::string misses = PaneMisses(p);
      if (!misses.empty()) problems.push_back(p.name + ":" + misses);
    });
  }
  TapOk(script);
  Run(script);
  EXPECT_EQ(problems, std::vector<std::string>{});
}

// A tap on another picture while the first still decodes gives the first up and shows the
// second; ok deals the second, the picture shown.
TEST_F(LargePreviewTest, ASecondTapDuringASlowDecodeShowsTheSecondPicture) {
  // Next to each other in the tree.
  const LargePicture& slow = LargePictures::Get().Named("24mp.png");
  const LargePicture& second = LargePictures::Get().Named("2mp.bmp");
  std::string paneMisses = "not checked", boardMisses = "not checked";
  std::u16string chosen;
  handheld::HeadlessScript script;
  OpenLarge(script);
  script.Call([&] { TapItems({slow.name, second.name}); });
  script.Call([&] {
    chosen = Chosen();
    paneMisses = PaneMisses(second);
  });
  TapOk(script);
  script.Call([&] { boardMisses = BoardMisses(second); });
  Run(script);
  EXPECT_EQ(chosen, PathOf(second));
  EXPECT_EQ(paneMisses, "");
  EXPECT_EQ(boardMisses, "") << "ok did not deal the picture shown";
}

// A press that selects nothing else (beside the tree, on the dialog) gives the decode up
// too, but only until it has been handled: the pane, white meanwhile, then shows the
// picture, and ok deals it.
TEST_F(LargePreviewTest, APressBesideTheTreeOnlyDelaysThePicture) {
  const LargePicture& slow = LargePictures::Get().Named("24mp.jpg");
  COLORREF meanwhile = 0;
  std::string paneMisses = "not checked", boardMisses = "not checked";
  handheld::HeadlessScript script;
  OpenLarge(script);
  script.Call([&] {
    TapItems({slow.name});
    TapScreen(POINT{120, handheld::kWorkArea.top + 230});  // the orange block below the pane
  });
  script.Call([&] { meanwhile = PanePixel(60, 60); });
  script.Wait(50);
  script.Call([&] { paneMisses = PaneMisses(slow); });
  TapOk(script);
  script.Call([&] { boardMisses = BoardMisses(slow); });
  Run(script);
  EXPECT_EQ(meanwhile, kGameWhite) << testsupport::Rgb(meanwhile);
  EXPECT_EQ(paneMisses, "");
  EXPECT_EQ(boardMisses, "");
}

}  // namespace
}  // namespace choice_test
