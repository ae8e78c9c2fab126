// Screenshots: the screen's COLORREF pixels as an RGB PNG, and reading one back.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csetjmp>
#include <cstdio>
#include <memory>

#include "gdi/dc.h"
#include "handheld/headless.h"
#include "runtime/regular_file.h"

namespace handheld {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

// Opens a regular file for writing only, and never waits doing so: a FIFO or a device named
// as a screenshot would otherwise block the run (opening a FIFO waits for its other end) or
// swallow the picture. The file is emptied only once it is known to be regular.
File OpenRegular(const std::string& path) {
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return nullptr;
  struct stat st;
  const bool regular = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode);
  if (!regular || ::ftruncate(fd, 0) != 0 || ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  FILE* file = ::fdopen(fd, "wb");
  if (!file) ::close(fd);
  return File(file);
}

// Opens a regular file for reading, without waiting (runtime/regular_file.h).
File OpenForReading(const std::string& path) {
  FileRefusal why;
  const int fd = OpenRegularFile(path, why);
  if (fd < 0) return nullptr;
  FILE* file = ::fdopen(fd, "rb");
  if (!file) ::close(fd);
  return File(file);
}

// Errors go back through setjmp; nothing is printed.
void OnPngError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports errors by longjmp; nothing with a destructor may live between setjmp and
// the calls that can fail, so the rows are made before it.
bool WriteRgb(FILE* file, int width, int height, std::vector<png_bytep>& rows) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!png) return false;
  png_infop info = png_create_info_struct(png);
  if (!info || setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
               PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  png_write_image(png, rows.data());
  png_write_end(png, nullptr);
  png_destroy_write_struct(&png, &info);
  return true;
}

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  ~Reader() {
    if (png) png_destroy_read_struct(&png, info ? &info : nullptr, nullptr);
  }
};

// Reads the header and sets the transforms that give 8-bit RGBA rows.
bool ReadHeader(Reader& r, FILE* file, int& width, int& height) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_init_io(r.png, file);
  png_read_info(r.png, r.info);
  png_set_expand(r.png);
  png_set_strip_16(r.png);
  png_set_gray_to_rgb(r.png);
  png_set_filler(r.png, 0xFF, PNG_FILLER_AFTER);
  png_read_update_info(r.png, r.info);
  width = int(png_get_image_width(r.png, r.info));
  height = int(png_get_image_height(r.png, r.info));
  return png_get_rowbytes(r.png, r.info) == size_t(width) * 4;
}

bool ReadRows(Reader& r, png_bytepp rows) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_read_image(r.png, rows);
  png_read_end(r.png, nullptr);
  return true;
}

bool ReadRgba(FILE* file, int& width, int& height, std::vector<uint8_t>& data) {
  Reader r;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnPngError, OnPngWarning);
  if (!r.png) return false;
  r.info = png_create_info_struct(r.png);
  if (!r.info || !ReadHeader(r, file, width, height)) return false;
  if (width <= 0 || height <= 0 || width > 16384 || height > 16384) return false;
  data.assign(size_t(width) * size_t(height) * 4, 0);
  std::vector<png_bytep> rows(static_cast<size_t>(height));
  for (int y = 0; y < height; ++y) rows[size_t(y)] = data.data() + size_t(y) * size_t(width) * 4;
  return ReadRows(r, rows.data());
}

}  // namespace

bool WriteScreenPng(const std::string& path) {
  const Surface& screen = gdi::Screen();
  std::vector<uint8_t> rgb(size_t(screen.width) * size_t(screen.height) * 3);
  std::vector<png_bytep> rows(size_t(screen.height));
  for (int y = 0; y < screen.height; ++y) {
    uint8_t* row = rgb.data() + size_t(y) * size_t(screen.width) * 3;
    rows[size_t(y)] = row;
    const uint32_t* src = screen.Row(y);
    for (int x = 0; x < screen.width; ++x) {
      row[x * 3 + 0] = GetRValue(src[x]);
      row[x * 3 + 1] = GetGValue(src[x]);
      row[x * 3 + 2] = GetBValue(src[x]);
    }
  }
  File file = OpenRegular(path);
  if (!file) return false;
  bool ok = WriteRgb(file.get(), screen.width, screen.height, rows);
  return std::fclose(file.release()) == 0 && ok;
}

bool ReadPngFile(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
  File file = OpenForReading(path);
  if (!file) return false;
  std::vector<uint8_t> data;
  if (!ReadRgba(file.get(), width, height, data)) return false;
  pixels.resize(size_t(width) * size_t(height));
  for (size_t i = 0; i < pixels.size(); ++i) pixels[i] = RGB(data[i * 4], data[i * 4 + 1], data[i * 4 + 2]);
  return true;
}

COLORREF ScreenPixel(int x, int y) {
  const Surface& screen = gdi::Screen();
  if (x < 0 || y < 0 || x >= screen.width || y >= screen.height) return CLR_INVALID;
  return screen.Row(y)[x];
}

}  // namespace handheld
