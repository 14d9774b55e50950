// CDB_WarmUp: the record of the warm-up (session 9), a short timed session
// before the races; only the best laps count.
#pragma once

#include "gamelib/database/weekend/CDB_WeekEndSession.h"

class CDB_WarmUp : public CDB_WeekEndSession {
 public:
  explicit CDB_WarmUp(CDB_WeekEndMng* weekend);
  ~CDB_WarmUp() override;

  bool Holds(int32_t s) const override { return s == DB::WARM_UP; }
  CDB_Ranking* GetStored(int32_t session) const override;
  void Serialize(uint16_t id) override;
  void SimulateSession() override;

  CDB_Ranking* m_poRanking = nullptr;

 protected:
  ETimes TimesTaken() const override { return TIMES_BEST_ONLY; }
  float SessionLength() const override { return 1200.f; }
  void ClearStored() override;
};
