// CKD_PlayManager: the race manager of the standings. Every step it runs
// each vehicle's play component (lap line, sector lines), orders the field
// by the play components' race-distance keys (smaller: further ahead),
// detects overtakes and hands the race the order; it fixes finishing places
// and marks the field to finish at its next lap line once the winner is
// in. It also sets the sector check points on the guidance spline's samples
// from the track's guidance file (nodes flagged "CheckPoint").
#pragma once

#include <cstdint>

#include "gamelib/vehicles/vehicle/CKD_GenericManager.h"

class CDB_Challenge;
class CKD_SampledSpline;
class CKD_Vehicle;
class CKD_VehicleManager;

// What the race measures of the human rider's challenge: how it ended
// (0 while it runs), the checks passed with the speed at each, and the
// tricks of the current zone and of the whole run.
struct SKD_ChallengeRun {
  enum { kChecks = 15 };
  // End codes (the failure reasons the result page shows).
  enum EResult : int32_t {
    kRunning = 0,
    kCollided = 1,
    kTooFast = 2,
    kFell = 3,
    kMissedTrick = 4,
    kPassed = 5,
    kTimeOut = 6,
    kOffLine = 7,
    kEnded = 8,  // taken out of the race or into the box
    kTooSlow = 11,
    kBehind = 12,  // behind the minimum place for too long
    kCompleted = 13,
  };
  int32_t m_iResult = kRunning;
  int32_t m_iPassed = 0;
  int32_t m_iCheck = 0;  // the check met last
  float m_afSpeeds[kChecks] = {};
  // Seconds of wheelie, stoppie and skid and the burnouts since the
  // current zone began; and the same summed over the zones measured.
  float m_afZone[3] = {};
  int32_t m_iZoneCount = 0;
  float m_afTotal[3] = {};
  int32_t m_iTotalCount = 0;
  float m_fResultTimer = 0.0f;
  bool m_bTold = false;  // event 101 sent

  static bool IsPass(int32_t result) { return result == kPassed || result == kCompleted; }
};

class CKD_PlayManager : public CKD_GenericManager {
 public:
  enum { kMaxVehicles = 27, kMaxBoundaries = 32, kStateSize = kMaxVehicles * 12 + 4 };

  struct SStanding {
    int32_t m_iVehicle = 0;
    int32_t m_iPosition = 0;
    float m_fKey = 0.0f;
  };

  explicit CKD_PlayManager(CKD_VehicleManager* vehicles);

  // Reads the guidance file's check points onto the racing spline and
  // starts every play component's sectors; false (no check points, no
  // sector events) when the file has no guidance curve or no "CheckPoint"
  // data.
  bool SetupCheckPoints(const char* guidanceFile);
  // The challenge the race runs (null: none), kept by the caller; speeds
  // are measured in mph with imperial units, else in km/h. Set before the
  // check points: its checks choose how the lines are laid.
  void SetChallenge(const CDB_Challenge* challenge, bool imperial);
  // Check modes: 0 guidance lines, 1 speed points, 2 speed zones, 3 trick
  // zones, 4 timed points.
  int GetCheckMode() const { return m_iCheckMode; }
  // The line ids on the racing spline for a challenge's checks (zones:
  // start and end of each; points: the start of each), with the distances
  // of the lines; the number of lines.
  static int LayChallengeLines(CKD_SampledSpline& spline, const CDB_Challenge* challenge, int mode,
                               float lines[kMaxBoundaries]);
  static int ChooseCheckMode(const CDB_Challenge* challenge);
  static bool LaysChallengeLines(const CDB_Challenge* challenge);
  // The challenge's vehicle (the human rider; -1 none) and its run.
  int GetChallengeVehicle() const { return m_iChallengeVehicle; }
  const SKD_ChallengeRun& GetChallengeRun() const { return m_oRun; }
  // The speed check ahead of the challenge's rider in a run of speed
  // points or zones: its speed (mph with imperial units, else km/h) and the
  // metres along the lap to its start (0 inside its zone); false when the
  // run has none ahead.
  bool GetNextSpeedCheck(float* speed, float* metres) const;
  bool IsImperial() const { return m_bImperial; }
  // The time limit ran out while the challenge was running.
  void CloseChallengeOnTimeout();
  int GetSectorCount() const { return m_uBoundaries; }
  // Line i's distance from the guidance spline's first sample (0 outside).
  float GetSectorLine(int i) const { return (i >= 0 && i < m_uBoundaries) ? m_afBoundaries[i] : 0.0f; }
  void StartCheckPoints();
  void InitStandings();
  // The per-vehicle update, then the standings (dt > 0).
  void Update(float dt, float time);
  // The shortcut check runs in this race (see ShortcutCheck).
  bool ChecksShortcuts() const;
  // What a shortcut of vehicle i costs, by race kind.
  void OnShortcut(int i);
  void UpdateStandings(float dt);
  // A vehicle takes the flag in a place; the others finish at their next
  // lap line.
  void OnVehicleFinished(int place, int vehicle);
  bool IsMarkedToFinish(int vehicle) const {
    return vehicle >= 0 && vehicle < kMaxVehicles && m_abFinishAtLine[vehicle];
  }
  void SetReferenceLapTime(float time) { m_fBestLap = time; }
  // out[vehicle] = its position, for every standing.
  void GetRaceOrder(int32_t* out) const;
  int GetVehicleAhead(int vehicle, bool wrap) const;
  int GetVehicleBehind(int vehicle, bool wrap) const;
  const SStanding& GetStanding(int i) const { return m_aoStandings[i < 0 || i >= kMaxVehicles ? 0 : i]; }
  int GetStandingCount() const { return m_iCount; }
  int GetSingleHuman() const { return m_iSingleHuman; }

  // 27 standings (vehicle, position, key) then the best lap, little-endian.
  void SaveState(uint8_t block[kStateSize]) const;
  void LoadState(const uint8_t block[kStateSize], bool skip);

 private:
  CKD_Vehicle* Vehicle(int i) const;
  void SectorCheck(int i);
  // The challenge's part of a line crossed (line l, its id and the id
  // before), the per-step end rules and the zone measurements.
  void StartChallenge();
  void ChallengeLine(int i, int l, uint8_t id);
  void ChallengeStep(int i, float dt);
  void EndChallenge(int32_t result, float timer);
  void RestartZone(CKD_Vehicle* v);
  // The shortcut check of one vehicle (challenges with checks, practice
  // sessions and time attacks) and what a shortcut costs by race kind.
  void ShortcutCheck(int i);
  // With challenge checks: riders near a recent fall, and rivals paired.
  void PairRivals(float time);

  CKD_VehicleManager* m_pVehicles;
  SStanding m_aoStandings[kMaxVehicles];
  int32_t m_aiPrevPosition[kMaxVehicles] = {};
  int32_t m_aiPrevSample[kMaxVehicles] = {};
  bool m_abFinishAtLine[kMaxVehicles] = {};
  int m_iCount = 0;
  int32_t m_iSingleHuman = -1;
  float m_fBestLap = 3600.0f;
  float m_fSessionBest = -1.0f;
  float m_afBoundaries[kMaxBoundaries] = {};
  uint8_t m_uBoundaries = 0;
  uint8_t m_uFirstId = 255;
  const CDB_Challenge* m_pChallenge = nullptr;
  bool m_bImperial = false;
  int m_iCheckMode = 0;
  int m_iChallengeVehicle = -1;
  SKD_ChallengeRun m_oRun;
  // The vehicle's trick totals when the zone began, and its burnout flag.
  float m_afZoneBase[3] = {};
  int m_iZone = -1;  // the speed zone the rider is in
  bool m_bBurnOut = false;
  float m_fBehindTime = 0.0f;  // seconds behind the challenge's minimum place
  bool m_bMinPositionHeld = false;
};
