// The GIF reader: GIF87a and GIF89a, the first frame, through giflib's record-by-record
// decoder. We never let giflib gather whole frames (DGifSlurp), so the only pixel memory is
// ours, allocated after the sizes have been checked.
#include <gif_lib.h>

#include <algorithm>

#include "imaging/decoder.h"

namespace handheld::imaging {
namespace {

int ReadFromSource(GifFileType* gif, GifByteType* buffer, int size) {
  if (size <= 0) return 0;
  return int(static_cast<ByteSource*>(gif->UserData)->Read(buffer, size_t(size)));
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

}  // namespace

bool DecodeGif(ByteSource& source, DecodedImage& out) {
  out = DecodedImage{};
  int error = 0;
  GifCloser closer{DGifOpen(&source, ReadFromSource, &error)};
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
    source.Progress(lineBytes);
  }
  lines.resize(size_t(linesDone) * lineBytes);
  if (linesDone == 0) return false;
  const bool complete = linesDone == linesWanted;
  if (!complete && !WithinRatio(uint64_t(width) * uint64_t(height), source.BytesRead(), kGifPixelsPerByte)) {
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
  if (frame.Interlace) {
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    int line = 0;
    for (int pass = 0; pass < 4 && line < linesDone; ++pass)
      for (int row = kStart[pass]; row < frame.Height && line < linesDone; row += kStep[pass]) store(line++, row);
  } else {
    for (int line = 0; line < linesDone; ++line) store(line, line);
  }
  out.truncated = !complete;
  if (!sawTransparent) out.transparent.clear();
  return true;
}

}  // namespace handheld::imaging
