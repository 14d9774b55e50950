// CKD_BehavVibration: a shake of the view when the bike rushes past a
// fixed camera: when the bike crosses the camera's plane, two damped
// springs are kicked with a strength that falls with distance and rises
// with speed, and after a delay they shake the target for a set time.
#pragma once

#include "libs/camera/CKD_Behaviour.h"
#include "libs/camera/CKD_DampedOscillator.h"
#include "orv/GVector.h"

namespace cameralib {

class CKD_BehavVibration : public CKD_Behaviour {
 public:
  struct SKD_Params : CKD_Behaviour::SKD_Params {
    // Per spring: frequency, amplitude, friction.
    ORV::GVector3 vSpring[2] = {{0.0f, 0.0f, 0.0f}, {0.0f, 0.0f, 0.0f}};
    float fMaxVibTime = 0.0f;
    float fDelayBeforeStart = 0.0f;
  };

  void Reset(SKD_CameraData& d) override;
  void Apply(SKD_CameraData& d) override;
  float GetTimer() const { return m_fTimer; }

 private:
  CKD_DampedOscillator m_aoSpring[2];
  float m_fPrevious = 0.0f;
  bool m_bPrimed = false;
  float m_fTimer = -1.0f;
  float m_afAmplitude[2] = {0.0f, 0.0f};
};

}  // namespace cameralib
