// The rear wheel's slide logic: power and brake slides, burn-outs and high
// sides, with the drive and grip the tyre keeps meanwhile and the kicks a
// snapping slide and a high side give the body.
#include <cmath>

#include "libs/physics/Vehicle.h"
#include "libs/physics/Wheel.h"

namespace Physics {

// Turns the body about the contact normal, towards the side the lean picks. Nothing happens below
// a slide speed y of 0.5 or once t passes 4. A negative t, the countdown after a slide, pushes u
// above 1 and strengthens the kick: t = -2 gives u = 1.5 and a factor of 2.25.
void Wheel::ApplySlideKick(float a, float d, float t, float y) {
  if (y < 0.5f || t > 4.0f) return;
  Vehicle& v = *m_poVehicle;
  const float threshold = v.m_Params.fLowSideThreshold;
  float f = a <= 0.0f ? 1.0f : (a <= threshold ? a / threshold : 0.0f);
  // Both callers pass a gap of at most 0.6, so this factor never exceeds 1: a gap of 0.3 halves
  // the kick, zero or less leaves it whole.
  if (d > 0.0f) f *= d / 0.6f;
  const float u = 1.0f - t / 4.0f;
  f = 0.2f * u * u * f * (y - 0.5f) * (y - 0.5f);
  // With f at 1 and t at 0 the cap is reached at y of about 9.2, since 0.2 * 8.66 * 8.66 is 15.
  if (f > 15.0f) f = 15.0f;
  const RigidBody& body = v.m_Body;
  // The inverse inertia is a divisor below; the negated test turns away NaN as well as zero.
  if (!(body.m_vInvInertia.y > 0.0f)) return;
  float kick = body.m_fMass * f / body.m_vInvInertia.y;
  if (v.m_State.m_fLeanAngle <= 0.0f) kick = -kick;
  v.m_Body.m_vTorque += m_oPatch.m_vContactNormal * kick;
}

// Finds the slide state anew on each call: burn-out first, then slide detection, then a tail that
// may turn a power slide into a high side. What carries a slide from call to call is the timers,
// the drive factor, its floor and the severity.
void Wheel::UpdateSkid(float dt) {
  Vehicle& v = *m_poVehicle;
  VehicleState& vs = v.m_State;
  const VehicleParams& p = v.m_Params;
  Engine& e = v.m_Engine;
  WheelState& s = m_State;
  const float lean = vs.m_fLeanAngle;
  // Slip angle and slip speed are mirrored by lean side, so one set of limits serves left and
  // right. A lean of exactly zero goes with the negative side.
  const float a = lean > 0.0f ? -s.m_fSlipAngle : s.m_fSlipAngle;
  const float y = lean > 0.0f ? m_fLateralSlipSpeed : -m_fLateralSlipSpeed;
  const float speed = vs.m_fSpeed;
  const float absLean = v.m_fAbsLean;
  const int gear = e.m_cGear;
  // Both are read before the setters below overwrite them, as later steps need the previous call's
  // values.
  const int burnOutBefore = v.BurnOutPhase();
  const int skidBefore = v.SkidState();

  // 1. Burn-out candidates.
  const bool allowed = (e.m_bAutomatic || gear == Engine::kFirst) && gear != Engine::kReverse &&
                       v.m_fFrontBrake > 0.8f && (v.m_fRearBrake < 0.2f || burnOutBefore > 0) &&
                       (speed < 5.0f || skidBefore == Vehicle::kSkidBurnOut) && vs.m_fFallTimer == 0.0f;
  const bool start = allowed && v.m_fThrottle > 0.8f && v.m_fRearBrake < 0.2f && speed < 5.0f;
  // The upright burn-out below ORs its phase into m_uState, which needs the old phase cleared
  // first.
  v.SetBurnOutPhase(0);

  // 2. Reverse clears the slide state.
  if (gear == Engine::kReverse && !start) {
    // Leaving here skips the common tail, so the high-side timer and the drive factor keep their
    // values.
    v.SetSkidState(Vehicle::kSkidNone);
    vs.m_fBurnOutTimer = 0.0f;
    return;
  }

  // 3. High side and crash are held by their timers; everything else is
  // found afresh.
  const int held = vs.m_nCrashSteps > 0 ? Vehicle::kSkidCrashed
                                        : (vs.m_fHighSideTimer != 0.0f ? Vehicle::kSkidHighSide : Vehicle::kSkidNone);
  // A crash takes precedence over a high side. A power or brake slide is not held and must be
  // detected again on each call.
  v.SetSkidState(held);
  if (held == Vehicle::kSkidCrashed) s.m_fSkidGrip = s.m_fDriveFactor = 1.0f;

  if (held == Vehicle::kSkidNone) {
    if (start || (allowed && burnOutBefore > 0)) {
      // 9. Burn-out.
      s.m_fDriveFactor = 1.0f;
      // Only an automatic box can get here outside first gear. It is put into first at once, while
      // the shift timer and clutch are set as well; the local gear still holds the old one.
      if (start && e.m_bAutomatic && gear != Engine::kFirst && !e.IsOff()) {
        uint8_t& f = e.m_uEngineFlags;
        if (gear <= Engine::kNeutral)
          f = static_cast<uint8_t>((f | Engine::kFlagUpSettle) & ~Engine::kFlagOverRev);
        else
          f = static_cast<uint8_t>((f | Engine::kFlagOverRev | Engine::kFlagDownSettle) & ~Engine::kFlagUpSettle);
        e.m_cGear = Engine::kFirst;
        e.m_fShiftTimer = e.m_oParams.fShiftTime;
        e.m_fRatio = e.GearRatio(Engine::kFirst);
        // f already has its new flags: coming down from a higher gear gives 0.7, coming from
        // neutral gives fShiftClutch.
        e.m_fClutch = (f & Engine::kFlagOverRev) ? 0.7f : e.m_oParams.fShiftClutch;
      }
      if (absLean > 0.3f) {
        v.SetSkidState(Vehicle::kSkidBurnOut);
        const float burn = p.fBurnOut;
        const float ea = 1.1f * burn, eb = 1.7f * burn;
        float& grip = s.m_fSkidGrip;
        if (a < ea && y < eb) {
          if (grip > 3.5f) {
            float x = 0.0f;
            if (a > 0.0f && ea > 0.0f) x = a / ea;
            if (y > 0.0f && eb > 0.0f && y / eb > x) x = y / eb;
            const float c = burn > 1.0f ? 1.0f + 0.00999999f / (1.0f + (burn - 1.0f) * y / eb) : 1.01f;
            // x is the larger used share of the two limits, so growth fades to nothing at the
            // edge. With burn = 1 and a = 0.55, x is 0.5 and grip grows by 1.005.
            grip *= (1.0f - x) * c + x;
          } else {
            grip *= p.fStartBurnOut;
          }
          if (grip > 7.0f) grip = 7.0f;
        } else {
          const float ex = std::fmax(a / ea - 1.0f, y / eb - 1.0f);
          const float c = burn > 1.0f ? 1.0f - 0.00999999f / burn : 0.99f;
          // The factor is 1 at the limit and sinks towards c beyond it, so it joins the growth
          // branch without a jump. With c = 0.99, ex = 1 gives about 0.9937.
          grip *= c - (c - 1.0f) * std::exp(-ex);
        }
      } else {
        int phase = 1;
        // Phase 1 means an earlier burn-out goes on without the start conditions; 3 needs the
        // shake to be past its starting phase.
        if (start)
          phase = (v.DisturbKind() == Vehicle::kBurnOutShake && v.DisturbPhase() != Vehicle::kPhaseStarting) ? 3 : 2;
        vs.m_uState |= static_cast<uint32_t>(phase) << 5;
      }
    } else if (v.m_bSkidsEnabled) {
      // 6. Slide detection.
      const float limit = vs.m_fHandlingCondition * p.fSkidLeanThreshold;
      const bool sliding = (vs.m_uState & Vehicle::kStateRearSliding) != 0;
      float r = 1.0f;
      int slide = Vehicle::kSkidNone;
      // The first case keeps a running slide going on engine torque; the second starts one and
      // needs a sliding tyre, driving traction and a guard timer that has run out.
      if ((vs.m_fSkidTimer > 0.0f && e.m_fTorque > 0.7f * e.m_oParams.fMaxTorque && v.m_fThrottle > 0.9f &&
           v.m_fFrontBrake < 0.2f && absLean > limit) ||
          (vs.m_fSkidGuardTimer < 0.001f && v.m_fThrottle > 0.9f && v.m_fFrontBrake < 0.2f && absLean > limit &&
           vs.m_fTractionRatio > 0.2f && sliding)) {
        slide = Vehicle::kSkidPower;
      } else if (vs.m_fSkidTimer > 0.0f && v.m_fThrottle > 0.7f && absLean > p.fSkidLeanLowThreshold) {
        slide = Vehicle::kSkidPower;
        // Throttle 0.8 gives r = 0.5, and a lean halfway between the low threshold and limit
        // halves it again to 0.25.
        if (v.m_fThrottle < 0.9f) r = (v.m_fThrottle - 0.7f) / 0.2f;
        if (absLean < limit && limit > p.fSkidLeanLowThreshold)
          r *= (absLean - p.fSkidLeanLowThreshold) / (limit - p.fSkidLeanLowThreshold);
      } else if (p.fBrakeSkid > 0.001f && vs.m_fSkidGuardTimer < 0.001f && v.m_fRearBrake > 0.2f && absLean > limit &&
                 vs.m_fTractionRatio < -0.2f && sliding) {
        slide = Vehicle::kSkidBrake;
      }

      // 7. A front brake blocks detection for a while.
      bool guarded = false;
      if (v.m_fFrontBrake > 0.2f) {
        vs.m_fSkidGuardTimer = 0.6f;
        guarded = true;
      } else if (vs.m_fSkidGuardTimer > 0.0f) {
        vs.m_fSkidGuardTimer -= dt;
        if (vs.m_fSkidGuardTimer < 0.0f) vs.m_fSkidGuardTimer = 0.0f;
        // The call that brings the timer to zero is still guarded, so detection resumes on the
        // next one.
        guarded = true;
      }
      // Restoring full drive also rules out the high-side test below, which needs a drive factor
      // under 0.75.
      if (guarded) s.m_fSkidGrip = s.m_fDriveFactor = 1.0f;

      if (!guarded && slide != Vehicle::kSkidNone) {
        const bool brake = slide == Vehicle::kSkidBrake;
        v.SetSkidState(slide);
        s.m_fSkidGrip = 1.0f;
        // A new slide drops any countdown left from the last one and starts from full drive.
        if (vs.m_fSkidTimer <= 0.0f) {
          vs.m_fSkidTimer = 0.0f;
          s.m_fDriveFactor = 1.0f;
        }
        vs.m_fSkidTimer += dt;
        const float k = a > 0.0f ? a / 1.4f : 0.0f;
        const float g = vs.m_fSlideSeverity * r;
        // q is the share of the target slip speed g already reached. Below 1 the drive is cut
        // further; at 1 the target itself is rescaled instead.
        const float q = (g > y && std::fabs(g) > 0.0001f) ? y / g : 1.0f;
        const float gap = vs.m_fRearSlideSpeed - y;
        if (gap <= 0.6f) ApplySlideKick(a, gap, vs.m_fSkidTimer, y);
        float power;
        if (brake)
          power = p.fBrakeSkid;
        else if (speed <= p.fPowerSkidSpeedLowThreshold)
          power = p.fPowerSkid;
        else if (speed >= p.fPowerSkidSpeedHiThreshold)
          power = p.fHiSpeedPowerSkid;
        else {
          const float t = (speed - p.fPowerSkidSpeedLowThreshold) /
                          (p.fPowerSkidSpeedHiThreshold - p.fPowerSkidSpeedLowThreshold);
          power = p.fPowerSkid * (1.0f - t) + p.fHiSpeedPowerSkid * t;
        }
        // For fSkidLimit 0.5 and q 0.5, kk is 0.75; with power 3 the drive factor is then
        // multiplied by 0.9865.
        const float kk = q < 1.0f ? (p.fSkidLimit - 1.0f) * q + 1.0f : p.fSkidLimit;
        if (q < 1.0f)
          s.m_fDriveFactor *= 1.0f - kk * power * 0.006f;
        else
          vs.m_fSlideSeverity *= brake ? p.fBrakeSkidSmorzer : p.fSkidSmorzer;
        // The floor starts at 0.8. Each time it is hit with a slip angle under 1.4, the floor
        // itself is scaled, so a long slide can go beyond it.
        if (s.m_fDriveFactor < vs.m_fMinDriveFactor) {
          s.m_fDriveFactor = vs.m_fMinDriveFactor;
          if (k < 1.0f) vs.m_fMinDriveFactor *= p.fGripMinValSmorzer;
        }
      } else {
        // 8. No slide, or detection blocked.
        if (vs.m_fSkidTimer > 0.0f) {
          // A slide of 2 s leaves -1, a second of countdown in which kicks may follow; one longer
          // than 4 s leaves none.
          vs.m_fSkidTimer = vs.m_fSkidTimer > 4.0f ? 0.0f : -0.5f * vs.m_fSkidTimer;
        } else if (vs.m_fSkidTimer < 0.0f) {
          vs.m_fSkidTimer += dt;
          if (vs.m_fSkidTimer > 0.0f) vs.m_fSkidTimer = 0.0f;
          if (vs.m_fSkidTimer < 0.0f) ApplySlideKick(a, -1000000.0f, vs.m_fSkidTimer, y);
        }
        // Floor and severity return to their starting values here, ready for the next slide.
        vs.m_fMinDriveFactor = 0.8f;
        vs.m_fSlideSeverity = 0.1f;
        const float slip = s.m_fSlipAngle;
        if (!IsOffTrack() && v.m_fThrottle < 0.2f && v.m_fFrontBrake < 0.2f && s.m_fDriveFactor < 0.75f &&
            std::fabs(slip) > p.fHiSideThreshold1 && speed > 15.0f) {
          v.SetSkidState(Vehicle::kSkidHighSide);
          vs.m_fFallTimer = 0.0f;
          v.SetHighSideSide(slip > 0.0f ? 1 : -1);
          // The sign carries the outcome: a positive timer runs down to a recovery, a negative one
          // runs up to a fall.
          vs.m_fHighSideTimer = std::fabs(slip) < p.fHiSideThreshold2 ? 1.0f : -1.0f;
        } else if (s.m_fDriveFactor < 1.0f) {
          s.m_fDriveFactor *= skidBefore == Vehicle::kSkidBrake ? p.fBrakeSkidBackSmorzer : p.fSkidBackSmorzer;
          if (s.m_fDriveFactor > 1.0f) s.m_fDriveFactor = 1.0f;
        }
        s.m_fSkidGrip = 1.0f;
      }
    }
  }

  // 10. Common tail.
  int skid = v.SkidState();
  const float slip = s.m_fSlipAngle;
  if (skid == Vehicle::kSkidPower && vs.m_fFallTimer == 0.0f && absLean > p.fSkidHiSideLeanThreshold) {
    const float steer = static_cast<float>(v.m_cSteer);
    if ((slip > p.fSkidHiSideSlipThreshold && steer > p.fSkidHiSideMoveThreshold) ||
        (slip < -p.fSkidHiSideSlipThreshold && steer < -p.fSkidHiSideMoveThreshold)) {
      // The local copy must change too, as the tail below tests it and handles the high side in
      // this same call.
      skid = Vehicle::kSkidHighSide;
      v.SetSkidState(skid);
      v.SetHighSideSide(slip > 0.0f ? 1 : -1);
      vs.m_fHighSideTimer = std::fabs(slip) > p.fSkidHiSideFallSlipThreshold ? -1.0f : 1.0f;
    }
  }

  if (skid == Vehicle::kSkidBurnOut) {
    if (vs.m_fBurnOutTimer < 0.0f) vs.m_fBurnOutTimer = 0.0f;
    vs.m_fBurnOutTimer += dt;
  } else if (vs.m_fBurnOutTimer > 0.0f) {
    // The -2 is a cool-down of two seconds that only counts once the front brake or throttle is
    // released or the wheel stops.
    vs.m_fBurnOutTimer = -2.0f;
  } else if (vs.m_fBurnOutTimer < 0.0f &&
             (v.m_fFrontBrake < 0.2f || v.m_fThrottle < 0.2f || s.m_fSpin == 0.0f)) {
    vs.m_fBurnOutTimer += dt;
    if (vs.m_fBurnOutTimer > 0.0f) vs.m_fBurnOutTimer = 0.0f;
  }

  if (skid == Vehicle::kSkidHighSide) {
    RigidBody& body = v.m_Body;
    const float h = vs.m_fHighSideTimer;
    if (IsNearGround() && v.HighSideSide() != 0 && s.m_fDriveFactor >= 0.999f) {
      const float intensity = h > 0.0f ? p.fHiSideIntensity : p.fHiSideFallIntensity;
      // The eighth power keeps the push near the start and ignores the timer's sign: at h = 0.5 it
      // is 1/256 of full strength.
      const float h2 = h * h, h4 = h2 * h2;
      body.m_vAngularMomentum += body.XAxis() * (intensity * body.m_fMass * 9.81f * dt * h4 * h4);
    }
    // Drive has to be back at 1 before the timer moves. From then on a full timer of 1 takes half
    // a second.
    if (s.m_fDriveFactor < 1.0f) {
      s.m_fDriveFactor *= p.fHiSideTransition;
      if (s.m_fDriveFactor > 1.0f) s.m_fDriveFactor = 1.0f;
    } else if (h > 0.0f) {
      float t = h - 2.0f * dt;
      if (t <= 0.0f) {
        t = 0.0f;
        vs.m_fSkidGuardTimer = 0.6f;
      } else if (s.m_fCompressionSpeed > 15.0f && e.m_cGear > Engine::kNeutral &&
                 body.ZAxis() * body.m_vVelocity < 0.0f) {
        // A hard compression while moving against the body's Z axis flips the sign, turning a
        // recovery into a fall.
        t = -t;
      }
      vs.m_fHighSideTimer = t;
    } else if (h < 0.0f) {
      float t = h + 2.0f * dt;
      if (t >= 0.0f) {
        t = 0.0f;
        vs.m_fSkidGuardTimer = 0.6f;
        v.RequestFall();
      }
      vs.m_fHighSideTimer = t;
    }
    s.m_fSkidGrip = 1.0f;
  }
}

}  // namespace Physics
