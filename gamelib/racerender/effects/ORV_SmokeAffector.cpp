/*
 * Runs the per-particle life of a car effect in one of two ways, chosen by the trail flag. The
 * plain pass updates the particles in place through the age, colour and growth steps that derived
 * affectors also use. The trail pass rebuilds the whole range in a scratch array from the lead
 * particles and copies it back packed. The w of a velocity tells leads from copies, and the w of a
 * position carries the normalised age.
 */
#include "gamelib/racerender/effects/ORV_SmokeAffector.h"

#include <cmath>

namespace ORV {

GVector4 LerpColour(float t, const GVector4& from, const GVector4& to) {
  return GVector4(from.x + (to.x - from.x) * t, from.y + (to.y - from.y) * t, from.z + (to.z - from.z) * t,
                  from.w + (to.w - from.w) * t);
}

uint32_t ORV_SmokeAffector::RangeEnd(const CParticleArray& particles) const {
  // The result can lie below the first index; the loops then do nothing, but code that subtracts
  // the two must test for it.
  return m_oParams.m_uEnd < particles.size() ? m_oParams.m_uEnd : particles.size();
}

bool ORV_SmokeAffector::AgeParticle(CParticleArray& particles, unsigned i, float dt, float& t) const {
  float& age = *particles.GetAgeArrayAt(i);
  const float a = age;
  const float next = a + dt;
  const float life = m_oParams.m_fLifetime;
  // A lifetime of 0 (or less) kills at once; t is never divided by it.
  if (a < 0.0f || a >= life || next >= life) {
    Kill(particles, i);
    return false;
  }
  age = next;
  t = next / life;
  return true;
}

void ORV_SmokeAffector::ColourParticle(CParticleArray& particles, unsigned i, float t) const {
  *particles.GetColorArrayAt(i) = LerpColour(t, m_oParams.m_vColourBirth, m_oParams.m_vColourDeath);
}

void ORV_SmokeAffector::GrowParticle(CParticleArray& particles, unsigned i, float dt) const {
  GVector4& s = *particles.GetScaleXYRotZWArrayAt(i);
  s.x += m_oParams.m_vGrowth.x * dt;
  s.y += m_oParams.m_vGrowth.y * dt;
  // In the scale vector z is the angle and w the spin per second, so w itself stays unchanged.
  s.z += s.w * dt;
}

void ORV_SmokeAffector::Affect(CParticleArray& particles, uint32_t, float dt) {
  if (m_oParams.m_bTrail) {
    AffectWithTrail(particles, dt);
    return;
  }
  const uint32_t end = RangeEnd(particles);
  const GVector4 accel = m_oParams.m_vAcceleration * dt;
  for (uint32_t i = m_oParams.m_uFirst; i < end; ++i) {
    if (particles.IsDead(i)) continue;
    float t = 0.0f;
    if (!AgeParticle(particles, i, dt, t)) continue;
    GVector4& p = *particles.GetPositionArrayAt(i);
    GVector4& v = *particles.GetVelocityArrayAt(i);
    p += v * dt;
    v = (v + accel) * 0.99f;
    // A w of 0.01 or more would make the trail pass take this particle for a copy and skip it.
    v.w = 0.0f;
    p.w = t;
    ColourParticle(particles, i, t);
    GrowParticle(particles, i, dt);
  }
}

void ORV_SmokeAffector::AffectWithTrail(CParticleArray& particles, float dt) {
  const uint32_t first = m_oParams.m_uFirst;
  const uint32_t end = RangeEnd(particles);
  if (first >= end) return;
  const uint32_t range = end - first;
  // The scratch array only grows. If it cannot be resized, the particles stay as they were for
  // this update.
  if (m_oTrailOut.size() < range && !m_oTrailOut.resize(range)) return;

  const float life = m_oParams.m_fLifetime;
  const GVector4 accel = m_oParams.m_vAcceleration * dt;
  const GVector4& growth = m_oParams.m_vGrowth;
  uint32_t written = 0;
  for (uint32_t i = first; i < end && written < range; ++i) {
    if (particles.IsDead(i)) continue;
    const GVector4& vel = *particles.GetVelocityArrayAt(i);
    // Copies are laid anew from their lead each time; letting them through would make copies of
    // copies.
    if (vel.w >= 0.01f) continue;  // a trail copy of the last update
    const float a = *particles.GetAgeArrayAt(i);
    const float next = a + dt;
    // No Kill is needed here: what is not written out is overwritten or cleared at the end. Past
    // this test the lifetime is above zero, so the divisions hold.
    if (a < 0.0f || a >= life || next >= life) continue;  // dropped
    const float t = next / life;
    GVector4 pos = *particles.GetPositionArrayAt(i) + vel * dt;
    // The streak lengthens with age: at age 0 it has no length, which leaves the lead alone.
    const GVector4 trail = vel * (dt * m_oParams.m_fTrailLength * a * (1.0f / life));
    // The copy count is held to the range before it is made an integer.
    const float copies = m_oParams.m_fTrailDensity * trail.Length();
    // A density of 2 and a trail of length 2.6 give 5.2, so 5 particles at fractions 0, 0.2, 0.4,
    // 0.6 and 0.8 back along the trail, sized 1 down to 0.2 of the lead.
    const uint32_t n = copies >= 1.0f ? (copies < static_cast<float>(range) ? static_cast<uint32_t>(copies) : range) : 1u;
    const GVector4 newVel = (vel + accel) * 0.99f;
    const GVector4 scale = *particles.GetScaleXYRotZWArrayAt(i);
    const GVector4 colour = LerpColour(t, m_oParams.m_vColourBirth, m_oParams.m_vColourDeath);
    CPointEmitter* emitter = *particles.GetEmitterArrayAt(i);
    // k = 0 is the lead itself, with full size, no offset and w = 0. A full range stops both
    // loops, so leads not yet reached are not carried over.
    for (uint32_t k = 0; k < n && written < range; ++k, ++written) {
      const float f = static_cast<float>(k) / static_cast<float>(n);
      const float keep = 1.0f - f;
      GVector4 p = pos - trail * f;
      p.w = t;
      GVector4 v = newVel;
      v.w = k == 0 ? 0.0f : 1.0f;
      *m_oTrailOut.GetAgeArrayAt(written) = next;
      *m_oTrailOut.GetPositionArrayAt(written) = p;
      *m_oTrailOut.GetVelocityArrayAt(written) = v;
      *m_oTrailOut.GetColorArrayAt(written) = colour;
      *m_oTrailOut.GetScaleXYRotZWArrayAt(written) =
          GVector4((scale.x + growth.x * dt) * keep, (scale.y + growth.y * dt) * keep, scale.z + scale.w * dt * keep,
                   scale.w);
      *m_oTrailOut.GetEmitterArrayAt(written) = emitter;
    }
  }
  for (uint32_t o = 0; o < written; ++o) {
    const uint32_t i = first + o;
    *particles.GetAgeArrayAt(i) = *m_oTrailOut.GetAgeArrayAt(o);
    *particles.GetPositionArrayAt(i) = *m_oTrailOut.GetPositionArrayAt(o);
    *particles.GetVelocityArrayAt(i) = *m_oTrailOut.GetVelocityArrayAt(o);
    *particles.GetColorArrayAt(i) = *m_oTrailOut.GetColorArrayAt(o);
    *particles.GetScaleXYRotZWArrayAt(i) = *m_oTrailOut.GetScaleXYRotZWArrayAt(o);
    *particles.GetEmitterArrayAt(i) = *m_oTrailOut.GetEmitterArrayAt(o);
  }
  // The survivors now fill the front of the range; the slots behind them still hold old particles
  // and must be cleared.
  for (uint32_t i = first + written; i < end; ++i) Kill(particles, i);
}

}  // namespace ORV
