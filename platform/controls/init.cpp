// InitCommonControls: makes the common controls' window classes known. The image lists
// need no class; the tree view is the one control of this platform.
#include "controls/treeview.h"
#include "runtime/nomemory.h"

// Without the memory for the class, the tree view's windows cannot be made, as on the
// handheld when its class is missing.
void InitCommonControls() try { handheld::controls::RegisterTreeViewClass(); } catch (const std::bad_alloc&) {
  handheld::OutOfMemory();
}
