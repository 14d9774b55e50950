// sbx::GlyphFont: a bitmap font of antialiased glyphs (one coverage byte
// per pixel), rasterised at build time and carried inside the library, so
// the dialog needs no font file when it runs.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace sbx {

struct Glyph {
  int16_t advance = 0;   // pen movement, pixels
  int16_t left = 0;      // from the pen to the bitmap's left edge
  int16_t top = 0;       // from the baseline up to the bitmap's top row
  uint16_t width = 0, height = 0;
  std::vector<uint8_t> coverage;  // width * height, rows top down
};

struct GlyphFont {
  int16_t height = 0;     // the pixel height it was made for
  int16_t ascent = 0;     // baseline below the top of a line
  int16_t lineHeight = 0;
  std::map<char32_t, Glyph> glyphs;

  // The glyph of a character, "?" for one the font lacks, null when neither.
  const Glyph* Find(char32_t c) const;
  // Width of a line of text, an accelerator "&" not counted ("&&" is one "&").
  int TextWidth(const std::u16string& text, bool prefix) const;
};

// Code points of UTF-16 text (a lone surrogate becomes U+FFFD).
std::u32string CodePoints(const std::u16string& text);

}  // namespace sbx
