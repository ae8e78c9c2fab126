/*
 * Provides a small windowed program that the shell tests run headlessly, with the resources it
 * loads and helpers that find things on the screen. RunTestProgram resets one shared TestProgram
 * and runs TestWinMain, which creates the main window and the menu bar and then pumps messages.
 * The window procedures record what they receive in that shared state, and tests read it from
 * script calls during the run or after it returns. Position helpers go through the shell's own
 * measuring and layout functions, so taps follow the bars when their metrics change.
 */
#include "program.h"

#include <cstring>

#include "shell/shellwin.h"

namespace shelltest {

namespace {

using handheld::ResourceEntry;

// Low byte first, as Windows resources store words: 40003 is 0x9C43 and is written as 0x43, 0x9C.
void Word(std::vector<uint8_t>& out, uint16_t value) {
  out.push_back(uint8_t(value & 0xFF));
  out.push_back(uint8_t(value >> 8));
}

// UTF-16 units followed by a zero word. The terminator is needed, since the next menu item starts
// straight after it.
void Text(std::vector<uint8_t>& out, const std::u16string& text) {
  for (char16_t c : text) Word(out, uint16_t(c));
  Word(out, 0);
}

// Menu 102 as the game's resource script has it, in the MENU resource layout.
std::vector<uint8_t> MenuBytes() {
  // kEnd marks the last item of its own level. Popup items carry no command id, so their text
  // follows the flags directly.
  constexpr uint16_t kPopup = 0x10, kEnd = 0x80;
  std::vector<uint8_t> out;
  Word(out, 0);
  Word(out, 0);
  Word(out, kPopup);
  Text(out, u"Game");
  Word(out, 0), Word(out, kExit), Text(out, u"Exit");
  Word(out, 0), Word(out, kNewGame), Text(out, u"New Game");
  Word(out, kEnd), Word(out, kViewOriginal), Text(out, u"View original");
  // 0x90: this popup is also the last top-level item. Its own entries still follow and end with a
  // kEnd of their own.
  Word(out, kPopup | kEnd);
  Text(out, u"Help");
  Word(out, 0), Word(out, kHelp), Text(out, u"Help");
  Word(out, kEnd), Word(out, kAbout), Text(out, u"About");
  return out;
}

// The menu-bar resource 102: the menu's id, two buttons, seven values each.
std::vector<uint8_t> MenuBarBytes() {
  const uint16_t values[] = {102, 2, 0xFFFE, 40003,  TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 40005,
                             0,   0, 0xFFFE, 0xE146, TBSTATE_ENABLED, TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE, 40008,
                             0,   1};
  std::vector<uint8_t> out;
  for (uint16_t v : values) Word(out, v);
  return out;
}

// A bar with one drop-down button and two plain ones: 2 leading words and 3 times 7 values make
// 23. The state of the kNo button is 0, without TBSTATE_ENABLED, so it starts disabled.
std::vector<uint8_t> PlainButtonsBarBytes() {
  const uint16_t values[] = {102,
                             3,
                             0xFFFE,
                             40003,
                             TBSTATE_ENABLED,
                             TBSTYLE_DROPDOWN | TBSTYLE_AUTOSIZE,
                             40005,
                             0,
                             0,
                             0xFFFE,
                             kGo,
                             TBSTATE_ENABLED,
                             TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE,
                             40006,
                             0,
                             0,
                             0xFFFE,
                             kNo,
                             0,
                             TBSTYLE_BUTTON | TBSTYLE_AUTOSIZE,
                             40007,
                             0,
                             0};
  std::vector<uint8_t> out;
  for (uint16_t v : values) Word(out, v);
  return out;
}

// No terminator and no length prefix; the length comes from the size in the resource entry, so
// "Game" is 8 bytes.
std::vector<uint8_t> StringBytes(const std::u16string& text) {
  std::vector<uint8_t> out;
  for (char16_t c : text) Word(out, uint16_t(c));
  return out;
}

TestProgram g_program;
// Passed through a global because TestWinMain has the fixed WinMain signature.
UINT g_toolBarId = 102;

LRESULT CALLBACK MainProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  TestProgram& p = g_program;
  switch (message) {
    case WM_COMMAND:
      // Recorded before anything acts on it. OpenInfoScreen is modal and returns only once the
      // dialog has closed, so recording afterwards would put this command behind those received
      // meanwhile, and onCommand also runs only after the dialog is gone.
      p.received.push_back({message, wParam, lParam});
      if (LOWORD(wParam) == kOpenInfoScreen) OpenInfoScreen();
      if (p.onCommand) p.onCommand(LOWORD(wParam));
      return 0;
    case WM_LBUTTONDOWN:
    case WM_MOUSEMOVE:
    case WM_LBUTTONUP:
      p.received.push_back({message, wParam, lParam});
      return 0;
    case WM_CLOSE:
      // The exit sequence in small: the main window goes, then the quit message.
      p.received.push_back({message, wParam, lParam});
      // Must come before the two checks below, which record whether the menu bar and an open popup
      // outlive the main window.
      DestroyWindow(window);
      p.barAliveAfterClose = IsWindow(p.menuBar) != FALSE;
      p.popupAliveAfterClose =
          handheld::shell::ActivePopupWindow() != nullptr && IsWindow(handheld::shell::ActivePopupWindow());
      PostQuitMessage(0);
      return 0;
    default:
      return DefWindowProcW(window, message, wParam, lParam);
  }
}

BOOL CALLBACK InfoScreenProc(HWND dialog, UINT message, WPARAM wParam, LPARAM) {
  TestProgram& p = g_program;
  switch (message) {
    case WM_INITDIALOG: {
      p.infoScreen = dialog;
      SetWindowTextW(dialog, p.infoTitle.c_str());
      SHINITDLGINFO info{SHIDIM_FLAGS, dialog, p.infoFlags};
      // The title is already set and the client area is not yet measured: this call applies
      // infoFlags, which may resize the dialog, so measuring earlier would give the template's
      // size.
      SHInitDialog(&info);
      RECT client{};
      GetClientRect(dialog, &client);
      POINT origin{0, 0};
      // GetClientRect always starts at (0, 0). Adding the client origin gives screen coordinates:
      // 240 by 268 at (0, 26) becomes {0, 26, 240, 294}.
      ClientToScreen(dialog, &origin);
      OffsetRect(&client, origin.x, origin.y);
      p.infoClientOnScreen = client;
      return TRUE;
    }
    case WM_COMMAND:
      if (LOWORD(wParam) == IDOK) {
        // Ends the modal loop, so DialogBoxIndirectParamW returns in OpenInfoScreen, where the
        // closing is counted.
        EndDialog(dialog, 0);
        return TRUE;
      }
      return FALSE;
    default:
      return FALSE;
  }
}

int WINAPI TestWinMain(HINSTANCE instance, HINSTANCE, LPWSTR, int) {
  TestProgram& p = g_program;
  p.instance = instance;
  WNDCLASSW wc{};
  wc.lpfnWndProc = MainProc;
  wc.hInstance = instance;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(LTGRAY_BRUSH));
  wc.lpszClassName = u"TestMainClass";
  RegisterClassW(&wc);
  // Fills the work area from y = 26 to 26 + 268 = 294, so the main window can claim the navigation
  // bar.
  p.main = CreateWindowExW(0, u"TestMainClass", u"Tessarine", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, instance,
                           nullptr);
  SHMENUBARINFO info{};
  info.cbSize = 32;
  info.hwndParent = p.main;
  info.nToolBarId = g_toolBarId;
  info.hInstRes = instance;
  p.menuBarMade = SHCreateMenuBar(&info);
  // Filled in by SHCreateMenuBar, so it can only be read after the call.
  p.menuBar = info.hwndMB;
  SHSipPreference(p.main, SIP_DOWN);
  SetForegroundWindow(p.main);
  MSG msg;
  // Ends at the quit message that MainProc posts on WM_CLOSE; its exit code becomes the program's
  // result.
  while (GetMessageW(&msg, nullptr, 0, 0)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return int(msg.wParam);
}

int TextWidth(const char16_t* text) { return handheld::shell::MeasureShellText(text, false); }

std::vector<RECT> ButtonRects(const std::vector<std::u16string>& labels) {
  std::vector<int> widths;
  for (const std::u16string& label : labels) widths.push_back(TextWidth(label.c_str()));
  return handheld::shell::LayoutMenuBarButtons(widths);
}

}  // namespace

// The entries hold raw pointers into the byte vectors, so vectors, entries and table are all
// static: built on the first call and left unchanged for later runs.
const handheld::ResourceTable& TestResources() {
  static const std::vector<uint8_t> menu = MenuBytes();
  static const std::vector<uint8_t> bar = MenuBarBytes();
  static const std::vector<uint8_t> game = StringBytes(u"Game");
  static const std::vector<uint8_t> help = StringBytes(u"Help");
  static const std::vector<uint8_t> plainBar = PlainButtonsBarBytes();
  static const std::vector<uint8_t> go = StringBytes(u"Go");
  static const std::vector<uint8_t> no = StringBytes(u"No");
  // The second value is the standard resource type (4 menu, 6 string, 10 raw data). The menu and
  // its bar can share id 102 because their types differ.
  static const ResourceEntry entries[] = {
      {nullptr, 4, nullptr, 102, menu.data(), uint32_t(menu.size())},
      {nullptr, 10, nullptr, 102, bar.data(), uint32_t(bar.size())},
      {nullptr, 6, nullptr, 40005, game.data(), uint32_t(game.size())},
      {nullptr, 6, nullptr, 40008, help.data(), uint32_t(help.size())},
      {nullptr, 10, nullptr, 103, plainBar.data(), uint32_t(plainBar.size())},
      {nullptr, 6, nullptr, 40006, go.data(), uint32_t(go.size())},
      {nullptr, 6, nullptr, 40007, no.data(), uint32_t(no.size())},
  };
  static const handheld::ResourceTable table{entries, std::size(entries)};
  return table;
}

// Leaves out kOpenInfoScreen, which tests post themselves to open the dialog, so the list holds
// only other commands, in order of arrival.
std::vector<UINT> TestProgram::Commands() const {
  std::vector<UINT> commands;
  for (const Received& r : received)
    if (r.message == WM_COMMAND && LOWORD(r.wParam) != kOpenInfoScreen) commands.push_back(LOWORD(r.wParam));
  return commands;
}

// Each comparison adds 1 or 0, so downs, moves and ups are all counted.
int TestProgram::StylusMessages() const {
  int n = 0;
  for (const Received& r : received)
    n += r.message == WM_LBUTTONDOWN || r.message == WM_MOUSEMOVE || r.message == WM_LBUTTONUP;
  return n;
}

TestProgram& Program() { return g_program; }

// Everything in the shared state is replaced here, including settings such as infoFlags and
// onCommand, so a test has to set those from the script. The results stay readable until the next
// run.
int RunTestProgram(const handheld::HeadlessScript& script, UINT toolBarId) {
  g_program = TestProgram();
  g_toolBarId = toolBarId;
  handheld::HeadlessOptions options;
  options.modulePath = u"\\Shell Test\\shelltest.exe";
  return handheld::RunHeadless(TestWinMain, TestResources(), options, script.Actions());
}

void OpenInfoScreen() {
  // The zeros after the header serve as the empty menu, class and title fields of the template,
  // and the header's zero item count means no controls.
  std::vector<uint8_t> block(1024, 0);
  DLGTEMPLATE header{};
  header.style = WS_POPUP | WS_BORDER;
  header.x = header.y = header.cx = header.cy = 50;
  std::memcpy(block.data(), &header, sizeof header);
  DialogBoxIndirectParamW(g_program.instance, reinterpret_cast<LPCDLGTEMPLATEW>(block.data()), g_program.main,
                          InfoScreenProc, 0);
  // Reached however the dialog ended, by OK or by shutdown. The handle is stale by now, so it is
  // cleared.
  g_program.infoScreen = nullptr;
  ++g_program.infoScreensClosed;
}

// The labels must be those of the running bar, in order, since each button's position depends on
// the widths before it. Only y is shifted, because the bar starts at the screen's left edge.
RECT MenuButtonOnScreen(int index, const std::vector<std::u16string>& labels) {
  RECT r = ButtonRects(labels)[size_t(index)];
  OffsetRect(&r, 0, handheld::shell::kMenuBarTop);
  return r;
}

POINT MenuButtonCentre(int index, const std::vector<std::u16string>& labels) {
  RECT r = MenuButtonOnScreen(index, labels);
  return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2};
}

// Lays the popup out again from these texts, which must match the entries in MenuBytes. Index 0 is
// the Game menu; any other value is taken as Help.
POINT PopupEntryCentre(int index, int entry) {
  using namespace handheld::shell;
  std::vector<PopupEntryView> views;
  std::vector<int> widths;
  const std::vector<std::u16string> texts = index == 0
                                                ? std::vector<std::u16string>{u"Exit", u"New Game", u"View original"}
                                                : std::vector<std::u16string>{u"Help", u"About"};
  for (const std::u16string& t : texts) {
    views.push_back({t, false, true});
    widths.push_back(TextWidth(t.c_str()));
  }
  PopupLayout layout = LayoutPopup(views, widths, MenuButtonOnScreen(index).left);
  const RECT& e = layout.entries[size_t(entry)];
  // Entry rectangles are relative to the popup, so its screen position is added.
  return POINT{layout.screenRect.left + (e.left + e.right) / 2, layout.screenRect.top + (e.top + e.bottom) / 2};
}

// Checks the bar in two independent ways: the wanted view is drawn into a bitmap and compared with
// the screen pixel by pixel, and the text and OK state are read from the shell. A result can thus
// show the right state with the wrong picture, or the reverse. Call it from the script, while the
// program's screen is up.
NavBarSeen SeeNavBar(const handheld::shell::NavBarView& want) {
  using namespace handheld::shell;
  NavBarSeen seen;
  std::vector<COLORREF> screen;
  // Stored row by row, so pixel (x, y) is found at y * kNavBarWidth + x below.
  for (int y = 0; y < kNavBarHeight; ++y)
    for (int x = 0; x < kNavBarWidth; ++x) screen.push_back(handheld::ScreenPixel(x, y));
  HDC dc = CreateCompatibleDC(nullptr);
  HBITMAP bitmap = CreateCompatibleBitmap(dc, kNavBarWidth, kNavBarHeight);
  HGDIOBJ old = SelectObject(dc, bitmap);
  DrawNavBar(dc, want, false);
  seen.screenShowsIt = true;
  for (int y = 0; y < kNavBarHeight && seen.screenShowsIt; ++y)
    for (int x = 0; x < kNavBarWidth && seen.screenShowsIt; ++x)
      seen.screenShowsIt = GetPixel(dc, x, y) == screen[size_t(y * kNavBarWidth + x)];
  // The bitmap has to be out of the device context before it can be deleted.
  SelectObject(dc, old);
  DeleteObject(bitmap);
  DeleteDC(dc);
  const NavBarView view = CurrentNavBarView();
  seen.text = view.text;
  seen.okButton = view.okButton;
  return seen;
}

// Works per UTF-16 unit, so a character outside the basic plane gives two question marks.
std::string Narrow(const std::u16string& text) {
  std::string out;
  for (char16_t c : text) out.push_back(c < 0x80 ? char(c) : '?');
  return out;
}

// For example "Help" +ok (on screen), with the quotes included.
std::string Describe(const NavBarSeen& seen) {
  // Appended, not joined with +: GCC 12 at -O3 warns falsely (-Wrestrict) on a literal
  // joined to a string.
  std::string text(1, '"');
  text.append(Narrow(seen.text)).append(1, '"');
  if (seen.okButton) text.append(" +ok");
  text.append(seen.screenShowsIt ? " (on screen)" : " (screen differs)");
  return text;
}

}  // namespace shelltest
