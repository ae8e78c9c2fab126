/*
 * Checks the wide-character runtime that programs call: formatting through wsprintfW, and copying,
 * measuring, searching, reversing and comparing strings. Formatting cases go through Format, which
 * also checks the returned count, and land in a table compared after conversion to ASCII by
 * Narrow. The buffer tests fill their memory with '#' first, so both a missing write and one too
 * many show up. The tests share no state and can run in any order.
 */
#include <gtest/gtest.h>

#include <string>

#include "handheld/handheld.h"

namespace {

std::string Narrow(const std::u16string& s) {
  std::string out;
  for (char16_t c : s) out += c < 0x80 ? char(c) : '?';
  return out;
}

template <class... Args>
std::u16string Format(const char16_t* format, Args... args) {
  // Larger than the 1024 characters wsprintfW may write, so output cut at that limit still fits.
  WCHAR buffer[1100];
  int n = wsprintfW(buffer, format, args...);
  // Reads up to the first terminator, so the size is the length of the text actually stored,
  // measured independently of the returned count.
  std::u16string s(buffer);
  EXPECT_EQ(n, int(s.size())) << "the return value counts the characters written";
  return s;
}

struct FormatCase {
  std::u16string got;
  std::u16string want;
};

TEST(Wsprintf, Conversions) {
  const FormatCase cases[] = {
      {Format(u"%d moves", 7), u"7 moves"},
      {Format(u"%d", -2147483647 - 1), u"-2147483648"},
      {Format(u"%i|%u", -5, -1), u"-5|4294967295"},
      {Format(u"%x %X %#x %#X %#x", 0xbeef, 0xbeef, 255, 255, 0), u"beef BEEF 0xff 0XFF 0"},
      {Format(u"[%5d][%-5d][%05d][%-05d]", 42, 42, 42, 42), u"[   42][42   ][00042][42   ]"},
      {Format(u"[%05d][%+d][% d][%+d]", -42, 3, 3, -3), u"[-0042][+3][ 3][-3]"},
      {Format(u"[%.3d][%8.3d][%.0d]", 7, -7, 0), u"[007][    -007][]"},
      {Format(u"[%08X]", 0xABCu), u"[00000ABC]"},
      {Format(u"[%s][%6s][%-6s][%.2s]", u"tile", u"tile", u"tile", u"tile"), u"[tile][  tile][tile  ][ti]"},
      {Format(u"%s", static_cast<const WCHAR*>(nullptr)), u"(null)"},
      {Format(u"%hs|%S", "narrow", "also"), u"narrow|also"},
      {Format(u"%c%c%3c", u'o', u'k', u'!'), u"ok  !"},
      {Format(u"100%% %d%%", 5), u"100% 5%"},
      {Format(u"[%*d][%-*d]", 4, 1, 3, 2), u"[   1][2  ]"},
      {Format(u"%I64d %I64u", -12345678901ll, 12345678901ull), u"-12345678901 12345678901"},
      {Format(u"%hd", 65537), u"1"},
      {Format(u"%s\\%s", u"\\My Documents", u"a.jpg"), u"\\My Documents\\a.jpg"},
      {Format(u"end%"), u"end%"},
      {Format(u"%q"), u"q"},
      {Format(u"\u00e9\u20ac %d", 1), u"\u00e9\u20ac 1"},
  };
  for (const FormatCase& c : cases) EXPECT_EQ(Narrow(c.got), Narrow(c.want)) << Narrow(c.want);
  EXPECT_EQ(cases[19].got, cases[19].want) << "characters beyond ASCII pass through";
}

TEST(Wsprintf, OutputIsBoundedTo1024CharactersWithTheTerminator) {
  std::u16string big(3000, u'x');
  WCHAR buffer[1100];
  for (WCHAR& c : buffer) c = u'#';
  // The full text would be 3001 characters. Only 1023 are written, at indexes 0 to 1022, with the
  // terminator at 1023, and the return value counts what was written rather than what was wanted.
  EXPECT_EQ(wsprintfW(buffer, u"%s%d", big.c_str(), 5), 1023);
  EXPECT_EQ(buffer[1022], u'x');
  EXPECT_EQ(buffer[1023], 0);
  EXPECT_EQ(buffer[1024], u'#') << "nothing written past the 1024-character limit";

  for (WCHAR& c : buffer) c = u'#';
  EXPECT_EQ(wsprintfW(buffer, u"%2000d", 1), 1023) << "a huge width is cut at the limit as well";
  EXPECT_EQ(buffer[1024], u'#');
}

TEST(WideStrings, CopyConcatenateMeasure) {
  WCHAR buffer[16];
  EXPECT_EQ(wcscpy(buffer, u"Pictures"), buffer);
  EXPECT_EQ(wcslen(buffer), 8u);
  EXPECT_EQ(lstrlenW(buffer), 8);
  EXPECT_EQ(lstrlenW(nullptr), 0);
  wcscat(buffer, u"\\a");
  EXPECT_EQ(std::u16string(buffer), u"Pictures\\a");

  for (WCHAR& c : buffer) c = u'#';
  wcsncpy(buffer, u"ab", 5);
  // The counted constructor keeps the embedded terminators. Two letters and three zeros fill the
  // five, and the sixth unit is still '#'.
  EXPECT_EQ(std::u16string(buffer, 6), std::u16string(u"ab\0\0\0#", 6)) << "pads to n with terminators";
  for (WCHAR& c : buffer) c = u'#';
  wcsncpy(buffer, u"abcdef", 3);
  EXPECT_EQ(std::u16string(buffer, 4), u"abc#") << "and does not terminate when the source is longer";
}

TEST(WideStrings, SearchFindsTheTerminatorToo) {
  const WCHAR* s = u"a.b.jpg";
  EXPECT_EQ(wcschr(s, u'.'), s + 1);
  EXPECT_EQ(wcsrchr(s, u'.'), s + 3);
  EXPECT_EQ(wcschr(s, u'z'), nullptr);
  EXPECT_EQ(wcsrchr(s, u'z'), nullptr);
  EXPECT_EQ(wcschr(s, u'\0'), s + 7);
  EXPECT_EQ(wcsrchr(s, u'\0'), s + 7);
}

TEST(WideStrings, Reverse) {
  for (auto [in, out] : {std::pair<std::u16string, std::u16string>{u"", u""},
                         {u"a", u"a"},
                         {u"ab", u"ba"},
                         {u"abc", u"cba"},
                         {u"gpj.A", u"A.jpg"}}) {
    // _wcsrev works in place, so it gets a copy and the input remains for the message.
    std::u16string s = in;
    EXPECT_EQ(_wcsrev(s.data()), s.data());
    EXPECT_EQ(s, out) << Narrow(in);
  }
}

// In the row '_' (0x5F) against 'A' (0x41) the exact sign is 1, but folding makes the letter 'a'
// (0x61) and the sign becomes -1.
struct CompareCase {
  const WCHAR* a;
  const WCHAR* b;
  int exact;   // sign of wcscmp / lstrcmpW
  int folded;  // sign of _wcsicmp / lstrcmpiW
};

// The C comparisons promise only a sign, so their results are reduced to -1, 0 or 1. The lstrcmp
// results are compared directly, which demands exactly those values.
int SignOf(int v) { return (v > 0) - (v < 0); }

TEST(WideStrings, Comparisons) {
  const CompareCase cases[] = {
      {u"abc", u"abc", 0, 0},
      {u"abc", u"abd", -1, -1},
      {u"abc", u"ab", 1, 1},
      {u"", u"a", -1, -1},
      {u"JPG", u"jpg", -1, 0},
      {u".Jpeg", u".jpeG", -1, 0},
      {u"\u00c9T\u00c9", u"\u00e9t\u00e9", -1, 0},  // Latin-1 letters fold too
      {u"\u0416", u"\u0436", -1, 0},                // and Cyrillic
      {u"_", u"A", 1, -1},                          // folding goes to lower case: '_' sorts before 'a'
      {u"\u00d7", u"\u00f7", -1, -1},               // the multiplication sign is no letter
  };
  for (const CompareCase& c : cases) {
    SCOPED_TRACE(Narrow(c.a) + " vs " + Narrow(c.b));
    EXPECT_EQ(SignOf(wcscmp(c.a, c.b)), c.exact);
    EXPECT_EQ(lstrcmpW(c.a, c.b), c.exact);
    EXPECT_EQ(SignOf(_wcsicmp(c.a, c.b)), c.folded);
    EXPECT_EQ(lstrcmpiW(c.a, c.b), c.folded);
    EXPECT_EQ(SignOf(wcscmp(c.b, c.a)), -c.exact) << "antisymmetric";
    EXPECT_EQ(lstrcmpiW(c.b, c.a), -c.folded) << "antisymmetric";
  }
}

TEST(WideStrings, BoundedComparisons) {
  EXPECT_EQ(_wcsnicmp(u".JPGX", u".jpgy", 4), 0);
  EXPECT_NE(_wcsnicmp(u".JPGX", u".jpgy", 5), 0);
  EXPECT_EQ(_wcsnicmp(u"ab", u"AB", 10), 0) << "stops at the terminator";
  // The first string ends where the second has 'C', and the terminator sorts before any letter.
  EXPECT_LT(_wcsnicmp(u"ab", u"ABC", 10), 0);
  EXPECT_EQ(_wcsnicmp(u"x", u"y", 0), 0);
  EXPECT_EQ(wcsncmp(u"abcX", u"abcY", 3), 0);
  EXPECT_LT(wcsncmp(u"abcX", u"abcY", 4), 0);
}

TEST(WideStrings, LstrcmpAcceptsNull) {
  EXPECT_EQ(lstrcmpW(nullptr, nullptr), 0);
  EXPECT_EQ(lstrcmpW(nullptr, u""), -1);
  EXPECT_EQ(lstrcmpiW(u"", nullptr), 1);
}

}  // namespace
