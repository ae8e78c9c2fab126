// The window-system tests' fixture: each test runs on its own headless device with a clean
// window system and a message recorder (see tests/support/messages.h).
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "device/headless/headless_device.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "support/messages.h"
#include "user/wm.h"

namespace handheld::usertest {

using testsupport::ExpectMessages;
using testsupport::MakeWindow;
using testsupport::MessageName;
using testsupport::Narrow;
using testsupport::Optional;
using testsupport::Rec;
using testsupport::Recorder;
using testsupport::RecordingClass;
using testsupport::RecordingProc;

// Paints every window that has an update region, topmost first, as the queue would.
void PaintAll();

// An 18-byte dialog header followed by zeros: the template the game builds.
std::vector<uint8_t> DialogTemplate(DWORD style, short x, short y, short cx, short cy);

class UserTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Sets the device's script: actions taken one at a time whenever a loop waits.
  void Script(const HeadlessScript& script) { device.SetScript(script.Actions()); }
  headless::HeadlessDevice device;
  Recorder recorder;
};

}  // namespace handheld::usertest
