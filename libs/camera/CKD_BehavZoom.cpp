/*
 * Blends the field of view towards an angle computed from the bike's distance, then derives the
 * near plane from the result. Reset sets up the filter that Apply advances by a fixed step per
 * call, whatever the frame time.
 */
#include "libs/camera/CKD_BehavZoom.h"

#include <cmath>

#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

void CKD_BehavZoom::Reset(SKD_CameraData&) {
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  m_oFilter.Init(0.0f, kFilterStep, p ? p->m_fFilterErrorHalvingTime : 0.0f, true);
}

void CKD_BehavZoom::Apply(SKD_CameraData& d) {
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p) return;
  const float k = m_oFilter.Update(p->m_fZoomFactor, kFilterStep);
  const float fit = std::atan2(p->m_fTargetHalfSize, (d.BikePosition() - d.m_vEye).Length());
  d.m_fFov = d.m_fFov + (fit - d.m_fFov) * k;
  const float u = d.m_fFov * 57.295776f;
  // With nominal values 65 and 0.5, a 32.5 degree view gives a near plane of 1.0.
  d.m_fNear = p->m_fNominalDegFocal > u && u > 0.0f ? p->m_fNominalDegFocal * p->m_fNominalNearPlane / u
                                                    : p->m_fNominalNearPlane;
}

}  // namespace cameralib
