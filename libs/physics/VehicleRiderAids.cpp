// Weaves and wobbles: short, randomly started oscillations that shake a
// human bike under hard braking, hard acceleration, a burn-out start, above
// its wobble speed and after a wheelie lands. This file runs their state
// machine; the side forces and the steering sine are applied by the wheel
// forces and the steering estimate.
#include <cmath>

#include "libs/physics/PhysicsMath.h"
#include "libs/physics/Vehicle.h"

namespace Physics {

namespace {

constexpr float kTwoPi = 6.2831855f;

}  // namespace

// Estimates the speed above which a wobble can start, from the height of the reference point over
// the contact points, the front load and the front wheel's geometry. UpdateRiderAids compares it
// with the current speed and stores it when a wobble starts.
float Vehicle::ComputeWobbleSpeed() const {
  const Wheel& front = m_aWheels[Wheel::kFront];
  const Wheel& rear = m_aWheels[Wheel::kRear];
  const float y = m_vReferencePoint.y;
  const float h = ((y - front.m_oPatch.m_vContactPoint.y) + (y - rear.m_oPatch.m_vContactPoint.y)) / 2.0f;
  // The result is divided by h, so an almost zero height returns a huge speed instead and no
  // wobble is chosen.
  if (h < 0.01f) return 1000000.0f;
  const float k1 = m_Params.fWobbleFrontStiffness;
  const float rho = front.m_fStaticForce != 0.0f ? front.m_fSuspensionForce / front.m_fStaticForce : 1.0f;
  // Stiffness follows the front load at twice the rate: a load ratio of 1.5 gives 2 * k1, while
  // 0.5 would give 0 and is held at 0.3 * k1.
  const float k = ClampTo(k1 * (1.0f + 2.0f * (rho - 1.0f)), 0.3f * k1, 3.0f * k1);
  const float l = m_Params.fWobbleTrailStiffness * (1.0f + 0.3f * (k / k1 - 1.0f));
  const float base = m_vSteerGeometry.z;
  const float sink = (rear.m_State.m_fCompression - rear.m_fStaticCompression) -
                     (front.m_State.m_fCompression - front.m_fStaticCompression);
  // The range matters below: theta is a divisor in the result, and 1 - theta * theta / 2 has to
  // stay positive; at theta = 1 it is 0.5.
  const float theta = ClampTo((base != 0.0f ? sink / base : 0.0f) - front.m_fRake, 0.01f, 1.0f);
  float trail = front.m_fRadius * theta * (1.0f + theta * theta / 3.0f) - 0.05f / (1.0f - theta * theta / 2.0f);
  if (trail < 0.05f) trail = 0.05f;
  return trail * 1000.0f * k * 21.0f * m_Params.fWobbleSpeedCoeff * 40000.0f /
         (l * l * h * theta * 180.0f / 3.14159265f);
}

// Advances the running disturbance by one step, then, if none is left, picks a candidate and may
// start it. m_fDisturbTime has two uses: from zero up it counts time, below zero it is a cool-down
// still to be served. A disturbance that ends here can be followed by a new candidate in the same
// call.
void Vehicle::UpdateRiderAids(float dt) {
  VehicleState& s = m_State;
  const VehicleParams& p = m_Params;
  const Wheel& front = Front();
  const Wheel& rear = Rear();
  const float speed = s.m_fSpeed;
  const float rb = RearBrakeHeld();
  const float posture = s.m_fPosture;
  auto end = [&] {
    SetDisturbance(kDisturbNone, kPhaseStarting);
    s.m_fDisturbIntensity = s.m_fDisturbTime = 0.0f;
  };
  auto fade = [&] { SetDisturbPhase(kPhaseFading); };

  // The sign of the duration tells two accel weaves apart: positive for one that follows a
  // rear-brake weave, negative for one started by acceleration. Only the first is cut off here by
  // the rear brake.
  if (DisturbKind() == kAccelWeave && s.m_fDisturbDuration > 0.0f && rb > 0.2f) end();

  // Advance the running disturbance.
  bool tail = false;
  float tailSide = 1.0f;
  // Kind and phase are copies taken before the switch, so they do not see a fade() or end() made
  // inside a case. Cases that need the new phase call DisturbPhase() again.
  const int kind = DisturbKind();
  const int phase = DisturbPhase();
  float& intensity = s.m_fDisturbIntensity;
  float& time = s.m_fDisturbTime;
  switch (kind) {
    case kBurnOutShake:
      if (BurnOutPhase() <= 1 && phase != kPhaseFading) fade();
      time += dt;
      if (DisturbPhase() == kPhaseFading) {
        intensity -= 8.0f * dt;
        if (intensity < 0.0f) end();
      } else if (phase == kPhaseStarting) {
        if (time > 1.0f) {
          SetDisturbPhase(kPhaseRunning);
          time = 0.0f;
        }
      } else if (intensity < 5.0f) {
        intensity += 2.0f * dt;
      }
      break;
    case kWobble:
      if (phase == kPhaseFading) {
        intensity -= 2.0f * p.fWobbleIncrement * dt;
        if (intensity <= 0.0f) end();
        break;
      }
      if (intensity < p.fWobbleIntens && s.m_fDisturbDuration >= 0.0f) intensity += p.fWobbleIncrement * dt;
      time += dt;
      if (s.m_fDisturbDuration < 0.0f) {
        intensity -= p.fWobbleAfterCollDec * dt;
        if (intensity < 0.0f) {
          end();
          break;
        }
      }
      // The duration holds a hundredth of the wobble speed, so the first test fades the wobble
      // below 80% of that speed: 50 is stored as 0.5 and gives a limit of 40. The 1.1 second delay
      // applies to this test only.
      if ((speed < 80.0f * s.m_fDisturbDuration && time > 1.1f) ||
          ((m_fThrottle <= 0.9f || (m_fFrontBrake > 0.1f && front.IsNearGround()) ||
            (m_fRearBrake > 0.1f && rear.IsNearGround())) &&
           s.m_fTractionRatio <= p.fWobbleMinTractionRatio) ||
          posture < p.fWobbleDriverThreshold || speed < 10.0f)
        fade();
      else if (phase == kPhaseStarting && !front.IsNearGround())
        SetDisturbPhase(kPhaseRunning);
      else if (phase == kPhaseRunning && front.IsNearGround())
        fade();
      break;
    case kAfterWheelieWeave:
      time += dt;
      if (phase == kPhaseFading) {
        if (time > s.m_fDisturbDuration) end();
      } else if (front.IsNearGround()) {
        if (phase == kPhaseStarting) {
          SetDisturbPhase(kPhaseRunning);
          time = 0.0f;
        } else if (std::fabs(s.m_fDisturbFrequency * time) > 9.424778f) {
          // 9.424778 is 3 pi, one and a half periods. The steering sine is near zero there, so
          // dropping it with the phase change causes no large jump in the angle.
          fade();
        }
      } else {
        fade();
      }
      break;
    case kFrontBrakeWeave:
      if (phase != kPhaseFading &&
          (m_fAbsLean >= p.fLowSideRearBrakeLeanThreshold || (m_fThrottle > 0.2f && (m_cThrottle & 0x7F) > 25.4f) ||
           front.m_fBrakeTorque <= 90.0f || m_fFrontBrake <= 0.2f))
        fade();
      if (rb >= 0.5f) {
        end();
        break;
      }
      if (DisturbPhase() == kPhaseFading) {
        intensity -= 5.0f * p.fWeaveFrontBrakeSpeed * dt;
        if (intensity < 0.0f) end();
        break;
      }
      if (intensity < p.fWeaveFrontBrakeIntens) intensity += p.fWeaveFrontBrakeSpeed * dt;
      time += dt;
      if (speed < 15.0f)
        fade();
      else if (phase == kPhaseStarting && time > 0.1f)
        SetDisturbPhase(kPhaseRunning);
      break;
    case kAccelWeave:
      if (phase == kPhaseFading) {
        intensity -= 12.0f * dt;
        if (intensity < 0.0f) {
          const bool candidate = s.m_fDisturbDuration < 0.0f;
          end();
          // end() has just zeroed the time, so the cool-down must be written after it.
          if (candidate) time = -p.fWeaveAccelDisableTime;
        }
        break;
      }
      if (intensity < 11.0f) intensity += 18.0f * dt;
      time += dt;
      if (time > 0.7f || speed < p.fWeaveAccelMinSpeed)
        fade();
      else if (phase == kPhaseStarting && time > 0.1f)
        SetDisturbPhase(kPhaseRunning);
      break;
    case kRearBrakeWeave:
      if (phase == kPhaseFading || (speed > 3.0f && rear.m_fBrakeTorque > 50.0f && rb > 0.2f)) {
        if (phase == kPhaseFading) {
          intensity -= p.fWeaveBrakeSpeed * dt;
          if (intensity < 0.0f) end();
          break;
        }
        if (phase == kPhaseRunning && intensity < p.fWeaveBrakeIntens)
          intensity = std::fmin(intensity + p.fWeaveBrakeSpeed * dt, p.fWeaveBrakeIntens);
        time += dt;
        if (speed <= 3.0f)
          fade();
        else if (phase == kPhaseStarting && time > p.fWeaveRearBrakeTime && rear.m_State.m_fSpin < 1.0f)
          SetDisturbPhase(kPhaseRunning);
      } else if (m_fAbsLean < 0.2f && speed > 3.0f && time > p.fWeaveRearBrakeTime && phase == kPhaseRunning) {
        tail = true;
        tailSide = s.m_fDisturbDuration > 0.0f ? 1.0f : -1.0f;
      } else {
        fade();
      }
      break;
    default:
      break;
  }

  // Choose a candidate.
  int candidate = kDisturbNone;
  // A hand-over from the rear-brake weave skips the checks below. Otherwise both wheels must be
  // near the ground, and the order of the branches is the priority: the first condition that holds
  // wins, even if its draw then fails.
  if (tail) {
    candidate = kAccelWeave;
  } else if (DisturbKind() == kDisturbNone && front.IsNearGround() && rear.IsNearGround()) {
    const float torqueRatio =
        m_Engine.m_oParams.fMaxTorque != 0.0f ? m_Engine.m_fTorque / m_Engine.m_oParams.fMaxTorque : 0.0f;
    const GVector3& acc = m_Body.m_vAcceleration;
    // This is a squared length, so the minimum-acceleration parameters are compared as squares: to
    // require an acceleration of 5 they must hold 25.
    const float acc2 = acc.Length2();
    const bool forwards = acc * m_Body.m_vVelocity > 0.0f;
    const int steer = m_cSteer;
    const bool steady = steer >= -99 && steer <= 99;
    // A negative posture lowers the slip needed for a front-brake weave: at -0.5 the factor is
    // 0.6, at -1 it is 0.2.
    const float th = p.fWeaveFrontBrakeThreshold * (posture < 0.0f ? posture * 0.8f + 1.0f : 1.0f);
    if (BurnOutPhase() > 1) {
      candidate = kBurnOutShake;
    } else if (!m_Realism.m_bHelp && IsHuman() && speed > 3.0f && rear.m_fBrakeTorque > 50.0f && rb > 0.2f) {
      candidate = kRearBrakeWeave;
    } else if (m_fAbsLean < p.fLowSideRearBrakeLeanThreshold && front.m_fLongSlip < -th &&
               front.m_fBrakeTorque > 90.0f && speed > 15.0f && m_fFrontBrake > 0.2f && rb < 0.5f &&
               !m_bBothOffTrack) {
      candidate = kFrontBrakeWeave;
    } else if (steady && m_fAbsLean > 0.2f && m_fAbsLean < 0.4f && posture < -p.fWeaveAccelDriverThreshold &&
               speed > p.fWeaveAccelMinSpeed && m_fThrottle > 0.9f &&
               s.m_fTractionRatio > p.fWeaveAccelMinTractionRatio && torqueRatio > p.fWeaveAccelMinTorqueRatio &&
               acc2 > p.fWeaveAccelMinAcceleration && forwards && !m_bBothOffTrack) {
      candidate = kAccelWeave;
    } else if (!m_Realism.m_bNoWobble && steady && m_fAbsLean >= 0.2f && m_fAbsLean <= 0.8f &&
               posture >= p.fWobbleDriverThreshold && m_fThrottle > 0.9f &&
               (s.m_fTractionRatio > p.fWobbleMinTractionRatio || time > 0.01f) && torqueRatio > 0.5f &&
               acc2 > p.fWobbleMinAcceleration && forwards && !m_bBothOffTrack &&
               rear.m_State.m_fBackOnTrack <= 0.001f && ComputeWobbleSpeed() < speed) {
      candidate = kWobble;
    } else if (s.m_fWheelUpTimer > 0.0f) {
      candidate = kAfterWheelieWeave;
    }
  }
  if (candidate == kDisturbNone) return;

  // Start it, unless a cool-down is running or the draw says no.
  if (!tail && time < 0.0f) {
    // A rear-brake candidate drops any pending cool-down and goes on to its draw in the same call.
    // For other kinds the cool-down shrinks by dt, and only in calls that have a candidate, since
    // the function has otherwise returned already.
    if (candidate == kRearBrakeWeave) {
      time = 0.0f;
    } else {
      time = std::fmin(time + dt, 0.0f);
      if (candidate == kFrontBrakeWeave && time < -p.fWeaveFrontBrakeDisableTime)
        time = -p.fWeaveFrontBrakeDisableTime;
      if (time < 0.0f) return;
    }
  }
  if (!tail) time += dt;
  const float r = Ran0(s.m_iRandomSeed);
  const float q = (m_wFlags & kNoSlipstream) ? 1.0f : Ran0(s.m_iRandomSeed);
  // A q from 0 to 1 becomes a factor from 0.8 to 1.2, which varies the frequency by up to 20%. The
  // sign chosen next sets the side the swing starts on. With the flag set, q is 1 and the factor
  // is a fixed 1.2.
  const float m = (2.0f * q - 1.0f) * 0.2f + 1.0f;
  const float mSigned = q > 0.5f ? m : -m;
  const float lean = s.m_fLeanAngle;
  const float byLean = lean > 0.01f ? m : (lean < -0.01f ? -m : mSigned);
  float frequency = 0.0f;
  switch (candidate) {
    case kBurnOutShake:
      frequency = kTwoPi * 0.3f;
      break;
    case kRearBrakeWeave:
      if (r > p.fWeaveRearBrakeProbability) {
        time = -p.fWeaveRearBrakeDisableTime;
        return;
      }
      frequency = kTwoPi * p.fWeaveBrakeFrequency * byLean;
      break;
    case kFrontBrakeWeave:
      if (r > p.fWeaveFrontBrakeProbability) {
        time = -p.fWeaveFrontBrakeDisableTime;
        return;
      }
      frequency = kTwoPi * p.fWeaveFrontBrakeFrequency * byLean;
      break;
    case kAccelWeave:
      if (tail) {
        frequency = std::fabs(mSigned) * tailSide * kTwoPi * 3.2f;
        s.m_fDisturbDuration = 1.0f;
        // Starts at 2 rather than 0 because it takes over from a weave already running; accel
        // weaves are therefore left out of the intensity reset below.
        intensity = 2.0f;
      } else {
        if (r > p.fWeaveAccelProbability) {
          time = -p.fWeaveAccelDisableTime;
          return;
        }
        frequency = kTwoPi * mSigned * 7.0f;
        s.m_fDisturbDuration = -1.0f;
        intensity = 0.0f;
      }
      break;
    case kWobble:
      // The time grows by dt in each call that gets this far, so a wobble needs more than 0.1
      // seconds of them before its draw. The axis test keeps out a bike tilted by more than about
      // 26 degrees.
      if (!(m_Body.YAxis().y > 0.9f && time > 0.1f)) return;
      if (r > p.fWobbleProbability) {
        time = -p.fWobbleDisableTime;
        return;
      }
      frequency = kTwoPi * mSigned * p.fWobbleFrequency;
      s.m_fDisturbDuration = ComputeWobbleSpeed() / 100.0f;
      break;
    case kAfterWheelieWeave:
      s.m_fDisturbDuration = s.m_fWheelUpTimer;
      frequency = kTwoPi * mSigned * p.fAfterWheelieFrequency;
      // The draw sets strength here, not chance: r = 0 gives half the configured intensity and r =
      // 1 gives one and a half times.
      intensity = (r + 0.5f) * p.fAfterWheelieIntensity;
      break;
    default:
      return;
  }
  s.m_fDisturbFrequency = frequency;
  SetDisturbance(candidate, kPhaseStarting);
  time = 0.0f;
  if (candidate == kFrontBrakeWeave || candidate == kRearBrakeWeave || candidate == kBurnOutShake ||
      candidate == kWobble)
    intensity = 0.0f;
  if (candidate == kFrontBrakeWeave || candidate == kRearBrakeWeave || candidate == kBurnOutShake)
    s.m_fDisturbDuration = 0.0f;
}

}  // namespace Physics
