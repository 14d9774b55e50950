// CKD_PlayManager: the race manager of the standings. Every step it runs
// each vehicle's play component (lap line, sector lines), orders the field
// by the play components' race-distance keys (smaller: further ahead),
// detects overtakes and hands the race the order; it fixes finishing places
// and marks the field to finish at its next lap line once the winner is
// in. It also sets the sector check points on the guidance spline's samples
// from the track's guidance file (nodes flagged "CheckPoint").
#pragma once

#include <cstdint>

#include "gamelib/vehicles/CKD_GenericManager.h"

class CKD_Vehicle;
class CKD_VehicleManager;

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
  int GetSectorCount() const { return m_uBoundaries; }
  void StartCheckPoints();
  void InitStandings();
  // The per-vehicle update, then the standings (dt > 0).
  void Update(float dt, float time);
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
};
