/*
 * These are the tables and arithmetic that turn an effect kind, a weather value and the numbers of
 * an effect file into the choices a car effect is built from. The weather is reduced to wet or dry
 * first, and that picks both the creation list and the file names, so the two have to agree. The
 * functions keep no state and can be called in any order; a kind outside the enum gets a null name
 * and no emitters.
 */
#include "gamelib/racerender/effects/CarEffectRules.h"

#include <cstring>

#include "orv/ClassIds.h"

namespace CarEffects {

namespace {

// Each kind in a list must have a non-null EffectFileBase for that weather, so a change to one has
// to be matched in the other.
const int32_t kCarEffectsDryOrder[] = {kSmoke, kSand, kFall, kFallRider, kGrass, kDirt, kExhaust, kSparks};
const int32_t kCarEffectsWetOrder[] = {kDirt, kSprayFront, kSprayRear, kExhaust, kSparks};

// The clamp comes before the cast because converting an out-of-range float to an integer is
// undefined. 1.0 gives 255.01 and so 255; 0.5 gives 127.505 and so 127.
uint8_t CarEffectChannel(float v) {
  const float scaled = v * 255.01f;
  if (!(scaled > 0.0f)) return 0;  // also NaN
  if (scaled >= 255.0f) return 255;
  return static_cast<uint8_t>(scaled);
}

}  // namespace

const char* EffectFileBase(int32_t kind, int32_t weather) {
  const bool wet = IsWetWeather(weather);
  switch (kind) {
    case kSmoke: return wet ? nullptr : "Smoke";
    case kSand: return wet ? nullptr : "Sand";
    case kDirt: return "Dirt";
    case kGrass: return wet ? nullptr : "Grass";
    case kSprayFront: return weather == kWeatherRain ? "WaterFront" : weather == kWeatherWet ? "WetFront" : nullptr;
    case kSprayRear: return weather == kWeatherRain ? "WaterRear" : weather == kWeatherWet ? "WetRear" : nullptr;
    case kExhaust: return "Exhaust";
    case kSparks: return "Sparks";
    case kFall: return wet ? nullptr : "Fall";
    case kFallRider: return wet ? nullptr : "FallRider";
    default: return nullptr;
  }
}

unsigned EmittersPerEntry(int32_t kind) {
  switch (kind) {
    case kUnused: return 0;
    case kSprayFront:
    case kSprayRear:
    case kFallRider: return 1;
    default: return kind >= 0 && kind < kKinds ? 2 : 0;
  }
}

const int32_t* CreationOrder(int32_t weather, unsigned* count) {
  const bool wet = IsWetWeather(weather);
  if (count) *count = wet ? sizeof kCarEffectsWetOrder / sizeof *kCarEffectsWetOrder
                          : sizeof kCarEffectsDryOrder / sizeof *kCarEffectsDryOrder;
  return wet ? kCarEffectsWetOrder : kCarEffectsDryOrder;
}

unsigned ParticleCapacity(unsigned maxEmitterParticle, unsigned emitters) {
  // The product is taken in 64 bits so that two large counts cannot wrap before the cap. 100
  // particles on 6 emitters are 600, cut to 200; on 24 emitters 2400, cut to 480; on 3 emitters
  // the full 300 stay.
  const uint64_t all = static_cast<uint64_t>(maxEmitterParticle) * emitters;
  uint64_t p = all;
  if (maxEmitterParticle >= 16 && emitters >= 4) p = emitters > 23 ? all / 5 : all / 3;
  return p > kMaxParticles ? kMaxParticles : static_cast<unsigned>(p);
}

SKD_EffectLook ChooseLook(int32_t kind, const char* textureName) {
  const bool volumetric = textureName && std::strstr(textureName, "3d");
  SKD_EffectLook look = volumetric ? SKD_EffectLook{"NGParticle.fx", "Default", ORV::ClassId::CDX9Texture2d,
                                                    ORV::ClassId::CNGParticleEffectMaterial}
                                  : SKD_EffectLook{"GenericParticle.fx", "DefaultZTest", ORV::ClassId::CDX9Texture2d,
                                                    ORV::ClassId::CParticleEffectMaterial};
  // Only the state name changes, so sparks with a "3d" picture still keep the volumetric shader
  // and material.
  if (kind == kSparks) look.m_pRenderStates = "Sparks";
  return look;
}

ORV::eBlendFactor BlendFromFile(uint32_t value) {
  switch (value) {
    case 1: return ORV::BLEND_ZERO;
    case 5: return ORV::BLEND_SRCALPHA;
    case 6: return ORV::BLEND_INVSRCALPHA;
    default: return ORV::BLEND_ONE;
  }
}

ORV::GColor PackFileColour(const float* rgba) {
  return ORV::GColor(CarEffectChannel(rgba[0]), CarEffectChannel(rgba[1]), CarEffectChannel(rgba[2]),
                     CarEffectChannel(rgba[3]));
}

}  // namespace CarEffects
