// The tree view's item pool on its own: handles that go stale with their items and answer
// only their own tree, sorted insertion among equal texts and into lists already out of
// order, and the invariant check that debug builds run.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "controls/treeitems.h"
#include "handheld/handheld.h"

namespace {

using namespace handheld::controls::treeitems;

// Two made-up window handles: the pool only compares them.
HWND const kTree = reinterpret_cast<HWND>(uintptr_t(0x1000));
HWND const kOtherTree = reinterpret_cast<HWND>(uintptr_t(0x2000));

std::string Narrow(const std::u16string& s) { return std::string(s.begin(), s.end()); }

// A tree of the pool's items: a hidden root and what the test links below it. Its items go
// back to the pool at the end, so that every test starts from the same pool.
class Items : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = NewItem(kTree);
    At(root_).depth = -1;
  }
  void TearDown() override {
    for (uint32_t index : Subtree(root_)) ReleaseItem(index);
  }
  uint32_t Add(uint32_t parent, const std::string& text) {
    const uint32_t index = NewItem(kTree);
    At(index).text = std::u16string(text.begin(), text.end());
    At(index).parent = parent;
    At(index).depth = At(parent).depth + 1;
    return index;
  }
  uint32_t AddSorted(uint32_t parent, const std::string& text) {
    const uint32_t index = Add(parent, text);
    LinkAt(index, SortedPosition(parent, At(index).text));
    ++count_;
    return index;
  }
  uint32_t AddAt(uint32_t parent, const std::string& text, size_t position) {
    const uint32_t index = Add(parent, text);
    LinkAt(index, position);
    ++count_;
    return index;
  }
  std::vector<std::string> Texts(uint32_t parent) const {
    std::vector<std::string> out;
    for (uint32_t c = At(parent).firstChild; c != kNone; c = At(c).next) out.push_back(Narrow(At(c).text));
    return out;
  }
  const char* Broken() const { return BrokenInvariant(kTree, root_, count_, kNone); }

  uint32_t root_ = kNone;
  size_t count_ = 0;
};

TEST_F(Items, AHandleNamesOneLiveItemOfOneTreeAndGoesStaleWithIt) {
  const uint32_t item = AddSorted(root_, "a");
  const HTREEITEM handle = HandleOf(item);
  EXPECT_EQ(Resolve(handle, kTree, root_), item);
  EXPECT_EQ(Resolve(handle, kOtherTree, root_), kNone) << "another tree's item";
  EXPECT_EQ(Resolve(HandleOf(root_), kTree, root_), kNone) << "the hidden root is no item";
  for (HTREEITEM special : {TVI_ROOT, TVI_FIRST, TVI_LAST, TVI_SORT, HTREEITEM(nullptr)})
    EXPECT_EQ(Resolve(special, kTree, root_), kNone);
  // A handle beyond the pool, and one with the slot part zero.
  EXPECT_EQ(Resolve(reinterpret_cast<HTREEITEM>(uintptr_t(0x1'FFFFFFFF)), kTree, root_), kNone);
  EXPECT_EQ(Resolve(reinterpret_cast<HTREEITEM>(uintptr_t(1) << 32), kTree, root_), kNone);
  // The slot is reused by the next item; the old handle must not reach it.
  const uint32_t generation = At(item).generation;
  Unlink(item);
  ReleaseItem(item);
  --count_;
  const uint32_t reused = AddSorted(root_, "b");
  ASSERT_EQ(reused, item) << "the freed slot comes back first";
  EXPECT_NE(HandleOf(reused), handle);
  EXPECT_EQ(Resolve(handle, kTree, root_), kNone);
  EXPECT_EQ(Resolve(HandleOf(reused), kTree, root_), reused);
  EXPECT_FALSE(IsSameItem(item, generation, kTree));
  EXPECT_TRUE(IsSameItem(reused, At(reused).generation, kTree));
  EXPECT_FALSE(IsSameItem(uint32_t(PoolSize()), 1, kTree)) << "a slot beyond the pool";
  EXPECT_EQ(Broken(), nullptr);
}

TEST_F(Items, SortedInsertionIgnoresCaseAndPutsEqualTextsAfterTheirEquals) {
  std::vector<uint32_t> alphas;  // in insertion order
  for (const char* text : {"beta", "Alpha", "gamma", "ALPHA", "alpha", "b"}) {
    const uint32_t index = AddSorted(root_, text);
    if (Compare(At(index).text, u"alpha") == 0) alphas.push_back(index);
  }
  EXPECT_EQ(Texts(root_), (std::vector<std::string>{"Alpha", "ALPHA", "alpha", "b", "beta", "gamma"}));
  EXPECT_TRUE(At(root_).childrenSorted);
  // Among equal texts the binary search must still find each one's own place.
  for (size_t i = 0; i < alphas.size(); ++i) EXPECT_EQ(PositionInParent(alphas[i]), i);
  EXPECT_EQ(Broken(), nullptr);
}

TEST_F(Items, AListPutOutOfOrderIsNoticedAndSortedInsertionThenScansFromTheFront) {
  AddAt(root_, "m", 0);
  AddAt(root_, "c", 1);  // after "m": out of order
  EXPECT_FALSE(At(root_).childrenSorted);
  AddAt(root_, "x", 0);
  // Before the first sibling that sorts after it: "x" is the first.
  AddSorted(root_, "n");
  EXPECT_EQ(Texts(root_), (std::vector<std::string>{"n", "x", "m", "c"}));
  EXPECT_EQ(Broken(), nullptr);
  // A list emptied is in order again.
  while (At(root_).firstChild != kNone) {
    const uint32_t first = At(root_).firstChild;
    Unlink(first);
    ReleaseItem(first);
    --count_;
  }
  EXPECT_TRUE(At(root_).childrenSorted);
  EXPECT_EQ(At(root_).lastChild, kNone);
}

TEST_F(Items, ARenamedItemThatBreaksTheOrderIsNoticed) {
  const uint32_t a = AddSorted(root_, "a");
  const uint32_t b = AddSorted(root_, "b");
  AddSorted(root_, "c");
  At(a).text = u"a2";  // still before "b"
  TextChanged(a);
  EXPECT_TRUE(At(root_).childrenSorted);
  At(b).text = u"z";
  TextChanged(b);
  EXPECT_FALSE(At(root_).childrenSorted);
  EXPECT_EQ(PositionInParent(b), 1u) << "found by a scan once the order is gone";
  EXPECT_EQ(Broken(), nullptr);
}

TEST_F(Items, LinksInsertAnywhereAndSubtreesListParentsFirst) {
  const uint32_t folder = AddSorted(root_, "folder");
  const uint32_t last = AddAt(folder, "last", 0);
  const uint32_t first = AddAt(folder, "first", 0);
  const uint32_t middle = AddAt(folder, "middle", 1);
  const uint32_t deep = AddSorted(middle, "deep");
  EXPECT_EQ(Texts(folder), (std::vector<std::string>{"first", "middle", "last"}));
  EXPECT_EQ(At(folder).firstChild, first);
  EXPECT_EQ(At(folder).lastChild, last);
  EXPECT_EQ(At(middle).prev, first);
  EXPECT_EQ(At(middle).next, last);
  EXPECT_EQ(Subtree(folder), (std::vector<uint32_t>{folder, first, middle, last, deep}));
  EXPECT_TRUE(IsAncestor(folder, deep));
  EXPECT_TRUE(IsAncestor(root_, deep));
  EXPECT_FALSE(IsAncestor(first, deep));
  EXPECT_FALSE(IsAncestor(deep, deep));
  EXPECT_EQ(Broken(), nullptr);
  Unlink(middle);
  EXPECT_EQ(At(first).next, last);
  EXPECT_EQ(At(last).prev, first);
  LinkAt(middle, 1);  // back where it was
  EXPECT_EQ(Broken(), nullptr);
}

TEST_F(Items, TheInvariantCheckNamesWhatIsBroken) {
  const uint32_t a = AddSorted(root_, "a");
  const uint32_t b = AddSorted(root_, "b");
  struct Case {
    const char* broken;
    void (*harm)(uint32_t first, uint32_t second, size_t& count);
  } cases[] = {
      {"sibling links disagree", [](uint32_t, uint32_t second, size_t&) { At(second).prev = kNone; }},
      {"a child's depth is wrong", [](uint32_t first, uint32_t, size_t&) { At(first).depth = 3; }},
      {"a list that claims order is out of order", [](uint32_t first, uint32_t, size_t&) { At(first).text = u"zz"; }},
      {"the item count is wrong", [](uint32_t, uint32_t, size_t& count) { ++count; }},
      {"a dead or foreign item is linked", [](uint32_t, uint32_t second, size_t&) { At(second).tree = kOtherTree; }},
  };
  for (const Case& c : cases) {
    const TreeItem savedA = At(a), savedB = At(b);
    size_t count = count_;
    c.harm(a, b, count);
    const char* found = BrokenInvariant(kTree, root_, count, kNone);
    EXPECT_STREQ(found ? found : "nothing", c.broken);
    At(a) = savedA;
    At(b) = savedB;
  }
  EXPECT_EQ(Broken(), nullptr);
  const uint32_t foreign = NewItem(kOtherTree);
  EXPECT_STREQ(BrokenInvariant(kTree, root_, count_, foreign), "the selection is not an item of the tree");
  ReleaseItem(foreign);
}

}  // namespace
