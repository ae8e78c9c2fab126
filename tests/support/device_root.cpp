/*
 * Makes temporary host folders and points the device root at them. The root is shared state:
 * DeviceFolder saves and restores it, so nested ones must end in reverse order, while
 * DeviceRootTest sets it in SetUp and leaves "/" behind.
 */
#include "device_root.h"

#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

namespace testsupport {

TempFolder::TempFolder(const std::string& purpose) {
  std::string pattern = "/tmp/tessarine-" + purpose + "-XXXXXX";
  // mkdtemp writes the chosen name over the X's in place, hence the writable string; on failure
  // path_ stays empty.
  if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
}

TempFolder::~TempFolder() {
  if (path_.empty()) return;
  // With an error code, remove_all reports file system errors instead of throwing out of the
  // destructor.
  std::error_code ignored;
  std::filesystem::remove_all(path_, ignored);
}

DeviceFolder::DeviceFolder() : folder_("device") {
  previousRoot_ = handheld::files::DeviceRoot();
  handheld::files::SetDeviceRoot(folder_.path().empty() ? "/tmp" : folder_.path());
}

// The root is restored before folder_, a member, is destroyed and its directory deleted.
DeviceFolder::~DeviceFolder() { handheld::files::SetDeviceRoot(previousRoot_); }

void DeviceFolder::WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const {
  const std::filesystem::path full = std::filesystem::path(host()) / path;
  std::filesystem::create_directories(full.parent_path());
  std::ofstream out(full, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void DeviceFolder::MakeFolder(const std::string& path) const {
  std::filesystem::create_directories(std::filesystem::path(host()) / path);
}

DeviceRootTest::DeviceRootTest() : folder_("files"), base_(folder_.path()), root_(base_ + "/root") {}

void DeviceRootTest::SetUp() {
  ASSERT_FALSE(base_.empty());
  ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
  handheld::files::SetDeviceRoot(root_);
  // The baseline for TearDown's leak check, so objects that already existed are not blamed on the
  // test.
  before_ = handheld::testing::CountObjects();
}

void DeviceRootTest::TearDown() {
  EXPECT_EQ(handheld::testing::Describe(handheld::testing::CountObjects()), handheld::testing::Describe(before_))
      << "objects leaked";
  handheld::files::SetDeviceRoot("/");
}

void DeviceRootTest::MakeFile(const std::string& relative, const std::string& contents) const {
  std::ofstream out(Host(relative), std::ios::binary);
  out << contents;
  ASSERT_TRUE(out.good()) << relative;
}

void DeviceRootTest::MakeDir(const std::string& relative) const {
  ASSERT_EQ(mkdir(Host(relative).c_str(), 0755), 0) << relative;
}

}  // namespace testsupport
