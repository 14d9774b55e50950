/*
 * Chooses the record in force for the current bike model, where the first match wins and the
 * camera's own record is the fallback, and widens the view with speed.
 */
#include "libs/camera/CKD_GameCamera.h"

#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

const CKD_GameCamera::SKD_Params* CKD_GameCamera::EffectiveParams(const SKD_CameraData& d) const {
  const auto* own = static_cast<const SKD_Params*>(m_pParams);
  if (!own || !own->m_psModelParams) return own;
  for (uint32_t i = 0; i < own->m_uiModelParamsCount; ++i) {
    const SKD_ModelParams& m = own->m_psModelParams[i];
    // An override of another camera class would be read as this one's.
    if (m.m_piModelNameHash == d.m_uModelHash && m.m_psParams && m.m_psParams->m_uiClassId == own->m_uiClassId)
      return static_cast<const SKD_Params*>(m.m_psParams);
  }
  return own;
}

float CKD_GameCamera::SpeedFov(float still, float max, float maxSpeed, float speed, bool strict) {
  const bool within = strict ? maxSpeed > speed : maxSpeed >= speed;
  // Still 0.8, max 1.2 and maxSpeed 40 give 0.9 at speed 10. Beyond maxSpeed, or when it is zero,
  // the result is max.
  const float k = within && maxSpeed > 0.0f ? speed / maxSpeed : 1.0f;
  return still + (max - still) * k;
}

}  // namespace cameralib
