// Modal dialogs from in-memory templates.
#include <cstring>

#include "support.h"

namespace handheld::usertest {
namespace {

constexpr DWORD kInfoStyle = WS_POPUP | WS_BORDER;

// One dialog procedure for every test, steered by the test through `steer`.
struct DialogLog {
  std::vector<Rec> log;
  // May stay empty; the dialog procedure then answers FALSE and leaves each message to the default
  // handling.
  std::function<BOOL(HWND, UINT, WPARAM, LPARAM)> steer;
};
// A dialog procedure is a plain function pointer and cannot capture the fixture, so it reaches the
// test's state through this global. It is dereferenced without a null check, so dialogs may run
// only between SetUp and TearDown.
DialogLog* g_dialog = nullptr;

// Logs before it calls `steer`, so messages that `steer` causes come after the one that caused
// them. The title is read on arrival: a WM_SETTEXT is logged under the old title.
BOOL CALLBACK TestDialogProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  // These messages are kept out of the log so that the expected lists hold only the dialog's life
  // and its commands. `steer` still receives them.
  if (message != WM_PAINT && message != WM_ERASEBKGND && message != WM_ACTIVATE && message != WM_SETFOCUS &&
      message != WM_KILLFOCUS && message != WM_SIZE && message != WM_MOVE && message != WM_SHOWWINDOW &&
      message != WM_GETTEXT && message != WM_GETTEXTLENGTH && message != WM_NCCREATE)
    g_dialog->log.push_back({Narrow(user::WindowText(dialog)), message, wParam, lParam, true});
  if (g_dialog->steer) return g_dialog->steer(dialog, message, wParam, lParam);
  return FALSE;
}

class DialogTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    g_dialog = &state;
    tmpl = DialogTemplate(kInfoStyle, 50, 50, 50, 50);
  }
  void TearDown() override {
    g_dialog = nullptr;
    UserTest::TearDown();
  }
  // Blocks until the dialog has ended and returns the value given to EndDialog. `param` arrives as
  // the lParam of WM_INITDIALOG, which the nesting tests use to tell two dialogs apart.
  INT_PTR Run(HWND owner, LPARAM param) {
    return DialogBoxIndirectParamW(nullptr, reinterpret_cast<LPCDLGTEMPLATEW>(tmpl.data()), owner, TestDialogProc,
                                   param);
  }
  DialogLog state;
  std::vector<uint8_t> tmpl;
};

// Without packing, the four-byte alignment of the style fields would pad the struct to 20 bytes.
// The menu, class and title must follow directly at byte 18, where a later test writes them.
TEST_F(DialogTest, TemplateHeaderIsEighteenPackedBytes) {
  EXPECT_EQ(sizeof(DLGTEMPLATE), 18u);
  EXPECT_EQ(offsetof(DLGTEMPLATE, cdit), 8u);
  EXPECT_EQ(offsetof(DLGTEMPLATE, x), 10u);
  EXPECT_EQ(offsetof(DLGTEMPLATE, cy), 16u);
}

TEST_F(DialogTest, RunsAModalDialogOfThePlatformClassUntilEndDialog) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  SetForegroundWindow(main);
  int params = 0;
  HWND seen = nullptr;
  state.steer = [&](HWND dialog, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      SetWindowTextW(dialog, u"Help");
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == IDOK) {
      EndDialog(dialog, 42);
      return TRUE;
    }
    return FALSE;
  };
  // The scripted call runs inside the dialog's own message loop, while Run is still blocked. The
  // posted IDOK is what makes `steer` end the dialog with 42.
  Script(HeadlessScript().Call([&] {
    seen = FindWindowW(u"Dialog", u"Help");
    ASSERT_NE(seen, nullptr) << "the dialog is found by the platform's class name and its title";
    EXPECT_FALSE(IsWindowEnabled(main)) << "the owner is disabled while the dialog runs";
    EXPECT_EQ(GetForegroundWindow(), seen);
    EXPECT_EQ(GetWindow(seen, GW_OWNER), main);
    EXPECT_EQ(GetParent(seen), main);
    RECT r;
    GetWindowRect(seen, &r);
    // A horizontal dialog unit is a quarter of the base width and a vertical one an eighth of the
    // base height. Base units of 6 by 13 give 50 * 6 / 4 = 75 and 50 * 13 / 8 = 81, rounded down;
    // the owner's top edge adds 26.
    EXPECT_EQ(r.right - r.left, 75) << "50 dialog units";
    EXPECT_EQ(r.left, 75) << "50 dialog units into the owner's client area";
    EXPECT_EQ(r.top, 26 + 81);
    PostMessageW(seen, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(Run(main, reinterpret_cast<LPARAM>(&params)), 42);
  // The title is empty until WM_INITDIALOG sets it, so the first three entries carry no name and
  // the rest say "Help".
  ExpectMessages({{"", WM_CREATE, 0, 0, false},
                  {"", WM_INITDIALOG, 0, reinterpret_cast<LPARAM>(&params), true},
                  {"", WM_SETTEXT, 0, 0, false},
                  {"Help", WM_COMMAND, IDOK, 0, true},
                  {"Help", WM_DESTROY, 0, 0, false},
                  {"Help", WM_NCDESTROY, 0, 0, false}},
                 state.log);
  EXPECT_FALSE(IsWindow(seen)) << "destroyed before the call returns";
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(GetForegroundWindow(), main);
}

TEST_F(DialogTest, DialogWithoutOwnerDisablesNothing) {
  HWND chooser = MakeWindow(u"chooser", RGB(0, 0, 0), 30, 90, 180, 120);
  state.steer = [&](HWND dialog, UINT m, WPARAM, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      EXPECT_TRUE(IsWindowEnabled(chooser));
      // Ending here keeps the test free of a script: the dialog is over before it needs any input.
      EndDialog(dialog, 0);
    }
    return FALSE;
  };
  EXPECT_EQ(Run(nullptr, 1), 0);
  EXPECT_TRUE(IsWindowEnabled(chooser));
}

TEST_F(DialogTest, EndDialogDuringInitialisationEndsBeforeAnyLoop) {
  int waits = 0;
  // This step could run only if a message loop asked for input, so a count of zero shows that no
  // loop was entered.
  Script(HeadlessScript().Call([&] { ++waits; }));
  state.steer = [&](HWND dialog, UINT m, WPARAM, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) EndDialog(dialog, 7);
    return FALSE;
  };
  EXPECT_EQ(Run(nullptr, 0), 7);
  EXPECT_EQ(waits, 0);
  EXPECT_EQ(testing::CountObjects().windows, 0u);
}

TEST_F(DialogTest, TemplateStringsAndOrdinals) {
  // menu: none; class: by atom (0xFFFF, atom); title: an inline string.
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefDlgProcW;
  wc.lpszClassName = u"SelectPictureWndClass";
  WORD atom = RegisterClassW(&wc);
  ASSERT_NE(atom, 0);
  const char16_t title[] = u"Select Picture";
  WORD words[] = {0, 0xFFFF, atom};
  // The three words take bytes 18 to 23 and the title starts at byte 24. It has 14 characters and
  // a terminator, 30 bytes in all, so the buffer must hold at least 54.
  std::memcpy(tmpl.data() + 18, words, sizeof words);
  std::memcpy(tmpl.data() + 18 + sizeof words, title, sizeof title);
  bool found = false;
  state.steer = [&](HWND dialog, UINT m, WPARAM, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      found = FindWindowW(u"SelectPictureWndClass", u"Select Picture") == dialog;
      EndDialog(dialog, 1);
    }
    return FALSE;
  };
  EXPECT_EQ(Run(nullptr, 0), 1);
  EXPECT_TRUE(found);
}

// `steer` returns FALSE for WM_CLOSE, so the default handling gets it and sends the dialog an
// IDCANCEL command. Nothing here ends the dialog on that, which leaves it alive for the second
// script step to end with IDOK.
TEST_F(DialogTest, DefaultDialogHandlingTurnsCloseIntoCancel) {
  HWND dialog = nullptr;
  state.steer = [&](HWND d, UINT m, WPARAM w, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) dialog = d;
    if (m == WM_COMMAND && LOWORD(w) == IDOK) EndDialog(d, 0);
    return FALSE;  // every other command, IDCANCEL too, changes nothing
  };
  Script(HeadlessScript().Close().Call([&] {
    EXPECT_TRUE(IsWindow(dialog)) << "closing asks; it does not destroy";
    PostMessageW(dialog, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(Run(nullptr, 0), 0);
  std::vector<Rec> commands;
  for (const Rec& r : state.log)
    if (r.message == WM_CLOSE || r.message == WM_COMMAND) commands.push_back(r);
  ExpectMessages({{"", WM_CLOSE, 0, 0, false}, {"", WM_COMMAND, IDCANCEL, 0, true}, {"", WM_COMMAND, IDOK, 0, true}},
                 commands);
}

// The BOOL a dialog procedure returns says only whether it handled the message. The sender's
// result comes from the DWL_MSGRESULT slot, so 99 reaches SendMessageW although the procedure
// returned TRUE.
TEST_F(DialogTest, HandledMessageReturnsMsgResult) {
  LRESULT answer = 0;
  state.steer = [&](HWND d, UINT m, WPARAM, LPARAM) -> BOOL {
    if (m == WM_INITDIALOG) {
      answer = SendMessageW(d, WM_USER, 0, 0);
      EndDialog(d, 0);
    }
    if (m == WM_USER) {
      SetWindowLongW(d, DWL_MSGRESULT, 99);
      return TRUE;
    }
    return FALSE;
  };
  Run(nullptr, 0);
  EXPECT_EQ(answer, 99);
}

TEST_F(DialogTest, NestedDialogsEachEndTheirOwnLoop) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  HWND outer = nullptr, inner = nullptr;
  std::vector<std::string> order;
  state.steer = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_INITDIALOG) {
      (l == 1 ? outer : inner) = d;
      return TRUE;
    }
    if (m == WM_COMMAND && LOWORD(w) == IDOK) {
      if (d == outer) {
        order.push_back("outer opens inner");
        // Run blocks inside the outer dialog's WM_COMMAND, so the inner loop is nested in the
        // outer one. Only after the inner dialog returns 2 does the next line run and the outer
        // one end with 1.
        INT_PTR r = Run(outer, 2);
        order.push_back("inner returned " + std::to_string(r));
        EXPECT_TRUE(IsWindowEnabled(outer)) << "the inner dialog gave its owner back";
        EXPECT_FALSE(IsWindowEnabled(main)) << "the outer dialog still holds its owner";
        EndDialog(d, 1);
      } else {
        EndDialog(d, 2);
      }
      return TRUE;
    }
    return FALSE;
  };
  // The first step runs in the outer loop and opens the inner dialog; the second can then run only
  // in the inner loop, where the outer dialog is disabled as an owner.
  Script(HeadlessScript().Call([&] { PostMessageW(outer, WM_COMMAND, IDOK, 0); }).Call([&] {
    EXPECT_FALSE(IsWindowEnabled(outer));
    PostMessageW(inner, WM_COMMAND, IDOK, 0);
  }));
  EXPECT_EQ(Run(main, 1), 1);
  EXPECT_EQ(order, (std::vector<std::string>{"outer opens inner", "inner returned 2"}));
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(testing::CountObjects().windows, 1u);
}

TEST_F(DialogTest, QuitInANestedLoopEndsItAndIsPassedOutward) {
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 26, 240, 268);
  HWND outer = nullptr;
  // A starting value no dialog here returns, so the later 0 proves that the inner Run came back.
  INT_PTR innerResult = 123;
  state.steer = [&](HWND d, UINT m, WPARAM w, LPARAM l) -> BOOL {
    if (m == WM_INITDIALOG && l == 1) outer = d;
    if (m == WM_COMMAND && LOWORD(w) == IDOK && d == outer) innerResult = Run(outer, 2);
    return FALSE;
  };
  // The quit arrives in the inner loop. Each loop that sees it ends its dialog with 0 and passes
  // it on, until the GetMessageW below takes it with its exit code 5 intact.
  Script(HeadlessScript().Call([&] { PostMessageW(outer, WM_COMMAND, IDOK, 0); }).Call([&] { PostQuitMessage(5); }));
  EXPECT_EQ(Run(main, 1), 0) << "the outer dialog ended by the quit passed on";
  EXPECT_EQ(innerResult, 0);
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE) << "and WinMain's loop ends with it";
  EXPECT_EQ(m.wParam, 5u);
  EXPECT_TRUE(IsWindowEnabled(main));
  EXPECT_EQ(testing::CountObjects().windows, 1u);
}

TEST_F(DialogTest, BadArgumentsFail) {
  EXPECT_EQ(DialogBoxIndirectParamW(nullptr, nullptr, nullptr, TestDialogProc, 0), -1);
  // Destroyed at once to get a handle that was valid but no longer names a window. Such an owner
  // must fail with -1 and not count as no owner.
  HWND dead = MakeWindow(u"dead", RGB(0, 0, 0), 0, 0, 1, 1);
  DestroyWindow(dead);
  EXPECT_EQ(Run(dead, 0), -1);
  EXPECT_FALSE(EndDialog(nullptr, 0));
  HWND plain = MakeWindow(u"plain", RGB(0, 0, 0), 0, 0, 1, 1);
  EXPECT_FALSE(EndDialog(plain, 0)) << "not a dialog";
  // No dialog was created on the failing paths, so the procedure was never called with a message
  // it logs.
  EXPECT_TRUE(state.log.empty());
}

}  // namespace
}  // namespace handheld::usertest
