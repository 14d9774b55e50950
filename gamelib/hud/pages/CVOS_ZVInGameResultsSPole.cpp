/*
 * Adds the knock-out of a superpole session to the ranking table. FillSession has FillRanking fill
 * as many rows as the session has riders, then switches on the out marks from the session's cut
 * down.
 */
#include "gamelib/hud/pages/CVOS_ZVInGameResultsSPole.h"

#include <cstdio>

#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"

CVOS_ZVInGameResultsSPole::CVOS_ZVInGameResultsSPole(CKD_ZFlashFile* movie) : CVOS_ZVInGameResultsQual(movie) {
  for (int i = 0; i < kRows; ++i) {
    char name[32];  // room for any int
    std::snprintf(name, sizeof name, "MOV_out%d", i + 1);
    m_aoOut[i].SetName(name);
    m_aoOut[i].SetActive(false);
  }
}

int32_t CVOS_ZVInGameResultsSPole::SessionRiders(int32_t session) {
  // Any other session ranks 0 riders, so FillRanking clears the table.
  return session == 6 ? 20 : session == 7 ? 16 : session == 8 ? 8 : 0;
}

int32_t CVOS_ZVInGameResultsSPole::SessionCut(int32_t session) {
  // 20 equals kRows, so outside sessions 6 and 7 no row reaches the cut.
  return session == 6 ? 16 : session == 7 ? 8 : 20;
}

bool CVOS_ZVInGameResultsSPole::RegisterObj(CKD_ZPlacedObj* object) {
  for (CKD_ZMovieInterface& mark : m_aoOut)
    if (mark.Bind(object)) return true;
  return CVOS_ZVInGameResultsQual::RegisterObj(object);
}

void CVOS_ZVInGameResultsSPole::FillRows() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_WeekEndMng* weekend = races ? races->GetCurrentWeekEnd() : nullptr;
  FillSession(weekend ? weekend->GetCurrentSessionRanking() : nullptr, CKD_HudContext::Get().raceSession,
              races ? races->m_poPilot : nullptr);
}

void CVOS_ZVInGameResultsSPole::FillSession(const CDB_Ranking* ranking, int32_t session, const CDB_Pilot* player) {
  FillRanking(ranking, SessionRiders(session), player);
  const int32_t cut = SessionCut(session);
  // Needs the rows filled first, as an inactive row gets no mark. In session 7, with 16 riders and
  // a cut of 8, rows 8 to 15 (places 9 to 16) are marked.
  for (int row = 0; row < kRows; ++row) m_aoOut[row].SetActive(Row(row).IsActiveWish() && row >= cut);
}
