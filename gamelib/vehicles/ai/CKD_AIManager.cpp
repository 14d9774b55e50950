/*
 * Drives the computer riders of a vehicle array that the manager is handed and does not allocate.
 * Set-up runs from the splines to the start line and then Init, because PlaceVehicles passes both
 * on to the pilots. In a substep PreUpdate fills the distance table from the last tracking and
 * then tracks the bikes anew. Update lists the humans, runs the pilots on one shared seed and, for
 * some race kinds, sets the rubber band that they use from the next substep on.
 */
#include "gamelib/vehicles/ai/CKD_AIManager.h"

#include <cstring>

#include "gamelib/database/racekinds/DBRandom.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/files/EnFile.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "libs/physics/PhysicsMath.h"
#include "orv/Timer.h"

using Physics::Vehicle;

CKD_AIManager::CKD_AIManager() : m_iSeed(DB::RaceSeed()) {}

bool CKD_AIManager::LoadSplines(const char* packagePath) {
  if (!packagePath || !*packagePath) return false;
  const int n = CKD_SampledSpline::LoadPackage(packagePath, m_aSplines, kSplines, &m_oLinks);
  // The start sample points into the spline data, so it is dropped before the result is known;
  // SetStartLine has to run again after a load, failed or not.
  m_pStartSample = nullptr;
  if (n <= 0) return false;
  m_aSplines[kRacingSpline].AllocAIInfo(m_iNumEntries);
  if (m_aSplines[kPitSpline].GetNumSamples() > 0) m_aSplines[kPitSpline].AllocAIInfo(m_iNumEntries);
  return true;
}

// The stored name is cleared first, so a null or overlong path leaves it empty. The limit keeps
// room for the suffix: 516 characters, 3 more and the terminator just fill the 520 bytes.
void CKD_AIManager::SetSplineFileName(const char* path, bool alternative) {
  m_szSplineFile[0] = '\0';
  if (!path || std::strlen(path) >= kPathSize - 3) return;
  if (alternative) {
    // "_ch" before the extension, in the same folder.
    char alt[kPathSize];
    const char* dot = std::strrchr(path, '.');
    const char* slash = std::strrchr(path, '\\');
    const char* fwd = std::strrchr(path, '/');
    if (fwd > slash) slash = fwd;
    // A dot counts as the start of the extension only behind the last separator: "a.b/track"
    // becomes "a.b/track_ch", while "a/track.x" becomes "a/track_ch.x".
    const size_t stem = (dot && dot > slash) ? static_cast<size_t>(dot - path) : std::strlen(path);
    std::memcpy(alt, path, stem);
    std::memcpy(alt + stem, "_ch", 3);
    std::strcpy(alt + stem + 3, path + stem);
    CEnFile probe;
    if (probe.Open(alt, "rb")) {
      probe.Close();
      std::strcpy(m_szSplineFile, alt);
      return;
    }
  }
  std::strcpy(m_szSplineFile, path);
}

void CKD_AIManager::SetStartLine(const ORV::GVector3& a, const ORV::GVector3& b, bool useOrigin) {
  const ORV::GVector3 at = useOrigin ? ORV::GVector3(0.0f, 0.0f, 0.0f) : (a + b) * 0.5f;
  m_pStartSample = m_aSplines[kRacingSpline].FindNearestSample(at);
  for (int i = 0; i < m_iVehicleArrayCount; ++i)
    if (CKD_AIPilot* pilot = m_pVehicleArray[i].GetPilot()) pilot->SetReferenceSample(m_pStartSample);
}

void CKD_AIManager::LoadParameters(const char* path) {
  SKD_AIParams loaded;
  if (path && loaded.Load(path)) m_oParams = loaded;
}

void CKD_AIManager::SetCollisionManager(CKD_CollisionManager* manager, const CKD_AdjMap* map) {
  m_pCollisions = manager;
  m_pTrackMap = map;
  for (int i = 0; i < m_iVehicleArrayCount; ++i) {
    if (CKD_AIPilot* pilot = m_pVehicleArray[i].GetPilot()) {
      pilot->SetCollisionManager(manager);
      pilot->SetTrackMap(map);
    }
  }
}

void CKD_AIManager::Init(const char* paramsPath) {
  // Resetting first keeps values of an earlier race from surviving a file that does not load.
  m_oParams = SKD_AIParams();
  LoadParameters(paramsPath);
  for (int i = 0; i < m_iVehicleArrayCount; ++i) {
    CKD_Vehicle& v = m_pVehicleArray[i];
    CKD_AIPilot* pilot = v.GetPilot();
    if (!pilot) continue;
    pilot->SetVehicle(&v, i);
    pilot->SetParameters(&m_oParams);
    pilot->SetDistanceRow(m_aafDistance[i], m_iNumVehicles);
    const SKD_VehicleEntry* e = v.GetEntry();
    const bool wet = false;
    pilot->SetProfile(e && e->m_poPilot ? &e->m_poPilot->GetAI(wet) : nullptr);
  }
  PlaceVehicles();
  for (int i = 0; i < m_iVehicleArrayCount; ++i)
    if (CKD_AIPilot* pilot = m_pVehicleArray[i].GetPilot()) pilot->SetEntries(m_pVehicleArray, m_iVehicleArrayCount);
}

void CKD_AIManager::PlaceVehicles() {
  CKD_SampledSpline& racing = m_aSplines[kRacingSpline];
  for (int i = m_iVehicleArrayCount - 1; i >= 0; --i) {
    CKD_Vehicle& v = m_pVehicleArray[i];
    CKD_AIPilot* pilot = v.GetPilot();
    CKD_PhysicsComponent* p = v.Physics();
    if (!pilot || !p) continue;
    // The reference has to be set before Init, which snaps the pilot to its bike and measures the
    // remaining distance from that sample.
    pilot->SetReferenceSample(m_pStartSample);
    pilot->Init(&racing, &m_aSplines[kPitSpline], &m_oLinks, p->m_Body.m_vPosition, m_iNumVehicles);
  }
}

// The seed steps once per slot, with or without physics, so a vehicle's seed depends on its index
// alone. The last step moves the manager's own seed off the last vehicle's value.
void CKD_AIManager::SeedVehicles() {
  for (int i = 0; i < m_iVehicleArrayCount; ++i) {
    Ran0(m_iSeed);
    if (CKD_PhysicsComponent* p = m_pVehicleArray[i].Physics()) p->m_State.m_iRandomSeed = m_iSeed;
  }
  Ran0(m_iSeed);
}

void CKD_AIManager::PreUpdate(float dt) {
  const int n = m_iVehicleArrayCount;
  for (int i = 0; i < n; ++i) {
    CKD_PhysicsComponent* p = m_pVehicleArray[i].Physics();
    CKD_AIPilot* pilot = m_pVehicleArray[i].GetPilot();
    if (p && pilot && (p->m_wFlags & Vehicle::kAI)) pilot->ClearControls();
  }
  for (int i = 0; i < n; ++i)
    if (CKD_AIPilot* pilot = m_pVehicleArray[i].GetPilot()) pilot->UpdateLateralOffset();
  if (n == m_iNumVehicles) {
    for (int j = 0; j < n; ++j) {
      m_aafDistance[j][j] = 0.0f;
      const CKD_AIPilot* a = m_pVehicleArray[j].GetPilot();
      const float L = a ? a->GetSplineLength() : 0.0f;
      for (int k = j + 1; k < n; ++k) {
        const CKD_AIPilot* b = m_pVehicleArray[k].GetPilot();
        float d = (a && b) ? a->GetRemainingDistance() - b->GetRemainingDistance() : 0.0f;
        // Wraps the gap to the shorter way round. On a lap of 4000, with 3900 left for j and 100
        // for k, the difference 3800 becomes -200: k is 200 behind j.
        if (d > 0.5f * L)
          d -= L;
        else if (d < -0.5f * L)
          d += L;
        m_aafDistance[j][k] = d;
        m_aafDistance[k][j] = -d;
      }
    }
  } else {
    std::memset(m_aafDistance, 0, sizeof m_aafDistance);
  }
  for (int i = 0; i < n; ++i) {
    CKD_PhysicsComponent* p = m_pVehicleArray[i].Physics();
    CKD_AIPilot* pilot = m_pVehicleArray[i].GetPilot();
    if (p && pilot) pilot->TrackPosition(p->m_Body.m_vPosition, dt);
  }
}

void CKD_AIManager::Update(float clock, float dt) {
  UpdatePilots(clock, dt, nullptr);
  const uint32_t kind = m_pRace ? m_pRace->GetRaceKind() : 0u;
  if ((kind & 0x06) && !(kind & 0x10)) UpdateRubberband();
}

void CKD_AIManager::UpdatePilots(float clock, float dt, const bool* only) {
  m_iHumans = 0;
  for (int i = 0; i < m_iVehicleArrayCount && m_iHumans < kMaxHumans; ++i) {
    const CKD_PhysicsComponent* p = m_pVehicleArray[i].Physics();
    if (p && (p->m_wFlags & Vehicle::kHuman) && !(p->m_wFlags & (0x2000 | 0x0008)))
      m_apHumans[m_iHumans++] = &m_pVehicleArray[i];
  }
  for (int i = 0; i < m_iVehicleArrayCount; ++i) {
    CKD_AIPilot* pilot = m_pVehicleArray[i].GetPilot();
    if (!pilot || (only && !only[i])) continue;
    pilot->SetHumans(m_apHumans, m_iHumans);
    pilot->SetClock(clock);
    // The seed goes in by reference, so one pilot's draws shift those of the pilots after it; the
    // loop order is part of a repeatable result.
    pilot->Update(m_iSeed, dt);
  }
}

void CKD_AIManager::UpdateRubberband() {
  const int d = m_pRace ? m_pRace->GetDifficulty() : 1;
  if (d < 0 || d > 3) return;
  const SKD_RubberbandParams& R = m_oParams.m_aoRubberband[d];
  // A human placed ahead of p pushes p back by one, so humans do not use up the places to examine.
  // With a reference of 3 and a human in first, p becomes 4 and the AI riders in 2 and 3 count.
  int p = R.m_iRefPos;
  for (int h = 0; h < m_iHumans; ++h) {
    const CKD_PlayComponent* play = m_apHumans[h]->GetPlayComponent();
    if (play && play->m_cPosition < p) ++p;
  }
  float smallest = 9999.0f;
  bool on = true;
  for (int i = 0; i < m_iVehicleArrayCount; ++i) {
    CKD_Vehicle& v = m_pVehicleArray[i];
    const CKD_PhysicsComponent* ph = v.Physics();
    const CKD_PlayComponent* play = v.GetPlayComponent();
    const SKD_VehicleEntry* e = v.GetEntry();
    if (!ph || !play || !v.GetPilot() || !(ph->m_wFlags & Vehicle::kAI)) continue;
    if (e && (e->m_oTime.m_uResultFlags & SKD_RaceTimeRecord::RETIRED)) continue;
    if (!(play->m_cPosition < p)) continue;
    const float g = v.GetPilot()->ComputeLeadOverHumans();
    if (g < smallest) smallest = g;
    if (g < R.m_fDistanceBackMin) on = false;
  }
  float m = 1.0f;
  if (on) {
    const float span = R.m_fDistanceBackMax - R.m_fDistanceBackMin;
    if (smallest > R.m_fDistanceBackMax || !(span != 0.0f)) {
      m = R.m_fMultMin;
    } else {
      // The factor slides from MultMax at the minimum lead to MultMin at the maximum. With leads
      // 10 and 50 and factors 1.1 and 0.9, a smallest lead of 20 gives 0.9 + 30 / 40 * 0.2 = 1.05.
      m = R.m_fMultMin + (R.m_fDistanceBackMax - smallest) / span * (R.m_fMultMax - R.m_fMultMin);
      const float lo = R.m_fMultMin < R.m_fMultMax ? R.m_fMultMin : R.m_fMultMax;
      const float hi = R.m_fMultMin < R.m_fMultMax ? R.m_fMultMax : R.m_fMultMin;
      m = m < lo ? lo : (m > hi ? hi : m);
    }
  } else if (R.m_fMultMax < 1.0f) {
    // A maximum factor below 1 slows the riders down, and it stays in force even when a lead is
    // too small for the sliding band.
    on = true;
    m = R.m_fMultMax;
  }
  const bool beforeOrAfter = m_pRace && m_pRace->IsBeforeOrAfterRacing();
  for (int i = 0; i < m_iVehicleArrayCount; ++i) {
    CKD_AIPilot* pilot = m_pVehicleArray[i].GetPilot();
    const CKD_PhysicsComponent* ph = m_pVehicleArray[i].Physics();
    if (!pilot || !ph) continue;
    if ((ph->m_wFlags & Vehicle::kFinished) || beforeOrAfter)
      pilot->SetRubberband(false, 1.0f);
    else
      pilot->SetRubberband(on, m);
  }
}
