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

  // The image is the logical screen; a screen of zero size is taken from the frame. A
  // screen past the bound is refused even when its frame is small, like any other image.
  int64_t width = gif->SWidth > 0 ? gif->SWidth : int64_t(frame.Left) + frame.Width;
  int64_t height = gif->SHeight > 0 ? gif->SHeight : int64_t(frame.Top) + frame.Height;
  if (!WithinBound(width, height)) {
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
  if (transparentIndex >= 0 && transparentIndex < 256) palette[transparentIndex] = kFillColour;

  out.width = int(width);
  out.height = int(height);
  const bool coversScreen = frame.Left == 0 && frame.Top == 0 && frame.Width >= width && frame.Height >= height;
  const bool anyTransparent = !coversScreen || (transparentIndex >= 0 && transparentIndex < 256);

  std::vector<GifByteType> line(size_t(frame.Width));
  // The first line is decoded before the image is allocated, so that a screen size that
  // no data backs costs nothing.
  bool pendingFirst = DGifGetLine(gif, line.data(), frame.Width) != GIF_ERROR;
  if (!pendingFirst) {
    out = DecodedImage{};
    return false;
  }
  ReserveLarge(out.pixels, size_t(width) * size_t(height));
  out.pixels.assign(size_t(width) * size_t(height), kFillColour);
  if (anyTransparent) out.transparent.assign(out.pixels.size(), coversScreen ? 0 : 1);
  auto nextLine = [&]() {
    if (pendingFirst) {
      pendingFirst = false;
      return true;
    }
    return DGifGetLine(gif, line.data(), frame.Width) != GIF_ERROR;
  };
  const int visibleLeft = std::min<int>(frame.Left, out.width);
  const int visibleRight = int(std::min<int64_t>(int64_t(frame.Left) + frame.Width, out.width));
  bool sawTransparent = !coversScreen;
  auto store = [&](int row) {
    int y = frame.Top + row;
    if (y >= out.height) return;
    uint32_t* dst = out.pixels.data() + size_t(y) * out.width;
    uint8_t* mask = anyTransparent ? out.transparent.data() + size_t(y) * out.width : nullptr;
    for (int x = visibleLeft; x < visibleRight; ++x) {
      GifByteType index = line[size_t(x - frame.Left)];
      dst[x] = palette[index];
      if (mask) {
        mask[x] = index == transparentIndex ? 1 : 0;
        sawTransparent |= mask[x] != 0;
      }
    }
  };

  int linesDone = 0;
  bool complete = true;
  if (frame.Interlace) {
    static const int kStart[4] = {0, 4, 2, 1};
    static const int kStep[4] = {8, 8, 4, 2};
    for (int pass = 0; pass < 4 && complete; ++pass) {
      for (int row = kStart[pass]; row < frame.Height; row += kStep[pass]) {
        if (!nextLine()) {
          complete = false;
          break;
        }
        store(row);
        ++linesDone;
      }
    }
  } else {
    // Rows below the screen are never shown, so decoding stops at the screen's bottom.
    int rows = int(std::min<int64_t>(frame.Height, out.height - int64_t(std::min<int>(frame.Top, out.height))));
    for (int row = 0; row < rows; ++row) {
      if (!nextLine()) {
        complete = false;
        break;
      }
      store(row);
      ++linesDone;
    }
  }
  if (!complete && linesDone == 0) {
    out = DecodedImage{};
    return false;
  }
  out.truncated = !complete;
  if (!sawTransparent) out.transparent.clear();
  return true;
}

}  // namespace handheld::imaging
