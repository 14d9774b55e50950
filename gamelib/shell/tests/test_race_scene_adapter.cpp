// The shell's race scene: the flow's preloading reaches the race resource
// helper and the application's shutdown empties it again; the flow's box
// and grid operations reach the real scene managers.
#include <gtest/gtest.h>

#include "engine/scene/GenericWorld.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/shell/adapters/CKD_RaceSceneAdapter.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "orv/Registry.h"

namespace {

TEST(RaceSceneAdapterTest, PreloadReachesTheHelperAndShutdownEmptiesIt) {
  CKD_RaceSceneAdapter* scene = CKD_RaceSceneAdapter::Instance();
  EXPECT_EQ(scene, Shell::DefaultNeighbours().raceScene);
  scene->BindEngine(nullptr);
  EXPECT_FALSE(scene->AreResourcesReady());
  // Without art or a database every file is missing and no rider exists:
  // the preload still completes.
  scene->PreloadResources();
  EXPECT_TRUE(scene->AreResourcesReady());
  EXPECT_EQ(0u, CRaceResourceHelper::GetInstance().GetGraphicsCount());
  scene->BuildGhostModels();  // no race: no ghost
  EXPECT_EQ(nullptr, CRaceResourceHelper::GetInstance().GetGhostGraphics());
  scene->ScheduleRaceReleases();  // no engine: at once
  scene->ReleaseResources();
  EXPECT_FALSE(scene->AreResourcesReady());
}

}  // namespace

namespace {

ORV::CWorld* AdapterPlainMenuWorld() { return ORV::CGenericWorld::Create(); }

// The flow's box and grid operations reach the real managers: without a
// menu world nothing loads (as in the headless Launcher), with one the
// scenes switch as the states ask.
TEST(RaceSceneAdapterTest, TheFlowDrivesTheBoxAndGridManagers) {
  ORV::RegisterSceneClasses();
  CKD_RaceSceneAdapter* scene = CKD_RaceSceneAdapter::Instance();
  scene->BindEngine(nullptr);
  scene->CreateSceneManagers();
  for (bool world : {false, true}) {
    SCOPED_TRACE(world);
    if (world)
      ORV::TRegistry<ORV::CWorld>::GetInstance()->Register(CKD_BoxManager::kMenuWorldClassId, &AdapterPlainMenuWorld);
    scene->CreateBoxWorld();
    EXPECT_TRUE(scene->IsBoxManagerReady());
    scene->LoadPaddockShow();
    EXPECT_EQ(world ? 1 : 0, scene->GetBoxState());
    EXPECT_EQ(world, scene->IsBoxSceneLoaded());
    scene->UnloadBox();  // the paddock show is not the box: it stays
    EXPECT_EQ(world ? 1 : 0, scene->GetBoxState());
    scene->LoadBoxScene();
    EXPECT_EQ(world ? 2 : 0, scene->GetBoxState());
    const int32_t riders[3] = {-1, -1, -1};
    scene->LoadPodium(riders, "Championship", nullptr);
    EXPECT_EQ(world ? 3 : 0, scene->GetBoxState());
    scene->RefreshScene();
    scene->AttachSelectedBikeGraphics();
    scene->UnloadPodium();
    EXPECT_FALSE(scene->IsBoxSceneLoaded());
    EXPECT_FALSE(scene->BeginCameraWalk("MainMenu"));  // no box cameras
    // The grid without a loaded scene: the flow's grid state is quiet.
    scene->PrepareGrid();
    scene->FrameUpdate(0.1f);
    scene->ReleaseGrid();
    EXPECT_FALSE(CKD_RaceGridManager::GetInstance().IsRunning());
    scene->ReleaseResources();
    EXPECT_FALSE(scene->IsBoxManagerReady());
  }
  ORV::TRegistry<ORV::CWorld>::GetInstance()->Unregister(CKD_BoxManager::kMenuWorldClassId);
}

}  // namespace
