// CVOS_ZVTimeAttack: the time attack's set-up screen over
// "Menu\time_attack": the race tab, team, rider, track and the time
// attack's options. Opening resets the technical meeting and puts the
// database into the time-attack mode; the accepted race tab prepares the
// run. The screen keeps an eye on the save device: when it changes (or a
// save page says "SAVE_FOCUSED") every tab hears "REFRESH", so the ghost
// choices follow what the device holds.
#pragma once

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"

class CVOS_ZVTimeAttack : public CKD_ZVContainer {
 public:
  enum eTab { kRaceTab = 0, kTeamTab, kRiderTab, kTrackTab, kOptionsTab };

  explicit CVOS_ZVTimeAttack(CKD_ZFlashFile* movie);

  void Update(float dt) override;
  int OnTransition(SKD_ZTransition* transition) override;

 private:
  void QueueRefresh();

  CKD_ZEmptyTabHandler m_oRace;
  CKD_ZTabHandler m_oTeam;
  CKD_ZTabHandler m_oRider;
  CKD_ZTabHandler m_oTrack;
  CKD_ZTabHandler m_oOptions;
};
