// ORV::COrbitCameraEX: a camera object ready to use, pairing an optical camera
// (made through the scene-object registry) with a orbit controller.
// It is ready when both could be made.
#pragma once

#include "engine/scene/CameraEX.h"
#include "orv/ClassIds.h"

namespace ORV {

class ORV_API COrbitCameraEX : public CCameraEX {
 public:
  COrbitCameraEX();
  unsigned GetClassId() const override { return ClassId::COrbitCameraEX; }
  // A new camera object with one reference, or null without memory.
  static CObject3d* Create();
};

}  // namespace ORV
