// Every public call that takes a handle, given a null, a stale and a foreign handle: it must
// not crash, must return the platform's failure value, must set a last error, and must
// leave the platform's objects as they were.
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "app/resources.h"
#include "device/headless/headless_device.h"
#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/program.h"
#include "handheld/testing.h"
#include "support/device_root.h"

namespace {

using handheld::testing::CountObjects;
using handheld::testing::Describe;

// The kinds of handle that the sweep misuses. Each value is an index into live_, stale_ and
// foreign_, and Count gives their size, so it has to stay last. A new kind also needs a name in
// KindName, and SetUp must give it a live, a stale and a foreign handle.
enum class Kind { Window, DC, Bitmap, Brush, Font, File, Search, Resource, Menu, Icon, Module, Local, Count };
constexpr size_t kKinds = size_t(Kind::Count);

const char* KindName(Kind kind) {
  // The names are looked up by position, so they follow the order of Kind.
  static const char* names[] = {"window", "DC",       "bitmap", "brush", "font",   "file",
                                "search", "resource", "menu",   "icon",  "module", "local memory"};
  return names[size_t(kind)];
}

// What a call must leave in the last error.
constexpr DWORD kAnyError = 0xFFFFFFFF;
// A predicate (IsWindow and its like) answers FALSE without an error, as the platform's do.
constexpr DWORD kNoError = 0xFFFFFFFE;
// GetFileSize's failure value.
constexpr DWORD kInvalidFileSize = 0xFFFFFFFF;

// One row of the sweep: a call, the kind of handle it takes and how it must fail. The function
// puts the given handle in the one place under test, supplies valid values for the rest, and
// widens the result to 64 bits so that handles, counts and BOOLs compare in the same way.
struct Call {
  const char* name;
  Kind kind;
  bool nullIsValid;  // null means something (the screen, the program's module): not misuse
  int64_t failure;   // the result that reports the failure
  DWORD error;       // the last error it sets, kAnyError or kNoError
  std::function<int64_t(void*)> run;
};

// Turns a returned handle into a number that can be compared with Call::failure; a null handle
// becomes 0.
int64_t P(const void* p) { return int64_t(reinterpret_cast<intptr_t>(p)); }

// Leaves each message to the default handling, so that a window of the sweep adds no behaviour of
// its own.
LRESULT CALLBACK PlainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return DefWindowProcW(window, message, wParam, lParam);
}

// FALSE means that the message was not handled. It does not end the dialog, so a row using it
// relies on the call failing before a modal loop starts.
BOOL CALLBACK PlainDialogProc(HWND, UINT, WPARAM, LPARAM) { return FALSE; }

// Holds three handles for each kind: a live one, one whose object is already gone, and a live one
// of a different kind. Calls builds the table of rows from the live handles, and the test runs
// each row with the bad ones. Only live_ owns anything; stale_ and foreign_ hold plain values that
// must not be released.
class MisuseSweep : public ::testing::Test {
 protected:
  void SetUp() override {
    handheld::SetCurrentDevice(&device_);
    // The window system is reset before the baseline is counted, and again before the final count
    // in TearDown, so both counts are taken from the same state.
    handheld::ResetWindowSystem();
    ASSERT_FALSE(folder_.host().empty());
    // The temporary stream closes at the end of the statement, so the contents are on disk before
    // OpenDataFile opens the file.
    std::ofstream(folder_.host() + "/data.bin") << "some bytes";
    // Counted before the module, the window class and the handles are made, so TearDown can tell
    // whether all of them were given back.
    baseline_ = CountObjects();

    module_ = handheld::RegisterModule(TessarineResources(), u"\\Tessarine.exe");
    WNDCLASSW wc{};
    wc.lpfnWndProc = PlainProc;
    wc.lpszClassName = u"MisuseWindow";
    ASSERT_NE(RegisterClassW(&wc), 0);

    // This needs the class registered just above, because MakeWindow creates its window by the
    // class name.
    live_[size_t(Kind::Window)] = MakeWindow();
    // The navigation bar is part of the device: it is there before the sweep, so that a shell
    // call that fails does not count it as made.
    ASSERT_TRUE(SHSipPreference(static_cast<HWND>(live_[size_t(Kind::Window)]), SIP_DOWN));
    live_[size_t(Kind::DC)] = CreateCompatibleDC(nullptr);
    // The bitmap is made from the live device context, which must therefore exist first.
    live_[size_t(Kind::Bitmap)] = CreateCompatibleBitmap(static_cast<HDC>(live_[size_t(Kind::DC)]), 4, 4);
    live_[size_t(Kind::Brush)] = CreateSolidBrush(RGB(1, 2, 3));
    LOGFONTW font{};
    font.lfHeight = 12;
    live_[size_t(Kind::Font)] = CreateFontIndirectW(&font);
    live_[size_t(Kind::File)] = OpenDataFile();
    WIN32_FIND_DATAW found;
    // The pattern matches at least data.bin, written above. A search without a match would give no
    // handle to test with.
    live_[size_t(Kind::Search)] = FindFirstFileW(u"\\*", &found);
    live_[size_t(Kind::Resource)] = FindResourceW(module_, MAKEINTRESOURCE(105), u"WAVE");
    live_[size_t(Kind::Menu)] = LoadMenuW(module_, MAKEINTRESOURCE(102));
    live_[size_t(Kind::Icon)] = LoadIconW(module_, MAKEINTRESOURCE(101));
    live_[size_t(Kind::Module)] = module_;
    live_[size_t(Kind::Local)] = LocalAlloc(LPTR, 8);
    // Both failure values are checked because CreateFileW and FindFirstFileW report failure with
    // INVALID_HANDLE_VALUE, while the other calls return null.
    for (size_t k = 0; k < kKinds; ++k) {
      ASSERT_NE(live_[k], nullptr) << KindName(Kind(k));
      ASSERT_NE(live_[k], INVALID_HANDLE_VALUE) << KindName(Kind(k));
    }

    // The stale handles come from objects that are made and released at once. This happens after
    // the live handles exist: in the other order a live object might be given the value of a
    // released one, and the stale handle would then be valid.
    HWND deadWindow = MakeWindow();
    DestroyWindow(deadWindow);
    stale_[size_t(Kind::Window)] = deadWindow;
    HDC deadDC = CreateCompatibleDC(nullptr);
    DeleteDC(deadDC);
    stale_[size_t(Kind::DC)] = deadDC;
    // The live device context is used again, since the stale one has just been deleted.
    HBITMAP deadBitmap = CreateCompatibleBitmap(static_cast<HDC>(live_[size_t(Kind::DC)]), 2, 2);
    DeleteObject(deadBitmap);
    stale_[size_t(Kind::Bitmap)] = deadBitmap;
    HBRUSH deadBrush = CreateSolidBrush(0);
    DeleteObject(deadBrush);
    stale_[size_t(Kind::Brush)] = deadBrush;
    HFONT deadFont = CreateFontIndirectW(&font);
    DeleteObject(deadFont);
    stale_[size_t(Kind::Font)] = deadFont;
    // The data file is now open a second time, next to the live handle. Closing this handle must
    // leave the live one usable.
    HANDLE deadFile = OpenDataFile();
    CloseHandle(deadFile);
    stale_[size_t(Kind::File)] = deadFile;
    HANDLE deadSearch = FindFirstFileW(u"\\*", &found);
    FindClose(deadSearch);
    stale_[size_t(Kind::Search)] = deadSearch;
    HMENU deadMenu = LoadMenuW(module_, MAKEINTRESOURCE(102));
    DestroyMenu(deadMenu);
    stale_[size_t(Kind::Menu)] = deadMenu;
    // Resources and shared icons live as long as their module: a second module's go with it.
    HINSTANCE other = handheld::RegisterModule(TessarineResources(), u"\\Other.exe");
    // The two handles are taken while the second module is registered and become stale together
    // when it is unregistered. The first module and its own handles stay live.
    stale_[size_t(Kind::Resource)] = FindResourceW(other, MAKEINTRESOURCE(105), u"WAVE");
    stale_[size_t(Kind::Icon)] = LoadIconW(other, MAKEINTRESOURCE(101));
    handheld::UnregisterModule(other);
    stale_[size_t(Kind::Module)] = other;
    HLOCAL freed = LocalAlloc(LPTR, 8);
    LocalFree(freed);
    stale_[size_t(Kind::Local)] = freed;
    // A null here would repeat the null case instead of testing a handle that was once valid.
    for (size_t k = 0; k < kKinds; ++k) ASSERT_NE(stale_[k], nullptr) << KindName(Kind(k));

    // A live handle of another kind stands for a foreign one. The calls on GDI objects take
    // any GDI object, so theirs is no GDI object at all.
    const std::pair<Kind, Kind> foreignOf[] = {
        {Kind::Window, Kind::DC},    {Kind::DC, Kind::Bitmap},     {Kind::Bitmap, Kind::Window},
        {Kind::Brush, Kind::Search}, {Kind::Font, Kind::File},     {Kind::File, Kind::Search},
        {Kind::Search, Kind::File},  {Kind::Resource, Kind::Menu}, {Kind::Menu, Kind::Icon},
        {Kind::Icon, Kind::Module},  {Kind::Module, Kind::Window}, {Kind::Local, Kind::Window},
    };
    // Copies the value only. The object still belongs to its entry in live_, so a call that
    // wrongly released it would also break the rows that need it.
    for (auto [kind, standIn] : foreignOf) foreign_[size_t(kind)] = live_[size_t(standIn)];
  }

  // Releases the live handles only. The device context goes before the bitmap, brush and font,
  // because an object still selected into a context cannot be deleted in the normal way. The
  // resource and the icon have no release of their own here, as they go with the module.
  void TearDown() override {
    DestroyWindow(static_cast<HWND>(live_[size_t(Kind::Window)]));
    DeleteDC(static_cast<HDC>(live_[size_t(Kind::DC)]));
    DeleteObject(live_[size_t(Kind::Bitmap)]);
    DeleteObject(live_[size_t(Kind::Brush)]);
    DeleteObject(live_[size_t(Kind::Font)]);
    CloseHandle(live_[size_t(Kind::File)]);
    FindClose(live_[size_t(Kind::Search)]);
    DestroyMenu(static_cast<HMENU>(live_[size_t(Kind::Menu)]));
    LocalFree(live_[size_t(Kind::Local)]);
    handheld::UnregisterModule(module_);
    // This has to come before the count, which is compared with a baseline that was also taken
    // just after a reset.
    handheld::ResetWindowSystem();
    // The counts are compared as text so that a failure prints both sets in readable form.
    EXPECT_EQ(Describe(CountObjects()), Describe(baseline_)) << "the sweep's own objects leaked";
    // The device is a member, so it is detached before the fixture destroys it, and only after the
    // releases above that may still use it.
    handheld::SetCurrentDevice(nullptr);
  }

  // Makes a visible top-level window without a parent. The caller owns it and must destroy it.
  static HWND MakeWindow() {
    return CreateWindowExW(0, u"MisuseWindow", u"w", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr, nullptr);
  }
  // Opens for reading and shares reading, which lets SetUp hold the live handle while it opens and
  // closes the file once more.
  static HANDLE OpenDataFile() {
    return CreateFileW(u"\\data.bin", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  }
  HWND LiveWindow() const { return static_cast<HWND>(live_[size_t(Kind::Window)]); }
  HDC LiveDC() const { return static_cast<HDC>(live_[size_t(Kind::DC)]); }
  HBRUSH LiveBrush() const { return static_cast<HBRUSH>(live_[size_t(Kind::Brush)]); }

  std::vector<Call> Calls();

  handheld::headless::HeadlessDevice device_;
  testsupport::DeviceFolder folder_;
  handheld::testing::ObjectCounts baseline_;
  HINSTANCE module_ = nullptr;
  // Indexed by size_t(Kind), like the two arrays below.
  std::array<void*, kKinds> live_{};
  std::array<void*, kKinds> stale_{};
  std::array<void*, kKinds> foreign_{};
};

// Gives an untyped handle the type that a call expects. The value is not checked, which is what
// lets a handle of the wrong kind reach the call.
template <class H>
H As(void* h) {
  return static_cast<H>(h);
}

// Builds the rows. It copies the live window, device context and brush into them, so it can be
// called only after SetUp has filled live_. A row that takes two handles gets a live one for the
// handle not under test, which ties a failure to the bad handle.
std::vector<Call> MisuseSweep::Calls() {
  using K = Kind;
  const HWND window = LiveWindow();
  const HDC dc = LiveDC();
  const HBRUSH brush = LiveBrush();
  // A template with a header and no controls. The zeros after the header stand for no menu, the
  // default class and an empty title. It is static because the row keeps no copy and reads the
  // bytes only when it runs.
  static std::vector<uint8_t> dialogTemplate = [] {
    std::vector<uint8_t> block(1024, 0);
    DLGTEMPLATE h{};
    h.style = WS_POPUP | WS_BORDER;
    h.cx = h.cy = 50;
    std::memcpy(block.data(), &h, sizeof h);
    return block;
  }();
  // Short names for the two errors that nearly all rows expect: one for window handles, one for
  // other handles.
  const DWORD win = ERROR_INVALID_WINDOW_HANDLE, inv = ERROR_INVALID_HANDLE;
  return {
      // Windows.
      {"DestroyWindow", K::Window, false, FALSE, win, [](void* h) { return DestroyWindow(As<HWND>(h)); }},
      {"IsWindow", K::Window, false, FALSE, kNoError, [](void* h) { return IsWindow(As<HWND>(h)); }},
      {"IsWindowVisible", K::Window, false, FALSE, kNoError, [](void* h) { return IsWindowVisible(As<HWND>(h)); }},
      {"IsWindowEnabled", K::Window, false, FALSE, kNoError, [](void* h) { return IsWindowEnabled(As<HWND>(h)); }},
      {"EnableWindow", K::Window, false, FALSE, win, [](void* h) { return EnableWindow(As<HWND>(h), FALSE); }},
      {"ShowWindow", K::Window, false, FALSE, win, [](void* h) { return ShowWindow(As<HWND>(h), SW_SHOW); }},
      {"MoveWindow", K::Window, false, FALSE, win, [](void* h) { return MoveWindow(As<HWND>(h), 1, 2, 3, 4, TRUE); }},
      {"SetWindowPos", K::Window, false, FALSE, win,
       [](void* h) { return SetWindowPos(As<HWND>(h), nullptr, 1, 2, 3, 4, 0); }},
      {"SetWindowPos after", K::Window, true, FALSE, kAnyError,
       [window](void* h) { return SetWindowPos(window, As<HWND>(h), 0, 0, 0, 0, SWP_NOSIZE | SWP_NOMOVE) ? 1 : 0; }},
      {"SetForegroundWindow", K::Window, false, FALSE, win, [](void* h) { return SetForegroundWindow(As<HWND>(h)); }},
      {"SetFocus", K::Window, true, 0, win, [](void* h) { return P(SetFocus(As<HWND>(h))); }},
      {"GetParent", K::Window, false, 0, win, [](void* h) { return P(GetParent(As<HWND>(h))); }},
      {"GetWindow", K::Window, false, 0, win, [](void* h) { return P(GetWindow(As<HWND>(h), GW_OWNER)); }},
      {"GetWindowLongW", K::Window, false, 0, win,
       [](void* h) { return int64_t(GetWindowLongW(As<HWND>(h), GWL_STYLE)); }},
      {"SetWindowLongW", K::Window, false, 0, win,
       [](void* h) { return int64_t(SetWindowLongW(As<HWND>(h), GWL_USERDATA, 5)); }},
      {"GetWindowTextW", K::Window, false, 0, win,
       [](void* h) {
         // The buffer starts with a character so that the row can see whether the failed call
         // emptied it. If the text is left as it was, 100 is added and the result no longer
         // matches the wanted 0.
         WCHAR text[8] = {'x'};
         return int64_t(GetWindowTextW(As<HWND>(h), text, 8) + (text[0] != 0 ? 100 : 0));
       }},
      {"GetWindowTextLengthW", K::Window, false, 0, win,
       [](void* h) { return int64_t(GetWindowTextLengthW(As<HWND>(h))); }},
      {"SetWindowTextW", K::Window, false, FALSE, win, [](void* h) { return SetWindowTextW(As<HWND>(h), u"t"); }},
      {"GetClientRect", K::Window, false, FALSE, win,
       [](void* h) {
         // The rectangle stays unset because a failing call is judged by its result and error, not
         // by what it writes.
         RECT r;
         return GetClientRect(As<HWND>(h), &r);
       }},
      {"GetWindowRect", K::Window, false, FALSE, win,
       [](void* h) {
         RECT r;
         return GetWindowRect(As<HWND>(h), &r);
       }},
      {"ClientToScreen", K::Window, false, FALSE, win,
       [](void* h) {
         POINT p{};
         return ClientToScreen(As<HWND>(h), &p);
       }},
      {"ScreenToClient", K::Window, false, FALSE, win,
       [](void* h) {
         POINT p{};
         return ScreenToClient(As<HWND>(h), &p);
       }},
      {"GetDlgItem", K::Window, false, 0, win, [](void* h) { return P(GetDlgItem(As<HWND>(h), 1)); }},
      {"GetDlgCtrlID", K::Window, false, 0, win, [](void* h) { return int64_t(GetDlgCtrlID(As<HWND>(h))); }},
      {"SetCapture", K::Window, false, 0, win, [](void* h) { return P(SetCapture(As<HWND>(h))); }},
      {"DefWindowProcW", K::Window, false, 0, win,
       [](void* h) { return int64_t(DefWindowProcW(As<HWND>(h), WM_GETTEXTLENGTH, 0, 0)); }},
      {"PostMessageW", K::Window, true, FALSE, win, [](void* h) { return PostMessageW(As<HWND>(h), WM_USER, 0, 0); }},
      {"SendMessageW", K::Window, false, 0, win,
       [](void* h) { return int64_t(SendMessageW(As<HWND>(h), WM_GETTEXTLENGTH, 0, 0)); }},
      {"GetMessageW", K::Window, true, -1, win,
       [](void* h) {
         // The failure is -1 because 0 already means WM_QUIT. Null is left out for this row: it
         // stands for the thread's messages, and the call could wait for one without end.
         MSG m;
         return int64_t(GetMessageW(&m, As<HWND>(h), 0, 0));
       }},
      {"PeekMessageW", K::Window, true, FALSE, win,
       [](void* h) {
         MSG m;
         return PeekMessageW(&m, As<HWND>(h), 0, 0, PM_REMOVE);
       }},
      {"DispatchMessageW", K::Window, true, 0, win,
       [](void* h) {
         // The message has no timer procedure to call, so the window handle alone decides the
         // outcome. A null window is allowed in a message and is not tried.
         MSG m{};
         m.hwnd = As<HWND>(h);
         m.message = WM_GETTEXTLENGTH;
         return int64_t(DispatchMessageW(&m));
       }},
      {"BeginPaint", K::Window, false, 0, win,
       [](void* h) {
         PAINTSTRUCT ps;
         return P(BeginPaint(As<HWND>(h), &ps));
       }},
      {"EndPaint", K::Window, false, FALSE, win,
       [](void* h) {
         // The structure is zeroed since no BeginPaint has filled it; only the window handle is
         // under test.
         PAINTSTRUCT ps{};
         return EndPaint(As<HWND>(h), &ps);
       }},
      {"InvalidateRect", K::Window, true, FALSE, win,
       [](void* h) { return InvalidateRect(As<HWND>(h), nullptr, TRUE); }},
      {"ValidateRect", K::Window, true, FALSE, win, [](void* h) { return ValidateRect(As<HWND>(h), nullptr); }},
      {"UpdateWindow", K::Window, false, FALSE, win, [](void* h) { return UpdateWindow(As<HWND>(h)); }},
      {"GetUpdateRect", K::Window, false, FALSE, win,
       [](void* h) {
         RECT r;
         return GetUpdateRect(As<HWND>(h), &r, FALSE);
       }},
      {"SetTimer", K::Window, true, 0, win, [](void* h) { return int64_t(SetTimer(As<HWND>(h), 1, 10, nullptr)); }},
      {"KillTimer", K::Window, true, FALSE, win, [](void* h) { return KillTimer(As<HWND>(h), 1); }},
      {"CreateWindowExW parent", K::Window, true, 0, win,
       [](void* h) {
         // The class and the sizes are valid, so the parent is the only reason to fail. A child
         // created by mistake would also show up in the object counts.
         return P(CreateWindowExW(0, u"MisuseWindow", u"c", WS_CHILD | WS_VISIBLE, 0, 0, 5, 5, As<HWND>(h), nullptr,
                                  nullptr, nullptr));
       }},
      {"DialogBoxIndirectParamW owner", K::Window, true, -1, win,
       [](void* h) {
         // The owner must be refused before the dialog starts. PlainDialogProc does not call
         // EndDialog, so an accepted owner could leave the test inside the modal loop. The failure
         // is -1, which differs from the result 1 or 0 that a dialog may end with.
         return int64_t(DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(dialogTemplate.data()),
                                                As<HWND>(h), PlainDialogProc, 0));
       }},
      {"EndDialog", K::Window, false, FALSE, win, [](void* h) { return EndDialog(As<HWND>(h), 1); }},
      {"DefDlgProcW", K::Window, false, 0, win,
       [](void* h) { return int64_t(DefDlgProcW(As<HWND>(h), WM_GETTEXTLENGTH, 0, 0)); }},
      {"GetDC", K::Window, true, 0, win, [](void* h) { return P(GetDC(As<HWND>(h))); }},
      {"SHSetNavBarText", K::Window, false, FALSE, win, [](void* h) { return SHSetNavBarText(As<HWND>(h), u"x"); }},
      {"SHInitDialog", K::Window, false, FALSE, win,
       [](void* h) {
         // The bad handle travels inside the structure here, and the call has to check it there.
         SHINITDLGINFO info{SHIDIM_FLAGS, As<HWND>(h), SHIDIF_DONEBUTTON | SHIDIF_SIZEDLG};
         return SHInitDialog(&info);
       }},
      {"SHSipPreference", K::Window, true, FALSE, win, [](void* h) { return SHSipPreference(As<HWND>(h), SIP_DOWN); }},
      {"SHCreateMenuBar parent", K::Window, false, FALSE, win,
       [this](void* h) {
         // The resources come from the live module, so only the parent can be at fault. A later
         // row does the reverse.
         SHMENUBARINFO info{};
         info.cbSize = 32;
         info.hwndParent = As<HWND>(h);
         info.nToolBarId = 102;
         info.hInstRes = module_;
         return SHCreateMenuBar(&info);
       }},

      // Device contexts.
      {"DeleteDC", K::DC, false, FALSE, inv, [](void* h) { return DeleteDC(As<HDC>(h)); }},
      {"ReleaseDC", K::DC, false, 0, inv, [](void* h) { return int64_t(ReleaseDC(nullptr, As<HDC>(h))); }},
      {"CreateCompatibleDC", K::DC, true, 0, inv, [](void* h) { return P(CreateCompatibleDC(As<HDC>(h))); }},
      {"GetDeviceCaps", K::DC, false, 0, inv, [](void* h) { return int64_t(GetDeviceCaps(As<HDC>(h), BITSPIXEL)); }},
      {"SelectObject into", K::DC, false, 0, inv, [brush](void* h) { return P(SelectObject(As<HDC>(h), brush)); }},
      {"GetCurrentObject", K::DC, false, 0, inv, [](void* h) { return P(GetCurrentObject(As<HDC>(h), OBJ_BITMAP)); }},
      {"CreateCompatibleBitmap", K::DC, false, 0, inv,
       [](void* h) { return P(CreateCompatibleBitmap(As<HDC>(h), 2, 2)); }},
      {"BitBlt to", K::DC, false, FALSE, inv,
       [dc](void* h) { return BitBlt(As<HDC>(h), 0, 0, 1, 1, dc, 0, 0, SRCCOPY); }},
      {"BitBlt from", K::DC, false, FALSE, inv,
       [dc](void* h) { return BitBlt(dc, 0, 0, 1, 1, As<HDC>(h), 0, 0, SRCCOPY); }},
      {"StretchBlt to", K::DC, false, FALSE, inv,
       [dc](void* h) { return StretchBlt(As<HDC>(h), 0, 0, 2, 2, dc, 0, 0, 1, 1, SRCCOPY); }},
      {"StretchBlt from", K::DC, false, FALSE, inv,
       [dc](void* h) { return StretchBlt(dc, 0, 0, 2, 2, As<HDC>(h), 0, 0, 1, 1, SRCCOPY); }},
      {"FillRect", K::DC, false, 0, inv,
       [brush](void* h) {
         // The brush is live here and the context is bad; the row for brushes swaps the two.
         RECT r{0, 0, 1, 1};
         return int64_t(FillRect(As<HDC>(h), &r, brush));
       }},
      {"GetPixel", K::DC, false, int64_t(CLR_INVALID), inv,
       [](void* h) { return int64_t(GetPixel(As<HDC>(h), 0, 0)); }},
      {"SetPixel", K::DC, false, int64_t(CLR_INVALID), inv,
       [](void* h) { return int64_t(SetPixel(As<HDC>(h), 0, 0, 0)); }},
      {"SetBkMode", K::DC, false, 0, inv, [](void* h) { return int64_t(SetBkMode(As<HDC>(h), TRANSPARENT)); }},
      {"GetBkMode", K::DC, false, 0, inv, [](void* h) { return int64_t(GetBkMode(As<HDC>(h))); }},
      {"SetTextColor", K::DC, false, int64_t(CLR_INVALID), inv,
       [](void* h) { return int64_t(SetTextColor(As<HDC>(h), 0)); }},
      {"GetTextColor", K::DC, false, int64_t(CLR_INVALID), inv,
       [](void* h) { return int64_t(GetTextColor(As<HDC>(h))); }},
      {"SetBkColor", K::DC, false, int64_t(CLR_INVALID), inv,
       [](void* h) { return int64_t(SetBkColor(As<HDC>(h), 0)); }},
      {"GetBkColor", K::DC, false, int64_t(CLR_INVALID), inv, [](void* h) { return int64_t(GetBkColor(As<HDC>(h))); }},
      {"DrawTextW", K::DC, false, 0, inv,
       [](void* h) {
         RECT r{0, 0, 50, 20};
         return int64_t(DrawTextW(As<HDC>(h), u"Hi", 2, &r, DT_LEFT));
       }},
      {"GetTextExtentPoint32W", K::DC, false, FALSE, inv,
       [](void* h) {
         SIZE s;
         return GetTextExtentPoint32W(As<HDC>(h), u"Hi", 2, &s);
       }},

      // GDI objects: bitmaps, brushes and fonts.
      {"SelectObject bitmap", K::Bitmap, false, 0, inv, [dc](void* h) { return P(SelectObject(dc, h)); }},
      {"DeleteObject bitmap", K::Bitmap, false, FALSE, inv, [](void* h) { return DeleteObject(h); }},
      {"GetObjectW bitmap", K::Bitmap, false, 0, inv,
       [](void* h) {
         // The buffer has the right size for a bitmap, so a result of 0 can only come from the
         // handle.
         BITMAP b;
         return int64_t(GetObjectW(h, sizeof b, &b));
       }},
      {"GetObjectType bitmap", K::Bitmap, false, 0, inv, [](void* h) { return int64_t(GetObjectType(h)); }},
      {"SelectObject brush", K::Brush, false, 0, inv, [dc](void* h) { return P(SelectObject(dc, h)); }},
      {"DeleteObject brush", K::Brush, false, FALSE, inv, [](void* h) { return DeleteObject(h); }},
      {"GetObjectW brush", K::Brush, false, 0, inv,
       [](void* h) {
         LOGBRUSH b;
         return int64_t(GetObjectW(h, sizeof b, &b));
       }},
      {"FillRect brush", K::Brush, false, 0, inv,
       [dc](void* h) {
         // The context is live and the brush is bad, so this row covers the second handle that
         // FillRect takes.
         RECT r{0, 0, 1, 1};
         return int64_t(FillRect(dc, &r, As<HBRUSH>(h)));
       }},
      {"SelectObject font", K::Font, false, 0, inv, [dc](void* h) { return P(SelectObject(dc, h)); }},
      {"DeleteObject font", K::Font, false, FALSE, inv, [](void* h) { return DeleteObject(h); }},
      {"GetObjectW font", K::Font, false, 0, inv,
       [](void* h) {
         LOGFONTW f;
         return int64_t(GetObjectW(h, sizeof f, &f));
       }},

      // Files and searches.
      {"ReadFile", K::File, false, FALSE, inv,
       [](void* h) {
         char buffer[4];
         // The count starts at a value other than 0 so that the row can tell whether the failed
         // read cleared it. If 99 is still there, the row returns 100 instead of the wanted 0.
         DWORD read = 99;
         BOOL ok = ReadFile(h, buffer, sizeof buffer, &read, nullptr);
         return int64_t(ok) + (read != 0 ? 100 : 0);
       }},
      {"GetFileSize", K::File, false, int64_t(kInvalidFileSize), inv,
       [](void* h) { return int64_t(GetFileSize(h, nullptr)); }},
      {"CloseHandle", K::File, false, FALSE, inv, [](void* h) { return CloseHandle(h); }},
      {"FindNextFileW", K::Search, false, FALSE, inv,
       [](void* h) {
         // The search data is not inspected, because there is no next file to describe after a
         // failure.
         WIN32_FIND_DATAW data;
         return FindNextFileW(h, &data);
       }},
      {"FindClose", K::Search, false, FALSE, inv, [](void* h) { return FindClose(h); }},

      // Resources and modules.
      {"SizeofResource", K::Resource, false, 0, inv,
       [this](void* h) { return int64_t(SizeofResource(module_, As<HRSRC>(h))); }},
      {"LoadResource", K::Resource, false, 0, inv, [this](void* h) { return P(LoadResource(module_, As<HRSRC>(h))); }},
      {"FindResourceW", K::Module, true, 0, inv,
       [](void* h) { return P(FindResourceW(As<HMODULE>(h), MAKEINTRESOURCE(105), u"WAVE")); }},
      {"SizeofResource module", K::Module, true, 0, inv,
       [this](void* h) { return int64_t(SizeofResource(As<HMODULE>(h), As<HRSRC>(live_[size_t(Kind::Resource)]))); }},
      {"LoadStringW", K::Module, true, 0, inv,
       [](void* h) {
         // The buffer needs no check here: a length of 0 together with the error is the whole
         // failure.
         WCHAR text[16];
         return int64_t(LoadStringW(As<HINSTANCE>(h), 40005, text, 16));
       }},
      {"LoadBitmapW", K::Module, true, 0, inv,
       [](void* h) { return P(LoadBitmapW(As<HINSTANCE>(h), MAKEINTRESOURCE(107))); }},
      {"LoadMenuW", K::Module, true, 0, inv,
       [](void* h) { return P(LoadMenuW(As<HINSTANCE>(h), MAKEINTRESOURCE(102))); }},
      {"LoadIconW", K::Module, true, 0, inv,
       [](void* h) { return P(LoadIconW(As<HINSTANCE>(h), MAKEINTRESOURCE(101))); }},
      {"GetModuleFileNameW", K::Module, true, 0, inv,
       [](void* h) {
         // Null is not tried in this row, because it names the program's own module and so has a
         // valid answer.
         WCHAR path[64];
         return int64_t(GetModuleFileNameW(As<HMODULE>(h), path, 64));
       }},
      {"PlaySoundW", K::Module, true, FALSE, inv,
       [](void* h) { return PlaySoundW(MAKEINTRESOURCE(105), As<HMODULE>(h), SND_RESOURCE | SND_NOWAIT); }},
      {"SHCreateMenuBar resources", K::Module, true, FALSE, kAnyError,
       [window](void* h) {
         // The parent is live and the module is bad. The bar can fail at any step of loading its
         // resources, so the row accepts any error other than 0.
         SHMENUBARINFO info{};
         info.cbSize = 32;
         info.hwndParent = window;
         info.nToolBarId = 102;
         info.hInstRes = As<HINSTANCE>(h);
         return SHCreateMenuBar(&info);
       }},
      {"DestroyMenu", K::Menu, false, FALSE, inv, [](void* h) { return DestroyMenu(As<HMENU>(h)); }},
      {"DestroyIcon", K::Icon, false, FALSE, inv, [](void* h) { return DestroyIcon(As<HICON>(h)); }},
      // LocalFree answers a failure with the block it was given.
      {"LocalFree", K::Local, true, 0, inv, [](void* h) { return int64_t(LocalFree(h) == h ? 0 : 1); }},
  };
}

// Runs each row with each bad handle and checks the result, the last error and the object counts.
// A crash is the one failure it cannot report as text, since it ends the test program.
TEST_F(MisuseSweep, EveryHandleTakingCallRefusesNullStaleAndForeignHandles) {
  struct Bad {
    const char* what;
    void* handle;
  };
  // Problems are collected as text instead of failing at once, so one run lists them all with the
  // call and the handle that caused each.
  std::ostringstream failures;
  for (const Call& call : Calls()) {
    const size_t k = size_t(call.kind);
    // The garbage value is a made-up number, which differs from the stale handle in that no call
    // here returned it.
    std::vector<Bad> bad = {
        {"stale", stale_[k]}, {"foreign", foreign_[k]}, {"garbage", reinterpret_cast<void*>(0x5a5a50)}};
    // Rows where null has a meaning skip it, since the call would rightly succeed, or in the case
    // of GetMessageW wait.
    if (!call.nullIsValid) bad.insert(bad.begin(), Bad{"null", nullptr});
    // Opening a file or starting a search reports failure with this value, so a program that
    // forgets to check passes it on to these calls.
    if (call.kind == Kind::File || call.kind == Kind::Search)
      bad.push_back({"INVALID_HANDLE_VALUE", INVALID_HANDLE_VALUE});
    for (const Bad& b : bad) {
      // Counted anew for each handle, so a change is charged to the call that made it and not to
      // the ones after it.
      const handheld::testing::ObjectCounts before = CountObjects();
      // An error left by the call before would otherwise pass for one set by this call, and a
      // predicate could not be shown to set none.
      SetLastError(0);
      const int64_t result = call.run(b.handle);
      // Read straight after the call, before the counting below has a chance to change it.
      const DWORD error = GetLastError();
      const handheld::testing::ObjectCounts after = CountObjects();
      std::ostringstream what;
      what << "  " << call.name << " (" << KindName(call.kind) << ") with a " << b.what << " handle: ";
      if (result != call.failure) failures << what.str() << "returned " << result << ", want " << call.failure << "\n";
      // The two markers are compared with call.error, not with the error that was read. For them
      // the test asks only whether an error was set; for other rows the exact code has to match.
      if (call.error == kNoError) {
        if (error != 0) failures << what.str() << "set the last error " << error << " (a predicate sets none)\n";
      } else if (call.error == kAnyError) {
        if (error == 0) failures << what.str() << "set no last error\n";
      } else if (error != call.error) {
        failures << what.str() << "last error " << error << ", want " << call.error << "\n";
      }
      // A refused call may neither create nor release an object. A parent that is refused only
      // after the child window was made would show here even if the result is right.
      if (!(before == after))
        failures << what.str() << "objects " << Describe(before) << " -> " << Describe(after) << "\n";
    }
  }
  // One check for the whole sweep, with the collected text as its message.
  EXPECT_TRUE(failures.str().empty()) << failures.str();
  // The live handles are untouched by all that.
  EXPECT_TRUE(IsWindow(LiveWindow()));
  // The type is asked for, not just any answer, which also shows that the handle still names a
  // bitmap.
  EXPECT_EQ(GetObjectType(live_[size_t(Kind::Bitmap)]), DWORD(OBJ_BITMAP));
  // An open file answers with its length, 10 bytes for "some bytes", while a closed one would give
  // the failure value.
  EXPECT_NE(GetFileSize(live_[size_t(Kind::File)], nullptr), kInvalidFileSize);
}

}  // namespace
