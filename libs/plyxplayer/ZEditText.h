// CKD_ZEditText: an edit-text character, a text field of a movie whose
// content the screens set at run time (names, numbers, times) or which
// shows a key of the movie's dictionary. It gives the box, font, colour
// and alignment; each placed instance shows either the character's own
// text entry or one a screen bound to it, through a rendered text
// (CKD_ZGfxText) built when the entry changes. In static mode the instances
// showing the same string share one rendered text, owned by the character.
#pragma once

#include <cstdint>

#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZRenderString.h"
#include "libs/plyxplayer/ZTextEntry.h"

class CKD_ZFlashFile;
class CKD_ZFont;
class CKD_ZGfxStaticText;
class CKD_ZGfxText;
class CKD_ZObjectFactory;
class CKD_ZTextDictionary;
class IKD_ZGlyphPainter;

class CKD_ZEditText : public CKD_ZCharacter {
 public:
  enum eFlag { kWordWrap, kMultiline, kPassword, kReadOnly, kAutoSize, kNoSelect, kBorder, kUseOutlines, kFlagCount };

  CKD_ZEditText(uint16_t id, CKD_ZCharacterMng* manager, CKD_ZFlashFile* movie);
  ~CKD_ZEditText() override;

  bool NeedsUpdate() const override { return true; }
  bool IsDrawable() const override { return true; }
  // Rebuilds the instance's text when its entry changed (active instances).
  void Update(CKD_ZPlacedObj* instance, float dt) override;
  void OnEvent(CKD_ZPlacedObj* instance, int event) override;
  void Draw(CKD_ZPlacedObj* instance, float dt) override;
  void ReleaseInstanceData(CKD_ZPlacedObj* instance) override;
  void CopyInstanceData(CKD_ZPlacedObj* instance) override;
  void ReloadTexts(CKD_ZTextDictionary* dictionary) override;
  using CKD_ZCharacter::GetMiddlePoint;
  using CKD_ZCharacter::Intersection;
  using CKD_ZCharacter::IsPointInside;
  bool Intersection(const ORV::GMatrix& space, const ORV::GVector2& origin, const ORV::GVector2& direction,
                    ORV::GVector2* hit) override;
  bool IsPointInside(const ORV::GMatrix& space, const ORV::GVector2& point) override;
  bool GetMiddlePoint(const ORV::GMatrix& space, ORV::GVector2* middle) override;

  // The font by name from the player's font manager (one reference held).
  bool SetFont(const char* name);
  // A font object directly (tools, benchmarks); one reference is taken.
  void SetFontObject(CKD_ZFont* font);
  // A font height in twentieths of a pixel, kept with the font.
  void SetFontHeight(uint16_t height);
  // Keys the default entry; true when it changed or was already pending.
  bool SetText(uint32_t textId);

  CKD_ZGfxText* GetGfxText(CKD_ZPlacedObj* instance);
  void UpdateText(CKD_ZPlacedObj* instance);
  CKD_ZGfxStaticText* FindStaticText(const char16_t* text);
  CKD_ZGfxStaticText* CreateStaticText(const char16_t* text, int verticalAlign);
  void ReleaseGfxText(CKD_ZGfxText* text);
  // Mode 1 (dynamic) texts draw only the characters given here.
  void AddDynamicCharacters(const char16_t* characters);
  // The instance's entry: its bound one, else the character's own.
  CKD_ZTextEntry* EntryOf(CKD_ZPlacedObj* instance);
  const char16_t* StringOf(CKD_ZPlacedObj* instance);
  // The instance's vertical alignment mode as a layout code.
  static int VerticalCode(const CKD_ZPlacedObj* instance);

  CKD_ZTextEntry& GetDefaultEntry() { return m_oEntry; }
  CKD_ZTextDictionary* GetDictionary() const { return m_poDictionary; }
  void SetDictionary(CKD_ZTextDictionary* dictionary) { m_poDictionary = dictionary; }
  const SKD_ZTextBox& GetBox() const { return m_oBox; }
  void SetBox(const SKD_ZTextBox& box) { m_oBox = box; }
  CKD_ZFont* GetFont() const { return m_poFont; }
  uint32_t GetColour() const { return m_uColour; }
  void SetColour(uint32_t argb) { m_uColour = argb; }
  uint8_t GetAlignment() const { return m_uAlignment; }
  void SetAlignment(uint8_t code) { m_uAlignment = code; }
  bool GetFlag(eFlag f) const { return m_abFlags[f] != 0; }
  void SetFlag(eFlag f, bool on) { m_abFlags[f] = on ? 1 : 0; }
  int16_t GetLayout(int i) const { return m_aiLayout[i & 3]; }  // left, right, indent, leading
  void SetLayout(int i, int16_t v) { m_aiLayout[i & 3] = v; }
  unsigned GetStaticTextCount() const;
  CKD_ZFlashFile* GetMovie() const { return m_poMovie; }

 private:
  CKD_ZObjectFactory* Factory() const;
  IKD_ZGlyphPainter* Painter() const;
  void Store(CKD_ZPlacedObj* instance, CKD_ZGfxText* text);

  CKD_ZTextEntry m_oEntry;
  CKD_ZTextDictionary* m_poDictionary = nullptr;
  SKD_ZTextBox m_oBox;
  CKD_ZFont* m_poFont = nullptr;
  uint32_t m_uColour = 0xFFFFFFFFu;
  uint8_t m_uAlignment = 0;
  uint8_t m_abFlags[kFlagCount] = {};
  int16_t m_aiLayout[4] = {0, 0, 0, 0};
  CKD_ZGfxStaticText* m_poStaticTexts = nullptr;
  bool m_bHoldsGlyphTable = false;
  CKD_ZFlashFile* m_poMovie;
};
