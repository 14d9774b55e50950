// The game's own states of the game flow, nested in CGDController: start-up
// and the boot loading of the databases, the loading screens, the race
// (creation, the race frame, pause, restart, the race exit), the states
// that wait for the engine's synchronisation point, and the loading and
// saving of slots. Like the reusable states (CKD_GDControllerStates.h) each
// is built with no arguments, configured through its public parameters and
// connected by the graph builders; it lives until the module unloads.
// "PROCEED" and the other events go out with priority 1 on tag 0.
//
// The waiting states leave on "OP_COMPLETED": CGDController::WaitForOperation
// posts it at the engine's synchronisation point, or at once when no job
// could be made, so a waiting state never waits forever.
#pragma once

#include <cstdint>

#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "libs/genericlib/CFSMGroup.h"

// ---- start-up and the databases ----

// Asks the reboot object how the game starts: kind 2 posts "SKIPINTRO",
// any other "PROCEED" (and the race views stay off).
class CGDController::CStartGame : public CFSMState {
 public:
  // The reboot object's answer; the application sets it before the graph runs.
  static void SetStartKind(int32_t kind);
  static void ClearStartKind();
  void OnEnter() override;
};

// The end of the game: quit code 0 and the application's quit request.
class CGDController::CEnd : public CFSMState {
 public:
  void OnEnter() override;
};

// Loads the track database.
class CGDController::CInitRPG_1 : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Loads the master database, registers the online keys when the online
// session exists and makes the race scene's managers.
class CGDController::CInitRPG_2 : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
  // The session's standard keys, the custom server keys in their fixed
  // order, then every track's online name with "UNDEF" as -1.
  static void RegisterOnlineKeys();
};

class CGDController::CEndSplash : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The intro is over: start-up state 1, race views on, quitting allowed.
class CGDController::CEndIntro : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Start-up is over: start-up state 2.
class CGDController::CEndStartup : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Back to the main menu: no game mode, saving support reset, start-up state 1.
class CGDController::CResetAll : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

class CGDController::CResetGameMode : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Game mode 9 (instant race) with its race set up.
class CGDController::CInstantStart : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

class CGDController::CCheckAwards : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Profile loading is disabled while the state is active.
class CGDController::CDisableProfileLoading : public CFSMState {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// Leaving it marks a weekend session change for the race exit.
class CGDController::CChangeSession : public CKD_GDController::CProceed {
 public:
  void OnExit() override;
};

// ---- loading screens ----

// Opens the loading screen (the page stays the application's until
// CEndLoading closes it) and holds back profile handling and online errors.
class CGDController::COpenPlyxLoading : public CKD_GDController::COpenPlyx {
 public:
  void OnEnter() override;

  uint8_t m_bReopen = 0;      // true for the reset-to-main-menu loading
  uint8_t m_bRenderOnly = 1;  // the loading screen only renders

 protected:
  void OpenLoadingScreen();
};

// The loading screen of the coming race, from the database's loading list.
class CGDController::COpenPlyxLoadingToRace : public CGDController::COpenPlyxLoading {
 public:
  void OnEnter() override;
  void OnExit() override {}
};

// The loading screen after a race; the race kind is evaluated first.
class CGDController::COpenPlyxLoadingFromRace : public CGDController::COpenPlyxLoading {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// The end of a loading: the game runs, the loading screen closes and what
// the loading held back is released.
class CGDController::CEndLoading : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
  void OnExit() override;
};

class CGDController::CCompleteLoading : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// ---- the race ----

class CGDController::CInRace : public CKD_GDController::CProceed {};

// Creates the race on entry; FinishRace on exit.
class CGDController::CInArcadeRace : public CGDController::CInRace {
 public:
  void OnEnter() override;
  void OnExit() override;
  // The race exit: evaluation of the race kind or of the weekend session,
  // release of the race, the archive cache emptied, the next race.
  static void FinishRace(CGDController* controller);
};

// The race is on: stepped by the controller from the next frame, with its
// in-race page.
class CGDController::CGame : public CFSMState {
 public:
  void OnEnter() override;
  void OnExit() override;

  int32_t m_iPageId = 0;
};

class CGDController::CGameLoaded : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The group of a race: the controller is in a race while it is active.
class CGDController::CRaceGroup : public CFSMGroup {
 public:
  void OnEnter() override;
  void OnExit() override;
};

class CGDController::CCreateQuickRace : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

class CGDController::CDestroyQuickRace : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

class CGDController::CRestartRace : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The race is paused and not stepped while the state is active.
class CGDController::CRacePause : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
  void OnExit() override;
};

class CGDController::CSafeStopMusic : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// ---- waiting for the engine ----

class CGDController::CWaitForOperationCompleted : public CFSMState {};

// Waits for one engine synchronisation point.
class CGDController::CSkipEmptyFrame : public CGDController::CWaitForOperationCompleted {
 public:
  void OnEnter() override;
};

class CGDController::CRemoveTrack : public CGDController::CWaitForOperationCompleted {
 public:
  void OnEnter() override;
};

// Loads the track environment of the current race kind when it changed.
class CGDController::CCheckIfTrackIsChanged : public CGDController::CWaitForOperationCompleted {
 public:
  // The weather variant of a random-weather track (the module's own
  // generator; the application seeds it at start-up).
  static void SeedWeather(uint32_t seed);
  static int32_t DrawWeather();
  void OnEnter() override;
};

// The ghost is written on the engine's thread.
class CGDController::CCreateGhost : public CGDController::CWaitForOperationCompleted {
 public:
  void OnEnter() override;
};

// ---- slots ----

// Loads the current slot of the saving support's current slot manager:
// "PROCEED" or "BACK".
class CGDController::CGameLoader : public CFSMState {
 public:
  void OnEnter() override;
};

// Saves it: "PROCEED" or "BACK".
class CGDController::CGameSaver : public CFSMState {
 public:
  void OnEnter() override;
};

// Erases the current slot, then "PROCEED".
class CGDController::CGameBrazer : public CFSMState {
 public:
  void OnEnter() override;
};

// Loads the settings slot (type 0, slot 0 of the progression manager) and
// applies it: "PROCEED" or "BACK".
class CGDController::CLoadSettings : public CFSMState {
 public:
  void OnEnter() override;
};

// "MCPROCEED" once the storage message has been shown long enough.
class CGDController::CMCWaitEndMessage : public CFSMState {
 public:
  void OnEnter() override;
};

class CGDController::CUninitSlotManager : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// ---- pauses and replays ----

// Suspends every loaded movie for the state's life (the menu player keeps
// their input states behind this state's key) with the race layouts hidden.
class CGDController::CSetPause : public CFSMState {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// The same with the race paused (mode 1) when there is a race.
class CGDController::CSetPauseRace : public CGDController::CSetPause {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// The same with the race paused in the pit box (mode 2).
class CGDController::CSetPauseInBox : public CGDController::CSetPause {
 public:
  void OnEnter() override;
  void OnExit() override;
};

class CGDController::CSetReplayPause : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

class CGDController::CRemoveReplayPause : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The replay page with the race's replay running.
class CGDController::CZReplay : public CKD_GDController::COpenPlyxM {
 public:
  void OnEnter() override;
};

// The highlights page with the race's highlights running.
class CGDController::CZHighlight : public CKD_GDController::COpenPlyxM {
 public:
  void OnEnter() override;
};

// A movie page without view factory (the orbit camera page).
class CGDController::COrbitState : public CKD_GDController::COpenPlyxM {};

// ---- the pit box ----

class CGDController::CUnloadBoxRiders : public CGDController::CWaitForOperationCompleted {
 public:
  void OnEnter() override;
};

class CGDController::CRemoveBox : public CGDController::CWaitForOperationCompleted {
 public:
  void OnEnter() override;
};

class CGDController::CSecondLoading : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

class CGDController::CLoadBoxRiders : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// In game modes 2, 3, 4 and 11 the box takes the current bike and rider.
class CGDController::CLoadBox : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The starting grid of a race, over the menu background.
class CGDController::CStartingGrid : public CKD_GDController::COpenPlyxBgn {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// The request to leave the pit box is held back while the state is active.
class CGDController::CDisableLeaveBox : public CFSMState {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// ---- championship and awards ----

class CGDController::CResetAwards : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

class CGDController::CNextChampionshipEvent : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Named stops of the graphs that only move on.
class CGDController::CApplyDashboardGameSettings : public CKD_GDController::CProceed {};
class CGDController::CDeleteList : public CKD_GDController::CProceed {};
class CGDController::CProfileNotification : public CFSMState {};

// A "back" transition from the tracer returns to the nearest enclosing
// state that is not floating.
class CGDController::CBackTracer : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The weekend's intro loading: the generic loading page in race sessions 2
// and 12, the race's own otherwise.
class CGDController::COpenPlyxLoadingToWeekEndIntro : public CGDController::COpenPlyxLoadingToRace {
 public:
  void OnEnter() override;
};

// ---- save groups and flags ----

// The save menus' group: the race stays frozen behind them (not online);
// leaving it ends the use of the current slot manager.
class CGDController::CSaveManagerGroup : public CFSMGroup {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// Profile handling is held back during the autosave set-up.
class CGDController::CSetAutosaveGroup : public CFSMGroup {
 public:
  void OnEnter() override;
  void OnExit() override;
};

class CGDController::EnableAbortOnError : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
  uint8_t m_bWanted = 0;
};

// Type 1 (weekend) at the progression manager's current slot index.
class CGDController::CSetWeekEndCurrentSlot : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

class CGDController::CResetSetSaveFlag : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// The device selector: the movies are suspended while it is up.
class CGDController::CShowDeviceSelectorState : public CFSMState {
 public:
  void OnEnter() override;
  void OnExit() override;
};

// ---- snapshots, rewards and scenes ----

// Takes the database snapshot once (32-byte aligned, kept until the module
// unloads).
class CGDController::CDumpDB : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
  static const void* GetSnapshot();
  static uint32_t GetSnapshotSize();
  static void FreeSnapshot();
};

// Marks the weekend's end and the championship's last event after the rewards.
class CGDController::CRewardDone : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

class CGDController::CGhostMngReset : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Tells the race to change its scene (the change-scene code with m_iScene)
// and waits for the change-scene page to cover the screen and post
// "CHANGE_SCENE". Without a race there is nothing to change: it goes on at
// once. A page that never answers (none loaded, none drawn) does not hold
// the flow: past the deadline the state does the page's part itself (scene
// 1 takes the bike out of the box) and goes on.
class CGDController::CChangeScene : public CFSMState {
 public:
  static constexpr int32_t kChangeSceneCode = 0x00667998;
  static constexpr float kDeadline = 5.0f;
  // The longest frame counted: a stalled frame does not cut the page's fade short.
  static constexpr float kLongestFrame = 0.1f;
  void OnEnter() override;
  // The controller's frame end while the state is current.
  void Wait(float frameTime);
  int32_t m_iScene = 3;
  float m_fWaited = 0.0f;
};

// Pages that first look for an accepted invitation ("INVITE_ACCEPT"). The
// PC profile manager never reports one, so on this platform they open as
// their base does.
class CGDController::COpenPlyxWithInviteCheck : public CKD_GDController::COpenPlyxBgn {
 public:
  void OnEnter() override;
  // The menu follows the profile's pad: both action maps are swapped to
  // it, only the default menu pad stays enabled and the pads are read again.
  virtual void SwitchMenuPad();
  int32_t m_iCompareValue = 0;
};
class CGDController::CMainPageTestInvite : public CKD_GDController::COpenPlyxBgn {
 public:
  void OnEnter() override;
};

// The 2-D manager's antialiasing set to the wanted value while active.
class CGDController::CManageAntialias : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
  void OnExit() override;
  uint8_t m_bWanted = 0;
  uint8_t m_bSaved = 0;
};

// The track's intro movie behind the first free practice of a weekend;
// elsewhere "FMV_END" at once.
class CGDController::CBackgroundTrackIntroMovie : public CKD_GDController::CBackground {
 public:
  static constexpr unsigned kNameSize = 128;
  void OnEnter() override;
  char m_szIntroMovie[kNameSize] = {};
};

// The podium page with the podium scene of the three first riders, the
// winner's team anthem and the race's world hidden behind it.
class CGDController::PodiumState : public CKD_GDController::COpenPlyxBgn {
 public:
  void OnEnter() override;
  void OnExit() override;
  const char* m_szPodiumKind = nullptr;
  uint32_t m_uSavedWorldFlags = 0;

 private:
  bool m_bWorldSaved = false;
};

// Saves the current track's ghost slot: "PROCEED" or "BACK".
class CGDController::CGhostSaver : public CGDController::CGameSaver {
 public:
  void OnEnter() override;
};

// Preloads the in-race movies of the coming race (grid, overprint, end of
// race, change of scene, results, pit box, highlights, the track's page),
// the track's graphic library and its map, for the state's life.
class CGDController::COpenPlyxMOverprint : public CKD_GDController::COpenPlyxMFiles {
 public:
  static constexpr unsigned kNameSize = 64;
  void OnEnter() override;
  void OnExit() override;

  int32_t m_iLibrary = 0;
  char m_szLibrary[kNameSize + 8] = {};
  char m_szTrack[kNameSize] = {};
  char m_szMap[kNameSize + 16] = {};

 private:
  int m_iFirstAdded = 0;
  int m_iAdded = 0;
};
