// CVOS_ZVChampMenu: the championship's menu between events
// ("Menu\menu_champ", and "Menu\end_game" after the season): the player's rider,
// team and the standings, and the race tab that starts the next event. Its
// race tab's page is chosen once, when the menu is made: the next event's
// summary, or the season's end once every event has been run, in which case
// its press raises "LEAVE_CHAMP" instead of preparing a race. While those
// two summary pages are not written the race tab has none: it cannot be
// entered, so its press goes straight on.
#pragma once

#include "gamelib/menus/base/CKD_ZTabHandler.h"
#include "gamelib/menus/base/CKD_ZVContainer.h"

// A tab whose page movie may be missing: without a page it behaves as a
// tab with none (never entered, its press goes on to the game flow).
class CKD_ZOptionalTabHandler : public CKD_ZTabHandler {
 public:
  CKD_ZOptionalTabHandler(int index, const char* pageMovie, const char* tabButton, CKD_ZVContainer* container)
      : CKD_ZTabHandler(index, pageMovie, tabButton, container) {}
  bool BeginEdit() override { return m_poPage && CKD_ZTabHandler::BeginEdit(); }
};

class CVOS_ZVChampMenu : public CKD_ZVContainer {
 public:
  enum eTab { kRiderTab = 0, kTeamTab = 1, kStatsTab = 2, kRaceTab = 4 };

  explicit CVOS_ZVChampMenu(CKD_ZFlashFile* movie);

  int OnTransition(SKD_ZTransition* transition) override;

  // Started and every event of the calendar run.
  static bool IsChampionshipOver();
  bool IsOverAtStart() const { return m_bOver; }

 private:
  bool m_bOver;
  CKD_ZOptionalTabHandler m_oRider;  // rider and team views: not written yet
  CKD_ZOptionalTabHandler m_oTeam;
  CKD_ZOptionalTabHandler m_oStats;
  CKD_ZOptionalTabHandler m_oRace;
};
