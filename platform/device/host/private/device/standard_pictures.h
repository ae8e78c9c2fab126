// Where the program's standard pictures are on the host. In the build tree they are the
// `Pictures` folder beside the executable; installed, they are in the data folder, at a path
// relative to the executable's folder that the build computes from the install folders
// (`../share/tessarine/Pictures` from `bin` or `games`). The device shows that folder as the
// `Pictures` folder beside the program's module.
#pragma once

#include <functional>
#include <string>
#include <string_view>

namespace handheld {

// The rule itself: executableDir/Pictures when it is a folder, else
// executableDir/installedFromBindir when that is a folder, else executableDir/Pictures (which
// does not exist, so the program finds no standard picture, as on a handheld without them).
// The result is lexically normal: no "." or ".." components, no trailing slash.
std::string StandardPicturesFolderFor(const std::string& executableDir, std::string_view installedFromBindir,
                                      const std::function<bool(const std::string&)>& isFolder);

// The standard pictures of this process, from its executable's own path ("/proc/self/exe");
// empty when that path cannot be read.
std::string StandardPicturesHostFolder();

}  // namespace handheld
