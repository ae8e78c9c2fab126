// CreateFontIndirectW and the faces behind font handles. Selecting and deleting fonts is the
// object manager's work (gdi/); this file only makes them and finds their faces.
#include "text/font.h"

#include "handheld/runtime.h"
#include "runtime/nomemory.h"

namespace handheld::text {

std::shared_ptr<gdi::FontFace> FaceOfFont(HFONT font) {
  if (font != nullptr) {
    if (auto* object = HandleTable::Get().LookupAs<gdi::FontObject>(font, ObjectKind::Font)) {
      if (object->face == nullptr) object->face = FaceForLogFont(object->log);
      return object->face;
    }
  }
  static const LOGFONTW kDefault{};
  return FaceForLogFont(kDefault);
}

std::shared_ptr<gdi::FontFace> FaceOfDC(const gdi::DCObject& dc) { return FaceOfFont(dc.font); }

}  // namespace handheld::text

HFONT CreateFontIndirectW(const LOGFONTW* font) try {
  if (font == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return nullptr;
  }
  auto object = std::make_unique<handheld::gdi::FontObject>();
  object->log = *font;
  // The face name need not be terminated within its array; keep the copy terminated.
  object->log.lfFaceName[LF_FACESIZE - 1] = u'\0';
  return static_cast<HFONT>(handheld::HandleTable::Get().Add(handheld::ObjectKind::Font, std::move(object)));
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(HFONT(nullptr));
}
