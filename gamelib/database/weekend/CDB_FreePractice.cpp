/*
 * Stores one classification for each of the two free practice sessions and hands out the matching
 * ranking and weather by session number. The rankings are made with the record and last as long as
 * it does; clearing empties them and leaves the objects in place.
 */
#include "gamelib/database/weekend/CDB_FreePractice.h"

#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/master/DBArray.h"

CDB_FreePractice::CDB_FreePractice(CDB_WeekEndMng* weekend) : CDB_WeekEndSession(weekend, 63) {
  m_poRanking2 = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
  m_poRanking5 = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
}

CDB_FreePractice::~CDB_FreePractice() {
  DB::Delete(m_poRanking2);
  DB::Delete(m_poRanking5);
}

CDB_Ranking* CDB_FreePractice::GetStored(int32_t session) const {
  return session == DB::FREE_PRACTICE_1 ? m_poRanking2 : session == DB::FREE_PRACTICE_2 ? m_poRanking5 : nullptr;
}

int32_t CDB_FreePractice::GetWeather(int32_t session) const {
  // A number no higher than SESSION_START stands for the current session.
  if (session <= DB::SESSION_START) session = CDB_WeekEndMng::CurrentSession();
  return session == DB::FREE_PRACTICE_2 ? m_iWeather5 : m_eWeather;
}

void CDB_FreePractice::ClearStored() {
  if (m_poRanking2) m_poRanking2->Clear();
  if (m_poRanking5) m_poRanking5->Clear();
}

void CDB_FreePractice::SimulateSession() { SimulateTimed(3600.f, true); }

void CDB_FreePractice::Serialize(uint16_t id) {
  // The order of these calls is the save layout, so saving and loading depend on it staying the
  // same.
  SerializeSessionWeather();
  SerializeGInt32(&m_iWeather5);
  SerializeObj(m_poRanking2, id);
  SerializeObj(m_poRanking5, id);
}
