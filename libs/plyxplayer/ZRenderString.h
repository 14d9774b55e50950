// CKD_ZRenderString: the two layout routines of menu texts. Compute
// measures a word-wrapped text in a box (does it fit, and where does it
// sit); PlaceLine places the characters of one short line (a dynamic text:
// numbers, clocks) with its alignment, one matrix per character.
//
// Alignment codes: vertical 1 centre, 3 top, 4 bottom; horizontal 0 left,
// 1 centre, 2 right.
#pragma once

#include <cstdint>

#include "orv/GMatrix.h"

class CKD_ZFont;
struct SKD_ZGlyph;

struct SKD_ZTextRect {
  float x = 0.0f, y = 0.0f, width = 0.0f, height = 0.0f;
};

// A box in movie units: x0, y0, x1, y1.
struct SKD_ZTextBox {
  float x0 = 0.0f, y0 = 0.0f, x1 = 0.0f, y1 = 0.0f;
};

// One placed line of at most ten characters.
struct SKD_ZLineSlots {
  static constexpr int kMaxCharacters = 10;
  const SKD_ZGlyph* glyphs[kMaxCharacters] = {};
  ORV::GMatrix matrices[kMaxCharacters];
  int count = 0;
  SKD_ZLineSlots();
  void ResetMatrices();
};

class CKD_ZRenderString {
 public:
  enum { kVCentre = 1, kVTop = 3, kVBottom = 4 };
  enum { kHLeft = 0, kHCentre = 1, kHRight = 2 };

  // True when the text fits the box; the text's rectangle in result.
  static bool Compute(SKD_ZTextRect* result, const char16_t* text, int length, const CKD_ZFont* font,
                      const SKD_ZTextBox& box, int verticalAlign, int horizontalAlign);
  // Glyphs come from the font's used-glyph table: a character the table
  // lacks is neither drawn nor advanced.
  static void PlaceLine(SKD_ZLineSlots* slots, const char16_t* text, int length, const CKD_ZFont* font,
                        const SKD_ZTextBox& box, int verticalAlign, int horizontalAlign);
  // The glyph's advance: its width plus its height times the spacing.
  static float Advance(const SKD_ZGlyph* glyph, float spacing);
  // The offset of a span of `size` in a box of `extent` starting at `start`.
  static float AlignH(int code, float start, float extent, float size);
  static float AlignV(int code, float start, float extent, float size);
};
