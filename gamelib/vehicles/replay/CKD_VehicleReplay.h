// CKD_VehicleReplay: a replay bound to the vehicle manager's vehicles. Its
// slots hold the vehicles' state records (1144 bytes in slots of 1152), its
// state block the manager's own state (SKD_VehicleManagerState, 772 bytes),
// and each track one local human rider's control record (6 bytes, kept by
// his physics component). The vehicle manager owns it, registers the
// vehicles at the race's first reset and steps it once per fixed step; the
// race starts recording at the countdown and playback on request.
//
// A replay file or ghost blob loaded into it must have exactly this
// layout: the manager's state size, one slot per vehicle of the slot size,
// at most two tracks of 6-byte records.
#pragma once

#include <cstdint>

#include "gamelib/vehicles/replay/CKD_Replay.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"

class CKD_Vehicle;

class CKD_VehicleReplay : public CKD_Replay {
 public:
  static constexpr int32_t kSlotSize = 1152;
  static constexpr int32_t kItemSize = 6;
  enum EKind : int32_t { KIND_RACE = 0, KIND_GHOST = 1, KIND_HIGHLIGHTS = 2 };

  CKD_VehicleReplay();
  ~CKD_VehicleReplay() override;

  // The vehicles (count and array) and the manager whose state the replay
  // keeps.
  void Bind(CKD_VehicleManager* manager, CKD_Vehicle* vehicles, int32_t count);
  // Registers vehicle `index`: one slot, and with a track its physics
  // component's control record as the track's live record. False when the
  // slot or track is refused.
  bool RegisterVehicle(int32_t index, bool withTrack);
  // The vehicle whose controls track `track` keeps (-1 none).
  int32_t GetTrackVehicle(int32_t track) const;

  // kind 1 records a ghost lap of `vehicle` into track `trackSlot`; any other
  // kind the whole race.
  void StartRecording(int32_t kind, int32_t trackSlot, int32_t vehicle);
  // kind 0 plays the race back, kind 2 its highlights; kind 1 races
  // `vehicle` (recording into track recordTrack) against the ghost in track
  // ghostSlot played on ghostVehicle.
  void StartPlayback(int32_t kind, int32_t recordTrack, int32_t ghostSlot, int32_t vehicle, int32_t ghostVehicle);
  // Ghost laps (two tracks and two slots): starts a lap of `vehicle`,
  // recorded into track 0 with its state into slot 0; with play the ghost
  // lap of track 1 rides on ghostVehicle from the state in slot 1 for its
  // length (mode 5), else the lap is only recorded (mode 4).
  void StartGhostLap(int32_t vehicle, int32_t ghostVehicle, bool play);
  // The lap just recorded becomes the ghost lap (track and slot 0 into
  // track and slot 1); false without two tracks and slots.
  bool KeepLapAsGhost();
  // Another recorder's ghost lap into this one's track and slot 1.
  bool CopyGhostFrom(const CKD_VehicleReplay& other);
  void TakeSnapshot();
  void RestoreSnapshot();
  // In a playback: the played control records of the tracks' vehicles go
  // into their bikes' inputs (a bike handed to its pilot keeps the pilot's).
  void ApplyPlayedControls();
  bool IsPlaying() const { return m_iMode == MODE_PLAY || m_iMode == MODE_HIGHLIGHTS; }
  bool IsRecording() const { return m_iMode == MODE_RECORD; }
  bool IsReplayed(int32_t vehicle) const {
    return vehicle >= 0 && vehicle < CKD_VehicleManager::kMaxVehicles && m_abReplayed[vehicle];
  }

 protected:
  bool AcceptsBackupLayout(int32_t stateSize, int32_t slotCount, int32_t slotSize) const override;
  bool AcceptsTrackLayout(int32_t trackCount, int32_t itemSize) const override;

 private:
  CKD_Vehicle* VehicleAt(int32_t index) const;
  void CaptureManager(uint8_t* out) const;
  void RestoreManager(const uint8_t* in);

  CKD_VehicleManager* m_pManager = nullptr;
  CKD_Vehicle* m_pVehicles = nullptr;
  int32_t m_iVehicleCount = 0;
  int32_t m_aiTrackVehicle[kMaxTracks] = {-1, -1};
  bool m_abReplayed[CKD_VehicleManager::kMaxVehicles] = {};
  uint8_t* m_pManagerState = nullptr;  // a saved manager state (772 bytes)
};
