// GDI objects: bitmaps, brushes, pens, the stock objects, and what every object answers
// (DeleteObject, GetObjectW, GetObjectType). Fonts are made by the text engine; here they
// are handled like any other object.
#include <algorithm>
#include <array>
#include <cstring>
#include <new>

#include "gdi/objects.h"
#include "handheld/check.h"
#include "handheld/runtime.h"
#include "runtime/nomemory.h"

namespace handheld::gdi {
namespace {

// The largest bitmap we make: 2^27 pixels (512 MiB), and no side beyond 2^15.
constexpr int64_t kMaxPixels = int64_t(1) << 27;
// The side limit alone would still let 2^30 pixels through, so BitmapSizeAllowed tests both
// limits: 32768 x 4096 is exactly 2^27 and passes, 32768 x 4097 does not.
constexpr int kMaxSide = 1 << 15;

// Stock indices serve directly as positions in the table, so DEFAULT_PALETTE is the last index
// that GetStockObject accepts.
constexpr int kStockCount = DEFAULT_PALETTE + 1;

// The lookup's result is dereferenced without a null test, so the handle must be live and of this
// kind. Callers get the kind from KindOf on the same handle first.
template <class T>
T& As(void* handle, ObjectKind kind) {
  return *HandleTable::Get().LookupAs<T>(handle, kind);
}

// The stock flag is what makes DeleteObject report success and leave the object in the table. The
// colour is stored as given, so it must come without a flag byte, as RGB values do.
void* AddStockBrush(COLORREF colour, bool hollow) {
  auto brush = std::make_unique<BrushObject>();
  brush->colour = colour;
  brush->hollow = hollow;
  brush->stock = true;
  return HandleTable::Get().Add(ObjectKind::Brush, std::move(brush));
}

void* AddStockPen(COLORREF colour, bool null) {
  auto pen = std::make_unique<PenObject>();
  pen->colour = colour;
  pen->null = null;
  pen->stock = true;
  return HandleTable::Get().Add(ObjectKind::Pen, std::move(pen));
}

// All stock objects are made together on first use and live for the whole process.
const std::array<void*, kStockCount>& StockObjects() {
  // The static's initialiser runs once, on the first call. If it throws bad_alloc, the static
  // stays unset and a later call runs it again.
  static const std::array<void*, kStockCount>* table = [] {
    // The braces null every slot, so an index in range that gets no object below yields a null
    // handle.
    auto* t = new std::array<void*, kStockCount>{};
    (*t)[WHITE_BRUSH] = AddStockBrush(RGB(255, 255, 255), false);
    (*t)[LTGRAY_BRUSH] = AddStockBrush(RGB(192, 192, 192), false);
    (*t)[GRAY_BRUSH] = AddStockBrush(RGB(128, 128, 128), false);
    (*t)[DKGRAY_BRUSH] = AddStockBrush(RGB(64, 64, 64), false);
    (*t)[BLACK_BRUSH] = AddStockBrush(RGB(0, 0, 0), false);
    (*t)[NULL_BRUSH] = AddStockBrush(RGB(0, 0, 0), true);
    (*t)[WHITE_PEN] = AddStockPen(RGB(255, 255, 255), false);
    (*t)[BLACK_PEN] = AddStockPen(RGB(0, 0, 0), false);
    (*t)[NULL_PEN] = AddStockPen(RGB(0, 0, 0), true);
    // The system font has no face name: the text engine gives it the device's default face.
    auto font = std::make_unique<FontObject>();
    font->log.lfWeight = FW_NORMAL;
    font->log.lfCharSet = DEFAULT_CHARSET;
    font->stock = true;
    (*t)[SYSTEM_FONT] = HandleTable::Get().Add(ObjectKind::Font, std::move(font));
    return t;
  }();
  return *table;
}

// Shared ending of the GetObjectW cases: returns the number of bytes copied, or 0 with the last
// error set.
template <class Record>
int CopyRecord(const Record& record, int bytes, LPVOID out) {
  // A null buffer asks how large the record is. This comes before the size test, so `bytes` is
  // ignored here, even when it is 0.
  if (out == nullptr) return sizeof(Record);
  if (bytes <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // A short buffer gets the start of the record, as callers that pass the handheld's
  // 24-byte BITMAP size expect.
  int n = std::min<int>(bytes, sizeof(Record));
  std::memcpy(out, &record, size_t(n));
  return n;
}

}  // namespace

namespace {

// Whether a bitmap of this size may be made; sets the last error when not.
bool BitmapSizeAllowed(int width, int height) {
  if (width <= 0 || height <= 0) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return false;
  }
  // Reached only with positive sizes, so the product cannot be negative. Too large a size is
  // reported as a lack of memory, not as a bad parameter.
  if (width > kMaxSide || height > kMaxSide || int64_t(width) * height > kMaxPixels) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return false;
  }
  return true;
}

}  // namespace

HBITMAP NewBitmap(int width, int height) {
  // Tested before the Surface is built, so a refused size never gets as far as allocating pixels.
  if (!BitmapSizeAllowed(width, height)) return nullptr;
  try {
    return CreateBitmapFromSurface(Surface(width, height, 0));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// Visits every DC in the table, so the cost grows with their number. Bitmaps are not compared:
// they record their DC in selectedInto, which DeleteObject reads instead.
bool SelectedInAnyDC(HGDIOBJ object) {
  bool found = false;
  HandleTable::Get().ForEach(ObjectKind::DC, [&](void*, Object* o) {
    auto* dc = static_cast<DCObject*>(o);
    found |= dc->brush == object || dc->font == object || dc->pen == object;
  });
  return found;
}

HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* pixels) {
  HBITMAP bitmap = NewBitmap(width, height);
  // Without source pixels the new bitmap is returned as it is, all black.
  if (bitmap == nullptr || pixels == nullptr) return bitmap;
  Surface& s = *BitmapSurface(bitmap);
  // Reads width * height values, so `pixels` must hold that many. Dropping the top byte keeps the
  // rule that surfaces hold plain COLORREFs: 0xFF112233 is stored as 0x00112233.
  for (size_t i = 0; i < s.pixels.size(); ++i) s.pixels[i] = StoredColour(pixels[i]);
  return bitmap;
}

HBITMAP CreateBitmapFromSurface(Surface&& surface) {
  if (!BitmapSizeAllowed(surface.width, surface.height)) return nullptr;
  // Row() computes addresses from the width, so a vector of another length would lead it outside
  // the pixels. This also refuses a surface that was already moved from, which keeps its width and
  // height but has lost its pixels.
  if (surface.pixels.size() != size_t(surface.width) * size_t(surface.height)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
#if HANDHELD_CHECKS_ON
  for (uint32_t pixel : surface.pixels) HANDHELD_CHECK(pixel == StoredColour(pixel), "a surface pixel %08x", pixel);
#endif
  try {
    auto bitmap = std::make_unique<BitmapObject>();
    // Moved only once the object exists: if make_unique fails, the caller still has its pixels. If
    // Add throws after this, they are gone with the bitmap.
    bitmap->surface = std::move(surface);
    return static_cast<HBITMAP>(HandleTable::Get().Add(ObjectKind::Bitmap, std::move(bitmap)));
  } catch (const std::bad_alloc&) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
}

// The pointer leads into the object the table holds, so it must not be kept beyond the bitmap's
// deletion.
Surface* BitmapSurface(HBITMAP bitmap) {
  auto* b = HandleTable::Get().LookupAs<BitmapObject>(bitmap, ObjectKind::Bitmap);
  return b != nullptr ? &b->surface : nullptr;
}

}  // namespace handheld::gdi

using namespace handheld;
using namespace handheld::gdi;

HGDIOBJ GetStockObject(int index) try {
  if (index < 0 || index >= kStockCount) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  return StockObjects()[size_t(index)];
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(HGDIOBJ(nullptr));
}

HBITMAP CreateCompatibleBitmap(HDC dc, int width, int height) {
  // The DC only has to be valid. Its kind and its selected bitmap do not matter, since every
  // surface has the same 32-bit format.
  if (HandleTable::Get().Lookup(dc, ObjectKind::DC) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  return NewBitmap(width, height);
}

HBRUSH CreateSolidBrush(COLORREF colour) try {
  auto brush = std::make_unique<BrushObject>();
  // GetObjectW later reports this stored value, not the caller's: 0x020000FF comes back as
  // 0x000000FF.
  brush->colour = StoredColour(colour);
  return static_cast<HBRUSH>(HandleTable::Get().Add(ObjectKind::Brush, std::move(brush)));
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(HBRUSH(nullptr));
}

// Stock objects answer TRUE and stay; objects in use answer FALSE and stay; the rest leave the
// table. Bitmaps finish inside their own case because they know their DC, while brushes, pens and
// fonts share the search through all DCs at the end.
BOOL DeleteObject(HGDIOBJ object) try {
  HandleTable& table = HandleTable::Get();
  ObjectKind kind = table.KindOf(object);
  bool stock = false;
  switch (kind) {
    case ObjectKind::Bitmap: {
      auto& b = As<BitmapObject>(object, kind);
      // A DC's default bitmap belongs to its DC, which deletes it.
      if (b.stock || b.ownerDC != nullptr) return TRUE;
      // The platform refuses to delete a bitmap that a DC still holds.
      if (b.selectedInto != nullptr) return FALSE;
      table.Remove(object, kind);
      // Runs after the removal, so it sees the table as later calls will.
      if (HANDHELD_CHECKS_ON) CheckGdiInvariants();
      return TRUE;
    }
    case ObjectKind::Brush:
      stock = As<BrushObject>(object, kind).stock;
      break;
    case ObjectKind::Pen:
      stock = As<PenObject>(object, kind).stock;
      break;
    case ObjectKind::Font:
      stock = As<FontObject>(object, kind).stock;
      break;
    // DC handles land here too: they have no case above, so this function does not delete them.
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return FALSE;
  }
  // Must come before the search: a stock object that is selected somewhere still answers TRUE.
  if (stock) return TRUE;
  if (SelectedInAnyDC(object)) return FALSE;
  table.Remove(object, kind);
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}

// Each case fills a fresh record from the object and lets CopyRecord handle the buffer, so callers
// never get a pointer into the object itself.
int GetObjectW(HGDIOBJ object, int bytes, LPVOID out) {
  HandleTable& table = HandleTable::Get();
  ObjectKind kind = table.KindOf(object);
  switch (kind) {
    case ObjectKind::Bitmap: {
      const Surface& s = As<BitmapObject>(object, kind).surface;
      BITMAP record{};
      record.bmType = 0;
      record.bmWidth = s.width;
      record.bmHeight = s.height;
      // Rows have no padding, at four bytes a pixel: a 240-pixel row takes 960 bytes.
      record.bmWidthBytes = s.width * 4;
      record.bmPlanes = 1;
      record.bmBitsPixel = 32;
      record.bmBits = nullptr;
      return CopyRecord(record, bytes, out);
    }
    case ObjectKind::Brush: {
      const auto& b = As<BrushObject>(object, kind);
      LOGBRUSH record{};
      record.lbStyle = b.hollow ? BS_NULL : BS_SOLID;
      record.lbColor = b.colour;
      return CopyRecord(record, bytes, out);
    }
    case ObjectKind::Pen: {
      const auto& p = As<PenObject>(object, kind);
      LOGPEN record{};
      record.lopnStyle = p.null ? PS_NULL : PS_SOLID;
      // The width travels in the point's x; y is unused and set to 0.
      record.lopnWidth = POINT{p.width, 0};
      record.lopnColor = p.colour;
      return CopyRecord(record, bytes, out);
    }
    case ObjectKind::Font:
      // The stored LOGFONTW is already the public record, so it is copied directly, without the
      // face.
      return CopyRecord(As<FontObject>(object, kind).log, bytes, out);
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}

DWORD GetObjectType(HGDIOBJ object) {
  HandleTable& table = HandleTable::Get();
  switch (table.KindOf(object)) {
    case ObjectKind::Bitmap:
      return OBJ_BITMAP;
    case ObjectKind::Brush:
      return OBJ_BRUSH;
    case ObjectKind::Pen:
      return OBJ_PEN;
    case ObjectKind::Font:
      return OBJ_FONT;
    case ObjectKind::DC:
      // KindOf has just reported a DC, so the lookup is dereferenced without a null test.
      return table.LookupAs<DCObject>(object, ObjectKind::DC)->kind == DCKind::Memory ? OBJ_MEMDC : OBJ_DC;
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return 0;
  }
}
