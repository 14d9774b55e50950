// CVOS_ZVInGameResultsSPole ("Menu\race_result_spole."): the ranking of a
// superpole session as qualifying shows it, over the riders the session
// runs (20, 16, then 8), with each rider marked through or out: the first
// 16 of the first session go on, the first 8 of the second, all 8 of the
// third. Each row's "MOV_out<n>" mark shows a rider who is out.
#pragma once

#include "gamelib/hud/pages/CVOS_ZVInGameResultsQual.h"
#include "libs/plyxplayer/ZCallbackInterface.h"

class CVOS_ZVInGameResultsSPole : public CVOS_ZVInGameResultsQual {
 public:
  explicit CVOS_ZVInGameResultsSPole(CKD_ZFlashFile* movie);

  bool RegisterObj(CKD_ZPlacedObj* object) override;

  // The riders a superpole session (6 to 8) ranks, 0 for another session.
  static int32_t SessionRiders(int32_t session);
  // The places from the first that go on from a superpole session.
  static int32_t SessionCut(int32_t session);
  // Rows from the session's ranking; places from the cut on are marked out.
  void FillSession(const CDB_Ranking* ranking, int32_t session, const CDB_Pilot* player);

  CKD_ZMovieInterface& OutMark(int row) { return m_aoOut[row]; }

 protected:
  void FillRows() override;

 private:
  CKD_ZMovieInterface m_aoOut[kRows];
};
