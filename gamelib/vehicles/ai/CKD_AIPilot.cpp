/*
 * Follows a spline with one bike and keeps the state machine that rides it. Init binds the splines
 * and builds the speed tables, and SnapToPosition clears the last run and asks for a restart,
 * which makes the next Update call Start to choose the first state. From then on TrackPosition
 * moves the follower and renews the remaining distance, and Update counts stuck time, handles
 * mistakes and hand-over and runs the current state. SaveState and LoadState carry the same fields
 * through a fixed byte layout, so the two must change together.
 */
#include "gamelib/vehicles/ai/CKD_AIPilot.h"

#include <cmath>
#include <cstring>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/physics/CollisionManager.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PhysicsReport.h"
#include "orv/LittleEndian.h"

using ORV::GVector3;
using Physics::Vehicle;

namespace ai_pilot {

using namespace ORV::le;

// Takes 12 bytes, three little-endian floats in the order x, y, z; GetVec reads the same layout
// back.
void PutVec(uint8_t* p, const GVector3& v) {
  PutF32(p, v.x);
  PutF32(p + 4, v.y);
  PutF32(p + 8, v.z);
}
GVector3 GetVec(const uint8_t* p) { return GVector3(GetF32(p), GetF32(p + 4), GetF32(p + 8)); }

}  // namespace ai_pilot

CKD_AIPilot::CKD_AIPilot() = default;

// ------------------------------------------------------------- links

CKD_PhysicsComponent* CKD_AIPilot::Physics() const { return m_pVehicle ? m_pVehicle->Physics() : nullptr; }

CKD_PhysicsComponent* CKD_AIPilot::OtherPhysics(int vehicle) const {
  if (!m_pEntries || vehicle < 0 || vehicle >= m_iEntryCount) return nullptr;
  return m_pEntries[vehicle].Physics();
}

CKD_AIPilot* CKD_AIPilot::OtherPilot(int vehicle) const {
  if (!m_pEntries || vehicle < 0 || vehicle >= m_iEntryCount) return nullptr;
  return m_pEntries[vehicle].GetPilot();
}

CKD_PlayComponent* CKD_AIPilot::Play() const { return m_pVehicle ? m_pVehicle->GetPlayComponent() : nullptr; }

const SKD_RaceTimeRecord* CKD_AIPilot::Times() const {
  return (m_pVehicle && m_pVehicle->GetEntry()) ? &m_pVehicle->GetEntry()->m_oTime : nullptr;
}

IKD_VehicleRace* CKD_AIPilot::Race() const { return m_pVehicle ? m_pVehicle->GetRace() : nullptr; }
// Without a race the state reads 7 and the kind 0x2, so Start then takes neither of its branches
// for states 1 and 3 and does not count as online.
int CKD_AIPilot::RaceState() const { return Race() ? Race()->GetRaceState() : 7; }
uint32_t CKD_AIPilot::RaceKind() const { return Race() ? Race()->GetRaceKind() : 0x2u; }

bool CKD_AIPilot::IsHumanPlayer() const {
  const SKD_VehicleEntry* e = m_pVehicle ? m_pVehicle->GetEntry() : nullptr;
  return e && (e->m_uFlags & SKD_VehicleEntry::HUMAN);
}
bool CKD_AIPilot::IsRemotePlayer() const {
  const SKD_VehicleEntry* e = m_pVehicle ? m_pVehicle->GetEntry() : nullptr;
  return e && (e->m_uFlags & SKD_VehicleEntry::REMOTE);
}
bool CKD_AIPilot::IsFallen() const {
  const CKD_PhysicsComponent* p = Physics();
  return p && p->SkidState() == Vehicle::kSkidCrashed;
}
bool CKD_AIPilot::IsAIDriven() const {
  const CKD_PhysicsComponent* p = Physics();
  return p && (p->m_wFlags & Vehicle::kAI);
}
bool CKD_AIPilot::IsRetired() const {
  const SKD_RaceTimeRecord* t = Times();
  return t && (t->m_uResultFlags & SKD_RaceTimeRecord::RETIRED);
}
bool CKD_AIPilot::IsBeingLapped() const {
  // Being lapped: a vehicle behind has completed more laps than this one.
  const SKD_RaceTimeRecord* mine = Times();
  const CKD_PlayComponent* play = Play();
  if (!mine || !play || !m_pEntries) return false;
  for (int i = 0; i < m_iEntryCount; ++i) {
    if (i == m_iOwnIndex) continue;
    const SKD_VehicleEntry* e = m_pEntries[i].GetEntry();
    const float x = DistanceTo(i);
    // Looks at vehicles less than 40 behind. The strict test against 0 also drops indices for
    // which DistanceTo has no value, since it returns 0 for them.
    if (e && x < 0.0f && x > -40.0f && e->m_oTime.m_iLaps > mine->m_iLaps) return true;
  }
  return false;
}
float CKD_AIPilot::Speed() const {
  const CKD_PhysicsComponent* p = Physics();
  return p ? p->m_State.m_fSpeed : 0.0f;
}
float CKD_AIPilot::LeanRatio() const {
  const CKD_PhysicsComponent* p = Physics();
  // The negated comparison turns away a zero limit and a NaN one alike, so the division below has
  // a usable divisor.
  if (!p || !(std::fabs(p->m_Params.fLeanLimit) > 1e-6f)) return 0.0f;
  return p->m_State.m_fLeanAngle / p->m_Params.fLeanLimit;
}
// The bike physics keeps no wheelie amount of its own: a bike never counts
// as lifted here.
float CKD_AIPilot::Wheelie() const { return 0.0f; }
// Converts seconds into substeps: 0.5 s at a step of 0.01 gives 50. The result is 0 as long as no
// Update has stored a positive step.
float CKD_AIPilot::Steps(float seconds) const { return m_fDt > 0.0f ? seconds / m_fDt : 0.0f; }

float CKD_AIPilot::DistanceTo(int vehicle) const {
  if (!m_pfDistanceRow || vehicle < 0 || vehicle >= m_iVehicleCount) return 0.0f;
  return m_pfDistanceRow[vehicle];
}

void CKD_AIPilot::SetHumans(CKD_Vehicle* const* humans, int count) {
  m_iHumanCount = 0;
  for (int i = 0; i < count && i < 4; ++i) m_apHumans[m_iHumanCount++] = humans[i];
}

// The mark lasts until the end of the next Update, which clears it after the state has run. With
// several contacts in between, the last one reported is kept.
void CKD_AIPilot::SetCollided(int other) {
  m_bCollided = 1;
  m_iContact = other;
}

// ------------------------------------------------------------- set-up

void CKD_AIPilot::SetReferenceSample(const CKD_SplineInfo* sample) {
  m_fReferenceDistance = sample ? sample->m_fDistanceToEnd : 0.0f;
}

void CKD_AIPilot::SetStartPose(const GVector3& position, const GVector3& direction, const GVector3& up,
                               uint8_t flag) {
  m_vStartPosition = position;
  m_vStartDirection = direction;
  m_vStartUp = up;
  m_uStartFlag = flag;
}

// The vehicle, parameters, profile and reference sample have to be set beforehand, since the snap
// and the speed tables below draw on them.
void CKD_AIPilot::Init(CKD_SampledSpline* racing, CKD_SampledSpline* pit, const CKD_SplineLinkTable* links,
                       const GVector3& position, int vehicles) {
  m_pRacing = racing;
  m_pPit = pit;
  m_pLinks = links;
  // There is one table per spline, sized by its sample count, so a sample index of one spline must
  // not be used on the table of the other.
  m_aoTables[0].Allocate(racing ? racing->GetNumSamples() : 0);
  m_aoTables[1].Allocate(pit ? pit->GetNumSamples() : 0);
  m_iVehicleCount = vehicles < 0 ? 0 : (vehicles > kMaxVehicles ? kMaxVehicles : vehicles);
  m_cBackward = 0;
  m_sHoldCounter = 0;
  SnapToPosition(position);
  CKD_PhysicsComponent* p = Physics();
  if (p && IsHumanPlayer()) {
    // A human's bike is put into both drive modes in turn so that tables are built under each; the
    // order leaves it in human mode at the end.
    UseAIPhysics();
    BuildSpeedTables(0, true);
    UseHumanPhysics();
    BuildSpeedTables(1, true);
  } else {
    BuildSpeedTables(0, true);
    BuildSpeedTables(2, true);
  }
  m_fOwnMargin = m_pParams ? m_pParams->OutOfTrackSelf : 0.0f;
  m_bRestartRequest = 1;
}

void CKD_AIPilot::SnapToPosition(const GVector3& position) {
  // A new start: nothing of the last run stays with the pilot.
  m_bOnPitSpline = m_bLeavingPit = m_bStopPending = m_bPitExitPending = m_bPitBoxReached = 0;
  m_bHandOver = m_bFallArmed = m_bFallAtLimit = m_bFallForward = m_bFallSide = 0;
  m_bPrevTargetStraight = m_bSteerTooLarge = m_bCollided = 0;
  m_fSteerMistake = m_fHeadingError = 0.0f;
  m_iTarget = m_iContact = -1;
  m_iPassingSide = 1;
  m_bRubberOn = 0;
  m_fRubberMult = 1.0f;
  m_iPracticeLaps = 0;
  m_iStuck = m_iStateCounter = 0;
  m_uState = ST_GRID;
  // The follower has to be placed before the distances below are taken, as the spline length and
  // the distance to the end both come from it.
  if (m_pRacing && m_pRacing->GetNumSamples() > 0) m_oFollower.Init(m_pRacing, m_pLinks, position);
  m_cBackward = 0;
  m_sHoldCounter = 0;
  const float L = GetSplineLength();
  float r = m_oFollower.GetDistance() - m_fReferenceDistance;
  if (!(r > 0.0f)) r += L;
  m_fRemaining = m_fPreviousRemaining = r;
  m_fDistanceCopy = m_oFollower.GetDistance();
  m_bRestartRequest = 1;
}

void CKD_AIPilot::ClearControls() {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  p->m_cThrottle = p->m_cFrontBrake = p->m_cRearBrake = 0;
  p->m_cSteer = p->m_cRiderPosture = 0;
}

void CKD_AIPilot::FullBrakes() {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  // Sets the low seven bits and keeps the top one, so the brake value cannot drop: 0x20 becomes
  // 0x7F and 0x90 becomes 0xFF.
  p->m_cFrontBrake = static_cast<uint8_t>(p->m_cFrontBrake | 0x7F);
  p->m_cRearBrake = static_cast<uint8_t>(p->m_cRearBrake | 0x7F);
}

void CKD_AIPilot::UseAIPhysics() {
  CKD_PhysicsComponent* p = Physics();
  // The mode is set only when the flag is missing, so states can call this repeatedly without
  // switching the physics again.
  if (p && !(p->m_wFlags & Vehicle::kAI)) p->SetDriveMode(Vehicle::kAI, nullptr);
}

void CKD_AIPilot::UseHumanPhysics() {
  CKD_PhysicsComponent* p = Physics();
  if (p && !(p->m_wFlags & Vehicle::kHuman)) p->SetDriveMode(Vehicle::kHuman, nullptr);
}

// Start sets the counter to -1, so the first count brings it to 0.
void CKD_AIPilot::CountLap() { ++m_iLapCounter; }

void CKD_AIPilot::UpdateLateralOffset() {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !CurrentSample()) return;
  // Measures from the midpoint of the two tyre contact points, not from the body, and projects it
  // on the side vector of the current sample. Without a sample the old offset stays.
  const GVector3 centre = (p->m_aWheels[0].m_oPatch.m_vContactPoint + p->m_aWheels[1].m_oPatch.m_vContactPoint) * 0.5f;
  m_fLateralOffset = (centre - CurrentSample()->m_vPos) * CurrentSample()->m_vSide;
}

// ------------------------------------------------------------- tracking

void CKD_AIPilot::TrackPosition(const GVector3& position, float) {
  CKD_SampledSpline* spline = m_oFollower.GetSpline();
  if (!spline || !CurrentSample()) return;
  const CKD_PhysicsComponent* p = Physics();
  const bool human = p && (p->m_wFlags & Vehicle::kHuman);
  // This is a squared distance: the limits 400 and 14400 below stand for 20 and 120.
  const float s = (position - CurrentSample()->m_vPos).Length2();
  bool relocate = false, quickClear = false;
  if (human && m_sHoldCounter <= 0) {
    // A negative hold is a waiting time that climbs by 2 per step: -400 takes 200 steps to reach
    // 0. An even value can be cut short while the backward count is 1 to 3. The odd -401 set after
    // such a cut stays odd, so it has to run out.
    if (m_sHoldCounter < 0) {
      if ((m_sHoldCounter & 1) == 0 && m_cBackward >= 1 && m_cBackward <= 3) {
        m_sHoldCounter = 0;
        quickClear = true;
      } else {
        m_sHoldCounter = static_cast<int16_t>(m_sHoldCounter + 2 > 0 ? 0 : m_sHoldCounter + 2);
      }
    }
    if (s > 400.0f && m_sHoldCounter == 0) relocate = true;
  }
  if (s <= 14400.0f && !relocate) {
    const bool ranPast = m_oFollower.Advance(position);
    // Only the pit lane has an end to run off. The return skips the rest of this step, including
    // the renewal of the remaining distances.
    if (ranPast && m_bOnPitSpline && m_pPit && spline == m_pPit && SampleIndex() == m_pPit->GetNumSamples() - 1) {
      // Off the end of the pit lane: back on the racing line.
      RejoinRacingLine(position);
      return;
    }
  } else {
    const CKD_SplineInfo* old = CurrentSample();
    m_oFollower.Reset(spline, position);
    const CKD_SplineInfo* found = CurrentSample();
    const bool ground = !m_pCollisions || !found || found->m_uGroundTriangle <= CKD_SplineInfo::kMaxTriangle;
    if (!ground) {
      // The index is stored plus one so that sample 0 can be told from a hold of 0, which means no
      // hold.
      m_sHoldCounter = static_cast<int16_t>(spline->IndexOf(found) + 1);
    } else if (relocate) {
      // For a human more than 20 off the sample, the Reset above serves just to test the ground
      // there; the follower goes back to the old sample and steps on from it, and the waiting time
      // begins.
      m_oFollower.SetSample(spline, old);
      m_oFollower.Advance(position);
      m_sHoldCounter = static_cast<int16_t>(quickClear ? -401 : -400);
    }
  }
  if (m_sHoldCounter > 0) {
    if (m_sHoldCounter == SampleIndex() + 1)
      m_sHoldCounter = 0;
    else
      m_oFollower.Reset(spline, position);
  }
  if (m_sHoldCounter <= 0 && p) {
    const GVector3 t = m_oFollower.GetTangent();
    // Counts riding against the spline between 0 and 4. It rises and falls by one per step, so a
    // single backward step does not read as a lasting turn.
    if (p->m_Body.m_vVelocity * t < -0.5f) {
      if (m_cBackward < 4) ++m_cBackward;
    } else if (m_cBackward > 0) {
      --m_cBackward;
    }
  }
  m_fPreviousRemaining = m_fRemaining;
  // The pit lane is open and does not pass the reference point, so there the distance runs to the
  // end of the lane and no reference is subtracted.
  float r = m_oFollower.GetDistance() - (m_bOnPitSpline ? 0.0f : m_fReferenceDistance);
  if (!(r > 0.0f)) r += m_oFollower.GetSpline()->GetLength();
  m_fRemaining = r;
  m_fDistanceCopy = m_oFollower.GetDistance();
}

// ------------------------------------------------------------- update

void CKD_AIPilot::Update(int32_t& seed, float dt) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !m_pRacing || m_pRacing->GetNumSamples() <= 0) return;
  m_fDt = dt;
  if (p->m_wFlags & Vehicle::kAI) ClearControls();
  // A clock of 0 counts as a start too, so Start repeats as long as the clock stands at 0.
  if (m_fClock == 0.0f || m_bRestartRequest) {
    m_bRestartRequest = 0;
    Start(seed, dt);
  }
  // Fetched after Start, which can change the state and the spline the target depends on.
  const CKD_SplineInfo* target = GetTargetSample();
  // While control is suspended the stuck counter is frozen, neither growing nor reset.
  if (!m_pVehicle->IsControlSuspended()) {
    if (Speed() < 3.0f && !IsFallen() && (p->m_wFlags & Vehicle::kAI))
      ++m_iStuck;
    else
      m_iStuck = 0;
  }
  if (!IsHumanPlayer() && RaceState() != 3 && !(p->m_wFlags & Vehicle::kFinished) && !IsPracticeType()) {
    UpdateMistakes(target, seed);
    // The lean ratio is compared with the limit angle as the physics holds
    // it, not with 1: a deliberate rule of the riders' mistakes.
    if (m_bFallAtLimit && std::fabs(LeanRatio()) >= p->m_Params.fLeanLimit) {
      // StartFall changes the state at once, so RunState below already runs the fall in this
      // substep.
      StartFall(true, seed);
      m_bFallAtLimit = 0;
    }
  }
  if (IsPracticeType() && !IsHumanPlayer() && !IsRemotePlayer()) CheckPracticeLap(seed);
  // Start lets the AI ride a human's bike for start mode 2; once more than 5 s have passed since
  // then, the bike goes to the player.
  if (m_bHandOver && m_fClock > m_fHandOverTime + 5.0f) {
    m_bHandOver = 0;
    UseHumanPhysics();
    EnterState(ST_HUMAN);
  }
  RunState(seed, target);
  // Cleared after RunState so that a contact reported before this Update is seen by exactly one
  // pass of the state.
  m_bCollided = 0;
  m_iContact = -1;
  m_cBodyEcho = p->m_cRiderPosture;
}

void CKD_AIPilot::Start(int32_t& seed, float) {
  // The branches below are tried in order and the first match wins, so race states 1 and 3 go
  // before the questions of who rides. The pit flags are cleared up here, and the start from the
  // box sets its own again further down.
  SelectTableMode();
  m_fSkidStart = m_fFallStart = -1.0f;
  m_uLastMotion = 0;
  m_fHeadingError = 0.0f;
  m_iLapCounter = -1;
  m_bOnPitSpline = m_bPitExitPending = m_bCollided = 0;
  m_cBodyEcho = 0;
  CKD_PhysicsComponent* p = Physics();
  m_vGridSlot = p ? p->m_vReferencePoint : m_vStartPosition;
  m_fStartTime = 0.0f;
  m_iStuck = m_iStateCounter = 0;
  m_fAlignmentStart = 0.0f;
  const IKD_VehicleRace* race = Race();
  const int startMode = race ? race->GetStartMode() : 0;
  // Start modes 2 and 3 begin away from the grid procedure, so no alignment is wanted for them,
  // nor before or after racing.
  m_bStartAlignment = !(startMode == 2 || startMode == 3 || (race && race->IsBeforeOrAfterRacing()));
  const bool online = (RaceKind() & 0x10) != 0;
  const int rs = RaceState();
  if (rs == 1 && !online) {
    UseAIPhysics();
    EnterState(ST_IDLE);
  } else if (rs == 3 && !online) {
    UseAIPhysics();
    EnterState(ST_FORMATION);
  } else if (p && (p->m_wFlags & Vehicle::kNotRacing3)) {
    UseHumanPhysics();
    EnterState(ST_HUMAN);
  } else if (IsRemotePlayer()) {
    UseHumanPhysics();
    EnterState(ST_REMOTE);
    if (startMode == 3) TeleportToPit(m_fDt);
  } else if (IsHumanPlayer() && startMode == 2) {
    m_bHandOver = 1;
    m_fHandOverTime = m_fClock;
    UseAIPhysics();
    EnterState(ST_RACING);
  } else if (IsHumanPlayer() && startMode == 3) {
    // A session that starts in the box: the pilot rides the lane out.
    TeleportToPit(m_fDt);
    UseAIPhysics();
    m_bStopPending = 0;
    // Set after the teleport, because GetActiveSplineData and TrackPosition ask this flag whether
    // the lane is being ridden.
    m_bOnPitSpline = 1;
    EnterState(ST_PIT_LANE);
  } else if (IsHumanPlayer() && !(p && (p->m_wFlags & Vehicle::kAI))) {
    UseHumanPhysics();
    EnterState(ST_HUMAN);
  } else {
    UseAIPhysics();
    // The one branch here that passes the seed, which EnterState needs to draw a start delay.
    EnterState(ST_GRID, &seed);
  }
}

void CKD_AIPilot::StartFall(bool forwardAllowed, int32_t& seed) {
  CKD_PhysicsComponent* p = Physics();
  m_iStateCounter = 0;
  m_bFallSide = LeanRatio() > 0.0f ? 1 : 0;
  if (p) {
    // The grip is saved before it is lowered to 0.8. A second call before the old value is put
    // back would save 0.8 and lose the original.
    m_fSavedGrip = GripOf(*p);
    SetGripOf(*p, 0.8f);
  }
  // The number is drawn even when it is not used, so the shared seed moves on by the same amount
  // in both cases. With ProbHiSide at 0.3 a draw of 0.2 gives a forward fall, 0.5 does not.
  const float draw = Ran0(seed);
  m_bFallForward = (forwardAllowed && m_pProfile && m_pProfile->ProbHiSide > draw) ? 1 : 0;
  m_uState = ST_FALLING;
}

void CKD_AIPilot::EnterState(int state, int32_t* seed) {
  // An unknown state becomes idle. The entry actions run before m_uState changes, so during them
  // it still holds the state being left.
  if (state < 0 || state >= kStates) state = ST_IDLE;
  CKD_PhysicsComponent* p = Physics();
  switch (state) {
    case ST_HUMAN:
      UseHumanPhysics();
      break;
    case ST_GRID: {
      const bool race = (RaceKind() & 0x02) != 0;
      // A draw of 0.25 with a StartDelay of 0.4 waits 0.1. Without a seed, a profile or kind bit
      // 0x02 the delay is 0.
      m_fStartDelay = (race && seed && m_pProfile) ? Ran0(*seed) * m_pProfile->StartDelay : 0.0f;
      break;
    }
    case ST_RECOVER:
    case ST_OVERTAKE:
    case ST_OVERTAKE_HUMAN:
    case ST_AVOID:
    case ST_CONTACT:
    case ST_GIVE_WAY:
      // These states share one step counter, so it restarts on entry; otherwise time spent in the
      // previous state would count.
      m_iStateCounter = 0;
      break;
    case ST_STOPPING:
      if (p) p->m_wFlags = static_cast<uint16_t>(p->m_wFlags | Vehicle::kNoSlipstream);
      if (p && IsHumanPlayer()) p->SendEvent(CKD_PhysicsComponent::kEventOutOfRace, 0);
      break;
    case ST_STOPPED:
    case ST_PIT_BOX:
      if (p) p->m_wFlags = static_cast<uint16_t>(p->m_wFlags | 0x0040);
      m_iStateCounter = 0;
      break;
    default:
      break;
  }
  m_uState = static_cast<uint8_t>(state);
}

void CKD_AIPilot::ResetTracking() {
  // Stays on the current spline and finds the sample again from the body position; the hold
  // counter is left as it is.
  if (m_oFollower.GetSpline() && Physics()) m_oFollower.Reset(m_oFollower.GetSpline(), Physics()->m_Body.m_vPosition);
  m_cBackward = 0;
}

// ------------------------------------------------------------- interfaces

float CKD_AIPilot::GetSplineLength() const {
  const CKD_SampledSpline* s = m_oFollower.GetSpline();
  return s ? s->GetLength() : 0.0f;
}

bool CKD_AIPilot::IsOnReferenceSpline() const {
  return m_oFollower.GetSpline() != nullptr && m_oFollower.GetSpline() == m_pRacing;
}

float CKD_AIPilot::GetTrackDistance() const {
  const float L = GetSplineLength();
  // Distance covered since the reference point: with 3800 of 4000 left it is 200.
  return L - m_fRemaining;
}

int CKD_AIPilot::GetSampleCount() const {
  const CKD_SampledSpline* s = m_oFollower.GetSpline();
  return s ? s->GetNumSamples() : 0;
}

bool CKD_AIPilot::IsClosed() const {
  const CKD_SampledSpline* s = m_oFollower.GetSpline();
  return s && s->IsClosed();
}

const SKD_GuideSample& CKD_AIPilot::GetSample(int index) const {
  const CKD_SampledSpline* s = m_oFollower.GetSpline();
  const CKD_SplineInfo* i = (s && index >= 0 && index < s->GetNumSamples()) ? s->GetSample(index) : nullptr;
  // The result lives in one scratch object per pilot, so the next call overwrites it; copy a
  // sample before asking for a second one. An index out of range gives a default sample.
  if (i) {
    m_oGuideScratch.m_vPosition = i->m_vPos;
    m_oGuideScratch.m_vSide = i->m_vSide;
    m_oGuideScratch.m_fRoomPositive = i->m_fRoomSide;
    m_oGuideScratch.m_fRoomNegative = i->m_fRoomOther;
  } else {
    m_oGuideScratch = SKD_GuideSample{};
  }
  return m_oGuideScratch;
}

bool CKD_AIPilot::GetTrackDirection(GVector3& out) const {
  if (!CurrentSample()) return false;
  GVector3 t = m_oFollower.GetTangent();
  // The height is removed before normalising so that slopes do not shorten the result. If hardly
  // any length is left, out stays untouched and false is returned.
  t.y = 0.0f;
  const float len = t.Length();
  if (!(len > 1e-6f)) return false;
  out = t / len;
  return true;
}

const SKD_SpeedTable& CKD_AIPilot::GetActiveSplineData() const {
  // Both the flag and the follower must agree on the lane. While just one of them has switched,
  // the racing table is used.
  return (m_bOnPitSpline && m_oFollower.GetSpline() == m_pPit) ? m_aoTables[1] : m_aoTables[0];
}

// ------------------------------------------------------------- state block

void CKD_AIPilot::SaveState(uint8_t block[kStateSize]) const {
  using namespace ai_pilot;
  // Zeroing first gives unused distance slots and gaps a fixed content, so equal states make equal
  // blocks.
  std::memset(block, 0, kStateSize);
  const_cast<CKD_CurveFollower&>(m_oFollower).SaveState(block);
  PutVec(block + 60, m_vPullOver);
  const int n = m_iVehicleCount < kMaxVehicles ? m_iVehicleCount : kMaxVehicles;
  // The slots run from byte 72 to 179, room for 27 floats; more vehicles would run into the fields
  // from 180 on.
  for (int i = 0; i < n; ++i) PutF32(block + 72 + 4 * i, DistanceTo(i));
  PutF32(block + 180, m_fPreviousRemaining);
  PutF32(block + 184, m_fRemaining);
  PutF32(block + 188, m_fDistanceCopy);
  PutF32(block + 192, m_fFallStart);
  PutF32(block + 196, m_fClock);
  PutF32(block + 200, 1.0f);
  PutF32(block + 204, m_fSteerMistake);
  PutF32(block + 208, m_fPitEntryTime);
  PutF32(block + 212, m_fAlignmentStart);
  PutF32(block + 216, m_fSavedGrip);
  const CKD_PhysicsComponent* p = Physics();
  PutF32(block + 220, p ? GripOf(*p) : 0.0f);
  PutF32(block + 224, m_fSkidStart);
  PutU32(block + 228, static_cast<uint32_t>(m_iStuck));
  PutU32(block + 232, static_cast<uint32_t>(m_iStateCounter));
  // Stored low byte first through an unsigned type, so negative waiting times survive: -400 is
  // 0xFE70 and becomes 0x70, 0xFE.
  block[236] = static_cast<uint8_t>(static_cast<uint16_t>(m_sHoldCounter));
  block[237] = static_cast<uint8_t>(static_cast<uint16_t>(m_sHoldCounter) >> 8);
  block[238] = m_cBackward;
  block[239] = m_uState;
  block[240] = static_cast<uint8_t>(m_cBodyEcho);
  block[241] = (m_iTarget >= 0 && m_iTarget < 255) ? static_cast<uint8_t>(m_iTarget) : 255;
  block[242] = m_uLastMotion;
  block[243] = static_cast<uint8_t>((m_bFallForward ? 0x01 : 0) | (m_bFallArmed ? 0x02 : 0) |
                                    (m_bStopInBox ? 0x04 : 0) | (m_bStopPending ? 0x08 : 0) |
                                    (m_bReservedFlag ? 0x10 : 0) | (m_iPassingSide == 0 ? 0x20 : 0) |
                                    (m_bPrevTargetStraight ? 0x40 : 0) | (m_bSteerTooLarge ? 0x80 : 0));
  // Recorded apart from m_bOnPitSpline, as the flag and the follower can differ; LoadState needs
  // the real spline before it restores the follower.
  const bool followerOnPit = m_pPit && m_oFollower.GetSpline() == m_pPit;
  block[244] = static_cast<uint8_t>((m_bStartAlignment ? 0x01 : 0) | (m_bFallAtLimit ? 0x02 : 0) |
                                    (m_bFallSide ? 0x04 : 0) | (followerOnPit ? 0x08 : 0) |
                                    (m_bPitExitPending ? 0x10 : 0) | (m_bOnPitSpline ? 0x20 : 0) |
                                    (m_bLeavingPit ? 0x40 : 0));
}

bool CKD_AIPilot::LoadState(const uint8_t block[kStateSize]) {
  using namespace ai_pilot;
  CKD_SampledSpline* spline = (block[244] & 0x08) && m_pPit && m_pPit->GetNumSamples() > 0 ? m_pPit : m_pRacing;
  // The saved sample index is snapped into the spline by the follower.
  if (spline && spline->GetNumSamples() > 0) {
    m_oFollower.RestoreState(block, spline, m_pLinks);
    // If the restored follower has no sample, it is placed anew from the body, or from the saved
    // pull-over point when there is no physics.
    if (!m_oFollower.GetSample()) {
      const CKD_PhysicsComponent* p = Physics();
      m_oFollower.Reset(spline, p ? p->m_Body.m_vPosition : GetVec(block + 60));
    }
  }
  m_vPullOver = GetVec(block + 60);
  const int n = m_iVehicleCount < kMaxVehicles ? m_iVehicleCount : kMaxVehicles;
  // Written through the row pointer, so the gaps land in the distance table that DistanceTo reads.
  if (m_pfDistanceRow)
    for (int i = 0; i < n; ++i) m_pfDistanceRow[i] = GetF32(block + 72 + 4 * i);
  m_fPreviousRemaining = GetF32(block + 180);
  m_fRemaining = GetF32(block + 184);
  m_fDistanceCopy = GetF32(block + 188);
  m_fFallStart = GetF32(block + 192);
  m_fClock = GetF32(block + 196);
  m_fSteerMistake = GetF32(block + 204);
  m_fPitEntryTime = GetF32(block + 208);
  m_fAlignmentStart = GetF32(block + 212);
  m_fSavedGrip = GetF32(block + 216);
  if (CKD_PhysicsComponent* p = Physics()) SetGripOf(*p, GetF32(block + 220));
  m_fSkidStart = GetF32(block + 224);
  m_iStuck = static_cast<int32_t>(GetU32(block + 228));
  m_iStateCounter = static_cast<int32_t>(GetU32(block + 232));
  m_sHoldCounter = static_cast<int16_t>(static_cast<uint16_t>(block[236] | block[237] << 8));
  m_cBackward = block[238] > 4 ? 4 : block[238];
  m_cBodyEcho = static_cast<int8_t>(block[240]);
  const int8_t target = static_cast<int8_t>(block[241]);
  // The 255 saved for no target reads back as -1; an index beyond the present vehicle count is
  // dropped in the same way.
  m_iTarget = (target < 0 || target >= m_iVehicleCount) ? -1 : target;
  m_uLastMotion = block[242];
  const uint8_t a = block[243], b = block[244];
  m_bFallForward = a & 0x01;
  m_bFallArmed = (a >> 1) & 1;
  m_bStopInBox = (a >> 2) & 1;
  m_bStopPending = (a >> 3) & 1;
  m_bReservedFlag = (a >> 4) & 1;
  m_iPassingSide = (a & 0x20) ? 0 : 1;
  m_bPrevTargetStraight = (a >> 6) & 1;
  m_bSteerTooLarge = (a >> 7) & 1;
  m_bStartAlignment = b & 0x01;
  m_bFallAtLimit = (b >> 1) & 1;
  m_bFallSide = (b >> 2) & 1;
  m_bPitExitPending = (b >> 4) & 1;
  m_bOnPitSpline = (b >> 5) & 1;
  m_bLeavingPit = (b >> 6) & 1;
  // Checked last, so on false the other fields are already restored and just the state falls back
  // to idle. A valid state is stored directly and not through EnterState, whose entry actions
  // would reset the restored counter or draw a new delay.
  if (block[239] >= kStates) {
    Physics::Report("state < 24", "CKD_AIPilot::LoadState", "pilot state out of range");
    m_uState = ST_IDLE;
    return false;
  }
  m_uState = block[239];
  return true;
}
