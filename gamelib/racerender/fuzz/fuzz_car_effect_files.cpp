// The car-effect description records read from arbitrary ini text, then the
// capacity, look and blend rules on what was read: nothing crashes or reads
// past the text, texts stay terminated inside their fields and the
// capacity never passes the rule's ceiling.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "gamelib/files/IniFile.h"
#include "gamelib/racerender/effects/CarEffectRules.h"
#include "gamelib/racerender/effects/SKD_ParticleSystemFile.h"
#include "gamelib/racerender/effects/SKD_ParticleTypeFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  CKD_IniFile ini;
  ini.LoadFromMemory(data, size);
  SKD_ParticleSystemFile sys;
  sys.Read(&ini);
  SKD_ParticleTypeFile type;
  type.Read(&ini);
  if (!std::memchr(sys.m_szTypeName, 0, sizeof sys.m_szTypeName) ||
      !std::memchr(type.m_szTexture, 0, sizeof type.m_szTexture) || !std::memchr(type.m_szName, 0, sizeof type.m_szName))
    std::abort();
  for (unsigned emitters : {1u, 3u, 4u, 23u, 24u, 56u, 0xFFFFFFFFu})
    if (CarEffects::ParticleCapacity(sys.m_uMaxEmitterParticle, emitters) > CarEffects::kMaxParticles) std::abort();
  const CarEffects::SKD_EffectLook look = CarEffects::ChooseLook(CarEffects::kSparks, type.m_szTexture);
  if (!look.m_pEffectFile || !look.m_pRenderStates) std::abort();
  (void)CarEffects::BlendFromFile(type.m_uSrcBlend);
  (void)CarEffects::BlendFromFile(type.m_uDstBlend);
  (void)CarEffects::PackFileColour(type.m_afColorStart);
  (void)sys.Write();
  (void)type.Write();
  return 0;
}
