// The shell's race scene: the flow's preloading reaches the race resource
// helper and the application's shutdown empties it again.
#include <gtest/gtest.h>

#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/shell/CKD_RaceSceneAdapter.h"
#include "gamelib/shell/ShellNeighbours.h"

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
