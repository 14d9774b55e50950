// CKD_InternalCamera: the on-board camera. It rides in the bike's frame,
// leans less than the bike (the up vector loses part of the lean and is
// filtered), slides with the rider's fore-aft shift and the lean, lifts
// with wheelies, and may show the cockpit.
#pragma once

#include "libs/camera/CKD_GameCamera.h"
#include "libs/camera/CKD_HalfLifeFilter.h"
#include "orv/GVector.h"

namespace cameralib {

class CKD_InternalCamera : public CKD_GameCamera {
 public:
  static constexpr float kWheelieHalfLife = 0.1f;

  struct SKD_Params : CKD_GameCamera::SKD_Params {
    struct SKD_Vibration {
      float m_fAmpMultLow = 0.0f;
      float m_fFreqMultLow = 0.0f;
      float m_fAmpMultLowDelta = 0.0f;
      float m_fMinSpeedA = 0.0f;
      float m_fMinSpeedB = 0.0f;
    };
    ORV::GVector3 m_vLocalPos{0.0f, 1.2f, 0.2f};
    ORV::GVector3 m_vLocalPosBack{0.0f, 1.2f, 0.2f};
    ORV::GVector3 m_vLocalInterest{0.0f, 1.0f, 10.0f};
    ORV::GVector3 m_vRiderRearOffset{0.0f, 0.0f, 0.0f};
    ORV::GVector3 m_vRiderFrontOffset{0.0f, 0.0f, 0.0f};
    ORV::GVector3 m_vSideOffset{0.0f, 0.0f, 0.0f};
    ORV::GVector3 m_vWheeleOffset{0.0f, 0.0f, 0.0f};
    uint8_t m_bShowCockpit = 0;
    uint8_t m_bShowTarget = 0;
    float m_fInclinationFactor = 0.0f;
    float m_fCockpitInclinationFactor = 0.0f;
    float m_fUpErrorHalvingTime = 0.0f;
    float m_fRiderErrorHalvingTime = 0.0f;
    float m_fStillRadFocal = 1.0f;
    float m_fMaxRadFocal = 1.2f;
    float m_fMaxFocalMsSpeed = 80.0f;
    SKD_Vibration m_sVibration;
  };

  void Activate(SKD_CameraData& d) override;
  void Update(SKD_CameraData& d) override;

  // Whether this camera's record shows the cockpit / the bike.
  bool ShowsCockpit() const;
  bool ShowsTarget() const;

 private:
  CKD_VectorFilter m_oUpFilter;
  CKD_VectorFilter m_oRiderFilter;
  CKD_ScalarFilter m_oWheelieFilter;
};

}  // namespace cameralib
