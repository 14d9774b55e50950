/*
 * Draws fills, edges, images and text on a Surface through an origin and a clip. Rectangles are
 * moved by the origin and cut to clip_ before their pixel loops run, while glyph pixels are tested
 * singly in Blend. DrawText splits and places the lines, then DrawLine walks the glyphs of each.
 */
#include "Setupbox/toolkit/Canvas.h"

#include <vector>

namespace sbx {

// Cutting the clip to the surface here is what lets the loops below index rows without a bounds
// check of their own.
Canvas::Canvas(Surface* surface, Point origin, Rect clip)
    : surface_(surface), origin_(origin), clip_(clip.Intersect(surface->Bounds())) {}

// The child's origin stays at the corner of rect even where that corner is clipped away, so its
// coordinates do not shift; the clip can only shrink from parent to child.
Canvas Canvas::Sub(const Rect& rect) const {
  Rect onSurface = rect.Offset(origin_.x, origin_.y);
  return Canvas(surface_, {onSurface.left, onSurface.top}, clip_.Intersect(onSurface));
}

void Canvas::Fill(const Rect& rect, Color color) {
  Rect r = rect.Offset(origin_.x, origin_.y).Intersect(clip_);
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = surface_->Row(y);
    for (int x = r.left; x < r.right; ++x) row[x] = color & 0xFFFFFF;
  }
}

void Canvas::Frame(const Rect& r, Color color, int t) {
  Fill({r.left, r.top, r.right, r.top + t}, color);
  Fill({r.left, r.bottom - t, r.right, r.bottom}, color);
  Fill({r.left, r.top + t, r.left + t, r.bottom - t}, color);
  Fill({r.right - t, r.top + t, r.right, r.bottom - t}, color);
}

void Canvas::Edge(const Rect& r, bool raised) {
  Color light = Rgb(255, 255, 255), dark = Rgb(105, 105, 105);
  if (!raised) std::swap(light, dark);
  Fill({r.left, r.top, r.right, r.top + 1}, light);
  Fill({r.left, r.top, r.left + 1, r.bottom}, light);
  // Drawn last, this pair of lines takes the shared top-right and bottom-left corners.
  Fill({r.left, r.bottom - 1, r.right, r.bottom}, dark);
  Fill({r.right - 1, r.top, r.right, r.bottom}, dark);
}

void Canvas::DrawImage(const Surface& image, int x, int y) {
  DrawImageMasked(image, nullptr, RectXYWH(x, y, image.Width(), image.Height()), ImageMode::Unscaled);
}

void Canvas::DrawImageMasked(const Surface& image, const Surface* mask, const Rect& rect, ImageMode mode) {
  if (image.Empty()) return;
  if (mask && (mask->Width() != image.Width() || mask->Height() != image.Height())) mask = nullptr;
  Rect dst = rect.Offset(origin_.x, origin_.y);
  Rect r = dst.Intersect(clip_);
  const int iw = image.Width(), ih = image.Height();
  for (int y = r.top; y < r.bottom; ++y) {
    uint32_t* row = surface_->Row(y);
    int dy = y - dst.top, sy;
    // The clipped rows lie inside dst, so dy is below its height and the divisor is not zero. Ten
    // image rows stretched over 25 map dy 24 to 24 * 10 / 25 = 9, the last row.
    if (mode == ImageMode::Stretched) sy = int(int64_t(dy) * ih / dst.Height());
    else if (mode == ImageMode::Tiled) sy = dy % ih;
    else sy = dy;
    // An unscaled image smaller than rect leaves the rest of rect as it was.
    if (sy < 0 || sy >= ih) continue;
    const uint32_t* src = image.Row(sy);
    const uint32_t* m = mask ? mask->Row(sy) : nullptr;
    for (int x = r.left; x < r.right; ++x) {
      int dx = x - dst.left, sx;
      if (mode == ImageMode::Stretched) sx = int(int64_t(dx) * iw / dst.Width());
      else if (mode == ImageMode::Tiled) sx = dx % iw;
      else sx = dx;
      if (sx < 0 || sx >= iw) continue;
      if (m && (m[sx] & 0xFFFFFF) == 0xFFFFFF) continue;
      row[x] = src[sx] & 0xFFFFFF;
    }
  }
}

void Canvas::Blend(int sx, int sy, Color color, uint8_t a) {
  if (!a || !clip_.Contains(sx, sy)) return;
  uint32_t* row = surface_->Row(sy);
  uint32_t d = row[sx];
  // Adding 127 rounds to the nearest value; coverage 255 gives exactly the new colour, and 128 of
  // white over black gives 128.
  auto mix = [a](uint32_t s, uint32_t t) { return (s * a + t * (255 - a) + 127) / 255; };
  row[sx] = (mix((color >> 16) & 255, (d >> 16) & 255) << 16) | (mix((color >> 8) & 255, (d >> 8) & 255) << 8) |
            mix(color & 255, d & 255);
}

// Returns the pen position after the last glyph. A character the font lacks is skipped and takes
// no room.
int Canvas::DrawLine(const GlyphFont& font, const std::u32string& line, int x, int baseline, bool prefix,
                     Color color) {
  for (size_t i = 0; i < line.size(); ++i) {
    char32_t c = line[i];
    bool underline = false;
    // "&O" draws an underlined O, "&&" a plain "&", and a lone "&" at the end draws nothing.
    if (prefix && c == U'&') {
      if (i + 1 >= line.size()) continue;
      ++i;
      c = line[i];
      underline = c != U'&';
    }
    const Glyph* g = font.Find(c);
    if (!g) continue;
    // A glyph's top counts upward from the baseline: baseline 20 and top 9 start it at row 11.
    int gx = origin_.x + x + g->left, gy = origin_.y + baseline - g->top;
    for (int row = 0; row < g->height; ++row)
      for (int col = 0; col < g->width; ++col) Blend(gx + col, gy + row, color, g->coverage[size_t(row) * g->width + col]);
    if (underline) Fill({x, baseline + 2, x + g->advance, baseline + 3}, color);
    x += g->advance;
  }
  return x;
}

void Canvas::DrawText(const GlyphFont* font, const std::u16string& text, const Rect& rect, uint32_t flags,
                      Color color) {
  if (!font || font->lineHeight <= 0) return;
  const bool prefix = !(flags & kTextNoPrefix);
  std::u32string all = CodePoints(text);
  // Lines: the text's own line breaks, and with word breaking the words
  // that do not fit the width go to the next line.
  std::vector<std::u32string> lines;
  std::u32string current;
  // TextWidth takes UTF-16, so a code point above 0xFFFF is measured as a question mark.
  auto width = [&](const std::u32string& s) {
    std::u16string u;
    for (char32_t c : s) u += c < 0x10000 ? char16_t(c) : u'?';
    return font->TextWidth(u, prefix);
  };
  const bool single = flags & kTextSingleLine;
  // Runs one step past the end to push the last line; empty text therefore still gives one empty
  // line.
  for (size_t i = 0; i <= all.size(); ++i) {
    if (i == all.size() || (!single && all[i] == U'\n')) {
      lines.push_back(current);
      current.clear();
      continue;
    }
    if (all[i] == U'\r') continue;
    current += all[i];
    // Breaks at the last space of the line so far, drops that space and carries the rest over. A
    // word with no space before it stays whole, even if too wide.
    if ((flags & kTextWordBreak) && !single && width(current) > rect.Width()) {
      size_t space = current.rfind(U' ');
      if (space != std::u32string::npos && space > 0) {
        lines.push_back(current.substr(0, space));
        current = current.substr(space + 1);
      }
    }
  }
  if (single && lines.size() > 1) lines.resize(1);
  const int total = int(lines.size()) * font->lineHeight;
  int y = rect.top;
  // Two lines of 12 in a height of 30 start 3 below the top. Vertical centring wins if kTextBottom
  // is set too.
  if (flags & kTextVCenter) y = rect.top + (rect.Height() - total) / 2;
  else if (flags & kTextBottom) y = rect.bottom - total;
  for (auto& line : lines) {
    // Characters go one at a time until the line fits with its dots; in a very narrow rect only
    // the dots remain.
    if ((flags & kTextEndEllipsis) && width(line) > rect.Width()) {
      while (!line.empty() && width(line + U"...") > rect.Width()) line.pop_back();
      line += U"...";
    }
    int w = width(line), x = rect.left;
    if (flags & kTextCenter) x = rect.left + (rect.Width() - w) / 2;
    else if (flags & kTextRight) x = rect.right - w;
    DrawLine(*font, line, x, y + font->ascent, prefix, color);
    y += font->lineHeight;
  }
}

}  // namespace sbx
