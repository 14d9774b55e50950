/*
 * Gives the scene hooks their ids and lets the one run before the whole render clear its world's
 * scene targets.
 */
#include "gamelib/racerender/worlds/RaceSceneHooks.h"

#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/worlds/CMenuWorld.h"
#include "orv/Hash.h"

namespace RaceRender {

// The name is hashed on the first call and kept, so later calls return the same key without
// hashing again.
uint32_t Class_PreStaticRender::Id() {
  static const uint32_t id = ORV::Hash32("PreStaticRender");
  return id;
}
uint32_t Class_PostStaticRender::Id() {
  static const uint32_t id = ORV::Hash32("PostStaticRender");
  return id;
}
uint32_t Class_PreWholeRender::Id() {
  static const uint32_t id = ORV::Hash32("PreWholeRender");
  return id;
}
uint32_t Class_PostWholeRender::Id() {
  static const uint32_t id = ORV::Hash32("PostWholeRender");
  return id;
}

// A null world, or one of another class, fails both casts: nothing is cleared and the answer is
// still 1.
int32_t Class_PreWholeRender::Execute(ORV::CRenderDevice* device, ORV::CCamera*, float, float) {
  if (auto* world = dynamic_cast<ORV::CGameWorld*>(GetWorld())) world->ClearSceneTargets(device);
  if (auto* world = dynamic_cast<ORV::CMenuWorld*>(GetWorld())) world->ClearSceneTargets(device);
  return 1;
}

}  // namespace RaceRender
