// The sample art of the front end's scenes as the build makes it (the
// game folder's archives): every place the box manager looks up is in its
// scene file with the box camera's rig; through the box manager the pit
// box and the paddock show stand the rider and the crew on their marks,
// and the podium the three riders on their steps, moved by their place
// animations, with the two girls and the team manager.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/Animator.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/World.h"
#include "engine/scene/WorldManager.h"
#include "engine/scene/tests/WorldTestSupport.h"
#include "gamelib/scene/CKD_BoxManager.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/SceneLookups.h"
#include "gamelib/scene/tests/BoxTestSupport.h"
#include "gamelib/vehicles/RiderCharacter.h"
#include "orv/FileSystemPC.h"
#include "orv/Hash.h"
#include "orv/Registry.h"

namespace {

class SceneArtTest : public ORV::WorldDeviceTest {
 protected:
  void SetUp() override {
    ORV::WorldDeviceTest::SetUp();
    ORV::RegisterMaterialArchiveTypes();
    ORV::RegisterTextureArchiveTypes();
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    ASSERT_TRUE(std::filesystem::exists(dir / "Podium" / "Podium.bin")) << dir;
    old_ = std::filesystem::current_path();
    std::filesystem::current_path(dir);
    files_.Initialize();
    helper_.GetArchiveLoader().SetDevice(device_);
  }
  void TearDown() override {
    helper_.ProcessReleases();
    files_.Destroy();
    ORV::SetCurrentFileSystem(nullptr);
    if (!old_.empty()) std::filesystem::current_path(old_);
    ORV::WorldDeviceTest::TearDown();
  }
  ORV::CWorld* Load(const char* path, int32_t& handle) {
    ORV::CWorld* world = ORV::CGenericWorld::Create();
    handle = helper_.LoadModelFile(path, world);
    return world;
  }

  std::filesystem::path old_;
  ORV::CPCFileSystem files_;
  CRaceResourceHelper helper_;
};

TEST_F(SceneArtTest, SceneFilesHoldThePlacesAndTheCameraRig) {
  const struct {
    const char* file;
    const char* camera;  // the camera's animation
    std::vector<const char*> places;
  } cases[] = {
      {"Podium\\Podium.bin",
       "PodiumCamAnim@Podium",
       {"pilot1@Podium", "pilot2@Podium", "pilot3@Podium", "umbrella_left@Podium", "umbrella_right@Podium",
        "team_manager@Podium", "track_name@Podium", "SunLight@Podium", "CrowdPodium@Podium", "PodiumWinner@Podium",
        "WinnerCrowd@Podium"}},
      {"Box\\Box.bin",
       "BoxCamAnim@Box",
       {"null_bike@box", "null_rider_back@box", "null_mechbike@box", "null_gomm@box", "null_telemetry@box",
        "null_engineer@box", "Box@Box", "SunLight@Box", "OverviewBike@Box", "BikeRider@Box", "BikeSetup@Box",
        "SetupMonitor@Box", "MonitorOverview@Box"}},
  };
  for (const auto& c : cases) {
    int32_t handle = 0;
    ORV::CWorld* world = Load(c.file, handle);
    ASSERT_NE(0, handle) << c.file;
    for (const char* place : c.places) EXPECT_NE(nullptr, SceneLook::FindObject(world, place)) << c.file << ": " << place;
    // The camera's animation plays on an animator whose targets carry the
    // links.
    ORV::CAnimation* animation = SceneLook::FindAnimationById(world, ORV::Hash64(c.camera));
    ASSERT_NE(nullptr, animation) << c.camera;
    bool played = false;
    const ORV::CWorldAnimatorList& animators = world->GetAnimatorManager();
    for (unsigned i = 0; i < animators.GetSize(); ++i)
      if (auto* a = dynamic_cast<ORV::CAnimator*>(animators.GetAt(i))) played |= a->GetAnimIndex(animation) >= 0;
    EXPECT_TRUE(played) << c.camera;
    world->Release();
    helper_.ReleaseWorld(handle);
  }
}

// The box manager over the real files, with the rider book's three riders
// (suits 7, 12 and 3).
class SceneArtBoxTest : public SceneArtTest {
 protected:
  void SetUp() override {
    SceneArtTest::SetUp();
    ORV::RegisterSceneClasses();
    ORV::TRegistry<ORV::CWorld>::GetInstance()->Register(CKD_BoxManager::kMenuWorldClassId,
                                                         &boxtest::CreatePlainMenuWorld);
    box_ = std::make_unique<CKD_BoxManager>();
    box_->SetResources(&helper_);
    box_->SetDatabase(&book_);
    box_->SetCameras(&cameras_);
    box_->SetWorldOps(&ops_);
    box_->SetSeed(99);
    box_->Init();
  }
  void TearDown() override {
    if (box_) box_->Shutdown();
    box_.reset();
    ORV::TRegistry<ORV::CWorld>::GetInstance()->Unregister(CKD_BoxManager::kMenuWorldClassId);
    SceneArtTest::TearDown();
  }
  // Whether the object stands where the place is.
  bool StandsOn(const ORV::CObject3d* object, const char* place) {
    const ORV::CObject3d* spot = SceneLook::FindObject(box_->GetWorld(), place);
    return object && spot &&
           (object->GetWorldMatrix().GetTranslation() - spot->GetWorldMatrix().GetTranslation()).Length() < 1e-3f;
  }

  boxtest::RiderBook book_;
  boxtest::RecordingCameras cameras_;
  boxtest::RecordingWorldOps ops_;
  std::unique_ptr<CKD_BoxManager> box_;
};

// The pit box: the bare-headed rider on his mark, the crew of four; the
// paddock show: the helmeted rider on his mark, the platform turning the
// display stand with it.
TEST_F(SceneArtBoxTest, BoxAndPaddockFillTheirPlaces) {
  box_->LoadBox();
  box_->SetFrameTime(0.0f);
  box_->Update();
  const RiderCharacter* rider = box_->GetRiderCharacter();
  ASSERT_EQ(4u, rider->GetNodeCount());
  EXPECT_TRUE(StandsOn(rider->FindNode("rider_07"), "null_rider_back@box"));
  EXPECT_FALSE(rider->FindNode("rider_07")->IsHidden());
  EXPECT_TRUE(rider->FindNode("Helmet_07")->IsHidden());
  EXPECT_EQ(4u, box_->GetCrewBodies().size());
  for (int i = 2; i < 6; ++i) EXPECT_NE(nullptr, box_->GetBoxAnimator(i)) << i;

  box_->LoadPaddockShow();
  box_->SetFrameTime(1.0f);
  box_->Update();
  ASSERT_EQ(4u, rider->GetNodeCount());
  EXPECT_TRUE(StandsOn(rider->FindNode("rider_07"), "null_rider_front@paddock_show"));
  EXPECT_FALSE(rider->FindNode("Helmet_07")->IsHidden());
  const ORV::CObject3d* stand = SceneLook::FindObject(box_->GetWorld(), "chassis@Paddock_Show");
  ASSERT_NE(nullptr, stand);
  EXPECT_EQ(SceneLook::FindObject(box_->GetWorld(), CKD_BoxManager::kPlatformName), stand->GetParent());
  box_->UnloadPaddockShow();
  box_->Update();
}

TEST_F(SceneArtBoxTest, PodiumStandsTheRidersOnTheirStepsAndMovesThem) {
  CDB_Pilot* const riders[3] = {&book_.riders[0], &book_.riders[1], &book_.riders[2]};
  box_->LoadPodium(riders, &book_.tracks[0]);
  box_->SetFrameTime(0.0f);
  box_->Update();
  const CKD_BoxManager::Podium& podium = box_->GetPodium();
  // Both hands of each rider: every place animation moves one of them.
  auto hands = [&](int i) {
    std::vector<ORV::CObject3d*> out;
    for (const char* side : {"p_r_glove@rider_", "p_l_glove@rider_"}) {
      const std::string name = CKD_BoxManager::MakeSuitPaintworkName(&book_.riders[i], side);
      out.push_back(SceneLook::FindObject(box_->GetWorld(), name.c_str()));
    }
    return out;
  };
  ORV::GVector3 before[3][2];
  for (int i = 0; i < 3; ++i) {
    const GCharacter3D::Character3D& rider = podium.GetRider(i);
    ORV::CObject3d* body = rider.GetNodeById(1);
    ASSERT_NE(nullptr, body) << i;
    ASSERT_NE(nullptr, rider.GetAnimator()) << i;
    EXPECT_EQ(1u, rider.GetAnimator()->GetAnimationsNumber()) << i;
    const std::string spot = "pilot" + std::to_string(i + 1) + "@Podium";
    EXPECT_TRUE(StandsOn(body, spot.c_str())) << spot;
    EXPECT_FALSE(body->IsHidden()) << i;
    const std::vector<ORV::CObject3d*> both = hands(i);
    for (int h = 0; h < 2; ++h) {
      ASSERT_NE(nullptr, both[h]) << i;
      EXPECT_FALSE(both[h]->IsHidden()) << i;
      before[i][h] = both[h]->GetWorldMatrix().GetTranslation();
    }
  }
  for (int frame = 0; frame < 3; ++frame) {
    box_->SetFrameTime(0.125f);
    box_->Update();
  }
  for (int i = 0; i < 3; ++i) {
    const std::vector<ORV::CObject3d*> both = hands(i);
    float moved = 0.0f;
    for (int h = 0; h < 2; ++h) {
      const float d = (both[h]->GetWorldMatrix().GetTranslation() - before[i][h]).Length();
      moved = d > moved ? d : moved;
    }
    EXPECT_GT(moved, 0.02f) << "rider " << i << " stands still";
  }
  for (int i = 0; i < 2; ++i) EXPECT_NE(nullptr, podium.GetGirl(i).GetNodeById(0)) << "girl " << i;
  EXPECT_NE(nullptr, podium.GetTeamManager().GetNodeById(0));
  box_->UnloadPodium();
  box_->Update();
}

}  // namespace
