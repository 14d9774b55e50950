// The mobile objects' part of a race sub-step as the vehicle manager runs
// it, for the rig's race: simulate, test each due object against the bikes
// within reach (at most one hit per object), set its delay so that a
// distant object waits until a bike at 90 m/s could have reached it, then
// the ground pass and the contacts between objects. An object right under
// a bike's body is pushed out of it rather than tested against the hull.
#pragma once

#include <cmath>
#include <vector>

#include "gamelib/vehicles/mobobj/CKD_MobObjMngr.h"
#include "gamelib/vehicles/tests/RaceRig.h"

namespace racerig {

// hits (when given, one entry per object of the table) counts the hits.
inline void StepMobileObjects(CKD_MobObjMngr& m, Race& race, float dt, std::vector<int>* hits = nullptr) {
  if (!m.m_bEnabled) return;
  m.Simulate(dt, dt, true);
  for (int i = 0; i < m.m_iNumObjects; ++i) {
    if (m.m_aiDelay[i] > 0) {
      --m.m_aiDelay[i];
      continue;
    }
    CKD_MobObj* o = m.m_apObjects[i];
    float nearest = 1e9f, reach = 0.0f;
    for (size_t v = 0; v < race.vehicles.size(); ++v) {
      CKD_PhysicsComponent& bike = race.Bike(static_cast<int>(v));
      reach = bike.m_fHullRadius + m.m_fMaxRadius;
      const float dx = bike.m_Body.m_vPosition.x - o->m_Body.m_vPosition.x;
      const float dz = bike.m_Body.m_vPosition.z - o->m_Body.m_vPosition.z;
      const float d2 = dx * dx + dz * dz;
      if (d2 < nearest) nearest = d2;
      if (d2 > reach * reach) continue;
      if (d2 <= m.m_fMaxRadius2 - 0.05f) {
        o->PushOutOfVehicle(bike, d2, dt);
      } else if (!o->CheckCollWithCarAndApplyImpulse(bike, dt, 1.0f)) {
        continue;
      }
      if (hits) ++(*hits)[static_cast<size_t>(i)];
      break;
    }
    m.m_aiDelay[i] = nearest > reach * reach ? static_cast<int32_t>(std::sqrt(nearest) / 90.0f / dt) : 0;
  }
  m.UpdateGroundContacts();
  m.ResolveObjectContacts(1.0f / dt, 1.0f);
}

}  // namespace racerig
