// CKD_StillCamera: a camera fixed in the world (the track-background view).
#pragma once

#include "libs/camera/CKD_Camera.h"
#include "orv/GVector.h"

namespace cameralib {

class CKD_StillCamera : public CKD_Camera {
 public:
  struct SKD_Params : CKD_Camera::SKD_Params {
    ORV::GVector3 m_vPosition{0.0f, 10.0f, -10.0f};
    ORV::GVector3 m_vAt{0.0f, 0.0f, 0.0f};
    ORV::GVector3 m_vUp{0.0f, 1.0f, 0.0f};
    float m_fRadFocal = 1.0471976f;
  };

  void Update(SKD_CameraData& d) override;
};

}  // namespace cameralib
