// The storage-device states of the save flows, nested in CGDController.
// Each asks the controller's saving support one question or starts one
// operation on entry and posts one event naming the outcome ("MCPROCEED",
// "MCNODEVICE", "MCDATACORRUPT"...); the save-flow graphs route the events
// to dialogs or to the next working state. They keep nothing between
// entries: everything lives in the saving support and the controller.
// Built with no arguments; CInitSlotManager and CMCDisableSlotMng take
// their parameters as public fields.
#pragma once

#include <cstdint>

#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"

// The first load of the settings.
class CGDController::CMCSaveGameLoader : public CFSMState {
 public:
  void OnEnter() override;
};

// The settings load inside the autosave set-up.
class CGDController::CMCAutoSaveSettLoader : public CFSMState {
 public:
  virtual int GetSaveKind() const { return 1; }
  void OnEnter() override;
};

// Before the settings are written.
class CGDController::CMCSettingsSaver : public CFSMState {
 public:
  void OnEnter() override;
};

// The autosave of progress after an event: settings slot, then the
// weekend or championship slot. A failed save goes back to the device
// checks, which send a device without a save straight back here: the
// failures are counted so that the group gives up (autosave disabled)
// after kRetries in a row instead of trying forever.
class CGDController::CMCAutoSaveSettSaver : public CFSMState {
 public:
  static constexpr int kRetries = 2;
  virtual int GetSaveKind() const { return 1; }
  void OnEnter() override;
  // True once kRetries saves in a row failed; the count starts again.
  bool TakeRetriesSpent();
  bool RetriesSpent() const { return m_iFailures >= kRetries; }

 private:
  int m_iFailures = 0;
};

// The operations themselves; load, save and delete start the message timer.
class CGDController::CMCLoadSettings : public CFSMState {
 public:
  void OnEnter() override;
};
class CGDController::CMCSaveSettings : public CFSMState {
 public:
  void OnEnter() override;
};
class CGDController::CMCDeleteSettings : public CFSMState {
 public:
  void OnEnter() override;
};
class CGDController::CMCFormatting : public CFSMState {
 public:
  void OnEnter() override;
};

// Room for the four kinds of save together: "MCNOSPACEALL" or "MCPROCEED";
// "MCNODEVICE" when there is no device that takes saves at all.
class CGDController::CMCCheckAllSaveSpace : public CFSMState {
 public:
  void OnEnter() override;
};

// The extra-data check always passes.
class CGDController::CMCExtraFileCheck : public CFSMState {
 public:
  void OnEnter() override;
};

class CGDController::CMCInit : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};
class CGDController::CMCUninit : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};
// A ready device was seen: the device-connected flag is set.
class CGDController::CMCUpdateMCImage : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};
// The save pages' operation byte of the current slot manager: 1 load, 4 delete.
class CGDController::CMCSetSMToLoad : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};
class CGDController::CMCSetSMToDelete : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};
// Saving disabled for the current kind, or for all four with m_bAllKinds.
class CGDController::CMCDisableSlotMng : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
  uint8_t m_bAllKinds = 0;
  // Every kind off for the rest of the session, whatever resets them.
  uint8_t m_bForSession = 0;
};
// Rebuilds the current slot manager's slots, keeping its selection.
class CGDController::CSlotReset : public CKD_GDController::CProceed {
 public:
  void OnEnter() override;
};

// Starts the use of the slot manager of a save kind: "DISABLED",
// "SKIP_LOAD" (slots kept from a connected device) or "PROCEED".
class CGDController::CInitSlotManager : public CFSMState {
 public:
  void OnEnter() override;
  int32_t m_iSaveKind = 1;      // 1 to 4
  int32_t m_iSlotType = -1;     // slot type id to select, -1 none
};

// A transition condition: the saving support's device-connected flag.
bool IsDeviceConnectedCondition(CFSMState* state);
