// DrawTextW and GetTextExtentPoint32W: lines laid out by text/layout, glyphs drawn by the
// DC's face into whatever surface the DC resolves to.
#include <algorithm>

#include "gdi/dc.h"
#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "text/font.h"
#include "text/layout.h"

namespace {

size_t TerminatedLength(const char16_t* text) {
  size_t n = 0;
  while (text[n] != u'\0') ++n;
  return n;
}

RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// An empty side is dropped rather than merged, so the all-zero rectangle that DrawTextW starts
// from does not stretch the result to the origin.
RECT Union(const RECT& a, const RECT& b) {
  if (handheld::RectEmpty(a)) return b;
  if (handheld::RectEmpty(b)) return a;
  return RECT{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
              std::max(a.bottom, b.bottom)};
}

}  // namespace

int DrawTextW(HDC dc, LPCWSTR text, int length, RECT* rect, UINT format) try {
  using namespace handheld;
  gdi::DrawTarget target;
  if (!gdi::ResolveDC(dc, target) || target.dc == nullptr || target.surface == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return 0;
  }
  if (text == nullptr || rect == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return 0;
  }
  // Any negative length means the text ends at its null; a length of zero or more is taken as
  // given, with no search for a terminator.
  const size_t count = length < 0 ? TerminatedLength(text) : size_t(length);
  if (count == 0) {
    if (format & DT_CALCRECT) {
      rect->right = rect->left;
      rect->bottom = rect->top;
    }
    return 0;
  }

  std::shared_ptr<gdi::FontFace> face = text::FaceOfDC(*target.dc);
  const std::vector<std::u16string> lines = text::SplitLines({text, count}, (format & DT_SINGLELINE) != 0);
  std::vector<int> widths;
  widths.reserve(lines.size());
  for (const auto& line : lines) widths.push_back(face->Measure(line.data(), line.size()));
  const int lineHeight = face->Height();
  const int textHeight = static_cast<int>(lines.size()) * lineHeight;

  // Measuring ends here, before anything is placed or drawn. Left and top stay as the caller set
  // them; the widest line sets the right edge and the line count the bottom: three lines of height
  // 16 put it 48 below the top.
  if (format & DT_CALCRECT) {
    rect->right = rect->left + *std::max_element(widths.begin(), widths.end());
    rect->bottom = rect->top + textHeight;
    return textHeight;
  }

  const std::vector<text::PlacedLine> placed = text::PlaceLines(widths, lineHeight, *rect, format);
  Surface& surface = *target.surface;
  // A copy, so narrowing it to the rectangle leaves the DC's own clip as it was. The clip is in
  // surface coordinates, hence the DC's offset is added to the rectangle first.
  Region clip = target.clip != nullptr ? *target.clip : Region(surface.Bounds());
  if (!(format & DT_NOCLIP)) clip.Intersect(Offset(*rect, target.offsetX, target.offsetY));

  const gdi::DCObject& state = *target.dc;
  // Glyphs may reach a little beyond their advances; the changed area allows for it.
  const int overhang = lineHeight / 4 + 1;
  RECT changed{0, 0, 0, 0};
  for (size_t i = 0; i < lines.size(); ++i) {
    const RECT box = Offset(RECT{placed[i].x, placed[i].y, placed[i].x + widths[i], placed[i].y + lineHeight},
                            target.offsetX, target.offsetY);
    // The background must go down before the glyphs, or it would cover them. It spans the line's
    // measured width, not the whole rectangle.
    if (state.bkMode == OPAQUE) SurfaceFill(surface, box, state.bkColour & 0x00FFFFFF, &clip);
    face->Draw(surface, box.left, box.top + face->Ascent(), lines[i].data(), lines[i].size(), state.textColour, clip);
    // Only the sides are widened: a line height of 16 gives 16 / 4 + 1 = 5 pixels each way.
    changed = Union(changed, RECT{box.left - overhang, box.top, box.right + overhang, box.bottom});
  }
  // Trimmed to the clip's bounds, since the overhang may reach past what could be painted.
  if (state.kind == gdi::DCKind::Display) {
    changed = RectIntersection(changed, clip.Bounds());
    if (!RectEmpty(changed)) gdi::NoteScreenChanged(changed);
  }
  // As the platform reports it: for a single line placed by DT_BOTTOM or DT_VCENTER, the
  // offset from the rectangle's top to the bottom of the text; otherwise its height.
  if (lines.size() == 1 && (format & (DT_BOTTOM | DT_VCENTER))) return placed[0].y - rect->top + lineHeight;
  return textHeight;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(0);
}

BOOL GetTextExtentPoint32W(HDC dc, LPCWSTR text, int length, SIZE* size) try {
  using namespace handheld;
  gdi::DrawTarget target;
  if (!gdi::ResolveDC(dc, target) || target.dc == nullptr) {
    SetLastError(ERROR_INVALID_HANDLE);
    return FALSE;
  }
  // Null text is accepted with a length of zero, which gives zero width but still the face's full
  // height.
  if (size == nullptr || length < 0 || (text == nullptr && length > 0)) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return FALSE;
  }
  std::shared_ptr<gdi::FontFace> face = text::FaceOfDC(*target.dc);
  // The text is measured as one run, without the line splitting that DrawTextW does.
  size->cx = length > 0 ? face->Measure(text, size_t(length)) : 0;
  size->cy = face->Height();
  return TRUE;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(FALSE);
}
