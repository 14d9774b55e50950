// CVOS_ReplayInfo: one recorded ghost lap as the training-ghost slots keep
// it: the recording the race wrote (a fixed-size ghost block), the track,
// rider, team and bike it was ridden with, its lap and two partial times,
// the riding aids and the bike settings of the lap.
//
// Member walk (slot types 48 and 80 only): data size (32-bit, 24352 when
// saving; any other size fails a load), the data bytes, the track key, the
// wet flag (8-bit), rider, team and bike keys, the lap time, the two
// partial times, the format number (5; any other fails a load), the 40-byte
// aid block, then the bike settings' own walk with the same slot type.
#pragma once

#include <cstdint>
#include <vector>

#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/files/saves/SaveObj.h"

class CDB_Pilot;
class CDB_Team;
class CDB_Track;
class CDB_Vehicle;

// What the race hands over with a ghost lap besides its entry.
struct SKD_GhostLapInfo {
  int32_t m_iTrackKey = 0;  // the track's record key
  bool m_bWet = false;
  float m_fLapTime = -1.0f;
  float m_afPartials[2] = {-1.0f, -1.0f};
  SKD_AidBlock m_oAids{};  // the riding aids the lap was ridden with
  int32_t m_aiExtra[3] = {};
};

class CVOS_ReplayInfo : public CKD_SaveObj {
 public:
  static constexpr uint32_t kDataSize = 24352;
  static constexpr int32_t kFormat = 5;

  CVOS_ReplayInfo();
  ~CVOS_ReplayInfo() override;

  // Frees the old recording, makes room for size bytes (zeros) and takes
  // the lap's keys, times, aids and the entry's bike settings.
  void SetReplay(uint32_t size, const SKD_GhostLapInfo& lap, const SKD_VehicleEntry& entry);
  // Empty: no recording, no lap.
  void Clear();
  void Serialize(uint16_t id) override;

  // A lap with its whole recording: what a race can ride against.
  bool HasLap() const { return m_fLapTime > 0.0f && m_oData.size() == kDataSize; }
  uint8_t* GetData() { return m_oData.empty() ? nullptr : m_oData.data(); }
  const uint8_t* GetData() const { return m_oData.empty() ? nullptr : m_oData.data(); }
  uint32_t GetDataSize() const { return static_cast<uint32_t>(m_oData.size()); }
  float GetLapTime() const { return m_fLapTime; }
  // Partial time 0 or 1; -1 for any other index.
  float GetPartialTime(int32_t index) const { return index == 0 || index == 1 ? m_afPartials[index] : -1.0f; }
  // The track and rider of the stored keys in the database's lists; null
  // when the database or the record is missing.
  CDB_Track* GetTrack() const;
  CDB_Pilot* GetPilot() const;
  // The ghost's vehicle entry: rider, team and bike found by key, the
  // stored aids and settings, human and ghost flags.
  void FillEntry(SKD_VehicleEntry* entry);

  int32_t m_iTrackKey = 0;
  bool m_bWet = false;
  int32_t m_iPilotKey = 0;
  int32_t m_iTeamKey = 0;
  int32_t m_iVehicleKey = 0;
  float m_fLapTime = -1.0f;
  float m_afPartials[2] = {-1.0f, -1.0f};
  int32_t m_iFormat = kFormat;
  SKD_AidBlock m_oAids{};
  CDB_VehicleSettings m_oSettings;
  int32_t m_aiExtra[3] = {};

 private:
  // The records of a lap set in this run, while the database they belong
  // to lives (null otherwise: a loaded lap, or one that outlived its
  // database, finds them by key).
  CDB_Pilot* Pilot() const;
  CDB_Team* Team() const;
  CDB_Vehicle* Vehicle() const;

  std::vector<uint8_t> m_oData;
  CDB_Pilot* m_poPilot = nullptr;
  CDB_Team* m_poTeam = nullptr;
  CDB_Vehicle* m_poVehicle = nullptr;
  uint32_t m_uRecordsOf = 0;  // the database teardown count they were taken at
};
