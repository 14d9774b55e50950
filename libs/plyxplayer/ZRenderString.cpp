/*
 * Lays out short menu texts against a box given in movie units. Compute and PlaceLine are
 * independent entry points: each scales the box by the font's scale, measures glyphs and leaves
 * the final position to AlignH and AlignV. Compute wraps at blanks and adds up bare glyph widths,
 * while PlaceLine keeps to one line and adds the font's spacing through Advance. Nothing is kept
 * between calls except what PlaceLine writes into the caller's slots.
 */
#include "libs/plyxplayer/ZRenderString.h"

#include <cmath>

#include "libs/plyxplayer/ZFont.h"
#include "orv/Report.h"

SKD_ZLineSlots::SKD_ZLineSlots() { ResetMatrices(); }

void SKD_ZLineSlots::ResetMatrices() {
  for (ORV::GMatrix& m : matrices) m.SetIdentity();
}

float CKD_ZRenderString::Advance(const SKD_ZGlyph* glyph, float spacing) {
  return glyph ? glyph->width + glyph->height * spacing : 0.0f;
}

float CKD_ZRenderString::AlignH(int code, float start, float extent, float size) {
  switch (code) {
    case kHLeft:
      // The box's left edge (the unknown-code fallback too): a left-aligned
      // text sits in its box wherever the box lies.
      return start;
    // With start 10, extent 100 and size 40, centring gives 10 + 60 / 2 = 40 and right alignment
    // gives 70. A size larger than the extent gives a position before the start.
    case kHCentre:
      return start + (extent - size) / 2.0f;
    case kHRight:
      return start + extent - size;
    default:
      ORV::Report("CKD_ZRenderString: Alignment not known!");
      return start;
  }
}

float CKD_ZRenderString::AlignV(int code, float start, float extent, float size) {
  switch (code) {
    case kVCentre:
      return start + (extent - size) / 2.0f;
    case kVTop:
      return start;
    case kVBottom:
      return start + extent - size;
    default:
      ORV::Report("CKD_ZRenderString: Alignment not known!");
      return start;
  }
}

namespace {

inline bool RsIsBlank(char16_t c) { return c == u' ' || c == u'\t' || c == u'\r'; }

}  // namespace

bool CKD_ZRenderString::Compute(SKD_ZTextRect* result, const char16_t* text, int length, const CKD_ZFont* font,
                                const SKD_ZTextBox& box, int verticalAlign, int horizontalAlign) {
  // An empty text counts as fitting, but result is not written, so the caller must have set it
  // beforehand.
  if (length <= 0 || !text) return true;
  const float sx = font ? font->GetScaleX() : 1.0f, sy = font ? font->GetScaleY() : 1.0f;
  const float x0 = box.x0 * sx, y0 = box.y0 * sy;
  const float boxWidth = box.x1 * sx - x0, boxHeight = box.y1 * sy - y0;
  const SKD_ZGlyph* blank = font ? font->GlyphOf(32) : nullptr;
  const float blankWidth = blank ? blank->width : 0.0f;
  int lines = 1, words = 0;
  float lineHeight = 0.0f, widest = 0.0f, lineWidth = 0.0f;
  int i = 0;
  while (i < length && text[i]) {
    if (RsIsBlank(text[i])) {
      ++i;
      continue;
    }
    if (text[i] == u'\n') {
      ++i;
      ++lines;
      // Both limits are strict: a text exactly as high as the box does not fit. The height used is
      // that of the tallest glyph met so far.
      if (!(boxHeight > lines * lineHeight)) return false;
      lineWidth = 0.0f;
      words = 0;
      continue;
    }
    float wordWidth = 0.0f;
    while (i < length && text[i] && !RsIsBlank(text[i]) && text[i] != u'\n') {
      const SKD_ZGlyph* g = font ? font->GlyphOf(text[i]) : nullptr;
      if (g) {
        wordWidth += g->width;
        if (g->height > lineHeight) lineHeight = g->height;
      }
      ++i;
    }
    // With a box 100 wide, a blank of 5 and words of 60 and 50, the candidate is 115, so the
    // second word opens line two and widest stays 60.
    const float candidate = words == 0 ? wordWidth : lineWidth + blankWidth + wordWidth;
    lineWidth = candidate;
    if (boxWidth > candidate) {
      ++words;
      if (candidate > widest) widest = candidate;
    } else {
      ++lines;
      if (!(wordWidth < boxWidth) || !(boxHeight > lines * lineHeight)) return false;
      lineWidth = wordWidth;
      if (wordWidth > widest) widest = wordWidth;
      words = 1;
    }
  }
  const float textHeight = lines * lineHeight;
  if (result) {
    result->x = AlignH(horizontalAlign, x0, boxWidth, widest);
    result->y = AlignV(verticalAlign, y0, boxHeight, textHeight);
    result->width = widest;
    result->height = textHeight;
  }
  return true;
}

void CKD_ZRenderString::PlaceLine(SKD_ZLineSlots* slots, const char16_t* text, int length, const CKD_ZFont* font,
                                  const SKD_ZTextBox& box, int verticalAlign, int horizontalAlign) {
  if (!slots) return;
  if (length > SKD_ZLineSlots::kMaxCharacters) length = SKD_ZLineSlots::kMaxCharacters;
  if (length < 0 || !text) length = 0;
  const float spacing = font ? font->GetSpacing() : 0.0f;
  float total = 0.0f, height = 0.0f;
  int count = 0;
  for (; count < length && text[count]; ++count) {
    const SKD_ZGlyph* g = font ? font->GetUsedGlyph(font->FindGlyph(text[count])) : nullptr;
    slots->glyphs[count] = g;
    total += Advance(g, spacing);
    if (g && g->height > height) height = g->height;
  }
  // Clears what a longer line may have left in the same slots.
  for (int k = count; k < SKD_ZLineSlots::kMaxCharacters; ++k) slots->glyphs[k] = nullptr;
  slots->count = count;
  const float sx = font ? font->GetScaleX() : 1.0f, sy = font ? font->GetScaleY() : 1.0f;
  const float x0 = box.x0 * sx, y0 = box.y0 * sy;
  float x = AlignH(horizontalAlign, x0, box.x1 * sx - x0, total);
  float y = AlignV(verticalAlign, y0, box.y1 * sy - y0, height);
  // Only the start is rounded to a whole unit; the advances added below keep their fractions, so
  // rounding errors do not build up along the line.
  x = std::floor(x + spacing * height / 2.0f + 0.5f);
  y = std::floor(y + 0.5f);
  for (int k = 0; k < count; ++k) {
    slots->matrices[k].SetTranslation(ORV::GVector3(x, y, 0.0f));
    x += Advance(slots->glyphs[k], spacing);
  }
}
