// CKD_ZGfxText: a text laid out for drawing: the glyphs of one string of
// an edit-text character, placed once and kept until the text changes.
// Three kinds trade memory against update cost:
//  - semistatic texts are laid out again in place at every SetText;
//  - static texts are built once and shared by every instance of their
//    character that shows the same string;
//  - dynamic texts hold at most ten characters placed one by one (numbers,
//    clocks), whose glyphs come from the font's used-glyph table.
// Rendered texts live in the player's text pools (fifth, sixth and seventh).
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZColorTransform.h"
#include "libs/plyxplayer/ZFont.h"
#include "libs/plyxplayer/ZRenderString.h"
#include "orv/GMatrix.h"

class CKD_ZEditText;
class CKD_ZObjectFactory;
class IKD_ZGlyphPainter;

// A glyph as placed in a text: the font's record and its corners moved to
// the pen position.
struct SKD_ZGlyphCopy {
  SKD_ZGlyph glyph;
  ORV::GVector2 placed[4];
  uint16_t line = 0;
};

class CKD_ZGfxText {
 public:
  enum eKind : uint8_t { kSemistatic, kStatic, kDynamic };
  static constexpr int kMaxLength = 2047;
  static constexpr int kMaxLineOffsets = 256;

  virtual ~CKD_ZGfxText() {}
  virtual void Init(CKD_ZEditText* character);
  virtual void SetText(const char16_t* text, int verticalAlign) = 0;
  virtual void Draw(IKD_ZGlyphPainter* painter, const ORV::GMatrix& matrix, bool useColor,
                    const SKD_ZColorTransform& color) = 0;
  virtual void ResetMatrices() {}
  virtual void Nothing() {}
  virtual SKD_ZTextRect GetBounds() const { return SKD_ZTextRect(); }

  eKind GetKind() const { return m_eKind; }
  const char16_t* GetString() const { return m_pString; }
  CKD_ZEditText* GetCharacter() const { return m_poCharacter; }
  const uint32_t* GetColours(bool transformed) const { return transformed ? m_auTransformed : m_auColours; }

  // A rendered text of the kind from its pool of the factory (the engine
  // allocator when the pool is full), and back.
  static CKD_ZGfxText* Create(eKind kind, CKD_ZObjectFactory* factory);
  static void Destroy(CKD_ZGfxText* text, CKD_ZObjectFactory* factory);

 protected:
  explicit CKD_ZGfxText(eKind kind) : m_eKind(kind) {}
  // The colours to draw with: the transformed colour when asked, the
  // transform being applied again only when it changed.
  const uint32_t* Colours(bool useColor, const SKD_ZColorTransform& color);

  eKind m_eKind;
  CKD_ZEditText* m_poCharacter = nullptr;
  const char16_t* m_pString = nullptr;
  uint32_t m_auColours[4] = {0, 0, 0, 0};
  uint32_t m_auTransformed[4] = {0, 0, 0, 0};
  SKD_ZColorTransform m_oApplied;
};

// The multi-line layout shared by semistatic and static texts.
class CKD_ZGfxLaidOutText : public CKD_ZGfxText {
 public:
  ~CKD_ZGfxLaidOutText() override;
  void Draw(IKD_ZGlyphPainter* painter, const ORV::GMatrix& matrix, bool useColor,
            const SKD_ZColorTransform& color) override;

  int GetGlyphCount() const { return m_iCount; }
  const SKD_ZGlyphCopy* GetGlyphs() const { return m_pGlyphs; }
  bool IsOverflowing() const { return m_bOverflow; }
  int GetLineCount() const { return m_iLines; }

 protected:
  using CKD_ZGfxText::CKD_ZGfxText;
  void Layout(const char16_t* text, int verticalAlign);
  // Room for n glyphs: grown without copying.
  bool Grow(int n);

  // Small fields: a rendered text fits a slot of the player's text pools.
  SKD_ZGlyphCopy* m_pGlyphs = nullptr;
  uint16_t m_iCapacity = 0;
  uint16_t m_iCount = 0;
  uint16_t m_iLines = 0;
  bool m_bOverflow = false;
};

class CKD_ZGfxSemistaticText : public CKD_ZGfxLaidOutText {
 public:
  CKD_ZGfxSemistaticText() : CKD_ZGfxLaidOutText(kSemistatic) {}
  void SetText(const char16_t* text, int verticalAlign) override;
};

class CKD_ZGfxStaticText : public CKD_ZGfxLaidOutText {
 public:
  CKD_ZGfxStaticText() : CKD_ZGfxLaidOutText(kStatic) {}
  ~CKD_ZGfxStaticText() override;
  // Only the first call lays the text out.
  void SetText(const char16_t* text, int verticalAlign) override;
  CKD_ZGfxStaticText* m_poNextStatic = nullptr;

 private:
  bool m_bSet = false;
};

class CKD_ZGfxDynamicText : public CKD_ZGfxText {
 public:
  CKD_ZGfxDynamicText() : CKD_ZGfxText(kDynamic) {}
  ~CKD_ZGfxDynamicText() override;
  void SetText(const char16_t* text, int verticalAlign) override;
  void Draw(IKD_ZGlyphPainter* painter, const ORV::GMatrix& matrix, bool useColor,
            const SKD_ZColorTransform& color) override;
  void ResetMatrices() override;
  const SKD_ZLineSlots* GetSlots() const { return m_poSlots; }

 private:
  SKD_ZLineSlots* m_poSlots = nullptr;
};
