// Classes, window creation and destruction, the window tree and window properties.
#include "support.h"

namespace handheld::usertest {
namespace {

using WindowTest = UserTest;

// The first spelling registers; the second differs only in case and must be refused with the last
// error set. Lookup by a third spelling still finds the first registration.
TEST_F(WindowTest, RegisteringAnExistingClassNameFailsWhateverItsCase) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"EcranWndClass";
  EXPECT_NE(RegisterClassW(&wc), 0);
  wc.lpszClassName = u"ECRANwndclass";
  // Cleared first, so the code read below can only come from the refused registration.
  SetLastError(0);
  EXPECT_EQ(RegisterClassW(&wc), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CLASS_ALREADY_EXISTS));

  WNDCLASSW info{};
  ASSERT_TRUE(GetClassInfoW(nullptr, u"ecranwndclass", &info));
  EXPECT_EQ(info.lpfnWndProc, &RecordingProc);
  EXPECT_TRUE(UnregisterClassW(u"EcranWndClass", nullptr));
  EXPECT_FALSE(GetClassInfoW(nullptr, u"EcranWndClass", &info));
  // wc still holds ECRANwndclass, the spelling refused above, so success now shows that
  // unregistering EcranWndClass freed the name for other spellings too.
  EXPECT_NE(RegisterClassW(&wc), 0) << "a class can be registered again once it is gone";
}

TEST_F(WindowTest, RegistrationOfAProgramClassEndsWithTheRun) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = RecordingProc;
  wc.lpszClassName = u"MainWndClass";
  ASSERT_NE(RegisterClassW(&wc), 0);
  // Stands for the end of a program run. Were the class to survive it, registering the same name
  // again would fail as a duplicate.
  ResetWindowSystem();
  EXPECT_NE(RegisterClassW(&wc), 0);
  EXPECT_TRUE(GetClassInfoW(nullptr, u"Dialog", &wc)) << "the platform's dialog class stays";
}

TEST_F(WindowTest, CreationSendsCreateWithTheCreationRecord) {
  int param = 0;
  CREATESTRUCTW seen{};
  recorder.handler = [&](HWND, UINT m, WPARAM, LPARAM l) -> std::optional<LRESULT> {
    // The record is copied out because the pointer in lParam is good only while WM_CREATE is being
    // handled.
    if (m == WM_CREATE) seen = *reinterpret_cast<CREATESTRUCTW*>(l);
    return std::nullopt;
  };
  std::u16string cls = RecordingClass(RGB(1, 2, 3));
  HWND hwnd = CreateWindowExW(0, cls.c_str(), u"main", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, nullptr, &param);
  ASSERT_NE(hwnd, nullptr);
  ExpectMessages({{"main", WM_CREATE}}, recorder.log);
  EXPECT_EQ(seen.lpCreateParams, &param);
  EXPECT_EQ(seen.x, 0);
  EXPECT_EQ(seen.y, 26);
  EXPECT_EQ(seen.cx, 240);
  EXPECT_EQ(seen.cy, 268);
  EXPECT_EQ(DWORD(seen.style), DWORD(WS_VISIBLE));
  EXPECT_TRUE(IsWindowVisible(hwnd));
}

TEST_F(WindowTest, MinusOneFromCreateAbandonsTheWindowAndItsChildren) {
  // Both classes that MakeWindow uses below are registered before the count; registered later,
  // they could show up as a difference in the final comparison.
  RecordingClass(RGB(0, 0, 0));
  RecordingClass(RGB(255, 255, 255));
  auto before = testing::CountObjects();
  HWND child = nullptr;
  recorder.handler = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    // Only the host fails. Creating the child re-enters this handler with the child's own
    // WM_CREATE, whose text is not host, so it falls through and the child is complete before the
    // host's -1 is returned.
    if (m == WM_CREATE && user::WindowText(hwnd) == u"host") {
      child = MakeWindow(u"tree", RGB(0, 0, 0), 0, 0, 10, 10, WS_VISIBLE, hwnd);
      return -1;
    }
    return std::nullopt;
  };
  HWND parent = MakeWindow(u"dialog", RGB(255, 255, 255), 0, 0, 240, 268);
  recorder.log.clear();
  HWND host = MakeWindow(u"host", RGB(0, 0, 0), 20, 10, 200, 100, WS_VISIBLE | WS_BORDER, parent, WS_EX_TOPMOST);
  EXPECT_EQ(host, nullptr);
  // Refusal runs the full teardown: WM_DESTROY goes from the host down to its child, then
  // WM_NCDESTROY comes back up, so the host is the last to go.
  ExpectMessages({{"host", WM_CREATE},
                  {"tree", WM_CREATE},
                  {"host", WM_DESTROY},
                  {"tree", WM_DESTROY},
                  {"tree", WM_NCDESTROY},
                  {"host", WM_NCDESTROY}},
                 recorder.log);
  EXPECT_FALSE(IsWindow(child));
  EXPECT_EQ(GetWindow(parent, GW_CHILD), nullptr);
  DestroyWindow(parent);
  EXPECT_EQ(testing::CountObjects(), before) << testing::Describe(testing::CountObjects());
}

TEST_F(WindowTest, DestroyTakesOwnedWindowsFirstThenTheWindowThenItsChildren) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  HWND board = MakeWindow(u"board", RGB(0, 0, 0), 0, 0, 240, 268, WS_VISIBLE, main);
  MakeWindow(u"strip", RGB(0, 0, 0), 0, 0, 10, 10, WS_VISIBLE | WS_CHILD, board);
  // A null parent with main as owner makes this an owned window. board, made by MakeWindow with
  // main as its parent, counts as a child even without WS_CHILD.
  HWND owned = user::CreateWindowInternal(0, RecordingClass(RGB(0, 0, 0)).c_str(), u"owned", WS_POPUP, 0, 0, 5, 5,
                                          nullptr, main, nullptr, nullptr, nullptr);
  ASSERT_NE(owned, nullptr);
  EXPECT_EQ(GetWindow(owned, GW_OWNER), main);
  EXPECT_EQ(GetParent(board), main);
  recorder.log.clear();
  EXPECT_TRUE(DestroyWindow(main));
  // The owned popup is gone entirely before main hears of its own end. After that WM_DESTROY runs
  // from main through board to strip, and WM_NCDESTROY runs back in the reverse order.
  ExpectMessages({{"owned", WM_DESTROY},
                  {"owned", WM_NCDESTROY},
                  {"main", WM_DESTROY},
                  {"board", WM_DESTROY},
                  {"strip", WM_DESTROY},
                  {"strip", WM_NCDESTROY},
                  {"board", WM_NCDESTROY},
                  {"main", WM_NCDESTROY}},
                 recorder.log);
  EXPECT_EQ(testing::CountObjects().windows, 0u);
}

TEST_F(WindowTest, WindowCanDestroyItselfFromItsOwnProcedure) {
  bool afterDestroy = false;
  recorder.handler = [&](HWND hwnd, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_USER) {
      DestroyWindow(hwnd);
      // The handle is dead while this procedure still runs.
      afterDestroy = !IsWindow(hwnd) && GetWindowLongW(hwnd, GWL_STYLE) == 0 &&
                     GetLastError() == DWORD(ERROR_INVALID_WINDOW_HANDLE);
      // The result must reach the sender although its window no longer exists; the 5 is checked at
      // the call.
      return 5;
    }
    return std::nullopt;
  };
  HWND hwnd = MakeWindow(u"self", RGB(0, 0, 0), 0, 0, 50, 50);
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 5);
  EXPECT_TRUE(afterDestroy);
  // Every later use of the dead handle fails cleanly.
  RECT r;
  EXPECT_FALSE(GetClientRect(hwnd, &r));
  EXPECT_FALSE(DestroyWindow(hwnd));
  // The handler would still answer 5 to WM_USER, so 0 shows that the message never reached the
  // procedure.
  EXPECT_EQ(SendMessageW(hwnd, WM_USER, 0, 0), 0);
  EXPECT_FALSE(PostMessageW(hwnd, WM_USER, 0, 0));
  EXPECT_FALSE(ShowWindow(hwnd, SW_SHOW));
  EXPECT_EQ(testing::CountObjects().windows, 0u);
}

TEST_F(WindowTest, HandlesOfOtherKindsAreNotWindows) {
  HGDIOBJ brush = GetStockObject(WHITE_BRUSH);
  // A stock brush is a live handle, so refusing it shows that window calls check what kind of
  // object a handle names, not just whether it exists.
  HWND fake = reinterpret_cast<HWND>(brush);
  SetLastError(0);
  EXPECT_FALSE(IsWindow(fake));
  EXPECT_FALSE(ShowWindow(fake, SW_SHOW));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_WINDOW_HANDLE));
  EXPECT_FALSE(IsWindow(nullptr));
  EXPECT_EQ(CreateWindowExW(0, u"NoSuchClass", u"", 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_CANNOT_FIND_WND_CLASS));
}

// Positions count from the parent's client corner. dialog stands at (0, 26) with a one-pixel
// border, so its client area starts at (1, 27), and a window at (20, 10) in it lands at (21, 37).
TEST_F(WindowTest, WindowWithAParentLiesInItsClientAreaWithOrWithoutChildStyle) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  HWND dialog = MakeWindow(u"dialog", RGB(0, 0, 0), 0, 26, 240, 269, WS_VISIBLE | WS_BORDER);
  struct Case {
    const char* what;
    HWND parent;
    DWORD style;
    int x, y;
    RECT screen;
  } cases[] = {
      {"board: no WS_CHILD, parent without a frame", main, WS_VISIBLE, 0, 0, {0, 26, 240, 294}},
      {"tree host: no WS_CHILD, bordered parent", dialog, WS_VISIBLE | WS_BORDER, 20, 10, {21, 37, 221, 137}},
      {"pane: WS_CHILD, bordered parent", dialog, WS_CHILD | WS_VISIBLE | WS_BORDER, 50, 120, {51, 147, 191, 287}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // The size is taken from the expected rectangle, so right and bottom check that a border lies
    // within the requested size: 221 - 21 = 200 wide, bordered or not.
    int width = c.screen.right - c.screen.left, height = c.screen.bottom - c.screen.top;
    HWND w = MakeWindow(u"w", RGB(0, 0, 0), c.x, c.y, width, height, c.style, c.parent);
    RECT r;
    ASSERT_TRUE(GetWindowRect(w, &r));
    EXPECT_EQ(r.left, c.screen.left);
    EXPECT_EQ(r.top, c.screen.top);
    EXPECT_EQ(r.right, c.screen.right);
    EXPECT_EQ(r.bottom, c.screen.bottom);
    EXPECT_EQ(GetParent(w), c.parent);
    EXPECT_EQ(FindWindowW(nullptr, u"w"), nullptr) << "not a top-level window";
  }
}

TEST_F(WindowTest, BorderTakesOnePixelFromEachSideOfTheClientArea) {
  // The border comes out of the requested size: 180 by 120 leaves 178 by 118, and the client
  // origin moves from (30, 90) to (31, 91).
  HWND chooser = MakeWindow(u"NewGame", RGB(0, 0, 0), 30, 90, 180, 120, WS_VISIBLE | WS_BORDER);
  RECT r;
  GetClientRect(chooser, &r);
  EXPECT_EQ(r.right, 178);
  EXPECT_EQ(r.bottom, 118);
  POINT p{0, 0};
  ClientToScreen(chooser, &p);
  EXPECT_EQ(p.x, 31);
  EXPECT_EQ(p.y, 91);
  ScreenToClient(chooser, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 0);
}

TEST_F(WindowTest, FindWindowMatchesClassWithoutCaseAndTitleExactly) {
  HWND about = MakeWindow(u"About", RGB(9, 9, 9), 0, 0, 10, 10);
  HWND help = MakeWindow(u"Help", RGB(9, 9, 9), 0, 0, 10, 10);
  std::u16string cls = RecordingClass(RGB(9, 9, 9));
  std::u16string upper = cls;
  for (auto& c : upper)
    if (c >= u'a' && c <= u'z') c = char16_t(c - 32);
  EXPECT_EQ(FindWindowW(upper.c_str(), u"About"), about);
  EXPECT_EQ(FindWindowW(cls.c_str(), u"Help"), help);
  EXPECT_EQ(FindWindowW(cls.c_str(), u"help"), nullptr) << "titles are compared exactly";
  EXPECT_EQ(FindWindowW(cls.c_str(), u"Hel"), nullptr);
  EXPECT_EQ(FindWindowW(u"Dialog", u"Help"), nullptr) << "another class";
  EXPECT_EQ(FindWindowW(nullptr, u"About"), about);
  DestroyWindow(about);
  EXPECT_EQ(FindWindowW(nullptr, u"About"), nullptr) << "only open windows are found";
}

TEST_F(WindowTest, WindowLongs) {
  HWND hwnd = MakeWindow(u"w", RGB(0, 0, 0), 0, 0, 10, 10, WS_VISIBLE | WS_BORDER, nullptr, WS_EX_TOPMOST | 1);
  // The call returns the value it replaces, here with both bits the window was created with.
  EXPECT_EQ(SetWindowLongW(hwnd, GWL_EXSTYLE, LONG(WS_EX_CAPTIONOKBTN)), LONG(WS_EX_TOPMOST | 1));
  EXPECT_EQ(DWORD(GetWindowLongW(hwnd, GWL_EXSTYLE)), DWORD(WS_EX_CAPTIONOKBTN)) << "the whole style is replaced";
  EXPECT_EQ(DWORD(GetWindowLongW(hwnd, GWL_STYLE)), DWORD(WS_VISIBLE | WS_BORDER));
  SetWindowLongW(hwnd, GWL_USERDATA, 1234);
  EXPECT_EQ(GetWindowLongW(hwnd, GWL_USERDATA), 1234);
  // Zero is also a valid stored value, so the last error, cleared here, tells failure apart from a
  // real zero.
  SetLastError(0);
  EXPECT_EQ(GetWindowLongW(hwnd, 400), 0);
  EXPECT_NE(GetLastError(), 0u) << "an index beyond the window's extra bytes";
}

TEST_F(WindowTest, TextGoesThroughTheWindowProcedure) {
  HWND hwnd = MakeWindow(u"Tessarine", RGB(0, 0, 0), 0, 0, 10, 10);
  recorder.log.clear();
  EXPECT_TRUE(SetWindowTextW(hwnd, u"Original"));
  ExpectMessages({{"Tessarine", WM_SETTEXT}}, recorder.log);  // recorded before the change
  WCHAR buffer[20];
  EXPECT_EQ(GetWindowTextW(hwnd, buffer, 20), 8);
  EXPECT_EQ(std::u16string(buffer), u"Original");
  // A buffer of n characters holds n - 1 and the terminator.
  SetWindowTextW(hwnd, u"TwentyCharacterTitle");
  EXPECT_EQ(GetWindowTextW(hwnd, buffer, 20), 19);
  EXPECT_EQ(std::u16string(buffer), u"TwentyCharacterTitl");
  // The stored title keeps all 20 characters; only the copy in the buffer was cut to 19.
  EXPECT_EQ(GetWindowTextLengthW(hwnd), 20);
}

TEST_F(WindowTest, WindowTreeRelations) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 0, 100, 100);
  HWND a = MakeWindow(u"a", RGB(0, 0, 0), 0, 0, 10, 10, WS_VISIBLE | WS_CHILD, main);
  HWND b = MakeWindow(u"b", RGB(0, 0, 0), 0, 0, 10, 10, WS_VISIBLE | WS_CHILD, main);
  // Each new child goes in above its siblings, so the order is b, then a: GW_HWNDNEXT steps down
  // and yields null past the lowest.
  EXPECT_EQ(GetWindow(main, GW_CHILD), b) << "the newest child is on top";
  EXPECT_EQ(GetWindow(b, GW_HWNDNEXT), a);
  EXPECT_EQ(GetWindow(a, GW_HWNDPREV), b);
  EXPECT_EQ(GetWindow(a, GW_HWNDNEXT), nullptr);
  EXPECT_EQ(user::TopLevelOf(a), main);
}

}  // namespace
}  // namespace handheld::usertest
