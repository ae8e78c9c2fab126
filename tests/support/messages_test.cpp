// The comparison of message sequences that the window-system tests rely on.
#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/messages.h"

namespace {

using testsupport::ExpectMessages;
using testsupport::Optional;
using testsupport::Rec;

// What a recorder logs: every message with its parameters.
Rec Seen(const char* window, UINT message, WPARAM wParam = 0, LPARAM lParam = 0) {
  // The flag is set to true as RecordingProc sets it, though the comparison reads only the
  // expected message's flag.
  return {window, message, wParam, lParam, true};
}

// A notification as a recorder with a describe hook logs it.
Rec Noted(const char* window, const char* detail) { return {window, WM_NOTIFY, 0, 0, false, false, detail}; }

TEST(ExpectMessages, MatchesInOrderWithOptionalMessagesAllowedToBeMissing) {
  struct Case {
    const char* name;
    std::vector<Rec> expected;
    std::vector<Rec> actual;
    // True when ExpectMessages should raise no failure at all.
    bool same;
  };
  // In "optional does not excuse an extra", the optional WM_PAINT pairs with nothing and does not
  // use up WM_CLOSE, which is then left over and fails the comparison.
  const Case cases[] = {
      {"equal", {{"a", WM_CREATE}, {"a", WM_PAINT}}, {Seen("a", WM_CREATE), Seen("a", WM_PAINT)}, true},
      {"parameters ignored unless asked for", {{"a", WM_TIMER}}, {Seen("a", WM_TIMER, 7)}, true},
      {"parameters compared when asked for", {{"a", WM_TIMER, 8, 0, true}}, {Seen("a", WM_TIMER, 7)}, false},
      {"other window", {{"a", WM_PAINT}}, {Seen("b", WM_PAINT)}, false},
      {"other order", {{"a", WM_CREATE}, {"a", WM_PAINT}}, {Seen("a", WM_PAINT), Seen("a", WM_CREATE)}, false},
      {"one missing", {{"a", WM_CREATE}, {"a", WM_PAINT}}, {Seen("a", WM_CREATE)}, false},
      {"one extra", {{"a", WM_CREATE}}, {Seen("a", WM_CREATE), Seen("a", WM_PAINT)}, false},
      {"optional present",
       {{"a", WM_CREATE}, Optional({"a", WM_ERASEBKGND}), {"a", WM_PAINT}},
       {Seen("a", WM_CREATE), Seen("a", WM_ERASEBKGND), Seen("a", WM_PAINT)},
       true},
      {"optional missing",
       {{"a", WM_CREATE}, Optional({"a", WM_ERASEBKGND}), {"a", WM_PAINT}},
       {Seen("a", WM_CREATE), Seen("a", WM_PAINT)},
       true},
      {"optional last and missing", {{"a", WM_CREATE}, Optional({"a", WM_PAINT})}, {Seen("a", WM_CREATE)}, true},
      {"optional does not excuse an extra", {Optional({"a", WM_PAINT})}, {Seen("a", WM_CLOSE)}, false},
      {"detail compared when given", {Noted("a", "expanding")}, {Noted("a", "expanding")}, true},
      {"other detail", {Noted("a", "expanding")}, {Noted("a", "expanded")}, false},
      {"detail left out", {{"a", WM_NOTIFY}}, {Noted("a", "expanded")}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    ::testing::TestPartResultArray failures;
    {
      ::testing::ScopedFakeTestPartResultReporter reporter(
          ::testing::ScopedFakeTestPartResultReporter::INTERCEPT_ONLY_CURRENT_THREAD, &failures);
      // The failure that a differing pair raises lands in `failures` instead of failing this test.
      ExpectMessages(c.expected, c.actual);
    }
    // Checked after the inner block has ended, because while the reporter lives it would swallow a
    // failure of this line too.
    EXPECT_EQ(failures.size() == 0, c.same);
  }
}

// WM_CREATE matches, the optional WM_ERASEBKGND is skipped without using up WM_CLOSE, and WM_PAINT
// is then paired with WM_CLOSE.
TEST(ExpectMessages, TheDumpShowsBothSidesAndMarksTheDifference) {
  // The missing optional message stands alone; the differing pair is marked.
  std::string row = "board WM_PAINT";
  // The width of the dump's left column, which must change together with the one in
  // ExpectMessages. "board WM_PAINT" has 14 characters, so 27 spaces follow it.
  row.resize(41, ' ');
  row += " ! board WM_CLOSE";
  // Passes only if the statement raises exactly one non-fatal failure whose text contains the row.
  EXPECT_NONFATAL_FAILURE(
      ExpectMessages({{"board", WM_CREATE}, Optional({"board", WM_ERASEBKGND}), {"board", WM_PAINT}},
                     {Seen("board", WM_CREATE), Seen("board", WM_CLOSE)}),
      row);
}

}  // namespace
