// CDB_TimeAttack: laps alone against the clock, or against a ghost: the
// staff's ghost of the track (once won) or the player's own saved ghost.
// It competes for the track's dry or wet lap records and its target time;
// the run's laps go to the records when the run is left. The player's own
// ghosts live in the training-ghost slots (48 wet, 80 other), one per
// track, whose image is the chosen realism presets and the ghost's replay
// information.
#pragma once

#include <cstdint>

#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"

class CKD_SaveMngGhosts;

class CDB_TimeAttack : public CDB_GenericRace {
 public:
  enum EGhostMode : int32_t { GHOST_NONE = 0, GHOST_STAFF = 1, GHOST_SAVED = 2 };
  static constexpr int32_t kRunLaps = 20;

  explicit CDB_TimeAttack(CDB_RaceMng* manager = nullptr);
  ~CDB_TimeAttack() override;

  // Ghost slots 48 and 80: the options' walk, then the ghost's replay
  // information.
  void Serialize(uint16_t id) override;

  int32_t GetRecordKind() const override { return IsWetWeather(m_eWeather) ? RECORD_WET : RECORD_DRY; }
  void Prepare() override;
  SKD_RaceParameters* BuildRaceParameters() override;
  void OnRestart() override;
  void Leave() override;
  int32_t GetHumanCount() const override { return 1; }

  // Staff: the track's staff ghost for the weather, unless locked. Saved:
  // the player's slot of the track, unless empty. Anything else (or a
  // fallback) releases the current ghost.
  void SetGhostMode(int32_t mode);
  int32_t GetGhostMode() const { return m_iGhostMode; }
  // Makes the track current and chooses the ghost again.
  void SetTrack(CDB_Track* track);
  // Selects the current track's slot of the weather (when the manager is
  // enabled); answers the manager (null without one).
  CKD_SaveMngGhosts* SelectGhostSlot();
  // Whether the player has a saved ghost of the current track for weather.
  bool HasSavedGhost(int32_t weather);

  // Reads the run's timed laps (at most kRunLaps) and its weather from the
  // race while it is there, once per run: the exit page takes them as it
  // opens, before the race is left; leaving takes them when the page did
  // not, and ends the run.
  void TakeSessionLaps();
  // The session's timed laps (ended by -1) into the current track's best
  // times for the session's weather. Once per session: a second call adds
  // nothing.
  void AddSessionLaps();
  // The smallest lap of the session left last; -1 for none.
  float GetSessionBest() const;
  int32_t GetSessionWeather() const { return m_iSessionWeather; }

  float m_fBestLap = -1.f;
  bool m_bBeatGhost = false;
  CDB_VehicleSettings m_oGhostSettings;

 private:
  int32_t CurrentTrackSlot() const;
  int32_t m_iGhostMode = GHOST_NONE;
  float m_afSessionLaps[kRunLaps];
  int32_t m_iSessionWeather = 0;
  bool m_bSessionLapsAdded = true;  // no session yet
  bool m_bSessionLapsTaken = false;  // this run's, from the race
};
