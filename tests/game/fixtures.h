// Fixtures of the game's tests: picture files made on the fly, a device file system in a
// temporary host folder, and memory bitmaps to draw into.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "handheld/handheld.h"

namespace game_test {

// A 24-bit bottom-up Windows bitmap file of width x height with the given pixels.
std::vector<uint8_t> MakeBmp(int width, int height, const std::function<COLORREF(int x, int y)>& pixel);

// A temporary host folder that is the device's "\" while the object lives.
class DeviceFolder {
 public:
  DeviceFolder();
  ~DeviceFolder();
  DeviceFolder(const DeviceFolder&) = delete;
  DeviceFolder& operator=(const DeviceFolder&) = delete;

  // Paths relative to the device root, with forward slashes: "Pictures/a.bmp".
  void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) const;
  void MakeFolder(const std::string& path) const;
  const std::string& host() const { return host_; }

 private:
  std::string host_;
  std::string previousRoot_;
};

// A memory bitmap of the screen's format selected into its own memory DC.
class MemoryImage {
 public:
  MemoryImage(int width, int height, COLORREF fill);
  ~MemoryImage();
  MemoryImage(const MemoryImage&) = delete;
  MemoryImage& operator=(const MemoryImage&) = delete;
  HDC dc() const { return dc_; }
  COLORREF At(int x, int y) const { return GetPixel(dc_, x, y); }

 private:
  HDC dc_;
  HBITMAP bitmap_;
  HGDIOBJ previous_;
};

std::string Rgb(COLORREF c);

}  // namespace game_test
