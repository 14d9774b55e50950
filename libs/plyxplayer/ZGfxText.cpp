/*
 * Turns a string into placed glyphs and draws them through a painter. The laid-out kinds break the
 * string into lines and store glyph copies with final corners, while the dynamic kind fills a row
 * of slots, each drawn under its own matrix. Init has to come before SetText, because font, box
 * and alignment are read from the character and nothing is placed without one. Draw then only
 * replays what SetText placed, picking plain or transformed colours.
 */
#include "libs/plyxplayer/ZGfxText.h"

#include <cmath>
#include <cstring>
#include <new>

#include "libs/genericlib/KDWideString.h"
#include "libs/plyxplayer/ZEditText.h"
#include "libs/plyxplayer/ZGlyphPainter.h"
#include "libs/plyxplayer/ZObjectFactory.h"
#include "orv/Memory.h"

namespace {

// The player's text pools have slots of this size.
constexpr size_t kGfxTextSlot = 128;
// Create builds the object in a block of this size without checking, so a field that makes a kind
// too big has to fail here.
static_assert(sizeof(CKD_ZGfxSemistaticText) <= kGfxTextSlot, "rendered texts fit the pools' slots");
static_assert(sizeof(CKD_ZGfxStaticText) <= kGfxTextSlot, "rendered texts fit the pools' slots");
static_assert(sizeof(CKD_ZGfxDynamicText) <= kGfxTextSlot, "rendered texts fit the pools' slots");

CKD_ZObjectFactory::ePool GfxPoolOf(CKD_ZGfxText::eKind kind) {
  return kind == CKD_ZGfxText::kSemistatic ? CKD_ZObjectFactory::kTexts1
         : kind == CKD_ZGfxText::kStatic   ? CKD_ZObjectFactory::kTexts2
                                           : CKD_ZObjectFactory::kTexts3;
}

// A channel through a transform: no lower clamp, as the player draws it.
uint32_t GfxChannel(uint32_t value, int16_t mul, int16_t add) {
  // With mul 128 and add 10, 200 becomes 100 + 10 = 110. A negative sum wraps in the mask: -40
  // comes out as 216.
  int32_t v = add + ((static_cast<int32_t>(value) * mul) >> 8);
  if (v > 255) v = 255;
  return static_cast<uint32_t>(v) & 0xFFu;
}

}  // namespace

CKD_ZGfxText* CKD_ZGfxText::Create(eKind kind, CKD_ZObjectFactory* factory) {
  void* block = factory ? factory->GetPool(GfxPoolOf(kind)).Take(true) : ORV::GMemAlignedAlloc(kGfxTextSlot, 32);
  if (!block) return nullptr;
  switch (kind) {
    case kSemistatic:
      return ::new (block) CKD_ZGfxSemistaticText;
    case kStatic:
      return ::new (block) CKD_ZGfxStaticText;
    default:
      return ::new (block) CKD_ZGfxDynamicText;
  }
}

void CKD_ZGfxText::Destroy(CKD_ZGfxText* text, CKD_ZObjectFactory* factory) {
  if (!text) return;
  // The kind is read before the destructor ends the object; it picks the pool for a block that
  // none of the three owns.
  const eKind kind = text->GetKind();
  text->~CKD_ZGfxText();
  if (!factory) return ORV::GMemAlignedFree(text);
  for (CKD_ZObjectFactory::ePool p : {CKD_ZObjectFactory::kTexts1, CKD_ZObjectFactory::kTexts2,
                                      CKD_ZObjectFactory::kTexts3})
    if (factory->GetPool(p).Owns(text)) return factory->GetPool(p).Give(text, false);
  factory->GetPool(GfxPoolOf(kind)).Give(text, true);
}

void CKD_ZGfxText::Init(CKD_ZEditText* character) {
  m_poCharacter = character;
  const uint32_t colour = character ? character->GetColour() : 0xFFFFFFFFu;
  // Both sets start equal and the applied transform is the identity, so Colours can return the
  // transformed set for an identity transform without computing it.
  for (int i = 0; i < 4; ++i) m_auColours[i] = m_auTransformed[i] = colour;
  m_oApplied = SKD_ZColorTransform::Identity();
}

const uint32_t* CKD_ZGfxText::Colours(bool useColor, const SKD_ZColorTransform& color) {
  if (!useColor) return m_auColours;
  if (color != m_oApplied) {
    m_oApplied = color;
    // One corner is enough as the source, since Init gives all four the same colour.
    const uint32_t c = m_auColours[0];
    const uint32_t a = GfxChannel(c >> 24, color.mul[3], color.add[3]);
    const uint32_t r = GfxChannel((c >> 16) & 0xFF, color.mul[0], color.add[0]);
    const uint32_t g = GfxChannel((c >> 8) & 0xFF, color.mul[1], color.add[1]);
    const uint32_t b = GfxChannel(c & 0xFF, color.mul[2], color.add[2]);
    const uint32_t t = (a << 24) | (r << 16) | (g << 8) | b;
    for (uint32_t& v : m_auTransformed) v = t;
  }
  return m_auTransformed;
}

// ---------------------------------------------------------------- laid out

CKD_ZGfxLaidOutText::~CKD_ZGfxLaidOutText() {
  if (m_pGlyphs) ORV::GMemAlignedFree(m_pGlyphs);
}

bool CKD_ZGfxLaidOutText::Grow(int n) {
  if (n <= m_iCapacity) return true;
  // The old glyphs are lost here, so Layout sets the count to 0 before it calls this. If the
  // allocation fails, the capacity drops to 0 along with the pointer.
  if (m_pGlyphs) ORV::GMemAlignedFree(m_pGlyphs);
  m_pGlyphs = static_cast<SKD_ZGlyphCopy*>(ORV::GMemAlignedAlloc(sizeof(SKD_ZGlyphCopy) * n, 16));
  m_iCapacity = static_cast<uint16_t>(m_pGlyphs ? n : 0);
  return m_pGlyphs != nullptr;
}

void CKD_ZGfxLaidOutText::Layout(const char16_t* text, int verticalAlign) {
  // Cleared before the early returns, so a text without string, font or memory ends up empty and
  // Draw skips it.
  m_iCount = 0;
  m_iLines = 0;
  m_bOverflow = false;
  const CKD_ZFont* font = m_poCharacter ? m_poCharacter->GetFont() : nullptr;
  if (!text || !font || font->GetGlyphCount() == 0) return;
  int length = static_cast<int>(GenericLib::KDwcslen(text));
  if (length > kMaxLength) length = kMaxLength;
  // A stored glyph per character at most (a blank copy stands for a blank).
  if (!Grow(length > 0 ? length : 1)) return;

  const float spacing = font->GetSpacing();
  const float sx = font->GetScaleX(), sy = font->GetScaleY();
  const SKD_ZTextBox& box = m_poCharacter->GetBox();
  const float x0 = box.x0 * sx, y0 = box.y0 * sy;
  const float boxWidth = box.x1 * sx - x0, boxHeight = box.y1 * sy - y0;
  // Lines may run up to 3 units past the box: in a box 100 wide, a word of 102 still fits.
  const float wrapWidth = boxWidth + 3.0f;
  const SKD_ZGlyph* blank = font->GlyphOf(32);
  const float blankAdvance = CKD_ZRenderString::Advance(blank, spacing);

  int lines = 1, words = 0, line = 0;
  float lineHeight = 0.0f, widest = 0.0f, lineWidth = 0.0f;
  auto store = [&](const SKD_ZGlyph* g, int onLine) {
    if (!g || m_iCount >= m_iCapacity) return;
    SKD_ZGlyphCopy& copy = m_pGlyphs[m_iCount++];
    copy.glyph = *g;
    copy.line = static_cast<uint16_t>(onLine);
  };
  int i = 0;
  while (i < length) {
    // Only one space is taken per round. A further space then counts as an empty word and stores a
    // blank, so two spaces between words keep their double width.
    if (text[i] == u' ') ++i;
    while (i < length && (text[i] == u'\t' || text[i] == u'\r')) ++i;
    if (i >= length) break;
    if (text[i] == u'\n') {
      ++i;
      ++lines;
      ++line;
      lineWidth = 0.0f;
      words = 0;
      continue;
    }
    const int wordStart = i;
    float wordWidth = 0.0f;
    while (i < length && text[i] != u' ' && text[i] != u'\t' && text[i] != u'\n' && text[i] != u'\r') {
      const SKD_ZGlyph* g = font->GlyphOf(text[i]);
      wordWidth += CKD_ZRenderString::Advance(g, spacing);
      if (g && g->height > lineHeight) lineHeight = g->height;
      ++i;
    }
    const float candidate = words == 0 ? wordWidth : lineWidth + blankAdvance + wordWidth;
    int target = line;
    bool blankFirst = words > 0;
    // A word stays on the line if it fits, or wraps if it fits a line of its own and the box has
    // height for one more. With box height 50 and line height 20, a second line passes (50 > 40)
    // but a third does not (50 > 60 fails). The word then runs on along the current line and the
    // text is marked as overflowing.
    if (wrapWidth > candidate) {
      lineWidth = candidate;
      ++words;
    } else if (wordWidth < wrapWidth && boxHeight > (lines + 1) * lineHeight) {
      ++lines;
      target = ++line;
      blankFirst = false;
      lineWidth = wordWidth;
      words = 1;
      m_bOverflow = false;
    } else {
      lineWidth = candidate;
      ++words;
      m_bOverflow = true;
    }
    if (lineWidth > widest) widest = lineWidth;
    // A word that wrapped drops the blank before it, so the new line starts at the word itself.
    if (blankFirst) store(blank, target);
    for (int k = wordStart; k < i; ++k) store(font->GlyphOf(text[k]), target);
  }
  m_iLines = static_cast<uint16_t>(lines > 0xFFFF ? 0xFFFF : lines);

  const float textHeight = lines * lineHeight;
  float ox = x0, oy = y0;
  if (verticalAlign == CKD_ZRenderString::kVCentre) oy += (boxHeight - textHeight) / 2.0f;
  if (verticalAlign == CKD_ZRenderString::kVBottom) oy += boxHeight - textHeight;
  const int align = m_poCharacter->GetAlignment();
  if (align == 1) ox += (wrapWidth - widest) / 2.0f;
  if (align == 2) ox += wrapWidth - widest;
  ox = std::floor(ox + 0.5f);
  oy = std::floor(oy + 0.5f);

  // Offsets of centred and right-aligned lines; lines past the table's 256
  // are placed without one.
  float offsets[kMaxLineOffsets] = {};
  if (align == 1 || align == 2) {
    float widths[kMaxLineOffsets] = {};
    for (int k = 0; k < m_iCount; ++k)
      if (m_pGlyphs[k].line < kMaxLineOffsets)
        widths[m_pGlyphs[k].line] += CKD_ZRenderString::Advance(&m_pGlyphs[k].glyph, spacing);
    for (int l = 0; l < kMaxLineOffsets && l < lines; ++l)
      offsets[l] = align == 1 ? (widest - widths[l]) / 2.0f : widest - widths[l];
  }
  float penX = 0.0f;
  for (int k = 0; k < m_iCount; ++k) {
    SKD_ZGlyphCopy& g = m_pGlyphs[k];
    // The pen advances by the previous glyph while the line stays the same, and starts anew on a
    // line change. It is rounded at each glyph, so the rounding carries on: advances of 7.4 give
    // 0, 7, 14.
    if (k > 0 && g.line == m_pGlyphs[k - 1].line)
      penX += CKD_ZRenderString::Advance(&m_pGlyphs[k - 1].glyph, spacing);
    else
      penX = spacing * lineHeight / 2.0f + (g.line < kMaxLineOffsets ? offsets[g.line] : 0.0f);
    penX = std::floor(penX + 0.5f);
    // Height comes from the line number, so empty lines made by newlines take up space although
    // they store no glyph.
    const float penY = std::floor(lineHeight * g.line + 0.5f);
    for (int c = 0; c < 4; ++c)
      g.placed[c] = ORV::GVector2(g.glyph.corners[c].x + ox + penX, g.glyph.corners[c].y + oy + penY);
  }
}

void CKD_ZGfxLaidOutText::Draw(IKD_ZGlyphPainter* painter, const ORV::GMatrix& matrix, bool useColor,
                               const SKD_ZColorTransform& color) {
  if (!painter || m_iCount == 0) return;
  const uint32_t* colours = Colours(useColor, color);
  // One transform serves all the glyphs, as their corners already hold the pen position.
  painter->SetWorldTransform(matrix);
  for (int k = 0; k < m_iCount; ++k)
    painter->DrawGlyph(m_pGlyphs[k].glyph.texture, m_pGlyphs[k].placed, m_pGlyphs[k].glyph.uv, colours);
}

void CKD_ZGfxSemistaticText::SetText(const char16_t* text, int verticalAlign) {
  // Only the pointer is kept here, so the caller's string has to outlive any use of GetString.
  m_pString = text;
  Layout(text, verticalAlign);
}

void CKD_ZGfxStaticText::SetText(const char16_t* text, int verticalAlign) {
  if (m_bSet) return;
  m_bSet = true;
  // A static text keeps its own copy: it is found again by its string
  // long after the entry that showed it changed.
  const size_t length = text ? GenericLib::KDwcslen(text) : 0;
  // Two bytes per character plus the terminator; a null text is kept as an empty string. If this
  // allocation fails, Layout gets null and leaves the text empty.
  auto* copy = static_cast<char16_t*>(ORV::GMemAlignedAlloc((length + 1) * 2, 16));
  if (copy) {
    if (length) std::memcpy(copy, text, length * 2);
    copy[length] = 0;
  }
  m_pString = copy;
  Layout(copy, verticalAlign);
}

CKD_ZGfxStaticText::~CKD_ZGfxStaticText() {
  // Freed here and not in the base class, because the other kinds point to strings they do not
  // own.
  if (m_pString) ORV::GMemAlignedFree(const_cast<char16_t*>(m_pString));
}

// ---------------------------------------------------------------- dynamic

CKD_ZGfxDynamicText::~CKD_ZGfxDynamicText() {
  if (m_poSlots) ORV::GMemDelete(ORV::gmem, m_poSlots);
}

void CKD_ZGfxDynamicText::ResetMatrices() {
  // The slots are made on first use and may stay null when memory is short, which SetText and Draw
  // both check.
  if (!m_poSlots) m_poSlots = ORV::GMemNew<SKD_ZLineSlots>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (m_poSlots) m_poSlots->ResetMatrices();
}

void CKD_ZGfxDynamicText::SetText(const char16_t* text, int verticalAlign) {
  m_pString = text;
  if (!m_poSlots) ResetMatrices();
  if (!m_poSlots || !m_poCharacter) return;
  const int length = text ? static_cast<int>(GenericLib::KDwcslen(text)) : 0;
  CKD_ZRenderString::PlaceLine(m_poSlots, text, length, m_poCharacter->GetFont(), m_poCharacter->GetBox(),
                               verticalAlign, m_poCharacter->GetAlignment());
}

void CKD_ZGfxDynamicText::Draw(IKD_ZGlyphPainter* painter, const ORV::GMatrix& matrix, bool useColor,
                               const SKD_ZColorTransform& color) {
  if (!painter || !m_poSlots) return;
  const uint32_t* colours = Colours(useColor, color);
  for (int k = 0; k < m_poSlots->count; ++k) {
    const SKD_ZGlyph* g = m_poSlots->glyphs[k];
    if (!g) continue;
    // The glyph's corners are the font's own, without a pen position, so each slot needs its
    // matrix set before its quad is drawn.
    painter->SetWorldTransform(m_poSlots->matrices[k] * matrix);
    painter->DrawGlyph(g->texture, g->corners, g->uv, colours);
  }
}
