/*
 * Forwards menu requests to a world when it is a RenderLib::Base3dWorld. The cast helper decides
 * this on each call; for another kind of world, or null, the request is dropped, except that
 * SetEnabledAll falls back to the plain world's own switch.
 */
#include "engine/scene/World.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/scene/IKD_MenuWorldOps.h"

namespace {

// A dynamic_cast of null yields null, so callers need one test for both a null and a plain world.
RenderLib::Base3dWorld* MenuOpsRenderWorld(ORV::CWorld* world) { return dynamic_cast<RenderLib::Base3dWorld*>(world); }

}  // namespace

void CKD_MenuWorldOps::SetRendered(ORV::CWorld*, bool) {
  // The engine's world list belongs to race rendering's world helper; a
  // plain world is drawn by whoever lists it.
}

// Only values[2] is used, cut to eight bits: 260 would arrive as 4.
void CKD_MenuWorldOps::CopyRenderValues(ORV::CWorld* world, const uint32_t values[3]) {
  if (RenderLib::Base3dWorld* w = MenuOpsRenderWorld(world)) w->SetAntiAliasing(static_cast<uint8_t>(values[2]));
}

void CKD_MenuWorldOps::InitFromXML(ORV::CWorld* world, const char* pipeline, const char* environment) {
  if (RenderLib::Base3dWorld* w = MenuOpsRenderWorld(world))
    w->InitFromXML(ORV::TString<char>(pipeline), ORV::TString<char>(environment));
}

void CKD_MenuWorldOps::CreateScene(ORV::CWorld* world, const char* type, const char* name) {
  if (RenderLib::Base3dWorld* w = MenuOpsRenderWorld(world))
    w->CreateScene(ORV::TString<char>(type), ORV::TString<char>(name), w->GetCurrentCamera());
}

void CKD_MenuWorldOps::SetupSunLight(ORV::CWorld* world, const char*) {
  if (RenderLib::Base3dWorld* w = MenuOpsRenderWorld(world)) w->ResolveLights();
}

// For a plain world the state is converted to unsigned, so -1 becomes 0xFFFFFFFF.
void CKD_MenuWorldOps::SetEnabledAll(ORV::CWorld* world, int32_t state) {
  if (!world) return;
  if (RenderLib::Base3dWorld* w = MenuOpsRenderWorld(world))
    w->SetEnabledAll(state);
  else
    world->SetEnabled(static_cast<uint32_t>(state));
}

void CKD_MenuWorldOps::ClearWorld(ORV::CWorld* world) {
  if (RenderLib::Base3dWorld* w = MenuOpsRenderWorld(world)) w->ClearWorld();
}

// A plain or null world has no clear to wait for and reports false.
bool CKD_MenuWorldOps::IsClearPending(ORV::CWorld* world) {
  const RenderLib::Base3dWorld* w = MenuOpsRenderWorld(world);
  return w && w->IsClearPending();
}
