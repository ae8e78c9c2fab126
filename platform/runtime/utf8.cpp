#include "runtime/utf8.h"

#include <cstddef>

namespace handheld {
namespace {

constexpr char16_t kReplacement = 0xFFFD;
constexpr char16_t kEscapeBase = 0xDC00;

bool IsHighSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(char32_t c) { return c >= 0xDC00 && c <= 0xDFFF; }

// Reads the sequence that starts at bytes[i]. For a well-formed one, returns its length and
// sets `cp`; otherwise returns 0 and sets `bad` to the length of the maximal ill-formed
// subsequence there (the lead byte up to, not including, the byte that broke it).
size_t ReadSequence(std::string_view bytes, size_t i, char32_t& cp, size_t& bad) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(bytes[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) {
    cp = lead;
    return 1;
  }
  // The sequence's length and the range its second byte must lie in, which rules out
  // overlong forms, encoded surrogates and code points above U+10FFFF.
  size_t length = 0;
  unsigned char low = 0x80, high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  }
  if (length == 0) {
    bad = 1;
    return 0;
  }
  cp = lead & (0xFF >> (length + 1));
  for (size_t k = 1; k < length; ++k) {
    const size_t at = i + k;
    const unsigned char min = k == 1 ? low : 0x80, max = k == 1 ? high : 0xBF;
    if (at >= bytes.size() || byte(at) < min || byte(at) > max) {
      bad = k;
      return 0;
    }
    cp = (cp << 6) | (byte(at) & 0x3F);
  }
  return length;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp < 0x10000) {
    out.push_back(static_cast<char16_t>(cp));
  } else {
    cp -= 0x10000;
    out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  }
}

void AppendUtf8(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out.push_back(static_cast<char>(cp));
  } else if (cp < 0x800) {
    out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else if (cp < 0x10000) {
    out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  } else {
    out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
    out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
  }
}

// Decodes into `out` under `errors`, putting each code point with `put`.
template <typename Text, typename Put>
bool Decode(std::string_view bytes, Utf8Errors errors, Text& out, Put put) {
  out.clear();
  out.reserve(bytes.size());
  size_t i = 0;
  while (i < bytes.size()) {
    char32_t cp = 0;
    size_t bad = 0;
    if (size_t length = ReadSequence(bytes, i, cp, bad)) {
      put(out, cp);
      i += length;
      continue;
    }
    switch (errors) {
      case Utf8Errors::Replace:
        put(out, kReplacement);
        i += bad;  // resume at the byte that broke the sequence
        break;
      case Utf8Errors::Escape:
        put(out, char32_t(kEscapeBase + static_cast<unsigned char>(bytes[i])));
        ++i;  // the next byte may start a sequence of its own
        break;
      case Utf8Errors::Refuse:
        return false;
    }
  }
  return true;
}

}  // namespace

bool DecodeUtf8(std::string_view bytes, Utf8Errors errors, std::u16string& out) {
  return Decode(bytes, errors, out, AppendUtf16);
}

bool DecodeUtf8(std::string_view bytes, Utf8Errors errors, std::u32string& out) {
  return Decode(bytes, errors, out, [](std::u32string& text, char32_t cp) { text.push_back(cp); });
}

bool EncodeUtf8(std::u16string_view text, Utf8Errors errors, std::string& out) {
  out.clear();
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    char32_t c = text[i];
    if (IsHighSurrogate(c) && i + 1 < text.size() && IsLowSurrogate(text[i + 1])) {
      AppendUtf8(out, 0x10000 + ((c - 0xD800) << 10) + (char32_t(text[i + 1]) - 0xDC00));
      ++i;
      continue;
    }
    if (IsHighSurrogate(c) || IsLowSurrogate(c)) {
      switch (errors) {
        case Utf8Errors::Replace:
          AppendUtf8(out, kReplacement);
          continue;
        case Utf8Errors::Escape:
          if (c < kEscapeBase + 0x80 || c > kEscapeBase + 0xFF) return false;
          out.push_back(static_cast<char>(c - kEscapeBase));
          continue;
        case Utf8Errors::Refuse:
          return false;
      }
    }
    AppendUtf8(out, c);
  }
  return true;
}

std::u16string Utf8ToUtf16(std::string_view bytes) {
  std::u16string out;
  DecodeUtf8(bytes, Utf8Errors::Replace, out);
  return out;
}

std::string Utf16ToUtf8(std::u16string_view text) {
  std::string out;
  EncodeUtf8(text, Utf8Errors::Replace, out);
  return out;
}

}  // namespace handheld
