/*
 * Pushes the camera target along the vehicle's Z axis by a multiplier kept from frame to frame.
 * Reset loads its starting value from the record, and Apply adjusts it by the bike's screen
 * position, then limits it before use. The rates are per call, not scaled by frame time.
 */
#include "libs/camera/CKD_BehavAnticipation.h"

#include <cmath>

#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

void CKD_BehavAnticipation::Reset(SKD_CameraData&) {
  m_fMultiplier = m_pParams ? static_cast<const SKD_Params*>(m_pParams)->m_fMultInit : 0.0f;
}

void CKD_BehavAnticipation::Apply(SKD_CameraData& d) {
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p) return;
  float sx = d.m_fViewportWidth > 0.001f ? d.m_afBikeScreen[0] / d.m_fViewportWidth : 0.0f;
  float sy = d.m_fViewportHeight > 0.001f ? d.m_afBikeScreen[1] / d.m_fViewportHeight : 0.0f;
  auto outside = [](float v) { return v < 0.0f ? -v : v > 1.0f ? v - 1.0f : 0.0f; };
  const float oy = outside(sy);
  // Vertical overshoot wins; the horizontal one counts only when the bike is within the screen's
  // height.
  const float o = oy > 0.0f ? oy : outside(sx);
  sx = sx < 0.0f ? 0.0f : sx > 1.0f ? 1.0f : sx;
  sy = sy < 0.0f ? 0.0f : sy > 1.0f ? 1.0f : sy;
  const float e = std::fmax(std::fabs(sx - 0.5f), std::fabs(sy - 0.5f));
  if (e > 0.25f) {
    // With the bike at a side edge e is 0.5, so 0.1 comes off per call; half a screen beyond it
    // takes a further 0.4.
    m_fMultiplier -= (e - 0.25f) * 0.4f + (o > 0.0f ? o * 0.8f : 0.0f);
    if (m_fMultiplier < 0.0f) m_fMultiplier = 0.0f;
  } else {
    m_fMultiplier += (0.25f - e) * 0.07f;
  }
  if (m_fMultiplier > p->m_fMultMax) m_fMultiplier = p->m_fMultMax;
  d.m_vTarget += d.m_mVehicle.GetZAxis() * m_fMultiplier;
}

}  // namespace cameralib
