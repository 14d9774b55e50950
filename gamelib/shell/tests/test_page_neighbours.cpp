// The instances the box and race pages reach their neighbours through:
// registered by the shell's race scene, answering "nothing there" without
// a flow, race, camera or background, the grid scene's listeners taken back
// before it unregisters, and instances someone else registered left alone.
#include <gtest/gtest.h>

#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/shell/adapters/CKD_PageNeighbours.h"
#include "gamelib/shell/adapters/CKD_RaceSceneAdapter.h"
#include "libs/genericlib/IObject.h"

namespace {

class OtherBoxFlow : public IKD_BoxFlow {
 public:
  const char* GetCurrentMovieName() override { return "other"; }
  bool PostEvent(const char*, int) override { return true; }
};

TEST(PageNeighboursTest, RegisteredWhileTheSceneIsBoundAndGoneAfter) {
  CKD_RaceSceneAdapter* scene = CKD_RaceSceneAdapter::Instance();
  scene->BindEngine(nullptr);
  EXPECT_EQ(IKD_BoxFlow::Instance(), &CKD_PageNeighbours::GetBoxFlow());
  EXPECT_EQ(IKD_PodiumFlow::Instance(), &CKD_PageNeighbours::GetPodiumFlow());
  EXPECT_EQ(IKD_PodiumScene::Instance(), &CKD_PageNeighbours::GetPodiumScene());
  EXPECT_EQ(IKD_RaceGridScene::Instance(), &CKD_PageNeighbours::GetRaceGridScene());
  EXPECT_EQ(IKD_BackgroundVideo::Instance(), &CKD_PageNeighbours::GetBackgroundVideo());
  EXPECT_EQ(IKD_RaceGridScene::Instance()->GetNotifier(), &CKD_RaceGridManager::GetInstance());

  // A page listening to the grid scene is let go before it unregisters.
  IObject page;
  ASSERT_TRUE(IKD_RaceGridScene::Instance()->GetNotifier()->AddListener(&page));
  scene->ReleaseResources();
  EXPECT_FALSE(CKD_RaceGridManager::GetInstance().HasListener(&page));
  EXPECT_EQ(IKD_BoxFlow::Instance(), nullptr);
  EXPECT_EQ(IKD_PodiumFlow::Instance(), nullptr);
  EXPECT_EQ(IKD_PodiumScene::Instance(), nullptr);
  EXPECT_EQ(IKD_RaceGridScene::Instance(), nullptr);
  EXPECT_EQ(IKD_BackgroundVideo::Instance(), nullptr);

  // An instance another owner registered stays.
  OtherBoxFlow other;
  IKD_BoxFlow::SetInstance(&other);
  CKD_PageNeighbours::Uninstall();
  EXPECT_EQ(IKD_BoxFlow::Instance(), &other);
  IKD_BoxFlow::SetInstance(nullptr);
}

TEST(PageNeighboursTest, WithoutFlowRaceCameraOrBackgroundNothingIsThere) {
  CKD_PageNeighbours::BoxFlow& flow = CKD_PageNeighbours::GetBoxFlow();
  EXPECT_EQ(flow.GetCurrentMovieName(), nullptr);
  EXPECT_FALSE(flow.PostEvent("BTN_go", 1));
  EXPECT_EQ(flow.GetRaceVehicleCount(), 0);
  EXPECT_EQ(flow.GetRaceWeather(), 0);
  EXPECT_LT(flow.GetRemainingSessionTime(), 0.0f);
  EXPECT_FALSE(CKD_PageNeighbours::GetBackgroundVideo().IsPlaying());

  CKD_PageNeighbours::PodiumScene& podium = CKD_PageNeighbours::GetPodiumScene();
  podium.SetCameras(nullptr);
  EXPECT_EQ(podium.CountCameraNodes("StartRace"), 0);
  EXPECT_EQ(podium.CountCameraNodes(nullptr), 0);
  EXPECT_FALSE(podium.HasActiveCameraNode());
  podium.TeleportCameraTo("StartRace01");  // no camera: nothing moves
  podium.WalkCameraTo("End");
  // Stopping marks the scene for a rebuild, playing clears the mark.
  podium.StopPodiumAnimators();
  EXPECT_TRUE(podium.IsRebuildRequested());
  podium.PlayPodiumAnimators();
  EXPECT_FALSE(podium.IsRebuildRequested());
  podium.RequestRebuild();
  EXPECT_TRUE(podium.IsRebuildRequested());
  podium.ClearRebuild();
  EXPECT_FALSE(podium.IsRebuildRequested());
  for (int i = 0; i < 50; ++i) {
    const float r = podium.Random();
    EXPECT_GE(r, 0.0f);
    EXPECT_LT(r, 1.0f);
  }
}

}  // namespace
