// The one UTF-8 codec: between the platform's UTF-16 strings and the host's UTF-8 (paths,
// names, stderr, font names), and for the host tools that write the resources. It has no
// dependency of its own, so that the tools link it without the rest of the platform.
//
// Well-formed UTF-8 excludes overlong forms, encoded surrogates (U+D800..U+DFFF), code
// points above U+10FFFF and sequences cut short. What a conversion does with anything else
// is its error policy:
//  - Replace: each maximal ill-formed subsequence of the bytes becomes one U+FFFD, and each
//    unpaired surrogate of the text is encoded as U+FFFD, as the platform's own converter
//    does. It never fails.
//  - Escape: each byte that is not part of a well-formed sequence becomes the lone
//    surrogate U+DC00 + byte (U+DC80..U+DCFF), and those surrogates encode back to the same
//    byte. Well-formed UTF-8 never decodes to a lone surrogate, so every byte string
//    survives the round trip. Encoding fails on any other unpaired surrogate.
//  - Refuse: the conversion fails at the first ill-formed byte or unpaired surrogate.
// A failed conversion leaves `out` holding what was converted before the failure.
#pragma once

#include <string>
#include <string_view>

namespace handheld {

enum class Utf8Errors { Replace, Escape, Refuse };

bool DecodeUtf8(std::string_view bytes, Utf8Errors errors, std::u16string& out);
// The same, to code points, for the tools that look glyphs up by them; Escape's bytes
// become the code points U+DC80..U+DCFF.
bool DecodeUtf8(std::string_view bytes, Utf8Errors errors, std::u32string& out);
bool EncodeUtf8(std::u16string_view text, Utf8Errors errors, std::string& out);

// The Replace policy, for strings that are only shown or passed on.
std::u16string Utf8ToUtf16(std::string_view bytes);
std::string Utf16ToUtf8(std::u16string_view text);

}  // namespace handheld
