// The game-flow states, each entered and left inside a small machine
// against recording fakes of its neighbours: the calls it makes, in order,
// and the event that moves the machine on.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/flow/LeaveBoxDispatcher.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/tests/FlowFakes.h"

namespace {

using Calls = std::vector<std::string>;

// One row of the table below. A row holds a factory instead of a finished state, because the
// fixture is torn down and set up again before each row and the state has to be built in the new
// one.
struct SStateCase {
  const char* name;
  std::function<CFSMState*()> make;
  // May be null when the fixture's defaults serve; the loop tests it before calling.
  std::function<void(flowtest::FlowDatabase&)> setup;
  // Null means the state posts nothing that leads on, so the machine is expected to rest in it,
  // and `calls` then holds the entry calls alone.
  const char* outcome;  // the event that leaves the state
  Calls calls;          // entry then exit
};

// Adds nothing to FlowEnv; it gives these tests their suite name, while the fakes, `controller`
// and the helpers Own, Start, Run and Event come from the base.
class FlowStates : public flowtest::FlowEnv {};

// Runs each row through the same steps: fresh fixture, optional setup, entry, the posted event,
// exit. The log is compared whole and in order, so an extra, missing or swapped call fails the row
// just as a wrong event does.
TEST_F(FlowStates, EachStateMakesItsCallsAndPostsItsEvent) {
  const std::vector<SStateCase> cases = {
      {"CProceed", [] { return new CKD_GDController::CProceed; }, nullptr, "PROCEED", {}},
      {"COpenPlyx with PLYXOPEN",
       [] {
         auto* s = new CKD_GDController::COpenPlyx;
         // The 3 comes back in the expected call "Menu.LoadPage Menu\options.mwf 3 default". Where
         // the argument is left out, as for CZReplay below, the log shows 0.
         s->SetFileName("Menu\\options.mwf", 3);
         // This makes the state post PLYXOPEN itself once the page is loaded, so the machine
         // leaves it and the row sees the unload too. Without it the state waits, as the test
         // after this one shows.
         s->SetPostOpened(true);
         return s;
       },
       nullptr,
       "PLYXOPEN",
       {"Menu.LoadPage Menu\\options.mwf 3 default", "Menu.SetInputEnabled 1 1", "Menu.Unload 1"}},
      {"COpenPlyxMFiles with two files",
       [] {
         // Both files are loaded in the order they were added. On exit they are released by
         // number, 1 then 2, not by name.
         auto* s = new CKD_GDController::COpenPlyxMFiles;
         s->AddFile("Menu\\a.mwf", 0);
         s->AddFile("Menu\\b.mwf", 0);
         return s;
       },
       nullptr,
       "PROCEED",
       {"Menu.LoadInMemory Menu\\a.mwf", "Menu.LoadInMemory Menu\\b.mwf", "Menu.UnloadFromMemory 1",
        "Menu.UnloadFromMemory 2"}},
      {"CPlyxResources",
       [] {
         // Two fonts taken on entry must give two releases on exit, one for each AddFont.
         auto* s = new CKD_GDController::CPlyxResources;
         s->AddFont("Title");
         s->AddFont("Body");
         return s;
       },
       nullptr,
       "PROCEED",
       {"Menu.GetFont Title", "Menu.GetFont Body", "Menu.ReleaseFont", "Menu.ReleaseFont"}},
      {"CLibPreload",
       [] {
         auto* s = new CKD_GDController::CLibPreload;
         // The library is loaded by name but the expected unload carries 77, so the name alone
         // does not serve for the exit call.
         s->SetLibrary("shared");
         return s;
       },
       nullptr,
       "PROCEED",
       {"Menu.LoadLibrary shared", "Menu.UnloadLibrary 77"}},
      {"CBackFromOnline", [] { return new CKD_GDController::CBackFromOnline; }, nullptr, "PROCEED",
       {"Scene.LoadPaddockShow"}},
      {"CTelemetry outside a race", [] { return new CKD_GDController::CTelemetry; }, nullptr, "PROCEED", {}},
      {"CResetSettings", [] { return new CKD_GDController::CResetSettings; }, nullptr, "PROCEED",
       {"Db.ResetVehicleSettings"}},
      {"CInitRPG_1", [] { return new CGDController::CInitRPG_1; }, nullptr, "PROCEED", {"Db.LoadTrackDatabase"}},
      {"CInitRPG_2", [] { return new CGDController::CInitRPG_2; }, nullptr, "PROCEED",
       {"Db.LoadMasterDatabase", "Scene.CreateSceneManagers"}},
      {"CInstantStart", [] { return new CGDController::CInstantStart; }, nullptr, "PROCEED",
       {"Db.SetGameMode 9", "Db.SetupCurrentRace"}},
      {"CResetGameMode", [] { return new CGDController::CResetGameMode; }, nullptr, "PROCEED",
       {"Db.SetGameMode 0", "Scene.ReleasePendingWorld"}},
      {"CCheckAwards", [] { return new CGDController::CCheckAwards; }, nullptr, "PROCEED", {"Db.CheckAwards"}},
      {"CCompleteLoading", [] { return new CGDController::CCompleteLoading; }, nullptr, "PROCEED",
       {"Scene.PreloadResources"}},
      {"CGameLoaded", [] { return new CGDController::CGameLoaded; }, nullptr, "PROCEED",
       {"Race.WorldPostLoad", "Sound.EnableSoundFrameUpdate"}},
      {"CEnd", [] { return new CGDController::CEnd; }, nullptr, nullptr, {"App.QuitRequest 0"}},
      {"CCreateQuickRace in a weekend", [] { return new CGDController::CCreateQuickRace; },
       [](flowtest::FlowDatabase& db) {
         // Mode 3 with session 4 still has a race to set up, so SetupCurrentRace is expected. The
         // next row differs only in the session.
         db.mode = 3;
         db.session = 4;
       },
       "PROCEED", {"Db.SetupCurrentRace"}},
      {"CCreateQuickRace at the weekend's end", [] { return new CGDController::CCreateQuickRace; },
       [](flowtest::FlowDatabase& db) {
         db.mode = 3;
         // Session 12 is the end of the weekend: the state posts PROCEED as before but sets up no
         // race.
         db.session = 12;
       },
       "PROCEED", {}},
      {"CRestartRace", [] { return new CGDController::CRestartRace; }, nullptr, "PROCEED",
       {"Sound.AmbienceMutex 0", "Sound.MusicMutex -1", "Sound.SoundFrameUpdate 0.0", "Sound.StopVehicleSounds",
        "Db.RestartCurrentRace", "App.RefreshMenuPads", "Race.Restart"}},
      {"CRacePause", [] { return new CGDController::CRacePause; }, nullptr, "PROCEED",
       {"Race.SetPause 1 1", "Race.SetPause 0 0"}},
      {"CSafeStopMusic", [] { return new CGDController::CSafeStopMusic; }, nullptr, "PROCEED",
       {"Sound.MusicMutex -1", "Sound.SoundFrameUpdate 0.0"}},
      {"CEndLoading", [] { return new CGDController::CEndLoading; }, nullptr, "PROCEED",
       {"App.LoadingFinished", "App.SetGameRunning", "App.CloseLoadingScreen", "App.SetLoadingByte 0",
        "App.ScheduleLoadingUnload", "App.EnableProfileHandling 1", "App.EnableOnlineErrors 1"}},
      {"COpenPlyxLoadingToRace", [] { return new CGDController::COpenPlyxLoadingToRace; }, nullptr, nullptr,
       {"Db.GetLoadingPage 0", "App.OpenLoadingScreen Menu\\before.mwf 0 0 1", "App.EnableProfileHandling 0",
        "App.EnableOnlineErrors 0"}},
      {"CSetPauseRace without a race", [] { return new CGDController::CSetPauseRace; }, nullptr, nullptr,
       {"Screens.EnableLayoutDraw 0", "App.RefreshMenuPads", "Menu.SaveViewsState 2"}},
      {"CSetReplayPause", [] { return new CGDController::CSetReplayPause; }, nullptr, "PROCEED",
       {"Race.SetPause 1 1"}},
      {"CRemoveReplayPause", [] { return new CGDController::CRemoveReplayPause; }, nullptr, "PROCEED",
       {"Race.SetPause 0 0"}},
      {"CZReplay",
       [] {
         // This row has no outcome, so the replay state is not left and its list ends at
         // SetInputEnabled, with no unload of the page.
         auto* s = new CGDController::CZReplay;
         s->SetFileName("Menu\\replay.mwf");
         return s;
       },
       nullptr, nullptr,
       {"Race.StartReplay", "Screens.EnableLayoutDraw 1", "Menu.LoadPage Menu\\replay.mwf 0 default",
        "Menu.SetInputEnabled 1 1"}},
      {"CSecondLoading", [] { return new CGDController::CSecondLoading; }, nullptr, "PROCEED",
       {"Scene.PreloadResources", "Scene.CreateBoxWorld", "Scene.LoadPaddockShow", "Scene.AttachSelectedBikeGraphics"}},
      {"CLoadBox in time attack", [] { return new CGDController::CLoadBox; },
       [](flowtest::FlowDatabase& db) { db.mode = 2; }, "PROCEED",
       {"Scene.SetBoxSelection", "Scene.LoadBoxScene", "Scene.AttachSelectedBikeGraphics"}},
      {"CLoadBox in a quick race", [] { return new CGDController::CLoadBox; },
       [](flowtest::FlowDatabase& db) { db.mode = 1; }, "PROCEED", {}},
      {"CResetAwards", [] { return new CGDController::CResetAwards; }, nullptr, "PROCEED", {"Db.ResetNewAwards"}},
      {"CNextChampionshipEvent from a weekend", [] { return new CGDController::CNextChampionshipEvent; },
       [](flowtest::FlowDatabase& db) { db.mode = 3; }, "PROCEED",
       {"Db.SetGameMode 4", "Db.AdvanceChampionship", "Db.SetupChampionshipRace"}},
      {"CNextChampionshipEvent after the last event", [] { return new CGDController::CNextChampionshipEvent; },
       [](flowtest::FlowDatabase& db) {
         db.mode = 4;
         db.championshipActive = true;
         // Sets both fields to 5, so the current event is the last one. AdvanceChampionship is
         // still called, but SetupChampionshipRace, which the row above expects, must not follow.
         db.championshipEvent = db.championshipEvents = 5;
       },
       "PROCEED", {"Db.AdvanceChampionship"}},
      {"CResetSetSaveFlag", [] { return new CGDController::CResetSetSaveFlag; }, nullptr, "PROCEED",
       {"Db.ClearOptionsSaveFlag"}},
      {"COpenPlyxLoadingToWeekEndIntro in session 2", [] { return new CGDController::COpenPlyxLoadingToWeekEndIntro; },
       [](flowtest::FlowDatabase& db) {
         // Mode 3 in session 2 gets the generic loading page. The row has no outcome, so the state
         // stays and only its entry calls are listed.
         db.mode = 3;
         db.session = 2;
       },
       nullptr,
       {"App.OpenLoadingScreen Menu\\generic_loading.mwf 0 0 1", "App.EnableProfileHandling 0",
        "App.EnableOnlineErrors 0"}},
      {"CRewardDone at the weekend's end of the last event", [] { return new CGDController::CRewardDone; },
       [](flowtest::FlowDatabase& db) {
         db.mode = 3;
         db.session = 12;
         // Sets both flags. With event 6 of 6 and session 12, the weekend's end and the
         // championship's last event are both reached, which gives the two calls with 1.
         db.championshipWeekend = db.championshipActive = true;
         db.championshipEvent = db.championshipEvents = 6;
       },
       "PROCEED", {"Db.SetWeekendEnded 1", "Db.SetChampionshipLastEvent 1"}},
      {"CRewardDone in a quick race", [] { return new CGDController::CRewardDone; },
       [](flowtest::FlowDatabase& db) { db.mode = 1; }, "PROCEED", {}},
  };
  for (const SStateCase& c : cases) {
    SCOPED_TRACE(c.name);
    // The framework has already called SetUp once before the body and will call TearDown once
    // after it. Tearing down first and then setting up keeps the two in pairs: each row starts
    // with a new log and controller, and the last SetUp is matched by the framework's own
    // TearDown.
    TearDown();
    SetUp();
    // Must come after SetUp, so that the values land in the new fixture, and before Run, because
    // the state reads them when it is entered.
    if (c.setup) c.setup(database);
    CFSMState* state = Own(c.make());
    // Run answers with the name of the state the machine rests in, so a known name is needed to
    // recognise that it has not moved on.
    state->SetName("under test");
    // Each listed event leads to a state that bears the event's name. That is why the result of
    // Run can be compared with the event directly.
    Start(state, {"PROCEED", "PLYXOPEN"});
    // Start only prepares the machine; the state is entered in Run. A mark taken between the two
    // therefore keeps the entry calls in the compared part.
    size_t mark = fakes.log.calls.size();
    std::string reached = Run();
    // A null outcome is turned into the state's own name, which checks that the machine did not
    // leave it.
    EXPECT_EQ(reached, c.outcome ? c.outcome : "under test");
    EXPECT_EQ(CallsSince(mark), c.calls);
  }
}

// The counterpart of the PLYXOPEN row: SetPostOpened is not called, so although PLYXOPEN has a
// transition here, only an event from outside ends the state.
TEST_F(FlowStates, AMovieStateWithoutPlyxOpenStaysUntilTheGraphMovesOn) {
  auto* state = Own(new CKD_GDController::COpenPlyx);
  state->SetName("page");
  state->SetFileName("Menu\\main.mwf");
  // Shows up as the final 0 in "Menu.SetInputEnabled 1 0"; the table's page, which leaves input
  // alone, logs a 1 there.
  state->SetInputEnabled(false);
  Start(state, {"PLYXOPEN", "BACK"});
  EXPECT_EQ(Run(), "page");
  // Resting in the page is not enough: no event may be pending either, or the state would have
  // posted one that has no transition.
  EXPECT_EQ(Event(), "");
  EXPECT_EQ(fakes.log.calls.back(), "Menu.SetInputEnabled 1 0");
  // Plays the part of the player or the graph. The page is unloaded once, on the way out.
  controller->SetEvent("BACK", 1);
  EXPECT_EQ(Run(), "BACK");
  EXPECT_EQ(fakes.log.Count("Menu.Unload 1"), 1);
}

TEST_F(FlowStates, APageOverTheBackgroundReleasesItsPauseOnlyWhileUp) {
  auto* state = Own(new CKD_GDController::COpenPlyxBgn);
  state->SetName("page");
  state->SetFileName("Menu\\box.mwf");
  // Paused before the page is entered, so that the release on entry and the new pause on exit are
  // both visible as changes.
  app.background.Pause();
  Start(state, {"BACK"});
  EXPECT_EQ(Run(), "page");
  EXPECT_FALSE(app.background.IsPaused());
  EXPECT_EQ(fakes.log.Count("Menu.SetInputEnabled 1 0"), 1);  // input comes with the background
  controller->SetEvent("BACK", 1);
  EXPECT_EQ(Run(), "BACK");
  EXPECT_TRUE(app.background.IsPaused());
}

// A page the game lacks: a state told what its confirmation would post
// goes on with that (reported); without it, or with the page there, the
// state waits for the player.
TEST_F(FlowStates, AMissingPageGoesOnAsItsConfirmationWould) {
  // The three rows give each condition its turn: page missing with an event, page missing without
  // one, and page present with an event that must then stay unused.
  const struct {
    bool loads;
    const char* missingEvent;
    const char* reached;
  } cases[] = {
      {false, "PCBTN_CONFIRM", "PCBTN_CONFIRM"},
      {false, nullptr, "page"},
      {true, "PCBTN_CONFIRM", "page"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "loads " << c.loads << " event " << (c.missingEvent ? c.missingEvent : "-"));
    TearDown();
    SetUp();
    auto* state = Own(new CKD_GDController::COpenPlyxM);
    state->SetName("page");
    state->SetFileName("Menu\\race_result.mwf");
    state->SetMissingPageEvent(c.missingEvent);
    // Set after SetUp and before Start, because the state tries to load its page on entry.
    menu.loads = c.loads;
    // The report count belongs to the shell and not to the fixture, so the check is on its growth
    // and not on its value.
    const unsigned reports = Shell::GetReportCount();
    Start(state, {"PCBTN_CONFIRM"});
    EXPECT_EQ(Run(), c.reached);
    // A report is due only when both halves hold: the page failed to load and an event was given.
    // Row one gives true, and the other two give false because missingEvent is null or the page
    // loads.
    EXPECT_EQ(Shell::GetReportCount() > reports, !c.loads && c.missingEvent);
  }
  menu.loads = true;
}

// Works on the object alone, without entering it: AddFile itself checks the table. kSlots files
// fit, and one more is refused with a report.
TEST_F(FlowStates, AFullFileTableDropsTheExtraFile) {
  CKD_GDController::COpenPlyxMFiles state;
  for (int i = 0; i < CKD_GDController::COpenPlyxMFiles::kSlots; ++i) state.AddFile("Menu\\x.mwf", 0);
  // Read after the table is filled, so the single report counted below comes from the extra file.
  unsigned reports = Shell::GetReportCount();
  state.AddFile("Menu\\extra.mwf", 1);
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);
  // The searched text must match the report letter for letter, odd wording included.
  EXPECT_NE(std::string(Shell::GetLastReport()).find("Not slot available"), std::string::npos);
}

// Kinds 0 and 1 take the way through PROCEED and clear the race view flag; kind 2 posts SKIPINTRO
// and leaves the flag as it was.
TEST_F(FlowStates, StartGameSkipsTheIntroOnlyForStartKindTwo) {
  for (int kind : {0, 1, 2}) {
    SCOPED_TRACE(kind);
    TearDown();
    SetUp();
    // The kind is static, so it is not tied to one state object and is set before the state is
    // made.
    CGDController::CStartGame::SetStartKind(kind);
    // Starts at 1 so that a cleared flag can be told from an untouched one: kinds 0 and 1 end at
    // 0, kind 2 stays at 1.
    GameFlowFlags().m_bRaceView = 1;
    Start(Own(new CGDController::CStartGame), {"PROCEED", "SKIPINTRO"});
    EXPECT_EQ(Run(), kind == 2 ? "SKIPINTRO" : "PROCEED");
    EXPECT_EQ(GameFlowFlags().m_bRaceView, kind == 2 ? 1 : 0);
  }
  // The loop ends with kind 2. Being static, it would outlast this test and make a later
  // CStartGame skip the intro.
  CGDController::CStartGame::ClearStartKind();
}

// The page names are buffers in the shared game flow flags, filled on entry from the mode and, for
// the session page, the team setting.
TEST_F(FlowStates, InitBoxFillsThePageNamesOfTheMode) {
  struct {
    int32_t mode;
    bool team;
    const char* results;
    const char* stats;
  } cases[] = {
      {11, false, "Menu\\mp_stats_session_result.mwf", "Menu\\mp_stats_champ_result.mwf"},
      {10, true, "Menu\\mp_stats_session_team_result.mwf", "Menu\\mp_stats_champ_result.mwf"},
      {3, false, "Menu\\box_we_race_session_result.mwf", "Menu\\box_champ_stats_result.mwf"},
      {0, false, "", ""},  // no mode: the buffers stay as they are
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.mode);
    // Empties both buffers. Without it the mode 0 row, which writes nothing, would still find the
    // names of the mode 3 row before it and fail.
    ResetGameFlowFlags();
    database.mode = c.mode;
    database.team = c.team;
    CKD_GDController::CInitBox state;
    controller->AddState(&state);
    // Called directly, without Start and Run: only what entry writes into the flags matters here,
    // not where the machine goes.
    state.OnEnter();
    EXPECT_STREQ(GameFlowFlags().m_szSessionResultsPage, c.results);
    EXPECT_STREQ(GameFlowFlags().m_szChampStatsPage, c.stats);
    // With no machine run to consume it, an event left by OnEnter would still be pending in the
    // next row.
    controller->GetTag(0).ClearEvent();
  }
}

// The reference is taken on entry and given back on exit. The count is static, so it is compared
// with its value before the test, not with zero.
TEST_F(FlowStates, PreloadHoldsTheSaveGameManagerWhileActive) {
  uint32_t before = CKD_PCSaveGameMng::GetReferenceCount();
  auto* state = Own(new CKD_GDController::CPlyxMenuPreload);
  state->SetName("preload");
  state->SetHoldSaveGameMng(true);
  Start(state, {"DONE"});
  Run();
  EXPECT_EQ(CKD_PCSaveGameMng::GetReferenceCount(), before + 1);
  EXPECT_EQ(fakes.log.Count("Sound.PrepareStreams 0"), 1);
  controller->SetEvent("DONE", 1);
  EXPECT_EQ(Run(), "DONE");
  EXPECT_EQ(CKD_PCSaveGameMng::GetReferenceCount(), before);
}

TEST_F(FlowStates, EndLoadingInRenderOnlyModeUnloadsNothing) {
  // In normal mode the table expects App.ScheduleLoadingUnload from this state. Here that step is
  // replaced by a report, while the rest of the sequence, such as profile handling, still runs.
  app.normalMode = false;
  // No events are listed, and Start then provides the way out through PROCEED.
  Start(Own(new CGDController::CEndLoading));
  EXPECT_EQ(Run(), "PROCEED");
  EXPECT_EQ(fakes.log.Count("App.ScheduleLoadingUnload"), 0);
  EXPECT_NE(std::string(Shell::GetLastReport()).find("Cannot call UNLOADALL"), std::string::npos);
  EXPECT_EQ(fakes.log.Count("App.EnableProfileHandling 1"), 1);
}

TEST_F(FlowStates, TheRaceIsSteppedFromTheFrameAfterThePauseEnds) {
  auto* pause = Own(new CGDController::CRacePause);
  pause->SetName("pause");
  // A value that neither entry nor exit writes, so both changes show: 2 to 0 on entry, 0 to 1 on
  // exit.
  controller->m_iRaceFrameMode = 2;
  Start(pause, {"RESUME"});
  Run();
  EXPECT_EQ(controller->m_iRaceFrameMode, 0);
  // The pause posts PROCEED on entry, as its table row shows, but only RESUME has a transition
  // here. The unused event is cleared so that RESUME is the one the machine sees.
  controller->GetTag(0).ClearEvent();
  controller->SetEvent("RESUME", 1);
  EXPECT_EQ(Run(), "RESUME");
  // Exit leaves 1, not the 2 found on entry: the state sets the mode and does not restore it.
  EXPECT_EQ(controller->m_iRaceFrameMode, 1);
}

TEST_F(FlowStates, GameLoadsTheGridPageAndStepsTheRace) {
  Start(Own(new CGDController::CGame), {"END_RACE"});
  Run();
  EXPECT_EQ(controller->m_iRaceFrameMode, 1);
  EXPECT_EQ(GameFlowFlags().m_bRaceView, 1);
  // Count matches on part of a log line, so the arguments that follow the page's name need not be
  // written out.
  EXPECT_EQ(fakes.log.Count("Menu.LoadPage Menu\\Starting_Grid.mwf"), 1);
  EXPECT_EQ(fakes.log.Count("Race.SetFrozen 0"), 1);
  // The fake keeps the last value given to MusicMutex: 6 while the game state is active, -1 once
  // it has been left.
  EXPECT_EQ(sound.music, 6);
  controller->SetEvent("END_RACE", 1);
  EXPECT_EQ(Run(), "END_RACE");
  EXPECT_EQ(fakes.log.Count("Menu.Unload 1"), 1);
  EXPECT_EQ(sound.music, -1);
}

// The flag is the group's own work on both sides: 0 from entry, 1 from exit, so states inside the
// group can rely on it while it is active.
TEST_F(FlowStates, RaceGroupMarksTheControllerInARace) {
  auto* group = Own(new CGDController::CRaceGroup);
  group->SetName("race");
  Start(group, {"OUT"});
  Run();
  EXPECT_EQ(controller->m_bOutOfRace, 0);
  controller->SetEvent("OUT", 1);
  Run();
  EXPECT_EQ(controller->m_bOutOfRace, 1);
}

// The race exit, in its order: the race kind evaluated and finished, the
// race released, the archive cache emptied, the next race.
TEST_F(FlowStates, FinishRaceRunsItsStepsInOrder) {
  database.mode = 1;
  // Marks the race as still to be judged, so the calls from BeginRaceEvaluation to
  // StoreAchievements are part of the expected list.
  database.raceEvaluated = false;
  Start(Own(new CGDController::CInArcadeRace));
  size_t mark = fakes.log.calls.size();
  EXPECT_EQ(Run(), "PROCEED");
  EXPECT_EQ(CallsSince(mark),
            (Calls{"Race.CreateRace", "App.LoadingFinished", "Db.ClearRaceCompleted", "App.SetGameRunning",
                   "Sound.ResetAmbientStream", "Db.BeginRaceEvaluation", "Db.NotifyRaceCompleted",
                   "Db.EvaluateCurrentRace", "Db.FinishCurrentRace", "Db.StoreAchievements", "Race.ReleaseRace",
                   "Db.NextRace"}));
  // After the exit the race is gone, so the controller must no longer step it.
  EXPECT_EQ(controller->m_iRaceFrameMode, 0);
}

TEST_F(FlowStates, FinishRaceWithASessionChangeMovesTheWeekend) {
  database.mode = 3;
  database.session = 5;
  // The session has not been judged yet, which is why EvaluateSessionRecord comes first in the
  // list.
  database.sessionEvaluated = false;
  database.championshipWeekend = true;
  GameFlowFlags().m_bSessionChanged = 1;
  // The wanted session is traced through the calls: 12 is passed to SetWeekendNextSession, then to
  // MoveWeekendToSession, and only after EndSessionChange does the next session go back to 1.
  GameFlowFlags().m_iNextSession = 12;
  size_t mark = fakes.log.calls.size();
  // Called as a static function with the controller, so the list holds the exit steps alone,
  // without the race creation seen in the test above.
  CGDController::CInArcadeRace::FinishRace(controller);
  EXPECT_EQ(CallsSince(mark),
            (Calls{"Db.EvaluateSessionRecord", "Db.SetWeekendNextSession 12", "Db.BeginSessionChange",
                   "Db.FinishSessionRecord", "Db.MoveWeekendToSession 12", "Db.EndSessionChange",
                   "Db.SetWeekendNextSession 1", "Race.ReleaseRace"}));  // championship weekend: no next race
  EXPECT_EQ(GameFlowFlags().m_bSessionChanged, 0);
  // The resting value is 1, not 0, in step with the last SetWeekendNextSession call.
  EXPECT_EQ(GameFlowFlags().m_iNextSession, 1);
}

// For states that ask the engine for a job and leave on OP_COMPLETED. Run alone does not finish
// the job, so a test calls Run, then EngineFrame, then Run again.
class WaitingStates : public flowtest::FlowEnv {
 protected:
  // The end of the pass in which the job was asked for, then one whole
  // engine frame with its synchronisation point.
  void EngineFrame() {
    engine.GetThreadManager().SynchronizeMT();
    engine.GetThreadManager().UpdateMT();
    engine.GetThreadManager().SynchronizeMT();
  }
};

TEST_F(WaitingStates, SkipEmptyFrameLeavesAtTheSynchronisationPoint) {
  Start(Own(new CGDController::CSkipEmptyFrame), {"OP_COMPLETED"});
  // The state was given no name, so an empty answer means that the machine is still in it.
  EXPECT_EQ(Run(), "");
  EXPECT_TRUE(controller->IsOperationPending(CGDController::kKeySkipEmptyFrame));
  EngineFrame();
  EXPECT_EQ(Run(), "OP_COMPLETED");
  EXPECT_FALSE(engine.IsFrameSkip());
}

// With no track record there is nothing to compare or load, so OP_COMPLETED comes in the first
// Run, without an engine frame.
TEST_F(WaitingStates, TrackCheckWithoutATrackRecordLeavesAtOnce) {
  database.hasTrack = false;
  Start(Own(new CGDController::CCheckIfTrackIsChanged), {"OP_COMPLETED"});
  EXPECT_EQ(Run(), "OP_COMPLETED");
}

TEST_F(WaitingStates, TrackCheckWithRandomWeatherLoadsOneVariantAndWaits) {
  database.hasTrack = true;
  database.track.m_iRaceKindType = 3;
  // Weather 4 stands for a random choice: the state must turn it into one of 0 to 3 before it
  // loads the environment, which the range check below verifies.
  database.track.m_iWeather = 4;
  Start(Own(new CGDController::CCheckIfTrackIsChanged), {"OP_COMPLETED"});
  EXPECT_NE(Run(), "OP_COMPLETED");
  // Asserted, because the weather is read from this one line; without it the checks that follow
  // would have nothing to look at.
  ASSERT_EQ(fakes.log.Count("Scene.LoadTrackEnvironment"), 1);
  // Lies outside the accepted range, so a log without a readable weather fails the check for at
  // least 0.
  int weather = -1;
  // rfind with position 0 matches only at the start of the line. The prefix with its blank is 27
  // characters long, so substr(27) begins at the weather number.
  for (const std::string& call : fakes.log.calls)
    if (call.rfind("Scene.LoadTrackEnvironment ", 0) == 0) weather = std::stoi(call.substr(27));
  EXPECT_GE(weather, 0);
  EXPECT_LE(weather, 3);
  EngineFrame();
  EXPECT_EQ(Run(), "OP_COMPLETED");
}

}  // namespace

namespace {

class PitBoxStates : public flowtest::FlowEnv {};

TEST_F(PitBoxStates, StartingGridStepsTheRaceAndPlaysTheGridMusic) {
  // Gives the fake a current race. Rows such as "CSetPauseRace without a race" leave this pointer
  // alone.
  race.race = &race.object;
  auto* grid = Own(new CGDController::CStartingGrid);
  grid->SetName("grid");
  grid->SetFileName("Menu\\Starting_Grid.mwf");
  Start(grid, {"GO"});
  // Taken once, before the first Run, so the list below covers entry and exit together. Exit
  // begins at SelectDefaultCamera, and the grid is released before its page is unloaded.
  size_t mark = fakes.log.calls.size();
  Run();
  EXPECT_EQ(controller->m_iRaceFrameMode, 1);
  EXPECT_EQ(sound.music, 2);
  controller->SetEvent("GO", 1);
  EXPECT_EQ(Run(), "GO");
  EXPECT_EQ(CallsSince(mark),
            (Calls{"Scene.PrepareGrid", "Race.SelectGridCameras", "Menu.LoadPage Menu\\Starting_Grid.mwf 0 default",
                   "Menu.SetInputEnabled 1 0", "Sound.MusicMutex 2", "Race.SelectDefaultCamera", "Scene.ReleaseGrid",
                   "Menu.Unload 1", "Sound.MusicMutex -1"}));
}

// Mode 1 freezes the race on entry and frees it on exit. Mode 10 is an online one, and there the
// group must not touch the race at all.
TEST_F(PitBoxStates, SaveMenusFreezeTheRaceExceptOnline) {
  race.race = &race.object;
  for (int32_t mode : {1, 10}) {
    SCOPED_TRACE(mode);
    database.mode = mode;
    // Taken anew for each mode, because the log is not emptied between the two passes.
    size_t mark = fakes.log.calls.size();
    CGDController::CSaveManagerGroup group;
    controller->AddState(&group);
    group.OnEnter();
    group.OnExit();
    EXPECT_EQ(CallsSince(mark), mode == 1 ? (Calls{"Race.SetFrozen 1", "Race.SetFrozen 0"}) : Calls{});
  }
}

// Builds the chain controller, page, floating, tracer. The tracer climbs from its parent, passes
// over the state marked as floating and keeps the page as the one to return to.
TEST_F(PitBoxStates, BackTracerReturnsToTheFirstFixedAncestor) {
  CFSMState page;
  CFSMState floating;
  CGDController::CBackTracer tracer;
  page.SetName("page");
  controller->AddState(&page);
  page.AddState(&floating);
  floating.m_bFloating = true;
  floating.AddState(&tracer);
  tracer.OnEnter();
  EXPECT_EQ(tracer.m_poPreviousState, &page);
}

}  // namespace

namespace {

class BackgroundStates : public flowtest::FlowEnv {
 protected:
  void TearDown() override {
    // The registry is static and holds states that live on the tests' stacks. Emptying it here
    // keeps those entries, and the places they use, out of the next test.
    CKD_GDController::CBackground::ClearRegistry();
    flowtest::FlowEnv::TearDown();
  }
};

// Entering the inner state also enters the outer one, and the inner background takes over as the
// later of the two. Leaving the inner state alone brings the outer page back; leaving the outer
// state leaves no background.
TEST_F(BackgroundStates, NestedBackgroundGivesTheOuterPageBackAndTheOuterLeavesNone) {
  CKD_GDController::CBackground outer, inner;
  CFSMState afterInner, afterOuter;
  outer.SetName("outer");
  inner.SetName("inner");
  afterInner.SetName("afterInner");
  afterOuter.SetName("afterOuter");
  outer.SetMenuFile("Menu\\bg_main.mwf", 0);
  inner.SetMenuFile("Menu\\bg_options.mwf", 0);
  controller->AddState(&outer);
  controller->AddState(&afterOuter);
  outer.AddState(&inner);
  outer.AddState(&afterInner);
  // The null condition means that the event alone decides; the cast gives the null pointer the
  // type AddTransition expects.
  inner.AddTransition("BACK", static_cast<FSMCondition>(nullptr), &afterInner);
  afterInner.AddTransition("LEAVE", static_cast<FSMCondition>(nullptr), &afterOuter);
  controller->m_poInitialState = &inner;  // entered through outer
  controller->Init();
  Run();
  CKD_BackgroundMng& background = app.background;
  // Outer was entered first and then replaced, so both the current background and the requested
  // page must be the inner one's.
  EXPECT_EQ(background.m_poCurrentBackground, &inner);
  EXPECT_STREQ(background.m_oPage.GetRequestedFile(), "Menu\\bg_options.mwf");
  EXPECT_TRUE(background.IsPaused());
  // afterInner is also a child of outer, so this move exits inner but not outer, which can then
  // take the background back.
  controller->SetEvent("BACK", 1);
  EXPECT_EQ(Run(), "afterInner");
  EXPECT_EQ(background.m_poCurrentBackground, &outer);
  EXPECT_STREQ(background.m_oPage.GetRequestedFile(), "Menu\\bg_main.mwf");
  // afterOuter lies beside outer, so this time outer is exited as well and the current background
  // becomes null.
  controller->SetEvent("LEAVE", 1);
  EXPECT_EQ(Run(), "afterOuter");
  EXPECT_EQ(background.m_poCurrentBackground, nullptr);
}

// The question is put to one background about a target state. The target's own background is found
// through its parent, and its file is compared with that of the background asked.
TEST_F(BackgroundStates, MenuFileChangeIsTheTargetBackgroundsPage) {
  CKD_GDController::CBackground main, options;
  CFSMState page, optionsPage;
  main.SetMenuFile("Menu\\bg_main.mwf", 0);
  options.SetMenuFile("MENU\\BG_MAIN.MWF", 0);
  controller->AddState(&main);
  controller->AddState(&options);
  main.AddState(&page);
  options.AddState(&optionsPage);
  EXPECT_FALSE(main.IsMenuFileChanged(&optionsPage));  // same file, case aside
  // Written to the field itself, past SetMenuFile, which also enters the state in the registry, as
  // the next test shows.
  options.m_szMenuFile = "Menu\\bg_options.mwf";
  EXPECT_TRUE(main.IsMenuFileChanged(&optionsPage));
  // The check has an effect as well as an answer: when the file differs, the target's page has
  // already been requested.
  EXPECT_STREQ(app.background.m_oPage.GetRequestedFile(), "Menu\\bg_options.mwf");
  // A background without a menu file answers no, even though the target page belongs to one that
  // has a file.
  CKD_GDController::CBackground noFile;
  EXPECT_FALSE(noFile.IsMenuFileChanged(&page));
}

TEST_F(BackgroundStates, TheRegistryRefusesTheTwentySixthState) {
  std::vector<CKD_GDController::CBackground> states(CKD_GDController::CBackground::kRegistrySize + 1);
  // Read after the vector is built, so the two reports expected below both come from the
  // SetMenuFile loop. The one state too many is refused and the count stays at kRegistrySize.
  unsigned reports = Shell::GetReportCount();
  for (auto& state : states) state.SetMenuFile("Menu\\bg.mwf", 0);
  EXPECT_EQ(CKD_GDController::CBackground::GetRegistryCount(), CKD_GDController::CBackground::kRegistrySize);
  EXPECT_EQ(Shell::GetReportCount(), reports + 2);
}

}  // namespace

namespace {

// Writes into the same log as the other fakes, so that the order of online, database and scene
// calls can be checked in one list. The log is borrowed and must outlive this object.
class FakeOnline : public IKD_OnlineServices {
 public:
  explicit FakeOnline(shelltest::CallLog* log) : m_log(log) {}
  bool HasOnlineSession() override { return session; }
  void RegisterSessionKeys() override { m_log->Add("Online.RegisterSessionKeys"); }
  void RegisterCustomServerKey(const char* name, int32_t type) override { m_log->Add("Online.Key %s %d", name, type); }
  void MapTrackName(const char* name, int32_t index) override { m_log->Add("Online.Track %s %d", name, index); }
  // Read at each HasOnlineSession call, so a test can end the session halfway through.
  bool session = true;

 private:
  shelltest::CallLog* m_log;
};

class TrackDatabase : public flowtest::FlowDatabase {
 public:
  using flowtest::FlowDatabase::FlowDatabase;
  int32_t GetTrackCount() override { return 2; }
  // Index 1 gives "MIS", as would any index but 0; with a track count of 2, only 0 and 1 are
  // expected. They become "VAL 0" and "MIS 1" in the log.
  const char* GetTrackOnlineName(int32_t i) override { return i == 0 ? "VAL" : "MIS"; }
};

TEST_F(FlowStates, OnlineKeysAreRegisteredInTheirOrderWhenTheSessionExists) {
  FakeOnline online(&fakes.log);
  TrackDatabase tracks(&fakes.log);
  // A copy of the current neighbours, in which only two are replaced; the scene fake stays in
  // place and still logs its call.
  Shell::SNeighbours set = Shell::Neighbours();
  set.online = &online;
  set.database = &tracks;
  // Declared after the fakes it points to, so it is destroyed before them.
  Shell::CScopedNeighbours scope(set);
  Start(Own(new CGDController::CInitRPG_2));
  size_t mark = fakes.log.calls.size();
  EXPECT_EQ(Run(), "PROCEED");
  EXPECT_EQ(CallsSince(mark),
            (Calls{"Db.LoadMasterDatabase", "Online.RegisterSessionKeys", "Online.Key NLAPS 1", "Online.Key STYLE 1",
                   "Online.Key COL 1", "Online.Key WT 1", "Online.Key FCKPT 1", "Online.Key MT 1", "Online.Key NRS 1",
                   "Online.Key QUAL 1", "Online.Key TRK 3", "Online.Key TMCH 1", "Online.Key CHST 1",
                   "Online.Track VAL 0", "Online.Track MIS 1", "Online.Track UNDEF -1", "Scene.CreateSceneManagers"}));
  // Without a session the same state must skip the online part. The count further down runs over
  // the whole log, so a total still at 1 proves that the second entry added nothing.
  online.session = false;
  mark = fakes.log.calls.size();
  controller->GetTag(0).ClearEvent();
  CGDController::CInitRPG_2 again;
  controller->AddState(&again);
  again.OnEnter();
  EXPECT_EQ(fakes.log.Count("Online.RegisterSessionKeys"), 1);
}

}  // namespace

namespace {

class SnapshotDatabase : public flowtest::FlowDatabase {
 public:
  using flowtest::FlowDatabase::FlowDatabase;
  // Deliberately usable for two checks: 40 is not a multiple of 32, yet the address must be, and
  // the reported size must stay 40 and not be rounded up.
  uint32_t GetSnapshotSize() override { return 40; }
  bool WriteSnapshot(void* buffer, uint32_t size) override {
    ++writes;
    // Writes the full size it was given, so the buffer behind it must really be that large.
    std::memset(buffer, 0x5A, size);
    return true;
  }
  int writes = 0;
};

TEST_F(FlowStates, DumpDBTakesTheSnapshotOnce) {
  SnapshotDatabase db(&fakes.log);
  Shell::SNeighbours set = Shell::Neighbours();
  set.database = &db;
  Shell::CScopedNeighbours scope(set);
  CGDController::CDumpDB dump;
  controller->AddState(&dump);
  dump.OnEnter();
  // The second entry finds the snapshot already there and must not write again, so the counter
  // stays at 1.
  dump.OnEnter();
  EXPECT_EQ(db.writes, 1);
  ASSERT_NE(CGDController::CDumpDB::GetSnapshot(), nullptr);
  EXPECT_EQ(CGDController::CDumpDB::GetSnapshotSize(), 40u);
  EXPECT_EQ(reinterpret_cast<uintptr_t>(CGDController::CDumpDB::GetSnapshot()) % 32, 0u);
  // The snapshot belongs to the class and outlasts `dump`. Left in place, it would make a later
  // CDumpDB believe that its snapshot had been taken.
  CGDController::CDumpDB::FreeSnapshot();
}

}  // namespace

namespace {

// On entry the state adds the race's own movies to the files given by the graph and loads the
// track's library and map. On exit it releases them all and drops what it added.
TEST_F(FlowStates, OverprintPreloadsTheRaceMoviesTrackLibraryAndMapForItsLife) {
  database.mode = 2;  // time attack: from the box, no highlights
  database.trackName = "valencia";
  auto* state = Own(new CGDController::COpenPlyxMOverprint);
  // Added before entry, so it takes slot 0 and is loaded ahead of the race's movies.
  state->AddFile("Menu\\kept.mwf", 0);
  state->SetName("overprint");
  Start(state, {"PROCEED"});
  size_t mark = fakes.log.calls.size();
  EXPECT_EQ(Run(), "PROCEED");
  Calls calls = CallsSince(mark);
  // Guards the front and back calls below, which need a list with something in it.
  ASSERT_FALSE(calls.empty());
  // The library and map names are built from the track name: "valencia" gives "valencia.lib" and
  // "Data\Maps\valencia.map".
  EXPECT_EQ(calls.front(), "Menu.LoadLibrary valencia.lib");
  EXPECT_EQ(calls[1], "RamDrive.Load Data\\Maps\\valencia.map");
  EXPECT_EQ(calls[2], "Menu.LoadInMemory Menu\\kept.mwf");
  EXPECT_EQ(calls[3], "Menu.LoadInMemory Menu\\GO_StopStart.mwf");  // the grid page of time attack
  EXPECT_EQ(fakes.log.Count("Menu.LoadInMemory Menu\\high_lights.mwf"), 0);
  // Each movie loaded must be unloaded once, however many the mode asks for.
  EXPECT_EQ(fakes.log.Count("Menu.UnloadFromMemory"), fakes.log.Count("Menu.LoadInMemory"));
  EXPECT_EQ(calls.back(), "RamDrive.Unload Data\\Maps\\valencia.map");
  // The graph's own file stays; the race's are forgotten.
  EXPECT_STREQ(state->m_aszFile[0], "Menu\\kept.mwf");
  // With slot 1 free again, another entry can fill in the movies of its own race without piling
  // them on the old ones.
  EXPECT_EQ(state->m_aszFile[1], nullptr);
}

}  // namespace

namespace {

// The active flag is raised in both passes, but the scene and sound calls depend on the box being
// loaded; without it, entry and exit log nothing.
TEST_F(PitBoxStates, MenuBoxBackgroundDrivesTheBoxSceneOnlyWhenLoaded) {
  for (bool loaded : {false, true}) {
    SCOPED_TRACE(loaded);
    scene.boxLoaded = loaded;
    size_t mark = fakes.log.calls.size();
    CKD_GDController::CMenuBoxBgn box;
    controller->AddState(&box);
    box.OnEnter();
    EXPECT_EQ(GameFlowFlags().m_bMenuBoxActive, 1);
    box.OnExit();
    EXPECT_EQ(CallsSince(mark), loaded ? (Calls{"Scene.RefreshScene", "Sound.MusicMutex 0",
                                                "Scene.AttachSelectedBikeGraphics", "Sound.MusicMutex -1"})
                                       : Calls{});
    // Clears the active flag, so the second pass has to raise it itself to meet the check after
    // OnEnter.
    ResetGameFlowFlags();
  }
}

TEST_F(PitBoxStates, RamDriveCleanerAndLeaveBoxHoldBack) {
  CKD_GDController::CRamDriveCleaner cleaner;
  cleaner.OnEnter();
  cleaner.OnExit();
  // One drop on entry and one on exit.
  EXPECT_EQ(fakes.log.Count("RamDrive.DropAll"), 2);
  LeaveBoxDispatcher* dispatcher = LeaveBoxDispatcher::GetInstance();
  ASSERT_NE(dispatcher, nullptr);
  CGDController::CDisableLeaveBox hold;
  hold.OnEnter();
  EXPECT_FALSE(dispatcher->IsEnabled());
  hold.OnExit();
  EXPECT_TRUE(dispatcher->IsEnabled());
  // The dispatcher is a single shared instance, so it is removed here and not carried into later
  // tests.
  LeaveBoxDispatcher::DestroyInstance();
}

}  // namespace

namespace {

class SceneStates : public flowtest::FlowEnv {};

// Covers the three ways through entry: no animation, a walk that fails to start and a walk that
// runs. The listener is added before the walk begins, and the event comes either at once or from
// the box.
TEST_F(SceneStates, CameraAnimationEndsWhenTheWalkEndsOrCannotStart) {
  struct {
    const char* name;
    const char* node;
    bool walks;
    Calls entry;
    const char* atOnce;  // the event posted on entry
  } cases[] = {
      {"no animation name does nothing", nullptr, true, {}, ""},
      {"a walk that cannot start ends at once", "MainMenu", false,
       {"Scene.AddBoxListener", "Scene.BeginCameraWalk MainMenu"}, "END_CAM_ANIM"},
      {"a walk that starts waits for the box", "MainMenu", true,
       {"Scene.AddBoxListener", "Scene.BeginCameraWalk MainMenu"}, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TearDown();
    SetUp();
    scene.walks = c.walks;
    auto* camera = Own(new CKD_GDController::CCameraAnimation);
    camera->SetAnimation(c.node);
    camera->SetName("camera");
    Start(camera, {"END_CAM_ANIM"});
    size_t mark = fakes.log.calls.size();
    // A single update enters the state but does not yet follow an event it posts, so the event can
    // be read here. Run further down then carries it out.
    controller->Update(0.0f);
    EXPECT_EQ(CallsSince(mark), c.entry);
    EXPECT_EQ(Event(), c.atOnce);
    if (c.node && c.walks) {
      ASSERT_NE(scene.boxListener, nullptr);
      // The test speaks for the box: code 7 must be ignored, and only code 2 ends the walk.
      scene.boxListener->OnEvent(nullptr, 7, 0);
      EXPECT_EQ(Event(), "") << "other codes are not the walk's end";
      scene.boxListener->OnEvent(nullptr, 2, 0);
      EXPECT_EQ(Event(), "END_CAM_ANIM");
    }
    // Without an animation name no event is ever posted, so there is no exit to check.
    if (c.node) {
      EXPECT_EQ(Run(), "END_CAM_ANIM");
      EXPECT_EQ(scene.boxListener, nullptr) << "the listener goes with the state";
    }
  }
}

// The box over a running race: the track's world stops drawing (it is drawn
// after the garage's and would cover it) and draws again when the box goes;
// its updates go on.
TEST_F(SceneStates, BoxOverTheRaceHidesTheTrackWhileUp) {
  scene.boxLoaded = true;
  race.race = &race.object;
  race.gameWorld = true;
  // All four low bits are set. Entry clears only the 0x2 bit, 1111 to 1101, which stops the
  // drawing; the others, updates among them, stay. Exit restores 15.
  race.worldFlags = 0xF;
  CKD_GDController::CBoxRacePositionBgnd box;
  controller->AddState(&box);
  box.OnEnter();
  EXPECT_EQ(race.worldFlags, 0xDu);
  // Taken after entry, so the list holds exit calls only. The music ends at 6, the value the
  // running race uses.
  size_t mark = fakes.log.calls.size();
  box.OnExit();
  EXPECT_EQ(race.worldFlags, 0xFu);
  EXPECT_EQ(CallsSince(mark), (Calls{"Scene.AttachSelectedBikeGraphics", "Sound.MusicMutex -1", "Sound.MusicMutex -1",
                                     "Race.SetWorldFlags 15", "Sound.MusicMutex 6"}));
}

TEST_F(SceneStates, AntialiasIsTheWantedValueWhileActive) {
  auto* state = Own(new CGDController::CManageAntialias);
  state->SetName("aa");
  Start(state, {"PROCEED"});
  // One update shows the state while active, with antialias off. It posts PROCEED itself, so the
  // Run below leaves it and antialias comes back on.
  controller->Update(0.0f);
  EXPECT_FALSE(fakes.menu2D.antialias);
  EXPECT_EQ(Run(), "PROCEED");
  EXPECT_TRUE(fakes.menu2D.antialias);
}

// The movie plays only with session 2 and a movie name. Either one missing gives FMV_END, as the
// second and third rows show.
TEST_F(SceneStates, TrackIntroMovieOnlyBeforeTheFirstFreePractice) {
  struct {
    int32_t session;
    const char* movie;
    const char* outcome;
  } cases[] = {{2, "intro_track.bik", "PROCEED"}, {3, "intro_track.bik", "FMV_END"}, {2, nullptr, "FMV_END"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.session);
    TearDown();
    SetUp();
    database.mode = 3;
    database.session = c.session;
    database.introMovie = c.movie;
    auto* intro = Own(new CGDController::CBackgroundTrackIntroMovie);
    intro->SetName("intro");
    intro->m_bVideoOnce = 1;
    Start(intro, {"PROCEED", "FMV_END"});
    controller->Update(0.0f);
    bool plays = std::string(c.outcome) == "PROCEED";
    // In the third row the movie is null, but `plays` is false there, so the empty string is
    // compared and no string is built from a null pointer.
    EXPECT_EQ(std::string(app.background.m_oVideo.GetName()), plays ? c.movie : "");
    EXPECT_EQ(Run(), c.outcome);
  }
}

TEST_F(SceneStates, PodiumShowsTheThreeFirstWithTheWinnersAnthem) {
  database.mode = 1;
  database.hasRanking = true;
  database.trackName = "Valley";
  race.race = &race.object;
  race.gameWorld = true;
  // Entry sets the whole value to 0, unlike the box, which clears one bit. Exit must therefore
  // bring back the exact 5 found here, and does so as its last step.
  race.worldFlags = 5;
  auto* podium = Own(new CGDController::PodiumState);
  podium->SetName("podium");
  podium->SetFileName("Menu\\podium.mwf");
  Start(podium, {"PROCEED"});
  size_t mark = fakes.log.calls.size();
  controller->Update(0.0f);
  // No kind is set, which the expected LoadPodium line shows as a dash before the track's name.
  EXPECT_EQ(podium->m_szPodiumKind, nullptr);
  // The podium does not end by itself. In the list below, exit begins at "Menu.Unload 1": page,
  // music, bike, podium, then the world flags.
  controller->SetEvent("PROCEED", 1);
  Run();
  EXPECT_EQ(CallsSince(mark),
            (Calls{"Sound.SetMusicEntry 104", "Sound.MusicMutex 7", "Race.SetWorldFlags 0",
                   "Scene.LoadPodium 4 5 6 - Valley", "Scene.RefreshScene",
                   "Menu.LoadPage Menu\\podium.mwf 0 default", "Menu.SetInputEnabled 1 0", "Menu.Unload 1",
                   "Sound.MusicMutex -1", "Scene.AttachSelectedBikeGraphics", "Scene.UnloadPodium",
                   "Race.SetWorldFlags 5"}));
}

TEST_F(SceneStates, SwitchMenuPadMovesBothMapsToTheProfilesPad) {
  CKD_ProfileMng::Instance()->SetMenuInputDevice(2);
  CGDController::COpenPlyxWithInviteCheck page;
  size_t mark = fakes.log.calls.size();
  // Called directly, since no page needs to be open for it. Both input maps go from device 0 to
  // the profile's 2, and the menu's pad actions are refreshed last, when the maps are already
  // changed.
  page.SwitchMenuPad();
  EXPECT_EQ(CallsSince(mark), (Calls{"Input.SwapDevice PLYX_MENU_SCRIPT 0 2", "Input.SwapDevice GameActionMap 0 2",
                                     "Menu.SetEnabledOnlyDefPad 0", "Menu.RefreshPadActions"}));
  // The profile manager is shared and outlasts the fixture, so its device is not left at 2 for the
  // tests that follow.
  CKD_ProfileMng::Instance()->SetMenuInputDevice(255);
}

}  // namespace
