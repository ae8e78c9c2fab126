// Device contexts: memory DCs over bitmaps, display DCs over the screen, the objects
// selected into them and their drawing state.
#include <cstdio>
#include <cstdlib>

#include "device/device.h"
#include "gdi/objects.h"
#include "handheld/check.h"
#include "handheld/runtime.h"
#include "runtime/nomemory.h"

namespace handheld::gdi {
namespace {

// Null for a handle that is not a live DC; the callers choose the error to set.
DCObject* LookupDC(HDC dc) { return HandleTable::Get().LookupAs<DCObject>(dc, ObjectKind::DC); }

BitmapObject* LookupBitmap(HBITMAP bitmap) {
  return HandleTable::Get().LookupAs<BitmapObject>(bitmap, ObjectKind::Bitmap);
}

// A new DC holds the default brush, font and pen.
std::unique_ptr<DCObject> NewDC(DCKind kind) {
  // Holds handles to stock objects. A memory DC from here has no bitmap yet and breaks the
  // invariants until CreateCompatibleDC gives it one.
  auto dc = std::make_unique<DCObject>();
  dc->kind = kind;
  dc->brush = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  dc->font = static_cast<HFONT>(GetStockObject(SYSTEM_FONT));
  dc->pen = static_cast<HPEN>(GetStockObject(BLACK_PEN));
  return dc;
}

// Does not return, which is why the checks below may use a pointer right after testing it for
// null.
[[noreturn]] void Fail(const char* what) { InvariantFailed(__FILE__, __LINE__, "gdi: %s", what); }

}  // namespace

Surface& Screen() {
  // Made on first use and never freed, so a display DC's surface pointer stays good for the life
  // of the process.
  static Surface* screen = new Surface(kScreenWidth, kScreenHeight, 0);
  return *screen;
}

// Checks the links between DCs and bitmaps from both ends: a memory DC names its bitmaps, and each
// bitmap names the DC that holds it and the DC that owns it. Call it only after a change is
// complete, as the links disagree between the single steps.
void CheckGdiInvariants() {
  HandleTable& table = HandleTable::Get();
  table.ForEach(ObjectKind::DC, [&](void* handle, Object* o) {
    auto* dc = static_cast<DCObject*>(o);
    // Display DCs draw on the screen and have no bitmap to check.
    if (dc->kind != DCKind::Memory) return;
    BitmapObject* held = LookupBitmap(dc->bitmap);
    BitmapObject* created = LookupBitmap(dc->createdBitmap);
    if (held == nullptr) Fail("a memory DC holds no live bitmap");
    if (held->selectedInto != handle) Fail("a memory DC's bitmap names another DC");
    if (created == nullptr || created->ownerDC != handle) Fail("a memory DC lost its default bitmap");
    // While another bitmap is selected, the default one must be free, or selecting it back would
    // be refused.
    if (dc->bitmap != dc->createdBitmap && created->selectedInto != nullptr) Fail("a default bitmap in two DCs");
  });
  // The reverse direction finds what the first pass cannot: a bitmap that still names a DC which
  // is gone or has moved on to another bitmap.
  table.ForEach(ObjectKind::Bitmap, [&](void* handle, Object* o) {
    auto* b = static_cast<BitmapObject*>(o);
    if (b->selectedInto != nullptr) {
      DCObject* dc = LookupDC(b->selectedInto);
      if (dc == nullptr || dc->bitmap != handle) Fail("a bitmap selected into a DC that does not hold it");
    }
    if (b->ownerDC != nullptr) {
      DCObject* dc = LookupDC(b->ownerDC);
      if (dc == nullptr || dc->createdBitmap != handle) Fail("a default bitmap outlived its DC");
    }
  });
}

// The origin is added to drawing coordinates, while the clip is in screen coordinates and is not
// shifted by it.
HDC CreateDisplayDC(HWND window, POINT origin, const Region& clip) {
  auto dc = NewDC(DCKind::Display);
  dc->window = window;
  dc->origin = origin;
  dc->clip = clip;
  // Cutting the clip to the screen keeps drawing through it within the surface, even for a window
  // that lies partly outside.
  dc->clip.Intersect(Screen().Bounds());
  return static_cast<HDC>(HandleTable::Get().Add(ObjectKind::DC, std::move(dc)));
}

// Moves a live display DC without replacing it, so its holder keeps the handle, the selected
// objects and the colours. A stale handle or a memory DC is left alone without an error.
void SetDisplayDCClip(HDC handle, POINT origin, const Region& clip) {
  DCObject* dc = LookupDC(handle);
  if (dc == nullptr || dc->kind != DCKind::Display) return;
  dc->origin = origin;
  dc->clip = clip;
  dc->clip.Intersect(Screen().Bounds());
}

// Takes display DCs only. A memory DC removed this way would leave its default bitmap behind with
// links to a dead DC, so those go through DeleteDC.
BOOL DeleteDisplayDC(HDC handle) {
  DCObject* dc = LookupDC(handle);
  if (dc == nullptr || dc->kind != DCKind::Display) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  HandleTable::Get().Remove(handle, ObjectKind::DC);
  return TRUE;
}

// Finds where drawing on a DC lands. Offset and clip are filled in for display DCs only; a memory
// DC keeps the defaults. The pointers are borrowed from the DC and its bitmap, so the target must
// not be kept past a call that deletes either or selects another bitmap. It sets no error on
// failure; that is left to the caller.
bool ResolveDC(HDC handle, DrawTarget& out) {
  DCObject* dc = LookupDC(handle);
  if (dc == nullptr) return false;
  out = DrawTarget{};
  out.dc = dc;
  if (dc->kind == DCKind::Memory) {
    BitmapObject* b = LookupBitmap(dc->bitmap);
    if (b == nullptr) return false;
    out.surface = &b->surface;
  } else {
    out.surface = &Screen();
    out.offsetX = dc->origin.x;
    out.offsetY = dc->origin.y;
    out.clip = &dc->clip;
  }
  return true;
}

// Takes screen coordinates. The part outside the screen is cut off, and the device hears nothing
// when no part is left.
void NoteScreenChanged(const RECT& rect) {
  RECT r = RectIntersection(rect, Screen().Bounds());
  if (!RectEmpty(r)) CurrentDevice().ScreenChanged(r);
}

}  // namespace handheld::gdi

using namespace handheld;
using namespace handheld::gdi;

// The other DC is only checked for being live and gives nothing to the new one, since all bitmaps
// share one format. The DC starts with a 1 by 1 bitmap of its own, so it holds a bitmap from the
// start.
HDC CreateCompatibleDC(HDC other) try {
  if (other != nullptr && LookupDC(other) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HandleTable& table = HandleTable::Get();
  // The DC goes into the table before its bitmap is made, because the bitmap's two links need the
  // DC's handle.
  HDC handle = static_cast<HDC>(table.Add(ObjectKind::DC, NewDC(DCKind::Memory)));
  if (handle == nullptr) {
    SetLastError(ERROR_NOT_ENOUGH_MEMORY);
    return nullptr;
  }
  HBITMAP bitmap = NewBitmap(1, 1);
  if (bitmap == nullptr) {
    // Without a bitmap the DC would break the invariants, so it is taken back.
    table.Remove(handle, ObjectKind::DC);
    return nullptr;
  }
  BitmapObject* b = LookupBitmap(bitmap);
  // ownerDC stays for the bitmap's life and ties it to this DC; selectedInto changes as bitmaps
  // are swapped in and out.
  b->ownerDC = handle;
  b->selectedInto = handle;
  DCObject* dc = LookupDC(handle);
  dc->bitmap = bitmap;
  dc->createdBitmap = bitmap;
  if (HANDHELD_CHECKS_ON) CheckGdiInvariants();
  return handle;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(HDC(nullptr));
}

BOOL DeleteDC(HDC handle) {
  DCObject* dc = LookupDC(handle);
  // A display DC goes back with ReleaseDC or EndPaint, never with DeleteDC.
  if (dc == nullptr || dc->kind != DCKind::Memory) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  HandleTable& table = HandleTable::Get();
  // Whatever bitmap the DC holds at the end is let go and stays alive for its owner; the
  // default bitmap is the DC's own and goes with it (it is selected nowhere else).
  if (dc->bitmap != dc->createdBitmap) {
    if (BitmapObject* held = LookupBitmap(dc->bitmap)) held->selectedInto = nullptr;
  }
  // Read before the DC is removed, since dc points to a dead object afterwards.
  HBITMAP created = dc->createdBitmap;
  table.Remove(handle, ObjectKind::DC);
  table.Remove(created, ObjectKind::Bitmap);
  if (HANDHELD_CHECKS_ON) CheckGdiInvariants();
  return TRUE;
}

// Puts an object into the DC slot for its kind and returns the one it replaces, so that the caller
// can select it back later. The kind comes from the handle table, not from the caller.
HGDIOBJ SelectObject(HDC handle, HGDIOBJ object) {
  DCObject* dc = LookupDC(handle);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  HandleTable& table = HandleTable::Get();
  switch (table.KindOf(object)) {
    case ObjectKind::Bitmap: {
      BitmapObject* b = LookupBitmap(static_cast<HBITMAP>(object));
      if (dc->kind != DCKind::Memory) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      // Already in this DC: the previous object is the same one, and the test below would refuse
      // it as taken.
      if (b->selectedInto == handle) return object;
      // A bitmap is in one DC at a time, and a DC's default bitmap only ever in its own.
      if (b->selectedInto != nullptr || (b->ownerDC != nullptr && b->ownerDC != handle)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
      }
      HBITMAP previous = dc->bitmap;
      // The old bitmap is let go as the new one is taken. With default D in the DC, selecting A
      // frees D and returns it; selecting D again passes the test above, because its owner is this
      // DC, and returns A.
      if (BitmapObject* old = LookupBitmap(previous)) old->selectedInto = nullptr;
      b->selectedInto = handle;
      dc->bitmap = static_cast<HBITMAP>(object);
      if (HANDHELD_CHECKS_ON) CheckGdiInvariants();
      return previous;
    }
    // Brushes, fonts and pens carry no link back to the DC, so one of them may be selected into
    // several DCs at once.
    case ObjectKind::Brush: {
      HGDIOBJ previous = dc->brush;
      dc->brush = static_cast<HBRUSH>(object);
      return previous;
    }
    case ObjectKind::Font: {
      HGDIOBJ previous = dc->font;
      dc->font = static_cast<HFONT>(object);
      return previous;
    }
    case ObjectKind::Pen: {
      HGDIOBJ previous = dc->pen;
      dc->pen = static_cast<HPEN>(object);
      return previous;
    }
    default:
      SetLastError(ERROR_INVALID_HANDLE);
      return nullptr;
  }
}

HGDIOBJ GetCurrentObject(HDC handle, UINT type) {
  DCObject* dc = LookupDC(handle);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return nullptr;
  }
  switch (type) {
    case OBJ_BITMAP:
      // Null for a display DC, without an error being set, as it draws on the screen and not on a
      // bitmap.
      return dc->kind == DCKind::Memory ? dc->bitmap : nullptr;
    case OBJ_BRUSH:
      return dc->brush;
    case OBJ_FONT:
      return dc->font;
    case OBJ_PEN:
      return dc->pen;
    default:
      SetLastError(ERROR_INVALID_PARAMETER);
      return nullptr;
  }
}

// An index not listed here gives 0 without setting an error; only a bad handle does that.
int GetDeviceCaps(HDC handle, int index) {
  if (LookupDC(handle) == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  // Every DC, memory or display, reports the screen: all bitmaps share its format.
  switch (index) {
    case HORZRES:
      return kScreenWidth;
    case VERTRES:
      return kScreenHeight;
    case BITSPIXEL:
      return 32;
    case PLANES:
      return 1;
    case LOGPIXELSX:
    case LOGPIXELSY:
      return 96;
    default:
      return 0;
  }
}

// Returns the previous mode, or 0 with the last error set, in which case the mode is unchanged.
int SetBkMode(HDC handle, int mode) {
  DCObject* dc = LookupDC(handle);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (mode != TRANSPARENT && mode != OPAQUE) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  int previous = dc->bkMode;
  dc->bkMode = mode;
  return previous;
}

int GetBkMode(HDC handle) {
  DCObject* dc = LookupDC(handle);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  return dc->bkMode;
}

namespace {

// The one path behind the four colour functions: field picks the text or background colour, and a
// null colour only reads it. The new value passes through StoredColour first, so a later read
// gives the stored form and not necessarily the caller's exact value. CLR_INVALID reports a bad
// handle.
COLORREF SwapColour(HDC handle, COLORREF DCObject::*field, const COLORREF* colour) {
  DCObject* dc = LookupDC(handle);
  if (dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return CLR_INVALID;
  }
  COLORREF previous = dc->*field;
  if (colour != nullptr) dc->*field = StoredColour(*colour);
  return previous;
}

}  // namespace

COLORREF SetTextColor(HDC dc, COLORREF colour) { return SwapColour(dc, &DCObject::textColour, &colour); }
COLORREF GetTextColor(HDC dc) { return SwapColour(dc, &DCObject::textColour, nullptr); }
COLORREF SetBkColor(HDC dc, COLORREF colour) { return SwapColour(dc, &DCObject::bkColour, &colour); }
COLORREF GetBkColor(HDC dc) { return SwapColour(dc, &DCObject::bkColour, nullptr); }
