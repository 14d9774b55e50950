// IKD_RaceSide: what the race kinds ask of the running race at its end.
// The race (and its vehicle manager) implements it and installs itself
// with KD_SetRaceSide while it runs; tests install fakes. The database
// never owns it.
#pragma once

#include <cstdint>

#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"

class CDB_Pilot;

// One racer as the race sees it at the end: its rider, its entry flags
// (SKD_VehicleEntry::EFlags) and its timing (position 0 = first).
struct SKD_RacerState {
  const CDB_Pilot* m_poPilot = nullptr;
  uint8_t m_uFlags = 0;
  SKD_RaceTimeRecord m_oTime{};

  bool IsHuman() const { return (m_uFlags & 0x1) != 0; }
  bool IsOutOfRace() const { return (m_oTime.m_uResultFlags & (SKD_RaceTimeRecord::RETIRED |
                                                               SKD_RaceTimeRecord::DISQUALIFIED)) != 0; }
};

// The player's run as the challenges measure it.
struct SKD_PlayerRaceRecord {
  static constexpr int kCheckpoints = 15;
  int32_t m_iFinishState = 0;  // 0 or 5: finished
  int32_t m_iPosition = 0;     // 0 = first
  bool m_bCountsAsLast = false;
  float m_fRaceTime = 0.f;
  int32_t m_iCheckpointsPassed = 0;
  float m_afCheckpointSpeeds[kCheckpoints] = {};
  float m_fBrakingTime = 0.f;
  float m_fWheelie = 0.f;
  float m_fStoppie = 0.f;
  float m_fSkid = 0.f;
  int32_t m_iEvents = 0;
  int32_t m_iRiderCount = 0;
  float m_fSecondPlaceTime = 0.f;  // race time of the rider in position 1
};

// The first human rider's state as the crash handling leaves it: flag bit 0
// marks a crash strong enough to hurt the rider (set with the damage).
struct SKD_HumanRiderState {
  uint32_t m_uFlags = 0;
  float m_fRiderDamage = 0.f;
  float m_afBikeDamage[3] = {};
  float m_fBestLap = -1.f;

  float MaxBikeDamage() const {
    float m = m_afBikeDamage[0];
    for (float d : m_afBikeDamage)
      if (d > m) m = d;
    return m;
  }
};

// A racer's statistics at the end of a race, as the achievements measure
// them: a first value compared between racers for the gap, the lap time,
// falls and cuts, burnouts without wheel spin, wheelie and skid measures
// and three damage values.
struct SKD_RaceStatistics {
  float m_fGapValue = 0.f;
  float m_fLapTime = -1.f;
  uint8_t m_uFalls = 0;
  uint8_t m_uCuts = 0;
  uint16_t m_uZeroBurnouts = 0;
  float m_fWheelie = 0.f;
  float m_fSkid = 0.f;
  float m_afDamage[3] = {};
};

class IKD_RaceSide {
 public:
  virtual ~IKD_RaceSide() = default;
  // Racers in entry order of the race parameters.
  virtual int32_t GetRacerCount() const = 0;
  // False (out untouched) for an index not below the count.
  virtual bool GetRacer(int32_t index, SKD_RacerState* out) const = 0;
  // Completes the race of every vehicle still running with simulated laps
  // drawn from seed (advanced in place).
  virtual void SimulateRaceFinish(int32_t* seed) = 0;
  // Estimates the finish times of the vehicles still running.
  virtual void EstimateFinishTimes() = 0;
  // The lap times of the first human rider's run, in order; answers how
  // many it wrote (at most max).
  virtual int32_t GetHumanLaps(float* times, int32_t max) const = 0;
  // The player's run; false when the race has no human rider.
  virtual bool GetPlayerRaceRecord(SKD_PlayerRaceRecord* out) const = 0;

  // What the weekend sessions ask besides. Racer i's classification slot
  // is its timing record's position. A race without a human vehicle
  // answers false.
  virtual bool GetHumanRiderState(SKD_HumanRiderState* /*out*/) const { return false; }
  // The three bike damage values of the first human vehicle go back to 0.
  virtual void ResetHumanBikeDamage() {}
  // Runs the computer riders of a timed session to its time limit, drawing
  // from seed (advanced in place).
  virtual void SimulateToSessionEnd(int32_t* /*seed*/) {}
  // The session clock, seconds; it stamps the race advices.
  virtual float GetRaceClock() const { return 0.f; }
  // Time spent off the track (the technical meeting): while the race
  // simulates, every racer runs for that time and the advice timers with
  // it; the session clock moves on unless the race holds it; then the race
  // checks for the end of its session.
  virtual void AdvanceSessionTime(float /*seconds*/) {}
  // Racer i's statistics (false when there is no such racer); the first
  // human racer's bike tyre values t, u, w.
  virtual bool GetRaceStatistics(int32_t /*racer*/, SKD_RaceStatistics* /*out*/) const { return false; }
  virtual bool GetHumanTyreValues(float* /*tuw*/) const { return false; }
};

void KD_SetRaceSide(IKD_RaceSide* race);
IKD_RaceSide* KD_GetRaceSide();

class CDB_Ghost;
class CKD_SaveObj;
class CVOS_ReplayInfo;
struct SKD_GhostLapInfo;
struct SKD_VehicleEntry;

// The ghost manager of the replay system: it holds the current ghost of the
// time attack (a staff ghost it loaded, or the player's own ghost whose
// replay information a training-ghost slot carries).
class IKD_GhostSide {
 public:
  virtual ~IKD_GhostSide() = default;
  virtual bool HasGhost() const = 0;
  virtual float GetGhostLapTime() const = 0;
  // Fills the ghost's vehicle entry from its replay information.
  virtual bool BuildGhostEntry(SKD_VehicleEntry* entry) = 0;
  virtual void LoadStaffGhost(const CDB_Ghost* ghost) = 0;
  virtual void ReleaseGhost() = 0;
  // The replay information walked in the training-ghost slots; null when
  // there is none.
  virtual CKD_SaveObj* GetReplayInfo() = 0;
  // The stored ghost a race can ride against (its recording whole); null
  // when there is none.
  virtual const CVOS_ReplayInfo* GetCurrentGhost() const { return nullptr; }
  // A new best lap becomes the stored ghost: its recording (size bytes),
  // times and set-up with the rider's entry. False, with the stored ghost
  // kept, when it is refused.
  virtual bool StoreGhost(const uint8_t* /*data*/, uint32_t /*size*/, const SKD_GhostLapInfo& /*lap*/,
                          const SKD_VehicleEntry& /*entry*/) {
    return false;
  }
};

void KD_SetGhostSide(IKD_GhostSide* ghosts);
IKD_GhostSide* KD_GetGhostSide();
