/*
 * Finds glyphs and measures text by adding up their advances. Text is first turned from UTF-16
 * into code points, so a surrogate pair is measured as one glyph.
 */
#include "Setupbox/toolkit/GlyphFont.h"

namespace sbx {

const Glyph* GlyphFont::Find(char32_t c) const {
  auto it = glyphs.find(c);
  if (it == glyphs.end()) it = glyphs.find(U'?');
  return it == glyphs.end() ? nullptr : &it->second;
}

std::u32string CodePoints(const std::u16string& text) {
  std::u32string out;
  for (size_t i = 0; i < text.size(); ++i) {
    char16_t c = text[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] < 0xE000) {
      // D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      out += char32_t(0x10000 + ((c - 0xD800) << 10) + (text[i + 1] - 0xDC00));
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      out += U'\uFFFD';
    } else {
      out += c;
    }
  }
  return out;
}

int GlyphFont::TextWidth(const std::u16string& text, bool prefix) const {
  std::u32string cps = CodePoints(text);
  int w = 0;
  for (size_t i = 0; i < cps.size(); ++i) {
    if (prefix && cps[i] == U'&') {
      // Of a doubled ampersand the second is measured; a single one adds no width.
      if (i + 1 < cps.size() && cps[i + 1] == U'&') ++i;
      else continue;
    }
    if (const Glyph* g = Find(cps[i])) w += g->advance;
  }
  return w;
}

}  // namespace sbx
