// The vehicle manager's ghost vehicles: each local rider's laps recorded
// by his own recorder, the best counted lap played on a ghost copy from the
// next lap on, a stored ghost from the ghost side, and a lap faster than
// the stored ghost stored in its place.
//
// A rider's recorder keeps two tracks and two slots: track and slot 0 take
// the lap being ridden (the controls and the bike's state at its start),
// track and slot 1 the ghost lap. A copy shows a ghost by taking the state
// of slot 1 and riding the controls of track 1, step for step as the rider
// rode them: the race is deterministic at its fixed step.
#include <cstdio>
#include <vector>

#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/telemetry/CVOS_ReplayInfo.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "libs/physics/PhysicsReport.h"

int CKD_VehicleManager::GetGhostCopy(int player, int i) const {
  const int n = m_iNumVehicles;
  if (!m_bGhostMode || player < 0 || player >= n || i < 0 || i >= n) return -1;
  return (player + 1) * n + i;
}

int CKD_VehicleManager::GetSelectedGhost(int player) const {
  return m_bGhostMode && player >= 0 && player < m_iNumVehicles ? m_aoGhosts[player].m_iSelected : -1;
}

int CKD_VehicleManager::GetGhostState(int player) const {
  return m_bGhostMode && player >= 0 && player < m_iNumVehicles ? m_aoGhosts[player].m_iState : 0;
}

float CKD_VehicleManager::GetGhostGap(float out[3]) const {
  for (int i = 0; i < 3; ++i) out[i] = m_afGhostTimes[i];
  return m_afGhostTimes[2];
}

void CKD_VehicleManager::OnGhostLapLine(int index, bool counts) {
  if (!m_bGhostMode || index < 0 || index >= m_iNumVehicles) return;
  m_aoGhosts[index].m_cLapEvent = static_cast<uint8_t>(0x01 | (counts ? 0x02 : 0x00));
}

void CKD_VehicleManager::MakeGhostCopy(int index) {
  CKD_Vehicle* v = GetVehicle(index);
  CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
  if (!p) return;
  // Human controls (the recorded ones), a ghost: no contacts, no
  // slipstream, no mobile objects, no laps of its own.
  p->m_wFlags = static_cast<uint16_t>((p->m_wFlags & ~kDriveAI) | kDriveHuman | kDriveGhost);
}

void CKD_VehicleManager::SetCopyShown(int index, bool shown) {
  if (index < 0 || index >= kMaxVehicles) return;
  m_abCopyShown[index] = shown;
  if (CKD_Vehicle* copy = index >= m_iNumVehicles ? GetVehicle(index) : nullptr) {
    copy->m_bShown = shown;
    copy->m_bActive = shown;
  }
}

void CKD_VehicleManager::ResetGhosts() {
  const int n = m_iNumVehicles;
  for (int k = 0; k < kMaxGhostPlayers; ++k) {
    SKD_GhostPlayer& g = m_aoGhosts[k];
    g.m_iState = GHOST_WAITING;
    g.m_iSelected = -1;
    g.m_bHasLap = false;
    g.m_cLapEvent = 0;
  }
  m_iBestPlayer = -1;
  m_bStoredGhost = false;
  for (float& t : m_afGhostTimes) t = 0.0f;
  for (int i = 0; i < kMaxVehicles; ++i) SetCopyShown(i, false);
  for (int k = 0; k < n; ++k)
    if (CKD_PhysicsComponent* p = m_pVehicles[k].Physics()) p->m_iPairedEntry = -1;
  // Every copy waits, hidden, where its rider starts.
  for (int k = 0; k < n; ++k) {
    ORV::GVector3 pos, dir;
    m_pVehicles[k].GetStartTransform(pos, dir);
    for (int i = 0; i < n; ++i) m_pVehicles[GetGhostCopy(k, i)].SetStartTransform(pos, dir);
  }
  for (CKD_VehicleReplay* r : m_apRecorders)
    if (r) r->SetMode(CKD_Replay::MODE_IDLE);
}

void CKD_VehicleManager::RegisterGhostRecorders() {
  // Rider k's recorder: his own bike (track and slot 0) and the copy of
  // his in the first block (track and slot 1, which SetLiveRecord points
  // at whichever copy shows the ghost).
  const int n = m_iNumVehicles;
  for (int i = 0; i < 2 * n; ++i) {
    CKD_VehicleReplay* r = m_apRecorders[i % n];
    if (r) r->RegisterVehicle(i, true);
  }
  for (int k = 0; k < n; ++k)
    if (m_apRecorders[k]) m_apRecorders[k]->SetState(SKD_VehicleManagerState::kSize, nullptr);
  m_bReplayRegistered = true;
}

void CKD_VehicleManager::LoadStoredGhost() {
  m_bStoredGhost = false;
  CKD_VehicleReplay* r = m_apRecorders[0];
  const CVOS_ReplayInfo* ghost = m_pGhostSide ? m_pGhostSide->GetCurrentGhost() : nullptr;
  if (m_iNumVehicles != 1 || !r || !ghost) return;
  // Only this track's ghost rides here.
  const CDB_Track* track = m_oSimulation.m_pTrack;
  if (track && track->m_oKey.m_iKey != ghost->m_iTrackKey) return;
  if (!r->LoadBlob(ghost->GetData(), static_cast<int32_t>(ghost->GetDataSize()), 1, nullptr)) {
    Physics::Report("stored ghost fits the race", "CKD_BaseVehicleManager::LoadStoredGhost",
                    "the stored ghost does not fit this race; it is not shown");
    return;
  }
  m_bStoredGhost = true;
  if (!(m_fLoadedGhostLap > 0.0f)) m_fLoadedGhostLap = ghost->GetLapTime();
  m_afGhostTimes[0] = ghost->GetPartialTime(0);
  m_afGhostTimes[1] = ghost->GetPartialTime(1);
  m_afGhostTimes[2] = ghost->GetLapTime();
}

void CKD_VehicleManager::ShowGhostCopies(int player) {
  const SKD_GhostPlayer& g = m_aoGhosts[player];
  for (int i = 0; i < m_iNumVehicles; ++i) {
    const int copy = GetGhostCopy(player, i);
    MakeGhostCopy(copy);
    SetCopyShown(copy, g.m_bShown && copy == g.m_iSelected);
  }
  // The rider is paired with the copy that shows him his ghost.
  if (CKD_PhysicsComponent* p = m_pVehicles[player].Physics()) p->m_iPairedEntry = g.m_iSelected;
}

void CKD_VehicleManager::StoreGhostLap(int player) {
  CKD_VehicleReplay* r = m_apRecorders[player];
  const SKD_VehicleEntry* e = m_pVehicles[player].GetEntry();
  if (!m_pGhostSide || !r || !e) return;
  const SKD_RaceTimeRecord& t = e->m_oTime;
  const CVOS_ReplayInfo* stored = m_pGhostSide->GetCurrentGhost();
  const CDB_Track* track = m_oSimulation.m_pTrack;
  const bool sameTrack = stored && (!track || track->m_oKey.m_iKey == stored->m_iTrackKey);
  if (sameTrack && !(t.m_fLastLap < stored->GetLapTime())) return;
  std::vector<uint8_t> blob(CVOS_ReplayInfo::kDataSize);
  if (r->GetBlobSize() != static_cast<int32_t>(blob.size()) ||
      !r->SaveBlob(blob.data(), static_cast<int32_t>(blob.size()), 0, nullptr, false)) {
    // A lap of more control changes than a ghost holds stays unsaved.
    if (!m_bGhostReported)
      Physics::Report("ghost lap fits", "CKD_BaseVehicleManager::GhostUpdate", "the lap is too long for a ghost");
    m_bGhostReported = true;
    return;
  }
  SKD_GhostLapInfo lap;
  lap.m_iTrackKey = track ? track->m_oKey.m_iKey : 0;
  lap.m_bWet = m_oSimulation.m_bWet;
  lap.m_fLapTime = t.m_fLastLap;
  lap.m_afPartials[0] = t.m_afSectorLapTimes[0];
  lap.m_afPartials[1] = t.m_afSectorLapTimes[1];
  lap.m_oAids = e->m_oAids;
  lap.m_aiExtra[0] = r->GetRecordedSteps();
  if (m_pGhostSide->StoreGhost(blob.data(), static_cast<uint32_t>(blob.size()), lap, *e)) m_fNewGhostLap = lap.m_fLapTime;
}

void CKD_VehicleManager::GhostLap(int k, bool counts) {
  const int n = m_iNumVehicles;
  SKD_GhostPlayer& g = m_aoGhosts[k];
  CKD_VehicleReplay* r = m_apRecorders[k];
  CKD_PhysicsComponent* p = m_pVehicles[k].Physics();
  const SKD_VehicleEntry* e = m_pVehicles[k].GetEntry();
  if (!r || !p || !e) return;
  bool first = false;
  if (g.m_iState == GHOST_WAITING) {
    // The first crossing of a rider on his own controls starts the laps.
    if (!(p->m_wFlags & kDriveHuman)) return;
    if (n == 1 && m_bStoredGhost) {
      g.m_iSelected = GetGhostCopy(0, 0);
      g.m_iState = GHOST_STORED;
      r->StartGhostLap(k, g.m_iSelected, true);
      ShowGhostCopies(k);
      return;
    }
    g.m_iState = GHOST_OWN_LAPS;
    first = true;
    counts = false;
  }
  // A lap the recorder could not hold whole is no ghost.
  if (r->IsTrackFull()) counts = false;
  const float lap = e->m_oTime.m_fLastLap;
  if (counts) StoreGhostLap(k);
  if (g.m_iState == GHOST_OWN_LAPS && !first && counts && (m_iBestPlayer < 0 || lap < m_afGhostTimes[2])) {
    if (r->KeepLapAsGhost()) {
      m_iBestPlayer = k;
      g.m_bHasLap = true;
      m_afGhostTimes[0] = e->m_oTime.m_afSectorLapTimes[0];
      m_afGhostTimes[1] = e->m_oTime.m_afSectorLapTimes[1];
      m_afGhostTimes[2] = lap;
    }
  }
  // The next lap: against the ghost there is, else only recorded.
  const int best = m_iBestPlayer;
  if (g.m_iState == GHOST_STORED) {
    r->StartGhostLap(k, g.m_iSelected, true);
  } else if (best >= 0 && m_aoGhosts[best].m_bHasLap && m_apRecorders[best]) {
    g.m_iSelected = GetGhostCopy(k, best);
    if (best != k) {
      // The other rider's lap, on the copy of him in this rider's block.
      r->CopyGhostFrom(*m_apRecorders[best]);
      g.m_bHasLap = false;
    }
    CKD_Vehicle* copy = GetVehicle(g.m_iSelected);
    r->SetLiveRecord(1, copy && copy->Physics() ? copy->Physics()->m_aControlRecord : nullptr);
    r->StartGhostLap(k, g.m_iSelected, true);
  } else {
    g.m_iSelected = -1;
    r->StartGhostLap(k, -1, false);
  }
  ShowGhostCopies(k);
}

void CKD_VehicleManager::GhostUpdate() {
  for (int k = 0; k < m_iNumVehicles && k < kMaxGhostPlayers; ++k) {
    SKD_GhostPlayer& g = m_aoGhosts[k];
    CKD_VehicleReplay* r = m_apRecorders[k];
    if (!r) continue;
    const uint8_t event = g.m_cLapEvent;
    g.m_cLapEvent = 0;
    if (event & 0x01) GhostLap(k, (event & 0x02) != 0);
    // Records this step's controls; plays the ghost's while its lap lasts.
    const bool ghostRides = r->StepReplay() && r->GetMode() == CKD_Replay::MODE_GHOST_RACE;
    CKD_Vehicle* copy = GetVehicle(g.m_iSelected);
    if (ghostRides && copy && copy->Physics()) {
      copy->Physics()->ApplyControlRecord();
    } else {
      for (int i = 0; i < m_iNumVehicles; ++i) SetCopyShown(GetGhostCopy(k, i), false);
    }
  }
}
