/*
 * Maps class ids to creator functions, so that sections, scenes, plug-ins, sorters and worlds can
 * be made from an id alone. Module entries are written on each call, while world entries pass
 * through a shared bit mask that lets each in once. Release undoes both kinds: it removes single
 * entries from the engine's registries, drops the library's own registries whole and clears the
 * mask, after which both registration calls are needed again.
 */
#include "gamelib/renderlib/RenderLibRegistration.h"

#include <atomic>

#include "engine/render/RenderDevice.h"
#include "engine/scene/World.h"
#include "gamelib/renderlib/AfterEffectRenderSection.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/CWRSPlugInPresort.h"
#include "gamelib/renderlib/CWRSPlugInSort.h"
#include "gamelib/renderlib/CSorter.h"
#include "gamelib/renderlib/CWheelOcclusion.h"
#include "gamelib/renderlib/HeatDistortionRenderSection.h"
#include "gamelib/renderlib/CEnvMapScene.h"
#include "gamelib/renderlib/CReflectionScene.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/IRenderFunction.h"
#include "gamelib/renderlib/RenderLibClassIds.h"
#include "gamelib/renderlib/RenderSectionKinds.h"
#include "orv/Hash.h"
#include "orv/Memory.h"
#include "orv/Registry.h"

namespace RenderLib {

namespace {

// One bit per world start-up entry. It is atomic so that when two worlds start together, just one
// of them wins each bit.
std::atomic<uint32_t> g_worldRegistered{0};

// The creator stored in a registry: its signature depends on Base alone, so different T share one
// function type. The new object comes from ORV::gmem, which decides how it must be freed.
template <class Base, class T>
Base* RegCreate() {
  return ORV::GMemNew<T>(ORV::gmem, __FILE__, __LINE__, __func__);
}

// Without a registry instance the entry is dropped silently; the caller gets no result to test.
template <class Base, class T>
void RegEnter(uint32_t id) {
  if (ORV::TRegistry<Base>* registry = ORV::TRegistry<Base>::GetInstance()) registry->Register(id, &RegCreate<Base, T>);
}

// Enters one world start-up entry unless its bit is set already.
template <class Base, class T>
void RegOnce(unsigned bit, uint32_t id) {
  const uint32_t mask = 1u << bit;
  // fetch_or sets the bit and returns the old mask in one step. For bit 9 the mask is 0x200: the
  // first caller sees it clear and registers, a later one sees it set and leaves.
  if (g_worldRegistered.fetch_or(mask) & mask) return;
  RegEnter<Base, T>(id);
}

// Frees one of the library's own registries and leaves it to be made
// again on its next use, so that a later start in the same process
// registers anew.
template <class Base>
struct RegistryReset : ORV::TRegistry<Base> {
  static void Reset() {
    ORV::TRegistry<Base>::ReleaseInstance();
    ORV::TSingleton<ORV::TRegistry<Base>>::m_poSingleton = nullptr;
  }
};

}  // namespace

uint32_t DefaultSceneClassId() {
  static const uint32_t id = ORV::Hash32("Default");
  return id;
}
uint32_t EnvMapSceneClassId() {
  static const uint32_t id = ORV::Hash32("EnvMap");
  return id;
}
uint32_t ReflectionSceneClassId() {
  static const uint32_t id = ORV::Hash32("Reflection");
  return id;
}
// The hashed text lacks the Class_ prefix of the C++ type. Registration and GetClassId both use
// this function, so the two ids cannot drift apart.
uint32_t LastBeforeAfterFXClassId() {
  static const uint32_t id = ORV::Hash32("LastBeforeAfterFX");
  return id;
}

unsigned Class_LastBeforeAfterFX::GetClassId() const { return LastBeforeAfterFXClassId(); }

// Camera and both floats are ignored. A null device skips the resolve, and the result is 1 either
// way.
int32_t Class_LastBeforeAfterFX::Execute(ORV::CRenderDevice* device, ORV::CCamera*, float, float) {
  if (device) device->Resolve(kResolveMask);
  return 1;
}

void RegisterModuleClasses() {
  if (ORV::TRegistry<ORV::CObject3d>* objects = ORV::TRegistry<ORV::CObject3d>::GetInstance())
    objects->Register(ClassId::CWheelOcclusion, &CWheelOcclusion::Create);
  // The results are dropped here: these calls just compute the static ids early, and the scene
  // entries below reuse them.
  DefaultSceneClassId();
  EnvMapSceneClassId();
  ReflectionSceneClassId();
  if (ORV::TRegistry<ORV::CWorld>* worlds = ORV::TRegistry<ORV::CWorld>::GetInstance())
    worlds->Register(ClassId::Base3dWorld, &Base3dWorld::Create);
  RegEnter<CWorldRenderSection, WaterDropRenderSection>(ClassId::WaterDropRenderSection);
  RegEnter<CWorldRenderSection, DofRenderSection>(ClassId::DofRenderSection);
  RegEnter<CWorldRenderSection, BloomRenderSection>(ClassId::BloomRenderSection);
  RegEnter<CWorldRenderSection, FogRenderSection>(ClassId::FogRenderSection);
  RegEnter<CWorldRenderSection, MotionBlurRenderSection>(ClassId::MotionBlurRenderSection);
  RegEnter<CWorldRenderSection, FlareRenderSection>(ClassId::FlareRenderSection);
  RegEnter<CWorldRenderSection, HeatDistortionRenderSection>(ClassId::HeatDistortionRenderSection);
  RegEnter<IRenderFunction, Class_LastBeforeAfterFX>(LastBeforeAfterFXClassId());
  RegEnter<CWorldScene, CDefaultWorldScene>(DefaultSceneClassId());
  RegEnter<CWorldScene, CEnvMapScene>(EnvMapSceneClassId());
  RegEnter<CWorldScene, CReflectionScene>(ReflectionSceneClassId());
  RegEnter<CWRSPlugInInterface, CWRSPlugInPresort>(ClassId::CWRSPlugInPresort);
  RegEnter<CWRSPlugInInterface, CWRSPlugInSort>(ClassId::CWRSPlugInSort);
}

// Each entry needs a bit of its own below 32; a reused bit would make the second entry be skipped.
// After a full pass the mask is 0xFFF.
void RegisterWorldClasses() {
  RegOnce<CWorldRenderSection, DefaultRenderSection>(0, ClassId::DefaultRenderSection);
  RegOnce<CWorldRenderSection, NoFlagRenderSection>(1, ClassId::NoFlagRenderSection);
  RegOnce<CWorldRenderSection, ShadowRenderSection>(2, ClassId::ShadowRenderSection);
  RegOnce<CWorldRenderSection, ParticleRenderSection>(3, ClassId::ParticleRenderSection);
  RegOnce<CWorldRenderSection, GlowsRenderSection>(4, ClassId::GlowsRenderSection);
  RegOnce<CWorldRenderSection, PVSRenderSection>(5, ClassId::PVSRenderSection);
  RegOnce<CWorldRenderSection, EnvmapPVSRenderSection>(6, ClassId::EnvmapPVSRenderSection);
  RegOnce<CWorldRenderSection, SkyboxRenderSection>(7, ClassId::SkyboxRenderSection);
  RegOnce<CWorldRenderSection, BlitTextureToViewportRenderSection>(8, ClassId::BlitTextureToViewportRenderSection);
  RegOnce<CSorter, CSortMeshesByMaterial>(9, ClassId::CSortMeshesByMaterial);
  RegOnce<CSorter, CSortMeshesByInvDist>(10, ClassId::CSortMeshesByInvDist);
  RegOnce<CSorter, CSortOverlappingMeshesByInvDist>(11, ClassId::CSortOverlappingMeshesByInvDist);
}

// The world and object registries belong to the engine and may hold entries of others, so only
// this module's ids are taken out, and only while the registry still exists.
void ReleaseModuleClasses() {
  if (!ORV::TRegistry<ORV::CWorld>::IsReleased())
    if (ORV::TRegistry<ORV::CWorld>* worlds = ORV::TRegistry<ORV::CWorld>::GetInstance())
      worlds->Unregister(ClassId::Base3dWorld);
  if (!ORV::TRegistry<ORV::CObject3d>::IsReleased())
    if (ORV::TRegistry<ORV::CObject3d>* objects = ORV::TRegistry<ORV::CObject3d>::GetInstance())
      objects->Unregister(ClassId::CWheelOcclusion);
  RegistryReset<CWorldRenderSection>::Reset();
  RegistryReset<CWorldScene>::Reset();
  RegistryReset<IRenderFunction>::Reset();
  RegistryReset<CWRSPlugInInterface>::Reset();
  RegistryReset<CSorter>::Reset();
  // Must go with the registries: with old bits left set, RegOnce would skip all twelve entries and
  // the new section and sorter registries would lack them.
  g_worldRegistered = 0;
}

uint32_t GetWorldRegistrationMask() { return g_worldRegistered.load(); }

}  // namespace RenderLib
