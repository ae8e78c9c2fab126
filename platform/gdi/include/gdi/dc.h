// The platform's graphics objects and device contexts, as the rest of the platform sees
// them. The window manager makes display DCs over the screen; the decoder and the resource
// loader make bitmaps from pixels.
#pragma once

#include <memory>

#include "core/handles.h"
#include "gdi/region.h"
#include "gdi/surface.h"
#include "handheld/gdi.h"
#include "handheld/screen.h"

namespace handheld::gdi {

struct BitmapObject : Object {
  Surface surface;
  HDC selectedInto = nullptr;  // the memory DC that holds it, if any
  // The memory DC that created it as its default 1 x 1 bitmap: the DC deletes it, it can be
  // selected into no other DC, and DeleteObject leaves it alone.
  HDC ownerDC = nullptr;
  bool stock = false;
};

struct BrushObject : Object {
  COLORREF colour = 0;
  bool hollow = false;
  bool stock = false;
};

struct PenObject : Object {
  COLORREF colour = 0;
  int width = 1;
  bool null = false;
  bool stock = false;
};

struct FontFace;  // the text engine's face at one size (gdi/text)

struct FontObject : Object {
  LOGFONTW log{};
  bool stock = false;
  std::shared_ptr<FontFace> face;  // made on first use
};

enum class DCKind { Memory, Display };

struct DCObject : Object {
  DCKind kind = DCKind::Memory;
  // Memory DCs draw into the selected bitmap; display DCs into the screen.
  HBITMAP bitmap = nullptr;         // memory DC: the bitmap now selected
  HBITMAP createdBitmap = nullptr;  // memory DC: the 1 x 1 bitmap it was created with
  HWND window = nullptr;            // display DC: the window, or null for the whole screen
  POINT origin{0, 0};               // display DC: where the DC's (0, 0) lies on the screen
  Region clip;                      // display DC: where it may draw, in screen coordinates
  HBRUSH brush = nullptr;
  HFONT font = nullptr;
  HPEN pen = nullptr;
  COLORREF textColour = RGB(0, 0, 0);
  COLORREF bkColour = RGB(255, 255, 255);
  int bkMode = OPAQUE;
};

// The one 240 x 320 screen.
Surface& Screen();
using handheld::kScreenHeight;
using handheld::kScreenWidth;

// Display DCs for the window manager. The clip is in screen coordinates.
HDC CreateDisplayDC(HWND window, POINT origin, const Region& clip);
void SetDisplayDCClip(HDC dc, POINT origin, const Region& clip);
BOOL DeleteDisplayDC(HDC dc);

// Resolves a DC to the surface it draws on, the offset from DC coordinates to surface
// coordinates and the clip in surface coordinates. False for an invalid handle.
struct DrawTarget {
  Surface* surface = nullptr;
  int offsetX = 0;
  int offsetY = 0;
  const Region* clip = nullptr;  // null: the whole surface
  DCObject* dc = nullptr;
};
bool ResolveDC(HDC dc, DrawTarget& out);

// Checks, in debug builds, that every memory DC and the bitmap selected into it agree.
void CheckGdiInvariants();

// Called after anything drew on the screen, with the rectangle that changed (screen
// coordinates). The device presents the screen once a batch of changes is done.
void NoteScreenChanged(const RECT& rect);

// A bitmap from top-down COLORREF pixels (width * height values). Null when the size is
// not positive or the bitmap cannot be allocated.
HBITMAP CreateBitmapFromPixels(int width, int height, const uint32_t* pixels);
// A bitmap that takes over a surface's pixels without copying them (a decoded photograph
// is tens of megabytes). Its pixels must be plain COLORREFs (top byte 0). The surface is
// left empty; null when its size is not valid.
HBITMAP CreateBitmapFromSurface(Surface&& surface);
// The surface behind a bitmap handle, or null.
Surface* BitmapSurface(HBITMAP bitmap);

}  // namespace handheld::gdi
