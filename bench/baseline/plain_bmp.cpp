// The plain loop that whole-process start-up with a large BMP is measured against (see
// process_startup.cpp): the whole file read in 64 KB reads, then its bottom-up rows of
// blue, green, red turned once into a top-down buffer of 32-bit pixels. A program of its
// own, linked with nothing, so that its start costs what a small program's does.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// 0 when it read and converted the file.
int PlainBmp(const char* path) {
  const int fd = open(path, O_RDONLY);
  if (fd < 0) return 1;
  struct stat st;
  if (fstat(fd, &st) != 0) return 1;
  std::vector<uint8_t> file(size_t(st.st_size));
  size_t got = 0;
  while (got < file.size()) {
    const ssize_t n = read(fd, file.data() + got, std::min<size_t>(65536, file.size() - got));
    if (n <= 0) break;
    got += size_t(n);
  }
  close(fd);
  file.resize(got);
  if (file.size() < 54) return 1;
  auto at32 = [&](size_t i) {
    uint32_t v;
    std::memcpy(&v, &file[i], 4);
    return v;
  };
  const uint32_t offset = at32(10);
  const int32_t width = int32_t(at32(18)), height = int32_t(at32(22));
  if (width <= 0 || height <= 0) return 1;
  const size_t stride = (size_t(width) * 3 + 3) & ~size_t(3);
  if (offset + stride * size_t(height) > file.size()) return 1;
  std::vector<uint32_t> pixels(size_t(width) * size_t(height));
  for (int32_t y = 0; y < height; ++y) {
    const uint8_t* src = &file[offset + stride * size_t(height - 1 - y)];
    uint32_t* dst = &pixels[size_t(y) * size_t(width)];
    for (int32_t x = 0; x < width; ++x, src += 3)
      dst[x] = uint32_t(src[2]) | uint32_t(src[1]) << 8 | uint32_t(src[0]) << 16;
  }
  // Read back, so that the conversion cannot be left out.
  uint32_t sum = 0;
  for (size_t i = 0; i < pixels.size(); i += 4093) sum += pixels[i];
  return sum == 0xFFFFFFFFu ? 3 : 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: plain_bmp FILE\n");
    return 2;
  }
  return PlainBmp(argv[1]);
}
