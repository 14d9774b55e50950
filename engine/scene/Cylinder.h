// ORV::CCylinder: the debug cylinder, radius 1 from y = 0 to y = 1 with both caps,
// drawn radius × height × radius under the world rotation and translation.
#pragma once

#include "engine/scene/RadialDebugShape.h"

namespace ORV {

class ORV_API CCylinder : public CRadialDebugShape {
 public:
  static CObject3d* Create();
  unsigned GetClassId() const override { return ClassId::CCylinder; }

  // Use Create; public for the engine allocator.
  CCylinder();
};

}  // namespace ORV
