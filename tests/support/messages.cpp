/*
 * Logs the messages that reach a test window and compares the log with an expected list.
 * RecordingProc looks up the current Recorder afresh for each message, logs it if the filters
 * allow, and then lets the handler answer before DefWindowProcW does. ExpectMessages walks the two
 * lists in step and, if they differ, fails the running test with a dump of the pairs. The Recorder
 * has to exist before the window is made if the creation messages are to be logged.
 */
#include "messages.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "user/wm.h"

namespace testsupport {

namespace user = handheld::user;

Recorder* Recorder::current = nullptr;

// The newest recorder takes over from any earlier one, and the earlier one does not become current
// again when the newer is destroyed.
Recorder::Recorder() {
  ignored = {WM_SIZE,      WM_MOVE,   WM_SHOWWINDOW, WM_ACTIVATE,     WM_SETFOCUS,
             WM_KILLFOCUS, WM_ENABLE, WM_GETTEXT,    WM_GETTEXTLENGTH};
  current = this;
}

Recorder::~Recorder() {
  // A recorder that has already been replaced must not switch off its successor.
  if (current == this) current = nullptr;
}

std::string MessageName(UINT message) {
  static const std::map<UINT, const char*> names = {{WM_CREATE, "WM_CREATE"},
                                                    {WM_DESTROY, "WM_DESTROY"},
                                                    {WM_MOVE, "WM_MOVE"},
                                                    {WM_SIZE, "WM_SIZE"},
                                                    {WM_ACTIVATE, "WM_ACTIVATE"},
                                                    {WM_SETFOCUS, "WM_SETFOCUS"},
                                                    {WM_KILLFOCUS, "WM_KILLFOCUS"},
                                                    {WM_ENABLE, "WM_ENABLE"},
                                                    {WM_SETTEXT, "WM_SETTEXT"},
                                                    {WM_GETTEXT, "WM_GETTEXT"},
                                                    {WM_PAINT, "WM_PAINT"},
                                                    {WM_CLOSE, "WM_CLOSE"},
                                                    {WM_QUIT, "WM_QUIT"},
                                                    {WM_ERASEBKGND, "WM_ERASEBKGND"},
                                                    {WM_SHOWWINDOW, "WM_SHOWWINDOW"},
                                                    {WM_NCCREATE, "WM_NCCREATE"},
                                                    {WM_NCDESTROY, "WM_NCDESTROY"},
                                                    {WM_INITDIALOG, "WM_INITDIALOG"},
                                                    {WM_COMMAND, "WM_COMMAND"},
                                                    {WM_TIMER, "WM_TIMER"},
                                                    {WM_MOUSEMOVE, "WM_MOUSEMOVE"},
                                                    {WM_LBUTTONDOWN, "WM_LBUTTONDOWN"},
                                                    {WM_LBUTTONUP, "WM_LBUTTONUP"},
                                                    {WM_CAPTURECHANGED, "WM_CAPTURECHANGED"},
                                                    {WM_GETTEXTLENGTH, "WM_GETTEXTLENGTH"},
                                                    {WM_NOTIFY, "WM_NOTIFY"},
                                                    {WM_VSCROLL, "WM_VSCROLL"},
                                                    {WM_HSCROLL, "WM_HSCROLL"}};
  auto it = names.find(message);
  if (it != names.end()) return it->second;
  // Messages outside the table get a number: WM_USER + 5 becomes "WM_USER+5", and 0x0100 becomes
  // "0x0100".
  char buf[32];
  std::snprintf(buf, sizeof buf, message >= WM_USER ? "WM_USER+%u" : "0x%04x",
                message >= WM_USER ? message - WM_USER : message);
  return buf;
}

std::string Narrow(const std::u16string& s) {
  std::string out;
  // Works by code unit, so a character stored as a surrogate pair comes out as two question marks.
  for (char16_t c : s) out.push_back(c < 128 ? char(c) : '?');
  return out;
}

LRESULT CALLBACK RecordingProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam) {
  Recorder* r = Recorder::current;
  // The filters decide only what is logged; the handler below still sees every message. `ignored`
  // wins over `only`, so a test that wants WM_SIZE must erase it from `ignored`, not just add it
  // to `only`.
  if (r && !r->ignored.count(message) && (r->only.empty() || r->only.count(message))) {
    // Logged before the handler runs, so messages that the handler sends to recording windows come
    // later in the log.
    r->log.push_back({Narrow(user::WindowText(hwnd)), message, wParam, lParam, true});
    if (r->describe) r->log.back().detail = r->describe(hwnd, message, wParam, lParam);
  }
  if (r && r->handler) {
    // Zero is a result like any other; only an empty optional passes the message on to the default
    // procedure.
    if (std::optional<LRESULT> result = r->handler(hwnd, message, wParam, lParam)) return *result;
  }
  return DefWindowProcW(hwnd, message, wParam, lParam);
}

namespace {
// Parameters are printed in hexadecimal, as in "a WM_TIMER (7, 0)".
std::string Describe(const Rec& r, bool params) {
  std::string s = r.window + " " + MessageName(r.message);
  if (params) {
    char buf[64];
    std::snprintf(buf, sizeof buf, " (%llx, %llx)", (unsigned long long)r.wParam, (unsigned long long)r.lParam);
    s += buf;
  }
  if (!r.detail.empty()) s += " " + r.detail;
  return s;
}
}  // namespace

namespace {
// Not symmetric: the expected side alone decides whether parameters and detail count, and the
// `params` flag of a logged message is not looked at.
bool Matches(const Rec& expected, const Rec& actual) {
  return expected.window == actual.window && expected.message == actual.message &&
         (!expected.params || (expected.wParam == actual.wParam && expected.lParam == actual.lParam)) &&
         (expected.detail.empty() || expected.detail == actual.detail);
}
}  // namespace

// The pairing never goes back. An optional message takes a match as soon as it sees one, so an
// optional WM_PAINT followed by a required one fails against a single WM_PAINT.
void ExpectMessages(const std::vector<Rec>& expected, const std::vector<Rec>& actual) {
  // Pairs each expected message with the next one seen; an optional one that does not match
  // is paired with nothing. The pairs are what the dump shows side by side.
  struct Row {
    const Rec* want;
    const Rec* got;
  };
  std::vector<Row> rows;
  bool same = true;
  size_t a = 0;
  for (const Rec& e : expected) {
    if (a < actual.size() && Matches(e, actual[a])) {
      rows.push_back({&e, &actual[a++]});
    } else if (e.optional) {
      rows.push_back({&e, nullptr});
    } else {
      same = false;
      // A wrong message is used up along with the expected one, so a single substitution marks one
      // row and the rows after it still line up.
      rows.push_back({&e, a < actual.size() ? &actual[a++] : nullptr});
    }
  }
  // Whatever is left over was not expected, and gets a row with an empty left side.
  for (; a < actual.size(); ++a) {
    same = false;
    rows.push_back({nullptr, &actual[a]});
  }
  if (same) return;
  std::string dump = "expected                                  | actual\n";
  for (const Row& row : rows) {
    std::string left = row.want ? Describe(*row.want, row.want->params) + (row.want->optional ? " ?" : "") : "";
    // Parameters appear on the right only where the expected message compares them, so a
    // difference that did not count is not shown.
    std::string right = row.got ? Describe(*row.got, row.want && row.want->params) : "";
    // Pads but never cuts: a description longer than 41 characters stays whole and pushes its bar
    // to the right.
    left.resize(std::max<size_t>(left.size(), 41), ' ');
    const bool fine = row.want && (row.got ? Matches(*row.want, *row.got) : row.want->optional);
    dump += left + (fine ? " | " : " ! ") + right + "\n";
  }
  ADD_FAILURE() << "message sequences differ:\n" << dump;
}

std::u16string RecordingClass(COLORREF background) {
  static std::map<COLORREF, HBRUSH> brushes;
  char name[32];
  std::snprintf(name, sizeof name, "Recording%06x", unsigned(background));
  // The name carries the colour in COLORREF order, blue first: RGB(255, 0, 0) gives
  // "Recording0000ff".
  std::u16string className(name, name + std::strlen(name));
  WNDCLASSW wc{};
  // A name can be registered only once, so a class that already exists is used as it is.
  if (GetClassInfoW(nullptr, className.c_str(), &wc)) return className;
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

}  // namespace testsupport
