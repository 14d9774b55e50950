// CKD_BehavTargetNoise: a hand-held wobble of the target: two damped
// springs (vertical and sideways) re-kicked at random when they cross their
// rest point, scaled by speed and by the distance to the bike.
#pragma once

#include <cstdint>

#include "libs/camera/CKD_Behaviour.h"
#include "libs/camera/CKD_DampedOscillator.h"

namespace cameralib {

class CKD_BehavTargetNoise : public CKD_Behaviour {
 public:
  struct SKD_Params : CKD_Behaviour::SKD_Params {
    float m_fNoiseDeltaTime = 0.8f;
    float m_fAmplitudeBase = 0.3f;
    float m_fFrequencyBase = 5.0f;
    float m_fAmplitudeRange = 0.3f;
    float m_fFrequencyRange = 5.0f;
    float m_fFriction = 0.03f;
  };

  CKD_BehavTargetNoise();
  void Reset(SKD_CameraData& d) override;
  void Apply(SKD_CameraData& d) override;
  void SetSeed(int32_t seed) { m_iSeed = seed; }

 private:
  CKD_DampedOscillator m_aoSpring[2];
  float m_afTimer[2] = {0.0f, 0.0f};
  float m_afPrevious[2] = {0.0f, 0.0f};
  int32_t m_iSeed = 1;
};

}  // namespace cameralib
