/*
 * Keeps the outcome of one championship weekend as plain keys, times and positions, apart from the
 * rankings it was copied from. Leave of the championship fills it through SetRaces and
 * SetSuperpoleWinner; UpdateStandings then reads it with FindRaceItem, and the save carries it.
 */
#include "gamelib/database/weekend/CDB_EventHistory.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/weekend/IDB_TimedSession.h"

namespace {
void EventHistoryTakeRace(CDB_EventHistory::SKD_RaceRankingItem* items, const CDB_Ranking* ranking) {
  // With no ranking for a race the rows keep what they held.
  if (!ranking) return;
  for (uint32_t i = 0; i < DB::TOTAL_COMPETITORS; ++i) {
    const CDB_RankingItem* e = ranking->GetItem(i);
    items[i].m_oPilot = e && e->GetPilot() ? e->GetPilot()->m_oKey : SDB_Key("");
    // A row without an entry, or with a time of -1 or less, gets exactly -1, the value
    // UpdateStandings compares with.
    items[i].m_fRaceTime = e && e->m_fTotalTime > -1.f ? e->m_fTotalTime : -1.f;
    items[i].m_uPosition = static_cast<uint8_t>(i);
  }
}
}  // namespace

void CDB_EventHistory::SKD_RaceRankingItem::Serialize(uint16_t id) {
  if (id != 2) return;
  SerializeGReal(&m_fRaceTime);
  SerializeGUInt8(&m_uPosition);
  SerializeGInt32(&m_oPilot.m_iKey);
}

void CDB_EventHistory::SetRaces(IDB_TimedSession* race) {
  if (!race) return;
  EventHistoryTakeRace(m_aoRace1, race->GetFinalRanking(DB::RACE_1));
  EventHistoryTakeRace(m_aoRace2, race->GetFinalRanking(DB::RACE_2));
}

void CDB_EventHistory::SetSuperpoleWinner(IDB_TimedSession* superpole) {
  const CDB_Ranking* grid = superpole ? superpole->GetFinalRanking(DB::SUPERPOLE_3) : nullptr;
  // No ranking, or an empty one, clears the winner.
  if (!grid || grid->GetCount() == 0) {
    m_oSuperpoleWinner = SDB_Key("");
    return;
  }
  if (const CDB_Pilot* first = grid->GetItem(0)->GetPilot()) m_oSuperpoleWinner = first->m_oKey;
}

const CDB_EventHistory::SKD_RaceRankingItem* CDB_EventHistory::FindRaceItem(int race, const SDB_Key& pilot) const {
  // A race number other than 1 or 2 gives null items, which ends the loop at once.
  const SKD_RaceRankingItem* items = race == 1 ? m_aoRace1 : race == 2 ? m_aoRace2 : nullptr;
  for (int i = 0; items && i < DB::TOTAL_COMPETITORS; ++i)
    if (items[i].m_oPilot == pilot) return &items[i];
  return nullptr;
}

void CDB_EventHistory::Serialize(uint16_t id) {
  if (id != 2) return;
  SerializeGInt32(&m_oEvent.m_iKey);
  // The two races alternate row by row; this order is the save layout.
  for (int i = 0; i < DB::TOTAL_COMPETITORS; ++i) {
    SerializeObj(&m_aoRace1[i], id);
    SerializeObj(&m_aoRace2[i], id);
  }
  // The superpole winner is kept too, so a loaded championship shows it.
  SerializeGInt32(&m_oSuperpoleWinner.m_iKey);
}
