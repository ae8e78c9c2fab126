// Wide-string routines on UTF-16, and the platform's wsprintfW.
#include <cstdint>
#include <cstring>

#include "handheld/runtime.h"

namespace {

// The platform compares without regard to case by folding both sides to lower case. The
// fold covers the scripts a device path or a file name plausibly holds: Latin (Basic,
// Latin-1, Extended-A), Greek and Cyrillic. Anything else compares as it is.
char16_t FoldCase(char16_t c) {
  // Basic Latin needs one test, and the two cases lie 32 apart: 0x41 becomes 0x61.
  if (c < 0x80) return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c;
  // The Latin-1 capitals also lie 32 below their small letters. 0xD7 is the multiplication sign,
  // which sits among them but has no case.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return char16_t(c + 32);
  if (c >= 0x100 && c <= 0x17F) {
    // These two have their small letters outside this block, so the rules by parity below can't
    // reach them.
    if (c == 0x130) return u'i';
    if (c == 0x178) return 0xFF;
    // In these two runs the capital is the odd code and its small letter the next even one, so
    // 0x141 gives 0x142. In the rest of the block the capital is even, so 0x100 gives 0x101.
    if ((c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E)) return (c & 1) ? char16_t(c + 1) : c;
    // Letters without a partner here stay as they are. 0x138 depends on this line: it is even, and
    // the rule below would turn it into 0x139, a different letter.
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    return (c & 1) ? c : char16_t(c + 1);
  }
  // 0x3A2 is an unassigned gap in the run of Greek capitals.
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return char16_t(c + 32);
  if (c >= 0x410 && c <= 0x42F) return char16_t(c + 32);
  // This row of Cyrillic capitals has its small letters 80 further on, not 32: 0x401 gives 0x451.
  if (c >= 0x400 && c <= 0x40F) return char16_t(c + 80);
  return c;
}

int Sign(int v) { return (v > 0) - (v < 0); }

// The one loop behind the four comparisons below. It orders by UTF-16 code unit, after folding if
// asked, and returns exactly -1, 0 or 1. An n of 0 compares equal, and SIZE_MAX means no limit but
// the terminator.
int CompareN(const WCHAR* a, const WCHAR* b, size_t n, bool fold) {
  for (size_t i = 0; i < n; ++i) {
    char16_t ca = fold ? FoldCase(a[i]) : a[i];
    char16_t cb = fold ? FoldCase(b[i]) : b[i];
    if (ca != cb) return ca < cb ? -1 : 1;
    // Both sides are equal here, so both strings end. Without this stop an unlimited comparison of
    // equal strings would read past their terminators.
    if (ca == 0) return 0;
  }
  return 0;
}

}  // namespace

size_t wcslen(const WCHAR* s) {
  const WCHAR* p = s;
  while (*p) ++p;
  return size_t(p - s);
}

WCHAR* wcscpy(WCHAR* dst, const WCHAR* src) {
  // The length is taken before anything is written, and memmove allows overlap, so src may lie
  // inside the buffer that dst points to.
  std::memmove(dst, src, (wcslen(src) + 1) * sizeof(WCHAR));
  return dst;
}

// When src has n or more characters, dst gets no terminator: with n = 3, "abcd" leaves just a, b
// and c.
WCHAR* wcsncpy(WCHAR* dst, const WCHAR* src, size_t n) {
  size_t i = 0;
  for (; i < n && src[i]; ++i) dst[i] = src[i];
  for (; i < n; ++i) dst[i] = 0;  // the C library's rule: pad the rest with terminators
  return dst;
}

WCHAR* wcscat(WCHAR* dst, const WCHAR* src) {
  wcscpy(dst + wcslen(dst), src);
  return dst;
}

int wcscmp(const WCHAR* a, const WCHAR* b) { return CompareN(a, b, SIZE_MAX, false); }
int wcsncmp(const WCHAR* a, const WCHAR* b, size_t n) { return CompareN(a, b, n, false); }
int _wcsicmp(const WCHAR* a, const WCHAR* b) { return CompareN(a, b, SIZE_MAX, true); }
int _wcsnicmp(const WCHAR* a, const WCHAR* b, size_t n) { return CompareN(a, b, n, true); }

WCHAR* _wcsrev(WCHAR* s) {
  size_t n = wcslen(s);
  // j is one past the right-hand character, so an empty string never makes the unsigned index wrap
  // below zero. The middle character of an odd length stays put.
  for (size_t i = 0, j = n; i + 1 < j; ++i, --j) {
    WCHAR t = s[i];
    s[i] = s[j - 1];
    s[j - 1] = t;
  }
  return s;
}

const WCHAR* wcschr(const WCHAR* s, WCHAR c) {
  for (;; ++s) {
    // The match is tested before the end, so a search for 0 finds the terminator instead of
    // returning null.
    if (*s == c) return s;
    if (*s == 0) return nullptr;
  }
}
// The inner cast picks the const overload; without it this function would call itself without end.
WCHAR* wcschr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcschr(const_cast<const WCHAR*>(s), c)); }

const WCHAR* wcsrchr(const WCHAR* s, WCHAR c) {
  const WCHAR* found = nullptr;
  for (;; ++s) {
    // Tested before the end, as in wcschr, so a search for 0 returns the terminator's position.
    if (*s == c) found = s;
    if (*s == 0) return found;
  }
}
WCHAR* wcsrchr(WCHAR* s, WCHAR c) { return const_cast<WCHAR*>(wcsrchr(const_cast<const WCHAR*>(s), c)); }

// The platform's lstrcmp family accepts null pointers: null sorts before everything.
int lstrcmpW(LPCWSTR a, LPCWSTR b) {
  // Two nulls give 0, a null a alone gives -1 and a null b alone gives 1.
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  return Sign(wcscmp(a, b));
}

int lstrcmpiW(LPCWSTR a, LPCWSTR b) {
  if (a == nullptr || b == nullptr) return (a != nullptr) - (b != nullptr);
  return Sign(_wcsicmp(a, b));
}

int lstrlenW(LPCWSTR s) { return s == nullptr ? 0 : static_cast<int>(wcslen(s)); }

namespace {

constexpr size_t kMaxFormatted = 1024;  // characters, the terminator included

// Collects the formatted text in the caller's buffer, dropping whatever exceeds kMaxFormatted. It
// knows nothing of the buffer's real size, so the caller must provide room for the longest result
// its format can give.
class Output {
 public:
  explicit Output(WCHAR* out) : out_(out) {}
  void Put(char16_t c) {
    // The last place is kept for the terminator, so at most 1023 characters are stored.
    if (n_ + 1 < kMaxFormatted) out_[n_++] = c;
  }
  void Repeat(char16_t c, int count) {
    for (int i = 0; i < count; ++i) Put(c);
  }
  // Must come last on every path, since Put writes no terminator. The count is of characters
  // stored, without the terminator and without those dropped.
  int Finish() {
    out_[n_] = 0;
    return static_cast<int>(n_);
  }

 private:
  WCHAR* out_;
  size_t n_ = 0;
};

struct Spec {
  bool left = false;
  bool zero = false;
  bool plus = false;
  bool space = false;
  bool alternate = false;
  int width = 0;
  // -1 means that none was given, which differs from 0: a precision of 0 prints no text for a
  // string.
  int precision = -1;
  enum { Default, Short, Long, LongLong } size = Default;
};

// Pads with spaces alone; the zero flag has no effect on strings and characters.
void PutPadded(Output& out, const Spec& spec, const char16_t* body, int length) {
  int pad = spec.width > length ? spec.width - length : 0;
  if (!spec.left) out.Repeat(u' ', pad);
  for (int i = 0; i < length; ++i) out.Put(body[i]);
  if (spec.left) out.Repeat(u' ', pad);
}

// Writes space padding, sign or prefix, zeros, digits, then padding on the right. For 42 under
// "%+06d" there are two digits and a one-character prefix, so pad is 3 and the result is "+00042".
void PutNumber(Output& out, const Spec& spec, uint64_t magnitude, bool negative, int base, bool upper) {
  // Filled from the lowest digit up and printed backwards. A 64-bit value needs at most 20 digits
  // in base 10, the smaller of the two bases passed in.
  char16_t digits[32];
  int n = 0;
  const char* set = upper ? "0123456789ABCDEF" : "0123456789abcdef";
  // The C rule: a precision of 0 prints nothing for the value 0.
  if (!(magnitude == 0 && spec.precision == 0)) {
    do {
      digits[n++] = char16_t(set[magnitude % base]);
      magnitude /= base;
    } while (magnitude != 0);
  }
  char16_t prefix[2];
  int prefixLength = 0;
  if (negative) {
    prefix[prefixLength++] = u'-';
  } else if (base == 10 && spec.plus) {
    prefix[prefixLength++] = u'+';
  } else if (base == 10 && spec.space) {
    prefix[prefixLength++] = u' ';
  }
  // The 0x prefix is left off for the value 0, as in C.
  if (base == 16 && spec.alternate && n > 0 && !(n == 1 && digits[0] == u'0')) {
    prefix[prefixLength++] = u'0';
    prefix[prefixLength++] = upper ? u'X' : u'x';
  }
  // Precision is the least number of digits: "%.5d" of 42 adds three zeros.
  int zeros = spec.precision > n ? spec.precision - n : 0;
  int length = prefixLength + zeros + n;
  int pad = spec.width > length ? spec.width - length : 0;
  // As in C, the zero flag yields to left alignment and to an explicit precision.
  bool zeroPad = spec.zero && !spec.left && spec.precision < 0;
  if (!spec.left && !zeroPad) out.Repeat(u' ', pad);
  for (int i = 0; i < prefixLength; ++i) out.Put(prefix[i]);
  // Zero padding follows the sign, giving "-0042" and not "00-42".
  if (zeroPad) out.Repeat(u'0', pad);
  out.Repeat(u'0', zeros);
  while (n > 0) out.Put(digits[--n]);
  if (spec.left) out.Repeat(u' ', pad);
}

// Reads the flags, width, precision and size of a conversion; p is past the '%' and is
// left on the conversion character. A '*' width or precision is taken from the arguments.
Spec ParseSpec(const WCHAR*& p, va_list* ap) {
  Spec spec;
  // Flags may come in any order and repeat. A leading 0 is taken here as a flag, so "%08x" has the
  // zero flag and a width of 8.
  for (;; ++p) {
    if (*p == u'-')
      spec.left = true;
    else if (*p == u'0')
      spec.zero = true;
    else if (*p == u'+')
      spec.plus = true;
    else if (*p == u' ')
      spec.space = true;
    else if (*p == u'#')
      spec.alternate = true;
    else
      break;
  }
  if (*p == u'*') {
    spec.width = va_arg(*ap, int);
    // A negative width from the arguments means left alignment within its absolute value.
    if (spec.width < 0) {
      spec.left = true;
      spec.width = -spec.width;
    }
    ++p;
  } else {
    while (*p >= u'0' && *p <= u'9') spec.width = spec.width * 10 + (*p++ - u'0');
  }
  if (*p == u'.') {
    ++p;
    // A point with no digits after it means a precision of 0.
    spec.precision = 0;
    if (*p == u'*') {
      // A negative value is kept, and the code that uses it treats it as no precision given.
      spec.precision = va_arg(*ap, int);
      ++p;
    } else {
      while (*p >= u'0' && *p <= u'9') spec.precision = spec.precision * 10 + (*p++ - u'0');
    }
  }
  // Widths beyond the buffer only waste time.
  if (spec.width > int(kMaxFormatted)) spec.width = int(kMaxFormatted);
  if (*p == u'h') {
    spec.size = Spec::Short;
    ++p;
  } else if (*p == u'l') {
    // For numbers a single l still reads an int, like the default; it matters for %S, which it
    // makes wide.
    spec.size = Spec::Long;
    ++p;
    if (*p == u'l') {
      spec.size = Spec::LongLong;
      ++p;
    }
  } else if (p[0] == u'I' && p[1] == u'6' && p[2] == u'4') {
    spec.size = Spec::LongLong;
    p += 3;
  }
  return spec;
}

// %s, %S and their sized forms, with the precision as the longest length.
void PutString(Output& o, const Spec& spec, WCHAR conversion, va_list* ap) {
  // %s and %ls are wide strings; %S and %hs narrow ones.
  bool narrow = (conversion == u'S' && spec.size != Spec::Long) || spec.size == Spec::Short;
  static const char16_t kNull[] = u"(null)";
  char16_t buffer[kMaxFormatted];
  const char16_t* text;
  int length = 0;
  if (narrow) {
    const char* s = va_arg(*ap, const char*);
    if (s == nullptr) {
      text = kNull;
      length = 6;
    } else {
      while (s[length] && length < int(kMaxFormatted) && (spec.precision < 0 || length < spec.precision)) {
        // Each byte becomes one character of the same value, with no multibyte decoding. Going
        // through unsigned char keeps 0xE9 as U+00E9 instead of sign-extending it.
        buffer[length] = static_cast<unsigned char>(s[length]);
        ++length;
      }
      text = buffer;
    }
  } else {
    const WCHAR* s = va_arg(*ap, const WCHAR*);
    text = s != nullptr ? s : kNull;
    while (text[length] && length < int(kMaxFormatted) && (spec.precision < 0 || length < spec.precision)) {
      ++length;
    }
  }
  // This serves the narrow null case, which skips the loop: "%.3hs" of a null prints "(nu".
  if (spec.precision >= 0 && length > spec.precision) length = spec.precision;
  PutPadded(o, spec, text, length);
}

}  // namespace

int wvsprintfW(LPWSTR out, LPCWSTR format, va_list args) {
  if (out == nullptr) return 0;
  Output o(out);
  if (format == nullptr) return o.Finish();
  va_list ap;
  // The helpers advance the list through a pointer, so they work on a local copy. Where va_list is
  // an array type, the address of the parameter itself would have the wrong type.
  va_copy(ap, args);
  for (const WCHAR* p = format; *p; ++p) {
    if (*p != u'%') {
      o.Put(*p);
      continue;
    }
    const WCHAR* start = p;
    ++p;
    // Any '*' values are consumed here, before the argument that the conversion itself reads.
    Spec spec = ParseSpec(p, &ap);
    switch (*p) {
      case u'%':
        o.Put(u'%');
        break;
      case u'c':
      case u'C': {
        char16_t c = static_cast<char16_t>(va_arg(ap, int));
        // %c is a wide character; %C and %hc a narrow one.
        if (*p == u'C' || spec.size == Spec::Short) c = static_cast<unsigned char>(c);
        PutPadded(o, spec, &c, 1);
        break;
      }
      case u's':
      case u'S':
        PutString(o, spec, *p, &ap);
        break;
      case u'd':
      case u'i': {
        int64_t v = spec.size == Spec::LongLong ? va_arg(ap, long long) : va_arg(ap, int);
        // A short arrives promoted to int, so it is read as int and then cut down: 65535 under %hd
        // prints -1.
        if (spec.size == Spec::Short) v = static_cast<short>(v);
        // Negating in unsigned arithmetic also gives the right magnitude for the lowest 64-bit
        // value, which has no positive counterpart.
        uint64_t magnitude = v < 0 ? uint64_t(0) - uint64_t(v) : uint64_t(v);
        PutNumber(o, spec, magnitude, v < 0, 10, false);
        break;
      }
      case u'u':
      case u'x':
      case u'X': {
        uint64_t v = spec.size == Spec::LongLong ? va_arg(ap, unsigned long long) : va_arg(ap, unsigned int);
        if (spec.size == Spec::Short) v = static_cast<unsigned short>(v);
        PutNumber(o, spec, v, false, *p == u'u' ? 10 : 16, *p == u'X');
        break;
      }
      case 0:
        // A lone % at the end of the format prints as it is.
        for (const WCHAR* q = start; q < p; ++q) o.Put(*q);
        // p is on the terminator; stepping back lets the loop's increment land on it again and end
        // there.
        --p;
        break;
      default:
        // An unknown conversion prints its character, as the platform does.
        o.Put(*p);
        break;
    }
  }
  va_end(ap);
  return o.Finish();
}

int wsprintfW(LPWSTR out, LPCWSTR format, ...) {
  va_list args;
  va_start(args, format);
  int n = wvsprintfW(out, format, args);
  va_end(args);
  return n;
}
