/*
 * Checks resource lookup and the loading of strings, menus, menu bars, bitmaps and icons against
 * resources written byte by byte in memory. The builder functions produce the raw layouts; the
 * fixture stores them, describes them in two tables and registers each table as a module, and its
 * tests then go through module and resource handles. The parser tests hand the same bytes straight
 * to the parsers, with no module between. The registered tables point into the fixture's vectors,
 * which therefore stay unchanged while a test runs. A test that unregisters the modules registers
 * them again, because TearDown removes both and then compares the object counts with those taken
 * before SetUp registered anything.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gdi/dc.h"
#include "handheld/handheld.h"
#include "handheld/program.h"
#include "handheld/testing.h"
#include "resources/icons.h"
#include "resources/menus.h"
#include "support/bytes.h"

namespace handheld::testing {
namespace {

// A 2 x 2 24-bit BMP file: red, green on top; blue, white below (stored bottom-up).
std::vector<uint8_t> BmpFile24() {
  Bytes b;
  // 54 is the 14-byte file header plus the 40-byte info header, and so also the offset of the
  // pixels. 16 is two rows of 2 x 3 = 6 bytes, each padded to 8.
  b.B('B').B('M').D(54 + 16).W(0).W(0).D(54);
  b.D(40).D(2).D(2).W(1).W(24).D(0).D(16).D(2835).D(2835).D(0).D(0);
  // A pixel is stored blue first, so 255, 0, 0 is blue and not red.
  b.B(255).B(0).B(0).B(255).B(255).B(255).W(0);  // bottom row: blue, white, padding
  b.B(0).B(0).B(255).B(0).B(255).B(0).W(0);      // top row: red, green, padding
  return b.v;
}

// The same kind of picture as a packed DIB (no file header), 8 bits a pixel with a
// three-colour palette: top row colours 1 and 2, bottom row colour 0.
std::vector<uint8_t> PackedDib8() {
  Bytes b;
  // The header counts three palette colours, so the pixels begin at 40 + 3 x 4 = 52. A reader that
  // assumed the full 256 colours would look far past the data.
  b.D(40).D(2).D(2).W(1).W(8).D(0).D(8).D(0).D(0).D(3).D(0);
  b.B(0).B(0).B(0).B(0);       // 0: black
  // Palette entries are blue, green, red and a spare byte: 30, 20, 10 gives RGB(10, 20, 30).
  b.B(30).B(20).B(10).B(0);    // 1: RGB(10, 20, 30)
  b.B(50).B(100).B(200).B(0);  // 2: RGB(200, 100, 50)
  b.B(0).B(0).W(0);            // bottom row
  b.B(1).B(2).W(0);            // top row
  return b.v;
}

// An .ico with two 32-bit entries: 16 x 16 opaque red and 32 x 32 opaque blue; with
// brokenLarge, the 32 x 32 entry's header claims 3 bits a pixel, which does not decode.
std::vector<uint8_t> IconFile(bool brokenLarge = false) {
  struct Entry {
    int size;
    uint32_t bgra;
  };
  const Entry entries[] = {{16, 0xFFFF0000}, {32, 0xFF0000FF}};
  std::vector<std::vector<uint8_t>> images;
  for (const Entry& e : entries) {
    Bytes img;
    // The height is doubled because the colour rows and the mask rows share one header. With
    // brokenLarge only this inner bit count is wrong.
    img.D(40).D(e.size).D(e.size * 2).W(1).W(brokenLarge && e.size == 32 ? 3 : 32).D(0).D(0).D(0).D(0).D(0).D(0);
    for (int i = 0; i < e.size * e.size; ++i) img.D(e.bgra);
    // A mask row takes four bytes at both sizes: 16 bits padded to 32, or exactly 32.
    for (int row = 0; row < e.size; ++row) img.D(0);  // AND mask: all opaque
    images.push_back(img.v);
  }
  Bytes ico;
  ico.W(0).W(1).W(2);
  // The images follow the 6-byte header and two 16-byte directory entries, so the first starts at
  // 38. It takes 40 + 1024 + 64 = 1128 bytes, which puts the second at 1166.
  uint32_t offset = 6 + 16 * 2;
  for (size_t i = 0; i < 2; ++i) {
    // The directory says 32 bits even for the broken image, so the entry is still chosen and the
    // fault shows only when it is decoded.
    ico.B(uint8_t(entries[i].size)).B(uint8_t(entries[i].size)).B(0).B(0).W(1).W(32);
    ico.D(uint32_t(images[i].size())).D(offset);
    offset += uint32_t(images[i].size());
  }
  for (const auto& img : images) ico.Append(img);
  return ico.v;
}

// Menu: popup "File" (Open 100, separator, Quit 101), popup "Help" (About 200).
std::vector<uint8_t> MenuData() {
  Bytes b;
  b.W(0).W(0);
  // 0x10 marks a popup, which has no id and is followed by its own items. 0x80 marks the last item
  // of a level: Quit ends "File", About ends "Help", and "Help" itself ends the top level.
  b.W(0x10).Text(u"File");
  b.W(0).W(100).Text(u"Open");
  b.W(0).W(0).Text(u"");
  // The 0x01 beside the end mark makes the item grayed.
  b.W(0x80 | 0x01).W(101).Text(u"Quit");
  b.W(0x10 | 0x80).Text(u"Help");
  b.W(0x80).W(200).Text(u"About");
  return b.v;
}

// The menu's id and the number of buttons, then seven values for each button: image, command,
// state, style, the id of the label's string, one that the tests do not look at, and the index of
// the submenu.
std::vector<uint8_t> MenuBarData() {
  Bytes b;
  b.W(102).W(2);
  b.W(0xFFFE).W(40003).W(0x04).W(0x18).W(40005).W(0).W(0);
  b.W(0xFFFE).W(57670).W(0x04).W(0x18).W(40008).W(0).W(1);
  return b.v;
}

// Written without a terminator, so a string's length can come only from the size of its resource:
// ten bytes are five characters.
std::vector<uint8_t> Utf16(const std::u16string& s) { return Bytes().Text(s, false).v; }

class ResourceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = CountObjects();
    data_ = {
        {'a', 'b', 'c'},                 // 0
        {0xFF, 0xD8, 0xFF, 0xE0},        // 1
        {'R', 'I', 'F', 'F'},            // 2
        Utf16(u"Hello"),                 // 3
        {},                              // 4: an empty string
        MenuData(),                      // 5
        MenuBarData(),                   // 6
        BmpFile24(),                     // 7
        PackedDib8(),                    // 8
        {'n', 'o', 't', ' ', 'b', 'm'},  // 9
        IconFile(),                      // 10
        {1, 2, 3, 4, 5, 6, 7, 8},        // 11: not an icon
        Utf16(u"other module"),          // 12
        IconFile(true),                  // 13
    };
    // The table takes raw pointers into data_, so data_ must be complete before this and must not
    // change afterwards. An empty entry becomes a null pointer with size 0.
    auto at = [&](size_t i) { return data_[i].empty() ? nullptr : data_[i].data(); };
    auto size = [&](size_t i) { return uint32_t(data_[i].size()); };
    // Each row gives the type as a string or a number, then the name as a string or a number, then
    // the data. Rows 0 to 11 match the indices of data_, but row 12 holds data_[13], as data_[12]
    // belongs to the other module.
    entries_ = {
        {nullptr, 10, nullptr, 5, at(0), size(0)},     {u"IMAGE", 0, nullptr, 119, at(1), size(1)},
        {u"Wave", 0, u"Click", 0, at(2), size(2)},     {nullptr, 6, nullptr, 1, at(3), size(3)},
        {nullptr, 6, nullptr, 2, at(4), size(4)},      {nullptr, 4, nullptr, 102, at(5), size(5)},
        {nullptr, 10, nullptr, 102, at(6), size(6)},   {nullptr, 2, nullptr, 107, at(7), size(7)},
        {nullptr, 2, nullptr, 108, at(8), size(8)},    {nullptr, 2, nullptr, 109, at(9), size(9)},
        {nullptr, 14, nullptr, 101, at(10), size(10)}, {nullptr, 14, nullptr, 103, at(11), size(11)},
        {nullptr, 14, nullptr, 105, at(13), size(13)},
    };
    // The same type and id as "Hello" in the first module, so that a lookup in the wrong module
    // gives a different text.
    other_ = {{nullptr, 6, nullptr, 1, at(12), size(12)}};
    // The tests expect a null module handle to mean this module. Wherever the two are registered
    // again, this one comes first too.
    module_ = RegisterModule(ResourceTable{entries_.data(), entries_.size()}, u"\\test.exe");
    otherModule_ = RegisterModule(ResourceTable{other_.data(), other_.size()}, u"\\other.dll");
    ASSERT_NE(module_, nullptr);
    ASSERT_NE(otherModule_, nullptr);
  }

  void TearDown() override {
    UnregisterModule(otherModule_);
    UnregisterModule(module_);
    EXPECT_EQ(Describe(CountObjects()), Describe(before_)) << "objects leaked";
  }

  std::vector<std::vector<uint8_t>> data_;
  std::vector<ResourceEntry> entries_;
  std::vector<ResourceEntry> other_;
  HINSTANCE module_ = nullptr;
  HINSTANCE otherModule_ = nullptr;
  ObjectCounts before_;
};

// Strings match without regard to case but only as a whole, and "#119" stands for the number 119.
// The id 102 exists both as a menu and as raw data, so the type has to take part in the choice. An
// unknown or null type is reported as a missing type, an unknown or null name within a known type
// as a missing name.
TEST_F(ResourceTest, FindsByIntegerAndStringNamesAndTypes) {
  struct Case {
    const char16_t* name;
    const char16_t* type;
    int entry;  // index into the table, or -1
    DWORD error;
  };
  const Case cases[] = {
      {MAKEINTRESOURCE(5), RT_RCDATA, 0, 0},
      {MAKEINTRESOURCE(119), u"IMAGE", 1, 0},
      {MAKEINTRESOURCE(119), u"image", 1, 0},
      {u"#119", u"Image", 1, 0},
      {u"#5", u"#10", 0, 0},
      {u"click", u"WAVE", 2, 0},
      {u"CLICK", u"wave", 2, 0},
      {MAKEINTRESOURCE(102), RT_MENU, 5, 0},
      {MAKEINTRESOURCE(102), RT_RCDATA, 6, 0},
      {MAKEINTRESOURCE(6), RT_RCDATA, -1, ERROR_RESOURCE_NAME_NOT_FOUND},
      {u"5", RT_RCDATA, -1, ERROR_RESOURCE_NAME_NOT_FOUND},  // a string "5" is not the id 5
      {MAKEINTRESOURCE(119), u"PICTURE", -1, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {MAKEINTRESOURCE(119), MAKEINTRESOURCE(11), -1, ERROR_RESOURCE_TYPE_NOT_FOUND},
      {u"Clic", u"WAVE", -1, ERROR_RESOURCE_NAME_NOT_FOUND},
      {nullptr, RT_RCDATA, -1, ERROR_RESOURCE_NAME_NOT_FOUND},
      {MAKEINTRESOURCE(5), nullptr, -1, ERROR_RESOURCE_TYPE_NOT_FOUND},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.entry);
    // Cleared so that an error read below comes from this lookup and not from the case before.
    SetLastError(0);
    HRSRC info = FindResourceW(module_, c.name, c.type);
    if (c.entry < 0) {
      EXPECT_EQ(info, nullptr);
      EXPECT_EQ(GetLastError(), c.error);
      continue;
    }
    ASSERT_NE(info, nullptr);
    const ResourceEntry& entry = entries_[size_t(c.entry)];
    EXPECT_EQ(SizeofResource(module_, info), entry.size);
    HGLOBAL loaded = LoadResource(module_, info);
    EXPECT_EQ(loaded, static_cast<const void*>(entry.data)) << "the data in place";
    EXPECT_EQ(LockResource(loaded), loaded);
    EXPECT_EQ(FindResourceW(module_, c.name, c.type), info) << "the same handle each time";
  }
}

TEST_F(ResourceTest, ANullModuleIsTheProgramsOwn) {
  HRSRC info = FindResourceW(nullptr, MAKEINTRESOURCE(119), u"IMAGE");
  ASSERT_NE(info, nullptr);
  EXPECT_EQ(info, FindResourceW(module_, MAKEINTRESOURCE(119), u"IMAGE"));
  EXPECT_EQ(SizeofResource(nullptr, info), 4u);
  EXPECT_EQ(SizeofResource(module_, info), 4u);
  WCHAR text[32];
  EXPECT_EQ(LoadStringW(otherModule_, 1, text, 32), 12);
  EXPECT_EQ(std::u16string(text), u"other module");
  EXPECT_EQ(LoadStringW(nullptr, 1, text, 32), 5);
}

TEST_F(ResourceTest, BadHandlesAreRefused) {
  HRSRC info = FindResourceW(module_, MAKEINTRESOURCE(5), RT_RCDATA);
  ASSERT_NE(info, nullptr);
  // Two handles of the wrong kind: one that is valid as a module, and the address of a local
  // variable, which belongs to nothing registered.
  HRSRC foreign = reinterpret_cast<HRSRC>(module_);
  int local = 0;
  HRSRC garbage = reinterpret_cast<HRSRC>(&local);
  for (HRSRC bad : {HRSRC(nullptr), foreign, garbage}) {
    SetLastError(0);
    EXPECT_EQ(SizeofResource(module_, bad), 0u);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
    EXPECT_EQ(LoadResource(module_, bad), nullptr);
  }
  // A resource handle belongs to its module.
  SetLastError(0);
  // The handle itself is good here; only the module it is asked of is wrong.
  EXPECT_EQ(SizeofResource(otherModule_, info), 0u);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  SetLastError(0);
  EXPECT_EQ(FindResourceW(reinterpret_cast<HMODULE>(&local), MAKEINTRESOURCE(5), RT_RCDATA), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // FreeResource has nothing to free and says FALSE, but notices what is no resource.
  SetLastError(0);
  EXPECT_FALSE(FreeResource(LoadResource(module_, info)));
  EXPECT_EQ(GetLastError(), 0u);
  EXPECT_FALSE(FreeResource(&local));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));

  // After its module goes, a resource handle is stale.
  UnregisterModule(otherModule_);
  // The other module is gone already, yet this one must still answer. Both handles then go stale
  // when it is unregistered too.
  HRSRC otherInfo = FindResourceW(module_, MAKEINTRESOURCE(1), RT_STRING);
  UnregisterModule(module_);
  EXPECT_EQ(SizeofResource(nullptr, info), 0u);
  EXPECT_EQ(LoadResource(nullptr, otherInfo), nullptr);
  EXPECT_EQ(FindResourceW(nullptr, MAKEINTRESOURCE(5), RT_RCDATA), nullptr) << "no module at all";
  // The same arrays are registered again, at the same addresses. A handle that stood only for the
  // address of its entry would come back to life here.
  module_ = RegisterModule(ResourceTable{entries_.data(), entries_.size()}, u"\\test.exe");
  otherModule_ = RegisterModule(ResourceTable{other_.data(), other_.size()}, u"\\other.dll");
  EXPECT_EQ(SizeofResource(module_, info), 0u) << "a new registration does not revive old handles";
}

TEST_F(ResourceTest, LoadStringCopiesWhatFits) {
  struct Case {
    UINT id;
    int maxCount;
    int result;
    std::u16string text;
  };
  // maxCount includes the terminator: with 5, "Hello" becomes "Hell" and the result is 4. Id 2
  // exists without data and id 3 does not exist, and both give 0. The id 0x10001 must not be cut
  // to 16 bits, or it would find string 1.
  const Case cases[] = {
      {1, 100, 5, u"Hello"}, {1, 6, 5, u"Hello"}, {1, 5, 4, u"Hell"}, {1, 2, 1, u"H"},
      {1, 1, 0, u""},        {2, 10, 0, u""},     {3, 10, 0, u""},    {0x10001, 10, 0, u""},
  };
  for (const Case& c : cases) {
    WCHAR buffer[128];
    // The filler lets the check of buffer[maxCount] below notice a single character written too
    // far.
    std::fill(std::begin(buffer), std::end(buffer), u'#');
    EXPECT_EQ(LoadStringW(module_, c.id, buffer, c.maxCount), c.result) << c.id << "/" << c.maxCount;
    EXPECT_EQ(std::u16string(buffer), c.text) << c.id << "/" << c.maxCount;
    EXPECT_EQ(buffer[c.maxCount], u'#') << "nothing past maxCount";
  }
  // maxCount 0: a read-only pointer to the string in place.
  const WCHAR* inPlace = nullptr;
  // With a count of 0 the buffer argument is taken as the address of a pointer. The string in
  // place has no terminator, so the returned 5 is the only measure of its length.
  EXPECT_EQ(LoadStringW(module_, 1, reinterpret_cast<LPWSTR>(&inPlace), 0), 5);
  EXPECT_EQ(static_cast<const void*>(inPlace), entries_[3].data);
  EXPECT_EQ(LoadStringW(module_, 1, nullptr, 10), 0);
}

TEST_F(ResourceTest, MenusLoadAsTreesAndDestroyOnce) {
  size_t menus = CountObjects().menus;
  HMENU menu = LoadMenuW(module_, MAKEINTRESOURCE(102));
  ASSERT_NE(menu, nullptr);
  // The whole tree counts as one menu object, popups included, and one DestroyMenu takes all of
  // it.
  EXPECT_EQ(CountObjects().menus, menus + 1);
  const resources::MenuObject* object = resources::LookupMenu(menu);
  ASSERT_NE(object, nullptr);
  ASSERT_EQ(object->items.size(), 2u);
  EXPECT_EQ(object->items[0].text, u"File");
  EXPECT_TRUE(object->items[0].popup);
  ASSERT_EQ(object->items[0].children.size(), 3u);
  // Quit is stored with 0x81; the end mark is dropped and 1 remains.
  EXPECT_EQ(object->items[0].children[2].flags, 1u) << "grayed, without the end mark";
  EXPECT_EQ(object->items[1].children[0].id, 200u);
  EXPECT_TRUE(DestroyMenu(menu));
  SetLastError(0);
  EXPECT_FALSE(DestroyMenu(menu));
  EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_HANDLE));
  EXPECT_EQ(resources::LookupMenu(menu), nullptr);
  EXPECT_FALSE(DestroyMenu(nullptr));
  // The id 5 exists, but only as raw data, so the type decides here.
  EXPECT_EQ(LoadMenuW(module_, MAKEINTRESOURCE(5)), nullptr) << "no such menu";
  HMENU second = LoadMenuW(module_, MAKEINTRESOURCE(102));
  // The first menu is already destroyed, so this also shows that its handle was not given out
  // again.
  EXPECT_NE(second, menu) << "each load makes a menu of its own";
  EXPECT_TRUE(DestroyMenu(second));

  resources::MenuBarResource bar;
  // This is the raw data with the id 102. That the menu it names is also 102 is a second, separate
  // lookup.
  ASSERT_TRUE(resources::LoadMenuBarResource(module_, 102, bar));
  EXPECT_EQ(bar.menuId, 102);
  ASSERT_EQ(bar.buttons.size(), 2u);
  EXPECT_EQ(bar.buttons[1].command, 57670);
  EXPECT_FALSE(resources::LoadMenuBarResource(module_, 103, bar));
}

TEST_F(ResourceTest, BitmapsDecodeFromFilesAndPackedDibs) {
  struct Case {
    UINT id;
    std::vector<uint32_t> pixels;  // 2 x 2, top-down COLORREF
  };
  const Case cases[] = {
      {107, {RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 255)}},
      {108, {RGB(10, 20, 30), RGB(200, 100, 50), RGB(0, 0, 0), RGB(0, 0, 0)}},
  };
  for (const Case& c : cases) {
    HBITMAP bitmap = LoadBitmapW(module_, MAKEINTRESOURCE(c.id));
    ASSERT_NE(bitmap, nullptr) << c.id;
    // The surface belongs to the bitmap, so it is read before DeleteObject.
    const Surface* surface = gdi::BitmapSurface(bitmap);
    ASSERT_NE(surface, nullptr);
    EXPECT_EQ(surface->width, 2);
    EXPECT_EQ(surface->height, 2);
    EXPECT_EQ(surface->pixels, c.pixels) << c.id;
    EXPECT_TRUE(DeleteObject(bitmap));
  }
  EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCE(109)), nullptr) << "not a DIB";
  EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCE(110)), nullptr) << "missing";
  EXPECT_EQ(LoadBitmapW(module_, MAKEINTRESOURCE(5)), nullptr) << "not a bitmap resource";
}

TEST_F(ResourceTest, IconsAreSharedAndGiveTheirPixels) {
  size_t icons = CountObjects().icons;
  HICON icon = LoadIconW(module_, MAKEINTRESOURCE(101));
  ASSERT_NE(icon, nullptr);
  EXPECT_EQ(LoadIconW(nullptr, MAKEINTRESOURCE(101)), icon) << "loading again shares the icon";
  EXPECT_EQ(CountObjects().icons, icons + 1);
  EXPECT_TRUE(DestroyIcon(icon));
  EXPECT_EQ(LoadIconW(module_, MAKEINTRESOURCE(101)), icon) << "a shared icon outlives DestroyIcon";

  struct Case {
    int desired;
    int size;
    uint32_t colour;
  };
  // The smallest image not below the desired size is chosen, and the largest when none is big
  // enough: 8 gives 16, 17 gives 32, 64 gives 32.
  const Case cases[] = {{8, 16, 0xFFFF0000}, {16, 16, 0xFFFF0000}, {17, 32, 0xFF0000FF}, {64, 32, 0xFF0000FF}};
  for (const Case& c : cases) {
    int width = 0, height = 0;
    std::vector<uint32_t> rgba;
    ASSERT_TRUE(resources::IconPixels(icon, c.desired, width, height, rgba)) << c.desired;
    EXPECT_EQ(width, c.size) << c.desired;
    EXPECT_EQ(height, c.size) << c.desired;
    ASSERT_EQ(rgba.size(), size_t(c.size * c.size));
    EXPECT_EQ(rgba[0], c.colour) << c.desired;
  }
  // Only the entry that the directory chooses is decoded; when it does not decode, the
  // choice is made again among the entries that do.
  HICON broken = LoadIconW(module_, MAKEINTRESOURCE(105));
  ASSERT_NE(broken, nullptr);
  // 64 and 32 first choose the broken 32 x 32 entry and must fall back to the red 16 x 16 one; 16
  // finds it directly.
  for (int desired : {64, 32, 16}) {
    int width = 0, height = 0;
    std::vector<uint32_t> rgba;
    ASSERT_TRUE(resources::IconPixels(broken, desired, width, height, rgba)) << desired;
    EXPECT_EQ(width, 16) << desired;
    ASSERT_EQ(rgba.size(), size_t(16 * 16));
    EXPECT_EQ(rgba[0], 0xFFFF0000u) << desired;
  }
  SetLastError(0);
  EXPECT_EQ(LoadIconW(module_, MAKEINTRESOURCE(103)), nullptr) << "not an icon file";
  EXPECT_EQ(LoadIconW(module_, MAKEINTRESOURCE(104)), nullptr);
  EXPECT_EQ(GetLastError(), DWORD(ERROR_RESOURCE_NAME_NOT_FOUND));
  int w, h;
  std::vector<uint32_t> rgba;
  EXPECT_FALSE(resources::IconPixels(nullptr, 16, w, h, rgba));
  EXPECT_FALSE(DestroyIcon(nullptr));

  // The icon goes with its module.
  UnregisterModule(otherModule_);
  UnregisterModule(module_);
  // DestroyIcon left the shared icon alone, so the count comes back to its start only now that the
  // module is gone.
  EXPECT_EQ(CountObjects().icons, icons);
  EXPECT_FALSE(resources::IconPixels(icon, 16, w, h, rgba));
  EXPECT_FALSE(DestroyIcon(icon));
  // TearDown unregisters through these two members, so they must hold live modules again.
  module_ = RegisterModule(ResourceTable{entries_.data(), entries_.size()}, u"\\test.exe");
  otherModule_ = RegisterModule(ResourceTable{other_.data(), other_.size()}, u"\\other.dll");
}

TEST(MenuParser, ReadsTheStandardLayout) {
  std::vector<resources::MenuItem> items;
  std::vector<uint8_t> data = MenuData();
  ASSERT_TRUE(resources::ParseMenuResource(data.data(), data.size(), items));
  ASSERT_EQ(items.size(), 2u);
  const auto& file = items[0].children;
  ASSERT_EQ(file.size(), 3u);
  EXPECT_EQ(file[0].text, u"Open");
  EXPECT_EQ(file[0].id, 100u);
  EXPECT_FALSE(file[0].separator);
  EXPECT_TRUE(file[1].separator);
  EXPECT_EQ(file[2].id, 101u);
  EXPECT_EQ(items[1].text, u"Help");
  EXPECT_EQ(items[1].children[0].text, u"About");

  // Bytes after the menu's end are padding.
  data.push_back(0);
  data.push_back(0);
  // The vector still holds the items of the first parse when it is passed in again.
  EXPECT_TRUE(resources::ParseMenuResource(data.data(), data.size(), items));
}

TEST(MenuParser, RefusesTruncatedAndLyingData) {
  std::vector<uint8_t> good = MenuData();
  std::vector<resources::MenuItem> items;
  // Cuts the data at each possible length. Even with the last end mark read, a text that stops
  // before its terminator must fail, and no half-built items may be left behind.
  for (size_t size = 0; size < good.size(); ++size) {
    EXPECT_FALSE(resources::ParseMenuResource(good.data(), size, items)) << "cut at " << size;
    EXPECT_TRUE(items.empty());
  }
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
  };
  Bytes deep;
  deep.W(0).W(0);
  // Forty popups, each the last of its level and holding the next, with one item inside. Nothing
  // but the depth is wrong with this data.
  for (int i = 0; i < 40; ++i) deep.W(0x10 | 0x80).Text(u"p");
  deep.W(0x80).W(1).Text(u"x");
  // Each case breaks one rule. In the popup without items, 0x90 is popup and end mark together,
  // and the data stops where its first item should begin.
  const Case cases[] = {
      {"version 1 (the extended layout)", Bytes().W(1).W(4).D(0).W(0x80).W(1).Text(u"x").v},
      {"header data past the end", Bytes().W(0).W(100).W(0x80).W(1).Text(u"x").v},
      {"no end mark", Bytes().W(0).W(0).W(0).W(1).Text(u"x").W(0).W(2).Text(u"y").v},
      {"text without a terminator", Bytes().W(0).W(0).W(0x80).W(1).Text(u"xyz", false).v},
      {"a popup without items", Bytes().W(0).W(0).W(0x90).Text(u"p").v},
      {"nesting too deep", deep.v},
  };
  for (const Case& c : cases) {
    EXPECT_FALSE(resources::ParseMenuResource(c.data.data(), c.data.size(), items)) << c.what;
  }
  EXPECT_FALSE(resources::ParseMenuResource(nullptr, 10, items));
}

TEST(MenuBarParser, ReadsButtonsAndChecksTheCount) {
  std::vector<uint8_t> good = MenuBarData();
  resources::MenuBarResource bar;
  ASSERT_TRUE(resources::ParseMenuBarResource(good.data(), good.size(), bar));
  EXPECT_EQ(bar.menuId, 102);
  ASSERT_EQ(bar.buttons.size(), 2u);
  const resources::MenuBarButton& game = bar.buttons[0];
  // Stored as 0xFFFE: the image index is read as a signed 16-bit value.
  EXPECT_EQ(game.image, -2);
  EXPECT_EQ(game.command, 40003);
  EXPECT_EQ(game.state, 0x04);
  EXPECT_EQ(game.style, 0x18);
  EXPECT_EQ(game.labelStringId, 40005);
  EXPECT_EQ(game.submenuIndex, 0);
  EXPECT_EQ(bar.buttons[1].submenuIndex, 1);

  for (size_t size = 0; size < good.size(); ++size) {
    resources::MenuBarResource cut;
    // A value that the data does not contain, so that a partial write by a failed parse would
    // show.
    cut.menuId = 7;
    EXPECT_FALSE(resources::ParseMenuBarResource(good.data(), size, cut)) << "cut at " << size;
    EXPECT_EQ(cut.menuId, 7) << "untouched on failure";
  }
  std::vector<uint8_t> lying = good;
  // The count is the second 16-bit value, low byte first, so this turns 2 into 3. The two bytes
  // set below make it 65535, far more buttons than the data could hold.
  lying[2] = 3;  // three buttons claimed, two present
  EXPECT_FALSE(resources::ParseMenuBarResource(lying.data(), lying.size(), bar));
  lying[2] = 0xFF;
  lying[3] = 0xFF;
  EXPECT_FALSE(resources::ParseMenuBarResource(lying.data(), lying.size(), bar));
  std::vector<uint8_t> none = Bytes().W(5).W(0).v;
  // No buttons at all is valid. The parse must also clear the two that bar still holds from the
  // first one.
  ASSERT_TRUE(resources::ParseMenuBarResource(none.data(), none.size(), bar));
  EXPECT_TRUE(bar.buttons.empty());
}

}  // namespace
}  // namespace handheld::testing
