// Code pages: the ANSI code page is Windows-1252, and UTF-8. Both directions go through a
// whole-string conversion first; the strings the program converts are short.
#include "runtime/codepage.h"

#include <cstring>
#include <string>

#include "handheld/runtime.h"

namespace {

constexpr char16_t kReplacement = 0xFFFD;

// Windows-1252 between 0x80 and 0x9F; everything else is Latin-1. The five bytes that
// the code page leaves undefined map to the C1 control of the same value, as the platform
// maps them, so that every byte survives a round trip.
constexpr char16_t kCp1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

char16_t Cp1252ToUnicode(unsigned char b) {
  if (b >= 0x80 && b < 0xA0) return kCp1252High[b - 0x80];
  return b;
}

// -1 when the character has no byte in the code page.
int UnicodeToCp1252(char16_t c) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return c;
  for (int i = 0; i < 32; ++i) {
    if (kCp1252High[i] == c) return 0x80 + i;
  }
  return -1;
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

// Decodes UTF-8; each maximal ill-formed subsequence becomes one U+FFFD.
std::u16string DecodeUtf8(const unsigned char* s, size_t n) {
  std::u16string out;
  out.reserve(n);
  size_t i = 0;
  while (i < n) {
    unsigned char b = s[i];
    if (b < 0x80) {
      out.push_back(b);
      ++i;
      continue;
    }
    int need;
    char32_t cp;
    unsigned char lo = 0x80, hi = 0xBF;  // the range of the first continuation byte
    if (b >= 0xC2 && b <= 0xDF) {
      need = 1;
      cp = b & 0x1F;
    } else if (b >= 0xE0 && b <= 0xEF) {
      need = 2;
      cp = b & 0x0F;
      if (b == 0xE0) lo = 0xA0;  // no overlong forms
      if (b == 0xED) hi = 0x9F;  // no surrogates
    } else if (b >= 0xF0 && b <= 0xF4) {
      need = 3;
      cp = b & 0x07;
      if (b == 0xF0) lo = 0x90;
      if (b == 0xF4) hi = 0x8F;  // nothing above U+10FFFF
    } else {
      out.push_back(kReplacement);
      ++i;
      continue;
    }
    size_t j = i + 1;
    bool ok = true;
    for (int k = 0; k < need; ++k, ++j) {
      unsigned char c = j < n ? s[j] : 0;
      unsigned char min = k == 0 ? lo : 0x80, max = k == 0 ? hi : 0xBF;
      if (j >= n || c < min || c > max) {
        ok = false;
        break;
      }
      cp = (cp << 6) | (c & 0x3F);
    }
    if (!ok) {
      out.push_back(kReplacement);
      i = j;  // resume at the byte that broke the sequence
      continue;
    }
    AppendUtf16(out, cp);
    i = j;
  }
  return out;
}

std::string EncodeUtf8(const char16_t* s, size_t n) {
  std::string out;
  out.reserve(n);
  for (size_t i = 0; i < n; ++i) {
    char32_t cp = s[i];
    if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < n && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (s[i + 1] - 0xDC00);
      ++i;
    } else if (cp >= 0xD800 && cp <= 0xDFFF) {
      cp = kReplacement;
    }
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
  return out;
}

bool KnownCodePage(UINT codePage) { return codePage == CP_ACP || codePage == 1252 || codePage == CP_UTF8; }

// The platform's convention for the output buffer: a length of 0 asks for the size;
// otherwise the whole result must fit, or nothing is reported as written.
template <class Char, class String>
int Deliver(const String& result, Char* dst, int dstLength) {
  if (result.size() > size_t(0x7FFFFFFF)) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return 0;
  }
  int needed = static_cast<int>(result.size());
  if (dstLength == 0) return needed;
  if (needed > dstLength) {
    std::memcpy(dst, result.data(), size_t(dstLength) * sizeof(Char));
    SetLastError(ERROR_INSUFFICIENT_BUFFER);
    return 0;
  }
  std::memcpy(dst, result.data(), size_t(needed) * sizeof(Char));
  return needed;
}

}  // namespace

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst, int dstLength) {
  (void)flags;  // MB_PRECOMPOSED is the only behaviour there is
  if (src == nullptr || srcLength == 0 || srcLength < -1 || dstLength < 0 || (dst == nullptr && dstLength > 0) ||
      !KnownCodePage(codePage)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A length of -1 converts up to and including the terminator.
  size_t n = srcLength == -1 ? std::strlen(src) + 1 : size_t(srcLength);
  const auto* bytes = reinterpret_cast<const unsigned char*>(src);
  std::u16string result;
  if (codePage == CP_UTF8) {
    result = DecodeUtf8(bytes, n);
  } else {
    result.resize(n);
    for (size_t i = 0; i < n; ++i) result[i] = Cp1252ToUnicode(bytes[i]);
  }
  return Deliver(result, dst, dstLength);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst, int dstLength,
                        LPCSTR defaultChar, BOOL* usedDefault) {
  (void)flags;
  if (src == nullptr || srcLength == 0 || srcLength < -1 || dstLength < 0 || (dst == nullptr && dstLength > 0) ||
      !KnownCodePage(codePage) || (codePage == CP_UTF8 && (defaultChar != nullptr || usedDefault != nullptr))) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  size_t n = srcLength == -1 ? std::char_traits<char16_t>::length(src) + 1 : size_t(srcLength);
  std::string result;
  if (usedDefault != nullptr) *usedDefault = FALSE;
  if (codePage == CP_UTF8) {
    result = EncodeUtf8(src, n);
  } else {
    char fallback = defaultChar != nullptr ? defaultChar[0] : '?';
    result.reserve(n);
    for (size_t i = 0; i < n; ++i) {
      int b = UnicodeToCp1252(src[i]);
      if (b < 0) {
        // A surrogate pair is one character, and gets one default character.
        if (src[i] >= 0xD800 && src[i] <= 0xDBFF && i + 1 < n && src[i + 1] >= 0xDC00 && src[i + 1] <= 0xDFFF) ++i;
        result.push_back(fallback);
        if (usedDefault != nullptr) *usedDefault = TRUE;
      } else {
        result.push_back(static_cast<char>(b));
      }
    }
  }
  return Deliver(result, dst, dstLength);
}

namespace handheld {

std::string Utf16ToUtf8(std::u16string_view text) { return EncodeUtf8(text.data(), text.size()); }

std::u16string Utf8ToUtf16(std::string_view text) {
  return DecodeUtf8(reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

}  // namespace handheld
