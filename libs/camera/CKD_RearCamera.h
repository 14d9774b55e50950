// CKD_RearCamera: the chase camera behind the bike. It sits in a heading
// frame that turns with the bike's forward direction at low speed and with
// its velocity at speed (blended in between), so a sliding bike is seen
// from where it is going; its field of view widens with speed.
#pragma once

#include "libs/camera/CKD_GameCamera.h"
#include "orv/GVector.h"

namespace cameralib {

class CKD_RearCamera : public CKD_GameCamera {
 public:
  struct SKD_Params : CKD_GameCamera::SKD_Params {
    ORV::GVector3 m_vLocalPos{0.0f, 2.0f, -5.0f};
    ORV::GVector3 m_vLocalPosBack{0.0f, 2.0f, 5.0f};
    ORV::GVector3 m_vTargetLocalOffset{0.0f, 1.0f, 2.0f};
    float m_fStillRadFocal = 1.0f;
    float m_fMaxRadFocal = 1.2f;
    float m_fMaxFocalMsSpeed = 80.0f;
    float m_fDirOnlySpeedThreshold = 2.0f;
    float m_fSpeedOnlyThreshold = 10.0f;
  };

  void Update(SKD_CameraData& d) override;
};

}  // namespace cameralib
