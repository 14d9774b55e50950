// Menu fonts: loading by name through the engine archive pair, sharing, the
// default font, the metrics and spacing files' line rules, glyph look-up
// and damaged metrics; the two layout routines.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZFontMng.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZRenderString.h"
#include "libs/plyxplayer/tests/FontTestSupport.h"

using namespace plyxtest;

namespace {

// Gives each test a font manager tied to the fixture's device and font folder. WriteTestFont
// writes a font's files, GetFont loads or shares them by name, and a test releases what it got.
class Fonts : public DeviceFixture {
 public:
  void SetUp() override {
    DeviceFixture::SetUp();
    m_fonts.SetDevice(m_device);
    m_fonts.SetFolder(m_fontDir.c_str());
  }
  void TearDown() override {
    // m_fonts outlives TearDown, so its fonts and their textures must go here, while the device
    // still stands.
    m_fonts.ReleaseAll();
    DeviceFixture::TearDown();
  }
  CKD_ZFontMng m_fonts;
};

// The files are written with an underscore and asked for with a blank: GetFont has to turn "Big
// Font" into "Big_Font".
TEST_F(Fonts, ANameWithBlanksReadsItsFilesOnceAndIsShared) {
  WriteTestFont("Big_Font", 0.25f);
  CKD_ZFont* a = m_fonts.GetFont("Big Font");
  ASSERT_NE(nullptr, a);
  EXPECT_TRUE(a->IsLoaded());
  EXPECT_EQ(5u, a->GetGlyphCount());
  EXPECT_FLOAT_EQ(0.25f, a->GetSpacing());
  ASSERT_NE(nullptr, a->GetTexture());
  EXPECT_EQ(kTestFontW, a->GetTexture()->GetWidth(0));
  const SKD_ZGlyph* g = a->GlyphOf('A');
  ASSERT_NE(nullptr, g);
  EXPECT_FLOAT_EQ(8.0f, g->width);
  EXPECT_FLOAT_EQ(12.0f, g->height);
  // Left edge 4 on a page 32 wide. The vertical coordinates carry a shift of 0.1 texel that the
  // horizontal one lacks: top 0 gives 0.1 / 16, bottom 12 gives 12.1 / 16.
  EXPECT_FLOAT_EQ(4.0f / 32.0f, g->uv[0].x);
  EXPECT_FLOAT_EQ(0.1f / 16.0f, g->uv[0].y);
  EXPECT_FLOAT_EQ(12.1f / 16.0f, g->uv[3].y);
  CKD_ZFont* b = m_fonts.GetFont("Big Font");
  EXPECT_EQ(a, b);
  // Both calls answered the same object, so it counts two holders and needs two Release calls; the
  // second also takes it out of the manager.
  EXPECT_EQ(2, a->GetReferences());
  b->Release();
  a->Release();
  EXPECT_EQ(0u, m_fonts.GetCount());
}

TEST_F(Fonts, MissingAndUnsafeNamesFallBackToTheDefaultFont) {
  ReportLog log;
  // This has to run before the default font is written below: with neither font on disk there is
  // nothing to fall back to.
  EXPECT_EQ(nullptr, m_fonts.GetFont("Missing"));
  EXPECT_TRUE(log.Contains("Cannot load even the default font!"));
  EXPECT_EQ(0u, m_fonts.GetCount());

  WriteTestFont("PlyxDefaultFont");
  for (const char* name : {"Missing", "../PlyxDefaultFont", "/etc/PlyxDefaultFont", "a\\..\\b"}) {
    log.Clear();
    CKD_ZFont* f = m_fonts.GetFont(name);
    ASSERT_NE(nullptr, f) << name;
    EXPECT_EQ(CKD_ZID::Compute("PlyxDefaultFont"), f->GetId()) << name;
    EXPECT_TRUE(log.Contains("cannot load \"" + std::string(name) + "\" font")) << name;
    f->Release();
  }
}

TEST_F(Fonts, QABuildsFlipTheDefaultFontOnly) {
  WriteTestFont("PlyxDefaultFont");
  WriteTestFont("Other");
  // The mode is static and takes effect while a font loads: the glyphs checked below stay flipped
  // after it is off again.
  CKD_ZFontMng::SetQAMode(true);
  CKD_ZFont* d = m_fonts.GetFont("PlyxDefaultFont");
  CKD_ZFont* o = m_fonts.GetFont("Other");
  // Switched off before the first ASSERT, which may leave the test early and would pass the mode
  // on to later tests.
  CKD_ZFontMng::SetQAMode(false);
  ASSERT_NE(nullptr, d);
  ASSERT_NE(nullptr, o);
  EXPECT_FLOAT_EQ(12.1f / 16.0f, d->GlyphOf('A')->uv[0].y);
  EXPECT_FLOAT_EQ(0.1f / 16.0f, o->GlyphOf('A')->uv[0].y);
  d->Release();
  o->Release();
}

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

// A line holds a code and a rectangle as left, top, right, bottom. It counts once its carriage
// return is read, so text with line feeds alone yields no glyph. A refused line costs only itself:
// after a line of 300 digits the next one still gives code 65.
TEST(FontMetrics, LinesEndAtCarriageReturnsAndBadLinesAreSkipped) {
  const struct {
    const char* what;
    std::string met;
    size_t glyphs;
    uint32_t lowest, highest;
  } cases[] = {
      {"crlf lines", "65 0 0 8 12 #\r\n66 8 0 14 12 #\r\n", 2, 65, 66},
      {"line feeds only", "65 0 0 8 12 #\n66 8 0 14 12 #\n", 0, 0, 0},
      {"last line without its return", "65 0 0 8 12 #\r\n66 8 0 14 12 #", 1, 65, 65},
      {"code above 0xFFFF", "65 0 0 8 12 #\r70000 0 0 8 12 #\r", 1, 65, 65},
      {"negative and short lines", "65 0 0 8 12 #\r-1 0 0 8 12 #\r66 0 -2 8 12\r67 1 2\r", 1, 65, 65},
      {"reversed rectangle", "65 8 0 0 12 #\r66 0 12 8 0 #\r67 0 0 8 12 #\r", 1, 67, 67},
      {"outside the texture", "65 0 0 33 12 #\r66 0 0 8 17 #\r67 0 0 32 16 #\r", 1, 67, 67},
      {"overlong line dropped", std::string(300, '7') + "\r65 0 0 8 12 #\r", 1, 65, 65},
      {"repeated code", "65 0 0 8 12 #\r65 8 0 14 12 #\r66 0 0 4 4 #\r", 3, 65, 66},
  };
  for (const auto& c : cases) {
    CKD_ZFont font(1, nullptr);
    const std::vector<uint8_t> bytes = Bytes(c.met);
    // 32 by 16 is the texture the rectangles must lie in: right edge 33 or bottom 17 is refused,
    // while 32 and 16 themselves still pass.
    font.ReadMet(bytes.data(), bytes.size(), 32, 16);
    EXPECT_EQ(c.glyphs, font.GetGlyphCount()) << c.what;
    if (c.glyphs) {
      EXPECT_EQ(c.lowest, font.GetLowestCode()) << c.what;
      EXPECT_EQ(c.highest, font.GetHighestCode()) << c.what;
      // The map has a slot for each code from lowest to highest, however many glyphs there are:
      // the repeated code gives 3 glyphs but 66 - 65 + 1 = 2 slots.
      EXPECT_EQ(c.highest - c.lowest + 1, font.GetCodeMapSize()) << c.what;
    }
  }
}

TEST(FontMetrics, RepeatedCodesKeepEveryGlyphInTheUsedGlyphTable) {
  // Three glyphs over a code range of two: the table follows the glyphs.
  CKD_ZFont font(1, nullptr);
  const std::vector<uint8_t> bytes = Bytes("65 0 0 8 12 #\r65 8 0 14 12 #\r66 0 0 4 4 #\r");
  font.ReadMet(bytes.data(), bytes.size(), 32, 16);
  font.AcquireGlyphTable();
  // 'A' now leads to glyph 1, its later line, and 'B' to glyph 2. Index 2 would lie outside a
  // table sized by the two codes.
  font.AddGlyphs(u"AB");
  EXPECT_EQ(nullptr, font.GetUsedGlyph(0));  // the first 'A' was replaced
  EXPECT_EQ(font.GetGlyph(1), font.GetUsedGlyph(1));
  EXPECT_EQ(font.GetGlyph(2), font.GetUsedGlyph(2));
  font.ReleaseGlyphTable();
  EXPECT_EQ(nullptr, font.GetUsedGlyph(1));
}

TEST(FontMetrics, UnknownCharactersDrawAsUnderscoreElseAsGlyphZero) {
  CKD_ZFont with(1, nullptr), without(2, nullptr);
  const std::vector<uint8_t> a = Bytes("65 0 0 8 12 #\r95 8 0 14 12 #\r");
  const std::vector<uint8_t> b = Bytes("65 0 0 8 12 #\r66 8 0 14 12 #\r");
  with.ReadMet(a.data(), a.size(), 32, 16);
  without.ReadMet(b.data(), b.size(), 32, 16);
  // Code 95 is the underscore, second in this font, hence index 1. The other font has none and
  // answers index 0.
  EXPECT_EQ(1, with.FindGlyph(u'\u0416'));
  EXPECT_EQ(0, without.FindGlyph(u'\u0416'));
  EXPECT_EQ(1, without.FindGlyph('B'));
}

// The number needs no line end after it, unlike a metrics line. Without a second line, without a
// number there, or after a first line of 270 characters, the spacing is 0.
TEST(FontMetrics, SpacingIsTheSecondLinesNumberWhateverTheLocale) {
  const struct {
    std::string spc;
    float spacing;
  } cases[] = {{"spacing\r\n0.125\r\n", 0.125f}, {"x\n-1.5", -1.5f}, {"only one line", 0.0f}, {"x\nnot a number", 0.0f},
               {std::string(270, 'x') + "\n2.0", 0.0f}};
  for (const auto& c : cases) {
    CKD_ZFont font(1, nullptr);
    const std::vector<uint8_t> bytes = Bytes(c.spc);
    font.ReadSpc(bytes.data(), bytes.size());
    EXPECT_FLOAT_EQ(c.spacing, font.GetSpacing()) << c.spc.substr(0, 20);
  }
}

class Layout : public ::testing::Test {
 public:
  void SetUp() override {
    const std::string met = CZFontWriter::MetText(TestGlyphs());
    m_font.ReadMet(reinterpret_cast<const uint8_t*>(met.data()), met.size(), kTestFontW, kTestFontH);
  }
  CKD_ZFont m_font{1, nullptr};
};

// The fit is strict: a box 14 wide refuses a word of 14, and one 24 high refuses two lines of 12.
// When the text wraps, the width is that of the widest line, 14.
TEST_F(Layout, ComputeWrapsWordsAndRefusesWhatDoesNotFit) {
  // "AB AB": words of 14, a blank of 4: 32 on one line; lines are 12 tall.
  const struct {
    const char* what;
    const char16_t* text;
    SKD_ZTextBox box;
    bool fits;
    float width, height;
  } cases[] = {
      {"two words on one line", u"AB AB", {0, 0, 40, 20}, true, 32, 12},
      {"wraps to two lines", u"AB AB", {0, 0, 30, 30}, true, 14, 24},
      {"narrower than a word", u"AB AB", {0, 0, 14, 100}, false, 0, 0},
      {"height equal to the lines", u"AB AB", {0, 0, 30, 24}, false, 0, 0},
      {"line feed", u"A\nB", {0, 0, 40, 30}, true, 8, 24},
  };
  for (const auto& c : cases) {
    SKD_ZTextRect r;
    const int length = static_cast<int>(std::u16string(c.text).size());
    EXPECT_EQ(c.fits, CKD_ZRenderString::Compute(&r, c.text, length, &m_font, c.box, 3, 0)) << c.what;
    if (c.fits) {
      EXPECT_FLOAT_EQ(c.width, r.width) << c.what;
      EXPECT_FLOAT_EQ(c.height, r.height) << c.what;
    }
  }
  SKD_ZTextRect r;
  // The last two arguments align vertically, then horizontally: 1 centres, giving y = 20 + 14 =
  // 34, and 2 sets right, giving x = 50 - 14 = 36.
  ASSERT_TRUE(CKD_ZRenderString::Compute(&r, u"AB", 2, &m_font, {10, 20, 50, 60}, 1, 2));
  EXPECT_FLOAT_EQ(10 + 40 - 14, r.x);
  EXPECT_FLOAT_EQ(20 + (40 - 12) / 2.0f, r.y);
  ReportLog log;
  ASSERT_TRUE(CKD_ZRenderString::Compute(&r, u"AB", 2, &m_font, {10, 20, 50, 60}, 9, 9));
  EXPECT_EQ(2, log.Count("Alignment not known!"));
  EXPECT_FLOAT_EQ(10.0f, r.x);
  EXPECT_FLOAT_EQ(20.0f, r.y);
}

TEST_F(Layout, PlaceLineCentresTheGlyphsAndShiftsBySpacing) {
  m_font.AcquireGlyphTable();
  // PlaceLine takes its glyphs from this table, so they must be added first. The underscore is not
  // among them, which the second line below relies on.
  m_font.AddGlyphs(u"AB1");
  SKD_ZLineSlots slots;
  // "AB1": 8 + 6 + 6 = 20 wide in a box of 40 from x = 10: starts at 20.
  CKD_ZRenderString::PlaceLine(&slots, u"AB1", 3, &m_font, {10, 0, 50, 20}, 1, 1);
  EXPECT_EQ(3, slots.count);
  EXPECT_FLOAT_EQ(20.0f, slots.matrices[0].GetTranslation().x);
  EXPECT_FLOAT_EQ(28.0f, slots.matrices[1].GetTranslation().x);
  EXPECT_FLOAT_EQ(34.0f, slots.matrices[2].GetTranslation().x);
  EXPECT_FLOAT_EQ(4.0f, slots.matrices[0].GetTranslation().y);
  // A character missing from the used-glyph table takes no room.
  CKD_ZRenderString::PlaceLine(&slots, u"A_B", 3, &m_font, {10, 0, 50, 20}, 1, 0);
  // The slot stays, with a null glyph and no advance: 'B' stands at 10 + 8 = 18.
  EXPECT_EQ(nullptr, slots.glyphs[1]);
  EXPECT_FLOAT_EQ(18.0f, slots.matrices[2].GetTranslation().x);
  // At most ten characters.
  CKD_ZRenderString::PlaceLine(&slots, u"11111111111", 11, &m_font, {0, 0, 100, 20}, 1, 0);
  EXPECT_EQ(10, slots.count);
  m_font.ReleaseGlyphTable();
}

TEST(LayoutSpacing, SpacingMovesTheLineByHalfItsHeight) {
  CKD_ZFont font(1, nullptr);
  const std::string met = CZFontWriter::MetText(TestGlyphs());
  font.ReadMet(reinterpret_cast<const uint8_t*>(met.data()), met.size(), kTestFontW, kTestFontH);
  const std::string spc = "s\n0.25";
  font.ReadSpc(reinterpret_cast<const uint8_t*>(spc.data()), spc.size());
  font.AcquireGlyphTable();
  font.AddGlyphs(u"A");
  SKD_ZLineSlots slots;
  // Advance 8 + 12 * 0.25 = 11, centred in 40 from 0: 14.5, then + 0.25 * 12 / 2.
  CKD_ZRenderString::PlaceLine(&slots, u"A", 1, &font, {0, 0, 40, 12}, 1, 1);
  // The sum is rounded to a whole unit: 14.5 + 1.5 = 16, and floor(16.5) gives 16.
  EXPECT_FLOAT_EQ(std::floor(14.5f + 1.5f + 0.5f), slots.matrices[0].GetTranslation().x);
  font.ReleaseGlyphTable();
}

}  // namespace
