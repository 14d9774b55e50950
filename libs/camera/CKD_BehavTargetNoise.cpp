/*
 * Wobbles the target with two springs, index 0 along the up vector and index 1 sideways. Apply
 * first re-kicks the springs that are due, then steps both, then adds their scaled positions to
 * the target.
 */
#include "libs/camera/CKD_BehavTargetNoise.h"

#include <cmath>

#include "libs/camera/CameraMath.h"
#include "libs/camera/SKD_CameraData.h"
#include "libs/physics/PhysicsMath.h"
#include "pl/time.h"

namespace cameralib {

CKD_BehavTargetNoise::CKD_BehavTargetNoise() {
  const int64_t freq = pl::PerfFrequency();
  const int64_t us = freq > 0 ? static_cast<int64_t>(static_cast<double>(pl::PerfCounter()) * 1e6 / freq) : 1;
  // The mask keeps the seed non-negative; SetSeed replaces it when a repeatable sequence is
  // wanted.
  m_iSeed = static_cast<int32_t>(us & 0x7FFFFFFF);
}

void CKD_BehavTargetNoise::Reset(SKD_CameraData&) {
  for (int i = 0; i < 2; ++i) m_afTimer[i] = m_afPrevious[i] = 0.0f;
}

void CKD_BehavTargetNoise::Apply(SKD_CameraData& d) {
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p) return;
  const float dt = d.m_fFrameTime;
  for (int i = 0; i < 2; ++i) {
    CKD_DampedOscillator& s = m_aoSpring[i];
    m_afTimer[i] += dt;
    // Waiting for an upward pass through zero lets the new kick start from rest position without a
    // jump. After Reset the previous position is zero, so the product test passes at once.
    if (m_afTimer[i] > p->m_fNoiseDeltaTime && m_afPrevious[i] * s.m_fPosition <= 0.0f && s.m_fVelocity >= 0.0f) {
      m_afTimer[i] = 0.0f;
      s.m_fPosition = 0.0f;
      // Frequency is drawn before amplitude; swapping the draws changes the motion a given seed
      // produces.
      s.SetFrequency(Ran0(m_iSeed) * p->m_fFrequencyRange + p->m_fFrequencyBase);
      s.Kick(Ran0(m_iSeed) * p->m_fAmplitudeRange + p->m_fAmplitudeBase);
      s.m_fFriction = p->m_fFriction;
    }
  }
  for (int i = 0; i < 2; ++i) {
    m_afPrevious[i] = m_aoSpring[i].m_fPosition;
    m_aoSpring[i].Step(dt);
  }
  const GVector3 side = SafeNormalize(Cross(d.m_vUp, d.m_vTarget - d.m_vEye));
  const float c = (d.m_vTarget + GVector3(0.0f, 1.0f, 0.0f) - d.m_vEye).Length();
  if (c <= 1e-6f) return;
  const float speedFactor = std::fmin(d.m_fSpeed / 7.0f, 1.0f);
  const float distanceFactor = c > 10.0f ? 1.0f : std::sqrt(c / 10.0f);
  // At speed 3.5 and distance 2.5 both factors are 0.5, so f is 0.25 and the springs are scaled by
  // 0.25 / 2.5 = 0.1.
  const float f = speedFactor * distanceFactor;
  d.m_vTarget += d.m_vUp * (f * m_aoSpring[0].m_fPosition / c) + side * (f * m_aoSpring[1].m_fPosition / c);
}

}  // namespace cameralib
