// The tree view ("SysTreeView32") as the rest of the platform sees it: the class that
// InitCommonControls registers, and what tests and benchmarks read of a control.
#pragma once

#include <cstddef>

#include "handheld/handheld.h"

namespace handheld::controls {

// Registers the tree view's class once; later calls do nothing.
void RegisterTreeViewClass();

// The heap the control holds for its items (records, texts, child indexes, the visible
// rows): what a folder of N entries costs while it is open. 0 for anything but a tree view.
size_t TreeViewHeldBytes(HWND tree);

// The stylus and the drawing agree on these. The scroll bars are controls/scrollbar.h's.
constexpr int kTreeIndentPx = 19;
constexpr int kTreeButtonPx = 9;
constexpr DWORD kTreeDoubleTapMs = 500;
constexpr int kTreeDoubleTapSlopPx = 6;
constexpr COLORREF kTreeBackground = RGB(255, 255, 255);
constexpr COLORREF kTreeText = RGB(0, 0, 0);
constexpr COLORREF kTreeHighlight = RGB(0, 0, 128);
constexpr COLORREF kTreeHighlightText = RGB(255, 255, 255);
constexpr COLORREF kTreeLine = RGB(128, 128, 128);
constexpr COLORREF kTreeButtonFrame = RGB(128, 128, 128);
constexpr COLORREF kTreeButtonSign = RGB(0, 0, 0);

}  // namespace handheld::controls
