// The module's load-time registrations: what exists once they are taken
// (creators, name hashes, the module-wide objects), that they are shared by
// their holders, and that the last holder's release leaves nothing of the
// module reachable.
#include <gtest/gtest.h>

#include <cstdint>

#include "engine/scene/Object3d.h"
#include "engine/scene/World.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/race/CKD_GameCameraFactory.h"
#include "gamelib/renderlib/CWRSPlugInInterface.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/IRenderFunction.h"
#include "gamelib/scene/CKD_SceneAnimatedObject.h"
#include "gamelib/shell/input/GameActions.h"
#include "gamelib/shell/app/ModuleRegistrations.h"
#include "libs/camera/CameraClassIds.h"
#include "libs/genericlib/ModulePools.h"
#include "orv/Hash.h"
#include "orv/Registry.h"

namespace {

template <class Base>
bool Registered(uint32_t id) {
  if (ORV::TRegistry<Base>::IsReleased()) return false;
  ORV::TRegistry<Base>* registry = ORV::TRegistry<Base>::GetInstance();
  return registry && registry->GetCreateFunc(id) != nullptr;
}

struct SCreator {
  const char* name;
  bool (*registered)(uint32_t);
  uint32_t id;
};

const SCreator kCreators[] = {
    {"wheel occlusion", &Registered<ORV::CObject3d>, 0x1C3FC58Au},
    {"3-D world", &Registered<ORV::CWorld>, 0x81468C7Eu},
    {"race world", &Registered<ORV::CWorld>, 0xF388812Bu},
    {"grid world", &Registered<ORV::CWorld>, 0x4E3B1CE5u},
    {"menu world", &Registered<ORV::CWorld>, 0x92D81390u},
    {"2-D movie world", &Registered<ORV::CWorld>, 0x76A2EEE7u},
    {"water drops", &Registered<RenderLib::CWorldRenderSection>, 0xA031572Bu},
    {"depth of field", &Registered<RenderLib::CWorldRenderSection>, 0xAA218E0Au},
    {"bloom", &Registered<RenderLib::CWorldRenderSection>, 0x6B3CA15Cu},
    {"fog", &Registered<RenderLib::CWorldRenderSection>, 0xD243ED08u},
    {"motion blur", &Registered<RenderLib::CWorldRenderSection>, 0xA9F8BBCCu},
    {"flare", &Registered<RenderLib::CWorldRenderSection>, 0x6F94FDF5u},
    {"heat distortion", &Registered<RenderLib::CWorldRenderSection>, 0x98E0F7F7u},
    {"presort", &Registered<RenderLib::CWRSPlugInInterface>, 0xD6AC0F59u},
    {"sort", &Registered<RenderLib::CWRSPlugInInterface>, 0x2633C9F0u},
};

const char* const kNamedCreators[][2] = {
    {"function", "LastBeforeAfterFX"}, {"function", "PreStaticRender"}, {"function", "PostStaticRender"},
    {"function", "PreWholeRender"},    {"function", "PostWholeRender"}, {"scene", "Default"},
    {"scene", "EnvMap"},               {"scene", "Reflection"},
};

bool NamedRegistered(const char* kind, const char* name) {
  const uint32_t id = ORV::Hash32(name);
  return std::string(kind) == "scene" ? Registered<RenderLib::CWorldScene>(id)
                                      : Registered<RenderLib::IRenderFunction>(id);
}

TEST(ModuleRegistrations, EveryCreatorExistsWhileHeldAndTheModulesGoAfterTheLastRelease) {
  ASSERT_EQ(Shell::ModuleRegistrationHolders(), 0);
  Shell::AcquireModuleRegistrations();
  Shell::AcquireModuleRegistrations();  // the behaviour and the application
  for (const SCreator& c : kCreators) EXPECT_TRUE(c.registered(c.id)) << c.name;
  for (const auto& named : kNamedCreators) EXPECT_TRUE(NamedRegistered(named[0], named[1])) << named[1];
  EXPECT_NE(dynamic_cast<CKD_GameCameraFactory*>(&cameralib::CKD_CameraFactory::Get()), nullptr);

  Shell::ReleaseModuleRegistrations();
  EXPECT_TRUE(Registered<ORV::CWorld>(0x92D81390u)) << "one holder left";
  Shell::ReleaseModuleRegistrations();
  Shell::ReleaseModuleRegistrations();  // one too many is harmless
  EXPECT_EQ(Shell::ModuleRegistrationHolders(), 0);
  for (uint32_t world : {0x81468C7Eu, 0xF388812Bu, 0x4E3B1CE5u, 0x92D81390u, 0x76A2EEE7u})
    EXPECT_FALSE(Registered<ORV::CWorld>(world)) << std::hex << world;
  EXPECT_FALSE(Registered<ORV::CObject3d>(0x1C3FC58Au));
  EXPECT_EQ(dynamic_cast<CKD_GameCameraFactory*>(&cameralib::CKD_CameraFactory::Get()), nullptr);
}

// The names other parts compare against: the camera types in the camera
// library's order, the pit-box camera, the race's 21 input actions.
TEST(ModuleRegistrations, NameHashesAreThereOnceTaken) {
  Shell::AcquireModuleRegistrations();
  ASSERT_EQ(Shell::CameraTypeCount(), 18);
  const char* const* names = cameralib::GetRegisteredTypeNames();
  for (int i = 0; i < Shell::CameraTypeCount(); ++i) {
    ASSERT_NE(names[i], nullptr);
    EXPECT_EQ(Shell::GetCameraTypeId(i), ORV::Hash32(names[i])) << names[i];
  }
  EXPECT_EQ(names[Shell::CameraTypeCount()], nullptr);
  EXPECT_EQ(Shell::GetCameraTypeId(0), cameralib::ClassIds::CameraMng());
  EXPECT_EQ(Shell::GetCameraTypeId(18), 0u);
  EXPECT_EQ(Shell::GetBoxCameraId(), ORV::Hash32("BoxCamera"));
  EXPECT_EQ(Shell::kGameActionCount, 21);
  EXPECT_EQ(Shell::GetGameActionHash(15), ORV::Hash64("GOTO_PAUSE"));
  EXPECT_EQ(Shell::GetGameActionHash(21), 0u);
  Shell::ReleaseModuleRegistrations();
}

// The module-wide objects come with the registrations: the list pools that
// bound the state graph and the listeners, online play's track names empty
// until this start-up's boot maps its database's tracks, and the race
// scene's seed drawn from the clock. The last release forgets the names, so
// a later start-up in the process never looks a track up in another
// database's list.
TEST(ModuleRegistrations, TheModuleWideObjectsComeWithThem) {
  ASSERT_EQ(Shell::ModuleRegistrationHolders(), 0);
  ONLINE::SetOnlineTrackNames({"Harbour", "Quarry"});
  CKD_SceneAnimatedObject::SharedSeed() = 99;
  Shell::AcquireModuleRegistrations();

  EXPECT_TRUE(GenericLib::AreModulePoolsMade());
  const struct {
    const char* name;
    uint32_t lists, nodes;
    uint32_t expectedLists, expectedNodes;
  } pools[] = {
      {"transitions", GenericLib::GetTransitionPool()->m_uListCapacity,
       GenericLib::GetTransitionPool()->m_uNodeCapacity, 810, 2430},
      {"states", GenericLib::GetStateListPool()->m_uListCapacity, GenericLib::GetStateListPool()->m_uNodeCapacity,
       150, 810},
      {"listeners", GenericLib::GetListenerPool()->m_uListCapacity, GenericLib::GetListenerPool()->m_uNodeCapacity,
       60, 120},
  };
  for (const auto& p : pools) {
    EXPECT_EQ(p.lists, p.expectedLists) << p.name;
    EXPECT_EQ(p.nodes, p.expectedNodes) << p.name;
  }
  EXPECT_EQ(ONLINE::GetTrackCount(), 0);
  EXPECT_EQ(ONLINE::GetTrackIndex("Harbour"), -1);
  EXPECT_NE(CKD_SceneAnimatedObject::SharedSeed(), 99);

  ONLINE::MapTrackName("Cortavento", 0);  // the boot's online registration
  Shell::ReleaseModuleRegistrations();
  EXPECT_EQ(ONLINE::GetTrackCount(), 0);
}

}  // namespace
