// Temporary folders for tests: a fresh host folder removed with its contents at the end,
// and one that is the device's "\" while it lives.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/program.h"
#include "handheld/testing.h"

namespace testsupport {

// A new folder under /tmp named after `purpose`; removed with everything in it by the
// destructor. path() is empty when the folder could not be made.
class TempFolder {
 public:
  explicit TempFolder(const std::string& purpose = "test");
  ~TempFolder();
  TempFolder(const TempFolder&) = delete;
  TempFolder& operator=(const TempFolder&) = delete;
  const std::string& path() const { return path_; }

 private:
  std::string path_;
};

// A temporary host folder that is the device's "\" while the object lives; the root it
// replaced comes back afterwards.
class DeviceFolder {
 public:
  DeviceFolder();
  ~DeviceFolder();
  DeviceFolder(const DeviceFolder&) = delete;
  DeviceFolder& operator=(const DeviceFolder&) = delete;

  // Paths relative to the device root, with forward slashes: "Pictures/a.bmp".
  void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const;
  void MakeFolder(const std::string& path) const;
  const std::string& host() const { return folder_.path(); }

 private:
  TempFolder folder_;
  std::string previousRoot_;
};

// A fixture whose device root is "root" inside a fresh host folder (so that a test can put
// things beside the root, outside the device), and that fails a test which leaks objects.
class DeviceRootTest : public ::testing::Test {
 protected:
  DeviceRootTest();
  void SetUp() override;
  void TearDown() override;

  // Paths relative to the device root, with '/' between host components.
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }
  void MakeFile(const std::string& relative, const std::string& contents = "") const;
  void MakeDir(const std::string& relative) const;

  TempFolder folder_;
  const std::string base_;
  const std::string root_;
  handheld::testing::ObjectCounts before_;
};

}  // namespace testsupport
