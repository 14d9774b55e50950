/*
 * Holds the ghost of the time attack, either a player's lap that it owns or a staff ghost that
 * belongs to the database. Setting one drops the other, so HasGhost can accept either, while the
 * lap time and the vehicle entry come from the player's lap alone. StoreGhost checks a recorded
 * block before SetGhost touches the current lap. Serialize loads into a second object and copies
 * it over once the image has proved whole.
 */
#include "gamelib/database/telemetry/CVOS_GhostManager.h"

#include <cmath>
#include <cstring>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBArray.h"

CVOS_GhostManager::CVOS_GhostManager() = default;

CVOS_GhostManager::~CVOS_GhostManager() {
  DB::Delete(m_poCurrent);
  DB::Delete(m_poLoading);
}

bool CVOS_GhostManager::HasGhost() const {
  return (m_poCurrent && m_poCurrent->GetLapTime() > 0.0f) || GetStaffGhost();
}

// The pointer is handed out only while the teardown count still matches the one noted at loading;
// after a teardown it would point at a destroyed record.
const CDB_Ghost* CVOS_GhostManager::GetStaffGhost() const {
  return m_uStaffOf == CDB_QRBDatabase::GetTeardowns() ? m_poStaff : nullptr;
}

float CVOS_GhostManager::GetGhostLapTime() const {
  return m_poCurrent && m_poCurrent->GetLapTime() > 0.0f ? m_poCurrent->GetLapTime() : -1.0f;
}

bool CVOS_GhostManager::BuildGhostEntry(SKD_VehicleEntry* entry) {
  if (!entry || !m_poCurrent || !(m_poCurrent->GetLapTime() > 0.0f)) return false;
  m_poCurrent->FillEntry(entry);
  return true;
}

void CVOS_GhostManager::LoadStaffGhost(const CDB_Ghost* ghost) {
  // Must come first, because it also clears m_poStaff.
  ReleaseGhost();
  m_poStaff = ghost;
  m_uStaffOf = CDB_QRBDatabase::GetTeardowns();
}

void CVOS_GhostManager::ReleaseGhost() {
  m_poStaff = nullptr;
  DB::Delete(m_poCurrent);
}

const CVOS_ReplayInfo* CVOS_GhostManager::GetCurrentGhost() const {
  return m_poCurrent && m_poCurrent->HasLap() ? m_poCurrent : nullptr;
}

CVOS_ReplayInfo* CVOS_GhostManager::SetGhost(uint32_t size, const SKD_GhostLapInfo& lap, const SKD_VehicleEntry& entry) {
  if (!m_poCurrent) m_poCurrent = DB::New<CVOS_ReplayInfo>();
  if (!m_poCurrent) return nullptr;
  m_poStaff = nullptr;
  m_poCurrent->SetReplay(size, lap, entry);
  return m_poCurrent;
}

bool CVOS_GhostManager::StoreGhost(const uint8_t* data, uint32_t size, const SKD_GhostLapInfo& lap,
                                   const SKD_VehicleEntry& entry) {
  // The negated comparison refuses NaN as well as zero and negative times, and isfinite refuses
  // infinity. A refused block leaves the current ghost as it was.
  if (!data || size != CVOS_ReplayInfo::kDataSize || !(lap.m_fLapTime > 0.0f) || !std::isfinite(lap.m_fLapTime))
    return false;
  CVOS_ReplayInfo* ghost = SetGhost(size, lap, entry);
  if (!ghost || !ghost->GetData()) return false;
  // SetGhost has just sized the buffer to the same size, so the copy fits exactly.
  std::memcpy(ghost->GetData(), data, size);
  return true;
}

void CVOS_GhostManager::Serialize(uint16_t id) {
  if (id != 48 && id != 80) return;
  if (!HasBuffer()) {
    // Measuring: every image holds one replay information.
    CVOS_ReplayInfo empty;
    SerializeObj(&empty, id);
    return;
  }
  if (!IsLoading()) {
    if (m_poCurrent) {
      SerializeObj(m_poCurrent, id);
    } else {
      CVOS_ReplayInfo empty;
      SerializeObj(&empty, id);
    }
    return;
  }
  // Kept for later loads once made, and emptied before and after use, so that no second recording
  // is held between them.
  if (!m_poLoading) m_poLoading = DB::New<CVOS_ReplayInfo>();
  if (!m_poLoading) {
    FailPass();
    return;
  }
  m_poLoading->Clear();
  SerializeObj(m_poLoading, id);
  if (!HasBuffer()) return;  // a damaged image: the current ghost stays
  // A whole image with no lap is a valid empty slot, so the current ghost goes, unlike after a
  // damaged one.
  if (!(m_poLoading->GetLapTime() > 0.0f)) {
    DB::Delete(m_poCurrent);
    return;
  }
  // Copied into the current ghost, which stays where it is: a race's ghost
  // entry points at its settings.
  if (!m_poCurrent) m_poCurrent = DB::New<CVOS_ReplayInfo>();
  if (!m_poCurrent) {
    FailPass();
    return;
  }
  m_poStaff = nullptr;
  *m_poCurrent = *m_poLoading;
  m_poLoading->Clear();
}
