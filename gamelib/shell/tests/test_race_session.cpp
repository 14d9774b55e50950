// The shell's race states over the real race session: the sample database's
// quick race on the test track is built by the race-settings step, made by
// the race-creation state, stepped by the controller's race frame, paused,
// frozen and given back when the flow leaves the race. The rest of the
// neighbours stay faked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/race/CKD_GhostManager.h"
#include "gamelib/race/CKD_RaceViewManger.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/adapters/CKD_DatabaseAdapter.h"
#include "gamelib/shell/adapters/CKD_RaceSessionAdapter.h"
#include "gamelib/shell/app/CQRB09App.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/flow/LeaveBoxDispatcher.h"
#include "gamelib/shell/adapters/CKD_MenuPlayerLink.h"
#include "gamelib/shell/dialogs/CZDialogKinds.h"
#include "gamelib/shell/tests/FlowFakes.h"
#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/pages/CVOS_ZVReplay.h"
#include "gamelib/hud/pages/CreateRaceView.h"
#include "gamelib/hud/telemetry/CVOS_ZVTelemetryData.h"
#include "gamelib/hud/pages/IKD_RacePageFiles.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTransition.h"

namespace {

class RaceSession : public flowtest::FlowEnv {
 protected:
  void SetUp() override {
    flowtest::FlowEnv::SetUp();
    if (HasFatalFailure()) return;
    // The staged data: the database's archive and the tracks beside it.
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    ASSERT_TRUE(std::filesystem::exists(dir / "Data.mix")) << dir;
    ASSERT_EQ(chdir(dir.c_str()), 0);
    SetDefaultFileSource(eFILESOURCE_DISK);
    ASSERT_TRUE(CMixerRTLib::LoadValidLibs("mixfiles.lst"));
    SetDefaultFileSource(eFILESOURCE_ARCHIVE);
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    ASSERT_TRUE(m_db->LoadGameConfig());
    ASSERT_TRUE(m_db->LoadTracks());
    m_db->Load();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    SetSimulationFrequency(60.0f);

    m_adapter = new CKD_DatabaseAdapter(m_db);
    // The game's menu player with the game's view factories: the flow's
    // race state opens the real starting-grid page over the built movies.
    m_player = new CKD_ZPlayer(nullptr);
    m_player->AttachCBView(&ZMainCallback);
    SetRaceViewFactory(&CreateRaceView);
    m_menuLink = new CKD_MenuPlayerLink(m_player);
    Shell::SNeighbours n = Shell::Neighbours();
    n.database = m_adapter;
    n.race = CKD_RaceSessionAdapter::Instance();
    n.menuPlayer = m_menuLink;
    m_saved = Shell::Neighbours();
    Shell::Neighbours() = n;
  }
  void TearDown() override {
    // The race's pages go first, as the flow's race state unloads them.
    if (m_player) m_player->UnloadAll();
    CKD_RaceSessionAdapter::Instance()->ReleaseRace();
    if (m_adapter) Shell::Neighbours() = m_saved;
    SetRaceViewFactory(nullptr);
    delete m_menuLink;
    m_menuLink = nullptr;
    delete m_player;
    m_player = nullptr;
    delete m_adapter;
    m_adapter = nullptr;
    SetCurrentRaceParameters(nullptr);
    KD_SetRaceSide(nullptr);
    if (m_db) CDB_QRBDatabase::Destroy();
    m_db = nullptr;
    CMixerRTLib::ResetCache();
    flowtest::FlowEnv::TearDown();
  }
  // The player's quick race on the test track against three riders.
  void ChooseQuickRace() {
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    ASSERT_NE(rm, nullptr);
    m_track = m_db->m_poTracks->FindByKey("TestRing");
    ASSERT_NE(m_track, nullptr);
    rm->SetTrack(m_track);
    rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
    m_db->SetGameMode(DB::QUICKRACE);
    CDB_QuickRace* qr = rm->m_poQuickRace;
    qr->m_uOpponents = 3;
    qr->m_uStartPosition = 0;
    qr->m_bFinished = true;  // the last race's
    m_adapter->SetupCurrentRace();
    EXPECT_FALSE(qr->m_bFinished);
    qr->m_iSeed = 20091;
  }
  // One application frame of 1/60 s: the controller's race frame, then
  // the menus' update and the synchronisation point.
  void Frame() {
    controller->RaceFrame(0.0f, 1.0f / 60.0f);
    m_player->Frame(1.0f / 60.0f);
    m_player->PostFrame();
    m_player->GetThreadSync()->SynchronizeMT();
    m_player->GetThreadSync()->UpdateMT();
    CKD_Layout_EnableDrawThreadsync::Instance()->SynchronizeMT();
  }
  std::string State() {
    CFSMState* s = controller->GetCurrentState();
    return s ? s->GetName() : "";
  }
  bool LeavesTheGridWait(bool realMenus);
  CFSMState* Named(CFSMState* state, const char* name) {
    state->SetName(name);
    return Own(state);
  }

  CDB_QRBDatabase* m_db = nullptr;
  CDB_Track* m_track = nullptr;
  CKD_DatabaseAdapter* m_adapter = nullptr;
  CKD_ZPlayer* m_player = nullptr;
  CKD_MenuPlayerLink* m_menuLink = nullptr;
  Shell::SNeighbours m_saved{};
};

TEST_F(RaceSession, TheFlowBuildsStepsPausesAndReleasesARealRace) {
  ChooseQuickRace();
  // Check -> Race { Game, Pause { Held } } -> Out, as the race group nests them.
  CFSMState* check = Named(new CGDController::CCheckIfTrackIsChanged, "Check");
  CFSMState* race = Named(new CGDController::CInArcadeRace, "Race");
  CFSMState* game = Named(new CGDController::CGame, "Game");
  CFSMState* pause = Named(new CGDController::CRacePause, "Pause");
  CFSMState* held = Named(new CFSMState, "Held");
  CFSMState* out = Named(new CFSMState, "Out");
  controller->AddState(check);
  controller->AddState(race);
  controller->AddState(out);
  race->AddState(game);
  race->AddState(pause);
  pause->AddState(held);
  check->AddTransition("OP_COMPLETED", static_cast<FSMCondition>(nullptr), race);
  race->AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), game);
  game->AddTransition("OPTIONS", static_cast<FSMCondition>(nullptr), pause);
  pause->AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), held);
  held->AddTransition("RESUME", static_cast<FSMCondition>(nullptr), game);
  game->AddTransition("END_RACE", static_cast<FSMCondition>(nullptr), out);
  controller->m_poInitialState = check;
  controller->Init();
  Run();
  ASSERT_EQ(State(), "Game");

  auto* made = dynamic_cast<CRace*>(GetRace());
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(Shell::Neighbours().race->GetCurrentRace(), static_cast<IObject*>(made));
  EXPECT_TRUE(made->IsTrackLoaded());
  EXPECT_EQ(made->GetParameters()->m_poTrack, m_track);
  EXPECT_EQ(made->GetVehicleCount(), 4);
  ASSERT_NE(CKD_RaceSessionAdapter::Instance()->GetInput(), nullptr);
  ASSERT_NE(LeaveBoxDispatcher::Peek(), nullptr);
  // The flow's notices reach the race's listeners (the change-scene page
  // hears the request to leave the pit box through them).
  struct Heard : IObject {
    void OnEvent(IObject*, int32_t code, int32_t value) override { seen.emplace_back(code, value); }
    std::vector<std::pair<int32_t, int32_t>> seen;
  } heard;
  ASSERT_TRUE(made->AddListener(&heard));
  Shell::Neighbours().race->NotifyRace(CGDController::CChangeScene::kChangeSceneCode, 1);
  made->RemoveListener(&heard);
  EXPECT_EQ(heard.seen, (std::vector<std::pair<int32_t, int32_t>>{{CGDController::CChangeScene::kChangeSceneCode, 1}}));

  // The first frame switches the stepping on; every later one steps 1/60 s.
  Frame();
  EXPECT_EQ(made->GetStepCount(), 0);
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_GT(made->GetStepCount(), 0);
  // The flow opened the starting grid: the race leaves its wait for the
  // grid page because the page is open, and the page's show gives the go
  // signal; the race clock runs from the green light (within a minute).
  EXPECT_TRUE(made->IsTriggerSet(CAbsRace::TRIGGER_GRID_VIEW_OPENED) ||
              made->GetRaceState() > CAbsRace::STATE_GRID_PAGE);
  for (int i = 0; made->GetRaceState() <= CAbsRace::STATE_GRID_PAGE && i < 600; ++i) Frame();
  EXPECT_GT(made->GetRaceState(), CAbsRace::STATE_GRID_PAGE);
  for (int i = 0; made->GetRaceState() != CAbsRace::STATE_RACING && i < 3600; ++i) Frame();
  ASSERT_EQ(made->GetRaceState(), CAbsRace::STATE_RACING);
  const float green = made->GetRaceClock();
  const int32_t atGreen = made->GetStepCount();
  for (int i = 0; i < 60; ++i) Frame();
  const int32_t steps = atGreen + 60;
  EXPECT_EQ(made->GetStepCount(), steps);
  EXPECT_NEAR(made->GetRaceClock(), green + 1.0f, 1e-3f);

  // Paused, the race stands, its stepping off; resumed, it goes on.
  controller->SetEvent("OPTIONS", 1, 0);
  Run();
  ASSERT_EQ(State(), "Held");
  EXPECT_TRUE(made->IsPaused());
  EXPECT_TRUE(Shell::Neighbours().race->IsPaused());
  made->UpdateFrame(0.0f, 0.5f);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(made->GetStepCount(), steps);
  controller->SetEvent("RESUME", 1, 0);
  Run();
  ASSERT_EQ(State(), "Game");
  EXPECT_FALSE(made->IsPaused());
  for (int i = 0; i < 31; ++i) Frame();
  EXPECT_EQ(made->GetStepCount(), steps + 30);

  // Frozen (a save page over the race): the steps go on, the clock does not.
  const float clock = made->GetRaceClock();
  Shell::Neighbours().race->SetFrozen(true);
  EXPECT_TRUE(Shell::Neighbours().race->IsMenuHeld());
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(made->GetStepCount(), steps + 60);
  EXPECT_FLOAT_EQ(made->GetRaceClock(), clock);
  Shell::Neighbours().race->SetFrozen(false);
  EXPECT_FALSE(Shell::Neighbours().race->IsMenuHeld());
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_NEAR(made->GetRaceClock(), clock + 0.5f, 1e-3f);

  // A restart runs the same race again from its grid.
  m_db->m_poRaceMng->m_poQuickRace->m_bFinished = true;
  Shell::Neighbours().database->RestartCurrentRace();
  EXPECT_FALSE(m_db->m_poRaceMng->m_poQuickRace->m_bFinished);
  Shell::Neighbours().race->Restart();
  EXPECT_EQ(GetRace(), made);
  EXPECT_EQ(made->GetStepCount(), 0);
  EXPECT_EQ(made->GetRaceClock(), 0.0f);
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_GT(made->GetStepCount(), 0);  // it steps again from its grid

  // Leaving the race group releases the race, its input and its dispatcher.
  controller->SetEvent("END_RACE", 1, 0);
  Run();
  EXPECT_EQ(State(), "Out");
  EXPECT_EQ(GetRace(), nullptr);
  EXPECT_EQ(Shell::Neighbours().race->GetCurrentRace(), nullptr);
  EXPECT_EQ(CKD_RaceSessionAdapter::Instance()->GetInput(), nullptr);
  EXPECT_EQ(LeaveBoxDispatcher::Peek(), nullptr);
  EXPECT_EQ(controller->m_iRaceFrameMode, 0);
  Frame();  // a frame without a race is nothing
}

// The flow's race state over the chosen quick race, with the real menu
// player or one that opens nothing; answers whether the race left its
// wait for the grid page within ten seconds of frames (far more than the
// page takes to answer), having reached that wait.
bool RaceSession::LeavesTheGridWait(bool realMenus) {
  Shell::Neighbours().menuPlayer = realMenus ? static_cast<IKD_MenuPlayer*>(m_menuLink) : &menu;
  ChooseQuickRace();
  CFSMState* check = Named(new CGDController::CCheckIfTrackIsChanged, "Check");
  CFSMState* race = Named(new CGDController::CInArcadeRace, "Race");
  CFSMState* game = Named(new CGDController::CGame, "Game");
  controller->AddState(check);
  controller->AddState(race);
  race->AddState(game);
  check->AddTransition("OP_COMPLETED", static_cast<FSMCondition>(nullptr), race);
  race->AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), game);
  controller->m_poInitialState = check;
  controller->Init();
  Run();
  EXPECT_EQ(State(), "Game");
  auto* made = dynamic_cast<CRace*>(GetRace());
  if (!made) return false;
  bool reachedWait = false;
  for (int i = 0; i < 600 && made->GetRaceState() <= CAbsRace::STATE_GRID_PAGE; ++i) {
    Frame();
    reachedWait |= made->GetRaceState() == CAbsRace::STATE_GRID_PAGE;
  }
  EXPECT_TRUE(reachedWait);
  // The pages read the player's bike: its rev counter and shift point.
  IKD_RacePageFiles* files = CKD_RacePageContext::Files();
  EXPECT_NE(files, nullptr);
  if (files) {
    EXPECT_STREQ(files->GetRPMGaugeFile(0), "Menu\\rpm_gauge.mwf");
    EXPECT_GT(files->GetGaugeShiftPoint(0), 10000);
    EXPECT_EQ(files->GetRPMGaugeFile(1), nullptr);
  }
  return made->GetRaceState() > CAbsRace::STATE_GRID_PAGE;
}

// The same race from the same flow waits for good without the page.
TEST_F(RaceSession, WithoutTheStartingGridTheRaceWaitsForIt) { EXPECT_FALSE(LeavesTheGridWait(false)); }
TEST_F(RaceSession, TheOpenStartingGridLetsTheRaceLeaveItsWait) { EXPECT_TRUE(LeavesTheGridWait(true)); }

// The starting grid's state shows the line-up through the race's umbrella
// camera (the grid scene's flight rides it); leaving it hands the race to
// its default camera, the TV view (the start page turns to the in-game
// view when its show ends).
TEST_F(RaceSession, TheStartingGridFilmsThroughTheUmbrellaCamera) {
  Shell::Neighbours().menuPlayer = &menu;
  ChooseQuickRace();
  CFSMState* check = Named(new CGDController::CCheckIfTrackIsChanged, "Check");
  CFSMState* race = Named(new CGDController::CInArcadeRace, "Race");
  auto* grid = new CGDController::CStartingGrid;
  grid->SetFileName("Menu\\pre_starting_grid.mwf");
  Named(grid, "Grid");
  CFSMState* game = Named(new CGDController::CGame, "Game");
  controller->AddState(check);
  controller->AddState(race);
  race->AddState(grid);
  race->AddState(game);
  check->AddTransition("OP_COMPLETED", static_cast<FSMCondition>(nullptr), race);
  race->AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), grid);
  grid->AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), game);
  controller->m_poInitialState = check;
  controller->Init();
  Run();
  ASSERT_EQ(State(), "Grid");
  CAbsRace* made = GetRace();
  ASSERT_NE(made, nullptr);
  CKD_RaceViewManger* views = made->GetRaceViewManager();
  ASSERT_NE(views, nullptr);
  ASSERT_NE(views->GetUmbrellaCamera(), nullptr);
  EXPECT_EQ(views->GetCurrentView(), views->GetUmbrellaCamera());
  // The race's frames during the grid do not take the view back.
  for (int i = 0; i < 30; ++i) Frame();
  EXPECT_EQ(views->GetCurrentView(), views->GetUmbrellaCamera());
  controller->SetEvent("PROCEED", 1, 0);
  Run();
  ASSERT_EQ(State(), "Game");
  ASSERT_NE(views->GetTvSet(), nullptr);
  EXPECT_EQ(views->GetCurrentCamera(), views->GetTvSet());
  EXPECT_EQ(views->GetContext(), CKD_RaceViewManger::CONTEXT_TV);
}

TEST_F(RaceSession, NoRaceIsMadeWithoutARaceKindOrForAnOnlineRecord) {
  IKD_RaceSession* session = Shell::Neighbours().race;
  struct Case {
    const char* what;
    int32_t mode;
    bool online;
  } cases[] = {
      {"no game mode, no race kind", DB::GAMEMODE_NONE, false},
      {"an online record", DB::QUICKRACE, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ChooseQuickRace();
    m_db->SetGameMode(c.mode);
    session->SetCurrentRaceParameters(m_track, 0);
    if (c.online) {
      ASSERT_NE(GetCurrentRaceParameters(), nullptr);
      GetCurrentRaceParameters()->m_uFlags |= SKD_RaceParameters::ONLINE;
    } else {
      EXPECT_EQ(GetCurrentRaceParameters(), nullptr);
    }
    EXPECT_EQ(session->CreateRace(), nullptr);
    EXPECT_EQ(session->GetCurrentRace(), nullptr);
    EXPECT_EQ(CKD_RaceSessionAdapter::Instance()->GetInput(), nullptr);
    EXPECT_EQ(GetCurrentRaceParameters(), nullptr);
    session->RaceFrame(0.0f, 1.0f / 60.0f);
    session->SetPause(true, 1);
    EXPECT_FALSE(session->IsPaused());
    session->ReleaseRace();
  }
}

// The controller's ghost manager is the ghost side the time attack asks,
// and its lap is the stored ghost's lap.
TEST_F(RaceSession, TheControllersGhostManagerIsTheGhostSide) {
  IKD_RaceSession* session = Shell::Neighbours().race;
  void* manager = session->CreateGhostManager();
  ASSERT_NE(manager, nullptr);
  auto* ghosts = static_cast<CKD_GhostManager*>(manager);
  EXPECT_EQ(KD_GetGhostSide(), ghosts);
  float lap = -5.0f;
  EXPECT_FALSE(session->GetStoredGhostLap(&lap));
  SKD_VehicleEntry rider;
  ASSERT_TRUE(ghosts->TakeLap(rider, 71.5f));
  ASSERT_TRUE(session->GetStoredGhostLap(&lap));
  EXPECT_EQ(lap, 71.5f);
  EXPECT_FALSE(session->GetStoredGhostLap(nullptr));
  EXPECT_FALSE(session->GetNewGhostLap(&lap));
  session->DestroyGhostManager(manager);
  EXPECT_EQ(KD_GetGhostSide(), nullptr);
  EXPECT_FALSE(session->GetStoredGhostLap(&lap));
}

// The weather the flow drew over the kind's: the record's weather and every
// entry's tyres follow it.
TEST_F(RaceSession, TheDrawnWeatherSetsTheTyres) {
  ChooseQuickRace();
  m_db->m_poRaceMng->m_poQuickRace->m_uOpponents = 1;
  struct Case {
    int32_t weather;
    bool wet;
  } cases[] = {{0, false}, {3, true}, {1, true}, {2, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.weather);
    Shell::Neighbours().race->SetCurrentRaceParameters(m_track, c.weather);
    SKD_RaceParameters* p = GetCurrentRaceParameters();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(p->m_iWeather, c.weather);
    EXPECT_EQ(p->m_bWet, c.wet);
    for (int32_t i = 0; i < p->m_iRiderCount; ++i) {
      const SKD_AidBlock& aids = p->m_apoEntries[i]->m_oAids;
      for (int32_t tyre : {aids.m_iFrontTyre, aids.m_iRearTyre}) EXPECT_EQ(tyre >= 3, c.wet) << i;
    }
  }
}

// The track-and-weather step over the real database: the kind's track, its
// kind and the weather it drew.
TEST_F(RaceSession, TheCurrentRaceKindGivesItsTrackAndWeather) {
  SKD_RaceTrackInfo info;
  EXPECT_FALSE(m_adapter->GetCurrentRaceTrack(&info));  // no game mode yet
  ChooseQuickRace();
  ASSERT_TRUE(m_adapter->GetCurrentRaceTrack(&info));
  EXPECT_EQ(info.m_pTrackRecord, m_track);
  EXPECT_EQ(info.m_iRaceKindType, DB::QUICKRACE);
  EXPECT_GE(info.m_iWeather, 0);
  EXPECT_LE(info.m_iWeather, 3);
  EXPECT_FALSE(m_adapter->GetCurrentRaceTrack(nullptr));
}

// The end of a quick race reaches the database: the race tells the kind
// when it is over (or the flow evaluates a race left before the flag as a
// retirement), leaving the race group stores the player's best lap in the
// track's records, and the profile written afterwards carries it.
class RaceEnd : public RaceSession, public ::testing::WithParamInterface<bool> {};

TEST_P(RaceEnd, ReachesTheRaceKindAndTheSave) {
  const bool toTheFlag = GetParam();
  ChooseQuickRace();
  CDB_QuickRace* qr = m_db->m_poRaceMng->m_poQuickRace;
  qr->m_uLapsPercentage = 20;  // one of the test track's five laps
  // A record any lap of the test track beats.
  m_track->GetEventRecord()->m_fTime = 999.0f;
  CFSMState* race = Named(new CGDController::CInArcadeRace, "Race");
  CFSMState* game = Named(new CGDController::CGame, "Game");
  CFSMState* out = Named(new CFSMState, "Out");
  controller->AddState(race);
  controller->AddState(out);
  race->AddState(game);
  race->AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), game);
  game->AddTransition("END_RACE", static_cast<FSMCondition>(nullptr), out);
  controller->m_poInitialState = race;
  Shell::Neighbours().race->SetCurrentRaceParameters(m_track, 0);
  controller->Init();
  Run();
  ASSERT_EQ(State(), "Game");
  auto* made = dynamic_cast<CRace*>(GetRace());
  ASSERT_NE(made, nullptr);
  EXPECT_FALSE(m_adapter->IsCurrentRaceEvaluated());

  // The player rides on the autopilot from the green light; the race is
  // over when he takes the flag (a simulated limit of five minutes).
  int frames = 0;
  for (; made->GetRaceState() != CAbsRace::STATE_RACING && frames < 3600; ++frames) Frame();
  ASSERT_EQ(made->GetRaceState(), CAbsRace::STATE_RACING);
  EXPECT_FALSE(ORV::CQRB09App::MenusWantPointer(made, made->IsPaused())) << "on track the pointer is the rider's";
  made->SetAutopilot(true);
  const SKD_RaceVehicleData* me = made->GetHumanVData(0);
  ASSERT_TRUE(me && me->m_poTimes);
  if (toTheFlag) {
    for (; made->GetRaceState() != CAbsRace::STATE_FINISHED && frames < 5 * 3600; ++frames) Frame();
    ASSERT_EQ(made->GetRaceState(), CAbsRace::STATE_FINISHED);
    EXPECT_TRUE(qr->m_bFinished);
    EXPECT_TRUE(m_adapter->IsCurrentRaceEvaluated());
    // The kind's result ranking holds the four riders, the player with
    // the race's times for him.
    CDB_Ranking* ranking = qr->GetRanking();
    ASSERT_NE(ranking, nullptr);
    const CDB_Pilot* player = m_db->m_poPilots->FindByKey("R_Lindqvist");
    const CDB_RankingItem* mineRanked = nullptr;
    for (uint32_t i = 0; i < 4; ++i) {
      const CDB_RankingItem* item = ranking->GetItem(i);
      ASSERT_TRUE(item && item->GetPilot()) << i;
      if (item->GetPilot() == player) mineRanked = item;
    }
    ASSERT_NE(mineRanked, nullptr);
    EXPECT_EQ(mineRanked->m_fTotalTime, me->m_poTimes->m_fRaceTime);
    EXPECT_EQ(mineRanked->m_fBestLap, me->m_poTimes->m_fBestLap);
    EXPECT_EQ(qr->m_fBestLap, me->m_poTimes->m_fBestLap);
    // The flow's podium test reads that ranking through the adapter: riders
    // as indices of the rider list, the player among them.
    EXPECT_TRUE(m_adapter->HasCurrentRanking());
    EXPECT_EQ(m_adapter->GetPlayerRider(), m_db->m_poPilots->IndexOf(player));
    for (int32_t i = 0; i < 4; ++i)
      EXPECT_EQ(m_adapter->GetRankingRider(i),
                m_db->m_poPilots->IndexOf(ranking->GetItem(static_cast<uint32_t>(i))->GetPilot())) << i;
    for (int32_t outside : {-1, 255, 256}) EXPECT_EQ(m_adapter->GetRankingRider(outside), -1) << outside;
    EXPECT_EQ(IsPlayerOnPodium(nullptr), ranking->GetPosition(player) < 3);
  } else {
    for (int i = 0; i < 600; ++i) Frame();
    ASSERT_EQ(made->GetRaceState(), CAbsRace::STATE_RACING);
    EXPECT_FALSE(qr->m_bFinished);
  }
  const SKD_RaceTimeRecord mine = *me->m_poTimes;

  // Leaving the race group: evaluated (when the race did not say), left,
  // and the manager moves on.
  controller->SetEvent("END_RACE", 1, 0);
  Run();
  ASSERT_EQ(State(), "Out");
  EXPECT_EQ(GetRace(), nullptr);
  EXPECT_TRUE(qr->m_bFinished);
  EXPECT_FALSE(m_adapter->IsCurrentRaceEvaluated());  // the next race starts afresh
  const SKD_TrackRecord& record = *m_track->GetEventRecord();
  if (toTheFlag) {
    EXPECT_EQ(mine.m_iLaps, 1);
    EXPECT_TRUE(mine.m_uFinished);
    ASSERT_GT(mine.m_fBestLap, 0.0f);
    ASSERT_LT(mine.m_fBestLap, 3600.0f);
    EXPECT_EQ(record.m_fTime, mine.m_fBestLap);
    EXPECT_EQ(record.m_iOrigin, SKD_TrackRecord::FROM_PLAY);
  } else {
    EXPECT_EQ(mine.m_iLaps, 0);
    EXPECT_EQ(record.m_fTime, 999.0f);  // no lap, nothing offered
  }

  // The profile written now holds the record; read back over a changed one.
  std::vector<uint8_t> image(m_db->GetSize(0));
  uint32_t written = 0;
  ASSERT_TRUE(m_db->Save(0, image.data(), static_cast<uint32_t>(image.size()), &written));
  m_track->GetEventRecord()->m_fTime = 12.5f;
  ASSERT_TRUE(m_db->Load(0, image.data(), written, nullptr));
  EXPECT_EQ(m_track->GetEventRecord()->m_fTime, toTheFlag ? mine.m_fBestLap : 999.0f);
}

INSTANTIATE_TEST_SUITE_P(FlagOrLeft, RaceEnd, ::testing::Values(true, false));

// After the flag the results page's replay button plays the race back: the
// flow asks the race for its replay and opens the replay page, whose
// transport lets the race (paused by the results) run the playback with
// the replay cameras. The transport's quit asks the replay's pause question
// over the replay, which is held under it (the transport takes none of its
// keys) with the race layouts hidden; "back to results" goes back to the
// results, which still show the race's own result.
TEST_F(RaceSession, TheResultsReplayPlaysTheRaceBackAndReturnsToTheResults) {
  ChooseQuickRace();
  m_db->m_poRaceMng->m_poQuickRace->m_uLapsPercentage = 20;  // one lap
  // Race { Game, Results, Replay { ReplaySetPause, ReplayOptions } }, as the
  // race group nests them.
  CFSMState* race = Named(new CGDController::CInArcadeRace, "Race");
  CFSMState* game = Named(new CGDController::CGame, "Game");
  auto* results = new CKD_GDController::COpenPlyxM;
  results->SetFileName("Menu\\race_result.mwf");
  results->SetInputEnabled(false);
  Named(results, "Results");
  auto* replay = new CGDController::CZReplay;
  replay->SetFileName("Menu\\replay_screen.mwf");
  replay->SetInputEnabled(false);
  Named(replay, "Replay");
  CFSMState* setPause = Named(new CGDController::CSetReplayPause, "ReplaySetPause");
  auto* options = new CZReplayPause;
  options->GetTitle()->SetId("PAUSE", 0);  // as the race's graph gives it
  Named(options, "ReplayOptions");
  CFSMState* removePause = Named(new CGDController::CRemoveReplayPause, "ReplayRemovePause");
  controller->AddState(race);
  race->AddState(game);
  race->AddState(results);
  race->AddState(replay);
  replay->AddState(setPause);
  replay->AddState(options);
  replay->AddState(removePause);
  race->AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), game);
  game->AddTransition("END_RACE", static_cast<FSMCondition>(nullptr), results);
  results->AddTransition("PCBTN_EXTRA1", static_cast<FSMCondition>(nullptr), replay);
  replay->AddTransition("QUIT_REPLAY", static_cast<FSMCondition>(nullptr), setPause);
  setPause->AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), options);
  options->AddTransition("BTN_CHOICE1", static_cast<FSMCondition>(nullptr), removePause);
  removePause->AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), replay);
  options->AddTransition("BTN_CHOICE2", PostViewLabel, replay, const_cast<char*>("GOTORESULT"));
  replay->AddTransition("GOTORESULT", static_cast<FSMCondition>(nullptr), results);
  controller->m_poInitialState = race;
  Shell::Neighbours().race->SetCurrentRaceParameters(m_track, 0);
  controller->Init();
  Run();
  ASSERT_EQ(State(), "Game");
  auto* made = dynamic_cast<CRace*>(GetRace());
  ASSERT_NE(made, nullptr);

  // The player rides on the autopilot to the flag.
  int frames = 0;
  for (; made->GetRaceState() != CAbsRace::STATE_RACING && frames < 3600; ++frames) Frame();
  ASSERT_EQ(made->GetRaceState(), CAbsRace::STATE_RACING);
  EXPECT_FALSE(ORV::CQRB09App::MenusWantPointer(made, made->IsPaused())) << "on track the pointer is the rider's";
  made->SetAutopilot(true);
  for (; made->GetRaceState() != CAbsRace::STATE_FINISHED && frames < 5 * 3600; ++frames) Frame();
  ASSERT_EQ(made->GetRaceState(), CAbsRace::STATE_FINISHED);
  const int32_t count = made->GetVehicleCount();
  std::vector<SKD_RaceTimeRecord> result;
  for (int32_t i = 0; i < count; ++i) {
    ASSERT_NE(made->GetResultTimes(i), nullptr) << i;
    result.push_back(*made->GetResultTimes(i));
  }
  auto sameResult = [&] {
    for (int32_t i = 0; i < count; ++i) {
      const SKD_RaceTimeRecord* now = made->GetResultTimes(i);
      if (!now || now->m_iPosition != result[i].m_iPosition || now->m_fRaceTime != result[i].m_fRaceTime ||
          now->m_iLaps != result[i].m_iLaps)
        return false;
    }
    return true;
  };

  // The results pause the race behind them.
  controller->SetEvent("END_RACE", 1, 0);
  Run();
  ASSERT_EQ(State(), "Results");
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(made->IsPaused());
  ASSERT_NE(m_player->GetFlashFile(results->m_iMovieId), nullptr);

  // The replay button: the replay page takes the race's transport and the
  // race plays itself back from its countdown.
  controller->SetEvent("PCBTN_EXTRA1", 1, 0);
  Run();
  ASSERT_EQ(State(), "Replay");
  EXPECT_EQ(m_player->GetFlashFile(results->m_iMovieId), nullptr);
  CKD_ZFlashFile* movie = m_player->GetFlashFile(replay->m_iMovieId);
  ASSERT_NE(movie, nullptr);
  auto* page = dynamic_cast<CVOS_ZVReplay*>(movie->GetView());
  ASSERT_NE(page, nullptr);
  EXPECT_TRUE(page->HasTransport());
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_TRUE(movie->IsInputEnabled());
  EXPECT_FALSE(made->IsPaused());
  ASSERT_NE(made->GetReplay(), nullptr);
  EXPECT_EQ(made->GetReplay()->GetMode(), CKD_Replay::MODE_PLAY);
  for (int i = 0; made->GetRaceState() != CAbsRace::STATE_RACING && i < 3600; ++i) Frame();
  ASSERT_EQ(made->GetRaceState(), CAbsRace::STATE_RACING);
  const float clock = made->GetRaceClock();
  for (int i = 0; i < 60; ++i) Frame();
  EXPECT_NEAR(made->GetRaceClock(), clock + 1.0f, 1e-3f);
  EXPECT_TRUE(sameResult());
  // The playback races again, but it is watched: a click reaches the
  // transport's buttons.
  EXPECT_TRUE(ORV::CQRB09App::MenusWantPointer(made, made->IsPaused()));

  // The transport pauses and plays the playback.
  SKD_ZTransition press;
  std::snprintf(press.name, sizeof press.name, "BTN_%d", static_cast<int>(CVOS_ZVReplay::kPause));
  page->OnTransition(&press);
  EXPECT_TRUE(made->IsPaused());
  EXPECT_TRUE(page->Button(CVOS_ZVReplay::kPlay).IsActiveWish());
  std::snprintf(press.name, sizeof press.name, "BTN_%d", static_cast<int>(CVOS_ZVReplay::kPlay));
  page->OnTransition(&press);
  EXPECT_FALSE(made->IsPaused());

  // Quit: the replay pauses and is held under its question, the race
  // layouts hidden; resumed, the replay plays and answers again.
  controller->SetEvent("QUIT_REPLAY", 1, 0);
  Run();
  ASSERT_EQ(State(), "ReplayOptions");
  for (int i = 0; i < 5; ++i) Frame();
  controller->SetEvent("BTN_CHOICE1", 1, 0);
  Run();
  ASSERT_EQ(State(), "Replay");
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(made->IsPaused());
  ASSERT_NE(movie->GetNavigation(), nullptr);
  EXPECT_FALSE(movie->GetNavigation()->IsLocked());
  controller->SetEvent("QUIT_REPLAY", 1, 0);
  Run();
  ASSERT_EQ(State(), "ReplayOptions");
  EXPECT_TRUE(made->IsPaused());
  for (int i = 0; i < 5; ++i) Frame();
  ASSERT_NE(movie->GetNavigation(), nullptr);
  EXPECT_TRUE(movie->GetNavigation()->IsLocked()) << "the transport would take the question's keys";
  const auto& calls = fakes.log.calls;
  const auto hidden = std::find_if(calls.rbegin(), calls.rend(),
                                   [](const std::string& c) { return c.rfind("Screens.EnableLayoutDraw", 0) == 0; });
  ASSERT_NE(hidden, calls.rend());
  EXPECT_EQ(*hidden, "Screens.EnableLayoutDraw 0") << "the replay's layout would cover the question";
  // "Back to results": the question's second button returns to the replay,
  // which leaves by "GOTORESULT"; the results pause the race again and
  // still hold its result.
  controller->SetEvent("BTN_CHOICE2", 1, 0);
  Run();
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_FALSE(movie->GetNavigation()->IsLocked());
  controller->SetEvent("GOTORESULT", 1, 0);
  Run();
  ASSERT_EQ(State(), "Results");
  EXPECT_EQ(m_player->GetFlashFile(replay->m_iMovieId), nullptr);
  for (int i = 0; i < 5; ++i) Frame();
  EXPECT_NE(m_player->GetFlashFile(results->m_iMovieId), nullptr);
  EXPECT_TRUE(made->IsPaused());
  EXPECT_TRUE(sameResult());
}

// A quick race records the player's lap: after the flag the engineer's
// way to the telemetry page ("GOTO_DATA", open only while a lap is held)
// opens the page over the lap just ridden, on the race's track. The
// database goes later; a page opened then reads none of its records.
TEST_F(RaceSession, AQuickRaceLapShowsOnTheTelemetryPage) {
  CDB_TelemetryMng* telemetry = CDB_TelemetryMng::GetInstance();
  telemetry->Clear();
  ChooseQuickRace();
  m_db->m_poRaceMng->m_poQuickRace->m_uLapsPercentage = 20;  // one lap
  // Race { Game, Data, NoData }, the engineer's two ways.
  CFSMState* race = Named(new CGDController::CInArcadeRace, "Race");
  CFSMState* game = Named(new CGDController::CGame, "Game");
  auto* data = new CKD_GDController::COpenPlyxBgn;
  data->SetFileName("Menu\\box_telemetry_data.mwf");
  data->SetInputEnabled(false);
  Named(data, "Data");
  CFSMState* noData = Named(new CFSMState, "NoData");
  controller->AddState(race);
  race->AddState(game);
  race->AddState(data);
  race->AddState(noData);
  race->AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), game);
  game->AddTransition("GOTO_DATA", HasTelemetry, data);
  game->AddTransition("GOTO_DATA", static_cast<FSMCondition>(nullptr), noData);
  noData->AddTransition("BACK", static_cast<FSMCondition>(nullptr), game);
  controller->m_poInitialState = race;
  Shell::Neighbours().race->SetCurrentRaceParameters(m_track, 0);
  controller->Init();
  Run();
  ASSERT_EQ(State(), "Game");
  auto* made = dynamic_cast<CRace*>(GetRace());
  ASSERT_NE(made, nullptr);
  EXPECT_TRUE(made->GetParameters()->m_bTelemetry);

  // Before a lap is done there is nothing to show.
  int frames = 0;
  for (; made->GetRaceState() != CAbsRace::STATE_RACING && frames < 3600; ++frames) Frame();
  ASSERT_EQ(made->GetRaceState(), CAbsRace::STATE_RACING);
  controller->SetEvent("GOTO_DATA", 1, 0);
  Run();
  EXPECT_EQ(State(), "NoData");
  controller->SetEvent("BACK", 1, 0);
  Run();
  ASSERT_EQ(State(), "Game");

  made->SetAutopilot(true);
  for (; made->GetRaceState() != CAbsRace::STATE_FINISHED && frames < 5 * 3600; ++frames) Frame();
  ASSERT_EQ(made->GetRaceState(), CAbsRace::STATE_FINISHED);
  const SKD_RaceVehicleData* human = made->GetHumanVData(0);
  ASSERT_NE(human, nullptr);
  const SKD_RaceTimeRecord* mine = made->GetResultTimes(human->m_iIndex);
  ASSERT_NE(mine, nullptr);
  ASSERT_EQ(mine->m_iLaps, 1);

  controller->SetEvent("GOTO_DATA", 1, 0);
  Run();
  ASSERT_EQ(State(), "Data");
  for (int i = 0; i < 5; ++i) Frame();
  CKD_ZFlashFile* movie = m_player->GetFlashFile(data->m_iMovieId);
  ASSERT_NE(movie, nullptr);
  auto* page = dynamic_cast<CVOS_ZVTelemetryData*>(movie->GetView());
  ASSERT_NE(page, nullptr);
  EXPECT_NEAR(telemetry->m_fTimeA, mine->m_fBestLap, 0.05f);
  EXPECT_GT(page->LapA().GetUsedCount(), 100u);
  EXPECT_FALSE(page->HasLapB());
  EXPECT_EQ(telemetry->GetRecordedTrack(), m_track);
  const SKD_VehicleEntry* entry = made->GetParameters()->m_apoEntries[human->m_iIndex];
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(telemetry->GetRecordedPilot(), entry->m_poPilot);
  ASSERT_NE(telemetry->GetRecordedPilot(), nullptr);

  // The race and then the database go; the lap stays, their records do not.
  m_player->UnloadAll();
  CKD_RaceSessionAdapter::Instance()->ReleaseRace();
  Shell::Neighbours() = m_saved;
  delete m_adapter;
  m_adapter = nullptr;
  CDB_QRBDatabase::Destroy();
  m_db = nullptr;
  EXPECT_TRUE(CKD_RaceSessionAdapter::Instance()->HasTelemetry());
  EXPECT_EQ(telemetry->GetRecordedTrack(), nullptr);
  EXPECT_EQ(telemetry->GetRecordedPilot(), nullptr);
  CVOS_ZVTelemetryData later(nullptr);
  EXPECT_GT(later.LapA().GetUsedCount(), 100u);
  telemetry->Clear();
}

// Quitting the game during a race: the application's shutdown releases the
// race before the graph and the database go.
class RaceAtQuit : public shelltest::ShellEnv {};

TEST_F(RaceAtQuit, TheApplicationsShutdownReleasesARunningRace) {
  Shell::SNeighbours saved = Shell::Neighbours();
  Shell::Neighbours().race = CKD_RaceSessionAdapter::Instance();
  {
    ORV::CQRB09App app;
    ASSERT_TRUE(app.Init(&engine));
    auto* parameters = DB::New<SKD_RaceParameters>();
    parameters->m_uFlags = SKD_RaceParameters::RACE;
    SetCurrentRaceParameters(parameters);
    ASSERT_NE(Shell::Neighbours().race->CreateRace(), nullptr);
    app.Frame(0.016f);
    app.Release();
    EXPECT_EQ(GetRace(), nullptr);
    EXPECT_EQ(CKD_RaceSessionAdapter::Instance()->GetInput(), nullptr);
  }
  Shell::Neighbours() = saved;
}

}  // namespace
