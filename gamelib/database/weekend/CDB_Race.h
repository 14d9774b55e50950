// CDB_Race: the record of the weekend's two races (10 and 11), run from
// the grid over the weekend's race laps and classified by result. The
// second race has its own weather.
#pragma once

#include "gamelib/database/weekend/CDB_WeekEndSession.h"

class CDB_Race : public CDB_WeekEndSession {
 public:
  explicit CDB_Race(CDB_WeekEndMng* weekend);
  ~CDB_Race() override;

  bool Holds(int32_t s) const override { return s == DB::RACE_1 || s == DB::RACE_2; }
  CDB_Ranking* GetStored(int32_t session) const override;
  CDB_Ranking* GetRanking() override;
  CDB_Ranking* GetFinalRanking(int32_t session) override;
  int32_t GetWeather(int32_t session = 0) const override;
  void Serialize(uint16_t id) override;
  void SimulateSession() override;

  CDB_Ranking* m_poRanking10 = nullptr;
  CDB_Ranking* m_poRanking11 = nullptr;
  int32_t m_iWeather11 = 0;
  uint8_t m_uGridPosition = 0;  // the player's, 1-based

 protected:
  bool IsRace() const override { return true; }
  void OnPlayerGridSlot(int32_t slot) override { m_uGridPosition = static_cast<uint8_t>(slot + 1); }
  void ClearStored() override;
};
