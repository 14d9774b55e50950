// Two self-contained estimates of a bike: the slipstream of a bike ahead,
// which lowers this bike's drag and lift, and the steering angle that the
// bike takes for its lean and speed (the front wheel's angle, and the AI
// pilot's line prediction).
#include <cmath>

#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PowerCurve.h"
#include "libs/physics/Vehicle.h"

namespace Physics {

// Lowers m_fAirDragFactor when this bike is in the widening wake behind the other one. otherSpeed
// must be the length of otherVelocity, since it is used to make the unit direction u. Splitting
// the offset along u gives the distance behind, a, and the squared sideways distance, l2.
void Vehicle::ApplySlipstream(const GVector3& otherReference, const GVector3& otherVelocity, float otherSpeed,
                              float radiusSum) {
  const VehicleParams& p = m_Params;
  const float speed = m_State.m_fSpeed;
  if (otherSpeed < p.fMinSlipStreamSpeed || speed < p.fMinSlipStreamSpeed) return;
  if (otherVelocity * m_Body.m_vVelocity < 0.0f || !(otherSpeed > 0.0f)) return;
  const GVector3 u = otherVelocity / otherSpeed;
  const GVector3 r = otherReference - m_vReferencePoint;
  float a = r * u;
  const float l2 = (r - u * a).Length2();
  float length, width;
  if (speed >= p.fMaxSlipStreamSpeed) {
    length = p.fMaxSlipstreamDistance;
    width = p.fMaxSlipstreamSideDistance;
  } else {
    const float t = (speed - p.fMinSlipStreamSpeed) * m_fSlipstreamSpeedScale;
    length = p.fSlowMaxSlipstreamDistance * (1.0f - t) + p.fMaxSlipstreamDistance * t;
    width = p.fSlowMaxSlipstreamSideDistance * (1.0f - t) + p.fMaxSlipstreamSideDistance * t;
  }
  if (a > length || a < -0.5f) return;
  // A bike level with the other, or up to 0.5 past it, counts as directly behind it.
  if (a < 0.0f) a = 0.0f;
  const float span = length - p.fMinSlipstreamDistance;
  const float f = (a < p.fMinSlipstreamDistance || !(span > 0.0f)) ? 0.0f : (a - p.fMinSlipstreamDistance) / span;
  const float w = width * f;
  const float w2 = w + radiusSum;
  if (l2 > w2 * w2) return;
  const float g = (l2 <= w * w || !(w2 > w)) ? 0.0f : (std::sqrt(l2) - w) / (w2 - w);
  // This equals 1 - (1 - f) * (1 - g), so shelter fades with both distance and sideways offset.
  // With f = 0.5 and g = 0.5 the drag factor is multiplied by 0.75; with both at 0 it becomes 0.
  // Repeated calls multiply together.
  m_fAirDragFactor *= f + g - f * g;
}

// Scales the lean, or in reverse the steering input, into an angle by speed, then adds the wobble
// sine and applies the limit.
float Vehicle::ComputeSteerAngle() const {
  const VehicleParams& p = m_Params;
  const VehicleState& s = m_State;
  const bool reverse = m_Engine.m_cGear == Engine::kReverse;
  const float m = reverse ? m_fMaxBackSteer : m_fMaxSteer;
  const float v = s.m_fSpeed;
  const float leanLimit = p.fLeanLimit > 0.0f ? p.fLeanLimit : 1.0f;
  float angle = s.m_fLeanAngle * m / leanLimit;

  float k, t;
  if (reverse) {
    t = std::fmin(v / 10.0f, 0.1f);
    k = ((1.0f - t) * p.fLowSpeedSteerCoeff + 1.0f) * t * 1.3f;
    angle = s.m_fSteerInput * m;
  } else if (v <= p.fSteerLowSpeedThreshold) {
    t = 0.0f;
    k = (p.fLowSpeedSteerCoeff + 1.0f) * p.fSteerFactor;
  } else if (v >= p.fSteerHighSpeedThreshold) {
    t = 1.0f;
    k = p.fSteerFactor;
  } else {
    t = (v - p.fSteerLowSpeedThreshold) / (p.fSteerHighSpeedThreshold - p.fSteerLowSpeedThreshold);
    if (p.fSteerSpeedLinearity != 1.0f && m_pSteerSpeedCurve) t = m_pSteerSpeedCurve->Evaluate(t);
    k = ((1.0f - t) * p.fLowSpeedSteerCoeff + 1.0f) * p.fSteerFactor;
  }

  if (s.m_uState & kStateRollingBack)
    k *= 1.0f + TimerShare(s.m_fFallTimer, p.fBackFallTime);
  else if (s.m_fFallTimer > 0.0f)
    k *= 1.0f - TimerShare(s.m_fFallTimer, p.fFallTime);
  else if (s.m_fFallTimer < 0.0f)
    k *= 1.0f + TimerShare(s.m_fFallTimer, p.fLowSideFallTime);

  const float lean = std::fabs(s.m_fLeanAngle / leanLimit);
  const float c = m_pSteerCurve ? m_pSteerCurve->Evaluate(lean > 1.0f ? 1.0f : lean) : lean;
  // t blends in the steering curve: at low speed (t = 0) the factor is 1 and the curve has no
  // effect, at high speed (t = 1) it is c.
  angle = ((c - 1.0f) * t + 1.0f) * k * angle;

  if (v > p.fSteerLimiterSpeed1) {
    if (v >= p.fSteerLimiterSpeed2) {
      angle *= p.fSteerLimiterCoeff;
    } else {
      // q runs from 1 at the first limiter speed down to 0 at the second. Halfway, a coefficient
      // of 0.6 gives a factor of 0.8.
      const float q = (v - p.fSteerLimiterSpeed2) / (p.fSteerLimiterSpeed1 - p.fSteerLimiterSpeed2);
      angle *= (1.0f - q) * p.fSteerLimiterCoeff + q;
    }
  }
  if (v < 1.0f) angle *= v;

  // The sine is added after the speed scaling, so that does not weaken it, but before the clamp,
  // so it cannot push the angle past m.
  const int kind = DisturbKind(), phase = DisturbPhase();
  if (IsHuman() && m_aWheels[Wheel::kFront].IsNearGround() &&
      ((kind == kWobble && phase != kPhaseFading) || (kind == kAfterWheelieWeave && phase == kPhaseRunning)))
    angle += FastSin(s.m_fDisturbFrequency * s.m_fDisturbTime) * s.m_fDisturbIntensity;

  const int skid = SkidState();
  if (skid == kSkidHighSide)
    angle = 0.0f;
  else if (reverse)
    angle *= 4.0f;
  angle = angle < -m ? -m : (angle > m ? m : angle);

  if (skid == kSkidCrashed) {
    const float up = std::fabs(m_Body.YAxis().y);
    // Replaces the clamped angle: lying flat (up = 0) gives 0.44, upright or upside down gives 0,
    // and the side the bike lies on sets the sign.
    angle = (1.0f - up) * 0.44f;
    if (!(m_Body.XAxis().y > 0.0f)) angle = -angle;
  }
  return angle;
}

}  // namespace Physics
