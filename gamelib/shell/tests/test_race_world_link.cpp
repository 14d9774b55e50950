// The race's world in the running game, on the recording device with the
// real thread manager: the sample database's quick race on the test track
// is made by the shell's race session with an engine; its world joins the
// engine's drawn worlds at the next synchronisation point, the flow's
// post-load step enables it, the starting-grid scene dresses itself around
// it and holds the race in its first state while its camera flies, and
// when the race goes the world leaves the list and nothing of it is left.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>

#include "engine/runtime/Engine.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/menus/box/IKD_BoxFlow.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceWorld.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/renderlib/PrivateRenderTargetManager.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "gamelib/scene/CKD_RaceGridManager.h"
#include "gamelib/shell/adapters/CKD_DatabaseAdapter.h"
#include "gamelib/shell/adapters/CKD_RaceSceneAdapter.h"
#include "gamelib/shell/adapters/CKD_RaceSessionAdapter.h"
#include "gamelib/shell/app/ShellEngine.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"

namespace {

class RaceWorldLinkTest : public RenderLib::WorldEngineTest {
 protected:
  void SetUp() override {
    WorldEngineTest::SetUp();
    if (HasFatalFailure()) return;
    RaceRender::RegisterRaceRenderClasses();
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    ASSERT_TRUE(std::filesystem::exists(dir / "Data.mix")) << dir;
    previous_ = std::filesystem::current_path();
    ASSERT_EQ(chdir(dir.c_str()), 0);
    AllocStaticResources();
    SetLanguageFolder("");
    SetDefaultFileSource(eFILESOURCE_DISK);
    ASSERT_TRUE(CMixerRTLib::LoadValidLibs("mixfiles.lst"));
    SetDefaultFileSource(eFILESOURCE_ARCHIVE);
    db_ = CDB_QRBDatabase::Create();
    ASSERT_NE(db_, nullptr);
    ASSERT_TRUE(db_->LoadGameConfig());
    ASSERT_TRUE(db_->LoadTracks());
    db_->Load();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    SetSimulationFrequency(60.0f);
    ASSERT_TRUE(RenderLib::RenderTargetManager::Initialize(engine_, RenderLib::TargetSize{64, 48, 0}));
    Shell::SetEngine(engine_);
    CKD_RaceSceneAdapter::Instance()->BindEngine(engine_);
    adapter_ = new CKD_DatabaseAdapter(db_);
    saved_ = Shell::Neighbours();
    Shell::Neighbours().database = adapter_;
    Shell::Neighbours().race = CKD_RaceSessionAdapter::Instance();
  }
  void TearDown() override {
    CKD_RaceSessionAdapter::Instance()->ReleaseRace();
    if (engine_) {
      Sync();
      Sync();
    }
    CKD_RaceSceneAdapter::Instance()->ReleaseResources();
    if (engine_) {
      Sync();
      Sync();
      static_cast<RenderLib::PrivateRenderTargetManager*>(RenderLib::RenderTargetManager::GetInstance())
          ->ReleaseTargets();
    }
    Shell::SetEngine(nullptr);
    if (adapter_) Shell::Neighbours() = saved_;
    delete adapter_;
    adapter_ = nullptr;
    SetCurrentRaceParameters(nullptr);
    if (db_) CDB_QRBDatabase::Destroy();
    db_ = nullptr;
    CMixerRTLib::ResetCache();
    FreeStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    if (!previous_.empty()) std::filesystem::current_path(previous_);
    WorldEngineTest::TearDown();
    RaceRender::ReleaseRaceRenderClasses();
  }
  // The player's quick race on the test track against three riders.
  CAbsRace* MakeQuickRace() {
    CDB_RaceMng* rm = db_->m_poRaceMng;
    CDB_Track* track = db_->m_poTracks->FindByKey("TestRing");
    if (!rm || !track) return nullptr;
    rm->SetTrack(track);
    rm->SetPilot(db_->m_poPilots->FindByKey("R_Lindqvist"));
    db_->SetGameMode(DB::QUICKRACE);
    rm->m_poQuickRace->m_uOpponents = 3;
    rm->m_poQuickRace->m_uStartPosition = 0;
    adapter_->SetupCurrentRace();
    CKD_RaceSessionAdapter::Instance()->SetCurrentRaceParameters(track, 0);
    CKD_RaceSessionAdapter::Instance()->CreateRace();
    return GetRace();
  }
  bool Listed(const ORV::CWorld* world) { return engine_->GetWorldManager().Contains(world); }
  // Frames of the race and the scenes until the condition holds (a bound
  // on the race's own time, not on the machine's).
  bool RunUntil(const std::function<bool()>& done, float raceSeconds) {
    for (float t = 0.0f; t < raceSeconds; t += 1.0f / 60.0f) {
      if (done()) return true;
      CKD_RaceSessionAdapter::Instance()->RaceFrame(0.0f, 1.0f / 60.0f);
      CKD_RaceSceneAdapter::Instance()->FrameUpdate(1.0f / 60.0f);
      Sync();
    }
    return done();
  }

  CDB_QRBDatabase* db_ = nullptr;
  CKD_DatabaseAdapter* adapter_ = nullptr;
  Shell::SNeighbours saved_{};
  std::filesystem::path previous_;
};

TEST_F(RaceWorldLinkTest, ARaceIsDrawnInItsWorldFromLoadingToTeardown) {
  CAbsRace* race = MakeQuickRace();
  ASSERT_NE(race, nullptr);
  IKD_RaceWorld* world = race->GetRaceWorld();
  ASSERT_NE(world, nullptr) << "the test track's pipeline makes the race world";
  auto* game = dynamic_cast<ORV::CGameWorld*>(world->GetRenderWorld());
  ASSERT_NE(game, nullptr);
  EXPECT_FALSE(Listed(game)) << "the list changes at the synchronisation point";
  Sync();
  EXPECT_TRUE(Listed(game));
  EXPECT_FALSE(game->AreJobsActive()) << "nothing runs before the race has loaded";
  // The box pages read the race through the shell's flow instance.
  IKD_BoxFlow* flow = IKD_BoxFlow::Instance();
  ASSERT_NE(flow, nullptr);
  EXPECT_EQ(flow->GetRaceVehicleCount(), 4);
  EXPECT_EQ(flow->GetRaceWeather(), 0);
  EXPECT_LT(flow->GetRemainingSessionTime(), 0.0f) << "a quick race has no session end";
  // A restart keeps the world.
  CKD_RaceSessionAdapter::Instance()->Restart();
  EXPECT_EQ(race->GetRaceWorld(), world);
  Shell::Neighbours().race->WorldPostLoad();
  EXPECT_TRUE(game->AreJobsActive());
  Sync();
  EXPECT_NE(game->GetEnabled(), 0u);

  // The quick race shows the grid scene around the race world.
  CKD_RaceGridManager& grid = CKD_RaceGridManager::GetInstance();
  EXPECT_TRUE(grid.IsLoaded());

  game->AddRef();
  CKD_RaceSessionAdapter::Instance()->ReleaseRace();
  EXPECT_EQ(GetRace(), nullptr);
  EXPECT_FALSE(grid.IsLoaded()) << "the race's teardown unloads the grid";
  Sync();
  Sync();
  EXPECT_FALSE(Listed(game));
  EXPECT_EQ(engine_->GetWorldManager().GetSize(), 0u);
  EXPECT_EQ(game->GetRefCounter(), 1) << "only this test holds the world";
  game->Release();
}

TEST_F(RaceWorldLinkTest, TheRaceWaitsInItsFirstStateWhileTheGridCameraFlies) {
  CAbsRace* race = MakeQuickRace();
  ASSERT_NE(race, nullptr);
  ASSERT_NE(race->GetRaceWorld(), nullptr);
  Shell::Neighbours().race->WorldPostLoad();
  Sync();
  CKD_RaceGridManager& grid = CKD_RaceGridManager::GetInstance();
  ASSERT_TRUE(grid.IsLoaded());
  // The flow's grid state starts the flight at the player's slot.
  CKD_RaceSceneAdapter::Instance()->PrepareGrid();
  ASSERT_TRUE(grid.IsPlaying());
  ASSERT_FALSE(grid.IsSequenceOver());
  // While it flies the race frame does not skip the pre-start grid: the
  // race waits in its first state.
  CKD_RaceSessionAdapter::Instance()->RaceFrame(0.0f, 1.0f / 60.0f);
  EXPECT_EQ(race->GetRaceState(), CAbsRace::STATE_STARTING);
  EXPECT_FALSE(race->IsTriggerSet(CAbsRace::TRIGGER_SKIP_PRESTART_GRID));
  // Once the flight has passed the human rider the race moves on.
  ASSERT_TRUE(RunUntil([&] { return race->GetRaceState() > CAbsRace::STATE_STARTING; }, 30.0f));
  EXPECT_TRUE(grid.IsSequenceOver());
  CKD_RaceSceneAdapter::Instance()->ReleaseGrid();
  EXPECT_FALSE(grid.IsRunning());
}

}  // namespace
