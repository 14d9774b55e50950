// Drawing into pictures: clipping, masks, text with accelerators, and the
// dialog-unit rule.
#include <gtest/gtest.h>

#include "Setupbox/toolkit/ArtPack.h"
#include "Setupbox/toolkit/Canvas.h"

namespace {

using namespace sbx;

// Rows of the picture that hold any pixel other than the background.
std::vector<int> InkRows(const Surface& s, Color back) {
  std::vector<int> rows;
  for (int y = 0; y < s.Height(); ++y)
    for (int x = 0; x < s.Width(); ++x)
      if (s.At(x, y) != back) {
        rows.push_back(y);
        break;
      }
  return rows;
}

TEST(Canvas, ClipsToItsAreaAndThePicture) {
  Surface s(10, 10, 0);
  Canvas whole(&s);
  Canvas part = whole.Sub(RectXYWH(2, 2, 4, 4));
  part.Fill({-100, -100, 100, 100}, 0xFFFFFF);
  int painted = 0;
  for (uint32_t p : s.Pixels()) painted += p == 0xFFFFFF;
  EXPECT_EQ(painted, 16);
  EXPECT_EQ(s.At(2, 2), 0xFFFFFFu);
  EXPECT_EQ(s.At(6, 6), 0u);
  // An image placed mostly outside, and a mask of the wrong size (ignored).
  Surface img(8, 8, 0x00FF00), wrongMask(3, 3, 0xFFFFFF);
  whole.DrawImageMasked(img, &wrongMask, RectXYWH(7, 7, 8, 8), ImageMode::Unscaled);
  EXPECT_EQ(s.At(9, 9), 0x00FF00u);
  EXPECT_EQ(s.At(6, 9), 0u);
  // Stretched and tiled over a huge rectangle stay inside.
  whole.DrawImageMasked(img, nullptr, {-5000, -5000, 5000, 5000}, ImageMode::Stretched);
  whole.DrawImageMasked(img, nullptr, {-5000, -5000, 5000, 5000}, ImageMode::Tiled);
  EXPECT_EQ(s.At(0, 0), 0x00FF00u);
  EXPECT_TRUE(Surface(0, 5).Empty());
  EXPECT_TRUE(Surface(Surface::kMaxSide + 1, 1).Empty());
}

TEST(Canvas, AcceleratorIsUnderlinedNotDrawn) {
  const GlyphFont* font = DialogArt().Font(kFontLarge);
  ASSERT_NE(font, nullptr);
  EXPECT_EQ(font->TextWidth(u"E&xit", true), font->TextWidth(u"Exit", true));
  EXPECT_EQ(font->TextWidth(u"A&&B", true), font->TextWidth(u"A&B", false));
  const Rect box{0, 0, 120, 30};
  auto draw = [&](const std::u16string& text, uint32_t flags) {
    Surface s(120, 30, 0);
    Canvas(&s).DrawText(font, text, box, flags | kTextSingleLine, 0xFFFFFF);
    return s;
  };
  Surface plain = draw(u"Exit", 0), marked = draw(u"E&xit", 0), raw = draw(u"E&xit", kTextNoPrefix);
  // The same letters; the marked one has one more row of ink: the underline.
  std::vector<int> a = InkRows(plain, 0), b = InkRows(marked, 0);
  ASSERT_FALSE(a.empty());
  EXPECT_EQ(b.size(), a.size() + 1);
  EXPECT_NE(raw.Pixels(), plain.Pixels());  // without prefixes "&" is drawn
  // Centred text sits in the middle of the box.
  Surface centred = draw(u"Go", kTextCenter | kTextVCenter);
  int left = 120, right = 0;
  for (int y = 0; y < 30; ++y)
    for (int x = 0; x < 120; ++x)
      if (centred.At(x, y)) {
        left = std::min(left, x);
        right = std::max(right, x);
      }
  EXPECT_NEAR((left + right) / 2.0, 60.0, 3.0);
  // Text with characters the font lacks, lone surrogates and an empty font.
  Surface s(50, 20, 0);
  Canvas c(&s);
  c.DrawText(font, std::u16string(u"\xD800x\U0001F600"), {0, 0, 50, 20}, 0, 0xFFFFFF);
  GlyphFont empty;
  c.DrawText(&empty, u"abc", {0, 0, 50, 20}, 0, 0xFFFFFF);
  c.DrawText(nullptr, u"abc", {0, 0, 50, 20}, 0, 0xFFFFFF);
}

TEST(Canvas, DialogUnitsToPixels) {
  const struct {
    int dlu, x, y;
  } kCases[] = {{0, 0, 0}, {1, 2, 2}, {2, 3, 3}, {4, 6, 7}, {8, 12, 13}, {547, 821, 889}, {316, 474, 514}, {-2, -3, -3}};
  for (const auto& c : kCases) {
    EXPECT_EQ(DluToPixelsX(c.dlu), c.x) << c.dlu;
    EXPECT_EQ(DluToPixelsY(c.dlu), c.y) << c.dlu;
  }
}

}  // namespace
