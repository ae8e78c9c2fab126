// The tree view through its messages: sorted insertion, the notifications of expansion and
// selection as message sequences, item handles that outlive their items, a tree destroyed
// from inside its own notifications, the stylus, its scroll bars and its drawing.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "controls/scrollbar.h"
#include "controls/treeview.h"
#include "gdi/dc.h"
#include "handheld/handheld.h"
#include "handheld/headless.h"
#include "handheld/testing.h"
#include "support/messages.h"
#include "support/tree_view.h"

namespace {

using handheld::controls::kTreeBackground;
using handheld::controls::kTreeIndentPx;

using testsupport::ExpectMessages;
using testsupport::Narrow;
using testsupport::Rec;
using testsupport::TreeChildren;
using testsupport::TreeItemRect;
using testsupport::TreeNext;
using testsupport::TreeText;

// Widens one char to one code unit without decoding, so it suits only ASCII texts, which is what
// the tests here insert.
std::u16string Wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

// Turns a notification code into a word for the log, so that a failed comparison reads as a
// sequence of events. An unlisted code still shows up, as a number. The cast to int is there
// because the TVN_ codes are small negative numbers held in an unsigned type.
std::string CodeName(UINT code) {
  switch (code) {
    case TVN_ITEMEXPANDINGW:
      return "expanding";
    case TVN_ITEMEXPANDEDW:
      return "expanded";
    case TVN_SELCHANGINGW:
      return "selchanging";
    case TVN_SELCHANGEDW:
      return "selchanged";
    default:
      return "code " + std::to_string(int(code));
  }
}

// A notification as the parent receives it, items named by their texts.
std::string Detail(UINT code, UINT action, const std::string& oldItem, const std::string& newItem) {
  return CodeName(code) + " action " + std::to_string(action) + " old '" + oldItem + "' new '" + newItem + "'";
}
// Builds an expected log entry. Its text comes from the same Detail call that the recorder's
// describe callback makes, so an expected and a received notification match when code, action and
// both item texts agree.
Rec Note(UINT code, UINT action, const std::string& oldItem, const std::string& newItem) {
  return {"parent", WM_NOTIFY, 0, 0, false, false, Detail(code, action, oldItem, newItem)};
}

class TreeViewTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Starts from a known time. The stylus test moves the clock on by hand to place its taps
    // inside or outside the double-tap time.
    handheld::testing::SetTickCount(10000);
    InitCommonControls();
    // The parent records the tree's notifications and answers them with onNotify_.
    recorder_.only = {WM_NOTIFY};
    // The item texts are asked from tree_ while the notification is being recorded, so tree_ has
    // to be the tree that sent it. An item the notification leaves null reads as an empty text, as
    // with the old item of an expansion.
    recorder_.describe = [this](HWND, UINT, WPARAM, LPARAM lParam) {
      const auto* nm = reinterpret_cast<const NMTREEVIEWW*>(lParam);
      return Detail(nm->hdr.code, nm->action, Text(nm->itemOld.hItem), Text(nm->itemNew.hItem));
    };
    // Answers for the parent. The cast of lParam holds only for WM_NOTIFY, so other messages leave
    // before it.
    recorder_.handler = [this](HWND, UINT message, WPARAM wParam, LPARAM lParam) -> std::optional<LRESULT> {
      if (message != WM_NOTIFY) return std::nullopt;
      auto* nm = reinterpret_cast<NMTREEVIEWW*>(lParam);
      // 101 is the id that CreateTree passes in the menu argument, which for a child window is its
      // control id. A WM_NOTIFY carries it twice, in the header and in wParam.
      EXPECT_EQ(nm->hdr.idFrom, 101u);
      EXPECT_EQ(wParam, 101u);
      // Without a handler set the answer is 0, which lets an expansion or a selection go ahead.
      return onNotify_ ? onNotify_(nm) : 0;
    };
    // The ASSERTs in here are fatal, so a test body does not run without its windows. TearDown
    // still runs and copes with a null parent_.
    parent_ = testsupport::MakeWindow(u"parent", kTreeBackground, 0, 0, 240, 320, WS_POPUP | WS_VISIBLE);
    ASSERT_NE(parent_, nullptr);
    tree_ = CreateTree(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    ASSERT_NE(tree_, nullptr);
  }

  void TearDown() override {
    // Destroying the parent takes its child windows along, including second trees a test made. The
    // image list goes only afterwards, when no tree is left to draw from it.
    if (IsWindow(parent_)) DestroyWindow(parent_);
    if (imageList_) ImageList_Destroy(imageList_);
    handheld::ResetWindowSystem();
  }

  // Makes a tree in the parent without storing it in tree_. The caller decides whether the
  // helpers, which send to tree_, should work on the new one.
  HWND CreateTree(DWORD style, int width = 200, int height = 100) {
    return CreateWindowExW(0, WC_TREEVIEWW, u"", style, 10, 40, width, height, parent_, reinterpret_cast<HMENU>(101),
                           nullptr, nullptr);
  }

  // Inserts an item and returns its handle, or null when the tree refuses. With children left at
  // -1 the children flag is not in the mask at all, whereas 0 or 1 is stated to the tree; 1
  // announces children that may not be inserted yet.
  HTREEITEM Insert(HTREEITEM parent, const std::string& text, HTREEITEM after = TVI_SORT, int children = -1) {
    // pszText points to mutable characters, so the text needs a buffer of its own that lives until
    // SendMessageW returns.
    std::u16string wide = Wide(text);
    TVINSERTSTRUCTW insert{};
    insert.hParent = parent;
    insert.hInsertAfter = after;
    insert.item.mask = TVIF_TEXT | TVIF_IMAGE | TVIF_SELECTEDIMAGE;
    insert.item.pszText = wide.data();
    // Both images are 1 rather than 0, so that a test can tell a stored index from a zeroed field.
    insert.item.iImage = insert.item.iSelectedImage = 1;
    if (children >= 0) {
      insert.item.mask |= TVIF_CHILDREN;
      insert.item.cChildren = children;
    }
    return reinterpret_cast<HTREEITEM>(SendMessageW(tree_, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)));
  }

  std::string Text(HTREEITEM item) const { return Narrow(TreeText(tree_, item)); }
  HTREEITEM Next(UINT flag, HTREEITEM item) const { return TreeNext(tree_, flag, item); }
  std::vector<std::string> Children(HTREEITEM parent) const {
    std::vector<std::string> out;
    for (const std::u16string& text : TreeChildren(tree_, parent)) out.push_back(Narrow(text));
    return out;
  }

  // Asks for all state bits at once; callers mask out the one they need, such as TVIS_EXPANDED or
  // TVIS_SELECTED.
  UINT State(HTREEITEM item) const {
    TVITEMW tv{};
    tv.mask = TVIF_STATE;
    tv.hItem = item;
    tv.stateMask = 0xFFFFFFFFu;
    SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    return tv.state;
  }

  BOOL Expand(HTREEITEM item, UINT action) {
    return BOOL(SendMessageW(tree_, TVM_EXPAND, action, reinterpret_cast<LPARAM>(item)));
  }
  BOOL Select(HTREEITEM item) {
    return BOOL(SendMessageW(tree_, TVM_SELECTITEM, TVGN_CARET, reinterpret_cast<LPARAM>(item)));
  }

  // Gives the label's rectangle, or the whole row's when labelOnly is false. For an item under a
  // collapsed parent, or a handle the tree refuses, left is -1.
  RECT ItemRect(HTREEITEM item, bool labelOnly = true) const { return TreeItemRect(tree_, item, labelOnly); }

  // One stylus tap at a point of the tree's client area. Both messages are sent, not posted, so
  // any notifications they cause are in the log when this returns.
  void Press(int x, int y) {
    SendMessageW(tree_, WM_LBUTTONDOWN, 0, MAKELPARAM(x, y));
    SendMessageW(tree_, WM_LBUTTONUP, 0, MAKELPARAM(x, y));
  }
  // Taps the middle of the label. The item has to be showing, since a hidden one has no rectangle
  // to aim at.
  void TapLabel(HTREEITEM item) {
    const RECT r = ItemRect(item);
    Press((r.left + r.right) / 2, (r.top + r.bottom) / 2);
  }
  // The button sits in the indent column left of the icon (or label).
  void TapButton(HTREEITEM item) {
    const RECT r = ItemRect(item);
    // With an image list the label starts after a 16 pixel icon and a gap of 3, so the indent
    // column ends 19 pixels left of the label. Without one it ends at the label itself. Half an
    // indent further left is the middle of the button.
    const int iconLeft = r.left - (imageList_ ? 16 + 3 : 0);
    Press(iconLeft - kTreeIndentPx / 2, (r.top + r.bottom) / 2);
  }

  HWND parent_ = nullptr;
  // The tree that the helpers send to. Tests that go on with another tree store it here first.
  HWND tree_ = nullptr;
  // Owned by the fixture, not by the tree that draws from it; TearDown destroys it.
  HIMAGELIST imageList_ = nullptr;
  testsupport::Recorder recorder_;
  // The parent's answer to a notification, set by tests that need more than 0. It runs inside the
  // tree's own SendMessageW call and may change the tree from there.
  std::function<LRESULT(NMTREEVIEWW*)> onNotify_;
};

TEST_F(TreeViewTest, SortedInsertionIgnoresLetterCaseAndKeepsEqualTextsInInsertionOrder) {
  HTREEITEM folder = Insert(TVI_ROOT, "folder");
  for (const char* name : {"beta.jpg", "Alpha", "gamma", "ALPHA", "Delta.GIF", "alpha", "b", "Beta.jpg", "zz", "a"})
    ASSERT_NE(Insert(folder, name), nullptr) << name;
  EXPECT_EQ(Children(folder), (std::vector<std::string>{"a", "Alpha", "ALPHA", "alpha", "b", "beta.jpg", "Beta.jpg",
                                                        "Delta.GIF", "gamma", "zz"}));
  // Explicit places, and TVI_SORT into a list that is out of order since: it goes before
  // the first sibling that sorts after it, as a scan from the front finds it.
  HTREEITEM list = Insert(TVI_ROOT, "list");
  // The explicit places build the list step by step: m, then m c, then x m c, then x m after-m c.
  HTREEITEM m = Insert(list, "m", TVI_LAST);
  Insert(list, "c", TVI_LAST);
  Insert(list, "x", TVI_FIRST);
  Insert(list, "after-m", m);
  Insert(list, "n", TVI_SORT);
  EXPECT_EQ(Children(list), (std::vector<std::string>{"n", "x", "m", "after-m", "c"}));
  // The scan passes "n", which sorts before "o", and stops at "x", so "o" lands between the two.
  Insert(list, "o", TVI_SORT);
  EXPECT_EQ(Children(list), (std::vector<std::string>{"n", "o", "x", "m", "after-m", "c"}));
  EXPECT_EQ(Children(nullptr), (std::vector<std::string>{"folder", "list"}));
  // "folder" and its 10 children make 11 items, "list" and its 6 make 7, together 18.
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 18);
}

TEST_F(TreeViewTest, InsertionRefusesParentsAndPlacesThatAreNotItsOwn) {
  HTREEITEM a = Insert(TVI_ROOT, "a");
  HTREEITEM b = Insert(TVI_ROOT, "b");
  HTREEITEM child = Insert(a, "child");
  // hInsertAfter must be a child of hParent.
  EXPECT_EQ(Insert(b, "x", child), nullptr);
  EXPECT_EQ(SendMessageW(tree_, TVM_INSERTITEMW, 0, 0), 0);
  // A second tree with the same parent and id. The handle from the first tree is live, so only its
  // owner can be the reason for the refusal.
  HWND other = CreateTree(WS_CHILD | TVS_HASBUTTONS);
  TVINSERTSTRUCTW insert{};
  insert.hParent = a;  // an item of the first tree
  insert.hInsertAfter = TVI_LAST;
  EXPECT_EQ(SendMessageW(other, TVM_INSERTITEMW, 0, reinterpret_cast<LPARAM>(&insert)), 0);
  // A refused insertion must leave no half-made item in the list.
  EXPECT_EQ(Children(b), std::vector<std::string>{});
}

TEST_F(TreeViewTest, ItemsReportWhatTheyWereGivenAndWhatWasChanged) {
  HTREEITEM folder = Insert(TVI_ROOT, "Folder", TVI_SORT, 1);
  HTREEITEM file = Insert(TVI_ROOT, "a.jpg");
  TVITEMW tv{};
  tv.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  tv.hItem = folder;
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
  EXPECT_EQ(tv.iImage, 1);
  EXPECT_EQ(tv.iSelectedImage, 1);
  EXPECT_EQ(tv.cChildren, 1) << "announced children, none inserted yet";
  // The file was inserted without the children flag and has no children, so it reports 0.
  tv.hItem = file;
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  EXPECT_EQ(tv.cChildren, 0);
  // Images and the children flag set afterwards.
  TVITEMW set{};
  set.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE | TVIF_CHILDREN;
  set.hItem = folder;
  // The new indices differ from the inserted 1 and from each other, so mixing up the two image
  // fields would show.
  set.iImage = 0;
  set.iSelectedImage = 4;
  set.cChildren = 0;
  ASSERT_TRUE(SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&set)));
  tv.hItem = folder;
  SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
  EXPECT_EQ(tv.iImage, 0);
  EXPECT_EQ(tv.iSelectedImage, 4);
  EXPECT_EQ(tv.cChildren, 0);
  // A text read into a short buffer is cut and terminated.
  WCHAR shortBuffer[4] = {u'x', u'x', u'x', u'x'};
  TVITEMW text{};
  text.mask = TVIF_TEXT;
  text.hItem = file;
  text.pszText = shortBuffer;
  // cchTextMax counts the terminator. Of "a.jpg" two characters fit into 3 places, 'a' and '.',
  // followed by the zero; the fourth place of the buffer has to keep its x.
  text.cchTextMax = 3;
  ASSERT_TRUE(SendMessageW(tree_, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&text)));
  EXPECT_EQ(std::u16string(shortBuffer), u"a.");
  EXPECT_EQ(shortBuffer[3], u'x') << "nothing written past cchTextMax";
  EXPECT_EQ(Next(TVGN_PARENT, file), nullptr) << "a top-level item has no parent";
  EXPECT_EQ(Next(TVGN_ROOT, nullptr), file) << "a.jpg sorts before Folder";
}

TEST_F(TreeViewTest, ExpandingNotifiesBeforeAndAfterAndTheParentCanFillTheItemMeanwhile) {
  HTREEITEM folder = Insert(TVI_ROOT, "folder", TVI_SORT, 1);
  // Fills the folder during the first notification, as a program does that reads a directory only
  // when it is opened. "b" goes in before "a" to show that the default sorted insertion also works
  // from inside a notification.
  onNotify_ = [&](NMTREEVIEWW* nm) -> LRESULT {
    if (nm->hdr.code == TVN_ITEMEXPANDINGW && nm->action == TVE_EXPAND) {
      Insert(nm->itemNew.hItem, "b");
      Insert(nm->itemNew.hItem, "a");
      EXPECT_FALSE(State(folder) & TVIS_EXPANDED) << "not expanded before the answer";
    }
    return 0;
  };
  EXPECT_TRUE(Expand(folder, TVE_EXPAND));
  ExpectMessages(
      {Note(TVN_ITEMEXPANDINGW, TVE_EXPAND, "", "folder"), Note(TVN_ITEMEXPANDEDW, TVE_EXPAND, "", "folder")},
      recorder_.log);
  EXPECT_TRUE(State(folder) & TVIS_EXPANDED);
  EXPECT_EQ(Children(folder), (std::vector<std::string>{"a", "b"}));
  // Expanding again changes nothing and says nothing.
  recorder_.log.clear();
  // FALSE means that nothing changed, not that the handle was bad.
  EXPECT_FALSE(Expand(folder, TVE_EXPAND));
  EXPECT_TRUE(recorder_.log.empty());
  // Collapse, and toggle back.
  EXPECT_TRUE(Expand(folder, TVE_COLLAPSE));
  // A toggle is reported as the direction it takes, here TVE_EXPAND. The handler is still set and
  // fills the folder a second time, which is why only the notifications are compared from here on.
  EXPECT_TRUE(Expand(folder, TVE_TOGGLE));
  ExpectMessages(
      {Note(TVN_ITEMEXPANDINGW, TVE_COLLAPSE, "", "folder"), Note(TVN_ITEMEXPANDEDW, TVE_COLLAPSE, "", "folder"),
       Note(TVN_ITEMEXPANDINGW, TVE_EXPAND, "", "folder"), Note(TVN_ITEMEXPANDEDW, TVE_EXPAND, "", "folder")},
      recorder_.log);
}

TEST_F(TreeViewTest, ANonZeroAnswerToExpandingStopsTheChange) {
  HTREEITEM folder = Insert(TVI_ROOT, "folder", TVI_SORT, 1);
  Insert(folder, "child");
  // Refuses only the question. The folder has a real child, so nothing but this answer keeps it
  // closed.
  onNotify_ = [](NMTREEVIEWW* nm) -> LRESULT { return nm->hdr.code == TVN_ITEMEXPANDINGW ? 1 : 0; };
  EXPECT_FALSE(Expand(folder, TVE_EXPAND));
  ExpectMessages({Note(TVN_ITEMEXPANDINGW, TVE_EXPAND, "", "folder")}, recorder_.log);
  EXPECT_FALSE(State(folder) & TVIS_EXPANDED);
}

TEST_F(TreeViewTest, ItemsWithoutChildrenDoNotExpandAndAnEmptiedFolderStaysClosed) {
  HTREEITEM file = Insert(TVI_ROOT, "file.jpg");
  // The flag alone, with no child inserted, is enough for the tree to ask the parent about
  // expanding.
  HTREEITEM empty = Insert(TVI_ROOT, "empty", TVI_SORT, 1);
  EXPECT_FALSE(Expand(file, TVE_EXPAND));
  EXPECT_TRUE(recorder_.log.empty()) << "nothing to expand, nothing said";
  // The parent finds the folder empty and clears its children flag during expanding.
  onNotify_ = [&](NMTREEVIEWW* nm) -> LRESULT {
    if (nm->hdr.code == TVN_ITEMEXPANDINGW) {
      TVITEMW tv{};
      tv.mask = TVIF_CHILDREN;
      tv.hItem = nm->itemNew.hItem;
      tv.cChildren = 0;
      SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv));
    }
    return 0;
  };
  // The answer to this call is left open; what counts is that the folder does not end up marked as
  // expanded.
  Expand(empty, TVE_EXPAND);
  EXPECT_FALSE(State(empty) & TVIS_EXPANDED);
  recorder_.log.clear();
  EXPECT_FALSE(Expand(empty, TVE_EXPAND)) << "with its flag cleared and no children, it stays put";
  // The handler is still in place, so an empty log shows that the parent is not asked again once
  // the flag is gone.
  EXPECT_TRUE(recorder_.log.empty());
}

TEST_F(TreeViewTest, SelectionNotifiesOldAndNewAndCanBeRefused) {
  HTREEITEM a = Insert(TVI_ROOT, "a");
  HTREEITEM b = Insert(TVI_ROOT, "b");
  EXPECT_TRUE(Select(a));
  EXPECT_TRUE(Select(b));
  // Selecting the current item still reports success, unlike expanding an open folder, which
  // returns FALSE.
  EXPECT_TRUE(Select(b));  // no change, no notification
  ExpectMessages({Note(TVN_SELCHANGINGW, TVC_UNKNOWN, "", "a"), Note(TVN_SELCHANGEDW, TVC_UNKNOWN, "", "a"),
                  Note(TVN_SELCHANGINGW, TVC_UNKNOWN, "a", "b"), Note(TVN_SELCHANGEDW, TVC_UNKNOWN, "a", "b")},
                 recorder_.log);
  EXPECT_EQ(Next(TVGN_CARET, nullptr), b);
  EXPECT_TRUE(State(b) & TVIS_SELECTED);
  EXPECT_FALSE(State(a) & TVIS_SELECTED);
  // Refusing the question makes the call return FALSE, leaves out the TVN_SELCHANGEDW and keeps
  // the caret on "b".
  onNotify_ = [](NMTREEVIEWW* nm) -> LRESULT { return nm->hdr.code == TVN_SELCHANGINGW ? 1 : 0; };
  recorder_.log.clear();
  EXPECT_FALSE(Select(a));
  ExpectMessages({Note(TVN_SELCHANGINGW, TVC_UNKNOWN, "b", "a")}, recorder_.log);
  EXPECT_EQ(Next(TVGN_CARET, nullptr), b);
}

TEST_F(TreeViewTest, SelectingAHiddenItemExpandsItsAncestors) {
  HTREEITEM outer = Insert(TVI_ROOT, "outer", TVI_SORT, 1);
  HTREEITEM inner = Insert(outer, "inner", TVI_SORT, 1);
  HTREEITEM leaf = Insert(inner, "leaf.jpg");
  EXPECT_EQ(ItemRect(leaf).left, -1) << "hidden: no rectangle";
  EXPECT_TRUE(Select(leaf));
  // The selection is settled first and the ancestors open afterwards, from the outermost inward. A
  // handler of the selection notifications therefore still sees the folders closed.
  ExpectMessages(
      {Note(TVN_SELCHANGINGW, TVC_UNKNOWN, "", "leaf.jpg"), Note(TVN_SELCHANGEDW, TVC_UNKNOWN, "", "leaf.jpg"),
       Note(TVN_ITEMEXPANDINGW, TVE_EXPAND, "", "outer"), Note(TVN_ITEMEXPANDEDW, TVE_EXPAND, "", "outer"),
       Note(TVN_ITEMEXPANDINGW, TVE_EXPAND, "", "inner"), Note(TVN_ITEMEXPANDEDW, TVE_EXPAND, "", "inner")},
      recorder_.log);
  EXPECT_NE(ItemRect(leaf).left, -1);
}

TEST_F(TreeViewTest, CollapsingAroundTheSelectionMovesItToTheCollapsedItemFirst) {
  HTREEITEM folder = Insert(TVI_ROOT, "folder", TVI_SORT, 1);
  HTREEITEM child = Insert(folder, "child.jpg");
  Expand(folder, TVE_EXPAND);
  Select(child);
  recorder_.log.clear();
  // The parent deletes the children once the collapse is done, as the directory view does.
  onNotify_ = [&](NMTREEVIEWW* nm) -> LRESULT {
    if (nm->hdr.code == TVN_ITEMEXPANDEDW && nm->action == TVE_COLLAPSE)
      for (HTREEITEM c = Next(TVGN_CHILD, nm->itemNew.hItem); c;) {
        // The next sibling has to be read before the deletion, because the handle of a deleted
        // item leads nowhere.
        HTREEITEM next = Next(TVGN_NEXT, c);
        SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(c));
        c = next;
      }
    return 0;
  };
  EXPECT_TRUE(Expand(folder, TVE_COLLAPSE));
  // The selection moves between the two notifications of the collapse, while the child still
  // exists. That is why its text can be named as the old item although the handler deletes it on
  // the last notification.
  ExpectMessages(
      {Note(TVN_ITEMEXPANDINGW, TVE_COLLAPSE, "", "folder"), Note(TVN_SELCHANGINGW, TVC_UNKNOWN, "child.jpg", "folder"),
       Note(TVN_SELCHANGEDW, TVC_UNKNOWN, "child.jpg", "folder"), Note(TVN_ITEMEXPANDEDW, TVE_COLLAPSE, "", "folder")},
      recorder_.log);
  EXPECT_EQ(Next(TVGN_CARET, nullptr), folder);
  EXPECT_EQ(Children(folder), std::vector<std::string>{});
}

TEST_F(TreeViewTest, DeletedAndForeignItemHandlesAreRefusedEverywhere) {
  HTREEITEM folder = Insert(TVI_ROOT, "folder");
  HTREEITEM child = Insert(folder, "child");
  HTREEITEM grandchild = Insert(child, "grandchild");
  // This also expands "folder" and "child" and notifies the parent of it, so the log is cleared
  // before the deletion.
  Select(grandchild);
  recorder_.log.clear();
  // Deletes the child together with the selected grandchild below it, so the selection goes
  // without being deleted by name.
  ASSERT_TRUE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(child)));
  EXPECT_TRUE(recorder_.log.empty()) << "deleting the selection sends nothing";
  EXPECT_EQ(Next(TVGN_CARET, nullptr), nullptr);
  // Slots are reused: the new items must not answer to the old handles.
  HTREEITEM reuse1 = Insert(folder, "new1");
  // Two items were freed and two go in, so that both freed slots are taken again. The old handles
  // then point at slots in use and have to be refused by what else they carry.
  HTREEITEM reuse2 = Insert(folder, "new2");
  for (HTREEITEM dead : {child, grandchild}) {
    EXPECT_NE(dead, reuse1);
    EXPECT_NE(dead, reuse2);
    EXPECT_EQ(Text(dead), "<invalid>");
    TVITEMW tv{};
    tv.mask = TVIF_CHILDREN;
    tv.hItem = dead;
    EXPECT_FALSE(SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
    EXPECT_FALSE(Expand(dead, TVE_EXPAND));
    EXPECT_FALSE(Select(dead));
    EXPECT_FALSE(SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(dead)));
    for (UINT flag : {UINT(TVGN_NEXT), UINT(TVGN_PREVIOUS), UINT(TVGN_PARENT), UINT(TVGN_CHILD)})
      EXPECT_EQ(Next(flag, dead), nullptr) << flag;
    EXPECT_EQ(ItemRect(dead).left, -1);
    EXPECT_EQ(Insert(dead, "orphan"), nullptr);
  }
  EXPECT_EQ(Text(reinterpret_cast<HTREEITEM>(uintptr_t(0x12345678))), "<invalid>");
  // An item of another tree view.
  HWND other = CreateTree(WS_CHILD | TVS_HASBUTTONS);
  TVITEMW tv{};
  tv.mask = TVIF_IMAGE;
  tv.hItem = folder;
  // The folder is alive in tree_ but is asked for through the other tree, which must neither read
  // nor delete it.
  EXPECT_FALSE(SendMessageW(other, TVM_GETITEMW, 0, reinterpret_cast<LPARAM>(&tv)));
  EXPECT_FALSE(SendMessageW(other, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(folder)));
  EXPECT_EQ(Children(folder), (std::vector<std::string>{"new1", "new2"}));
  // Every item of a destroyed control dies with it.
  DestroyWindow(tree_);
  // The helpers need a live window to ask, so they go on with the second tree.
  tree_ = other;
  EXPECT_EQ(Text(folder), "<invalid>");
  EXPECT_EQ(SendMessageW(other, TVM_GETCOUNT, 0, 0), 0);
}

TEST_F(TreeViewTest, ADeletedParentTakesItsWholeSubtreeAndCountsFollow) {
  HTREEITEM a = Insert(TVI_ROOT, "a");
  // The inner Insert makes the child and its handle is the parent for the outer one. Five rounds
  // add 10 items, which with "a" and "b" gives the 12 counted below.
  for (int i = 0; i < 5; ++i) Insert(Insert(a, "child" + std::to_string(i)), "grandchild");
  Insert(TVI_ROOT, "b");
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 12);
  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(a));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 1);
  // TVI_ROOT stands for all items here and empties the tree.
  SendMessageW(tree_, TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(TVI_ROOT));
  EXPECT_EQ(SendMessageW(tree_, TVM_GETCOUNT, 0, 0), 0);
  EXPECT_EQ(Next(TVGN_ROOT, nullptr), nullptr);
}

TEST_F(TreeViewTest, TheStylusExpandsOnTheButtonSelectsOnTheLabelAndTogglesOnADoubleTap) {
  HTREEITEM folder = Insert(TVI_ROOT, "folder", TVI_SORT, 1);
  Insert(folder, "child");
  HTREEITEM other = Insert(TVI_ROOT, "other");
  TapButton(folder);
  ExpectMessages(
      {Note(TVN_ITEMEXPANDINGW, TVE_EXPAND, "", "folder"), Note(TVN_ITEMEXPANDEDW, TVE_EXPAND, "", "folder")},
      recorder_.log);
  EXPECT_EQ(Next(TVGN_CARET, nullptr), nullptr) << "the button does not select";
  recorder_.log.clear();
  TapButton(folder);
  ExpectMessages(
      {Note(TVN_ITEMEXPANDINGW, TVE_COLLAPSE, "", "folder"), Note(TVN_ITEMEXPANDEDW, TVE_COLLAPSE, "", "folder")},
      recorder_.log);
  // A tap selects; a second one soon after on the same item toggles it.
  recorder_.log.clear();
  // The button taps just before do not count as the first half of a double tap: this tap only
  // selects.
  TapLabel(folder);
  handheld::testing::AdvanceTickCount(200);
  TapLabel(folder);
  ExpectMessages(
      {Note(TVN_SELCHANGINGW, TVC_BYMOUSE, "", "folder"), Note(TVN_SELCHANGEDW, TVC_BYMOUSE, "", "folder"),
       Note(TVN_ITEMEXPANDINGW, TVE_EXPAND, "", "folder"), Note(TVN_ITEMEXPANDEDW, TVE_EXPAND, "", "folder")},
      recorder_.log);
  // Too slow, or on another item: plain taps.
  recorder_.log.clear();
  // Moves past the double tap just made, so that the next tap on the folder starts afresh.
  handheld::testing::AdvanceTickCount(1000);
  TapLabel(folder);
  handheld::testing::AdvanceTickCount(handheld::controls::kTreeDoubleTapMs + 1);
  TapLabel(folder);
  // This one follows without a pause but hits another item, so it selects instead of toggling. The
  // two slow taps before it fall on the item already selected and add nothing to the log.
  TapLabel(other);
  ExpectMessages(
      {Note(TVN_SELCHANGINGW, TVC_BYMOUSE, "folder", "other"), Note(TVN_SELCHANGEDW, TVC_BYMOUSE, "folder", "other")},
      recorder_.log);
  // Right of a label, or below the last row: nothing.
  recorder_.log.clear();
  const RECT label = ItemRect(other);
  Press(label.right + 20, label.top + 2);
  // The folder, its child and "other" fill only the upper rows of the 100 pixel high tree, so a
  // point at 95 lies below them.
  Press(50, 95);
  EXPECT_TRUE(recorder_.log.empty());
}

// The parent destroys the tree from inside each of its notifications, as a program that
// closes its browser on a selection would. The call that sent the notification goes on
// with a destroyed tree: it must not touch what the tree gave back, and nothing is left.
TEST_F(TreeViewTest, ATreeDestroyedInsideItsOwnNotificationLeavesNothingBehind) {
  using Action = std::function<LRESULT(HTREEITEM folder, HTREEITEM child)>;
  const Action none = [](HTREEITEM, HTREEITEM) { return LRESULT(0); };
  // Goes through tree_, so it acts on the tree made for the current case.
  const Action expandFolder = [this](HTREEITEM folder, HTREEITEM) { return LRESULT(Expand(folder, TVE_EXPAND)); };
  const Action selectChild = [this](HTREEITEM, HTREEITEM child) { return LRESULT(Select(child)); };
  struct Case {
    const char* name;
    UINT destroyIn;
    UINT action;   // of the notification that destroys
    Action setUp;  // before the parent starts destroying
    Action run;
    // What the interrupted call must return: FALSE when the tree goes before the change is made,
    // TRUE when the change was already done. The tap has no answer to check and gives a fixed 0.
    LRESULT result;
  } cases[] = {
      {"expanding", TVN_ITEMEXPANDINGW, TVE_EXPAND, none, expandFolder, FALSE},
      {"expanded", TVN_ITEMEXPANDEDW, TVE_EXPAND, none, expandFolder, TRUE},
      {"selchanging", TVN_SELCHANGINGW, TVC_UNKNOWN, none, selectChild, FALSE},
      {"selchanged, the ancestors still to expand", TVN_SELCHANGEDW, TVC_UNKNOWN, none, selectChild, TRUE},
      {"selchanged from a tap", TVN_SELCHANGEDW, TVC_BYMOUSE, none,
       [this](HTREEITEM folder, HTREEITEM) {
         TapLabel(folder);
         return LRESULT(0);
       },
       0},
      {"the selection moving up in a collapse", TVN_SELCHANGINGW, TVC_UNKNOWN,
       [this](HTREEITEM folder, HTREEITEM child) {
         // Opens the folder and selects the child in it, so that the collapse in run has to move
         // the selection and sends the TVN_SELCHANGINGW that destroys the tree.
         Expand(folder, TVE_EXPAND);
         return LRESULT(Select(child));
       },
       [this](HTREEITEM folder, HTREEITEM) { return LRESULT(Expand(folder, TVE_COLLAPSE)); }, FALSE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Taken before the case's tree exists. The fixture's first tree is in both counts and so
    // cancels out.
    const handheld::testing::ObjectCounts before = handheld::testing::CountObjects();
    tree_ = CreateTree(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT);
    // Kept apart from tree_ so that the window can still be asked about after run.
    const HWND tree = tree_;
    HTREEITEM folder = Insert(TVI_ROOT, "folder", TVI_SORT, 1);
    HTREEITEM child = Insert(folder, "child");
    UpdateWindow(tree);
    c.setUp(folder, child);
    // Set only after setUp, whose own notifications could otherwise destroy the tree too early. It
    // refers to the loop's c and is therefore removed again before the next round.
    onNotify_ = [&c](NMTREEVIEWW* nm) -> LRESULT {
      // IsWindow keeps a notification sent on the way down from destroying the same window twice.
      if (nm->hdr.code == c.destroyIn && nm->action == c.action && IsWindow(nm->hdr.hwndFrom))
        DestroyWindow(nm->hdr.hwndFrom);
      return 0;
    };
    const LRESULT result = c.run(folder, child);
    onNotify_ = nullptr;
    EXPECT_FALSE(IsWindow(tree)) << "the notification's handler destroyed it";
    EXPECT_EQ(result, c.result);
    // Compared as descriptions, so that a failure prints both states and not only that they
    // differ.
    EXPECT_EQ(handheld::testing::Describe(handheld::testing::CountObjects()), handheld::testing::Describe(before));
    recorder_.log.clear();
  }
}

class TreeScrollTest : public TreeViewTest {
 protected:
  // Adds top-level items with zero-padded numbers, so that sorting by text is sorting by number:
  // "item002" comes before "item010". Filled once, items_[i] is therefore the row at position i.
  void Fill(int count) {
    for (int i = 0; i < count; ++i) {
      char name[16];
      std::snprintf(name, sizeof name, "item%03d", i);
      items_.push_back(Insert(TVI_ROOT, name));
    }
  }
  HTREEITEM FirstVisible() const { return Next(TVGN_FIRSTVISIBLE, nullptr); }
  // Measures the first item's full row, so Fill must have added at least one item before.
  int RowHeight() const {
    const RECT r = ItemRect(items_[0], false);
    return r.bottom - r.top;
  }
  std::vector<HTREEITEM> items_;
};

TEST_F(TreeScrollTest, TheVerticalBarScrollsByRowByPageAndByDraggingItsThumb) {
  Fill(40);
  RECT client;
  GetClientRect(tree_, &client);
  const int barX = client.right - handheld::controls::kScrollBarPx / 2;
  // Counts whole rows only; a row cut off at the bottom does not count. This is also the size of a
  // page.
  const int visible = client.bottom / RowHeight();
  EXPECT_EQ(FirstVisible(), items_[0]);
  Press(barX, client.bottom - 3);  // the down arrow
  EXPECT_EQ(FirstVisible(), items_[1]);
  Press(barX, 2);  // the up arrow
  EXPECT_EQ(FirstVisible(), items_[0]);
  Press(barX, client.bottom - 20);  // the track below the thumb: a page
  EXPECT_EQ(FirstVisible(), items_[size_t(visible)]);
  // Two steps up from a page down leave the first row at visible - 2. The page back in the next
  // press would then reach -2 and has to stop at 0.
  Press(barX, 2);
  Press(barX, 2);
  Press(barX, handheld::controls::kScrollBarPx + 1);  // the track above the thumb: back a page, never before the start
  EXPECT_EQ(FirstVisible(), items_[0]);
  // Drag the thumb to the far end and a little beyond.
  const auto bar = handheld::controls::MeasureScrollBar(client.bottom, 40, visible, 0);
  // The thumb is computed for position 0, where the list stands at this moment. Grabbing its
  // middle keeps the press clear of the track on either side.
  const int grab = bar.thumbStart + bar.thumbLength / 2;
  SendMessageW(tree_, WM_LBUTTONDOWN, 0, MAKELPARAM(barX, grab));
  EXPECT_EQ(GetCapture(), tree_);
  // The point is 40 pixels below the client area and reaches the tree as a drag. The list stops
  // where its last page is full, at row 40 - visible.
  SendMessageW(tree_, WM_MOUSEMOVE, 0, MAKELPARAM(barX, client.bottom + 40));
  SendMessageW(tree_, WM_LBUTTONUP, 0, MAKELPARAM(barX, client.bottom + 40));
  EXPECT_EQ(GetCapture(), nullptr);
  EXPECT_EQ(FirstVisible(), items_[size_t(40 - visible)]);
  // The selection scrolls into view.
  Select(items_[3]);
  // Scrolling goes only as far as needed: an item above the view becomes the first row, and one
  // below it, as in the next step, becomes the last.
  EXPECT_EQ(FirstVisible(), items_[3]);
  Select(items_[39]);
  EXPECT_EQ(FirstVisible(), items_[size_t(40 - visible)]);
  const RECT last = ItemRect(items_[39]);
  EXPECT_LE(last.bottom, client.bottom);
}

TEST_F(TreeScrollTest, DeepFoldersGetAHorizontalBarThatScrollsTheRows) {
  HTREEITEM item = TVI_ROOT;
  std::vector<HTREEITEM> chain;
  // Hangs each item below the one before it, so the twelfth is indented far enough that its row no
  // longer fits the 200 pixel width.
  for (int depth = 0; depth < 12; ++depth) chain.push_back(item = Insert(item, "level" + std::to_string(depth)));
  Select(chain.back());  // expands every ancestor and scrolls the label into view
  RECT client;
  GetClientRect(tree_, &client);
  const RECT label = ItemRect(chain.back());
  EXPECT_GE(label.left, 0);
  EXPECT_LE(label.right, client.right);
  // The horizontal bar's left arrow scrolls back toward the start.
  const RECT before = ItemRect(chain[0]);
  Press(3, client.bottom - 3);
  const RECT after = ItemRect(chain[0]);
  // One press of the arrow is a step of 8 pixels. Scrolling back toward the start moves the rows
  // to the right, so left grows.
  EXPECT_EQ(after.left - before.left, 8);
}

class TreeDrawTest : public TreeViewTest {
 protected:
  // Four 16 x 15 icons, each of its own colour with a green border that the mask removes.
  void GiveIcons() {
    // One strip holds the four icons side by side, 4 times 16 pixels wide, stored row by row.
    std::vector<uint32_t> pixels(64 * 15);
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 64; ++x) {
        // The border is only the left column and the top row of each icon.
        const bool border = x % 16 == 0 || y == 0;
        pixels[size_t(y * 64 + x)] = border ? RGB(0, 255, 0) : IconColour(x / 16);
      }
    HBITMAP strip = handheld::gdi::CreateBitmapFromPixels(64, 15, pixels.data());
    imageList_ = ImageList_Create(16, 15, ILC_MASK, 4, 0);
    ImageList_AddMasked(imageList_, strip, RGB(0, 255, 0));
    // The image list has taken over the pixels by copying them, so the strip is no longer needed.
    DeleteObject(strip);
    SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(imageList_));
  }
  // Only the green part changes, 0, 40, 80 and 120 for the four icons, so a pixel tells which icon
  // was drawn.
  static COLORREF IconColour(int i) { return RGB(200, 40 * i, 90); }
  // A screen pixel at a point of the tree's client area.
  COLORREF At(int x, int y) const {
    // ScreenPixel counts from the corner of the screen, while the tests reckon in the tree's
    // client area.
    POINT p{x, y};
    ClientToScreen(tree_, &p);
    return handheld::ScreenPixel(p.x, p.y);
  }
  void Paint() {
    // Marks the whole client area and has it painted at once, so that the pixels read next show
    // the current state.
    InvalidateRect(tree_, nullptr, TRUE);
    UpdateWindow(tree_);
  }
};

TEST_F(TreeDrawTest, RowsShowLinesButtonsIconsAndTheHighlightedSelection) {
  GiveIcons();
  HTREEITEM folder = Insert(TVI_ROOT, "folder", TVI_SORT, 1);
  HTREEITEM picture = Insert(TVI_ROOT, "picture");
  TVITEMW images{};
  images.mask = TVIF_IMAGE | TVIF_SELECTEDIMAGE;
  images.hItem = picture;
  // The normal and the selected image differ, so the icon's colour shows which of them the tree
  // chose.
  images.iImage = 3;
  images.iSelectedImage = 2;
  SendMessageW(tree_, TVM_SETITEMW, 0, reinterpret_cast<LPARAM>(&images));
  Paint();
  const RECT folderLabel = ItemRect(folder);
  const int middle = (folderLabel.top + folderLabel.bottom) / 2;
  // Steps back from the label over the gap of 3 and the icon of 16 pixels.
  const int iconLeft = folderLabel.left - 16 - 3;
  const int buttonX = iconLeft - kTreeIndentPx + kTreeIndentPx / 2;
  // The folder's icon, its masked border left transparent.
  EXPECT_EQ(At(iconLeft + 5, middle), IconColour(1));
  // The icon's leftmost column is its green border, so the tree's background has to show through
  // here.
  EXPECT_EQ(At(iconLeft, middle), handheld::controls::kTreeBackground);
  // The plus button: a frame, and a cross of the sign colour.
  EXPECT_EQ(At(buttonX - 4, middle), handheld::controls::kTreeButtonFrame);
  EXPECT_EQ(At(buttonX, middle), handheld::controls::kTreeButtonSign);
  EXPECT_EQ(At(buttonX, middle - 2), handheld::controls::kTreeButtonSign);
  // Two pixels right and two up from the centre lies inside the frame but on neither stroke of the
  // cross.
  EXPECT_EQ(At(buttonX + 2, middle - 2), handheld::controls::kTreeBackground);
  // The dotted line from the button down to the next item: every other pixel.
  const RECT pictureLabel = ItemRect(picture);
  const int pictureMiddle = (pictureLabel.top + pictureLabel.bottom) / 2;
  int dots = 0, gaps = 0;
  // Starts 6 pixels below the button's centre, clear of its frame, which is 4 away. Alternating
  // pixels give counts of dots and gaps that differ by at most one, whatever the length.
  for (int y = middle + 6; y < pictureMiddle; ++y) (At(buttonX, y) == handheld::controls::kTreeLine ? dots : gaps)++;
  EXPECT_GT(dots, 2);
  EXPECT_NEAR(dots, gaps, 1);
  // No button for an item without children; its horizontal line reaches the icon.
  EXPECT_NE(At(buttonX - 4, pictureMiddle), handheld::controls::kTreeButtonFrame);
  EXPECT_EQ(At(iconLeft + 5, pictureMiddle), IconColour(3));
  // Selected: the selected image and a highlighted label with light text.
  Select(picture);
  Paint();
  EXPECT_EQ(At(iconLeft + 5, pictureMiddle), IconColour(2));
  EXPECT_EQ(At(pictureLabel.left, pictureMiddle), handheld::controls::kTreeHighlight);
  // Looks for any light pixel in the label, since which pixels the letters cover depends on the
  // font.
  bool lightText = false;
  for (int x = pictureLabel.left; x < pictureLabel.right; ++x)
    for (int y = pictureLabel.top; y < pictureLabel.bottom; ++y)
      lightText |= GetRValue(At(x, y)) > 200 && GetBValue(At(x, y)) > 200;
  EXPECT_TRUE(lightText);
  EXPECT_EQ(At(folderLabel.left, middle), handheld::controls::kTreeBackground) << "the folder is not highlighted";
  // Expanded: a minus, no vertical stroke.
  Insert(folder, "child");
  Expand(folder, TVE_EXPAND);
  Paint();
  EXPECT_EQ(At(buttonX, middle), handheld::controls::kTreeButtonSign);
  // The vertical stroke passed through this point while the button was a plus. The centre keeps
  // the sign colour in both states, so this pixel is what tells them apart.
  EXPECT_EQ(At(buttonX, middle - 2), handheld::controls::kTreeBackground);
  // The image list stays the caller's: the tree hands back the list it had.
  EXPECT_EQ(SendMessageW(tree_, TVM_SETIMAGELIST, TVSIL_NORMAL, 0), reinterpret_cast<LRESULT>(imageList_));
  // The list still answers with its four images after the tree has let go of it.
  EXPECT_EQ(ImageList_GetImageCount(imageList_), 4);
}

TEST_F(TreeDrawTest, AScrollBarIsDrawnWhenTheRowsDoNotFit) {
  for (int i = 0; i < 30; ++i) Insert(TVI_ROOT, "row" + std::to_string(i));
  Paint();
  RECT client;
  GetClientRect(tree_, &client);
  const int barX = client.right - handheld::controls::kScrollBarPx / 2;
  EXPECT_EQ(At(barX, 6), handheld::controls::kScrollArrow) << "the up arrow's point";
  // The list stands at its start, so the thumb is at the top and this point, at 80 of 100 pixels,
  // is bare track.
  EXPECT_EQ(At(barX, client.bottom / 2 + 30), handheld::controls::kScrollTrack);
}

}  // namespace
