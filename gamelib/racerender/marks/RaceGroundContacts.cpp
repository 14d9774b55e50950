/*
 * Reads a bike's physics state without changing it, turning terrain types into surface classes
 * through the physics' own table and copying out the contact points of the step.
 */
#include "gamelib/racerender/marks/RaceGroundContacts.h"

#include <cmath>

#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "libs/physics/TerrainSurfaceClass.h"

namespace RaceGround {

int32_t SurfaceClass(const CKD_PhysicsComponent& physics, int32_t terrainType) {
  return Physics::TerrainSurfaceClass(physics.m_ppTerrainTable, physics.m_iTerrainTableSize, terrainType);
}

unsigned Contacts(const CKD_PhysicsComponent& physics, ORV::GVector3* points, int32_t* classes, unsigned max) {
  const int32_t listed = physics.m_iNumOfColliData;
  const unsigned count = listed <= 0 ? 0u
                         : listed > CKD_PhysicsComponent::KD_MAX_COLLI_DATA
                             ? static_cast<unsigned>(CKD_PhysicsComponent::KD_MAX_COLLI_DATA)
                             : static_cast<unsigned>(listed);
  for (unsigned i = 0; i < count; ++i) {
    const SKD_ColliData& c = physics.m_aColliData[i];
    // Tested before the max check, so a bad point beyond max still ends the count. The result can
    // exceed max: with 5 good contacts and max 2, two are written and 5 is returned.
    if (!std::isfinite(c.m_vPoint.x) || !std::isfinite(c.m_vPoint.y) || !std::isfinite(c.m_vPoint.z)) return i;
    if (i < max) {
      points[i] = c.m_vPoint;
      classes[i] = c.m_iMaterial;
    }
  }
  return count;
}

}  // namespace RaceGround
