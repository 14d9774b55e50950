// The AI pilot's controllers: the per-sample target speeds, the steering
// target, the steering law, the throttle and brake law, the body position,
// the riders' random mistakes and the human riders' assists.
#include <algorithm>
#include <cmath>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "libs/physics/AdjMap.h"
#include "libs/physics/LeanLimit.h"
#include "libs/physics/PhysicsMath.h"

using ORV::GVector3;
using Physics::Vehicle;

namespace ai_driving {

constexpr float kG = 9.81f;

// The speed tables credit the tyres' grip up to what the bike's lean turns
// (the physics' grip coefficient of an AI bike is far above it), and a
// braking deceleration up to what the bike brakes upright (m/s²).
constexpr float kTableGrip = 1.2f;
constexpr float kTableBraking = 18.6f;

// Keeping distance behind a bike in the same lane: the gap wanted (metres,
// plus seconds of speed). At the gap a bike may close at kFollowSlack (m/s,
// a touch well below the damage's closing speed), farther back no faster
// than braking at kFollowBraking (m/s²) would bring down to that, and within
// the gap kFollowClose (m/s) less per metre short of it. Bikes farther ahead
// than kFollowReach past the gap, or more than kFollowLane apart across the
// track (plus kFollowLaneWiden seconds of the closing speed), are free.
constexpr float kFollowGap = 3.0f;
constexpr float kFollowTime = 0.25f;
constexpr float kFollowClose = 1.0f;
constexpr float kFollowSlack = 3.0f;
constexpr float kFollowBraking = 4.0f;
constexpr float kFollowReach = 60.0f;
constexpr float kFollowLane = 1.3f;
constexpr float kFollowLaneWiden = 0.08f;
constexpr uint16_t kFollowSkip = 0x0040;  // in the pit box or stopped for good
// How far ahead (seconds) the bikes' movement across the track is followed
// when judging whether a bike ahead is in the lane.
constexpr float kFollowLookAhead = 1.5f;

// Steering: the line's turn is read kPreviewTime seconds of speed ahead;
// the pull back onto the line is a damped spring on the offset (per second
// squared) and on the speed across the line (per second).
constexpr float kPreviewTime = 0.4f;
constexpr float kOffsetPull = 1.2f;
constexpr float kHeadingPull = 2.2f;
// The sample bikes' steady turn: lateral acceleration = kTurnGain ×
// lean^kTurnPower (m/s², radians): a small lean does little. Measured on
// the physics with held steer bytes between 15 and 45 m/s.
constexpr float kTurnGain = 60.0f;
constexpr float kTurnPower = 3.3f;
// How far past the wanted lean the demand goes, per unit of lean still
// missing: the lean follows its demand with a lag of about half a second.
constexpr float kLeanLead = 1.0f;

// Arc-cosine tables for cosines from 0.9 up, filled at first use.
struct AcosTables {
  static constexpr float kStep1 = 0.09f / 7.0f;
  static constexpr float kStep2 = 0.01f / 39.0f;
  float first[8];
  float second[40];
  AcosTables() {
    for (int i = 0; i < 8; ++i) first[i] = Clamped(0.9f + static_cast<float>(i) * kStep1);
    for (int i = 0; i < 40; ++i) second[i] = Clamped(0.99f + static_cast<float>(i) * kStep2);
  }
  static float Clamped(float c) { return c > 0.9999f ? 0.0f : std::acos(c); }
};

const AcosTables& Tables() {
  static const AcosTables tables;
  return tables;
}

GVector3 GroundNormal(const CKD_AdjMap* map, const CKD_SplineInfo& s) {
  if (!map || s.m_uGroundTriangle > CKD_SplineInfo::kMaxTriangle || s.m_uGroundTriangle >= map->GetNumTriangles())
    return GVector3(0.0f, 1.0f, 0.0f);
  return map->GetTriangle(s.m_uGroundTriangle).m_vNormal;
}

float Banking(const GVector3& n) {
  if (n.y > 0.9999f) return 0.0f;
  if (n.y > 0.0001f) return std::sqrt(1.0f - n.y * n.y) * 0.5f / n.y;
  return 1e6f;
}

// A control value from a float: within [lo, hi], lo for no number.
int Saturate(float v, int lo, int hi) {
  if (!(v > static_cast<float>(lo))) return lo;
  if (v >= static_cast<float>(hi)) return hi;
  return static_cast<int>(v);
}

// The lean a full steer asks for while riding upright at a speed: the
// physics narrows the bike's lean limit at low speed this way.
float RidingLeanLimit(const CKD_PhysicsComponent& bike, float speed) {
  return Physics::SpeedNarrowedLeanLimit(bike.m_Params, bike.m_Params.fLeanLimit, speed);
}

}  // namespace ai_driving

using namespace ai_driving;

float CKD_AIPilot::LookupAcos(float c) {
  if (c < -0.9999f) return 3.1415927f;
  if (c > 0.9999f) return 0.0f;
  if (c < 0.9f) return std::acos(c);
  const AcosTables& t = Tables();
  if (c < 0.99f) {
    const float x = (c - 0.9f) / AcosTables::kStep1;
    const int i = static_cast<int>(x);
    if (i > 6) return t.first[7];
    const float f = x - static_cast<float>(i);
    return t.first[i] * (1.0f - f) + t.first[i + 1] * f;
  }
  const float x = (c - 0.99f) / AcosTables::kStep2;
  const int i = static_cast<int>(x);
  if (i > 38) return t.second[39];
  const float f = x - static_cast<float>(i);
  return t.second[i] * (1.0f - f) + t.second[i + 1] * f;
}

float CKD_AIPilot::EstimateCurvature(const CKD_SampledSpline& spline, int i, const GVector3& n) {
  const int count = spline.GetNumSamples();
  if (count < 3 || i < 0 || i >= count) return 0.0f;
  const CKD_SplineInfo* here = spline.GetSample(i);
  const CKD_SplineInfo* before = spline.GetNextSampleId(here, -1);
  const CKD_SplineInfo* after = spline.GetNextSampleId(here, 1);
  GVector3 e = after->m_vPos - before->m_vPos;
  const float el = e.Length();
  if (!(el > 1e-6f)) return 0.0f;
  e = e / el;
  auto estimate = [&](int k) {
    const CKD_SplineInfo* ahead = spline.IsClosed() ? spline.GetNextSampleId(here, k) : spline.GetSample(i + k < count ? i + k : count - 1);
    GVector3 v = ahead->m_vPos - here->m_vPos;
    v = v - n * (v * n);
    const float v2 = v.Length2();
    if (!(v2 > 1e-6f)) return 0.0f;
    return 2.0f * ((v ^ e) * n) / v2;
  };
  const float a = estimate(5);
  if (a == 0.0f) return 0.0f;
  const float b = estimate(10);
  if (b == 0.0f || (a > 0.0f) != (b > 0.0f)) return 0.0f;
  const float c = std::fabs(a) < std::fabs(b) ? a : b;
  return std::fabs(c) < 0.0001f ? 0.0f : c;
}

float CKD_AIPilot::CorneringSpeed(float c, float k, float mu) {
  float v = 150.0f;
  if (std::fabs(c) >= 0.0001f && k * mu < 1.0f) {
    const float q = (k + mu) / (1.0f - k * mu);
    v = std::sqrt(q * kG / std::fabs(c));
    if (v > 150.0f) v = 150.0f;
  }
  return v;
}

float CKD_AIPilot::GripOf(const CKD_PhysicsComponent& p) { return p.m_aWheels[1].m_oParams.fGrip; }

void CKD_AIPilot::SetGripOf(CKD_PhysicsComponent& p, float grip) {
  p.m_aWheels[0].m_oParams.fGrip = grip;
  p.m_aWheels[1].m_oParams.fGrip = grip;
}

void CKD_AIPilot::SelectTableMode() {
  const IKD_VehicleRace* race = Race();
  const CKD_PhysicsComponent* p = Physics();
  int mode = 2;
  if (race && race->IsBeforeOrAfterRacing())
    mode = 0;
  else if (!p || !(p->m_wFlags & Vehicle::kAI))
    mode = 1;
  else if (p->m_wFlags & Vehicle::kFinished)
    mode = 0;
  m_aoTables[0].m_iMode = m_aoTables[1].m_iMode = mode;
}

void CKD_AIPilot::BuildSpeedTables(int mode, bool rebuild) {
  if (!rebuild) {
    SelectTableMode();
    return;
  }
  m_aoTables[0].m_iMode = m_aoTables[1].m_iMode = mode;
  BuildTable(0, mode);
  BuildTable(1, mode);
  if (mode == 0)
    m_aoTables[0].m_bBaseBuilt = 1;
  else
    m_aoTables[0].m_bRaceBuilt = 1;
}

void CKD_AIPilot::BuildTable(int which, int mode) {
  SKD_SpeedTable& table = m_aoTables[which];
  CKD_SampledSpline* spline = which == 0 ? m_pRacing : m_pPit;
  if (!spline || table.m_iCount != spline->GetNumSamples() || table.m_iCount <= 0) return;
  float* speeds = mode == 0 ? table.m_pfBase : table.m_pfRace;
  const int n = table.m_iCount;
  const CDB_Track* track = Race() ? Race()->GetTrackRecord() : nullptr;
  if (which == 1) {
    const float start = track ? static_cast<float>(track->m_iBoxAutodriveStart) : 300.0f;
    const float end = track ? static_cast<float>(track->m_iBoxAutodriveEnd) : 50.0f;
    for (int i = 0; i < n; ++i) {
      CKD_SplineInfo* s = spline->GetSample(i);
      s->m_fRoomSide = s->m_fRoomOther = 3.0f;
      if (start > s->m_fDistanceToEnd && s->m_fDistanceToEnd > end)
        speeds[i] = 13.9f;
      else
        speeds[i] = std::fabs(s->m_fCurvature) < 0.01f ? 25.0f : 10.0f;
    }
    return;
  }
  const CKD_PhysicsComponent* p = Physics();
  const float mu = p ? GripOf(*p) : 1.0f;
  float a = std::fmin(mu * kG, kTableBraking);
  if (track && mode == 2) a *= track->m_fDecelerationPar;
  if (track && mode == 1) a *= track->m_fPlayerDecelerationPar;
  for (int i = 0; i < n; ++i) {
    CKD_SplineInfo* s = spline->GetSample(i);
    const GVector3 normal = GroundNormal(m_pTrackMap, *s);
    const float k = Banking(normal);
    s->m_fCurvature = EstimateCurvature(*spline, i, normal);
    speeds[i] = CorneringSpeed(0.8f * s->m_fCurvature, k, std::fmin(mu, kTableGrip));
  }
  // The braking pass, backwards: each speed reachable from the next by
  // braking over the distance between them.
  for (int i = n - 1; i >= 0; --i) {
    const int next = i + 1 < n ? i + 1 : 0;
    if (next == i) continue;
    const CKD_SplineInfo* s = spline->GetSample(i);
    const CKD_SplineInfo* t = spline->GetSample(next);
    const float dy = t->m_vPos.y - s->m_vPos.y;
    const float decel = dy < 1.0f ? a + kG * std::sin(dy) : a;
    const float d = (t->m_vPos - s->m_vPos).Length();
    const float reach = std::sqrt(std::fmax(0.0f, speeds[next] * speeds[next] + 2.0f * 0.66f * decel * d));
    if (reach < speeds[i]) speeds[i] = reach;
  }
}

// ------------------------------------------------------------- targets

const CKD_SplineInfo* CKD_AIPilot::GetTargetSample() {
  if (!CurrentSample() || !m_pParams) return m_pTargetSample = CurrentSample();
  // Values from the parameter file stay within a sample count.
  float ahead = Speed() * m_pParams->GetTargetSpeedFactor;
  ahead = ahead > 0.0f ? std::fmin(ahead, 1000.0f) : 0.0f;
  const int speedTerm = static_cast<int>(ahead);
  const int atZero = m_pParams->NodesAtZero();
  int extra = atZero;
  if (m_bStartAlignment) {
    if (m_fAlignmentStart == 0.0f) {
      const CKD_SplineInfo* far = m_oFollower.GetSampleAhead(speedTerm + 50);
      if (far && (std::fabs(far->m_fCurvature) > 0.001f || m_fClock > m_pParams->MaxStartAllineamentTime) &&
          RaceState() == 7)
        m_fAlignmentStart = m_fClock;
    }
    const float duration = m_pParams->AllineamentDuration;
    if (m_fAlignmentStart == 0.0f || m_fAlignmentStart > m_fClock) {
      extra = 50;
    } else if (duration > 0.0f && m_fClock < m_fAlignmentStart + duration) {
      extra = atZero + static_cast<int>(((m_fAlignmentStart + duration - m_fClock) / duration) *
                                        static_cast<float>(50 - atZero));
    } else {
      m_bStartAlignment = 0;
    }
  }
  const CKD_SampledSpline* spline = m_oFollower.GetSpline();
  const int past = SampleIndex() + speedTerm + extra - (spline ? spline->GetNumSamples() - 1 : 0);
  if (spline && spline == m_pPit && !spline->IsClosed() && past > 0 && m_pRacing) {
    // Beyond the pit lane's end the target lies on along the lap.
    const CKD_SplineInfo* join = PitJoinSample();
    m_pTargetSample = join ? m_pRacing->GetRelativeSample(join, past) : CurrentSample();
    return m_pTargetSample;
  }
  m_pTargetSample = m_oFollower.GetSampleAhead(speedTerm + extra);
  return m_pTargetSample;
}

float CKD_AIPilot::ProfileSteerFactor() const { return m_pProfile ? m_pProfile->SteerFactor : 4.5f; }
float CKD_AIPilot::ProfileCurveThreshold() const {
  return m_pProfile ? m_pProfile->ThrottleTreshold_InvRadiusLimit : 0.005f;
}
float CKD_AIPilot::ProfileThrottleRamp() const {
  if (!m_pProfile) return 0.1f;
  const CDB_Track* track = Race() ? Race()->GetTrackRecord() : nullptr;
  const SDB_PilotAI::SPrefTrack* pref = track ? m_pProfile->FindPrefTrack(track->m_oKey) : nullptr;
  return pref ? pref->m_fMultTreshold : m_pProfile->SplineThrottle_MultTreshold;
}

// ------------------------------------------------------------- steering

void CKD_AIPilot::FollowLine(const CKD_SplineInfo* target, float leanLimit) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  if (Wheelie() > 0.2f || std::fabs(LeanRatio()) >= leanLimit) {
    p->m_cSteer = 0;
    return;
  }
  p->m_cSteer = static_cast<int8_t>(ComputeSteer(target));
}

// The physics takes the steer byte as a lean demand (100 asks for the lean
// limit at the current speed), and the bike's turn follows its lean with a
// lag of about a second and a gain that grows steeply with the lean. A law
// from the heading error to the byte either wanders off the line at low
// lean or swings across it at high lean. So the law asks for a lateral
// acceleration: the line's own turn a little ahead, plus a damped pull onto
// the line from the offset and from the heading across it. It turns that
// into the lean that holds it, and leads the lag by asking for more than
// that lean while the bike leans less (and less while it leans more). The
// heading error to the target sample still tells a bike that turns too
// far to stop accelerating.
int CKD_AIPilot::ComputeSteer(const CKD_SplineInfo* target) {
  const CKD_PhysicsComponent* p = Physics();
  if (!p || !target || !m_pParams) return 0;
  const GVector3 aim = target->m_vPos + target->m_vSide * (target->m_fCurvature * -35.0f);
  GVector3 d = aim - p->m_vReferencePoint;
  d.y = 0.0f;
  GVector3 h = p->m_Body.ZAxis();
  h.y = 0.0f;
  const float dl = d.Length(), hl = h.Length();
  float e = 0.0f;
  if (dl > 1e-6f && hl > 1e-6f) e = LookupAcos((d * h) / (dl * hl));
  m_fHeadingError = e;
  const float u = Speed();
  m_bSteerTooLarge = (e > m_pParams->LeaveAccAngle && u > 15.0f) ? 1 : 0;
  // A steering mistake weakens the pull toward the line: the bike runs wide.
  const float factor = ProfileSteerFactor();
  float pull = factor > 0.75f ? (factor - m_fSteerMistake) / factor : 1.0f;
  if (!(pull > 0.75f / 4.75f)) pull = 0.75f / 4.75f;
  float w = 1.0f;
  const float s1 = m_pParams->LowSteerSpeed1, s2 = m_pParams->LowSteerSpeed2;
  if (u < s1)
    w = m_pParams->LowSteerMult;
  else if (u <= s2 && s2 > s1)
    w = m_pParams->LowSteerMult + (u - s1) / (s2 - s1) * (1.0f - m_pParams->LowSteerMult);
  // The turn of the line a little ahead (the bike's lean and turn lag), and
  // a pull back onto the line from the offset and the heading across it.
  const CKD_SplineInfo* here = CurrentSample();
  const float preview = u * kPreviewTime;
  const CKD_SplineInfo* ahead = m_oFollower.GetSampleAhead(preview > 1.0f ? (preview < 200.0f ? static_cast<int>(preview) : 200) : 1);
  float wanted = 0.0f;
  if (here && ahead) {
    const float across = hl > 1e-6f ? (h * here->m_vSide) / hl : 0.0f;
    wanted = u * u * ahead->m_fCurvature + (kOffsetPull * m_fLateralOffset + kHeadingPull * u * across) * pull * w;
  }
  const float limit = RidingLeanLimit(*p, u);
  if (!(limit > 0.01f) || !(u > 0.5f)) return 0;
  // The lean that holds that turn, then a lead over the lean's lag.
  const float need = std::pow(std::fabs(wanted) / kTurnGain, 1.0f / kTurnPower);
  const float lean = wanted < 0.0f ? -need : need;
  const float demand = lean + kLeanLead * (lean - p->m_State.m_fLeanAngle);
  const float s = demand / limit * 100.0f;
  if (s != s) return 0;
  return s >= 127.0f ? 127 : (s <= -127.0f ? -127 : static_cast<int>(s));
}

void CKD_AIPilot::SteerToPoint(const GVector3& point) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  GVector3 d = point - p->m_vReferencePoint;
  GVector3 f = p->m_Body.ZAxis();
  d.y = f.y = 0.0f;
  const float dl = d.Length(), fl = f.Length();
  if (!(dl > 1e-6f && fl > 1e-6f)) {
    p->m_cSteer = 0;
    return;
  }
  auto angle = [&](float turn) {
    const float c = std::cos(turn), s = std::sin(turn);
    const GVector3 g(f.x * c + f.z * s, 0.0f, -f.x * s + f.z * c);
    float k = (g * d) / (dl * fl);
    k = k > 1.0f ? 1.0f : (k < -1.0f ? -1.0f : k);
    return std::acos(k);
  };
  if (angle(0.0f) <= 0.03f) {
    p->m_cSteer = 0;
    return;
  }
  const float tenth = 0.1f * 3.1415927f / 180.0f;
  p->m_cSteer = static_cast<int8_t>(angle(-tenth) < angle(tenth) ? 25 : -25);
}

// ------------------------------------------------------------- speed

int CKD_AIPilot::ThrottleFraction(float r, float v) const {
  const float u = Speed();
  if (v <= u) return 0;
  if (u <= v * (1.0f - r)) return 127;
  const float span = v - v * (1.0f - r);
  if (!(span > 0.0f)) return 127;
  const float t = (v - u) / span * 127.0f;
  return t >= 127.0f ? 127 : (t > 0.0f ? static_cast<int>(t) : 0);
}

int CKD_AIPilot::BrakeFraction(float v) const {
  const float u = Speed();
  if (v >= u || !(u > 0.0f)) return 0;
  float c = (u - v) / u;
  if (m_pParams && c > m_pParams->SplineBrakeMultTreshold) c = 1.0f;
  if (!(c > 0.0f)) return 0;
  return c >= 1.0f ? 127 : static_cast<int>(c * 127.0f);
}

void CKD_AIPilot::DriveToSpeed(const CKD_SplineInfo* target, float factor) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !target || Wheelie() > 0.4f) return;
  float v = GetActiveSplineData().Get(SampleIndex()) * factor;
  if (m_bRubberOn) v *= m_fRubberMult;
  const IKD_VehicleRace* race = Race();
  const int laps = race ? race->GetRaceLaps() : 0;
  const SKD_RaceTimeRecord* times = Times();
  if (m_pProfile && laps > 0 && times && (p->m_Realism.m_bTyreModel)) {
    const float L = GetSplineLength();
    if (L > 0.0f) {
      float B = (L * static_cast<float>(times->m_iLaps + 1) - m_fRemaining) / (L * static_cast<float>(laps));
      if (B > 1.0f) B = 1.0f;
      v *= B * m_pProfile->TireDecayMult + (1.0f - B);
    }
  }
  const CKD_PlayComponent* play = Play();
  const float position = play ? static_cast<float>(play->m_cPosition) : 0.0f;
  const int rs = RaceState();
  if (rs == 3) {
    v *= (1.0f - position / 22.0f) * 0.2f + 0.8f;
  } else if (m_pParams && m_fClock < m_pParams->CreateTailTime) {
    v *= (m_pParams->FormTailSpeedInc - position / 22.0f) * m_pParams->FormTailSpeedPerc +
         (m_pParams->FormTailSpeedInc - m_pParams->FormTailSpeedPerc);
  }
  const CDB_Track* track = race ? race->GetTrackRecord() : nullptr;
  if (track && track->m_fDecelerationPar > track->m_fSlowSectorTreshold) {
    const uint32_t zones = track->m_uSlowSectorCount < CDB_Track::kSlowSectors ? track->m_uSlowSectorCount
                                                                              : CDB_Track::kSlowSectors;
    for (uint32_t z = 0; z < zones; ++z) {
      const CDB_Track::SSlowSector& zone = track->m_aoSlowSectors[z];
      // (upper, lower) in remaining metres; the file gives them either way.
      const float upper = std::fmax(zone.m_fStart, zone.m_fEnd), lower = std::fmin(zone.m_fStart, zone.m_fEnd);
      if (upper > m_fRemaining && m_fRemaining > lower) v = zone.m_fSpeed;
    }
  }
  v = std::fmin(v, FollowSpeed());
  const float u = Speed();
  if (v > u && m_bSteerTooLarge) {
    p->m_cRearBrake = static_cast<uint8_t>(p->m_cRearBrake | 0x7F);
  } else if (v > u) {
    float r = rs == 3 ? 0.1f : ProfileThrottleRamp();
    const float threshold = rs == 3 ? 0.005f : ProfileCurveThreshold();
    if (std::fabs(target->m_fCurvature) < threshold) r = 0.01f;
    p->m_cThrottle = static_cast<uint8_t>((p->m_cThrottle & 0x80) | ThrottleFraction(r, v));
  } else {
    const int b = BrakeFraction(v);
    p->m_cFrontBrake = static_cast<uint8_t>((p->m_cFrontBrake & 0x80) | b);
    p->m_cRearBrake = static_cast<uint8_t>((p->m_cRearBrake & 0x80) | b);
  }
}

// Riders keep their distance to a bike ahead in their lane: close behind
// it, a bike rides no faster than it, and slower the nearer it is. A rear
// touch at racing speeds throws both riders off, and the collision probe
// alone sees a bike ahead too late to brake for it. A bike moved aside by
// more than a bike's width is free to pass.
float CKD_AIPilot::FollowSpeed() const {
  const CKD_PhysicsComponent* me = Physics();
  float cap = 1e6f;
  if (!me) return cap;
  const float u = Speed();
  const float gap = kFollowGap + kFollowTime * u;
  for (int i = 0; i < m_iEntryCount; ++i) {
    if (i == m_iOwnIndex) continue;
    const float x = DistanceTo(i);
    if (!(x > 0.0f && x < gap + kFollowReach)) continue;
    const CKD_PhysicsComponent* o = OtherPhysics(i);
    const CKD_AIPilot* op = OtherPilot(i);
    if (!o || !op || (o->m_wFlags & (Vehicle::kNotRacing3 | kFollowSkip)) || op->IsOnPitSpline() != IsOnPitSpline()) continue;
    const float closing = u - o->m_State.m_fSpeed;
    const float lane = kFollowLane + (closing > 0.0f ? closing * kFollowLaneWiden : 0.0f);
    if (LateralGapUntilReached(*o, *op, x, closing) > lane) continue;
    const float room = x - gap;
    const float speed = o->m_State.m_fSpeed + (room > 0.0f ? std::sqrt(2.0f * kFollowBraking * room + kFollowSlack * kFollowSlack)
                                                           : kFollowSlack + room * kFollowClose);
    if (speed < cap) cap = speed;
  }
  return cap > 0.0f ? cap : 0.0f;
}

// The nearest the two bikes come across the track before this one reaches
// the other, from their offsets and their speeds across the line: a bike
// swinging back onto the line from wide, or one moving over to pass, is in
// the lane of every bike it will reach before it is past it.
float CKD_AIPilot::LateralGapUntilReached(const CKD_PhysicsComponent& other, const CKD_AIPilot& otherPilot, float ahead,
                                          float closing) const {
  const CKD_PhysicsComponent* me = Physics();
  const CKD_SplineInfo* here = CurrentSample();
  const float now = otherPilot.GetLateralOffset() - m_fLateralOffset;
  if (!me || !here || !(closing > 0.0f)) return std::fabs(now);
  const float t = std::fmin(ahead / closing, kFollowLookAhead);
  const float across = (other.m_Body.m_vVelocity - me->m_Body.m_vVelocity) * here->m_vSide;
  const float then = now + across * t;
  if ((now > 0.0f) != (then > 0.0f)) return 0.0f;
  return std::fmin(std::fabs(now), std::fabs(then));
}

void CKD_AIPilot::SetThrottleForSpeed(float s, float f) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  const float u = Speed();
  if (s > u) p->m_cThrottle = static_cast<uint8_t>((p->m_cThrottle & 0x80) | (static_cast<int>(f * 127.0f) & 0x7F));
  if (s * 1.1f < u) FullBrakes();
}

void CKD_AIPilot::BodyPositionOnStraight(const CKD_SplineInfo* target) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !target || !m_pParams) return;
  float x = m_pParams->GoDownInvRadiusTreshold;
  if (m_cBodyEcho > 0)
    x = std::fmax(0.0f, x - 0.001f);
  else if (m_cBodyEcho < 0)
    x += 0.001f;
  if (std::fabs(target->m_fCurvature) < x) {
    if ((p->m_cThrottle & 0x7F) == 0x7F)
      p->m_cRiderPosture = -127;
    else if ((p->m_cFrontBrake & 0x7F) == 0x7F)
      p->m_cRiderPosture = 127;
    else
      p->m_cRiderPosture = 0;
  } else {
    p->m_cRiderPosture = 0;
  }
}

// ------------------------------------------------------------- assists

void CKD_AIPilot::AutoBodyPosition() {
  CKD_PhysicsComponent* p = Physics();
  if (!p || p->m_cRiderPosture == 127 || p->m_cRiderPosture == -127) return;
  if (Wheelie() > 0.1f)
    p->m_cRiderPosture = -127;
  else if (p->SkidState() == 1)
    p->m_cRiderPosture = 0;
  else if ((p->m_cFrontBrake & 0x7F) || (p->m_cRearBrake & 0x7F))
    p->m_cRiderPosture = 127;
  else if (p->m_cThrottle & 0x7F)
    p->m_cRiderPosture = -127;
  else
    p->m_cRiderPosture = 0;
}

void CKD_AIPilot::AssistSteerThrottle(const CKD_SplineInfo* target) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !target || !m_pParams) return;
  const int a = ComputeSteer(target);
  const int b = p->m_cSteer;
  const float help = m_pParams->SteerHelpAmount;
  if (b != 0 && ((a > 0) == (b > 0)) && a != 0) {
    const float s = (1.0f - help) * static_cast<float>(b) + help * static_cast<float>(a);
    p->m_cSteer = static_cast<int8_t>(Saturate(s, -127, 127));
  } else if (b == 0 && std::fabs(static_cast<float>(a)) < m_pParams->SteerAdjustmentLimit &&
             target->m_fCurvature != 0.0f) {
    p->m_cSteer = static_cast<int8_t>(a);
  }
  const int throttle = p->m_cThrottle & 0x7F;
  if (throttle) {
    const float t = static_cast<float>(ThrottleFraction(0.1f, GetActiveSplineData().Get(SampleIndex())));
    const float th = m_pParams->ThrottleHelpAmount;
    const int v = Saturate(t * th + (1.0f - th) * static_cast<float>(throttle), 0, 127);
    p->m_cThrottle = static_cast<uint8_t>((p->m_cThrottle & 0x80) | v);
  }
}

void CKD_AIPilot::AssistBrake() {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !m_pParams) return;
  const float s1 = m_pParams->Speed1Brake, s2 = m_pParams->Speed2Brake;
  float e = Speed() - GetActiveSplineData().Get(SampleIndex());
  if (e > s2) e = s2;
  if (e > s1 && s2 > s1) p->m_fBrakeScale *= 1.0f + ((e - s1) / (s2 - s1)) * m_pParams->MaxBrakeInc;
}

// The steering assistance rides the line as a computer rider would, with
// what the rider leaves to it: the lean while he does not lean, and, while
// he holds the throttle and touches no brake, the speed (his throttle
// closed to what the line's speed and the bike ahead allow, the brakes
// applied above it). What the rider asks is the control record the race
// gave the bike this frame: the bytes may carry an earlier substep's
// assists.
void CKD_AIPilot::AssistRideLine(const CKD_SplineInfo* target) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !target) return;
  const uint8_t* rider = p->m_aControlRecord;
  if (static_cast<int8_t>(rider[3]) == 0) FollowLine(target, 1.0f);
  const int throttle = rider[0] & 0x7F;
  if (!throttle || (rider[1] & 0x7F) || (rider[2] & 0x7F)) return;
  // A ghost copy rides its rider's lap again: it keeps no distance (the
  // rider himself may be just ahead of it).
  const float line = GetActiveSplineData().Get(SampleIndex());
  const float v = (p->m_wFlags & Vehicle::kNotRacing3) ? line : std::fmin(line, FollowSpeed());
  int open = 0, brake = 0;
  if (v > Speed())
    open = std::min(throttle, ThrottleFraction(0.1f, v));
  else
    brake = BrakeFraction(v);
  p->m_cThrottle = static_cast<uint8_t>((p->m_cThrottle & 0x80) | open);
  p->m_cFrontBrake = static_cast<uint8_t>((p->m_cFrontBrake & 0x80) | brake);
  p->m_cRearBrake = static_cast<uint8_t>((p->m_cRearBrake & 0x80) | brake);
}

void CKD_AIPilot::UpdateMistakes(const CKD_SplineInfo* target, int32_t& seed) {
  if (!target) return;
  if (std::fabs(target->m_fCurvature) < 0.01f) {
    m_bFallAtLimit = 0;
    m_fSteerMistake = 0.0f;
    m_bPrevTargetStraight = 1;
    return;
  }
  if (m_bPrevTargetStraight && m_fClock > 30.0f) {
    const IKD_VehicleRace* race = Race();
    const int laps = race && race->GetRaceLaps() > 0 ? race->GetRaceLaps() : 1;
    const float n = static_cast<float>(laps);
    const float first = Ran0(seed);
    const float second = Ran0(seed);
    if (m_pProfile && m_pProfile->ProbSteerError / n > first) m_fSteerMistake = 4.0f;
    if (m_pProfile && m_pProfile->ProbFall_OnTrack / n > second) m_bFallAtLimit = 1;
    m_bPrevTargetStraight = 0;
  }
}
