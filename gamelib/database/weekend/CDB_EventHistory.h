// CDB_EventHistory: what happened at one championship event: both races'
// classifications (rider, finishing position, race time) and the
// superpole winner. The standings are scored from it and it travels in the
// championship save.
#pragma once

#include <cstdint>

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/files/saves/SaveObj.h"

class IDB_TimedSession;

class CDB_EventHistory : public CKD_SaveObj {
 public:
  struct SKD_RaceRankingItem : public CKD_SaveObj {
    uint8_t m_uPosition = 0;  // 0-based
    float m_fRaceTime = -1.f;  // -1: no time
    SDB_Key m_oPilot;
    // Championship saves (2): race time, position, rider key.
    void Serialize(uint16_t id) override;
  };

  // Race 1 and 2 from the race record's final rankings (10, 11); a race not
  // run yet is left as it is.
  void SetRaces(IDB_TimedSession* race);
  // The first rider of the superpole record's grid (8): the empty key
  // without a grid; unchanged when the first entry has no rider.
  void SetSuperpoleWinner(IDB_TimedSession* superpole);
  // The item of race 1 or 2 with the rider's key; null for none.
  const SKD_RaceRankingItem* FindRaceItem(int race, const SDB_Key& pilot) const;
  // Championship saves (2): the event key, the two races interleaved item
  // by item, then the superpole winner.
  void Serialize(uint16_t id) override;

  SDB_Key m_oEvent;
  SKD_RaceRankingItem m_aoRace1[DB::TOTAL_COMPETITORS];
  SKD_RaceRankingItem m_aoRace2[DB::TOTAL_COMPETITORS];
  SDB_Key m_oSuperpoleWinner;
};
