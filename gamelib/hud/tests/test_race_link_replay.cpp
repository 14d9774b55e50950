// The race pages' link over a race of the sample data answers the replay
// page for the rider the camera shows (his rider's fall time, his bike's
// flags) and drives the zoom of the replay's TV cameras.
#include <gtest/gtest.h>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/hud/pages/CKD_RacePageRaceLink.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/tests/RaceSampleData.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/scene/IKD_BikeGraphics.h"
#include "gamelib/scene/IKD_SceneLoader.h"
#include "gamelib/race/SKD_RaceVehicleData.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/camera/CKD_BehavZoom.h"
#include "libs/camera/CKD_CameraSet.h"
#include "libs/camera/CKD_TvCamera.h"
#include "libs/camera/CameraClassIds.h"

namespace {

// A bike's graphics that only hold the rider they are given.
class LinkBikeGraphics : public IKD_BikeGraphics {
 public:
  // Only the key is kept; the model, names and last argument are dropped, which is enough because
  // these graphics never draw.
  void Init(uint64_t k, ORV::CObject3d*, const ModelDefinition::CVehicleNames&, int32_t) override { key = k; }
  uint64_t GetKey() const override { return key; }
  ORV::CObject3d* GetModel() const override { return nullptr; }
  IKD_RiderHost* GetRiderHost() override { return nullptr; }
  // The pointer is stored as given and never deleted here, so this class does not own the rider.
  // The fixture's Rider() reads it back through GetRider().
  void SetRider(CKD_RiderComponent* r) override { rider = r; }
  CKD_RiderComponent* GetRider() const override { return rider; }
  void SetRegistered(bool) override {}
  bool IsRegistered() const override { return true; }
  void SetRaceOnly(bool r) override { raceOnly = r; }
  bool IsRaceOnly() const override { return raceOnly; }
  void SetFadeLevel(uint8_t) override {}
  uint8_t GetFadeLevel() const override { return 255; }
  void ResetPartMatrices() override {}
  void DetachFromWorld() override {}
  uint64_t key = 0;
  CKD_RiderComponent* rider = nullptr;
  bool raceOnly = false;
};
// A plain function rather than a lambda or method, so that its address can be handed to
// SetBikeGraphicsMaker. The caller receives a new object on each call.
IKD_BikeGraphics* MakeLinkBikeGraphics() { return new LinkBikeGraphics(); }

// No art: every file is missing.
class NoArt : public IKD_SceneLoader {
 public:
  // Both outputs are cleared before reporting failure, so a caller that looks at them despite the
  // false result finds null and not an uninitialised pointer.
  bool LoadWorld(const char*, ORV::CWorld** world, void** archive) override {
    *world = nullptr;
    *archive = nullptr;
    return false;
  }
  bool LoadTextures(const char*, ORV::CTextureManager*, void** archive) override {
    *archive = nullptr;
    return false;
  }
  ORV::EffectWrapper* LoadEffect(const char*) override { return nullptr; }
};

// A quick race of three on the test track, its riders preloaded with
// graphics that hold them.
class RacePagesLinkReplay : public RaceSampleData {
 protected:
  void SetUp() override {
    RaceSampleData::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the code below would run on with a half-built database.
    if (HasFatalFailure()) return;
    CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
    // The loader and the graphics maker are installed before PreloadResources, so that the preload
    // meets the fakes.
    helper.SetLoader(&m_noArt);
    CRaceResourceHelper::SetBikeGraphicsMaker(&MakeLinkBikeGraphics);
    helper.PreloadResources();
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    rm->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
    rm->SetPilot(m_db->m_poPilots->GetItem(0));
    m_db->SetGameMode(DB::QUICKRACE);
    // Two opponents plus the player make the field of three that is asserted below and that the
    // tests' modulo 3 arithmetic relies on.
    rm->m_poQuickRace->m_uOpponents = 2;
    rm->m_poQuickRace->m_uStartPosition = 0;
    rm->m_poQuickRace->Prepare();
    SKD_RaceParameters* p = rm->m_poQuickRace->BuildRaceParameters();
    ASSERT_NE(p, nullptr);
    // CreateRace is passed only the input, so the parameters have to be made current before it is
    // called.
    SetCurrentRaceParameters(p);
    m_race = CreateRace(&m_input);
    ASSERT_NE(m_race, nullptr);
    ASSERT_EQ(m_race->GetVehicleCount(), 3);
    m_views = m_race->GetRaceViewManager();
    ASSERT_NE(m_views, nullptr);
  }
  // The race goes first, while the resources it was built with still exist. The helper is a
  // singleton that outlives the fixture, so its pointer to the member m_noArt is cleared before
  // that member is destroyed.
  void TearDown() override {
    DestroyRace();
    CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
    helper.ReleaseAll();
    helper.SetLoader(nullptr);
    CRaceResourceHelper::SetBikeGraphicsMaker(nullptr);
    RaceSampleData::TearDown();
  }
  // Answers null both for a vehicle without graphics and for graphics that were given no rider;
  // the tests assert on it before writing through it.
  CKD_RiderComponent* Rider(int32_t i) {
    IKD_BikeGraphics* g = m_race->GetVehicleGraphics(i);
    return g ? g->GetRider() : nullptr;
  }

  NoArt m_noArt;
  NoRaceInput m_input;
  // Not owned: CreateRace supplies it and DestroyRace in TearDown ends it.
  CAbsRace* m_race = nullptr;
  CKD_RaceViewManger* m_views = nullptr;
};

TEST_F(RacePagesLinkReplay, TheShownRidersFallTimeAndFlagsAreHisOwn) {
  CKD_RacePageRaceLink link(m_race);
  const int32_t human = link.GetHumanVehicleIndex(0);
  ASSERT_GE(human, 0);
  // The three indices are always distinct: with human 2, down is 0 and parked is 1. This needs
  // human to be non-negative, hence the assertion above.
  const int32_t down = (human + 1) % 3, parked = (human + 2) % 3;
  for (int32_t i = 0; i < 3; ++i) {
    ASSERT_NE(Rider(i), nullptr) << i;
    // Only one rider gets a fall time, so an answer taken from the wrong rider shows up. 2.5 and
    // -1 are exact in binary, which lets the loop compare with EXPECT_EQ.
    Rider(i)->m_fFallTime = i == down ? 2.5f : -1.0f;
  }
  m_race->GetVData(parked)->m_poVehicle->Physics()->m_wFlags |= IKD_RacePageRace::kFollowedParked;
  const struct {
    int32_t follow;  // told to the camera (-1: its own choice)
    int32_t shown;
    float fallTime;
    uint32_t flags;  // of those the page reads
  } cases[] = {
      {-1, human, -1.0f, IKD_RacePageRace::kFollowedHuman},  // the camera's own choice: the player
      {down, down, 2.5f, 0u},
      {parked, parked, -1.0f, IKD_RacePageRace::kFollowedParked},
      {7, -1, -1.0f, 0u},  // past the field: none
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.follow);
    m_views->SetFollowedVehicle(c.follow);
    EXPECT_EQ(link.GetFollowedVehicle(), c.shown);
    EXPECT_EQ(link.GetFollowedFallTime(), c.fallTime);
    // Masked to the two flags under test, so other bits the link may report do not matter.
    EXPECT_EQ(link.GetFollowedVehicleFlags() &
                  (IKD_RacePageRace::kFollowedHuman | IKD_RacePageRace::kFollowedParked),
              c.flags);
  }
  // The next rider after the camera's own choice is the one after the player.
  m_views->SetFollowedVehicle(-1);
  // The step must start from the rider shown, not from the stored -1: with human 0 the expected
  // rider is 1, whereas -1 plus one would give 0.
  link.NextReplayRider();
  EXPECT_EQ(link.GetFollowedVehicle(), (human + 1) % 3);
}

TEST_F(RacePagesLinkReplay, TheReplaysTvCamerasZoomAndNoOtherCamera) {
  CKD_RacePageRaceLink link(m_race);
  // The replay view is selected first because the current view fetched below is expected to be one
  // of its TV cameras.
  m_views->SelectReplayView();
  cameralib::CKD_CameraSet* replay = m_views->GetReplaySet();
  ASSERT_NE(replay, nullptr);
  cameralib::CKD_Camera* tv = replay->FindChild("Tv Cameras");
  ASSERT_NE(tv, nullptr);
  // The set's zoom: its behaviour and the record it shares with the
  // track's own set.
  cameralib::CKD_Behaviour* zoom = nullptr;
  // Matched by class id because the cast of its parameters below is unchecked.
  for (int i = 0; i < tv->GetBehaviourCount(); ++i)
    if (tv->GetBehaviour(i)->GetClassId() == cameralib::ClassIds::BehavZoom()) zoom = tv->GetBehaviour(i);
  ASSERT_NE(zoom, nullptr);
  const auto* record = static_cast<const cameralib::CKD_BehavZoom::SKD_Params*>(zoom->GetParams());
  cameralib::CKD_Camera* leaf = m_views->GetCurrentView();
  ASSERT_NE(leaf, nullptr);
  ASSERT_EQ(leaf->GetClassId(), cameralib::ClassIds::TvCamera());
  // GetParams gives a const view, but the cases must change the live record the camera reads. The
  // class id assertion above justifies the cast.
  auto* leafRecord = const_cast<cameralib::CKD_TvCamera::SKD_Params*>(
      static_cast<const cameralib::CKD_TvCamera::SKD_Params*>(leaf->GetParams()));
  const uint8_t ignoreTarget = leafRecord->m_bIgnoreTarget;
  const struct {
    const char* text;
    const char* camera;
    bool fixed;  // the TV camera looks in a fixed direction
    float input;
    int32_t kind;
    bool enabled;
    float factor;
  } cases[] = {
      {"a TV camera", "Tv Cameras", false, 0.5f, 1, true, 0.5f},
      {"beyond full", "Tv Cameras", false, 3.0f, 1, true, 1.0f},
      {"one with no bike to frame", "Tv Cameras", true, 0.5f, 1, true, 0.0f},
      {"the chase camera", "Rear Far", false, 0.5f, 3, false, 0.0f},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    // Camera and target flag are set before the zoom input, since the result depends on both. An
    // input of 3.0 is expected to be limited to 1.0, and a fixed camera to keep its zoom enabled
    // with factor 0.
    replay->SelectCameraByName(c.camera);
    leafRecord->m_bIgnoreTarget = c.fixed ? 1 : 0;
    link.SetReplayZoom(c.input);
    EXPECT_EQ(link.GetReplayCameraKind(), c.kind);
    EXPECT_EQ(zoom->IsEnabled(), c.enabled);
    // With the zoom disabled the factor is not compared, so the chase camera's 0.0 in the table
    // has no effect.
    if (c.enabled) {
      EXPECT_FLOAT_EQ(record->m_fZoomFactor, c.factor);
    }
  }
  // The record was edited in place, so its first value is put back. The loop uses only non-fatal
  // checks, so a failed case still reaches this line.
  leafRecord->m_bIgnoreTarget = ignoreTarget;
}

}  // namespace
