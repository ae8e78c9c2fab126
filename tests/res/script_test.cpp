// The game's own resource script, res/tessarine.rc, as the build compiles it.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "gdi/dc.h"
#include "handheld/handheld.h"
#include "handheld/program.h"
#include "handheld/testing.h"
#include "rc.h"
#include "resources/icons.h"
#include "resources/menus.h"

const handheld::ResourceTable& TessarineResources();

namespace handheld::testing {
namespace {

// Has to equal string 40009 exactly, including its spelling and line breaks; the test below also
// expects LoadStringW to report its length as 292.
const char16_t kHelpText[] =
    u"Goal of the game:\n\nYou should sort the pieces\n of puzzle to make a picture.\nTo do it you can move a\n"
    u"piece into a neighbour cell\nprovided what the neigbour\ncell is a blank cell.\nYou should gather a "
    u"picture with\na minimal amount of steps.\nIt is possible to gather a puzzle\nonly in 50% of cases.";

// Registers the game's resource table as a module for each test and checks afterwards that the
// object counts are back where they were before registration. Tests must free what they load
// themselves, such as menus, before they end.
class GameResources : public ::testing::Test {
 protected:
  void SetUp() override {
    before_ = CountObjects();
    module_ = RegisterModule(TessarineResources(), u"\\tessarine.exe");
    ASSERT_NE(module_, nullptr);
  }
  void TearDown() override {
    UnregisterModule(module_);
    EXPECT_EQ(Describe(CountObjects()), Describe(before_));
  }
  HINSTANCE module_ = nullptr;
  ObjectCounts before_;
};

TEST_F(GameResources, StringsAreTheGamesTexts) {
  WCHAR buffer[400];
  EXPECT_EQ(LoadStringW(module_, 40005, buffer, 400), 4);
  EXPECT_EQ(std::u16string(buffer), u"Game");
  EXPECT_EQ(LoadStringW(module_, 40008, buffer, 400), 4);
  EXPECT_EQ(std::u16string(buffer), u"Help");
  EXPECT_EQ(LoadStringW(module_, 40009, buffer, 400), 292);
  EXPECT_EQ(std::u16string(buffer), kHelpText);
}

TEST_F(GameResources, MenuHoldsGameAndHelp) {
  HMENU menu = LoadMenuW(module_, MAKEINTRESOURCE(102));
  ASSERT_NE(menu, nullptr);
  const resources::MenuObject* object = resources::LookupMenu(menu);
  ASSERT_NE(object, nullptr);
  // Reduces a popup to its text and id pairs in order, one level deep, so that it can be compared
  // with a literal list.
  auto flatten = [](const resources::MenuItem& popup) {
    std::vector<std::pair<std::u16string, UINT>> out;
    for (const resources::MenuItem& item : popup.children) out.emplace_back(item.text, item.id);
    return out;
  };
  ASSERT_EQ(object->items.size(), 2u);
  EXPECT_EQ(object->items[0].text, u"Game");
  EXPECT_EQ(object->items[1].text, u"Help");
  using Items = std::vector<std::pair<std::u16string, UINT>>;
  EXPECT_EQ(flatten(object->items[0]), (Items{{u"Exit", 40001}, {u"New Game", 40002}, {u"View original", 40011}}));
  EXPECT_EQ(flatten(object->items[1]), (Items{{u"Help", 40009}, {u"About", 40010}}));
  DestroyMenu(menu);
}

TEST_F(GameResources, MenuBarHasTheTwoDropDownButtons) {
  // The bar shares number 102 with the menu; the type RT_RCDATA keeps the two apart.
  HRSRC info = FindResourceW(module_, MAKEINTRESOURCE(102), RT_RCDATA);
  ASSERT_NE(info, nullptr);
  const auto* words = static_cast<const uint8_t*>(LoadResource(module_, info));
  ASSERT_EQ(SizeofResource(module_, info), 32u);
  std::vector<uint16_t> values;
  // Words are put together low byte first, whatever the host's byte order or alignment: 0x46 and
  // 0xE1 give 0xE146, which is 57670. The 32 bytes make 16 words, two for the head and seven for
  // each button.
  for (int i = 0; i < 16; ++i) values.push_back(uint16_t(words[2 * i] | (words[2 * i + 1] << 8)));
  // I_IMAGENONE (-2) is stored as 0xFFFE.
  const std::vector<uint16_t> expected = {
      102,    2,                               // the menu, two buttons
      0xFFFE, 40003, 0x04, 0x18, 40005, 0, 0,  // "Game"
      0xFFFE, 57670, 0x04, 0x18, 40008, 0, 1,  // "Help"
  };
  EXPECT_EQ(values, expected);

  resources::MenuBarResource bar;
  ASSERT_TRUE(resources::LoadMenuBarResource(module_, 102, bar));
  EXPECT_EQ(bar.menuId, 102);
  ASSERT_EQ(bar.buttons.size(), 2u);
  // In each button's seven words the command is the second, the label string the fifth and the
  // submenu index the last.
  EXPECT_EQ(bar.buttons[0].command, 40003);
  EXPECT_EQ(bar.buttons[1].command, 57670);
  EXPECT_EQ(bar.buttons[1].labelStringId, 40008);
  EXPECT_EQ(bar.buttons[1].submenuIndex, 1);
}

// The block of binary resources that the script keeps disabled until the generated files
// exist: enabled here, it must compile against them and every resource must load.
TEST(GameScript, TheBinaryBlockLoadsOnceEnabled) {
  const std::string generated = std::string(TESS_BINARY_DIR) + "/res/generated";
  if (!std::filesystem::exists(generated + "/promo.jpg")) GTEST_SKIP() << "no generated resource files";
  std::ifstream in(std::string(TESS_SOURCE_DIR) + "/res/tessarine.rc");
  std::stringstream text;
  text << in.rdbuf();
  // Strips the comment mark only where a line starts with an ID name followed by one of the four
  // types; other comments stay as they are. The newline is part of the match, so it is put back.
  std::string script =
      std::regex_replace(text.str(), std::regex(R"(\n// (ID\w+\s+(ICON|WAVE|BITMAP|IMAGE)\s))"), "\n$1");

  tessrc::Options options;
  options.includeDirs = {generated, std::string(TESS_SOURCE_DIR) + "/res"};
  tessrc::Script compiled;
  std::string error;
  ASSERT_TRUE(tessrc::CompileScript(script, "tessarine.rc", options, compiled, error)) << error;
  // The twelve match the loads below: nine bitmaps, an icon, a wave and an image.
  EXPECT_EQ(compiled.resources.size(), 5u + 12u);

  std::vector<ResourceEntry> entries;
  std::vector<std::u16string> keep;
  // The entries keep raw pointers to these strings. Growth would move short strings held inside
  // the objects and leave those pointers dangling, so room is reserved for the most there can be,
  // a type and a name for each resource.
  keep.reserve(compiled.resources.size() * 2);
  for (const tessrc::Resource& r : compiled.resources) {
    // A null pointer marks a type or name given by number; the id next to it then counts.
    const char16_t* type = r.type.isString ? keep.emplace_back(r.type.text).c_str() : nullptr;
    const char16_t* name = r.name.isString ? keep.emplace_back(r.name.text).c_str() : nullptr;
    entries.push_back({type, r.type.id, name, r.name.id, r.data.data(), uint32_t(r.data.size())});
  }
  ObjectCounts before = CountObjects();
  // The table points into entries, keep and compiled, which all stay alive until the module is
  // unregistered.
  HINSTANCE module = RegisterModule(ResourceTable{entries.data(), entries.size()}, u"\\enabled.exe");

  struct Bitmap {
    UINT id;
    int width, height;
  };
  const Bitmap bitmaps[] = {{107, 160, 20}, {108, 160, 20}, {109, 80, 15},  {111, 144, 32}, {114, 200, 20},
                            {115, 200, 20}, {116, 200, 20}, {117, 200, 20}, {118, 200, 20}};
  for (const Bitmap& b : bitmaps) {
    HBITMAP bitmap = LoadBitmapW(module, MAKEINTRESOURCE(b.id));
    ASSERT_NE(bitmap, nullptr) << b.id;
    const Surface* surface = gdi::BitmapSurface(bitmap);
    EXPECT_EQ(surface->width, b.width) << b.id;
    EXPECT_EQ(surface->height, b.height) << b.id;
    DeleteObject(bitmap);
  }
  HICON icon = LoadIconW(module, MAKEINTRESOURCE(101));
  ASSERT_NE(icon, nullptr);
  int width = 0, height = 0;
  std::vector<uint32_t> rgba;
  EXPECT_TRUE(resources::IconPixels(icon, 32, width, height, rgba));
  EXPECT_GE(width, 32);

  HRSRC wave = FindResourceW(module, MAKEINTRESOURCE(105), u"WAVE");
  ASSERT_NE(wave, nullptr);
  // The data has no terminator to rely on, so exactly four bytes are taken.
  EXPECT_EQ(std::string(static_cast<const char*>(LoadResource(module, wave)), 4), "RIFF");
  HRSRC promo = FindResourceW(module, MAKEINTRESOURCE(119), u"IMAGE");
  ASSERT_NE(promo, nullptr);
  const auto* jpeg = static_cast<const uint8_t*>(LoadResource(module, promo));
  EXPECT_EQ(jpeg[0], 0xFF);
  EXPECT_EQ(jpeg[1], 0xD8);

  UnregisterModule(module);
  // Bitmaps were deleted one by one; the icon was not, and the counts must match even so once the
  // module is gone.
  EXPECT_EQ(Describe(CountObjects()), Describe(before));
}

}  // namespace
}  // namespace handheld::testing
