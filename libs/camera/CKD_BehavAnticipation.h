// CKD_BehavAnticipation: looks ahead of the bike. The look-ahead grows
// slowly while the bike stays near the middle of the screen and shrinks
// fast as it drifts towards the edges or leaves the screen.
#pragma once

#include "libs/camera/CKD_Behaviour.h"

namespace cameralib {

class CKD_BehavAnticipation : public CKD_Behaviour {
 public:
  struct SKD_Params : CKD_Behaviour::SKD_Params {
    float m_fMultMax = 15.0f;
    float m_fMultInit = 7.0f;
  };

  void Reset(SKD_CameraData& d) override;
  void Apply(SKD_CameraData& d) override;
  float GetMultiplier() const { return m_fMultiplier; }

 private:
  float m_fMultiplier = 0.0f;
};

}  // namespace cameralib
