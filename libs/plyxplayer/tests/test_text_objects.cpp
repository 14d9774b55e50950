// Texts on a page: rendered texts rebuilt only when their entry changes,
// the three kinds and their sharing, the multi-line layout with overflow,
// the glyphs' places, and a page drawn on the headless OpenGL device, by
// hand and through the menu's 2D world.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/scene/SceneRegistration.h"
#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZDevicePainter.h"
#include "libs/plyxplayer/ZGfxText.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextReload.h"
#include "libs/plyxplayer/tests/TextPageSupport.h"

using namespace plyxtest;

namespace {

class TextObjects : public TextPage {
 public:
  // A page of one field character (id 1) placed under the given names.
  CKD_ZEditText* Page(const SMwfEditText& field, std::initializer_list<const char*> names, uint8_t mode = 0) {
    CMwfTimelineWriter t;
    t.Raw(kTagDefineEditText, CMwfTextWriter::DefineEditText(field));
    uint16_t depth = 1;
    for (const char* name : names) t.PlaceObject2(Named(PlaceNew(depth++, field.id, 10, 10), name));
    t.ShowFrame();
    Open(t);
    for (const char* name : names)
      if (CKD_ZPlacedObj* o = Placed(name)) o->SetTextMode(mode);
    return Character<CKD_ZEditText>(field.id);
  }
};

TEST_F(TextObjects, RenderedTextsAreRebuiltOnlyWhenTheirEntryChanges) {
  WriteDictionary({{"TITLE", u"AB"}, {"OTHER", u"BA"}});
  CKD_ZEditText* field = Page(Field(1, 40, 16, "TITLE"), {"TXT_a"});
  ASSERT_NE(nullptr, field);
  CKD_ZPlacedObj* a = Placed("TXT_a");
  ASSERT_NE(nullptr, a);
  field->UpdateText(a);
  auto* shown = static_cast<CKD_ZGfxLaidOutText*>(a->GetGfxText());
  ASSERT_NE(nullptr, shown);
  EXPECT_EQ(2, shown->GetGlyphCount());
  EXPECT_FALSE(field->GetDefaultEntry().IsChanged());

  // The same key and column again: nothing to rebuild.
  CKD_ZTextEntry entry;
  entry.SetId("TITLE", 0);
  a->BindTextEntry(&entry);
  field->UpdateText(a);
  entry.SetId("TITLE", 0);
  EXPECT_FALSE(entry.IsChanged());
  const SKD_ZGlyphCopy first = shown->GetGlyphs()[0];
  entry.SetString(u"B", true);
  field->UpdateText(a);
  EXPECT_EQ(shown, a->GetGfxText());  // semistatic: laid out again in place
  EXPECT_EQ(1, shown->GetGlyphCount());
  EXPECT_NE(first.glyph.width, shown->GetGlyphs()[0].glyph.width);
  a->BindTextEntry(nullptr);
}

TEST_F(TextObjects, StaticTextsAreSharedPerStringAndBuiltOnce) {
  WriteDictionary({{"TITLE", u"AB"}, {"OTHER", u"BA"}});
  CKD_ZEditText* field = Page(Field(1, 40, 16, "TITLE"), {"TXT_a", "TXT_b", "TXT_c"}, 2);
  ASSERT_NE(nullptr, field);
  CKD_ZTextEntry other;
  other.SetId("OTHER", 0);
  Placed("TXT_c")->BindTextEntry(&other);
  for (const char* name : {"TXT_a", "TXT_b", "TXT_c"}) field->UpdateText(Placed(name));
  EXPECT_EQ(Placed("TXT_a")->GetGfxText(), Placed("TXT_b")->GetGfxText());
  EXPECT_NE(Placed("TXT_a")->GetGfxText(), Placed("TXT_c")->GetGfxText());
  EXPECT_EQ(2u, field->GetStaticTextCount());
  // A static text's second SetText changes nothing.
  CKD_ZGfxText* shared = Placed("TXT_a")->GetGfxText();
  shared->SetText(u"BBBB", 1);
  EXPECT_EQ(std::u16string(u"AB"), shared->GetString());
  EXPECT_EQ(2, static_cast<CKD_ZGfxLaidOutText*>(shared)->GetGlyphCount());
  // A precached string is ready before any instance shows it.
  CKD_ZTextEntry precached;
  precached.SetString(u"BBA", true);
  Placed("TXT_c")->AddPrecachedText(&precached);
  EXPECT_EQ(3u, field->GetStaticTextCount());
  EXPECT_NE(nullptr, field->FindStaticText(u"BBA"));
  // Switching back to a known string takes its static text again.
  other.SetId("TITLE", 0);
  field->UpdateText(Placed("TXT_c"));
  EXPECT_EQ(shared, Placed("TXT_c")->GetGfxText());
  EXPECT_EQ(3u, field->GetStaticTextCount());
  Placed("TXT_c")->BindTextEntry(nullptr);
}

TEST_F(TextObjects, DynamicTextsShowTenCharactersOfTheirGlyphTable) {
  CKD_ZEditText* field = Page(Field(1, 100, 16, nullptr), {"TXT_n"});
  ASSERT_NE(nullptr, field);
  CKD_ZPlacedObj* n = Placed("TXT_n");
  n->SetTextMode(1, u"1A");
  CKD_ZTextEntry entry;
  entry.SetString(u"11111111111", true);  // eleven characters
  n->BindTextEntry(&entry);
  field->UpdateText(n);
  auto* dynamic = static_cast<CKD_ZGfxDynamicText*>(n->GetGfxText());
  ASSERT_NE(nullptr, dynamic);
  ASSERT_EQ(CKD_ZGfxText::kDynamic, dynamic->GetKind());
  EXPECT_EQ(10, dynamic->GetSlots()->count);
  // 'B' was not given to the glyph table: it is neither drawn nor advanced.
  entry.SetString(u"ABA", true);
  field->UpdateText(n);
  EXPECT_EQ(nullptr, dynamic->GetSlots()->glyphs[1]);
  EXPECT_FLOAT_EQ(dynamic->GetSlots()->matrices[0].GetTranslation().x + 8.0f,
                  dynamic->GetSlots()->matrices[2].GetTranslation().x);
  n->BindTextEntry(nullptr);
}

TEST_F(TextObjects, WordsWrapAndATooWideWordOverflowsItsLine) {
  CKD_ZEditText* field = Page(Field(1, 28, 40, nullptr), {"TXT_a"});
  ASSERT_NE(nullptr, field);
  CKD_ZPlacedObj* a = Placed("TXT_a");
  CKD_ZTextEntry entry;
  a->BindTextEntry(&entry);
  const struct {
    const char16_t* text;
    int lines;
    bool overflow;
    int glyphs;
  } cases[] = {
      {u"AB AB", 2, false, 4},           // 14 + 4 + 14 > 28 + 3: wraps
      {u"A B", 1, false, 3},             // the blank is kept between words
      {u"ABABABAB", 1, true, 8},         // wider than the box: stays, overflowing
      {u"A\nABABABAB", 2, true, 9},      // after a line feed it starts the new line
      {u"AB\nAB\nAB\nAB", 4, false, 8},  // line feeds do not test the height
  };
  for (const auto& c : cases) {
    entry.SetString(c.text, true);
    field->UpdateText(a);
    auto* t = static_cast<CKD_ZGfxLaidOutText*>(a->GetGfxText());
    ASSERT_NE(nullptr, t);
    EXPECT_EQ(c.lines, t->GetLineCount()) << std::string(c.text, c.text + 3);
    EXPECT_EQ(c.overflow, t->IsOverflowing()) << c.lines;
    EXPECT_EQ(c.glyphs, t->GetGlyphCount()) << c.lines;
  }
  // The line after a feed starts at the box's left edge, one line down.
  entry.SetString(u"A\nB", true);
  field->UpdateText(a);
  auto* t = static_cast<CKD_ZGfxLaidOutText*>(a->GetGfxText());
  ASSERT_EQ(2, t->GetGlyphCount());
  EXPECT_FLOAT_EQ(t->GetGlyphs()[0].placed[0].x, t->GetGlyphs()[1].placed[0].x);
  EXPECT_FLOAT_EQ(t->GetGlyphs()[0].placed[0].y + 12.0f, t->GetGlyphs()[1].placed[0].y);
  a->BindTextEntry(nullptr);
}

TEST_F(TextObjects, LinesPastTheOffsetTableAreNotAligned) {
  CKD_ZEditText* field = Page(Field(1, 100, 20, nullptr, 2), {"TXT_a"});  // centred
  ASSERT_NE(nullptr, field);
  CKD_ZPlacedObj* a = Placed("TXT_a");
  std::u16string text = u"ABABAB";  // the widest line: 42
  for (int i = 0; i < 300; ++i) text += u"\nA";
  CKD_ZTextEntry entry;
  entry.SetString(text.c_str(), true);
  a->BindTextEntry(&entry);
  field->UpdateText(a);
  auto* t = static_cast<CKD_ZGfxLaidOutText*>(a->GetGfxText());
  ASSERT_NE(nullptr, t);
  ASSERT_EQ(306, t->GetGlyphCount());
  const float first = t->GetGlyphs()[0].placed[0].x;
  EXPECT_FLOAT_EQ(first + 17.0f, t->GetGlyphs()[6].placed[0].x);    // line 1: (42 - 8) / 2
  EXPECT_FLOAT_EQ(first + 17.0f, t->GetGlyphs()[260].placed[0].x);  // line 255
  EXPECT_FLOAT_EQ(first, t->GetGlyphs()[305].placed[0].x);          // line 300: no offset
  a->BindTextEntry(nullptr);
}

TEST_F(TextObjects, AlignmentPlacesLinesInTheBox) {
  // Box 40 x 20 (wrap width 43), "AB" is 14 wide and 12 tall.
  const struct {
    uint8_t storedAlign;  // 0 left, 1 right, 2 centre
    const char* name;     // "B_" bottom, "T_" top, else centre
    float x, y;
  } cases[] = {
      {0, "TXT_c", 0, 4},            // y = floor(0 + (20 - 12) / 2 + 0.5)
      {2, "TXT_c", 15, 4},           // x = floor((43 - 14) / 2 + 0.5)
      {1, "T_TXT_r", 29, 0},         // right, top
      {0, "B_TXT_b", 0, 8},          // bottom
  };
  for (const auto& c : cases) {
    CKD_ZEditText* field = Page(Field(1, 40, 20, nullptr, c.storedAlign), {c.name});
    ASSERT_NE(nullptr, field);
    CKD_ZPlacedObj* o = m_movie->GetDisplayList()->GetUpdateRoot();
    ASSERT_NE(nullptr, o);
    CKD_ZTextEntry entry;
    entry.SetString(u"AB", true);
    o->BindTextEntry(&entry);
    field->UpdateText(o);
    auto* t = static_cast<CKD_ZGfxLaidOutText*>(o->GetGfxText());
    ASSERT_NE(nullptr, t);
    EXPECT_FLOAT_EQ(c.x, t->GetGlyphs()[0].placed[0].x) << c.name << int(c.storedAlign);
    EXPECT_FLOAT_EQ(c.y, t->GetGlyphs()[0].placed[0].y) << c.name << int(c.storedAlign);
    o->BindTextEntry(nullptr);
  }
}

TEST_F(TextObjects, ALanguageChangeRebuildsTextsFromTheNewDictionary) {
  WriteDictionary({{"TITLE", u"AB"}});
  CKD_ZEditText* field = Page(Field(1, 100, 16, "TITLE"), {"TXT_a"});
  ASSERT_NE(nullptr, field);
  CKD_ZPlacedObj* a = Placed("TXT_a");
  field->UpdateText(a);
  EXPECT_EQ(2, static_cast<CKD_ZGfxLaidOutText*>(a->GetGfxText())->GetGlyphCount());
  WriteDictionary({{"TITLE", u"ABAB"}});
  ZReloadMovieTexts(m_movie.get());
  EXPECT_EQ(nullptr, a->GetGfxText());
  EXPECT_EQ(m_movie->GetDictionary(), field->GetDictionary());
  field->UpdateText(a);
  ASSERT_NE(nullptr, a->GetGfxText());
  EXPECT_EQ(4, static_cast<CKD_ZGfxLaidOutText*>(a->GetGfxText())->GetGlyphCount());
}

// The page drawn for real: glyph ink where the layout puts it.
class TextPixels : public TextObjects {
 public:
  bool UseGL() const override { return true; }
  std::vector<uint32_t> Pixels() {
    std::vector<uint32_t> out(kBackW * kBackH);
    pl::gfx::ISurface* bb = nullptr;
    m_native->GetBackBuffer(0, 0, &bb);
    pl::gfx::LockedRect r;
    EXPECT_EQ(pl::gfx::kOk, bb->LockRect(&r, nullptr, pl::gfx::kLockReadOnly));
    for (unsigned y = 0; y < kBackH; ++y)
      std::memcpy(&out[y * kBackW], static_cast<uint8_t*>(r.bits) + static_cast<size_t>(y) * r.pitch, kBackW * 4);
    bb->UnlockRect();
    bb->Release();
    return out;
  }
};

TEST_F(TextPixels, GlyphsAreDrawnInsideTheirPlaceAndNotBesideIt) {
  WriteDictionary({{"TITLE", u"AB"}});
  SMwfEditText f = Field(1, 40, 16, "TITLE");
  f.hasColour = true;
  f.colour = 0xFF00FF00u;  // green ink
  CKD_ZEditText* field = Page(f, {"TXT_title", "O_TXT_shadowed"});
  ASSERT_NE(nullptr, field);
  ASSERT_NE(nullptr, field->GetFont());
  ASSERT_NE(nullptr, field->GetFont()->GetTexture());
  CKD_ZPlacedObj* title = m_movie->GetDisplayList()->FindAtDepth(nullptr, 1);
  CKD_ZPlacedObj* shadowed = m_movie->GetDisplayList()->FindAtDepth(nullptr, 2);
  ASSERT_TRUE(title && shadowed);
  ASSERT_TRUE(shadowed->GetFlags2() & CKD_ZPlacedObj::kOptionO);
  SKD_ZColorTransform none;
  shadowed->SetMatrix(ORV::GMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 30, 26, 0, 1));
  field->UpdateText(title);
  field->UpdateText(shadowed);

  CKD_ZDevicePainter painter(m_device, kBackW, kBackH);
  Player().SetGlyphPainter(&painter);
  m_device->ClearRenderTarget(3, ORV::GColor(0xFF000000u), 1.0f, 0);
  m_device->BeginScene("");
  ASSERT_TRUE(painter.Begin());
  field->Draw(title, 0.0f);
  field->Draw(shadowed, 0.0f);
  painter.End();
  m_device->EndScene();
  Player().SetGlyphPainter(nullptr);
  EXPECT_EQ(2u + 4u, painter.GetDrawCount());  // two glyphs, then two with their shadows

  // "AB" at (10, 10): the box is 16 tall, the glyphs 12, so they start at
  // y = 12; 'A' spans x 10..18 with ink in 10..14, 'B' spans 18..24 with
  // ink in 18..21.
  const std::vector<uint32_t> px = Pixels();
  auto at = [&](int x, int y) { return px[y * kBackW + x]; };
  const uint32_t green = 0xFF00FF00u, black = 0xFF000000u;
  EXPECT_EQ(green, at(11, 18));
  EXPECT_EQ(green, at(13, 13));
  EXPECT_EQ(black, at(16, 18));  // the clear half of 'A'
  EXPECT_EQ(green, at(19, 18));
  EXPECT_EQ(black, at(22, 18));
  EXPECT_EQ(black, at(11, 10));  // above the line
  EXPECT_EQ(black, at(26, 18));  // after the text
  // The shadowed copy at (30, 26): its shadow, black with the text's alpha,
  // lies 13 pixels (the glyph size of 240 twentieths) down and right,
  // beyond the back buffer but for its upper-left part over nothing; the
  // text itself is drawn over it.
  EXPECT_EQ(green, at(31, 34));
}

// The same page drawn the way the game draws it: listed in the 2D world,
// whose camera shows a menu screen the size of the back buffer.
class WorldTextPixels : public TextPixels {
 public:
  void SetUp() override {
    ORV::RegisterSceneClasses();
    RegisterZ2dWorld();
    CKD_ZDisplayList::SetMenuScreenSize(kBackW, kBackH);
    TextPixels::SetUp();
  }
  void TearDown() override {
    TextPixels::TearDown();
    CKD_ZDisplayList::SetMenuScreenSize(1280, 720);
  }
};

TEST_F(WorldTextPixels, TheWorldPaintsTheGlyphsOfTheMoviesItLists) {
  WriteDictionary({{"TITLE", u"AB"}});
  SMwfEditText f = Field(1, 40, 16, "TITLE");
  f.hasColour = true;
  f.colour = 0xFF00FF00u;
  CKD_ZEditText* field = Page(f, {"TXT_title"});
  CKD_Z2dManager* world = Player().Get2dWorld();
  ASSERT_TRUE(field && world);
  // The movie's corner on the screen's (a larger movie is centred).
  m_movie->GetDisplayList()->SetAlignment(0.0f, 0.0f);
  EXPECT_EQ(static_cast<IKD_ZGlyphPainter*>(world), Player().GetGlyphPainter());
  field->UpdateText(Placed("TXT_title"));
  m_movie->CommitFrame();
  world->AddDrawable(m_movie.get(), 1, 0);
  Sync();
  m_device->ClearRenderTarget(3, ORV::GColor(0xFF000000u), 1.0f, 0);
  EXPECT_EQ(1, world->Render(m_device, 0.0f));
  world->RemoveDrawable(m_movie.get());
  Sync();

  const std::vector<uint32_t> px = Pixels();
  auto at = [&](int x, int y) { return px[y * kBackW + x]; };
  const uint32_t green = 0xFF00FF00u, black = 0xFF000000u;
  EXPECT_EQ(green, at(11, 18));
  EXPECT_EQ(green, at(19, 18));
  EXPECT_EQ(black, at(16, 18));
  EXPECT_EQ(black, at(11, 9));
  EXPECT_EQ(black, at(27, 18));
}

}  // namespace
