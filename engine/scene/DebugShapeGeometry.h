// The unit geometry of the debug shapes as triangle lists: the box and
// sphere from their fixed tables, the cone, cylinder and arrow as stacks
// of rings around the Y axis. Triangles turn so that (b - a) x (c - a)
// points out of the solid; the engine tints the shapes with one colour, so
// the ring shapes store the outward direction as their normal.
#pragma once

#include <vector>

#include "orv/GVector.h"

namespace ORV {

struct SDebugShapeCorner {
  GVector3 p;
  GVector3 n;
};

std::vector<SDebugShapeCorner> BuildDebugBoxCorners();       // 36
std::vector<SDebugShapeCorner> BuildDebugSphereCorners();    // 672
std::vector<SDebugShapeCorner> BuildDebugConeCorners();      // 864
std::vector<SDebugShapeCorner> BuildDebugCylinderCorners();  // 648
std::vector<SDebugShapeCorner> BuildDebugArrowCorners();     // 2160

}  // namespace ORV
