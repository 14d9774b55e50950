/*
 * Fills the factories through which race rendering's worlds and scene hooks are made by class id,
 * and takes the worlds out again at shutdown. Each step first asks for its registry and is skipped
 * when there is none.
 */
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"

#include "engine/scene/World.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/worlds/CMenuWorld.h"
#include "gamelib/racerender/worlds/CRaceGridWorld.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceSceneHooks.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "orv/Memory.h"
#include "orv/Registry.h"

namespace RaceRender {

namespace {

// Instantiated once per hook class, which gives the registry a plain function pointer for each.
template <class T>
RenderLib::IRenderFunction* RaceHookCreate() {
  return ORV::GMemNew<T>(ORV::gmem, __FILE__, __LINE__, __func__);
}

// The key is the name hash behind T::Id(), so a hook is found by its name and not by its type.
template <class T>
void RaceHookEnter() {
  if (auto* registry = ORV::TRegistry<RenderLib::IRenderFunction>::GetInstance())
    registry->Register(T::Id(), &RaceHookCreate<T>);
}

RenderLib::CWorldScene* RaceReflectionSceneCreate() {
  return ORV::GMemNew<RenderLib::CDefaultWorldScene>(ORV::gmem, __FILE__, __LINE__, __func__);
}

}  // namespace

void RegisterRaceRenderClasses() {
  // Until the planar-reflection scene kind is built, the race's reflection
  // scene draws as a plain scene into the reflection target (the same
  // sections, no mirrored camera); a registered kind is kept.
  if (auto* scenes = ORV::TRegistry<RenderLib::CWorldScene>::GetInstance())
    if (!scenes->GetCreateFunc(RenderLib::ReflectionSceneClassId()))
      scenes->Register(RenderLib::ReflectionSceneClassId(), &RaceReflectionSceneCreate);
  if (auto* worlds = ORV::TRegistry<ORV::CWorld>::GetInstance()) {
    worlds->Register(ClassId::CGameWorld, &ORV::CGameWorld::Create);
    worlds->Register(ClassId::CMenuWorld, &ORV::CMenuWorld::Create);
    worlds->Register(ClassId::CRaceGridWorld, &ORV::CRaceGridWorld::Create);
  }
  RaceHookEnter<Class_PreStaticRender>();
  RaceHookEnter<Class_PostStaticRender>();
  RaceHookEnter<Class_PreWholeRender>();
  RaceHookEnter<Class_PostWholeRender>();
}

// IsReleased is asked before GetInstance, so a registry that is already gone is left alone. Only
// the three worlds are taken out; the hooks and the reflection scene are not unregistered here.
void ReleaseRaceRenderClasses() {
  if (!ORV::TRegistry<ORV::CWorld>::IsReleased())
    if (auto* worlds = ORV::TRegistry<ORV::CWorld>::GetInstance())
      for (uint32_t id : {ClassId::CGameWorld, ClassId::CMenuWorld, ClassId::CRaceGridWorld}) worlds->Unregister(id);
}

}  // namespace RaceRender
