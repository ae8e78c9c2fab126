// The desktop window's own rules that need no window system: the zoom that fits the display,
// the keys the window keeps for itself, full screen, and where a saved screen goes. The
// handheld had no keyboard, so the program sees none of these keys.
#pragma once

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <string>
#include <string_view>

#include "device/desktop/layout.h"

namespace handheld::desktop {

// The largest zoom, at most `zoom`, whose window fits a usable area of that size; never less
// than 1 (the window's minimum size). An area not known (0 or less) keeps the zoom.
inline int FitZoom(int zoom, int usableWidth, int usableHeight) {
  if (usableWidth <= 0 || usableHeight <= 0) return zoom;
  while (zoom > 1 && (zoom * kScreenWidth > usableWidth || zoom * kScreenHeight > usableHeight)) --zoom;
  return zoom;
}

// The keys, as the window system's key codes are reduced to them.
enum class HostKey { Other, F11, F12, Q, M };

enum class KeyAction {
  None,  // not the window's: dropped, as every key is
  ToggleFullScreen,
  Close,  // the window's close request, as its close button
  ToggleSound,
  SaveScreen,
};

struct KeyBinding {
  HostKey key;
  bool ctrl;  // Ctrl held (either side); Shift and Alt must not be
  KeyAction action;
};

inline constexpr KeyBinding kKeyBindings[] = {
    {HostKey::F11, false, KeyAction::ToggleFullScreen},
    {HostKey::Q, true, KeyAction::Close},
    {HostKey::M, true, KeyAction::ToggleSound},
    {HostKey::F12, false, KeyAction::SaveScreen},
};

inline KeyAction KeyActionFor(HostKey key, bool ctrl, bool shift, bool alt) {
  if (shift || alt) return KeyAction::None;
  for (const KeyBinding& b : kKeyBindings)
    if (b.key == key && b.ctrl == ctrl) return b.action;
  return KeyAction::None;
}

// The folder for saved screens: $XDG_PICTURES_DIR; else the XDG_PICTURES_DIR line of the
// user's user-dirs.dirs ("$HOME/..." or an absolute path), as desktops keep it; else $HOME;
// else the current folder. Each argument is empty when it is not set.
inline std::string PicturesFolderFrom(std::string_view pictureDirVariable, std::string_view userDirsText,
                                      std::string_view home) {
  if (!pictureDirVariable.empty()) return std::string(pictureDirVariable);
  size_t at = 0;
  while (at < userDirsText.size()) {
    size_t end = userDirsText.find('\n', at);
    if (end == std::string_view::npos) end = userDirsText.size();
    std::string_view line = userDirsText.substr(at, end - at);
    at = end + 1;
    constexpr std::string_view kKey = "XDG_PICTURES_DIR=\"";
    if (line.substr(0, kKey.size()) != kKey || line.size() < kKey.size() + 1 || line.back() != '"') continue;
    std::string_view value = line.substr(kKey.size(), line.size() - kKey.size() - 1);
    if (value.substr(0, 6) == "$HOME/" && !home.empty()) return std::string(home) + std::string(value.substr(5));
    if (!value.empty() && value.front() == '/') return std::string(value);
  }
  return home.empty() ? std::string(".") : std::string(home);
}

// Full screen is the window manager's to grant, and an X server with none grants nothing
// (the window keeps its size). So the window counts as full screen only while its real size
// covers the display, whatever was asked for.
inline bool CoversDisplay(int windowWidth, int windowHeight, int displayWidth, int displayHeight) {
  return displayWidth > 0 && displayHeight > 0 && windowWidth >= displayWidth && windowHeight >= displayHeight;
}

enum class FullScreenStep {
  Enter,     // ask for full screen, keeping the window's size to come back to
  AskAgain,  // withdraw a request that was not granted, then ask again
  Leave,     // leave full screen and give the window its earlier size back
};

// What F11 does: leaves full screen where the window has it, and asks for it otherwise.
inline FullScreenStep FullScreenStepFor(bool asked, bool coversDisplay) {
  if (asked && coversDisplay) return FullScreenStep::Leave;
  return asked ? FullScreenStep::AskAgain : FullScreenStep::Enter;
}

// The output the device draws into: the window's surface, but never more of it than the
// window really has. A full-screen request that was not granted leaves SDL with a surface of
// the display's size behind a window of the old one; drawn for the surface, the screen would
// be cut to a strip of it. A real size not known (0) leaves the surface's.
inline void DrawnSize(int surfaceWidth, int surfaceHeight, int windowWidth, int windowHeight, int& width, int& height) {
  width = windowWidth > 0 ? std::min(surfaceWidth, windowWidth) : surfaceWidth;
  height = windowHeight > 0 ? std::min(surfaceHeight, windowHeight) : surfaceHeight;
}

// tessarine-YYYYMMDD-HHMMSS.png for a local time.
inline std::string ScreenFileName(const std::tm& local) {
  char name[48];
  std::snprintf(name, sizeof name, "tessarine-%04d%02d%02d-%02d%02d%02d.png", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, local.tm_sec);
  return name;
}

}  // namespace handheld::desktop
