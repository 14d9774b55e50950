// CDB_AttractMode: the demonstration race that runs unattended: 27
// computer riders on a track not yet shown (every track but those disabled
// in attract mode takes its turn) in a random real weather. While its
// parameters are in use the process-wide attract flag is set.
#pragma once

#include <cstdint>

#include "gamelib/database/racekinds/CDB_GenericRace.h"

class CDB_AttractMode : public CDB_GenericRace {
 public:
  explicit CDB_AttractMode(CDB_RaceMng* manager = nullptr);
  ~CDB_AttractMode() override;

  // Picks the next track and a weather; with every track disabled no track
  // is chosen and the build refuses.
  void Prepare() override;
  SKD_RaceParameters* BuildRaceParameters() override;
  void Leave() override;
  int32_t GetHumanCount() const override { return 0; }

  static bool IsAttractRunning() { return s_bRunning; }
  // The shared draw state (seeded from the clock at first use).
  static void SetSeed(int32_t seed);
  const uint8_t* GetUsedTracks(uint32_t* count) const {
    if (count) *count = m_uTrackCount;
    return m_puUsedTracks;
  }

 private:
  uint8_t* m_puUsedTracks = nullptr;
  uint32_t m_uTrackCount = 0;
  static bool s_bRunning;
};
