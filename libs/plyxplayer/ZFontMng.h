// CKD_ZFontMng: the player's list of menu fonts. A font is loaded once, on
// its first request by name, from the three files "Menu\Font\<name>.bin",
// ".met" and ".spc" (a blank in the name becomes '_'), and counted while
// text characters use it. A font whose texture does not load is replaced
// by "PlyxDefaultFont" with a warning.
//
// Font names come from movie records and become file names: an absolute
// name or one with a ".." component is refused and the default font taken.
#pragma once

#include <cstdint>

namespace ORV {
class CRenderDevice;
class ITexture;
}  // namespace ORV
class CKD_ZFont;

class CKD_ZFontMng {
 public:
  static constexpr const char* kDefaultFont = "PlyxDefaultFont";
  static constexpr unsigned kMaxName = 127;

  CKD_ZFontMng() = default;
  // Frees what is still listed.
  ~CKD_ZFontMng();
  CKD_ZFontMng(const CKD_ZFontMng&) = delete;
  CKD_ZFontMng& operator=(const CKD_ZFontMng&) = delete;

  // The font with one more reference, or null when not even the default
  // font loads.
  CKD_ZFont* GetFont(const char* name);
  void Remove(CKD_ZFont* font);
  // One reference of every listed font (the player's end).
  void ReleaseAll();

  // Packs load their textures for this device (the 2D world's).
  void SetDevice(ORV::CRenderDevice* device) { m_poDevice = device; }
  ORV::CRenderDevice* GetDevice() const { return m_poDevice; }
  // The folder of the font files, "Menu\Font\" in the game.
  void SetFolder(const char* folder);
  const char* GetFolder() const { return m_szFolder; }
  // Loads the texture named textureName from the engine archive at path
  // (its pack beside it): one reference, or null (always without a device).
  ORV::ITexture* LoadPackTexture(const char* path, const char* textureName);

  // QA builds flip the default font's texture vertically.
  static void SetQAMode(bool on);
  static bool IsQAMode();

  CKD_ZFont* GetFirst() const { return m_poHead; }
  unsigned GetCount() const;

 private:
  CKD_ZFont* m_poHead = nullptr;
  CKD_ZFont* m_poTail = nullptr;
  ORV::CRenderDevice* m_poDevice = nullptr;
  char m_szFolder[128] = "Menu\\Font\\";
};
