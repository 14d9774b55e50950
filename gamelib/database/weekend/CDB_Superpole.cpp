/*
 * Stores the rankings of the three superpole sessions and works out the starting grid from them.
 * The grid begins as the final qualifying order, and each superpole then rearranges the places of
 * its own field. It is built in a live table during the third superpole and copied to the stored
 * grid when that session is stored. Simulated sessions take the same path through BuildGrid.
 */
#include "gamelib/database/weekend/CDB_Superpole.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/DBRandom.h"

CDB_Superpole::CDB_Superpole(CDB_WeekEndMng* weekend) : CDB_WeekEndSession(weekend, 105) {
  for (CDB_Ranking*& r : m_apoRankings) r = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
  m_poGrid = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
}

CDB_Superpole::~CDB_Superpole() {
  for (CDB_Ranking*& r : m_apoRankings) DB::Delete(r);
  DB::Delete(m_poGrid);
  DB::Delete(m_poGridLive);
}

// The number of riders who take part, which shrinks from one superpole to the next; 0 marks a
// session that is not a superpole.
int32_t CDB_Superpole::FieldOf(int32_t session) {
  switch (session) {
    case DB::SUPERPOLE_1: return 20;
    case DB::SUPERPOLE_2: return 16;
    case DB::SUPERPOLE_3: return 8;
    default: return 0;
  }
}

int32_t CDB_Superpole::LiveCount() const { return FieldOf(CDB_WeekEndMng::CurrentSession()); }

CDB_Ranking* CDB_Superpole::GetStored(int32_t session) const {
  return Holds(session) ? m_apoRankings[session - DB::SUPERPOLE_1] : nullptr;
}

CDB_Ranking* CDB_Superpole::GetRanking(int32_t session) {
  // The running session's live ranking hides the stored one until it is dropped.
  if (session == CDB_WeekEndMng::CurrentSession() && m_poLive) return m_poLive;
  return GetStored(session);
}

CDB_Ranking* CDB_Superpole::GetFinalRanking(int32_t session) {
  if (session == CDB_WeekEndMng::CurrentSession() && m_poGridLive) return m_poGridLive;
  if (m_poWeekEnd->IsSessionBeforeCurrent(session)) return m_poGrid;
  return nullptr;
}

void CDB_Superpole::FillParticipants(int32_t session) {
  CDB_Ranking* r = GetStored(session);
  if (!r) return;
  // The player is one of the field, so the first superpole's 20 riders leave 19 opponents.
  m_uOpponents = static_cast<uint8_t>(FieldOf(session) - 1);
  for (uint32_t i = 0; i < r->GetCount(); ++i) r->GetItem(i)->SetPilot(m_poWeekEnd->GetParticipant(static_cast<int32_t>(i)));
  // A superpole session starts from the order of the one before.
  if (session == DB::SUPERPOLE_1 || session == DB::SUPERPOLE_2) {
    // The comparisons with r keep a ranking from being copied onto itself: the first superpole
    // fills both later rankings, the second only the third.
    if (m_apoRankings[2] && m_apoRankings[2] != r) m_apoRankings[2]->CopyFrom(*r);
    if (m_apoRankings[1] && m_apoRankings[1] != r) m_apoRankings[1]->CopyFrom(*r);
  }
}

void CDB_Superpole::DropExtra() { DB::Delete(m_poGridLive); }

void CDB_Superpole::StoreExtra() {
  if (CDB_WeekEndMng::CurrentSession() == DB::SUPERPOLE_3 && m_poGridLive && m_poGrid) m_poGrid->CopyFrom(*m_poGridLive);
}

void CDB_Superpole::AfterLiveUpdate() {
  if (CDB_WeekEndMng::CurrentSession() == DB::SUPERPOLE_3 && m_poGridLive) BuildGrid();
}

void CDB_Superpole::AfterEnd() {
  if (CDB_WeekEndMng::CurrentSession() != DB::SUPERPOLE_3) return;
  // BuildGrid reads the stored rankings and not the live one, so the final result has to be copied
  // first.
  if (m_poLive && m_apoRankings[2]) m_apoRankings[2]->CopyFrom(*m_poLive);
  BuildGrid();
}

void CDB_Superpole::BuildGrid() {
  if (!m_poGridLive) {
    m_poGridLive = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
    if (!m_poGridLive) return;
  }
  // Riders who reach no superpole keep their qualifying place. Without a qualifying result the
  // grid is emptied, so an earlier build leaves nothing behind.
  if (const CDB_Ranking* qualifying = m_poWeekEnd->GetQualifyingFinalRanking())
    m_poGridLive->CopyFrom(*qualifying);
  else
    m_poGridLive->Clear();
  // The order of the passes matters: the first arranges places 0 to 19, the second 0 to 15 and the
  // third 0 to 7. With full fields, places 16 to 19 therefore keep the order of the first
  // superpole.
  for (int s = 0; s < 3; ++s) {
    const CDB_Ranking* pole = m_apoRankings[s];
    if (!pole) continue;
    const int32_t m = FieldOf(DB::SUPERPOLE_1 + s);
    int32_t j = 0;
    // j is the next grid place to fill and i the entry being read. j advances only when a rider is
    // placed, so skipped entries leave no gap.
    for (uint32_t i = 0; j < m && i < m_poGridLive->GetCount() && i < pole->GetCount(); ++i) {
      const CDB_RankingItem* entry = pole->GetItem(i);
      if (!entry->GetPilot()) continue;
      uint8_t k = 0;
      // A rider standing outside this superpole's field cannot move into it by this pass.
      if (!m_poGridLive->FindPilot(entry->GetPilot()->m_oKey, &k) || k >= m) continue;
      // Exchanging keeps every rider on the grid. If the first entry's rider stands at place 4, he
      // goes to place 0 and the rider from there waits at 4 until his own entry comes up.
      SwapRankingItems(m_poGridLive->GetItem(static_cast<uint32_t>(j)), m_poGridLive->GetItem(k));
      CDB_RankingItem* placed = m_poGridLive->GetItem(static_cast<uint32_t>(j));
      // After the exchange the place holds the same rider: his laps so far
      // plus those of this superpole.
      const uint8_t laps = static_cast<uint8_t>(placed->m_uLaps + entry->m_uLaps);
      placed->Assign(*entry);
      placed->m_uLaps = laps;
      ++j;
    }
  }
}

void CDB_Superpole::ClearStored() {
  for (CDB_Ranking* r : m_apoRankings)
    if (r) r->Clear();
  if (m_poGrid) m_poGrid->Clear();
}

void CDB_Superpole::SimulateSession() {
  const int32_t session = CDB_WeekEndMng::CurrentSession();
  const int32_t m = FieldOf(session);
  if (!m_poLive || m == 0) return;
  // Brings in the riders and their order for this session; without a starting ranking the live one
  // is used as it stands.
  if (const CDB_Ranking* start = m_poWeekEnd->GetStartingRanking(session)) m_poLive->CopyFrom(*start);
  const CDB_Pilot* player = CurrentPilot();
  int32_t t = DB::ClockSeed();
  for (int32_t i = 0; i < m && i < m_poLive->GetCount(); ++i) {
    CDB_RankingItem* e = m_poLive->GetItem(static_cast<uint32_t>(i));
    // The copied entry may carry a lap from an earlier session. Resetting it, for the player too,
    // makes only laps of this session count.
    e->m_fBestLap = -1.f;
    const CDB_Pilot* rider = e->GetPilot();
    if (!rider || (player && rider->m_oKey == player->m_oKey)) continue;
    SLapRule rule;
    if (!MakeLapRule(rider, &rule)) return;
    // Lap counts are drawn from a clock seed of their own, apart from m_iSeed, which drives the
    // lap times.
    const int32_t n = DrawLapCount(t, 720.f);
    // The returned time is dropped because the classification goes by the best lap kept in the
    // entry; a race adds these times up instead.
    for (int32_t lap = 0; lap < n; ++lap) rule.Lap(m_iSeed, e);
    e->m_uLaps = static_cast<uint8_t>(n);
  }
  // Only the first m entries are sorted, so the riders who are not taking part keep their places
  // behind them.
  m_poLive->Sort(CompareBestLap, static_cast<uint32_t>(m));
  if (session == DB::SUPERPOLE_3) {
    // The grid is built from the stored rankings, so this copy comes before BuildGrid.
    if (m_apoRankings[2]) m_apoRankings[2]->CopyFrom(*m_poLive);
    BuildGrid();
  }
}

void CDB_Superpole::Serialize(uint16_t id) {
  SerializeSessionWeather();
  // The three rankings go out in session order and the grid last; the live grid is not saved.
  for (CDB_Ranking* r : m_apoRankings) SerializeObj(r, id);
  SerializeObj(m_poGrid, id);
}
