/*
 * Ties the global ghost side to a manager's life: Create installs it and the destructor withdraws
 * it.
 */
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
  // A different manager installed since then stays in place.
  if (KD_GetGhostSide() == this) KD_SetGhostSide(nullptr);
}

bool CKD_GhostManager::TakeLap(const SKD_VehicleEntry& entry, float lapTime) {
  // The negated comparison also refuses NaN, which a plain "<= 0" would let past; infinity needs
  // the second test.
  if (!(lapTime > 0.0f) || !std::isfinite(lapTime)) return false;
  SKD_GhostLapInfo lap;
  lap.m_fLapTime = lapTime;
  lap.m_oAids = entry.m_oAids;
  return SetGhost(0, lap, entry) != nullptr;
}
