// IKD_PhysicsRace: what the bike physics reads of the race: per-vehicle
// time records, the cheat flags of its parameters and the step counts per
// kind of bike that its simulation frequency sets. The race session
// implements it; tests use a fake.
#pragma once

#include <cstdint>

struct SKD_RaceStepCounts {
  int32_t m_iAIIterations = 1;
  int32_t m_iAISubsteps = 2;
  int32_t m_iHumanIterations = 1;
  int32_t m_iHumanSubsteps = 2;
};

struct SKD_RaceCheats {
  uint8_t m_bSuperSkid = 0;
  uint8_t m_bSuperSpeed = 0;
  uint8_t m_bSuperBrake = 0;
};

// The crash-timing record the play manager hands to every component.
struct SKD_CrashSettings {
  float m_fCrashDuration = 3.0f;  // seconds in the crash state
};

class IKD_PhysicsRace {
 public:
  virtual ~IKD_PhysicsRace() = default;
  // Times of a vehicle's record (seconds): current lap, last lap, race.
  virtual float GetCurrentLapTime(int vehicle) const = 0;
  virtual float GetLastLapTime(int vehicle) const = 0;
  virtual float GetRaceTime(int vehicle) const = 0;
  virtual SKD_RaceCheats GetCheats() const = 0;
  virtual SKD_RaceStepCounts GetStepCounts() const = 0;
};
