// The headless device's clock and sound: a sound waited for takes its length on the
// clock, one not waited for keeps the device busy until the clock passes its end.
#include <gtest/gtest.h>

#include "device/headless/headless_device.h"

namespace handheld::headless {
namespace {

TEST(HeadlessDevice, SoundsMoveTheClockAndKeepTheDeviceBusy) {
  std::vector<uint8_t> pcm(22050 * 2 / 10);  // 100 ms of 16-bit mono at 22050 Hz
  WaveSound click;
  click.data = pcm.data();
  click.bytes = pcm.size();
  HeadlessDevice device;
  device.SetClock(1000);
  struct Step {
    const char* what;
    bool wait, noWait;
    uint32_t advanceBefore;
    bool played;
    uint32_t clockAfter;
  } steps[] = {
      {"waited for: the call takes the sound's length", true, true, 0, true, 1100},
      {"not waited for: returns at once", false, false, 0, true, 1100},
      {"no-wait while busy: nothing plays", true, true, 0, false, 1100},
      {"waited for while busy: after the one before", true, false, 0, true, 1300},
      {"no-wait once the clock passed the end", true, true, 0, true, 1400},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    device.AdvanceClock(s.advanceBefore);
    EXPECT_EQ(device.PlaySound(click, s.wait, s.noWait), s.played);
    EXPECT_EQ(device.TickCountMs(), s.clockAfter);
  }
}

TEST(HeadlessDevice, StepsAreTakenOneAWaitAndThenShutdownForEver) {
  HeadlessDevice device;
  ScriptAction drag;
  drag.kind = ScriptActionKind::Drag;
  drag.x = 0;
  drag.y = 0;
  drag.x2 = 30;
  drag.y2 = 60;
  drag.steps = 3;
  ScriptAction wait;
  wait.kind = ScriptActionKind::Wait;
  wait.ms = 40;
  device.SetClock(0);
  device.SetScript({drag, wait});
  struct Expect {
    bool event;
    DeviceEventKind kind;
    int x, y;
  } expected[] = {
      {true, DeviceEventKind::StylusDown, 0, 0},   {true, DeviceEventKind::StylusMove, 10, 20},
      {true, DeviceEventKind::StylusMove, 20, 40}, {true, DeviceEventKind::StylusMove, 30, 60},
      {true, DeviceEventKind::StylusUp, 30, 60},   {false, DeviceEventKind::Shutdown, 0, 0},
      {true, DeviceEventKind::Shutdown, 0, 0},     {true, DeviceEventKind::Shutdown, 0, 0},
  };
  for (const Expect& e : expected) {
    DeviceEvent ev;
    bool got = device.WaitEvent(ev, -1);
    EXPECT_EQ(got, e.event);
    if (!got) continue;
    EXPECT_EQ(int(ev.kind), int(e.kind));
    if (e.kind != DeviceEventKind::Shutdown) {
      EXPECT_EQ(ev.x, e.x);
      EXPECT_EQ(ev.y, e.y);
    }
  }
  EXPECT_EQ(device.TickCountMs(), 40u) << "only the wait moved the clock";
}

// A script's text is parsed as it runs and its drags are made a step at a time: here ten
// thousand drags of ten thousand steps each, which made whole would be a hundred million.
TEST(HeadlessDevice, ATextScriptRunsALineAtATime) {
  HeadlessDevice device;
  device.SetClock(0);
  std::string text = "# start\nwait 5\nbogus line is passed over\n";
  for (int i = 0; i < 10000; ++i) text += "drag 0 0 200 100 10000\n";
  device.SetScriptText(text);
  DeviceEvent ev;
  EXPECT_FALSE(device.PollInput(ev)) << "a wait is not input";
  EXPECT_FALSE(device.WaitEvent(ev, -1));
  EXPECT_EQ(device.TickCountMs(), 5u);
  ASSERT_TRUE(device.PollInput(ev));
  EXPECT_EQ(int(ev.kind), int(DeviceEventKind::StylusDown));
  for (int i = 1; i <= 10000; ++i) {
    ASSERT_TRUE(device.WaitEvent(ev, -1));
    ASSERT_EQ(int(ev.kind), int(DeviceEventKind::StylusMove));
  }
  EXPECT_EQ(ev.x, 200);
  EXPECT_EQ(ev.y, 100);
  ASSERT_TRUE(device.WaitEvent(ev, -1));
  EXPECT_EQ(int(ev.kind), int(DeviceEventKind::StylusUp));
  ASSERT_TRUE(device.WaitEvent(ev, -1));
  EXPECT_EQ(int(ev.kind), int(DeviceEventKind::StylusDown)) << "the next line's drag";
  EXPECT_FALSE(device.ScriptFinished());
}

// A shot that cannot be written is noted with its line and the script goes on.
TEST(HeadlessDevice, FailedShotsKeepTheirLine) {
  HeadlessDevice device;
  device.SetScriptText("shot /nonexistent-folder/a.png\ntap 1 1\n\nshot /dev/null\n");
  DeviceEvent ev;
  EXPECT_FALSE(device.WaitEvent(ev, -1));
  EXPECT_TRUE(device.WaitEvent(ev, -1));
  EXPECT_TRUE(device.WaitEvent(ev, -1));
  EXPECT_FALSE(device.WaitEvent(ev, -1));
  EXPECT_TRUE(device.ScriptFinished());
  ASSERT_EQ(device.ShotErrors().size(), 2u);
  EXPECT_EQ(device.ShotErrors()[0].line, 1);
  EXPECT_EQ(device.ShotErrors()[1].line, 4);
  EXPECT_EQ(device.ShotErrors()[1].file, "/dev/null") << "a device is not a picture file";
}

}  // namespace
}  // namespace handheld::headless
