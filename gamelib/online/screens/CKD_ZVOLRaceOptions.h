// CKD_ZVOLRaceOptions: the host's race options tab of the customise page
// ("Menu\mp_option.mwf"): the race's laps, between the lowest and the
// highest laps of the mode's create record, and its weather, each a value
// chooser between arrows. A row the match fixed when it was created is
// disabled and its chooser locked. Confirming writes the values to the
// online race record, which the customise page sends to the session when
// the player goes back; backing out puts the choosers back. The lobby
// countdown keeps running in the corner.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/toolkit/ZTK_AbstractObjectSet.h"
#include "gamelib/menus/toolkit/ZTK_DefaultListModel.h"
#include "gamelib/menus/toolkit/ZTK_KeyColumnListModel.h"
#include "gamelib/menus/toolkit/ZTK_LabelSwitch.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CKD_ZOTime.h"

namespace ONLINE {
class OnlineManagerBase;
class OnlineSessionBase;
}

class CKD_ZVOLRaceOptions : public CKD_ZVTabView {
 public:
  enum eRow { kLaps, kWeather, kRows };

  // manager: the online manager (the game's one instance when null).
  explicit CKD_ZVOLRaceOptions(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);

  void Update(float dt) override;
  bool RegisterObj(CKD_ZPlacedObj* object) override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;

  ZTK_LabelSwitch& Switch(int row) { return m_aoSwitches[Valid(row) ? row : 0]; }
  CKD_ZOMultiStateTextButton& Row(int row) { return m_aoRows[Valid(row) ? row : 0]; }
  bool IsRowLocked(int row) const { return Valid(row) && m_abLocked[row]; }
  CKD_ZOTime& RemainingTime() { return m_oTime; }

 private:
  static bool Valid(int row) { return row >= 0 && row < kRows; }
  ONLINE::OnlineSessionBase* Session() const;
  // The choosers show the race's laps and weather.
  void PutSwitchesBack();

  ONLINE::OnlineManagerBase* m_poManager;
  ZTK_DefaultListModel m_oLapsList;
  ZTK_WeatherSelectionListModel m_oWeatherList;
  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  CKD_ZORowClip m_aoClips[kRows];
  ZTK_TemplatedObjectSet<1, 0, 0> m_aoValues[kRows];
  ZTK_LabelSwitch m_aoSwitches[kRows];
  bool m_abLocked[kRows] = {};
  CKD_ZOTime m_oTime{"MOV_timeinfo"};
  int32_t m_iShownSeconds = -1;
};
