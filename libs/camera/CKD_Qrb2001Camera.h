// CKD_Qrb2001Camera: the classic chase camera. Its heading lags behind the
// bike's: each frame the square root of the remaining heading error shrinks
// by the frame time, so large swings settle quickly and small ones gently.
// It looks at a point above the ground under the bike.
#pragma once

#include "libs/camera/CKD_GameCamera.h"
#include "orv/GVector.h"

namespace cameralib {

class CKD_Qrb2001Camera : public CKD_GameCamera {
 public:
  // Below this speed the heading follows the bike's forward row.
  static constexpr float kVelocityHeadingSpeed = 5.0f;

  struct SKD_Params : CKD_GameCamera::SKD_Params {
    ORV::GVector3 m_vLocalPos{0.0f, 2.0f, -5.0f};
    ORV::GVector3 m_vSpeedLocalPosOffset{0.0f, 0.0f, 0.0f};
    ORV::GVector3 m_vLocalPosBack{0.0f, 2.0f, 5.0f};
    ORV::GVector3 m_vTargetLocalOffset{0.0f, 1.0f, 2.0f};
    float m_fStillRadFocal = 1.0f;
    float m_fMaxRadFocal = 1.2f;
    float m_fMaxFocalMsSpeed = 80.0f;
    float m_fDirOnlySpeedThreshold = 2.0f;
    float m_fSpeedOnlyThreshold = 10.0f;
  };

  void Activate(SKD_CameraData& d) override;
  void Update(SKD_CameraData& d) override;

  float GetHeading() const { return m_fHeading; }
  // The heading after one frame of lag from `heading` towards `wanted`.
  static float LagHeading(float heading, float wanted, float dt);
  static float WantedHeading(const SKD_CameraData& d);

 private:
  float m_fHeading = 0.0f;
};

}  // namespace cameralib
