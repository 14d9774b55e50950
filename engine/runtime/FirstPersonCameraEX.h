// ORV::CFirstPersonCameraEX: a camera object ready to use, pairing an optical camera
// (made through the scene-object registry) with a first-person controller.
// It is ready when both could be made.
#pragma once

#include "engine/scene/CameraEX.h"
#include "orv/ClassIds.h"

namespace ORV {

class ORV_API CFirstPersonCameraEX : public CCameraEX {
 public:
  CFirstPersonCameraEX();
  unsigned GetClassId() const override { return ClassId::CFirstPersonCameraEX; }
  // A new camera object with one reference, or null without memory.
  static CObject3d* Create();
};

}  // namespace ORV
