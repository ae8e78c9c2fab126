// The one UTF-8 codec under each of its error policies. The converters (MultiByteToWideChar,
// host names, the resource compiler) only choose a policy; what each policy does with each
// kind of ill-formed input is checked here.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "runtime/utf8.h"

namespace {

using handheld::Utf8Errors;

std::string Hex(const std::u16string& s) {
  std::string out;
  char buffer[8];
  for (char16_t c : s) {
    std::snprintf(buffer, sizeof buffer, "%04X ", unsigned(c));
    out += buffer;
  }
  return out;
}

std::string Hex(const std::string& s) {
  std::string out;
  char buffer[8];
  for (char c : s) {
    std::snprintf(buffer, sizeof buffer, "%02X ", unsigned(static_cast<unsigned char>(c)));
    out += buffer;
  }
  return out;
}

// The UTF-16 text as code points, its surrogate pairs joined.
std::u32string CodePoints(const std::u16string& s) {
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] >= 0xD800 && s[i] <= 0xDBFF && i + 1 < s.size()) {
      out.push_back(0x10000 + ((char32_t(s[i]) - 0xD800) << 10) + (char32_t(s[i + 1]) - 0xDC00));
      ++i;
    } else {
      out.push_back(s[i]);
    }
  }
  return out;
}

// Refuse fails exactly where the bytes are not well formed, so one column says both.
struct DecodeCase {
  const char* what;
  std::string bytes;
  std::u16string replaced;
  std::u16string escaped;
  bool wellFormed;
};

TEST(Utf8, DecodesUnderEachPolicy) {
  const DecodeCase cases[] = {
      {"ASCII", "a/b", u"a/b", u"a/b", true},
      {"two bytes", "caf\xC3\xA9", u"caf\u00E9", u"caf\u00E9", true},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC", u"\u20AC", true},
      {"four bytes: a surrogate pair", "\xF0\x9F\x98\x80", u"\U0001F600", u"\U0001F600", true},
      {"the largest code point", "\xF4\x8F\xBF\xBF", u"\U0010FFFF", u"\U0010FFFF", true},
      {"the last before the surrogates", "\xED\x9F\xBF", u"\uD7FF", u"\uD7FF", true},
      {"a byte never in UTF-8",
       "a\xFF"
       "b",
       u"a\uFFFDb",
       u"a\xDCFF"
       u"b",
       false},
      {"lone continuation bytes", "\x80\xBF", u"\uFFFD\uFFFD", u"\xDC80\xDCBF", false},
      {"Latin-1, not UTF-8", "\xE9t\xE9", u"\uFFFDt\uFFFD", u"\xDCE9t\xDCE9", false},
      {"overlong two bytes", "\xC0\xAF", u"\uFFFD\uFFFD", u"\xDCC0\xDCAF", false},
      {"overlong three bytes", "\xE0\x80\xAF", u"\uFFFD\uFFFD\uFFFD", u"\xDCE0\xDC80\xDCAF", false},
      {"overlong four bytes", "\xF0\x80\x80\xAF", u"\uFFFD\uFFFD\uFFFD\uFFFD", u"\xDCF0\xDC80\xDC80\xDCAF", false},
      {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD\uFFFD\uFFFD", u"\xDCED\xDCA0\xDC80", false},
      {"above U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD", u"\xDCF4\xDC90\xDC80\xDC80", false},
      {"a lead byte past U+10FFFF", "\xF5\x80", u"\uFFFD\uFFFD", u"\xDCF5\xDC80", false},
      // A cut sequence is one maximal ill-formed subsequence: one replacement, but an escape
      // for each byte, and the byte that cut it starts afresh.
      {"truncated by another byte", "\xE2\x82x", u"\uFFFDx", u"\xDCE2\xDC82x", false},
      {"truncated by a new lead", "\xF0\x9F\xC3\xA9", u"\uFFFD\u00E9", u"\xDCF0\xDC9F\u00E9", false},
      {"truncated at the end", "cut\xE2\x82", u"cut\uFFFD", u"cut\xDCE2\xDC82", false},
  };
  for (const DecodeCase& c : cases) {
    std::u16string out;
    EXPECT_TRUE(handheld::DecodeUtf8(c.bytes, Utf8Errors::Replace, out)) << c.what;
    EXPECT_EQ(out, c.replaced) << c.what << ": replaced " << Hex(out) << "expected " << Hex(c.replaced);
    EXPECT_TRUE(handheld::DecodeUtf8(c.bytes, Utf8Errors::Escape, out)) << c.what;
    EXPECT_EQ(out, c.escaped) << c.what << ": escaped " << Hex(out) << "expected " << Hex(c.escaped);
    EXPECT_EQ(handheld::DecodeUtf8(c.bytes, Utf8Errors::Refuse, out), c.wellFormed) << c.what;
    if (c.wellFormed) {
      EXPECT_EQ(out, c.replaced) << c.what;
    }

    // Decoding to code points follows the same policies: a four-byte sequence is one code
    // point, and each escape or replacement is one too.
    std::u32string points;
    EXPECT_TRUE(handheld::DecodeUtf8(c.bytes, Utf8Errors::Replace, points)) << c.what;
    EXPECT_EQ(points, CodePoints(c.replaced)) << c.what << ": replaced to code points";
    EXPECT_TRUE(handheld::DecodeUtf8(c.bytes, Utf8Errors::Escape, points)) << c.what;
    EXPECT_EQ(points, CodePoints(c.escaped)) << c.what << ": escaped to code points";
    EXPECT_EQ(handheld::DecodeUtf8(c.bytes, Utf8Errors::Refuse, points), c.wellFormed) << c.what;

    // Escaping loses nothing: the escaped text encodes back to the very bytes.
    std::string back;
    EXPECT_TRUE(handheld::EncodeUtf8(c.escaped, Utf8Errors::Escape, back)) << c.what;
    EXPECT_EQ(back, c.bytes) << c.what << ": " << Hex(back);
  }
}

// An empty expectation means the policy fails the conversion.
struct EncodeCase {
  const char* what;
  std::u16string text;
  std::string replaced;
  std::string escaped;
  bool refused;
};

TEST(Utf8, EncodesUnderEachPolicy) {
  const std::u16string highAlone(1, char16_t(0xD800)), lowAlone(1, char16_t(0xDC41));
  const EncodeCase cases[] = {
      {"a path", u"\\My Documents\\\U0001F600", "\\My Documents\\\xF0\x9F\x98\x80", "\\My Documents\\\xF0\x9F\x98\x80",
       false},
      {"Latin and the euro", u"\u00E9\u20AC", "\xC3\xA9\xE2\x82\xAC", "\xC3\xA9\xE2\x82\xAC", false},
      {"a lone high surrogate", highAlone, "\xEF\xBF\xBD", "", true},
      {"a high surrogate before a letter", highAlone + u"a",
       "\xEF\xBF\xBD"
       "a",
       "", true},
      {"a lone low surrogate no byte makes", lowAlone, "\xEF\xBF\xBD", "", true},
      {"an escaped byte", u"pic\xDCFF.bmp", "pic\xEF\xBF\xBD.bmp", "pic\xFF.bmp", true},
      {"the lowest escape", u"\xDC80", "\xEF\xBF\xBD", "\x80", true},
      {"below the escapes", u"\xDC7F", "\xEF\xBF\xBD", "", true},
  };
  for (const EncodeCase& c : cases) {
    std::string out;
    EXPECT_TRUE(handheld::EncodeUtf8(c.text, Utf8Errors::Replace, out)) << c.what;
    EXPECT_EQ(out, c.replaced) << c.what << ": " << Hex(out);
    EXPECT_EQ(handheld::EncodeUtf8(c.text, Utf8Errors::Escape, out), !c.escaped.empty()) << c.what;
    if (!c.escaped.empty()) {
      EXPECT_EQ(out, c.escaped) << c.what << ": " << Hex(out);
    }
    EXPECT_EQ(handheld::EncodeUtf8(c.text, Utf8Errors::Refuse, out), !c.refused) << c.what;
    if (!c.refused) {
      EXPECT_EQ(out, c.replaced) << c.what;
    }
  }
  EXPECT_EQ(handheld::Utf16ToUtf8(highAlone), "\xEF\xBF\xBD") << "the shorthand replaces";
  EXPECT_EQ(handheld::Utf8ToUtf16("a\xFF"), u"a\uFFFD");
}

}  // namespace
