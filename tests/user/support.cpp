/*
 * Windows made by MakeWindow belong to classes whose procedure, RecordingProc, logs each message
 * to the current Recorder, lets its handler answer, and otherwise falls back to the default
 * procedure. ExpectMessages then compares that log with an expected list and prints both on a
 * mismatch. The link between procedure and test is the static Recorder::current, so one recorder
 * is active at a time. UserTest sets the device before it resets the window system, and resets
 * again before it lets the device go.
 */
#include "support.h"

#include <cstdio>
#include <cstring>

namespace handheld::usertest {

Recorder* Recorder::current = nullptr;

// The recorder constructed last becomes the active one.
Recorder::Recorder() {
  ignored = {WM_SIZE, WM_MOVE, WM_SHOWWINDOW, WM_ACTIVATE, WM_SETFOCUS, WM_KILLFOCUS, WM_ENABLE,
             WM_GETTEXT, WM_GETTEXTLENGTH};
  current = this;
}

Recorder::~Recorder() {
  // The test keeps an older recorder from switching off a newer one that has taken its place.
  if (current == this) current = nullptr;
}

std::string MessageName(UINT message) {
  static const std::map<UINT, const char*> names = {
      {WM_CREATE, "WM_CREATE"},       {WM_DESTROY, "WM_DESTROY"},       {WM_MOVE, "WM_MOVE"},
      {WM_SIZE, "WM_SIZE"},           {WM_ACTIVATE, "WM_ACTIVATE"},     {WM_SETFOCUS, "WM_SETFOCUS"},
      {WM_KILLFOCUS, "WM_KILLFOCUS"}, {WM_ENABLE, "WM_ENABLE"},         {WM_SETTEXT, "WM_SETTEXT"},
      {WM_GETTEXT, "WM_GETTEXT"},     {WM_PAINT, "WM_PAINT"},           {WM_CLOSE, "WM_CLOSE"},
      {WM_QUIT, "WM_QUIT"},           {WM_ERASEBKGND, "WM_ERASEBKGND"}, {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
      {WM_NCCREATE, "WM_NCCREATE"},   {WM_NCDESTROY, "WM_NCDESTROY"},   {WM_INITDIALOG, "WM_INITDIALOG"},
      {WM_COMMAND, "WM_COMMAND"},     {WM_TIMER, "WM_TIMER"},           {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
      {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"}, {WM_LBUTTONUP, "WM_LBUTTONUP"}, {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
      {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"}, {WM_VSCROLL, "WM_VSCROLL"}, {WM_HSCROLL, "WM_HSCROLL"}};
  auto it = names.find(message);
  if (it != names.end()) return it->second;
  char buf[32];
  // Unlisted messages from WM_USER up print as an offset, so 0x0401 becomes WM_USER+1; lower ones
  // print as four hex digits.
  std::snprintf(buf, sizeof buf, message >= WM_USER ? "WM_USER+%u" : "0x%04x",
                message >= WM_USER ? message - WM_USER : message);
  return buf;
}

// Works per UTF-16 unit, so a character stored as a surrogate pair turns into two question marks.
std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 128 ? char(c) : '?');
  return out;
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Recorder* r = Recorder::current;
  // Logged before the handler runs, so messages the handler answers are recorded too. The title is
  // read at that moment, so a renamed window appears under its new name afterwards.
  if (r && !r->ignored.count(message))
    r->log.push_back({Narrow(user::WindowText(hwnd)), message, wParam, lParam, true});
  if (r && r->handler) {
    if (std::optional<LRESULT> result = r->handler(hwnd, message, wParam, lParam)) return *result;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

namespace {
std::string Describe(const Rec& r, bool params) {
  std::string s = r.window + " " + MessageName(r.message);
  if (params) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%llx, %llx)", (unsigned long long)r.wParam, (unsigned long long)r.lParam);
    s += buf;
  }
  return s;
}
}  // namespace

void ExpectMessages(const std::vector<Rec>& expected, const std::vector<Rec>& actual) {
  bool same = expected.size() == actual.size();
  for (size_t i = 0; same && i < expected.size(); ++i) {
    const Rec& e = expected[i];
    const Rec& a = actual[i];
    // Parameters count only where the expected record asks for them; the flag of the actual record
    // is not looked at.
    same = e.window == a.window && e.message == a.message &&
           (!e.params || (e.wParam == a.wParam && e.lParam == a.lParam));
  }
  if (same) return;
  std::string dump = "expected                                  | actual\n";
  for (size_t i = 0; i < std::max(expected.size(), actual.size()); ++i) {
    std::string left = i < expected.size() ? Describe(expected[i], expected[i].params) : "";
    // Actual parameters are printed only where the expected record at the same index compares
    // them, so values that played no part do not distract.
    std::string right = i < actual.size() ? Describe(actual[i], i < expected.size() && expected[i].params) : "";
    // Pads short entries to line up the columns; taking the larger size keeps resize from cutting
    // long ones.
    left.resize(std::max<size_t>(left.size(), 41), ' ');
    bool differs = i >= expected.size() || i >= actual.size() || expected[i].window != actual[i].window ||
                   expected[i].message != actual[i].message ||
                   (expected[i].params &&
                    (expected[i].wParam != actual[i].wParam || expected[i].lParam != actual[i].lParam));
    dump += left + (differs ? " ! " : " | ") + right + "\n";
  }
  ADD_FAILURE() << "message sequences differ:\n" << dump;
}

std::u16string RecordingClass(COLORREF background) {
  static std::map<COLORREF, HBRUSH> brushes;
  char name[32];
  std::snprintf(name, sizeof name, "Recording%06x", unsigned(background));
  std::u16string className(name, name + std::strlen(name));
  WNDCLASSW wc{};
  // The colour is part of the name, so a second call for it finds the class and returns early.
  // RGB(255, 0, 0) is stored as 0x0000ff and gives Recording0000ff.
  if (GetClassInfoW(nullptr, className.c_str(), &wc)) return className;
  // The map outlives a single test, so registering the class again reuses the colour's brush.
  if (!brushes.count(background)) brushes[background] = CreateSolidBrush(background);
  wc.lpfnWndProc = RecordingProc;
  wc.hbrBackground = brushes[background];
  wc.lpszClassName = className.c_str();
  RegisterClassW(&wc);
  return className;
}

HWND MakeWindow(const char16_t* title, COLORREF background, int x, int y, int width, int height, DWORD style,
                HWND parent, DWORD exStyle) {
  std::u16string cls = RecordingClass(background);
  return CreateWindowExW(exStyle, cls.c_str(), title, style, x, y, width, height, parent, nullptr, nullptr, nullptr);
}

void PaintAll() {
  // Painting one window may invalidate another, so passes repeat until one finds nothing to do.
  // The limit of ten ends the loop if a window keeps invalidating itself.
  for (int round = 0; round < 10; ++round) {
    bool any = false;
    for (HWND h : user::AllWindows()) {
      // Looked up again for each handle, since painting an earlier window may have destroyed this
      // one.
      user::Window* w = user::FromHandle(h, false);
      if (w && user::HasUpdate(w)) {
        UpdateWindow(h);
        any = true;
      }
    }
    if (!any) return;
  }
}

std::vector<uint8_t> DialogTemplate(DWORD style, short x, short y, short cx, short cy) {
  // The zeros matter: a zero item count means no controls, and the zero words after the header
  // mean no menu, the default dialog class and an empty title.
  std::vector<uint8_t> block(1024, 0);
  DLGTEMPLATE h{};
  h.style = style;
  h.x = x;
  h.y = y;
  h.cx = cx;
  h.cy = cy;
  std::memcpy(block.data(), &h, sizeof h);
  return block;
}

void UserTest::SetUp() {
  SetCurrentDevice(&device);
  ResetWindowSystem();
  // Cleared after the reset, so anything the reset itself caused to be logged does not show up in
  // the test.
  recorder.log.clear();
}

void UserTest::TearDown() {
  // Runs while the device is still set and the recorder member still exists, in case windows
  // receive messages as they go.
  ResetWindowSystem();
  SetCurrentDevice(nullptr);
}

}  // namespace handheld::usertest
