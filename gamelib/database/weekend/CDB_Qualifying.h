// CDB_Qualifying: the record of the two qualifying sessions (3 and 4) and
// of the combined qualifying classification, where every rider stands by
// the better of his two times with the laps of both sessions.
#pragma once

#include "gamelib/database/weekend/CDB_WeekEndSession.h"

class CDB_Qualifying : public CDB_WeekEndSession {
 public:
  explicit CDB_Qualifying(CDB_WeekEndMng* weekend);
  ~CDB_Qualifying() override;

  bool Holds(int32_t s) const override { return s == DB::QUALIFYING_1 || s == DB::QUALIFYING_2; }
  CDB_Ranking* GetStored(int32_t session) const override;
  CDB_Ranking* GetFinalRanking(int32_t session) override;
  int32_t GetWeather(int32_t session = 0) const override;
  void Serialize(uint16_t id) override;
  void SimulateSession() override;
  // The live combined classification from session 3's and the live
  // session-4 classification.
  void RebuildCombined();

  CDB_Ranking* m_poRanking3 = nullptr;
  CDB_Ranking* m_poRanking4 = nullptr;
  CDB_Ranking* m_poCombined = nullptr;
  CDB_Ranking* m_poLiveCombined = nullptr;
  int32_t m_iWeather4 = 0;

 protected:
  void AfterLiveUpdate() override;
  void PrepareExtra() override;
  void DropExtra() override;
  void StoreExtra() override;
  void ClearStored() override;
};
