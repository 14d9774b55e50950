/*
 * Fills the inherited result rows from a session ranking instead of a race result. The base's
 * InitWindow calls FillRows, which looks up the current weekend's ranking and the player's pilot;
 * FillRanking then turns the entries into row data for ShowRow and ends with ShowPlayer.
 */
#include "gamelib/hud/pages/CVOS_ZVInGameResultsQual.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/hud/gadgets/CKD_HudContext.h"
#include "gamelib/hud/gadgets/IKD_HudRace.h"
#include "gamelib/menus/modes/CKD_ZVTabCarousel.h"

void CVOS_ZVInGameResultsQual::FillRows() {
  CDB_RaceMng* races = CDB_RaceMng::Instance();
  CDB_WeekEndMng* weekend = races ? races->GetCurrentWeekEnd() : nullptr;
  const IKD_HudRace* race = CKD_HudContext::Race();
  // The size of the field limits the rows, or kRows when there is no race. Without a weekend the
  // ranking is null and the whole table is cleared.
  FillRanking(weekend ? weekend->GetCurrentSessionRanking() : nullptr, race ? race->GetVehicleCount() : kRows,
              races ? races->m_poPilot : nullptr);
}

void CVOS_ZVInGameResultsQual::FillRanking(const CDB_Ranking* ranking, int32_t count, const CDB_Pilot* player) {
  const int32_t entries = ranking ? ranking->GetCount() : 0;
  if (count > entries) count = entries;
  const CDB_RankingItem* first = ranking && count > 0 ? ranking->GetItem(0) : nullptr;
  const bool leaderTimed = first && first->HasTime();
  int32_t playerRow = -1;
  float playerTime = CKD_ZOTime::kNoTime, playerSecond = CKD_ZOTime::kNoTime;
  for (int row = 0; row < kRows; ++row) {
    const CDB_RankingItem* item = row < count ? ranking->GetItem(static_cast<uint32_t>(row)) : nullptr;
    // An invalid entry leaves its row empty; the entries after it keep their own rows and do not
    // move up.
    if (!item || !item->IsValid()) {
      ShowRow(row, nullptr);
      continue;
    }
    SKD_ZOStandingRowData d;
    const bool timed = item->HasTime();
    d.position = timed ? row : -1;
    d.time = timed ? item->m_fBestLap : CKD_ZOTime::kNoTime;
    // A gap needs a time on both sides and is taken between the rounded times: 95.127 against
    // 94.873 gives 9513 - 9487 = 26, so 0.26.
    if (row > 0 && timed && leaderTimed)
      d.gap = static_cast<float>(Hundredths(item->m_fBestLap) - Hundredths(first->m_fBestLap)) / 100.0f;
    const CDB_Pilot* rider = item->GetPilot();
    KD_ShowDbText(d.rider, rider->m_oMenu.m_oTexts, 1);
    if (rider->m_poTeam) KD_ShowDbText(d.team, rider->m_poTeam->m_oTexts, 0);
    if (player && rider == player) {
      playerRow = row;
      playerTime = d.time;
      playerSecond = item->m_fTotalTime > -1.0f ? item->m_fTotalTime : CKD_ZOTime::kNoTime;
    }
    ShowRow(row, &d);
  }
  // Without a best lap the second time is held back too, even if the entry has one.
  ShowPlayer(playerRow, playerTime, playerTime == CKD_ZOTime::kNoTime ? CKD_ZOTime::kNoTime : playerSecond);
}
