// The art compiled into the library, and the art pack's reader against
// damaged packs.
#include <gtest/gtest.h>

#include <string>

#include "Setupbox/toolkit/ArtPack.h"

namespace {

using sbx::ArtPack;

TEST(DialogArt, EveryBitmapOfTheDialogIsThereInItsSize) {
  const ArtPack& art = sbx::DialogArt();
  const struct {
    std::vector<uint32_t> ids;
    int w, h;
  } kGroups[] = {
      {{136}, 844, 514},                                              // the dialog
      {{140}, 820, 302},                                              // a page
      {{168, 170, 172, 174, 137, 169, 171, 173, 143}, 211, 60},       // command buttons and mask
      {{152, 144, 150, 149, 155, 153, 145, 151, 148, 156, 146}, 168, 32},  // tabs and mask
      {{175, 177, 178, 179, 180, 176}, 64, 32},                       // flags and mask
  };
  for (const auto& g : kGroups)
    for (uint32_t id : g.ids) {
      const sbx::Surface* s = art.Bitmap(id);
      ASSERT_NE(s, nullptr) << id;
      EXPECT_EQ(s->Width(), g.w) << id;
      EXPECT_EQ(s->Height(), g.h) << id;
    }
  // Command buttons span the dialog's width, tabs sit above the page area.
  EXPECT_EQ(4 * 211, 844);
  EXPECT_EQ(113 + 32, 145);
  // The see-through green at the dialog's corner; a body pixel is not green.
  EXPECT_EQ(art.Bitmap(136)->At(0, 0), 0x00FF00u);
  EXPECT_NE(art.Bitmap(136)->At(422, 300), 0x00FF00u);
  // Masks: white corners, the button's middle not white.
  for (uint32_t mask : {143u, 146u, 176u}) {
    EXPECT_EQ(art.Bitmap(mask)->At(0, 0), 0xFFFFFFu) << mask;
    const sbx::Surface* m = art.Bitmap(mask);
    EXPECT_NE(m->At(m->Width() / 2, m->Height() / 2), 0xFFFFFFu) << mask;
  }
  // Each normal and pressed picture differ (a pressed button must show).
  EXPECT_NE(art.Bitmap(168)->Pixels(), art.Bitmap(137)->Pixels());
  EXPECT_NE(art.Bitmap(152)->Pixels(), art.Bitmap(153)->Pixels());
  // The five flags differ from each other.
  for (uint32_t a : {175u, 177u, 178u, 179u})
    for (uint32_t b = a + 1; b <= 180; ++b)
      if (b != 176) {
        EXPECT_NE(art.Bitmap(a)->Pixels(), art.Bitmap(b)->Pixels()) << a << " " << b;
      }
}

TEST(DialogArt, FontsCoverTheDialogsLanguages) {
  const ArtPack& art = sbx::DialogArt();
  const struct {
    uint32_t id;
    int height;
  } kFonts[] = {{sbx::kFontLarge, 16}, {sbx::kFontSmall, 15}, {sbx::kFontPage, 12}};
  for (const auto& f : kFonts) {
    const sbx::GlyphFont* font = art.Font(f.id);
    ASSERT_NE(font, nullptr);
    EXPECT_EQ(font->height, f.height);
    for (char32_t c : std::u32string(U"AZaz09&?ąćęłńóśźżĄĆĘŁŃÓŚŹŻéèàçüöäßñАЯаяЁё™")) {
      auto it = font->glyphs.find(c);
      ASSERT_NE(it, font->glyphs.end()) << "font " << f.id << " lacks U+" << std::hex << uint32_t(c);
    }
    // Antialiased: some coverage between none and full.
    const sbx::Glyph& o = font->glyphs.at(U'O');
    bool partial = false;
    for (uint8_t v : o.coverage) partial |= v > 0 && v < 255;
    EXPECT_TRUE(partial);
  }
  EXPECT_EQ(art.Font(99), nullptr);
  EXPECT_EQ(art.Bitmap(0x10000 + 136), nullptr);
}

ArtPack SmallPack() {
  ArtPack p;
  sbx::Surface s(5, 3, 0x112233);
  s.Set(4, 2, 0xABCDEF);
  p.bitmaps[7] = s;
  sbx::GlyphFont f;
  f.height = 10;
  f.ascent = 8;
  f.lineHeight = 12;
  sbx::Glyph g;
  g.advance = 6;
  g.width = 2;
  g.height = 2;
  g.coverage = {0, 128, 255, 7};
  f.glyphs[U'A'] = g;
  f.glyphs[U' '] = sbx::Glyph{4, 0, 0, 0, 0, {}};
  p.fonts[1] = f;
  return p;
}

TEST(DialogArt, PackRoundTripsAndRefusesDamage) {
  std::vector<uint8_t> bytes = sbx::WriteArtPack(SmallPack());
  ArtPack back;
  std::string error;
  ASSERT_TRUE(sbx::ReadArtPack(bytes.data(), bytes.size(), &back, &error)) << error;
  ASSERT_NE(back.Bitmap(7), nullptr);
  EXPECT_EQ(back.Bitmap(7)->At(4, 2), 0xABCDEFu);
  EXPECT_EQ(back.Bitmap(7)->At(0, 0), 0x112233u);
  EXPECT_EQ(back.Font(1)->glyphs.at(U'A').coverage, (std::vector<uint8_t>{0, 128, 255, 7}));
  // Cut anywhere: refused, and nothing half-read stays behind.
  for (size_t n = 0; n < bytes.size(); ++n) {
    std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + long(n));
    EXPECT_FALSE(sbx::ReadArtPack(cut.data(), cut.size(), &back, &error)) << n;
    EXPECT_TRUE(back.bitmaps.empty() && back.fonts.empty()) << n;
  }
  // Any byte changed: read or refused, never past the data (the sanitizers
  // watch), and a bitmap read is whole.
  for (size_t i = 0; i < bytes.size(); ++i)
    for (uint8_t v : {uint8_t(0x00), uint8_t(0xFF), uint8_t(bytes[i] ^ 0x40)}) {
      std::vector<uint8_t> bad = bytes;
      bad[i] = v;
      if (sbx::ReadArtPack(bad.data(), bad.size(), &back, &error)) {
        for (const auto& [id, s] : back.bitmaps) EXPECT_EQ(s.Pixels().size(), size_t(s.Width()) * s.Height());
      }
    }
  const struct {
    const char* name;
    size_t at;
    std::vector<uint8_t> bytes;
  } kLies[] = {
      {"huge bitmap count", 8, {0xFF, 0xFF, 0xFF, 0x7F}},
      {"bitmap wider than allowed", 18, {0xFF, 0xFF}},
      {"extra byte at the end", bytes.size(), {0}},
  };
  for (const auto& lie : kLies) {
    std::vector<uint8_t> bad = bytes;
    if (lie.at + lie.bytes.size() > bad.size()) bad.resize(lie.at + lie.bytes.size());
    std::copy(lie.bytes.begin(), lie.bytes.end(), bad.begin() + long(lie.at));
    EXPECT_FALSE(sbx::ReadArtPack(bad.data(), bad.size(), &back, &error)) << lie.name;
  }
  EXPECT_FALSE(sbx::ReadArtPack(nullptr, 0, &back, &error));
}

}  // namespace
