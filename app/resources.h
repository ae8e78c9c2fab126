// The program's compiled-in resources (generated from res/tessarine.rc).
#pragma once

#include "handheld/program.h"

const handheld::ResourceTable& TessarineResources();
