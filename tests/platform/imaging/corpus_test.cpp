// Every seed of the fuzz corpus (the large-chunk seeds made as the build makes them) and
// every input that fuzzing ever found to break the decoders runs through them here: none may
// crash or leak. Seeds must also decode.
#include <dirent.h>

#include "hostile.h"
#include "imaging_test.h"
#include "tools/fuzz/fuzz_common.h"

namespace imaging_test {
namespace {

using handheld::testing::CountObjects;
using handheld::testing::Describe;

std::vector<std::string> FilesIn(const std::string& dir) {
  std::vector<std::string> files;
  if (DIR* d = opendir(dir.c_str())) {
    while (dirent* e = readdir(d)) {
      std::string name = e->d_name;
      if (name[0] != '.' && name != "README.md") files.push_back(dir + "/" + name);
    }
    closedir(d);
  }
  std::sort(files.begin(), files.end());
  return files;
}

const std::string kFuzz = std::string(TESS_SOURCE_DIR) + "/tools/fuzz";

TEST(Corpus, SeedsDecode) {
  size_t seen = 0;
  for (const char* target : {"fuzz_bmp", "fuzz_gif", "fuzz_jpeg", "fuzz_png"}) {
    for (const std::string& path : FilesIn(kFuzz + "/corpus/" + target)) {
      ++seen;
      Result r = Decompress(ReadFile(path));
      EXPECT_EQ(r.hr, S_OK) << path;
      EXPECT_TRUE(r.bitmap) << path;
    }
  }
  for (const std::string& path : FilesIn(kFuzz + "/corpus/fuzz_ico")) {
    ++seen;
    Bytes data = ReadFile(path);
    std::vector<handheld::imaging::IconImage> icons;
    EXPECT_TRUE(handheld::imaging::DecodeIcoMemory(data.data(), data.size(), icons)) << path;
  }
  EXPECT_GT(seen, 0u) << "the seed corpus is missing from " << kFuzz;
  // The large-chunk seeds, which the build makes for the fuzz runs, are made here the same way.
  for (const encoders::Seed& seed : encoders::LargeChunkSeeds()) {
    Result r = Decompress(seed.bytes);
    EXPECT_EQ(r.hr, S_OK) << seed.target << "/" << seed.name;
  }
}

TEST(Corpus, KeptCrashesNoLongerCrashOrLeak) {
  const auto before = CountObjects();
  for (const std::string& path : FilesIn(kFuzz + "/crashes")) {
    SCOPED_TRACE(path);
    Bytes data = ReadFile(path);
    Result r = Decompress(data, Options{.bufferMax = 1 + DWORD(data.empty() ? 0 : data.back()) * 16});
    EXPECT_EQ(r.bitmap, r.hr == S_OK);
    // As the fuzz targets decode it now (which aborts on a leak or a broken promise).
    fuzz::Decompress(data.data(), data.size());
    handheld::imaging::DecodedImage image;
    handheld::imaging::DecodeBmpMemory(data.data(), data.size(), image);
    std::vector<handheld::imaging::IconImage> icons;
    handheld::imaging::DecodeIcoMemory(data.data(), data.size(), icons);
  }
  EXPECT_EQ(CountObjects(), before) << Describe(CountObjects()) << " vs " << Describe(before);
}

}  // namespace
}  // namespace imaging_test
