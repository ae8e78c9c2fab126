// The MENU resource layout, which the resource compiler writes and LoadMenuW reads: a
// header (a WORD version, a WORD size of the header data that follows), then the items,
// each a WORD of these flags, a WORD command id unless kMenuPopup is set, and a terminated
// UTF-16 text. It depends on nothing, so that the host tools include it on their own.
#pragma once

#include <cstdint>

namespace handheld::resources {

constexpr uint16_t kMenuVersion = 0;

// The item flags.
constexpr uint16_t kMenuGrayed = 0x0001;
constexpr uint16_t kMenuDisabled = 0x0002;  // the script's INACTIVE
constexpr uint16_t kMenuChecked = 0x0008;
constexpr uint16_t kMenuPopup = 0x0010;
constexpr uint16_t kMenuBarBreak = 0x0020;
constexpr uint16_t kMenuBreak = 0x0040;
constexpr uint16_t kMenuEnd = 0x0080;  // the last item of its level
constexpr uint16_t kMenuSeparator = 0x0800;
constexpr uint16_t kMenuHelp = 0x4000;

}  // namespace handheld::resources
