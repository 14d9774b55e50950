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

#include "gamelib/shell/CGDController.h"
#include "gamelib/shell/CKD_GDControllerStates.h"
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
