// The selection dialog: its look, the chosen path and the preview pane, the stylus on the
// tree, OK without a choice, and opening it again.
#include <malloc.h>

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
constexpr int kDialogTop = handheld::kWorkArea.top;  // the dialog's client area starts below the navigation bar
constexpr COLORREF kRed = RGB(200, 30, 40);
constexpr COLORREF kBlue = RGB(20, 40, 220);

COLORREF DialogPixel(int x, int y) { return handheld::ScreenPixel(x, kDialogTop + y); }

TEST_F(ChoiceTest, TheDialogShowsItsBlocksTheTreeAndAWhitePane) {
  RunDialog({[&] {
    EXPECT_EQ(DialogPixel(230, 5), kGameOrange);    // the block at the top right
    EXPECT_EQ(DialogPixel(10, 60), kGameOrange);    // left, beside the tree
    EXPECT_EQ(DialogPixel(10, 250), kGameOrange);   // bottom left, beside the pane
    EXPECT_EQ(DialogPixel(230, 200), kGameOrange);  // bottom right
    EXPECT_EQ(DialogPixel(100, 115), kGameWhite);   // between the tree and the pane
    EXPECT_EQ(DialogPixel(100, 160), kGameWhite) << "the pane is white before a choice";
    // The tree's host, bordered, at (20, 10) and 200 x 100.
    RECT host;
    GetWindowRect(GetApp()->selectPicture->directoryView->hostWindow, &host);
    EXPECT_EQ(host.left, 20);
    EXPECT_EQ(host.top, kDialogTop + 10);
    EXPECT_EQ(host.right - host.left, 200);
    EXPECT_EQ(host.bottom - host.top, 100);
    // The root item's closed folder icon is drawn from bitmap 109: somewhere in its row
    // there is colour that is neither the tree's white nor the line grey.
    const RECT label = LabelRect(Item({u"\\"}));
    POINT p{label.left - 19, label.top};
    ClientToScreen(Tree(), &p);
    bool iconSeen = false;
    for (int y = 0; y < 15; ++y)
      for (int x = 0; x < 16; ++x) {
        const COLORREF c = handheld::ScreenPixel(p.x + x, p.y + y);
        iconSeen |= c != RGB(255, 255, 255) && c != RGB(128, 128, 128) && c != RGB(0, 255, 0);
      }
    EXPECT_TRUE(iconSeen);
  }});
}

TEST_F(ChoiceTest, ASelectedPictureBecomesTheChoiceAndFillsThePane) {
  device_.WriteFile("red.bmp", Solid(kRed));
  device_.WriteFile("blue.bmp", Solid(kBlue));
  device_.WriteFile("gone.jpg", Solid(kBlue));
  device_.WriteFile("broken.gif", std::vector<uint8_t>{'G', 'I', 'F', '8', '9', 'a', 1, 0});
  device_.MakeFolder("Folder");
  device_.MakeFolder("Folder.jpg");
  RunDialog({[&] {
    Expand(Item({u"\\"}));
    Select(Item({u"\\", u"red.bmp"}));
    EXPECT_EQ(Chosen(), u"\\red.bmp");
    EXPECT_EQ(PanePixel(1, 1), kRed);
    EXPECT_EQ(PanePixel(130, 130), kRed) << "stretched over the pane";
    Select(Item({u"\\", u"blue.bmp"}));
    EXPECT_EQ(Chosen(), u"\\blue.bmp");
    EXPECT_EQ(PanePixel(60, 60), kBlue);
    // A folder changes neither the choice nor the pane.
    Select(Item({u"\\", u"Folder"}));
    EXPECT_EQ(Chosen(), u"\\blue.bmp");
    EXPECT_EQ(PanePixel(60, 60), kBlue);
    // A repaint shows the pane's bitmap again without reading the file.
    std::filesystem::remove(std::filesystem::path(device_.host()) / "blue.bmp");
    InvalidateRect(GetApp()->selectPicture->preview.paneWindow, nullptr, TRUE);
    UpdateWindow(GetApp()->selectPicture->preview.paneWindow);
    EXPECT_EQ(PanePixel(60, 60), kBlue);
    // Whatever cannot be shown is chosen all the same, and clears the pane rather than
    // leave another file's picture in it: a picture deleted since it was listed, a file
    // that does not decode, a folder named like a picture.
    for (const std::u16string name : {u"gone.jpg", u"broken.gif", u"Folder.jpg"}) {
      SCOPED_TRACE(Narrow(name));
      ASSERT_EQ(SelectPicture::ShowPicture(GetApp()->selectPicture, u"\\red.bmp"), 1);
      ASSERT_EQ(PanePixel(60, 60), kRed);
      std::filesystem::remove(std::filesystem::path(device_.host()) / "gone.jpg");
      EXPECT_EQ(SelectPicture::ShowPicture(GetApp()->selectPicture, (u"\\" + name).c_str()), 0);
      EXPECT_EQ(Chosen(), u"\\" + name);
      EXPECT_EQ(PanePixel(1, 1), kGameWhite);
      EXPECT_EQ(PanePixel(60, 60), kGameWhite);
      EXPECT_EQ(PanePixel(130, 130), kGameWhite);
    }
  }});
}

// A picture that takes more than a frame's work to decode is given up when the player
// presses while it decodes (here the press on OK that follows the selection in the
// script): the pane is cleared rather than left with the picture before. Decoded in full
// when nothing waits.
TEST_F(ChoiceTest, ALongPreviewIsGivenUpWhenThePlayerPressesAgain) {
  device_.WriteFile("red.bmp", Solid(kRed));
  device_.WriteFile("big.bmp", testsupport::MakeBmp(1200, 1000, [](int, int) { return kBlue; }));
  RunOpenings({
      {[&] {
        Expand(Item({u"\\"}));
        Select(Item({u"\\", u"red.bmp"}));
        Select(Item({u"\\", u"big.bmp"}));
        EXPECT_EQ(Chosen(), u"\\big.bmp");
        EXPECT_EQ(GetApp()->selectPicture->preview.picture.bitmap, nullptr) << "given up";
        EXPECT_EQ(PanePixel(60, 60), kGameWhite) << "the pane shows no other picture";
      }},
      {[&] {
         Expand(Item({u"\\"}));
         Select(Item({u"\\", u"big.bmp"}));
       },
       [&] { EXPECT_EQ(PanePixel(60, 60), kBlue) << "no press waited while it decoded"; }},
  });
}

// The same while the decoder reads data that makes no pixels (a picture whose pixels lie
// megabytes past its header): its progress by the bytes it reads lets the preview give it up
// there too, long before the pixels.
TEST_F(ChoiceTest, APreviewIsGivenUpWhileItsDataMakesNoPixels) {
  device_.WriteFile("red.bmp", Solid(kRed));
  std::vector<uint8_t> far = testsupport::MakeBmp(40, 30, [](int, int) { return kBlue; });
  const size_t pixels = 54, gap = size_t(8) << 20;
  const uint32_t offset = uint32_t(pixels + gap);
  for (int i = 0; i < 4; ++i) far[size_t(10 + i)] = uint8_t(offset >> (8 * i));
  far.insert(far.begin() + long(pixels), gap, 0);
  device_.WriteFile("far.bmp", far);
  RunOpenings({
      {[&] {
        Expand(Item({u"\\"}));
        Select(Item({u"\\", u"red.bmp"}));
        Select(Item({u"\\", u"far.bmp"}));
        EXPECT_EQ(GetApp()->selectPicture->preview.picture.bitmap, nullptr) << "given up";
        EXPECT_EQ(PanePixel(60, 60), kGameWhite) << "the pane shows no other picture";
      }},
      {[&] {
         Expand(Item({u"\\"}));
         Select(Item({u"\\", u"far.bmp"}));
       },
       [&] { EXPECT_EQ(PanePixel(60, 60), kBlue) << "no press waited while it decoded"; }},
  });
}

TEST_F(ChoiceTest, TheStylusExpandsSelectsAndToggles) {
  device_.WriteFile("Folder/red.bmp", Solid(kRed));
  const auto middle = [](const RECT& r) { return POINT{(r.left + r.right) / 2, (r.top + r.bottom) / 2}; };
  const auto tapButton = [&](HTREEITEM item) {
    const RECT r = LabelRect(item);
    TapTree(r.left - kTreeIconWidth - 3 - 9, (r.top + r.bottom) / 2);
  };
  RunDialog({
      [&] { tapButton(Item({u"\\"})); },
      [&] {
        EXPECT_EQ(Children(Item({u"\\"})), Strings{"Folder"});
        const POINT p = middle(LabelRect(Item({u"\\", u"Folder"})));
        TapTree(p.x, p.y);  // a double tap: selected by the first, expanded by the second
        TapTree(p.x, p.y);
      },
      [&] {
        EXPECT_EQ(Children(Item({u"\\", u"Folder"})), Strings{"red.bmp"});
        const POINT p = middle(LabelRect(Item({u"\\", u"Folder", u"red.bmp"})));
        TapTree(p.x, p.y);
      },
      [&] {
        EXPECT_EQ(Chosen(), u"\\Folder\\red.bmp");
        EXPECT_EQ(PanePixel(60, 60), kRed);
      },
  });
}

TEST_F(ChoiceTest, OkWithoutAChoiceBeginsNothingAndASecondOpeningStartsAfresh) {
  device_.WriteFile("red.bmp", Solid(kRed));
  std::vector<size_t> counts;
  RunOpenings({
      {[&] { EXPECT_EQ(Chosen(), u""); }},
      {[&] {
        EXPECT_EQ(Chosen(), u"");
        EXPECT_EQ(SendMessageW(Tree(), TVM_GETCOUNT, 0, 0), 1) << "only the root again";
        Expand(Item({u"\\"}));
        Select(Item({u"\\", u"red.bmp"}));
        EXPECT_EQ(PanePixel(60, 60), kRed);
      }},
      {[&] { EXPECT_EQ(DialogPixel(100, 160), kGameWhite) << "a fresh pane"; }},
  });
  // No board in this program: a choice is read, but no game can be dealt.
  EXPECT_EQ(startResults, (std::vector<int>{0, 0, 0}));
  EXPECT_EQ(GetApp()->selectPicture, nullptr);
}

TEST_F(ChoiceTest, ASecondDialogDoesNotOpenWhileOneRuns) {
  RunDialog({[&] {
    SelectPicture* running = GetApp()->selectPicture;
    HWND dialog = running->dialog;
    SelectPicture other{};
    other.dialog = reinterpret_cast<HWND>(uintptr_t(1));
    SelectPicture::ShowModal(&other);
    EXPECT_EQ(other.dialog, nullptr);
    EXPECT_EQ(GetApp()->selectPicture, running);
    EXPECT_TRUE(IsWindow(dialog));
  }});
}

// The heap in use. glibc's allocator keeps a few freed chunks of each small size in a
// per-thread cache that mallinfo2 counts as in use, so what the cache holds would swing the
// figure by tens of kilobytes from one moment to the next. Taking seven chunks of every
// cached size empties the cache; the chunks taken are then subtracted.
size_t HeapInUse() {
  constexpr size_t kCachedPerSize = 7;
  std::vector<void*> taken;
  size_t takenBytes = 0;
  for (size_t size = 8; size <= 1024; size += 16)
    for (size_t i = 0; i < kCachedPerSize; ++i)
      if (void* p = malloc(size)) {
        taken.push_back(p);
        takenBytes += malloc_usable_size(p) + sizeof(size_t);
      }
  const size_t inUse = mallinfo2().uordblks;
  for (void* p : taken) free(p);
  return inUse - takenBytes;
}

// Open and close the dialog 200 times, expanding and collapsing folders 1,000 times in all,
// and selecting a picture each time: windows, GDI objects, local allocations and the heap
// end where they were after the first opening.
TEST_F(ChoiceTest, Soak) {
  device_.WriteFile("Folder/a.jpg", Solid(kRed));
  device_.WriteFile("Folder/Sub/b.bmp", Solid(kBlue));
  device_.WriteFile("c.gif", Solid(kBlue));
  handheld::testing::ObjectCounts first, last;
  size_t firstHeap = 0, lastHeap = 0;
  constexpr int kOpenings = 200;
  std::vector<std::vector<Step>> openings;
  for (int i = 0; i < kOpenings; ++i) {
    openings.push_back({[&, i] {
      // The tree view logs every expansion to the debug output, which keeps it; emptied
      // here, so that the heap compared below is the dialog's and not that log's.
      handheld::testing::ClearDebugOutput();
      HTREEITEM root = Item({u"\\"});
      for (int round = 0; round < 2; ++round) {
        Expand(root);
        Expand(Item({u"\\", u"Folder"}));
        Expand(Item({u"\\", u"Folder", u"Sub"}));
        Select(Item({u"\\", u"Folder", u"Sub", u"b.bmp"}));
        Collapse(Item({u"\\", u"Folder"}));
        if (round == 0) Collapse(root);
      }
      Expand(Item({u"\\", u"Folder"}));
      if (i == 0 || i == kOpenings - 1) {
        (i == 0 ? first : last) = handheld::testing::CountObjects();
        (i == 0 ? firstHeap : lastHeap) = HeapInUse();
      }
    }});
  }
  RunOpenings(openings);
  ASSERT_EQ(startResults.size(), size_t(kOpenings));
  EXPECT_EQ(first, last) << handheld::testing::Describe(first) << " then " << handheld::testing::Describe(last);
  EXPECT_LT(lastHeap, firstHeap + 64 * 1024) << "heap grew from " << firstHeap << " to " << lastHeap;
}

}  // namespace
}  // namespace choice_test
