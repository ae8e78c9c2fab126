// The tree view's record, kept on its window: what the control, its geometry
// (controls/treegeometry.h) and its painting (controls/treepaint.h) share.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "controls/treeitems.h"
#include "handheld/handheld.h"
#include "user/wm.h"

namespace handheld::controls::treeview {

using treeitems::kNone;

constexpr int kMinRowPx = 16;

// The control's record, kept on its window.
struct TreeView : user::WindowState {
  TreeView() = default;
  TreeView(const TreeView&) = delete;
  TreeView& operator=(const TreeView&) = delete;
  // A tree view that goes without WM_DESTROY (the window system was reset under it) gives
  // back its items and its DC here.
  ~TreeView() override;
  void Release();

  HWND window = nullptr;
  uint32_t root = kNone;  // hidden: the parent of the top-level items
  uint32_t selected = kNone;
  HIMAGELIST imageList = nullptr;
  int imageWidth = 0;
  int imageHeight = 0;
  int rowHeight = kMinRowPx;
  size_t itemCount = 0;
  // The visible rows: every item whose ancestors are all expanded, in display order.
  std::vector<uint32_t> rows;
  bool rowsDirty = true;
  int contentWidth = 0;
  int topRow = 0;
  int scrollX = 0;
  HDC measureDC = nullptr;
  // The stylus.
  enum class Drag { None, VerticalThumb, HorizontalThumb } drag = Drag::None;
  int dragGrab = 0;  // where along the thumb the stylus took it
  uint32_t lastTapItem = kNone;
  uint32_t lastTapGeneration = 0;
  DWORD lastTapMs = 0;
  POINT lastTapPoint{0, 0};
  bool destroyed = false;  // its items and DC are given back; it answers no more messages
};

}  // namespace handheld::controls::treeview
