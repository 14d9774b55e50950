// Text definitions of movies: DefineText records with their defaults and
// dictionary strings, DefineEditText fields, reports of malformed records,
// and every truncation of both.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZButton.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZText.h"
#include "libs/plyxplayer/tests/TextPageSupport.h"

using namespace plyxtest;

namespace {

class TextRecords : public TextPage {};

// Two records in one DefineText: the first sets every optional field, the second only its key. The
// second must then show the defaults (no font, offsets 0, height 0, opaque white), so nothing of
// the first record may carry over into it.
TEST_F(TextRecords, StaticTextRecordsKeepTheirOwnFieldsAndDictionaryStrings) {
  WriteDictionary({{"TITLE", u"Main menu"}});
  SMwfTextRecord full;
  full.hasFont = true;
  full.font = "Menu Font";
  full.height = 300;
  full.hasColour = true;
  full.colour = 0x80102030u;
  full.hasX = full.hasY = true;
  full.x = -5;
  full.y = 7;
  // The dictionary has this key as "TITLE", and the record must still get "Main menu": the lookup
  // ignores letter case.
  full.key = "title";
  SMwfTextRecord plain;
  plain.key = "MISSING";
  CMwfTimelineWriter t;
  t.Raw(kTagDefineText, CMwfTextWriter::DefineText(1, -10, -20, 30, 40, SMwfMatrix::Translate(3, 4), {full, plain}));
  t.Raw(kTagDefineText2, CMwfTextWriter::DefineText(2, 0, 0, 1, 1, SMwfMatrix(), {}));
  t.ShowFrame();
  // Made before Open, so that it hears the reports raised while the movie is read.
  ReportLog log;
  Open(t);
  CKD_ZText* text = Character<CKD_ZText>(1);
  ASSERT_NE(nullptr, text);
  EXPECT_EQ(kCharText, text->GetType());
  EXPECT_FLOAT_EQ(-10.0f, text->GetBox().x0);
  EXPECT_FLOAT_EQ(40.0f, text->GetBox().y1);
  EXPECT_FLOAT_EQ(3.0f, text->GetMatrix().GetTranslation().x);
  ASSERT_EQ(2u, text->GetTextRecordCount());
  const SKD_ZTextRecord* a = text->GetTextRecords(0);
  ASSERT_NE(nullptr, a->font);
  EXPECT_EQ(CKD_ZID::Compute("Menu Font"), a->font->GetId());
  EXPECT_EQ(0x80102030u, a->colour);
  EXPECT_EQ(-5, a->xOffset);
  EXPECT_EQ(7, a->yOffset);
  EXPECT_EQ(300, a->height);
  EXPECT_EQ(std::u16string(u"Main menu"), a->text);
  const SKD_ZTextRecord* b = text->GetTextRecords(1);
  EXPECT_EQ(nullptr, b->font);
  EXPECT_EQ(0, b->xOffset);
  EXPECT_EQ(0xFFFFFFFFu, b->colour);
  EXPECT_EQ(0, b->height);
  // "MISSING" has no dictionary entry, yet the record keeps the id computed from its key.
  EXPECT_EQ(CKD_ZID::Compute("MISSING"), b->textId);
  // A count of 1: the end byte alone.
  CKD_ZText* empty = Character<CKD_ZText>(2);
  ASSERT_NE(nullptr, empty);
  EXPECT_EQ(0u, empty->GetTextRecordCount());
  // Index 0 is already past the end of an empty list: the answer is null, and this call raises the
  // report checked next, so the two lines keep their order.
  EXPECT_EQ(nullptr, empty->GetTextRecords(0));
  EXPECT_TRUE(log.Contains("Index out of range!"));
  // A definition without records must still count as properly ended.
  EXPECT_FALSE(log.Contains("End of TextRecords not found"));
}

// Three fields cover the stored values, the second alignment code, and the fallbacks for a field
// with no layout, no key or an overlong font name.
TEST_F(TextRecords, EditTextFieldsTakeTheRecordsValues) {
  SMwfEditText a = Field(1, 100, 20, "TITLE", 2);
  // The three bits read back below as word wrap, multiline and border; the password flag is
  // checked to stay clear.
  a.flags = 0x4000 | 0x2000 | 0x0008;
  a.hasColour = true;
  a.colour = 0xFF00FF00u;
  a.layout[0] = 3;
  a.layout[3] = -2;
  SMwfEditText b = Field(2, 50, 20, nullptr, 1);
  b.fontHeight = 10;
  SMwfEditText c = Field(3, 50, 20, nullptr);
  c.hasLayout = false;
  c.font = std::string(200, 'f');  // cut to 127 characters, then the default font
  CMwfTimelineWriter t;
  for (const SMwfEditText& e : {a, b, c}) t.Raw(kTagDefineEditText, CMwfTextWriter::DefineEditText(e));
  t.ShowFrame();
  ReportLog log;
  Open(t);
  CKD_ZEditText* ea = Character<CKD_ZEditText>(1);
  CKD_ZEditText* eb = Character<CKD_ZEditText>(2);
  CKD_ZEditText* ec = Character<CKD_ZEditText>(3);
  ASSERT_TRUE(ea && eb && ec);
  EXPECT_EQ(kCharEditText, ea->GetType());
  EXPECT_EQ(1, ea->GetAlignment());  // stored 2 (centre) is the player's 1
  // Stored 1 (right) becomes 2, the reverse of the case above, so the stored code cannot be
  // compared with GetAlignment directly.
  EXPECT_EQ(2, eb->GetAlignment());
  EXPECT_EQ(0, ec->GetAlignment());
  EXPECT_TRUE(ea->GetFlag(CKD_ZEditText::kWordWrap));
  EXPECT_TRUE(ea->GetFlag(CKD_ZEditText::kMultiline));
  EXPECT_TRUE(ea->GetFlag(CKD_ZEditText::kBorder));
  EXPECT_FALSE(ea->GetFlag(CKD_ZEditText::kPassword));
  EXPECT_EQ(0xFF00FF00u, ea->GetColour());
  EXPECT_EQ(3, ea->GetLayout(0));
  EXPECT_EQ(-2, ea->GetLayout(3));
  EXPECT_EQ(CKD_ZID::Compute("TITLE"), ea->GetDefaultEntry().GetKey());
  // A field defined without a key has id 0 in its default entry.
  EXPECT_EQ(0u, eb->GetDefaultEntry().GetKey());
  // Font heights in twentieths: 240 gives 13 x 13 glyphs, 10 gives 1 x 1
  // (the height is the font's, the last record's).
  ASSERT_EQ(ea->GetFont(), eb->GetFont());
  EXPECT_EQ(1, eb->GetFont()->GetGlyphSize());
  EXPECT_TRUE(log.Contains("String too long!"));
  ASSERT_NE(nullptr, ec->GetFont());
  EXPECT_EQ(CKD_ZID::Compute("PlyxDefaultFont"), ec->GetFont()->GetId());
}

// The sizes fit height / 20 in whole numbers, plus one: 240 gives 12 + 1 = 13, 19 gives 0 + 1 = 1,
// and 20 is the first height to give 2.
TEST_F(TextRecords, GlyphSizeFollowsTheFontHeight) {
  const struct {
    uint16_t height;
    int size;
  } cases[] = {{240, 13}, {10, 1}, {19, 1}, {20, 2}};
  for (const auto& c : cases) {
    CKD_ZFont font(1, nullptr);
    font.SetFontHeight(c.height);
    EXPECT_EQ(c.size, font.GetGlyphSize()) << c.height;
  }
}

// Each malformed body is a copy of one valid record with a single byte changed, so the expected
// report can be put down to that byte.
TEST_F(TextRecords, MalformedTextRecordsAreReportedAndTruncatedOnesEndTheTimeline) {
  SMwfTextRecord r;
  r.hasFont = true;
  r.font = "Menu Font";
  r.key = "K";
  std::vector<uint8_t> text = CMwfTextWriter::DefineText(1, 0, 0, 10, 10, SMwfMatrix(), {r});
  std::vector<uint8_t> glyphs = text;
  // Counting back from the end works because the key is one letter; a longer key in r would move
  // the glyph count and need another offset.
  glyphs[glyphs.size() - 6] = 1;  // the glyph count, before the key "K" and the end byte
  std::vector<uint8_t> noEnd = text;
  // The last byte is the end byte; 9 in its place leaves the record list without its end.
  noEnd.back() = 9;
  const struct {
    const std::vector<uint8_t>* body;
    const char* report;
  } bad[] = {{&glyphs, "iGlyphCount != 0"}, {&noEnd, "End of TextRecords not found"}};
  for (const auto& c : bad) {
    CMwfTimelineWriter t;
    t.Raw(kTagDefineText, *c.body);
    t.ShowFrame();
    ReportLog log;
    Open(t);
    EXPECT_TRUE(log.Contains(c.report)) << c.report;
  }
  // Every cut of both records is read safely.
  SMwfEditText e = Field(2, 40, 20, "K");
  e.hasColour = true;
  const std::vector<uint8_t> edit = CMwfTextWriter::DefineEditText(e);
  // The cast gives both pointers the same type: text is not const and edit is, and a braced list
  // of two different types would not compile. The inner loop cuts from an empty body up to one
  // byte short of the whole.
  for (const std::vector<uint8_t>* whole : {static_cast<const std::vector<uint8_t>*>(&text), &edit})
    for (size_t n = 0; n < whole->size(); ++n) {
      CMwfTimelineWriter t;
      // The pointer itself tells which record is being cut, and so which tag it needs.
      t.Raw(whole == &text ? kTagDefineText : kTagDefineEditText,
            std::vector<uint8_t>(whole->begin(), whole->begin() + n));
      t.ShowFrame();
      ReportLog quiet;
      Open(t);
    }
}

}  // namespace

namespace {

// Reads a movie from a fixture file instead of one written by the test, so it checks the movie
// builder's output against the same parser.
TEST_F(TextRecords, TheMovieBuildersTextStatementsReadBack) {
  std::ifstream in(Fixture("text_page.mwf"), std::ios::binary);
  ASSERT_TRUE(in.good());
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  m_movie.reset(new CKD_ZFlashFile(&Player(), 1));
  ASSERT_TRUE(m_movie->OpenFromMemory((m_dir + "/text_page.mwf").c_str(), bytes.data(),
                                      static_cast<uint32_t>(bytes.size())));
  // Characters 1 to 4 are available after this first call; button 8 is looked up only after the
  // second one below.
  m_movie->GetParser()->Parse(nullptr);
  CKD_ZEditText* title = Character<CKD_ZEditText>(1);
  CKD_ZEditText* body = Character<CKD_ZEditText>(2);
  CKD_ZEditText* number = Character<CKD_ZEditText>(3);
  CKD_ZText* caption = Character<CKD_ZText>(4);
  ASSERT_TRUE(title && body && number && caption);
  EXPECT_EQ(CKD_ZID::Compute("MENU_MAIN_TITLE"), title->GetDefaultEntry().GetKey());
  EXPECT_EQ(1, title->GetAlignment());
  EXPECT_EQ(2, number->GetAlignment());
  EXPECT_TRUE(body->GetFlag(CKD_ZEditText::kMultiline));
  EXPECT_TRUE(body->GetFlag(CKD_ZEditText::kWordWrap));
  EXPECT_FLOAT_EQ(400.0f, title->GetBox().x1);
  ASSERT_EQ(1u, caption->GetTextRecordCount());
  EXPECT_EQ(CKD_ZID::Compute("CAPTION"), caption->GetTextRecords(0)->textId);
  ASSERT_NE(nullptr, Placed("TXT_number"));
  // The button statements: a button of three looks with its sounds.
  m_movie->GetParser()->Parse(nullptr);
  CKD_ZButton* button = Character<CKD_ZButton>(8);
  ASSERT_NE(nullptr, button);
  // A wrong count ends the test here, before the first record is indexed.
  ASSERT_EQ(3u, button->GetRecords().size());
  EXPECT_EQ(0x09, button->GetRecords()[0].flags);
  EXPECT_EQ(1, button->GetSound(1));
  EXPECT_EQ(2, button->GetSound(2));
  ASSERT_NE(nullptr, Placed("BTN_second"));
  EXPECT_TRUE(Placed("BTN_second")->FromNavigationPool());
}

}  // namespace
