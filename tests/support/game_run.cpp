/*
 * Runs the whole game on the headless device and reads back what it drew from the screen's pixels.
 * SetUp gives the device one 4 x 4 picture in sixteen different colours, so a tile can be told by
 * the colour at its centre. Run plays a script against WinMain, and the script's callbacks use
 * these helpers while the game is live. WatchingDevice sits in front of the current device, noting
 * waits and sleeps before passing them on.
 */
#include "game_run.h"

#include "app/app.h"
#include "app/resources.h"
#include "board/ecran.h"
#include "handheld/testing.h"
#include "shell/shellwin.h"

namespace testsupport {

// Red climbs by 13 a cell, so cells 0 to 15 all differ and none is black, the blank's colour: cell
// 5 gives (95, 170, 90).
COLORREF CellColour(int cell) { return RGB(30 + cell * 13, 230 - cell * 12, 40 + (cell % 4) * 50); }

int CellX(int cell) { return (cell % kColumns) * kCellWidth + kCellWidth / 2; }
int CellY(int cell, int top) { return top + (cell / kColumns) * kCellHeight + kCellHeight / 2; }

std::vector<int> ShownTiles(int top) {
  std::vector<int> shown;
  for (int cell = 0; cell < kCellCount; ++cell) {
    const COLORREF c = handheld::ScreenPixel(CellX(cell), CellY(cell, top));
    // A colour that is neither black nor a tile's stays -1, so the list still has one entry per
    // cell.
    int tile = c == RGB(0, 0, 0) ? kBlankTile : -1;
    for (int t = 0; t < kBlankTile; ++t)
      if (c == CellColour(t)) tile = t;
    shown.push_back(tile);
  }
  return shown;
}

std::vector<int> BoardCells() {
  const Ecran* board = GetApp()->board;
  return board ? std::vector<int>(board->cells, board->cells + kCellCount) : std::vector<int>();
}

std::u16string NavBarText() { return handheld::shell::CurrentNavBarView().text; }

size_t Clicks() {
  size_t clicks = 0;
  for (const auto& r : handheld::testing::SoundRequests())
    if (r.resourceId == kClickSound && r.flags == (SND_RESOURCE | SND_NOWAIT)) ++clicks;
  return clicks;
}

POINT ClientOrigin(HWND window) {
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  return origin;
}

void PressAt(HWND window, int x, int y) { SendMessageW(window, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y)); }

std::vector<COLORREF> BitmapPixels(HBITMAP bitmap, int width, int height) {
  std::vector<COLORREF> pixels;
  HDC screen = GetDC(nullptr);
  HDC memory = CreateCompatibleDC(screen);
  ReleaseDC(nullptr, screen);
  HGDIOBJ previous = SelectObject(memory, bitmap);
  // If the bitmap cannot be selected the result stays empty, which ScreenMismatches counts as
  // wholly different.
  if (previous)
    for (int y = 0; y < height; ++y)
      for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(memory, x, y));
  // Deselected first, because the caller cannot delete a bitmap that a DC still holds.
  if (previous) SelectObject(memory, previous);
  DeleteDC(memory);
  return pixels;
}

int ScreenMismatches(int x, int y, const std::vector<COLORREF>& pixels, int width, int height) {
  // Pixels of the wrong size count as all wrong: 144 x 32 gives 4608.
  if (pixels.size() != size_t(width) * size_t(height)) return width * height;
  int mismatches = 0;
  for (int row = 0; row < height; ++row)
    for (int column = 0; column < width; ++column)
      if (handheld::ScreenPixel(x + column, y + row) != pixels[size_t(row) * width + column]) ++mismatches;
  return mismatches;
}

int ScreenCount(const RECT& block, COLORREF colour) {
  int count = 0;
  for (int y = block.top; y < block.bottom; ++y)
    for (int x = block.left; x < block.right; ++x)
      if (handheld::ScreenPixel(x, y) == colour) ++count;
  return count;
}

void GameRunTest::SetUp() {
  *GetApp() = App{};
  device_.WriteFile("Pictures/cells.bmp",
                    testsupport::MakeBmp(4, 4, [](int x, int y) { return CellColour(y * 4 + x); }));
  // Every draw 0: the only file, and the solved order, with the blank bottom right.
  handheld::testing::ForceRandValue(0);
  handheld::testing::ClearSoundRequests();
  options_.rootDir = device_.host();
}

void GameRunTest::TearDown() {
  handheld::testing::ClearForcedRand();
  // Ends an allocation failure that a test left armed, before the next test runs.
  handheld::testing::FailAllocation(-1);
  *GetApp() = App{};
}

int GameRunTest::Run(const handheld::HeadlessScript& script) { return Run(script, TessarineResources()); }

int GameRunTest::Run(const handheld::HeadlessScript& script, const handheld::ResourceTable& resources) {
  return handheld::RunHeadless(WinMain, resources, options_, script.Actions());
}

// Sent, not posted: a command that opens a modal screen returns only after that screen has closed.
void GameRunTest::SendCommand(WORD command) { SendMessageW(GetApp()->mainWindow, WM_COMMAND, command, 0); }

void WatchingDevice::Install() {
  // A second Install would make this device its own inner one, and each call would recurse
  // forever.
  if (inner_) return;
  inner_ = &handheld::CurrentDevice();
  handheld::SetCurrentDevice(this);
}

void WatchingDevice::Remove() {
  if (!inner_) return;
  // A device installed over this one since then stays current.
  if (&handheld::CurrentDevice() == this) handheld::SetCurrentDevice(inner_);
  inner_ = nullptr;
}

bool WatchingDevice::WaitEvent(handheld::DeviceEvent& out, int timeoutMs) {
  ++waits;
  return inner_->WaitEvent(out, timeoutMs);
}

uint32_t WatchingDevice::TickCountMs() {
  if (onTick) onTick();
  return inner_->TickCountMs();
}

void WatchingDevice::SleepMs(uint32_t ms) {
  sleeps.push_back(ms);
  if (onSleep) onSleep(ms);
  inner_->SleepMs(ms);
}

bool WatchingDevice::PlaySound(const handheld::WaveSound& sound, bool wait, bool noWait) {
  return inner_->PlaySound(sound, wait, noWait);
}

void WatchingDevice::StopSound() { inner_->StopSound(); }

void WatchingDevice::ScreenChanged(const RECT& rect) { inner_->ScreenChanged(rect); }

}  // namespace testsupport
