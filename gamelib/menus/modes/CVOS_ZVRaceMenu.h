// CVOS_ZVRaceMenu: the weekend's race menu in the pit box
// ("Menu\menu_gara"): track, standings, session and race buttons, titled with the
// current session. The race button prepares the next session's race; once
// the weekend's last race is run it raises "LEAVE_WEEKEND" instead.
#pragma once

#include "gamelib/menus/base/CVOS_ZView.h"
#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"

class CVOS_ZVRaceMenu : public CVOS_ZView {
 public:
  enum eButton { kTrack, kStats, kSession, kRace, kButtons };
  static constexpr int32_t kWeekendOver = 12;

  explicit CVOS_ZVRaceMenu(CKD_ZFlashFile* movie);

  int OnTransition(SKD_ZTransition* transition) override;

  CKD_ZOMultiStateTextButton& Button(int which) { return m_aoButtons[which >= 0 && which < kButtons ? which : 0]; }

 private:
  CKD_ZOMultiStateTextButton m_aoButtons[kButtons];
};
