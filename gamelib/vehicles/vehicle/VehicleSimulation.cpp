// The vehicle manager's simulated sessions: computer riders' laps against
// the session clock, races completed with simulated laps, and finishes
// estimated from where the riders are. Only real vehicles take part; the
// caller's seed makes every draw, so the same seed gives the same laps.
#include <cmath>

#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/SDB_PilotAI.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "libs/physics/PhysicsMath.h"

namespace {

bool SimIsHuman(const SKD_VehicleEntry* e) { return e && (e->m_uFlags & SKD_VehicleEntry::HUMAN); }
bool SimIsRetired(const SKD_VehicleEntry* e) {
  return e && (e->m_oTime.m_uResultFlags & SKD_RaceTimeRecord::RETIRED);
}

}  // namespace

float CKD_VehicleManager::GetReferenceSpeed() const {
  float top = 0.0f;
  for (int i = 0; i < m_iNumEntries; ++i) {
    const SKD_VehicleEntry* e = m_pVehicles[i].GetEntry();
    if (e && e->m_oTime.m_fTopSpeed > top) top = e->m_oTime.m_fTopSpeed;
  }
  return 0.7f * top;
}

float KD_SimulatedLapBase(const SDB_PilotAI* profile, const CDB_Track* track, float p1, float p2, float r) {
  // The rider's quickest and slowest qualifying ratios for this track
  // spread a base time between the race's time range.
  float slow = 1.1f, quick = 0.9f;
  if (profile) {
    slow = profile->MaxQualTimeRatio;
    quick = profile->MinQualTimeRatio;
    if (track)
      if (const SDB_PilotAI::SPrefTrack* pref = profile->FindPrefTrack(track->m_oKey)) {
        slow = pref->m_fMaxQualTimeRatio;
        quick = pref->m_fMinQualTimeRatio;
      }
  }
  return p1 * quick + r * (p2 * slow - p1 * quick);
}

bool KD_IdealLapFactors(const CDB_Track* track, int difficulty, bool wet, float out[3]) {
  out[0] = out[1] = out[2] = 0.0f;
  if (track) {
    const int d = difficulty < 0 ? 0 : difficulty > 3 ? 3 : difficulty;
    for (int k = 0; k < 3; ++k) out[k] = track->GetIdealQualTime(d, wet, k);
  }
  return out[2] > 0.0f;
}

void CKD_VehicleManager::ComputeLapTimes(int index, int32_t* seed, float* lap, float* split1, float* split2) const {
  const CKD_Vehicle* v = (index >= 0 && index < m_iNumEntries) ? &m_pVehicles[index] : nullptr;
  const SDB_PilotAI* profile = v ? const_cast<CKD_Vehicle*>(v)->GetPilot()->GetProfile() : nullptr;
  int32_t local = 0;
  const float r = Ran0(seed ? *seed : local);
  const float base = KD_SimulatedLapBase(profile, m_oSimulation.m_pTrack, m_oSimulation.m_fMinTimeRange,
                                         m_oSimulation.m_fMaxTimeRange, r);
  // The track's ideal times give the splits and the lap.
  float f[3];
  if (!KD_IdealLapFactors(m_oSimulation.m_pTrack, m_oSimulation.m_iDifficulty, m_oSimulation.m_bWet, f)) {
    // A track without ideal times: the racing line at the reference speed.
    const float v0 = GetReferenceSpeed();
    const float length = m_pAIManager ? m_pAIManager->RacingSpline().GetLength() : 0.0f;
    f[2] = v0 > 0.0f ? length / v0 : 120.0f;
    f[0] = f[2] / 3.0f;
    f[1] = 2.0f * f[2] / 3.0f;
  }
  *split1 = f[0] * base;
  *split2 = f[1] * base;
  *lap = f[2] * base;
}

void CKD_VehicleManager::SimulateLap(int index, int32_t* seed) {
  SKD_VehicleEntry* e = (index >= 0 && index < m_iNumEntries) ? m_pVehicles[index].GetEntry() : nullptr;
  if (!e) return;
  float lap = 0.0f, i1 = 0.0f, i2 = 0.0f;
  ComputeLapTimes(index, seed, &lap, &i1, &i2);
  SKD_RaceTimeRecord& t = e->m_oTime;
  ++t.m_iLaps;
  if (lap < t.m_fBestLap) {
    t.m_fBestLap = lap;
    t.m_afBestLapSplits[0] = i1;
    t.m_afBestLapSplits[1] = i2;
  }
}

void CKD_VehicleManager::SimulateSessionTime(float dt, int32_t* seed) {
  if (!seed || !(dt > 0.0f) || !std::isfinite(dt)) return;
  m_fClock += dt;
  const float length = m_oSimulation.m_fSessionLength;
  for (int i = 0; i < m_iNumEntries; ++i) {
    CKD_Vehicle& v = m_pVehicles[i];
    const SKD_VehicleEntry* e = v.GetEntry();
    if (!e || SimIsHuman(e) || SimIsRetired(e)) continue;
    // One look per second of the skipped time, counted back from its end.
    for (float c = dt; c > 0.0f; c -= 1.0f) {
      if (m_fClock - c - 120.0f < v.m_fSimulationStamp) continue;
      const float r1 = Ran0(*seed);
      const float r2 = Ran0(*seed);
      float g = c < 1.0f ? r1 / c : r1;
      const float h = (r2 + 1.0f) / 240.0f;
      if (e->m_oTime.m_iLaps == 0 && length > 0.0f) g -= (m_fClock / length) * (m_fClock / length);
      if (g < h) {
        SimulateLap(i, seed);
        v.m_fSimulationStamp = m_fClock - c;
      }
    }
  }
}

void CKD_VehicleManager::SimulateToSessionEnd(int32_t* seed) {
  const float left = m_oSimulation.m_fSessionLength - m_fClock;
  if (left > 0.0f) SimulateSessionTime(left, seed);
}

void CKD_VehicleManager::SimulateRaceFinish(int32_t* seed) {
  if (!seed) return;
  const float v0 = GetReferenceSpeed();
  for (int i = 0; i < m_iNumEntries; ++i) {
    CKD_Vehicle& v = m_pVehicles[i];
    SKD_VehicleEntry* e = v.GetEntry();
    CKD_PhysicsComponent* p = v.Physics();
    if (!e || SimIsHuman(e) || SimIsRetired(e) || !p || (p->m_wFlags & kDriveFinished)) continue;
    SKD_RaceTimeRecord& t = e->m_oTime;
    const CKD_AIPilot* pilot = v.GetPilot();
    const float d = pilot->GetRemainingDistance();
    const float spline = pilot->GetRacingSpline() ? pilot->GetRacingSpline()->GetLength() : 0.0f;
    float best = t.m_fBestLap, total;
    const int laps = v.GetPlayComponent() ? v.GetPlayComponent()->m_sLap : 0;
    t.m_iLaps = laps;
    if (laps <= 0) {
      if (laps < 0) t.m_iLaps = 0;
      total = m_fClock - t.m_fCurrentLap;
    } else if (d < 0.5f * spline) {
      // Nearly round: the rest of this lap at the reference speed (none
      // while no speed is known).
      const float f = v0 > 0.0f ? d / v0 : 0.0f;
      t.m_iLaps = laps + 1;
      total = m_fClock + f;
      if (f + t.m_fCurrentLap < best) best = f + t.m_fCurrentLap;
    } else {
      total = m_fClock - t.m_fCurrentLap;
    }
    while (t.m_iLaps < m_iLaps) {
      float lap = 0.0f, i1 = 0.0f, i2 = 0.0f;
      ComputeLapTimes(i, seed, &lap, &i1, &i2);
      total += lap;
      if (lap < best) best = lap;
      ++t.m_iLaps;
    }
    t.m_uOutOfTime = 1;
    t.m_fRaceTime = total;
    t.m_fBestLap = best;
  }
}

int CKD_VehicleManager::EstimateFinishTimes(int* finished) {
  const float v0 = GetReferenceSpeed();
  float base = m_fClock;
  for (int i = 0; i < m_iNumEntries; ++i)
    if (SimIsHuman(m_pVehicles[i].GetEntry())) base = m_pVehicles[i].GetEntry()->m_oTime.m_fRaceTime;
  int count = 0;
  for (int i = 0; i < m_iNumEntries; ++i) {
    CKD_Vehicle& v = m_pVehicles[i];
    SKD_VehicleEntry* e = v.GetEntry();
    CKD_PhysicsComponent* p = v.Physics();
    // A rider still being launched (his run-in or his way out of the box)
    // has no place on the lap to finish from.
    const CKD_AIPilot* pilot = v.GetPilot();
    if (!e || !p || !pilot || SimIsRetired(e) || (p->m_wFlags & kDriveFinished) || pilot->IsLaunching()) continue;
    SKD_RaceTimeRecord& t = e->m_oTime;
    float d = pilot->GetRemainingDistance();
    if (!(d > 0.0f)) d = 0.0f;
    const float f = v0 > 0.0f ? d / v0 : 0.0f;
    t.m_fRaceTime = base + f;
    t.m_fCurrentLap += f;
    if (t.m_iLaps < 2) t.m_fBestLap = t.m_fCurrentLap;
    ++t.m_iLaps;
    t.m_uResultClosed = 1;
    if (finished) finished[count] = i;
    ++count;
  }
  return count;
}
