// CKD_BehavCollision: keeps the eye inside the track's borders and above
// the ground, walking the track from the bike to the eye with the ground
// probe of the bike's contact record, and nudges it off a border that
// would fill one side of the view.
#pragma once

#include "libs/camera/CKD_Behaviour.h"

namespace cameralib {

class CKD_BehavCollision : public CKD_Behaviour {
 public:
  struct SKD_Params : CKD_Behaviour::SKD_Params {
    float m_fCollTrackThreshold = 0.5f;
  };

  void Apply(SKD_CameraData& d) override;
};

}  // namespace cameralib
