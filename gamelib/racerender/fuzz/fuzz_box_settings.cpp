// The menu world's box scene settings reader fed arbitrary text: it never
// crashes or reads past the text, and a refused text changes nothing.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "gamelib/racerender/worlds/SKD_BoxSceneSettings.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SKD_BoxSceneSettings settings;
  const SKD_BoxSceneSettings defaults;
  if (!settings.ReadFromText(reinterpret_cast<const char*>(data), size) &&
      (settings.m_uDynamicAmbient != defaults.m_uDynamicAmbient || settings.m_uShadowAmbient != defaults.m_uShadowAmbient ||
       settings.m_fBloomStart != defaults.m_fBloomStart))
    std::abort();
  return 0;
}
