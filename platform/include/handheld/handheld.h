// The whole public API of the emulated handheld. The game includes only this header.
#pragma once

#include "handheld/commctrl.h"
#include "handheld/files.h"
#include "handheld/gdi.h"
#include "handheld/imgdecmp.h"
#include "handheld/resources.h"
#include "handheld/runtime.h"
#include "handheld/screen.h"
#include "handheld/shell.h"
#include "handheld/sound.h"
#include "handheld/types.h"
#include "handheld/user.h"
