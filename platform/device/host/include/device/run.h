// The one way a program starts on a device. Each entry (the desktop program, the web page's
// start, the headless runner) makes its device and hands it here; everything after that is
// the same on every device.
#pragma once

#include "device/device.h"
#include "handheld/program.h"

namespace handheld {

// Runs winMain on the device: makes it the current device on a window system with nothing
// left from an earlier run, calls WinMain with the module's instance, an empty command line
// and SW_SHOW, then forgets what the program left in the window system and puts the
// stand-in device back. Returns WinMain's result. *shutDown, when given, tells whether the
// device ended the run (its Shutdown: a script that ran out, Ctrl+C) rather than the program.
int RunOnDevice(Device& device, HINSTANCE instance, WINMAINPROC winMain, bool* shutDown = nullptr);

}  // namespace handheld
