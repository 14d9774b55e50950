/*
 * Binds a set of summary texts to the movie's objects and refills them from the race manager. The
 * constructor gives each text the "EMPTY_STRING" id before its own ShowPcButtons call, so the
 * first fill happens at construction and later showings repeat it.
 */
#include "gamelib/menus/modes/CVOS_ZVTabChampionshipGo.h"

#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/menus/modes/StartTabTexts.h"

CVOS_ZVTabChampionshipGo::CVOS_ZVTabChampionshipGo(CKD_ZFlashFile* movie) : CKD_ZVTabView(movie) {
  for (int i = 0; i < kTexts; ++i) {
    m_aoTexts[i].SetName(kTextNames[i]);
    m_aoTexts[i].SetId("EMPTY_STRING", 1);
  }
  ShowPcButtons();
  Info().SetId("TAB_CHAMPIONSHIP_GO_DESC", 0);
}

bool CVOS_ZVTabChampionshipGo::RegisterObj(CKD_ZPlacedObj* object) {
  if (CKD_ZVTabView::RegisterObj(object)) return true;
  for (CVOS_ZOText& t : m_aoTexts)
    if (t.Bind(object)) return true;
  return false;
}

void CVOS_ZVTabChampionshipGo::ShowPcButtons() {
  CKD_ZVTabView::ShowPcButtons();
  PcButton(kConfirm).SetTextKey("CONFIRM", 0);
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  if (!races) return;
  StartTabTexts::ShowBike(m_aoTexts[kBike], *races);
  StartTabTexts::ShowTeam(m_aoTexts[kTeam], *races);
  StartTabTexts::ShowRider(m_aoTexts[kRider], *races);
  // The laps are read from the championship's weekend; without a championship the text keeps what
  // it had.
  if (races->m_poChampionship) StartTabTexts::ShowWeekendLaps(m_aoTexts[kLaps], &races->m_poChampionship->m_oWeekEnd);
  StartTabTexts::ShowLevel(m_aoTexts[kLevel], *races);
}
