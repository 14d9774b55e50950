// The vehicle's answers to the physics' collision-hull questions, taken
// from the bike's graphics when the race gave it one.
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleGraphics.h"

int CKD_Vehicle::GetHullDummies(ORV::GVector3* out, int capacity) const {
  if (!m_pGraphics || !out) return 0;
  if (capacity >= 12 && m_pGraphics->GetBoundingBox12(out)) return 12;
  if (capacity >= 8 && m_pGraphics->GetBoundingBox(out)) return 8;
  return 0;
}

bool CKD_Vehicle::GetModelBoundingBox(ORV::GVector3& min, ORV::GVector3& max) const {
  return m_pGraphics && m_pGraphics->GetLocalBounds(min, max);
}
