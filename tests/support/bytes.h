// Little helpers for writing resource data by hand.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace handheld::testing {

struct Bytes {
  std::vector<uint8_t> v;
  Bytes& B(uint8_t b) {
    v.push_back(b);
    return *this;
  }
  Bytes& W(uint16_t w) { return B(uint8_t(w)).B(uint8_t(w >> 8)); }
  Bytes& D(uint32_t d) { return W(uint16_t(d)).W(uint16_t(d >> 16)); }
  // UTF-16 code units, with the terminator when asked.
  Bytes& Text(const std::u16string& s, bool terminated = true) {
    for (char16_t c : s) W(c);
    if (terminated) W(0);
    return *this;
  }
  Bytes& Append(const std::vector<uint8_t>& more) {
    v.insert(v.end(), more.begin(), more.end());
    return *this;
  }
};

}  // namespace handheld::testing
