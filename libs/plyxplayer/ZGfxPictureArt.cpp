// Generated pictures for the sample data: badges with initials, medals and
// striped flags, drawn pixel by pixel with a small 5 x 7 letter set.
#include <algorithm>

#include "libs/plyxplayer/ZGfxLibWriter.h"

namespace {

// Rows top first, five bits a row (the leftmost column the highest bit).
struct SArtGlyph {
  char c;
  uint8_t rows[7];
};

// ArtGlyph searches this table by character, so the order is free and a new letter needs only a
// new entry.
constexpr SArtGlyph kArtGlyphs[] = {
    {'A', {0x0E, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}}, {'B', {0x1E, 0x11, 0x11, 0x1E, 0x11, 0x11, 0x1E}},
    {'C', {0x0E, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0E}}, {'D', {0x1E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x1E}},
    {'E', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x1F}}, {'F', {0x1F, 0x10, 0x10, 0x1E, 0x10, 0x10, 0x10}},
    {'G', {0x0E, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0F}}, {'H', {0x11, 0x11, 0x11, 0x1F, 0x11, 0x11, 0x11}},
    {'I', {0x0E, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0E}}, {'J', {0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0C}},
    {'K', {0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}}, {'L', {0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1F}},
    {'M', {0x11, 0x1B, 0x15, 0x15, 0x11, 0x11, 0x11}}, {'N', {0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},
    {'O', {0x0E, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'P', {0x1E, 0x11, 0x11, 0x1E, 0x10, 0x10, 0x10}},
    {'Q', {0x0E, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0D}}, {'R', {0x1E, 0x11, 0x11, 0x1E, 0x14, 0x12, 0x11}},
    {'S', {0x0F, 0x10, 0x10, 0x0E, 0x01, 0x01, 0x1E}}, {'T', {0x1F, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},
    {'U', {0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0E}}, {'V', {0x11, 0x11, 0x11, 0x11, 0x11, 0x0A, 0x04}},
    {'W', {0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0A}}, {'X', {0x11, 0x11, 0x0A, 0x04, 0x0A, 0x11, 0x11}},
    {'Y', {0x11, 0x11, 0x11, 0x0A, 0x04, 0x04, 0x04}}, {'Z', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1F}},
    {'0', {0x0E, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0E}}, {'1', {0x04, 0x0C, 0x04, 0x04, 0x04, 0x04, 0x0E}},
    {'2', {0x0E, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1F}}, {'3', {0x1F, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0E}},
    {'4', {0x02, 0x06, 0x0A, 0x12, 0x1F, 0x02, 0x02}}, {'5', {0x1F, 0x10, 0x1E, 0x01, 0x01, 0x11, 0x0E}},
    {'6', {0x06, 0x08, 0x10, 0x1E, 0x11, 0x11, 0x0E}}, {'7', {0x1F, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},
    {'8', {0x0E, 0x11, 0x11, 0x0E, 0x11, 0x11, 0x0E}}, {'9', {0x0E, 0x11, 0x11, 0x0F, 0x01, 0x02, 0x0C}},
    {'-', {0x00, 0x00, 0x00, 0x1F, 0x00, 0x00, 0x00}},
};
constexpr int kArtGlyphWidth = 5, kArtGlyphHeight = 7, kArtGap = 1, kArtMaxLetters = 4;

// Small letters use the shapes of the capitals. The result points into the constant table and
// stays valid.
const uint8_t* ArtGlyph(char c) {
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  for (const SArtGlyph& g : kArtGlyphs)
    if (g.c == c) return g.rows;
  return nullptr;  // anything else is a blank
}

}  // namespace

// Painted in layers: the background everywhere, then the border (and the cleared outside of a
// disc), then the letters over both.
SKD_ZGfxPicture SKD_ZGfxPicture::Badge(const std::string& name, uint32_t width, uint32_t height, eBadgeShape shape,
                                       uint32_t background, uint32_t foreground, const std::string& text) {
  SKD_ZGfxPicture p = Solid(name, width, height, background);
  // The centre lies between pixels for an even size: 64 pixels run from 0 to 63, so it is 31.5,
  // and the half added below makes the radius 32.
  const float cx = (static_cast<float>(width) - 1.0f) / 2.0f, cy = (static_cast<float>(height) - 1.0f) / 2.0f;
  const float r = std::min(cx, cy) + 0.5f;
  // One sixteenth of the shorter side, 4 pixels for 64, and at least one so that small badges keep
  // a border.
  const uint32_t border = std::max(1u, std::min(width, height) / 16);
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      uint32_t& px = p.argb[size_t(y) * width + x];
      if (shape == kBadgeDisc) {
        const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
        // Squared distances save a root. For 64x64, above 1024 is outside, above 784 (28 squared)
        // is border, and the rest stays background; the corner pixel has 1984.5.
        const float d2 = dx * dx + dy * dy;
        if (d2 > r * r) px = 0;
        else if (d2 > (r - border) * (r - border)) px = foreground;
      } else if (x < border || y < border || x >= width - border || y >= height - border) {
        px = foreground;
      }
    }
  // The letters, scaled by a whole factor to fill about half the height.
  const int letters = static_cast<int>(std::min<size_t>(text.size(), kArtMaxLetters));
  if (!letters) return p;
  // Each letter takes six columns, less the gap after the last: 11 for two letters, 23 for four.
  const int cellWidth = letters * (kArtGlyphWidth + kArtGap) - kArtGap;
  // A wide badge (a bike's name card) has the room of its width for them.
  const int room = static_cast<int>(width * 3 / 4);
  // The smaller of the width and height limits wins. On 64x64, two letters get min(48 / 11, 32 /
  // 7) = 4, while three letters, 17 columns wide, get only 2.
  const int scale = std::max(1, std::min(room / cellWidth, static_cast<int>(height / 2) / kArtGlyphHeight));
  const int left = (static_cast<int>(width) - cellWidth * scale) / 2;
  const int top = (static_cast<int>(height) - kArtGlyphHeight * scale) / 2;
  for (int i = 0; i < letters; ++i) {
    const uint8_t* rows = ArtGlyph(text[static_cast<size_t>(i)]);
    // An unknown character draws nothing but keeps its cell, so the letters after it do not move.
    if (!rows) continue;
    for (int gy = 0; gy < kArtGlyphHeight; ++gy)
      for (int gx = 0; gx < kArtGlyphWidth; ++gx) {
        // Bit 0x10 is the leftmost column and 0x01 the rightmost.
        if (!(rows[gy] & (0x10 >> gx))) continue;
        // Each set bit becomes a square of scale by scale pixels.
        for (int sy = 0; sy < scale; ++sy)
          for (int sx = 0; sx < scale; ++sx) {
            // With two letters on 64x64, left is 10 and the second letter starts at 10 + 6 * 4 =
            // 34.
            const int x = left + (i * (kArtGlyphWidth + kArtGap) + gx) * scale + sx;
            const int y = top + gy * scale + sy;
            // At the minimum scale of 1 the text can still be wider than a small badge: four
            // letters on 8x8 give a left of -7. What falls outside is cut off here.
            if (x >= 0 && y >= 0 && x < static_cast<int>(width) && y < static_cast<int>(height))
              p.argb[size_t(y) * width + size_t(x)] = foreground;
          }
      }
  }
  return p;
}

SKD_ZGfxPicture SKD_ZGfxPicture::Stripes(const std::string& name, uint32_t width, uint32_t height, bool vertical,
                                         const std::vector<uint32_t>& colours) {
  SKD_ZGfxPicture p = Solid(name, width, height, colours.empty() ? 0u : colours[0]);
  // Without colours the picture stays transparent, and the lookup below is not reached.
  if (colours.empty()) return p;
  const uint32_t across = vertical ? width : height;
  for (uint32_t y = 0; y < height; ++y)
    for (uint32_t x = 0; x < width; ++x) {
      const uint32_t at = vertical ? x : y;
      // Spreads the remainder over the bands: three colours across 64 pixels change at 22 and 43,
      // giving 22, 21 and 21. The position is below across, so the band stays below the colour
      // count, and a size of zero does not reach the division.
      const size_t band = size_t(at) * colours.size() / across;
      p.argb[size_t(y) * width + x] = colours[band];
    }
  return p;
}
