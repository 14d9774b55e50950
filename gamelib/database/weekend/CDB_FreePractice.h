// CDB_FreePractice: the record of the two free practice sessions (2 and
// 5). Each keeps its classification by best lap; the second session has
// its own weather.
#pragma once

#include "gamelib/database/weekend/CDB_WeekEndSession.h"

class CDB_FreePractice : public CDB_WeekEndSession {
 public:
  explicit CDB_FreePractice(CDB_WeekEndMng* weekend);
  ~CDB_FreePractice() override;

  bool Holds(int32_t s) const override { return s == DB::FREE_PRACTICE_1 || s == DB::FREE_PRACTICE_2; }
  CDB_Ranking* GetStored(int32_t session) const override;
  int32_t GetWeather(int32_t session = 0) const override;
  void Serialize(uint16_t id) override;
  void SimulateSession() override;

  CDB_Ranking* m_poRanking2 = nullptr;
  CDB_Ranking* m_poRanking5 = nullptr;
  int32_t m_iWeather5 = 0;

 protected:
  ETimes TimesTaken() const override { return TIMES_POSITIVE; }
  void ClearStored() override;
};
