// The web page's fonts: its data file carries the two Tahoma files, and there is no fontconfig
// to ask for a fallback face, so the page has none.
#include "text/fontfile.h"

namespace handheld::text {

std::string FallbackFontPath(bool bold) {
  (void)bold;
  return {};
}

}  // namespace handheld::text
