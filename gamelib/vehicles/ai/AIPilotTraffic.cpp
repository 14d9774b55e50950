// The AI pilot's traffic: which vehicle it deals with and how. Distances
// along the track come from the pilot's row of the AI manager's distance
// table (positive: the other is ahead).
#include <cmath>

#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"

using ORV::GVector3;
using Physics::Vehicle;

namespace ai_traffic {

// A null pointer gives false in both helpers, so the result of OtherPhysics can be passed without
// a test.
bool Human(const CKD_PhysicsComponent* p) { return p && (p->m_wFlags & Vehicle::kHuman); }
bool Fallen(const CKD_PhysicsComponent* p) { return p && p->SkidState() == Vehicle::kSkidCrashed; }

}  // namespace ai_traffic

using namespace ai_traffic;

// Gives the free space between the hull and each edge; a negative value means the hull is over it.
// A positive m_fLateralOffset lies towards m_vSide. With rooms of 6 (other) and 5 (side), a half
// width of 0.4 and an offset of 2, the results are 7.6 and 2.6.
void CKD_AIPilot::GetLateralRoom(float& opposite, float& sideVector) const {
  const CKD_SplineInfo* s = CurrentSample();
  const CKD_PhysicsComponent* p = Physics();
  const float half = p ? p->m_fHullHalfWidth : 0.0f;
  if (!s) {
    opposite = sideVector = 0.0f;
    return;
  }
  opposite = s->m_fRoomOther - half + m_fLateralOffset;
  sideVector = s->m_fRoomSide - half - m_fLateralOffset;
}

// True if either side falls short of the margin. Without a track sample both rooms are 0, which
// counts as outside only for a margin above 0.
bool CKD_AIPilot::IsOutsideLateralRoom(float margin) const {
  float a, b;
  GetLateralRoom(a, b);
  return a < margin || b < margin;
}

bool CKD_AIPilot::ShouldOvertake(int other) const {
  const CKD_PhysicsComponent* o = OtherPhysics(other);
  const CKD_AIPilot* op = OtherPilot(other);
  const CKD_PhysicsComponent* me = Physics();
  if (!o || !op || !me || !m_pParams || other == m_iOwnIndex) return false;
  const bool human = Human(o);
  // A fallen human can still be a target, while a fallen AI rider is refused.
  if ((!human && Fallen(o)) || (o->m_wFlags & (kGhost | kInBox)) || (me->m_wFlags & kStoppedOut)) return false;
  // A rider who is overtaking is not overtaken in turn, which keeps pilots from chaining onto each
  // other.
  if (op->m_uState == ST_OVERTAKE || op->m_uState == ST_OVERTAKE_HUMAN) return false;
  const float x = DistanceTo(other);
  const float window = human ? 40.0f : m_pParams->OvertakeDistance;
  // Written as a negated range, so a distance that is no number is refused too.
  if (!(x >= 0.0f && x < window)) return false;
  if (op->IsOutsideLateralRoom(m_pParams->OutOfTrackOpponent)) return false;
  // The other must be slower, except that a human within AvoidingDistance qualifies at any speed.
  if (!(o->m_State.m_fSpeed < Speed() || (human && x < m_pParams->AvoidingDistance))) return false;
  return !IsOutsideLateralRoom(m_pParams->OutOfTrackSelf);
}

// Returns the first match in index order, not the nearest; FindAheadTarget is the one that
// compares distances.
int CKD_AIPilot::FindHumanOrFallenTarget() const {
  for (int i = 0; i < m_iEntryCount; ++i) {
    if (i == m_iOwnIndex) continue;
    const CKD_PhysicsComponent* o = OtherPhysics(i);
    if ((Human(o) || Fallen(o)) && ShouldOvertake(i)) return i;
  }
  return -1;
}

// The limits are wider than those of ShouldOvertake, so a pass does not start and stop at the
// boundary: with an OvertakeDistance of 20 it begins below 20 and ends above 22. It also lasts
// until the other is more than 6 behind. A missing vehicle or parameters end it at once.
bool CKD_AIPilot::IsOvertakeOver(int other) const {
  const CKD_PhysicsComponent* o = OtherPhysics(other);
  const CKD_AIPilot* op = OtherPilot(other);
  if (!o || !op || !m_pParams) return true;
  const bool human = Human(o);
  if (!human && Fallen(o)) return true;
  const float x = DistanceTo(other);
  const float window = human ? 40.0f : m_pParams->OvertakeDistance;
  return x < -6.0f || x > window + 2.0f || op->IsOutsideLateralRoom(m_pParams->OutOfTrackOpponent) ||
         (o->m_State.m_fSpeed > Speed() + 10.0f && x > m_pParams->AvoidingDistance) ||
         IsOutsideLateralRoom(m_pParams->OutOfTrackSelf);
}

bool CKD_AIPilot::ShouldGiveWay(int other) const {
  const CKD_PhysicsComponent* o = OtherPhysics(other);
  const CKD_AIPilot* op = OtherPilot(other);
  const CKD_PhysicsComponent* me = Physics();
  if (!o || !op || !me || !m_pParams || other == m_iOwnIndex) return false;
  if ((o->m_wFlags & kInBox) || (me->m_wFlags & kStoppedOut)) return false;
  const float x = DistanceTo(other);
  // Only a faster vehicle from level to less than 40 behind is let by. IsGiveWayOver ends it
  // later, at 42 behind or 10 ahead, or when the other is at least 10 slower: at an own speed of
  // 50 it starts above 50 and ends at 40.
  return x > -40.0f && x <= 0.0f && !op->IsOutsideLateralRoom(m_pParams->OutOfTrackOpponent) &&
         o->m_State.m_fSpeed > Speed();
}

bool CKD_AIPilot::IsGiveWayOver(int other) const {
  const CKD_PhysicsComponent* o = OtherPhysics(other);
  const CKD_AIPilot* op = OtherPilot(other);
  if (!o || !op || !m_pParams) return true;
  const float x = DistanceTo(other);
  return x > 10.0f || x < -42.0f || op->IsOutsideLateralRoom(m_pParams->OutOfTrackOpponent) ||
         o->m_State.m_fSpeed + 10.0f <= Speed();
}

// Returns 1 to pass on the side opposite m_vSide and 0 to pass on the m_vSide side, the same
// meaning SteerAround and SteerAside give it. Without another pilot the answer is 0.
int CKD_AIPilot::ChooseSide(int other) const {
  const CKD_AIPilot* op = OtherPilot(other);
  if (!op) return 0;
  float m, mine;
  GetLateralRoom(m, mine);
  float o, s;
  op->GetLateralRoom(o, s);
  const float x = DistanceTo(other);
  // This close there is no time to cross over, so the rider keeps the side he is already on: less
  // opposite room than the other means he is nearer that edge.
  if (x < 3.0f) return m < o ? 1 : 0;
  // Further away he crosses over if the other leaves under 1.0 on that side: with own room 0.4,
  // the other's 0.8 and a distance of 10 the result is 0, but with 3 and 5 it stays 1.
  if (m < o) return (o < 1.0f && x > 4.0f) ? 0 : 1;
  return (s < 1.0f && x > 4.0f) ? 1 : 0;
}

bool CKD_AIPilot::IsStraightWithRoom(const CKD_SplineInfo* sample, int side) const {
  if (!sample || sample->m_fCurvature != 0.0f) return false;
  float opposite, sideVector;
  GetLateralRoom(opposite, sideVector);
  return (side == 1 ? opposite : sideVector) > 4.0f;
}

// Starts from the steering for the line and adds a push towards the passing side until the lateral
// gap to the other reaches OvertLateralOffs. The rest of the method works out how strong that push
// is.
void CKD_AIPilot::SteerAround(const CKD_SplineInfo* target, int other, int side) {
  CKD_PhysicsComponent* p = Physics();
  const CKD_PhysicsComponent* o = OtherPhysics(other);
  const CKD_AIPilot* op = OtherPilot(other);
  if (!p || !m_pParams) return;
  // With the front wheel up the steering is centred and no avoiding is attempted.
  if (Wheelie() > 0.2f) {
    p->m_cSteer = 0;
    return;
  }
  int steer = ComputeSteer(target);
  if (!o || !op) {
    p->m_cSteer = static_cast<int8_t>(steer);
    return;
  }
  const bool human = Human(o);
  float g = m_bStartAlignment ? m_pParams->OvertSteerMultStart
                              : (human ? m_pParams->OvertSteerMultHuman : m_pParams->OvertSteerMult);
  if (IsStraightWithRoom(target, side)) g *= m_pParams->IncSteerFactor;
  float v = std::fabs(DistanceTo(other));
  const float u = Speed(), u2 = o->m_State.m_fSpeed;
  // A fast approach, a low own speed after the first 10 on the clock, or a fallen rider sets a
  // fixed gain in place of the distance scaling; 0.55 gives a push of 69.
  if (u - u2 > 20.0f || (u < 10.0f && m_fClock > 10.0f) || Fallen(o)) {
    g = 0.55f;
  } else {
    const float window = human ? 40.0f : m_pParams->OvertakeDistance;
    if (v > window) v = window;
    // The gain is full up to 8 away and falls evenly to 0 at the window. For a window of 40, a
    // distance of 24 and a gain of 0.8 it becomes 16 * 0.8 / 32 = 0.4, a push of 50. The test on
    // window avoids dividing by zero.
    if (v > 8.0f && window > 8.0f) g = (window - v) * g / (window - 8.0f);
  }
  const float f = human ? m_pParams->SideDistFactorHuman : m_pParams->SideDistFactorCpu;
  const float h = op->GetLateralOffset();
  // When the other already sits off centre on the side chosen for passing, a wider swing is
  // needed, so the gain grows with his offset: 1.5 at a factor of 0.2 adds 0.3.
  if (f > 0.0f && v < 4.0f && ((side == 1 && h < 0.0f) || (side == 0 && h > 0.0f))) {
    g += std::fabs(h) * f;
    if (g > 1.0f) g = 1.0f;
  }
  const float delta = m_fLateralOffset - h;
  const float L = m_pParams->OvertLateralOffs;
  // A gain from the files that is no number or out of range pushes nothing
  // or at most a full lock.
  const float scaled = 127.0f * g;
  const int push = scaled > 0.0f ? (scaled < 254.0f ? static_cast<int>(scaled) : 254) : 0;
  // The sum is limited before the cast, as m_cSteer holds eight bits: -20 plus 50 gives 30, but
  // 100 plus 50 stops at 127.
  if (side == 1 && delta > -L)
    steer = steer + push > 127 ? 127 : steer + push;
  else if (side == 0 && delta < L)
    steer = steer - push < -127 ? -127 : steer - push;
  p->m_cSteer = static_cast<int8_t>(steer);
}

void CKD_AIPilot::SteerAside(const CKD_SplineInfo* target, int other, int side) {
  CKD_PhysicsComponent* p = Physics();
  const CKD_AIPilot* op = OtherPilot(other);
  if (!p || !m_pParams) return;
  int steer = ComputeSteer(target);
  const float delta = m_fLateralOffset - (op ? op->GetLateralOffset() : 0.0f);
  // A fixed push of 38, limited so that it fits the eight-bit steering: 89 becomes 127, and from
  // 90 upwards the result stays 127. A missing pilot counts as an offset of 0.
  if (side == 1 && delta > -m_pParams->OvertLateralOffs)
    steer = steer >= 90 ? 127 : steer + 38;
  else if (side == 0 && delta < m_pParams->OvertLateralOffs)
    steer = steer < -89 ? -127 : steer - 38;
  p->m_cSteer = static_cast<int8_t>(steer);
}

// Returns the first threat in index order, not the nearest. The cheap tests on distance and
// closing speed come before the geometry of PredictCollision, and vehicles up to 8 behind are
// looked at as well as those ahead.
int CKD_AIPilot::FindCollisionThreat() const {
  const CKD_PhysicsComponent* me = Physics();
  if (!me || !m_pParams || (me->m_wFlags & kStoppedOut)) return -1;
  const float u = Speed();
  for (int i = 0; i < m_iEntryCount; ++i) {
    if (i == m_iOwnIndex) continue;
    const CKD_PhysicsComponent* o = OtherPhysics(i);
    if (!o || (o->m_wFlags & kInBox) || std::fabs(DistanceTo(i)) > 8.0f) continue;
    const bool human = Human(o);
    float need;
    // need is the closing speed from which a vehicle counts. In the first 30 on the clock, 40
    // against 36 is ignored for an AI rider because 4 is under 5.
    if ((o->m_wFlags & Vehicle::kFinished) || RaceState() == 3)
      need = 0.0f;
    else if (human)
      need = m_pParams->HumanBrakeSpeedDiff;
    else if (m_fClock < 30.0f)
      need = 5.0f;
    else
      need = m_pParams->AIBrakeSpeedDiff;
    const float u2 = o->m_State.m_fSpeed;
    // The second test matters when a parameter makes need negative: a faster vehicle is still no
    // threat.
    if (u - u2 < need || u < u2) continue;
    if (!human && u < m_pParams->NoCollisionMinSpeed) continue;
    // The record without the suffix serves human-driven others, the
    // "_Human" one AI-driven others: deliberately crossed.
    if (PredictCollision(i, human ? m_pParams->m_oProbe : m_pParams->m_oProbeHuman)) return i;
  }
  return -1;
}

// Checks whether the other's position lies within one of three zones, one straight ahead and two
// at 45 degrees to either side. It uses present positions only; speeds were weighed by the caller.
// The probe sizes are compared with squared lengths.
bool CKD_AIPilot::PredictCollision(int other, const SKD_CollisionProbe& probe) const {
  const CKD_PhysicsComponent* me = Physics();
  const CKD_PhysicsComponent* o = OtherPhysics(other);
  if (!me || !o) return false;
  const GVector3 P = me->m_Body.m_vPosition;
  const GVector3 F = me->m_Body.ZAxis();
  const GVector3 Q = o->m_Body.m_vPosition;
  const GVector3 front = P + F * probe.m_fFrontDistance;
  if ((Q - front).Length2() < probe.m_fFrontSize2) return true;
  const float s = 0.70710677f;
  // Turns the heading by 45 degrees about the vertical axis: from F = (0, 0, 1) come A = (-0.707,
  // 0, 0.707) and B = (0.707, 0, 0.707).
  const GVector3 A(s * (F.x - F.z), F.y, s * (F.x + F.z));
  const GVector3 B(s * (F.x + F.z), F.y, s * (F.z - F.x));
  const GVector3 base = P + F * probe.m_fLateralY;
  if ((Q - (base + A * probe.m_fLateralX)).Length2() < probe.m_fLateralSize2) return true;
  return (Q - (base + B * probe.m_fLateralX)).Length2() < probe.m_fLateralSize2;
}

bool CKD_AIPilot::HasCollided() const {
  // Contacts are ignored until NoBikeBikeCollisionTime, even with m_bCollided set.
  if (!m_pParams || m_fClock < m_pParams->NoBikeBikeCollisionTime) return false;
  return m_bCollided != 0;
}

// Gives the largest lead over any human: with one 30 ahead and one 50 behind the result is 50. A
// lap more or less counts as 2000 either way, whatever the distance. Without usable humans, or
// outside race state 7, it is -2000.
float CKD_AIPilot::ComputeLeadOverHumans() const {
  if (m_iHumanCount == 0 || RaceState() != 7) return -2000.0f;
  const SKD_RaceTimeRecord* mine = Times();
  float best = -2000.0f;
  bool any = false;
  for (int k = 0; k < m_iHumanCount; ++k) {
    CKD_Vehicle* h = m_apHumans[k];
    if (!h || !h->Physics()) continue;
    const SKD_VehicleEntry* e = h->GetEntry();
    const int myLaps = mine ? mine->m_iLaps : 0;
    const int theirLaps = e ? e->m_oTime.m_iLaps : 0;
    float g;
    if (myLaps < theirLaps)
      g = -2000.0f;
    else if (myLaps > theirLaps)
      g = 2000.0f;
    else
      g = -DistanceTo(h->Physics()->m_iIndex);
    if (!any || g > best) best = g;
    any = true;
  }
  return best;
}
