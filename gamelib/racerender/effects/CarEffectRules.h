// The fixed rules of the car effects: the eleven effect kinds, which of
// them a race creates for its weather and from which files, how many
// emitters a bike takes of each, how large a shared system may grow, which
// shader and render states a particle picture asks for, and how the files'
// blend numbers map to the device's blend factors.
#pragma once

#include <cstdint>

#include "engine/render/RenderDevice.h"
#include "orv/GColor.h"

namespace CarEffects {

enum eKind : int32_t {
  kSmoke = 0,
  kUnused = 1,
  kSand = 2,
  kDirt = 3,
  kGrass = 4,
  kSprayFront = 5,
  kSprayRear = 6,
  kExhaust = 7,
  kSparks = 8,
  kFall = 9,
  kFallRider = 10,
  kKinds = 11
};

// Weather values of the race: 1 wet track, 3 rain; anything else is dry.
constexpr int32_t kWeatherWet = 1;
constexpr int32_t kWeatherRain = 3;
inline bool IsWetWeather(int32_t weather) { return weather == kWeatherWet || weather == kWeatherRain; }

// The file name (without folder or extension) of the kind's effect for the
// weather, or null when the race does not create that kind.
const char* EffectFileBase(int32_t kind, int32_t weather);
// Emitters a bike takes of the kind (the set-up's count per vehicle entry).
unsigned EmittersPerEntry(int32_t kind);
// The kinds a race creates, in creation order; count receives their number.
const int32_t* CreationOrder(int32_t weather, unsigned* count);

// The largest system the rule hands out, whatever a file asks.
constexpr unsigned kMaxParticles = 1u << 16;
// Particles of a system of n emitters of m particles: m x n, cut to a fifth
// (more than 23 emitters) or a third when both are large.
unsigned ParticleCapacity(unsigned maxEmitterParticle, unsigned emitters);

// "3d" in the picture's name picks the volumetric particle shader, drawn
// by the lit particle material (whose texture parameters are that
// effect's); both shaders sample a flat picture.
struct SKD_EffectLook {
  const char* m_pEffectFile;
  const char* m_pRenderStates;
  uint32_t m_uTextureClass;
  uint32_t m_uMaterialClass;
};
SKD_EffectLook ChooseLook(int32_t kind, const char* textureName);

// The files' blend numbers: 1 zero, 5 source alpha, 6 inverse source
// alpha, anything else one.
ORV::eBlendFactor BlendFromFile(uint32_t value);

// A file colour (0..1 per channel) packed as A8R8G8B8, each channel
// trunc(value x 255.01) held to 0..255.
ORV::GColor PackFileColour(const float* rgba);

}  // namespace CarEffects
