// The physics component's crash state, the crash reset beside the racing
// line and the recovery window after it.
#include <cmath>

#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "gamelib/vehicles/ai/IKD_TrackGuide.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PhysicsReport.h"

using ORV::GVector3;
using Physics::Wheel;

namespace physics_crash {

constexpr float kWindowSeconds = 6.0f;

// Whole iterations in seconds: 1/120 s is a little more than a 120th in
// float, so a plain truncation of 6 s would give 719; a thousandth of an
// iteration of slack keeps the whole count.
int32_t Iterations(float seconds, float tau) { return static_cast<int32_t>(seconds / tau + 1e-3f); }

int Wrap(int i, int n, bool closed) {
  if (closed) return ((i % n) + n) % n;
  return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

}  // namespace physics_crash

using namespace physics_crash;

float CKD_PhysicsComponent::IterationStep() const {
  const int n = m_Params.iIterations < 1 ? 1 : m_Params.iIterations;
  return *Physics::GetTimeStep() / static_cast<float>(n);
}

void CKD_PhysicsComponent::StartGhostWindow() {
  m_State.m_iGhostSteps = Iterations(kWindowSeconds, IterationStep());
}

float CKD_PhysicsComponent::GetGhostBlend() const {
  if (m_State.m_iGhostSteps <= 0) return 1.0f;
  const float x = static_cast<float>(m_State.m_iGhostSteps) * IterationStep() / kWindowSeconds;
  return 1.0f - 0.7f * x;
}

float CKD_PhysicsComponent::GetCrashFade() const {
  // The crash steps count iterations, so the time left is steps x tau.
  if (m_State.m_nCrashSteps <= 0) return 0.0f;
  const float t = static_cast<float>(m_State.m_nCrashSteps) * IterationStep();
  if (t > 0.65f) return 0.0f;
  if (t < 0.05f) return 1.0f;
  return 1.0f - (t - 0.05f) / 0.6f;
}

void CKD_PhysicsComponent::StartCrash() {
  if (SkidState() == kSkidCrashed) return;
  if (!(m_wFlags & (kNotRacing6 | kNoCrash))) {
    // A ghost copy's guidance starts again where its rider's did: the
    // riding aids and the crash reset follow it. Only a rider's crash is
    // an event.
    if (IKD_TrackGuide* guide = m_pOwner ? m_pOwner->GetTrackGuide() : nullptr) guide->ResetTracking();
    if (!(m_wFlags & kNotRacing3)) SendEvent(kEventRider, 0);
  }
  m_State.m_fLeanAngle = 0.0f;
  m_State.m_fSteerAngle = 0.0f;
  // Counted down once per iteration by the motion update: set in
  // iterations, so that a kind with several iterations per sub-step
  // crashes for as long as the others.
  const float duration = m_pCrashSettings ? m_pCrashSettings->m_fCrashDuration : SKD_CrashSettings{}.m_fCrashDuration;
  const int32_t steps = Iterations(duration < 270.0f ? duration : 270.0f, IterationStep());
  m_State.m_nCrashSteps = static_cast<int16_t>(steps > 32767 ? 32767 : steps);
  SetSkidState(kSkidCrashed);
  m_State.m_uState &= ~(1u << 10);
  const int kind = DisturbKind();
  if (kind == kRearBrakeWeave)
    m_State.m_fDisturbDuration = -1.0f;
  else if (kind == kAccelWeave && m_State.m_fDisturbDuration > 0.0f)
    m_State.m_fDisturbDuration = 1.0f;
  else
    m_State.m_fDisturbDuration = 0.0f;
  m_State.m_uState &= ~7u;
  m_State.m_fDisturbIntensity = 0.0f;
  m_State.m_fDisturbTime = 0.0f;
}

void CKD_PhysicsComponent::RecoveryTick() {
  if (m_State.m_iGhostSteps > 0) --m_State.m_iGhostSteps;
  IKD_TrackGuide* guide = m_pOwner ? m_pOwner->GetTrackGuide() : nullptr;
  if (!guide) return;
  if (m_bOffTrack) {
    if (!guide->IsOutside(0.5f)) m_bOffTrack = 0;
  } else if (guide->IsOutside(0.0f)) {
    m_bOffTrack = 1;
    m_iOffTrackSegment = guide->GetCurrentSegment();
  }
}

void CKD_PhysicsComponent::CrashReset() {
  m_State.m_fContactTime = 0.0f;
  m_State.m_fContactGap = 0.2f;
  StartGhostWindow();
  const int32_t window = m_State.m_iGhostSteps;
  IKD_TrackGuide* guide = m_pOwner ? m_pOwner->GetTrackGuide() : nullptr;
  const int count = guide ? guide->GetSampleCount() : 0;
  GVector3 place = m_Body.m_vPosition;
  GVector3 heading = m_Body.ZAxis();
  bool haveHeading = false;
  if (count > 0) {
    const bool closed = guide->IsClosed();
    int s = Wrap(guide->GetCurrentSample(), count, closed);
    if (guide->IsOutside(-30.0f)) s = Wrap(m_iOffTrackSegment, count, closed);
    // Bikes reset here before this one (shorter windows left, or equal
    // with a higher index) push it back one sample each.
    int congestion = 0;
    const float mine = static_cast<float>(window) * IterationStep();
    for (int i = 0; m_pObstacles && i < m_pObstacles->m_iNumEntries; ++i) {
      IKD_RaceVehicle* other = m_pObstacles->GetVehicle(i);
      CKD_PhysicsComponent* o = other ? other->GetPhysicsComponent() : nullptr;
      IKD_TrackGuide* og = other ? other->GetTrackGuide() : nullptr;
      if (!o || o == this || !og) continue;
      // A ghost copy and a bike never meet: neither pushes the other back
      // (a ghost puts itself back where its rider was put back).
      if ((m_wFlags | o->m_wFlags) & kNotRacing3) continue;
      // Bikes already put back here are in their recovery window.
      if (o->m_State.m_iGhostSteps <= 0) continue;
      int d = og->GetCurrentSample() - s;
      if (closed) d = Wrap(d + 2, count, true) - 2;
      if (d < -2 || d > 2) continue;
      const float theirs = static_cast<float>(o->m_State.m_iGhostSteps) * o->IterationStep();
      if (theirs < mine || (theirs == mine && o->m_iIndex > m_iIndex)) ++congestion;
    }
    const int r = Wrap(s - congestion, count, closed);
    // A copy: a guide may hand out every sample in one scratch record.
    const SKD_GuideSample sample = guide->GetSample(r);
    const float offset = sample.m_fRoomNegative > sample.m_fRoomPositive ? -(sample.m_fRoomNegative - 1.0f)
                                                                         : sample.m_fRoomPositive - 1.0f;
    place = sample.m_vPosition + sample.m_vSide * offset;
    if (closed || r + 5 < count) {
      heading = guide->GetSample(Wrap(r + 5, count, closed)).m_vPosition - sample.m_vPosition;
      haveHeading = true;
    } else if (r - 5 >= 0) {
      heading = sample.m_vPosition - guide->GetSample(r - 5).m_vPosition;
      haveHeading = true;
    } else {
      // Too short a spline for a heading: keep the bike's own.
      Physics::Report("spline samples", "CKD_PhysicsComponent::CrashReset", "spline too short for a heading");
    }
  }
  // On the ground below the reset point, at the height the bike settled at.
  const float drop = m_fGroundDrop > 0.0f ? m_fGroundDrop : m_Params.fCGHeight;
  GVector3 ground;
  float y = drop + place.y;
  if (m_pObstacles && m_pObstacles->RelocateGroundContact(m_iIndex, GVector3(place.x, place.y - 200.0f, place.z), ground))
    y = drop + ground.y;
  m_Body.m_vPosition = GVector3(place.x, y, place.z);
  m_vReferencePoint = m_Body.m_vPosition;
  if (m_pObstacles) {
    const float dt = 2.0f * *Physics::GetTimeStep() / static_cast<float>(m_iSubsteps < 1 ? 1 : m_iSubsteps);
    m_pObstacles->CalcWheelCollisionNew(dt, *this, Wheel::kFront);
    m_pObstacles->CalcWheelCollisionNew(dt, *this, Wheel::kRear);
  }
  Reset(false);
  m_State.m_iGhostSteps = window;
  // Upright along the spline: its yaw and pitch, no roll.
  GVector3 forward(heading.x, haveHeading ? heading.y : 0.0f, heading.z);
  if (forward.Length2() < 1e-8f) forward = GVector3(0.0f, 0.0f, 1.0f);
  forward.Normalize();
  GVector3 lateral = GVector3(0.0f, 1.0f, 0.0f) ^ forward;
  if (lateral.Length2() < 1e-8f) lateral = GVector3(1.0f, 0.0f, 0.0f);
  lateral.Normalize();
  const GVector3 up = forward ^ lateral;
  m_Body.m_mMatrix = ORV::GMatrix(lateral, up, forward);
  m_Body.SyncOrientationFromMatrix();
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  m_Body.m_vForce = m_Body.m_vTorque = m_Body.m_vMomentum = m_Body.m_vAngularMomentum = zero;
  m_Body.m_vAcceleration = zero;
  m_Body.UpdateVelocities();
  m_fPitch = 0.0f;
  m_fFlatFactor = 1.0f;
  m_State.m_fSkidTimer = 0.0f;
  m_State.m_fBurnOutTimer = 0.0f;
  m_bHullValid = 0;
}
