// What of each window can be seen, and what a change of the layout uncovers. The handheld
// has no compositor: a window that is uncovered is painted again, and the frames and the
// desktop are drawn straight into the screen.
#include <algorithm>
#include <new>

#include "gdi/dc.h"
#include "user/wm.h"

namespace handheld::user {
namespace {

// Works out visible regions by subtracting whatever lies in front, relying on window lists that
// run from front to back. A LayoutChange brackets an edit of the tree: its constructor records
// where each window is and what shows of it, and its destructor compares that with the new state,
// filling frames and desktop at once and leaving client areas in the windows' update regions.
// Nested changes are counted in State().layoutDepth, so only the outermost pair does this work.
constexpr uint32_t kFrameColour = RGB(0, 0, 0);
constexpr uint32_t kDesktopColour = RGB(255, 255, 255);

RECT Offset(RECT r, int dx, int dy) { return RECT{r.left + dx, r.top + dy, r.right + dx, r.bottom + dy}; }

// Right and bottom edges are outside, so a point on the seam of two adjacent windows hits just
// one: 0 to 10 holds x = 9 but not 10.
bool Contains(const RECT& r, int x, int y) { return x >= r.left && x < r.right && y >= r.top && y < r.bottom; }

struct Snapshot {
  HWND hwnd;
  RECT screenRect;
  Region visible;
};
std::vector<Snapshot> g_before;
Region g_desktopBefore;

Region DesktopRegion() {
  Region desk(RECT{0, 0, gdi::kScreenWidth, gdi::kScreenHeight});
  for (HWND t : State().topLevels) {
    Window* w = FromHandle(t, false);
    if (w && (w->style & WS_VISIBLE)) desk.Subtract(ScreenWindowRect(w));
  }
  return desk;
}

void FillScreen(const Region& region, uint32_t colour) {
  if (region.Empty()) return;
  Surface& screen = gdi::Screen();
  for (const RECT& r : region.Rects()) SurfaceFill(screen, r, colour, nullptr);
  gdi::NoteScreenChanged(region.Bounds());
}

// The handle must be live, since the lookup is not checked. A point on the frame belongs to the
// window itself; otherwise the frontmost visible child under it is searched in turn.
HWND HitChild(HWND hwnd, int x, int y) {
  Window* w = FromHandle(hwnd, false);
  if (!Contains(ScreenClientRect(w), x, y)) return hwnd;
  for (HWND c : w->children) {
    Window* cw = FromHandle(c, false);
    if (cw && (cw->style & WS_VISIBLE) && Contains(ScreenWindowRect(cw), x, y)) return HitChild(c, x, y);
  }
  return hwnd;
}

}  // namespace

int FrameWidth(const Window* w) { return (w->style & (WS_BORDER | WS_DLGFRAME)) ? 1 : 0; }

// The lower bound keeps tiny windows from getting an inverted rectangle: with a frame, width 100
// gives 1 to 99, but width 1 gives 1 to 1, which is empty.
RECT ClientInWindow(const Window* w) {
  int f = FrameWidth(w);
  int width = w->rect.right - w->rect.left;
  int height = w->rect.bottom - w->rect.top;
  RECT c{f, f, std::max(f, width - f), std::max(f, height - f)};
  return c;
}

// Recurses with ScreenClientRect up the parents, because a child's rect is relative to its
// parent's client area. With a framed top-level parent at (10,20), a child at (5,5) lands at
// (16,26).
RECT ScreenWindowRect(const Window* w) {
  RECT r = w->rect;
  if (w->parent) {
    if (Window* p = FromHandle(w->parent, false)) {
      RECT pc = ScreenClientRect(p);
      r = Offset(r, pc.left, pc.top);
    }
  }
  return r;
}

RECT ScreenClientRect(const Window* w) {
  RECT r = ScreenWindowRect(w);
  RECT c = ClientInWindow(w);
  return Offset(c, r.left, r.top);
}

// A parent handle that is no longer live ends the loop and counts as not shown.
bool IsShownChain(const Window* w) {
  while (w) {
    if (!(w->style & WS_VISIBLE) || w->destroying) return false;
    if (!w->parent) return true;
    w = FromHandle(w->parent, false);
  }
  return false;
}

bool IsEnabledChain(const Window* w) {
  while (w) {
    if (w->style & WS_DISABLED) return false;
    if (!w->parent) return true;
    w = FromHandle(w->parent, false);
  }
  return false;
}

Region VisibleWindowRegion(const Window* w) {
  if (!IsShownChain(w)) return Region();
  Region region(RectIntersection(ScreenWindowRect(w), RECT{0, 0, gdi::kScreenWidth, gdi::kScreenHeight}));
  for (const Window* cur = w; cur && !region.Empty();) {
    const std::vector<HWND>& list = SiblingList(cur);
    for (HWND s : list) {
      // Siblings listed after this one lie behind it and cover nothing. Each ancestor's front
      // siblings are subtracted the same way as the walk climbs.
      if (s == cur->handle) break;
      Window* sw = FromHandle(s, false);
      if (sw && (sw->style & WS_VISIBLE)) region.Subtract(ScreenWindowRect(sw));
    }
    if (!cur->parent) break;
    const Window* parent = FromHandle(cur->parent, false);
    if (!parent) break;
    region.Intersect(ScreenClientRect(parent));
    cur = parent;
  }
  for (HWND c : w->children) {
    Window* cw = FromHandle(c, false);
    if (cw && (cw->style & WS_VISIBLE)) region.Subtract(ScreenWindowRect(cw));
  }
  return region;
}

Region VisibleClientRegion(const Window* w) {
  Region region = VisibleWindowRegion(w);
  region.Intersect(ScreenClientRect(w));
  return region;
}

// Without the memory to tell what a change uncovered, everything is painted again: at once
// when it can be, else at the next message (see RepaintScreenIfLost).
namespace {

// Stays set until a full repaint finishes, so one that runs out of memory halfway is tried again.
bool g_snapshotLost = false;

void RepaintScreen() {
  for (HWND hwnd : AllWindows()) {
    Window* w = FromHandle(hwnd, false);
    if (!w || !IsShownChain(w)) continue;
    if (FrameWidth(w) > 0) {
      Region frame = VisibleWindowRegion(w);
      frame.Subtract(ScreenClientRect(w));
      FillScreen(frame, kFrameColour);
    }
    AddUpdate(w, nullptr, true);
  }
  FillDesktop();
}

void WorkOutExposed(std::vector<Snapshot>& before);

}  // namespace

LayoutChange::LayoutChange() {
  if (State().layoutDepth++ > 0) return;
  try {
    g_before.clear();
    for (HWND hwnd : AllWindows()) {
      Window* w = FromHandle(hwnd, false);
      g_before.push_back({hwnd, ScreenWindowRect(w), VisibleWindowRegion(w)});
    }
    g_desktopBefore = DesktopRegion();
  } catch (const std::bad_alloc&) {
    g_before.clear();
    g_snapshotLost = true;
  }
}

LayoutChange::~LayoutChange() {
  if (--State().layoutDepth > 0) return;
  std::vector<Snapshot> before = std::move(g_before);
  g_before.clear();
  try {
    if (g_snapshotLost) {
      RepaintScreen();
      g_snapshotLost = false;
    } else {
      WorkOutExposed(before);
    }
  } catch (const std::bad_alloc&) {
    g_snapshotLost = true;
  }
}

void RepaintScreenIfLost() {
  if (!g_snapshotLost || State().layoutDepth > 0) return;
  try {
    RepaintScreen();
    g_snapshotLost = false;
  } catch (const std::bad_alloc&) {
  }
}

namespace {

void WorkOutExposed(std::vector<Snapshot>& before) {
  for (HWND hwnd : AllWindows()) {
    Window* w = FromHandle(hwnd, false);
    if (!w) continue;
    Region exposed = VisibleWindowRegion(w);
    if (exposed.Empty()) continue;
    RECT screenRect = ScreenWindowRect(w);
    auto old = std::find_if(before.begin(), before.end(), [&](const Snapshot& s) { return s.hwnd == hwnd; });
    // An unmoved window keeps its pixels and needs only what was hidden before: if a sibling over
    // 60 to 100 goes, just that strip is exposed. A new, moved or resized window is exposed
    // wherever it is visible.
    if (old != before.end() && old->screenRect.left == screenRect.left && old->screenRect.top == screenRect.top &&
        old->screenRect.right == screenRect.right && old->screenRect.bottom == screenRect.bottom)
      exposed.Subtract(old->visible);
    if (exposed.Empty()) continue;
    RECT client = ScreenClientRect(w);
    if (FrameWidth(w) > 0) {
      Region frame = exposed;
      frame.Subtract(client);
      FillScreen(frame, kFrameColour);
    }
    exposed.Intersect(client);
    if (exposed.Empty()) continue;
    // Update regions are kept in client coordinates: with the client's left edge at 11, screen x =
    // 60 becomes 49.
    exposed.Offset(-client.left, -client.top);
    w->update.Add(exposed);
    w->erase = true;
  }
  Region desktop = DesktopRegion();
  Region uncovered = desktop;
  uncovered.Subtract(g_desktopBefore);
  FillScreen(uncovered, kDesktopColour);
}

}  // namespace

void FillDesktop() { FillScreen(DesktopRegion(), kDesktopColour); }

// Takes rect in client coordinates, null meaning the whole client area. Covered parts are dropped
// here, since WorkOutExposed adds them once they are uncovered. If nothing remains, the erase flag
// is left alone too; a false erase never clears an earlier request.
void AddUpdate(Window* w, const RECT* rect, bool erase) {
  RECT c = ClientInWindow(w);
  RECT client{0, 0, c.right - c.left, c.bottom - c.top};
  RECT r = rect ? RectIntersection(*rect, client) : client;
  if (RectEmpty(r)) return;
  Region region(r);
  RECT screenClient = ScreenClientRect(w);
  Region visible = VisibleClientRegion(w);
  visible.Offset(-screenClient.left, -screenClient.top);
  region.Intersect(visible);
  if (region.Empty()) return;
  w->update.Add(region);
  if (erase) w->erase = true;
}

bool HasUpdate(const Window* w) { return !w->update.Empty(); }

// Disabled windows are hit like others; null means that no visible top-level window lies under the
// point.
HWND HitTest(int x, int y) {
  for (HWND t : State().topLevels) {
    Window* w = FromHandle(t, false);
    if (w && (w->style & WS_VISIBLE) && !w->destroying && Contains(ScreenWindowRect(w), x, y)) return HitChild(t, x, y);
  }
  return nullptr;
}

}  // namespace handheld::user

HWND WindowFromPoint(POINT point) { return handheld::user::HitTest(point.x, point.y); }
