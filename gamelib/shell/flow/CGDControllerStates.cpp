/*
 * Holds the entry and exit actions of the states that drive the game from start-up through
 * loading, racing, the pit box, saving and the podium. A state works through the objects behind
 * Neighbours(), then either calls CProceed::OnEnter, posts a named event that picks the way on, or
 * hands a job to the controller with WaitForOperation. States pass facts to one another through
 * GameFlowFlags() and controller fields such as m_bRaceNotMade and m_iRaceFrameMode, so an exit in
 * one often settles what a later entry does. Many entries have an exit, or a partner state, that
 * undoes them, and the two have to stay matched.
 */
#include "gamelib/shell/flow/CGDControllerStates.h"

#include <cstdio>

#include "gamelib/files/MixArchive.h"
#include "gamelib/files/saves/Profiles.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/shell/saves/CVOSSettings.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/flow/LeaveBoxDispatcher.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/app/ShellReport.h"
#include "libs/genericlib/EngineDelete.h"

using Shell::Neighbours;

namespace {

// The reboot object's start kind; -1 while there is none.
int32_t g_iStartKind = -1;
// The weather generator: a 32-bit linear congruential sequence.
uint32_t g_uWeatherSeed = 1999;

// Yields null when the state has no controller, so callers test the result before using it.
CVOS_SavingSupport* SavingSupport(CFSMState* state) {
  CGDController* controller = FlowController(state);
  return controller ? controller->GetSavingSupport() : nullptr;
}

// The slot manager a slot state works on; with no slot type selected and
// exactly one type, that type and its slot 0 become current.
CKD_SaveMngBase* CurrentSlotManager(CFSMState* state) {
  CVOS_SavingSupport* support = SavingSupport(state);
  CKD_SaveMngBase* manager = support ? support->GetSelectedSlotManager() : nullptr;
  if (!manager) return nullptr;
  // With two or more types and none selected, nothing is picked and the manager comes back as it
  // stands. With a single type of id 5, say, this becomes SelectSlot(5, 0).
  if (manager->GetCurrentTypeId() == KD_NO_SLOT_TYPE && manager->GetTypeCount() == 1)
    manager->SelectSlot(manager->GetTypeId(0), 0);
  return manager;
}

}  // namespace

// ---- start-up and the databases ----

void CGDController::CStartGame::SetStartKind(int32_t kind) { g_iStartKind = kind; }
// Puts back -1, the value CStartGame::OnEnter reports as a missing start kind.
void CGDController::CStartGame::ClearStartKind() { g_iStartKind = -1; }

void CGDController::CStartGame::OnEnter() {
  // Only a report: no return follows, so a kind of -1 goes on to post PROCEED like kinds 0 and 1.
  if (g_iStartKind < 0) Shell::Report("CGDController::CStartGame::OnEnter", "Reboot class not already initialized!");
  if (g_iStartKind == 2) {
    // Kind 2 leaves by its own event and returns early, so m_bRaceView keeps its value on this
    // path.
    PostFlowEvent(this, "SKIPINTRO");
    return;
  }
  PostFlowEvent(this, "PROCEED");
  GameFlowFlags().m_bRaceView = 0;
}

void CGDController::CEnd::OnEnter() { Neighbours().app->QuitRequest(0); }

void CGDController::CInitRPG_1::OnEnter() {
  Neighbours().database->LoadTrackDatabase();
  CProceed::OnEnter();
}

// Uses the online pointer without a test; OnEnter calls this only after finding the services
// present with a session.
void CGDController::CInitRPG_2::RegisterOnlineKeys() {
  static const struct {
    const char* name;
    int32_t type;
  } kKeys[] = {{"NLAPS", 1}, {"STYLE", 1}, {"COL", 1}, {"WT", 1},  {"FCKPT", 1}, {"MT", 1},
               {"NRS", 1},   {"QUAL", 1},  {"TRK", 3}, {"TMCH", 1}, {"CHST", 1}};
  IKD_OnlineServices* online = Neighbours().online;
  online->RegisterSessionKeys();
  for (const auto& key : kKeys) online->RegisterCustomServerKey(key.name, key.type);
  IKD_GameDatabase* database = Neighbours().database;
  // The track's database index is the mapped value. A track without an online name is skipped
  // without shifting the others: names A, none, C give A to 0 and C to 2.
  for (int32_t i = 0, n = database->GetTrackCount(); i < n; ++i)
    if (const char* name = database->GetTrackOnlineName(i)) online->MapTrackName(name, i);
  // Gives the name UNDEF the index -1, which no real track can have because the loop counts from
  // 0.
  online->MapTrackName("UNDEF", -1);
}

void CGDController::CInitRPG_2::OnEnter() {
  // Loaded before the key registration, which reads the track count and online names from the same
  // database object.
  Neighbours().database->LoadMasterDatabase();
  // The online services are there only while online play runs.
  if (Neighbours().online && Neighbours().online->HasOnlineSession()) RegisterOnlineKeys();
  Neighbours().raceScene->CreateSceneManagers();
  CProceed::OnEnter();
}

void CGDController::CEndSplash::OnEnter() {
  GameFlowFlags().m_bSplash = 0;
  CProceed::OnEnter();
}

void CGDController::CEndIntro::OnEnter() {
  if (CGDController* controller = FlowController(this)) {
    // Start-up state 1 is set here and 2 in CEndStartup. COpenPlyxWithInviteCheck reads it to
    // decide whether a page still opens while an invitation is pending.
    controller->GetGameModel().SetStartupState(1);
    controller->SetQuitAllowed(true);
  }
  GameFlowFlags().m_bRaceView = 1;
  CProceed::OnEnter();
}

void CGDController::CEndStartup::OnEnter() {
  if (CGDController* controller = FlowController(this)) controller->GetGameModel().SetStartupState(2);
  CProceed::OnEnter();
}

void CGDController::CResetAll::OnEnter() {
  CProceed::OnEnter();
  Neighbours().database->SetGameMode(0);
  if (CGDController* controller = FlowController(this)) {
    if (CVOS_SavingSupport* support = controller->GetSavingSupport()) {
      // The slot managers are reset before manager 0 is selected, so the selection is made on
      // managers already reset.
      support->ResetAllSlotManagers();
      support->SelectSlotManager(0);
    }
    // Returns to the value CEndIntro sets. Until CEndStartup runs again the state is below 2, and
    // invitation checks treat the game as still starting.
    controller->GetGameModel().SetStartupState(1);
  }
}

void CGDController::CResetGameMode::OnEnter() {
  CProceed::OnEnter();
  Neighbours().database->SetGameMode(0);
  Neighbours().raceScene->ReleasePendingWorld();
}

void CGDController::CInstantStart::OnEnter() {
  CProceed::OnEnter();
  // The mode goes in before SetupCurrentRace, so the race is set up with mode 9 already in place.
  Neighbours().database->SetGameMode(9);
  Neighbours().database->SetupCurrentRace();
}

void CGDController::CCheckAwards::OnEnter() {
  Neighbours().database->CheckAwards();
  CProceed::OnEnter();
}

// The flag is raised exactly for the time this state is active; OnExit clears it without looking
// at its earlier value.
void CGDController::CDisableProfileLoading::OnEnter() { GameFlowFlags().m_bProfileLoadingDisabled = 1; }
void CGDController::CDisableProfileLoading::OnExit() { GameFlowFlags().m_bProfileLoadingDisabled = 0; }

// Leaves a message for CInArcadeRace::FinishRace, which then takes the session-change path instead
// of the normal one and clears the flag again.
void CGDController::CChangeSession::OnExit() { GameFlowFlags().m_bSessionChanged = 1; }

// ---- loading screens ----

void CGDController::COpenPlyxLoading::OpenLoadingScreen() {
  // Race frame mode 0 holds for the loading; CGame::OnEnter, or CStartingGrid when there is a
  // race, sets it to 1 again.
  if (CGDController* controller = FlowController(this)) controller->m_iRaceFrameMode = 0;
  GameFlowFlags().m_bLoadingRenderOnly = m_bRenderOnly;
  if (!m_szFileName) Shell::Report("CKD_GDController::COpenPlyx::OnEnter", "Set a Flash file name first");
  // A failed opening is reported but doesn't end the entry: the two switches below are still
  // turned off and the flow goes on.
  if (!Neighbours().app->OpenLoadingScreen(m_szFileName, m_bReopen != 0, m_iOpenArg, m_bInputEnabled != 0))
    Shell::Report("CGDController::COpenPlyxLoading::OnEnter", "Cannot open the loading screen.. Rollback to NORMAL MODE\n");
  // Both switches stay off until CEndLoading::OnExit turns them on, so a flow path that opens a
  // loading screen has to pass through that state.
  Neighbours().app->EnableProfileHandling(false);
  Neighbours().app->EnableOnlineErrors(false);
}

void CGDController::COpenPlyxLoading::OnEnter() { OpenLoadingScreen(); }

void CGDController::COpenPlyxLoadingToRace::OnEnter() {
  // The page is chosen from the database at entry, so a name set beforehand points to a mistake in
  // the graph. It is reported and then SetFileName is called all the same.
  if (m_szFileName) Shell::Report("COpenPlyx::SetFileName", "Check the FSM, script name already setup!");
  SetFileName(Neighbours().database->GetLoadingPage(false, 0), 0);
  OpenLoadingScreen();
}

// Settles the race result before asking for the loading page, unless there is no result to settle.
// FinishRace does the same check later, so whichever comes first does the evaluation.
void CGDController::COpenPlyxLoadingFromRace::OnEnter() {
  IKD_GameDatabase* database = Neighbours().database;
  int32_t mode = database->GetGameMode();
  int32_t session = database->GetRaceSession();
  // In mode 3, sessions 0, 1 and 12 are not evaluated here. Session 1 gives true and skips the
  // block below, while session 2 gives false and lets it run.
  bool weekendBetweenSessions = mode == 3 && (session == 0 || session == 1 || session == 12);
  CGDController* controller = FlowController(this);
  const bool raceNotMade = controller && controller->m_bRaceNotMade;
  // A race that CInArcadeRace failed to create has nothing to evaluate, and one already evaluated
  // must not be evaluated twice.
  if (!weekendBetweenSessions && !raceNotMade && !database->IsCurrentRaceEvaluated()) {
    // Mode 2 is evaluated without the completion notice; FinishRace makes the same exception.
    if (mode != 2) database->NotifyRaceCompleted();
    database->EvaluateCurrentRace();
  }
  if (m_szFileName) Shell::Report("COpenPlyx::SetFileName", "Check the FSM, script name already setup!");
  SetFileName(database->GetLoadingPage(true, 0), 0);
  OpenLoadingScreen();
}

void CGDController::COpenPlyxLoadingFromRace::OnExit() {
  COpenPlyx::OnExit();
  Neighbours().app->SetLoadingByte(false);
}

void CGDController::CEndLoading::OnEnter() {
  // The application is told that loading is over and the game is running before the loading screen
  // is closed.
  Neighbours().app->LoadingFinished();
  Neighbours().app->SetGameRunning();
  GameFlowFlags().m_bRaceView = 1;
  Neighbours().app->CloseLoadingScreen();
  CProceed::OnEnter();
}

void CGDController::CEndLoading::OnExit() {
  Neighbours().app->SetLoadingByte(false);
  // The loading files are scheduled for unloading only in normal menu mode. Otherwise a loading
  // screen may still be drawing from them, for instance when another loading is about to start.
  if (Neighbours().app->IsMenuNormalMode()) {
    Neighbours().app->ScheduleLoadingUnload();
  } else {
    Shell::Report("CEndLoading::OnExit",
                  "Cannot call UNLOADALL in CEndLoading::OnExit!!!!!\nMode or WishedMode is OnlyRender: DO NOT REMOVE "
                  "ALL LOADING FILES in that situation\nUsually that happens during profile, invites or other state "
                  "changes triggered while\nloading screen is still rendering and another loading is schedule to "
                  "start.\n");
  }
  // Undoes the two switches turned off by OpenLoadingScreen, whichever branch was taken above.
  Neighbours().app->EnableProfileHandling(true);
  Neighbours().app->EnableOnlineErrors(true);
}

void CGDController::CCompleteLoading::OnEnter() {
  Neighbours().raceScene->PreloadResources();
  CProceed::OnEnter();
}

// ---- the race ----

void CGDController::CInArcadeRace::OnEnter() {
  // The outcome is kept in m_bRaceNotMade, which COpenPlyxLoadingFromRace and FinishRace read to
  // leave out the evaluation of a race that never existed.
  const bool made = Neighbours().race->CreateRace() != nullptr;
  if (!made) Shell::Report("CGDController::CInArcadeRace::OnEnter", "the race was not made");
  // The loading goes on to its end either way; the race's start then tells
  // the player and leaves.
  if (CGDController* controller = FlowController(this)) controller->m_bRaceNotMade = made ? 0 : 1;
  CProceed::OnEnter();
  GameFlowFlags().m_bRaceView = 1;
  Neighbours().app->LoadingFinished();
  Neighbours().database->ClearRaceCompleted();
  Neighbours().app->SetGameRunning();
}

void CGDController::CInArcadeRace::OnExit() {
  Neighbours().sound->ResetAmbientStream();
  FinishRace(FlowController(this));
}

// Ends the race in one of three ways: dropped if it was never created, evaluated and stored in the
// normal case, or moved to another weekend session when CChangeSession raised m_bSessionChanged. A
// null controller is accepted and counts as a race that was made.
void CGDController::CInArcadeRace::FinishRace(CGDController* controller) {
  IKD_GameDatabase* database = Neighbours().database;
  SKD_GameFlowFlags& flags = GameFlowFlags();
  if (controller && controller->m_bRaceNotMade) {
    // A race that never ran has no result: nothing is evaluated and the
    // game mode stays at this race.
    controller->m_bRaceNotMade = 0;
    // The release, the frame mode and the cache reset are still carried out on this path; the
    // early return leaves out the evaluation and NextRace.
    Neighbours().race->ReleaseRace();
    controller->m_iRaceFrameMode = 0;
    CMixerRTLib::ResetCache();
    return;
  }
  if (!flags.m_bSessionChanged) {
    database->BeginRaceEvaluation();
    // COpenPlyxLoadingFromRace may already have evaluated this race, and this test keeps the
    // result from being counted a second time.
    if (!database->IsCurrentRaceEvaluated()) {
      if (database->GetGameMode() != 2) database->NotifyRaceCompleted();
      database->EvaluateCurrentRace();
    }
    database->FinishCurrentRace();
    database->StoreAchievements();
  } else {
    if (!database->IsSessionRecordEvaluated()) database->EvaluateSessionRecord();
    // The wanted session is given to the database before the change begins. The steps down to
    // EndSessionChange form one bracket, with the session record finished before the weekend
    // moves.
    database->SetWeekendNextSession(flags.m_iNextSession);
    database->BeginSessionChange();
    database->FinishSessionRecord();
    // Moves only if the database isn't there yet: at session 1 with 2 wanted it moves, at session
    // 2 with 2 wanted it doesn't.
    if (database->GetRaceSession() != flags.m_iNextSession) database->MoveWeekendToSession(flags.m_iNextSession);
    database->EndSessionChange();
    // Puts the next session back to 1 in both the database and the flags. With m_bSessionChanged
    // cleared as well, the next FinishRace takes the normal path unless CChangeSession runs again.
    database->SetWeekendNextSession(1);
    flags.m_iNextSession = 1;
    flags.m_bSessionChanged = 0;
  }
  // Released only after the result or the session change has been recorded above.
  Neighbours().race->ReleaseRace();
  if (controller) controller->m_iRaceFrameMode = 0;
  CMixerRTLib::ResetCache();
  int32_t mode = database->GetGameMode();
  // A championship weekend in mode 3 or 4 stays where it is, since CNextChampionshipEvent advances
  // it. Mode 3 outside a championship, or a mode such as 9, goes on to NextRace here.
  if (!((mode == 3 || mode == 4) && database->IsChampionshipWeekend())) database->NextRace();
}

void CGDController::CGame::OnEnter() {
  GameFlowFlags().m_bRaceView = 1;
  Neighbours().app->LoadingFinished();
  Neighbours().app->SetGameRunning();
  Neighbours().menuScreens->EnableLayoutDraw(true);
  // Mode 8 leaves the menu pads alone on entry, though OnExit refreshes them in any mode.
  if (Neighbours().database->GetGameMode() != 8) Neighbours().app->RefreshMenuPads();
  Neighbours().race->SetFrozen(false);
  CGDController* controller = FlowController(this);
  // From here race frames run in mode 1; CRacePause, a loading screen and FinishRace set the mode
  // back to 0.
  if (controller) controller->m_iRaceFrameMode = 1;
  const char* page = controller ? controller->GetGameModel().GetGridFile() : nullptr;
  // Page id 0 means that no page is loaded, either because the model names none or because the
  // load failed. The race still goes on, and OnExit then has nothing to unload.
  m_iPageId = page ? Neighbours().menuPlayer->LoadPage(page, 0, nullptr, true) : 0;
  if (!m_iPageId) Shell::Report("CGDController::CGame::OnEnter", "File not found inside the Plyx precached...");
  Neighbours().sound->EnableMusicCategory();
  Neighbours().sound->MusicMutex(6);
}

void CGDController::CGame::OnExit() {
  Neighbours().app->RefreshMenuPads();
  if (m_iPageId) Neighbours().menuPlayer->Unload(m_iPageId);
  // Cleared after the unload, so the old id can't be unloaded a second time.
  m_iPageId = 0;
  Neighbours().sound->MusicMutex(-1);
}

void CGDController::CGameLoaded::OnEnter() {
  Neighbours().race->WorldPostLoad();
  Neighbours().sound->EnableSoundFrameUpdate();
  CProceed::OnEnter();
}

// Marks the flow as inside a race for as long as the group is active. CCreateQuickRace and
// CDestroyQuickRace clear and set the same field as two separate states.
void CGDController::CRaceGroup::OnEnter() {
  if (CGDController* controller = FlowController(this)) controller->m_bOutOfRace = 0;
}

void CGDController::CRaceGroup::OnExit() {
  if (CGDController* controller = FlowController(this)) controller->m_bOutOfRace = 1;
  GameFlowFlags().m_bRaceView = 1;
}

void CGDController::CCreateQuickRace::OnEnter() {
  if (CGDController* controller = FlowController(this)) controller->m_bOutOfRace = 0;
  IKD_GameDatabase* database = Neighbours().database;
  int32_t mode = database->GetGameMode();
  bool weekendOver = mode == 3 && database->GetRaceSession() == 12;
  // Mode 8 sets up its race, and so does mode 3 unless the session is 12, where the weekend is
  // over. For mode 3 in session 2 the setup runs; other modes pass through without it.
  if ((mode == 3 || mode == 8) && !weekendOver) database->SetupCurrentRace();
  CProceed::OnEnter();
}

void CGDController::CDestroyQuickRace::OnEnter() {
  Neighbours().app->LoadingFinished();
  if (CGDController* controller = FlowController(this)) {
    controller->m_bOutOfRace = 1;
    controller->GetGameModel().m_bQuickRaceDestroyed = 1;
  }
  GameFlowFlags().m_iMenuSharedValue = -1;
  CProceed::OnEnter();
}

void CGDController::CRestartRace::OnEnter() {
  IKD_SoundLibrary* sound = Neighbours().sound;
  sound->AmbienceMutex(false);
  sound->MusicMutex(-1);
  // Runs a sound update with zero time right here, after the mutex changes and before the vehicle
  // sounds stop and the race restarts, instead of waiting for the next regular frame.
  // CSafeStopMusic does likewise.
  sound->SoundFrameUpdate(0.0f);
  sound->StopVehicleSounds();
  // The database is restarted before the race session, so the session restarts on fresh race data.
  Neighbours().database->RestartCurrentRace();
  Neighbours().app->RefreshMenuPads();
  Neighbours().race->Restart();
  CProceed::OnEnter();
}

void CGDController::CRacePause::OnEnter() {
  Neighbours().race->SetPause(true, 1);
  if (CGDController* controller = FlowController(this)) controller->m_iRaceFrameMode = 0;
  CProceed::OnEnter();
}

void CGDController::CRacePause::OnExit() {
  Neighbours().race->SetPause(false, 0);
  // Sets mode 1 whatever was there before the pause, so this state is meant to be entered from a
  // running race.
  if (CGDController* controller = FlowController(this)) controller->m_iRaceFrameMode = 1;
}

void CGDController::CSafeStopMusic::OnEnter() {
  CProceed::OnEnter();
  Neighbours().sound->MusicMutex(-1);
  Neighbours().sound->SoundFrameUpdate(0.0f);
}

// ---- waiting for the engine ----

void CGDController::CSkipEmptyFrame::OnEnter() {
  // Posts no event itself: the state stays until the job registered under its key is done.
  // CRemoveTrack, CUnloadBoxRiders and CRemoveBox wait in the same way, and CCreateGhost waits on
  // a ghost job instead of a skipped frame.
  if (CGDController* controller = FlowController(this)) controller->WaitForOperation(kKeySkipEmptyFrame, eJob_SkipFrame);
}

void CGDController::CRemoveTrack::OnEnter() {
  IKD_RaceScene* scene = Neighbours().raceScene;
  if (scene->IsBoxSceneLoaded()) {
    // The bike graphics are attached before the box is unloaded. CRemoveBox keeps the same order,
    // and so does PodiumState::OnExit with the podium.
    scene->AttachSelectedBikeGraphics();
    scene->UnloadBox();
  }
  scene->ReleasePendingWorld();
  if (CGDController* controller = FlowController(this)) controller->WaitForOperation(kKeyRemoveTrack, eJob_SkipFrame);
}

// The draws depend on this seed alone, so the same seed gives the same run of weathers.
void CGDController::CCheckIfTrackIsChanged::SeedWeather(uint32_t seed) { g_uWeatherSeed = seed; }

int32_t CGDController::CCheckIfTrackIsChanged::DrawWeather() {
  // The unsigned arithmetic wraps at 32 bits, which is the modulus of the sequence. Starting from
  // 1999, the first new value is 2608764252.
  g_uWeatherSeed = g_uWeatherSeed * 1103515245u + 12345u;
  // Takes bits 16 and 17, since the lowest bits of such a sequence repeat after very few steps.
  // The result is 0 to 3: 2608764252 shifted right by 16 is 39806, whose two low bits give 2.
  return static_cast<int32_t>((g_uWeatherSeed >> 16) & 3u);
}

void CGDController::CCheckIfTrackIsChanged::OnEnter() {
  IKD_GameDatabase* database = Neighbours().database;
  CGDController* controller = FlowController(this);
  bool weekendOver = database->GetGameMode() == 3 && database->GetRaceSession() == 12;
  SKD_RaceTrackInfo track;
  // Without a track record there is no work either: leave at once rather
  // than wait for an event nothing posts.
  if (!weekendOver && controller && database->GetCurrentRaceTrack(&track)) {
    // Weather 4 asks for a random draw and other values are used as they are. A draw can't return
    // 4, so the race gets a settled value.
    int32_t weather = track.m_iWeather == 4 ? DrawWeather() : track.m_iWeather;
    Neighbours().race->SetCurrentRaceParameters(track.m_pTrackRecord, weather);
    // Only kind 3 loads an environment and has to wait for it. Other kinds just get their
    // parameters and complete at once through the event at the end.
    if (track.m_iRaceKindType == 3) {
      Neighbours().raceScene->LoadTrackEnvironment(weather);
      controller->WaitForOperation(kKeyCheckIfTrackIsChanged, eJob_SkipFrame);
      // Without this return OP_COMPLETED would be posted while the wait is still pending.
      return;
    }
  }
  PostFlowEvent(this, "OP_COMPLETED");
}

void CGDController::CCreateGhost::OnEnter() {
  if (CGDController* controller = FlowController(this)) controller->WaitForOperation(kKeyCreateGhost, eJob_Ghost);
}

// ---- slots ----

void CGDController::CGameLoader::OnEnter() {
  CKD_SaveMngBase* manager = CurrentSlotManager(this);
  // BACK stands both for having no slot manager and for a load that failed; the flow can't tell
  // them apart.
  PostFlowEvent(this, manager && manager->LoadCurrentSlot() ? "PROCEED" : "BACK");
}

void CGDController::CGameSaver::OnEnter() {
  CKD_SaveMngBase* manager = CurrentSlotManager(this);
  PostFlowEvent(this, manager && manager->SaveCurrentSlot() ? "PROCEED" : "BACK");
}

void CGDController::CGameBrazer::OnEnter() {
  CVOS_SavingSupport* support = SavingSupport(this);
  // Takes the selected manager directly, without the automatic choice of a single type that
  // CurrentSlotManager makes. PROCEED follows even when there was nothing to clear.
  if (CKD_SaveMngBase* manager = support ? support->GetSelectedSlotManager() : nullptr) manager->ClearCurrentSlot();
  PostFlowEvent(this, "PROCEED");
}

void CGDController::CLoadSettings::OnEnter() {
  CGDController* controller = FlowController(this);
  CVOS_SavingSupport* support = controller ? controller->GetSavingSupport() : nullptr;
  CKD_SaveMngBase* manager = support ? support->GetSlotManager(1) : nullptr;
  // The chain stops at the first failure: no manager 1, slot 0 of type 0 not selectable, or the
  // load failing. Each of these leaves by BACK with the settings not applied.
  bool loaded = manager && manager->SelectSlot(0, 0) != KD_NO_SLOT_TYPE && manager->LoadCurrentSlot();
  if (!loaded) {
    PostFlowEvent(this, "BACK");
    return;
  }
  // No null test is needed, because loaded can be true only if a controller was found.
  controller->GetGameModel().ApplySettings();
  // Cleared after the settings are applied, so values that have just come from the slot don't
  // count as changes waiting to be saved.
  if (CVOSSettings* settings = controller->GetGameModel().GetSettings()) settings->GetCurrent().m_bChanged = false;
  PostFlowEvent(this, "PROCEED");
}

void CGDController::CMCWaitEndMessage::OnEnter() {
  if (CGDController* controller = FlowController(this)) controller->ProceedAfterMessage();
}

void CGDController::CUninitSlotManager::OnEnter() {
  CProceed::OnEnter();
  if (CGDController* controller = FlowController(this)) controller->UninitSlotManager();
}

// ---- pauses and replays ----

namespace {
// Modes 10, 11 and 12 count as online. CSaveManagerGroup uses this to leave the race unfrozen in
// those modes.
bool IsOnlineGameMode() {
  int32_t mode = Neighbours().database->GetGameMode();
  return mode == 10 || mode == 11 || mode == 12;
}
}  // namespace

void CGDController::CSetPause::OnEnter() {
  Neighbours().menuScreens->EnableLayoutDraw(false);
  Neighbours().app->RefreshMenuPads();
  // The views are saved under this state's own address, and OnExit passes the same address to
  // restore them.
  Neighbours().menuPlayer->SaveViewsState(this, 2);
}

void CGDController::CSetPause::OnExit() {
  Neighbours().menuPlayer->RestoreViewsState(this);
  Neighbours().menuScreens->EnableLayoutDraw(true);
  Neighbours().app->RefreshMenuPads();
}

// Wraps the menu pause of CSetPause: the race stops before the menu views are saved and resumes
// after they are restored. Without a current race only the menu part happens.
void CGDController::CSetPauseRace::OnEnter() {
  if (Neighbours().race->GetCurrentRace()) Neighbours().race->SetPause(true, 1);
  CSetPause::OnEnter();
}

void CGDController::CSetPauseRace::OnExit() {
  CSetPause::OnExit();
  if (Neighbours().race->GetCurrentRace()) Neighbours().race->SetPause(false, 0);
}

// Same nesting as CSetPauseRace, but the race is paused with 2 instead of 1 as its second
// argument.
void CGDController::CSetPauseInBox::OnEnter() {
  if (Neighbours().race->GetCurrentRace()) Neighbours().race->SetPause(true, 2);
  CSetPause::OnEnter();
}

void CGDController::CSetPauseInBox::OnExit() {
  CSetPause::OnExit();
  if (Neighbours().race->GetCurrentRace()) Neighbours().race->SetPause(false, 0);
}

// The pause isn't lifted by an exit of this state. CRemoveReplayPause does that, so the graph has
// to lead there after the pause.
void CGDController::CSetReplayPause::OnEnter() {
  Neighbours().race->SetPause(true, 1);
  CProceed::OnEnter();
}

void CGDController::CRemoveReplayPause::OnEnter() {
  Neighbours().race->SetPause(false, 0);
  CProceed::OnEnter();
}

void CGDController::CZReplay::OnEnter() {
  // The replay is started before the page opens, so the page comes up over a replay already begun.
  Neighbours().race->StartReplay();
  Neighbours().menuScreens->EnableLayoutDraw(true);
  COpenPlyxM::OnEnter();
}

void CGDController::CZHighlight::OnEnter() {
  Neighbours().race->StartHighlights();
  COpenPlyxM::OnEnter();
}

// ---- the pit box ----

void CGDController::CUnloadBoxRiders::OnEnter() {
  if (CGDController* controller = FlowController(this)) controller->WaitForOperation(kKeyUnloadBoxRiders, eJob_SkipFrame);
  // The box scene is only reset here and stays loaded; CRemoveBox is the state that unloads it.
  if (Neighbours().raceScene->IsBoxSceneLoaded()) Neighbours().raceScene->ResetBoxScene();
}

void CGDController::CRemoveBox::OnEnter() {
  IKD_RaceScene* scene = Neighbours().raceScene;
  if (scene->IsBoxSceneLoaded()) {
    scene->AttachSelectedBikeGraphics();
    scene->UnloadBox();
  }
  // The wait key is the state's own address rather than a named constant, so two CRemoveBox states
  // in the graph have separate keys.
  if (CGDController* controller = FlowController(this))
    controller->WaitForOperation(reinterpret_cast<uintptr_t>(this), eJob_SkipFrame);
}

void CGDController::CSecondLoading::OnEnter() {
  IKD_RaceScene* scene = Neighbours().raceScene;
  scene->PreloadResources();
  scene->CreateBoxWorld();
  scene->LoadPaddockShow();
  // This last attachment is what sets the state apart from CLoadBoxRiders, which otherwise runs
  // the same steps in the same order.
  scene->AttachSelectedBikeGraphics();
  CProceed::OnEnter();
}

void CGDController::CLoadBoxRiders::OnEnter() {
  IKD_RaceScene* scene = Neighbours().raceScene;
  scene->PreloadResources();
  scene->CreateBoxWorld();
  scene->LoadPaddockShow();
  CProceed::OnEnter();
}

void CGDController::CLoadBox::OnEnter() {
  int32_t mode = Neighbours().database->GetGameMode();
  // Only modes 2, 3, 4 and 11 load the box, with the selection made before the scene is loaded.
  // Other modes go straight on.
  if (mode == 2 || mode == 3 || mode == 4 || mode == 11) {
    IKD_RaceScene* scene = Neighbours().raceScene;
    scene->SetBoxSelection();
    scene->LoadBoxScene();
    scene->AttachSelectedBikeGraphics();
  }
  CProceed::OnEnter();
}

void CGDController::CStartingGrid::OnEnter() {
  // Grid and cameras are prepared only for an existing race, and before the page opens; the page
  // itself opens either way.
  if (Neighbours().race->GetCurrentRace()) {
    if (CGDController* controller = FlowController(this)) controller->m_iRaceFrameMode = 1;
    Neighbours().raceScene->PrepareGrid();
    Neighbours().race->SelectGridCameras();
  }
  COpenPlyxBgn::OnEnter();
  Neighbours().sound->MusicMutex(2);
}

void CGDController::CStartingGrid::OnExit() {
  Neighbours().race->SelectDefaultCamera();
  Neighbours().raceScene->ReleaseGrid();
  COpenPlyxBgn::OnExit();
  Neighbours().sound->MusicMutex(-1);
}

void CGDController::CDisableLeaveBox::OnEnter() {
  // With no dispatcher there is nothing to disable. OnExit tests again, as the dispatcher may have
  // come or gone in the meantime.
  if (LeaveBoxDispatcher* dispatcher = LeaveBoxDispatcher::Peek()) dispatcher->Disable();
}

void CGDController::CDisableLeaveBox::OnExit() {
  if (LeaveBoxDispatcher* dispatcher = LeaveBoxDispatcher::Peek()) dispatcher->Enable();
}

// ---- championship and awards ----

void CGDController::CResetAwards::OnEnter() {
  Neighbours().database->ResetNewAwards();
  CProceed::OnEnter();
}

void CGDController::CNextChampionshipEvent::OnEnter() {
  CProceed::OnEnter();
  IKD_GameDatabase* database = Neighbours().database;
  // A weekend in mode 3 becomes mode 4 before the championship advances, so the next event is set
  // up under mode 4.
  if (database->GetGameMode() == 3) database->SetGameMode(4);
  database->AdvanceChampionship();
  // Judged after the advance: event 18 of 18 means the season is over and no race is set up, while
  // 17 of 18 sets one up. With no active championship this is false, so the setup runs.
  bool over = database->IsChampionshipActive() &&
              database->GetChampionshipEvent() == database->GetChampionshipEventCount();
  if (!over) database->SetupChampionshipRace();
}

void CGDController::CBackTracer::OnEnter() {
  CProceed::OnEnter();
  int depth = 0;
  // Climbs through the enclosing states, passing over floating ones, and lets the first other
  // state decide. It is remembered unless its own parent is this state. The depth limit ends the
  // climb in a looped chain, and if only floating states are met the old m_poPreviousState stays.
  for (CFSMState* state = m_poSuperState; state && depth < kFSMMaxDepth; state = state->m_poSuperState, ++depth) {
    if (state->m_bFloating) continue;
    if (state->m_poSuperState != this) m_poPreviousState = state;
    return;
  }
}

void CGDController::COpenPlyxLoadingToWeekEndIntro::OnEnter() {
  int32_t session = Neighbours().database->GetRaceSession();
  // Sessions 2 and 12 use the fixed generic page below; for other sessions the database picks the
  // page.
  if (session != 2 && session != 12) return COpenPlyxLoadingToRace::OnEnter();
  if (m_szFileName) Shell::Report("COpenPlyx::SetFileName", "Check the FSM, script name already setup!");
  SetFileName("Menu\\generic_loading.mwf", 0);
  OpenLoadingScreen();
}

// ---- save groups and flags ----

void CGDController::CSaveManagerGroup::OnEnter() {
  // Freezes the race while the save group is active, except in online modes. The exit asks the
  // same questions again, so the freeze is lifted only if the mode is still an offline one by
  // then.
  if (!IsOnlineGameMode() && Neighbours().race->GetCurrentRace()) Neighbours().race->SetFrozen(true);
}

void CGDController::CSaveManagerGroup::OnExit() {
  if (!IsOnlineGameMode() && Neighbours().race->GetCurrentRace()) Neighbours().race->SetFrozen(false);
  if (CGDController* controller = FlowController(this)) controller->UninitSlotManager();
}

void CGDController::CSetAutosaveGroup::OnEnter() { Neighbours().app->EnableProfileHandling(false); }
void CGDController::CSetAutosaveGroup::OnExit() { Neighbours().app->EnableProfileHandling(true); }

void CGDController::EnableAbortOnError::OnEnter() {
  CProceed::OnEnter();
  // The value comes from the state, so one class serves to switch the flag on at one place in the
  // graph and off at another.
  GameFlowFlags().m_bAbortOnError = m_bWanted;
}

void CGDController::CSetWeekEndCurrentSlot::OnEnter() {
  CProceed::OnEnter();
  if (CVOS_SavingSupport* support = SavingSupport(this)) {
    CKD_SaveMngSettWeekChamp& progress = support->Progression();
    // Changes the type to 1 but keeps the slot number: with slot 3 current, type 1 slot 3 is
    // selected.
    progress.SelectSlot(1, progress.GetCurrentSlot());
  }
}

void CGDController::CResetSetSaveFlag::OnEnter() {
  // Two separate marks are dropped, the settings' own m_bChanged and the database's options flag,
  // so neither is left asking for a save.
  if (CGDController* controller = FlowController(this))
    if (CVOSSettings* settings = controller->GetGameModel().GetSettings()) settings->GetCurrent().m_bChanged = false;
  Neighbours().database->ClearOptionsSaveFlag();
  CProceed::OnEnter();
}

void CGDController::CShowDeviceSelectorState::OnEnter() {
  Neighbours().menuPlayer->SaveViewsState(this, 2);
  // Posted at once, without waiting for a choice; the views saved above come back in OnExit.
  PostFlowEvent(this, "DEVICE_SELECTED");
}

void CGDController::CShowDeviceSelectorState::OnExit() { Neighbours().menuPlayer->RestoreViewsState(this); }

// ---- snapshots, rewards and scenes ----

namespace {
// The single snapshot shared by the whole program. Pointer and size change together: either a
// finished buffer with its size, or null with 0.
uint8_t* g_pSnapshot = nullptr;
uint32_t g_uSnapshotSize = 0;
}  // namespace

// The buffer still belongs to CDumpDB, and the pointer is good only until FreeSnapshot is called.
const void* CGDController::CDumpDB::GetSnapshot() { return g_pSnapshot; }
uint32_t CGDController::CDumpDB::GetSnapshotSize() { return g_uSnapshotSize; }

void CGDController::CDumpDB::FreeSnapshot() {
  EngineDeleteArray(g_pSnapshot);
  g_pSnapshot = nullptr;
  g_uSnapshotSize = 0;
}

void CGDController::CDumpDB::OnEnter() {
  // An existing snapshot is kept as it is, so a later entry takes a new one only after
  // FreeSnapshot.
  if (!g_pSnapshot) {
    uint32_t size = Neighbours().database->GetSnapshotSize();
    uint8_t* buffer = size ? GenericLib::EngineNewArray<uint8_t>(size) : nullptr;
    // The buffer is published only once it has been written in full. If the write fails it is
    // freed below, so GetSnapshot can't return a half-filled one, and the flow goes on without a
    // snapshot.
    if (buffer && Neighbours().database->WriteSnapshot(buffer, size)) {
      g_pSnapshot = buffer;
      g_uSnapshotSize = size;
    } else {
      EngineDeleteArray(buffer);
      Shell::Report("CGDController::CDumpDB::OnEnter", "no database snapshot taken");
    }
  }
  CProceed::OnEnter();
}

void CGDController::CRewardDone::OnEnter() {
  IKD_GameDatabase* database = Neighbours().database;
  int32_t mode = database->GetGameMode();
  if (mode == 3 || mode == 4) {
    // In mode 3 the weekend counts as ended only in session 12; another session writes false.
    if (mode == 3) database->SetWeekendEnded(database->GetRaceSession() == 12);
    // Mode 4 checks for the last event each time, mode 3 only on a championship weekend. The test
    // matches the one in CNextChampionshipEvent: active, and the event equal to the event count.
    if (mode == 4 || database->IsChampionshipWeekend())
      database->SetChampionshipLastEvent(database->IsChampionshipActive() &&
                                         database->GetChampionshipEvent() == database->GetChampionshipEventCount());
  }
  CProceed::OnEnter();
}

void CGDController::CGhostMngReset::OnEnter() {
  if (CGDController* controller = FlowController(this)) Neighbours().race->ResetGhostReplays(controller->GetGhostManager());
  CProceed::OnEnter();
}

void CGDController::CChangeScene::OnEnter() {
  int32_t type = Neighbours().database->GetCurrentRaceType();
  // Types 1 and 8 are the ones expected here. Both reports in this entry only note the problem,
  // and the scene change is attempted anyway.
  if (type != 1 && type != 8)
    Shell::Report("CGDController::CChangeScene::OnEnter", "metodo non funzionante in multiplayer");
  CGDController* controller = FlowController(this);
  if (!controller || !controller->GetGameModel().GetChangeSceneFile(0))
    Shell::Report("CGDController::CChangeScene::OnEnter", "why szChangeSceneFileName == NULL ??");
  // Restarts the deadline that Wait counts towards, so each entry gets the full time.
  m_fWaited = 0.0f;
  if (!Neighbours().race->GetCurrentRace()) {
    // With no race to notify, nothing would answer, so the event is posted at once.
    PostFlowEvent(this, "CHANGE_SCENE");
    return;
  }
  Neighbours().race->NotifyRace(kChangeSceneCode, m_iScene);
}

// Watches over the scene change requested on entry: it adds up frame times and, once kDeadline is
// reached, sends the flow on itself.
void CGDController::CChangeScene::Wait(float frameTime) {
  // Past the deadline nothing more is done, so the event is posted here once per entry at most.
  if (m_fWaited >= kDeadline) return;
  // A single frame counts for no more than kLongestFrame, so one long stall can't use up the
  // deadline by itself. If the cap were 0.1, a frame of 2.0 would add 0.1.
  m_fWaited += frameTime < kLongestFrame ? frameTime : kLongestFrame;
  if (m_fWaited < kDeadline) return;
  Shell::Report("CGDController::CChangeScene::Wait", "no page changed the scene; the flow goes on without it");
  // For scene 1 the race also has to be launched from the pit before the flow continues, since no
  // page has done it.
  if (m_iScene == 1) Neighbours().race->LaunchFromPit();
  PostFlowEvent(this, "CHANGE_SCENE");
}

// ---- the race's movies ----

void CGDController::COpenPlyxMOverprint::OnEnter() {
  CGDController* controller = FlowController(this);
  // Finds the first free slot behind the files set by the graph. With three of them already there
  // it stops at 3, and OnExit clears from slot 3 on.
  m_iFirstAdded = 0;
  while (m_iFirstAdded < kSlots && m_aszFile[m_iFirstAdded]) ++m_iFirstAdded;
  m_iAdded = 0;
  // Skips null names, so files the model doesn't have take no slot and aren't counted in m_iAdded.
  auto add = [this](const char* file) {
    if (!file) return;
    AddFile(file, 0);
    ++m_iAdded;
  };
  if (controller) {
    CVOS_GameModel& model = controller->GetGameModel();
    add(model.GetGridFile());
    add(model.GetGOLayout(0));
    add(model.GetEndRaceFile(0));
    add(model.GetChangeSceneFile(0));
    add(model.GetRaceResultFile(0));
    if (StartsFromBox(this)) add(model.GetBoxFile());
    if (ShowsHighlights(this)) add("Menu\\high_lights.mwf");
    add(model.GetTrackMenuFile(0));
  }
  const char* track = Neighbours().database->GetCurrentRaceTrackName();
  // Keeps its own copy of the track name, cut to the buffer if too long and empty if there is
  // none. The library and map names are built from it.
  std::snprintf(m_szTrack, sizeof m_szTrack, "%s", track ? track : "");
  m_iLibrary = 0;
  m_szMap[0] = 0;
  // An empty name skips both loads, leaving m_iLibrary at 0 and m_szMap empty, which tell OnExit
  // there is nothing to release.
  if (m_szTrack[0]) {
    std::snprintf(m_szLibrary, sizeof m_szLibrary, "%s.lib", m_szTrack);
    m_iLibrary = Neighbours().menuPlayer->LoadLibrary(m_szLibrary);
    std::snprintf(m_szMap, sizeof m_szMap, "Data\\Maps\\%s.map", m_szTrack);
    Neighbours().ramDrive->Load(m_szMap);
  }
  COpenPlyxMFiles::OnEnter();
}

void CGDController::COpenPlyxMOverprint::OnExit() {
  COpenPlyxMFiles::OnExit();
  // Only the slots this entry added; files the graph added stay.
  for (int i = m_iFirstAdded; i < m_iFirstAdded + m_iAdded && i < kSlots; ++i) {
    // The preload id is dropped along with the name, so the next entry finds the slot free and
    // starts from the graph's files again.
    m_aszFile[i] = nullptr;
    m_aiPreloadId[i] = 0;
  }
  m_iAdded = 0;
  // Released after COpenPlyxMFiles::OnExit has run, the reverse of the entry, where library and
  // map are loaded before the files are opened.
  if (m_iLibrary) Neighbours().menuPlayer->UnloadLibrary(m_iLibrary);
  m_iLibrary = 0;
  if (m_szMap[0]) Neighbours().ramDrive->Unload(m_szMap);
  m_szMap[0] = 0;
}

// ---- invitations, antialiasing, intro movie, podium, ghosts ----

namespace {
bool HasAcceptedInvitation() {
  CKD_ProfileMng* profiles = CKD_ProfileMng::Instance();
  return profiles && profiles->HasPendingInvitation();
}
}  // namespace

void CGDController::COpenPlyxWithInviteCheck::SwitchMenuPad() {
  CKD_ProfileMng* profiles = CKD_ProfileMng::Instance();
  uint8_t pad = profiles ? profiles->GetMenuInputDevice() : 0;
  // Pads run from 0 to 3. A device such as 7 falls back to pad 0, and the corrected value is
  // written to the profiles before both action maps are switched to it.
  if (pad > 3) pad = 0;
  if (profiles) profiles->SetMenuInputDevice(pad);
  Neighbours().input->SwapDevice("PLYX_MENU_SCRIPT", 0, pad);
  Neighbours().input->SwapDevice("GameActionMap", 0, pad);
  Neighbours().menuPlayer->SetEnabledOnlyDefPad(0);
  Neighbours().menuPlayer->RefreshPadActions();
}

void CGDController::COpenPlyxWithInviteCheck::OnEnter() {
  if (!HasAcceptedInvitation()) return COpenPlyxBgn::OnEnter();
  PostFlowEvent(this, "INVITE_ACCEPT");
  CGDController* controller = FlowController(this);
  int32_t startup = controller ? controller->GetGameModel().GetStartupState() : 0;
  // Before start-up state 2 the page opens despite the invitation. From 2 on it opens only if the
  // state equals m_iCompareValue: state 2 with compare value 2 opens it, with compare value 1 it
  // is only reported. A missing controller counts as state 0.
  if (startup < 2 || startup == m_iCompareValue)
    COpenPlyxBgn::OnEnter();
  else
    Shell::Report("CGDController::COpenPlyxWithInviteCheck::OnEnter",
                  "Not instantiate view while invitation in progress\n");
  if (startup < 2) SwitchMenuPad();
}

void CGDController::CMainPageTestInvite::OnEnter() {
  COpenPlyxBgn::OnEnter();
  // The page is already open at this point; with an invitation, game mode 0 is set before the
  // event that leaves for it is posted.
  if (!HasAcceptedInvitation()) return;
  Neighbours().database->SetGameMode(0);
  PostFlowEvent(this, "INVITE_ACCEPT");
  Neighbours().database->StoreAchievements();
}

void CGDController::CManageAntialias::OnEnter() {
  IKD_Menu2D* menu2D = Neighbours().menu2D;
  // Read before the wanted value is set, so OnExit can restore what was in force on entry.
  m_bSaved = menu2D->GetAntialias() ? 1 : 0;
  menu2D->SetAntialias(m_bWanted != 0);
  if (CVOSSettings* settings = CVOSSettings::GetInstance()) settings->ApplySettings();
  CProceed::OnEnter();
}

void CGDController::CManageAntialias::OnExit() { Neighbours().menu2D->SetAntialias(m_bSaved != 0); }

void CGDController::CBackgroundTrackIntroMovie::OnEnter() {
  IKD_GameDatabase* database = Neighbours().database;
  // Only session 2 of mode 3 has an intro movie; elsewhere the pointer is null and the state is
  // skipped.
  const char* movie = database->GetGameMode() == 3 && database->GetRaceSession() == 2 ? database->GetTrackIntroMovie()
                                                                                      : nullptr;
  // A track without an intro movie has nothing to show: on as after it.
  if (!movie || !movie[0]) {
    // Cleared so that no video name from an earlier entry remains; CBackground::OnEnter isn't
    // called on this path.
    m_szVideo = nullptr;
    PostFlowEvent(this, "FMV_END");
    return;
  }
  // The name goes into the state's own buffer and m_szVideo points there, so the background
  // doesn't depend on the database's string.
  SetFlowPageName(m_szIntroMovie, movie);
  m_szVideo = m_szIntroMovie;
  m_iWidth = 1280;
  m_iHeight = 720;
  CBackground::OnEnter();
}

void CGDController::PodiumState::OnEnter() {
  IKD_GameDatabase* database = Neighbours().database;
  int32_t riders[3];
  GetPodiumRiders(riders);
  // A championship podium needs both the last event and the end of its weekend. It is loaded with
  // the kind and no track; an ordinary one with the track and no kind.
  bool championship = IsLastChampionshipEvent(this) && IsWeekendEnd(this);
  m_szPodiumKind = championship ? "Championship" : nullptr;
  const char* track = championship ? nullptr : database->GetCurrentTrackName();
  // A negative first entry means there is no rider to ask about, and a negative music value leaves
  // the music entry as it was.
  int32_t music = riders[0] >= 0 ? database->GetRiderTeamMusic(riders[0]) : -1;
  if (music >= 0) Neighbours().sound->SetMusicEntry(music);
  Neighbours().sound->MusicMutex(7);
  IKD_RaceSession* race = Neighbours().race;
  m_bWorldSaved = race->GetCurrentRace() && race->HasGameWorld();
  if (m_bWorldSaved) {
    // The flags are saved before being set to 0, which hides the race world while the podium is
    // shown.
    m_uSavedWorldFlags = race->GetWorldFlags();
    race->SetWorldFlags(0);
  }
  Neighbours().raceScene->LoadPodium(riders, m_szPodiumKind, track);
  Neighbours().raceScene->RefreshScene();
  COpenPlyxBgn::OnEnter();
}

void CGDController::PodiumState::OnExit() {
  COpenPlyxBgn::OnExit();
  Neighbours().sound->MusicMutex(-1);
  Neighbours().raceScene->AttachSelectedBikeGraphics();
  Neighbours().raceScene->UnloadPodium();
  // The world the podium hid shows again as it was.
  if (m_bWorldSaved && Neighbours().race->GetCurrentRace()) Neighbours().race->SetWorldFlags(m_uSavedWorldFlags);
  // Cleared so that flags saved on this visit aren't applied by a later exit.
  m_bWorldSaved = false;
}

void CGDController::CGhostSaver::OnEnter() {
  CVOS_SavingSupport* support = SavingSupport(this);
  uint16_t type = 0;
  int16_t slot = 0;
  if (support && Neighbours().database->GetGhostSlotForCurrentTrack(&type, &slot)) {
    // Manager 2 and the ghost slot of the current track are selected first, because
    // CGameSaver::OnEnter saves whatever slot is current in the selected manager. The type and
    // slot are used only if the database found them.
    support->SelectSlotManager(2);
    support->Ghosts().SelectSlot(type, slot);
  }
  CGameSaver::OnEnter();
}
