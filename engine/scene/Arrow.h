// ORV::CArrow: the debug arrow along +Y: a base plate, a shaft and a cone head with its tip at (0, 1, 0),
// drawn radius × height × radius under the world rotation and translation.
#pragma once

#include "engine/scene/RadialDebugShape.h"

namespace ORV {

class ORV_API CArrow : public CRadialDebugShape {
 public:
  static CObject3d* Create();
  unsigned GetClassId() const override { return ClassId::CArrow; }

  // Use Create; public for the engine allocator.
  CArrow();
};

}  // namespace ORV
