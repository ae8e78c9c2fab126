// GIF through giflib's encoder.
#include "encoders.h"

#include <gif_lib.h>

#include <cstring>
#include <stdexcept>

namespace encoders {

namespace {

// Writes a GIF by driving giflib, which hands its output to a callback that appends it to the
// vector passed as UserData. The blocks go out in stream order: screen, transparency, then each
// frame's descriptor and rows. A shared flag skips the remaining writes after a failure, and the
// exception waits until the encoder and the colour map are released.
int WriteToBytes(GifFileType* gif, const GifByteType* data, int size) {
  Bytes* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + size);
  return size;
}

}  // namespace

Bytes EncodeGif(const GifRecipe& s) {
  Bytes out;
  int error = 0;
  GifFileType* gif = EGifOpen(&out, WriteToBytes, &error);
  if (gif == nullptr) throw std::runtime_error("EGifOpen");
  std::vector<GifColorType> colours;
  for (uint32_t c : s.palette)
    colours.push_back(GifColorType{GifByteType(Red(c)), GifByteType(Green(c)), GifByteType(Blue(c))});
  // giflib makes a map only for a power of two colours.
  ColorMapObject* map = GifMakeMapObject(int(colours.size()), colours.data());
  // Must precede the screen descriptor, since the signature is written with it.
  EGifSetGifVersion(gif, s.gif89);
  bool ok = EGifPutScreenDesc(gif, s.screenWidth, s.screenHeight, s.colourResolution, 0,
                              s.localPalette ? nullptr : map) == GIF_OK;
  // A graphics control extension applies to the next image only, so it covers the first frame.
  if (ok && s.transparentIndex >= 0) {
    GraphicsControlBlock gcb{};
    gcb.DisposalMode = DISPOSAL_UNSPECIFIED;
    gcb.TransparentColor = s.transparentIndex;
    GifByteType ext[4];
    size_t len = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, int(len), ext) == GIF_OK;
  }
  auto putFrame = [&](const std::vector<uint8_t>& indices) {
    ok = ok &&
         EGifPutImageDesc(gif, s.left, s.top, s.width, s.height, s.interlace, s.localPalette ? map : nullptr) == GIF_OK;
    std::vector<GifPixelType> line(size_t(s.width));
    auto put = [&](int row) {
      std::memcpy(line.data(), indices.data() + size_t(row) * s.width, line.size());
      ok = ok && EGifPutLine(gif, line.data(), s.width) == GIF_OK;
    };
    if (s.interlace) {
      // giflib expects interlaced rows in pass order; ten rows go out as 0, 8, 4, 2, 6, 1, 3, 5,
      // 7, 9.
      const int start[4] = {0, 4, 2, 1}, step[4] = {8, 8, 4, 2};
      for (int p = 0; p < 4; ++p)
        for (int row = start[p]; row < s.height; row += step[p]) put(row);
    } else {
      for (int row = 0; row < s.height; ++row) put(row);
    }
  };
  putFrame(s.indices);
  if (s.secondFrame) {
    std::vector<uint8_t> other(s.indices.size());
    // Every index moves to the next colour, wrapping to stay inside the palette.
    for (size_t i = 0; i < other.size(); ++i) other[i] = uint8_t((s.indices[i] + 1) % s.palette.size());
    putFrame(other);
  }
  EGifCloseFile(gif, &error);
  GifFreeMapObject(map);
  if (!ok) throw std::runtime_error("EGif");
  return out;
}

}  // namespace encoders
