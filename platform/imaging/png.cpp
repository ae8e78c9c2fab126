// The PNG reader, through libpng's progressive reader: the data is pushed to libpng in large
// pieces as the source delivers it, so that nothing needs the whole file at once. Every
// colour type and depth is turned into 8-bit RGBA (palettes and their transparency, grey,
// 16-bit samples scaled down), interlaced images are put together pass by pass, and the
// alpha channel is handed on for the decompression call to composite. A picture that will be
// drawn small is shrunk as its rows (or its passes' pixels) arrive, composited as it goes.
//
// libpng's push reader holds every chunk but the image data whole before it looks at it,
// even one it will throw away: a large text or unknown chunk would cost its size in memory,
// and, fed in small pieces, time that grows with the square of its size. So the chunks that
// the picture does not need (text, compressed text, palette suggestions, colour profiles and
// every other ancillary chunk but the transparency) are skipped here, before libpng sees
// them; libpng is told to ignore them too, and its chunk limits are a second wall.
//
// libpng reports errors by longjmp. The jump only ever crosses libpng's own frames and
// Feed's, which hold nothing that needs destroying; every C++ object lives in the Reader.
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <new>
#include <optional>

#include "imaging/decoder.h"
#include "imaging/reduce.h"

namespace handheld::imaging {
namespace {

// The pieces libpng is fed: the reads of the record's buffer gathered up to this size.
constexpr size_t kFeedBytes = size_t(256) << 10;
// What libpng may hold for one chunk, and how many ancillary chunks it may keep: the chunks
// it is given are the header, the palette and the transparency, all small.
constexpr png_alloc_size_t kMaxChunkBytes = png_alloc_size_t(1) << 20;
constexpr png_uint_32 kChunkCacheNone = 1;

struct Reader {
  png_structp png = nullptr;
  png_infop info = nullptr;
  DecodedImage* out = nullptr;
  ByteSource* source = nullptr;
  DecodeOptions options;
  bool interlaced = false;
  bool started = false;          // the header was accepted and the pixels allocated
  bool finished = false;         // the end of the image was reached
  int rowsSeen = 0;              // rows (or pass rows) delivered so far
  std::vector<uint8_t> reached;  // non-interlaced: one flag a row, set when it arrived
  // A picture shrunk as it arrives: the reducer, and one row of composited pixels.
  std::optional<BlockReducer> reducer;
  std::vector<uint32_t> line;

  ~Reader() {
    if (png != nullptr) png_destroy_read_struct(&png, info != nullptr ? &info : nullptr, nullptr);
  }
};

void OnError(png_structp png, png_const_charp) { png_longjmp(png, 1); }
void OnWarning(png_structp, png_const_charp) {}

uint8_t* RowBytes(DecodedImage& image, png_uint_32 row) {
  return reinterpret_cast<uint8_t*>(image.pixels.data() + size_t(row) * size_t(image.width));
}

// The factor a picture of these sides and colour type is shrunk by as it arrives.
int Factor(const DecodeOptions& options, png_uint_32 width, png_uint_32 height, int colourType) {
  return ReduceFactor(int(width), int(height), options, colourType == PNG_COLOR_TYPE_PALETTE);
}

// What decoding a picture of these sides holds at most: its pixels and their alpha, or the
// reducer's blocks, and libpng's rows (two rows of 16-bit RGBA).
uint64_t MemoryBytes(const DecodeOptions& options, png_uint_32 width, png_uint_32 height, int colourType,
                     bool interlaced) {
  const int factor = Factor(options, width, height, colourType);
  const uint64_t rows = uint64_t(width) * 16;
  if (factor == 1) return uint64_t(width) * height * (sizeof(uint32_t) + 1) + rows;
  const auto order = interlaced ? BlockReducer::Order::Any : BlockReducer::Order::Sequential;
  return BlockReducer::MemoryBytes(int(width), int(height), factor, order) + uint64_t(width) * sizeof(uint32_t) + rows;
}

void OnInfo(png_structp png, png_infop info) {
  Reader& r = *static_cast<Reader*>(png_get_progressive_ptr(png));
  png_uint_32 width = 0, height = 0;
  int depth = 0, colour = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
  if (!WithinBound(int64_t(width), int64_t(height))) {
    r.out->tooLarge = true;
    png_error(png, "too large");
  }
  if (colour == PNG_COLOR_TYPE_PALETTE) png_set_palette_to_rgb(png);
  if (colour == PNG_COLOR_TYPE_GRAY && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
  const bool keyed = png_get_valid(png, info, PNG_INFO_tRNS) != 0;
  if (keyed) png_set_tRNS_to_alpha(png);
  if (depth == 16) png_set_scale_16(png);
  if (colour == PNG_COLOR_TYPE_GRAY || colour == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  if (!(colour & PNG_COLOR_MASK_ALPHA) && !keyed) png_set_filler(png, 0xFF, PNG_FILLER_AFTER);
  r.interlaced = interlace != PNG_INTERLACE_NONE;
  const int factor = Factor(r.options, width, height, colour);
  // A full-size interlaced picture is put together by libpng, each pass drawn blocky over
  // the last; a shrunk one takes each pass's own pixels, which no other pass delivers.
  if (factor == 1) png_set_interlace_handling(png);
  png_read_update_info(png, info);
  if (png_get_rowbytes(png, info) != size_t(width) * 4) png_error(png, "unexpected row layout");

  DecodedImage& image = *r.out;
  image.width = int(width);
  image.height = int(height);
  bool allocated = true;
  try {
    if (factor > 1) {
      r.reducer.emplace(int(width), int(height), factor, image.pixels,
                        r.interlaced ? BlockReducer::Order::Any : BlockReducer::Order::Sequential);
      r.line.resize(width);
    } else {
      // An interlaced image is put together in place, pass over pass, so it starts as
      // fill; the rows of a sequential one are filled only where the data ends before them.
      image.pixels.resize(size_t(width) * size_t(height));
      if (r.interlaced) std::fill(image.pixels.begin(), image.pixels.end(), kFillColour | 0xFF000000u);
    }
    if (!r.interlaced) r.reached.assign(size_t(height), 0);
  } catch (const std::bad_alloc&) {
    allocated = false;
  }
  if (!allocated) {
    image.tooLarge = true;
    png_error(png, "out of memory");
  }
  r.started = true;
}

// Takes a row (or a pass's share of one) into the reducer, each pixel composited first.
void ReduceRow(Reader& r, png_bytep row, png_uint_32 number, int pass) {
  int y = int(number), firstX = 0, stepX = 1, count = r.out->width;
  if (r.interlaced) {
    y = int(PNG_ROW_FROM_PASS_ROW(number, pass));
    firstX = int(PNG_PASS_START_COL(pass));
    stepX = 1 << PNG_PASS_COL_SHIFT(pass);
    count = int(PNG_PASS_COLS(png_uint_32(r.out->width), pass));
  }
  if (y >= r.out->height) return;
  // RGBA bytes are 0xAABBGGRR words on a little-endian host.
  const uint8_t* in = row;
  uint32_t* line = r.line.data();
  for (int i = 0; i < count; ++i, in += 4) {
    uint32_t p;
    std::memcpy(&p, in, sizeof p);
    line[i] = Composite(p, p >> 24, r.options.background);
  }
  if (r.interlaced) {
    r.reducer->AddPixels(y, firstX, stepX, line, count);
  } else {
    r.reducer->AddRow(y, line);
    r.reached[size_t(y)] = 1;
  }
}

void OnRow(png_structp png, png_bytep row, png_uint_32 number, int pass) {
  Reader& r = *static_cast<Reader*>(png_get_progressive_ptr(png));
  if (row == nullptr || !r.started) return;
  if (r.reducer) {
    // The reducer makes its blocks at the first pixel. No exception may cross libpng's
    // frames: a failure is caught here and becomes libpng's error once it is handled.
    bool allocated = true;
    try {
      ReduceRow(r, row, number, pass);
    } catch (const std::bad_alloc&) {
      allocated = false;
    }
    if (!allocated) {
      r.out->tooLarge = true;
      png_error(png, "out of memory");
    }
  } else {
    if (number >= png_uint_32(r.out->height)) return;
    // RGBA bytes are 0xAABBGGRR words on a little-endian host: COLORREF with alpha on top.
    uint8_t* target = RowBytes(*r.out, number);
    if (r.interlaced) {
      png_progressive_combine_row(png, target, row);
    } else {
      std::memcpy(target, row, size_t(r.out->width) * 4);
      r.reached[number] = 1;
    }
  }
  ++r.rowsSeen;
  // An abandoned decode stops here, not at the end of the piece libpng is working through.
  if (!r.source->Progress(uint64_t(r.out->width))) png_error(png, "abandoned");
}

void OnEnd(png_structp png, png_infop) { static_cast<Reader*>(png_get_progressive_ptr(png))->finished = true; }

// Pushes one piece to libpng; false when libpng found an error in the data.
bool Feed(Reader& r, const uint8_t* data, size_t size) {
  if (setjmp(png_jmpbuf(r.png))) return false;
  png_process_data(r.png, r.info, const_cast<png_bytep>(data), size);
  return true;
}

// Walks the chunks of the stream as it arrives and passes on the signature and the chunks
// the picture needs: the critical ones (the header, the palette, the image data, the end,
// and any unknown critical chunk, which libpng must see to refuse) and the transparency.
// Before the header every chunk passes, so that libpng finds a misplaced one as it would.
class ChunkFilter {
 public:
  // Appends to `kept` what libpng is to see of these bytes.
  void Take(const uint8_t* data, size_t size, std::vector<uint8_t>& kept) {
    while (size > 0 && !done_) {
      size_t n;
      if (signatureLeft_ > 0 || left_ > 0) {
        const uint64_t due = signatureLeft_ > 0 ? signatureLeft_ : left_;
        n = size_t(std::min<uint64_t>(size, due));
        if (signatureLeft_ > 0 || keeping_) kept.insert(kept.end(), data, data + n);
        if (signatureLeft_ > 0)
          signatureLeft_ -= n;
        else
          left_ -= n;
        if (signatureLeft_ == 0 && left_ == 0 && atEnd_) done_ = true;
      } else {
        n = std::min(size, sizeof header_ - headerHave_);
        std::memcpy(header_ + headerHave_, data, n);
        headerHave_ += n;
        if (headerHave_ == sizeof header_) StartChunk(kept);
      }
      data += n;
      size -= n;
    }
  }
  // The bytes of a skipped chunk still to come, which the caller skips in the source
  // rather than reading; they count as taken.
  uint64_t TakeSkipped() {
    if (keeping_ || signatureLeft_ > 0) return 0;
    const uint64_t n = left_;
    left_ = 0;
    return n;
  }
  // The end chunk has passed whole.
  bool Done() const { return done_; }

 private:
  void StartChunk(std::vector<uint8_t>& kept) {
    headerHave_ = 0;
    const uint32_t length =
        (uint32_t(header_[0]) << 24) | (uint32_t(header_[1]) << 16) | (uint32_t(header_[2]) << 8) | header_[3];
    const uint8_t* type = header_ + 4;
    const bool critical = (type[0] & 0x20) == 0;
    // A length past the format's range is for libpng to refuse.
    keeping_ = !sawHeader_ || critical || std::memcmp(type, "tRNS", 4) == 0 || length > PNG_UINT_31_MAX;
    sawHeader_ = sawHeader_ || std::memcmp(type, "IHDR", 4) == 0;
    atEnd_ = std::memcmp(type, "IEND", 4) == 0;
    left_ = uint64_t(length) + 4;  // the data, then the checksum
    if (keeping_) kept.insert(kept.end(), header_, header_ + sizeof header_);
  }

  uint64_t signatureLeft_ = 8;
  uint8_t header_[8] = {};
  size_t headerHave_ = 0;
  uint64_t left_ = 0;  // the current chunk's bytes still to come
  bool keeping_ = true;
  bool sawHeader_ = false;
  bool atEnd_ = false;
  bool done_ = false;
};

// The samples each pixel of a colour type has (an unknown type is for libpng to refuse).
uint64_t SamplesPerPixel(uint8_t colourType) {
  switch (colourType) {
    case PNG_COLOR_TYPE_RGB:
      return 3;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
      return 2;
    case PNG_COLOR_TYPE_RGB_ALPHA:
      return 4;
    default:
      return 1;
  }
}

// The header's pixels are allocated as soon as libpng has read it, so before any of the
// data is fed, enough is read ahead for the file to be able to hold that many pixels by the
// compression-ratio bound, and for what decoding them holds and takes to keep to the rule.
// False, with what was read in `ahead`, when the data ends first.
bool ReadAhead(ByteSource& source, const DecodeOptions& options, std::vector<uint8_t>& ahead) {
  // The signature (8), the header chunk's length and type (8), then its width, height,
  // depth, colour type, compression, filter and interlace method.
  constexpr size_t kHeaderEnd = 29;
  while (ahead.size() < kHeaderEnd) {
    size_t size = 0;
    const uint8_t* chunk = source.NextChunk(size);
    if (size == 0) return true;  // too short to say: libpng finds what is wrong
    ahead.insert(ahead.end(), chunk, chunk + size);
  }
  const auto be32 = [&](size_t at) {
    return (uint32_t(ahead[at]) << 24) | (uint32_t(ahead[at + 1]) << 16) | (uint32_t(ahead[at + 2]) << 8) |
           ahead[at + 3];
  };
  if (std::memcmp(ahead.data() + 12, "IHDR", 4) != 0) return true;
  const uint32_t width = be32(16), height = be32(20);
  if (!WithinBound(int64_t(width), int64_t(height))) return true;  // refused at the header
  const uint64_t pixels = uint64_t(width) * height;
  const bool interlaced = ahead[28] != 0;
  const uint64_t memory = MemoryBytes(options, width, height, ahead[25], interlaced);
  // The rows as stored: a filter byte and the samples of each (an interlaced picture's
  // passes hold a little more, which the passes' extra cost covers).
  const uint64_t bitsPerPixel = uint64_t(ahead[24]) * SamplesPerPixel(ahead[25]);
  const uint64_t rowBytes = height * (1 + (uint64_t(width) * bitsPerPixel + 7) / 8);
  uint64_t cost = pixels * kPngNsPerPixel + rowBytes * kPngNsPerRowByte;
  if (interlaced) cost += cost / 2;
  while (!WithinRatio(pixels, source.BytesRead(), kPngPixelsPerByte) || !WithinMemoryRule(memory, source.BytesRead()) ||
         !WithinTimeRule(cost, source.BytesRead())) {
    size_t size = 0;
    const uint8_t* chunk = source.NextChunk(size);
    if (size == 0) return false;
    ahead.insert(ahead.end(), chunk, chunk + size);
  }
  return true;
}

}  // namespace

bool DecodePng(ByteSource& source, DecodedImage& out, const DecodeOptions& options) {
  out = DecodedImage{};
  Reader r;
  r.out = &out;
  r.options = options;
  r.png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, OnError, OnWarning);
  if (r.png == nullptr) return false;
  r.info = png_create_info_struct(r.png);
  if (r.info == nullptr) return false;
  // The memory bound is checked in OnInfo, before any pixel memory. The chunks that reach
  // libpng are small; it keeps none of the others it might still be given.
  png_set_chunk_malloc_max(r.png, kMaxChunkBytes);
  png_set_chunk_cache_max(r.png, kChunkCacheNone);
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, nullptr, 0);
  static const png_byte kIgnored[] = "tEXt\0zTXt\0iTXt\0sPLT\0iCCP\0eXIf";
  png_set_keep_unknown_chunks(r.png, PNG_HANDLE_CHUNK_NEVER, kIgnored, int(sizeof kIgnored / 5));
  // libpng's own limit on the size (a million pixels a side) would refuse some sizes
  // before the bound sees them; the bound alone decides, as for the other formats.
  png_set_user_limits(r.png, PNG_UINT_31_MAX, PNG_UINT_31_MAX);
  // Damaged image data is an error, not a warning, so that the image ends where it broke.
  png_set_benign_errors(r.png, 0);
  png_set_progressive_read_fn(r.png, &r, OnInfo, OnRow, OnEnd);
  r.source = &source;

  std::vector<uint8_t> ahead;
  if (!ReadAhead(source, options, ahead)) {
    out.tooLarge = true;
    return false;
  }
  ChunkFilter filter;
  std::vector<uint8_t> piece;
  piece.reserve(kFeedBytes + ahead.size());
  filter.Take(ahead.data(), ahead.size(), piece);
  ahead = std::vector<uint8_t>();
  bool broken = false;
  while (!broken && !r.finished && !source.Abandoned()) {
    const uint64_t skip = filter.TakeSkipped();
    const bool ended = skip > 0 && source.Skip(skip) < skip;
    size_t size = 0;
    const uint8_t* chunk = ended || filter.Done() ? nullptr : source.NextChunk(size);
    if (size != 0) filter.Take(chunk, size, piece);
    const bool last = size == 0 || filter.Done();
    if (piece.size() >= kFeedBytes || last) {
      // What was read after the decode was abandoned is not worked on.
      if (!piece.empty() && !source.Abandoned()) broken = !Feed(r, piece.data(), piece.size());
      piece.clear();
    }
    if (last) break;
  }
  if (!r.started || r.rowsSeen == 0) {
    const bool tooLarge = out.tooLarge;
    out = DecodedImage{};
    out.tooLarge = tooLarge;
    return false;
  }
  out.truncated = !r.finished;
  if (!r.interlaced) {
    out.truncated = out.truncated || std::find(r.reached.begin(), r.reached.end(), 0) != r.reached.end();
  }
  if (r.reducer) {
    // The rows that never came count as fill.
    r.reducer->Finish();
    out.width = r.reducer->outWidth();
    out.height = r.reducer->outHeight();
    return true;
  }
  if (!r.interlaced && out.truncated) {
    for (int y = 0; y < out.height; ++y)
      if (!r.reached[size_t(y)]) {
        uint32_t* row = out.pixels.data() + size_t(y) * size_t(out.width);
        std::fill(row, row + out.width, kFillColour | 0xFF000000u);
      }
  }
  // The alpha bytes move out of the pixels, which must be plain COLORREFs.
  bool anyAlpha = false;
  for (uint32_t p : out.pixels)
    if ((p >> 24) != 0xFF) {
      anyAlpha = true;
      break;
    }
  if (anyAlpha) {
    out.alpha.resize(out.pixels.size());
    for (size_t i = 0; i < out.pixels.size(); ++i) out.alpha[i] = uint8_t(out.pixels[i] >> 24);
  }
  for (uint32_t& p : out.pixels) p &= 0x00FFFFFFu;
  return true;
}

}  // namespace handheld::imaging
