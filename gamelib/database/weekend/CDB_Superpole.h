// CDB_Superpole: the record of the three superpole sessions (6, 7, 8: the
// first 20, 16 and 8 of the field) and of the race grid they make: the
// qualifying order, reordered inside the top 20, 16 and 8 by each
// superpole in turn.
#pragma once

#include "gamelib/database/weekend/CDB_WeekEndSession.h"

class CDB_Superpole : public CDB_WeekEndSession {
 public:
  explicit CDB_Superpole(CDB_WeekEndMng* weekend);
  ~CDB_Superpole() override;

  bool Holds(int32_t s) const override { return s >= DB::SUPERPOLE_1 && s <= DB::SUPERPOLE_3; }
  CDB_Ranking* GetStored(int32_t session) const override;
  CDB_Ranking* GetRanking(int32_t session) override;
  CDB_Ranking* GetFinalRanking(int32_t session) override;
  void FillParticipants(int32_t session) override;
  void Serialize(uint16_t id) override;
  void SimulateSession() override;
  // The grid under construction from the combined qualifying and the
  // stored superpole classifications.
  void BuildGrid();
  // How many riders a superpole session takes: 20, 16, 8; 0 for others.
  static int32_t FieldOf(int32_t session);

  CDB_Ranking* m_apoRankings[3] = {};
  CDB_Ranking* m_poGrid = nullptr;
  CDB_Ranking* m_poGridLive = nullptr;

 protected:
  int32_t LiveCount() const override;
  float SessionLength() const override { return 720.f; }
  void AfterLiveUpdate() override;
  void DropExtra() override;
  void StoreExtra() override;
  void AfterEnd() override;
  void ClearStored() override;
};
