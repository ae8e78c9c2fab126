// The script's text form: a table of good lines and of bad ones.
#include <gtest/gtest.h>

#include "device/headless/headless_device.h"
#include "handheld/headless.h"

namespace handheld {
namespace {

// Hands script texts to ParseScript, CheckScript and QuoteText and compares what comes back with
// the words a table expects. For good scripts, Describe writes each parsed action out again as a
// line, so a case compares text with text and a value the parser filled in by itself shows up. For
// refused scripts the whole message is compared, line number and quoted word included. CheckScript
// gives a verdict and a message but no actions, which suits the long texts at the size limits.
std::string Describe(const ScriptAction& a) {
  switch (a.kind) {
    case ScriptActionKind::Press:
      return "press " + std::to_string(a.x) + " " + std::to_string(a.y);
    case ScriptActionKind::Move:
      return "move " + std::to_string(a.x) + " " + std::to_string(a.y);
    case ScriptActionKind::Release:
      return "release " + std::to_string(a.x) + " " + std::to_string(a.y);
    case ScriptActionKind::Tap:
      return "tap " + std::to_string(a.x) + " " + std::to_string(a.y);
    // The steps are written even where the script left them out: "drag 10 20 130 20" comes back
    // with a 10 at its end, the parser's default.
    case ScriptActionKind::Drag:
      return "drag " + std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.x2) + " " +
             std::to_string(a.y2) + " " + std::to_string(a.steps);
    case ScriptActionKind::Wheel:
      return "wheel " + std::to_string(a.x) + " " + std::to_string(a.y) + " " + std::to_string(a.notches) +
             (a.horizontal ? " shift" : "");
    case ScriptActionKind::Wait:
      return "wait " + std::to_string(a.ms);
    case ScriptActionKind::Shot:
      return "shot " + a.file;
    case ScriptActionKind::Close:
      return "close";
    case ScriptActionKind::Call:
      return "call";
  }
  // Reached only by a kind that has no case above. No expected line reads "?", so such an action
  // fails the comparison.
  return "?";
}

TEST(ScriptParser, GoodLines) {
  struct Case {
    const char* text;
    std::vector<std::string> actions;
  } cases[] = {
      {"tap 10 20", {"tap 10 20"}},
      {"  press 0 0\n\tmove 239 319\r\nrelease 5 6", {"press 0 0", "move 239 319", "release 5 6"}},
      {"drag 10 20 130 20", {"drag 10 20 130 20 10"}},
      {"drag 10 20 130 20 3", {"drag 10 20 130 20 3"}},
      {"wheel 120 100 2\nwheel 0 319 -1000 shift", {"wheel 120 100 2", "wheel 0 319 -1000 shift"}},
      {"wait 0\nwait 250", {"wait 0", "wait 250"}},
      {"shot out/first.png", {"shot out/first.png"}},
      {"close", {"close"}},
      {"# a comment\n\n   \ntap 1 2 # and another", {"tap 1 2"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ScriptAction> actions;
    std::string error;
    // A refused text leaves the whole test here, with the parser's message, since the actions
    // compared below would mean nothing.
    ASSERT_TRUE(ParseScript(c.text, actions, error)) << error;
    std::vector<std::string> got;
    for (const ScriptAction& a : actions) got.push_back(Describe(a));
    EXPECT_EQ(got, c.actions);
  }
}

TEST(ScriptParser, LinesAreNumberedForTheActions) {
  std::vector<ScriptAction> actions;
  std::string error;
  ASSERT_TRUE(ParseScript("# start\ntap 1 1\n\nclose\n", actions, error));
  ASSERT_EQ(actions.size(), 2u);
  EXPECT_EQ(actions[0].line, 2);
  EXPECT_EQ(actions[1].line, 4);
}

// The bounds are tried just past their ends: 240 and 320 are refused here, while the good lines
// hold 239 and 319. Action names are matched with their case, so "Tap" is unknown.
TEST(ScriptParser, BadLinesNameTheLineAndWhatIsWrong) {
  struct Case {
    const char* text;
    const char* error;
  } cases[] = {
      {"jump 1 2", "line 1: unknown action 'jump'"},
      {"tap 1 1\nTap 1 1", "line 2: unknown action 'Tap'"},
      {"tap 10", "line 1: too few values for 'tap' (X Y)"},
      {"tap 1 2 3", "line 1: too many values for 'tap' (X Y)"},
      {"tap x 2", "line 1: bad x 'x' for 'tap' (0 to 239)"},
      {"press 240 0", "line 1: bad x '240' for 'press' (0 to 239)"},
      {"move 0 320", "line 1: bad y '320' for 'move' (0 to 319)"},
      {"release -1 5", "line 1: bad x '-1' for 'release' (0 to 239)"},
      {"tap 1.5 2", "line 1: bad x '1.5' for 'tap' (0 to 239)"},
      {"drag 1 2 3", "line 1: too few values for 'drag' (X1 Y1 X2 Y2 [STEPS])"},
      {"drag 1 2 3 4 0", "line 1: bad number of steps '0' for 'drag' (1 to 10000)"},
      {"\n\nwait soon", "line 3: bad time 'soon' for 'wait' (milliseconds, 0 to 86400000)"},
      {"wait 99999999999999999999", "line 1: bad time '99999999999999999999' for 'wait' (milliseconds, 0 to 86400000)"},
      {"wheel 1 2", "line 1: too few values for 'wheel' (X Y N [shift])"},
      {"wheel 1 2 0", "line 1: bad number of notches '0' for 'wheel' (1 to 1000, negative up)"},
      {"wheel 1 2 1001", "line 1: bad number of notches '1001' for 'wheel' (1 to 1000, negative up)"},
      {"wheel 1 2 -1 ctrl", "line 1: bad word 'ctrl' for 'wheel' (only 'shift' may follow N)"},
      {"wheel 1 400 1", "line 1: bad y '400' for 'wheel' (0 to 319)"},
      {"wheel 1 2 m\x01", "line 1: bad number of notches 'm\\x01' for 'wheel' (1 to 1000, negative up)"},
      {"wheel 1 2 1 s\x1b", "line 1: bad word 's\\x1b' for 'wheel' (only 'shift' may follow N)"},
      {"shot", "line 1: too few values for 'shot' (FILE.png)"},
      {"close now", "line 1: too many values for 'close' (no values)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    std::vector<ScriptAction> actions;
    std::string error;
    EXPECT_FALSE(ParseScript(c.text, actions, error));
    EXPECT_EQ(error, c.error);
    // A refused script hands back nothing, not even the good lines before the bad one: "tap 1 1"
    // ahead of "Tap 1 1" is dropped as well.
    EXPECT_TRUE(actions.empty());
  }
}

// Whatever a script holds, a message quotes it short and printable.
TEST(ScriptParser, MessagesQuoteAtMostSixtyCharactersWithControlsAndBadBytesEscaped) {
  // Exactly the limit, so it is quoted whole; with one more character the first sixty stay and
  // "..." follows.
  const std::string sixty(60, 'a');
  std::string sixtyEscaped;
  // Each bad byte becomes four characters, so sixty of them are quoted as 240. The limit counts
  // what is read, not what is written.
  for (int i = 0; i < 60; ++i) sixtyEscaped += "\\xff";
  struct Case {
    std::string text;
    std::string quoted;
  } cases[] = {
      {"plain", "plain"},
      {sixty, sixty},
      {sixty + "b", sixty + "..."},
      {"a\tb\x01\x1b\x7f", "a\\tb\\x01\\x1b\\x7f"},
      {"\r\n", "\\r\\n"},
      // A character of several bytes counts once and is never cut.
      {std::string(59, 'a') + "\xc3\xa9\xc3\xa9", std::string(59, 'a') + "\xc3\xa9..."},
      // Bytes of no well-formed character are escaped one by one, as controls are: a stray
      // continuation byte, a lead byte cut short, an overlong form, an encoded surrogate.
      {"a\x80"
       "b",
       "a\\x80b"},
      {"\xe2\x82", "\\xe2\\x82"},
      {"\xc0\xaf", "\\xc0\\xaf"},
      {"\xed\xa0\x80", "\\xed\\xa0\\x80"},
      {"\xff\xfe\xe2\x82\xac", "\\xff\\xfe\xe2\x82\xac"},  // the euro sign after them stays
      {"\xc2\x9b"
       "2J",
       "\\xc2\\x9b2J"},  // C1's CSI, which terminals obey
      // Each bad byte is one of the sixty.
      {std::string(60, '\xff'), sixtyEscaped},
      {std::string(61, '\xff'), sixtyEscaped + "..."},
      // A character of four bytes stays; one past U+10FFFF, and a sequence cut short by a
      // plain character, do not.
      {"\xf0\x9f\x8e\x88!", "\xf0\x9f\x8e\x88!"},
      {"\xf4\x90\x80\x80", "\\xf4\\x90\\x80\\x80"},
      {"\xe2\x82x", "\\xe2\\x82x"},
  };
  for (const Case& c : cases) EXPECT_EQ(headless::QuoteText(c.text), c.quoted) << c.text;

  std::vector<ScriptAction> actions;
  std::string error;
  // The second line is 4 + 4996 + 4 = 5004 bytes. Its length is complained of before its action is
  // looked at, so the message quotes none of it.
  EXPECT_FALSE(ParseScript("tap 1 1\n\x1b[2J" + std::string(5000 - 4, 'x') + " 1 1", actions, error));
  EXPECT_EQ(error, "line 2: the line is longer than 4096 bytes");
  EXPECT_FALSE(ParseScript("\x1b[2J" + std::string(100, 'x'), actions, error));
  // The escape character counts as one of the sixty although it is written as four: with "[2J" it
  // makes 4, which leaves room for 56 of the x's.
  EXPECT_EQ(error, "line 1: unknown action '\\x1b[2J" + std::string(56, 'x') + "...'");
  EXPECT_FALSE(ParseScript("tap 1\x07 2", actions, error));
  EXPECT_EQ(error, "line 1: bad x '1\\x07' for 'tap' (0 to 239)") << "a bell is not blank";
}

TEST(ScriptParser, LongLinesAndLongScriptsAreRefusedWhereTheyGoWrong) {
  std::string error;
  // Six bytes of text and 4090 blanks make 4096, the longest line taken. The "\r\n" that follows
  // it below does not count towards the length, but one more blank does.
  const std::string longest = "wait 1" + std::string(4096 - 6, ' ');
  EXPECT_TRUE(headless::CheckScript(longest + "\r\n" + longest, error)) << error;
  EXPECT_FALSE(headless::CheckScript("tap 1 1\n" + longest + " ", error));
  EXPECT_EQ(error, "line 2: the line is longer than 4096 bytes");
  // 16 MiB of comments, then one more line: the limit falls inside its first line after.
  const std::string comment = "# " + std::string(1021, '-') + "\n";  // 1 KiB a line
  std::string text;
  for (int i = 0; i < 16 * 1024; ++i) text += comment;
  EXPECT_TRUE(headless::CheckScript(text, error)) << error;
  text += "tap 1 1\n";
  EXPECT_FALSE(headless::CheckScript(text, error));
  EXPECT_EQ(error, "line 16385: the script goes on past 16 MiB");
}

}  // namespace
}  // namespace handheld
