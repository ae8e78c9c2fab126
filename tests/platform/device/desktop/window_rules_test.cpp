// The desktop window's own rules: the zoom lowered to fit the display, the keys it keeps for
// itself, full screen, and where F12 saves the screen; and when its sound device is open.
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "device/desktop/audio_rules.h"
#include "device/desktop/window_rules.h"

namespace {

using namespace handheld::desktop;

TEST(DesktopWindowRules, AZoomThatDoesNotFitTheUsableAreaIsLoweredToTheLargestThatDoes) {
  struct Case {
    int zoom, width, height, expected;
  };
  const std::vector<Case> cases = {
      {3, 1920, 1050, 3},                     // 720 x 960 fits: an explicit zoom that fits is kept
      {4, 1920, 1050, 3},                     // 1280 > 1050
      {16, 1920, 1050, 3}, {2, 480, 640, 2},  // the exact edge in both directions
      {2, 479, 640, 1},                       // one pixel short in width
      {2, 480, 639, 1},                       // ... or in height
      {5, 200, 300, 1},                       // smaller than the screen itself: zoom 1 is the window's minimum
      {6, 0, 0, 6},                           // the usable area is not known
      {6, -1, 900, 6},
  };
  for (const Case& c : cases)
    EXPECT_EQ(FitZoom(c.zoom, c.width, c.height), c.expected) << c.zoom << " in " << c.width << " x " << c.height;
}

TEST(DesktopWindowRules, TheWindowKeepsItsFourKeysAndNothingElse) {
  struct Case {
    HostKey key;
    bool ctrl, shift, alt;
    KeyAction expected;
  };
  const std::vector<Case> cases = {
      {HostKey::F11, false, false, false, KeyAction::ToggleFullScreen},
      {HostKey::Q, true, false, false, KeyAction::Close},
      {HostKey::M, true, false, false, KeyAction::ToggleSound},
      {HostKey::F12, false, false, false, KeyAction::SaveScreen},
      // The same keys with other modifiers, and the letters alone, are nobody's.
      {HostKey::Q, false, false, false, KeyAction::None},
      {HostKey::M, false, false, false, KeyAction::None},
      {HostKey::Q, true, true, false, KeyAction::None},
      {HostKey::Q, true, false, true, KeyAction::None},
      {HostKey::F11, true, false, false, KeyAction::None},
      {HostKey::F12, false, true, false, KeyAction::None},
      {HostKey::F11, false, false, true, KeyAction::None},
      {HostKey::Other, false, false, false, KeyAction::None},
      {HostKey::Other, true, false, false, KeyAction::None},
  };
  for (const Case& c : cases)
    EXPECT_EQ(KeyActionFor(c.key, c.ctrl, c.shift, c.alt), c.expected)
        << "key " << int(c.key) << " ctrl " << c.ctrl << " shift " << c.shift << " alt " << c.alt;
}

// Full screen counts only where the window's real size covers the display: F11 leaves it
// then, and otherwise asks for it, withdrawing first a request that was not granted.
TEST(DesktopWindowRules, F11LeavesFullScreenOnlyWhereTheWindowCoversTheDisplay) {
  struct Case {
    bool asked;
    int width, height, displayWidth, displayHeight;
    FullScreenStep expected;
  };
  const std::vector<Case> cases = {
      {false, 480, 640, 800, 700, FullScreenStep::Enter},
      {true, 800, 700, 800, 700, FullScreenStep::Leave},     // granted
      {true, 480, 640, 800, 700, FullScreenStep::AskAgain},  // no window manager: not granted
      {true, 800, 699, 800, 700, FullScreenStep::AskAgain},  // one row short
      {true, 1920, 1080, 800, 700, FullScreenStep::Leave},   // larger than the display covers it too
      {false, 800, 700, 800, 700, FullScreenStep::Enter},    // the size alone is not full screen
      {true, 800, 700, 0, 0, FullScreenStep::AskAgain},      // the display's size is not known
  };
  for (const Case& c : cases)
    EXPECT_EQ(FullScreenStepFor(c.asked, CoversDisplay(c.width, c.height, c.displayWidth, c.displayHeight)), c.expected)
        << "asked " << c.asked << ", " << c.width << " x " << c.height << " on " << c.displayWidth << " x "
        << c.displayHeight;
}

TEST(DesktopWindowRules, TheDeviceDrawsNoMoreOfTheSurfaceThanTheWindowHas) {
  int width = 0, height = 0;
  DrawnSize(800, 700, 480, 640, width, height);  // a full-screen surface behind a window that kept its size
  EXPECT_EQ(width, 480);
  EXPECT_EQ(height, 640);
  DrawnSize(480, 640, 800, 700, width, height);  // the window grew before SDL's surface did
  EXPECT_EQ(width, 480);
  EXPECT_EQ(height, 640);
  DrawnSize(600, 660, 0, 0, width, height);  // not an X window: the surface's size
  EXPECT_EQ(width, 600);
  EXPECT_EQ(height, 660);
}

TEST(DesktopWindowRules, SavedScreensGoToThePicturesFolderElseHome) {
  struct Case {
    const char* variable;
    const char* userDirs;
    const char* home;
    const char* expected;
  };
  const std::vector<Case> cases = {
      {"/srv/shots", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/a", "/srv/shots"},  // the variable first
      {"", "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "/home/a", "/home/a/Bilder"},
      {"", "XDG_PICTURES_DIR=\"/data/pictures\"", "/home/a", "/data/pictures"},  // absolute, no newline at the end
      {"", "# XDG_PICTURES_DIR=\"$HOME/Old\"\n", "/home/a", "/home/a"},          // a comment is not a setting
      {"", "XDG_PICTURES_DIR=\"relative/dir\"\n", "/home/a", "/home/a"},         // neither form: ignored
      {"", "XDG_PICTURES_DIR=\"$HOME/Bilder\n", "/home/a", "/home/a"},           // unterminated
      {"", "", "/home/a", "/home/a"},
      {"", "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n", "", "."},  // no home to put it in
      {"", "", "", "."},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PicturesFolderFrom(c.variable, c.userDirs, c.home), c.expected)
        << "variable '" << c.variable << "', user-dirs '" << c.userDirs << "', home '" << c.home << "'";
}

TEST(DesktopWindowRules, ASavedScreenIsNamedByItsLocalTimeWithLeadingZeros) {
  std::tm t{};
  t.tm_year = 2027 - 1900;
  t.tm_mon = 0;  // January
  t.tm_mday = 5;
  t.tm_hour = 7;
  t.tm_min = 3;
  t.tm_sec = 9;
  EXPECT_EQ(ScreenFileName(t), "tessarine-20270105-070309.png");
  t.tm_mon = 11;
  t.tm_mday = 31;
  t.tm_hour = 23;
  t.tm_min = 59;
  t.tm_sec = 60;  // a leap second
  EXPECT_EQ(ScreenFileName(t), "tessarine-20271231-235960.png");
}

// The sound device closes 2 s after the last of its opening, the end of the last sound and
// the stylus going up, never while the stylus is down or a sound waits, and at once when
// the sound is off.
TEST(DesktopAudioRules, TheDeviceClosesWhenIdleWithTheStylusUp) {
  struct Case {
    const char* what;
    AudioState state;
    bool soundOff, penDown, playing;
    uint32_t lastActiveMs, nowMs;
    int expected;
  };
  const Case cases[] = {
      {"just opened", AudioState::Open, false, false, false, 1000, 1000, 2000},
      {"idle for 1.5 s", AudioState::Open, false, false, false, 1000, 2500, 500},
      {"idle for 2 s", AudioState::Open, false, false, false, 1000, 3000, 0},
      {"idle for longer", AudioState::Open, false, false, false, 1000, 90000, 0},
      {"a sound that ends later", AudioState::Open, false, false, false, 5000, 4000, 3000},
      {"the stylus down", AudioState::Open, false, true, false, 1000, 90000, -1},
      {"a sound kept to play", AudioState::Open, false, false, true, 1000, 90000, -1},
      {"the sound off", AudioState::Open, true, true, true, 1000, 1000, 0},
      {"across the clock's wrap", AudioState::Open, false, false, false, 0xFFFFFF00u, 0x100u, 1488},
      {"closed", AudioState::Closed, false, false, false, 1000, 90000, -1},
      {"opening", AudioState::Opening, false, false, false, 1000, 90000, -1},
      {"failed", AudioState::Failed, false, false, false, 1000, 90000, -1},
  };
  for (const Case& c : cases) {
    AudioActivity a;
    a.state = c.state;
    a.soundOff = c.soundOff;
    a.penDown = c.penDown;
    a.playing = c.playing;
    a.lastActiveMs = c.lastActiveMs;
    EXPECT_EQ(MsUntilAudioCloses(a, c.nowMs), c.expected) << c.what;
  }
}

// A press opens a closed device while the sound is on, and one that found no device only
// 30 s after that.
TEST(DesktopAudioRules, APressOpensTheDeviceUnlessItIsOpenOrFailedLately) {
  struct Case {
    AudioState state;
    bool soundOff;
    uint32_t nowMs, failedAtMs;
    bool expected;
  };
  const Case cases[] = {
      {AudioState::Closed, false, 5000, 0, true},      {AudioState::Closed, true, 5000, 0, false},
      {AudioState::Open, false, 5000, 0, false},       {AudioState::Opening, false, 5000, 0, false},
      {AudioState::Failed, false, 30999, 1000, false}, {AudioState::Failed, false, 31000, 1000, true},
      {AudioState::Failed, true, 90000, 1000, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(PressOpensAudio(c.state, c.soundOff, c.nowMs, c.failedAtMs), c.expected)
        << int(c.state) << (c.soundOff ? " muted" : "") << " at " << c.nowMs << ", failed at " << c.failedAtMs;
}

}  // namespace
