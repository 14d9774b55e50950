// CKD_FallCamera: the view after a crash. It first swings round the bike on
// an arc that tightens half way (from where the previous camera stood, or
// from a set distance when the crash was seen from the cockpit), then
// watches the rider: its target moves from the end of the swing to him,
// it keeps its distance and its field of view frames him, and the up
// vector straightens. After both phases it stops writing.
#pragma once

#include "libs/camera/CKD_Camera.h"
#include "libs/camera/CKD_HalfLifeFilter.h"
#include "orv/GVector.h"

namespace cameralib {

class CKD_FallCamera : public CKD_Camera {
 public:
  enum EPhase : int32_t { PHASE_WAIT = 1, PHASE_SWING = 2, PHASE_WATCH = 3, PHASE_DONE = 4 };

  struct SKD_Params : CKD_Camera::SKD_Params {
    float m_fElevation = 1.0f;
    float m_fFirstPhaseDuration = 1.5f;
    float m_fRotInitAngle = 0.0f;
    float m_fRotEndAngle = 1.5f;
    float m_fMiddleRadiusCoeff = 0.7f;
    float m_fCockpitInitDistFromBike = 6.0f;
    float m_fSecondPhaseDuration = 4.0f;
    float m_fMinSquareDistFromRider = 9.0f;
    float m_fSpeedHalfingTime = 0.5f;
    float m_fRiderRepulsionCoeff = 0.0f;
    float m_InterestToRiderDurationCoeff = 0.5f;
    float m_fFocalDistProd = 8.0f;
    float m_fFocalErrorHalfingTime = 0.5f;
    float m_fUpAdjustingStart = 0.2f;
    float m_fUpAdjustingEnd = 0.8f;
    float m_fMiddleNoiseStart = 0.3f;
    float m_fMiddleNoiseEnd = 0.7f;
    float m_fMiddleNoiseAmplitude = 0.0f;
    float m_fMiddleNoisePeriods = 2.0f;
    float m_fHeightHalvingTime = 0.3f;
    float m_fEyeHeightHalvingTime = 0.3f;
  };

  void Activate(SKD_CameraData& d) override;
  void Update(SKD_CameraData& d) override;
  int32_t GetMode() const override { return MODE_RIDER_FELL; }

  int32_t GetPhase() const { return m_iPhase; }
  float GetRadius() const { return m_fRadius; }

 private:
  void SetUpFrame(const SKD_CameraData& d);
  void Swing(SKD_CameraData& d, const SKD_Params& p);
  void Watch(SKD_CameraData& d, const SKD_Params& p);

  int32_t m_iPhase = PHASE_WAIT;
  float m_fElapsed = 0.0f;
  float m_fRadius = 0.0f;
  float m_fStartElevation = 0.0f;
  ORV::GVector3 m_vStored{0.0f, 0.0f, 1.0f};
  bool m_bLocked = false;
  bool m_bFlipped = false;
  ORV::GVector3 m_vSmoothed{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vReference{0.0f, 0.0f, 1.0f};
  ORV::GVector3 m_vSide{1.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vLastBike{0.0f, 0.0f, 0.0f};
  float m_fMomentum = 0.0f;
  float m_fMomentumDecay = 1.0f;
  float m_fFovDecay = 1.0f;
  ORV::GVector3 m_vEndUp{0.0f, 1.0f, 0.0f};
  ORV::GVector3 m_vEndTarget{0.0f, 0.0f, 0.0f};
  CKD_ScalarFilter m_oBikeHeight;
  CKD_ScalarFilter m_oEyeHeight;
};

}  // namespace cameralib
