// SKD_RaceParameters: everything a race needs to set itself up, as a race
// kind builds it just before the race starts: track, vehicles, laps, time
// limit, the kind of race, difficulty, weather, rules and the switches of
// the display and the cheats. The race takes the record over and frees it
// at its teardown (DeleteRaceParameters); the record owns its vehicle
// entries, never the database records they point to. Nothing stores or
// sends it: fields keep their order, not a byte layout.
#pragma once

#include <cstdint>

#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"

class CDB_GameConfig;
class CDB_Track;

struct SKD_RaceParameters {
  // Race-kind bits of m_uFlags.
  enum EFlags : uint32_t {
    TIME_ATTACK = 0x1,
    RACE = 0x2,
    CHALLENGE = 0x4,
    TIMED_SESSION = 0x8,
    ONLINE = 0x10,
    INSTANT = 0x20,
  };
  enum ECheat { CHEAT_BIG_HEAD = 0, CHEAT_GRIP, CHEAT_DRIFT, CHEAT_SPEED, CHEAT_BRAKE, CHEAT_COUNT };

  SKD_RaceParameters() = default;
  ~SKD_RaceParameters();
  SKD_RaceParameters(const SKD_RaceParameters&) = delete;
  SKD_RaceParameters& operator=(const SKD_RaceParameters&) = delete;

  // A new entry in slot i (replacing one there); null when i is out of
  // range or memory is short.
  SKD_VehicleEntry* NewEntry(int i);

  CDB_GameConfig* m_poGameConfig = nullptr;
  CDB_Track* m_poTrack = nullptr;
  int32_t m_iRiderCount = 0;  // vehicles on the grid, at most 27
  SKD_VehicleEntry* m_apoEntries[DB::TOTAL_COMPETITORS] = {};
  int32_t m_iLaps = 0;  // 0 or less: no lap limit
  bool m_bGhost = false;
  float m_fTimeLimit = -1.f;  // seconds; -1 none
  float m_fSecondTime = -1.f;
  float m_fRecordTime = 0.f;  // the lap to beat
  int32_t m_iStartMode = 0;
  uint32_t m_uFlags = 0;
  bool m_bTimeFromFirstCrossing = false;
  bool m_bTwoLocalRiders = false;
  bool m_bTimedRun = false;
  int32_t m_iOpponentsLevel = 2;
  // How the computer riders run a weekend session.
  float m_fMinTimeRange = 1.f;
  float m_fMaxTimeRange = 1.f;
  float m_fProbSpawn = 0.f;
  int32_t m_iFastLaps = 1;
  float m_fSlowLapMult = 1.f;
  int32_t m_iWeather = 0;  // never Random here
  bool m_bWet = false;
  bool m_bRacingLine = false;
  bool m_bRules = false;
  bool m_bImperialUnits = false;
  bool m_bTelemetry = false;
  bool m_abCheats[CHEAT_COUNT] = {};
  const void* m_pExtraData = nullptr;  // the challenge's overprint data
};

// Destroys a record from a race kind with its entries; nothing for null.
void DeleteRaceParameters(SKD_RaceParameters*& parameters);

// Where the race factory finds the record of the race about to start. The
// record handed over is owned there: a record still waiting is deleted when
// a new one arrives, and TakeCurrentRaceParameters hands it on.
void SetCurrentRaceParameters(SKD_RaceParameters* parameters);
SKD_RaceParameters* GetCurrentRaceParameters();
SKD_RaceParameters* TakeCurrentRaceParameters();
