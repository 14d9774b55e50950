// The AI pilot in the pit lane and in practice-type sessions: the pit box
// and the way out of it, the lane's markers, the laps the computer riders'
// sessions are given (simulated from their profiles, not ridden against
// the clock) and their return to the box after a run.
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "libs/physics/PhysicsMath.h"

using ORV::GVector3;
using Physics::Vehicle;

namespace ai_practice {

// Seconds a practice out-lap or in-lap takes more than a flying lap.
constexpr float kSlowLapPenalty = 20.0f;
// Metres round the box that must be clear before a rider comes out.
constexpr float kBoxClearance = 8.0f;

}  // namespace ai_practice

using namespace ai_practice;

const SKD_RaceParameters* CKD_AIPilot::RaceParameters() const { return Race() ? Race()->GetRaceParameters() : nullptr; }

float CKD_AIPilot::PitMarker(int which) const {
  // Metres to the pit lane's end, as the track's record gives them.
  const CDB_Track* t = Race() ? Race()->GetTrackRecord() : nullptr;
  switch (which) {
    case kPitEntry:
      return static_cast<float>(t ? t->m_iBoxAutodriveStart : 300);
    case kPitExit:
      return static_cast<float>(t ? t->m_iBoxAutodriveEnd : 50);
    default:
      return static_cast<float>(t ? t->m_iBoxPitStopPoint : 200);
  }
}

bool CKD_AIPilot::IsPastPitMarker(int which) const {
  const CKD_SplineInfo* s = CurrentSample();
  return m_pPit && m_oFollower.GetSpline() == m_pPit && s && s->m_fDistanceToEnd < PitMarker(which);
}

int CKD_AIPilot::GetRunLength() const {
  const SKD_RaceParameters* rp = RaceParameters();
  return rp && rp->m_iFastLaps > 0 ? rp->m_iFastLaps : 1;
}

float CKD_AIPilot::PracticeSpeedFactor() const {
  // The out-lap and the in-lap are ridden slower.
  const SKD_RaceParameters* rp = RaceParameters();
  if (!IsPracticeType() || !rp || !(rp->m_fSlowLapMult > 0.0f)) return 1.0f;
  return (m_iPracticeLaps == 0 || m_iPracticeLaps == GetRunLength() + 1) ? rp->m_fSlowLapMult : 1.0f;
}

void CKD_AIPilot::EnterPitLane() {
  const CKD_SplineInfo* s = CurrentSample();
  if (s && s->m_fDistanceToEnd > PitMarker(kPitEntry)) {
    if (m_bStopInBox) {
      m_bStopPending = 1;
      m_fPitEntryTime = m_fClock;
    } else {
      m_bPitExitPending = 1;
    }
  }
  if (IsRemotePlayer())
    m_bPitBoxReached = 1;
  else
    EnterState(ST_PIT_LANE);
}

const CKD_SplineInfo* CKD_AIPilot::PitJoinSample() const {
  // Where the pit lane joins the lap: its link from the lane's last
  // sample, else the racing line's first sample.
  if (!m_pRacing || m_pRacing->GetNumSamples() <= 0) return nullptr;
  const CKD_SplineInfo* join = nullptr;
  const int last = m_pPit ? m_pPit->GetNumSamples() - 1 : -1;
  for (int i = 0; m_pLinks && i < m_pLinks->GetCount() && !join; ++i) {
    const SKD_SampledSplineLinkNode* node = m_pLinks->GetNode(i);
    if (node->m_pSplineA == m_pPit && node->m_iSampleA == last && node->m_pSplineB == m_pRacing)
      join = m_pRacing->GetSample(node->m_iSampleB);
    else if (node->m_pSplineB == m_pPit && node->m_iSampleB == last && node->m_pSplineA == m_pRacing)
      join = m_pRacing->GetSample(node->m_iSampleA);
  }
  return join ? join : m_pRacing->GetSample(0);
}

void CKD_AIPilot::RejoinRacingLine(const GVector3& position) {
  const CKD_SplineInfo* join = PitJoinSample();
  if (!join) return;
  m_oFollower.SetSample(m_pRacing, join);
  m_oFollower.Advance(position);
  m_bOnPitSpline = m_bLeavingPit = 0;
  float r = m_oFollower.GetDistance() - m_fReferenceDistance;
  if (!(r > 0.0f)) r += m_pRacing->GetLength();
  m_fRemaining = m_fPreviousRemaining = r;
}

int CKD_AIPilot::PitBoxSample() const {
  // The first sample from the lane's second on whose distance to the end
  // is below the box marker.
  const int n = m_pPit ? m_pPit->GetNumSamples() : 0;
  const float box = PitMarker(kPitBox);
  for (int i = 1; i < n; ++i)
    if (m_pPit->GetSample(i)->m_fDistanceToEnd < box) return i;
  return n - 1;
}

bool CKD_AIPilot::IsPitBoxFree() const {
  const int at = PitBoxSample();
  if (at < 0 || !m_pEntries) return true;
  const GVector3& box = m_pPit->GetSample(at)->m_vPos;
  for (int i = 0; i < m_iEntryCount; ++i) {
    const CKD_PhysicsComponent* o = OtherPhysics(i);
    if (i == m_iOwnIndex || !o || (o->m_wFlags & (kInBox | Vehicle::kNotRacing3))) continue;
    if ((o->m_Body.m_vPosition - box).Length2() < kBoxClearance * kBoxClearance) return false;
  }
  return true;
}

void CKD_AIPilot::TeleportToPit(float) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !m_pPit || m_pPit->GetNumSamples() < 2) return;
  const int n = m_pPit->GetNumSamples();
  const int at = PitBoxSample();
  const CKD_SplineInfo* s = m_pPit->GetSample(at);
  const CKD_SplineInfo* ahead = m_pPit->GetSample(at + 5 < n ? at + 5 : n - 1);
  GVector3 dir = ahead->m_vPos - s->m_vPos;
  if (ahead == s && at > 0) dir = s->m_vPos - m_pPit->GetSample(at - 1)->m_vPos;
  dir.y = 0.0f;
  const float len = dir.Length();
  dir = len > 1e-6f ? dir / len : GVector3(0.0f, 0.0f, 1.0f);
  // The box: at rest on the ground there, the rest of the bike as it was.
  CKD_StcTriangle walker;
  GVector3 ground = s->m_vPos;
  if (m_pTrackMap && walker.Locate(s->m_vPos.x, s->m_vPos.z, m_pTrackMap)) {
    ground = walker.m_vPos;
    p->SetGroundContact(walker);
    for (CKD_StcTriangle& hull : p->m_aoHullGround) hull = walker;
  }
  p->PlaceAt(ground, dir, GVector3(0.0f, 1.0f, 0.0f), false, p->m_Params.fCGHeight);
  p->UpdateWheelFrames();
  m_oFollower.SetSample(m_pPit, m_pPit->GetSample(0));
  m_oFollower.Advance(p->m_Body.m_vPosition);
  m_bOnPitSpline = 1;
  m_fRemaining = m_fPreviousRemaining = m_oFollower.GetDistance();
  m_cBackward = 0;
  m_sHoldCounter = 0;
}

void CKD_AIPilot::CheckPracticeLap(int32_t& seed) {
  const float L = GetSplineLength();
  if (!m_bOnPitSpline && L > 0.0f && m_fRemaining - m_fPreviousRemaining > 0.8f * L) SimulatePracticeLap(seed);
}

void CKD_AIPilot::SimulatePracticeLap(int32_t& seed) {
  const SKD_RaceParameters* rp = RaceParameters();
  SKD_VehicleEntry* e = m_pVehicle ? m_pVehicle->GetEntry() : nullptr;
  const float r = Ran0(seed);
  if (!e) return;
  const float p1 = rp ? rp->m_fMinTimeRange : 1.0f, p2 = rp ? rp->m_fMaxTimeRange : 1.0f;
  const CDB_Track* track = Race() ? Race()->GetTrackRecord() : nullptr;
  const float base = KD_SimulatedLapBase(m_pProfile, track, p1, p2, r);
  float f[3];
  if (!KD_IdealLapFactors(track, Race() ? Race()->GetDifficulty() : 1, rp && rp->m_bWet, f)) {
    // No ideal times for the track: its racing line at 40 m/s.
    f[2] = GetSplineLength() > 0.0f ? GetSplineLength() / 40.0f : 120.0f;
    f[0] = f[2] / 3.0f;
    f[1] = 2.0f * f[2] / 3.0f;
  }
  float t[3] = {f[0] * base, f[1] * base, f[2] * base};
  if (m_iPracticeLaps == 0 || m_iPracticeLaps == GetRunLength() + 1)
    for (float& x : t) x += kSlowLapPenalty;
  ++m_iPracticeLaps;
  SKD_RaceTimeRecord& times = e->m_oTime;
  times.m_fLastLap = t[2];
  if (t[2] < times.m_fBestLap) {
    times.m_fBestLap = t[2];
    times.m_afBestLapSplits[0] = t[0];
    times.m_afBestLapSplits[1] = t[1];
  }
}

void CKD_AIPilot::CheckPracticePitIn() {
  if (!IsPracticeType() || m_iPracticeLaps < GetRunLength() + 1 || !m_pPit || m_pPit->GetNumSamples() < 2) return;
  if (m_oFollower.GetSpline() != m_pRacing || !m_pTargetSample || !m_pLinks || !(m_fRemaining < 1000.0f)) return;
  const int target = m_pRacing->IndexOf(m_pTargetSample);
  for (int i = 0; i < m_pLinks->GetCount(); ++i) {
    const SKD_SampledSplineLinkNode* node = m_pLinks->GetNode(i);
    if (node->m_pSplineA != m_pRacing || node->m_pSplineB != m_pPit || node->m_iSampleA != target) continue;
    const CKD_PhysicsComponent* p = Physics();
    m_oFollower.SetSample(m_pPit, m_pPit->GetSample(0));
    if (p) m_oFollower.Advance(p->m_Body.m_vPosition);
    m_bOnPitSpline = 1;
    m_bStopPending = 1;
    m_fRemaining = m_fPreviousRemaining = m_pPit->GetLength();
    return;
  }
}

void CKD_AIPilot::StatePitLane(const CKD_SplineInfo* target) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  if (p->m_wFlags & Vehicle::kHuman) ClearControls();
  p->m_cRiderPosture = 0;
  FollowLine(target, 1.0f);
  DriveToSpeed(target, 1.0f);
  if (m_bStopPending && IsPastPitMarker(kPitBox)) {
    m_bStopPending = 0;
    if (!IsHumanPlayer()) {
      EnterState(ST_PIT_BOX);
      return;
    }
    if (!IsRemotePlayer()) p->SendEvent(CKD_PhysicsComponent::kEventToPitBox, m_iOwnIndex);
  }
  if (m_bPitExitPending && IsPastPitMarker(kPitExit)) {
    m_bPitExitPending = 0;
    if (CKD_PlayComponent* play = Play()) play->m_bPitExit = 1;
  }
  // The sample tracks' lanes have no surface of their own: past the exit
  // marker the bike is off the lane.
  if (!m_bOnPitSpline || IsPastPitMarker(kPitExit)) {
    if (IsAIDriven() && !IsHumanPlayer()) {
      m_bLeavingPit = 1;
      EnterState(ST_RACING);
    } else {
      UseHumanPhysics();
      EnterState(IsRemotePlayer() ? ST_REMOTE : ST_HUMAN);
      if (m_pRacing && m_pRacing->GetNumSamples() > 0) m_oFollower.Reset(m_pRacing, p->m_Body.m_vPosition);
      m_bOnPitSpline = m_bLeavingPit = 0;
      float r = m_oFollower.GetDistance() - m_fReferenceDistance;
      if (!(r > 0.0f)) r += GetSplineLength();
      m_fRemaining = m_fPreviousRemaining = r;
    }
  }
}

void CKD_AIPilot::StatePitBox(int32_t& seed) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  FullBrakes();
  // Every half second a chance to go out; nobody watches a headless race,
  // so the bike is never seen leaving.
  ++m_iStateCounter;
  if (static_cast<float>(m_iStateCounter) < Steps(0.5f)) return;
  m_iStateCounter = 0;
  const SKD_RaceParameters* rp = RaceParameters();
  const float chance = rp ? rp->m_fProbSpawn : 0.0f;
  // The draw is made every half second; a bike still standing where the
  // box puts its rider holds him back.
  if (!(chance > Ran0(seed)) || !IsPitBoxFree()) return;
  p->m_wFlags = static_cast<uint16_t>(p->m_wFlags & ~kInBox);
  m_iPracticeLaps = 0;
  m_bLeavingPit = 1;
  TeleportToPit(m_fDt);
  m_bOnPitSpline = 1;
  m_bStopPending = 0;
  EnterState(ST_PIT_LANE);
}

void CKD_AIPilot::LaunchOnLine(const CKD_SplineInfo* sample, float clock, bool remote) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !m_pRacing || m_pRacing->GetNumSamples() <= 0) return;
  m_oFollower.SetSample(m_pRacing, sample ? sample : m_pRacing->GetSample(0));
  m_oFollower.Advance(p->m_Body.m_vPosition);
  m_bOnPitSpline = m_bLeavingPit = 0;
  m_cBackward = 0;
  m_sHoldCounter = 0;
  float r = m_oFollower.GetDistance() - m_fReferenceDistance;
  if (!(r > 0.0f)) r += m_pRacing->GetLength();
  m_fRemaining = m_fPreviousRemaining = r;
  if (remote) {
    UseHumanPhysics();
    return;
  }
  UseAIPhysics();
  EnterState(ST_RACING);
  m_bHandOver = 1;
  m_fHandOverTime = clock;
}

void CKD_AIPilot::LaunchIntoPitLane(float dt, bool remote) {
  TeleportToPit(dt);
  if (!remote) {
    UseAIPhysics();
    EnterState(ST_PIT_LANE);
  }
  m_bOnPitSpline = 1;
  m_bStopPending = 0;
}
