// Objects used past their time: a window's DC after the window went, a window that
// destroys itself while it is being made, painted or destroyed, GDI objects deleted while
// a DC still holds them. Each case must leave the platform's objects as they were.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "app/app.h"
#include "app/resources.h"
#include "controls/treeitems.h"
#include "controls/treeview.h"
#include "device/headless/headless_device.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"

namespace {

using handheld::testing::CountObjects;
using handheld::testing::Describe;

// What the test window's procedure does to itself, chosen by the case.
enum class SelfHarm { None, RefuseInCreate, DestroyInCreate, DestroyInPaint, DestroyInDestroy };
// The procedure gets no other word of the case that runs, so a case sets this before it calls
// Make. SetUp clears it once for a whole test, not between the cases of the table: a mode stays
// set for the cases after it. The first case relies on None.
SelfHarm g_harm = SelfHarm::None;
// Written only in the DestroyInPaint branch, so it also shows that WM_PAINT arrived at all.
bool g_paintEnded = false;

// Messages for which no harm is chosen fall through to DefWindowProcW, so with None the class
// serves as an ordinary window.
LRESULT CALLBACK HarmProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_CREATE:
      if (g_harm == SelfHarm::RefuseInCreate) return -1;
      // The creation is still answered with 0, that is, accepted. CreateWindowExW has to notice by
      // itself that the window is gone and return null.
      if (g_harm == SelfHarm::DestroyInCreate) DestroyWindow(window);
      return 0;
    case WM_PAINT:
      if (g_harm == SelfHarm::DestroyInPaint) {
        PAINTSTRUCT paint;
        HDC dc = BeginPaint(window, &paint);
        // The window goes between BeginPaint and EndPaint, so the fill below draws through a DC
        // without a window, and EndPaint gets the handle of a dead window. It must take the DC
        // back all the same, or the object counts of the case would differ.
        DestroyWindow(window);
        RECT r{0, 0, 10, 10};
        FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        g_paintEnded = EndPaint(window, &paint) != FALSE;
        return 0;
      }
      break;
    case WM_DESTROY:
      // This runs while the outer DestroyWindow is still sending WM_DESTROY. If the nested call
      // sent the message again, the procedure would call itself without end.
      if (g_harm == SelfHarm::DestroyInDestroy) DestroyWindow(window);
      return 0;
    default:
      break;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

class Lifetime : public ::testing::Test {
 protected:
  // The device is set before the window system is reset, and TearDown goes the other way round: it
  // resets while the device is still there, then drops the pointer before device_ is destroyed.
  void SetUp() override {
    handheld::SetCurrentDevice(&device_);
    handheld::ResetWindowSystem();
    WNDCLASSW wc{};
    wc.lpfnWndProc = HarmProc;
    // A white background makes the black fills of the cases visible, should one reach the screen.
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
    wc.lpszClassName = u"HarmWindow";
    ASSERT_NE(RegisterClassW(&wc), 0);
    g_harm = SelfHarm::None;
    g_paintEnded = false;
  }
  void TearDown() override {
    handheld::ResetWindowSystem();
    handheld::SetCurrentDevice(nullptr);
  }
  // Static, so that the case lambdas can call it without capturing the fixture. It does not paint:
  // a case that needs WM_PAINT calls UpdateWindow itself. The window starts at (0, 26), so the
  // screen pixel (5, 30) is its own point (5, 4).
  static HWND Make() {
    return CreateWindowExW(0, u"HarmWindow", u"w", WS_VISIBLE, 0, 26, 100, 100, nullptr, nullptr, nullptr, nullptr);
  }
  handheld::headless::HeadlessDevice device_;
};

struct Case {
  const char* name;
  std::function<void()> run;
};

TEST_F(Lifetime, ObjectsUsedPastTheirTimeAreRefusedAndNothingLeaks) {
  const std::vector<Case> cases = {
      {"a window's DC after the window went draws nowhere and is still released",
       [] {
         HWND window = Make();
         UpdateWindow(window);
         HDC dc = GetDC(window);
         DestroyWindow(window);
         // Read after the window went, because its going may itself change the screen. Only the
         // fill that follows must leave the pixel alone.
         const COLORREF before = handheld::ScreenPixel(5, 30);
         RECT r{0, 0, 50, 50};
         FillRect(dc, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
         EXPECT_EQ(handheld::ScreenPixel(5, 30), before);
         EXPECT_EQ(ReleaseDC(window, dc), 1);
         EXPECT_EQ(ReleaseDC(window, dc), 0) << "and only once";
       }},
      {"a window that refuses its WM_CREATE",
       [] {
         g_harm = SelfHarm::RefuseInCreate;
         EXPECT_EQ(Make(), nullptr);
       }},
      {"a window that destroys itself in WM_CREATE",
       [] {
         g_harm = SelfHarm::DestroyInCreate;
         EXPECT_EQ(Make(), nullptr);
       }},
      {"a window that destroys itself while it paints",
       [] {
         g_harm = SelfHarm::DestroyInPaint;
         HWND window = Make();
         // UpdateWindow sends WM_PAINT before it returns, so the window has already destroyed
         // itself when the next line looks.
         UpdateWindow(window);
         EXPECT_FALSE(IsWindow(window));
         EXPECT_TRUE(g_paintEnded) << "EndPaint gives back the paint's DC";
       }},
      {"a window that destroys itself again in WM_DESTROY",
       [] {
         g_harm = SelfHarm::DestroyInDestroy;
         HWND window = Make();
         EXPECT_TRUE(DestroyWindow(window));
         EXPECT_FALSE(IsWindow(window));
       }},
      {"a bitmap and a brush that a DC holds are not deleted until it lets them go",
       [] {
         HDC dc = CreateCompatibleDC(nullptr);
         HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
         HBRUSH brush = CreateSolidBrush(RGB(1, 2, 3));
         // The objects that were in the DC are kept, since selecting them back is what releases
         // the new ones.
         HGDIOBJ oldBitmap = SelectObject(dc, bitmap);
         HGDIOBJ oldBrush = SelectObject(dc, brush);
         EXPECT_FALSE(DeleteObject(bitmap));
         EXPECT_FALSE(DeleteObject(brush));
         // The refused deletion must also leave the handle alive, not merely return FALSE.
         EXPECT_EQ(GetObjectType(bitmap), DWORD(OBJ_BITMAP));
         SelectObject(dc, oldBitmap);
         SelectObject(dc, oldBrush);
         EXPECT_TRUE(DeleteObject(bitmap));
         EXPECT_TRUE(DeleteObject(brush));
         EXPECT_TRUE(DeleteDC(dc));
       }},
      {"a DC deleted with a bitmap in it lets the bitmap go",
       [] {
         HDC dc = CreateCompatibleDC(nullptr);
         HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
         // The old bitmap is not kept here: DeleteDC alone has to end the selection. A bitmap can
         // be in only one DC at a time, so selecting it into a second one proves that it did.
         SelectObject(dc, bitmap);
         EXPECT_TRUE(DeleteDC(dc));
         HDC other = CreateCompatibleDC(nullptr);
         EXPECT_NE(SelectObject(other, bitmap), nullptr) << "the bitmap is free to be selected again";
         EXPECT_TRUE(DeleteDC(other));
         EXPECT_TRUE(DeleteObject(bitmap));
       }},
      {"a stock object outlives DeleteObject",
       [] {
         HBRUSH white = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
         // For a stock object TRUE means only that the call was accepted. The fill below shows
         // that the brush still works.
         EXPECT_TRUE(DeleteObject(white));
         HDC dc = CreateCompatibleDC(nullptr);
         RECT r{0, 0, 1, 1};
         EXPECT_NE(FillRect(dc, &r, white), 0);
         EXPECT_TRUE(DeleteDC(dc));
       }},
      {"a file and a search closed twice",
       [] {
         WIN32_FIND_DATAW data;
         HANDLE search = FindFirstFileW(u"\\*", &data);
         // Where the search finds nothing there is no handle to close, and the case then checks
         // only the counts.
         if (search != INVALID_HANDLE_VALUE) {
           EXPECT_TRUE(FindClose(search));
           EXPECT_FALSE(FindClose(search));
           EXPECT_FALSE(CloseHandle(search)) << "a search is closed with FindClose only";
         }
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Counted anew for each case, so a leak is reported under the case that made it and does not
    // spoil the next.
    const handheld::testing::ObjectCounts before = CountObjects();
    c.run();
    EXPECT_EQ(Describe(CountObjects()), Describe(before));
  }
}

// The program ends with its controls still on the screen: a tree view full of items that
// has painted (so it measured its rows) and the game's menu bar. The reset that follows
// takes every window without a message; what the controls held must go with them.
TEST_F(Lifetime, ControlsStillAliveAtAResetGoWithTheirWindows) {
  const handheld::testing::ObjectCounts before = CountObjects();
  // The items' memory is compared on its own, beside the object counts.
  const size_t itemBytesBefore = handheld::controls::treeitems::LiveItemBytes();
  HINSTANCE module = handheld::RegisterModule(TessarineResources(), u"\\Tessarine.exe");
  InitCommonControls();
  HWND main =
      CreateWindowExW(0, u"HarmWindow", u"main", WS_VISIBLE, 0, 26, 240, 268, nullptr, nullptr, module, nullptr);
  ASSERT_NE(main, nullptr);
  HWND tree = CreateWindowExW(0, WC_TREEVIEWW, u"", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES, 0, 0, 240,
                              200, main, nullptr, module, nullptr);
  ASSERT_NE(tree, nullptr);
  // Each new item becomes the parent of the next, so the three texts form a chain three levels
  // deep, not three siblings.
  HTREEITEM parent = TVI_ROOT;
  for (const char16_t* text : {u"My Documents", u"a folder with a name too long for the small heap buffer", u"x.jpg"}) {
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = TVI_SORT;
    insert.item.mask = TVIF_TEXT;
    insert.item.pszText = const_cast<LPWSTR>(text);
    parent = reinterpret_cast<HTREEITEM>(SendMessageW(tree, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
    ASSERT_NE(parent, nullptr);
  }
  // Selecting the deepest item opens the items above it, so that the paint that follows has all
  // three rows to measure.
  SendMessageW(tree, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(parent));
  UpdateWindow(tree);
  SHMENUBARINFO info{};
  info.cbSize = sizeof info;
  info.hwndParent = main;
  info.nToolBarId = kMenuBarResource;
  info.hInstRes = module;
  ASSERT_TRUE(SHCreateMenuBar(&info));
  UpdateWindow(info.hwndMB);
  // Without this check the comparison at the end would also pass for a tree that had never held
  // anything.
  ASSERT_GT(handheld::controls::TreeViewHeldBytes(tree), 0u);

  // The windows go first, while the module whose resources the menu bar was made from is still
  // registered. Both must be gone before the counts are compared.
  handheld::ResetWindowSystem();
  handheld::UnregisterModule(module);
  EXPECT_EQ(Describe(CountObjects()), Describe(before));
  EXPECT_EQ(handheld::controls::treeitems::LiveItemBytes(), itemBytesBefore) << "the tree's items are still held";
}

}  // namespace
