// The play manager's challenge checks: the lines a challenge lays on the
// racing spline (speed points, speed zones, trick zones, timed points),
// what the human rider does at each line, the rules that end a run and
// the tricks measured in a zone.
#include <cmath>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/race/CKD_PlayManager.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "libs/physics/PhysicsReport.h"

using Physics::Vehicle;

namespace {

constexpr int32_t kEventChallengeOver = 101;
constexpr int32_t kEventZoneLeft = 104;
constexpr int32_t kEventSpeedCheck = 105;
constexpr int32_t kEventClockReset = 110;
// The result waits this long before the race hears it (the trick zones'
// miss shows a moment longer than the other ends).
constexpr float kResultWait = -1.1f;
// Seconds a rider may spend behind a challenge's minimum place.
constexpr float kMinPositionAllowance = 3.0f;

int CheckCount(const CDB_Challenge* c) {
  if (!c) return 0;
  const int n = c->m_oSettings.m_iCheckpointCount;
  return n < 0 ? 0 : (n > CDB_Challenge::kCheckpoints ? CDB_Challenge::kCheckpoints : n);
}

int32_t FirstKind(const CDB_Challenge* c) { return CheckCount(c) ? c->m_oSettings.m_aoCheckpoints[0].m_iKind : -1; }

}  // namespace

int CKD_PlayManager::ChooseCheckMode(const CDB_Challenge* challenge) {
  const int n = CheckCount(challenge);
  if (!n) return 0;
  switch (FirstKind(challenge)) {
    case CDB_Challenge::CP_FIXED_TIME:
    case CDB_Challenge::CP_EXTENDED_TIME: return 4;
    case CDB_Challenge::CP_DRAW_ONLY: return 0;
    case CDB_Challenge::CP_SKID:
    case CDB_Challenge::CP_WHEELIE:
    case CDB_Challenge::CP_STOPPIE:
    case CDB_Challenge::CP_BURNOUT: return 3;
    default: break;
  }
  for (int k = 0; k < n; ++k) {
    const CDB_Challenge::SCheckpoint& c = challenge->m_oSettings.m_aoCheckpoints[k];
    if (c.m_fSecond - c.m_fFirst < 2.0f) return 1;
  }
  return 2;
}

bool CKD_PlayManager::LaysChallengeLines(const CDB_Challenge* challenge) { return CheckCount(challenge) > 0; }

int CKD_PlayManager::LayChallengeLines(CKD_SampledSpline& spline, const CDB_Challenge* challenge, int mode,
                                       float lines[kMaxBoundaries]) {
  const int checks = CheckCount(challenge);
  const bool zones = mode == 2 || mode == 3;
  // Zones: the start and the end of each check; points: each start.
  float wanted[kMaxBoundaries];
  int count = 0;
  for (int k = 0; k < checks && count + (zones ? 2 : 1) <= kMaxBoundaries; ++k) {
    const CDB_Challenge::SCheckpoint& c = challenge->m_oSettings.m_aoCheckpoints[k];
    wanted[count++] = c.m_fFirst;
    if (zones) wanted[count++] = c.m_fSecond;
  }
  const int n = spline.GetNumSamples();
  const float length = spline.GetLength();
  // One walk from the first sample: the id moves on (255, 0, 1, ...) at
  // each line reached; lines out of order or past the end are not found.
  uint8_t id = 255;
  int found = 0;
  for (int i = 0; i < n; ++i) {
    CKD_SplineInfo* s = spline.GetSample(i);
    const float d = length - s->m_fDistanceToEnd;
    while (found < count && d >= wanted[found]) {
      lines[found] = wanted[found];
      ++found;
      id = static_cast<uint8_t>(id + 1);
    }
    s->m_uCheckPoint = id;
  }
  if (found < count) Physics::Report("challenge lines", "CKD_PlayManager::LayChallengeLines", "Errore settori");
  // A single point: the lap's start and the far half of the rest of the
  // lap lie before it, so only the point itself is a line.
  if (!zones && found == 1) {
    const float point = lines[0];
    for (int i = 0; i < n; ++i) {
      CKD_SplineInfo* s = spline.GetSample(i);
      const float d = length - s->m_fDistanceToEnd;
      s->m_uCheckPoint = (d < point || d >= point + 0.5f * (length - point)) ? 1 : 0;
    }
  }
  return found;
}

void CKD_PlayManager::SetChallenge(const CDB_Challenge* challenge, bool imperial) {
  m_pChallenge = challenge;
  m_bImperial = imperial;
}

void CKD_PlayManager::StartChallenge() {
  m_oRun = SKD_ChallengeRun();
  m_iChallengeVehicle = -1;
  m_iZone = -1;
  m_bBurnOut = false;
  m_fBehindTime = 0.0f;
  m_bMinPositionHeld = false;
  if (!m_pChallenge) return;
  const int count = m_pVehicles ? m_pVehicles->GetVehicleCount() : 0;
  for (int i = 0; i < count && i < kMaxVehicles && m_iChallengeVehicle < 0; ++i) {
    CKD_Vehicle* v = Vehicle(i);
    if (v && v->GetEntry() && (v->GetEntry()->m_uFlags & SKD_VehicleEntry::HUMAN)) m_iChallengeVehicle = i;
  }
  RestartZone(Vehicle(m_iChallengeVehicle));
}

void CKD_PlayManager::RestartZone(CKD_Vehicle* v) {
  CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
  for (float& z : m_oRun.m_afZone) z = 0.0f;
  m_oRun.m_iZoneCount = 0;
  if (!play) return;
  m_afZoneBase[0] = play->m_pStats->m_fWheelieTime;
  m_afZoneBase[1] = play->m_pStats->m_fStoppieTime;
  m_afZoneBase[2] = play->m_pStats->m_fSlideTime;
}

void CKD_PlayManager::EndChallenge(int32_t result, float timer) {
  if (m_oRun.m_iResult != SKD_ChallengeRun::kRunning) return;
  m_oRun.m_iResult = result;
  m_oRun.m_fResultTimer = timer;
}

bool CKD_PlayManager::GetNextSpeedCheck(float* speed, float* metres) const {
  const bool speeds = m_iCheckMode == 1 || m_iCheckMode == 2;
  if (!speeds || !m_pChallenge || m_oRun.m_iResult != SKD_ChallengeRun::kRunning) return false;
  const int k = m_oRun.m_iPassed;
  if (k < 0 || k >= CheckCount(m_pChallenge)) return false;
  CKD_Vehicle* v = Vehicle(m_iChallengeVehicle);
  const CKD_AIPilot* pilot = v ? v->GetPilot() : nullptr;
  if (!pilot) return false;
  const CDB_Challenge::SCheckpoint& c = m_pChallenge->m_oSettings.m_aoCheckpoints[k];
  // The grid stands before the lap's start, so a line far behind the
  // rider's place on the lap lies ahead on the next one; a line just
  // passed (not yet counted, or the zone the rider is in) is reached.
  float d = c.m_fFirst - pilot->GetTrackDistance();
  if (d < -0.5f * pilot->GetSplineLength()) d += pilot->GetSplineLength();
  if (speed) *speed = c.m_fValue;
  if (metres) *metres = d < 0.0f ? 0.0f : d;
  return true;
}

void CKD_PlayManager::CloseChallengeOnTimeout() {
  if (m_iChallengeVehicle >= 0) EndChallenge(SKD_ChallengeRun::kTimeOut, -0.5f);
}

void CKD_PlayManager::ChallengeLine(int i, int l, uint8_t id) {
  if (i != m_iChallengeVehicle || m_oRun.m_iResult != SKD_ChallengeRun::kRunning) return;
  CKD_Vehicle* v = Vehicle(i);
  CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
  if (!p) return;
  const int checks = CheckCount(m_pChallenge);
  const CDB_Challenge::SCheckpoint* c = m_pChallenge->m_oSettings.m_aoCheckpoints;
  const float speed = p->m_State.m_fSpeed * (m_bImperial ? 2.2374146f : 3.6f);
  switch (m_iCheckMode) {
    case 4: {
      const int k = id < checks ? id : checks - 1;
      m_oRun.m_iCheck = k;
      ++m_oRun.m_iPassed;
      // Each point restarts the race's clock; the last one is the goal.
      if (k + 1 < checks)
        p->SendEvent(kEventClockReset, l);
      else
        EndChallenge(SKD_ChallengeRun::kPassed, kResultWait);
      break;
    }
    case 3: {
      const int k = id / 2;
      if (k >= checks) break;
      m_oRun.m_iCheck = k;
      if (id & 1) {
        // Leaving trick zone k: the zone's measure against its target.
        const float value = c[k].m_fValue;
        bool missed = false;
        switch (c[k].m_iKind) {
          case CDB_Challenge::CP_SKID: missed = value > m_oRun.m_afZone[2]; break;
          case CDB_Challenge::CP_WHEELIE: missed = value > m_oRun.m_afZone[0]; break;
          case CDB_Challenge::CP_STOPPIE: missed = value > m_oRun.m_afZone[1]; break;
          case CDB_Challenge::CP_BURNOUT: missed = static_cast<float>(m_oRun.m_iZoneCount) < value + 0.001f; break;
          default: break;
        }
        for (int t = 0; t < 3; ++t) m_oRun.m_afTotal[t] += m_oRun.m_afZone[t];
        m_oRun.m_iTotalCount += m_oRun.m_iZoneCount;
        if (missed)
          EndChallenge(SKD_ChallengeRun::kMissedTrick, kResultWait);
        else
          ++m_oRun.m_iPassed;
      }
      RestartZone(v);
      break;
    }
    case 1: {
      const int k = id < checks ? id : 0;
      m_oRun.m_iCheck = k;
      if (std::trunc(speed) < std::trunc(c[k].m_fValue)) {
        EndChallenge(SKD_ChallengeRun::kTooSlow, kResultWait);
        break;
      }
      ++m_oRun.m_iPassed;
      m_oRun.m_afSpeeds[k] = speed;
      p->SendEvent(kEventSpeedCheck, k);
      break;
    }
    case 2:
      m_oRun.m_iCheck = id / 2;
      if (id & 1) {
        m_iZone = -1;
        ++m_oRun.m_iPassed;
        p->SendEvent(kEventZoneLeft, id / 2);
      } else {
        m_iZone = id / 2 < checks ? id / 2 : -1;
      }
      break;
    default: {
      const int k = l < SKD_ChallengeRun::kChecks ? l : SKD_ChallengeRun::kChecks - 1;
      m_oRun.m_iCheck = k;
      ++m_oRun.m_iPassed;
      m_oRun.m_afSpeeds[k] = speed;
      break;
    }
  }
}

void CKD_PlayManager::ChallengeStep(int i, float dt) {
  CKD_Vehicle* v = Vehicle(i);
  CKD_PhysicsComponent* p = v ? v->Physics() : nullptr;
  CKD_PlayComponent* play = v ? v->GetPlayComponent() : nullptr;
  if (!p || !play || !m_pChallenge) return;
  if (m_oRun.m_iResult != SKD_ChallengeRun::kRunning) {
    // The race hears the end a moment after it happened, once.
    m_oRun.m_fResultTimer += dt;
    if (!m_oRun.m_bTold && m_oRun.m_fResultTimer >= -1.0f) {
      m_oRun.m_bTold = true;
      m_oRun.m_fResultTimer = -0.5f;
      p->m_wFlags = static_cast<uint16_t>(p->m_wFlags | Vehicle::kFinished);
      p->SendEvent(kEventChallengeOver, m_oRun.m_iCheck);
    }
    return;
  }
  // The tricks of the zone so far; a burnout counts once it shows.
  m_oRun.m_afZone[0] = play->m_pStats->m_fWheelieTime - m_afZoneBase[0];
  m_oRun.m_afZone[1] = play->m_pStats->m_fStoppieTime - m_afZoneBase[1];
  m_oRun.m_afZone[2] = play->m_pStats->m_fSlideTime - m_afZoneBase[2];
  const bool burnOut = (play->m_cEventFlags & CKD_PlayComponent::kEventBurnOut) != 0;
  if (burnOut && !m_bBurnOut) ++m_oRun.m_iZoneCount;
  m_bBurnOut = burnOut;

  const CDB_Challenge::SSettings& s = m_pChallenge->m_oSettings;
  const float speed = p->m_State.m_fSpeed * (m_bImperial ? 2.2374146f : 3.6f);
  // Once the rider has held the challenge's minimum place (1-based), a
  // place behind it for longer than the allowance ends the run; back
  // within it, the clock starts over. A rider who starts behind it has the
  // race to reach it.
  if (s.EndOnMinPos) {
    const bool behind = play->m_cPosition + 1 > static_cast<int>(s.m_uMinPosition);
    m_bMinPositionHeld = m_bMinPositionHeld || !behind;
    m_fBehindTime = behind && m_bMinPositionHeld ? m_fBehindTime + dt : 0.0f;
    if (m_fBehindTime > kMinPositionAllowance) {
      EndChallenge(SKD_ChallengeRun::kBehind, kResultWait);
      return;
    }
  }
  // A bike that must come through unscathed ends at its first touch of a
  // wall, the scenery or another bike.
  const uint8_t hits = CKD_PlayComponent::kHitScene | CKD_PlayComponent::kHitWall | CKD_PlayComponent::kHitBike;
  if (s.CarCondition && (play->m_cHitFlags & hits)) {
    EndChallenge(SKD_ChallengeRun::kCollided, kResultWait);
    return;
  }
  if (s.DoNotFall && p->SkidState() == Vehicle::kSkidCrashed) {
    EndChallenge(SKD_ChallengeRun::kFell, kResultWait);
    return;
  }
  // Past the challenge's speed limit, measured as the checks measure.
  if (s.SpeedLimitSet && speed > s.m_fSpeedLimit) {
    EndChallenge(SKD_ChallengeRun::kTooFast, kResultWait);
    return;
  }
  CKD_AIPilot* pilot = v->GetPilot();
  if (s.CheckSplineDistance && s.m_fSplineDistance > 0.0f && pilot && pilot->Follower().GetSample() &&
      std::fabs(pilot->Follower().GetLateralOffset(p->m_Body.m_vPosition)) > s.m_fSplineDistance) {
    EndChallenge(SKD_ChallengeRun::kOffLine, kResultWait);
    return;
  }
  // A challenge that ends the race ends the run once the bike is taken out
  // of the race or into the box.
  if (s.EndAtMissedCheckpoint && (p->m_wFlags & (Vehicle::kOutOfRace | Vehicle::kNotRacing6))) {
    EndChallenge(SKD_ChallengeRun::kEnded, kResultWait);
    return;
  }
  const int checks = CheckCount(m_pChallenge);
  if (s.EndAtMissedCheckpoint && (m_iCheckMode == 1 || m_iCheckMode == 2) && checks && m_oRun.m_iPassed >= checks) {
    EndChallenge(SKD_ChallengeRun::kCompleted, kResultWait);
    return;
  }
  if (m_iCheckMode == 2 && m_iZone >= 0 && m_iZone < checks && speed < s.m_aoCheckpoints[m_iZone].m_fValue)
    EndChallenge(SKD_ChallengeRun::kTooSlow, kResultWait);
}
