// The directory tree browser inside the selection dialog, on a temporary device folder:
// what it lists, how folders are read and forgotten, and which selections hand a picture
// over.
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "choice.h"
#include "handheld/testing.h"
#include "newgame/directory_view.h"
#include "newgame/select_picture.h"

namespace choice_test {
namespace {

using Strings = std::vector<std::string>;

// The root is checked before anything is expanded, so its children flag comes from how the row was
// inserted and not from a read of the folder: the flag is 1 while the tree holds one item and the
// root has no child rows, although a.jpg is on the device.
TEST_F(ChoiceTest, TheTreeOpensWithTheRootAloneClosedAndExpandable) {
  device_.WriteFile("a.jpg", Solid(RGB(1, 2, 3)));
  bool checked = false;
  RunDialog({[&] {
    ASSERT_NE(Tree(), nullptr);
    HTREEITEM root = Item({u"\\"});
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(SendMessageW(Tree(), TVM_GETCOUNT, 0, 0), 1);
    EXPECT_EQ(Icon(root), kIconClosedFolder);
    EXPECT_EQ(ChildrenFlag(root), 1);
    EXPECT_EQ(Children(root), Strings{});
    // An ASSERT that fails inside the lambda returns from the lambda alone. The flag is set last,
    // so the check after the dialog fails if the step never ran or stopped halfway.
    checked = true;
  }});
  EXPECT_TRUE(checked);
}

TEST_F(ChoiceTest, ExpandingListsFoldersAndPicturesInSortedOrderWithTheirIcons) {
  // The names probe the ending: x.jpg.txt and i.png.txt have a picture ending in the middle only,
  // jpg has no dot, and f.bmp.gif counts by its last ending. Of the twelve files, eight are to be
  // listed.
  for (const char* file : {"b.JPG", "a.bmp", "C.Gif", "d.jpeg", "notes.txt", "x.jpg.txt", "jpg", "e.JPEG", "f.bmp.gif",
                           "g.png", "H.PNG", "i.png.txt"})
    device_.WriteFile(file, Solid(RGB(1, 2, 3)));
  device_.MakeFolder("Folder");
  device_.MakeFolder("zeta");
  device_.MakeFolder("Bfolder");
  RunDialog({[&] {
    HTREEITEM root = Item({u"\\"});
    // Cleared after the dialog has opened, so that the exact comparison below sees the messages of
    // this expansion alone.
    handheld::testing::ClearDebugOutput();
    Expand(root);
    // Folders and pictures share one order that ignores case: b.JPG comes before Bfolder because
    // the dot sorts before the letter f, and f.bmp.gif comes before Folder in the same way.
    EXPECT_EQ(Children(root), (Strings{"a.bmp", "b.JPG", "Bfolder", "C.Gif", "d.jpeg", "e.JPEG", "f.bmp.gif", "Folder",
                                       "g.png", "H.PNG", "zeta"}));
    EXPECT_EQ(Icon(root), kIconOpenFolder);
    EXPECT_EQ(Icon(Item({u"\\", u"Folder"})), kIconClosedFolder);
    EXPECT_EQ(ChildrenFlag(Item({u"\\", u"Folder"})), 1);
    EXPECT_EQ(Icon(Item({u"\\", u"b.JPG"})), kIconPicture);
    EXPECT_EQ(Icon(Item({u"\\", u"H.PNG"})), kIconPicture);
    EXPECT_EQ(ChildrenFlag(Item({u"\\", u"b.JPG"})), 0);
    EXPECT_EQ(handheld::testing::DebugOutput(), u"Item expanding\r\n");
    Collapse(root);
    EXPECT_EQ(Icon(root), kIconClosedFolder);
    // The output was not cleared in between, so the line from the expansion is still at the front.
    EXPECT_EQ(handheld::testing::DebugOutput(), u"Item expanding\r\nItem collapsing\r\nItem collapsed\r\n");
  }});
}

TEST_F(ChoiceTest, DotEntriesAreNeverInsertedAndFilesThatAreNotPicturesAreRefused) {
  RunDialog({[&] {
    DirectoryView* view = GetApp()->selectPicture->directoryView;
    HTREEITEM root = Item({u"\\"});
    WCHAR dot[] = u".", dots[] = u"..", text[] = u"readme.txt", pic[] = u"p.GIF";
    // A result of 1 does not mean that a row was inserted: both dot names return it, and the list
    // of children at the end shows that neither left a row.
    EXPECT_EQ(DirectoryView::AddItem(view, dot, root, 1), 1);
    EXPECT_EQ(DirectoryView::AddItem(view, dots, root, 1), 1);
    EXPECT_EQ(DirectoryView::AddItem(view, text, root, 0), 0);
    EXPECT_NE(DirectoryView::AddItem(view, pic, root, 0), 0);
    EXPECT_EQ(std::u16string(pic), u"p.GIF") << "the name is left as it was";
    // The root is never expanded here, so its one child can only come from the direct call with
    // p.GIF.
    EXPECT_EQ(Children(root), Strings{"p.GIF"});
  }});
}

TEST_F(ChoiceTest, AnEmptyFolderLosesItsButtonAndAFolderStartingWithATextFileStillListsTheRest) {
  device_.MakeFolder("empty");
  // The digit sorts before the letters, which makes this text file the folder's first entry, ahead
  // of pic.jpg and sub.
  device_.WriteFile("mixed/0readme.txt", {1});
  device_.WriteFile("mixed/pic.jpg", Solid(RGB(1, 2, 3)));
  device_.MakeFolder("mixed/sub");
  RunDialog({[&] {
    Expand(Item({u"\\"}));
    HTREEITEM empty = Item({u"\\", u"empty"});
    Expand(empty);
    EXPECT_EQ(ChildrenFlag(empty), 0);
    EXPECT_EQ(Children(empty), Strings{});
    // No button: a tap where the button was does nothing, and the control will not expand
    // it again.
    handheld::testing::ClearDebugOutput();
    // With its flag at 0 the folder gets no expanding message at all, which is why the output
    // stays empty and does not show a second read.
    Expand(empty);
    EXPECT_EQ(handheld::testing::DebugOutput(), u"");
    HTREEITEM mixed = Item({u"\\", u"mixed"});
    Expand(mixed);
    EXPECT_EQ(ChildrenFlag(mixed), 0) << "its first entry was not listed";
    EXPECT_EQ(Children(mixed), (Strings{"pic.jpg", "sub"}));
  }});
}

// Only ordinary files are pictures, whatever their names: a FIFO would make the load wait
// for a writer and a device never ends. And a folder that cannot be read (here one deleted
// after it was listed) loses its button as an empty one does.
TEST_F(ChoiceTest, FifosAndDevicesAreNotPicturesAndAnUnreadableFolderLosesItsButton) {
  namespace fs = std::filesystem;
  // The FIFOs, the link and the later removal are made with host calls, so they need the real path
  // behind the device's root.
  const fs::path host = device_.host();
  device_.WriteFile("real.bmp", Solid(RGB(1, 2, 3)));
  ASSERT_EQ(mkfifo((host / "fifo.jpg").c_str(), 0600), 0);
  // A link to an existing device gives a picture name that leads to a character device, without
  // the rights that making a device node takes.
  fs::create_symlink("/dev/null", host / "null.gif");
  device_.WriteFile("fifofirst/b.bmp", Solid(RGB(1, 2, 3)));
  // a.jpg sorts before b.bmp, so here the FIFO is the first entry and a real picture follows it.
  ASSERT_EQ(mkfifo((host / "fifofirst/a.jpg").c_str(), 0600), 0);
  device_.MakeFolder("gone");
  RunDialog({[&] {
    Expand(Item({u"\\"}));
    EXPECT_EQ(Children(Item({u"\\"})), (Strings{"fifofirst", "gone", "real.bmp"}));
    HTREEITEM fifoFirst = Item({u"\\", u"fifofirst"});
    Expand(fifoFirst);
    EXPECT_EQ(Children(fifoFirst), Strings{"b.bmp"});
    EXPECT_EQ(ChildrenFlag(fifoFirst), 0) << "its first entry was not listed";

    // The folder goes only after the root was expanded: its row is still in the tree, and
    // expanding it is what meets the failed search.
    fs::remove(host / "gone");
    HTREEITEM gone = Item({u"\\", u"gone"});
    handheld::testing::ClearDebugOutput();
    Expand(gone);
    EXPECT_EQ(handheld::testing::DebugOutput(), u"Item expanding\r\nFindFirstFile returned invalid handle");
    EXPECT_EQ(ChildrenFlag(gone), 0);
    EXPECT_EQ(Children(gone), Strings{});
  }});
}

TEST_F(ChoiceTest, CollapsingForgetsAFolderAndTheNextExpansionReadsItAgain) {
  device_.WriteFile("Folder/a.jpg", Solid(RGB(1, 2, 3)));
  device_.WriteFile("Folder/Deep/b.jpg", Solid(RGB(1, 2, 3)));
  RunDialog({[&] {
    Expand(Item({u"\\"}));
    HTREEITEM folder = Item({u"\\", u"Folder"});
    Expand(folder);
    Expand(Item({u"\\", u"Folder", u"Deep"}));
    // Five items: the root, Folder, a.jpg, Deep and b.jpg. Collapsing Folder removes the three
    // below it and leaves two.
    EXPECT_EQ(SendMessageW(Tree(), TVM_GETCOUNT, 0, 0), 5);
    Collapse(folder);
    EXPECT_EQ(Children(folder), Strings{}) << "expanded subfolders included";
    EXPECT_EQ(SendMessageW(Tree(), TVM_GETCOUNT, 0, 0), 2);
    device_.WriteFile("Folder/new.gif", Solid(RGB(1, 2, 3)));
    // Folder's own row outlived the collapse, so its handle still serves. Deep's row was deleted
    // and inserted anew, so it has to be looked up again below.
    Expand(folder);
    EXPECT_EQ(Children(folder), (Strings{"a.jpg", "Deep", "new.gif"}));
    EXPECT_EQ(Children(Item({u"\\", u"Folder", u"Deep"})), Strings{}) << "unread until expanded";
  }});
}

// The wheel scrolls the tree three rows a notch while it has a vertical bar, and with
// Shift sideways while it has a horizontal one; it stops at the ends.
TEST_F(ChoiceTest, TheWheelScrollsTheTreeByLinesWhileItHasThatBar) {
  // Counting from 100 gives each name three digits, so text order is number order and folder 129
  // is the last of the folders.
  for (int i = 0; i < 30; ++i) device_.MakeFolder("folder " + std::to_string(100 + i));
  device_.WriteFile(std::string(70, 'w') + ".jpg", Solid(RGB(1, 2, 3)));
  int rowHeight = 0;
  // Scrolling is measured by where the root's label stands: its top turns negative as rows move up
  // out of view, its left shrinks as the tree moves sideways.
  auto rootTop = [] { return LabelRect(Item({u"\\"})).top; };
  auto labelLeft = [] { return LabelRect(Item({u"\\"})).left; };
  int left = 0;
  // Each step ends with a wheel turn, and the next step begins by checking its effect. Values
  // needed by later steps, such as the row height, live outside the lambdas.
  RunDialog({[&] {
               // One row: no bar, and the wheel does nothing.
               EXPECT_EQ(GetWindowLongW(Tree(), GWL_STYLE) & (WS_VSCROLL | WS_HSCROLL), 0);
               WheelTree(20, 5, 1);
             },
             [&] {
               EXPECT_EQ(rootTop(), 0);
               Expand(Item({u"\\"}));
               RECT r = LabelRect(Item({u"\\"}));
               rowHeight = r.bottom - r.top;
               left = labelLeft();
               EXPECT_NE(GetWindowLongW(Tree(), GWL_STYLE) & WS_VSCROLL, 0);
               EXPECT_NE(GetWindowLongW(Tree(), GWL_STYLE) & WS_HSCROLL, 0) << "the long name is wider than the tree";
               WheelTree(20, 5, 1);
             },
             [&] {
               EXPECT_EQ(rootTop(), -3 * rowHeight) << "one notch: three rows";
               WheelTree(20, 5, 2);
             },
             [&] {
               // Two more notches on top of the first: 3 + 2 * 3 = 9 rows. Positive notches scroll
               // down, negative ones up.
               EXPECT_EQ(rootTop(), -9 * rowHeight);
               WheelTree(20, 5, -1000);
             },
             [&] {
               EXPECT_EQ(rootTop(), 0) << "up stops at the top";
               // A thousand notches would be 3000 rows, far beyond the 32 in the tree, so only the
               // stop at the end can leave rows in view.
               WheelTree(20, 5, 1000);
             },
             [&] {
               EXPECT_LT(rootTop(), -9 * rowHeight) << "down stops at the bottom, with rows left in view";
               RECT client{};
               GetClientRect(Tree(), &client);
               const RECT last = LabelRect(Item({u"\\", u"folder 129"}));
               EXPECT_GT(last.top, 0);
               EXPECT_LE(last.bottom, client.bottom) << "the last row is in view";
               WheelTree(20, 5, 1, true);
             },
             [&] {
               EXPECT_LT(labelLeft(), left) << "Shift: sideways";
               WheelTree(20, 5, -1, true);
             },
             [&] { EXPECT_EQ(labelLeft(), left); }});
}

// A selected item is handed over exactly when it is a picture file that the tree listed:
// its whole name ends in .bmp, .gif, .jpg, .jpeg or .png in any letter case. A folder never is,
// whatever its name.
TEST_F(ChoiceTest, ASelectionHandsOverListedPicturesOfAnyCaseAndLengthAndNeverAFolder) {
  const std::string longName = std::string(60, 'x') + ".Jpeg";
  struct Case {
    std::vector<std::u16string> item;
    std::u16string handedOver;  // empty: nothing
  };
  const std::vector<Case> cases = {
      {{u"\\", u"PHOTO.JPG"}, u"\\PHOTO.JPG"},
      {{u"\\", u"photo.jpeg"}, u"\\photo.jpeg"},
      {{u"\\", u"Shot.Png"}, u"\\Shot.Png"},
      {{u"\\", u"My Documents", u"a.jpg"}, u"\\My Documents\\a.jpg"},
      {{u"\\", std::u16string(longName.begin(), longName.end())},
       u"\\" + std::u16string(longName.begin(), longName.end())},
      {{u"\\", u"Oldjpg"}, u""},
      {{u"\\", u"folder.jpg"}, u""},
      {{u"\\", u"folder.png"}, u""},
      {{u"\\", u"My Documents"}, u""},
      {{u"\\"}, u""},
  };
  device_.WriteFile("PHOTO.JPG", Solid(RGB(1, 2, 3)));
  device_.WriteFile("photo.jpeg", Solid(RGB(1, 2, 3)));
  device_.WriteFile("Shot.Png", Solid(RGB(1, 2, 3)));
  device_.WriteFile("My Documents/a.jpg", Solid(RGB(1, 2, 3)));
  device_.WriteFile(longName, Solid(RGB(1, 2, 3)));
  device_.MakeFolder("Oldjpg");
  device_.MakeFolder("folder.jpg");
  device_.MakeFolder("folder.png");
  RunDialog({[&] {
    Expand(Item({u"\\"}));
    // Item finds only rows that have been inserted, so the folder must be expanded before the case
    // with a.jpg inside it is looked up.
    Expand(Item({u"\\", u"My Documents"}));
    for (const Case& c : cases) {
      SelectPicture* record = GetApp()->selectPicture;
      // Emptied before each selection, so that a path found afterwards was handed over by this
      // case and is not left from the one before.
      record->chosenPath[0] = 0;
      HTREEITEM item = Item(c.item);
      ASSERT_NE(item, nullptr) << Narrow(c.item.back());
      Select(item);
      EXPECT_EQ(Narrow(Chosen()), Narrow(c.handedOver)) << Narrow(c.item.back());
    }
  }});
}

// Paths are built in 260 characters, the terminator included. Folder names: a 100, b 100,
// so \a..\b.. is 202 characters.
TEST_F(ChoiceTest, PathsTooLongForTheirBuffersListNothingAndHandNothingOver) {
  const std::string a(100, 'a'), b(100, 'b');
  const std::string tooDeep(60, 'c');  // \a\b\c is 263: its pattern cannot be built
  const std::string fits(50, 'd');     // \a\b\d is 253: its pattern has 257
  device_.WriteFile(a + "/" + b + "/" + tooDeep + "/x.jpg", Solid(RGB(1, 2, 3)));
  // 253 for the folder, a backslash and the five of e.jpg make 259, which with the terminator
  // fills the 260 exactly. f.jpeg is one character longer and does not fit.
  device_.WriteFile(a + "/" + b + "/" + fits + "/e.jpg", Solid(RGB(1, 2, 3)));   // 259 characters
  device_.WriteFile(a + "/" + b + "/" + fits + "/f.jpeg", Solid(RGB(1, 2, 3)));  // 260
  auto w = [](const std::string& s) { return std::u16string(s.begin(), s.end()); };
  RunDialog({[&] {
    Expand(Item({u"\\"}));
    Expand(Item({u"\\", w(a)}));
    Expand(Item({u"\\", w(a), w(b)}));
    // Both folders are listed, although the full path of the first is too long: listing needs only
    // the pattern of the parent, 202 + 4 = 206 characters.
    EXPECT_EQ(Children(Item({u"\\", w(a), w(b)})), (Strings{tooDeep, fits}));
    HTREEITEM deep = Item({u"\\", w(a), w(b), w(tooDeep)});
    Expand(deep);
    EXPECT_EQ(Children(deep), Strings{});
    HTREEITEM fitting = Item({u"\\", w(a), w(b), w(fits)});
    Expand(fitting);
    // f.jpeg is listed too, as the folder's pattern fits. Its own length matters only when it is
    // selected.
    EXPECT_EQ(Children(fitting), (Strings{"e.jpg", "f.jpeg"}));
    // The path that is too long is selected first, while nothing has been chosen yet, so an empty
    // result shows the refusal.
    Select(Item({u"\\", w(a), w(b), w(fits), u"f.jpeg"}));
    EXPECT_EQ(Chosen(), u"") << "a 260-character path is not handed over";
    Select(Item({u"\\", w(a), w(b), w(fits), u"e.jpg"}));
    EXPECT_EQ(Chosen().size(), 259u);
    EXPECT_EQ(Narrow(Chosen()), "\\" + a + "\\" + b + "\\" + fits + "\\e.jpg");
  }});
}

TEST_F(ChoiceTest, ItemPatternsJoinTheTextsWithOneBackslashAndRefuseWhatDoesNotFit) {
  device_.WriteFile("Windows/a.jpg", Solid(RGB(1, 2, 3)));
  RunDialog({[&] {
    DirectoryView* view = GetApp()->selectPicture->directoryView;
    Expand(Item({u"\\"}));
    Expand(Item({u"\\", u"Windows"}));
    // Eight characters more than the path length, all filled with a marker, so that a write past
    // the limit would show in the last check without damaging other memory.
    WCHAR out[kPathLength + 8];
    for (auto& c : out) c = u'#';
    ASSERT_EQ(DirectoryView::ItemPattern(view, Item({u"\\"}), out), 1);
    // The root's text is itself a backslash, so no second one may be added after it, while Windows
    // below needs one before the wildcard.
    EXPECT_EQ(std::u16string(out), u"\\*.*");
    ASSERT_EQ(DirectoryView::ItemPattern(view, Item({u"\\", u"Windows"}), out), 1);
    EXPECT_EQ(std::u16string(out), u"\\Windows\\*.*");
    // The pattern is built from the item's texts alone: a picture gets one just as a folder does.
    ASSERT_EQ(DirectoryView::ItemPattern(view, Item({u"\\", u"Windows", u"a.jpg"}), out), 1);
    EXPECT_EQ(std::u16string(out), u"\\Windows\\a.jpg\\*.*");
    // A deleted item, and no memory for the buffers.
    HTREEITEM gone = Item({u"\\", u"Windows", u"a.jpg"});
    // The handle is kept past the deletion on purpose, to show that a stale item yields 0 and no
    // pattern.
    SendMessageW(Tree(), TVM_DELETEITEM, 0, reinterpret_cast<LPARAM>(gone));
    EXPECT_EQ(DirectoryView::ItemPattern(view, gone, out), 0);
    // Counted before the failure is set up, so that a buffer still held after the refused call
    // would make the two counts differ.
    const size_t allocations = handheld::testing::LiveLocalAllocations();
    handheld::testing::FailAllocation(1);
    EXPECT_EQ(DirectoryView::ItemPattern(view, Item({u"\\", u"Windows"}), out), 0);
    handheld::testing::FailAllocation(-1);
    EXPECT_EQ(handheld::testing::LiveLocalAllocations(), allocations) << "the buffer that was had is freed";
    EXPECT_EQ(out[kPathLength], u'#') << "nothing written past the buffer";
  }});
}

}  // namespace
}  // namespace choice_test
