// The box manager: selection and its pending rebuilds, visibility applied
// only at the update, scene switches whose releases wait for the next
// update and balance, the pit box's numbered files and crew, the scene
// rider in the box and the paddock, the podium's places, and Release.
#include <gtest/gtest.h>

#include <functional>
#include <set>

#include "gamelib/scene/SceneLookups.h"
#include "gamelib/scene/tests/BoxTestSupport.h"
#include "gamelib/vehicles/rider/RiderCharacter.h"

namespace boxtest {
namespace {

TEST(SceneNames, TwoDigitNumbers) {
  const struct {
    const char* name;
    int32_t number;
    bool underscore;
    const char* expected;
  } cases[] = {{"Suit", 7, false, "Suit07"}, {"Box", 7, true, "Box_07"}, {"Box", 12, true, "Box_12"},
               {"visiera", 0, false, "visiera00"}, {"Suit", -1, false, "Suit4294967295"}};
  for (const auto& c : cases)
    EXPECT_EQ(c.expected, SceneLook::AppendTwoDigitNumber(c.name, c.number, c.underscore)) << c.expected;
}

TEST_F(BoxTest, SelectionRebuildsOnlyInAScene) {
  box_->SetBike(&book_.riders[1]);  // before Init: nothing
  EXPECT_EQ(nullptr, box_->GetSelectedRider());
  box_->Init();
  EXPECT_EQ(&book_.riders[0], box_->GetSelectedRider());
  EXPECT_EQ(&book_.teams[0], box_->GetSelectedTeam());
  EXPECT_EQ(&book_.tracks[0], box_->GetSelectedTrack());
  // Without a scene the selection is kept, nothing is to rebuild.
  box_->SetBike(&book_.riders[1]);
  EXPECT_EQ(&book_.teams[1], box_->GetSelectedTeam());
  EXPECT_FALSE(box_->IsRiderChanged());
  box_->SetTrack(&book_.tracks[1]);
  EXPECT_EQ(&book_.tracks[0], box_->GetSelectedTrack());

  box_->LoadPaddockShow();
  Frame();
  const struct {
    const char* what;
    void (*act)(CKD_BoxManager&, RiderBook&);
    bool riderChanged, teamChanged;
    CDB_Pilot* (*rider)(RiderBook&);
  } cases[] = {
      {"another rider", [](CKD_BoxManager& b, RiderBook& k) { b.SetBike(&k.riders[0]); }, true, false,
       [](RiderBook& k) { return &k.riders[0]; }},
      {"the same rider again cancels", [](CKD_BoxManager& b, RiderBook& k) { b.SetBike(&k.riders[0]); }, false, false,
       [](RiderBook& k) { return &k.riders[0]; }},
      {"a null rider", [](CKD_BoxManager& b, RiderBook&) { b.SetBike(nullptr); }, false, false,
       [](RiderBook& k) { return &k.riders[0]; }},
      {"another team takes its first rider", [](CKD_BoxManager& b, RiderBook& k) { b.SelectTeam(&k.teams[1]); },
       false, true, [](RiderBook& k) { return &k.riders[1]; }},
      {"a team without riders keeps the rider", [](CKD_BoxManager& b, RiderBook& k) { b.SelectTeam(&k.teams[2]); },
       false, true, [](RiderBook& k) { return &k.riders[1]; }},
  };
  for (const auto& c : cases) {
    c.act(*box_, book_);
    EXPECT_EQ(c.riderChanged, box_->IsRiderChanged()) << c.what;
    EXPECT_EQ(c.teamChanged, box_->IsTeamChanged()) << c.what;
    EXPECT_EQ(c.rider(book_), box_->GetSelectedRider()) << c.what;
  }
  box_->SetTrack(&book_.tracks[1]);
  EXPECT_EQ(&book_.tracks[1], box_->GetSelectedTrack());
  Frame();
  EXPECT_FALSE(box_->IsRiderChanged() || box_->IsTeamChanged());
}

TEST_F(BoxTest, VisibilityReachesTheWorldOnlyAtTheUpdate) {
  box_->Init();
  box_->LoadPaddockShow();
  Frame();
  ASSERT_TRUE(box_->IsSceneEnabled());
  const int switches = ops_.switches;
  // Hidden and shown again before the update: the world is not touched.
  box_->AttachSelectedBikeGraphics();
  box_->RefreshScene();
  Frame();
  EXPECT_EQ(switches, ops_.switches);
  EXPECT_TRUE(cameras_.bound);
  box_->AttachSelectedBikeGraphics();
  EXPECT_TRUE(box_->IsSceneEnabled());
  EXPECT_FALSE(cameras_.bound);
  Frame();
  EXPECT_FALSE(box_->IsSceneEnabled());
  // A hidden scene's cameras and animators stand still.
  const float camera = cameras_.updated;
  Frame();
  EXPECT_FLOAT_EQ(camera, cameras_.updated);
}

TEST_F(BoxTest, SwitchesReleaseAtTheNextUpdateAndBalance) {
  box_->Init();
  const size_t baseline = helper_.GetLoadedFileCount();
  CDB_Pilot* podium[3] = {&book_.riders[2], &book_.riders[0], &book_.riders[1]};
  for (int round = 0; round < 3; ++round) {
    box_->LoadPaddockShow();
    EXPECT_EQ(CKD_BoxManager::MODE_PADDOCK, box_->GetMode());
    EXPECT_EQ(0, cameras_.scene);
    Frame();
    EXPECT_GT(helper_.GetLoadedFileCount(), baseline);
    box_->LoadBox();
    EXPECT_EQ(CKD_BoxManager::MODE_BOX, box_->GetMode());
    // The paddock's files wait for the synchronisation point.
    EXPECT_TRUE(box_->IsPaddockReleasePending());
    EXPECT_GT(box_->GetSceneFiles().size(), 1u);
    Frame();
    EXPECT_FALSE(box_->IsPaddockReleasePending());
    EXPECT_EQ(1u, box_->GetSceneFiles().size());
    box_->LoadPodium(podium, &book_.tracks[0]);
    EXPECT_EQ(CKD_BoxManager::MODE_PODIUM, box_->GetMode());
    EXPECT_TRUE(box_->IsBoxReleasePending());
    Frame();
    box_->UnloadPodium();
    box_->UnloadPodium();  // not current any more: nothing
    EXPECT_EQ(CKD_BoxManager::MODE_NONE, box_->GetMode());
    Frame();
    EXPECT_EQ(baseline, helper_.GetLoadedFileCount()) << "round " << round;
  }
  // A second load of the current scene does nothing.
  box_->LoadBox();
  const size_t loaded = loader_.log.size();
  box_->LoadBox();
  EXPECT_EQ(loaded, loader_.log.size());
}

// A scene asked for while the world's clear from the scene before waits
// for its synchronisation (a loading screen holds it back for many
// frames) is loaded at the first frame after it: built before, it would
// be cleared with the old one. Meanwhile it keeps the visibility asked for,
// and an unload of it cancels it.
TEST_F(BoxTest, ASceneLoadWaitsForTheClearOfTheSceneBefore) {
  CDB_Pilot* podium[3] = {&book_.riders[2], &book_.riders[0], &book_.riders[1]};
  const struct {
    const char* name;
    std::function<void()> load, unload;
    int32_t mode;
  } cases[] = {
      {"box", [&] { box_->LoadBox(); }, [&] { box_->UnloadBox(); }, CKD_BoxManager::MODE_BOX},
      {"podium", [&] { box_->LoadPodium(podium, &book_.tracks[0]); }, [&] { box_->UnloadPodium(); },
       CKD_BoxManager::MODE_PODIUM},
  };
  box_->Init();
  ops_.clearsWait = true;
  for (const auto& c : cases) {
    box_->LoadPaddockShow();
    ops_.pending = false;
    Frame();
    ASSERT_EQ(CKD_BoxManager::MODE_PADDOCK, box_->GetMode()) << c.name;
    const size_t scenes = ops_.scenes.size();
    c.load();
    EXPECT_EQ(CKD_BoxManager::MODE_NONE, box_->GetMode()) << c.name;
    EXPECT_EQ(c.mode, box_->GetHeldMode()) << c.name;
    box_->AttachSelectedBikeGraphics();
    Frame();
    Frame();
    EXPECT_EQ(scenes, ops_.scenes.size()) << c.name << ": built before the clear";
    ops_.pending = false;
    Frame();
    EXPECT_EQ(c.mode, box_->GetMode()) << c.name;
    EXPECT_EQ(CKD_BoxManager::MODE_NONE, box_->GetHeldMode()) << c.name;
    EXPECT_FALSE(box_->IsShown()) << c.name << ": hidden while it waited";
    // Held again, then unloaded before the clear: nothing is loaded.
    box_->LoadPaddockShow();
    ops_.pending = false;
    Frame();
    c.load();
    c.unload();
    ops_.pending = false;
    Frame();
    EXPECT_EQ(CKD_BoxManager::MODE_NONE, box_->GetMode()) << c.name;
    EXPECT_EQ(CKD_BoxManager::MODE_NONE, box_->GetHeldMode()) << c.name;
  }
}

TEST_F(BoxTest, PitBoxDressesTheTeamAndTheBareHeadedRider) {
  box_->Init();
  box_->LoadBox();
  Frame();
  for (const char* file : {"Box\\Box.bin", "Box\\Box_07.bin", "Characters\\MeccaniciBox\\meccanico_07.bin",
                           "Characters\\MeccaniciBox\\telemetrista_07.bin",
                           "Characters\\MeccaniciBox\\ingegnere_07.bin", "Characters\\RiderScene\\Rider_viso_07.bin"})
    EXPECT_TRUE(loader_.Loaded(file)) << file;
  // One variant for the whole crew; every crew member found its animator.
  const std::string v = "0" + std::to_string(box_->GetCrewVariant());
  for (const char* anim : {"MeccanicoAnim", "gommistaanim", "telemetristaanim", "ingegnereanim"})
    EXPECT_TRUE(loader_.Loaded(std::string("Characters\\MeccaniciBox\\") + anim + v + ".bin")) << anim;
  for (int i = 2; i < 6; ++i) {
    ASSERT_NE(nullptr, box_->GetBoxAnimator(i)) << i;
    EXPECT_TRUE(box_->GetBoxAnimator(i)->IsPlaying()) << i;
  }
  const RiderCharacter* rider = box_->GetRiderCharacter();
  ASSERT_EQ(4u, rider->GetNodeCount());
  EXPECT_FLOAT_EQ(5.0f, rider->GetMatrix().GetTranslation().x);
  EXPECT_FALSE(rider->FindNode("Face_07")->IsHidden());
  EXPECT_TRUE(rider->FindNode("Helmet_07")->IsHidden());
  EXPECT_TRUE(rider->FindNode("visiera_07")->IsHidden());
  ASSERT_NE(nullptr, rider->GetAnimator());
  EXPECT_TRUE(rider->GetAnimator()->IsPlaying());
  ASSERT_NE(nullptr, box_->GetRiderAnimation());
  EXPECT_EQ(1, cameras_.scene);

  // The box loads only the selected rider's face: another rider cannot be
  // built there, and the idle animation drawn for the scene stays.
  ORV::CAnimation* idle = box_->GetRiderAnimation();
  box_->SetBike(&book_.riders[1]);
  Frame();
  EXPECT_EQ(0u, box_->GetRiderCharacter()->GetNodeCount());
  EXPECT_EQ(idle, box_->GetRiderAnimation());
}

TEST_F(BoxTest, PaddockShowsTheHelmetedRiderAndTurnsThePlatform) {
  book_.cups = {{"cup_gold", false}, {"cup_silver", true}, {"", false}, {nullptr, true}};
  box_->Init();
  box_->LoadPaddockShow();
  // Before the platform's first turn there is nothing to stop.
  box_->StopPlatform();
  EXPECT_TRUE(box_->IsPlatformTurning());
  Frame(0.0f);
  // Every rider's face is loaded so the selection changes without loading.
  for (const char* face : {"Rider_viso_07", "Rider_viso_12", "Rider_viso_03"})
    EXPECT_TRUE(loader_.Loaded(std::string("Characters\\RiderScene\\") + face + ".bin")) << face;
  // One of the first two idle animations only; every crowd group loads.
  const bool first = loader_.Loaded("Characters\\RiderScene\\anim_paddock\\paddock_rider_anim01.bin");
  const bool second = loader_.Loaded("Characters\\RiderScene\\anim_paddock\\paddock_rider_anim02.bin");
  EXPECT_NE(first, second);
  EXPECT_TRUE(loader_.Loaded("Characters\\Crowd\\PubblicoAnimA01.bin"));
  int crowd = 0;
  for (const std::string& s : loader_.log) crowd += s.find("PubblicoAnim") != std::string::npos;
  EXPECT_EQ(14, crowd);
  const RiderCharacter* rider = box_->GetRiderCharacter();
  ASSERT_EQ(4u, rider->GetNodeCount());
  EXPECT_FALSE(rider->FindNode("Helmet_07")->IsHidden());
  // Every face is there: another rider is built without loading.
  const size_t loads = loader_.log.size();
  box_->SetBike(&book_.riders[1]);
  Frame(0.0f);
  EXPECT_EQ(4u, rider->GetNodeCount());
  EXPECT_NE(nullptr, rider->FindNode("FACE_12"));
  EXPECT_EQ(loads, loader_.log.size());
  ORV::CWorld* world = box_->GetWorld();
  EXPECT_FALSE(SceneLook::FindObject(world, "cup_gold")->IsHidden());
  EXPECT_TRUE(SceneLook::FindObject(world, "cup_silver")->IsHidden());

  // The four paddock girls share one variant.
  std::set<std::string> variants;
  for (const std::string& f : loader_.log)
    if (f.find("PadUmbrellaAnim") != std::string::npos) variants.insert(f.substr(f.size() - 6, 2));
  EXPECT_EQ(1u, variants.size());
  EXPECT_EQ("0" + std::to_string(box_->GetUmbrellaVariant()), *variants.begin());

  // The platform turns at 5 degrees a second and goes back when stopped.
  ORV::CObject3d* platform = SceneLook::FindObject(world, CKD_BoxManager::kPlatformName);
  Frame(2.0f);
  const ORV::GMatrix& turned = platform->GetLocalMatrix();
  EXPECT_NEAR(std::sin(10.0f * 3.14159265f / 180.0f), std::fabs(turned.m[0][2]), 1e-4f);
  box_->StopPlatform();
  EXPECT_FALSE(box_->IsPlatformTurning());
  Frame(2.0f);
  EXPECT_NEAR(0.0f, platform->GetLocalMatrix().m[0][2], 1e-6f);

  // Leaving the paddock returns the selection to the race's rider quietly.
  box_->SetBike(&book_.riders[1]);
  box_->UnloadPaddockShow();
  EXPECT_EQ(&book_.riders[0], box_->GetSelectedRider());
  EXPECT_FALSE(box_->IsRiderChanged() || box_->IsTeamChanged());
  EXPECT_EQ(1, ops_.clears);
}

TEST_F(BoxTest, PodiumPlacesTheFirstThreeAndHolds) {
  box_->Init();
  box_->GetPodium().SetSeed(99);
  CDB_Pilot* riders[3] = {&book_.riders[1], &book_.riders[0], &book_.riders[2]};
  box_->LoadPodium(riders, &book_.tracks[0]);
  EXPECT_EQ(2, cameras_.scene);
  EXPECT_EQ((std::vector<std::string>{"ShadowmapPodium", "EnvmapPodium", "Podium"}), ops_.scenes);
  const CKD_BoxManager::Podium& podium = box_->GetPodium();
  for (int p = 0; p < 3; ++p) {
    ASSERT_EQ(2u, podium.GetRider(p).GetNodeCount()) << p;
    EXPECT_FLOAT_EQ(p + 1.0f, podium.GetRider(p).GetMatrix().GetTranslation().x) << p;
  }
  std::set<std::string> places;
  for (const std::string& s : podium.GetLoadedNames())
    if (s.find("podio_") != std::string::npos) places.insert(s.substr(s.find("podio_") + 6, 3));
  EXPECT_EQ((std::set<std::string>{"1st", "2st", "3st"}), places);
  ASSERT_EQ(1u, podium.GetGirl(0).GetNodeCount());
  ASSERT_EQ(1u, podium.GetGirl(1).GetNodeCount());
  EXPECT_NE(podium.GetGirl(0).GetNodeById(0), podium.GetGirl(1).GetNodeById(0));
  EXPECT_EQ(1u, podium.GetTeamManager().GetNodeCount());
  EXPECT_FLOAT_EQ(5.0f, podium.GetTeamManager().GetMatrix().GetTranslation().x);
  EXPECT_TRUE(loader_.Loaded("Characters\\MeccaniciBox\\ingegnere_12.bin"));

  // Held: neither the characters nor the camera move.
  ORV::CAnimator* winner = podium.GetRider(0).GetAnimator();
  ASSERT_NE(nullptr, winner);
  box_->HoldPodium();
  const float camera = cameras_.updated;
  const float time = winner->GetPlayCurTime();
  Frame(0.25f);
  EXPECT_FLOAT_EQ(camera, cameras_.updated);
  EXPECT_FLOAT_EQ(time, winner->GetPlayCurTime());
  box_->StopPodium();
  EXPECT_FALSE(winner->IsPlaying());
  box_->PlayPodium();
  EXPECT_TRUE(winner->IsPlaying());
  Frame(0.25f);
  EXPECT_GT(cameras_.updated, camera);
  // RefreshScene in the podium rebuilds no rider.
  box_->RefreshScene();
  EXPECT_FALSE(box_->IsRiderChanged());
}

TEST_F(BoxTest, PodiumWithoutWinnerHasNoTeamManagerAndGirlsNeverMatch) {
  box_->Init();
  for (int32_t seed = 1; seed < 40; ++seed) {
    box_->GetPodium().SetSeed(seed);
    CDB_Pilot* riders[3] = {nullptr, &book_.riders[0], nullptr};
    box_->LoadPodium(riders, nullptr);
    const CKD_BoxManager::Podium& podium = box_->GetPodium();
    EXPECT_EQ(0u, podium.GetTeamManager().GetNodeCount()) << seed;
    EXPECT_EQ(0u, podium.GetRider(0).GetNodeCount()) << seed;
    EXPECT_EQ(2u, podium.GetRider(1).GetNodeCount()) << seed;
    std::set<std::string> girls;
    for (const std::string& s : podium.GetLoadedNames()) {
      if (s.rfind("Characters\\Umbrella\\Umbrella", 0) == 0) girls.insert(s);
      // The left girl's animations run 01-06, the right girl's 01-05.
      for (const auto& side : {std::make_pair("UmbrellaLeftAnim", 6), std::make_pair("UmbrellaRightAnim", 5)}) {
        const size_t at = s.find(side.first);
        if (at == std::string::npos) continue;
        const int n = std::stoi(s.substr(at + std::string(side.first).size(), 2));
        EXPECT_TRUE(n >= 1 && n <= side.second) << s;
      }
    }
    EXPECT_EQ(2u, girls.size()) << seed;
    box_->UnloadPodium();
    Frame();
  }
}

TEST_F(BoxTest, ReleaseLeavesAManagerTheNextInitSetsUpAgain) {
  ORV::CThreadManager* none = nullptr;
  box_->SetThreadManager(none);
  box_->Init();
  box_->LoadPaddockShow();
  Frame();
  box_->Release();
  EXPECT_EQ(CKD_BoxManager::MODE_NONE, box_->GetMode());
  EXPECT_EQ(nullptr, box_->GetSelectedRider());
  EXPECT_FALSE(box_->IsInitialised());
  box_->Init();
  EXPECT_EQ(2, cameras_.inits);
  box_->LoadBox();
  Frame();
  EXPECT_EQ(CKD_BoxManager::MODE_BOX, box_->GetMode());
  EXPECT_TRUE(box_->IsSceneEnabled());
  // The game's end lets the world go too; a later start makes a new one.
  ORV::CWorld* first = box_->GetWorld();
  first->AddRef();
  box_->Shutdown();
  EXPECT_FALSE(box_->HasWorld());
  EXPECT_EQ(1, first->GetRefCounter());
  first->Release();
  box_->SetCameras(&cameras_);
  box_->Init();
  EXPECT_TRUE(box_->HasWorld());
}

TEST_F(BoxTest, WithoutAMenuWorldEverythingIsSilent) {
  ORV::TRegistry<ORV::CWorld>::GetInstance()->Unregister(CKD_BoxManager::kMenuWorldClassId);
  box_->Init();
  EXPECT_TRUE(box_->IsInitialised());
  EXPECT_FALSE(box_->HasWorld());
  CDB_Pilot* riders[3] = {&book_.riders[0], nullptr, nullptr};
  box_->LoadPaddockShow();
  box_->LoadBox();
  box_->LoadPodium(riders, nullptr);
  box_->RefreshScene();
  Frame();
  EXPECT_EQ(CKD_BoxManager::MODE_NONE, box_->GetMode());
  EXPECT_FALSE(box_->IsSceneEnabled());
  EXPECT_TRUE(loader_.log.empty());
}

}  // namespace
}  // namespace boxtest
