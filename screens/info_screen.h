// The information screens: Help, About and Original, one modal dialog painted from its
// window text.
#pragma once

#include <cstdint>

#include "app/look.h"
#include "handheld/handheld.h"

// What ShowInfoScreen hands to the dialog as its creation parameter. The handheld's block
// is eight 32-bit fields; here the title and the instance are pointer-sized, in the same
// order. Only the title is ever read back.
struct InfoScreenParams {
  LPCWSTR title;
  int32_t zero1;
  int32_t zero2;
  int32_t zero3;
  HINSTANCE instance;
  int32_t first;
  int32_t second;
  int32_t helpFlag;  // 1 when the title is "Help"
};

// The in-memory template: a zero-filled block holding one header and nothing else.
constexpr size_t kInfoTemplateBytes = 1024;
constexpr DWORD kInfoTemplateStyle = WS_POPUP | WS_BORDER;
constexpr short kInfoTemplateUnits = 50;  // x, y, cx and cy alike
// Fills a zero-filled block of kInfoTemplateBytes with the header. The selection dialog
// opens from the same template.
void WriteInfoScreenTemplate(void* block);

// The screens' resources and colours.
constexpr WORD kAboutTitleBitmap = 117;
constexpr WORD kAboutVersionBitmap = 114;
constexpr WORD kAboutRightsBitmap = 118;
constexpr WORD kAboutMakerBitmap = 115;
constexpr WORD kAboutCreditBitmap = 116;
constexpr WORD kLogoBitmap = 111;
constexpr UINT kHelpTextString = 40009;
constexpr int kHelpTextLength = 400;
// The maker's web address, drawn whole on the About screen.
extern const WCHAR kMakerWebAddress[];
constexpr int kMakerWebAddressLength = 20;

// Which screen a window text names. The text is read back into 20 characters, so a longer
// title is cut to 19 and names none.
constexpr int kInfoTitleLength = 20;
enum class InfoScreenKind { None, Help, About, Original };
InfoScreenKind InfoScreenKindOf(LPCWSTR windowText);

// Opens the screen with the given title modally and returns when it is closed, or at once
// when a screen with that title is already open (which is then brought to the front).
void ShowInfoScreen(HINSTANCE instance, LPCWSTR title, int first, int second);

BOOL CALLBACK InfoScreenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);
