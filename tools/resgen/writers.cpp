/*
 * Turns images and sound samples into finished files. Pixels are repacked into the words the
 * encoders take, and indexed formats start from an Indexed image, which ExactPalette fills without
 * loss of colour or Quantize approximates. The writers build the whole file in memory and pass it
 * to WriteFileBytes last, so an encoder that throws leaves a file already at that path untouched.
 */
#include "writers.h"

#include <cstdio>
#include <exception>
#include <map>

#include "encoders.h"

namespace resgen {
namespace {

using encoders::Put16;
using encoders::Put32;
// Copies exactly four characters and no terminator, so the space in "fmt " matters.
void PutTag(std::vector<uint8_t>& b, const char* tag) { b.insert(b.end(), tag, tag + 4); }

// The image as the encoders take it: COLORREF values (0x00BBGGRR), or 0xAARRGGBB words.
std::vector<uint32_t> ColourRefs(const Image8& img) {
  std::vector<uint32_t> out(static_cast<size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.Px(x, y);
      out[static_cast<size_t>(y) * img.width + x] = encoders::Rgb(p[0], p[1], p[2]);
    }
  return out;
}

std::vector<uint32_t> Argb(const Image8& img) {
  std::vector<uint32_t> out(static_cast<size_t>(img.width) * img.height);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.Px(x, y);
      // Images without an alpha channel come out fully opaque.
      const uint32_t alpha = img.channels == 4 ? p[3] : 255;
      out[static_cast<size_t>(y) * img.width + x] =
          (alpha << 24) | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
    }
  return out;
}

struct Box {
  std::vector<uint32_t> bins;  // 15-bit colour keys with a count each
  uint64_t weight = 0;
};

}  // namespace

bool WriteFileBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) {
    std::perror(path.c_str());
    return false;
  }
  bool ok = std::fwrite(bytes.data(), 1, bytes.size(), f) == bytes.size();
  // Buffered data may reach the disk only in fclose, so its result counts as well. It stands
  // before ok in the condition so that the file is closed even after a short write.
  ok = std::fclose(f) == 0 && ok;
  if (!ok) std::fprintf(stderr, "%s: write failed\n", path.c_str());
  return ok;
}

// Palette entries are numbered in the order the colours first appear, row by row. The result is
// filled during the scan, so it is valid only when true is returned. Alpha is ignored.
bool ExactPalette(const Image8& img, int maxColours, Indexed& out) {
  std::map<uint32_t, uint8_t> seen;
  out.width = img.width;
  out.height = img.height;
  out.index.assign(static_cast<size_t>(img.width) * img.height, 0);
  out.palette.clear();
  for (int y = 0; y < img.height; ++y) {
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.Px(x, y);
      uint32_t key = (p[0] << 16) | (p[1] << 8) | p[2];
      auto it = seen.find(key);
      if (it == seen.end()) {
        // Checked before adding: with a limit of 16, the seventeenth colour ends the scan. The
        // indices are bytes, so the limit must not exceed 256.
        if (static_cast<int>(seen.size()) == maxColours) return false;
        it = seen.emplace(key, static_cast<uint8_t>(seen.size())).first;
        out.palette.push_back({p[0], p[1], p[2]});
      }
      out.index[static_cast<size_t>(y) * img.width + x] = it->second;
    }
  }
  return true;
}

// Works in three steps: count the colours at 5 bits a channel, split them into boxes that each
// give one palette entry, then map every pixel to its nearest entry. Indices are stored as bytes,
// so `colours` must not exceed 256.
Indexed Quantize(const Image8& img, int colours, bool dither) {
  std::vector<uint32_t> histogram(32768, 0);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.Px(x, y);
      // The key holds red in bits 10 to 14, green in 5 to 9 and blue in 0 to 4: (255, 128, 64)
      // becomes 31, 16, 8 and so 32264.
      ++histogram[((p[0] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[2] >> 3)];
    }
  std::vector<Box> boxes(1);
  for (uint32_t k = 0; k < 32768; ++k)
    if (histogram[k]) {
      boxes[0].bins.push_back(k);
      boxes[0].weight += histogram[k];
    }
  auto channel = [](uint32_t key, int c) { return (key >> (10 - 5 * c)) & 31; };
  while (static_cast<int>(boxes.size()) < colours) {
    // Split the heaviest box that still has more than one colour along its widest channel.
    int pick = -1;
    uint64_t best = 0;
    for (size_t i = 0; i < boxes.size(); ++i) {
      if (boxes[i].bins.size() < 2) continue;
      uint32_t lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
      for (uint32_t k : boxes[i].bins)
        for (int c = 0; c < 3; ++c) {
          lo[c] = std::min(lo[c], channel(k, c));
          hi[c] = std::max(hi[c], channel(k, c));
        }
      uint32_t range = std::max({hi[0] - lo[0], hi[1] - lo[1], hi[2] - lo[2]});
      // Pixel count and colour spread both matter: 1000 pixels with a range of 3 score 4000 and go
      // before 300 pixels with a range of 10, which score 3300.
      uint64_t score = boxes[i].weight * (range + 1);
      if (score > best) {
        best = score;
        pick = static_cast<int>(i);
      }
    }
    // Every box is down to one key, so the image has fewer distinct keys than the colours asked
    // for and the palette stays shorter.
    if (pick < 0) break;
    Box& b = boxes[pick];
    uint32_t lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
    for (uint32_t k : b.bins)
      for (int c = 0; c < 3; ++c) {
        lo[c] = std::min(lo[c], channel(k, c));
        hi[c] = std::max(hi[c], channel(k, c));
      }
    int axis = 0;
    for (int c = 1; c < 3; ++c)
      if (hi[c] - lo[c] > hi[axis] - lo[axis]) axis = c;
    std::sort(b.bins.begin(), b.bins.end(),
              [&](uint32_t a, uint32_t c) { return channel(a, axis) < channel(c, axis); });
    uint64_t acc = 0;
    size_t cut = 1;
    // Finds the weighted median, the first cut with at least half of the pixels below it. Counts
    // of 2, 2, 3, 1 give a cut of 2, as 4 * 2 reaches the weight of 8.
    for (; cut < b.bins.size(); ++cut) {
      acc += histogram[b.bins[cut - 1]];
      if (acc * 2 >= b.weight) break;
    }
    // Keeps both halves non-empty. With counts of 1, 1, 6 the loop runs off the end at 3, and the
    // cut goes back to 2.
    cut = std::clamp<size_t>(cut, 1, b.bins.size() - 1);
    Box other;
    other.bins.assign(b.bins.begin() + static_cast<long>(cut), b.bins.end());
    b.bins.resize(cut);
    b.weight = 0;
    for (uint32_t k : b.bins) b.weight += histogram[k];
    for (uint32_t k : other.bins) other.weight += histogram[k];
    // Must stay the last step of the split, because growing the vector can invalidate the
    // reference b.
    boxes.push_back(std::move(other));
  }
  Indexed out;
  out.width = img.width;
  out.height = img.height;
  for (const Box& b : boxes) {
    double s[3] = {0, 0, 0};
    // Each key stands for the middle of its 8-wide range, weighted by its pixels; a box of pure
    // white therefore averages to 252, not 255.
    for (uint32_t k : b.bins)
      for (int c = 0; c < 3; ++c) s[c] += (channel(k, c) * 8 + 4) * static_cast<double>(histogram[k]);
    auto avg = [&](int c) { return static_cast<uint8_t>(std::clamp(s[c] / b.weight + 0.5, 0.0, 255.0)); };
    out.palette.push_back({avg(0), avg(1), avg(2)});
  }
  // Caches the palette search for each 15-bit key, with -1 for not searched yet. The first colour
  // met with a key settles the entry for later ones.
  std::vector<int> nearest(32768, -1);
  auto lookup = [&](int r, int g, int b) {
    uint32_t key = ((r >> 3) << 10) | ((g >> 3) << 5) | (b >> 3);
    if (nearest[key] < 0) {
      int best = 0, bestD = 1 << 30;
      for (size_t i = 0; i < out.palette.size(); ++i) {
        int dr = out.palette[i].r - (r | 4), dg = out.palette[i].g - (g | 4), db = out.palette[i].b - (b | 4);
        // Squared distance with green weighted most and blue least.
        int d = 3 * dr * dr + 4 * dg * dg + 2 * db * db;
        if (d < bestD) {
          bestD = d;
          best = static_cast<int>(i);
        }
      }
      nearest[key] = best;
    }
    return nearest[key];
  };
  out.index.resize(static_cast<size_t>(img.width) * img.height);
  // Holds the error of two rows, the current and the next, chosen by the parity of y. A spare
  // column on each side lets the spreading below write to x - 1 and x + 1 without edge tests.
  std::vector<float> err(static_cast<size_t>(img.width + 2) * 2 * 3, 0.0f);
  auto E = [&](int row, int x, int c) -> float& { return err[((row & 1) * (img.width + 2) + x + 1) * 3 + c]; };
  for (int y = 0; y < img.height; ++y) {
    // The next row's slot still holds errors from the row before this one, so it is cleared before
    // anything is added.
    for (int x = -1; x <= img.width; ++x)
      for (int c = 0; c < 3; ++c) E(y + 1, x, c) = 0;
    for (int x = 0; x < img.width; ++x) {
      const uint8_t* p = img.Px(x, y);
      float v[3];
      // Without the clamp, added error could push a value out of 0 to 255 and the key out of the
      // lookup table.
      for (int c = 0; c < 3; ++c) v[c] = std::clamp(p[c] + (dither ? E(y, x, c) : 0.0f), 0.0f, 255.0f);
      int i = lookup(static_cast<int>(v[0]), static_cast<int>(v[1]), static_cast<int>(v[2]));
      out.index[static_cast<size_t>(y) * img.width + x] = static_cast<uint8_t>(i);
      if (!dither) continue;
      const PaletteEntry& q = out.palette[i];
      float e[3] = {v[0] - q.r, v[1] - q.g, v[2] - q.b};
      for (int c = 0; c < 3; ++c) {
        // The shares add up to the whole error: 16 splits into 7 to the right and 3, 5 and 1 on
        // the row below.
        E(y, x + 1, c) += e[c] * 7 / 16;
        E(y + 1, x - 1, c) += e[c] * 3 / 16;
        E(y + 1, x, c) += e[c] * 5 / 16;
        E(y + 1, x + 1, c) += e[c] * 1 / 16;
      }
    }
  }
  return out;
}

bool WriteBmp24(const std::string& path, const Image8& img) {
  encoders::BmpRecipe recipe;
  recipe.width = img.width;
  recipe.height = img.height;
  recipe.pixels = ColourRefs(img);
  recipe.storeImageSize = true;
  return WriteFileBytes(path, encoders::EncodeBmp(recipe));
}

bool WriteBmpIndexed(const std::string& path, const Indexed& img, int bitsPerPixel) {
  uint32_t entries = 1u << bitsPerPixel;
  if (img.palette.size() > entries) {
    std::fprintf(stderr, "%s: %zu colours do not fit %d bits\n", path.c_str(), img.palette.size(), bitsPerPixel);
    return false;
  }
  encoders::BmpRecipe recipe;
  recipe.width = img.width;
  recipe.height = img.height;
  recipe.bitCount = bitsPerPixel;
  // The palette is stored in full.
  recipe.palette.assign(entries, 0);
  // Entries past the image's own colours stay 0, which is black: 10 colours at 4 bits leave 6 of
  // them.
  for (size_t i = 0; i < img.palette.size(); ++i)
    recipe.palette[i] = encoders::Rgb(img.palette[i].r, img.palette[i].g, img.palette[i].b);
  recipe.indices = img.index;
  recipe.storeImageSize = true;
  return WriteFileBytes(path, encoders::EncodeBmp(recipe));
}

bool WriteJpeg(const std::string& path, const Image8& img, int quality) {
  encoders::JpegRecipe recipe;
  recipe.width = img.width;
  recipe.height = img.height;
  recipe.pixels = ColourRefs(img);
  recipe.quality = quality;
  // A baseline, sequential JFIF file with the library's usual chroma subsampling.
  recipe.fullChroma = false;
  recipe.optimizeCoding = true;
  return WriteFileBytes(path, encoders::EncodeJpeg(recipe));
}

bool WriteGif(const std::string& path, const Indexed& img) {
  // Finds the smallest power of two that holds the palette, with at least 2 entries: 5 colours
  // take 3 bits and a table of 8.
  int bits = 1;
  while ((1u << bits) < img.palette.size()) ++bits;
  encoders::GifRecipe recipe;
  recipe.screenWidth = recipe.width = img.width;
  recipe.screenHeight = recipe.height = img.height;
  recipe.palette.assign(size_t(1) << bits, 0);
  for (size_t i = 0; i < img.palette.size(); ++i)
    recipe.palette[i] = encoders::Rgb(img.palette[i].r, img.palette[i].g, img.palette[i].b);
  recipe.indices = img.index;
  recipe.gif89 = false;
  recipe.colourResolution = bits;
  try {
    return WriteFileBytes(path, encoders::EncodeGif(recipe));
  } catch (const std::exception&) {
    std::fprintf(stderr, "%s: GIF write failed\n", path.c_str());
    return false;
  }
}

// An empty vector means the encoder threw; WritePng checks for it before it opens the file.
std::vector<uint8_t> EncodePng(const Image8& img) {
  try {
    return encoders::EncodePng(img.width, img.height, Argb(img), img.channels == 4);
  } catch (const std::exception&) {
    return {};
  }
}

bool WritePng(const std::string& path, const Image8& img) {
  std::vector<uint8_t> bytes = EncodePng(img);
  return !bytes.empty() && WriteFileBytes(path, bytes);
}

bool WriteWav(const std::string& path, const std::vector<int16_t>& samples, int sampleRate) {
  std::vector<uint8_t> b;
  uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
  PutTag(b, "RIFF");
  // The RIFF size leaves out its own 8-byte header: 4 bytes for WAVE, 24 for the fmt chunk and 8
  // for the data header make 36. For 100 samples it is 236, in a file of 244 bytes.
  Put32(b, 36 + dataBytes);
  PutTag(b, "WAVE");
  PutTag(b, "fmt ");
  Put32(b, 16);
  Put16(b, 1);  // PCM
  Put16(b, 1);  // mono
  Put32(b, static_cast<uint32_t>(sampleRate));
  // Bytes per second, at 2 bytes a sample: 22050 Hz gives 44100. The next two fields are the bytes
  // per sample frame and the bits per sample.
  Put32(b, static_cast<uint32_t>(sampleRate) * 2);
  Put16(b, 2);
  Put16(b, 16);
  PutTag(b, "data");
  Put32(b, dataBytes);
  for (int16_t s : samples) Put16(b, static_cast<uint16_t>(s));
  return WriteFileBytes(path, b);
}

// Entries keep the order of the given images.
bool WriteIco(const std::string& path, const std::vector<Image8>& images) {
  std::vector<encoders::IcoEntry> entries;
  for (const Image8& img : images) {
    encoders::IcoEntry entry;
    entry.width = img.width;
    entry.height = img.height;
    entry.argb = Argb(img);
    entry.png = img.width >= 256;
    entry.maskBelowAlpha = 1;  // the AND mask marks the fully transparent pixels
    entry.dibSizes = true;
    entry.srgbPng = false;
    entries.push_back(std::move(entry));
  }
  try {
    return WriteFileBytes(path, encoders::EncodeIco(entries));
  } catch (const std::exception&) {
    std::fprintf(stderr, "%s: icon write failed\n", path.c_str());
    return false;
  }
}

}  // namespace resgen
