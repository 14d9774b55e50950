/*
 * Connects the replay's slots and tracks to the race's vehicles and their manager. Bind comes
 * first, then RegisterVehicle for each vehicle, and after that the Start methods save or load the
 * states and set the mode. For a whole race slot i belongs to vehicle i, so vehicles must be
 * registered in index order; for ghosts the slots go with the tracks instead. The manager's state
 * is kept in the state block, with a second copy in m_pManagerState for the ghost's start.
 */
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"

#include <cstring>

#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "orv/Memory.h"

// SaveState gets a bare slot pointer without a size, so the fit is settled here.
static_assert(CKD_Vehicle::kStateSize <= CKD_VehicleReplay::kSlotSize, "a state record fits its slot");

CKD_VehicleReplay::CKD_VehicleReplay() {
  m_pManagerState =
      static_cast<uint8_t*>(ORV::GMemAlignedAlloc(SKD_VehicleManagerState::kSize, 32, __FILE__, __LINE__, __func__));
  if (m_pManagerState) std::memset(m_pManagerState, 0, SKD_VehicleManagerState::kSize);
}

CKD_VehicleReplay::~CKD_VehicleReplay() {
  if (m_pManagerState) ORV::GMemAlignedFree(m_pManagerState, __FILE__, __LINE__, __func__);
  m_pManagerState = nullptr;
}

// The manager and vehicles are borrowed and must outlive their use here. Null vehicles give a
// count of 0, which makes VehicleAt return null and the vehicle loops do nothing.
void CKD_VehicleReplay::Bind(CKD_VehicleManager* manager, CKD_Vehicle* vehicles, int32_t count) {
  m_pManager = manager;
  m_pVehicles = vehicles;
  m_iVehicleCount = (count < 0 || !vehicles) ? 0 : count > CKD_VehicleManager::kMaxVehicles ? CKD_VehicleManager::kMaxVehicles : count;
}

CKD_Vehicle* CKD_VehicleReplay::VehicleAt(int32_t index) const {
  return (index >= 0 && index < m_iVehicleCount) ? &m_pVehicles[index] : nullptr;
}

bool CKD_VehicleReplay::RegisterVehicle(int32_t index, bool withTrack) {
  CKD_Vehicle* v = VehicleAt(index);
  if (!v || !v->Physics()) return false;
  if (withTrack) {
    // The track reads and writes the physics component's control record in place, so that
    // component must stay where it is. AddTrack wipes existing recordings, so register everyone
    // before recording.
    if (m_iTrackCount >= kMaxTracks || !AddTrack(kItemSize, v->Physics()->m_aControlRecord)) return false;
    m_aiTrackVehicle[m_iTrackCount - 1] = index;
  }
  return AddSlot(kSlotSize, nullptr);
}

int32_t CKD_VehicleReplay::GetTrackVehicle(int32_t track) const {
  return (track >= 0 && track < m_iTrackCount) ? m_aiTrackVehicle[track] : -1;
}

// The slot count is compared with the bound vehicles, so Bind must come before a file is loaded.
bool CKD_VehicleReplay::AcceptsBackupLayout(int32_t stateSize, int32_t slotCount, int32_t slotSize) const {
  return stateSize == SKD_VehicleManagerState::kSize && slotCount == m_iVehicleCount && slotSize == kSlotSize;
}

bool CKD_VehicleReplay::AcceptsTrackLayout(int32_t trackCount, int32_t itemSize) const {
  return trackCount >= 0 && trackCount <= kMaxTracks && (trackCount == 0 || itemSize == kItemSize);
}

// Writes kSize bytes without checking the room, which is why callers compare m_iStateSize before
// passing the state block.
void CKD_VehicleReplay::CaptureManager(uint8_t* out) const {
  if (!m_pManager || !out) return;
  SKD_VehicleManagerState state;
  const IKD_VehicleRace* race = m_pManager->GetRace();
  m_pManager->SaveRaceState(state, race ? race->GetRaceClock() : 0.0f);
  std::memcpy(out, state.m_aBytes, sizeof state.m_aBytes);
}

void CKD_VehicleReplay::RestoreManager(const uint8_t* in) {
  if (!m_pManager || !in) return;
  SKD_VehicleManagerState state;
  std::memcpy(state.m_aBytes, in, sizeof state.m_aBytes);
  m_pManager->LoadRaceState(state, false, nullptr);
}

void CKD_VehicleReplay::StartRecording(int32_t kind, int32_t trackSlot, int32_t vehicle) {
  if (m_pManager) m_pManager->ResetClock(kind != KIND_GHOST);
  if (m_iGhostSource == 2) {
    // A stored ghost is loaded: keep the manager's state for its playback.
    CaptureManager(m_pManagerState);
    return;
  }
  // MODE_IDLE erases the previous recording, since the record modes do not clear anything
  // themselves. It would erase a loaded ghost too, hence the return above.
  SetMode(MODE_IDLE);
  SetMode(kind == KIND_GHOST ? MODE_RECORD_GHOST : MODE_RECORD);
  if (kind == KIND_GHOST) {
    // After MODE_IDLE the lap id is -1 and no steps are recorded, so the lap start becomes 0.
    SetLapStart(trackSlot);
    if (CKD_Vehicle* v = VehicleAt(vehicle)) {
      m_abReplayed[vehicle] = false;
      if (uint8_t* slot = GetSlot(trackSlot)) v->SaveState(slot);
      CaptureManager(m_pManagerState);
      if (v->GetPilot()) v->GetPilot()->ResetTracking();
    }
    m_iGhostSource = 1;
  } else {
    for (int32_t i = 0; i < m_iVehicleCount; ++i) {
      m_abReplayed[i] = false;
      if (uint8_t* slot = GetSlot(i)) m_pVehicles[i].SaveState(slot);
    }
    m_iGhostSource = 0;
  }
  if (m_iStateSize == SKD_VehicleManagerState::kSize) CaptureManager(m_pState);
}

void CKD_VehicleReplay::StartPlayback(int32_t kind, int32_t recordTrack, int32_t ghostSlot, int32_t vehicle,
                                      int32_t ghostVehicle) {
  if (kind == KIND_GHOST) {
    if (recordTrack < 0 || recordTrack >= m_iTrackCount || ghostSlot < 0 || ghostSlot >= m_iTrackCount ||
        recordTrack == ghostSlot || m_iTrackCount < 2)
      return;
    // Must come before SetMode, which zeroes the recorded steps that SetLapStart keeps as the
    // ghost's length.
    const bool newLap = SetLapStart(recordTrack);
    SetMode(MODE_GHOST_RACE);
    // Track 0 always records and track 1 always plays; only the buffers behind them change. With
    // recordTrack 1 and ghostSlot 0, the new lap goes into buffer 1 while the lap in buffer 0 is
    // played.
    PointTrackAt(m_aTracks[0], m_aTracks[recordTrack]);
    PointTrackAt(m_aTracks[1], m_aTracks[ghostSlot]);
    // Old repeat counts left here would make RecordTrack continue the old runs.
    ClearTrackBuffer(m_aTracks[recordTrack]);
    if (CKD_Vehicle* v = VehicleAt(vehicle))
      if (uint8_t* slot = GetSlot(recordTrack)) v->SaveState(slot);
    CKD_Vehicle* ghost = VehicleAt(ghostVehicle);
    if (ghost) {
      if (const uint8_t* slot = GetSlot(ghostSlot)) ghost->LoadState(slot);
      m_abReplayed[ghostVehicle] = true;
    }
    uint8_t current[SKD_VehicleManagerState::kSize];
    // Taken before the restore overwrites the manager; it becomes the state block below, as the
    // starting state of the lap now beginning.
    CaptureManager(current);
    // On a new lap the state block still holds the start of the lap that is now the ghost, and it
    // is copied to m_pManagerState. Starting the same lap again uses that copy, since the block
    // has been overwritten by then.
    if (newLap && m_iStateSize == SKD_VehicleManagerState::kSize) {
      RestoreManager(m_pState);
      if (m_pManagerState) std::memcpy(m_pManagerState, m_pState, SKD_VehicleManagerState::kSize);
    } else {
      RestoreManager(m_pManagerState);
    }
    if (ghost && ghost->GetPilot()) ghost->GetPilot()->ResetTracking();
    if (m_iStateSize == SKD_VehicleManagerState::kSize) std::memcpy(m_pState, current, sizeof current);
    if (m_pManager) m_pManager->ResetClock(false);
    return;
  }
  // MODE_REWIND keeps the recording, which MODE_IDLE would erase.
  SetMode(MODE_REWIND);
  SetMode(kind == KIND_HIGHLIGHTS ? MODE_HIGHLIGHTS : MODE_PLAY);
  for (int32_t i = 0; i < m_iVehicleCount; ++i) {
    if (const uint8_t* slot = GetSlot(i)) m_pVehicles[i].LoadState(slot);
    m_abReplayed[i] = true;
  }
  if (m_iStateSize == SKD_VehicleManagerState::kSize) RestoreManager(m_pState);
}

void CKD_VehicleReplay::StartGhostLap(int32_t vehicle, int32_t ghostVehicle, bool play) {
  if (m_iTrackCount < 2 || m_iSlotCount < 2) return;
  // The mode is set directly because SetMode(MODE_IDLE) would clear the ghost in track 1. Only
  // track 0 is cleared below.
  m_iMode = play ? MODE_GHOST_RACE : MODE_RECORD_GHOST;
  m_iRecordedSteps = m_iPlayPosition = 0;
  // This is where StepReplay looks for the end of the ghost.
  m_iLapStartStep = m_iGhostSteps;
  m_bFullReported = false;
  for (int32_t i = 0; i < m_iTrackCount; ++i) {
    SKD_Track& t = m_aTracks[i];
    PointTrackAt(t, t);
    t.m_iItemCount = 0;
    t.m_uRepeat = 0;
  }
  ClearTrackBuffer(m_aTracks[0]);
  if (CKD_Vehicle* v = VehicleAt(vehicle)) {
    m_abReplayed[vehicle] = false;
    if (uint8_t* slot = GetSlot(0)) v->SaveState(slot);
  }
  CKD_Vehicle* ghost = play ? VehicleAt(ghostVehicle) : nullptr;
  if (!ghost) return;
  // The pilot's tracking is part of the state: it goes on from there as
  // the rider's did (its riding aids follow it).
  if (const uint8_t* slot = GetSlot(1)) ghost->LoadState(slot);
  m_abReplayed[ghostVehicle] = true;
}

bool CKD_VehicleReplay::KeepLapAsGhost() {
  if (m_iTrackCount < 2 || m_iSlotCount < 2 || !m_aTracks[0].m_pBuffer || !m_aTracks[1].m_pBuffer) return false;
  // The whole buffer is copied, zeros included, so nothing of a longer old ghost remains. Call
  // this before StartGhostLap clears track 0; the new length takes effect there as well.
  std::memcpy(m_aTracks[1].m_pBuffer, m_aTracks[0].m_pBuffer,
              static_cast<size_t>(m_iItemSize) * kMaxItems + kMaxItems);
  std::memcpy(GetSlot(1), GetSlot(0), static_cast<size_t>(m_iSlotSize));
  m_iGhostSteps = m_iRecordedSteps;
  return true;
}

// Takes only the ghost: track 1, slot 1 and the length. The recording in track 0 is untouched.
// Both sizes must match because the copies use this replay's own.
bool CKD_VehicleReplay::CopyGhostFrom(const CKD_VehicleReplay& other) {
  if (&other == this) return true;
  if (m_iTrackCount < 2 || m_iSlotCount < 2 || other.m_iTrackCount < 2 || other.m_iSlotCount < 2 ||
      other.m_iItemSize != m_iItemSize || other.m_iSlotSize != m_iSlotSize || !m_aTracks[1].m_pBuffer ||
      !other.m_aTracks[1].m_pBuffer)
    return false;
  std::memcpy(m_aTracks[1].m_pBuffer, other.m_aTracks[1].m_pBuffer,
              static_cast<size_t>(m_iItemSize) * kMaxItems + kMaxItems);
  std::memcpy(GetSlot(1), other.GetSlot(1), static_cast<size_t>(m_iSlotSize));
  m_iGhostSteps = other.m_iGhostSteps;
  return true;
}

void CKD_VehicleReplay::TakeSnapshot() {
  for (int32_t i = 0; i < m_iVehicleCount; ++i)
    if (uint8_t* slot = GetSnapshotSlot(i)) m_pVehicles[i].SaveState(slot);
  // The cursors must belong to the same step as the vehicle states, or later playback would feed
  // controls from another moment.
  SavePosition();
  if (m_iStateSize == SKD_VehicleManagerState::kSize) CaptureManager(GetSnapshotState());
}

void CKD_VehicleReplay::RestoreSnapshot() {
  for (int32_t i = 0; i < m_iVehicleCount; ++i) {
    // Snapshot slots are allocated on first use, so TakeSnapshot must have run before, or a
    // vehicle would load a slot it never saved to.
    if (const uint8_t* slot = GetSnapshotSlot(i)) m_pVehicles[i].LoadState(slot);
    m_abReplayed[i] = true;
  }
  RestorePosition();
  if (m_iStateSize == SKD_VehicleManagerState::kSize) RestoreManager(GetSnapshotState());
}

void CKD_VehicleReplay::ApplyPlayedControls() {
  // Belongs after StepReplay in a step, once the tracks have written their control records.
  // Vehicles without the kDriveHuman flag are passed over.
  if (!IsPlaying()) return;
  for (int32_t t = 0; t < m_iTrackCount; ++t) {
    CKD_Vehicle* v = VehicleAt(m_aiTrackVehicle[t]);
    CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
    if (p && (p->m_wFlags & CKD_VehicleManager::kDriveHuman)) p->ApplyControlRecord();
  }
}
