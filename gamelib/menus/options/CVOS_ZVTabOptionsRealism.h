// CVOS_ZVTabOptionsRealism: the realism page of the options ("Menu\op_real"):
// the style row (Basic to Extreme, and Custom once a custom set exists) over
// nineteen riding-aid and rule rows. The page edits a working copy of the
// shown style; changing any single row turns the style into Custom, starting
// from the values that were shown plus the change. Confirming stores the
// style (and the custom set) in the options; backing out puts the stored
// style and its values back.
#pragma once

#include "gamelib/database/options/CKD_OptionsRealism.h"
#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"

// The style switch, whose value the page also sets as if the player had.
class CKD_ZORealismStyleSwitch : public CKD_ZORealismLabelSwitch {
 public:
  using CKD_ZORealismLabelSwitch::CKD_ZORealismLabelSwitch;
  void SetMaximum(int32_t maximum);
  // Marks a change only when asked and the value differs.
  void SetValue(int32_t value, bool markChange);
};

class CVOS_ZVTabOptionsRealism : public CKD_ZVTabView {
 public:
  static constexpr int kRows = 19;
  static constexpr int32_t kCustomStyle = 5;
  enum eRow { kBrakeHelp = 0, kBrakingPower = 1, kTractionControl = 2, kDamageMode = 12 };

  explicit CVOS_ZVTabOptionsRealism(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;
  bool BeginEdit() override;
  void Update(float dt) override;
  bool OnInput(const SInputMessage* message) override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;

  CKD_ZORealismStyleSwitch& Style() { return m_oStyle; }
  CVOS_ZOLabelSwitch& RowSwitch(int row);
  CKD_ZOMultiStateTextButton& Row(int row) { return m_aoRows[row >= 0 && row < kRows ? row : 0]; }
  CKD_ZOMultiStateTextButton& StyleRow() { return m_oStyleRow; }
  const CKD_OptionsRealism& Working() const { return m_oWorking; }
  const CKD_OptionsRealism& Custom() const { return m_oCustom; }
  // Processes the switches' pending changes (each Update while shown).
  void ProcessChanges();

 private:
  void LoadFromOptions();
  void RefreshSwitches();
  void WriteRow(int row, int32_t value);
  bool Focused(CKD_ZOMultiStateTextButton& row) const;
  void Focus(CKD_ZOMultiStateTextButton& row);

  CKD_OptionsRealism m_oWorking;
  CKD_OptionsRealism m_oCustom;
  int32_t m_iStoredStyle = 0;
  bool m_bStoredCustomExists = false;
  CKD_ZOMultiStateTextButton m_oStyleRow;
  CKD_ZORowClip m_oStyleClip;
  CKD_ZORealismStyleSwitch m_oStyle;
  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  CKD_ZORowClip m_aoClips[kRows];
  CKD_ZOBrakingPowerLabelSwitch m_oBrakingPower;
  CVOS_ZOLabelSwitch m_aoSwitches[kRows];  // every row but braking power
};
