#include "libs/camera/CKD_SimpleAnimatedCamera.h"

#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

void CKD_SimpleAnimatedCamera::Update(SKD_CameraData& d) {
  // Without an object there is nothing to ride: the last view stands.
  if (m_pObject) {
    d.m_bAttached = 1;
    d.m_pParentObject = m_pObject;
  }
  d.m_fFov = m_fFovDegrees * 0.017453292f;
  CKD_Camera::Update(d);
}

}  // namespace cameralib
