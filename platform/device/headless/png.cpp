// Screenshots: the screen's COLORREF pixels as an RGB PNG, and reading one back.
#include <fcntl.h>
#include <png.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <memory>
#include <string>

#include "gdi/dc.h"
#include "handheld/headless.h"
#include "runtime/regular_file.h"

namespace handheld {
namespace {

struct FileCloser {
  void operator()(FILE* f) const { std::fclose(f); }
};
using File = std::unique_ptr<FILE, FileCloser>;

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

// The folder of a path, "." for a bare name.
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

// The screen as a PNG in a new file of the folder, hidden (a name that begins with a dot is
// no part of the device) and made with O_EXCL, so that nothing at the name is followed or
// written through, with the mode that a plain create would give it. The file's path; empty
// when it could not be made or written whole (a full disk), and then nothing of it is left.
std::string WriteTemporaryPng(const std::string& folder) {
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
  std::string temp = folder + "/.tessarine-shot-XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return std::string();
  const mode_t mask = ::umask(0);
  ::umask(mask);
  FILE* file = ::fchmod(fd, 0666 & ~mask) == 0 ? ::fdopen(fd, "wb") : nullptr;
  if (file == nullptr) ::close(fd);
  const bool written = file != nullptr && WriteRgb(file, screen.width, screen.height, rows) && std::fflush(file) == 0 &&
                       !std::ferror(file);
  const bool closed = file != nullptr && std::fclose(file) == 0;
  if (written && closed) return temp;
  ::unlink(temp.c_str());
  return std::string();
}

// Renames from to `to` unless something is at `to` already (EEXIST then).
bool RenameNoReplace(const std::string& from, const std::string& to) {
#if defined(RENAME_NOREPLACE) && !defined(__EMSCRIPTEN__)
  if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
#endif
  // A file system that cannot rename so: a hard link is made only where no name is.
  if (::link(from.c_str(), to.c_str()) != 0) return false;
  ::unlink(from.c_str());
  return true;
}

}  // namespace

// Written whole beside the name and renamed into place: a full disk leaves nothing, a shot
// that runs at the same time as another leaves one of the two whole, and a symbolic link at
// the name is replaced, not written through. Only a regular file (or a link) is replaced: a
// FIFO, a device or a folder at the name is refused at once.
bool WriteScreenPng(const std::string& path) {
  struct stat st;
  if (::lstat(path.c_str(), &st) == 0 && !S_ISREG(st.st_mode) && !S_ISLNK(st.st_mode)) return false;
  const std::string temp = WriteTemporaryPng(FolderOf(path));
  if (temp.empty()) return false;
  if (std::rename(temp.c_str(), path.c_str()) == 0) return true;
  ::unlink(temp.c_str());
  return false;
}

std::string NumberedName(const std::string& path, int number) {
  if (number <= 1) return path;
  const size_t slash = path.rfind('/');
  const size_t base = slash == std::string::npos ? 0 : slash + 1;
  const size_t dot = path.rfind('.');
  // A dot that begins the name is no extension's.
  const size_t cut = dot != std::string::npos && dot > base ? dot : path.size();
  return path.substr(0, cut) + "-" + std::to_string(number) + path.substr(cut);
}

bool WriteNewScreenPng(const std::string& path, std::string& written) {
  constexpr int kMaxNumber = 1000;
  written.clear();
  const std::string temp = WriteTemporaryPng(FolderOf(path));
  if (temp.empty()) return false;
  for (int n = 1; n <= kMaxNumber; ++n) {
    const std::string name = NumberedName(path, n);
    if (RenameNoReplace(temp, name)) {
      written = name;
      return true;
    }
    if (errno != EEXIST) break;
  }
  ::unlink(temp.c_str());
  return false;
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
