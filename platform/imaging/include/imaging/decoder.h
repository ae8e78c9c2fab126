// The image decoders behind DecompressImageIndirect and LoadBitmapW. They turn encoded BMP,
// GIF, JPEG and PNG data into top-down COLORREF pixels and know nothing of bitmaps or DCs; the
// decompression call (decompress.cpp) turns their result into a bitmap.
//
// Every decoder pulls its data through a ByteSource and never seeks. Files come from
// anywhere on the player's disk, so every size, offset and count in them is checked before
// it is used, and the decoded size is checked against the bound below before any pixel
// memory is allocated (inside libjpeg, giflib and libpng too).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "gdi/surface.h"
#include "handheld/imgdecmp.h"

namespace handheld::imaging {

// The memory bound: no image wider or higher than kMaxSidePx, nor with more than
// kMaxPixels pixels (256 MiB of 32-bit pixels), is decoded. This admits a 40-megapixel
// photograph (7728 x 5152) with room to spare and refuses the 65535 x 65535 that a
// corrupt header can claim. The same bound applies to the size after scaling.
constexpr int kMaxSidePx = 16384;
#ifdef HANDHELD_IMAGING_FUZZING
// The fuzz targets work to a bound of 4 megapixels, so that every input runs in well under
// a second in an unoptimised sanitizer build; the checks themselves are the same.
constexpr uint64_t kMaxPixels = uint64_t(4) << 20;
#else
constexpr uint64_t kMaxPixels = uint64_t(64) << 20;
#endif
bool WithinBound(int64_t width, int64_t height);

// The rule that every picture keeps to: decoding it may hold at most kRuleBaseBytes plus
// kRuleBytesPerByte times the size of its file in memory. The decoders check what they are
// about to hold (their pixels, libjpeg's coefficient buffers) against the data read so far,
// read ahead when that does not allow it yet, and refuse the picture when the data ends
// first: a legitimate photograph holds far less than sixteen times its size, and a flat
// picture small enough to need no more than the base is never refused for this.
constexpr uint64_t kRuleBaseBytes = uint64_t(64) << 20;
constexpr uint64_t kRuleBytesPerByte = 16;
uint64_t MemoryRuleBytes(uint64_t bytesRead);
bool WithinMemoryRule(uint64_t bytes, uint64_t bytesRead);
// The rule's other half: decoding a picture may take at most kRuleBaseNs plus kRuleNsPerMiB
// for every MiB of its file. Where a decoder's time can run far past what its data holds
// (a PNG's inflated rows, a GIF's codes), it estimates that time from the header at the costs
// below, measured on the slowest of its paths in an optimised build with room to spare, and
// refuses the picture, as for memory, when the data ends before it allows that much. (A
// JPEG's work is its scans', which the scan budget below keeps to about a tenth of a second;
// the other formats' work goes with their bytes.)
constexpr uint64_t kRuleBaseNs = 100'000'000;
constexpr uint64_t kRuleNsPerMiB = 50'000'000;
bool WithinTimeRule(uint64_t costNs, uint64_t bytesRead);
// - PNG: each pixel made (libpng's transforms to RGBA, then ours) and each byte of rows
//   inflated and unfiltered; an interlaced picture's seven passes cost half as much again.
constexpr uint64_t kPngNsPerPixel = 4;
constexpr uint64_t kPngNsPerRowByte = 2;
// - GIF: each pixel of the frame's lines, which giflib's LZW decoder makes one by one.
constexpr uint64_t kGifNsPerPixel = 6;

// A source that keeps delivering data is cut off after this many bytes, so that a reader
// callback which never reports the end cannot keep a decoder busy forever.
constexpr uint64_t kMaxInputBytes = uint64_t(512) << 20;

// The compression-ratio bound. A file cannot describe more pixels than its format's best
// compression packs into the bytes it holds, so an image whose declared size far exceeds
// what the data read so far can encode is refused before its pixels are allocated (a header
// that lies about its size, or a file cut off long before its end). Each format has its own
// figure, in pixels a byte, chosen above what any real encoder reaches on flat art:
// - JPEG: an 8 x 8 block costs at least its DC code and its end-of-block code, two bits
//   with optimised Huffman tables, so 256 pixels a byte is the flattest greyscale file; a
//   photograph is under 20.
constexpr uint64_t kJpegPixelsPerByte = 320;
// - GIF: one 12-bit LZW code stands for at most 4096 pixels, about 2731 pixels a byte.
constexpr uint64_t kGifPixelsPerByte = 4096;
// - BMP, RLE8 and RLE4: one two-byte run paints at most 255 pixels; a file that leans on
//   deltas or an early end of bitmap to claim more than twice that is refused.
constexpr uint64_t kRlePixelsPerByte = 256;
// - BMP without compression: the pixels are stored as they are; a file cut off before a
//   sixteenth of its pixel data is refused (16 x 8 / bits a pixel, pixels a byte).
constexpr uint64_t kStoredRowsFraction = 16;
// - PNG: deflate packs at most 258 bytes into one match, which two one-bit codes can
//   carry, about 1032 bytes a byte; at one bit a pixel that is 8256 pixels a byte, more than
//   any real file (the filter byte of every row only lowers it).
constexpr uint64_t kPngPixelsPerByte = 8 * 1032;
// Images up to this many pixels are never refused for their ratio: they cost little.
constexpr uint64_t kRatioFreePixels = uint64_t(1) << 16;
// True when bytes of data of a format with pixelsPerByte can describe pixels.
bool WithinRatio(uint64_t pixels, uint64_t bytes, uint64_t pixelsPerByte);

// A progressive JPEG's scans are each a pass over the whole image. Their total work (the
// scan number times the image's pixels) is capped: past the cap the data is cut off there and
// the decode ends as a truncated file does. Real encoders write about ten scans, so a
// 50-megapixel photograph's scans fit (and eight of the largest image decoded); the scans of
// a file at the cap take about a tenth of a second.
constexpr uint64_t kMaxScanWork = 8 * kMaxPixels;

// Decoders report their work (pixels decoded, or passed over by a scan) to their source as
// they go, and the source counts the bytes it fetches; after every step of this much work,
// or of this many bytes, the decompression call asks its progress callback whether to go
// on. Either step takes a few milliseconds at most, about a frame: the bytes count where a
// decoder reads, skips or gathers data without making pixels.
constexpr uint64_t kProgressStepWork = uint64_t(1) << 20;
constexpr uint64_t kProgressStepBytes = uint64_t(64) << 10;

// The colour that pixels take where the data says nothing: transparent pixels, the rows
// that a truncated file did not reach, the pixels that an RLE bitmap skips. (A sequential
// JPEG cut inside a row of blocks shows libjpeg's mid grey for the blocks of that row that
// are missing; a progressive one cut after its first scan keeps the coarser scans.)
constexpr uint32_t kFillColour = 0x00FFFFFF;

// A decoded photograph's pixels are tens of megabytes, touched once from start to end;
// large pages spare the kernel most of its page faults. Only a hint: without it nothing
// changes, and buffers under 8 MB are left as they are.
void AdviseLargePages(void* data, size_t bytes);
// Reserves room for count elements with that advice, before any of them is touched.
template <class Vector>
void ReserveLarge(Vector& v, size_t count) {
  if (v.capacity() >= count) return;
  v.reserve(count);
  AdviseLargePages(v.data(), count * sizeof(typename Vector::value_type));
}

// A pixel of the given opacity over the background, rounded: opaque pixels stay as they
// are, wholly transparent ones become the background.
inline uint32_t Composite(uint32_t colour, uint32_t alpha, uint32_t background) {
  if (alpha == 255) return colour & 0x00FFFFFFu;
  uint32_t out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const uint32_t c = (colour >> shift) & 0xFF, b = (background >> shift) & 0xFF;
    out |= ((c * alpha + b * (255 - alpha) + 127) / 255) << shift;
  }
  return out;
}

// What the caller asks of a decode.
struct DecodeOptions {
  // The smallest size the caller needs, upright (after the EXIF orientation); 0 x 0 for the
  // full size. A decoder that delivers a smaller picture composites its transparent and
  // translucent pixels on the background itself, before it takes their means.
  SIZE atLeast{0, 0};
  uint32_t background = kFillColour;
  bool Reduces() const { return atLeast.cx > 0 && atLeast.cy > 0; }
};

struct DecodedImage {
  int width = 0;
  int height = 0;
  PixelVector pixels;  // top-down COLORREF 0x00BBGGRR, width * height entries
  // One byte a pixel, nonzero where the pixel is transparent; empty when none is.
  std::vector<uint8_t> transparent;
  // One byte a pixel, its opacity (255 opaque), for images with an alpha channel; empty
  // when every pixel is opaque. The decompression call composites them on the colour that
  // transparent pixels take.
  std::vector<uint8_t> alpha;
  // The EXIF orientation (1 to 8) that the file asks for; 1 when it asks nothing.
  int orientation = 1;
  // True when the data ended early and part of the image is fill.
  bool truncated = false;
  // After a failed decode: true when the image was refused for the memory bound (the
  // decompression call then answers E_OUTOFMEMORY rather than E_FAIL).
  bool tooLarge = false;
};

// Pulls bytes from somewhere, chunk by chunk. A source ends for good the first time it
// delivers nothing; after that it never asks its supplier again.
class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Copies up to size bytes; fewer only at the end of the data.
  size_t Read(void* dst, size_t size);
  // Skips up to size bytes; returns how many were skipped.
  uint64_t Skip(uint64_t size);
  // The unread rest of the current chunk, fetching the next one when nothing is left; the
  // bytes count as read. Empty (size 0) at the end. The memory stays valid until the next
  // call on the source.
  const uint8_t* NextChunk(size_t& size);
  // Puts back bytes just read, so that the next reads deliver them first (the decompression
  // call sniffs the format this way without seeking). At most kMaxUnread bytes.
  static constexpr size_t kMaxUnread = 64;
  void Unread(const uint8_t* data, size_t size);
  bool AtEnd();
  uint64_t BytesRead() const { return bytesRead_; }

  // Work done by the decoder; false once the decode has been abandoned (by the progress
  // callback, or by a stop request, which every chunk fetched asks after too). An abandoned
  // source delivers nothing more, so the decoder ends as at a truncated file, and its
  // result is then thrown away.
  // The hook is called after every step of work or of bytes fetched (see
  // kProgressStepWork); it answers false to abandon the decode.
  using ProgressHook = bool (*)(void* context);
  void SetProgressHook(ProgressHook hook, void* context) {
    hook_ = hook;
    hookContext_ = context;
  }
  bool Progress(uint64_t work);
  bool Abandoned() const { return abandoned_; }

 protected:
  // Delivers the next chunk of data; 0 means the end.
  virtual size_t Fetch(const uint8_t*& data) = 0;

 private:
  bool Refill();
  // Calls the hook once a step is done; false (and the source abandoned) when it says so.
  bool Report();
  void Abandon();

  uint8_t unread_[kMaxUnread] = {};
  size_t unreadPos_ = 0, unreadEnd_ = 0;
  const uint8_t* cur_ = nullptr;
  const uint8_t* end_ = nullptr;
  bool ended_ = false;
  bool abandoned_ = false;
  ProgressHook hook_ = nullptr;
  void* hookContext_ = nullptr;
  uint64_t workSinceReport_ = 0;
  uint64_t bytesSinceReport_ = 0;
  uint64_t bytesRead_ = 0;
  uint64_t bytesFetched_ = 0;
};

// The decompression call's source: the record's reader callback, asked for at most
// bufferMax bytes a call into the record's own buffer.
class CallbackSource : public ByteSource {
 public:
  CallbackSource(GETDATAFUNC getData, LPARAM lParam, uint8_t* buffer, DWORD bufferMax)
      : getData_(getData), lParam_(lParam), buffer_(buffer), bufferMax_(bufferMax) {}

 protected:
  size_t Fetch(const uint8_t*& data) override;

 private:
  GETDATAFUNC getData_;
  LPARAM lParam_;
  uint8_t* buffer_;
  DWORD bufferMax_;
};

// A source over bytes in memory (resources, tests). The bytes must outlive the source.
class MemorySource : public ByteSource {
 public:
  MemorySource(const uint8_t* data, size_t size) : data_(data), size_(size) {}

 protected:
  size_t Fetch(const uint8_t*& data) override;

 private:
  const uint8_t* data_;
  size_t size_;
};

enum class ImageFormat { Unknown, Bmp, Gif, Jpeg, Png };
// Recognises a format from the first bytes of the data (at least 2, ideally 4).
ImageFormat Sniff(const uint8_t* data, size_t size);

// Each decoder returns true with a complete image, or with a partial one (truncated set)
// when the data ended after some rows had decoded; false with out left empty otherwise.
// They start reading at the first byte of the file.
// With a least size in the options, the JPEG decoder takes the smallest of libjpeg's DCT
// scales 1/2, 1/4 and 1/8 whose picture is still at least that size in both directions;
// the others shrink the picture by the same rule as its rows arrive (a palette picture to
// twice the least size, see ReduceFactor), each pixel the mean of a block (see
// BlockReducer), so that the full-size pixels are never held. The result then has neither
// alpha nor transparent pixels.
bool DecodeBmp(ByteSource& source, DecodedImage& out, const DecodeOptions& options = {});
bool DecodeGif(ByteSource& source, DecodedImage& out, const DecodeOptions& options = {});
bool DecodeJpeg(ByteSource& source, DecodedImage& out, const DecodeOptions& options = {});
bool DecodePng(ByteSource& source, DecodedImage& out, const DecodeOptions& options = {});
// The scale denominator (1, 2, 4 or 8) for a width x height picture when the caller needs at
// least needWidth x needHeight (stored sides, before any orientation): the largest whose
// sides, rounded up, still cover the need.
int ScaleDenominator(int width, int height, int needWidth, int needHeight);

// A BMP in memory: either a whole file (starting with "BM") or a packed DIB as a
// resource holds it (the info header, the palette or masks, then the pixels).
bool DecodeBmpMemory(const uint8_t* data, size_t size, DecodedImage& out);

// The EXIF orientation in a JPEG's APP1 payload (starting with "Exif\0\0"), or 1 when it
// has none or the payload is malformed.
int ParseExifOrientation(const uint8_t* data, size_t size);
// Turns an image so that it stands as its EXIF orientation (1 to 8) asks; other values
// leave it as it is. Orientations 5 to 8 swap width and height.
void ApplyOrientation(DecodedImage& image, int orientation);

// The colour depths a decoded picture is reduced to. Our bitmaps always hold 32-bit
// COLORREF pixels; a smaller depth keeps only the precision that a bitmap of that depth
// would: 16 is RGB565, 8 is RGB332, 4 is 16 grey levels, 2 is 4 grey levels, 1 is black and
// white (by luminance), 24 and 32 are exact. A requested depth between these takes the next
// larger one; a depth outside 1..32 is not accepted (0).
int EffectiveDepth(int requestedBits);
// One COLORREF at the effective depth, each channel widened back to 0..255 so that white
// stays white.
uint32_t QuantiseColour(uint32_t colour, int depth);
void ReduceDepth(uint32_t* pixels, size_t count, int depth);

// The size a picture of width x height takes in the decompression call: scalePercent per
// cent, then shrunk to fit maxWidth x maxHeight keeping its proportions (a maximum of 0 or
// less does not limit). Never less than 1 x 1.
SIZE ScaledSize(int width, int height, int scalePercent, int maxWidth, int maxHeight);

// The icons of an .ico file, in the file's order. DIB entries (with their AND mask, or
// their alpha when 32-bit) and PNG entries are decoded; an entry that does not decode is
// left out. False when the data is not an icon file or no entry decoded.
struct IconImage {
  int width = 0;
  int height = 0;
  std::vector<uint32_t> rgba;  // top-down, 0xAARRGGBB
};
bool DecodeIcoMemory(const uint8_t* data, size_t size, std::vector<IconImage>& out);
// One entry of an icon file's directory: the size it states (a stated 0 is 256) and where
// its image lies, so that a caller can decode only the image it wants.
struct IconEntry {
  int width = 0;
  int height = 0;
  uint32_t offset = 0;
  uint32_t bytes = 0;
};
// The entries whose image lies within the data, in the file's order; false when the data is
// not an icon file.
bool ListIcoEntries(const uint8_t* data, size_t size, std::vector<IconEntry>& out);
bool DecodeIcoEntry(const uint8_t* data, size_t size, const IconEntry& entry, IconImage& out);

}  // namespace handheld::imaging
