// The standard pictures: procedurally painted scenes, one painter to a file in pictures/.
#include "pictures/painting.h"
#include "resgen.h"

namespace resgen {

bool PaintPicture(const std::string& painter, Canvas& c) {
  static const std::pair<const char*, void (*)(Canvas&)> kPainters[] = {
      {"balloons", PaintBalloons}, {"reef", PaintReef},       {"skyline", PaintSkyline},   {"glass", PaintGlass},
      {"meadow", PaintMeadow},     {"planets", PaintPlanets}, {"lanterns", PaintLanterns},
  };
  for (const auto& [name, paint] : kPainters)
    if (painter == name) {
      paint(c);
      return true;
    }
  return false;
}

}  // namespace resgen
