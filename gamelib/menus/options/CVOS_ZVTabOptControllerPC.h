// CVOS_ZVTabOptControllerPC: the controls page of the options
// ("Menu\controller_option_pc"). One row per game action of "GameActionMap"
// shows the key or pad button bound to it; confirming on a row waits for a
// key, a pad input or another action's input to go down and be released,
// and binds it (swapping with the action that had it). The capture reads
// the devices every game frame, not on the movie's steps, so the quickest
// tap counts; what was already down when the row was chosen (the confirm
// key itself) counts only once it has been let go and pressed again.
// Escape on the keyboard gives the row up (on its release) and binds
// nothing: it is how a player backs out of a row chosen by mistake. A
// device row chooses what drives the game, a layout row shows default or
// custom. The bindings are the engine's: the page takes a snapshot of all
// five maps when editing begins, puts it back when the player discards the
// changes, and marks the settings changed when they are kept, so the game
// flow saves them with the settings.
#pragma once

#include <cstdint>
#include <vector>

#include "engine/runtime/InputAction.h"
#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CKD_ZOTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"

namespace ORV {
class CInputManager;
}

class CVOS_ZVTabOptControllerPC : public CKD_ZVTabView {
 public:
  static constexpr int kActions = 21;
  static constexpr int kMaps = 5;
  static constexpr int kKeyboardDevice = 4;
  // Keyboard inputs of the engine's list; the pad's are fewer.
  static constexpr int kInputs = 144;
  static constexpr int32_t kThreshold = 63;
  static constexpr int kDeviceNames = 5;
  static constexpr float kLayoutSettle = 0.6f;
  enum eAction { kAccelerate = 0, kFrontBrake = 1, kShiftUp = 5, kRearBrake = 7 };

  explicit CVOS_ZVTabOptControllerPC(CKD_ZFlashFile* movie);

  bool InitWindow(int initParameter) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool BeginEdit() override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;
  int OnTransition(SKD_ZTransition* transition) override;
  bool OnInput(const SInputMessage* message) override;
  void Update(float dt) override;
  void GameFrame(float dt) override;

  static const char* ActionName(int action);
  static uint64_t ActionHash(int action);

  bool IsAssigning() const { return m_bAssigning; }
  bool HaveBindingsChanged() const { return m_bBindingsChanged; }
  int32_t GetBoundCode(int action) const { return m_aiCodes[Action(action)]; }
  const CKD_ZTextEntry& RowText(int action) const { return m_aoRowTexts[Action(action)]; }
  CKD_ZOTextButton& RowButton(int action) { return m_aoRows[Action(action)]; }
  CVOS_ZOLabelSwitch& Layout() { return m_oLayout; }
  CVOS_ZOLabelSwitch& Device() { return m_oDevice; }
  int GetDeviceCount() const { return m_iPads + 1; }
  // The engine device a device switch value selects: 4 the keyboard, else
  // the pad whose name the value shows.
  int32_t DeviceOfValue(int32_t value) const;
  // Starts the assignment of a row (what confirm on the row does).
  bool BeginAssignment(int action);

 private:
  static int Action(int a) { return a >= 0 && a < kActions ? a : 0; }
  int32_t ValueOfDevice(int32_t device) const;
  void Reset();
  void TakeSnapshot();
  void RestoreSnapshot();
  void ReloadCodes();
  void RefreshRowTexts();
  void KeyName(int32_t code, CKD_ZTextEntry& out);
  void StoreLayout(bool apply);
  void Finish();
  void StepAssignment();
  // What is down now: each action above the threshold, each input of the
  // device the page binds for.
  void ReadDown(bool actions[kActions], bool inputs[kInputs]);
  void CompleteAssignment();
  // Ends the assignment with every binding and the layout as they were.
  void GiveUpAssignment();
  // Whether the keyboard's Escape is down, whatever device the page binds for.
  static bool EscapeDown(ORV::CInputManager* input);
  void ShowRow();
  bool DeviceRowFocused();
  bool ChangeAction(int action, const ORV::CGrowableArray<ORV::SInputButton>& inputs);
  void SetPcButtonsActive(bool active);

  CKD_ZOTextButton m_aoRows[kActions];
  CKD_ZOTextButton m_aoPressed[kActions];
  CKD_ZTextEntry m_aoRowTexts[kActions];
  int32_t m_aiCodes[kActions] = {};
  CKD_ZOMultiStateTextButton m_oLayoutRow;
  CKD_ZORowClip m_oLayoutClip;
  CVOS_ZOLabelSwitch m_oLayout;
  CKD_ZOMultiStateTextButton m_oDeviceRow;
  CKD_ZORowClip m_oDeviceClip;
  CVOS_ZOLabelSwitch m_oDevice;
  CKD_ZTextEntry m_aoDeviceNames[kDeviceNames];
  int32_t m_aiDevicePads[kDeviceNames] = {};
  int m_iPads = 0;
  CVOS_ZOText m_oFunc;

  bool m_bAssigning = false;
  int32_t m_iChosen = -1;
  int32_t m_iPartner = -1;
  int32_t m_iCapturedInput = -1;
  int32_t m_iRowToShow = -1;  // a bound row whose look comes back on the next step
  // What the capture saw down at its last look: a press is what went down
  // since.
  bool m_abActionDown[kActions] = {};
  bool m_abInputDown[kInputs] = {};
  bool m_bEscapeDown = false;
  bool m_bGivingUp = false;          // Escape went down: the row is given up on its release
  int32_t m_iLayoutBeforeAssignment = 0;
  ORV::CGrowableArray<ORV::SInputButton> m_oCaptured;
  bool m_bBindingsChanged = false;
  bool m_bFinished = false;
  uint8_t m_uSavedLayout = 0;
  std::vector<uint8_t> m_aSnapshot[kMaps];
  bool m_abSnapshotTaken[kMaps] = {};
  int32_t m_iSnapshotDevice = kKeyboardDevice;
};
