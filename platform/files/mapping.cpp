/*
 * Keeps the table that binds device path prefixes to host folders and resolves split device paths
 * through it. SplitDevicePath turns a path into components, SetMountTable normalises a table and
 * swaps it in, and ResolveDevicePath picks the mount and searches its hosts in order. RootMounts,
 * DesktopMounts and ReplaceMount only build or edit table values, which take effect once they are
 * passed to SetMountTable. The state is shared by the whole process and has no lock here, so a
 * table change must not overlap a lookup.
 */
#include "files/mapping.h"

#include <dirent.h>
#include <sys/stat.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "files/paths.h"
#include "handheld/runtime.h"

namespace handheld::files {
namespace {

// The lookup form of a mount: its prefix already split, so that resolving a path compares
// components and parses no prefix again. Empty parts stand for the root.
struct CompiledMount {
  std::vector<std::u16string> parts;
  std::vector<std::string> hosts;
};

// Both vectors are filled in step, one compiled entry for each mount in the table, and must change
// together.
struct TableState {
  MountTable table;
  std::vector<CompiledMount> compiled;
};

TableState& State() {
  // Until a table is set, the device root is the host's root. The state is allocated once and not
  // destroyed, so it can still be used while static objects are torn down.
  static auto* state = new TableState{{Mount{u"\\", {"/"}}}, {CompiledMount{{}, {"/"}}}};
  return *state;
}

std::string NormalHost(const std::string& path) {
  std::string absolute = AbsoluteHostPath(path);
  char resolved[PATH_MAX];
  // realpath fails for a folder that does not exist yet; the absolute path then stands, with its
  // dots resolved only lexically.
  if (realpath(absolute.c_str(), resolved) != nullptr) absolute = resolved;
  std::string normal;
  for (const std::string& part : SplitHostPath(absolute)) normal += "/" + part;
  return normal.empty() ? std::string("/") : normal;
}

// Compares whole components, so "\Stor" is no prefix of "\Storage Card". An empty prefix matches
// every path, which is how a root mount catches whatever no deeper mount claims.
bool PrefixOf(const std::vector<std::u16string>& prefix, const std::vector<std::u16string>& parts) {
  if (prefix.size() > parts.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i)
    if (!EqualNoCase(prefix[i], parts[i])) return false;
  return true;
}

// Looks the device components up under one host folder. A component that does not exist
// under its exact name is found without regard to letter case (the first match in name
// order); a missing one leaves the rest as given. Sets exists when the whole path is there.
std::string LookUpUnder(const std::string& hostFolder, const std::vector<std::string>& names, bool& exists) {
  std::string current = hostFolder;
  bool missing = false;
  for (const std::string& name : names) {
    std::string next = JoinHostPath(current, name);
    struct stat st;
    // lstat lets a dangling link count as present under its exact name. An error other than
    // ENOENT, such as a denied folder, also keeps the given name, since a search by case is only
    // meant for absent names. After the first missing component nothing below can exist, so the
    // rest is joined without asking the host.
    if (missing || lstat(next.c_str(), &st) == 0 || errno != ENOENT) {
      current = std::move(next);
      continue;
    }
    const std::u16string wanted = NameFromHost(name);
    std::string match;
    std::u16string matchName;
    if (const std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(current.c_str()), closedir); dir) {
      while (dirent* entry = readdir(dir.get())) {
        if (IsHiddenHostName(entry->d_name)) continue;
        std::u16string candidate = NameFromHost(entry->d_name);
        if (!EqualNoCase(candidate, wanted)) continue;
        // readdir gives no fixed order, so the lowest name is kept: with "PHOTO" and "Photo" on
        // the host, a request for "photo" finds the same one each time.
        if (match.empty() || CompareNoCase(candidate, matchName) < 0) {
          match = entry->d_name;
          matchName = std::move(candidate);
        }
      }
    }
    if (match.empty()) {
      missing = true;
      current = std::move(next);
    } else {
      current = JoinHostPath(current, match);
    }
  }
  struct stat st;
  // Unlike the lstat above, stat follows links, so a path that ends in a dangling link is reported
  // as not existing.
  exists = !missing && stat(current.c_str(), &st) == 0;
  return current;
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

// Turns a device path into components and clears the old ones first. "\a\.\b\..\c" gives a and c;
// "\", an empty path and "\.." all give no components, meaning the root. On failure the last error
// is set and parts may hold the components read so far, so callers must not use them.
bool SplitDevicePath(const char16_t* devicePath, std::vector<std::u16string>& parts) {
  parts.clear();
  if (devicePath == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  std::u16string_view path(devicePath);
  // 259 characters pass and 260 are refused, which leaves room for the terminator within MAX_PATH.
  if (path.size() >= MAX_PATH) {
    SetLastError(ERROR_FILENAME_EXCED_RANGE);
    return false;
  }
  size_t start = 0;
  while (start <= path.size()) {
    size_t end = path.find(u'\\', start);
    if (end == std::u16string_view::npos) end = path.size();
    std::u16string_view part = path.substr(start, end - start);
    if (part.find(u'/') != std::u16string_view::npos) {
      SetLastError(ERROR_INVALID_NAME);
      return false;
    }
    if (part == u"..") {
      if (!parts.empty()) parts.pop_back();
    } else if (!part.empty() && part != u".") {
      parts.emplace_back(part);
    }
    start = end + 1;
  }
  return true;
}

// Made whole before it replaces the table, so that running out of memory on the way leaves
// the table as it was.
void SetMountTable(const MountTable& table) {
  TableState s;
  for (const Mount& mount : table) {
    std::vector<std::u16string> parts;
    // A mount whose prefix is not a valid device path is left out; the others still take effect.
    if (!SplitDevicePath(mount.prefix.c_str(), parts)) continue;
    Mount normal;
    for (const std::u16string& p : parts) {
      normal.prefix.push_back(u'\\');
      normal.prefix.append(p);
    }
    if (normal.prefix.empty()) normal.prefix.push_back(u'\\');
    for (const std::string& host : mount.hosts) normal.hosts.push_back(NormalHost(host));
    s.table.push_back(normal);
    s.compiled.push_back(CompiledMount{std::move(parts), normal.hosts});
  }
  // The old table dies with s here, so references to mounts obtained through CurrentMountTable do
  // not survive this call. The argument may be the current table itself, as it has been read in
  // full by now.
  std::swap(State(), s);
}

const MountTable& CurrentMountTable() { return State().table; }

MountTable RootMounts(const std::string& hostDir) { return {Mount{u"\\", {hostDir.empty() ? "/" : hostDir}}}; }

// Drops every mount with the same prefix, compared by component and without regard to case, then
// appends the new one. Equal length plus PrefixOf amounts to equality. The mount must not be an
// element of this table, since erasing would disturb it before it is appended.
void ReplaceMount(MountTable& table, const Mount& mount) {
  std::vector<std::u16string> wanted, parts;
  SplitDevicePath(mount.prefix.c_str(), wanted);
  for (auto it = table.begin(); it != table.end();) {
    if (SplitDevicePath(it->prefix.c_str(), parts) && parts.size() == wanted.size() && PrefixOf(parts, wanted))
      it = table.erase(it);
    else
      ++it;
  }
  table.push_back(mount);
}

// Set by the build from the install folders; a build that sets nothing uses the usual ones.
#ifndef HANDHELD_PICTURES_FROM_BINDIR
#define HANDHELD_PICTURES_FROM_BINDIR "../share/tessarine/Pictures"
#endif
const char kInstalledPicturesFromBindir[] = HANDHELD_PICTURES_FROM_BINDIR;

// For "/usr/bin/app" it tries "/usr/bin/Pictures" first, then the installed path joined to
// "/usr/bin". Any ".." in the result stays until SetMountTable normalises the host.
std::string StandardPicturesFolder(const std::string& executable,
                                   const std::function<bool(const std::string&)>& isFolder,
                                   std::string_view installedFromBindir) {
  const size_t slash = executable.rfind('/');
  const std::string bin = slash == std::string::npos || slash == 0 ? std::string("/") : executable.substr(0, slash);
  const std::string beside = JoinHostPath(bin, "Pictures");
  if (isFolder(beside) || installedFromBindir.empty()) return beside;
  return JoinHostPath(bin, std::string(installedFromBindir));
}

// Makes no root mount, so "\" is the device's own folder and lists only what is mounted below it.
MountTable DesktopMounts(const DesktopPlaces& places, const std::function<bool(const std::string&)>& isFolder) {
  MountTable table;
  table.push_back(Mount{u"\\My Documents", {places.home}});
  // This mount binds a single file: the module's device path leads straight to the host
  // executable, while its folder exists only on the device.
  table.push_back(Mount{places.modulePath, {places.executable}});
  const size_t cut = places.modulePath.rfind(u'\\');
  const std::u16string moduleFolder = cut == std::u16string::npos ? std::u16string() : places.modulePath.substr(0, cut);
  if (!places.pictures.empty()) {
    table.push_back(Mount{moduleFolder + u"\\Pictures", {places.pictures}});
  } else {
    // The XDG base directory rules: an unset, empty or relative XDG_DATA_HOME is ignored.
    const std::string dataHome = !places.xdgDataHome.empty() && places.xdgDataHome[0] == '/'
                                     ? places.xdgDataHome
                                     : JoinHostPath(places.home, ".local/share");
    // The order matters: the user's own folder comes first, so its files hide installed ones of
    // the same name, and a path that exists in neither resolves into the user's folder.
    table.push_back(
        Mount{moduleFolder + u"\\Pictures", {JoinHostPath(dataHome, "tessarine/Pictures"), places.standardPictures}});
  }
  if (!places.user.empty()) {
    for (const char* base : {"/media/", "/run/media/"}) {
      const std::string media = base + places.user;
      if (isFolder(media)) {
        table.push_back(Mount{u"\\Storage Card", {media}});
        break;
      }
    }
  }
  return table;
}

struct stat DeviceFolderStat() {
  struct stat st;
  std::memset(&st, 0, sizeof st);
  // The remaining fields stay zero. The mode carries the owner's write bit, so the folder does not
  // count as read-only.
  st.st_mode = S_IFDIR | 0755;
  return st;
}

// Three outcomes: a path in a mount gives a host path, existing or not; a path above mounts
// succeeds with inMount false and only children; anything else fails with the last error set.
bool ResolveDevicePath(const std::vector<std::u16string>& parts, Resolution& out) {
  out = Resolution{};
  const std::vector<CompiledMount>& mounts = State().compiled;
  const CompiledMount* best = nullptr;
  for (const CompiledMount& m : mounts) {
    // The deepest prefix wins, so a mount inside another mount's tree takes over its part of it.
    // Between equal prefixes the earlier entry stays.
    if (PrefixOf(m.parts, parts) && (best == nullptr || m.parts.size() > best->parts.size())) best = &m;
    if (m.parts.size() > parts.size() && PrefixOf(parts, m.parts)) {
      // The child's name is the mount's next component. Seen from "\", a mount at "\Apps\Demo"
      // adds "Apps" without a host, as "Apps" is merely on the way; seen from "\Apps", it adds
      // "Demo" with its first host.
      const std::u16string& name = m.parts[parts.size()];
      Resolution::Child* existing = nullptr;
      for (Resolution::Child& c : out.children)
        if (EqualNoCase(c.name, name)) existing = &c;
      const bool itself = m.parts.size() == parts.size() + 1;
      if (existing == nullptr) {
        out.children.push_back(Resolution::Child{name, itself && !m.hosts.empty() ? m.hosts.front() : std::string()});
      } else if (itself && !m.hosts.empty()) {
        existing->host = m.hosts.front();
      }
    }
  }
  if (best != nullptr) {
    std::vector<std::string> names;
    for (size_t i = best->parts.size(); i < parts.size(); ++i) {
      std::string name;
      if (!NameToHost(parts[i], name)) {
        SetLastError(ERROR_INVALID_NAME);
        return false;
      }
      // A hidden name is reported as if it were absent: file not found for the last component,
      // path not found for one before it.
      if (IsHiddenHostName(name)) {
        SetLastError(i + 1 == parts.size() ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
        return false;
      }
      names.push_back(std::move(name));
    }
    out.inMount = true;
    bool first = true;
    for (const std::string& host : best->hosts) {
      bool exists = false;
      std::string candidate = LookUpUnder(host, names, exists);
      if (exists && IsFolder(candidate)) out.folders.push_back(candidate);
      // The first host is the default, replaced by the first one where the path exists. With hosts
      // A and B and a file only in B, host is A's path after the first round and B's after the
      // second. The folders list is separate and gathers every host that has the path as a folder.
      if (!out.exists && (first || exists)) {
        out.host = candidate;
        out.exists = exists;
      }
      first = false;
    }
    return true;
  }
  if (!out.children.empty()) return true;
  // Under no mount and above none: the device has no such entry. Its folder exists when it
  // is one of the device's own.
  bool folderExists = parts.empty();
  if (!parts.empty()) {
    std::vector<std::u16string> parent(parts.begin(), parts.end() - 1);
    // With "\My Documents" as the one mount, "\x" gives file not found because the root exists,
    // and "\x\y" gives path not found.
    for (const CompiledMount& m : mounts) folderExists = folderExists || PrefixOf(parent, m.parts);
  }
  SetLastError(folderExists ? ERROR_FILE_NOT_FOUND : ERROR_PATH_NOT_FOUND);
  return false;
}

}  // namespace handheld::files
