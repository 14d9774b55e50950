// The motion update of a bike: spin limiter, the fall logic (low side, high
// side, back fall, forward fall, crash), the rider's lean and the body's
// integration. The lean angle is a state of its own: the steering sets a
// target, the lean follows it with per-situation smoothing, and the body is
// torqued towards that lean while its roll spin about the wheelbase is
// removed.
#include <cmath>

#include "libs/physics/LeanLimit.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PowerCurve.h"
#include "libs/physics/Vehicle.h"

namespace Physics {

namespace {

// In radians, about 80 degrees; it keeps a falling bike's lean short of a right angle.
constexpr float kFallLeanLimit = 1.4f;

// The axis must have unit length. A k of 1 removes the whole component and a k above 1 would
// reverse it.
void RemoveAlongAxis(GVector3& v, const GVector3& axis, float k) { v -= axis * ((v * axis) * k); }

}  // namespace

// Clearing the fall timer stops a low side or forward fall already under way from ending the high
// side. The timer of -1 marks the throw as still to come.
void Vehicle::StartHighSide(bool side) {
  m_State.m_fFallTimer = 0.0f;
  m_State.m_fHighSideTimer = -1.0f;
  SetSkidState(kSkidHighSide);
  SetHighSideSide(side ? -1 : 1);
}

// The front wheel's m_fSkidGrip serves as a meter that drains while the rider brakes too hard in a
// lean. Once it is empty, the fall timer turns negative. That timer is shared: positive counts a
// forward fall, negative a low side or a fall while rolling backwards.
void Vehicle::UpdateLowSide(float dt, bool rolling) {
  VehicleState& s = m_State;
  const VehicleParams& p = m_Params;
  Wheel& front = Front();
  Wheel& rear = Rear();
  float& meter = front.m_State.m_fSkidGrip;
  if (rolling || s.m_fFallTimer < 0.0f) {
    meter = 1.0f;
    // Flipping the sign keeps the time already gathered and lets it count towards the backward
    // fall.
    if (s.m_fFallTimer > 0.0f) s.m_fFallTimer = -s.m_fFallTimer;
    s.m_fFallTimer -= dt;
    return;
  }
  bool draining = false;
  if (IsHuman() && SkidState() != kSkidCrashed && s.m_fSpeed > 6.0f && front.IsNearGround() && rear.IsNearGround()) {
    if (m_fFrontBrake > p.fLowSideBrakeThreshold && m_fAbsLean > p.fLowSideBrakeLeanThreshold) {
      m_bLowSideBrakeWarning = 1;
      // With the help setting on, the warning still shows and the meter still drains, but
      // ApplyFallLean does not take its front brake branch.
      m_bFrontBrakeLowSide = m_Realism.m_bHelp ? 0 : 1;
      const float tol = front.IsOffTrack() ? p.fLowSideBrakeTolerance : m_fLowSideTolerance;
      const float grip = front.TerrainValues().m_fNoLeanGripMultiplier;
      // With a tolerance of 2 and a grip of 1 the meter empties after about half a second. Low
      // grip drains it faster, and the floor of 0.01 prevents a division by zero.
      meter -= tol * dt / MaxOf(grip, 0.01f);
      draining = true;
    } else {
      const float grip = rear.TerrainValues().m_fGripMultiplier;
      // Checked when the front brake case does not apply. Less grip lowers the allowed lean: grip
      // 0.5 and a threshold of 0.6 allow 0.3 / 1.5 = 0.2.
      if (m_fRearBrake > p.fLowSideBrakeThreshold && 1.5f * m_fAbsLean > grip * p.fLowSideRearBrakeLeanThreshold) {
        m_bFrontBrakeLowSide = 0;
        const float tol = rear.IsOffTrack() ? p.fLowSideRearBrakeTolerance : m_fLowSideRearTolerance;
        meter -= tol * dt / MaxOf(grip, 0.01f);
        draining = true;
      }
    }
  }
  if (!draining) {
    // One step outside these conditions refills the meter, so the overbraking has to be
    // uninterrupted to cause a fall.
    meter = 1.0f;
    m_bFrontBrakeLowSide = 0;
  }
  if (meter < 0.0f) {
    meter = 0.0f;
    // A single small negative step is enough: from the next call on, the first branch keeps the
    // timer running.
    s.m_fFallTimer = -dt;
  }
}

// Besides the target it returns the lean limit, rearHigh (how far a raised rear wheel changes the
// handling) and gain (how much of the lean ImposeLean enforces). The cases overwrite each other in
// order, so a burn-out's limit replaces the zero of reverse gear.
float Vehicle::ComputeTargetLean(float& l, float& rearHigh, float& gain) {
  VehicleState& s = m_State;
  const VehicleParams& p = m_Params;
  const int skid = SkidState();
  const float speed = s.m_fSpeed, pitch = m_fPitch;
  l = p.fLeanLimit;
  rearHigh = 0.0f;
  gain = 1.0f;
  if (m_Engine.m_cGear == Engine::kReverse) l = 0.0f;
  if (skid == kSkidBurnOut || BurnOutPhase() != 0) l = 0.6f;
  if (skid == kSkidHighSide) l = p.fHiSideLeanLimit;
  bool speedLimit = skid == kSkidPower || skid == kSkidBrake;
  if (skid == kSkidNone && !Front().IsNearGround() && pitch > p.fWheelUpThreshold) {
    // In a wheelie the limit falls in a straight line from fWheelUpLeanLimit at the threshold to
    // zero at pitch 0.96.
    l = pitch > 0.96f ? 0.0f : (0.96f - pitch) * p.fWheelUpLeanLimit / (0.96f - p.fWheelUpThreshold);
  } else if (skid == kSkidNone && !Rear().IsNearGround()) {
    // Ranges from 0.7 without front brake to 1 with full front brake.
    const float high = 1.0f - (1.0f - m_fFrontBrake) * 0.3f;
    if (pitch < -0.96f) {
      l = p.fRearWheelUpLeanLimit;
      rearHigh = high;
      gain = 0.0f;
    } else if (pitch < -0.3f) {
      // u runs from 0 at pitch -0.96 to 1 at -0.3 and blends the two lean limits; at -0.63 both
      // count half.
      const float u = (pitch + 0.96f) / 0.66f;
      l = p.fRearWheelUpLeanLimit * (1.0f - u) + u * p.fLeanLimit;
      rearHigh = high * (1.0f - u);
      gain = 0.0f;
      // Keeps the guard running for 0.2 after the rear comes down. UpdateMotion needs it at zero
      // before rear slip may start a skid fall, so the landing itself does not trigger one.
      s.m_fFallGuardTimer = MaxOf(s.m_fFallGuardTimer, 0.2f);
    } else if (pitch < -0.1f) {
      // Brings the enforced lean back gradually as the rear comes down: 0 at pitch -0.3, 0.5 at
      // -0.2, 1 at -0.1.
      gain = (pitch + 0.3f) / 0.2f;
    }
  } else if (skid == kSkidNone) {
    speedLimit = true;
  }
  if (speedLimit) l = SpeedNarrowedLeanLimit(p, l, speed);
  if (DisturbKind() == kWobble && DisturbPhase() != kPhaseFading && s.m_fDisturbDuration >= 0.0f)
    l *= p.fWobbleLeanCoeff;
  float steer = ClampTo(static_cast<float>(m_cSteer) / 100.0f, -1.0f, 1.0f);
  if (p.fSteerLinearity != 1.0f && m_pSteerLinearityCurve) {
    // The curve sees the magnitude and the sign is put back afterwards, so left and right respond
    // alike.
    const float v = m_pSteerLinearityCurve->Evaluate(std::fabs(steer));
    steer = steer < 0.0f ? -v : v;
  }
  // Kept for UpdateSteeringOutputs, which shows it on the front wheel during a wheelie.
  m_fSteerDemand = m_fMaxSteer * steer;
  return steer * l * s.m_fHandlingCondition;
}

// Replaces the rider's target while a fall is developing, in order of priority: front brake low
// side, rolling backwards, then the other falls. It also advances or clears the fall timer that
// UpdateMotion compares with the fall times.
float Vehicle::ApplyFallLean(float dt, float target, bool rolling) {
  VehicleState& s = m_State;
  const VehicleParams& p = m_Params;
  const float lean = s.m_fLeanAngle;
  const float away = lean >= 0.0f ? 1.0f : -1.0f;
  const float meter = Front().m_State.m_fSkidGrip;
  const bool smallTarget = std::fabs(target) <= 0.02f;
  if (m_bFrontBrakeLowSide) {
    if (meter > 0.0f && smallTarget && std::fabs(lean) <= p.fFallLeanRecovery) {
      // Straightened up in time: the low side is over.
      if (s.m_fFallTimer < 0.0f) s.m_fFallTimer = 0.0f;
      m_bFrontBrakeLowSide = 0;
    } else {
      // Adds to the side the bike already leans to, so the rider has to steer back to neutral and
      // be nearly upright to stop it.
      target = ClampTo(lean + away * p.fFrontBrakeFallLeanSpeed, -kFallLeanLimit, kFallLeanLimit);
      if (std::fabs(lean) > p.fFrontBrakeLeanRecovery) {
        if (s.m_fFallTimer > 0.0f) s.m_fFallTimer = -s.m_fFallTimer;
        // Counts once the lean is past the recovery angle; below it the bike still drops, but the
        // fall time does not run.
        s.m_fFallTimer -= dt;
      }
    }
  } else if (rolling) {
    const float d = (target > 0.01f || (target >= -0.01f && Front().m_vAxis.x > 0.0f)) ? -1.0f : 1.0f;
    target = lean + p.fBackFallLeanSpeed * d * TimerShare(s.m_fFallTimer, p.fBackFallTime);
    // Swinging through upright gives time back: with a fall time of 2, a timer of -1.6 returns to
    // -1.0.
    if (target * lean < 0.0f) s.m_fFallTimer = MaxOf(s.m_fFallTimer, -0.5f * p.fBackFallTime);
    if (std::fabs(target) >= kFallLeanLimit) {
      // Reaching the lean limit ends the roll at once, without waiting for the timer.
      RequestFall();
      s.m_fFallTimer = 0.0f;
    }
    target = ClampTo(target, -kFallLeanLimit, kFallLeanLimit);
  } else if (s.m_fFallTimer != 0.0f) {
    if (meter >= 1.0f && smallTarget && std::fabs(lean) <= p.fFallLeanRecovery) {
      s.m_fFallTimer = 0.0f;
    } else {
      if (s.m_fFallTimer > 0.0f)
        target = lean + away * p.fFallLeanSpeed * TimerShare(s.m_fFallTimer, p.fFallTime);
      else
        target = lean - away * p.fLowSideFallLeanSpeed * TimerShare(s.m_fFallTimer, p.fLowSideFallTime);
      target = ClampTo(target, -kFallLeanLimit, kFallLeanLimit);
    }
  } else if (IsHuman() && DisturbKind() == kRearBrakeWeave && DisturbPhase() == kPhaseRunning) {
    // During a running rear brake weave the front slip feeds into the lean: a slip angle of 0.1
    // moves the target by -0.15.
    target -= 1.5f * Front().m_State.m_fSlipAngle;
  }
  return target;
}

// Moves the stored lean towards the target. The factor k is the share of the old lean that is
// kept, so a larger k is slower and k = 1 freezes it. The order of the adjustments matters, as
// later ones act on the result of earlier ones.
float Vehicle::SmoothLean(float target, float limit, float rearHigh, bool rolling) {
  VehicleState& s = m_State;
  const VehicleParams& p = m_Params;
  const float lean = s.m_fLeanAngle;
  // A swing from beyond 0.5 on one side to beyond 0.5 on the other gets its own smoothing. It
  // lasts until the target drops under 90 percent of the stored one: stored -0.8 ends it once the
  // target is above -0.72.
  if ((lean > 0.5f && target < -0.5f) || (lean < -0.5f && target > 0.5f)) {
    s.m_uState |= kStateInverting;
    s.m_fInvertTarget = target;
  } else if (s.m_uState & kStateInverting) {
    const float stored = s.m_fInvertTarget;
    if ((stored < 0.0f ? -target : target) < 0.9f * std::fabs(stored)) s.m_uState &= ~kStateInverting;
  }
  float k;
  if (rolling) {
    k = p.fBackFallSmorzer;
  } else {
    const bool invert = (s.m_uState & kStateInverting) != 0;
    const bool out = (lean > 0.0f && target > lean) || (lean < 0.0f && target < lean);
    k = invert ? p.fLeanSmorzInvert : (out ? p.fLeanSmorzOut : p.fLeanSmorzBack);
    // Braking pushes k towards 1: 0.8 with a coefficient of 0.5 becomes 0.9.
    if ((invert || out) && m_fFrontBrake >= 0.2f) k = k + (1.0f - k) * p.fLeanBrakeSmorzOutCoeff;
    if (IsHuman()) {
      const float hard = p.fLeanSmorzHard;
      if (hard < 1.0f) {
        const float r = p.fLeanLimit > 0.0f ? MinOf(m_fAbsLean / p.fLeanLimit, 1.0f) : 1.0f;
        // Over the lean share, h rises from hard to 1 between the first two thresholds, stays
        // there, and falls back to hard between the last two. The lean is thus slower near upright
        // and near the limit.
        const float t1 = p.fLeanThreshold1, t2 = p.fLeanThreshold2, t3 = p.fLeanThreshold3, t4 = p.fLeanThreshold4;
        float h;
        if (r <= t1)
          h = hard;
        else if (r < t2)
          h = hard + (1.0f - hard) * (r - t1) / (t2 - t1);
        else if (r <= t3)
          h = 1.0f;
        else if (r < t4)
          h = 1.0f + (hard - 1.0f) * (r - t3) / (t4 - t3);
        else
          h = hard;
        // Scales the part that moves, not k itself: k = 0.9 with h = 0.5 becomes 0.95, half the
        // speed.
        k = 1.0f - (1.0f - k) * h;
      }
      const float speed = s.m_fSpeed;
      if (speed >= p.fHardLeanSpeed2) {
        // At and above the second speed the lean no longer follows the steering through this
        // factor, and between the two speeds it stiffens linearly.
        k = 1.0f;
      } else if (speed > p.fHardLeanSpeed1) {
        const float u = (speed - p.fHardLeanSpeed1) / (p.fHardLeanSpeed2 - p.fHardLeanSpeed1);
        k = (1.0f - u) * k + u;
      }
      if (rearHigh > 0.0f) k = (1.0f - rearHigh) * k + 0.9f * rearHigh;
      // Comes after the speed step on purpose of order: with a multiplier below 1, a lean over the
      // limit can still return where the speed has set k to 1.
      if (!out && !m_bFrontBrakeLowSide && m_fAbsLean > limit) k *= p.fFrontBrakeBackSmorzerMult;
    }
    if (SkidState() == kSkidHighSide) {
      // In a high side the lean first holds the angle saved before it, while the rear still lacks
      // drive. It then swings to the opposite side while the timer is negative, and finally
      // returns to upright.
      k = p.fLeanSmorzHiSide;
      if (Rear().m_State.m_fDriveFactor < 0.999f)
        target = s.m_fFallLean;
      else if (s.m_fHighSideTimer < 0.0f)
        target = -s.m_fFallLean;
      else
        target = 0.0f;
    } else {
      // Saved on each normal step, so that a starting high side finds the last lean from before
      // it.
      s.m_fFallLean = lean;
    }
  }
  float next = (1.0f - k) * target + k * lean;
  // Snaps tiny values to zero, which the averaging alone would approach without reaching.
  if (std::fabs(next) < 0.0001f) next = 0.0f;
  s.m_fLeanAngle = next;
  // The high side may have replaced the target, and UpdateMotion needs the replaced one for the
  // throw.
  return target;
}

void Vehicle::ImposeLean(float rearHigh, float gain) {
  RigidBody& b = m_Body;
  VehicleState& s = m_State;
  GVector3 axis;
  if (rearHigh > 0.0f) {
    axis = Front().m_vLongitudinal;
    RemoveAlongAxis(b.m_vForce, b.XAxis(), 1.0f);
    RemoveAlongAxis(b.m_vAngularMomentum, b.ZAxis(), gain);
    RemoveAlongAxis(b.m_vAngularMomentum, b.YAxis(), gain);
    RemoveAlongAxis(b.m_vTorque, b.ZAxis(), gain);
  } else {
    // The wheelbase has to be normalised because the removal below expects a unit axis; the body's
    // forward axis stands in if the anchors coincide.
    axis = Front().m_vAnchor - Rear().m_vAnchor;
    const float len = axis.Length();
    axis = len > 0.0f ? axis / len : b.ZAxis();
  }
  // All roll spin goes each step, so the torque below sets the roll anew and swings cannot build
  // up.
  RemoveAlongAxis(b.m_vAngularMomentum, axis, 1.0f);
  const float speed = s.m_fSpeed;
  // Yaw spin is damped from speed 83 and removed entirely above 111; at 97 half of it goes.
  if (speed > 111.0f)
    RemoveAlongAxis(b.m_vAngularMomentum, b.YAxis(), 1.0f);
  else if (speed > 83.0f)
    RemoveAlongAxis(b.m_vAngularMomentum, b.YAxis(), (speed - 83.0f) / 28.0f);
  // Rounding can push the component slightly past 1, where asin has no result.
  const float y = ClampTo(b.XAxis().y, -1.0f, 1.0f);
  // Other riders use the first terms of the asin series: y = 0.5 gives 0.521 against 0.524.
  const float roll = IsHuman() ? std::asin(y) : y + y * y * y / 6.0f;
  // With gain 0, as when the rear is high, the error becomes -roll, so the torque rights the bike
  // whatever lean is stored.
  const float e = m_Engine.m_cGear == Engine::kReverse ? -roll : gain * s.m_fLeanAngle - roll;
  const float scale = m_Params.fIterationTimeStepScale != 0.0f ? m_Params.fIterationTimeStepScale : 1.0f;
  b.m_vTorque += axis * (b.m_fMass / (b.m_vInvInertia.z * 1100.0f * 0.37f) * 200000.0f * e / scale);
}

void Vehicle::UpdateSteeringOutputs() {
  VehicleState& s = m_State;
  const VehicleParams& p = m_Params;
  Wheel& front = Front();
  // The front wheel takes the steering angle of the bike's lean and speed.
  front.m_State.m_fSteer = ComputeSteerAngle();
  const float k = p.fSteerSmorzer;
  if (IsHuman() && SkidState() == kSkidNone && !front.IsNearGround() && m_fPitch > 0.3f) {
    // Between pitch 0.3 and 0.5 the shown angle changes over from the computed steering to the
    // rider's demand, half of each at 0.4, and is smoothed.
    const float u = MinOf((m_fPitch - 0.3f) / 0.2f, 1.0f);
    const float target = (1.0f - u) * front.m_State.m_fSteer - u * m_fSteerDemand;
    s.m_fSteerAngle = (1.0f - k) * target + k * s.m_fSteerAngle;
  } else {
    s.m_fSteerAngle = front.m_State.m_fSteer;
  }
  if (IsHuman()) {
    const int st = m_cSteer;
    // A dead zone of 10 around the centre is cut out without a jump at its edge: 10 gives 0, 60
    // gives 50, and 110 or more gives 100.
    const int v = st > 110 ? 100 : (st > 10 ? st - 10 : (st >= -10 ? 0 : (st >= -110 ? st + 10 : -100)));
    s.m_fSteerInput = (1.0f - k) * (static_cast<float>(v) / 100.0f) + k * s.m_fSteerInput;
  }
}

// Stops a resting bike from creeping. It has to run after the forces are summed and before
// IntegrateMotion, which then has no motion left to apply.
void Vehicle::HoldAtStandstill() {
  RigidBody& b = m_Body;
  const Engine& e = m_Engine;
  if (!(m_State.m_fSpeed < 0.5f)) return;
  if (!(e.m_cGear == Engine::kNeutral || e.m_fSpeed < 1.005f * e.m_oParams.fRpmIdle || m_fThrottle < 0.1f ||
        m_fFrontBrake > 0.1f || m_fRearBrake > 0.1f))
    return;
  if (!(b.m_vAngularVelocity.Length2() < 0.5f && b.m_vTorque.Length2() < b.m_fMass && Front().IsNearGround() &&
        Rear().IsNearGround()))
    return;
  const GVector3& n = Rear().m_oPatch.m_vContactNormal;
  // Cancels the part of gravity along the slope and leaves the part along the contact normal, so a
  // slope alone does not move the bike.
  b.m_vForce += n * (n * m_vGravity) - m_vGravity;
  // Just a small remaining force is wiped out; a stronger push still gets through and moves the
  // bike.
  if (b.m_vForce.Length2() < 0.5f * b.m_fMass) {
    const GVector3 zero(0.0f, 0.0f, 0.0f);
    b.m_vMomentum = b.m_vAngularMomentum = b.m_vForce = b.m_vTorque = zero;
  }
}

// The body moves first, so the stored speed is current for what follows. The engine and rear wheel
// are coupled before the wheels turn, so that AdvanceRotation uses the new spin.
void Vehicle::IntegrateMotion(float dt) {
  RigidBody& b = m_Body;
  Engine& e = m_Engine;
  Wheel& rear = Rear();
  b.Integrate(dt);
  m_State.m_fSpeed = b.m_vVelocity.Length();
  if (!e.IsOff()) e.IntegrateSpeed(dt);
  Front().IntegrateSuspension(dt);
  rear.IntegrateSuspension(dt);
  if (e.m_cGear != Engine::kNeutral) {
    const float inertia = rear.m_oParams.fInertia;
    // The coupling works on angular momentum, hence the product with the inertia here and the
    // division afterwards.
    const float before = inertia * rear.m_State.m_fSpin;
    const int phase = BurnOutPhase();
    const bool hold = SkidState() == kSkidBurnOut || phase > 1;
    float after = e.CoupleToWheel(before, m_fFrontBrake, hold, inertia);
    // In these burn-out phases the engine may slow the wheel but not speed it up.
    if (phase == 1 || (m_State.m_fBurnOutTimer < 0.0f && m_fThrottle < 0.1f)) after = MinOf(after, before);
    rear.m_State.m_fSpin = after / inertia;
  }
  Front().AdvanceRotation(dt);
  rear.AdvanceRotation(dt);
}

// Runs one motion step after the forces: fall checks, lean, steering and integration. It returns
// early, without integrating, on the step a crash ends, and otherwise reports whether a fall was
// requested.
int Vehicle::UpdateMotion(float dt) {
  VehicleState& s = m_State;
  const VehicleParams& p = m_Params;
  RigidBody& b = m_Body;
  Wheel& front = Front();
  Wheel& rear = Rear();
  const int iterations = p.iIterations < 1 ? 1 : p.iIterations;
  const float tau = *GetTimeStep() > 0.0f ? *GetTimeStep() / static_cast<float>(iterations) : dt;
  const float speed = s.m_fSpeed;
  const float pitch = m_fPitch;
  const int gear = m_Engine.m_cGear;

  m_bLowSideBrakeWarning = 0;

  // Spin limiter.
  {
    // The limits compare with the squared angular momentum, so a quarter during a crash halves the
    // allowed spin and a factor of 100 for a raised wheel allows ten times as much.
    float t = m_fSpinLimit, sc = m_fSpinLimitScale;
    if (SkidState() == kSkidCrashed) {
      t *= 0.25f;
      sc *= 0.25f;
    }
    if ((!front.IsNearGround() && pitch > 0.3f) || (!rear.IsNearGround() && pitch < -0.3f)) {
      t *= 100.0f;
      sc *= 100.0f;
    }
    const float l2 = b.m_vAngularMomentum.Length2();
    if (l2 > t && sc > 0.0f) {
      // The share taken off is k / (k + 1): an excess equal to the scale gives a half, sixteen
      // times the scale two thirds. It stays below 1, so the limiter does not reverse the spin.
      const float k = std::pow((l2 - t) / sc, 0.25f);
      b.m_vTorque += b.m_vAngularMomentum * (-(k / (k + 1.0f)) / dt);
    }
  }

  if (s.m_fFallGuardTimer > 0.0f) s.m_fFallGuardTimer = MaxOf(0.0f, s.m_fFallGuardTimer - dt);

  const int kind = DisturbKind(), phase = DisturbPhase();
  float sigma = 1.0f;
  if (kind == kWobble && phase != kPhaseFading && s.m_fDisturbDuration >= 0.0f)
    sigma = p.fWobbleLowSideCoeff;
  else if ((kind == kFrontBrakeWeave && phase == kPhaseRunning) || kind == kRearBrakeWeave ||
           (kind == kAccelWeave && s.m_fDisturbDuration > 0.0f))
    sigma = p.fWeaveBrakeLowSideCoeff;

  if (s.m_nCrashSteps < 0) ++s.m_nCrashSteps;

  // Rolling backwards.
  const bool wasRolling = (s.m_uState & kStateRollingBack) != 0;
  const bool rolling = gear != Engine::kReverse && !FallRequested() && speed > 1.0f &&
                       b.m_vVelocity * b.ZAxis() < -0.2f * speed;
  if (rolling) {
    s.m_uState |= kStateRollingBack;
  } else {
    s.m_uState &= ~kStateRollingBack;
    // Otherwise the negative time from rolling back would be read as a low side on the next
    // checks.
    if (wasRolling) s.m_fFallTimer = 0.0f;
  }

  // Must come before the timer checks below, as it can start or advance the fall timer.
  UpdateLowSide(dt, rolling);

  // Forward-fall timer.
  const int skid = SkidState();
  if (IsHuman() && skid <= kSkidBrake && !rolling && s.m_fFallTimer >= 0.0f) {
    // The allowed lean grows with speed: with a limit of 1.0 and a speed threshold of 20, speed 10
    // allows 0.5 plus the lean threshold. Starting needs more than 7, but a running timer
    // continues below that.
    if ((speed > 7.0f || s.m_fFallTimer > 0.0f) && speed < p.fFallSpeedThreshold &&
        m_fAbsLean - p.fLeanLimit * speed / p.fFallSpeedThreshold > p.fFallLeanThreshold)
      s.m_fFallTimer += dt;
    else
      s.m_fFallTimer = 0.0f;
  }

  bool steerOnly = false;
  if (skid == kSkidCrashed) {
    --s.m_nCrashSteps;
    if (s.m_nCrashSteps <= 0) {
      SetSkidState(kSkidNone);
      SetBits(0, 7u, 0u);
      // A negative count that climbs back to zero, about one second of iterations: tau 0.005 gives
      // -200. The bound keeps it within 16 bits.
      s.m_nCrashSteps = static_cast<int16_t>(MaxOf(static_cast<float>(-32768), std::trunc(-1.0f / tau)));
      s.m_fDisturbIntensity = s.m_fDisturbTime = s.m_fDisturbDuration = 0.0f;
      return kMotionCrashOver;
    }
    steerOnly = true;
  } else if (s.m_fFallTimer > p.fFallTime || (rolling && s.m_fFallTimer < -p.fBackFallTime) ||
             (!rolling && s.m_fFallTimer < -p.fLowSideFallTime)) {
    RequestFall();
    s.m_fFallTimer = 0.0f;
    steerOnly = true;
  } else if (s.m_fFallTimer == 0.0f && !FallRequested() && skid != kSkidBurnOut && s.m_fBurnOutTimer == 0.0f &&
             s.m_fHighSideTimer == 0.0f && s.m_fFallGuardTimer == 0.0f && speed > 1.0f && front.IsNearGround() &&
             rear.IsNearGround() && gear != Engine::kReverse &&
             std::fabs(rear.m_State.m_fSlipAngle) > p.fLowSideThreshold * sigma * s.m_fHandlingCondition) {
    // A skid past the low-side threshold: a high side or a low side.
    if (Ran0(s.m_iRandomSeed) <= p.fSkidHiSideProbability) {
      SetSkidState(kSkidHighSide);
      // The fall timer is known to be zero in this branch, so unlike StartHighSide it need not be
      // cleared.
      SetHighSideSide(rear.m_State.m_fSlipAngle > 0.0f ? 1 : -1);
      s.m_fHighSideTimer = -1.0f;
    } else {
      s.m_fFallTimer = -dt;
    }
    steerOnly = true;
  } else if ((!rolling && skid != kSkidBurnOut && s.m_fHighSideTimer == 0.0f && speed > 8.0f &&
              gear >= Engine::kFirst && b.m_vVelocity * b.ZAxis() < 0.2f * speed) ||
             FallRequested()) {
    // Sliding sideways at speed.
    RequestFall();
    // A request raised earlier, for example by UpdatePitchControl, also ends up here and skips the
    // lean update.
    steerOnly = true;
  }

  if (!steerOnly) {
    float limit, rearHigh, gain;
    float target = ComputeTargetLean(limit, rearHigh, gain);
    target = ApplyFallLean(dt, target, rolling);
    target = SmoothLean(target, limit, rearHigh, rolling);

    // High-side throw.
    if (SkidState() == kSkidHighSide && s.m_fHighSideTimer < 0.0f && b.XAxis().y * target > 0.0f) {
      const GVector3 up = b.YAxis();
      // At a timer of -1 nothing is removed; as it nears zero the old yaw spin is taken out,
      // leaving mostly the throw.
      RemoveAlongAxis(b.m_vAngularMomentum, up, 1.0f + s.m_fHighSideTimer);
      const float throw_ = p.fHiSideFallRotation * b.m_fMass * 9.81f * dt;
      b.m_vAngularMomentum -= up * (target > 0.0f ? throw_ : -throw_);
    }

    ImposeLean(rearHigh, gain);

    // Upright under braking: the lean turns the bike less while braking.
    if (IsHuman() && DisturbKind() == kDisturbNone && front.IsNearGround() && rear.IsNearGround()) {
      const float brake = MaxOf(m_fFrontBrake, m_fRearBrake);
      const float c = m_fBrakeLeaveTrajectory < 1.0f ? -4000.0f * (1.0f - m_fBrakeLeaveTrajectory) : -4000.0f;
      const float bb = c * brake - (1.0f - brake) * 4000.0f;
      // Leaning turns the bike through this torque, which grows with the lean and with speed up to
      // 30. Dividing by the inverse inertia makes it scale with the yaw inertia.
      b.m_vTorque += rear.m_oPatch.m_vContactNormal *
                     (bb * MinOf(speed / 30.0f, 1.0f) * b.m_fMass / (b.m_vInvInertia.y * 1100.0f * 0.37f) *
                      s.m_fLeanAngle);
    }
  }

  UpdateSteeringOutputs();
  HoldAtStandstill();
  IntegrateMotion(dt);

  // The flag is cleared as it is reported, so one request yields one fall, and the step has
  // already been integrated.
  if (FallRequested()) {
    s.m_uState &= ~kStateFallRequest;
    return kMotionFall;
  }
  return kMotionNone;
}

}  // namespace Physics
