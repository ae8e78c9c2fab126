// Internal to the platform: conversions between the platform's UTF-16 strings and the
// host's UTF-8 (paths, stderr, font names). Unpaired surrogates and malformed UTF-8 become
// U+FFFD, as the platform's own converter does.
#pragma once

#include <string>
#include <string_view>

namespace handheld {

std::string Utf16ToUtf8(std::u16string_view text);
std::u16string Utf8ToUtf16(std::string_view text);

}  // namespace handheld
