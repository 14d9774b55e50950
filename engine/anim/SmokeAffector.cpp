/*
 * Moves, fades, grows and turns the particles in a fixed slot range, one time step per Update.
 * Initialize supplies the range and rates that Update reads, so it has to come first.
 */
#include "engine/anim/SmokeAffector.h"

#include "engine/anim/ParticleArray.h"

namespace ORV {

namespace {

GVector4 SmokeColorChannels(const GColor& c) {
  return GVector4(c.GetRed() / 255.0f, c.GetGreen() / 255.0f, c.GetBlue() / 255.0f, c.GetAlpha() / 255.0f);
}

}  // namespace

void CSmokeAffector::Initialize(const GVector4& acceleration, uint32_t firstSlot, uint32_t endSlot,
                                const GColor& startColor, const GColor& endColor, const float& lifetime,
                                const GVector3& growth) {
  m_vAcceleration = acceleration;
  m_uFirstSlot = firstSlot;
  m_uEndSlot = endSlot;
  m_oStartColor = startColor;
  m_oEndColor = endColor;
  m_fLifetime = lifetime;
  m_vGrowth = growth;
}

void CSmokeAffector::Update(CParticleArray* particles, float /*time*/, float timeStep) {
  if (!particles) return;
  // The range is the caller's; a range past the array stops at its end.
  const uint32_t end = m_uEndSlot < particles->size() ? m_uEndSlot : particles->size();
  const GVector4 start = SmokeColorChannels(m_oStartColor);
  // The colour is start + span * t, so the difference is computed once for all particles.
  const GVector4 span = SmokeColorChannels(m_oEndColor) - start;
  for (uint32_t i = m_uFirstSlot; i < end; ++i) {
    if (particles->IsDead(i)) continue;
    GVector4& scale = *particles->GetScaleXYRotZWArrayAt(i);
    float& age = *particles->GetAgeArrayAt(i);
    // An expired particle is shrunk to nothing, not marked dead here, and its age stops advancing.
    if (age >= m_fLifetime) {
      scale = GVector4(0.0f, 0.0f, 0.0f, 0.0f);
      continue;
    }
    // Position uses the velocity from before this step's acceleration; from rest, the first step
    // moves nothing.
    GVector4& velocity = *particles->GetVelocityArrayAt(i);
    *particles->GetPositionArrayAt(i) += velocity * timeStep;
    velocity += m_vAcceleration * timeStep;
    *particles->GetColorArrayAt(i) = start + span * (age / m_fLifetime);
    // Age advances after the colour is set, so a particle of age 0 shows exactly the start colour.
    age += timeStep;
    scale.x += m_vGrowth.x * timeStep;
    scale.y += m_vGrowth.y * timeStep;
    // z is the rotation and w its rate.
    scale.z += scale.w * timeStep;
  }
}

}  // namespace ORV
