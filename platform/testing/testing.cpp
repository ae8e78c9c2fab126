// Leak-test counts over the handle table and the local heap.
#include <string>

#include "core/handles.h"
#include "handheld/gdi.h"
#include "handheld/testing.h"

namespace handheld::testing {

ObjectCounts CountObjects() {
  // The stock objects live in the handle table too; make sure they exist before counting,
  // so that the first GetStockObject call between two counts does not look like a leak.
  GetStockObject(WHITE_BRUSH);
  const HandleTable& table = HandleTable::Get();
  ObjectCounts c;
  c.windows = table.Count(ObjectKind::Window);
  c.dcs = table.Count(ObjectKind::DC);
  c.bitmaps = table.Count(ObjectKind::Bitmap);
  c.brushes = table.Count(ObjectKind::Brush);
  c.fonts = table.Count(ObjectKind::Font);
  c.files = table.Count(ObjectKind::File);
  c.searches = table.Count(ObjectKind::Search);
  c.imageLists = table.Count(ObjectKind::ImageList);
  c.menus = table.Count(ObjectKind::Menu);
  c.icons = table.Count(ObjectKind::Icon);
  c.localAllocations = LiveLocalAllocations();
  return c;
}

std::string Describe(const ObjectCounts& c) {
  std::string s;
  auto add = [&s](const char* name, size_t n) {
    if (!s.empty()) s += ' ';
    s += name;
    s += '=';
    s += std::to_string(n);
  };
  add("windows", c.windows);
  add("dcs", c.dcs);
  add("bitmaps", c.bitmaps);
  add("brushes", c.brushes);
  add("fonts", c.fonts);
  add("files", c.files);
  add("searches", c.searches);
  add("imageLists", c.imageLists);
  add("menus", c.menus);
  add("icons", c.icons);
  add("localAllocations", c.localAllocations);
  return s;
}

}  // namespace handheld::testing
