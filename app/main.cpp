// The process entry point: runs WinMain on the desktop device, or on the headless device
// with --headless, and exits with its result.
#include "app/app.h"
#include "app/resources.h"
#include "handheld/program.h"

int main(int argc, char** argv) { return handheld::RunProgram(argc, argv, WinMain, TessarineResources()); }
