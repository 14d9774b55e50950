// SKD_BoxSceneSettings: the menu world's box scene settings, read from
// "Data\BoxSceneConfig.tml" (plain XML, element names compared without
// case): the ambient colours of dynamic objects and of shadows under
// "Obj_Settings" (each "%d %d %d %d", red green blue alpha, stored
// 0xAARRGGBB), and the bloom values under "AfxEffects" when its first child
// is "Bloom". Values the file does not give, or gives without text, keep
// their defaults; a file that does not parse keeps them all.
#pragma once

#include <cstddef>
#include <cstdint>

struct SKD_BoxSceneSettings {
  static constexpr const char* kFile = "Data\\BoxSceneConfig.tml";

  uint32_t m_uDynamicAmbient = 0;
  uint32_t m_uShadowAmbient = 0x00FF0000u;
  float m_fBloomStart = 0.2f;
  float m_fBloomExp = 0.2f;
  float m_fBloomDesat = 0.2f;
  float m_fBloomBlurSize = 0.05f;

  // False (nothing changed) when the text is not XML with a root element.
  bool ReadFromText(const char* text, size_t size);
  // Through the game's files; false when the file does not open or parse.
  bool ReadFromFile(const char* path = kFile);
};
