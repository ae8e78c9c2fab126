// A temporary device root for file tests: a fresh host folder that is the device's "\"
// for the length of one test.
#pragma once

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "files/paths.h"
#include "handheld/handheld.h"
#include "handheld/program.h"
#include "handheld/testing.h"

namespace handheld::testing {

class DeviceRootTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char pattern[] = "/tmp/tess-files-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    root_ = base_ + "/root";
    ASSERT_EQ(mkdir(root_.c_str(), 0755), 0);
    files::SetDeviceRoot(root_);
    before_ = CountObjects();
  }

  void TearDown() override {
    EXPECT_EQ(Describe(CountObjects()), Describe(before_)) << "objects leaked";
    files::SetDeviceRoot("/");
    std::error_code ignored;
    std::filesystem::remove_all(base_, ignored);
  }

  // Paths relative to the device root, with '/' between host components.
  std::string Host(const std::string& relative) const { return root_ + "/" + relative; }
  void MakeFile(const std::string& relative, const std::string& contents = "") const {
    std::ofstream out(Host(relative), std::ios::binary);
    out << contents;
    ASSERT_TRUE(out.good()) << relative;
  }
  void MakeDir(const std::string& relative) const { ASSERT_EQ(mkdir(Host(relative).c_str(), 0755), 0) << relative; }

  std::string base_;
  std::string root_;
  ObjectCounts before_;
};

}  // namespace handheld::testing
