// Internal to GDI: what the object, DC and blit files share.
#pragma once

#include "gdi/dc.h"

namespace handheld::gdi {

// A new black bitmap in the handle table, or null (with the last error set) when the size
// is not positive or too large, or the pixels cannot be allocated.
HBITMAP NewBitmap(int width, int height);

// True when a live DC has the brush, font or pen selected.
bool SelectedInAnyDC(HGDIOBJ object);

// The colour a surface stores for a COLORREF: the flag byte is dropped.
constexpr uint32_t StoredColour(COLORREF colour) { return colour & 0x00FFFFFF; }

}  // namespace handheld::gdi
