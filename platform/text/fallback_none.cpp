// The fallback face on a device without fontconfig (the web page): there is none. The page's
// data file carries the two Tahoma files, which are all its text needs.
#include "text/fontfile.h"

namespace handheld::text {

std::string FallbackFontPath(bool bold) {
  (void)bold;
  return {};
}

}  // namespace handheld::text
