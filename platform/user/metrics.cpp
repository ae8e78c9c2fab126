// The system metrics that programs read: the screen's size.
#include "gdi/dc.h"
#include "handheld/user.h"

int GetSystemMetrics(int index) {
  switch (index) {
    case SM_CXSCREEN:
      return handheld::gdi::kScreenWidth;
    case SM_CYSCREEN:
      return handheld::gdi::kScreenHeight;
    default:
      return 0;
  }
}
