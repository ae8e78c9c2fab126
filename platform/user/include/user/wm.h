// The window manager's own state, shared by the files of platform/user and by the parts of
// the platform that build on it (the shell's bars, the common controls, the devices).
//
// Windows live in the handle table as WindowSlot objects that hold a shared pointer to the
// Window. DestroyWindow removes the handle at once, so a dead handle is refused everywhere,
// while a window procedure that is still on the stack keeps its Window alive through the
// shared pointer that the call holds.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "core/handles.h"
#include "device/device.h"
#include "gdi/region.h"
#include "handheld/user.h"

namespace handheld::user {

struct WindowClass {
  std::u16string name;
  WNDCLASSW wc{};  // lpszClassName points into name; lpszMenuName is not kept
  WORD atom = 0;
  bool system = false;        // registered by the platform; survives ResetWindowSystem
  bool outOfProcess = false;  // a shell window: see SystemClassOptions
  bool shell = false;         // the shell's own windows: never the program's foreground
};

struct DialogState {
  DLGPROC proc = nullptr;
  LPARAM initParam = 0;
  LRESULT msgResult = 0;  // DWL_MSGRESULT
  bool ended = false;
  INT_PTR result = 0;
  bool modal = false;
};

// What a platform class keeps for each of its windows (a control's record), and what the
// shell keeps for a program's window. The window owns it, so it goes with the window,
// whether by DestroyWindow or by ResetWindowSystem. ResetWindowSystem sends no messages, so
// the destructor must release what the record holds (GDI objects, items) by itself, and
// call nothing that needs the window.
struct WindowState {
  virtual ~WindowState() = default;
};

struct Window {
  HWND handle = nullptr;
  std::shared_ptr<WindowClass> cls;
  WNDPROC proc = nullptr;
  DWORD style = 0;
  DWORD exStyle = 0;
  std::u16string text;
  HWND parent = nullptr;       // a window with a parent lies in its client area
  HWND owner = nullptr;        // top-level windows only
  std::vector<HWND> children;  // z-order, topmost first
  RECT rect{};                 // in the parent's client coordinates, or the screen's
  HINSTANCE instance = nullptr;
  uint64_t serial = 0;  // creation order over the whole process
  UINT_PTR id = 0;
  LONG userData = 0;
  std::vector<uint8_t> extra;  // cbWndExtra bytes
  Region update;               // client coordinates
  bool erase = false;          // the update region wants WM_ERASEBKGND
  bool destroying = false;
  std::unique_ptr<DialogState> dialog;
  std::unique_ptr<WindowState> classState;  // the window's class keeps its record here
  std::unique_ptr<WindowState> shellState;  // the shell's record of a program's window
};

struct WindowSlot : Object {
  std::shared_ptr<Window> window;
};

// Lookup of a live window; null (and ERROR_INVALID_WINDOW_HANDLE) for anything else.
Window* FromHandle(HWND hwnd, bool setError = true);
std::shared_ptr<Window> SharedFromHandle(HWND hwnd);

// The record the window's class keeps, if the window is live and its record is a T. A
// window procedure that took the record at its start may go on using it when the window
// is destroyed beneath it: CallProc keeps the Window, and with it the record, alive until
// the call returns.
template <class T>
T* ClassStateOf(HWND hwnd) {
  Window* w = FromHandle(hwnd, false);
  return w ? dynamic_cast<T*>(w->classState.get()) : nullptr;
}

// Calls the window's procedure, keeping the Window alive for the length of the call.
LRESULT CallProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam);

// Geometry in screen coordinates.
RECT ScreenWindowRect(const Window* w);
RECT ScreenClientRect(const Window* w);
// The client rectangle in window coordinates: the window less its frame.
RECT ClientInWindow(const Window* w);
int FrameWidth(const Window* w);
// WS_VISIBLE on the window and every ancestor.
bool IsShownChain(const Window* w);
// Enabled itself and every ancestor.
bool IsEnabledChain(const Window* w);
HWND TopLevelOf(HWND hwnd);

// Where the window may draw, in screen coordinates: its own rectangle clipped by its
// ancestors' client areas, less its visible children, the siblings above it and above each
// ancestor, and every top-level window above its top-level ancestor.
Region VisibleWindowRegion(const Window* w);
Region VisibleClientRegion(const Window* w);

// A change to the window layout. The outermost scope compares every window's visible
// region before and after and invalidates (with erasing) what became visible, draws the
// frames there and paints the uncovered desktop. Windows whose place on the screen moved
// are invalidated whole: there is no compositor to move their pixels.
class LayoutChange {
 public:
  LayoutChange();
  ~LayoutChange();
  LayoutChange(const LayoutChange&) = delete;
  LayoutChange& operator=(const LayoutChange&) = delete;
};
// A layout change that ran out of memory has everything painted again, at once or, when
// even that fails, when the queue next hands out a message (which calls this first).
void RepaintScreenIfLost();

// Paints the whole desktop, where no window covers it.
void FillDesktop();

// The window under a screen point: the deepest visible window, whatever its enabled state.
HWND HitTest(int x, int y);

// Adds rect (client coordinates; null = the whole client area) to the update region,
// clipped to what is visible.
void AddUpdate(Window* w, const RECT* rect, bool erase);
bool HasUpdate(const Window* w);

// The z-ordered list that holds the window: its parent's children or the top-levels.
std::vector<HWND>& SiblingList(const Window* w);
// Moves a window to the top of its band (topmost windows above the others), its owned
// windows with it.
void BringToTop(HWND hwnd);

// Hands the foreground on when the foreground window goes away or is hidden (focusrule.h).
void PassForeground(HWND gone, HWND owner);
// Makes hwnd's top-level window the foreground window and gives hwnd the focus, as
// SetForegroundWindow does; raise: and brings that window (with the windows it owns) to the
// top of its band first. A stylus press activates without raising (input.cpp).
BOOL Activate(HWND hwnd, bool raise);

// Top-level windows in z-order, topmost first.
std::vector<HWND> TopLevelWindows();
// Every window, parents before children, top-levels in z-order.
std::vector<HWND> AllWindows();

// The window's text without sending WM_GETTEXT.
std::u16string WindowText(HWND hwnd);

// What the shell needs to follow the top-level windows.
// Moved: a top-level window's rectangle changed (MoveWindow, SetWindowPos).
enum class WmEvent { Created, Destroyed, Shown, Hidden, ZOrder, Foreground, Text, Style, Reset, Moved };
using WmListener = std::function<void(WmEvent event, HWND hwnd)>;
int AddListener(WmListener listener);
void RemoveListener(int id);
void Notify(WmEvent event, HWND hwnd);

// Platform classes. They survive ResetWindowSystem. An out-of-process class stands for a
// window of the shell, which on the handheld runs in its own process: its stylus input and
// its paints are handled at once, whatever loop the program waits in and whatever window
// that loop filters on, as the shell's own thread would handle them.
// A shell class's windows (the bars and popups) are the shell's, not the program's: they
// never take the foreground when it is passed on, nor a close request.
struct SystemClassOptions {
  bool outOfProcess = false;
  bool shell = false;
};
// One of the shell's windows (see SystemClassOptions).
bool IsShellClassWindow(const Window* w);
WORD RegisterSystemClass(const WNDCLASSW& wc, SystemClassOptions options = {});
WORD RegisterProgramClass(const WNDCLASSW& wc);
std::shared_ptr<WindowClass> FindClass(LPCWSTR name);

// Creates a window with an owner (the dialogs' and the shell's popups).
HWND CreateWindowInternal(DWORD exStyle, LPCWSTR className, LPCWSTR title, DWORD style, int x, int y, int width,
                          int height, HWND parent, HWND owner, HMENU menu, HINSTANCE instance, LPVOID param,
                          std::unique_ptr<DialogState> dialog = nullptr);
bool IsDialog(HWND hwnd);
// Registers the platform's own classes ("Dialog") if they are not yet.
void EnsurePlatformClasses();
// Replaces a window's procedure and returns the previous one.
WNDPROC SubclassWindow(HWND hwnd, WNDPROC proc);

// The message queue.
// A PeekMessageW that finds nothing waits for input, so that a polling loop does not spin a
// core: 5 ms at first, twice as long after each poll that found nothing again, up to a
// second (a loop left polling then wakes once a second), and never past the next timer.
// Input wakes the wait at once, as does a request to stop the program; any message found,
// or any input, starts again at 5 ms.
constexpr int kPollWaitMs = 5;
constexpr int kMaxPollWaitMs = 1000;
// The device wait of a poll whose idle wait is idleWaitMs, with the next timer due in
// msUntilNextTimer (negative: no timer).
int PollWaitMs(int idleWaitMs, int msUntilNextTimer);
// The idle wait after a poll that found nothing.
int NextIdleWaitMs(int idleWaitMs);

// The most input events that GetQueueStatus takes from the device ahead of the loops.
constexpr size_t kArrivedLimit = 256;

struct QueueState {
  std::deque<MSG> posted;
  // Input that GetQueueStatus took from the device: handed out, before the device is asked
  // again, when a loop next waits, so that nothing of it runs inside the computation that
  // asked.
  std::deque<DeviceEvent> arrived;
  bool quitPosted = false;
  int quitCode = 0;
  bool shuttingDown = false;
  long shutdownPolls = 0;
  std::vector<HWND> shutdownClosed;  // windows sent their WM_CLOSE by a shutdown
  DWORD lastTime = 0;
  POINT lastPos{0, 0};
  int idleWaitMs = kPollWaitMs;  // how long the next PeekMessageW that finds nothing waits
};
QueueState& Queue();
void PurgeMessagesFor(HWND hwnd);

// Retrieves the next message for a loop. wait: wait for ever for input (GetMessageW);
// otherwise wait once, briefly (PeekMessageW). False when nothing was found.
bool NextMessage(MSG& out, HWND filter, UINT filterMin, UINT filterMax, bool remove, bool wait);
// True once the device asked every loop to end.
bool ShuttingDown();

// Input: turns a device event into stylus messages and close requests.
enum class StylusAction { Down, Move, Up };
void DeliverStylus(StylusAction action, int x, int y);  // x, y in screen pixels
// The desktop's mouse wheel at a screen point (see wheelrule.h).
void DeliverWheel(int x, int y, int notches, bool horizontal);
void DeliverClose();
void ForgetCapture(HWND hwnd);

// Timers.
void KillTimersFor(HWND hwnd);
// The next due timer matching the filter, as a WM_TIMER message; false when none is due.
bool TakeDueTimer(MSG& out, HWND filter);
// Milliseconds until the next timer is due, or -1 when there is none.
int MsUntilNextTimer();
void ResetTimers();

// Display DCs handed out by GetDC and BeginPaint. Their clip is the window's visible part
// when they were made; a DC whose window is destroyed draws nowhere until it is released.
void ForgetDCsOf(HWND hwnd);
void ResetDCs();

// Global state.
struct WmState {
  std::vector<std::shared_ptr<WindowClass>> classes;
  std::vector<HWND> topLevels;
  HWND foreground = nullptr;
  // The windows that held the foreground, the latest last (the foreground itself, when
  // there is one); when the foreground goes away, the one before it may take it back.
  std::vector<HWND> foregroundHistory;
  HWND focus = nullptr;
  HWND capture = nullptr;
  bool implicitCapture = false;
  bool stylusDown = false;
  int layoutDepth = 0;
};
WmState& State();

// Reset hooks for the other files.
void ResetClasses();
void ResetInput();
void ResetQueue();

// The invariants of the window tree; debug builds check them after each change.
void CheckInvariants();

}  // namespace handheld::user

namespace handheld {
// Destroys every window, without messages (their program may be gone), and forgets
// everything the last program left: posted messages, the quit and shutdown state, capture,
// foreground, timers, outstanding window DCs and the program's classes.
void ResetWindowSystem();
}  // namespace handheld
