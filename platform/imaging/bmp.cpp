// The BMP reader: the file header, the Windows info headers (40 to 124 bytes), the OS/2
// headers (12 bytes, and 16 to 64 bytes), 1 to 32 bits a pixel, BI_RGB, BI_BITFIELDS, RLE4
// and RLE8, bottom-up and top-down rows. A picture that will be drawn small is shrunk as its
// rows arrive.
#include <algorithm>
#include <cstring>
#include <optional>

#include "imaging/dib.h"
#include "imaging/reduce.h"

namespace handheld::imaging {
namespace {

enum : uint32_t { kBiRgb = 0, kBiRle8 = 1, kBiRle4 = 2, kBiBitfields = 3, kBiAlphaBitfields = 6 };

uint16_t U16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

uint32_t Colour(uint8_t r, uint8_t g, uint8_t b) { return uint32_t(r) | (uint32_t(g) << 8) | (uint32_t(b) << 16); }

// One channel of a BI_BITFIELDS pixel, scaled to 0..255.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  uint32_t max = 0;
  explicit Channel(uint32_t m = 0) : mask(m) {
    if (mask == 0) return;
    while (((mask >> shift) & 1) == 0) ++shift;
    max = mask >> shift;
  }
  uint8_t Get(uint32_t v) const {
    if (max == 0) return 0;
    return uint8_t(uint64_t((v & mask) >> shift) * 255 / max);
  }
};

struct Header {
  int64_t width = 0;
  int64_t height = 0;  // as stored: negative is top-down
  uint32_t bitCount = 0;
  uint32_t compression = kBiRgb;
  uint32_t colorsUsed = 0;
  uint32_t masks[4] = {0, 0, 0, 0};
  bool hasMasks = false;
  bool core = false;  // 3-byte palette entries
};

// Reads the info header. position advances by what was read.
bool ReadHeader(ByteSource& source, uint64_t& position, Header& h) {
  uint8_t raw[124] = {};
  if (source.Read(raw, 4) != 4) return false;
  uint32_t size = U32(raw);
  position += 4;
  if (size < 12 || size > 4096) return false;
  size_t keep = std::min<size_t>(size, sizeof raw);
  if (source.Read(raw + 4, keep - 4) != keep - 4) return false;
  if (source.Skip(size - keep) != size - keep) return false;
  position += size - 4;

  if (size == 12) {
    h.core = true;
    h.width = U16(raw + 4);
    h.height = U16(raw + 6);
    h.bitCount = U16(raw + 10);
    return true;
  }
  if (size < 16) return false;
  h.width = int32_t(U32(raw + 4));
  h.height = int32_t(U32(raw + 8));
  h.bitCount = U16(raw + 14);
  h.compression = U32(raw + 16);
  h.colorsUsed = U32(raw + 32);
  bool os2 = size != 40 && size != 52 && size != 56 && size <= 64;
  if (os2) {
    // OS/2 2.x: compression 3 is Huffman 1D and 4 is RLE24, neither of which we read.
    if (h.compression > kBiRle4) return false;
    return true;
  }
  if (size >= 52) {
    for (int i = 0; i < (size >= 56 ? 4 : 3); ++i) h.masks[i] = U32(raw + 40 + 4 * i);
    h.hasMasks = true;
  }
  return true;
}

// Reads the colour rows of a BI_RGB or BI_BITFIELDS DIB.
class RowReader {
 public:
  RowReader(const Header& h, const uint32_t* palette, size_t paletteSize)
      : h_(h), palette_(palette), paletteSize_(paletteSize) {
    if (h.compression == kBiBitfields || h.compression == kBiAlphaBitfields) {
      r_ = Channel(h.masks[0]);
      g_ = Channel(h.masks[1]);
      b_ = Channel(h.masks[2]);
      a_ = Channel(h.masks[3]);
    } else if (h.bitCount == 16) {
      r_ = Channel(0x7C00);
      g_ = Channel(0x03E0);
      b_ = Channel(0x001F);
    } else if (h.bitCount == 32) {
      r_ = Channel(0x00FF0000);
      g_ = Channel(0x0000FF00);
      b_ = Channel(0x000000FF);
      a_ = Channel(0xFF000000);
    }
  }

  // Converts one stored row into pixels (and alpha, when asked).
  void Convert(const uint8_t* src, int width, uint32_t* dst, uint8_t* alpha) const {
    switch (h_.bitCount) {
      case 1:
      case 2:
      case 4:
      case 8: {
        const int bits = int(h_.bitCount);
        const int perByte = 8 / bits;
        const uint32_t mask = (1u << bits) - 1;
        for (int x = 0; x < width; ++x) {
          uint32_t index = (src[x / perByte] >> (8 - bits * (x % perByte + 1))) & mask;
          dst[x] = index < paletteSize_ ? palette_[index] : 0;
        }
        break;
      }
      case 24:
        for (int x = 0; x < width; ++x, src += 3) dst[x] = Colour(src[2], src[1], src[0]);
        break;
      case 16:
        for (int x = 0; x < width; ++x, src += 2) {
          uint32_t v = U16(src);
          dst[x] = Colour(r_.Get(v), g_.Get(v), b_.Get(v));
          if (alpha) alpha[x] = a_.mask ? a_.Get(v) : 255;
        }
        break;
      case 32:
        for (int x = 0; x < width; ++x, src += 4) {
          uint32_t v = U32(src);
          dst[x] = Colour(r_.Get(v), g_.Get(v), b_.Get(v));
          if (alpha) alpha[x] = a_.mask ? a_.Get(v) : 255;
        }
        break;
    }
  }

 private:
  const Header& h_;
  const uint32_t* palette_;
  size_t paletteSize_;
  Channel r_, g_, b_, a_;
};

// The picture's rows as the file stores them (bottom-up or top-down). The whole picture is
// allocated only once the data read so far can describe it by the compression-ratio bound
// and hold it by the rule; until then the stored rows are gathered in file order, so that a
// header that lies about its size, or a file cut off long before its end, costs only what it
// holds. A picture that will be drawn small (factor above 1) is never held whole: each
// stored row goes into a block reducer once the next one starts, under the same bounds.
class RowCanvas {
 public:
  RowCanvas(DecodedImage& out, int width, int rows, bool bottomUp, uint64_t pixelsPerByte, int factor = 1)
      : out_(out), width_(width), rows_(rows), bottomUp_(bottomUp), pixelsPerByte_(pixelsPerByte) {
    if (factor > 1) reducer_.emplace(width, rows, factor, out.pixels);
  }

  // The pixels of stored row y, or null when the rows so far already cost more than the
  // data read can describe.
  uint32_t* Row(int y, uint64_t bytesRead) {
    if (reducer_) {
      if (!within_ && WithinRatio(Pixels(rows_), bytesRead, pixelsPerByte_)) within_ = true;
      if (!within_ && !WithinRatio(Pixels(y + 1), bytesRead, pixelsPerByte_)) return nullptr;
      if (y != rowY_) {
        FlushRow();
        line_.assign(size_t(width_), kFillColour);
        rowY_ = y;
      }
      return line_.data();
    }
    if (!placed_ && CanPlace(bytesRead)) Place();
    if (placed_) return out_.pixels.data() + size_t(bottomUp_ ? rows_ - 1 - y : y) * width_;
    if (size_t(y) >= gathered_) {
      const size_t blocks = size_t(y) / rowsPerBlock_ + 1;
      if (!WithinRatio(Pixels(y + 1), bytesRead, pixelsPerByte_) || !WithinMemoryRule(StagedBytes(blocks), bytesRead))
        return nullptr;
      while (staged_.size() < blocks) staged_.emplace_back(size_t(rowsPerBlock_) * size_t(width_), kFillColour);
      gathered_ = size_t(y) + 1;
    }
    return StagedRow(size_t(y));
  }

  // The whole picture (or its block means), with fill where no row came; false when it is
  // refused.
  bool Finish(uint64_t bytesRead, bool complete) {
    if (reducer_) {
      if (!within_ && !complete && !WithinRatio(Pixels(rows_), bytesRead, pixelsPerByte_)) return false;
      FlushRow();
      reducer_->Finish();
      out_.width = reducer_->outWidth();
      out_.height = reducer_->outHeight();
      return true;
    }
    if (!placed_ && !(complete ? WithinMemoryRule(PlacingBytes(), bytesRead) : CanPlace(bytesRead))) return false;
    if (!placed_) Place();
    return true;
  }

 private:
  uint64_t Pixels(int rows) const { return uint64_t(width_) * uint64_t(rows); }
  uint64_t StagedBytes(size_t blocks) const { return Pixels(rowsPerBlock_) * blocks * sizeof(uint32_t); }
  uint32_t* StagedRow(size_t y) { return staged_[y / rowsPerBlock_].data() + (y % rowsPerBlock_) * size_t(width_); }
  // Placing holds the picture and the rows gathered so far.
  uint64_t PlacingBytes() const { return Pixels(rows_) * sizeof(uint32_t) + StagedBytes(staged_.size()); }
  bool CanPlace(uint64_t bytesRead) const {
    return WithinRatio(Pixels(rows_), bytesRead, pixelsPerByte_) && WithinMemoryRule(PlacingBytes(), bytesRead);
  }

  void FlushRow() {
    if (rowY_ >= 0) reducer_->AddRow(bottomUp_ ? rows_ - 1 - rowY_ : rowY_, line_.data());
    rowY_ = -1;
  }

  void Place() {
    ReserveLarge(out_.pixels, size_t(Pixels(rows_)));
    out_.pixels.assign(size_t(Pixels(rows_)), kFillColour);
    for (size_t y = 0; y < gathered_; ++y) {
      const uint32_t* src = StagedRow(y);
      std::copy(src, src + width_, out_.pixels.data() + (bottomUp_ ? rows_ - 1 - y : y) * width_);
    }
    staged_ = std::vector<PixelVector>();
    placed_ = true;
  }

  DecodedImage& out_;
  const int width_;
  const int rows_;
  const bool bottomUp_;
  const uint64_t pixelsPerByte_;
  bool within_ = false;  // when reducing: the data read has shown it can describe every row
  bool placed_ = false;
  size_t gathered_ = 0;
  // The rows gathered before the picture is placed, in blocks of about a megabyte, so that
  // gathering more never moves (and for a while doubles) what is held.
  const int rowsPerBlock_ = std::max(1, (1 << 18) / width_);
  std::vector<PixelVector> staged_;
  std::optional<BlockReducer> reducer_;
  std::vector<uint32_t> line_;  // the stored row under way, when reducing
  int rowY_ = -1;
};

// Decodes RLE8 or RLE4 data. Data that would write past the end of a row or below the
// last row is corrupt; when the data ends early, rowsDone tells how many stored rows were
// finished.
// A run or delta that a file leans on to claim far more pixels than it holds ends the decode
// as TooLarge.
enum class RleResult { Done, Truncated, Corrupt, TooLarge };

RleResult DecodeRle(ByteSource& source, const Header& h, int width, int height, RowCanvas& canvas,
                    const uint32_t* palette, size_t paletteSize, int& rowsDone) {
  const bool four = h.compression == kBiRle4;
  int x = 0, y = 0;  // y counts stored rows
  uint32_t* row = nullptr;
  int rowY = -1;
  bool tooLarge = false;
  auto put = [&](uint32_t index) -> bool {
    if (x >= width || y >= height) return false;
    if (rowY != y) {
      row = canvas.Row(y, source.BytesRead());
      rowY = y;
      if (row == nullptr) {
        tooLarge = true;
        return false;
      }
    }
    row[x] = index < paletteSize ? palette[index] : 0;
    ++x;
    return true;
  };
  for (;;) {
    if (rowsDone != y) source.Progress(uint64_t(width) * uint64_t(y - rowsDone));
    rowsDone = y;
    uint8_t pair[2];
    if (source.Read(pair, 2) != 2) return RleResult::Truncated;
    if (pair[0] > 0) {
      // An encoded run: pair[0] pixels of one index (RLE4: two alternating indices). An RLE8
      // run within its row is written at once once its first pixel is.
      if (!four && x + pair[0] <= width && y < height) {
        if (!put(pair[1])) return tooLarge ? RleResult::TooLarge : RleResult::Corrupt;
        std::fill_n(row + x, pair[0] - 1, row[x - 1]);
        x += pair[0] - 1;
        continue;
      }
      for (int i = 0; i < pair[0]; ++i) {
        uint32_t index = four ? ((i & 1) ? (pair[1] & 0x0F) : (pair[1] >> 4)) : pair[1];
        if (!put(index)) return tooLarge ? RleResult::TooLarge : RleResult::Corrupt;
      }
      continue;
    }
    switch (pair[1]) {
      case 0:  // end of line
        x = 0;
        ++y;
        break;
      case 1:  // end of bitmap
        rowsDone = height;
        return RleResult::Done;
      case 2: {  // delta
        uint8_t d[2];
        if (source.Read(d, 2) != 2) return RleResult::Truncated;
        x += d[0];
        y += d[1];
        if (x > width || y > height) return RleResult::Corrupt;
        break;
      }
      default: {  // an absolute run of pair[1] pixels, padded to a 16-bit boundary
        int count = pair[1];
        size_t bytes = four ? size_t(count + 1) / 2 : size_t(count);
        size_t padded = (bytes + 1) & ~size_t(1);
        uint8_t data[256];
        if (source.Read(data, padded) != padded) return RleResult::Truncated;
        for (int i = 0; i < count; ++i) {
          uint32_t index = four ? ((i & 1) ? (data[i / 2] & 0x0F) : (data[i / 2] >> 4)) : data[i];
          if (!put(index)) return tooLarge ? RleResult::TooLarge : RleResult::Corrupt;
        }
        break;
      }
    }
  }
}

// The bit counts and compressions this decoder reads, in the combinations that exist.
bool SupportedFormat(const Header& h) {
  switch (h.bitCount) {
    case 1:
    case 2:
    case 4:
    case 8:
    case 16:
    case 24:
    case 32:
      break;
    default:
      return false;
  }
  switch (h.compression) {
    case kBiRgb:
      return true;
    case kBiRle8:
      return h.bitCount == 8;
    case kBiRle4:
      return h.bitCount == 4;
    case kBiBitfields:
    case kBiAlphaBitfields:
      return h.bitCount == 16 || h.bitCount == 32;
    default:
      return false;
  }
}

// The masks that follow a 40-byte header, for the bitfield compressions.
bool ReadMasks(ByteSource& source, uint64_t& position, Header& h) {
  if ((h.compression != kBiBitfields && h.compression != kBiAlphaBitfields) || h.hasMasks) return true;
  int count = h.compression == kBiAlphaBitfields ? 4 : 3;
  uint8_t raw[16];
  if (source.Read(raw, 4 * count) != size_t(4 * count)) return false;
  position += 4 * count;
  for (int i = 0; i < count; ++i) h.masks[i] = U32(raw + 4 * i);
  return true;
}

// The palette, and whatever lies between it and the pixels. Its declared length is
// believed only as far as the pixel offset (0: none given) allows; entries beyond 256 and
// the palette of a true-colour bitmap are skipped.
bool ReadPalette(ByteSource& source, const Header& h, uint64_t pixelOffset, uint64_t& position, uint32_t* palette,
                 size_t& paletteSize) {
  if (pixelOffset != 0 && pixelOffset < position) return false;
  const uint64_t entryBytes = h.core ? 3 : 4;
  uint64_t entries = 0;
  if (h.bitCount <= 8) {
    entries = (h.colorsUsed != 0 && !h.core) ? h.colorsUsed : (1u << h.bitCount);
  } else if (!h.core) {
    entries = h.colorsUsed;  // an optional palette that true-colour pixels ignore
  }
  if (pixelOffset != 0) entries = std::min<uint64_t>(entries, (pixelOffset - position) / entryBytes);
  const uint64_t kept = h.bitCount <= 8 ? std::min<uint64_t>(entries, 256) : 0;
  for (uint64_t i = 0; i < kept; ++i) {
    uint8_t e[4];
    if (source.Read(e, entryBytes) != entryBytes) return false;
    palette[paletteSize++] = Colour(e[2], e[1], e[0]);
  }
  const uint64_t ignoredBytes = (entries - kept) * entryBytes;
  if (source.Skip(ignoredBytes) != ignoredBytes) return false;
  position += entries * entryBytes;
  if (pixelOffset > position) {
    uint64_t gap = pixelOffset - position;
    if (source.Skip(gap) != gap) return false;
    position = pixelOffset;
  }
  return true;
}

// An icon's AND mask below its colour rows: a set bit makes its pixel transparent. A mask
// cut short leaves the rest opaque.
void ReadIconMask(ByteSource& source, int width, int rows, bool bottomUp, std::vector<uint8_t>& alpha) {
  const uint64_t maskStride = ((uint64_t(width) + 31) / 32) * 4;
  std::vector<uint8_t> mask(maskStride);
  for (int i = 0; i < rows; ++i) {
    if (source.Read(mask.data(), maskStride) != maskStride) break;
    int y = bottomUp ? rows - 1 - i : i;
    for (int x = 0; x < width; ++x)
      if ((mask[x / 8] >> (7 - x % 8)) & 1) alpha[size_t(y) * width + x] = 0;
  }
}

// Reads the uncompressed rows into the canvas (and their alpha into `rowAlpha`, when
// given). Stored pixels are what they are: the canvas allocates the whole picture once a
// sixteenth of its pixel data has arrived, so that a header that lies about its size costs
// only what did arrive. Returns the rows that arrived, the last perhaps in part.
int ReadRows(ByteSource& source, const Header& h, int width, int rows, bool bottomUp, const uint32_t* palette,
             size_t paletteSize, RowCanvas& canvas, std::vector<uint8_t>* rowAlpha) {
  const uint64_t stride = ((uint64_t(width) * h.bitCount + 31) / 32) * 4;
  const uint64_t needed = (uint64_t(width) * h.bitCount + 7) / 8;
  std::vector<uint8_t> row(stride);
  RowReader reader(h, palette, paletteSize);
  int done = 0;
  for (; done < rows; ++done) {
    size_t got = source.Read(row.data(), stride);
    if (got < needed) break;
    uint32_t* pixels = canvas.Row(done, source.BytesRead());
    if (pixels == nullptr) break;
    if (done == 0 && rowAlpha) rowAlpha->assign(size_t(width) * rows, 255);
    int y = bottomUp ? rows - 1 - done : done;
    reader.Convert(row.data(), width, pixels, rowAlpha ? rowAlpha->data() + size_t(y) * width : nullptr);
    source.Progress(uint64_t(width));
    if (got < stride) {
      ++done;
      break;
    }
  }
  return done;
}

}  // namespace

bool DecodeDib(ByteSource& source, const DibOptions& options, DecodedImage& out, std::vector<uint8_t>* alpha) {
  out = DecodedImage{};
  if (alpha) alpha->clear();
  uint64_t position = options.position;
  Header h;
  if (!ReadHeader(source, position, h)) return false;

  if (h.height == INT32_MIN || h.width <= 0 || h.height == 0) return false;
  const bool bottomUp = h.height > 0;
  int64_t height = bottomUp ? h.height : -h.height;
  if (options.icon) height /= 2;
  if (!SupportedFormat(h)) return false;
  if (!WithinBound(h.width, height)) {
    out.tooLarge = true;
    return false;
  }
  const int width = int(h.width);
  const int rows = int(height);

  if (!ReadMasks(source, position, h)) return false;
  uint32_t palette[256] = {};
  size_t paletteSize = 0;
  if (!ReadPalette(source, h, options.pixelOffset, position, palette, paletteSize)) return false;

  out.width = width;
  out.height = rows;
  const bool wantAlpha = alpha != nullptr && h.bitCount == 32;
  std::vector<uint8_t> ownAlpha;
  // A picture that will be drawn small comes as the block means of its pixels, whether they
  // are stored or run-length coded; the same bounds hold either way. (Run-length coding
  // pays only for flat art, whose block means lose nothing, so an RLE picture's palette
  // does not keep it larger.)
  const bool rle = h.compression == kBiRle8 || h.compression == kBiRle4;
  DecodeOptions decode;
  if (alpha == nullptr) decode.atLeast = options.atLeast;
  const int factor = ReduceFactor(width, rows, decode, false);

  if (rle) {
    RowCanvas canvas(out, width, rows, bottomUp, kRlePixelsPerByte, factor);
    int rowsDone = 0;
    RleResult r = DecodeRle(source, h, width, rows, canvas, palette, paletteSize, rowsDone);
    // Runs, deltas and an early end of bitmap all claim pixels, so even a complete RLE
    // picture must keep to the ratio.
    const bool refused = r == RleResult::TooLarge || !canvas.Finish(source.BytesRead(), false);
    if (refused || r == RleResult::Corrupt || (r == RleResult::Truncated && rowsDone == 0)) {
      out = DecodedImage{};
      out.tooLarge = refused && r != RleResult::Corrupt;
      return false;
    }
    out.truncated = r == RleResult::Truncated;
    if (alpha) alpha->assign(size_t(width) * rows, 255);
    return true;
  }

  // Stored pixels are what they are: a file cut off before a sixteenth of its pixel data is
  // refused, whether the picture comes whole or shrunk.
  const uint64_t storedPixelsPerByte = std::max<uint64_t>(1, 8 * kStoredRowsFraction / h.bitCount);
  RowCanvas canvas(out, width, rows, bottomUp, storedPixelsPerByte, factor);
  const int done =
      ReadRows(source, h, width, rows, bottomUp, palette, paletteSize, canvas, wantAlpha ? &ownAlpha : nullptr);
  if (done == 0) {
    out = DecodedImage{};
    return false;
  }
  if (!canvas.Finish(source.BytesRead(), done == rows)) {
    out = DecodedImage{};
    out.tooLarge = true;
    return false;
  }
  out.truncated = done < rows;
  if (!alpha) return true;

  // A 32-bit DIB whose fourth byte is zero everywhere carries no alpha; the icon's AND mask
  // (or nothing) decides then.
  bool alphaUsed = wantAlpha && std::any_of(ownAlpha.begin(), ownAlpha.end(), [](uint8_t a) { return a != 0; });
  if (alphaUsed) {
    *alpha = std::move(ownAlpha);
    return true;
  }
  alpha->assign(size_t(width) * rows, 255);
  if (options.icon && !out.truncated) ReadIconMask(source, width, rows, bottomUp, *alpha);
  return true;
}

bool DecodeBmp(ByteSource& source, DecodedImage& out, const DecodeOptions& decode) {
  out = DecodedImage{};
  uint8_t file[14];
  if (source.Read(file, sizeof file) != sizeof file) return false;
  if (file[0] != 'B' || file[1] != 'M') return false;
  DibOptions options;
  options.position = sizeof file;
  options.pixelOffset = U32(file + 10);
  // An offset that points into the file header itself cannot be right; treat it as absent
  // only when it is zero, which some writers leave.
  if (options.pixelOffset != 0 && options.pixelOffset < sizeof file + 12) return false;
  options.atLeast = decode.atLeast;
  return DecodeDib(source, options, out, nullptr);
}

bool DecodeBmpMemory(const uint8_t* data, size_t size, DecodedImage& out) {
  out = DecodedImage{};
  if (data == nullptr || size < 4) return false;
  MemorySource source(data, size);
  if (data[0] == 'B' && data[1] == 'M') return DecodeBmp(source, out);
  return DecodeDib(source, DibOptions{}, out, nullptr);
}

}  // namespace handheld::imaging
