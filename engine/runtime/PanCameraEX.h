// ORV::CPanCameraEX: a camera object ready to use, pairing an optical camera
// (made through the scene-object registry) with a pan controller.
// It is ready when both could be made.
#pragma once

#include "engine/scene/CameraEX.h"
#include "orv/ClassIds.h"

namespace ORV {

class ORV_API CPanCameraEX : public CCameraEX {
 public:
  CPanCameraEX();
  unsigned GetClassId() const override { return ClassId::CPanCameraEX; }
  // A new camera object with one reference, or null without memory.
  static CObject3d* Create();
};

}  // namespace ORV
