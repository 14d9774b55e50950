/*
 * Carries particles along with their emitters by passing each one through the inverse of the
 * emitter's previous matrix and out through its current one, with its own motion added in between.
 * The inverses are made before the particle loop and the previous matrices replaced after it, so
 * an update must see both old and new. New emitter matrices therefore have to be set between
 * updates. Colour is worked out last, since the camera fade needs the final position.
 */
#include "gamelib/racerender/effects/ORV_WaterParticleAffector.h"

#include <cmath>

#include "engine/anim/PointEmitter.h"
#include "engine/scene/Camera.h"
#include "engine/scene/World.h"

namespace ORV {

void ORV_WaterParticleAffector::Affect(CParticleArray& particles, uint32_t, float dt) {
  float s = 1.0f;
  GVector3 eye(0.0f, 0.0f, 0.0f);
  if (const CCamera* camera = m_pCameraWorld ? m_pCameraWorld->GetCurrentCamera() : nullptr) {
    constexpr float kRadToDeg = 57.29577951308232f;
    const float reference = 2.0f * std::atan(std::tan(0.6108652f) / 1.3333334f * camera->GetFrustumAspectRatio()) *
                            kRadToDeg;
    // Scales distances by the zoom. At an aspect of 4:3 the reference is 70 degrees; a camera at
    // 70 then gives tan(45 degrees), so s is 0.9. A narrower view gives a smaller s, and particles
    // count as nearer.
    if (reference > 0.0f) s = 0.9f * std::tan(camera->GetFOVDeg() * 90.0f / reference / kRadToDeg / 2.0f);
    eye = camera->GetWorldMatrix().GetTranslation();
  }
  for (auto& entry : m_oFrames) {
    SEmitterFrame& frame = entry.second;
    frame.m_mPreviousInverse = GMatrix(IdentityFlag);
    frame.m_mPrevious.GetInverse(frame.m_mPreviousInverse);
  }

  const uint32_t end = RangeEnd(particles);
  const GVector3 accel(m_oParams.m_vAcceleration.x * dt, m_oParams.m_vAcceleration.y * dt,
                       m_oParams.m_vAcceleration.z * dt);
  for (uint32_t i = m_oParams.m_uFirst; i < end; ++i) {
    if (particles.IsDead(i)) continue;
    CaptureIfNewborn(particles, i);
    float t = 0.0f;
    if (!AgeParticle(particles, i, dt, t)) continue;
    GVector4& p4 = *particles.GetPositionArrayAt(i);
    GVector4& v4 = *particles.GetVelocityArrayAt(i);
    GVector3 p(p4.x, p4.y, p4.z);
    GVector3 v(v4.x, v4.y, v4.z);
    const SEmitterFrame* frame = FrameOf(i);
    if (frame) {
      // If the emitter has not moved, the two transforms cancel; if it moved 0.5 to one side, the
      // particle moves 0.5 with it on top of its own velocity.
      p.TransformPoint(frame->m_mPreviousInverse);
      v.TransformVect(frame->m_mPreviousInverse);
    }
    p += v * dt;
    v += accel;
    if (frame) {
      v.TransformVect(frame->m_mCurrent);
      p.TransformPoint(frame->m_mCurrent);
    }
    v4 = GVector4(v.x, v.y, v.z, v4.w);
    p4 = GVector4(p.x, p.y, p.z, t);

    GVector4 colour = LerpColour(t, m_oParams.m_vColourBirth, m_oParams.m_vColourDeath);
    if (const CPointEmitter* emitter = *particles.GetEmitterArrayAt(i)) {
      const GColor tint = emitter->GetColor();
      colour.x *= tint.GetRed() / 255.0f;
      colour.y *= tint.GetGreen() / 255.0f;
      colour.z *= tint.GetBlue() / 255.0f;
      colour.w *= tint.GetAlpha() / 255.0f;
    }
    float q = ((eye - p) * s).Length2();
    q = q < 1.0f ? 1.0f : (q > 4.0f ? 4.0f : q);
    // q is a squared distance held to 1..4, so alpha is 0 up to a scaled distance of 1 and full
    // from 2. At 1.5, q is 2.25 and the factor about 0.42.
    colour.w *= (q - 1.0f) / 3.0f;
    *particles.GetColorArrayAt(i) = colour;
    GrowParticle(particles, i, dt);
  }
  // Must come after the loop: done earlier, the motion since the last update would be lost.
  for (auto& entry : m_oFrames) entry.second.m_mPrevious = entry.second.m_mCurrent;
}

}  // namespace ORV
