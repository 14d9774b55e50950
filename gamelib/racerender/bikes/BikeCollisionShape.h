// BikeCollisionShape: reads the bike's collision box out of the hidden
// "collisionshape" part of its model, a small mesh whose vertices are the
// box corners (each corner usually repeated once per face). The physics
// tries the twelve-point box, then the eight-point box, then the model's
// local bounds; a reader that cannot make sense of the shape answers false
// and leaves its output untouched, so the next reader gets its turn.
//
// The positions come from the first vertex buffer of the shape's first
// mesh, locked read-only: a managed buffer answers from its system-memory
// copy, so the update thread never waits for the render thread here. A
// buffer that cannot be locked fails the reader.
#pragma once

#include <cstddef>

#include "orv/GVector.h"

namespace ORV {
class CObject3d;
}

namespace BikeCollisionShape {

// Two vertices closer than this (squared distance) are one corner.
constexpr float kDuplicateTolerance2 = 0.0001f;

// Twelve corners in three layers of four, y ascending: out holds the
// middle layer, then the bottom, then the top, each as (-x,-z), (+x,-z),
// (-x,+z), (+x,+z). False (out untouched) unless the vertices make
// exactly twelve distinct corners.
bool Box12FromVertices(const ORV::GVector3* vertices, size_t count, ORV::GVector3 out[12]);
// Eight corners by octant of the centre: out holds the top layer, then the
// bottom layer, each as (-x,-z), (+x,-z), (-x,+z), (+x,+z). False (out
// untouched) unless there are exactly eight distinct corners, one per
// octant.
bool Box8FromVertices(const ORV::GVector3* vertices, size_t count, ORV::GVector3 out[8]);

// The same readers over the shape object's first mesh; false for a null
// shape, a shape without mesh or buffer, or one that will not lock.
bool ReadBox12(const ORV::CObject3d* shape, ORV::GVector3 out[12]);
bool ReadBox8(const ORV::CObject3d* shape, ORV::GVector3 out[8]);

}  // namespace BikeCollisionShape
