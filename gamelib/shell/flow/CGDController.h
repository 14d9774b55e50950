// CGDController: the game flow. A CFSMMachine with everything the game's
// states share: the game model (with the settings), the saving support, the
// ghost manager, the race-frame switch, the exit request and a few flags.
// The application makes one, calls Init once the menu system exists (which
// applies the settings, builds the state graph and starts the machine),
// then every frame runs Update until it answers false and then RaceFrame.
//
// Operations that must wait for the render side (a frame skipped, a ghost
// built) are keyed: StartOperation notes the key and takes the engine's
// frame-skip flag when it is free; a job of the engine's thread manager
// calls OperationDone at the synchronisation point, which posts
// "OP_COMPLETED" and gives the flag back when that operation took it.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>
#include <vector>

#include "gamelib/shell/flow/CKD_GDController.h"
#include "gamelib/shell/flow/CVOS_GameModel.h"

class CFSMGroup;
class CVOS_SavingSupport;

class CGDController : public CKD_GDController {
 public:
  // The game's own states: start-up, loading screens, race and slots
  // (CGDControllerStates.h), storage devices (CGDControllerStorageStates.h).
  class CStartGame;
  class CEnd;
  class CInitRPG_1;
  class CInitRPG_2;
  class CEndSplash;
  class CEndIntro;
  class CEndStartup;
  class CResetAll;
  class CResetGameMode;
  class CInstantStart;
  class CCheckAwards;
  class CDisableProfileLoading;
  class CChangeSession;
  class COpenPlyxLoading;
  class COpenPlyxLoadingToRace;
  class COpenPlyxLoadingFromRace;
  class CEndLoading;
  class CCompleteLoading;
  class CInRace;
  class CInArcadeRace;
  class CGame;
  class CGameLoaded;
  class CRaceGroup;
  class CCreateQuickRace;
  class CDestroyQuickRace;
  class CRestartRace;
  class CRacePause;
  class CSafeStopMusic;
  class CWaitForOperationCompleted;
  class CSkipEmptyFrame;
  class CRemoveTrack;
  class CCheckIfTrackIsChanged;
  class CCreateGhost;
  class CGameLoader;
  class CGameSaver;
  class CGameBrazer;
  class CLoadSettings;
  class CMCWaitEndMessage;
  class CUninitSlotManager;
  class CMCSaveGameLoader;
  class CMCSettingsSaver;
  class CMCLoadSettings;
  class CMCSaveSettings;
  class CMCDeleteSettings;
  class CMCInit;
  class CMCUninit;
  class CInitSlotManager;
  class CMCAutoSaveSettLoader;
  class CMCAutoSaveSettSaver;
  class CMCFormatting;
  class CMCCheckAllSaveSpace;
  class CMCExtraFileCheck;
  class CMCUpdateMCImage;
  class CMCSetSMToLoad;
  class CMCSetSMToDelete;
  class CMCDisableSlotMng;
  class CSlotReset;
  class CSetPause;
  class CSetPauseRace;
  class CSetPauseInBox;
  class CSetReplayPause;
  class CRemoveReplayPause;
  class CZReplay;
  class CZHighlight;
  class CUnloadBoxRiders;
  class CRemoveBox;
  class CSaveManagerGroup;
  class CSetAutosaveGroup;
  class EnableAbortOnError;
  class CSetWeekEndCurrentSlot;
  class CResetSetSaveFlag;
  class CShowDeviceSelectorState;
  class CSecondLoading;
  class CLoadBoxRiders;
  class CLoadBox;
  class CStartingGrid;
  class CDisableLeaveBox;
  class CResetAwards;
  class CNextChampionshipEvent;
  class CApplyDashboardGameSettings;
  class CDeleteList;
  class CProfileNotification;
  class CBackTracer;
  class COrbitState;
  class COpenPlyxLoadingToWeekEndIntro;
  class CDumpDB;
  class COpenPlyxMOverprint;
  class CRewardDone;
  class CGhostMngReset;
  class CChangeScene;
  class COpenPlyxWithInviteCheck;
  class CMainPageTestInvite;
  class CManageAntialias;
  class CBackgroundTrackIntroMovie;
  class PodiumState;
  class CGhostSaver;

  // Operation keys of the waiting states (the box removal uses its state's address).
  static constexpr uint64_t kKeySkipEmptyFrame = 0x0F0F0F0F;
  static constexpr uint64_t kKeyUnloadBoxRiders = 0x96A19B2E;
  static constexpr uint64_t kKeyRemoveTrack = 0x96A19B2D;
  static constexpr uint64_t kKeyCheckIfTrackIsChanged = 0x8E67564F;
  static constexpr uint64_t kKeyCreateGhost = 0xCE6D055C;

  enum EOperationJob { eJob_SkipFrame, eJob_Ghost };

  CGDController();
  ~CGDController() override;

  // The controller the module's jobs and dispatchers report to; null when none.
  static CGDController* GetInstance();

  void Init() override;
  void UpdateTimer(float frameTime) override;
  // The state graph's builder; the root graph's issue fills it.
  virtual void BuildStateGraph() {}

  // Builders of the save-flow groups (CGDControllerSaveGroups.cpp): each
  // answers a new wrapper around the one shared group of its name.
  CFSMGroup* BuildSettingsFirstLoad();
  CFSMGroup* BuildSettingsLoadSkipCore();
  CFSMGroup* BuildSettingsLoaderCore();
  CFSMGroup* BuildSettingsLoaderOSkipCore();
  CFSMGroup* BuildSettingsSaverCore();
  CFSMGroup* BuildSettingsDeleteSaver();
  CFSMGroup* BuildSetAutoSave();
  CFSMGroup* BuildGrpLoadCHData();
  CFSMGroup* BuildGrpLoadWEData();
  CFSMGroup* BuildGrpLoadCHMng();
  CFSMGroup* BuildGrpLoadWEMng();
  CFSMGroup* BuildGrpSaveBikeMng();
  // The start-up's check for room for every kind of save.
  CFSMGroup* BuildCheckAllSaveSpace();

  // Builders of the menu groups (CGDControllerMenuGroups.cpp, CGDControllerModeGroups.cpp).
  CFSMGroup* BuildGrpZMenuBefRace();
  CFSMGroup* BuildGrpZQuickrace();
  CFSMGroup* BuildGrpZChallenge();
  CFSMGroup* BuildGrpZTimeAttack();
  CFSMGroup* BuildGrpZWeekEnd();
  CFSMGroup* BuildGrpZChampionship();
  CFSMGroup* BuildGrpZTutorial();
  CFSMGroup* BuildGrpZExtra();
  CFSMGroup* BuildGrpZOptions();
  CFSMGroup* BuildGrpZInstantRace();
  // Builders of the race groups (CGDControllerRaceGroups.cpp); BuildQuickRace
  // answers a CRaceGroup.
  CFSMGroup* BuildQuickRace();
  CFSMGroup* BuildInRacePause();
  CFSMGroup* BuildInRaceOptions();
  CFSMGroup* BuildGrpInRacePause();
  CFSMGroup* BuildInBoxRacePause();
  CFSMGroup* BuildInBoxRaceOptions();
  // The telemetry slot groups of the pit box (CGDControllerBoxGroups.cpp).
  CFSMGroup* BuildGrpSaveTelemetry();
  CFSMGroup* BuildGrpDeleteTelemetry();
  CFSMGroup* BuildGrpLoadTelemetry();
  // The online groups (CGDControllerOnlineGroups.cpp); BuildOnlineRace
  // answers a CRaceGroup.
  CFSMGroup* BuildGrpZOnline();
  CFSMGroup* BuildGrpOLOnEnterLoading();
  CFSMGroup* BuildGrpOLOnExitLoading();
  CFSMGroup* BuildGrpOLCustomizeOptions();
  CFSMGroup* BuildOnlineRace();

  // States the graph builders made: the controller deletes them with itself.
  void AdoptState(CFSMState* state);

  // The frame's end: the race steps, the message timer runs, a change of
  // scene past its deadline goes on, and a proceeding state left current
  // with its "PROCEED" spent (every transition's condition refused it) gets
  // "PROCEED" again for the next frame's walk.
  void RaceFrame(float time, float frameTime);
  void RetryProceed();

  // The message shown by a storage state has ended: "MCPROCEED" now, or
  // when the timer runs out.
  void ProceedAfterMessage();
  // Starts the message timer for a minimum display time.
  void StartMessageTimer(float seconds);

  void StartOperation(uint64_t key);
  void OperationDone(uint64_t key);
  // StartOperation, then a job of the engine's thread manager that calls
  // OperationDone at the synchronisation point. When no job can be made the
  // failure is reported and the operation completes at once, so the
  // waiting state never waits forever. A skipped frame asked for while the
  // engine runs its threads unsynchronised (render-only loading) completes
  // at once: no synchronisation point comes before the loading ends.
  void WaitForOperation(uint64_t key, EOperationJob job);
  // True while the engine's two threads run without synchronisation points.
  static bool IsRenderSideDetached();
  bool IsOperationPending(uint64_t key);

  // Ends the use of the saving support's current slot manager: its slots
  // are released when created, no kind is selected and the saving support
  // is uninitialised.
  void UninitSlotManager();

  void SetQuitAllowed(bool allowed) { m_bQuitAllowed = allowed ? 1 : 0; }
  bool IsQuitAllowed() const { return m_bQuitAllowed != 0; }

  CVOS_GameModel& GetGameModel() { return m_oGameModel; }
  CVOS_SavingSupport* GetSavingSupport() const { return m_poSavingSupport; }
  void* GetGhostManager() const { return m_poGhostManager; }

  int32_t m_iRaceFrameMode = 0;  // 0 not stepped, 1 stepped from the next frame, 2 stepped
  uint8_t m_bOutOfRace = 1;
  // Raised by the race's state when the race could not be made from its
  // settings, until the race's exit: the flow tells the player and leaves
  // without evaluating a race that never ran.
  uint8_t m_bRaceNotMade = 0;
  uint8_t m_bMCProceedPending = 0;
  uint8_t m_bReturnToEngineer = 0;
  int32_t m_iExitRequest = 0;
  uint8_t m_bQuitAllowed = 1;

 private:
  static void OperationDoneCallback(uint64_t key);

  CVOS_GameModel m_oGameModel;
  CVOS_SavingSupport* m_poSavingSupport = nullptr;
  void* m_poGhostManager = nullptr;
  // Pending operations and whether each took the engine's frame-skip flag.
  std::mutex m_oOperationsLock;
  std::map<uint64_t, bool> m_oOperations;
  std::vector<CFSMState*> m_oAdopted;
};
