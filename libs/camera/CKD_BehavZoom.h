// CKD_BehavZoom: narrows the field of view so the bike keeps a constant
// size on screen (blended in through a filter), and moves the near plane
// out as the view narrows.
#pragma once

#include "libs/camera/CKD_Behaviour.h"
#include "libs/camera/CKD_HalfLifeFilter.h"

namespace cameralib {

class CKD_BehavZoom : public CKD_Behaviour {
 public:
  // The filter's blend factor is computed for this fixed step.
  static constexpr float kFilterStep = 1.0f / 6.0f;

  struct SKD_Params : CKD_Behaviour::SKD_Params {
    float m_fTargetHalfSize = 2.0f;
    float m_fZoomFactor = 0.0f;
    float m_fFilterErrorHalvingTime = 0.5f;
    float m_fNominalNearPlane = 0.5f;
    float m_fNominalDegFocal = 65.0f;
  };

  void Reset(SKD_CameraData& d) override;
  void Apply(SKD_CameraData& d) override;

 private:
  CKD_ScalarFilter m_oFilter;
};

}  // namespace cameralib
