/*
 * Fills the result page once, in its constructor, from the last result of the current instant
 * race; without one, the player's place and time stay blank. After that the base turns the pages
 * over the same records.
 */
#include "gamelib/menus/exit/CKD_ZVExitChampLoading.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/master/DBTypes.h"

CKD_ZVExitChampLoading::CKD_ZVExitChampLoading(CKD_ZFlashFile* movie) : CKD_ZVExitRace(movie) {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_GenericRace* kind = races ? races->GetCurrentRace() : nullptr;
  if (kind) m_iRiders = kind->m_uOpponents + 1 < kRecords ? kind->m_uOpponents + 1 : kRecords;
  m_oPage.SetNumber(1, 0, 0);
  m_oPageOf.SetNumber(CeilPages(m_iRiders), 0, 0);
  SetLogoItems();
  auto* race = kind && kind->m_eGameMode == DB::INSTANTRACE ? dynamic_cast<CDB_QuickRace*>(kind) : nullptr;
  const CDB_Ranking* result = race ? race->GetLastResult() : nullptr;
  if (result) {
    m_iLaps = race->ComputeLaps();
    for (int i = 0; i < m_iRiders; ++i) FillFromRankingItem(i, result, m_iLaps, race->CurrentPilot());
    // Must follow the loop, which sets m_iPlayerPosition when it meets the player's entry. It
    // counts from 0, so 4 shows as 5.
    m_oYourNum.SetNumber(m_iPlayerPosition + 1, 0, 0);
    m_oOpNum.SetNumber(m_iRiders, 0, 0);
    const CDB_Pilot* player = race->CurrentPilot();
    const CDB_RankingItem* mine = player ? result->FindPilot(player->m_oKey) : nullptr;
    if (mine && mine->m_fTotalTime > -1.f)
      m_oYourTime.SetTime(mine->m_fTotalTime);
    else
      m_oYourTime.Clear();
  }
  RefreshPage();
}

void CKD_ZVExitChampLoading::RefreshPage() {
  // The base sets the arrows and turns pages by m_iRowCount, so the count goes in before the base
  // runs.
  m_iRowCount = m_iRiders;
  CKD_ZVExitRace::RefreshPage();
}
