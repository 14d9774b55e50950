// The tyre's ground force and what the wheel puts on the body: the
// load-times-grip tyre model (traction and cornering curves joined by a
// friction ellipse), the disturbance side forces, the brake torque with the
// linked-brake share and the anti-lock modulation, and soft-terrain drag.
#include <cmath>

#include "libs/physics/PhysicsMath.h"
#include "libs/physics/Vehicle.h"
#include "libs/physics/Wheel.h"

namespace Physics {

namespace {

// A wheel without terrain records (a bare test rig) grips as plain tarmac.
const SKD_TerrainValues kPlainTerrain = {1.0f, 1.0f, 0.0f, 10.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f};

}  // namespace

// The wheel's own terrain comes first, then the default one, then the constant record, so the
// caller gets a usable reference even with both pointers null.
const SKD_TerrainValues& Wheel::TerrainValues() const {
  const SKD_TerrainMaterial* t = m_poTerrain ? m_poTerrain : m_poDefaultTerrain;
  return t ? t->Values(m_iTerrainVariant) : kPlainTerrain;
}

// Same search with the order of the two records swapped. ComputeTyreForce uses it as the grip to
// blend from at low speed.
const SKD_TerrainValues& Wheel::DefaultTerrainValues() const {
  const SKD_TerrainMaterial* t = m_poDefaultTerrain ? m_poDefaultTerrain : m_poTerrain;
  return t ? t->Values(m_iTerrainVariant) : kPlainTerrain;
}

// Turns the slip velocity into a signed angle, opposite in sign to the sideways motion. It stays
// zero while either component is 0.01 or less, where the ratio would be noise.
void Wheel::ComputeSlipAngle() {
  const float u = std::fabs(m_vSlipVelocity * m_vLongProjected);
  const float w = m_vSlipVelocity * m_vLateral;
  float angle = 0.0f;
  if (u > 0.01f && std::fabs(w) > 0.01f) {
    const float r = -w / u;
    // Small ratios use the first two terms of the arctangent series: r = 0.1 would give 0.09967,
    // matching atan to about five decimals, so the two branches join smoothly.
    angle = std::fabs(r) < 0.1f ? r * (1.0f - r * r / 3.0f) : -std::atan2(w, u);
  }
  const float speed = m_poVehicle->m_State.m_fSpeed;
  // Fades the angle out toward standstill; at speed 5 half of it remains.
  if (speed < 10.0f) angle *= speed / 10.0f;
  m_State.m_fSlipAngle = angle;
}

// Builds the unscaled tyre force from the suspension force, then stores in m_fGripUse the fraction
// of it the ground can hold. Nothing is put on the body here: ApplyForces multiplies the two, so
// it must run afterwards.
void Wheel::ComputeTyreForce(bool full) {
  Vehicle& v = *m_poVehicle;
  VehicleState& vs = v.m_State;
  WheelState& s = m_State;
  const WheelParams& p = m_oParams;
  const VehicleParams& vp = v.m_Params;
  const GVector3& n = m_oPatch.m_vContactNormal;
  const float nUp = n * v.m_Body.YAxis();
  const bool rear = m_iPosition == kRear;
  const float mass = v.m_Body.m_fMass;

  m_fSuspensionAccel = -m_fSuspensionForce / p.fMass;
  // Assigned, not added, so each call starts the wheel force afresh before ApplyForces adds to it.
  m_vWheelForce = n * (nUp * m_fSuspensionForce);
  if (!full) return;

  // Compression grows toward the body, so an excess of 0.25 over the ground compression means the
  // wheel hangs at least 25 cm clear. Zero grip use then also makes ApplyForces skip the tyre
  // force and the terrain drag.
  if (nUp * m_fSuspensionForce <= 0.0f || s.m_fCompression - m_fGroundCompression >= 0.25f) {
    m_vTyreForce = GVector3(0.0f, 0.0f, 0.0f);
    m_fGripUse = 0.0f;
    s.m_fTractionSlip = s.m_fCorneringUse = s.m_fSlipAngle = 0.0f;
    m_fLongSlip = 0.0f;
    m_fLoadFiltered = 0.9f * m_fLoadFiltered + 0.1f * m_fSuspensionForce;
    return;
  }

  const int skid = v.SkidState();
  const int kind = v.DisturbKind();
  const int phase = v.DisturbPhase();
  const int gear = v.m_Engine.m_cGear;
  const float speed = vs.m_fSpeed;
  const float absLean = v.m_fAbsLean;

  // Load.
  float load = m_fSuspensionForce;
  // During a high side the rear tyre keeps at least half the bike's weight as load, even if the
  // suspension has nearly unloaded.
  if (rear && skid == Vehicle::kSkidHighSide) load = MaxOf(load, mass * 0.5f * 9.81f);

  // Terrain grip.
  const SKD_TerrainValues& b = TerrainValues();
  const SKD_TerrainValues& bd = DefaultTerrainValues();
  float g;
  if (!v.IsAI() && gear != Engine::kReverse) {
    // Grip moves from the no-lean value at the threshold to the full-lean value at the lean limit.
    // With threshold 0.3 and limit 0.9, a lean of 0.6 gives t = 0.5, halfway. The span test keeps
    // the division away from zero.
    if (absLean >= b.fLeanThreshold) {
      const float span = vp.fLeanLimit - b.fLeanThreshold;
      if (absLean > vp.fLeanLimit || span <= 0.0f) {
        g = b.m_fGripMultiplier;
      } else {
        const float t = (absLean - b.fLeanThreshold) / span;
        g = b.m_fNoLeanGripMultiplier + (b.m_fGripMultiplier - b.m_fNoLeanGripMultiplier) * t;
      }
    } else if (speed >= b.fGripSpeedThreshold) {
      g = b.m_fNoLeanGripMultiplier;
    } else {
      // Below the speed threshold the default terrain's grip still counts: at a quarter of the
      // threshold it has three quarters of the weight.
      const float f = speed / b.fGripSpeedThreshold;
      g = bd.m_fNoLeanGripMultiplier * (1.0f - f) + b.m_fNoLeanGripMultiplier * f;
    }
  } else {
    g = bd.m_fGripMultiplier;
  }

  // Tyre grip: heat, wear, back on the track.
  float grip = p.fGrip;
  if (v.IsHuman() && m_bTyreModel) {
    float h = s.m_fHeatGrip;
    // Remaps heat above 1 linearly so that 1 stays 1 and fMaxHeating becomes m_fStartGripRatio.
    // With a maximum of 1.2 and a ratio of 1.1, h = 1.1 gives (0.11 + 0.1) / 0.2 = 1.05. A maximum
    // of exactly 1 would divide by zero.
    if (h > 1.0f && p.fMaxHeating != 1.0f)
      h = ((m_fStartGripRatio - 1.0f) * h + p.fMaxHeating - m_fStartGripRatio) / (p.fMaxHeating - 1.0f);
    grip = (m_fWearGrip - s.m_fWear) * h * p.fGrip;
  }
  // The penalty fades as m_fBackOnTrack falls: a coefficient of 0.8 gives grip times 0.8 at 1 and
  // times 0.9 at 0.5.
  if (!IsOffTrack() && s.m_fBackOnTrack > 0.0f) grip *= 1.0f - (1.0f - p.fBackInTrackGripCoeff) * s.m_fBackOnTrack;
  const float fMax = g * load * grip;

  // Longitudinal slip.
  const float surface = s.m_fSpin * m_fRadius;
  const GVector3 d = m_vLongProjected * surface - m_vSlipVelocity;
  // Positive when the tread outruns the ground (driving), negative when it lags (braking).
  const float slip = d * m_vLongProjected;
  const float ground = m_vSlipVelocity.Length();
  const float as = std::fabs(slip);
  const float thr = p.fTractiveSlipThreshold;
  // Slip ratio, 0 to 1. Below a ground speed of 1 the division would blow up, so the slip speed
  // itself is scaled: 1.5 gives half the threshold, and more than 3 counts as full slip.
  float lambda;
  if (ground >= 1.0f)
    lambda = as / ground;
  else
    lambda = as > 3.0f ? 1.0f : thr * as / 3.0f;
  lambda = MinOf(lambda, 1.0f);

  // Traction curve.
  float peak = p.fTractivePeakValue;
  // A raised rear-wheel pitch weakens traction: full peak up to 0.1, 0.6 of it at 0.3, 0.2 of it
  // from 0.5 on.
  if (rear && v.IsHuman() && v.m_fPitch > 0.1f)
    peak *= v.m_fPitch >= 0.5f ? 0.2f : 1.0f - ((v.m_fPitch - 0.1f) / 0.4f) * 0.8f;
  const float red = p.fTractivePeakReduction;
  float factor;
  // The factor rises in a line to the peak at the threshold, then falls in a line to red * peak at
  // full slip. m_fTractionSlip tells how far past the peak the tyre is, from 0 to 1.
  if (lambda < thr) {
    factor = thr > 0.0f ? peak / thr * lambda : peak;
    s.m_fTractionSlip = 0.0f;
  } else if (lambda < 1.0f) {
    factor = ((1.0f - red) * lambda + red * thr - 1.0f) * peak / (thr - 1.0f);
    s.m_fTractionSlip = (lambda - thr) / (1.0f - thr);
  } else {
    factor = red * peak;
    s.m_fTractionSlip = 1.0f;
  }
  // The curve was read with the slip's magnitude, so the braking sign is put back here.
  if (slip < 0.0f) {
    factor = -factor;
    lambda = -lambda;
  }
  const bool idleBox = gear == Engine::kNeutral || v.m_Engine.m_fClutch > 0.5f || p.fTraction < 0.001f;
  if (idleBox && v.m_fFrontBrake < 0.001f && v.m_fRearBrake < 0.001f && v.m_fThrottle < 0.001f) {
    factor *= 0.2f;
    lambda *= 0.2f;
  }
  m_fLongSlip = lambda;
  float fl = factor * load;

  // Rear drive adjustments and the launch and wheelie boost.
  float weight = 1.0f;
  if (rear) {
    const int burnOut = v.BurnOutPhase();
    if (burnOut > 1 || (vs.m_fBurnOutTimer < 0.0f && v.m_fFrontBrake > 0.2f))
      fl = 0.0f;
    else if ((kind == Vehicle::kRearBrakeWeave &&
              (phase == Vehicle::kPhaseRunning || vs.m_fDisturbTime > vp.fWeaveRearBrakeTime)) ||
             (kind == Vehicle::kAccelWeave && vs.m_fDisturbDuration > 0.0f))
      fl *= vp.fWeaveRearBrakeForceReduction;
    else
      fl *= s.m_fDriveFactor;
    // Launch and wheelie boost: 2.3 at standstill, 1.65 at speed 3.5, 1 from speed 7 unless the
    // pitch is high. The weight is kept because the ellipse below must widen by the same amount,
    // or it would cut the boost off again.
    if (!IsOffTrack() && burnOut == 0 && vs.m_fBurnOutTimer == 0.0f && skid == Vehicle::kSkidNone) {
      if (speed < 7.0f)
        weight = 1.0f + (1.0f - speed / 7.0f) * 1.3f;
      else if (v.m_fPitch > 0.9f)
        weight = 1.6f;
      else if (v.m_fPitch > 0.4f)
        weight = 1.0f + ((v.m_fPitch - 0.4f) / 0.5f) * 0.6f;
      fl *= weight;
    }
  }
  if (rear && skid == Vehicle::kSkidBurnOut)
    m_vTyreForce = (m_vLongProjected + m_vLateral * ((s.m_fSkidGrip - 1.0f) * vs.m_fLeanAngle)) * fl;
  else
    m_vTyreForce = m_vLongProjected * fl;

  // Slip angle and cornering.
  ComputeSlipAngle();
  float alpha = s.m_fSlipAngle;
  // Only the local angle is reduced; the stored slip angle stays, and ApplyForces reads its sign
  // to choose the weave's side.
  if (!rear && kind == Vehicle::kRearBrakeWeave && phase == Vehicle::kPhaseRunning)
    alpha = speed > 5.0f ? 0.0f : alpha * (1.0f - speed / 5.0f);
  s.m_fCorneringUse = MinOf(std::fabs(alpha), 1.0f);
  // Lean adds side force much as camber does. It comes after m_fCorneringUse is taken, so leaning
  // alone does not count as cornering use.
  alpha += (rear ? -0.1f : -0.13f) * vs.m_fLeanAngle;
  const float cs = p.fCorneringSlipThreshold, cp = p.fCorneringPeakValue;
  float c = alpha < -cs ? -cp : (alpha > cs ? cp : (cs > 0.0f ? cp / cs * alpha : 0.0f));
  // Fades cornering out as the slip velocity vanishes, so a standing bike is not pushed sideways.
  if (ground < 1.0f) {
    c *= ground;
    s.m_fSlipAngle *= ground;
    s.m_fCorneringUse *= ground;
  }
  float fc = c * load;

  const float rb = ((vs.m_uState & Vehicle::kStateRearBrake) || v.IsAI()) ? v.m_fRearBrake : 0.0f;
  if (!rear) {
    float& steerGrip = vs.m_fFrontSteerGrip;
    if (skid >= Vehicle::kSkidPower && skid <= Vehicle::kSkidBurnOut) {
      // Closes 1 % of the gap to full steering grip per call during a slide: 0.5 becomes 0.505.
      steerGrip = 1.0f - 0.99f * (1.0f - steerGrip);
    } else {
      const float a1 = 1.0f - vp.fAccelLeaveTrajectory * v.m_fThrottle * (1.0f - v.m_fFrontBrake);
      const float a2 = 1.0f - vp.fBrakeLeaveTrajectory * v.m_fFrontBrake * (1.0f - v.m_fThrottle);
      const float a = MaxOf(MinOf(a1, a2), 1.0f + absLean * 0.15f * rb);
      const float q = vp.fLeanLimit > 0.0f ? absLean / vp.fLeanLimit : 1.0f;
      // No effect below a fifth of the lean limit, full effect from half of it, and a line
      // between: q = 0.35 applies half.
      steerGrip = q < 0.2f ? 1.0f : (q < 0.5f ? 1.0f - ((q - 0.2f) / 0.3f) * (1.0f - a) : a);
    }
    fc *= steerGrip;
  } else {
    const float lean = vs.m_fLeanAngle;
    // Signed by the lean, so one comparison serves slides to either side.
    const float y = lean > 0.0f ? m_fLateralSlipSpeed : -m_fLateralSlipSpeed;
    if (skid == Vehicle::kSkidPower || skid == Vehicle::kSkidBrake) {
      if (vs.m_fRearSlideSpeed > y) {
        const float gap = vs.m_fRearSlideSpeed - y;
        // The push grows with the square of the gap up to 4 and linearly beyond; both forms give
        // 64 at a gap of 4, so the force does not jump.
        fc += mass * (lean >= 0.0f ? 10.0f : -10.0f) * (gap >= 4.0f ? 16.0f * gap : 4.0f * gap * gap);
      } else {
        vs.m_fRearSlideSpeed = y;
      }
    } else if (kind == Vehicle::kRearBrakeWeave && phase == Vehicle::kPhaseRunning) {
      fc *= speed <= 10.0f ? (1.0f - speed / 10.0f) * 0.7f + 0.3f : 0.3f;
    } else {
      vs.m_fRearSlideSpeed = 0.0f;
      bool damp = false;
      if (skid == Vehicle::kSkidHighSide) {
        const int side = v.HighSideSide();
        // Damping resumes once drive is back and the slip angle has turned against the stored
        // side. Clearing the side lets later calls pass this test through side == 0.
        if (s.m_fDriveFactor >= 0.999f && (side == 0 || static_cast<float>(side) * s.m_fSlipAngle < 0.0f)) {
          v.SetHighSideSide(0);
          damp = true;
        }
      } else if ((skid == Vehicle::kSkidNone || skid == Vehicle::kSkidBurnOut || skid == Vehicle::kSkidCrashed) &&
                 speed > 1.0f) {
        damp = true;
      }
      // Resists changes of side speed against its smoothed value, so the filter below must be
      // updated only after this line.
      if (damp) fc -= (m_fLateralSlipSpeed - vs.m_fRearSideSpeed) * mass;
    }
    vs.m_fRearSideSpeed = 0.9f * vs.m_fRearSideSpeed + 0.1f * m_fLateralSlipSpeed;
  }

  // Friction ellipse.
  m_vTyreForce += m_vLateral * fc;
  const float force = m_vTyreForce.Length();
  if (!IsOffTrack()) {
    if (s.m_fBackOnTrack > 0.0f) weight *= 1.0f + 3.0f * s.m_fBackOnTrack;
    if (absLean < v.m_fGripLeanThreshold) weight *= 1.0f + 0.5f * (1.0f - absLean / v.m_fGripLeanThreshold);
  }
  const float sigma = p.fSideGripMultiplier;
  // Alone, fl is capped at fMax * weight and fc at fMax * sigma; mixed forces get a limit between
  // the two.
  const float e = sigma * sigma * fl * fl + weight * weight * fc * fc;
  float limit = e > 0.001f ? fMax * sigma * weight * force / std::sqrt(e) : fMax;

  // Traction words.
  const float qy = v.m_vGravity.y;
  if (rear) {
    if (IsNearGround() && limit > 0.001f) {
      // Smoothed traction relative to gravity. The signs differ between the wheels: with a
      // negative gravity y, drive counts positive at the rear and braking positive at the front.
      if (qy != 0.0f) vs.m_fTractionRear = 0.9f * vs.m_fTractionRear - 0.1f * fl / qy;
      vs.m_fTractionRatio = fl / limit;
      if (std::fabs(fc) > 0.3f * limit)
        vs.m_uState |= Vehicle::kStateRearSliding;
      else
        vs.m_uState &= ~Vehicle::kStateRearSliding;
    } else {
      vs.m_fTractionRear = vs.m_fTractionRatio = 0.0f;
      vs.m_uState &= ~Vehicle::kStateRearSliding;
    }
  } else if (IsNearGround()) {
    if (qy != 0.0f) vs.m_fTractionFront = 0.9f * vs.m_fTractionFront + 0.1f * fl / qy;
  } else {
    vs.m_fTractionFront = 0.0f;
  }

  // Brake and lean allowances.
  if (v.m_fFrontBrake > 0.1f && vp.fBrakeLeaveTrajectory < 1.0f) limit *= 1.0f + 2.0f * (1.0f - vp.fBrakeLeaveTrajectory);
  if (rb > 0.0f) limit *= 1.0f + absLean * rb * 0.3f;
  // A force of 800 against a limit of 600 gives 0.75; a force within the limit passes whole.
  m_fGripUse = (limit > 0.0f && limit < force) ? limit / force : 1.0f;

  if (v.m_fFrontBrake < 0.001f && (v.m_fRearBrake < 0.001f || !rear) &&
      (gear == Engine::kNeutral || p.fTraction < 0.001f)) {
    s.m_fTractionSlip *= 0.05f;
    s.m_fCorneringUse *= 0.05f;
  }
  if (s.m_fTractionSlip < 0.0f) s.m_fTractionSlip = 0.0f;
  m_fLoadFiltered = 0.9f * m_fLoadFiltered + 0.1f * m_fSuspensionForce;
}

// Needs ComputeTyreForce first, and once per call of it, because m_fGripUse is scaled in place and
// m_vWheelForce is added to. Leaves the drive and brake torques for the spin.
void Wheel::ApplyForces(float dt) {
  Vehicle& v = *m_poVehicle;
  VehicleState& vs = v.m_State;
  const VehicleParams& vp = v.m_Params;
  WheelState& s = m_State;
  RigidBody& body = v.m_Body;
  const bool rear = m_iPosition == kRear;
  const float mass = body.m_fMass;
  const float speed = vs.m_fSpeed;
  const int kind = v.DisturbKind();
  const int phase = v.DisturbPhase();
  const int skid = v.SkidState();
  const bool near = IsNearGround();
  Wheel& front = v.Front();
  Wheel& back = v.Rear();

  // Disturbance side forces.
  if (v.IsHuman()) {
    float side = 0.0f;
    const float wave = vs.m_fDisturbFrequency * vs.m_fDisturbTime;
    if (!rear) {
      if (near && ((kind == Vehicle::kWobble && phase != Vehicle::kPhaseFading) ||
                   (kind == Vehicle::kAfterWheelieWeave && phase == Vehicle::kPhaseRunning)))
        m_fGripUse *= 0.7f;
    } else if (kind == Vehicle::kAccelWeave && phase != Vehicle::kPhaseFading) {
      if (!near) {
        vs.m_fDisturbIntensity = 0.0f;
      } else {
        if (vs.m_fDisturbDuration > 0.0f) m_fGripUse *= 2.0f;
        side = vp.fWeaveAccelIntens * mass * vs.m_fDisturbIntensity * FastSin(wave);
      }
    } else if ((kind == Vehicle::kBurnOutShake || kind == Vehicle::kDisturbUnused5) &&
               phase != Vehicle::kPhaseStarting) {
      if (!near)
        vs.m_fDisturbIntensity = 0.0f;
      else
        side = mass * vs.m_fDisturbIntensity * FastSin(wave);
    } else if (near && kind == Vehicle::kFrontBrakeWeave && phase != Vehicle::kPhaseFading) {
      const float al = v.m_fAbsLean;
      const float r = al <= 0.2f ? 1.0f : (al <= 0.5f ? (0.5f - al) / 0.3f : 0.0f);
      const float fade = speed < 120.0f ? 1.0f - speed / 120.0f : 0.0f;
      side = fade * r * MinOf(speed / 15.0f, 1.0f) * mass * vs.m_fDisturbIntensity * std::sin(wave);
    } else if (near && kind == Vehicle::kRearBrakeWeave && phase == Vehicle::kPhaseRunning) {
      // Here m_fDisturbDuration serves as the side, +1 or -1. It is chosen once, from lean or else
      // front slip angle, and then kept while the weave runs.
      if (std::fabs(vs.m_fDisturbDuration) < 0.001f) {
        const float lean = vs.m_fLeanAngle;
        vs.m_fDisturbDuration =
            lean > 0.02f ? 1.0f : (lean < -0.02f ? -1.0f : (front.m_State.m_fSlipAngle > 0.0f ? 1.0f : -1.0f));
      }
      if (speed > 8.0f)
        side = MinOf((speed - 8.0f) / 7.0f, 1.0f) * mass * vs.m_fDisturbDuration * vs.m_fDisturbIntensity;
    }
    if (side != 0.0f) m_vWheelForce += m_vLateral * side;
  }

  // Force on the body and the ground's torque on the wheel.
  const GVector3 a = m_vTyreForce * m_fGripUse;
  GVector3 onBody, forTorque;
  if (rear) {
    onBody = a * s.m_fDriveFactor;
    forTorque = onBody;
    // ComputeTyreForce already shrank this force by the reduction; dividing undoes that for the
    // wheel's torque and makes it ten times as large, while the body keeps the reduced force.
    if (kind == Vehicle::kAccelWeave && vs.m_fDisturbDuration > 0.0f && vp.fWeaveRearBrakeForceReduction != 0.0f)
      forTorque = onBody * (10.0f / vp.fWeaveRearBrakeForceReduction);
  } else {
    float x = 0.0f;
    if (skid == Vehicle::kSkidPower && vp.fSkidLeaveTrajectory > 0.001f) {
      const float ps = std::fabs(back.m_State.m_fSlipAngle);
      const float t = vp.fSkidLeaveThresholdFront;
      x = ps <= t ? 0.0f : (ps < 4.0f * t ? (ps - t) / (3.0f * t) * vp.fSkidLeaveTrajectory : vp.fSkidLeaveTrajectory);
    }
    // x says how much of the rear's lost drive the front shares: x = 0.5 with a rear factor of 0.6
    // leaves 0.8.
    onBody = a * (1.0f - (1.0f - back.m_State.m_fDriveFactor) * x);
    forTorque = onBody;
  }
  m_vWheelForce += onBody;
  m_fDriveTorque = -(forTorque * m_vLongProjected) * m_fRadius;

  // Brake share of the front lever on this wheel.
  float share;
  const float posture = vs.m_fPosture;
  if (skid == Vehicle::kSkidBurnOut || posture < -0.4f || v.BurnOutPhase() != 0 || !front.IsNearGround() ||
      !back.IsNearGround()) {
    share = rear ? 0.0f : 1.0f;
  } else if (posture < -0.2f) {
    // Blends toward front-only braking as posture drops: at -0.3 the rear gets half its share and
    // the front half its share plus 0.5.
    const float x = (posture + 0.4f) / 0.2f;
    share = rear ? m_fFrontBrakeShare * x : m_fFrontBrakeShare * x + (1.0f - x);
  } else {
    share = m_fFrontBrakeShare;
  }
  float block = 1.0f;
  if (!rear && kind == Vehicle::kRearBrakeWeave && phase == Vehicle::kPhaseRunning) {
    const float w = (vs.m_fDisturbTime - vp.fWeaveRearBrakeTime) * vp.fWeaveRearBrakeBlock + 1.0f;
    if (w > 1.0f) block = (1.0f - vp.fBrakeBlockFactor) / w + vp.fBrakeBlockFactor;
  }
  const float power = v.m_Realism.m_fBrakingPower * vs.m_fBrakeCondition * v.m_fBrakeScale;
  // The stronger of the two brake demands counts; they are not summed.
  float torque = MaxOf(power * vp.fBrakeForce * v.m_fFrontBrake * block * share,
                     power * vp.fRearBrakeForce * v.m_fRearBrake * m_fRearBrakeShare * block);

  // Anti-lock modulation.
  if (m_bBrakeModulation) {
    // Slip still above 80 % of the last value cuts the brake by a fifth (1, 0.8, 0.64); a drop
    // below 10 % lets it recover, 0.5 to 0.9. Between these it holds.
    if (torque == 0.0f || s.m_fTractionSlip <= 0.0f)
      s.m_fBrakeModulation = 1.0f;
    else if (s.m_fTractionSlip > 0.8f * s.m_fTractionSlipPrev)
      s.m_fBrakeModulation *= 0.8f;
    else if (s.m_fTractionSlip < 0.1f * s.m_fTractionSlipPrev)
      s.m_fBrakeModulation = 0.8f + 0.2f * s.m_fBrakeModulation;
    torque *= s.m_fBrakeModulation;
  }
  s.m_fTractionSlipPrev = s.m_fTractionSlip;

  if (rear && v.IsHuman()) {
    if (kind == Vehicle::kRearBrakeWeave) {
      const float late = vs.m_fDisturbTime - vp.fWeaveRearBrakeTime;
      if (late > 0.0f)
        torque *= late <= 0.25f ? 1.0f + vp.fWeaveRearBrakeBlock * 4.0f * late : 1.0f + vp.fWeaveRearBrakeBlock;
    } else if (vs.m_fBurnOutTimer < 0.0f) {
      // The timer is negative here, so subtracting adds brake torque.
      torque -= vp.fRearBrakeForce * 1.5f * vs.m_fBurnOutTimer;
    }
  }
  m_fBrakeTorque = torque * m_fRadius;
  if (v.m_Engine.m_cGear == Engine::kNeutral && skid != Vehicle::kSkidCrashed && speed > 0.001f) m_fBrakeTorque += 25.0f;

  // Soft-terrain drag, never more than the motion's energy within four steps.
  const SKD_TerrainValues& t = TerrainValues();
  if (m_fGripUse > 0.001f && t.fFriction > 0.001f) {
    const float sv = m_vSlipVelocity.Length();
    if (sv * sv > 0.001f && sv > t.fMinSpeed) {
      GVector3 drag;
      if (sv > t.fMaxSpeed || t.fMaxSpeed <= t.fMinSpeed)
        drag = m_vSlipVelocity * (-m_fSuspensionForce * t.fFriction / sv);
      else
        drag = m_vSlipVelocity *
               (-m_fSuspensionForce * t.fFriction * (sv - t.fMinSpeed) / ((t.fMaxSpeed - t.fMinSpeed) * sv));
      const float v2 = body.m_vVelocity.Length2();
      if (v2 > 0.0f && mass > 0.0f) {
        // k is the share of the speed that drag would remove in four steps. At k = -2 the drag is
        // halved, so it cannot reverse the motion.
        const float k = 4.0f * dt * (drag * body.m_vVelocity) / (mass * v2);
        if (k < -1.0f) drag = drag * (-1.0f / k);
      }
      body.m_vForce += drag;
    }
  }
}

}  // namespace Physics
