// The picture-selection dialog run in-process on the headless device, over a temporary
// device folder. A run opens the dialog through StartGame's custom kind once for each
// opening; each opening runs its steps while the dialog waits for input and then presses
// the OK button in the navigation bar.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "support/canvas.h"
#include "support/device_root.h"
#include "support/messages.h"
#include "support/pictures.h"

namespace choice_test {

using testsupport::Narrow;
using Step = std::function<void()>;

class ChoiceTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Runs one dialog opening per entry, each with its steps, then OK.
  void RunOpenings(const std::vector<std::vector<Step>>& openings);
  void RunDialog(const std::vector<Step>& steps) { RunOpenings({steps}); }

  testsupport::DeviceFolder device_;
};

// While a dialog runs.
HWND Tree();
// The item at a path of texts from the top: {"\\", "Folder", "a.jpg"}; null if absent.
HTREEITEM Item(const std::vector<std::u16string>& path);
std::vector<std::string> Children(HTREEITEM item);
int Icon(HTREEITEM item);
int ChildrenFlag(HTREEITEM item);
void Expand(HTREEITEM item);
void Collapse(HTREEITEM item);
void Select(HTREEITEM item);
std::u16string Chosen();
// A screen pixel in the preview pane's client area.
COLORREF PanePixel(int x, int y);
// A tap at a point of the tree's client area, given to the platform's input as a tap.
void TapTree(int x, int y);
// The desktop's mouse wheel at a point of the tree's client area; its scroll messages are
// handled once the step returns.
void WheelTree(int x, int y, int notches, bool horizontal = false);
RECT LabelRect(HTREEITEM item);

// A 8 x 8 BMP of one colour.
std::vector<uint8_t> Solid(COLORREF colour);

// What StartGame's custom kind returned, one entry per opening of the last run.
extern std::vector<int> startResults;

}  // namespace choice_test
