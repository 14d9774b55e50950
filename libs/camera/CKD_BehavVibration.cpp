/*
 * Watches which side of the eye the bike is on, measured along the vehicle's Z axis, and starts a
 * timed shake when that side changes. A timer of -1 means idle; while it runs, crossings are not
 * looked for. The springs are kicked at the crossing but stepped only once the delay has passed.
 */
#include "libs/camera/CKD_BehavVibration.h"

#include <cmath>

#include "libs/camera/CameraMath.h"
#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

void CKD_BehavVibration::Reset(SKD_CameraData&) {
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  for (int i = 0; i < 2; ++i) {
    CKD_DampedOscillator& s = m_aoSpring[i];
    s = CKD_DampedOscillator();
    if (p) {
      s.m_fFriction = p->vSpring[i].z;
      s.SetFrequency(p->vSpring[i].x);
      m_afAmplitude[i] = p->vSpring[i].y;
    }
  }
  m_bPrimed = false;
  m_fPrevious = 0.0f;
  m_fTimer = -1.0f;
}

void CKD_BehavVibration::Apply(SKD_CameraData& d) {
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p) return;
  const GVector3 v = d.m_vEye - d.BikePosition();
  const float a = Dot(v, d.m_mVehicle.GetZAxis());
  if (m_fTimer >= 0.0f) {
    m_fTimer -= d.m_fFrameTime;
    if (m_fTimer < 0.0f) {
      m_fTimer = -1.0f;
      m_bPrimed = true;
      // The side is taken afresh here, so a crossing that happened during the shake does not start
      // another.
      m_fPrevious = a;
      return;
    }
    // With a delay of 0.2 and a shake time of 1.0 the timer starts at 1.2, and the target stays
    // still until it falls below 1.0.
    if (m_fTimer < p->fMaxVibTime) {
      for (CKD_DampedOscillator& s : m_aoSpring) s.Step(d.m_fFrameTime);
      const float L = v.Length();
      if (L > 1e-6f) {
        const GVector3 side = SafeNormalize(Cross(GVector3(0.0f, 1.0f, 0.0f), v));
        d.m_vTarget += GVector3(0.0f, m_aoSpring[0].m_fPosition / L, 0.0f) + side * (m_aoSpring[1].m_fPosition / L);
      }
    }
    return;
  }
  if (m_bPrimed && m_fPrevious * a < 0.0f) {
    const float distanceFactor = std::fmax(0.0f, 1.0f - v.Length() / 30.0f);
    const float s = d.m_fSpeed;
    const float speedFactor = s < 10.0f ? 0.0f : s > 20.0f ? 1.0f : (s - 10.0f) / 10.0f;
    // Speed 15 at distance 15 gives 0.5 * 0.5, a quarter of the amplitude. At zero strength the
    // timer still starts.
    const float e = distanceFactor * speedFactor;
    m_fTimer = p->fDelayBeforeStart + p->fMaxVibTime;
    for (int i = 0; i < 2; ++i) {
      m_aoSpring[i].m_fPosition = 0.0f;
      m_aoSpring[i].Kick(m_afAmplitude[i] * e);
    }
  }
  // A frame exactly on the plane keeps the side seen before it, so a bike
  // passing through the plane on a frame boundary still counts.
  if (a != 0.0f) m_fPrevious = a;
  m_bPrimed = true;
}

}  // namespace cameralib
