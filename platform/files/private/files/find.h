// Folder searches: FindFirstFileW lists the pattern's folder once, and FindNextFileW steps
// through that snapshot.
#pragma once

#include <string_view>

namespace handheld::files {

// Matches a name against the name part of a search pattern, without regard to letter case:
// '*' stands for any run of characters and '?' for exactly one. As on the handheld, a
// pattern that ends in ".*" also matches names without that extension, so "*.*" matches
// every name, with or without a dot.
bool MatchPattern(std::u16string_view pattern, std::u16string_view name);

}  // namespace handheld::files
