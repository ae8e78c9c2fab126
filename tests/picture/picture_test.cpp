// The Picture object: loads from files and resources, draws 1:1 and stretched, its
// failures, and the readers that feed the decoder.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "encoders.h"
#include "handheld/handheld.h"
#include "handheld/program.h"
#include "handheld/testing.h"
#include "picture/picture.h"
#include "support/canvas.h"
#include "support/device_root.h"
#include "support/pictures.h"

namespace {

using testsupport::Canvas;
using testsupport::DeviceFolder;
using testsupport::MakeBmp;
using testsupport::Rgb;

constexpr COLORREF kRed = RGB(255, 0, 0);
constexpr COLORREF kGreen = RGB(0, 255, 0);
constexpr COLORREF kBlue = RGB(0, 0, 255);
constexpr COLORREF kGrey = RGB(90, 90, 90);

// The first load of the process makes the Pictures' shared DC; making it up front keeps
// the object counts of each test to what the test itself does.
void MakePictureDC() {
  Picture warmUp;
  Canvas any(1, 1, kGrey);
  warmUp.LoadFromFile(any.dc(), u"\\no file");
}

// A 4 x 2 picture: a red left half and a green right half in the top row, blue below.
COLORREF Quad(int x, int y) { return y == 1 ? kBlue : (x < 2 ? kRed : kGreen); }

class PictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_.WriteFile("quad.bmp", MakeBmp(4, 2, Quad));
    folder_.WriteFile("wide.bmp", MakeBmp(6, 3, [](int, int) { return kBlue; }));
    folder_.WriteFile("broken.jpg", std::vector<uint8_t>{0xFF, 0xD8, 0xFF, 0x00, 1, 2, 3, 4, 5});
    MakePictureDC();
  }
  size_t Bitmaps() const { return handheld::testing::CountObjects().bitmaps; }

  DeviceFolder folder_;
};

TEST_F(PictureTest, NewPictureIsEmpty) {
  Picture p;
  EXPECT_EQ(p.bitmap, nullptr);
  EXPECT_EQ(p.width, 0);
  EXPECT_EQ(p.height, 0);
}

TEST_F(PictureTest, LoadsAFileAndDrawsItOneToOne) {
  Canvas target(10, 6, kGrey);
  Picture p;
  ASSERT_EQ(p.LoadFromFile(target.dc(), u"\\quad.bmp"), 1);
  ASSERT_NE(p.bitmap, nullptr);
  EXPECT_EQ(p.width, 4);
  EXPECT_EQ(p.height, 2);
  ASSERT_NE(PictureDC, nullptr);

  EXPECT_EQ(p.Draw(target.dc(), 3, 2, -1, -1), 1);
  for (int y = 0; y < 6; ++y)
    for (int x = 0; x < 10; ++x) {
      const bool inside = x >= 3 && x < 7 && y >= 2 && y < 4;
      const COLORREF want = inside ? Quad(x - 3, y - 2) : kGrey;
      EXPECT_EQ(target.At(x, y), want) << x << "," << y << " got " << Rgb(target.At(x, y));
    }
}

TEST_F(PictureTest, DrawStretchesToAnyRectangle) {
  Canvas target(12, 8, kGrey);
  Picture p;
  ASSERT_EQ(p.LoadFromFile(target.dc(), u"\\quad.bmp"), 1);
  // 4 x 2 stretched to 8 x 6 at (2, 1): each source pixel becomes a 2 x 3 block.
  p.Draw(target.dc(), 2, 1, 8, 6);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 12; ++x) {
      const bool inside = x >= 2 && x < 10 && y >= 1 && y < 7;
      const COLORREF want = inside ? Quad((x - 2) / 2, (y - 1) / 3) : kGrey;
      EXPECT_EQ(target.At(x, y), want) << x << "," << y << " got " << Rgb(target.At(x, y));
    }
}

TEST_F(PictureTest, DrawAtItsOwnSizeThroughTheStretchIsAnExactCopy) {
  Canvas oneToOne(4, 2, kGrey);
  Canvas stretched(4, 2, kGrey);
  Picture p;
  ASSERT_EQ(p.LoadFromFile(oneToOne.dc(), u"\\quad.bmp"), 1);
  p.Draw(oneToOne.dc(), 0, 0, -1, -1);
  p.Draw(stretched.dc(), 0, 0, 4, 2);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(stretched.At(x, y), oneToOne.At(x, y)) << x << "," << y;
}

TEST_F(PictureTest, OnlyBothMinusOnesAskForOneToOne) {
  // One -1 takes the stretch path with -1 as that destination size, so nothing lands
  // where a 1:1 copy would put the picture's inner pixels.
  for (const auto& [w, h] : std::vector<std::pair<int, int>>{{-1, 2}, {4, -1}}) {
    Canvas target(10, 6, kGrey);
    Picture p;
    ASSERT_EQ(p.LoadFromFile(target.dc(), u"\\quad.bmp"), 1);
    EXPECT_EQ(p.Draw(target.dc(), 3, 2, w, h), 1);
    EXPECT_EQ(target.At(4, 3), kGrey) << w << " x " << h;
    EXPECT_EQ(target.At(6, 3), kGrey) << w << " x " << h;
  }
}

TEST_F(PictureTest, MissingFileFailsAndEmptiesThePicture) {
  Canvas target(4, 2, kGrey);
  const size_t before = Bitmaps();
  Picture p;
  ASSERT_EQ(p.LoadFromFile(target.dc(), u"\\quad.bmp"), 1);
  EXPECT_EQ(Bitmaps(), before + 1);
  EXPECT_EQ(p.LoadFromFile(target.dc(), u"\\no such picture.bmp"), 0);
  EXPECT_EQ(p.bitmap, nullptr);
  EXPECT_EQ(p.width, 0);
  EXPECT_EQ(p.height, 0);
  EXPECT_EQ(Bitmaps(), before);
  EXPECT_EQ(p.Draw(target.dc(), 0, 0, -1, -1), 1);
  EXPECT_EQ(target.At(0, 0), kGrey);
}

TEST_F(PictureTest, UndecodableFileStillLoadsButDrawsNothing) {
  Canvas target(4, 2, kGrey);
  const size_t before = Bitmaps();
  Picture p;
  EXPECT_EQ(p.LoadFromFile(target.dc(), u"\\broken.jpg"), 1);
  EXPECT_EQ(p.bitmap, nullptr);
  EXPECT_EQ(p.width, 0);
  EXPECT_EQ(p.height, 0);
  EXPECT_EQ(Bitmaps(), before);
  EXPECT_EQ(p.Draw(target.dc(), 0, 0, 4, 2), 1);
  EXPECT_EQ(target.At(1, 1), kGrey);
}

TEST_F(PictureTest, ASecondLoadReplacesTheFirstBitmap) {
  Canvas target(6, 3, kGrey);
  const size_t before = Bitmaps();
  {
    Picture p;
    ASSERT_EQ(p.LoadFromFile(target.dc(), u"\\quad.bmp"), 1);
    HBITMAP first = p.bitmap;
    ASSERT_EQ(p.LoadFromFile(target.dc(), u"\\wide.bmp"), 1);
    EXPECT_EQ(p.width, 6);
    EXPECT_EQ(p.height, 3);
    EXPECT_EQ(Bitmaps(), before + 1);
    EXPECT_EQ(GetObjectType(first), 0u) << "the first bitmap is deleted";
  }
  EXPECT_EQ(Bitmaps(), before) << "destruction deletes the bitmap";

  // Heap Pictures are destroyed through the virtual destructor.
  Picture* heap = new Picture;
  heap->LoadFromFile(target.dc(), u"\\quad.bmp");
  delete heap;
  EXPECT_EQ(Bitmaps(), before);
}

TEST_F(PictureTest, PictureDCIsMadeOnceAndSharedByEveryLoad) {
  Canvas a(2, 2, kGrey);
  Canvas b(2, 2, kGrey);
  Picture p;
  Picture q;
  p.LoadFromFile(a.dc(), u"\\quad.bmp");
  HDC shared = PictureDC;
  ASSERT_NE(shared, nullptr);
  const size_t dcs = handheld::testing::CountObjects().dcs;
  q.LoadFromFile(b.dc(), u"\\wide.bmp");
  p.LoadFromFile(b.dc(), u"\\missing.bmp");
  EXPECT_EQ(PictureDC, shared);
  EXPECT_EQ(handheld::testing::CountObjects().dcs, dcs);
  // Between operations it holds what it was created with, not a Picture's bitmap.
  q.Draw(a.dc(), 0, 0, 2, 2);
  EXPECT_NE(GetCurrentObject(PictureDC, OBJ_BITMAP), static_cast<HGDIOBJ>(q.bitmap));
}

// Resources: a module of our own with the picture under the "IMAGE" type.
class ResourcePictureTest : public ::testing::Test {
 protected:
  void SetUp() override {
    bytes_ = MakeBmp(4, 2, Quad);
    entries_ = {
        {u"IMAGE", 0, nullptr, 119, bytes_.data(), static_cast<uint32_t>(bytes_.size())},
        {u"IMAGE", 0, nullptr, 120, garbage_, sizeof garbage_},
    };
    module_ = handheld::RegisterModule({entries_.data(), entries_.size()}, u"\\Test\\picture.exe");
    ASSERT_NE(module_, nullptr);
    MakePictureDC();
  }
  void TearDown() override { handheld::UnregisterModule(module_); }

  std::vector<uint8_t> bytes_;
  uint8_t garbage_[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  std::vector<handheld::ResourceEntry> entries_;
  HINSTANCE module_ = nullptr;
};

TEST_F(ResourcePictureTest, LoadsAnImageResource) {
  Canvas target(4, 2, kGrey);
  Picture p;
  ASSERT_EQ(p.LoadFromResource(target.dc(), MAKEINTRESOURCE(119), u"IMAGE", module_), 1);
  EXPECT_EQ(p.width, 4);
  EXPECT_EQ(p.height, 2);
  p.Draw(target.dc(), 0, 0, 4, 2);
  EXPECT_EQ(target.At(0, 0), kRed);
  EXPECT_EQ(target.At(3, 0), kGreen);
  EXPECT_EQ(target.At(2, 1), kBlue);
}

TEST_F(ResourcePictureTest, FailuresLeaveThePictureEmpty) {
  Canvas target(4, 2, kGrey);
  const size_t before = handheld::testing::CountObjects().bitmaps;
  Picture p;
  ASSERT_EQ(p.LoadFromResource(target.dc(), MAKEINTRESOURCE(119), u"image", module_), 1);  // any letter case
  EXPECT_EQ(p.LoadFromResource(target.dc(), MAKEINTRESOURCE(121), u"IMAGE", module_), 0);
  EXPECT_EQ(p.bitmap, nullptr);
  EXPECT_EQ(p.LoadFromResource(target.dc(), MAKEINTRESOURCE(119), u"WAVE", module_), 0);
  EXPECT_EQ(handheld::testing::CountObjects().bitmaps, before);
  // Data the decoder does not understand: found and loaded, so 1, but nothing decoded.
  EXPECT_EQ(p.LoadFromResource(target.dc(), MAKEINTRESOURCE(120), u"IMAGE", module_), 1);
  EXPECT_EQ(p.bitmap, nullptr);
  EXPECT_EQ(p.width, 0);
}

TEST_F(ResourcePictureTest, BlockOpensAndCloses) {
  ResourceBlock block;
  ResourceBlock::Open(&block, module_, MAKEINTRESOURCE(119), u"IMAGE");
  ASSERT_TRUE(ResourceBlock::IsLoaded(&block));
  EXPECT_NE(block.info, nullptr);
  EXPECT_NE(block.resource, nullptr);
  EXPECT_EQ(block.size, bytes_.size());
  EXPECT_EQ(memcmp(block.data, bytes_.data(), bytes_.size()), 0);
  ResourceBlock::Close(&block);
  EXPECT_FALSE(ResourceBlock::IsLoaded(&block));

  ResourceBlock missing;
  ResourceBlock::Open(&missing, module_, MAKEINTRESOURCE(7), u"IMAGE");
  EXPECT_FALSE(ResourceBlock::IsLoaded(&missing));
  EXPECT_EQ(missing.info, nullptr);
  EXPECT_EQ(missing.size, 0u);
  ResourceBlock::Close(&missing);
}

TEST(ResourceReader, DeliversChunksAndNothingPastTheEnd) {
  std::vector<uint8_t> data(1124);
  for (size_t i = 0; i < data.size(); ++i) data[i] = uint8_t(i * 7);
  ResourceBlock block = {0, static_cast<uint32_t>(data.size()), data.data(), nullptr, nullptr};
  std::vector<char> buffer(2048, 'x');
  const LPARAM param = reinterpret_cast<LPARAM>(&block);

  EXPECT_EQ(ReadResourceData(buffer.data(), 1024, param), 1024u);
  EXPECT_EQ(memcmp(buffer.data(), data.data(), 1024), 0);
  EXPECT_EQ(ReadResourceData(buffer.data(), 1024, param), 100u);
  EXPECT_EQ(memcmp(buffer.data(), data.data() + 1024, 100), 0);
  EXPECT_EQ(buffer[100], static_cast<char>(data[100]));  // the rest is from the first read
  EXPECT_EQ(ReadResourceData(buffer.data(), 1024, param), 0u);
  EXPECT_EQ(block.readPosition, 1124u);

  // A request so large that position + maximum wraps round still stops at the end.
  block.readPosition = 1000;
  EXPECT_EQ(ReadResourceData(buffer.data(), 0xFFFFFFF0u, param), 124u);
  EXPECT_EQ(ReadResourceData(buffer.data(), 0, param), 0u);
}

TEST(ResourceReader, NullBlockAndInvalidFileDeliverNothing) {
  char buffer[16];
  EXPECT_EQ(ReadResourceData(buffer, sizeof buffer, 0), 0u);
  EXPECT_EQ(ReadFileData(buffer, sizeof buffer, reinterpret_cast<LPARAM>(INVALID_HANDLE_VALUE)), 0u);
  IgnoreProgress(nullptr, TRUE, 0);
}

TEST_F(PictureTest, FileReaderDeliversTheFileInPieces) {
  HANDLE file =
      CreateFileW(u"\\quad.bmp", GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  const std::vector<uint8_t> bytes = MakeBmp(4, 2, Quad);
  std::vector<uint8_t> got;
  char buffer[10];
  DWORD n;
  while ((n = ReadFileData(buffer, sizeof buffer, reinterpret_cast<LPARAM>(file))) != 0)
    got.insert(got.end(), buffer, buffer + n);
  EXPECT_EQ(got, bytes);
  CloseHandle(file);
}

// A load that says the size it will be drawn at may get a smaller bitmap from a JPEG or an
// uncompressed BMP, never smaller than that size; without a size, the file's own size.
TEST_F(PictureTest, ALoadGivenItsDrawSizeMayDecodeSmallerButNotBelowIt) {
  encoders::JpegRecipe recipe;
  recipe.width = 1600;
  recipe.height = 1200;
  recipe.pixels = encoders::PhotoLike(1600, 1200);
  const encoders::Bytes jpeg = encoders::EncodeJpeg(recipe);
  folder_.WriteFile("photo.jpg", std::vector<uint8_t>(jpeg.begin(), jpeg.end()));
  struct Case {
    const char16_t* path;
    int drawWidth, drawHeight, width, height;
  };
  const std::vector<Case> cases = {
      {u"\\photo.jpg", 0, 0, 1600, 1200},   {u"\\photo.jpg", 240, 268, 400, 300},  // the board
      {u"\\photo.jpg", 140, 140, 200, 150},                                        // the preview
      {u"\\wide.bmp", 0, 0, 6, 3},          {u"\\wide.bmp", 2, 2, 3, 2},           // halved: a quarter would be 2 x 1
  };
  Canvas target(240, 268, kGrey);
  for (const Case& c : cases) {
    Picture p;
    ASSERT_EQ(p.LoadFromFile(target.dc(), c.path, c.drawWidth, c.drawHeight), 1);
    EXPECT_EQ(p.width, c.width) << c.drawWidth << " x " << c.drawHeight;
    EXPECT_EQ(p.height, c.height) << c.drawWidth << " x " << c.drawHeight;
  }
}

}  // namespace
