/*
 * Checks the conversions between byte strings and UTF-16 in both directions, for the ANSI code
 * page and for UTF-8. The tests cover the returned lengths, the bytes or units written, and the
 * last-error value after a refused call. ToWide does the successful conversions that need a whole
 * string back, while the tests of lengths and failures call the functions directly with their own
 * buffers. The last error is set to 0 before a call expected to fail, so a value left by an
 * earlier call cannot satisfy the check.
 */
#include <gtest/gtest.h>

#include <string>

#include "handheld/handheld.h"

namespace {

std::u16string ToWide(UINT codePage, const std::string& bytes) {
  // Two units per byte is ample: neither code page gives more UTF-16 units than input bytes, as
  // four UTF-8 bytes make one surrogate pair.
  std::u16string buffer(bytes.size() * 2, u'#');
  int n = MultiByteToWideChar(codePage, 0, bytes.data(), int(bytes.size()), buffer.data(), int(buffer.size()));
  EXPECT_GT(n, 0);
  // The clamp keeps a negative result from turning into a huge size_t; after a failure the
  // expectation above is recorded and the string comes back empty.
  buffer.resize(size_t(std::max(n, 0)));
  return buffer;
}

TEST(MultiByteToWideChar, AnsiIsWindows1252) {
  const std::pair<unsigned char, char16_t> cases[] = {
      {'A', u'A'},
      {0x7F, 0x7F},
      {0x80, 0x20AC},
      {0x82, 0x201A},
      {0x8A, 0x0160},
      {0x91, 0x2018},
      {0x99, 0x2122},
      {0x9F, 0x0178},
      {0xA0, 0x00A0},
      {0xE9, 0x00E9},
      {0xFF, 0x00FF},
      // The five bytes that the code page leaves undefined keep their value.
      {0x81, 0x0081},
      {0x8D, 0x008D},
      {0x8F, 0x008F},
      {0x90, 0x0090},
      {0x9D, 0x009D},
  };
  for (auto [byte, expected] : cases) {
    std::string s(1, char(byte));
    EXPECT_EQ(ToWide(CP_ACP, s), std::u16string(1, expected)) << int(byte);
  }
}

TEST(MultiByteToWideChar, LengthsAndBuffers) {
  WCHAR buffer[16];
  for (WCHAR& c : buffer) c = u'#';
  // -1: up to and including the terminator, which is counted.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "12 moves", -1, buffer, 16), 9);
  EXPECT_EQ(std::u16string(buffer), u"12 moves");
  // An explicit length converts exactly that many bytes and adds no terminator.
  for (WCHAR& c : buffer) c = u'#';
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "12 moves", 2, buffer, 16), 2);
  // The filler written before the call shows that nothing was stored past the two converted
  // characters.
  EXPECT_EQ(buffer[2], u'#');
  // A destination length of 0 asks for the size.
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "12 moves", -1, nullptr, 0), 9);
  // The euro sign takes one unit, the emoji a surrogate pair and the terminator one more, 1 + 2 +
  // 1 = 4.
  EXPECT_EQ(MultiByteToWideChar(CP_UTF8, 0, "\xE2\x82\xAC\xF0\x9F\x98\x80", -1, nullptr, 0), 4);
  // Too small a buffer fails.
  SetLastError(0);
  EXPECT_EQ(MultiByteToWideChar(CP_ACP, 0, "12 moves", -1, buffer, 4), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
}

TEST(MultiByteToWideChar, InvalidArgumentsFail) {
  WCHAR buffer[4];
  struct Case {
    UINT codePage;
    const char* src;
    int srcLength;
    WCHAR* dst;
    int dstLength;
  };
  // Each row spoils one argument: no source, a zero length, a negative length other than -1, a
  // null destination with a nonzero size, a negative size, and an unsupported code page.
  const Case cases[] = {
      {CP_ACP, nullptr, -1, buffer, 4}, {CP_ACP, "a", 0, buffer, 4},  {CP_ACP, "a", -2, buffer, 4},
      {CP_ACP, "a", 1, nullptr, 4},     {CP_ACP, "a", 1, buffer, -1}, {437, "a", 1, buffer, 4},
  };
  for (const Case& c : cases) {
    SetLastError(0);
    EXPECT_EQ(MultiByteToWideChar(c.codePage, 0, c.src, c.srcLength, c.dst, c.dstLength), 0);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
  }
}

TEST(MultiByteToWideChar, Utf8) {
  EXPECT_EQ(ToWide(CP_UTF8, "caf\xC3\xA9"), u"caf\u00e9");
  EXPECT_EQ(ToWide(CP_UTF8, "\xE2\x82\xAC"), u"\u20ac");
  EXPECT_EQ(ToWide(CP_UTF8, "\xF0\x9F\x98\x80"), u"\U0001F600") << "a surrogate pair";
  // Malformed input is replaced, not refused (the codec's table has every kind of it).
  EXPECT_EQ(ToWide(CP_UTF8,
                   "a\xFF"
                   "b\xE2\x82"),
            u"a\uFFFDb\uFFFD");
}

TEST(WideCharToMultiByte, AnsiRoundTripsEveryByte) {
  std::string all;
  // Zero is left out, giving 255 bytes; the five undefined ones must survive the round trip too.
  for (int b = 1; b < 256; ++b) all += char(b);
  std::u16string wide = ToWide(CP_ACP, all);
  ASSERT_EQ(wide.size(), all.size());
  char back[300];
  // Starts as TRUE so that the last check passes only if the call itself writes FALSE.
  BOOL usedDefault = TRUE;
  int n = WideCharToMultiByte(CP_ACP, 0, wide.data(), int(wide.size()), back, 300, nullptr, &usedDefault);
  ASSERT_EQ(n, int(all.size()));
  EXPECT_EQ(std::string(back, size_t(n)), all);
  EXPECT_FALSE(usedDefault);
}

TEST(WideCharToMultiByte, UnmappableCharactersTakeTheDefault) {
  char out[8];
  BOOL usedDefault = FALSE;
  int n = WideCharToMultiByte(CP_ACP, 0, u"a\u0416\U0001F600", -1, out, 8, nullptr, &usedDefault);
  // One byte for the letter, one default each for the Cyrillic letter and the surrogate pair, and
  // the terminator.
  EXPECT_EQ(n, 4);
  EXPECT_STREQ(out, "a??") << "one default for a surrogate pair";
  EXPECT_TRUE(usedDefault);
  n = WideCharToMultiByte(CP_ACP, 0, u"\u0416", 1, out, 8, "*", nullptr);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(out[0], '*');

  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"a", 1, out, 8, "*", nullptr), 0) << "UTF-8 has no default character";
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_PARAMETER));
}

TEST(WideCharToMultiByte, Utf8) {
  char out[16];
  // Two bytes for the first character, three for the second and one for the terminator.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9\u20ac", -1, out, 16, nullptr, nullptr), 6);
  EXPECT_STREQ(out, "\xC3\xA9\xE2\x82\xAC");
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9\u20ac", -1, nullptr, 0, nullptr, nullptr), 6);
  SetLastError(0);
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, u"\u00e9\u20ac", -1, out, 3, nullptr, nullptr), 0);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INSUFFICIENT_BUFFER));
  char replaced[8];
  const WCHAR lone[] = {u'a', 0xD800, 0};
  // The letter, three bytes of U+FFFD and the terminator make 5.
  EXPECT_EQ(WideCharToMultiByte(CP_UTF8, 0, lone, -1, replaced, 8, nullptr, nullptr), 5);
  EXPECT_STREQ(replaced, "a\xEF\xBF\xBD") << "a lone surrogate is replaced";
}

}  // namespace
