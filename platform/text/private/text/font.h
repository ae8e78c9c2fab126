// Font objects and the faces that DCs draw with.
#pragma once

#include <memory>

#include "gdi/dc.h"
#include "text/face.h"

namespace handheld::text {

// The face of a font handle. A null or invalid handle, like a DC without a selected font,
// gives the default font: Tahoma at the size of the handheld's dialogs. Every face name
// means the default face, since the device has no other; an empty one asks for it.
std::shared_ptr<gdi::FontFace> FaceOfFont(HFONT font);
std::shared_ptr<gdi::FontFace> FaceOfDC(const gdi::DCObject& dc);

}  // namespace handheld::text
