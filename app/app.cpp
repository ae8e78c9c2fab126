// The application record: one static instance, zero-filled before WinMain runs.
#include "app/app.h"

namespace {
App g_app;
}

App* GetApp() { return &g_app; }
