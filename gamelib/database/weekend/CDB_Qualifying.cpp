/*
 * Keeps the classifications of both qualifying sessions and merges them into a combined one.
 * During the second session a live combined table is created, rebuilt after each live update from
 * the first session's stored ranking and the second's current one, and copied to the stored table
 * when the session is stored. The final ranking comes from the live table while there is one for
 * the current session, otherwise from the stored one.
 */
#include "gamelib/database/weekend/CDB_Qualifying.h"

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/master/DBArray.h"

CDB_Qualifying::CDB_Qualifying(CDB_WeekEndMng* weekend) : CDB_WeekEndSession(weekend, 105) {
  m_poRanking3 = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
  m_poRanking4 = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
  m_poCombined = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
}

CDB_Qualifying::~CDB_Qualifying() {
  DB::Delete(m_poRanking3);
  DB::Delete(m_poRanking4);
  DB::Delete(m_poCombined);
  DB::Delete(m_poLiveCombined);
}

CDB_Ranking* CDB_Qualifying::GetStored(int32_t session) const {
  return session == DB::QUALIFYING_1 ? m_poRanking3 : session == DB::QUALIFYING_2 ? m_poRanking4 : nullptr;
}

CDB_Ranking* CDB_Qualifying::GetFinalRanking(int32_t session) {
  // The live table goes first, so the standings follow the running session. A session that is
  // neither current nor past gives null.
  if (session == CDB_WeekEndMng::CurrentSession() && m_poLiveCombined) return m_poLiveCombined;
  if (m_poWeekEnd->IsSessionBeforeCurrent(session)) return m_poCombined;
  return nullptr;
}

int32_t CDB_Qualifying::GetWeather(int32_t session) const {
  if (session <= DB::SESSION_START) session = CDB_WeekEndMng::CurrentSession();
  return session == DB::QUALIFYING_2 ? m_iWeather4 : m_eWeather;
}

void CDB_Qualifying::PrepareExtra() {
  // The first session has nothing to combine with, so no live table is made for it.
  if (CDB_WeekEndMng::CurrentSession() != DB::QUALIFYING_2 || !m_poRanking4) return;
  m_poLiveCombined = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
  if (m_poLiveCombined) m_poLiveCombined->CopyFrom(*m_poRanking4);
}

void CDB_Qualifying::DropExtra() { DB::Delete(m_poLiveCombined); }

void CDB_Qualifying::StoreExtra() {
  // Serialize saves m_poCombined and not the live table, so a result that is not copied here is
  // missing from the save.
  if (CDB_WeekEndMng::CurrentSession() == DB::QUALIFYING_2 && m_poLiveCombined && m_poCombined)
    m_poCombined->CopyFrom(*m_poLiveCombined);
}

void CDB_Qualifying::AfterLiveUpdate() {
  if (CDB_WeekEndMng::CurrentSession() == DB::QUALIFYING_2) RebuildCombined();
}

void CDB_Qualifying::RebuildCombined() {
  if (!m_poLiveCombined || !m_poRanking3) return;
  // Without a live ranking the stored second session serves as the other half.
  const CDB_Ranking* second = m_poLive ? m_poLive : m_poRanking4;
  m_poLiveCombined->CopyFrom(*m_poRanking3);
  // The walk covers the first session's entries, so a rider without a second-session entry keeps
  // his first result unchanged.
  for (uint32_t i = 0; i < m_poLiveCombined->GetCount(); ++i) {
    CDB_RankingItem* e = m_poLiveCombined->GetItem(i);
    if (!e->GetPilot() || !second) continue;
    const CDB_RankingItem* other = second->FindPilot(e->GetPilot()->m_oKey);
    if (!other) continue;
    // Summed before Assign and written back after it, so the total survives whatever Assign
    // copies: 12 and 9 laps give 21 whichever time is kept.
    const uint8_t laps = static_cast<uint8_t>(e->m_uLaps + other->m_uLaps);
    // A positive result means the second session's lap ranks ahead; on a tie the first session's
    // entry stays.
    if (CompareBestLap(e, other) > 0) e->Assign(*other);
    e->m_uLaps = laps;
  }
  m_poLiveCombined->Sort(CompareBestLap);
}

void CDB_Qualifying::ClearStored() {
  for (CDB_Ranking* r : {m_poRanking3, m_poRanking4, m_poCombined})
    if (r) r->Clear();
}

void CDB_Qualifying::SimulateSession() {
  SimulateTimed(3600.f, true);
  // Has to follow the simulation, whose results it merges.
  if (CDB_WeekEndMng::CurrentSession() == DB::QUALIFYING_2) RebuildCombined();
}

void CDB_Qualifying::Serialize(uint16_t id) {
  SerializeSessionWeather();
  SerializeGInt32(&m_iWeather4);
  SerializeObj(m_poRanking3, id);
  SerializeObj(m_poRanking4, id);
  SerializeObj(m_poCombined, id);
}
