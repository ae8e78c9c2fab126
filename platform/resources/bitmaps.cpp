// LoadBitmapW. A bitmap resource holds a Windows DIB: the whole .bmp file as the resource
// compiler stores it, or a packed DIB (the info header, the colour table and the pixels,
// without the 14-byte file header) as other tools store it. Both decode to a bitmap in the
// screen's format.
#include "gdi/dc.h"
#include "handheld/resources.h"
#include "handheld/runtime.h"
#include "imaging/decoder.h"
#include "resources/table.h"
#include "runtime/nomemory.h"

namespace {
constexpr DWORD kErrorInvalidData = 13;
}

HBITMAP LoadBitmapW(HINSTANCE instance, LPCWSTR name) try {
  const uint8_t* data = nullptr;
  size_t size = 0;
  if (!handheld::resources::FindResourceBytes(instance, name, RT_BITMAP, data, size)) return nullptr;
  handheld::imaging::DecodedImage image;
  if (!handheld::imaging::DecodeBmpMemory(data, size, image) || image.width <= 0 || image.height <= 0) {
    SetLastError(kErrorInvalidData);
    return nullptr;
  }
  HBITMAP bitmap = handheld::gdi::CreateBitmapFromPixels(image.width, image.height, image.pixels.data());
  if (bitmap == nullptr) SetLastError(ERROR_NOT_ENOUGH_MEMORY);
  return bitmap;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(HBITMAP(nullptr));
}
