// CVOS_ZVTabCheats: the cheats tab of the extras ("Menu\extra_cheat"): one
// on/off row per cheat the awards have unlocked (unlocked cheats first, in
// the database's order; locked rows are hidden). With none unlocked it
// shows one disabled row and cannot be entered. The switches write the
// cheats' on flags only when the player confirms.
#pragma once

#include "gamelib/database/unlocks/CDB_CheatList.h"
#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"

class CVOS_ZVTabCheats : public CKD_ZVTabView {
 public:
  static constexpr int kRows = CDB_CheatList::CHEAT_COUNT;

  explicit CVOS_ZVTabCheats(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  bool BeginEdit() override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;

  // The cheat shown on a row (null: none), and the row's switch.
  CDB_Cheat* RowCheat(int row) const { return row >= 0 && row < kRows ? m_apRowCheats[row] : nullptr; }
  CKD_ZOBoolLabelSwitch& RowSwitch(int row) { return m_aoSwitches[row >= 0 && row < kRows ? row : 0]; }
  CKD_ZOMultiStateTextButton& Row(int row) { return m_aoRows[row >= 0 && row < kRows ? row : 0]; }
  int GetUnlockedCount() const { return m_iUnlocked; }

 private:
  void PutSwitchesBack();

  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  CKD_ZOBoolLabelSwitch m_aoSwitches[kRows];
  CKD_ZORowClip m_aoClips[kRows];
  CDB_Cheat* m_apRowCheats[kRows] = {};
  int m_iUnlocked = 0;
};
