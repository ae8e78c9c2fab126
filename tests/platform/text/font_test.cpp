// Fonts: how a LOGFONT becomes a face, width and weight on the pixels, the default font,
// font handles, and what happens without font files.
#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <string>

#include "fonts.h"
#include "handheld/testing.h"
#include "runtime/debug.h"
#include "text/face.h"

namespace {

using namespace texttest;
using handheld::text::FaceParams;
using handheld::text::FileMetrics;
using handheld::text::ParamsForLogFont;

TEST(FontParams, InterpretTheLogFontAsThePlatformDoes) {
  // Positive heights fit a scale of 2048 / (2049 + 423): a cell of 13 gives 10.8, so an em of 11,
  // and a cell of 12 gives 9.9, so 10.
  const FileMetrics tahoma{2048, 2049, 423, 1226};
  const FileMetrics tahomaBold{2048, 2049, 423, 1412};
  struct Case {
    const char* name;
    LOGFONTW log;
    FileMetrics metrics;
    // Both extremes end at 512. INT_MIN needs care because its positive counterpart does not fit
    // in an int.
    int em;
    // A requested width is scaled by 2048 over the metrics' last number: 6 * 2048 / 1412 is about
    // 8.7. Regular Tahoma at em 10 already averages 10 * 1226 / 2048, or about 6, so asking for 6
    // there changes nothing.
    double width;  // 0: square
    bool bold, mono;
  } cases[] = {
      {"zero height: the default size", Log(0), tahoma, 11, 0, false, false},
      {"negative: the em in pixels", Log(-11), tahoma, 11, 0, false, false},
      {"positive: the cell height", Log(13), tahoma, 11, 0, false, false},
      {"the About font: cell 12, 6 wide", Log(12, 6, FW_SEMIBOLD, DRAFT_QUALITY), tahomaBold, 10, 6 * 2048.0 / 1412,
       true, true},
      {"a width the face has anyway stays square", Log(-10, 6), tahoma, 10, 0, false, false},
      {"a negative width counts as its size", Log(-10, -12), tahoma, 10, 12 * 2048.0 / 1226, false, false},
      {"just below semibold is not bold", Log(-11, 0, FW_SEMIBOLD - 1), tahoma, 11, 0, false, false},
      {"bold", Log(-11, 0, FW_BOLD), tahoma, 11, 0, true, false},
      {"non-antialiased is mono", Log(-11, 0, FW_NORMAL, NONANTIALIASED_QUALITY), tahoma, 11, 0, false, true},
      {"antialiased is not", Log(-11, 0, FW_NORMAL, ANTIALIASED_QUALITY), tahoma, 11, 0, false, false},
      {"absurd heights are bounded", Log(INT_MIN), tahoma, 512, 0, false, false},
      {"and so are positive ones", Log(INT_MAX), tahoma, 512, 0, false, false},
      {"a cell of one pixel is still one pixel", Log(1), tahoma, 1, 0, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const FaceParams p = ParamsForLogFont(c.log, c.metrics);
    EXPECT_EQ(p.emPixels, c.em);
    EXPECT_NEAR(p.widthPixels, c.width == 0 ? c.em : c.width, 1e-9);
    EXPECT_EQ(p.bold, c.bold);
    EXPECT_EQ(p.mono, c.mono);
  }
}

// Draws the text with the given font on its own canvas and returns the number of inked pixels,
// which the tests compare as a measure of weight.
int Ink(const LOGFONTW& log, const char16_t* text) {
  Canvas canvas(400, 60, kPaper);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), kInk);
  ScopedFont font(canvas.dc(), log);
  RECT rect{0, 0, 400, 60};
  DrawTextW(canvas.dc(), text, -1, &rect, DT_LEFT);
  return int(canvas.Ink(kPaper).pixels);
}

// A canvas of one pixel is enough, as the text is only measured and never drawn.
int Width(const LOGFONTW& log, const std::u16string& text) {
  Canvas canvas(1, 1, kPaper);
  ScopedFont font(canvas.dc(), log);
  return TextWidth(canvas.dc(), text);
}

TEST(Fonts, AWiderLogFontWidthGivesWiderText) {
  const std::u16string text = u"the quick brown fox";
  int previous = 0;
  for (int width : {3, 4, 6, 8, 10, 12}) {
    SCOPED_TRACE(width);
    const int w = Width(Log(12, width), text);
    // Strictly greater, so two requested widths may not collapse into the same rendering.
    EXPECT_GT(w, previous);
    previous = w;
  }
  // Roughly proportional, and about the asked average per character.
  const int six = Width(Log(12, 6), text);
  const int twelve = Width(Log(12, 12), text);
  EXPECT_NEAR(double(twelve) / six, 2.0, 0.3);
  // For the 19 characters this accepts a total of about 86 to 142 pixels.
  EXPECT_NEAR(double(six) / text.size(), 6.0, 1.5);
  // The height does not change with the width.
  Canvas canvas(1, 1, kPaper);
  ScopedFont narrow(canvas.dc(), Log(12, 3));
  EXPECT_EQ(LineHeight(canvas.dc()), 12);
}

TEST(Fonts, BoldIsHeavier) {
  const char16_t* text = u"Tessarine moves";
  // The bitmap strikes of both files at 11 pixels, and outlines at 32.
  EXPECT_GT(Ink(Log(-11, 0, FW_SEMIBOLD), text), Ink(Log(-11, 0, FW_NORMAL), text) * 11 / 10);
  // Bold must have over a tenth more ink: if the regular text has 200 pixels, bold needs more than
  // 220. A few pixels of rasterising noise cannot pass for weight.
  EXPECT_GT(Ink(Log(-32, 0, FW_BOLD, ANTIALIASED_QUALITY), text),
            Ink(Log(-32, 0, FW_NORMAL, ANTIALIASED_QUALITY), text) * 11 / 10);
}

TEST(Fonts, DefaultFontFitsTheHelpScreen) {
  // A fresh DC holds the system font: Tahoma at the dialogs' size.
  Canvas canvas(240, 268, kPaper);
  const int lineHeight = LineHeight(canvas.dc());
  EXPECT_GE(lineHeight, 12);
  EXPECT_LE(lineHeight, 14);
  RECT rect{20, 0, 240, 255};
  // DT_CALCRECT writes the measured size back into rect, so the checks below read the text's
  // extent and not the panel's 220 by 255.
  const int height = DrawTextW(canvas.dc(), kHelpText, -1, &rect, DT_CENTER | DT_CALCRECT);
  EXPECT_LE(height, 255);
  EXPECT_LE(rect.bottom, 255);
  EXPECT_LE(rect.right - rect.left, 220) << "the widest line must fit the panel";
  EXPECT_GT(rect.right - rect.left, 110) << "and still be legible, not tiny";
}

TEST(Fonts, CreateCopiesTheLogFontAndTheHandlesBehave) {
  const auto before = handheld::testing::CountObjects();
  LOGFONTW log = Log(12, 6, FW_SEMIBOLD, DRAFT_QUALITY);
  for (auto& c : log.lfFaceName) c = u'x';  // not terminated within the array
  HFONT font = CreateFontIndirectW(&log);
  ASSERT_NE(font, nullptr);
  // The font must hold its own copy: this later change may not show in what GetObjectW returns,
  // which still has height 12.
  log.lfHeight = 99;
  LOGFONTW back{};
  ASSERT_EQ(GetObjectW(font, sizeof back, &back), int(sizeof back));
  EXPECT_EQ(back.lfHeight, 12);
  EXPECT_EQ(back.lfWidth, 6);
  EXPECT_EQ(back.lfWeight, FW_SEMIBOLD);
  EXPECT_EQ(back.lfQuality, DRAFT_QUALITY);
  // The name was filled to its last element, so the terminator found here was put in when the font
  // was made or read back.
  EXPECT_EQ(back.lfFaceName[LF_FACESIZE - 1], u'\0');
  EXPECT_EQ(handheld::testing::CountObjects().fonts, before.fonts + 1);

  {
    Canvas canvas(10, 10, kPaper);
    HGDIOBJ old = SelectObject(canvas.dc(), font);
    ASSERT_NE(old, nullptr);
    EXPECT_FALSE(DeleteObject(font)) << "a selected font stays alive";
    // SelectObject returns what was selected before, here the font. Putting the old one back
    // releases the font, which is what lets DeleteObject succeed after the block.
    EXPECT_EQ(SelectObject(canvas.dc(), old), font);
  }
  EXPECT_TRUE(DeleteObject(font));
  EXPECT_FALSE(DeleteObject(font)) << "a deleted handle is stale";
  // Compares every count, not just fonts, so the canvas of the inner block must have released its
  // objects too.
  EXPECT_EQ(handheld::testing::CountObjects(), before);

  EXPECT_EQ(CreateFontIndirectW(nullptr), nullptr);
}

// Swaps the engine's font files for a test and puts the real ones back.
class FontFilesTest : public ::testing::Test {
 protected:
  // The font files are shared by the whole test program, so the paths are saved before a test
  // replaces them.
  void SetUp() override {
    regular_ = handheld::text::RegularFontPath();
    bold_ = handheld::text::BoldFontPath();
  }
  // Runs even when an ASSERT ends a test early, so later tests still get the real fonts.
  void TearDown() override { handheld::text::SetFontFiles(regular_, bold_, true); }
  std::string regular_, bold_;
};

TEST_F(FontFilesTest, TheBuildsFontFilesAreUsed) {
  EXPECT_NE(regular_.find("tahoma.ttf"), std::string::npos) << regular_;
  EXPECT_NE(bold_.find("tahomabd.ttf"), std::string::npos) << bold_;
}

TEST_F(FontFilesTest, WithoutAnyFontTextDrawsNothing) {
  // The last argument switches off the search through fontconfig, so two missing files leave no
  // font at all.
  handheld::text::SetFontFiles("/nonexistent/regular.ttf", "/nonexistent/bold.ttf", false);
  EXPECT_EQ(handheld::text::RegularFontPath(), "");
  Canvas canvas(100, 30, kPaper);
  SetBkMode(canvas.dc(), TRANSPARENT);
  ScopedFont font(canvas.dc(), Log(-11));
  RECT rect{0, 0, 100, 30};
  // Layout still yields a height without a font, so callers that stack text by the result keep
  // working, while the measured width below is 0.
  EXPECT_GT(DrawTextW(canvas.dc(), u"nothing\nat all", -1, &rect, DT_CENTER), 0);
  EXPECT_TRUE(canvas.Ink(kPaper).Empty());
  EXPECT_EQ(TextWidth(canvas.dc(), u"nothing"), 0);
}

TEST_F(FontFilesTest, AMissingFileFallsBackThroughFontconfig) {
  // The same missing paths as in the test before, but with the fontconfig search allowed.
  handheld::text::SetFontFiles("/nonexistent/regular.ttf", "/nonexistent/bold.ttf", true);
  const std::string fallback = handheld::text::RegularFontPath();
  ASSERT_FALSE(fallback.empty()) << "fontconfig found no font at all";
  EXPECT_EQ(fallback.find("/nonexistent"), std::string::npos);
  EXPECT_GT(Ink(Log(-11), u"fallback"), 20);
}

// The text then looks different from the handheld's: under --debug one line on stderr says
// which file is missing, from which package, and what draws instead; otherwise nothing.
TEST_F(FontFilesTest, AFallbackIsToldOnStderrUnderDebugOnly) {
  for (bool debug : {false, true}) {
    SCOPED_TRACE(debug ? "with --debug" : "without --debug");
    // Has to be set before the font files are swapped, since the notice depends on the setting at
    // that moment or at the lookup after it.
    handheld::SetDebugToStderr(debug);
    ::testing::internal::CaptureStderr();
    handheld::text::SetFontFiles("/nonexistent/regular.ttf", "/nonexistent/bold.ttf", true);
    // Asking for the path inside the capture collects the notice whichever of the two calls writes
    // it.
    const std::string fallback = handheld::text::RegularFontPath();
    const std::string said = ::testing::internal::GetCapturedStderr();
    // Reset before the first ASSERT, which would otherwise leave debug output on for later tests
    // when it fails.
    handheld::SetDebugToStderr(false);
    ASSERT_FALSE(fallback.empty()) << "fontconfig found no font at all";
    if (!debug) {
      EXPECT_EQ(said, "");
      continue;
    }
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
    // The notice must name the missing file, the package that provides it and the file used
    // instead.
    for (const std::string& part : {std::string("/nonexistent/regular.ttf"), std::string("fonts-wine"), fallback})
      EXPECT_NE(said.find(part), std::string::npos) << part << " not in: " << said;
  }
  // The build's own files say nothing, even under --debug.
  handheld::SetDebugToStderr(true);
  ::testing::internal::CaptureStderr();
  handheld::text::SetFontFiles(regular_, bold_, true);
  handheld::text::RegularFontPath();
  EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
  handheld::SetDebugToStderr(false);
}

TEST_F(FontFilesTest, BoldWithoutABoldFileIsEmboldened) {
  // With an empty bold path and no search, bold text has only the regular file to draw from.
  handheld::text::SetFontFiles(regular_, "", false);
  EXPECT_EQ(handheld::text::BoldFontPath(), "");
  const char16_t* text = u"Tessarine moves";
  EXPECT_GT(Ink(Log(-11, 0, FW_BOLD), text), Ink(Log(-11, 0, FW_NORMAL), text) * 11 / 10);
  // The emboldened text must also measure wider, so its thicker strokes come with more room and do
  // not just fill the gaps.
  EXPECT_GT(Width(Log(-11, 0, FW_BOLD), text), Width(Log(-11, 0, FW_NORMAL), text));
}

}  // namespace
