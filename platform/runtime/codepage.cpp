// Code pages: the ANSI code page is Windows-1252, and UTF-8. Both directions go through a
// whole-string conversion first; the strings the program converts are short.
#include <cstring>
#include <string>

#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "runtime/utf8.h"

namespace {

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

int MultiByteToWideChar(UINT codePage, DWORD flags, LPCSTR src, int srcLength, LPWSTR dst, int dstLength) try {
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
    handheld::DecodeUtf8(std::string_view(src, n), handheld::Utf8Errors::Replace, result);
  } else {
    result.resize(n);
    for (size_t i = 0; i < n; ++i) result[i] = Cp1252ToUnicode(bytes[i]);
  }
  return Deliver(result, dst, dstLength);
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(0);
}

int WideCharToMultiByte(UINT codePage, DWORD flags, LPCWSTR src, int srcLength, LPSTR dst, int dstLength,
                        LPCSTR defaultChar, BOOL* usedDefault) try {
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
    handheld::EncodeUtf8(std::u16string_view(src, n), handheld::Utf8Errors::Replace, result);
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
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(0);
}
