/*
 * Drives the picture-selection dialog from a script on the headless device and lets the script's
 * steps look inside it. RunOpenings flattens the steps of its openings into one script and leaves
 * their number in g_openings, from which ChoiceMain knows how often to call StartGame. The helpers
 * below find the live dialog through the App's selectPicture record, so they belong inside steps.
 */
#include "choice.h"

#include <cstring>

#include "app/resources.h"
#include "handheld/testing.h"
#include "newgame/directory_view.h"
#include "newgame/select_picture.h"
#include "shell/look.h"
#include "support/messages.h"
#include "support/tree_view.h"
#include "user/wm.h"

namespace choice_test {

std::vector<int> startResults;

namespace {

// Set before RunHeadless, because ChoiceMain's fixed signature has no room for the count.
int g_openings = 0;

int WINAPI ChoiceMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  App* app = GetApp();
  app->instance = instance;
  for (int i = 0; i < g_openings; ++i) startResults.push_back(StartGame(app, kStartCustom));
  return 0;
}

TVITEMW Read(HTREEITEM item) {
  TVITEMW tv{};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  tv.hItem = item;
  // Values to find if the message fills nothing in: 0 would pass for the first image or for an
  // item without children.
  tv.iImage = tv.cChildren = -1;
  SendMessageW(Tree(), TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  return tv;
}

}  // namespace

void ChoiceTest::SetUp() {
  *GetApp() = App{};
  startResults.clear();
  handheld::testing::ClearDebugOutput();
}

void ChoiceTest::TearDown() {
  // Ends a forced allocation failure that a step may have left on, which would otherwise reach the
  // next test.
  handheld::testing::FailAllocation(-1);
  *GetApp() = App{};
}

void ChoiceTest::RunOpenings(const std::vector<std::vector<Step>>& openings) {
  handheld::HeadlessScript script;
  for (const auto& steps : openings) {
    for (const Step& step : steps) script.Call(step);
    const RECT ok = handheld::shell::kNavOkRect;
    // This tap ends the dialog, so StartGame returns and the next opening's steps meet a new
    // dialog.
    script.Tap((ok.left + ok.right) / 2, (ok.top + ok.bottom) / 2);
  }
  g_openings = int(openings.size());
  handheld::HeadlessOptions options;
  options.rootDir = device_.host();
  handheld::RunHeadless(ChoiceMain, TessarineResources(), options, script.Actions());
}

// Null until the dialog has both its record and its directory view.
HWND Tree() {
  SelectPicture* record = GetApp()->selectPicture;
  return record && record->directoryView ? record->directoryView->treeView : nullptr;
}

HTREEITEM Item(const std::vector<std::u16string>& path) { return testsupport::TreeItemAt(Tree(), path); }

std::vector<std::string> Children(HTREEITEM item) {
  std::vector<std::string> out;
  for (const std::u16string& text : testsupport::TreeChildren(Tree(), item)) out.push_back(testsupport::Narrow(text));
  return out;
}

int Icon(HTREEITEM item) { return Read(item).iImage; }
int ChildrenFlag(HTREEITEM item) { return Read(item).cChildren; }

void Expand(HTREEITEM item) { SendMessageW(Tree(), TVM_EXPAND, TVE_EXPAND, reinterpret_cast<LPARAM>(item)); }
void Collapse(HTREEITEM item) { SendMessageW(Tree(), TVM_EXPAND, TVE_COLLAPSE, reinterpret_cast<LPARAM>(item)); }
void Select(HTREEITEM item) { SendMessageW(Tree(), TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)); }

std::u16string Chosen() {
  SelectPicture* record = GetApp()->selectPicture;
  return record ? std::u16string(record->chosenPath) : u"<no dialog>";
}

// Needs a running dialog, as the record is used without a null test.
COLORREF PanePixel(int x, int y) {
  SelectPicture* record = GetApp()->selectPicture;
  POINT p{x, y};
  ClientToScreen(record->preview.paneWindow, &p);
  return handheld::ScreenPixel(p.x, p.y);
}

// Both halves land on one screen point, so the stroke has no movement in it.
void TapTree(int x, int y) {
  POINT p{x, y};
  ClientToScreen(Tree(), &p);
  handheld::user::DeliverStylus(handheld::user::StylusAction::Down, p.x, p.y);
  handheld::user::DeliverStylus(handheld::user::StylusAction::Up, p.x, p.y);
}

void WheelTree(int x, int y, int notches, bool horizontal) {
  POINT p{x, y};
  ClientToScreen(Tree(), &p);
  handheld::user::DeliverWheel(p.x, p.y, notches, horizontal);
}

RECT LabelRect(HTREEITEM item) { return testsupport::TreeItemRect(Tree(), item); }

std::vector<uint8_t> Solid(COLORREF colour) {
  return testsupport::MakeBmp(8, 8, [colour](int, int) { return colour; });
}

}  // namespace choice_test
