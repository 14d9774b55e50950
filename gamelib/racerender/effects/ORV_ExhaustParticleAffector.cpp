/*
 * Pins each live particle to the translation of its emitter's current matrix, then ages, colours
 * and grows it with the shared steps. The stored velocity is not read, so a puff moves only when
 * its outlet does.
 */
#include "gamelib/racerender/effects/ORV_ExhaustParticleAffector.h"

namespace ORV {

void ORV_ExhaustParticleAffector::Affect(CParticleArray& particles, uint32_t, float dt) {
  const uint32_t end = RangeEnd(particles);
  for (uint32_t i = m_oParams.m_uFirst; i < end; ++i) {
    if (particles.IsDead(i)) continue;
    CaptureIfNewborn(particles, i);
    float t = 0.0f;
    if (!AgeParticle(particles, i, dt, t)) continue;
    GVector4& p = *particles.GetPositionArrayAt(i);
    // A particle born before its emitter was known keeps its place.
    if (const SEmitterFrame* frame = FrameOf(i)) {
      const GVector3& at = frame->m_mCurrent.GetTranslation();
      p = GVector4(at.x, at.y, at.z, 0.0f);
    }
    // Set last because the new position resets w; w carries the normalised age.
    p.w = t;
    ColourParticle(particles, i, t);
    GrowParticle(particles, i, dt);
  }
}

}  // namespace ORV
