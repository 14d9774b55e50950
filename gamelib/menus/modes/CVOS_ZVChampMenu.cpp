/*
 * Runs the menu between championship events and decides what pressing the race tab does. The
 * container handles each transition first; one it lets through for the race tab then either leaves
 * a finished season or prepares the next race.
 */
#include "gamelib/menus/modes/CVOS_ZVChampMenu.h"

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/menus/modes/CVOS_ZVQuickRace.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZTransitionMng.h"

bool CVOS_ZVChampMenu::IsChampionshipOver() {
  const CDB_RaceMng* races = CDB_RaceMng::Instance();
  const CDB_Championship* championship = races ? races->m_poChampionship : nullptr;
  // The index counts from zero: with 5 events, 4 still leaves one to run and 5 means over. Without
  // a first history entry the season does not count as over.
  return championship && championship->GetHistory(0) && championship->m_uEventIndex >= championship->GetEventCount();
}

// m_bOver is declared before the tabs, so it is already set when m_oRace picks its page.
CVOS_ZVChampMenu::CVOS_ZVChampMenu(CKD_ZFlashFile* movie)
    : CKD_ZVContainer(movie, 1),
      m_bOver(IsChampionshipOver()),
      m_oRider(kRiderTab, "Menu\\rider_view.mwf", "BTN_rider", this),
      m_oTeam(kTeamTab, "Menu\\team_view.mwf", "BTN_team", this),
      m_oStats(kStatsTab, "Menu\\champ_stats.mwf", "BTN_stats", this),
      m_oRace(kRaceTab, m_bOver ? "Menu\\menu_champ_end.mwf" : "Menu\\menu_champ_go.mwf", "BTN_race", this) {
  PcButton(kConfirm).SetEnabled(true);
  PcButton(kBack).SetEnabled(true);
}

int CVOS_ZVChampMenu::OnTransition(SKD_ZTransition* transition) {
  const int answer = CKD_ZVContainer::OnTransition(transition);
  if (answer == 0 || !ModeContainer::IsForTab(*this, kRaceTab, transition)) return answer;
  // Asked afresh at the press; m_bOver only keeps the state found at construction.
  if (IsChampionshipOver()) {
    if (m_poMovie && m_poMovie->GetTransitionMng()) m_poMovie->GetTransitionMng()->AddTransition("LEAVE_CHAMP", 60, nullptr);
    return 0;
  }
  ModeContainer::PrepareCurrentRace();
  return answer;
}
