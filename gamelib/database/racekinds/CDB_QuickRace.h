// CDB_QuickRace: a race against the computer riders on the current track.
// The starting grid comes from each rider's qualifying pace on the track
// (four draws between its best and worst ratio of the track's ideal time)
// and puts the player at the chosen start position. At the end the
// remaining riders' finishes are simulated or estimated, the result
// ranking is filled from the race, and the player's best lap is offered to
// the track records when the race is left.
#pragma once

#include <cstdint>

#include "gamelib/database/racekinds/CDB_GenericRace.h"

class CDB_QuickRace : public CDB_GenericRace {
 public:
  explicit CDB_QuickRace(CDB_RaceMng* manager = nullptr);
  ~CDB_QuickRace() override;

  CDB_Ranking* GetRanking() override { return m_poRanking; }
  // The result of the race being run or, once it is left, of the race just
  // left (kept for the page shown while the menus load again, until the
  // next race is built or the kind is reset); null before any race.
  CDB_Ranking* GetLastResult() const { return m_poRanking ? m_poRanking : m_poLeftRanking; }
  // Base, then "LapsPercentage" and "StartPosition" (1-based).
  void ReadXML(CKD_AbsXmlElement* element) override;
  SKD_RaceParameters* BuildRaceParameters() override;
  void OnRestart() override;
  void OnRaceEnd(bool aborted) override;
  void OnRetire() override;
  void Leave() override;
  void Reset() override;
  int32_t GetHumanCount() const override { return 1; }

  // The laps of the current track at the laps percentage.
  int32_t ComputeLaps() const;
  // Fills the grid (opponents + 1 slots, at most 27). False without a
  // current track or with an empty rider list.
  bool BuildGrid();
  // The first grid slot whose rider has the rider's key; -1 when none.
  int32_t FindGridSlot(const CDB_Pilot* rider) const;
  uint32_t GetGridSize() const { return m_uGridSize; }
  CDB_Pilot* GetGridPilot(uint32_t slot) const { return slot < m_uGridSize ? m_ppoGrid[slot] : nullptr; }

  uint8_t m_uLapsPercentage = 100;
  uint8_t m_uStartPosition = 0;
  int32_t m_iSeed = 0;
  float m_fBestLap = -1.f;

 protected:
  // The result ranking from the race; the player's race time counts as
  // none when retired.
  void TakeResults(bool playerRetired);
  void FreeGrid();

  CDB_Pilot** m_ppoGrid = nullptr;
  uint32_t m_uGridSize = 0;
  CDB_Ranking* m_poRanking = nullptr;
  CDB_Ranking* m_poLeftRanking = nullptr;
};

// CDB_InstantRace: a quick race started straight away (race flags 0x22).
class CDB_InstantRace : public CDB_QuickRace {
 public:
  explicit CDB_InstantRace(CDB_RaceMng* manager = nullptr);
  SKD_RaceParameters* BuildRaceParameters() override;
};
