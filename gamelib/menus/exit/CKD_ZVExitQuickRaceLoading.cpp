/*
 * Copies the last result of an offline quick or instant race into the base's records during
 * construction, then shows the first page; later page turns only read those records.
 */
#include "gamelib/menus/exit/CKD_ZVExitQuickRaceLoading.h"

#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/menus/front/IKD_FrontServices.h"

CKD_ZVExitQuickRaceLoading::CKD_ZVExitQuickRaceLoading(CKD_ZFlashFile* movie) : CKD_ZVExitRace(movie) {
  SetLogoItems();
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_GenericRace* kind = races ? races->GetCurrentRace() : nullptr;
  const int mode = FrontServices().GetGameMode();
  // Only the offline quick and instant races leave a result here; the
  // online race's table is the online pages' own.
  auto* race = (mode == DB::QUICKRACE || mode == DB::INSTANTRACE) ? dynamic_cast<CDB_QuickRace*>(kind) : nullptr;
  if (kind) {
    // The player rides too, hence one more than the opponents: 15 opponents give 16 rows and 2
    // pages. The count bounds the loop below, so it is set first.
    m_iRowCount = kind->m_uOpponents + 1 < kRecords ? kind->m_uOpponents + 1 : kRecords;
    m_oPageOf.SetNumber(CeilPages(m_iRowCount), 0, 0);
  }
  if (race) {
    m_iLaps = race->ComputeLaps();
    const CDB_Ranking* result = race->GetLastResult();
    for (int i = 0; i < m_iRowCount; ++i) FillFromRankingItem(i, result, m_iLaps, race->CurrentPilot());
  }
  RefreshPage();
}
