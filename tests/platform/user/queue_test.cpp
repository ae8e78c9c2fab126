// The message queue: retrieval order, filters, quit, and the device's input reaching the
// loops.
#include "support.h"

namespace handheld::usertest {
namespace {

using QueueTest = UserTest;

MSG Take(HWND filter = nullptr, UINT min = 0, UINT max = 0) {
  MSG m{};
  EXPECT_TRUE(PeekMessageW(&m, filter, min, max, PM_REMOVE));
  return m;
}

TEST_F(QueueTest, PostedMessagesComeFirstThenQuitThenPaint) {
  HWND w = MakeWindow(u"w", RGB(0, 0, 0), 0, 0, 50, 50);
  // Created visible: it already wants a paint.
  PostMessageW(w, WM_USER + 1, 7, 8);
  PostMessageW(w, WM_USER + 2, 0, 0);
  PostQuitMessage(3);
  struct Step {
    UINT message;
    WPARAM wParam;
  } expected[] = {{WM_USER + 1, 7}, {WM_USER + 2, 0}, {WM_QUIT, 3}, {WM_PAINT, 0}};
  for (const Step& s : expected) {
    MSG m = Take();
    EXPECT_EQ(MessageName(m.message), MessageName(s.message));
    EXPECT_EQ(m.wParam, s.wParam);
    if (m.message == WM_PAINT) DispatchMessageW(&m);
  }
  Script(HeadlessScript().Wait(0));
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "the paint was validated; nothing is left";
}

TEST_F(QueueTest, WindowFilterTakesTheWindowAndItsChildrenOnly) {
  HWND screen = MakeWindow(u"screen", RGB(0, 0, 0), 0, 0, 50, 50, 0);
  HWND inner = MakeWindow(u"inner", RGB(0, 0, 0), 0, 0, 5, 5, WS_CHILD, screen);
  HWND other = MakeWindow(u"other", RGB(0, 0, 0), 0, 0, 50, 50, 0);
  PostMessageW(other, WM_USER, 1, 0);
  PostMessageW(inner, WM_USER, 2, 0);
  PostMessageW(nullptr, WM_USER, 3, 0);
  PostMessageW(screen, WM_USER, 4, 0);
  EXPECT_EQ(Take(screen).wParam, 2u);
  EXPECT_EQ(Take(screen).wParam, 4u);
  MSG m;
  EXPECT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_NOREMOVE));
  EXPECT_EQ(m.wParam, 1u) << "what the filter skipped is still queued, in order";
  EXPECT_EQ(Take().wParam, 1u) << "PM_NOREMOVE left it";
  EXPECT_EQ(Take().wParam, 3u);
}

TEST_F(QueueTest, MessageRangeFilter) {
  HWND w = MakeWindow(u"w", RGB(0, 0, 0), 0, 0, 50, 50, 0);
  PostMessageW(w, WM_USER, 0, 0);
  PostMessageW(w, WM_COMMAND, IDOK, 0);
  EXPECT_EQ(Take(nullptr, WM_COMMAND, WM_COMMAND).message, UINT(WM_COMMAND));
  EXPECT_EQ(Take().message, UINT(WM_USER));
}

TEST_F(QueueTest, GetMessageReturnsZeroForQuitWithItsCode) {
  PostQuitMessage(0);
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(m.wParam, 0u);
}

TEST_F(QueueTest, PostedQuitToAWindowIsDispatchedLikeAnyMessage) {
  std::vector<UINT> seen;
  recorder.handler = [&](HWND, UINT m, WPARAM, LPARAM) -> std::optional<LRESULT> {
    if (m == WM_QUIT) seen.push_back(m);
    return std::nullopt;
  };
  HWND main = MakeWindow(u"main", RGB(0, 0, 0), 0, 0, 50, 50, 0);
  PostMessageW(main, WM_QUIT, 0, 0);
  MSG m = Take();
  EXPECT_EQ(m.hwnd, main);
  DispatchMessageW(&m);
  EXPECT_EQ(seen.size(), 1u);
}

TEST_F(QueueTest, MessagesForADestroyedWindowAreDropped) {
  HWND w = MakeWindow(u"w", RGB(0, 0, 0), 0, 0, 50, 50, 0);
  PostMessageW(w, WM_USER, 0, 0);
  DestroyWindow(w);
  Script(HeadlessScript().Wait(0));
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  MSG stale{};
  stale.hwnd = w;
  stale.message = WM_USER;
  EXPECT_EQ(DispatchMessageW(&stale), 0);
}

TEST_F(QueueTest, PeekWaitsForOneScriptStepWhenNothingIsQueued) {
  int calls = 0;
  Script(HeadlessScript().Call([&] { ++calls; }).Call([&] { ++calls; }));
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(calls, 1);
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(calls, 2);
}

// GetQueueStatus takes input that has arrived into the queue (so nothing is lost) and
// leaves a script's waits and calls for the program's next wait.
TEST_F(QueueTest, QueueStatusTakesArrivedInputOnlyAndLosesNothing) {
  HWND w = MakeWindow(u"w", RGB(0, 0, 0), 0, 0, 50, 50);
  ValidateRect(w, nullptr);
  int calls = 0;
  Script(HeadlessScript().Call([&] { ++calls; }).Tap(10, 10));
  EXPECT_EQ(GetQueueStatus(QS_INPUT), 0u) << "a call is not input";
  EXPECT_EQ(calls, 0) << "and it is not run outside a wait";
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(calls, 1);
  // The tap's press arrives; only the kinds asked for are reported, in both words, and
  // nothing is delivered yet.
  EXPECT_EQ(GetQueueStatus(QS_KEY), 0u);
  EXPECT_EQ(GetQueueStatus(QS_INPUT), DWORD(QS_MOUSEBUTTON << 16 | QS_MOUSEBUTTON));
  PostMessageW(w, WM_USER, 0, 0);
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_INPUT | QS_POSTMESSAGE)), UINT(QS_MOUSEBUTTON | QS_POSTMESSAGE));
  // The posted message was there first; the press follows before the device is asked again.
  const UINT expected[] = {WM_USER, WM_LBUTTONDOWN, WM_LBUTTONUP};
  for (UINT message : expected) EXPECT_EQ(MessageName(Take().message), MessageName(message));
}

// QS_STYLUSDOWN answers for a new press only, however many moves and releases of the
// stroke in progress arrived before it; everything taken is delivered in order.
TEST_F(QueueTest, QueueStatusTellsANewPressFromTheStrokeInProgress) {
  HWND w = MakeWindow(u"w", RGB(0, 0, 0), 0, 0, 50, 50);
  ValidateRect(w, nullptr);
  Script(HeadlessScript().Press(10, 10).Move(12, 10).Move(14, 10).Release(14, 10).Call([] {}).Tap(20, 20));
  EXPECT_EQ(MessageName(Take().message), MessageName(WM_LBUTTONDOWN));
  EXPECT_EQ(GetQueueStatus(QS_STYLUSDOWN), 0u) << "the moves and the release of the stroke under way";
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_INPUT)), UINT(QS_MOUSE));
  const UINT stroke[] = {WM_MOUSEMOVE, WM_MOUSEMOVE, WM_LBUTTONUP};
  for (UINT message : stroke) EXPECT_EQ(MessageName(Take().message), MessageName(message));
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "the call";
  EXPECT_EQ(GetQueueStatus(QS_STYLUSDOWN), DWORD(QS_STYLUSDOWN << 16 | QS_STYLUSDOWN)) << "the next tap";
  EXPECT_EQ(MessageName(Take().message), MessageName(WM_LBUTTONDOWN));
  EXPECT_EQ(GetQueueStatus(QS_STYLUSDOWN), 0u) << "its release";
  PostMessageW(w, WM_LBUTTONDOWN, 0, 0);
  EXPECT_EQ(HIWORD(GetQueueStatus(QS_STYLUSDOWN)), UINT(QS_STYLUSDOWN)) << "a press posted";
}

TEST_F(QueueTest, TimersFireFromTheDeviceClock) {
  HWND w = MakeWindow(u"w", RGB(0, 0, 0), 0, 0, 50, 50, 0);
  SetTimer(w, 9, 100, nullptr);
  Script(HeadlessScript().Wait(50).Wait(60));
  MSG m;
  EXPECT_FALSE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) << "50 ms: not yet";
  MSG timer = Take();
  EXPECT_EQ(timer.message, UINT(WM_TIMER));
  EXPECT_EQ(timer.wParam, 9u);
  EXPECT_TRUE(KillTimer(w, 9));
  EXPECT_FALSE(KillTimer(w, 9));
}

TEST_F(QueueTest, ShutdownEndsEveryKindOfLoop) {
  HWND exitScreen = MakeWindow(u"exit", RGB(0, 0, 0), 0, 0, 50, 50, 0);
  Script(HeadlessScript());  // no steps: the first wait reports Shutdown
  MSG m;
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE);
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  EXPECT_EQ(GetMessageW(&m, nullptr, 0, 0), FALSE) << "and in every loop from then on";
  // A loop polling for one window gets its close request once, then the quit message.
  ASSERT_TRUE(PeekMessageW(&m, exitScreen, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, exitScreen);
  EXPECT_EQ(m.message, UINT(WM_CLOSE));
  ASSERT_TRUE(PeekMessageW(&m, exitScreen, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
  ASSERT_TRUE(PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, UINT(WM_QUIT));
}

TEST_F(QueueTest, LoopThatIgnoresTheShutdownIsStoppedInsteadOfHanging) {
  Script(HeadlessScript());
  EXPECT_DEATH(
      {
        MSG m;
        for (;;) PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE);
      },
      "after the device shut down");
}

}  // namespace
}  // namespace handheld::usertest

namespace handheld::usertest {
namespace {

// Stands in for the device during a poll: notes how long each wait was to be, passes that
// time on its clock, and hands out the input it was given, one event a wait.
class PollRecorder : public Device {
 public:
  bool WaitEvent(DeviceEvent& out, int timeoutMs) override {
    timeouts.push_back(timeoutMs);
    if (!input.empty()) {
      out = input.front();
      input.erase(input.begin());
      return true;
    }
    if (timeoutMs > 0) clockMs += uint32_t(timeoutMs);
    return false;
  }
  uint32_t TickCountMs() override { return clockMs; }
  void SleepMs(uint32_t ms) override { clockMs += ms; }
  bool PlaySound(const WaveSound&, bool, bool) override { return false; }

  std::vector<int> timeouts;
  std::vector<DeviceEvent> input;
  uint32_t clockMs = 1000;
};

class PollTest : public UserTest {
 protected:
  void SetUp() override {
    UserTest::SetUp();
    window = MakeWindow(u"w", RGB(0, 0, 0), 0, 0, 50, 50);
    PaintAll();
    SetCurrentDevice(&poller);
  }
  void TearDown() override {
    SetCurrentDevice(&device);
    UserTest::TearDown();
  }
  // Polls the window n times, each finding nothing; the waits they asked for.
  std::vector<int> EmptyPolls(int n) {
    poller.timeouts.clear();
    for (int i = 0; i < n; ++i) {
      MSG m{};
      EXPECT_FALSE(PeekMessageW(&m, window, 0, 0, PM_REMOVE)) << "poll " << i << " found " << MessageName(m.message);
    }
    return poller.timeouts;
  }
  PollRecorder poller;
  HWND window = nullptr;
};

TEST_F(PollTest, AnIdlePollWaitsLongerEachTimeUpToASecond) {
  EXPECT_EQ(EmptyPolls(11), (std::vector<int>{5, 10, 20, 40, 80, 160, 320, 640, 1000, 1000, 1000}));
}

TEST_F(PollTest, InputOrAMessageFoundStartsAgainAtTheShortestWait) {
  EmptyPolls(6);
  poller.input.push_back(DeviceEvent{DeviceEventKind::StylusDown, 10, 10});
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(MessageName(m.message), MessageName(WM_LBUTTONDOWN));
  EXPECT_EQ(EmptyPolls(3), (std::vector<int>{5, 10, 20}));

  PostMessageW(window, WM_USER, 0, 0);
  ASSERT_TRUE(PeekMessageW(&m, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(EmptyPolls(2), (std::vector<int>{5, 10})) << "a posted message found resets the wait too";
}

TEST_F(PollTest, AnIdlePollNeverWaitsPastTheNextTimer) {
  EmptyPolls(10);  // the wait is at its longest
  ASSERT_NE(SetTimer(window, 1, 1030, nullptr), 0u);
  // A second; then the poll waits the 30 ms left, and finds the timer due.
  EXPECT_EQ(EmptyPolls(1), (std::vector<int>{1000}));
  poller.timeouts.clear();
  MSG m{};
  ASSERT_TRUE(PeekMessageW(&m, window, 0, 0, PM_REMOVE));
  EXPECT_EQ(MessageName(m.message), MessageName(WM_TIMER));
  EXPECT_EQ(poller.timeouts, std::vector<int>{30});
  KillTimer(window, 1);
}

TEST(PollWait, TableOfWaits) {
  struct Case {
    int idle, untilTimer, wait, next;
  };
  for (const Case& c : std::vector<Case>{{5, -1, 5, 10},
                                         {80, -1, 80, 160},
                                         {640, -1, 640, 1000},
                                         {1000, -1, 1000, 1000},
                                         {40, 0, 0, 80},
                                         {40, 7, 7, 80},
                                         {40, 400, 40, 80},
                                         {1000, 999, 999, 1000}}) {
    EXPECT_EQ(user::PollWaitMs(c.idle, c.untilTimer), c.wait) << c.idle << ", " << c.untilTimer;
    EXPECT_EQ(user::NextIdleWaitMs(c.idle), c.next) << c.idle;
  }
}

}  // namespace
}  // namespace handheld::usertest
