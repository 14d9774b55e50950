// ORV::CCone: the debug cone, a base disc of radius 1 at y = 0 rising to its apex at (0, 1, 0),
// drawn radius × height × radius under the world rotation and translation.
#pragma once

#include "engine/scene/RadialDebugShape.h"

namespace ORV {

class ORV_API CCone : public CRadialDebugShape {
 public:
  static CObject3d* Create();
  unsigned GetClassId() const override { return ClassId::CCone; }

  // Use Create; public for the engine allocator.
  CCone();
};

}  // namespace ORV
