// ORV::CSmokeAffector: the engine's ready-made particle affector for smoke
// and dust. Over a range of slots it moves live particles by their
// velocity, accelerates them, fades their colour from a start to an end
// colour over their life, grows and spins them, and kills them once they
// reach the lifetime.
#pragma once

#include <cstdint>

#include "engine/anim/ParticleAffector.h"
#include "orv/GColor.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CSmokeAffector : public IParticleAffector {
 public:
  CSmokeAffector() {}
  CSmokeAffector(const CSmokeAffector&) = default;
  CSmokeAffector& operator=(const CSmokeAffector&) = default;

  // acceleration in units per second squared (all four components), slots
  // [firstSlot, endSlot), growth of the x and y scale per second (z is kept
  // but unused), lifetime in seconds.
  void Initialize(const GVector4& acceleration, uint32_t firstSlot, uint32_t endSlot, const GColor& startColor,
                  const GColor& endColor, const float& lifetime, const GVector3& growth);
  // Slots beyond the array are left alone; time is not used.
  void Update(CParticleArray* particles, float time, float timeStep) override;

 private:
  uint32_t m_uFirstSlot = 0;
  uint32_t m_uEndSlot = 0;
  GColor m_oStartColor{0u};
  GColor m_oEndColor{0u};
  GVector3 m_vGrowth{0.0f, 0.0f, 0.0f};
  GVector4 m_vAcceleration{0.0f, 0.0f, 0.0f, 0.0f};
  float m_fLifetime = 0.0f;
};

}  // namespace ORV
