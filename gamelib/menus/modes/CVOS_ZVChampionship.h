// CVOS_ZVChampionship: the championship's set-up screen over
// "Menu\championship": the race tab, team, rider and the championship's
// options (no track tab: the tracks are the calendar's). Opening resets
// the technical meeting, puts the database into the championship mode with
// the championship's own weekend as the race manager's, and forgets the
// loaded championship save; the accepted race tab starts a new
// championship and prepares its first event.
#pragma once

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"

class CVOS_ZVChampionship : public CKD_ZVContainer {
 public:
  enum eTab { kRaceTab = 0, kTeamTab, kRiderTab, kOptionsTab };
  static constexpr uint16_t kChampionshipSlotType = 2;

  explicit CVOS_ZVChampionship(CKD_ZFlashFile* movie);

  int OnTransition(SKD_ZTransition* transition) override;

 private:
  CKD_ZEmptyTabHandler m_oRace;
  CKD_ZTabHandler m_oTeam;
  CKD_ZTabHandler m_oRider;
  CKD_ZTabHandler m_oOptions;
};
