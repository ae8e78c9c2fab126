// InitCommonControls: makes the common controls' window classes known. The image lists
// need no class; the tree view is the one control of this platform.
#include "controls/treeview.h"

void InitCommonControls() { handheld::controls::RegisterTreeViewClass(); }
