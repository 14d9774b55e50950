// CVOS_ZVWeekEnd: the race weekend's set-up screen over "Menu\week_end":
// the race tab, then team, rider, track and the weekend's options.
// Opening puts the database into the weekend mode, forgets the loaded
// weekend save (so the load and save page starts without one) and resets
// the technical meeting; the accepted race tab rolls the weather again and
// prepares the weekend's sessions before the game flow hears "BTN_race".
#pragma once

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"

class CVOS_ZVWeekEnd : public CKD_ZVContainer {
 public:
  enum eTab { kRaceTab = 0, kTeamTab, kRiderTab, kTrackTab, kOptionsTab };
  static constexpr uint16_t kWeekendSlotType = 1;

  explicit CVOS_ZVWeekEnd(CKD_ZFlashFile* movie);

  int OnTransition(SKD_ZTransition* transition) override;

 private:
  CKD_ZEmptyTabHandler m_oRace;
  CKD_ZTabHandler m_oTeam;
  CKD_ZTabHandler m_oRider;
  CKD_ZTabHandler m_oTrack;
  CKD_ZTabHandler m_oOptions;
};
