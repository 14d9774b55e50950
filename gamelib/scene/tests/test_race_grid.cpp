// The starting-grid scene: girls on their slots, the camera's flights from
// the first human rider's slot on, the listeners' codes, the race reaching
// its grid page, failed loads and unloading.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "engine/anim/Animator.h"
#include "engine/scene/NullObject.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/scene/CKD_SceneAnimatedObject.h"
#include "gamelib/scene/tests/SceneTestSupport.h"
#include "libs/camera/CKD_SimpleAnimatedCamera.h"
#include "orv/Registry.h"

namespace {

// The registry takes a plain function as its creator, which can't carry a fixture with it, so the
// fixture hands its world over through this global. It has to point at a live world while the
// class is registered; SetUp sets it and TearDown clears it.
ORV::CWorld* g_gridTestWorld = nullptr;
ORV::CWorld* CreateGridTestWorld() {
  // The caller gets a reference of its own, as if the world were new. When the grid gives that
  // reference back on unloading, the fixture's world lives on for the checks that follow.
  if (g_gridTestWorld) g_gridTestWorld->AddRef();
  return g_gridTestWorld;
}

// Answers the grid manager from public fields, so a test steers the race by writing params or
// state and reads the camera's position directly. The scene file's stem, TestRing, is the suffix
// that the fixture's dummies carry.
class GridRaceFake : public IKD_GridRace {
 public:
  const SKD_RaceParameters* GetGridParameters() const override { return &params; }
  int32_t GetGridRaceState() const override { return state; }
  const char* GetGridSceneFile() const override { return "Tracks\\Grid\\TestRing.xml"; }
  cameralib::CKD_SimpleAnimatedCamera* FindGridCamera() override { return &camera; }
  // The entries belong to the fixture, not to the parameters.
  ~GridRaceFake() override {
    // The loop variable is a reference, so the array's own slots are cleared. This body runs
    // before params is destroyed, whose destructor then finds no entries.
    for (SKD_VehicleEntry*& e : params.m_apoEntries) e = nullptr;
  }
  SKD_RaceParameters params;
  int32_t state = 1;
  cameralib::CKD_SimpleAnimatedCamera camera;
};

// Keeps the codes in the order of arrival and drops the sender and the last argument, so tests can
// compare whole sequences.
class Listener : public IObject {
 public:
  void OnEvent(IObject*, int32_t code, int32_t) override { codes.push_back(code); }
  std::vector<int32_t> codes;
};

const char* const kUmbrellas[] = {"Red", "Blue", "Green"};

class RaceGridTest : public SceneWorldTest {
 protected:
  void SetUp() override {
    SceneWorldTest::SetUp();
    // Positions identify the objects later: slots lie at x 10, 20 and 30, camera dummies at 100,
    // 101 and 102. For i = 1 this makes null_start_umb2 at 20, camera2 at 101, and the model
    // umbBlue with its animator; rider 1 carries the name Blue that ties him to that girl.
    for (int i = 0; i < 3; ++i) {
      Null(("null_start_umb" + std::to_string(i + 1) + "@TestRing").c_str(), nullptr, 10.0f * (i + 1));
      Null(("camera" + std::to_string(i + 1) + "@TestRing").c_str(), nullptr, 100.0f + i);
      ORV::CObject3d* girl = Model((std::string("umb") + kUmbrellas[i]).c_str());
      Animator((std::string("umb") + kUmbrellas[i] + "_anim").c_str(), {girl});
      DB::CopyString(&riders_[i].m_pcUmbrellaName, kUmbrellas[i]);
      entries_[i].m_poPilot = &riders_[i];
      race_.params.m_apoEntries[i] = &entries_[i];
    }
    // The three girls share these two animations; the scene text below gives them the logical
    // names wave and bow. The animators are separate, one per girl.
    Animation("wave_a", 1);
    Animation("bow_a", 1);
    ORV::CObject3d* camera = Null("camera@TestRing");
    Animator("TestRing", {camera});
    Animation("TestRing@TestRing", 1);
    std::string girls;
    for (const char* u : kUmbrellas)
      girls += std::string("<Model key=\"girl") + u + "\"><ModelNames><PhysicalName>umb" + u +
               "</PhysicalName></ModelNames><AnimationsList><Animator key=\"umb" + u +
               "_anim\"/><Animation><LogicalName>wave</LogicalName><PhysicalName>wave_a</PhysicalName></Animation>"
               "<Animation><LogicalName>bow</LogicalName><PhysicalName>bow_a</PhysicalName></Animation>"
               "</AnimationsList></Model>";
    scene_ = WriteScene("grid", "<Scene key=\"grid\"><CameraFocal>45</CameraFocal><AnimatedModel>" + girls +
                                    "<Model key=\"camera01\"><ModelNames><PhysicalName>camera</PhysicalName>"
                                    "</ModelNames></Model></AnimatedModel></Scene>");
    g_gridTestWorld = world_;
    ORV::TRegistry<ORV::CWorld>::GetInstance()->Register(CKD_RaceGridManager::kGridWorldClassId, &CreateGridTestWorld);
    grid_.SetRace(&race_);
    grid_.SetSceneFile(scene_.c_str());
    grid_.AddListener(&listener_);
    // This reference is the fixture's own and is released in TearDown. The unload test counts on
    // it being the last one left.
    game_ = ORV::CGenericWorld::Create();
    grid_.SetGameWorld(game_);
  }
  void TearDown() override {
    grid_.RemoveListener(&listener_);
    // The grid lets go of its scene while both worlds still exist; the fixture's reference and the
    // base class's world go afterwards.
    grid_.Unload();
    game_->Release();
    // The failed-load test has already unregistered the class when it gets here, so this call must
    // also work for an id that is gone.
    ORV::TRegistry<ORV::CWorld>::GetInstance()->Unregister(CKD_RaceGridManager::kGridWorldClassId);
    g_gridTestWorld = nullptr;
    SceneWorldTest::TearDown();
  }
  // The list's length becomes the rider count, so {true} is a race of one. At most three values
  // fit. Flags are written to entries_ and not through the parameters' array, so an entry that is
  // swapped to another slot takes its flag along.
  void SetHumans(const std::vector<bool>& humans) {
    race_.params.m_iRiderCount = static_cast<int32_t>(humans.size());
    for (size_t i = 0; i < humans.size(); ++i) entries_[i].m_uFlags = humans[i] ? SKD_VehicleEntry::HUMAN : 0;
  }
  // Frames of 0.25 s until the camera's flight has ended.
  void FinishFlight() {
    // Six steps, 1.5 s in total: enough to end one flight, yet short enough that the following
    // flight is still under way. The step is exact in binary, so the count doesn't drift.
    for (float t = 0.0f; t < 1.5f; t += 0.25f) grid_.Update(0.25f);
  }
  // Gives -1 when the camera follows nothing. No expected position is negative, so a lost target
  // shows as a failed comparison and not as a crash.
  float FollowedX() const {
    return race_.camera.GetObject() ? race_.camera.GetObject()->GetWorldMatrix().GetTranslation().x : -1.0f;
  }

  CDB_Pilot riders_[3];
  SKD_VehicleEntry entries_[3];
  GridRaceFake race_;
  Listener listener_;
  // Declared after race_ and listener_, and so destroyed before them; it has been given pointers
  // to both.
  CKD_RaceGridManager grid_;
  ORV::CWorld* game_ = nullptr;
  std::string scene_;
};

TEST_F(RaceGridTest, CameraFliesThroughTheHumanRidersSlots) {
  const struct {
    const char* what;
    std::vector<bool> humans;
    float firstX;           // the dummy of the first flight
    int32_t flights;        // flights before the sequence is over
  } cases[] = {
      {"human, human, AI", {true, true, false}, 100.0f, 2},
      {"no human", {false, false, false}, 100.0f, 1},
      {"AI first", {false, true, true}, 101.0f, 2},
  };
  for (const auto& c : cases) {
    SetHumans(c.humans);
    listener_.codes.clear();
    // The unload at the end of the previous case dropped the game world, so it is handed over
    // again for each case.
    grid_.SetGameWorld(game_);
    grid_.LoadScene();
    ASSERT_TRUE(grid_.IsLoaded()) << c.what;
    grid_.Start();
    ASSERT_TRUE(grid_.IsPlaying()) << c.what;
    EXPECT_FLOAT_EQ(c.firstX, FollowedX()) << c.what;
    EXPECT_FLOAT_EQ(45.0f, race_.camera.GetFovDegrees()) << c.what;
    // Picks the case without humans: the case that starts with an AI rider also has a false first
    // flag, but expects two flights.
    if (c.flights == 1 && !c.humans[0]) {
      // Without a human rider the camera starts at the first slot and the
      // sequence is over at once.
      EXPECT_TRUE(grid_.IsSequenceOver()) << c.what;
    } else {
      EXPECT_FALSE(grid_.IsSequenceOver()) << c.what;
      FinishFlight();
      EXPECT_FLOAT_EQ(c.firstX + 1.0f, FollowedX()) << c.what;
      // Both codes have arrived by the end of the first flight, 2 before 0. The size check after
      // the second flight shows that it adds none.
      EXPECT_EQ((std::vector<int32_t>{2, 0}), listener_.codes) << c.what;
      EXPECT_FALSE(grid_.IsSequenceOver()) << c.what;
      FinishFlight();
      EXPECT_TRUE(grid_.IsSequenceOver()) << c.what;
      EXPECT_EQ(2u, listener_.codes.size()) << c.what;
    }
    grid_.Stop();
    EXPECT_FALSE(grid_.IsRunning());
    grid_.Unload();
  }
}

// The state changes in mid-flight, and two updates follow: the first must report code 1 and stop
// the flight, the second must not report it again. The scene stays loaded.
TEST_F(RaceGridTest, RaceReachingItsGridPageEndsTheFlightOnce) {
  SetHumans({true, true, true});
  grid_.LoadScene();
  grid_.Start();
  grid_.Update(0.25f);
  race_.state = CKD_RaceGridManager::kGridPageState;
  grid_.Update(0.25f);
  grid_.Update(0.25f);
  EXPECT_EQ((std::vector<int32_t>{1}), listener_.codes);
  EXPECT_FALSE(grid_.IsPlaying());
  EXPECT_TRUE(grid_.IsLoaded());
}

TEST_F(RaceGridTest, EntryIPlacesItsGirlOnSlotIAndShowsTheGrid) {
  // The entries in another order than the girls of the file.
  SetHumans({true, false, false});
  // The flag was set on Red's entry before the swap, so the human now sits at index 2. Slot 0
  // belongs to Green.
  std::swap(race_.params.m_apoEntries[0], race_.params.m_apoEntries[2]);
  grid_.LoadScene();
  const char* const order[] = {"umbGreen", "umbBlue", "umbRed"};
  for (int i = 0; i < 3; ++i) {
    // Index 2 - i undoes the swap: for i = 0 it looks up girlGreen, who should stand at x 10. The
    // array order serves as a label in failure messages.
    ORV::CObject3d* girl = grid_.FindAnimatedObject((std::string("girl") + kUmbrellas[2 - i]).c_str())->GetObject();
    ASSERT_NE(nullptr, girl) << order[i];
    EXPECT_FLOAT_EQ(10.0f * (i + 1), girl->GetWorldMatrix().GetTranslation().x) << order[i];
    CKD_SceneAnimatedObject* object = grid_.FindAnimatedObject((std::string("girl") + kUmbrellas[2 - i]).c_str());
    ASSERT_NE(nullptr, object->GetCurrentAnimator()) << order[i];
    EXPECT_TRUE(object->GetCurrentAnimator()->IsPlaying()) << order[i];
  }
  grid_.Start();
  for (unsigned i = 0; i < world_->GetObjects3dManager().GetSize(); ++i)
    EXPECT_FALSE(world_->GetObjects3dManager().GetAt(i)->IsHidden()) << i;
  grid_.Stop();
  for (unsigned i = 0; i < world_->GetObjects3dManager().GetSize(); ++i)
    EXPECT_TRUE(world_->GetObjects3dManager().GetAt(i)->IsHidden()) << i;
  // A restart flies from the first human rider again (moved to entry 3).
  grid_.Update(5.0f);
  // The five seconds above passed while the grid was stopped and must not have moved the sequence
  // on. Index 2 is where the swap left the human entry.
  grid_.Start();
  EXPECT_EQ(2, grid_.GetGridIndex());
}

TEST_F(RaceGridTest, FailedLoadKeepsNoWorldAndLaterCallsDoNothing) {
  SetHumans({true});
  grid_.SetSceneFile((dir_ + "/missing.xml").c_str());
  // The second attempt shows that the first left nothing behind that would count as a loaded
  // scene.
  for (int attempt = 0; attempt < 2; ++attempt) {
    grid_.LoadScene();
    EXPECT_FALSE(grid_.IsLoaded());
    EXPECT_EQ(nullptr, grid_.GetGridWorld());
  }
  grid_.Start();
  grid_.Update(1.0f);
  grid_.Stop();
  EXPECT_FALSE(grid_.IsRunning());
  EXPECT_TRUE(listener_.codes.empty());
  // No grid world class: nothing is made, nothing loads.
  ORV::TRegistry<ORV::CWorld>::GetInstance()->Unregister(CKD_RaceGridManager::kGridWorldClassId);
  // The valid scene file is back, so the missing world class is what makes this load fail.
  grid_.SetSceneFile(scene_.c_str());
  grid_.LoadScene();
  EXPECT_FALSE(grid_.IsLoaded());
}

TEST_F(RaceGridTest, UnloadDropsTheSceneAndBothWorlds) {
  SetHumans({true, true});
  grid_.LoadScene();
  ASSERT_NE(nullptr, grid_.GetCamera());
  // Taken while the grid holds its reference, so a drop of exactly one proves that it released the
  // world once.
  const int32_t before = world_->GetRefCounter();
  grid_.Unload();
  EXPECT_FALSE(grid_.IsLoaded());
  EXPECT_EQ(nullptr, grid_.GetCamera());
  EXPECT_EQ(0u, grid_.GetAnimatedCount());
  EXPECT_EQ(before - 1, world_->GetRefCounter());
  EXPECT_EQ(1, game_->GetRefCounter());
  grid_.Update(1.0f);
  EXPECT_FALSE(grid_.IsSequenceOver() && grid_.IsPlaying());
}

}  // namespace
