// What a move shows and plays: the move-count text and the click.
#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "board/ecran.h"
#include "handheld/testing.h"

namespace {

// The string is built from the buffer up to its first zero, so this relies on FormatMoveCount
// terminating what it writes.
std::u16string MoveText(int32_t count) {
  WCHAR text[kMoveTextLength];
  FormatMoveCount(count, text);
  return text;
}

TEST(MoveCount, HasNoSingularAndFitsAnyCount) {
  EXPECT_EQ(MoveText(0), u"0 moves");
  EXPECT_EQ(MoveText(1), u"1 moves");
  EXPECT_EQ(MoveText(42), u"42 moves");
  EXPECT_EQ(MoveText(INT_MAX), u"2147483647 moves");
  // The longest text an int32_t can give: 11 characters of number and 6 of " moves", so 17 and a
  // terminator must fit in kMoveTextLength.
  EXPECT_EQ(MoveText(INT_MIN), u"-2147483648 moves");
}

TEST(GameSound, OnlyTheClickExists) {
  handheld::testing::ClearSoundRequests();
  PlayGameSound(0);
  PlayGameSound(2);
  EXPECT_TRUE(handheld::testing::SoundRequests().empty());
  PlayGameSound(1);
  const auto requests = handheld::testing::SoundRequests();
  // Fatal, because requests[0] must not be read from an empty list.
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].resourceId, kClickSound);
  EXPECT_EQ(requests[0].flags, static_cast<uint32_t>(SND_RESOURCE | SND_NOWAIT));
}

}  // namespace
