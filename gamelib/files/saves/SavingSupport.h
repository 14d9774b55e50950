// The saving support: the one object through which the game flow saves and
// loads. It holds the save-game manager, the current memory device, the one
// open save and the four save managers; each save kind (1 progression,
// 2 training ghosts, 3 bike settings, 4 telemetry) is one save file named
// by its manager's save name. File results: 0 success, 2 corrupt, 6
// failure, 7 no such save.
#pragma once

#include <cstdint>

#include "gamelib/files/saves/SaveMngBikeSettings.h"
#include "gamelib/files/saves/SaveMngGhosts.h"
#include "gamelib/files/saves/SaveMngSettWeekChamp.h"
#include "gamelib/files/saves/SaveMngTelemetry.h"

class CAbsMemDevice;
class CAbsSaveGame;
class CKD_PCSaveGameMng;

class CVOS_SavingSupport {
 public:
  CVOS_SavingSupport();
  ~CVOS_SavingSupport();  // runs Uninit when it was not run
  CVOS_SavingSupport(const CVOS_SavingSupport&) = delete;
  CVOS_SavingSupport& operator=(const CVOS_SavingSupport&) = delete;

  // The folder saves live under (the application-data path).
  static void SetSaveRoot(const char* path);
  // Set by a successful LoadSaveGame, cleared by Init.
  static bool IsSaveLoaded();

  // Acquires (first use) or re-initialises the save-game manager.
  bool Init();
  // Closes the open save, forgets the device, releases the manager.
  void Uninit();
  CAbsMemDevice* GetFirstMemDevice();
  bool IsDeviceAvailable();
  bool IsDeviceConnected() const { return m_bDeviceConnected != 0; }
  void SetDeviceConnected() { m_bDeviceConnected = 1; }
  void ClearDeviceConnected() { m_bDeviceConnected = 0; }
  bool IsDeviceLocked();

  // The manager of kind 1 to 4, null for another kind.
  CKD_SaveMngBase* GetSlotManager(int kind);
  void SelectSlotManager(int kind);
  int GetSelectedKind() const { return m_iSelectedKind; }
  CKD_SaveMngBase* GetSelectedSlotManager() const { return m_poSelected; }
  bool IsCurrentSaveOfSlotMng();

  // Opens the selected manager's save: 0 and 2 leave it open.
  int OpenSaveGame();
  // Closes and releases the open save; -1 when the close failed.
  int CloseSaveGame();
  // Loads the selected manager from the open save: 0; 2 when the data does
  // not load (the manager keeps its slots); the read's code otherwise.
  int LoadSaveGame();
  // Whether the open save's data would load into the selected manager: 0;
  // 2 when it does not (cut short, another layout); the read's code
  // otherwise. The manager keeps its slots either way.
  int CheckOpenSave();
  // Writes the selected manager as its save file; the previous file stays
  // whole unless the new one was written completely.
  bool SaveSettingsFile();
  bool DeleteSettings();

  // 0 when the selected save fits and the device is connected, else 1.
  int IsSaveGameSaveable();
  // 0 when all four saves fit together and the device is connected, else 1.
  int CheckAllSaveSpace();
  // The space needed found by the last check.
  uint32_t IsSettingsSaveable();
  int FormatMemoryCard();
  // Resets the four managers; each is enabled again unless saving is
  // off for the session.
  void ResetAllSlotManagers();
  void ResetAll();
  // Saving off for the rest of the session: every manager is disabled now
  // and stays disabled through the resets that would enable it again (the
  // start page's, a device change's). Set when the player goes on without
  // saving because the device takes no saves at all: turned on again, each
  // autosave would only report another failure.
  void TurnSavingOffForSession();
  bool IsSavingOffForSession() const { return m_bSavingOffForSession != 0; }
  bool CheckSelectedSave();
  bool CanSaveSelected();

  // True when the device reports a change since the last question; every
  // manager then drops its slots and selections. False without a device.
  bool CheckDeviceChanged();
  // The slot type a manager (kinds 1 to 4) listed when a device change
  // last dropped its selection; KD_NO_SLOT_TYPE when it listed none. The
  // page still shows that type, so its reload selects it again.
  uint16_t GetTypeBeforeChange(int kind) const;

  // The names the game flow uses for the operations above.
  bool HasMemDevice() { return IsDeviceAvailable(); }
  int LoadSettingsFile() { return LoadSaveGame(); }
  int LacksSpaceForAllSaves() { return CheckAllSaveSpace(); }
  bool CanLoadSaveGame() { return CheckSelectedSave(); }
  bool CanSaveSaveGame() { return CanSaveSelected(); }

  CAbsSaveGame* GetOpenSave() const { return m_poOpenSave; }
  uint32_t GetSpaceNeeded() const { return m_uSpaceNeeded; }
  // The autosave flag: set when the saving support is made and by ResetAll.
  bool WasReset() const { return m_bReset != 0; }
  void SetAutosaveFlag(bool on) { m_bReset = on ? 1 : 0; }
  // Set by the save pages when the player chose a saved game to load.
  bool IsSavedGameChosen() const { return m_bSavedGameChosen != 0; }
  void SetSavedGameChosen(bool chosen) { m_bSavedGameChosen = chosen ? 1 : 0; }

  CKD_SaveMngSettWeekChamp& Progression() { return m_oProgression; }
  CKD_SaveMngGhosts& Ghosts() { return m_poGhostSlots ? *m_poGhostSlots : m_oGhosts; }
  // The training ghosts' slots are the game database's own (the time
  // attack looks its saved ghost up there): kind 2 is that manager from
  // now on; null goes back to the support's own.
  void UseGhostSlots(CKD_SaveMngGhosts* slots) { m_poGhostSlots = slots; }
  CKD_SaveMngBikeSettings& BikeSettings() { return m_oBikeSettings; }
  CKD_SaveMngTelemetry& Telemetry() { return m_oTelemetry; }

 private:
  bool DeviceUsable();
  // Reset on one manager, keeping it disabled while saving is off for the
  // session.
  void ResetSlotManager(CKD_SaveMngBase& manager);

  CKD_PCSaveGameMng* m_poManager = nullptr;
  CAbsMemDevice* m_poDevice = nullptr;
  CAbsSaveGame* m_poOpenSave = nullptr;
  uint32_t m_uSpaceNeeded = 0;
  int32_t m_iPending = 0;
  uint8_t m_bDeviceConnected = 0;
  uint8_t m_bReset = 1;  // the autosave flag: on when made and after ResetAll
  uint8_t m_bSavedGameChosen = 0;
  uint8_t m_bSavingOffForSession = 0;
  int32_t m_iSelectedKind = 0;
  uint16_t m_auTypeBeforeChange[5] = {0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF, 0xFFFF};
  CKD_SaveMngBase* m_poSelected = nullptr;
  CKD_SaveMngSettWeekChamp m_oProgression;
  CKD_SaveMngGhosts m_oGhosts;
  CKD_SaveMngGhosts* m_poGhostSlots = nullptr;
  CKD_SaveMngBikeSettings m_oBikeSettings;
  CKD_SaveMngTelemetry m_oTelemetry;
};
