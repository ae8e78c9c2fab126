// The tree view's painting: its rows, with their lines, buttons, icons and labels, and its
// scroll bars.
#pragma once

#include "controls/treerecord.h"
#include "handheld/handheld.h"

namespace handheld::controls::treeview {

// Paints the whole client area onto target.
void Paint(TreeView& tv, HDC target);

}  // namespace handheld::controls::treeview
