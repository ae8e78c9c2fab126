// Image lists: equal-sized images kept side by side in one strip, each pixel either opaque
// or transparent. ImageList_AddMasked cuts a bitmap into images of the list's width and
// makes every pixel of the mask colour transparent; ImageList_Draw copies the opaque
// pixels of one image into a DC, within the DC's clip.
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "controls/imagelist.h"
#include "core/handles.h"
#include "gdi/dc.h"
#include "handheld/check.h"
#include "runtime/nomemory.h"

namespace handheld::controls {

namespace {

// A sane bound on one image's side; the platform's lists hold icons.
constexpr int kMaxImageSide = 1024;

struct ImageListObject : Object {
  int imageWidth = 0;
  int imageHeight = 0;
  UINT flags = 0;
  int count = 0;
  // Images side by side: pixel (x, y) of image i is at (i * imageWidth + x, y).
  std::vector<uint32_t> pixels;
  std::vector<uint8_t> opaque;  // one flag per pixel; every pixel is opaque without ILC_MASK
  size_t StripWidth() const { return size_t(count) * size_t(imageWidth); }
};

ImageListObject* Lookup(HIMAGELIST list) {
  auto* object = HandleTable::Get().LookupAs<ImageListObject>(list, ObjectKind::ImageList);
  if (!object) SetLastError(ERROR_INVALID_HANDLE);
  return object;
}

void CheckInvariants(const ImageListObject& list) {
  const size_t expected = list.StripWidth() * size_t(list.imageHeight);
  HANDHELD_CHECK(list.pixels.size() == expected && list.opaque.size() == expected && list.count >= 0,
                 "image list: strip and count disagree");
  (void)expected;
}

// Appends `added` images from a strip `addedWidth` pixels wide to the list's strip.
void Append(ImageListObject& list, int added, const uint32_t* pixels, const uint8_t* opaque, size_t addedWidth) {
  const size_t oldWidth = list.StripWidth();
  const size_t newWidth = oldWidth + size_t(added) * size_t(list.imageWidth);
  std::vector<uint32_t> newPixels(newWidth * size_t(list.imageHeight));
  std::vector<uint8_t> newOpaque(newPixels.size());
  for (int y = 0; y < list.imageHeight; ++y) {
    for (size_t x = 0; x < oldWidth; ++x) {
      newPixels[y * newWidth + x] = list.pixels[y * oldWidth + x];
      newOpaque[y * newWidth + x] = list.opaque[y * oldWidth + x];
    }
    for (size_t x = 0; x < size_t(added) * size_t(list.imageWidth); ++x) {
      newPixels[y * newWidth + oldWidth + x] = pixels[y * addedWidth + x];
      newOpaque[y * newWidth + oldWidth + x] = opaque[y * addedWidth + x];
    }
  }
  list.pixels = std::move(newPixels);
  list.opaque = std::move(newOpaque);
  list.count += added;
}

}  // namespace

bool ImageListImageSize(HIMAGELIST handle, int& width, int& height) {
  ImageListObject* list = Lookup(handle);
  if (!list) return false;
  width = list->imageWidth;
  height = list->imageHeight;
  return true;
}

}  // namespace handheld::controls

using namespace handheld;
using namespace handheld::controls;

HIMAGELIST ImageList_Create(int width, int height, UINT flags, int initial, int grow) try {
  (void)initial;  // the strip grows as images are added; the hints change nothing
  (void)grow;
  if (width <= 0 || height <= 0 || width > kMaxImageSide || height > kMaxImageSide) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto list = std::make_unique<ImageListObject>();
  list->imageWidth = width;
  list->imageHeight = height;
  list->flags = flags;
  return static_cast<HIMAGELIST>(HandleTable::Get().Add(ObjectKind::ImageList, std::move(list)));
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(HIMAGELIST(nullptr));
}

int ImageList_AddMasked(HIMAGELIST handle, HBITMAP bitmap, COLORREF mask) try {
  ImageListObject* list = Lookup(handle);
  if (!list) return -1;
  const Surface* source = gdi::BitmapSurface(bitmap);
  if (!source) {
    SetLastError(ERROR_INVALID_HANDLE);
    return -1;
  }
  // The bitmap is cut into as many whole images as it holds; a bitmap narrower than one
  // image, or not as tall as the list's images, adds nothing.
  const int added = source->width / list->imageWidth;
  if (added <= 0 || source->height < list->imageHeight) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  const size_t addedWidth = size_t(added) * size_t(list->imageWidth);
  std::vector<uint32_t> pixels(addedWidth * size_t(list->imageHeight));
  std::vector<uint8_t> opaque(pixels.size());
  const bool masked = (list->flags & ILC_MASK) != 0;
  const uint32_t maskColour = mask & 0x00FFFFFFu;
  for (int y = 0; y < list->imageHeight; ++y) {
    const uint32_t* row = source->Row(y);
    for (size_t x = 0; x < addedWidth; ++x) {
      const uint32_t colour = row[x] & 0x00FFFFFFu;
      pixels[y * addedWidth + x] = colour;
      opaque[y * addedWidth + x] = !(masked && colour == maskColour);
    }
  }
  const int first = list->count;
  Append(*list, added, pixels.data(), opaque.data(), addedWidth);
  CheckInvariants(*list);
  return first;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(-1);
}

int ImageList_GetImageCount(HIMAGELIST handle) {
  ImageListObject* list = Lookup(handle);
  return list ? list->count : 0;
}

BOOL ImageList_Draw(HIMAGELIST handle, int index, HDC dc, int x, int y, UINT style) try {
  (void)style;  // a list has no background colour, so normal and transparent look alike
  ImageListObject* list = Lookup(handle);
  if (!list) return FALSE;
  if (index < 0 || index >= list->count) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  gdi::DrawTarget target;
  if (!gdi::ResolveDC(dc, target)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  constexpr int kFar = 1 << 28;
  if (x < -kFar || x > kFar || y < -kFar || y > kFar) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  Surface& surface = *target.surface;
  const int left = x + target.offsetX, top = y + target.offsetY;
  const size_t stripWidth = list->StripWidth();
  const size_t imageLeft = size_t(index) * size_t(list->imageWidth);
  RECT drawn{kFar, kFar, -kFar, -kFar};
  for (int row = 0; row < list->imageHeight; ++row) {
    const int sy = top + row;
    if (sy < 0 || sy >= surface.height) continue;
    for (int column = 0; column < list->imageWidth; ++column) {
      const int sx = left + column;
      if (sx < 0 || sx >= surface.width) continue;
      const size_t at = size_t(row) * stripWidth + imageLeft + size_t(column);
      if (!list->opaque[at]) continue;
      if (target.clip && !target.clip->Contains(sx, sy)) continue;
      surface.Row(sy)[sx] = list->pixels[at];
      if (sx < drawn.left) drawn.left = sx;
      if (sy < drawn.top) drawn.top = sy;
      if (sx + 1 > drawn.right) drawn.right = sx + 1;
      if (sy + 1 > drawn.bottom) drawn.bottom = sy + 1;
    }
  }
  if (target.dc->kind == gdi::DCKind::Display && drawn.left < drawn.right) gdi::NoteScreenChanged(drawn);
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

BOOL ImageList_Destroy(HIMAGELIST handle) {
  if (!HandleTable::Get().Remove(handle, ObjectKind::ImageList)) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  return TRUE;
}
