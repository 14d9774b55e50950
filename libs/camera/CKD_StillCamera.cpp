/*
 * Copies a fixed eye, target, up vector and field of view from the camera's record into the frame
 * data.
 */
#include "libs/camera/CKD_StillCamera.h"

#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

void CKD_StillCamera::Update(SKD_CameraData& d) {
  CKD_Camera::Update(d);
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p) return;
  d.m_vEye = p->m_vPosition;
  d.m_vTarget = p->m_vAt;
  d.m_vUp = p->m_vUp;
  d.m_fFov = p->m_fRadFocal;
}

}  // namespace cameralib
