// CKD_ZVOLClientCustomize: the customise page of a joined match: team,
// rider and saved set-ups; the two spare rows stay hidden. Back sends the
// player's rider and bike to the session. When the host's race is set up
// while the player is busy on the page, the page moves on at the next
// moment it is idle (its "FRM_NAV_EN" or the game flow's "PROCEED_MC").
#pragma once

#include "gamelib/menus/widgets/CKD_ZOMultiStateTextButton.h"
#include "gamelib/online/screens/CKD_ZVOLCustomizeBase.h"

class CKD_ZVOLClientCustomize : public CKD_ZVOLCustomizeBase {
 public:
  explicit CKD_ZVOLClientCustomize(CKD_ZFlashFile* movie, ONLINE::OnlineManagerBase* manager = nullptr);

  // Wait state 6 (race set-up sent) or a racing matchmaker: on to the race.
  void CheckRaceStart() override;

 protected:
  void OnRaceSetUp() override;

 private:
  CKD_ZOMultiStateTextButton m_aoSpare[2];
};
