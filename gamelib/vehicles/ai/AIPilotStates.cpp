// The AI pilot's state handlers: each step's actions of the current state,
// then its exits in the order they are tested (the first that holds wins).
#include <cmath>

#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "libs/physics/PhysicsMath.h"

using ORV::GVector3;
using Physics::Vehicle;

namespace ai_states {

// StateRacing enters ST_WAITING while this bit is set in m_wFlags, and RunState leaves that state
// once it clears.
constexpr uint16_t kInBox = 0x0040;
constexpr uint16_t kStoppedOut = 0x0400;
constexpr uint16_t kOutOfRace = 0x0200;

}  // namespace ai_states

using namespace ai_states;

// Takes the result of FindCollisionThreat directly, so -1 simply yields false. A human rider
// counts as a threat at once, an AI rider only after m_fClock passes StartNoBrakeTime. Without
// m_pParams only human threats get through.
bool CKD_AIPilot::CollisionThreatGate(int threat) const {
  if (threat < 0) return false;
  const CKD_PhysicsComponent* o = OtherPhysics(threat);
  return (o && (o->m_wFlags & Vehicle::kHuman)) || (m_pParams && m_fClock > m_pParams->StartNoBrakeTime);
}

// Runs one step of one state. A handler that calls EnterState does not run the new state's actions
// in the same call, because the switch has already been made; they start with the next call.
void CKD_AIPilot::RunState(int32_t& seed, const CKD_SplineInfo* target) {
  switch (m_uState) {
    case ST_HUMAN:
      StateHuman(target, seed);
      break;
    case ST_GRID:
      StateGrid(target);
      break;
    case ST_RACING:
      StateRacing(target);
      break;
    case ST_RECOVER: {
      CKD_PhysicsComponent* p = Physics();
      if (p) {
        // Only bit 7 is raised here; the low seven bits keep what they held. ST_STOPPING below
        // does the reverse with 0x7F.
        p->m_cRearBrake = static_cast<uint8_t>(p->m_cRearBrake | 0x80);
        p->m_cRiderPosture = 127;
      }
      // The count is raised before the test and must exceed the limit, so a limit of 50 steps is
      // left on the 51st count.
      if (++m_iStateCounter > Steps(m_pParams ? m_pParams->RecoverCount : 0.0f)) {
        // StateBackToTrack enters ST_RECOVER when m_iStuck passes its limit, so an old count left
        // standing here would send the pilot straight back.
        m_iStuck = 0;
        EnterState(ST_BACK_TO_TRACK, &seed);
      }
      break;
    }
    case ST_OVERTAKE:
      StateOvertake(target, false);
      break;
    case ST_OVERTAKE_HUMAN:
      StateOvertake(target, true);
      break;
    case ST_AVOID:
      StateAvoid(target, false);
      break;
    case ST_CONTACT:
      StateAvoid(target, true);
      break;
    case ST_PULL_OVER:
      StatePullOver(target);
      break;
    case ST_STOPPING: {
      CKD_PhysicsComponent* p = Physics();
      // Fills the low seven brake bits and leaves bit 7 alone. The state ends below 1.0.
      if (p && Speed() > 0.1f) p->m_cRearBrake = static_cast<uint8_t>(p->m_cRearBrake | 0x7F);
      // Nobody watches a headless race: the bike is out of view.
      if (Speed() < 1.0f) EnterState(ST_STOPPED);
      break;
    }
    case ST_BACK_TO_TRACK:
      StateBackToTrack(target, seed);
      break;
    case ST_WAITING: {
      const CKD_PhysicsComponent* p = Physics();
      // Tests the same bit that made StateRacing enter this state, so racing does not bounce
      // straight back into waiting.
      if (p && !(p->m_wFlags & kInBox)) {
        m_iStuck = 0;
        EnterState(ST_RACING);
      }
      break;
    }
    case ST_FINISHED:
      StateFinished(target);
      break;
    case ST_FALLEN:
      if (!IsFallen()) EnterState(ST_RACING);
      break;
    case ST_GIVE_WAY:
      StateGiveWay(target);
      break;
    case ST_PIT_LANE:
      StatePitLane(target);
      break;
    case ST_FORMATION:
      StateFormation(target);
      break;
    case ST_TO_GRID_SLOT: {
      CKD_PhysicsComponent* p = Physics();
      // Has to come before SteerToPoint and SetThrottleForSpeed, whose output it would otherwise
      // wipe.
      if (p && (p->m_wFlags & Vehicle::kHuman)) ClearControls();
      SteerToPoint(m_vGridSlot);
      SetThrottleForSpeed(10.0f, 0.5f);
      if (p) p->m_cRiderPosture = 0;
      // A human player's bike must come closer to count as arrived: at a distance of 3 an AI rider
      // goes on to ST_ON_GRID_SLOT, while the player's bike keeps driving.
      const float reach = IsHumanPlayer() ? 2.5f : 4.5f;
      if (p && (p->m_vReferencePoint - m_vGridSlot).Length() < reach) EnterState(ST_ON_GRID_SLOT);
      break;
    }
    case ST_ON_GRID_SLOT: {
      CKD_PhysicsComponent* p = Physics();
      if (p && (p->m_wFlags & Vehicle::kHuman)) ClearControls();
      if (Speed() > 0.1f) FullBrakes();
      break;
    }
    case ST_PIT_BOX:
      StatePitBox(seed);
      break;
    case ST_FALLING:
      StateFalling();
      break;
    case ST_REMOTE:
      // Nothing is driven here; the state only watches the entry for the RETIRED bit. Both
      // pointers are tested first, so a vehicle without an entry just stays remote.
      if (m_pVehicle && m_pVehicle->GetEntry() &&
          (m_pVehicle->GetEntry()->m_oTime.m_uResultFlags & SKD_RaceTimeRecord::RETIRED)) {
        if (CKD_PhysicsComponent* p = Physics()) {
          p->m_wFlags = static_cast<uint16_t>(p->m_wFlags | kStoppedOut);
          p->SendEvent(CKD_PhysicsComponent::kEventOutOfRace, 0);
        }
        // Leaving ST_REMOTE keeps the event above from being sent again on the next step. The
        // state changes even when there is no physics component to notify.
        EnterState(ST_STOPPED);
      }
      break;
    default:  // 11 and 22 do nothing
      break;
  }
}

// Applies the enabled riding aids, then decides whether the AI takes over. The exits into pit
// lane, pulling over or racing call UseAIPhysics before changing state; the skid fall does not,
// and StateFalling later returns a human player to ST_HUMAN.
void CKD_AIPilot::StateHuman(const CKD_SplineInfo* target, int32_t& seed) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  if (m_uBodyAssist) AutoBodyPosition();
  if (p->m_Realism.m_bHelp) AssistSteerThrottle(target);
  if (p->m_Realism.m_bHelp) AssistBrake();
  if (p->m_Realism.m_bSteeringAssist) AssistRideLine(target);
  // The skid check.
  const uint8_t motion = static_cast<uint8_t>(p->SkidState());
  // Works on changes of the skid state only: entering state 1 stores the clock, leaving it stores
  // -1 for "no skid running". With a start of 12.0 and HumanMaxSkidTime of 2.0, the fall is due
  // once the clock passes 14.0.
  if (motion != m_uLastMotion) {
    if (motion == 1) m_fSkidStart = m_fClock;
    if (m_uLastMotion == 1) m_fSkidStart = -1.0f;
    m_uLastMotion = motion;
  }
  const bool skidTooLong = m_fSkidStart > 0.0f && m_pParams && m_fClock > m_fSkidStart + m_pParams->HumanMaxSkidTime;
  const SKD_RaceTimeRecord* t = Times();
  // The pit lane is tested before retirement and finish, so a rider already on the pit spline goes
  // into the pit routine even when one of those also holds.
  if (m_bOnPitSpline && !m_bLeavingPit) {
    UseAIPhysics();
    EnterPitLane();
  } else if ((p->m_wFlags & kOutOfRace) || (t && (t->m_uResultFlags & SKD_RaceTimeRecord::RETIRED))) {
    UseAIPhysics();
    EnterState(ST_PULL_OVER);
  } else if ((p->m_wFlags & Vehicle::kFinished) || (p->m_wFlags & Vehicle::kAI)) {
    UseAIPhysics();
    m_iStuck = 0;
    EnterState(ST_RACING);
  } else if (skidTooLong) {
    StartFall(false, seed);
  }
}

void CKD_AIPilot::StateGrid(const CKD_SplineInfo*) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  const int rs = RaceState();
  // Zero means "start not seen yet", so a start at clock 0 is stored as 1e-6; otherwise the time
  // would be taken again on the next step. With a stored 20.0 and m_fStartDelay of 0.3 the rider
  // leaves after 20.3.
  if (rs == 7 && m_fStartTime == 0.0f) m_fStartTime = m_fClock > 0.0f ? m_fClock : 1e-6f;
  // Below 45% of the limiter the low seven throttle bits are set to 50 while bit 7 is kept. The
  // limiter is in rpm and the engine speed in rad/s, hence the conversion: for a 14000 rpm limiter
  // the threshold is 6300 rpm.
  if (rs == 6 && p->m_Engine.m_fSpeed < 0.9f * 0.5f * p->m_Engine.m_oParams.fRpmLimiter * Physics::Engine::kRpmToRadS)
    p->m_cThrottle = static_cast<uint8_t>((p->m_cThrottle & 0x80) | 50);
  FullBrakes();
  p->m_cRiderPosture = -127;
  if (IsPracticeType() && !IsHumanPlayer()) {
    EnterState(ST_PIT_BOX);
  } else if (rs == 7 && m_fClock > m_fStartTime + m_fStartDelay) {
    m_iStuck = 0;
    EnterState(ST_RACING);
  }
}

// Writes the controls for normal riding first, then takes at most one exit. Every search reuses
// found and a later one overwrites it, so each branch has to copy its index to m_iTarget before
// entering the next state.
void CKD_AIPilot::StateRacing(const CKD_SplineInfo* target) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  FollowLine(target, 1.0f);
  DriveToSpeed(target, PracticeSpeedFactor());
  BodyPositionOnStraight(target);
  CheckPracticePitIn();
  const SKD_RaceTimeRecord* t = Times();
  int found = -1;
  // In practice with laps still to do, giving way comes before all other exits and needs no
  // lapping; outside that case the later branch also requires IsBeingLapped.
  if (IsPracticeType() && m_iPracticeLaps > 0 && (found = FindGiveWayTarget()) >= 0) {
    // A session's riders on a flying lap are let by.
    m_iTarget = found;
    m_iPassingSide = ChooseSide(found);
    EnterState(ST_GIVE_WAY);
  } else if (p->m_wFlags & kInBox) {
    EnterState(ST_WAITING);
  } else if (p->m_wFlags & Vehicle::kFinished) {
    BuildSpeedTables(0, false);
    EnterState(ST_FINISHED);
  } else if (IsFallen()) {
    EnterState(ST_FALLEN);
  } else if ((found = FindHumanOrFallenTarget()) >= 0) {
    m_iTarget = found;
    m_iPassingSide = ChooseSide(found);
    EnterState(ST_OVERTAKE_HUMAN);
  } else if ((found = FindAheadTarget()) >= 0) {
    m_iTarget = found;
    m_iPassingSide = ChooseSide(found);
    EnterState(ST_OVERTAKE);
  } else if (CollisionThreatGate(found = FindCollisionThreat())) {
    m_iTarget = found;
    EnterState(ST_AVOID);
  } else if (HasCollided()) {
    m_iTarget = m_iContact;
    EnterState(ST_CONTACT);
  } else if (!m_bOnPitSpline && IsOutsideLateralRoom(-1.25f)) {
    EnterState(ST_BACK_TO_TRACK);
  } else if (IsBeingLapped() && (found = FindGiveWayTarget()) >= 0) {
    m_iTarget = found;
    m_iPassingSide = ChooseSide(found);
    EnterState(ST_GIVE_WAY);
  } else if (t && (t->m_uResultFlags & SKD_RaceTimeRecord::RETIRED)) {
    EnterState(ST_PULL_OVER);
  } else if (m_bOnPitSpline && m_bStopPending && !m_bLeavingPit) {
    EnterPitLane();
  }
}

int CKD_AIPilot::FindGiveWayTarget() const {
  // The nearest vehicle behind that should be let by.
  int best = -1;
  float bestX = 0.0f;
  for (int i = 0; i < m_iEntryCount; ++i) {
    if (i == m_iOwnIndex || !ShouldGiveWay(i)) continue;
    const float x = DistanceTo(i);
    // ShouldGiveWay only passes distances above -40 and up to 0, so the largest is the closest: of
    // -30 and -12, -12 wins. Equal distances keep the lower index.
    if (best < 0 || x > bestX) {
      best = i;
      bestX = x;
    }
  }
  return best;
}

int CKD_AIPilot::FindAheadTarget() const {
  // The nearest vehicle ahead within the window that qualifies.
  int best = -1;
  float bestX = 0.0f;
  for (int i = 0; i < m_iEntryCount; ++i) {
    if (i == m_iOwnIndex || !ShouldOvertake(i)) continue;
    const float x = DistanceTo(i);
    // Distances that pass ShouldOvertake are never negative, so here the smallest is the closest.
    // Equal distances keep the lower index.
    if (best < 0 || x < bestX) {
      best = i;
      bestX = x;
    }
  }
  return best;
}

// Serves both overtaking states. With humanTarget set, the side is chosen afresh every half second
// and the searches for other targets are skipped; without it, the side stays as chosen until the
// target changes.
void CKD_AIPilot::StateOvertake(const CKD_SplineInfo* target, bool humanTarget) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !m_pParams) return;
  // m_iTarget can be replaced further down, while steering, braking and IsOvertakeOver in this
  // step must all refer to the same vehicle.
  const int held = m_iTarget;
  if (humanTarget && static_cast<float>(++m_iStateCounter) >= std::trunc(Steps(0.5f))) {
    m_iStateCounter = 0;
    if (held >= 0) m_iPassingSide = ChooseSide(held);
  }
  SteerAround(target, held, m_iPassingSide);
  const CKD_PhysicsComponent* o = OtherPhysics(held);
  // Full brakes replace speed control when closing by more than 10: 45 against 33 brakes, 40
  // against 33 does not. For a human target this applies only after the first 10 on the clock.
  const bool brakeRule = o && Speed() - o->m_State.m_fSpeed > 10.0f && (!humanTarget || m_fClock > 10.0f);
  if (brakeRule) {
    FullBrakes();
  } else {
    const float f = (IsPracticeType() && m_iPracticeLaps > 0) ? 0.9f : m_pParams->OvertakeSpeedMult;
    DriveToSpeed(target, f);
  }
  BodyPositionOnStraight(target);
  const SKD_RaceTimeRecord* t = Times();
  int found = -1;
  // During start alignment the rider must keep his hull within the room on both sides; otherwise
  // the same 1.25 of excursion is allowed as in StateRacing.
  const float margin = m_bStartAlignment ? 0.0f : -1.25f;
  if (!humanTarget && (found = FindHumanOrFallenTarget()) >= 0) {
    m_iTarget = found;
    m_iPassingSide = ChooseSide(found);
    EnterState(ST_OVERTAKE_HUMAN);
    return;
  }
  // Moving to another AI target keeps the state, so unlike the branch above this one does not
  // return and the exits below are still tested.
  if (!humanTarget && (found = FindAheadTarget()) >= 0 && found != held) {
    m_iTarget = found;
    m_iPassingSide = ChooseSide(found);
  }
  if (CollisionThreatGate(found = FindCollisionThreat())) {
    m_iTarget = found;
    EnterState(ST_AVOID);
  } else if (HasCollided()) {
    // m_iTarget is left as it is, so StateAvoid keeps steering around the vehicle being overtaken;
    // StateRacing, which holds no such target, sets m_iContact instead.
    EnterState(ST_CONTACT);
  } else if (IsOvertakeOver(held)) {
    m_iTarget = -1;
    EnterState(ST_RACING);
  } else if (IsFallen()) {
    EnterState(ST_FALLEN);
  } else if (IsOutsideLateralRoom(margin)) {
    EnterState(ST_BACK_TO_TRACK);
  } else if (t && (t->m_uResultFlags & SKD_RaceTimeRecord::RETIRED)) {
    EnterState(ST_PULL_OVER);
  }
}

// Serves ST_AVOID and ST_CONTACT. Avoiding brakes for BrakeCount; contact rolls on with the
// throttle cut for LeaveCount and can still turn into avoiding when a threat appears.
void CKD_AIPilot::StateAvoid(const CKD_SplineInfo* target, bool contact) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !m_pParams) return;
  if (m_iTarget < 0)
    FollowLine(target, 1.0f);
  else
    SteerAround(target, m_iTarget, m_iPassingSide);
  const CKD_PhysicsComponent* o = OtherPhysics(m_iTarget);
  const bool humanTarget = o && (o->m_wFlags & Vehicle::kHuman);
  if (!contact) {
    p->m_cRiderPosture = 127;
    if (Speed() > 5.0f) FullBrakes();
    // The state that led here is not remembered, so the way out is worked out from the present
    // flags and race state. Retirement comes first, then finish and formation; only then does the
    // held target decide between racing and overtaking.
    if (++m_iStateCounter > Steps(m_pParams->BrakeCount)) {
      const SKD_RaceTimeRecord* t = Times();
      if ((p->m_wFlags & kOutOfRace) || (t && (t->m_uResultFlags & SKD_RaceTimeRecord::RETIRED)))
        EnterState(ST_PULL_OVER);
      else if (p->m_wFlags & Vehicle::kFinished)
        EnterState(ST_FINISHED);
      else if (RaceState() == 3)
        EnterState(ST_FORMATION);
      else if (m_iTarget < 0)
        EnterState(ST_RACING);
      else
        EnterState(humanTarget ? ST_OVERTAKE_HUMAN : ST_OVERTAKE);
    }
    return;
  }
  DriveToSpeed(target, 1.0f);
  // Must follow DriveToSpeed, since it removes the low seven throttle bits that call may have
  // written; bit 7 is kept.
  p->m_cThrottle &= 0x80;
  BodyPositionOnStraight(target);
  int threat;
  if (CollisionThreatGate(threat = FindCollisionThreat())) {
    m_iTarget = threat;
    EnterState(ST_AVOID);
  } else if (++m_iStateCounter > Steps(m_pParams->LeaveCount)) {
    if (m_iTarget < 0)
      EnterState(ST_RACING);
    else
      EnterState(humanTarget ? ST_OVERTAKE_HUMAN : ST_OVERTAKE);
  }
}

void CKD_AIPilot::StatePullOver(const CKD_SplineInfo* target) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !target) return;
  const float half = p->m_fHullHalfWidth;
  // The side with less room is chosen, with a tie going to m_vSide. The point is computed again
  // from the current sample on each step, so it moves along with the bike.
  if (target->m_fRoomSide <= target->m_fRoomOther)
    m_vPullOver = target->m_vPos + target->m_vSide * (target->m_fRoomSide - half);
  else
    m_vPullOver = target->m_vPos + target->m_vSide * -(target->m_fRoomOther + half);
  SteerToPoint(m_vPullOver);
  if (IsOutsideLateralRoom(0.0f))
    FullBrakes();
  else
    DriveToSpeed(target, 0.5f);
  p->m_cRiderPosture = 127;
  int threat;
  // CollisionThreatGate is not used here, so an AI threat counts whatever the clock says.
  // StateAvoid returns to ST_PULL_OVER through its retirement test.
  if ((threat = FindCollisionThreat()) >= 0) {
    m_iTarget = threat;
    EnterState(ST_AVOID);
  } else if (Speed() < 10.0f && IsOutsideLateralRoom(0.0f)) {
    EnterState(ST_STOPPING);
  }
}

void CKD_AIPilot::StateBackToTrack(const CKD_SplineInfo* target, int32_t& seed) {
  CKD_PhysicsComponent* p = Physics();
  if (!p || !m_pParams) return;
  p->m_cRiderPosture = 127;
  FollowLine(target, 1.0f);
  DriveToSpeed(target, 0.6f);
  const int surface = p->GetDominantTerrainIndex();
  const bool offTrack = surface == 1 || surface == 2 || surface == 11 || surface == 12 || surface == 19;
  // The fall needs all three: the armed flag, more than 3.0 beyond the room on one side, and one
  // of the listed surfaces. Clearing the flag before StartFall keeps it from firing again on the
  // next visit.
  if (m_bFallArmed && IsOutsideLateralRoom(-3.0f) && offTrack) {
    m_fSteerMistake = 0.0f;
    m_bFallArmed = 0;
    StartFall(false, seed);
    return;
  }
  float a, b;
  GetLateralRoom(a, b);
  const SKD_RaceTimeRecord* t = Times();
  int threat;
  // Racing is left below -1.25 but resumed only with at least 1.0 on both sides. The gap between
  // the two limits stops the pilot from flipping between the states at the edge.
  if (a >= 1.0f && b >= 1.0f) {
    m_fSteerMistake = 0.0f;
    EnterState(ST_RACING);
  } else if (IsFallen()) {
    EnterState(ST_FALLEN);
  } else if (CollisionThreatGate(threat = FindCollisionThreat())) {
    m_iTarget = threat;
    EnterState(ST_AVOID);
  } else if (t && (t->m_uResultFlags & SKD_RaceTimeRecord::RETIRED)) {
    EnterState(ST_PULL_OVER);
  } else if (m_fDt > 0.0f && static_cast<float>(m_iStuck) > std::trunc(m_pParams->BlockedCheckCount / m_fDt)) {
    EnterState(ST_RECOVER);
  }
}

void CKD_AIPilot::StateFinished(const CKD_SplineInfo* target) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  FollowLine(target, 1.0f);
  // From 0.2 upwards speed control is left out and the posture goes to -127 until the wheelie
  // drops again; steering along the line continues.
  if (Wheelie() < 0.2f) {
    DriveToSpeed(target, 0.8f);
    p->m_cRiderPosture = 0;
  } else {
    p->m_cRiderPosture = -127;
  }
  int threat;
  if (CollisionThreatGate(threat = FindCollisionThreat())) {
    m_iTarget = threat;
    EnterState(ST_AVOID);
  }
}

void CKD_AIPilot::StateGiveWay(const CKD_SplineInfo* target) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  if (static_cast<float>(++m_iStateCounter) >= std::trunc(Steps(0.5f))) {
    m_iStateCounter = 0;
    if (m_iTarget >= 0) m_iPassingSide = ChooseSide(m_iTarget);
  }
  // Once a side has no room left, the rider follows the line instead of being steered further
  // aside.
  if (IsOutsideLateralRoom(0.0f))
    FollowLine(target, 1.0f);
  else
    SteerAside(target, m_iTarget, m_iPassingSide);
  DriveToSpeed(target, 0.7f);
  BodyPositionOnStraight(target);
  if (IsGiveWayOver(m_iTarget)) EnterState(ST_RACING);
}

void CKD_AIPilot::StateFormation(const CKD_SplineInfo* target) {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  if (p->m_wFlags & Vehicle::kHuman) ClearControls();
  if (p->m_wFlags & CKD_VehicleManager::kDriveHeld) {
    // The race keeps the field on its grid places until the start: there is
    // no formation lap to ride, and the rider is already where it ends.
    EnterState(ST_TO_GRID_SLOT);
    return;
  }
  FollowLine(target, 1.0f);
  const CKD_PlayComponent* play = Play();
  const float position = play ? static_cast<float>(play->m_cPosition) : 0.0f;
  // Riders set off one after another, half a unit of clock per place: position 8 gets speed
  // control only after 4.0. Until then FollowLine still steers.
  if (m_fClock > 0.5f * position) {
    const float table = GetActiveSplineData().Get(SampleIndex());
    // Within the last 500 the speed is held to 20 where the table asks for more; where it asks for
    // 20 or less, DriveToSpeed keeps following it.
    if (m_fRemaining < 500.0f && table > 20.0f)
      SetThrottleForSpeed(20.0f, 0.5f);
    else
      DriveToSpeed(target, 0.8f);
  }
  p->m_cRiderPosture = 0;
  int threat = FindCollisionThreat();
  // Stricter than CollisionThreatGate: even a human threat is ignored until StartNoBrakeTime has
  // passed.
  if (threat >= 0 && m_pParams && m_fClock > m_pParams->StartNoBrakeTime) {
    m_iTarget = threat;
    EnterState(ST_AVOID);
  } else if (m_fRemaining < 500.0f && (p->m_vReferencePoint - m_vGridSlot).Length() < 75.0f && m_fClock > 40.0f) {
    EnterState(ST_TO_GRID_SLOT);
  }
}

// Holds the low throttle bits full and the steering hard over for half a second, then makes sure a
// fall follows. m_bFallSide gives the direction, and m_bFallForward reduces the steering from 127
// to 76.
void CKD_AIPilot::StateFalling() {
  CKD_PhysicsComponent* p = Physics();
  if (!p) return;
  p->m_cThrottle = static_cast<uint8_t>(p->m_cThrottle | 0x7F);
  const int steer = m_bFallForward ? 76 : 127;
  p->m_cSteer = static_cast<int8_t>(m_bFallSide ? steer : -steer);
  if (++m_iStateCounter > Steps(0.5f)) {
    // The saved grip is put back before either exit, so neither next state runs on the value used
    // during the fall.
    SetGripOf(*p, m_fSavedGrip);
    if (!IsFallen()) p->RequestFall();
    if (IsHumanPlayer()) {
      UseHumanPhysics();
      EnterState(ST_HUMAN);
    } else {
      EnterState(ST_FALLEN);
    }
  }
}
