// Device paths and host paths. Which host folders the device reaches is the mount table's
// business (mapping.h); these functions translate between the two worlds through it.
//
// Device paths:
//  - "\" is the root. A path without a leading backslash is taken from the root as well,
//    since the handheld has no current directory.
//  - Components are separated by backslashes; repeated backslashes count as one. "." is
//    dropped and ".." removes the component before it, but never climbs above the root, so
//    no device path names anything outside the mounted host folders.
//  - A forward slash is not a separator on the handheld, and it cannot be part of a host
//    name either, so a device path that contains one is refused (ERROR_INVALID_NAME).
//  - A path of MAX_PATH (260) characters or more, the terminator not counted, is refused
//    with ERROR_FILENAME_EXCED_RANGE; nothing is ever truncated.
//  - No path reaches a host name that begins with a dot.
//
// Names: host names are bytes, device names UTF-16. A host name is decoded as UTF-8; every
// byte that is not part of a valid UTF-8 sequence becomes the lone surrogate U+DC00 + byte
// (U+DC80..U+DCFF), and those surrogates encode back to the same byte. A valid UTF-8 name
// never decodes to a lone surrogate, so the round trip is exact for every host name: a
// name that FindFirstFileW lists opens again with CreateFileW. A host name that contains
// a backslash has no device form and is not listed.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace handheld::files {

// Makes the host folder the whole device: the mount table becomes the one mount "\" ->
// hostDir. A trailing slash is dropped; the folder is resolved through symbolic links when
// it exists.
void SetDeviceRoot(const std::string& hostDir);
// The host folder mounted at "\"; empty when the device's "\" is its own folder.
const std::string& DeviceRoot();

// Translates a device path into its host path. A component that does not exist under its
// exact name is looked up without regard to letter case, as the handheld's file system
// would find it. False (with the last error set) for a path that is null, too long or not
// valid, that reaches a hidden host name, that lies in no mount, or that names a folder of
// the device alone (ERROR_ACCESS_DENIED: it has no host path).
bool DeviceToHostPath(const char16_t* devicePath, std::string& hostPath);

// Translates a host path (absolute, or relative to the host's working directory) into a
// device path, through the mount whose host folder holds it most closely. False (with the
// last error set) when the path lies outside every mount or below a hidden host name,
// has a component that cannot be a device name, or would be too long for the device.
bool HostToDevicePath(const std::string& hostPath, std::u16string& devicePath);

// Host paths: split on '/' with "." and ".." resolved lexically (leading ".." of an
// absolute path stay at the host's root); joined with one '/'; made absolute from the
// working directory.
std::vector<std::string> SplitHostPath(const std::string& path);
std::string JoinHostPath(const std::string& dir, const std::string& name);
std::string AbsoluteHostPath(const std::string& path);

// Host name bytes to a device name and back, as described above. NameToHost fails for a
// lone surrogate outside U+DC80..U+DCFF, which no host name decodes to.
std::u16string NameFromHost(std::string_view hostName);
// The same, into `out`, whose storage is reused (a listing converts thousands of names).
void NameFromHost(std::string_view hostName, std::u16string& out);
bool NameToHost(std::u16string_view deviceName, std::string& hostName);

// The case folding used for device names: the handheld compares names without regard to
// letter case (ASCII, Latin-1, Latin Extended-A, Greek and Cyrillic letters).
char16_t FoldCase(char16_t c);
bool EqualNoCase(std::u16string_view a, std::u16string_view b);
// Orders by folded code units, then by the code units themselves, so that it is a strict
// total order over distinct names.
int CompareNoCase(std::u16string_view a, std::u16string_view b);

}  // namespace handheld::files
