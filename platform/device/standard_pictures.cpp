/*
 * Finds the host folder that holds the standard pictures, starting from the running executable's
 * path. The choice of folder takes its folder test as a parameter, so it can run without touching
 * the disk; StandardPicturesHostFolder supplies the real path and test.
 */
#include "device/standard_pictures.h"

#include <unistd.h>

#include <climits>
#include <filesystem>
#include <vector>

namespace handheld {
namespace {

namespace fs = std::filesystem;

// Set by the build from the install folders; a build that sets nothing looks beside the
// executable only.
#ifndef HANDHELD_PICTURES_FROM_BINDIR
#define HANDHELD_PICTURES_FROM_BINDIR "Pictures"
#endif

// Normalising keeps a trailing slash, so "/a/bin/../Pictures/" becomes "/a/Pictures/" and the loop
// then drops the slash. A lone "/" stays.
std::string Normal(const fs::path& path) {
  std::string text = path.lexically_normal().string();
  while (text.size() > 1 && text.back() == '/') text.pop_back();
  return text;
}

}  // namespace

std::string StandardPicturesFolderFor(const std::string& executableDir, std::string_view installedFromBindir,
                                      const std::function<bool(const std::string&)>& isFolder) {
  const std::string beside = Normal(fs::path(executableDir) / "Pictures");
  if (isFolder(beside) || installedFromBindir.empty()) return beside;
  const std::string installed = Normal(fs::path(executableDir) / fs::path(installedFromBindir));
  // When neither folder exists the one beside the executable is returned, so callers may get a
  // path that is not there.
  return isFolder(installed) ? installed : beside;
}

std::string StandardPicturesHostFolder() {
  std::vector<char> buffer(PATH_MAX + 1);
  const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size() - 1);
  if (n <= 0) return {};
  const fs::path executable(std::string(buffer.data(), size_t(n)));
  return StandardPicturesFolderFor(executable.parent_path().string(), HANDHELD_PICTURES_FROM_BINDIR,
                                   [](const std::string& path) {
                                     // With an error_code the test answers false on a failed
                                     // look-up instead of throwing.
                                     std::error_code error;
                                     return fs::is_directory(path, error);
                                   });
}

}  // namespace handheld
