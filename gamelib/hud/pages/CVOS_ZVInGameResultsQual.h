// CVOS_ZVInGameResultsQual ("Menu\race_result_qual."): the ranking of the
// weekend session that just ended (free practice, qualifying, warm-up)
// over the paused track: the riders in ranking order with their best time
// and gap to the first, "MINUS" for a rider without a time, and the
// player's place and two times. It shares the race results' rows.
#pragma once

#include "gamelib/hud/pages/CVOS_ZVInGameRaceResults.h"

class CDB_Pilot;
class CDB_Ranking;

class CVOS_ZVInGameResultsQual : public CVOS_ZVInGameRaceResults {
 public:
  explicit CVOS_ZVInGameResultsQual(CKD_ZFlashFile* movie) : CVOS_ZVInGameRaceResults(movie) {}

  // Rows from the first count entries of the ranking (and at most the
  // page's rows); the player is the entry of the rider given.
  void FillRanking(const CDB_Ranking* ranking, int32_t count, const CDB_Pilot* player);

 protected:
  void FillRows() override;
};
