// CVOS_ZVTabTimeAttackOptions: the time attack's option tab
// ("Menu\tattack_option"): the weather (dry to rainy, no random) and the ghost to
// ride against (none, or the player's saved ghost of the track for that
// weather). The weather goes to the race as soon as the switch moves, so
// the ghost row can follow it; confirming keeps the weather and sets the
// ghost, backing out puts the weather the tab began with back.
#pragma once

#include "gamelib/menus/base/CKD_ZVTabView.h"
#include "gamelib/menus/modes/CVOS_ZVTabQuickRaceOptions.h"
#include "gamelib/menus/widgets/CKD_ZOGhostLabelSwitch.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"

class CVOS_ZVTabTimeAttackOptions : public CKD_ZVTabView {
 public:
  enum eRow { kWeather, kGhost, kRows };
  static constexpr int32_t kRandomWeather = 4;

  explicit CVOS_ZVTabTimeAttackOptions(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;
  void ShowPcButtons() override;
  void OnSelectionChanged(CKD_ZNavigationObj* selection) override;
  bool BeginEdit() override;
  bool ConfirmEdit() override;
  bool CancelEdit() override;
  void Update(float dt) override;
  int OnTransition(SKD_ZTransition* transition) override;

  CKD_ZOWeatherLabelSwitch& Weather() { return m_oWeather; }
  CKD_ZOGhostLabelSwitch& Ghost() { return m_oGhost; }
  CKD_ZOMultiStateTextButton& Row(int row) { return m_aoRows[row >= 0 && row < kRows ? row : 0]; }
  int32_t GetStoredWeather() const { return m_iWeather; }

 private:
  void SetWeatherSwitch(int32_t weather);
  // Offers the saved ghost when the player has one for the weather and
  // sets the row to the race's ghost kind (or to the kind it shows).
  void OfferGhost(int32_t weather, int32_t kind);

  CKD_ZOMultiStateTextButton m_aoRows[kRows];
  CKD_ZORowClip m_aoClips[kRows];
  CKD_ZOWeatherLabelSwitch m_oWeather;
  CKD_ZOGhostLabelSwitch m_oGhost;
  // The weather the tab stores: read when shown and when editing begins.
  int32_t m_iWeather = 0;
};
