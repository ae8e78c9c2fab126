// The keys the desktop window keeps for itself (see window_rules.h): full screen, the close
// request, the sound and saving the screen.
#include <SDL.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "device/desktop/desktop_device.h"
#include "device/desktop/window_rules.h"
#include "handheld/headless.h"

namespace handheld::desktop {
namespace {

// Key codes follow the character the keyboard layout gives, not the key's place, so Ctrl+Q stays
// on the key that types q. Other matches no binding, which makes KeyActionFor answer None.
HostKey HostKeyOf(SDL_Keycode sym) {
  switch (sym) {
    case SDLK_F11:
      return HostKey::F11;
    case SDLK_F12:
      return HostKey::F12;
    case SDLK_q:
      return HostKey::Q;
    case SDLK_m:
      return HostKey::M;
    default:
      return HostKey::Other;
  }
}

// An unset variable and an empty one both come back as "". The null check is needed because a
// std::string must not be built from a null pointer.
std::string Variable(const char* name) {
  const char* value = std::getenv(name);
  return value != nullptr ? value : "";
}

std::string PicturesFolder() {
  const std::string home = Variable("HOME");
  std::string config = Variable("XDG_CONFIG_HOME");
  // The default place for the config folder. With neither variable set, no file is read and
  // userDirs stays empty, as it does when the file cannot be opened.
  if (config.empty() && !home.empty()) config = home + "/.config";
  std::string userDirs;
  if (!config.empty()) {
    std::ifstream in(config + "/user-dirs.dirs");
    std::ostringstream text;
    text << in.rdbuf();
    userDirs = text.str();
  }
  std::string folder = PicturesFolderFrom(Variable("XDG_PICTURES_DIR"), userDirs, home);
  std::error_code error;
  // The error_code form makes a failed check count as "not a directory" instead of throwing.
  // Without a home the folder is kept as it is.
  if (!std::filesystem::is_directory(folder, error) && !home.empty()) folder = home;  // named, but not made
  return folder;
}

}  // namespace

void DesktopDevice::ToggleFullScreen() {
  int width = 0, height = 0;
  RealWindowSize(width, height);
  SDL_Rect display{0, 0, 0, 0};
  if (SDL_GetDisplayBounds(std::max(0, SDL_GetWindowDisplayIndex(window_)), &display) != 0)
    display = SDL_Rect{0, 0, 0, 0};
  const bool asked = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN) != 0;
  switch (FullScreenStepFor(asked, CoversDisplay(width, height, display.w, display.h))) {
    case FullScreenStep::Leave:
      SDL_SetWindowFullscreen(window_, 0);
      // Window managers put the earlier size back themselves, most of them; SDL and a
      // display without one may not.
      if (windowedWidth_ > 0 && windowedHeight_ > 0) SDL_SetWindowSize(window_, windowedWidth_, windowedHeight_);
      break;
    case FullScreenStep::AskAgain:
      // SDL counts the request as granted: withdrawn first, it can be made again.
      SDL_SetWindowFullscreen(window_, 0);
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      break;
    case FullScreenStep::Enter:
      windowedWidth_ = width;
      windowedHeight_ = height;
      SDL_SetWindowFullscreen(window_, SDL_WINDOW_FULLSCREEN_DESKTOP);
      break;
  }
  // Granted or not, SDL makes a new surface: all of the window is drawn again.
  dirty_ = true;
  redrawAll_ = true;
}

bool DesktopDevice::HandleKey(const SDL_KeyboardEvent& key, DeviceEvent& out) {
  // Ctrl and Shift as they were held when the key went down, where the X server said so.
  // SDL's own account of them is read again from the keyboard whenever the window gains the
  // pointer or the focus, as the keyboard is by the time SDL gets to that event: a chord that
  // SDL takes late (the program was busy) would have lost its Ctrl, the key its action.
  const KeyPressModifiers pressed = keyPressModifiers_;
  keyPressModifiers_ = KeyPressModifiers{};
  if (key.repeat != 0) return false;
  const Uint16 mod = key.keysym.mod;
  const bool ctrl = pressed.known ? pressed.ctrl : (mod & KMOD_CTRL) != 0;
  const bool shift = pressed.known ? pressed.shift : (mod & KMOD_SHIFT) != 0;
  const KeyAction action = KeyActionFor(HostKeyOf(key.keysym.sym), ctrl, shift, (mod & (KMOD_ALT | KMOD_GUI)) != 0);
  switch (action) {
    case KeyAction::None:
      return false;
    case KeyAction::Close:
      out.kind = DeviceEventKind::Close;
      return true;
    case KeyAction::ToggleFullScreen:
      ToggleFullScreen();
      return false;
    case KeyAction::ToggleSound:
      soundOff_ = !soundOff_;
      if (soundOff_) {
        StopSound();  // and the device closes at the next wait
      } else if (AudioReady() && audio_ == 0) {
        // The sound device opens now, on this thread, to tell whether there is one; it
        // closes again when idle.
        OpenAudio();
        audioState_ = audio_ != 0 ? AudioState::Open : AudioState::Failed;
        audioActiveMs_ = audioFailedMs_ = TickCountMs();
      }
      std::fputs(soundOff_                           ? "tessarine: sound off\n"
                 : audioState_ == AudioState::Failed ? "tessarine: sound on, but no sound device\n"
                                                     : "tessarine: sound on\n",
                 stderr);
      return false;
    case KeyAction::SaveScreen: {
      const std::time_t now = std::time(nullptr);
      std::tm local{};
      localtime_r(&now, &local);
      // A second shot in the same second gets a name of its own; none replaces a file.
      const std::string path = PicturesFolder() + "/" + ScreenFileName(local);
      std::string written;
      if (WriteNewScreenPng(path, written))
        std::fprintf(stderr, "tessarine: saved the screen as %s\n", written.c_str());
      else
        std::fprintf(stderr, "tessarine: cannot save the screen as %s\n", path.c_str());
      return false;
    }
  }
  return false;
}

}  // namespace handheld::desktop
