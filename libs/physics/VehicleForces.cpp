// The force step of a bike: weight, air drag and lift, the braking drag, the
// wheels' suspension, tyre and drive forces, and the pitch control that
// shapes wheelies and stoppies. The wheels' ground forces act at points
// raised above their anchors by a lever; lowering the lever under throttle
// or braking lets the ground force pitch the bike.
#include <cmath>

#include "libs/physics/PhysicsMath.h"
#include "libs/physics/Vehicle.h"

namespace Physics {

namespace {

// Posture blend of three values: down (p = -1), neutral (0) and up (+1).
float PostureBlend(float p, float down, float neutral, float up) {
  // At p = -0.5 the second branch gives 0.5 * neutral + 0.5 * down, and both branches meet at
  // neutral for p = 0. The posture is not clamped here, so a value outside -1 to 1 extrapolates
  // past down or up.
  return p > 0.0f ? (1.0f - p) * neutral + p * up : (1.0f + p) * neutral - p * down;
}

// The floor of one keeps the time step division in UpdateForces valid and the step limits in
// ComputeLiftLevers positive when the parameter is zero or negative.
int Iterations(const VehicleParams& p) { return p.iIterations < 1 ? 1 : p.iIterations; }

// Removes the fraction k of v's component along the unit axis.
void RemoveAlong(GVector3& v, const GVector3& axis, float k) { v -= axis * ((v * axis) * k); }

// The defaults are built on the first call and then kept, so the returned reference stays valid
// for a bike without a parameter set.
const FallParams& CrashFallParams(const ParameterSet* set) {
  static const FallParams kDefaults = [] {
    FallParams f;
    f.SetDefaults();
    return f;
  }();
  return set ? set->m_Fall : kDefaults;
}

}  // namespace

// The upper band edges are inclusive: a braking power of 1.5 still takes the ImpBrake1 value.
// GetRearUpControl uses the same edges, so change both together or the inertia and the control
// strength will come from different bands.
float Vehicle::GetRearUpInertia() const {
  const float bp = m_Realism.m_fBrakingPower;
  if (bp <= 1.0f) return m_Params.fRearUpInertia;
  if (bp <= 1.5f) return m_Params.fRearUpInertiaImpBrake1;
  if (bp <= 2.0f) return m_Params.fRearUpInertiaImpBrake2;
  return m_Params.fRearUpInertiaImpBrake3;
}

float Vehicle::GetRearUpControl() const {
  const float bp = m_Realism.m_fBrakingPower;
  if (bp <= 1.0f) return m_Params.fRearUpControl;
  if (bp <= 1.5f) return m_Params.fRearUpControlImpBrake1;
  if (bp <= 2.0f) return m_Params.fRearUpControlImpBrake2;
  return m_Params.fRearUpControlImpBrake3;
}

// Wheels with over-compression first get an impulse at their contact lever, then the body is
// shifted out along the average of their depth-weighted normals. A crashed bike gets the shift but
// no impulse.
void Vehicle::UpdateGroundContact(float dt) {
  GVector3 sum(0.0f, 0.0f, 0.0f);
  float deepest = 0.0f;
  int count = 0;
  // The cap grows with the mass, so one wheel's impulse changes the body's linear velocity by at
  // most 2.5 whatever the bike weighs.
  const float cap = 2.5f * m_Body.m_fMass;
  for (int i = 0; i < 2; ++i) {
    Wheel& w = m_aWheels[i];
    const float p = w.m_fOverCompression;
    if (p == 0.0f) continue;
    const GVector3& n = w.m_oPatch.m_vContactNormal;
    sum += n * p;
    deepest = MaxOf(deepest, p);
    ++count;
    const GVector3 local(w.m_vRestCentre.x, w.m_vRestCentre.y + w.m_oParams.fMaxTravel, w.m_vRestCentre.z);
    const GVector3 lever = m_Body.LocalToWorldPoint(local) - m_Body.m_vPosition;
    if (SkidState() != kSkidCrashed) {
      // Applying just positive impulses lets the ground push the body away but not pull it back.
      float j = m_Body.GetStaticImpulse(lever, n);
      if (j > 0.0f) ApplyImpulse(n * MinOf(j, cap), lever);
    }
  }
  if (deepest > 0.0f) {
    sum = sum / static_cast<float>(count);
    const float s2 = sum.Length2();
    if (s2 > 0.0f) {
      const float d = -dt * (m_Body.m_vVelocity * sum);
      // Normally the shift is the averaged depth plus 3 percent. If the body closes in by more
      // than that depth in one step, the shift covers the approach instead: depth 0.1, 20 into the
      // ground and dt 0.01 give s2 = 0.01, d = 0.02 and k = 2, a shift of 0.2.
      const float k = (s2 < d && d < 2.0f) ? d / s2 : 1.03f;
      m_Body.m_vPosition += sum * k;
      // The reference point takes the same shift, so its offset from the body's position is
      // unchanged.
      m_vReferencePoint += sum * k;
    }
  }
}

// Keeps one signed step counter for two opposite causes. Wobbles, a running after-wheelie weave
// and a draining front grip meter count it up, lost rear drive counts it down, and without a cause
// it walks back to zero by one per call.
void Vehicle::UpdateSkidSteerCounter(float tau) {
  const VehicleParams& p = m_Params;
  const int kind = DisturbKind(), phase = DisturbPhase();
  int n = m_State.m_nSkidSteps;
  if (kind == kWobble || (kind == kAfterWheelieWeave && phase == kPhaseRunning) ||
      (Front().m_State.m_fSkidGrip < 1.0f && m_fFrontBrake > p.fLowSideBrakeThreshold)) {
    if (n < 0) {
      // A change of cause spends one call at zero before counting the other way, so the old count
      // does not carry over.
      n = 0;
    } else if (static_cast<float>(n) * tau < p.fWobbleSteerTime) {
      // The time test can pass once too often because the cap is truncated. With a time of 1.0 and
      // tau 0.3, n = 3 still passes (0.9 < 1.0), but the cap is 3, so n stays there.
      const int cap = static_cast<int>(p.fWobbleSteerTime / tau);
      n = n + 1 > cap ? cap : n + 1;
    }
  } else if (Rear().m_State.m_fDriveFactor < 1.0f) {
    if (n > 0) {
      n = 0;
    } else if (static_cast<float>(n) * tau > -p.fSkidSteerTime) {
      const int cap = -static_cast<int>(p.fSkidSteerTime / tau);
      n = n - 1 < cap ? cap : n - 1;
    }
  } else if (n > 0) {
    --n;
  } else if (n < 0) {
    ++n;
  }
  // The counter is stored in 16 bits, and the clamp stops the cast below from wrapping a long
  // count to the other sign.
  n = n > 32767 ? 32767 : (n < -32768 ? -32768 : n);
  m_State.m_nSkidSteps = static_cast<int16_t>(n);
}

// Adds a drag against the velocity for the brakes and a speed-squared force at both wheel anchors.
// UpdateForces skips it for a crashed bike.
void Vehicle::ApplyBrakeDragAndLift() {
  const VehicleParams& p = m_Params;
  VehicleState& s = m_State;
  const float speed = s.m_fSpeed;
  float beta = -0.5f;
  if (DisturbKind() == kRearBrakeWeave && DisturbPhase() == kPhaseRunning) {
    // During the running weave the drag fades once the disturbance time passes
    // fWeaveRearBrakeTime. With a block factor of 2, 0.25 later x is 0.5 and beta -0.25; at x = 0
    // the drag is gone.
    const float x = 1.0f - (s.m_fDisturbTime - p.fWeaveRearBrakeTime) * p.fWeaveRearBrakeBlock;
    beta = x < 0.0f ? 0.0f : -0.5f * x;
  }
  if (speed > 1.0f && beta < 0.0f) {
    const float power = m_Realism.m_fBrakingPower * s.m_fBrakeCondition * m_fBrakeScale;
    const float ff = Front().IsNearGround() ? power * p.fBrakeForce * m_fFrontBrake : 0.0f;
    const float fr = Rear().IsNearGround() ? power * p.fRearBrakeForce * m_fRearBrake : 0.0f;
    // The stronger brake alone sets the drag; the two forces are not added up.
    const float f = MaxOf(ff, fr);
    if (f > 0.0f) {
      // Dividing by speed cancels the length of the velocity it is multiplied with later, so a
      // brake force of 1000 at beta -0.5 gives a drag of 500 at any speed. The check for speed
      // above 1 keeps this division well behaved.
      float k = f * beta / speed;
      const float threshold = p.fFrontBrakeSpeedThreshold;
      if (IsHuman() && Rear().IsNearGround() && speed < threshold) {
        const float m = p.fFrontBrakeLowSpeedMultiplier;
        // The multiplier holds in full below half the threshold and fades to 1 at the threshold.
        // With m = 3 and a threshold of 10, speed 7.5 gives 0.5 * 2 + 1 = 2.
        k *= speed < 0.5f * threshold ? m : (2.0f - 2.0f * speed / threshold) * (m - 1.0f) + 1.0f;
      }
      m_Body.m_vForce += m_Body.m_vVelocity * k;
    }
  }
  const GVector3& up = m_Body.YAxis();
  const float v2 = speed * speed;
  // The minus sign means that a positive lift parameter presses the bike down along its own up
  // axis, growing with the square of the speed.
  m_Body.AddForceAtPoint(Front().m_vAnchor, up * (-v2 * p.fFrontLift * m_fAirDragFactor));
  m_Body.AddForceAtPoint(Rear().m_vAnchor, up * (-v2 * p.fRearLift * m_fAirDragFactor));
}

// Starts both levers at fCGHeight and shrinks them, possibly below zero, as throttle or braking
// persists. The step counters in the state ramp the effect over many calls, and the sign of the
// hold counter decides which wheel may lift: positive for the front, negative for the rear.
void Vehicle::ComputeLiftLevers(float lambda, float& hf, float& hr) {
  const VehicleParams& p = m_Params;
  VehicleState& s = m_State;
  Wheel& front = Front();
  Wheel& rear = Rear();
  const int iterations = Iterations(p);
  const float speed = s.m_fSpeed, posture = s.m_fPosture;
  hf = hr = p.fCGHeight;
  const float rb = RearBrakeHeld();
  const float up = MaxOf(m_Body.YAxis().y, 0.0f);
  // q is 0 for an upright bike and grows with the tilt and the lean share: an up component of 0.8
  // at full lean gives 0.2 * 2.5 = 0.5. At q = 1 the levers are left alone.
  const float q = MinOf(1.0f, (1.0f - up) * 2.5f * lambda);
  // The counters advance once per call, so the limits scale with the iterations to span the same
  // number of full time steps.
  const int nMax = 120 * iterations + 1;
  // The hold shortens with lean: 150 steps per iteration upright, 75 at a quarter of the lean
  // limit, and a single call from half the limit on.
  const int nHold = lambda < 0.5f ? 1 + static_cast<int>(150.0f * (1.0f - 2.0f * lambda)) * iterations : 1;
  int& hold = s.m_nLiftHold;
  int& frontSteps = s.m_nFrontLiftSteps;
  int& rearSteps = s.m_nRearLiftSteps;
  if (hold > 0)
    --hold;
  else if (hold < 0)
    ++hold;

  if (rear.IsOffTrack() || rear.m_State.m_fBackOnTrack > 0.5f)
    frontSteps = -200 * iterations;
  else if ((frontSteps < 0 && posture > 0.2f) || rear.m_fLongSlip > 0.5f)
    frontSteps = 0;

  bool frontActive = false, rearActive = false;
  const int kind = DisturbKind();
  if (q < 1.0f && (kind == kDisturbNone || kind == kFrontBrakeWeave) && SkidState() == kSkidNone &&
      m_Engine.m_cGear != Engine::kReverse) {
    // At hold = 0 both blocks may run, but a front wheel in the air sets hold positive here and so
    // shuts the rear-lift block below within the same call.
    if (hold >= 0) {
      hold = hold > nHold ? nHold : hold;
      const float g = MinOf(s.m_fTractionRear / 1.2f, 1.0f);
      if (g > 0.1f && !rear.IsOffTrack() && m_fThrottle > 0.1f && rb < 0.1f &&
          (!front.IsNearGround() || m_fFrontBrake < 0.1f)) {
        frontSteps = frontSteps + 1 > nMax ? nMax : frontSteps + 1;
        frontActive = true;
      }
      if (front.IsNearGround() && m_fFrontBrake > 0.1f) {
        frontSteps = 0;
      } else if (frontSteps > 0 && g > 0.1f) {
        frontSteps = frontSteps > nMax ? nMax : frontSteps;
        const float f = MinOf(speed / 15.0f, 1.0f) * g * static_cast<float>(frontSteps) / static_cast<float>(nMax);
        const float b = PostureBlend(posture, p.fDriverDown, p.fDriverNeutral, p.fDriverUp);
        // With q = 0, b = 0.2 and f = 0.5 the factor is -0.1 + 0.5 = 0.4, so the rear lever drops
        // to 40 percent. A higher posture blend b lowers it further and can put it below the
        // anchor, while q = 1 leaves it unchanged.
        hr = ((q - (1.0f - q) * b) * f + (1.0f - f)) * hr;
        if (!front.IsNearGround()) hold = nHold;
      }
    }
    if (hold <= 0) {
      hold = hold < -nHold ? -nHold : hold;
      const float e = MinOf(s.m_fTractionFront / 0.4f, 1.0f);
      if (e > 0.1f && !front.IsOffTrack()) {
        // Unlike the front counter, this one climbs without any braking, as long as the front tyre
        // has traction on the track. The ramp is therefore often already full when the rider
        // brakes.
        rearSteps = rearSteps + 1 > nMax ? nMax : rearSteps + 1;
        rearActive = true;
      }
      if (rearSteps > 0 && m_fFrontBrake > 0.1f && e > 0.1f && !front.IsOffTrack() &&
          (rb < 0.1f || !rear.IsNearGround())) {
        rearSteps = rearSteps > nMax ? nMax : rearSteps;
        const float f = MinOf(speed / 15.0f, 1.0f) * e * static_cast<float>(rearSteps) / static_cast<float>(nMax);
        const float b = PostureBlend(posture, p.fDriverDownBrake, p.fDriverNeutralBrake, p.fDriverUpBrake);
        hf = ((q - (1.0f - q) * b) * f + (1.0f - f)) * hf;
        if (!rear.IsNearGround()) hold = -nHold;
      }
    }
  }
  // An unused ramp drains at one step per call instead of dropping to zero, so a short break in
  // throttle costs little. Negative front counts are left as they are.
  if (!frontActive && frontSteps > 0) --frontSteps;
  if (!rearActive && rearSteps > 0) --rearSteps;
}

// Positive pitch means front wheel up, negative means rear wheel up. After the timers and the
// rear-up side force, one branch of the chain runs, with the falls tested first; its spring force
// at an anchor steers the pitch towards a target. liftTimeAdvanced tells the caller to leave the
// front lift time alone.
void Vehicle::UpdatePitchControl(float dt, bool& liftTimeAdvanced) {
  const VehicleParams& p = m_Params;
  VehicleState& s = m_State;
  RigidBody& b = m_Body;
  Wheel& front = Front();
  Wheel& rear = Rear();
  const float speed = s.m_fSpeed, posture = s.m_fPosture, pitch = m_fPitch;
  const float a = std::fabs(pitch);
  const float mass = b.m_fMass;
  const GVector3& up = b.YAxis();
  const GVector3& side = b.XAxis();
  const float rb = RearBrakeHeld();
  const int gear = m_Engine.m_cGear;

  if (pitch > 0.2f) {
    // The timer value ramps in over 0.05 of pitch: 0.225 gives half the rebound time. Taking the
    // maximum means a sinking wheel cannot shorten a timer that is already longer; UpdateForces
    // counts it down.
    const float t = pitch > 0.25f ? p.fFrontUpReboundTime : p.fFrontUpReboundTime * (pitch - 0.2f) / 0.05f;
    s.m_fWheelUpTimer = MaxOf(s.m_fWheelUpTimer, t);
  } else if (pitch < -0.2f) {
    const float t = pitch < -0.25f ? -p.fRearUpReboundTime : p.fRearUpReboundTime * (pitch + 0.2f) / 0.05f;
    s.m_fWheelUpTimer = MinOf(s.m_fWheelUpTimer, t);
  }
  if (pitch < -0.288f) {
    const GVector3& v = b.m_vVelocity;
    // The heading is recorded early in the lift at speed and then frozen, so a steeper bike is
    // compared with the direction it had when the rear came up.
    if (speed > 5.0f && pitch > -0.48f) s.m_fRearUpHeading = std::atan2(v.z, v.x);
    const float h = s.m_fRearUpHeading;
    const float fx = b.ZAxis().x, fz = b.ZAxis().z;
    const float f2 = fx * fx + fz * fz;
    const float ch = std::cos(h), sh = std::sin(h);
    const float along = ch * fx + sh * fz;
    // The squared test allows the bike's ground direction to be about 39 degrees off the stored
    // heading, since the cosine squared must reach 0.6. A bike standing almost vertical has no
    // usable ground direction and also falls.
    if (f2 > 0.0001f && along * along >= 0.6f * f2) {
      const float dx = front.m_vAnchor.x - rear.m_vAnchor.x, dz = front.m_vAnchor.z - rear.m_vAnchor.z;
      const float len = std::sqrt(dx * dx + dz * dz);
      const float w = len > 0.0f ? (dx * sh - dz * ch) / len : 0.0f;
      const float force = (-0.3f - pitch) * p.fRearWheelUpSideForce * mass * (s.m_fLeanAngle - 0.5f * w);
      b.AddForceAtPoint(rear.m_vAnchor, rear.m_vLateral * force);
    } else {
      RequestFall();
      b.RestorePitchInertiaAfterLift(p.fInertiaX, rear.IsNearGround());
    }
  }

  // The squared speed share weakens the pitch targets at low speed: 3.5 gives 0.25, and from 7 on
  // they act in full.
  const float s2 = MinOf(speed / 7.0f, 1.0f) * MinOf(speed / 7.0f, 1.0f);
  // Scales a negative target near level pitch, so that small pitches are
  // not pulled through zero.
  auto shaped = [a](float target) { return (a < 0.2f && target < 0.0f) ? target * a / 0.2f : target; };
  // Used for a negative error, so the force points down. It has a half or a fifth of the push's
  // strength, which brings a lifted wheel down more softly than it rises.
  auto pull = [&](const GVector3& at, float e, float g, float target) {
    b.AddForceAtPoint(at, up * (e * g * (target < -0.2f ? 0.5f : 0.2f)));
  };

  if (pitch < -0.4f && front.IsNearGround() && front.IsOffTrack()) {
    RequestFall();
    b.RestorePitchInertia(p.fInertiaX);
  } else if (a > 0.96f || (a > 0.7f && std::fabs(side * rear.m_oPatch.m_vContactNormal) > 0.2f)) {
    RequestFall();
    b.RestorePitchInertiaAfterLift(p.fInertiaX, rear.IsNearGround());
  } else if (m_fThrottle > 0.1f && rb < 0.1f && !rear.IsOffTrack() && s.m_fTractionRatio > 0.1f &&
             gear >= Engine::kFirst && rear.IsNearGround() && rear.m_fLongSlip < 0.5f &&
             (!front.IsNearGround() || m_fFrontBrake < 0.1f)) {
    // Wheelie.
    b.SetPitchInertia(p.fFrontUpInertia, s2, a, p.fInertiaX);
    const bool wobble = DisturbKind() == kWobble && DisturbPhase() != kPhaseFading && s.m_fDisturbTime > 0.5f &&
                        posture > -0.2f && s.m_fDisturbDuration >= 0.0f;
    // A wobble replaces the rider's posture with its own target, rising from 1.0 at time 0.5 to
    // 1.5 at 3.5.
    const float t = wobble ? MinOf(1.0f + 0.5f * (s.m_fDisturbTime - 0.5f) / 3.0f, 1.5f) : posture;
    if (t > 0.2f && rear.IsNearGround() && !rear.IsOffTrack()) {
      s.m_fFrontLiftTime += dt;
      // The lift time stops at the delay, and a wobble jumps straight to it, so a wobble has no
      // build-up.
      if (wobble || s.m_fFrontLiftTime > p.fFrontUpDelay) s.m_fFrontLiftTime = MaxOf(p.fFrontUpDelay, 0.0f);
      liftTimeAdvanced = true;
    }
    float k = 1.0f;
    if (!wobble && s.m_fFrontLiftTime < p.fFrontUpDelay && p.fFrontUpDelay > 0.0f) {
      const float r = s.m_fFrontLiftTime / p.fFrontUpDelay;
      // Squaring gives a soft start: halfway through the delay the control acts at a quarter of
      // its strength.
      k = r * r;
    }
    const float g = p.fFrontUpControl * k * mass;
    const float target = shaped(t * s2);
    const float e = target - pitch;
    if (e > 0.0f)
      b.AddForceAtPoint(front.m_vAnchor, up * (e * g));
    else if (e < 0.0f && !front.IsNearGround())
      pull(front.m_vAnchor, e, g, target);
  } else if (m_fFrontBrake > 0.1f && front.IsNearGround()) {
    // Stoppie.
    b.SetPitchInertia(GetRearUpInertia(), s2, a, p.fInertiaX);
    const float g = GetRearUpControl() * mass;
    const float target = shaped(-posture * s2);
    const float e = target - pitch;
    if (e > 0.0f)
      b.AddForceAtPoint(rear.m_vAnchor, up * (e * g));
    else if (e < 0.0f && !rear.IsNearGround())
      pull(rear.m_vAnchor, e, g, target);
  } else if (rb > 0.1f && rear.IsNearGround() && !rear.IsOffTrack() && gear >= Engine::kFirst &&
             !front.IsNearGround()) {
    // The rear brake brings the front wheel down.
    b.SetPitchInertia((a * 15.0f + 8.0f) * p.fFrontDownInertia, s2, a, p.fInertiaX);
    const float g = p.fFrontUpControl * mass;
    // Even a neutral posture asks for -4 at full speed share, far beyond any reached pitch, to
    // keep a firm downward pull. At pitch 0.5 the second term adds -5. The shaping then fades the
    // target as the bike nears level.
    const float target =
        shaped(((posture < 0.0f ? posture - 1.0f : -1.0f) * 4.0f + (pitch > 0.3f ? (0.3f - pitch) * 25.0f : 0.0f)) * s2);
    const float e = target - pitch;
    if (e < 0.0f) pull(front.m_vAnchor, e, g, target);
  } else {
    // Free pitch.
    float sc = MinOf(speed / 7.0f, 1.0f);
    // The share fades towards level pitch, and its square goes into the inertia: pitch 0.1 gives a
    // half here and a quarter after squaring. On the rear-up side a raised posture stretches the
    // range, so the share grows more slowly.
    if (pitch > 0.0f && pitch < 0.2f) {
      sc *= a / 0.2f;
    } else if (pitch > -1.25f && pitch <= 0.0f) {
      const float d = posture < 0.0f ? 1.25f : (posture * 0.3f + 1.0f) * 1.25f;
      sc *= a / d;
    }
    b.SetPitchInertia(pitch > 0.0f ? p.fFrontDownInertia : GetRearUpInertia(), sc * sc, a, p.fInertiaX);
    GVector3& l = b.m_vAngularMomentum;
    const float d = l * side;
    if (m_fThrottle < 0.1f && !front.IsNearGround()) {
      if (d > 0.0f) l -= side * (0.1f * d);
    } else if (m_fFrontBrake < 0.1f && !rear.IsNearGround() && d > 0.0f) {
      float m = 1.0f;
      if (pitch <= -0.85f)
        m = 0.0f;
      else if (m_fThrottle < 0.1f && pitch < -0.75f)
        m = (pitch + 0.85f) / 0.1f;
      l -= side * (d * 0.1f * m);
    }
  }
  // The pitch branches deal with the x inertia alone. These two lines replace the y and z values
  // that UpdateForces may have left from a crash or from near standstill.
  b.m_vInvInertia.y = 1.0f / p.fInertiaY;
  b.m_vInvInertia.z = 1.0f / p.fInertiaZ;
  if (speed > 45.0f && pitch > 0.5f && m_fAbsLean < 0.2f) {
    // Calms yaw and roll in a high, fast and nearly upright wheelie. Pitch 0.6, lean 0.1 and speed
    // 55 give 0.5 * 0.5 * 0.5 = 0.125 of the spin removed per call.
    float k = (pitch - 0.5f) * 5.0f * (0.2f - m_fAbsLean) / 0.2f;
    if (speed < 65.0f) k *= (speed - 45.0f) / 20.0f;
    k = MinOf(1.0f, k);
    RemoveAlong(b.m_vAngularMomentum, up, k);
    RemoveAlong(b.m_vAngularMomentum, b.ZAxis(), k);
  }
}

// Takes out part of the spin and torque about the front contact normal, and about the body's up
// axis too when the rear is in the air. It must run after the forces are summed, since it also
// trims the torque.
void Vehicle::DampYawUnderBraking(float q) {
  const float pitch = m_fPitch;
  const int kind = DisturbKind();
  if (SkidState() > kSkidBrake || !(pitch > -0.96f) || m_Engine.m_cGear == Engine::kReverse ||
      !(kind == kDisturbNone || kind == kFrontBrakeWeave || kind == kAccelWeave) || !(q < 1.0f))
    return;
  if (!((m_fFrontBrake > 0.1f && Front().IsNearGround()) || pitch < -0.1f)) return;
  const bool steep = pitch < -0.75f;
  // Half is removed for an upright bike, fading from pitch -0.75 to nothing at -0.96, where the
  // function stops acting. The two formulas agree at -0.75, so there is no jump.
  const float a = (steep ? (pitch + 0.96f) * 0.5f / 0.21f : 0.5f) * (1.0f - q);
  const GVector3& n = Front().m_oPatch.m_vContactNormal;
  RemoveAlong(m_Body.m_vAngularMomentum, n, a);
  RemoveAlong(m_Body.m_vTorque, n, a);
  if (!Rear().IsNearGround()) {
    const float b = (steep ? (pitch + 0.96f) * 0.2f / 0.21f : 0.2f) * (1.0f - q);
    const GVector3 up = m_Body.YAxis();
    RemoveAlong(m_Body.m_vAngularMomentum, up, b);
    RemoveAlong(m_Body.m_vTorque, up, b);
  }
}

// Sums the forces and torques of one iteration for the later integration. The engine torque and
// the rear skid are updated on the first iteration alone, which is why UpdateSkid gets the time of
// all iterations.
void Vehicle::UpdateForces(float dt, bool first) {
  const VehicleParams& p = m_Params;
  VehicleState& s = m_State;
  RigidBody& b = m_Body;
  Wheel& front = Front();
  Wheel& rear = Rear();
  const int iterations = Iterations(p);
  const float tau = *GetTimeStep() > 0.0f ? *GetTimeStep() / static_cast<float>(iterations) : dt;
  const bool crashed = SkidState() == kSkidCrashed;
  const float speed = s.m_fSpeed;

  // Weight and air drag.
  b.m_vForce += m_vGravity;
  const float drag = PostureBlend(s.m_fPosture, p.fAirDragDown, p.fAirDragNeutral, p.fAirDragUp);
  b.m_vForce += b.m_vVelocity * (-p.fAirDrag * drag * speed * m_fAirDragFactor);
  // Without a positive lean limit the bike counts as fully leaned, which also avoids a division by
  // zero.
  const float lambda = p.fLeanLimit > 0.0f ? MinOf(m_fAbsLean / p.fLeanLimit, 1.0f) : 1.0f;

  if (IsHuman()) UpdateSkidSteerCounter(tau);
  if (!crashed) ApplyBrakeDragAndLift();

  // Engine, suspension, slides, tyres.
  if (first) m_Engine.UpdateTorque();
  front.ComputeSuspensionForce();
  rear.ComputeSuspensionForce();
  if (first) rear.UpdateSkid(dt * static_cast<float>(iterations));
  front.ComputeTyreForce(first);
  rear.ComputeTyreForce(first);

  // Lift levers and the wheels' forces on the body.
  float hf, hr;
  ComputeLiftLevers(lambda, hf, hr);
  const float up = MaxOf(b.YAxis().y, 0.0f);
  // Same formula as in ComputeLiftLevers; keep them equal, so that the levers and the yaw damping
  // fade out at the same tilt.
  const float q = MinOf(1.0f, (1.0f - up) * 2.5f * lambda);
  front.ApplyForces(dt);
  rear.ApplyForces(dt);
  if (crashed) {
    b.AddForceAtPoint(front.m_vAnchor, front.m_vWheelForce);
    b.AddForceAtPoint(rear.m_vAnchor, rear.m_vWheelForce);
  } else {
    // The wheel forces act at the raised points, so a smaller lever changes the pitch torque
    // without changing the force itself.
    b.AddForceAtPoint(front.m_vAnchor + front.m_vAxis * hf, front.m_vWheelForce);
    b.AddForceAtPoint(rear.m_vAnchor + rear.m_vAxis * hr, rear.m_vWheelForce);
  }

  if (s.m_fWheelUpTimer > 0.0f)
    s.m_fWheelUpTimer = MaxOf(0.0f, s.m_fWheelUpTimer - dt);
  else if (s.m_fWheelUpTimer < 0.0f)
    s.m_fWheelUpTimer = MinOf(0.0f, s.m_fWheelUpTimer + dt);

  // Inertia and pitch control.
  bool liftTimeAdvanced = false;
  bool atSpeed = true;
  if (speed < 1.0f && SkidState() != kSkidBurnOut) {
    const float w = std::fabs(b.m_vAngularMomentum * b.XAxis()) / 30.0f + speed;
    if (w < 1.0f) {
      // Near standstill the inertia is up to six times larger, which steadies the bike: w = 0.5
      // gives 3.5 and w = 1 the normal value. Pitch control is skipped in that case.
      const float m = (1.0f - w) * 6.0f + w;
      b.m_vInvInertia = GVector3(1.0f / (p.fInertiaX * m), 1.0f / (p.fInertiaY * m), 1.0f / (p.fInertiaZ * m));
      atSpeed = false;
    }
  }
  if (atSpeed) {
    if (crashed) {
      const FallParams& f = CrashFallParams(m_pParameterSet);
      // The fall parameters are inverse inertias already, unlike the vehicle's own, which have to
      // be inverted.
      b.m_vInvInertia = GVector3(f.fLowSideIBodyInvX, f.fLowSideIBodyInvY, f.fLowSideIBodyInvZ);
    } else if (m_Engine.m_cGear == Engine::kReverse) {
      b.m_vInvInertia = GVector3(1.0f / p.fInertiaX, 1.0f / p.fInertiaY, 1.0f / p.fInertiaZ);
    } else {
      UpdatePitchControl(dt, liftTimeAdvanced);
    }
  }
  if (!liftTimeAdvanced) {
    // The lift delay starts afresh once both wheels are down. With a wheel in the air it runs back
    // gradually, so a brief pause keeps part of the progress.
    if (front.IsNearGround() && rear.IsNearGround())
      s.m_fFrontLiftTime = 0.0f;
    else
      s.m_fFrontLiftTime = MaxOf(0.0f, s.m_fFrontLiftTime - dt);
  }
  DampYawUnderBraking(q);
}

}  // namespace Physics
