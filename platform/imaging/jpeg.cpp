// The JPEG reader, over libjpeg-turbo: baseline and progressive, greyscale, RGB, YCbCr, CMYK
// and YCCK, with restart markers, and the EXIF orientation from the first APP1 marker.
//
// libjpeg reports fatal errors through a longjmp. The function that sets the jump point
// (RunDecoder) holds no object with a destructor, and everything that must survive the jump
// lives in the caller's frame.
#include <algorithm>
#include <climits>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>
#include <vector>

// jpeglib.h needs size_t and FILE declared first.
#include <jerror.h>
#include <jpeglib.h>

#include "imaging/decoder.h"

namespace handheld::imaging {
namespace {

struct ErrorManager {
  jpeg_error_mgr pub;
  jmp_buf jump;
};

void OnError(j_common_ptr cinfo) { longjmp(reinterpret_cast<ErrorManager*>(cinfo->err)->jump, 1); }
void OnOutput(j_common_ptr) {}

struct SourceManager {
  jpeg_source_mgr pub;
  ByteSource* source;
  bool ended;
  // Where decoding stood when the data ran out.
  JDIMENSION endedAtScanline;
  int endedInScan;
  // Data read ahead to check the compression-ratio bound, handed to libjpeg next.
  std::vector<uint8_t> ahead;
  // The scan budget: the last scan that may be read (0 while the budget allows more), and
  // whether its end has been found and cut off.
  int lastScan;
  bool cutAtScanEnd;
  // The data handed to libjpeg so far ends in 0xFF, which the next byte makes a marker or not.
  bool pendingFF;
  // The first APP1 marker has passed, and the EXIF orientation it gave (1 when none).
  bool sawApp1;
  int orientation;
};

bool EndsEntropyData(uint8_t code) { return code != 0 && (code < 0xD0 || code > 0xD7) && code != 0xFF; }

// How much of data comes before the marker that ends the current scan's coded data (any
// marker but a restart); all of it when there is none.
size_t UntilScanEnd(SourceManager* src, const uint8_t* data, size_t size) {
  size_t i = 0;
  if (src->pendingFF) {
    while (i < size && data[i] == 0xFF) ++i;
    if (i == size) return size;
    src->pendingFF = false;
    if (EndsEntropyData(data[i])) return 0;
  }
  for (; i < size; ++i) {
    if (data[i] != 0xFF) continue;
    size_t j = i + 1;
    while (j < size && data[j] == 0xFF) ++j;
    if (j == size) {
      src->pendingFF = true;
      return size;
    }
    if (EndsEntropyData(data[j])) return i;
    i = j;
  }
  return size;
}

void MarkEnded(j_decompress_ptr cinfo, SourceManager* src) {
  if (src->ended) return;
  src->ended = true;
  src->endedAtScanline = cinfo->output_scanline;
  src->endedInScan = cinfo->input_scan_number;
}

const JOCTET kFakeEoi[2] = {0xFF, JPEG_EOI};

void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  SourceManager* src = reinterpret_cast<SourceManager*>(cinfo->src);
  size_t size = 0;
  const uint8_t* data = src->ended || src->cutAtScanEnd ? nullptr : src->source->NextChunk(size);
  if (size != 0 && src->lastScan != 0) {
    const size_t keep = UntilScanEnd(src, data, size);
    if (keep < size) {
      src->cutAtScanEnd = true;
      size = keep;
    }
  }
  if (size == 0) {
    // The data ended early: an end-of-image marker lets libjpeg finish what it has.
    MarkEnded(cinfo, src);
    WARNMS(cinfo, JWRN_JPEG_EOF);
    src->pub.next_input_byte = kFakeEoi;
    src->pub.bytes_in_buffer = sizeof kFakeEoi;
    return TRUE;
  }
  src->pub.next_input_byte = data;
  src->pub.bytes_in_buffer = size;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  SourceManager* src = reinterpret_cast<SourceManager*>(cinfo->src);
  if (count <= 0) return;
  if (size_t(count) <= src->pub.bytes_in_buffer) {
    src->pub.next_input_byte += count;
    src->pub.bytes_in_buffer -= size_t(count);
    return;
  }
  uint64_t rest = uint64_t(count) - src->pub.bytes_in_buffer;
  src->pub.bytes_in_buffer = 0;
  if (!src->ended) src->source->Skip(rest);
}

void TermSource(j_decompress_ptr) {}

// Reads up to size bytes of marker data through the source manager; fewer at the end of the
// data.
size_t ReadMarkerBytes(j_decompress_ptr cinfo, uint8_t* out, size_t size) {
  SourceManager* src = reinterpret_cast<SourceManager*>(cinfo->src);
  size_t done = 0;
  while (done < size) {
    if (src->pub.bytes_in_buffer == 0) {
      FillInputBuffer(cinfo);
      if (src->ended) break;
    }
    const size_t n = std::min(size - done, src->pub.bytes_in_buffer);
    std::memcpy(out + done, src->pub.next_input_byte, n);
    src->pub.next_input_byte += n;
    src->pub.bytes_in_buffer -= n;
    done += n;
  }
  return done;
}

// A 16- or 32-bit value of a TIFF structure, in the byte order its header gives.
uint32_t TiffValue(const uint8_t* p, int bytes, bool bigEndian) {
  uint32_t v = 0;
  for (int i = 0; i < bytes; ++i) v |= uint32_t(p[bigEndian ? i : bytes - 1 - i]) << (8 * (bytes - 1 - i));
  return v;
}

// The EXIF orientation of the first APP1 marker's payload of `payload` bytes, read only as
// far as it needs: "Exif\0\0", the TIFF header (byte order, 42, IFD0's offset), then IFD0's
// entry count and its entries, where the orientation is. `read` counts the bytes read.
int ReadOrientation(j_decompress_ptr cinfo, size_t payload, size_t& read) {
  constexpr size_t kIfdOffsetEnd = 6 + 8;
  std::vector<uint8_t> data(std::min(payload, kIfdOffsetEnd));
  read = ReadMarkerBytes(cinfo, data.data(), data.size());
  if (read < kIfdOffsetEnd || std::memcmp(data.data(), "Exif\0\0", 6) != 0 || (data[6] != 'I' && data[6] != 'M'))
    return 1;
  const bool big = data[6] == 'M';
  const auto readTo = [&](uint64_t end) {
    const size_t target = size_t(std::min<uint64_t>(end, payload));
    if (target <= data.size()) return;
    const size_t from = data.size();
    data.resize(target);
    read += ReadMarkerBytes(cinfo, data.data() + from, target - from);
    data.resize(read);
  };
  const uint64_t ifd = 6 + uint64_t(TiffValue(data.data() + 10, 4, big));
  readTo(ifd + 2);
  if (data.size() >= ifd + 2) readTo(ifd + 2 + 12 * uint64_t(TiffValue(data.data() + ifd, 2, big)));
  return ParseExifOrientation(data.data(), data.size());
}

// The APP1 markers. Only the first is read, and only as far as its EXIF orientation; the
// rest of it, and every later APP1 marker, is skipped unread, so that a file of nothing but
// APP1 markers costs no memory.
boolean OnApp1(j_decompress_ptr cinfo) {
  SourceManager* src = reinterpret_cast<SourceManager*>(cinfo->src);
  uint8_t length[2];
  if (ReadMarkerBytes(cinfo, length, 2) != 2) return TRUE;
  const size_t payload = std::max(0, ((length[0] << 8) | length[1]) - 2);
  size_t read = 0;
  if (!src->sawApp1) {
    src->sawApp1 = true;
    // No exception may cross libjpeg's frames: without memory for it the marker is skipped.
    try {
      src->orientation = ReadOrientation(cinfo, payload, read);
    } catch (const std::bad_alloc&) {
    }
  }
  if (payload > read) SkipInputData(cinfo, long(payload - read));
  return TRUE;
}

struct Progress {
  jpeg_progress_mgr pub;
  JDIMENSION lastScanline;
};

// libjpeg calls this before each row of blocks that a scan decodes, and before each batch of
// output rows. It reports the work to the source, which may abandon the decode, and keeps
// the scans within their budget: the data is cut off at the end of the last scan that the
// budget allows, and libjpeg finishes with what it has, as at the end of a truncated file.
void OnProgress(j_common_ptr common) {
  if (!common->is_decompressor) return;
  j_decompress_ptr cinfo = reinterpret_cast<j_decompress_ptr>(common);
  SourceManager* src = reinterpret_cast<SourceManager*>(cinfo->src);
  Progress* progress = reinterpret_cast<Progress*>(cinfo->progress);
  uint64_t work = uint64_t(cinfo->image_width) * DCTSIZE;
  if (cinfo->output_scanline > progress->lastScanline) {
    work = uint64_t(cinfo->output_scanline - progress->lastScanline) * cinfo->output_width;
    progress->lastScanline = cinfo->output_scanline;
  }
  if (!src->source->Progress(work)) ERREXIT(common, JERR_NOT_COMPILED);
  const uint64_t pixels = uint64_t(cinfo->image_width) * cinfo->image_height;
  if (src->lastScan == 0 && uint64_t(cinfo->input_scan_number + 1) * pixels > kMaxScanWork) {
    // This scan is the last one the budget allows: the data is cut off where it ends, so
    // that the scan itself still decodes whole.
    src->lastScan = cinfo->input_scan_number;
    const size_t keep = UntilScanEnd(src, src->pub.next_input_byte, src->pub.bytes_in_buffer);
    if (keep < src->pub.bytes_in_buffer) {
      src->pub.bytes_in_buffer = keep;
      src->cutAtScanEnd = true;
    }
  }
}

// Reads ahead until the data seen can describe pixels by the compression-ratio bound and
// the rule allows what the decode will hold, and hands what was read to libjpeg. False when
// the data ends first.
bool ReadAhead(SourceManager& src, uint64_t pixels, uint64_t memoryBytes) {
  const auto within = [&] {
    return WithinRatio(pixels, src.source->BytesRead(), kJpegPixelsPerByte) &&
           WithinMemoryRule(memoryBytes, src.source->BytesRead());
  };
  if (within()) return true;
  src.ahead.assign(src.pub.next_input_byte, src.pub.next_input_byte + src.pub.bytes_in_buffer);
  bool ok = false;
  for (;;) {
    if (within()) {
      ok = true;
      break;
    }
    size_t size = 0;
    const uint8_t* data = src.source->NextChunk(size);
    if (size == 0) break;
    src.ahead.insert(src.ahead.end(), data, data + size);
  }
  src.pub.next_input_byte = src.ahead.data();
  src.pub.bytes_in_buffer = src.ahead.size();
  return ok;
}

// What libjpeg holds for the whole image when it must read every scan before the first row:
// a block of coefficients for every 8 x 8 of each component, its sides rounded up to whole
// sampling units, as its coefficient controller asks for them.
uint64_t CoefficientBytes(const jpeg_decompress_struct& cinfo) {
  uint64_t bytes = 0;
  for (int c = 0; c < cinfo.num_components; ++c) {
    const jpeg_component_info& comp = cinfo.comp_info[c];
    const uint64_t h = uint64_t(std::max(1, comp.h_samp_factor)), v = uint64_t(std::max(1, comp.v_samp_factor));
    const uint64_t width = (uint64_t(comp.width_in_blocks) + h - 1) / h * h;
    const uint64_t height = (uint64_t(comp.height_in_blocks) + v - 1) / v * v;
    bytes += width * height * sizeof(JBLOCK);
  }
  return bytes;
}

// Clears the fourth byte of every pixel, eight pixels at a time where it can.
void ClearFlagBytes(uint32_t* pixels, size_t count) {
  typedef uint32_t Lanes __attribute__((vector_size(32)));
  const Lanes mask = {0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF, 0x00FFFFFF};
  size_t i = 0;
  for (; i + 8 <= count; i += 8) {
    Lanes v;
    std::memcpy(&v, pixels + i, sizeof v);
    v &= mask;
    std::memcpy(pixels + i, &v, sizeof v);
  }
  for (; i < count; ++i) pixels[i] &= 0x00FFFFFFu;
}

inline uint8_t Mul255(unsigned a, unsigned b) { return uint8_t((a * b + 127) / 255); }

// Turns rows of C, M, Y, K bytes into COLORREF pixels in place. Adobe's files store the
// inks inverted (0 = full ink), and nearly every CMYK JPEG comes from Adobe's software.
void CmykToColour(uint32_t* pixels, size_t count, bool inverted) {
  uint8_t* p = reinterpret_cast<uint8_t*>(pixels);
  for (size_t i = 0; i < count; ++i, p += 4) {
    unsigned c = p[0], m = p[1], y = p[2], k = p[3];
    if (!inverted) {
      c = 255 - c;
      m = 255 - m;
      y = 255 - y;
      k = 255 - k;
    }
    pixels[i] = uint32_t(Mul255(c, k)) | (uint32_t(Mul255(m, k)) << 8) | (uint32_t(Mul255(y, k)) << 16);
  }
}

enum class Outcome { Failed, TooLarge, Decoded };

// The errors that say the picture needs more memory than it may have.
bool TooLargeError(int code) {
  return code == JERR_IMAGE_TOO_BIG || code == JERR_NO_BACKING_STORE || code == JERR_OUT_OF_MEMORY;
}

// Keeps the first `decodedPixels` pixels and fills the rest of the image, which is then
// marked truncated. False when the fill cannot be had.
bool FillMissingRows(DecodedImage& out, size_t decodedPixels, size_t fullSize) {
  out.pixels.resize(decodedPixels);
  try {
    out.pixels.resize(fullSize, kFillColour);
  } catch (const std::bad_alloc&) {
    return false;
  }
  out.truncated = true;
  return true;
}

// Everything libjpeg does happens here, below the jump point.
Outcome RunDecoder(jpeg_decompress_struct& cinfo, ErrorManager& err, SourceManager& src, DecodedImage& out,
                   SIZE atLeast) {
  if (setjmp(err.jump)) return TooLargeError(err.pub.msg_code) ? Outcome::TooLarge : Outcome::Failed;

  jpeg_set_marker_processor(&cinfo, JPEG_APP0 + 1, OnApp1);
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) return Outcome::Failed;
  if (src.ended) return Outcome::Failed;  // the headers themselves were cut off
  if (cinfo.image_width == 0 || cinfo.image_height == 0) return Outcome::Failed;
  if (!WithinBound(cinfo.image_width, cinfo.image_height)) return Outcome::TooLarge;
  out.orientation = src.orientation;

  const bool multiScan = jpeg_has_multiple_scans(&cinfo);
  const bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBX;
  cinfo.dct_method = JDCT_ISLOW;
  if (atLeast.cx > 0 && atLeast.cy > 0) {
    // The sides as stored: an orientation that turns the picture swaps what is needed.
    const bool turned = out.orientation >= 5;
    cinfo.scale_num = 1;
    cinfo.scale_denom = unsigned(ScaleDenominator(int(cinfo.image_width), int(cinfo.image_height),
                                                  turned ? atLeast.cy : atLeast.cx, turned ? atLeast.cx : atLeast.cy));
  }
  jpeg_calc_output_dimensions(&cinfo);
  // What the decode holds: libjpeg's coefficients of a file that has several scans, its rows
  // of samples, and our pixels (twice over when the picture is to be turned).
  const uint64_t outputBytes = uint64_t(cinfo.output_width) * cinfo.output_height * sizeof(uint32_t);
  const uint64_t memory = (multiScan ? CoefficientBytes(cinfo) : 0) + uint64_t(cinfo.image_width) * 64 +
                          outputBytes * (out.orientation != 1 ? 2 : 1);
  try {
    if (!ReadAhead(src, uint64_t(cinfo.image_width) * cinfo.image_height, memory)) return Outcome::TooLarge;
  } catch (const std::bad_alloc&) {
    return Outcome::TooLarge;
  }
  // libjpeg's own allocations keep to the rule as well: a coefficient buffer larger than the
  // data read allows is refused (as needing the backing store it has not got), not made.
  cinfo.mem->max_memory_to_use = long(std::min<uint64_t>(MemoryRuleBytes(src.source->BytesRead()), LONG_MAX));
  jpeg_start_decompress(&cinfo);
  if (cinfo.output_components != 4 || !WithinBound(cinfo.output_width, cinfo.output_height)) return Outcome::Failed;
  if (src.ended && src.endedInScan <= 1 && multiScan) {
    // A multi-scan file is read whole before the first row; it shows something only when
    // at least its first scan was complete.
    return Outcome::Failed;
  }

  const int width = int(cinfo.output_width);
  const int height = int(cinfo.output_height);
  out.width = width;
  out.height = height;
  JSAMPROW rows[16];
  const int batch = cinfo.rec_outbuf_height < 16 ? cinfo.rec_outbuf_height : 16;
  const bool sequentialEnd = src.ended;
  // Only the first rows are allocated until they have decoded, so that a header whose size
  // no data backs costs nothing; growing keeps them in place at the start.
  // Once they have, the whole image is reserved and grown batch by batch. Growing leaves
  // the new pixels as they are (see PixelVector): libjpeg writes every row it returns, and
  // the rows it never returns are cut off and filled below.
  const size_t fullSize = size_t(width) * size_t(height);
  try {
    out.pixels.resize(size_t(batch < height ? batch : height) * width);
  } catch (const std::bad_alloc&) {
    return Outcome::TooLarge;
  }
  while (cinfo.output_scanline < cinfo.output_height) {
    const JDIMENSION first = cinfo.output_scanline;
    int n = 0;
    while (n < batch && first + JDIMENSION(n) < cinfo.output_height) ++n;
    const size_t needed = size_t(first + n) * width;
    if (out.pixels.size() < needed) {
      try {
        if (out.pixels.capacity() < fullSize) ReserveLarge(out.pixels, fullSize);
        out.pixels.resize(needed);
      } catch (const std::bad_alloc&) {
        return Outcome::TooLarge;
      }
    }
    for (int i = 0; i < n; ++i) rows[i] = reinterpret_cast<JSAMPROW>(out.pixels.data() + size_t(first + i) * width);
    JDIMENSION got = jpeg_read_scanlines(&cinfo, rows, JDIMENSION(n));
    uint32_t* p = out.pixels.data() + size_t(first) * width;
    const size_t count = size_t(got) * width;
    if (cmyk) {
      CmykToColour(p, count, cinfo.saw_Adobe_marker);
    } else {
      // libjpeg fills the fourth byte with 0xFF; COLORREF keeps it zero.
      ClearFlagBytes(p, count);
    }
    if (got == 0) break;
    if (src.ended && !sequentialEnd) {
      // The data of a single-scan file ran out at this row: the rest is fill.
      if (src.endedAtScanline == 0) return Outcome::Failed;
      return FillMissingRows(out, size_t(cinfo.output_scanline) * width, fullSize) ? Outcome::Decoded
                                                                                   : Outcome::TooLarge;
    }
  }
  const size_t done = size_t(cinfo.output_scanline) * width;
  if (done < fullSize) {
    // libjpeg gave fewer rows than it promised; the rest is fill, including the rows of
    // the last batch that it allocated but never wrote.
    if (!FillMissingRows(out, done, fullSize)) return Outcome::TooLarge;
  }
  if (src.ended) out.truncated = true;
  return Outcome::Decoded;
}

}  // namespace

bool DecodeJpeg(ByteSource& source, DecodedImage& out, const DecodeOptions& options) {
  out = DecodedImage{};
  jpeg_decompress_struct cinfo;
  std::memset(&cinfo, 0, sizeof cinfo);
  ErrorManager err;
  cinfo.err = jpeg_std_error(&err.pub);
  err.pub.error_exit = OnError;
  err.pub.output_message = OnOutput;
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  jpeg_create_decompress(&cinfo);

  SourceManager src{};
  src.source = &source;
  src.orientation = 1;
  src.pub.init_source = InitSource;
  src.pub.fill_input_buffer = FillInputBuffer;
  src.pub.skip_input_data = SkipInputData;
  src.pub.resync_to_restart = jpeg_resync_to_restart;
  src.pub.term_source = TermSource;
  cinfo.src = &src.pub;

  Progress progress{};
  progress.pub.progress_monitor = OnProgress;
  cinfo.progress = &progress.pub;

  Outcome outcome = RunDecoder(cinfo, err, src, out, options.atLeast);
  jpeg_destroy_decompress(&cinfo);
  if (outcome != Outcome::Decoded) {
    out = DecodedImage{};
    out.tooLarge = outcome == Outcome::TooLarge;
    return false;
  }
  return true;
}

}  // namespace handheld::imaging
