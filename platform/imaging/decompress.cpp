// DecompressImageIndirect: the record is checked, the data pulled through its reader
// callback, the format recognised from the first bytes, and the decoded picture turned
// upright, scaled, reduced to the requested depth and made into a bitmap.
//
// What the call answers:
// - E_INVALIDARG for a null record or a dwSize other than 60, the host's record size or the
//   extended record's (*phBM untouched), a null phBM, and, with *phBM set to null, a null pbBuffer, a
//   dwBufferMax of 0, a null pfnGetData, an iScale of 0 or less, an iBitDepth outside 1..32
//   or an hdc that is not a live DC (a null hdc is the screen's). The reader is not called.
// - E_FAIL for data of no known format or that does not decode; E_OUTOFMEMORY for an image
//   past the memory bound or the rule of what a picture may cost (decoder.h), before or
//   after scaling. *phBM is null.
// - E_ABORT when the progress callback abandoned the decode (AbandonImageDecompression).
// - S_OK with the bitmap in *phBM; pfnImageProgress, when given, is then called once with
//   a null render object and TRUE. *ppImageRender, when asked for, is always null.
// Transparent pixels (a GIF's transparent index, and what lies outside its frame) are white
// while crTransparentOverride is 0xFFFFFFFF, and take crTransparentOverride otherwise. A
// PNG's alpha channel is composited on that same colour.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "core/handles.h"
#include "gdi/dc.h"
#include "gdi/surface.h"
#include "handheld/check.h"
#include "handheld/imgdecmp.h"
#include "imaging/decoder.h"
#include "runtime/nomemory.h"

namespace handheld::imaging {
namespace {

// The record's size on the handheld, where pointers are 32 bits.
constexpr DWORD kHandheldRecordSize = 60;
constexpr COLORREF kKeepTransparentColour = 0xFFFFFFFF;

bool RecordIsValid(const DecompressImageInfo& info) {
  if (info.pbBuffer == nullptr || info.dwBufferMax == 0 || info.pfnGetData == nullptr) return false;
  if (info.iScale <= 0 || EffectiveDepth(info.iBitDepth) == 0) return false;
  if (info.hdc != nullptr && HandleTable::Get().Lookup(info.hdc, ObjectKind::DC) == nullptr) return false;
  return true;
}

// What every decoder promises of an image it returns.
void CheckDecodedImage(const DecodedImage& image) {
  const bool ok = WithinBound(image.width, image.height) &&
                  image.pixels.size() == size_t(image.width) * size_t(image.height) &&
                  (image.transparent.empty() || image.transparent.size() == image.pixels.size()) &&
                  (image.alpha.empty() || image.alpha.size() == image.pixels.size()) && image.orientation >= 1 &&
                  image.orientation <= 8 &&
                  std::all_of(image.pixels.begin(), image.pixels.end(), [](uint32_t p) { return (p >> 24) == 0; });
  HANDHELD_CHECK(ok, "imaging: decoder broke its promise: %d x %d, %zu pixels", image.width, image.height,
                 image.pixels.size());
}

// The decode in progress on this thread, innermost first: a progress callback may itself
// decode a picture.
struct RunningDecode {
  DecompressImageInfo* info;
  bool abandon;
  RunningDecode* outer;
};
thread_local RunningDecode* g_running = nullptr;
// True while a progress callback of the innermost decode runs: only then does
// AbandonImageDecompression take effect.
thread_local bool g_inProgressCallback = false;

bool ReportProgress(void* context) {
  RunningDecode* run = static_cast<RunningDecode*>(context);
  if (run->info->pfnImageProgress == nullptr) return true;
  const bool outerInCallback = g_inProgressCallback;
  g_inProgressCallback = true;
  ThroughDoor("the decoder's progress callback",
              [&] { run->info->pfnImageProgress(nullptr, FALSE, run->info->lParam); });
  g_inProgressCallback = outerInCallback;
  return !run->abandon;
}

void CompositeOn(PixelVector& pixels, const std::vector<uint8_t>& alpha, uint32_t background) {
  for (size_t i = 0; i < pixels.size(); ++i)
    if (alpha[i] != 255) pixels[i] = Composite(pixels[i], alpha[i], background);
}

bool Decode(ByteSource& source, DecodedImage& image, const DecodeOptions& options) {
  uint8_t head[16];
  size_t got = source.Read(head, sizeof head);
  source.Unread(head, got);
  switch (Sniff(head, got)) {
    case ImageFormat::Bmp:
      return DecodeBmp(source, image, options);
    case ImageFormat::Gif:
      return DecodeGif(source, image, options);
    case ImageFormat::Jpeg:
      return DecodeJpeg(source, image, options);
    case ImageFormat::Png:
      return DecodePng(source, image, options);
    case ImageFormat::Unknown:
      break;
  }
  return false;
}

}  // namespace

SIZE ScaledSize(int width, int height, int scalePercent, int maxWidth, int maxHeight) {
  int64_t w = std::max<int64_t>(1, (int64_t(width) * scalePercent + 50) / 100);
  int64_t h = std::max<int64_t>(1, (int64_t(height) * scalePercent + 50) / 100);
  const bool tooWide = maxWidth > 0 && w > maxWidth;
  const bool tooHigh = maxHeight > 0 && h > maxHeight;
  if (tooWide || tooHigh) {
    // Limited by the side whose ratio to its maximum is larger. A huge scale makes sides of
    // up to 2^45, so the products need more than 64 bits.
    using Wide = __int128;
    bool byWidth = tooWide && (!tooHigh || Wide(w) * maxHeight >= Wide(h) * maxWidth);
    if (byWidth) {
      h = std::max<int64_t>(1, int64_t((Wide(h) * maxWidth + w / 2) / w));
      w = maxWidth;
    } else {
      w = std::max<int64_t>(1, int64_t((Wide(w) * maxHeight + h / 2) / h));
      h = maxHeight;
    }
  }
  SIZE size;
  size.cx = LONG(std::min<int64_t>(w, INT32_MAX));
  size.cy = LONG(std::min<int64_t>(h, INT32_MAX));
  return size;
}

HRESULT Decompress(DecompressImageInfo& info) {
  CallbackSource source(info.pfnGetData, info.lParam, info.pbBuffer, info.dwBufferMax);
  // The extended record says how small the picture may come; the documented one asks for
  // the full size.
  DecodeOptions options;
  if (info.dwSize == sizeof(DecompressImageInfoEx)) {
    const auto& extended = static_cast<const DecompressImageInfoEx&>(info);
    if (extended.iMinWidth > 0 && extended.iMinHeight > 0)
      options.atLeast = SIZE{extended.iMinWidth, extended.iMinHeight};
  }
  const uint32_t background =
      info.crTransparentOverride != kKeepTransparentColour ? info.crTransparentOverride & 0x00FFFFFFu : kFillColour;
  options.background = background;
  RunningDecode run{&info, false, g_running};
  source.SetProgressHook(ReportProgress, &run);
  DecodedImage image;
  const bool outerInCallback = g_inProgressCallback;
  g_running = &run;
  g_inProgressCallback = false;
  bool decoded;
  try {
    decoded = Decode(source, image, options);
  } catch (...) {
    g_running = run.outer;
    g_inProgressCallback = outerInCallback;
    throw;
  }
  g_running = run.outer;
  g_inProgressCallback = outerInCallback;
  if (source.Abandoned()) return E_ABORT;
  if (!decoded) return image.tooLarge ? E_OUTOFMEMORY : E_FAIL;
  if (HANDHELD_CHECKS_ON) CheckDecodedImage(image);

  if (info.crTransparentOverride != kKeepTransparentColour && image.transparent.size() == image.pixels.size()) {
    for (size_t i = 0; i < image.pixels.size(); ++i)
      if (image.transparent[i]) image.pixels[i] = background;
  }
  if (image.alpha.size() == image.pixels.size()) CompositeOn(image.pixels, image.alpha, background);
  image.transparent.clear();
  image.alpha.clear();
  // Turning the picture and scaling it each make a copy, which must keep to the rule too.
  const uint64_t pictureBytes = uint64_t(image.pixels.size()) * sizeof(uint32_t);
  if (image.orientation != 1 && !WithinMemoryRule(2 * pictureBytes, source.BytesRead())) return E_OUTOFMEMORY;
  ApplyOrientation(image, image.orientation);

  Surface picture;
  picture.width = image.width;
  picture.height = image.height;
  picture.pixels = std::move(image.pixels);
  const SIZE size = ScaledSize(picture.width, picture.height, info.iScale, info.iMaxWidth, info.iMaxHeight);
  if (!WithinBound(size.cx, size.cy)) return E_OUTOFMEMORY;
  if (size.cx != picture.width || size.cy != picture.height) {
    if (!WithinMemoryRule(pictureBytes + uint64_t(size.cx) * uint64_t(size.cy) * sizeof(uint32_t), source.BytesRead()))
      return E_OUTOFMEMORY;
    Surface scaled(size.cx, size.cy);
    SurfaceStretch(scaled, 0, 0, size.cx, size.cy, picture, 0, 0, picture.width, picture.height, nullptr);
    picture = std::move(scaled);
  }
  ReduceDepth(picture.pixels.data(), picture.pixels.size(), EffectiveDepth(info.iBitDepth));

  // The decoded pixels become the bitmap's own: a copy would cost a good part of the decode.
  HBITMAP bitmap = gdi::CreateBitmapFromSurface(std::move(picture));
  if (bitmap == nullptr) return E_OUTOFMEMORY;
  *info.phBM = bitmap;
  if (info.pfnImageProgress != nullptr)
    ThroughDoor("the decoder's progress callback", [&] { info.pfnImageProgress(nullptr, TRUE, info.lParam); });
  return S_OK;
}

namespace {
void AbandonRunningDecode() {
  if (g_running != nullptr && g_inProgressCallback) g_running->abandon = true;
}
}  // namespace

}  // namespace handheld::imaging

void AbandonImageDecompression(void) { handheld::imaging::AbandonRunningDecode(); }

HRESULT DecompressImageIndirect(DecompressImageInfo* info) {
  using namespace handheld::imaging;
  if (info == nullptr) return E_INVALIDARG;
  if (info->dwSize != kHandheldRecordSize && info->dwSize != sizeof(DecompressImageInfo) &&
      info->dwSize != sizeof(DecompressImageInfoEx))
    return E_INVALIDARG;
  if (info->phBM == nullptr) return E_INVALIDARG;
  *info->phBM = nullptr;
  if (info->ppImageRender != nullptr) *info->ppImageRender = nullptr;
  if (!RecordIsValid(*info)) return E_INVALIDARG;
  try {
    return Decompress(*info);
  } catch (const std::bad_alloc&) {
    if (*info->phBM != nullptr) {
      DeleteObject(*info->phBM);
      *info->phBM = nullptr;
    }
    return E_OUTOFMEMORY;
  }
}
