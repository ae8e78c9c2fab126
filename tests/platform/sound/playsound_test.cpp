// PlaySoundW over a fake device: synchronous play, SND_NOWAIT while the device is busy, no
// sound device at all, and the request log.
#include <gtest/gtest.h>

#include <vector>

#include "device/device.h"
#include "handheld/handheld.h"
#include "handheld/program.h"
#include "handheld/testing.h"
#include "wave_builder.h"

namespace {

using handheld::DeviceEvent;
using handheld::WaveSound;

// A device whose sound is a clock: a waited-for sound advances it by the sound's length, and
// the sound keeps the device busy until then.
class FakeSoundDevice : public handheld::Device {
 public:
  // One request as PlaySoundW passed it on. The two flags are kept apart because SND_NOWAIT and
  // SND_ASYNC are independent: a click with neither SND_ASYNC nor a busy device is both waited for
  // and unwilling to wait.
  struct Call {
    WaveSound wave;
    bool wait;
    bool noWait;
  };

  // Cleared by a test to make PlaySound refuse each sound, though the request is still recorded in
  // calls.
  bool hasAudio = true;
  uint32_t nowMs = 1000;
  // The tick at which the current sound ends. The device counts as busy while nowMs is below it,
  // so 0 means free from the start.
  uint32_t busyUntilMs = 0;
  int stops = 0;
  std::vector<Call> calls;

  // Reports no event, as these tests run no message loop.
  bool WaitEvent(DeviceEvent&, int) override { return false; }
  uint32_t TickCountMs() override { return nowMs; }
  void SleepMs(uint32_t ms) override { nowMs += ms; }
  // Pulling the end of the sound back to the present frees the device without moving the clock.
  void StopSound() override {
    ++stops;
    busyUntilMs = nowMs;
  }
  // The request is recorded before any check, so calls also holds the refused ones. A busy device
  // refuses a noWait sound and leaves the clock alone; otherwise the clock first jumps to the end
  // of the current sound. With a click running from 1000 to 1086, a second one without noWait
  // would start at 1086 and end at 1172.
  bool PlaySound(const WaveSound& wave, bool wait, bool noWait) override {
    calls.push_back({wave, wait, noWait});
    if (!hasAudio) return false;
    const bool busy = nowMs < busyUntilMs;
    if (busy && noWait) return false;
    if (busy) nowMs = busyUntilMs;
    // Adding 0.5 before the cut rounds to the nearest millisecond: 85.82 becomes 86.32, then 86.
    busyUntilMs = nowMs + uint32_t(wave.DurationMs() + 0.5);
    if (wait) nowMs = busyUntilMs;
    return true;
  }
};

class PlaySoundTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // 1888 frames of two bytes make 3776 sample bytes, which follow 44 bytes of headers.
    click_ = soundtest::WaveBuilder().Format(1, 22000, 16).Frames(1888).Build();
    broken_ = click_;
    // Only 16 sample bytes remain after the 44 bytes of headers, while the data chunk still claims
    // 3776.
    broken_.resize(60);  // cut inside the samples
    // The entries hold raw pointers into click_ and broken_, so both vectors must have their final
    // contents first. Resizing either one later could leave an entry pointing at freed memory.
    entries_ = {
        {u"WAVE", 0, nullptr, 105, click_.data(), uint32_t(click_.size())},
        {u"wave", 0, u"CLICK", 0, click_.data(), uint32_t(click_.size())},
        {u"WAVE", 0, nullptr, 106, broken_.data(), uint32_t(broken_.size())},
        // The right number under the wrong type is not a sound.
        {u"IMAGE", 0, nullptr, 107, click_.data(), uint32_t(click_.size())},
    };
    module_ = handheld::RegisterModule({entries_.data(), entries_.size()}, u"\\Program Files\\soundtest.exe");
    ASSERT_NE(module_, nullptr);
    handheld::SetCurrentDevice(&device_);
    // The request log is shared between tests, so it is emptied here for the indexes in a test to
    // start at its own first request.
    handheld::testing::ClearSoundRequests();
  }
  void TearDown() override {
    // The device is a member of the fixture and must be detached before the fixture is destroyed.
    handheld::SetCurrentDevice(nullptr);
    handheld::UnregisterModule(module_);
  }

  std::vector<uint8_t> click_, broken_;
  std::vector<handheld::ResourceEntry> entries_;
  HINSTANCE module_ = nullptr;
  FakeSoundDevice device_;
};

constexpr double kClickMs = 1888 * 1000.0 / 22000;  // about 86 ms

TEST_F(PlaySoundTest, SynchronousPlayReturnsWhenTheSoundHasFinished) {
  EXPECT_TRUE(PlaySoundW(MAKEINTRESOURCEW(105), module_, SND_RESOURCE | SND_NOWAIT));
  ASSERT_EQ(device_.calls.size(), 1u);
  const FakeSoundDevice::Call& call = device_.calls[0];
  EXPECT_TRUE(call.wait);
  EXPECT_TRUE(call.noWait);
  EXPECT_EQ(call.wave.channels, 1);
  EXPECT_EQ(call.wave.sampleRate, 22000);
  EXPECT_EQ(call.wave.bitsPerSample, 16);
  EXPECT_EQ(call.wave.bytes, 1888u * 2);
  EXPECT_NEAR(call.wave.DurationMs(), kClickMs, 0.01);
  // The clock moves by the rounded length of the sound, 86 ms, not by the exact 85.82.
  EXPECT_EQ(device_.nowMs, 1000u + 86);

  // The device is free again, so a second click plays too.
  EXPECT_TRUE(PlaySoundW(MAKEINTRESOURCEW(105), module_, SND_RESOURCE | SND_NOWAIT));
  // The second click starts at 1086, exactly when the first ends. Busy means strictly before the
  // end, so it is accepted and finishes at 1172.
  EXPECT_EQ(device_.nowMs, 1000u + 2 * 86);
}

// The asynchronous click sets the busy time to 1086 but leaves the clock at 1000, so the next
// request meets a busy device.
TEST_F(PlaySoundTest, NoWaitWhileBusyPlaysNothing) {
  ASSERT_TRUE(PlaySoundW(MAKEINTRESOURCEW(105), module_, SND_RESOURCE | SND_ASYNC));
  EXPECT_FALSE(device_.calls.back().wait);
  EXPECT_EQ(device_.nowMs, 1000u);  // asynchronous: returned at once

  EXPECT_FALSE(PlaySoundW(MAKEINTRESOURCEW(105), module_, SND_RESOURCE | SND_NOWAIT));
  EXPECT_EQ(device_.nowMs, 1000u);  // and did not wait for the first sound

  // A null sound stops the one playing, after which the click plays again.
  EXPECT_TRUE(PlaySoundW(nullptr, nullptr, 0));
  EXPECT_EQ(device_.stops, 1);
  // StopSound moved the end of the sound from 1086 back to 1000, so SND_NOWAIT finds the device
  // free.
  EXPECT_TRUE(PlaySoundW(MAKEINTRESOURCEW(105), module_, SND_RESOURCE | SND_NOWAIT));
}

TEST_F(PlaySoundTest, WithoutASoundDeviceFailsAtOnceAndSilently) {
  device_.hasAudio = false;
  ::testing::internal::CaptureStderr();
  ::testing::internal::CaptureStdout();
  EXPECT_FALSE(PlaySoundW(MAKEINTRESOURCEW(105), module_, SND_RESOURCE | SND_NOWAIT));
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(device_.nowMs, 1000u);
  // The failure must leave no trace in the debug output either.
  EXPECT_EQ(handheld::testing::DebugOutput(), u"");
}

TEST_F(PlaySoundTest, WhatIsNotAPlayableWaveResourceFails) {
  struct Case {
    const char* name;
    LPCWSTR sound;
    DWORD flags;
  } cases[] = {
      {"no such number", MAKEINTRESOURCEW(999), SND_RESOURCE},
      {"a resource of another type", MAKEINTRESOURCEW(107), SND_RESOURCE},
      {"a truncated wave", MAKEINTRESOURCEW(106), SND_RESOURCE},
      {"a file name", u"\\Windows\\click.wav", SND_FILENAME},
      {"an alias", u"SystemDefault", SND_ALIAS},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_FALSE(PlaySoundW(c.sound, module_, c.flags));
  }
  // These requests fail before they reach the device. The fake records even what it refuses, so an
  // empty list proves it was not asked.
  EXPECT_TRUE(device_.calls.empty());
}

// The entry is stored with type "wave" and name "CLICK", so both the type and the name have to
// match without regard to case. The first request is synchronous, which leaves the device free for
// the second.
TEST_F(PlaySoundTest, FindsAResourceByNameWhateverItsCase) {
  EXPECT_TRUE(PlaySoundW(u"click", module_, SND_RESOURCE));
  EXPECT_TRUE(PlaySoundW(u"Click", module_, SND_RESOURCE | SND_ASYNC));
  EXPECT_EQ(device_.calls.size(), 2u);
}

TEST_F(PlaySoundTest, PlaysAWaveImageInMemory) {
  EXPECT_TRUE(PlaySoundW(reinterpret_cast<LPCWSTR>(click_.data()), nullptr, SND_MEMORY));
  ASSERT_EQ(device_.calls.size(), 1u);
  // The samples start after 12 bytes of RIFF header, 8 + 16 of format chunk and 8 of data header,
  // 44 in all. The equal pointers show that the device gets the caller's own memory, not a copy.
  EXPECT_EQ(device_.calls[0].wave.data, click_.data() + 44);
}

// The first click ends at 1086 and the added 500 gives 1586. The asynchronous click then keeps the
// device busy until 1672 without moving the clock, so the remaining requests all carry the tick
// 1586.
TEST_F(PlaySoundTest, LogsEveryRequestWithTheDeviceTime) {
  PlaySoundW(MAKEINTRESOURCEW(105), module_, SND_RESOURCE | SND_NOWAIT);  // 1000, plays
  device_.nowMs += 500;
  PlaySoundW(MAKEINTRESOURCEW(105), module_, SND_RESOURCE | SND_ASYNC);   // 1586, plays
  PlaySoundW(MAKEINTRESOURCEW(105), module_, SND_RESOURCE | SND_NOWAIT);  // 1586, busy
  PlaySoundW(u"CLICK", module_, SND_RESOURCE | SND_ASYNC | SND_NOWAIT);   // 1586, busy
  PlaySoundW(MAKEINTRESOURCEW(999), module_, SND_RESOURCE);               // 1586, missing

  struct Expected {
    // A request by number has an empty name, and a request by name has the number 0.
    uint16_t id;
    std::u16string name;
    uint32_t flags;
    uint32_t tickMs;
    bool played;
  } expected[] = {
      {105, u"", SND_RESOURCE | SND_NOWAIT, 1000, true},
      {105, u"", SND_RESOURCE | SND_ASYNC, 1586, true},
      {105, u"", SND_RESOURCE | SND_NOWAIT, 1586, false},
      {0, u"CLICK", SND_RESOURCE | SND_ASYNC | SND_NOWAIT, 1586, false},
      {999, u"", SND_RESOURCE, 1586, false},
  };
  const auto log = handheld::testing::SoundRequests();
  // This stops the test on a wrong count, as the loop below uses the log's size to index expected.
  ASSERT_EQ(log.size(), std::size(expected));
  for (size_t i = 0; i < log.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(log[i].resourceId, expected[i].id);
    EXPECT_TRUE(log[i].resourceName == expected[i].name);
    EXPECT_EQ(log[i].flags, expected[i].flags);
    EXPECT_EQ(log[i].tickMs, expected[i].tickMs);
    EXPECT_EQ(log[i].played, expected[i].played);
  }
  handheld::testing::ClearSoundRequests();
  EXPECT_TRUE(handheld::testing::SoundRequests().empty());
}

// The same through the stand-in device that plain unit tests run on: its clock is the
// device time that the program sees through GetTickCount.
TEST(PlaySoundOnTheStandIn, SynchronousPlayAdvancesTheDeviceClock) {
  std::vector<uint8_t> click = soundtest::WaveBuilder().Format(1, 22000, 16).Frames(1888).Build();
  const handheld::ResourceEntry entries[] = {{u"WAVE", 0, nullptr, 105, click.data(), uint32_t(click.size())}};
  HINSTANCE module = handheld::RegisterModule({entries, 1}, u"\\standin.exe");
  handheld::testing::SetTickCount(5000);
  handheld::testing::ClearSoundRequests();

  EXPECT_TRUE(PlaySoundW(MAKEINTRESOURCEW(105), module, SND_RESOURCE | SND_NOWAIT));
  // 5000 plus the 86 ms of the click.
  EXPECT_EQ(GetTickCount(), 5086u);
  EXPECT_TRUE(PlaySoundW(MAKEINTRESOURCEW(105), module, SND_RESOURCE | SND_ASYNC));
  EXPECT_EQ(GetTickCount(), 5086u);
  EXPECT_FALSE(PlaySoundW(MAKEINTRESOURCEW(105), module, SND_RESOURCE | SND_NOWAIT));
  // The asynchronous click runs from 5086 to 5172. A request at 5086 is refused, while 100 ms
  // later, at 5186, the device is free.
  handheld::testing::AdvanceTickCount(100);
  EXPECT_TRUE(PlaySoundW(MAKEINTRESOURCEW(105), module, SND_RESOURCE | SND_NOWAIT));

  const auto log = handheld::testing::SoundRequests();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].tickMs, 5000u);
  // A request is logged with the tick at which it was made, so the last one shows 5186 and not the
  // time its sound ended.
  EXPECT_EQ(log[3].tickMs, 5186u);
  handheld::UnregisterModule(module);
}

}  // namespace
