// The GIF reader: GIF87a and GIF89a, the first frame, through giflib's record-by-record
// decoder. We never let giflib gather whole frames (DGifSlurp), so the only pixel memory is
// ours, allocated after the sizes have been checked. A picture that will be drawn small is
// shrunk line by line as it decodes, in whatever order the interlacing gives the lines.
#include <gif_lib.h>

#include <algorithm>
#include <vector>

#include "imaging/decoder.h"
#include "imaging/reduce.h"

namespace handheld::imaging {
namespace {

// What giflib reads: the data read ahead first, then the source.
struct Input {
  ByteSource* source;
  std::vector<uint8_t> ahead;
  size_t aheadPos = 0;

  // Reads ahead until the data read so far allows a decode of costNs by the rule; false
  // when the data ends first.
  bool ReadAheadFor(uint64_t costNs) {
    while (!WithinTimeRule(costNs, source->BytesRead())) {
      size_t size = 0;
      const uint8_t* chunk = source->NextChunk(size);
      if (size == 0) return false;
      ahead.insert(ahead.end(), chunk, chunk + size);
    }
    return true;
  }
};

int ReadFromSource(GifFileType* gif, GifByteType* buffer, int size) {
  if (size <= 0) return 0;
  Input& in = *static_cast<Input*>(gif->UserData);
  const size_t fromAhead = std::min(size_t(size), in.ahead.size() - in.aheadPos);
  std::copy_n(in.ahead.data() + in.aheadPos, fromAhead, buffer);
  in.aheadPos += fromAhead;
  return int(fromAhead + in.source->Read(buffer + fromAhead, size_t(size) - fromAhead));
}

struct GifCloser {
  GifFileType* gif;
  ~GifCloser() {
    int error = 0;
    if (gif) DGifCloseFile(gif, &error);
  }
};

// Reads the records up to the first image descriptor, taking the transparent index from a
// graphic control extension on the way. False when the data ends or breaks first.
bool SeekFirstFrame(GifFileType* gif, int& transparentIndex) {
  for (;;) {
    GifRecordType type;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) return false;
    switch (type) {
      case IMAGE_DESC_RECORD_TYPE:
        return DGifGetImageDesc(gif) != GIF_ERROR;
      case EXTENSION_RECORD_TYPE: {
        int code = 0;
        GifByteType* block = nullptr;
        if (DGifGetExtension(gif, &code, &block) == GIF_ERROR) return false;
        if (code == GRAPHICS_EXT_FUNC_CODE && block != nullptr) {
          GraphicsControlBlock gcb;
          if (DGifExtensionToGCB(block[0], block + 1, &gcb) == GIF_OK) transparentIndex = gcb.TransparentColor;
        }
        while (block != nullptr)
          if (DGifGetExtensionNext(gif, &block) == GIF_ERROR) return false;
        break;
      }
      case TERMINATE_RECORD_TYPE:
      default:
        return false;
    }
  }
}

// The row that the line-th line of an interlaced frame of this height lands on: the
// passes take every eighth row from 0, every eighth from 4, every fourth from 2, then every
// second from 1.
int InterlacedRow(int line, int height) {
  static const int kStart[4] = {0, 4, 2, 1};
  static const int kStep[4] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass) {
    const int rows = height > kStart[pass] ? (height - kStart[pass] + kStep[pass] - 1) / kStep[pass] : 0;
    if (line < rows) return kStart[pass] + line * kStep[pass];
    line -= rows;
  }
  return height;
}

// The first frame's lines shrunk as they decode: each line's pixels composited on the
// background and taken into the reducer at the row it lands on.
bool DecodeReduced(GifFileType* gif, ByteSource& source, const uint32_t* palette, int transparentIndex,
                   const DecodeOptions& options, int64_t width, int64_t height, DecodedImage& out) {
  const GifImageDesc& frame = gif->Image;
  const int factor = ReduceFactor(int(width), int(height), options, true);
  const auto order = frame.Interlace ? BlockReducer::Order::Any : BlockReducer::Order::Sequential;
  if (!WithinMemoryRule(BlockReducer::MemoryBytes(int(width), int(height), factor, order), source.BytesRead())) {
    out.tooLarge = true;
    return false;
  }
  BlockReducer reducer(int(width), int(height), factor, out.pixels, order);
  uint32_t colours[256];
  std::copy(palette, palette + 256, colours);
  if (transparentIndex >= 0 && transparentIndex < 256) colours[transparentIndex] = options.background;
  std::vector<GifByteType> indices(size_t(frame.Width));
  std::vector<uint32_t> line(static_cast<size_t>(width));
  const int linesWanted = frame.Interlace ? frame.Height : int(height);
  int linesDone = 0;
  for (; linesDone < linesWanted; ++linesDone) {
    if (DGifGetLine(gif, indices.data(), frame.Width) == GIF_ERROR) break;
    const int row = frame.Interlace ? InterlacedRow(linesDone, frame.Height) : linesDone;
    if (row < height) {
      for (int64_t x = 0; x < width; ++x) line[size_t(x)] = colours[indices[size_t(x)]];
      reducer.AddRow(row, line.data());
    }
    if (!source.Progress(size_t(frame.Width))) break;
  }
  if (linesDone == 0) return false;
  const bool complete = linesDone == linesWanted;
  if (!complete && !WithinRatio(uint64_t(width) * uint64_t(height), source.BytesRead(), kGifPixelsPerByte)) {
    out = DecodedImage{};
    out.tooLarge = true;
    return false;
  }
  reducer.Finish();
  out.width = reducer.outWidth();
  out.height = reducer.outHeight();
  out.truncated = !complete;
  return true;
}

}  // namespace

bool DecodeGif(ByteSource& source, DecodedImage& out, const DecodeOptions& options) {
  out = DecodedImage{};
  int error = 0;
  Input input{&source, {}};
  GifCloser closer{DGifOpen(&input, ReadFromSource, &error)};
  GifFileType* gif = closer.gif;
  if (gif == nullptr) return false;

  int transparentIndex = NO_TRANSPARENT_COLOR;
  if (!SeekFirstFrame(gif, transparentIndex)) return false;
  const GifImageDesc& frame = gif->Image;
  if (frame.Width <= 0 || frame.Height <= 0 || frame.Left < 0 || frame.Top < 0) return false;
  if (!WithinBound(frame.Width, frame.Height)) {
    out.tooLarge = true;
    return false;
  }

  // The image is the first frame, clipped to the logical screen (a screen of zero size
  // clips nothing). The screen alone never sizes the image: a tiny frame on a huge screen is
  // a tiny picture.
  int64_t width = frame.Width;
  int64_t height = frame.Height;
  if (gif->SWidth > 0) width = std::min<int64_t>(width, int64_t(gif->SWidth) - frame.Left);
  if (gif->SHeight > 0) height = std::min<int64_t>(height, int64_t(gif->SHeight) - frame.Top);
  if (width <= 0 || height <= 0) return false;  // the frame lies wholly off the screen
  // Every line of an interlaced frame decodes; a sequential one stops at the screen's foot.
  const uint64_t linesToDecode = uint64_t(frame.Interlace ? frame.Height : height);
  if (!input.ReadAheadFor(uint64_t(frame.Width) * linesToDecode * kGifNsPerPixel)) {
    out.tooLarge = true;
    return false;
  }

  const ColorMapObject* map = frame.ColorMap ? frame.ColorMap : gif->SColorMap;
  uint32_t palette[256];
  for (int i = 0; i < 256; ++i) {
    if (map != nullptr) {
      // Indices past the map are black.
      const GifColorType* c = i < map->ColorCount ? &map->Colors[i] : nullptr;
      palette[i] = c ? uint32_t(c->Red) | (uint32_t(c->Green) << 8) | (uint32_t(c->Blue) << 16) : 0;
    } else {
      palette[i] = uint32_t(i) * 0x010101u;  // no colour table at all: a grey ramp
    }
  }
  if (options.Reduces()) return DecodeReduced(gif, source, palette, transparentIndex, options, width, height, out);
  const bool hasTransparent = transparentIndex >= 0 && transparentIndex < 256;
  if (hasTransparent) palette[transparentIndex] = kFillColour;

  // The lines are gathered as they decode, in the file's order, and the image is allocated
  // only at the end: so a frame size that no data backs costs only what did decode. Lines
  // below the screen are never shown; without interlacing, decoding stops above them.
  const size_t lineBytes = size_t(frame.Width);
  const int linesWanted = frame.Interlace ? frame.Height : int(height);
  std::vector<GifByteType> lines;
  int linesDone = 0;
  for (; linesDone < linesWanted; ++linesDone) {
    lines.resize(lines.size() + lineBytes);
    if (DGifGetLine(gif, lines.data() + size_t(linesDone) * lineBytes, frame.Width) == GIF_ERROR) break;
    if (!source.Progress(lineBytes)) break;
  }
  lines.resize(size_t(linesDone) * lineBytes);
  if (linesDone == 0) return false;
  const bool complete = linesDone == linesWanted;
  const uint64_t pixels = uint64_t(width) * uint64_t(height);
  // The picture's pixels and their transparency beside the lines gathered.
  const uint64_t memory = lines.size() + pixels * (sizeof(uint32_t) + (hasTransparent ? 1 : 0));
  if ((!complete && !WithinRatio(pixels, source.BytesRead(), kGifPixelsPerByte)) ||
      !WithinMemoryRule(memory, source.BytesRead())) {
    out.tooLarge = true;
    return false;
  }

  out.width = int(width);
  out.height = int(height);
  ReserveLarge(out.pixels, size_t(width) * size_t(height));
  out.pixels.assign(size_t(width) * size_t(height), kFillColour);
  if (hasTransparent) out.transparent.assign(out.pixels.size(), 0);
  bool sawTransparent = false;
  auto store = [&](int line, int row) {
    if (row >= out.height) return;
    const GifByteType* src = lines.data() + size_t(line) * lineBytes;
    uint32_t* dst = out.pixels.data() + size_t(row) * out.width;
    uint8_t* mask = hasTransparent ? out.transparent.data() + size_t(row) * out.width : nullptr;
    for (int x = 0; x < out.width; ++x) {
      dst[x] = palette[src[x]];
      if (mask && src[x] == transparentIndex) {
        mask[x] = 1;
        sawTransparent = true;
      }
    }
  };
  for (int line = 0; line < linesDone; ++line) store(line, frame.Interlace ? InterlacedRow(line, frame.Height) : line);
  out.truncated = !complete;
  if (!sawTransparent) out.transparent.clear();
  return true;
}

}  // namespace handheld::imaging
