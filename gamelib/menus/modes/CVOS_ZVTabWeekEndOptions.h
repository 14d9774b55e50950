// CVOS_ZVTabWeekEndOptions: the weekend's and the championship's option
// tab ("Menu\we_option", "Menu\champ_option"): the race distance with its
// laps ("BTN_lap") and the opponents' level ("BTN_level_opp"). It works on
// copies read from the race manager's current weekend when built;
// confirming writes them, backing out puts the switches back. In a
// championship the distance shows no lap count (the events' tracks differ).
//
// As on the quick race's tab, each row's arrows and value texts sit inside
// the row's own clip ("MC_lap", "MC_level_opp").
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"

class CVOS_ZVTabWeekEndOptions : public CKD_ZVTabView {
 public:
  enum eRow { kLaps, kLevel, kRows };

  explicit CVOS_ZVTabWeekEndOptions(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;

  CKD_ZOLapLabelSwitch& Laps() { return m_oLaps; }
  CKD_ZOOpponentsLevelLabelSwitch& Level() { return m_oLevel; }
  CKD_ZOMultiStateTextButton& Row(int row) { return m_aoRows[row >= 0 && row < kRows ? row : 0]; }

 private:
  void PutSwitchesBack();

  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  CKD_ZORowClip m_aoClips[kRows];
  CKD_ZOLapLabelSwitch m_oLaps;
  CKD_ZOOpponentsLevelLabelSwitch m_oLevel;
  uint8_t m_uLaps = 100;
  int32_t m_iLevel = 0;
};
