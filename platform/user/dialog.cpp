// Modal dialogs from in-memory templates, the platform's dialog class "Dialog" and the
// default dialog procedure.
#include <algorithm>
#include <cstring>

#include "handheld/gdi.h"
#include "handheld/runtime.h"
#include "runtime/nomemory.h"
#include "user/wm.h"

namespace handheld::user {
namespace {

constexpr char16_t kDialogClass[] = u"Dialog";
static_assert(sizeof(DLGTEMPLATE) == 18, "the template header is packed as the handheld stores it");

// Dialog units to pixels with the default font's base units (6 x 13 pixels on the
// handheld): x and widths in quarters of the base width, y and heights in eighths of the
// base height. SHInitDialog sizes the game's dialogs anyway.
constexpr int kBaseUnitX = 6;
constexpr int kBaseUnitY = 13;
int UnitsToPixelsX(int units) { return units * kBaseUnitX / 4; }
int UnitsToPixelsY(int units) { return units * kBaseUnitY / 8; }

// The longest string a template may hold here; the handheld's are short.
constexpr size_t kMaxTemplateString = 256;

struct ParsedTemplate {
  DLGTEMPLATE header{};
  std::u16string className;  // empty: the platform's dialog class
  WORD classAtom = 0;
  std::u16string title;
};

class TemplateReader {
 public:
  explicit TemplateReader(const uint8_t* p) : p_(p) {}
  WORD Word() {
    WORD w;
    std::memcpy(&w, p_ + offset_, sizeof w);
    offset_ += sizeof w;
    return w;
  }
  // A name field: 0 for none, 0xFFFF and an ordinal, or a string up to its terminator.
  void Name(std::u16string& text, WORD& ordinal) {
    WORD first = Word();
    ordinal = 0;
    if (first == 0) return;
    if (first == 0xFFFF) {
      ordinal = Word();
      return;
    }
    text.push_back(char16_t(first));
    for (WORD c; (c = Word()) != 0;)
      if (text.size() < kMaxTemplateString) text.push_back(char16_t(c));
  }
  void Skip(size_t bytes) { offset_ += bytes; }

 private:
  const uint8_t* p_;
  size_t offset_ = 0;
};

// The header (18 bytes), then the menu, the class and the title, each a name field, then
// with DS_SETFONT a point size and a face name. Items follow; the handheld's programs here
// build templates without any, and items are not made.
ParsedTemplate ReadTemplate(LPCDLGTEMPLATEW tmpl) {
  ParsedTemplate t;
  auto* bytes = reinterpret_cast<const uint8_t*>(tmpl);
  std::memcpy(&t.header, bytes, sizeof t.header);
  TemplateReader reader(bytes);
  reader.Skip(sizeof(DLGTEMPLATE));
  std::u16string menu;
  WORD menuOrdinal, titleOrdinal;
  reader.Name(menu, menuOrdinal);
  reader.Name(t.className, t.classAtom);
  reader.Name(t.title, titleOrdinal);
  return t;
}

void EnsureDialogClass() {
  if (FindClass(kDialogClass)) return;
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefDlgProcW;
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
  wc.lpszClassName = kDialogClass;
  RegisterSystemClass(wc);
}

// Pulls and dispatches messages until the dialog ends. False when a quit message ended
// the loop; it is posted again for the loop outside (a shutdown ends every loop anyway).
bool RunModalLoop(HWND dialog) {
  for (;;) {
    Window* w = FromHandle(dialog, false);
    if (!w || w->dialog->ended) return true;
    MSG msg;
    NextMessage(msg, nullptr, 0, 0, true, true);
    if (msg.message == WM_QUIT) {
      if (!ShuttingDown()) PostQuitMessage(int(msg.wParam));
      return false;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

LRESULT DefaultDialogHandling(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CLOSE:
      // A close request is the cancel command; the dialog procedure decides what it does.
      SendMessageW(dialog, WM_COMMAND, IDCANCEL, 0);
      return 0;
    case WM_INITDIALOG:
      return TRUE;
    default:
      return DefWindowProcW(dialog, message, wParam, lParam);
  }
}

}  // namespace

void EnsurePlatformClasses() { EnsureDialogClass(); }

}  // namespace handheld::user

using namespace handheld::user;

LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam) try {
  Window* w = FromHandle(dialog);
  if (!w) return 0;
  if (!w->dialog) return DefWindowProcW(dialog, message, wParam, lParam);
  if (DLGPROC proc = w->dialog->proc) {
    std::shared_ptr<Window> keep = SharedFromHandle(dialog);
    BOOL handled = handheld::ThroughDoor("a dialog procedure", [&] { return proc(dialog, message, wParam, lParam); });
    if (handled) {
      // A handled message's result is DWL_MSGRESULT, except WM_INITDIALOG's.
      if (message == WM_INITDIALOG) return handled;
      return keep->dialog->msgResult;
    }
    if (!FromHandle(dialog, false)) return 0;
  }
  return DefaultDialogHandling(dialog, message, wParam, lParam);
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(LRESULT(0));
}

INT_PTR DialogBoxIndirectParamW(HINSTANCE instance, LPCDLGTEMPLATEW dialogTemplate, HWND owner, DLGPROC proc,
                                LPARAM initParam) try {
  if (dialogTemplate == nullptr) {
    SetLastError(ERROR_INVALID_PARAMETER);
    return -1;
  }
  if (owner && !FromHandle(owner)) return -1;
  EnsureDialogClass();
  ParsedTemplate t = ReadTemplate(dialogTemplate);
  const DLGTEMPLATE& h = t.header;
  HWND ownerTop = owner ? TopLevelOf(owner) : nullptr;

  int x = UnitsToPixelsX(h.x), y = UnitsToPixelsY(h.y);
  if (ownerTop && !(h.style & DS_ABSALIGN)) {
    POINT origin{0, 0};
    ClientToScreen(ownerTop, &origin);
    x += origin.x;
    y += origin.y;
  }
  LPCWSTR className = kDialogClass;
  if (t.classAtom) className = MAKEINTRESOURCE(t.classAtom);
  if (!t.className.empty()) className = t.className.c_str();

  auto state = std::make_unique<DialogState>();
  state->proc = proc;
  state->initParam = initParam;
  state->modal = true;
  DWORD style = h.style & ~(WS_VISIBLE | WS_CHILD);
  HWND dialog = CreateWindowInternal(h.dwExtendedStyle, className, t.title.c_str(), style, x, y, UnitsToPixelsX(h.cx),
                                     UnitsToPixelsY(h.cy), nullptr, ownerTop, nullptr, instance,
                                     reinterpret_cast<LPVOID>(initParam), std::move(state));
  if (!dialog) return -1;
  std::shared_ptr<Window> keep = SharedFromHandle(dialog);

  bool disabledOwner = false;
  if (ownerTop && IsWindowEnabled(ownerTop)) {
    EnableWindow(ownerTop, FALSE);
    disabledOwner = true;
  }
  SendMessageW(dialog, WM_INITDIALOG, 0, initParam);
  bool quit = false;
  if (IsWindow(dialog) && !keep->dialog->ended) {
    ShowWindow(dialog, SW_SHOW);
    SetForegroundWindow(dialog);
    quit = !RunModalLoop(dialog);
  }
  // The owner comes back before the dialog goes, so that it takes the foreground.
  if (disabledOwner && IsWindow(ownerTop)) EnableWindow(ownerTop, TRUE);
  bool ended = keep->dialog->ended;
  if (IsWindow(dialog)) DestroyWindow(dialog);
  if (ended) return keep->dialog->result;
  return quit ? 0 : -1;
} catch (const std::bad_alloc&) {
  return handheld::OutOfMemory(INT_PTR(-1));
}

BOOL EndDialog(HWND dialog, INT_PTR result) {
  Window* w = FromHandle(dialog);
  if (!w || !w->dialog) return FALSE;
  w->dialog->ended = true;
  w->dialog->result = result;
  return TRUE;
}
