/*
 * Stores the classifications of the two races and simulates a race when it is not ridden. The
 * simulation enters riders from the rider manager into the live ranking, adds up a time per lap
 * for everyone but the player, and sorts by race result. Which race is meant comes from the
 * weekend's current session.
 */
#include "gamelib/database/weekend/CDB_Race.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/master/DBArray.h"

CDB_Race::CDB_Race(CDB_WeekEndMng* weekend) : CDB_WeekEndSession(weekend, 51) {
  m_poRanking10 = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
  m_poRanking11 = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
}

CDB_Race::~CDB_Race() {
  DB::Delete(m_poRanking10);
  DB::Delete(m_poRanking11);
}

CDB_Ranking* CDB_Race::GetStored(int32_t session) const {
  return session == DB::RACE_1 ? m_poRanking10 : session == DB::RACE_2 ? m_poRanking11 : nullptr;
}

CDB_Ranking* CDB_Race::GetRanking() { return CDB_WeekEndSession::GetRanking(CDB_WeekEndMng::CurrentSession()); }

CDB_Ranking* CDB_Race::GetFinalRanking(int32_t session) {
  // A race's own classification is also its final one, so there is no separate table as in
  // qualifying; other sessions give null.
  return Holds(session) ? CDB_WeekEndSession::GetRanking(session) : nullptr;
}

int32_t CDB_Race::GetWeather(int32_t session) const {
  if (session <= DB::SESSION_START) session = CDB_WeekEndMng::CurrentSession();
  return session == DB::RACE_2 ? m_iWeather11 : m_eWeather;
}

void CDB_Race::ClearStored() {
  if (m_poRanking10) m_poRanking10->Clear();
  if (m_poRanking11) m_poRanking11->Clear();
}

void CDB_Race::SimulateSession() {
  CDB_QRBDatabase* db = CDB_QRBDatabase::Instance();
  CDB_PilotMng* riders = db ? db->m_poPilots : nullptr;
  // The loop below takes rider i for entry i, so the manager must hold at least as many riders as
  // the ranking has entries.
  if (!m_poLive || !riders || riders->GetCount() < static_cast<uint32_t>(m_poLive->GetCount())) return;
  const int32_t n = m_poWeekEnd->GetRaceLaps();
  const CDB_Pilot* player = CurrentPilot();
  for (uint32_t i = 0; i < m_poLive->GetCount(); ++i) {
    CDB_RankingItem* e = m_poLive->GetItem(i);
    CDB_Pilot* rider = riders->GetItem(i);
    e->SetPilot(rider);
    // The player is entered in the ranking, but no laps or time are made up for him.
    if (player && rider->m_oKey == player->m_oKey) continue;
    SLapRule rule;
    if (!MakeLapRule(rider, &rule)) return;
    float total = 0.f;
    // The race time is the plain sum of the laps: three laps of 90, 91 and 92 give 273.
    for (int32_t lap = 0; lap < n; ++lap) total += rule.Lap(m_iSeed, e);
    e->m_uLaps = static_cast<uint8_t>(n);
    e->m_fTotalTime = total;
  }
  // Until here the entries stand in the rider manager's order, which says nothing about the
  // result.
  m_poLive->Sort(CompareRaceResult);
}

void CDB_Race::Serialize(uint16_t id) {
  SerializeSessionWeather();
  SerializeGInt32(&m_iWeather11);
  SerializeObj(m_poRanking10, id);
  SerializeObj(m_poRanking11, id);
}
