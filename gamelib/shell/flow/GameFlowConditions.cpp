/*
 * Answers the questions a flow state machine asks before it takes a transition, reading the
 * database, race and scene, the controller behind the state, the saving support and the
 * module-wide flags. Functions meant to change something consult Asking() first, so a look-up gets
 * an answer while the change waits for the real transition. Parameters travel in a pointer that
 * holds either an integer or a constant text. Some actions leave a value for a later step: the
 * rumble answer is stored by one function and written to the settings by another, and the chosen
 * saved game is set here and read back by a separate condition.
 */
#include "gamelib/shell/flow/GameFlowConditions.h"

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/files/saves/SavingSupport.h"
#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/saves/CGDControllerStorageStates.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/saves/CVOSSettings.h"
#include "gamelib/shell/dialogs/CZDialog.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "libs/genericlib/CFSMState.h"
#include "libs/plyxplayer/ZView.h"

using Shell::Neighbours;

namespace {

int32_t Mode() { return Neighbours().database->GetGameMode(); }
int32_t Session() { return Neighbours().database->GetRaceSession(); }
bool Weekend() { return Mode() == 3; }
// Undoes FlowParam: the pointer's bits are the integer itself, so the pointer must not be
// dereferenced.
intptr_t Param(void* data) { return reinterpret_cast<intptr_t>(data); }

// A menu asking whether the flow takes an event (CFSMState's look-up):
// the conditions that act answer as they would and leave the action to
// the machine, which asks again when it takes the transition.
bool Asking() { return CFSMState::IsLookingUp(); }

// Gives null both when the state has no game-flow controller and when the controller has no saving
// support, so callers need a single test. A state outside the flow is also reported by
// FlowController.
CVOS_SavingSupport* Support(CFSMState* state) {
  CGDController* controller = FlowController(state);
  return controller ? controller->GetSavingSupport() : nullptr;
}

}  // namespace

// A transition built with FlowParam(3) passes here when the database's mode is 3.
bool IsGameMode(CFSMState*, const char*, void* mode) { return Mode() == Param(mode); }
bool IsWeekendMode(CFSMState*) { return Weekend(); }
bool IsOnlineChampionship(CFSMState*) { return Mode() == 11; }
// The session counts in mode 3 alone: with FlowParam(9), session 9 passes in mode 3 but not in
// mode 4.
bool IsRaceSession(CFSMState*, const char*, void* session) { return Weekend() && Session() == Param(session); }
// No mode test, unlike IsRaceSession with parameter 2: session 2 passes in whatever mode is
// current.
bool IsRaceSessionTwo(CFSMState*) { return Session() == 2; }
bool IsRaceSessionTwelve(CFSMState*) { return Session() == 12; }
bool IsFreePracticeSession(CFSMState*) { return Weekend() && (Session() == 2 || Session() == 5); }
bool IsQualifyingSession(CFSMState*) { return Weekend() && (Session() == 3 || Session() == 4); }
// Both ends are included: sessions 6, 7 and 8.
bool IsSuperpoleSession(CFSMState*) { return Weekend() && Session() >= 6 && Session() <= 8; }
bool IsWarmupSession(CFSMState*) { return Weekend() && Session() == 9; }
// 12 is also the session that MarkWeekendExit queues, so this becomes true once that change has
// reached the database.
bool IsWeekendEnd(CFSMState*) { return Weekend() && Session() == 12; }

bool IsWeekendSecondRace(CFSMState*) {
  // A raised m_bSessionChanged means a move to another session is already due, so session 11 stops
  // counting even while the database still holds it.
  return Weekend() && !GameFlowFlags().m_bSessionChanged && Session() == 11;
}

bool IsWeekendRaceSession(CFSMState*) {
  int32_t session = Session();
  // Sessions 0, 1 and 12 are ruled out here in addition to the database's own check, so all of
  // these tests must hold.
  return Weekend() && Neighbours().database->CheckWeekendSession(2) && session != 0 && session != 1 &&
         session != 12;
}

bool IsSingleWeekendSession2(CFSMState*) {
  return Weekend() && Session() == 2 && !Neighbours().database->IsChampionshipWeekend();
}

bool StartsFromBox(CFSMState*) {
  int32_t mode = Mode();
  // These modes pass whatever the session is; modes 3 and 4 need a session from 2 to 11, so
  // sessions 1 and 12 fail there.
  if (mode == 1 || mode == 2 || mode == 11) return true;
  return (mode == 3 || mode == 4) && Session() >= 2 && Session() <= 11;
}

bool ShowsHighlights(CFSMState*) {
  switch (Mode()) {
    case 2:
    case 6:
    case 7:
    case 8:
    case 10: return false;
    // Mode 3 is the one mode where the session decides. Modes without a case, such as 1 and 4,
    // answer true in any session.
    case 3: return Session() == 10 || Session() == 11;
    default: return true;
  }
}

bool IsChampionshipEvent(CFSMState*) {
  return Mode() == 4 || (Mode() == 3 && Neighbours().database->IsChampionshipWeekend());
}

// The event number must have reached the count: with 10 events this holds at 10, while
// IsFinalChampionshipEvent holds at 9.
bool IsLastChampionshipEvent(CFSMState* state) {
  IKD_GameDatabase* db = Neighbours().database;
  return IsChampionshipEvent(state) && db->IsChampionshipActive() &&
         db->GetChampionshipEvent() == db->GetChampionshipEventCount();
}

// Not the plain negation of IsLastChampionshipEvent: outside a championship event, or with no
// active championship, both answer false.
bool IsChampionshipUnfinished(CFSMState* state) {
  IKD_GameDatabase* db = Neighbours().database;
  return IsChampionshipEvent(state) && db->IsChampionshipActive() &&
         db->GetChampionshipEvent() != db->GetChampionshipEventCount();
}

// Compares one step ahead of the stored event number and, unlike the two tests above, does not
// require IsChampionshipActive.
bool IsFinalChampionshipEvent(CFSMState* state) {
  IKD_GameDatabase* db = Neighbours().database;
  return IsChampionshipEvent(state) && db->GetChampionshipEvent() + 1 == db->GetChampionshipEventCount();
}

// The taking call stands last in the chain, so the flag stays untouched unless the mode and the
// championship test have both passed.
bool TakeChampionshipFlag(CFSMState*) {
  // The one-shot flag cannot be read without taking it: a look-up takes it
  // for clear.
  return !Asking() && Weekend() && Neighbours().database->IsChampionshipWeekend() &&
         Neighbours().database->TakeChampionshipFlag();
}

// A state without a controller answers false, so a false result does not by itself prove that
// m_bOutOfRace is set.
bool IsInRace(CFSMState* state) {
  CGDController* controller = FlowController(state);
  return controller && !controller->m_bOutOfRace;
}

bool IsRaceNotMade(CFSMState* state) {
  CGDController* controller = FlowController(state);
  return controller && controller->m_bRaceNotMade;
}

bool IsQuitEnabled(CFSMState* state) {
  CGDController* controller = FlowController(state);
  return controller && controller->IsQuitAllowed();
}

bool SetExitRequest(CFSMState* state, const char*, void* flag) {
  if (Asking()) return true;
  // The quit question's No takes back nothing: an exit decided while it was
  // up (a signal, the frame limit, in the frame that takes the answer)
  // stands, and the question asks only while none is decided.
  if (CGDController* controller = FlowController(state); controller && Param(flag) != 0)
    controller->m_iExitRequest = 1;
  return true;
}

// Zero clears the flag here, whereas SetExitRequest ignores a zero parameter.
bool SetReturnToEngineer(CFSMState* state, const char*, void* flag) {
  if (Asking()) return true;
  if (CGDController* controller = FlowController(state)) controller->m_bReturnToEngineer = Param(flag) != 0;
  return true;
}

bool IsReturnToEngineer(CFSMState* state) {
  CGDController* controller = FlowController(state);
  return controller && controller->m_bReturnToEngineer;
}

bool IsProfileLoadingEnabled(CFSMState*) { return !GameFlowFlags().m_bProfileLoadingDisabled; }
bool IsMeetingFlagClear(CFSMState*) { return !GameFlowFlags().m_bMeetingFlag; }

// Queues session 12 instead of changing the database at once. Outside mode 3 nothing is queued,
// yet the answer is still true, so the transition is not held up.
bool MarkWeekendExit(CFSMState*) {
  if (Asking()) return true;
  if (Weekend()) {
    GameFlowFlags().m_bSessionChanged = 1;
    GameFlowFlags().m_iNextSession = 12;
  }
  return true;
}

bool StoreModuleValue(CFSMState*, const char*, void* value) {
  if (Asking()) return true;
  GameFlowFlags().m_iStoredValue = static_cast<int32_t>(Param(value));
  return true;
}

// Startup states 0 and 1 count as pending; from 2 on the answer is false, as it is for a state
// without a controller.
bool IsStartupPending(CFSMState* state) {
  CGDController* controller = FlowController(state);
  return controller && controller->GetGameModel().GetStartupState() < 2;
}

bool SetGameMode(CFSMState*, const char*, void* mode) {
  if (Asking()) return true;
  Neighbours().database->SetGameMode(static_cast<int32_t>(Param(mode)));
  return true;
}

// Without a super state the event is dropped and the answer stays true, so the transition goes
// ahead. NotifyEvent runs first; the label for the page's view follows only if the super state is
// a COpenPlyx.
bool PassEventToSuperState(CFSMState* state, const char*, void* eventToPass) {
  if (Asking() || !state || !state->m_poSuperState) return true;
  const char* event = static_cast<const char*>(eventToPass);
  state->m_poSuperState->NotifyEvent(event);
  // An enclosing page hears the event through its view, which raises it as
  // its own transition (the main page's "LOGGED_IN", the lobby's
  // "LEAVE_ROOM"): without it the event went nowhere and the page waited.
  // The page's own view takes it when it has one: the menus' one global
  // label is refused while another is pending, cleared by any view that
  // opens meanwhile and taken by whichever view updates first, and so the
  // lobby's confirmed leave could be lost.
  auto* page = dynamic_cast<CKD_GDController::COpenPlyx*>(state->m_poSuperState);
  // A null or empty text has already gone to NotifyEvent but is not posted as a label.
  if (page && event && *event) {
    // Movie id 0 means the page has no movie to look up, which leads to the global label.
    CKD_ZView* view = page->m_iMovieId ? Neighbours().menuPlayer->GetPageView(page->m_iMovieId) : nullptr;
    // The global label is the fallback for a missing view or one that refuses the event. Its own
    // result is not passed on.
    if (!view || !view->SetPendingLabel(event)) Neighbours().menuPlayer->PostViewLabel(event);
  }
  return true;
}

// Only remembers the answer; the settings change when ApplyRumbleAnswer runs, so this has to come
// first.
bool SetRumbleAnswer(CFSMState*, const char*, void* flag) {
  if (Asking()) return true;
  GameFlowFlags().m_bRumbleAnswer = Param(flag) != 0;
  return true;
}

bool ApplyRumbleAnswer(CFSMState*) {
  if (Asking()) return true;
  if (CVOSSettings* settings = CVOSSettings::GetInstance()) {
    if (CVOSSettings::SControllerConfig* config = settings->GetCurrent().m_oControllers.GetConfig(0)) {
      // The setting is stored inverted: answer 1 gives m_bRumbleOff 0, and answer 0 gives 1.
      config->m_bRumbleOff = !GameFlowFlags().m_bRumbleAnswer;
      settings->ApplySettings();
    }
  }
  return true;
}

// Missing settings or a missing configuration 0 read as rumble off.
bool IsRumbleOn(CFSMState*) {
  CVOSSettings* settings = CVOSSettings::GetInstance();
  const CVOSSettings::SControllerConfig* config =
      settings ? settings->GetCurrent().m_oControllers.GetConfig(0) : nullptr;
  return config && !config->m_bRumbleOff;
}

bool IsSaveSupportFlagSet(CFSMState* state) {
  CVOS_SavingSupport* support = Support(state);
  return support && support->WasReset();
}

// Being a pure negation, this answers true for a state without saving support.
bool IsSaveSupportFlagClear(CFSMState* state) { return !IsSaveSupportFlagSet(state); }

// Works on the autosave state alone; another state type answers false. A look-up uses the reading
// call, and the taking call is kept for the real transition.
bool AutosaveRetriesSpent(CFSMState* state) {
  auto* saver = dynamic_cast<CGDController::CMCAutoSaveSettSaver*>(state);
  if (!saver) return false;
  return Asking() ? saver->RetriesSpent() : saver->TakeRetriesSpent();
}

// A missing or uninitialised manager counts as having no used slot, so the answer is true whenever
// the slots cannot be examined.
bool HasNoUsedSlot(CFSMState* state) {
  CVOS_SavingSupport* support = Support(state);
  CKD_SaveMngBase* manager = support ? support->GetSelectedSlotManager() : nullptr;
  return !manager || !manager->IsInitialized() || manager->CountUsedSlots() == 0;
}

// The default is the reverse of HasNoUsedSlot: with an uninitialised manager that one answers true
// and this one false.
bool IsCurrentSlotInUse(CFSMState* state) {
  CVOS_SavingSupport* support = Support(state);
  CKD_SaveMngBase* manager = support ? support->GetSelectedSlotManager() : nullptr;
  return manager && manager->IsInitialized() && manager->IsCurrentSlotUsed();
}

bool ClearDeviceConnectedFlag(CFSMState* state) {
  if (Asking()) return true;
  if (CVOS_SavingSupport* support = Support(state)) support->ClearDeviceConnected();
  return true;
}

// One missing part is enough for true. The checks stop at the first failure, so the box scene is
// asked about only after the resources and the box manager are ready.
bool NeedsBoxLoading(CFSMState*) {
  IKD_RaceScene* scene = Neighbours().raceScene;
  return !scene->AreResourcesReady() || !scene->IsBoxManagerReady() || !scene->IsBoxSceneLoaded();
}

// Positions count from 1, so 3 passes and 4 does not. IsWeekendEnd requires mode 3 and session 12,
// which means mode 4 does not pass although IsFinalChampionshipEvent accepts it.
bool IsChampionshipPodium(CFSMState* state) {
  int32_t position = Neighbours().database->GetPlayerStandingsPosition();
  return IsFinalChampionshipEvent(state) && IsWeekendEnd(state) && position >= 1 && position <= 3;
}

bool IsWeekendRecordFlagSet(CFSMState*) {
  return (Mode() == 3 || Mode() == 4) && Neighbours().database->IsWeekendRecordEnded();
}

// Answers true even when there was nothing to close, so it can sit on a transition shared by other
// modes.
bool CloseChampionship(CFSMState*) {
  if (Asking()) return true;
  if ((Mode() == 3 || Mode() == 4) && Neighbours().database->IsChampionshipWeekend())
    Neighbours().database->CloseChampionship();
  return true;
}

// In mode 0 the answer is false without asking the database.
bool HasNewAward(CFSMState*) { return Mode() != 0 && Neighbours().database->HasNewAward(); }

bool HasTelemetry(CFSMState*) { return Neighbours().race->HasTelemetry(); }

void GetPodiumRiders(int32_t riders[3]) {
  IKD_GameDatabase* database = Neighbours().database;
  // Filled first so that the places stay -1 when neither source below applies.
  for (int i = 0; i < 3; ++i) riders[i] = -1;
  // The null state is allowed because these two conditions and the ones they call never use it.
  if (IsFinalChampionshipEvent(nullptr) && IsWeekendEnd(nullptr)) {
    for (int i = 0; i < 3; ++i) riders[i] = database->GetChampionshipRiderAt(i);
  } else if (database->HasCurrentRanking()) {
    for (int i = 0; i < 3; ++i) riders[i] = database->GetRankingRider(i);
  }
}

bool IsPlayerOnPodium(CFSMState*) {
  int32_t mode = Mode();
  // Only modes 1, 3, 4 and 9 can give true.
  if (mode != 1 && mode != 3 && mode != 4 && mode != 9) return false;
  int32_t player = Neighbours().database->GetPlayerRider();
  // Without this test a player id of -1 would match an empty place, which is also -1.
  if (player < 0) return false;
  int32_t riders[3];
  GetPodiumRiders(riders);
  return riders[0] == player || riders[1] == player || riders[2] == player;
}

bool ResetTutorialLessons(CFSMState*) {
  if (Asking()) return true;
  IKD_GameDatabase* database = Neighbours().database;
  // Read before the switch, since the database holds only the current mode and the restore below
  // needs the old one.
  int32_t previous = database->GetGameMode();
  database->SetGameMode(7);
  database->ResetChallengeList();
  database->SetGameMode(previous);
  return true;
}

bool SetDialogPageLabel(CFSMState*, const char*, void* eventToPost) {
  if (Asking()) return true;
  SetPendingPageEvent(static_cast<const char*>(eventToPost));
  return true;
}

bool PostViewLabel(CFSMState*, const char*, void* label) {
  // Posted when the machine takes the transition: posted while the menu
  // only asks, the label would still be pending then and refuse it.
  if (Asking()) return true;
  // The real result is returned, so this can answer false here after a look-up answered true.
  return Neighbours().menuPlayer->PostViewLabel(static_cast<const char*>(label));
}

bool IsSettingsDataMissing(CFSMState*) { return !CVOS_SavingSupport::IsSaveLoaded(); }

bool IsLoadingSavedGame(CFSMState* state) {
  CVOS_SavingSupport* support = Support(state);
  return support && support->IsSavedGameChosen();
}

// Sets the choice that IsLoadingSavedGame reads. Without saving support nothing is stored and the
// answer is still true.
bool ChooseSavedGame(CFSMState* state) {
  if (Asking()) return true;
  if (CVOS_SavingSupport* support = Support(state)) support->SetSavedGameChosen(true);
  return true;
}

// Without a new ghost lap there is nothing to save. Otherwise doubt favours saving: an
// uninitialised manager, no slot for the track, an unused slot or an unreadable stored lap all
// give true. Only a readable stored lap can turn the new one down.
bool IsGhostWorthSaving(CFSMState* state) {
  float lap = 0.0f;
  if (!Neighbours().race->GetNewGhostLap(&lap)) return false;
  CVOS_SavingSupport* support = Support(state);
  if (!support) return false;
  CKD_SaveMngGhosts& ghosts = support->Ghosts();
  if (!ghosts.IsInitialized()) return true;
  uint16_t type = 0;
  int16_t slot = 0;
  // The order matters: the track's slot must be selected before IsCurrentSlotUsed, which asks
  // about the selected slot.
  if (!Neighbours().database->GetGhostSlotForCurrentTrack(&type, &slot) ||
      ghosts.SelectSlot(type, slot) == KD_NO_SLOT_TYPE || !ghosts.IsCurrentSlotUsed())
    return true;
  float stored = 0.0f;
  // The new lap must be strictly faster: 92.5 against a stored 93.0 is saved, an equal 93.0 is
  // not.
  return !Neighbours().race->GetStoredGhostLap(&stored) || lap < stored;
}

bool IsCurrentProfileSet(CFSMState*) {
  // The PC has one player: its profile is profile 0.
  CKD_ProfileMng* profiles = CKD_ProfileMng::Instance();
  CKD_Profile* profile = profiles ? profiles->GetProfile(0) : nullptr;
  // The profile must exist, be active and not be a guest; failing one of these gives false.
  return profile && profile->m_uActive != 0 && !profile->IsGuest();
}
