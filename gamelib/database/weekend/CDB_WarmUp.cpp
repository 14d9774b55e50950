/*
 * Holds one ranking for the warm-up, into which the base class copies the live results when the
 * session is left. A skipped warm-up is simulated over 1200 seconds, with the lap counts left
 * unwritten.
 */
#include "gamelib/database/weekend/CDB_WarmUp.h"

#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/master/DBArray.h"

CDB_WarmUp::CDB_WarmUp(CDB_WeekEndMng* weekend) : CDB_WeekEndSession(weekend, 227) {
  m_poRanking = DB::New<CDB_Ranking>(static_cast<uint8_t>(DB::TOTAL_COMPETITORS));
}

CDB_WarmUp::~CDB_WarmUp() { DB::Delete(m_poRanking); }

CDB_Ranking* CDB_WarmUp::GetStored(int32_t session) const {
  return session == DB::WARM_UP ? m_poRanking : nullptr;
}

void CDB_WarmUp::ClearStored() {
  if (m_poRanking) m_poRanking->Clear();
}

void CDB_WarmUp::SimulateSession() { SimulateTimed(1200.f, false); }

void CDB_WarmUp::Serialize(uint16_t id) {
  SerializeSessionWeather();
  SerializeObj(m_poRanking, id);
}
