// RaceGroundContacts: the ground under a race bike as its effects and marks
// read it. The rules speak of surface classes: a class is the position of
// a terrain material in the terrain file (0 tarmac, 1 grass, 2 sand, 3
// kerb, ...), which is also what a hull contact of the physics carries.
// The wheels and the fallen rider's walker report the track's own terrain
// type instead (a number of the track's name list), which the physics'
// terrain table binds to a material; the class is that material's position.
#pragma once

#include <cstdint>

#include "orv/GVector.h"

class CKD_PhysicsComponent;

namespace RaceGround {

// The surface class of a terrain type of the track: the position of the
// material the physics' terrain table binds it to. -1 (no surface) for a
// negative type, a type past the table, an empty entry or no table.
int32_t SurfaceClass(const CKD_PhysicsComponent& physics, int32_t terrainType);

// The bike's contacts of the current step: how many there are (the list's
// count, held to its capacity; a contact whose point is not finite ends
// the list), and the first `max` of them, point and surface class.
unsigned Contacts(const CKD_PhysicsComponent& physics, ORV::GVector3* points, int32_t* classes, unsigned max);

}  // namespace RaceGround
