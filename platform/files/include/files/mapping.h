// The device's file system as one table of mounts: each mount puts one or more host
// folders (or one host file) at a device path. Everything else of the device tree follows
// from the table:
//  - A device path lies in the mount with the longest prefix that matches it (any letter
//    case); the rest of the path is looked up under the mount's host folders.
//  - A mount of several host folders lists them merged into one folder. Where a name is in
//    more than one, the first folder's entry is the one listed and opened.
//  - A device folder that is a proper prefix of a mount but lies in no mount itself (such
//    as "\" or "\Program Files" on the desktop) is a folder of the device alone: it lists
//    the next component of every mount below it.
//  - Host names that begin with a dot are not part of the device: no listing shows them,
//    and no path reaches them.
//
// With --root DIR the table is the one mount "\" -> DIR. Without it, the desktop device
// builds its table from the player's folders (DesktopMounts).
#pragma once

#include <sys/stat.h>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace handheld::files {

struct Mount {
  std::u16string prefix;           // a device folder or file: "\", "\My Documents", ...
  std::vector<std::string> hosts;  // absolute host paths, the first wins
  bool operator==(const Mount&) const = default;
};
using MountTable = std::vector<Mount>;

// Replaces the device's table. Prefixes are normalised (backslashes, no trailing one but
// for "\"); host paths are made absolute, and resolved through symbolic links where they
// exist.
void SetMountTable(const MountTable& table);
const MountTable& CurrentMountTable();

// The whole device is one host folder.
MountTable RootMounts(const std::string& hostDir);

// The installed standard pictures' folder relative to the installed executable's folder, as
// the build computes it from the install folders ("../share/tessarine/Pictures" from bin or
// games).
extern const char kInstalledPicturesFromBindir[];

// Where the program's standard pictures are on the host, given the executable's host path:
// a Pictures folder beside the executable (a build tree) or, failing that, the installed
// folder at installedFromBindir from the executable's folder (none when that is empty).
std::string StandardPicturesFolder(const std::string& executable,
                                   const std::function<bool(const std::string&)>& isFolder,
                                   std::string_view installedFromBindir = kInstalledPicturesFromBindir);

// What the desktop device's table is made of.
struct DesktopPlaces {
  std::string home;           // $HOME
  std::string xdgDataHome;    // $XDG_DATA_HOME as given; empty or relative: ~/.local/share
  std::string user;           // $USER, for the removable media folders
  std::string executable;     // the executable's host path
  std::u16string modulePath;  // the program's device path
  std::string standardPictures;
  std::string pictures;  // --pictures DIR; empty: the merged standard and player's folders
};
// The desktop device's tree: "\My Documents" is the home folder; the module's folder
// holds the module and its Pictures folder (the player's pictures merged over the
// standard ones, or --pictures' folder alone); "\Storage Card" is /media/USER or
// /run/media/USER, when one exists.
MountTable DesktopMounts(const DesktopPlaces& places, const std::function<bool(const std::string&)>& isFolder);

// Puts a mount at prefix in place of any mount of the same prefix.
void ReplaceMount(MountTable& table, const Mount& mount);

// A device path's components, "." and ".." resolved ("\" is none). False (with the last
// error set) for a null, too long or invalid path.
bool SplitDevicePath(const char16_t* devicePath, std::vector<std::u16string>& parts);

// Where a device path leads.
struct Resolution {
  bool inMount = false;              // a mount holds the path: host is its host path
  std::string host;                  // the host path of the first host where it exists (else the first's)
  bool exists = false;               // host exists
  std::vector<std::string> folders;  // every host folder that lists under the path, in order
  // Names of the device's own entries directly below the path: the next component of
  // each mount below it, with the mount's host when the mount is that entry itself.
  struct Child {
    std::u16string name;
    std::string host;  // empty: a folder of the device alone
  };
  std::vector<Child> children;
  bool deviceFolder() const { return !children.empty() && !exists; }
};
// False (with the last error set) for a path that cannot exist on the device: one that
// names a host entry whose name begins with a dot, or lies under no mount and above none.
bool ResolveDevicePath(const std::vector<std::u16string>& parts, Resolution& out);

// The stat of a folder of the device alone.
struct stat DeviceFolderStat();

// A host name that is not part of the device.
inline bool IsHiddenHostName(std::string_view name) { return !name.empty() && name[0] == '.'; }

}  // namespace handheld::files
