// IKD_VehicleRace: what the vehicle manager and its vehicles ask of the
// race that owns them, beyond the physics' questions: the race state tests
// that suspend the riders' controls, the start mode and the rolling-start
// request. The race session implements it; tests use a fake.
#pragma once

#include <cstdint>

#include "gamelib/vehicles/physics/IKD_PhysicsRace.h"

class CDB_Track;
struct SKD_RaceParameters;

class IKD_VehicleRace : public IKD_PhysicsRace {
 public:
  // States 1 to 4 and 9: before or after racing.
  virtual bool IsBeforeOrAfterRacing() const = 0;
  // States 5 and 6: the start countdown.
  virtual bool IsCountdownState() const = 0;
  // The race parameters' start mode (2: a short run-in of the human riders).
  virtual int GetStartMode() const { return 0; }
  // The race state (0-8; 7 racing) and the race-kind flags of the
  // parameters (1 time attack, 2 race, 4 challenge, 8 practice-type, 0x10
  // online).
  virtual int32_t GetRaceState() const { return 7; }
  virtual uint32_t GetRaceKind() const { return 0x2; }
  // The race's laps (0 or less: none) and difficulty (0-3).
  virtual int32_t GetRaceLaps() const { return 0; }
  virtual int32_t GetDifficulty() const { return 1; }
  // The track's database record (AI braking factors, speed zones), or null.
  virtual const CDB_Track* GetTrackRecord() const { return nullptr; }
  // The race's running time (seconds), which race snapshots keep.
  virtual float GetRaceClock() const { return 0.0f; }
  // Tells the race's listeners (the highlights' notification 217).
  virtual void NotifyRace(int32_t /*code*/, int32_t /*argument*/) {}
  // Whether the race is in one of its running states.
  virtual bool IsRunningState() const { return !IsBeforeOrAfterRacing() && !IsCountdownState(); }
  // The race's parameters (the practice sessions' box and lap values), or
  // null.
  virtual const SKD_RaceParameters* GetRaceParameters() const { return nullptr; }
  // The rolling start the race's challenge asks for: its length in seconds
  // (0: none).
  virtual float GetRollingStartTime() const { return 0.0f; }
  // Sector markers: whether the race asks for them, its sector lines (at
  // most max, each as the guidance spline stores its samples' distances:
  // metres to the spline's end) and the drawing of the markers (metres
  // from the spline's first sample, ascending).
  virtual bool WantsSectorMarkers() const { return false; }
  virtual int GetSectorLines(float* /*out*/, int /*max*/) const { return 0; }
  virtual void ShowSectorMarkers(const float* /*distances*/, int /*count*/) {}
  // The race's mark on a vehicle's current lap: it does not count (a
  // shortcut in a session); the race clears it at the next lap line.
  virtual void MarkLapInvalid(int /*vehicle*/) {}
  virtual bool IsLapMarkedInvalid(int /*vehicle*/) const { return false; }
};
