#include "gamelib/race/CKD_GhostManager.h"

#include <cmath>

#include "orv/Memory.h"

CKD_GhostManager* CKD_GhostManager::Create() {
  auto* manager = ORV::GMemNew<CKD_GhostManager>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (manager) KD_SetGhostSide(manager);
  return manager;
}

void CKD_GhostManager::Destroy(CKD_GhostManager* manager) {
  if (!manager) return;
  ORV::GMemDelete(ORV::gmem, manager);
}

CKD_GhostManager::CKD_GhostManager() = default;

CKD_GhostManager::~CKD_GhostManager() {
  if (KD_GetGhostSide() == this) KD_SetGhostSide(nullptr);
}

bool CKD_GhostManager::HasGhost() const { return m_bHasLap || m_poStaff; }

float CKD_GhostManager::GetGhostLapTime() const { return m_bHasLap ? m_fLapTime : -1.0f; }

bool CKD_GhostManager::BuildGhostEntry(SKD_VehicleEntry* entry) {
  if (!entry || !m_bHasLap) return false;
  *entry = m_oEntry;
  entry->m_uFlags = SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::GHOST;
  entry->m_oTime = SKD_RaceTimeRecord{};
  return true;
}

void CKD_GhostManager::LoadStaffGhost(const CDB_Ghost* ghost) {
  ReleaseGhost();
  m_poStaff = ghost;
}

void CKD_GhostManager::ReleaseGhost() {
  m_poStaff = nullptr;
  m_bHasLap = false;
  m_fLapTime = -1.0f;
  m_oEntry = SKD_VehicleEntry{};
}

bool CKD_GhostManager::TakeLap(const SKD_VehicleEntry& entry, float lapTime) {
  if (!(lapTime > 0.0f) || !std::isfinite(lapTime)) return false;
  m_poStaff = nullptr;
  m_oEntry = entry;
  m_fLapTime = lapTime;
  m_bHasLap = true;
  return true;
}
