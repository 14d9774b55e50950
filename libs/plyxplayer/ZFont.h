// CKD_ZFont: one bitmap font of the menus. One texture holds every glyph;
// the ".met" file gives each glyph's rectangle in it (one line per glyph,
// "code left top right bottom #", ended by a carriage return) and the
// ".spc" file the letter spacing on its second line. The font manager
// loads each font once and counts its users.
//
// Metrics files are outside input: codes above 0xFFFF, negative or
// reversed rectangles and rectangles outside the texture are skipped, and
// the code map never spans more than the codes of the accepted lines.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "orv/GVector.h"

namespace ORV {
class ITexture;
}
class CKD_ZFontMng;

// One glyph: its corners (0,0), (0,h), (w,0), (w,h), the texture
// coordinates of the same corners, its size and its texture.
struct SKD_ZGlyph {
  ORV::GVector2 corners[4];
  ORV::GVector2 uv[4];
  float width = 0.0f;
  float height = 0.0f;
  ORV::ITexture* texture = nullptr;
};

class CKD_ZFont {
 public:
  static constexpr uint16_t kNoGlyph = 0xFFFF;
  static constexpr uint16_t kNoHeight = 0xFFFF;

  CKD_ZFont(uint32_t id, CKD_ZFontMng* manager);
  ~CKD_ZFont();
  CKD_ZFont(const CKD_ZFont&) = delete;
  CKD_ZFont& operator=(const CKD_ZFont&) = delete;

  void IncreaseReference() { ++m_uReferences; }
  // One user less; the last leaves the manager's list and frees the font.
  void Release();

  // The pack "Menu\Font\<file name>.bin" through the manager's loader; true
  // when it holds the texture named after the file.
  bool LoadTexture(const char* fileName);
  // The texture directly (tests, tools): one reference is taken.
  void SetTexture(ORV::ITexture* texture);
  bool LoadMetFile(const char* path, int slot);
  bool LoadSpcFile(const char* path);
  // The same over bytes in memory.
  void ReadMet(const uint8_t* data, size_t size, unsigned textureWidth, unsigned textureHeight);
  void ReadSpc(const uint8_t* data, size_t size);
  // Swaps the vertical texture coordinates of every glyph (QA builds' font).
  void FlipVertically();

  // The glyph number of a character: its own, else '_', else glyph 0.
  int FindGlyph(uint32_t code) const;
  const SKD_ZGlyph* GetGlyph(int n) const {
    return (n >= 0 && static_cast<size_t>(n) < m_glyphs.size()) ? &m_glyphs[n] : nullptr;
  }
  // The glyph of a character, null for a font without glyphs.
  const SKD_ZGlyph* GlyphOf(uint32_t code) const { return GetGlyph(FindGlyph(code)); }
  size_t GetGlyphCount() const { return m_glyphs.size(); }

  // The used-glyph table shared by the font's dynamic texts: one entry per
  // glyph, filled by AddGlyphs with the glyphs its characters use.
  void AcquireGlyphTable();
  void AddGlyphs(const char16_t* text);
  void ReleaseGlyphTable();
  const SKD_ZGlyph* GetUsedGlyph(int n) const {
    return (n >= 0 && static_cast<size_t>(n) < m_usedGlyphs.size()) ? m_usedGlyphs[n] : nullptr;
  }
  unsigned GetGlyphTableUsers() const { return m_uTableUsers; }

  // The height last given by an edit-text record, in twentieths of a pixel.
  void SetFontHeight(uint16_t height);
  uint16_t GetFontHeight() const { return m_uFontHeight; }
  int GetGlyphSize() const { return m_iGlyphSize; }

  uint32_t GetId() const { return m_uId; }
  uint16_t GetReferences() const { return m_uReferences; }
  bool IsLoaded() const { return m_bLoaded; }
  void SetLoaded(bool loaded) { m_bLoaded = loaded; }
  float GetSpacing() const { return m_fSpacing; }
  float GetScaleX() const { return m_fScaleX; }
  float GetScaleY() const { return m_fScaleY; }
  ORV::ITexture* GetTexture() const { return m_poTexture; }
  uint32_t GetLowestCode() const { return m_uLowest; }
  uint32_t GetHighestCode() const { return m_uHighest; }
  size_t GetCodeMapSize() const { return m_codeMap.size(); }

  CKD_ZFont* m_poNext = nullptr;
  CKD_ZFont* m_poPrev = nullptr;

 private:
  uint32_t m_uId;
  uint16_t m_uFontHeight = kNoHeight;
  int m_iGlyphSize = 0;
  uint16_t m_uReferences = 0;
  CKD_ZFontMng* m_poManager;
  std::vector<const SKD_ZGlyph*> m_usedGlyphs;
  unsigned m_uTableUsers = 0;
  bool m_bLoaded = false;
  std::vector<uint16_t> m_codeMap;
  uint32_t m_uLowest = 0;
  uint32_t m_uHighest = 0;
  std::vector<SKD_ZGlyph> m_glyphs;
  float m_fSpacing = 0.0f;
  ORV::ITexture* m_poTexture = nullptr;
  float m_fScaleX = 1.0f;
  float m_fScaleY = 1.0f;
};
