// How the board and the preview look when the picture is decoded at the size they draw it
// (the extended decode record: JPEG by DCT scaling, every other format by block means as its
// rows arrive) against the full-size decode, both shrunk by the box filter as the game draws
// them: PSNR in dB, for each photograph of a folder. The board must stay at 45 dB or more.
//
// Usage: bench_reduced_quality [FOLDER]
// Every .jpg, .jpeg, .bmp, .png and .gif in FOLDER is measured; without one, photograph-like
// pictures of the usual camera and screen sizes are made and measured in each format (the
// GIF's colours, and those of a palette PNG beside it, from a 256-colour palette).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "bench/memory_source.h"
#include "encoders.h"
#include "gdi/objects.h"
#include "gdi/surface.h"
#include "handheld/handheld.h"
#include "handheld/imgdecmp.h"

namespace {

using Bytes = std::vector<uint8_t>;

using bench::MemorySource;

// The picture decoded with the documented record (the full size) or the extended one asking
// for at least need; empty when it does not decode.
handheld::Surface Decode(const Bytes& data, SIZE need) {
  MemorySource reader{&data};
  std::vector<BYTE> buffer(4096);
  HBITMAP bitmap = nullptr;
  DecompressImageInfoEx info{};
  info.dwSize = need.cx > 0 ? DWORD(sizeof(DecompressImageInfoEx)) : 60;
  info.iMinWidth = need.cx;
  info.iMinHeight = need.cy;
  info.pbBuffer = buffer.data();
  info.dwBufferMax = DWORD(buffer.size());
  info.phBM = &bitmap;
  info.iBitDepth = 24;
  info.lParam = reinterpret_cast<LPARAM>(&reader);
  info.iScale = 100;
  info.pfnGetData = MemorySource::Read;
  info.crTransparentOverride = 0xFFFFFFFF;
  handheld::Surface out;
  if (DecompressImageIndirect(&info) != S_OK || bitmap == nullptr) return out;
  if (const handheld::Surface* s = handheld::gdi::BitmapSurface(bitmap)) {
    out = handheld::Surface(s->width, s->height);
    out.pixels.assign(s->pixels.begin(), s->pixels.end());
  }
  DeleteObject(bitmap);
  return out;
}

handheld::Surface Shrunk(const handheld::Surface& picture, int width, int height) {
  handheld::Surface out(width, height);
  handheld::SurfaceStretch(out, 0, 0, width, height, picture, 0, 0, picture.width, picture.height, nullptr);
  return out;
}

double Psnr(const handheld::Surface& a, const handheld::Surface& b) {
  double squares = 0;
  for (size_t i = 0; i < a.pixels.size(); ++i)
    for (int shift = 0; shift < 24; shift += 8) {
      const double d = double((a.pixels[i] >> shift) & 0xFF) - double((b.pixels[i] >> shift) & 0xFF);
      squares += d * d;
    }
  const double mse = squares / (3.0 * double(a.pixels.size()));
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

struct Picture {
  std::string name;
  Bytes data;
};

std::vector<Picture> MadePictures() {
  std::vector<Picture> out;
  const int sizes[][2] = {{4000, 3000}, {3840, 2160}, {2592, 1944}, {1920, 1080},
                          {1600, 1200}, {1200, 1600}, {1024, 768}};
  for (const auto& s : sizes) {
    encoders::JpegRecipe recipe;
    recipe.width = s[0];
    recipe.height = s[1];
    recipe.pixels = encoders::PhotoLike(s[0], s[1]);
    recipe.quality = 90;
    out.push_back(
        {"photo-like " + std::to_string(s[0]) + " x " + std::to_string(s[1]) + " JPEG", encoders::EncodeJpeg(recipe)});
    const std::string size = std::to_string(s[0]) + " x " + std::to_string(s[1]);
    encoders::BmpRecipe bmp;
    bmp.width = s[0];
    bmp.height = s[1];
    bmp.pixels = recipe.pixels;
    out.push_back({"photo-like " + size + " BMP", encoders::EncodeBmp(bmp)});
    std::vector<uint32_t> argb = recipe.pixels;
    for (uint32_t& p : argb) p = (p & 0xFF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    out.push_back({"photo-like " + size + " PNG", encoders::EncodePng(s[0], s[1], argb, false)});
    // Three bits of red and green, two of blue.
    encoders::GifRecipe gif;
    gif.screenWidth = gif.width = s[0];
    gif.screenHeight = gif.height = s[1];
    for (int i = 0; i < 256; ++i)
      gif.palette.push_back(encoders::Rgb((i >> 5) * 255 / 7, ((i >> 2) & 7) * 255 / 7, (i & 3) * 255 / 3));
    for (uint32_t p : recipe.pixels)
      gif.indices.push_back(
          uint8_t((encoders::Red(p) >> 5) << 5 | (encoders::Green(p) >> 5) << 2 | (encoders::Blue(p) >> 6)));
    out.push_back({"photo-like " + size + " GIF", encoders::EncodeGif(gif)});
    encoders::PngRecipe palette;
    palette.width = s[0];
    palette.height = s[1];
    palette.colour = encoders::PngColour::Palette;
    palette.palette = gif.palette;
    palette.samples.assign(gif.indices.begin(), gif.indices.end());
    out.push_back({"photo-like " + size + " PNG, 256 colours", encoders::EncodePng(palette)});
  }
  return out;
}

std::vector<Picture> FolderPictures(const std::string& folder) {
  std::vector<Picture> out;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
    std::string ext = entry.path().extension().string();
    std::transform(ext.begin(), ext.end(), ext.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (ext != ".jpg" && ext != ".jpeg" && ext != ".bmp" && ext != ".png" && ext != ".gif") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    out.push_back({entry.path().filename().string(), Bytes(std::istreambuf_iterator<char>(in), {})});
  }
  std::sort(out.begin(), out.end(), [](const Picture& a, const Picture& b) { return a.name < b.name; });
  return out;
}

// The format of the data, by its first bytes.
std::string FormatOf(const Bytes& data) {
  if (data.size() >= 2 && data[0] == 'B' && data[1] == 'M') return "BMP";
  if (data.size() >= 2 && data[0] == 'G' && data[1] == 'I') return "GIF";
  if (data.size() >= 2 && data[0] == 0xFF && data[1] == 0xD8) return "JPEG";
  if (data.size() >= 2 && data[0] == 0x89 && data[1] == 'P') return "PNG";
  return "other";
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<Picture> pictures = argc > 1 ? FolderPictures(argv[1]) : MadePictures();
  const SIZE draws[] = {{240, 268}, {140, 140}};
  std::map<std::string, double> worstBoard;
  for (const Picture& p : pictures) {
    const handheld::Surface full = Decode(p.data, SIZE{0, 0});
    if (full.width == 0) {
      std::printf("%-40s does not decode\n", p.name.c_str());
      continue;
    }
    std::printf("%-40s %5d x %-5d", p.name.c_str(), full.width, full.height);
    for (const SIZE& draw : draws) {
      const handheld::Surface reduced = Decode(p.data, draw);
      const double psnr = Psnr(Shrunk(full, draw.cx, draw.cy), Shrunk(reduced, draw.cx, draw.cy));
      std::printf("  %s at %4d x %-4d %5.1f dB", draw.cx == 240 ? "board" : "preview", reduced.width, reduced.height,
                  psnr);
      if (draw.cx == 240 && reduced.width < full.width) {
        const std::string format = FormatOf(p.data);
        worstBoard[format] = std::min(worstBoard.count(format) ? worstBoard[format] : 99.0, psnr);
      }
    }
    std::printf("\n");
  }
  std::printf("the least board PSNR among the pictures decoded smaller (goal: 45 dB or more):");
  for (const auto& [format, psnr] : worstBoard) std::printf("  %s %.1f dB", format.c_str(), psnr);
  std::printf("\n");
  return 0;
}
