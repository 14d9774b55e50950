/*
 * Computes the crash view in two timed phases, first an arc around the bike and then a watch on
 * the rider. Activate must run first: it reads the previous camera's eye from the frame record to
 * set the radius and chooses the side of the arc. Each Update refreshes the smoothed bike position
 * and the reference and side axes through SetUpFrame, then runs the current phase. The watch phase
 * continues from the eye, up and target left in the record, so these must survive between frames.
 */
#include "libs/camera/CKD_FallCamera.h"

#include <cmath>

#include "libs/camera/CameraMath.h"
#include "libs/camera/SKD_CameraData.h"

namespace cameralib {

void CKD_FallCamera::Activate(SKD_CameraData& d) {
  CKD_Camera::Activate(d);
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p) return;
  m_vReference = d.m_vVelocity;
  m_vStored = d.m_vVelocity;
  m_fElapsed = 0.0f;
  m_bLocked = false;
  m_bFlipped = false;
  m_iPhase = PHASE_SWING;
  const GVector3 bike = d.BikePosition();
  if (d.m_bBikeVisible) {
    m_fRadius = (d.m_vEye - bike).Length();
    m_fStartElevation = 0.0f;
  } else {
    m_fRadius = p->m_fCockpitInitDistFromBike;
    m_fStartElevation = p->m_fRotInitAngle;
  }
  // Both filters start at the present heights, and the bike's must be ready before SetUpFrame
  // updates it.
  m_oBikeHeight.Init(bike.y, d.m_fFrameTime, p->m_fHeightHalvingTime, false);
  m_oEyeHeight.Init(d.m_vEye.y, d.m_fFrameTime, p->m_fEyeHeightHalvingTime, false);
  SetUpFrame(d);
  const GVector3 toSample = m_vSmoothed - d.m_vTrackSamplePosition;
  // A positive result means the side axis points away from the track sample. It is turned round so
  // the arc swings towards the track, and the flag makes later SetUpFrame calls repeat the turn.
  if (m_vSide.x * toSample.x + m_vSide.z * toSample.z > 0.0f) {
    m_vSide = -m_vSide;
    m_bFlipped = true;
  }
}

void CKD_FallCamera::SetUpFrame(const SKD_CameraData& d) {
  const GVector3 bike = d.BikePosition();
  m_vSmoothed = GVector3(bike.x, m_oBikeHeight.Update(bike.y, d.m_fFrameTime), bike.z);
  if (!m_bLocked) {
    const GVector3& v = d.m_vVelocity;
    const float horizontal2 = v.x * v.x + v.z * v.z;
    // The direction follows the velocity while the bike moves fast enough and does not turn
    // sharply. At equal speeds the dot test allows about 45 degrees from the stored velocity. The
    // first failure locks the direction until the next Activate.
    if (horizontal2 > 3.0f && Dot(v, m_vStored) > 0.7f * v.Length2()) {
      m_vStored = v;
      m_vReference = v;
    } else {
      m_bLocked = true;
    }
  }
  if (m_bLocked) {
    m_vReference = (m_iPhase == PHASE_WAIT || m_vStored.Length() < 1e-7f) ? d.m_vTrackDirection : m_vStored;
  }
  m_vReference = SafeNormalize(m_vReference);
  const GVector3 normal = d.m_pGround ? d.m_pGround->m_vNormal : GVector3(0.0f, 1.0f, 0.0f);
  m_vSide = SafeNormalize(Cross(m_vReference, normal));
  if (m_bFlipped && m_iPhase != PHASE_WAIT) m_vSide = -m_vSide;
}

void CKD_FallCamera::Update(SKD_CameraData& d) {
  CKD_Camera::Update(d);
  const auto* p = static_cast<const SKD_Params*>(m_pParams);
  if (!p || m_iPhase == PHASE_DONE || m_iPhase == PHASE_WAIT) return;
  SetUpFrame(d);
  if (m_iPhase == PHASE_SWING)
    Swing(d, *p);
  else
    Watch(d, *p);
  // The final frame writes no eye, so there is nothing to smooth.
  if (m_iPhase != PHASE_DONE) d.m_vEye.y = m_oEyeHeight.Update(d.m_vEye.y, d.m_fFrameTime);
  m_fElapsed += d.m_fFrameTime;
}

void CKD_FallCamera::Swing(SKD_CameraData& d, const SKD_Params& p) {
  const float b = p.m_fFirstPhaseDuration > 0.0f ? m_fElapsed / p.m_fFirstPhaseDuration : 1.0f;
  if (b >= 1.0f) {
    m_iPhase = PHASE_WATCH;
    m_vLastBike = m_vSmoothed;
    m_fMomentum = 1.0f;
    // The decay is a per-frame factor, worked out once here: a frame of 0.1 and a halving time of
    // 0.5 keep about 0.87. A zero halving time means no decay for the momentum but an immediate
    // jump for the field of view.
    m_fMomentumDecay = p.m_fSpeedHalfingTime != 0.0f ? std::pow(0.5f, d.m_fFrameTime / p.m_fSpeedHalfingTime) : 1.0f;
    m_fFovDecay = p.m_fFocalErrorHalfingTime != 0.0f ? std::pow(0.5f, d.m_fFrameTime / p.m_fFocalErrorHalfingTime)
                                                      : 0.0f;
    m_vEndUp = d.m_vUp;
    m_vEndTarget = d.m_vTarget;
    return;
  }
  if (d.m_bRiderFallen) m_bLocked = true;
  // The radius is full at both ends and smallest half way: b = 0.5 with a coefficient of 0.7 gives
  // 0.7 of it.
  const float r = (b * (b - 1.0f) * 4.0f * (1.0f - p.m_fMiddleRadiusCoeff) + 1.0f) * m_fRadius;
  // Angle 0 puts the eye straight behind the bike along the reference direction. The smooth step
  // gives half of the sweep at b = 0.5.
  const float angle = p.m_fRotInitAngle + (3.0f - 2.0f * b) * b * b * (p.m_fRotEndAngle - p.m_fRotInitAngle);
  GVector3 eye = m_vSmoothed - m_vReference * (std::cos(angle) * r) + m_vSide * (std::sin(angle) * r);
  eye.y += p.m_fElevation;
  GVector3 target = m_vSmoothed;
  if (p.m_fMiddleNoiseStart < b && b < p.m_fMiddleNoiseEnd) {
    const float u = (b - p.m_fMiddleNoiseStart) / (p.m_fMiddleNoiseEnd - p.m_fMiddleNoiseStart);
    const GVector3 n =
        m_vReference * (std::sin(2.0f * kPi * p.m_fMiddleNoisePeriods * u) * u * p.m_fMiddleNoiseAmplitude * (1.0f - u));
    target += n + Cross(m_vSide, n);
  }
  d.m_vEye = eye;
  d.m_vTarget = target;
}

void CKD_FallCamera::Watch(SKD_CameraData& d, const SKD_Params& p) {
  const float a = p.m_fSecondPhaseDuration > 0.0f
                      ? (m_fElapsed - p.m_fFirstPhaseDuration) / p.m_fSecondPhaseDuration
                      : 1.0f;
  if (a >= 1.0f) {
    m_iPhase = PHASE_DONE;
    return;
  }
  // Up straightens between the two fractions of the phase.
  GVector3 up = m_vEndUp;
  if (a >= p.m_fUpAdjustingStart) {
    // With a start of 0.2 and an end of 0.8, a = 0.5 gives c = 0.5, eased to 0.75.
    const float span = p.m_fUpAdjustingEnd - p.m_fUpAdjustingStart;
    float c = span > 0.0f ? (a - p.m_fUpAdjustingStart) / span : 1.0f;
    c = Clamp01(c);
    c = c * (2.0f - c);
    up = SafeNormalize(LerpV(m_vEndUp, GVector3(0.0f, 1.0f, 0.0f), c));
  }
  GVector3 eye = d.m_vEye;
  // The eye keeps following the bike's movement by a share that shrinks each frame, so it coasts
  // to a stop.
  eye += (m_vSmoothed - m_vLastBike) * m_fMomentum;
  m_fMomentum *= m_fMomentumDecay;
  m_vLastBike = m_vSmoothed;

  const GVector3 rider = d.m_vRiderPosition;
  const GVector3& T = m_vEndTarget;
  GVector3 target = rider;
  const float m = p.m_InterestToRiderDurationCoeff > 0.0f ? a / p.m_InterestToRiderDurationCoeff : 2.0f;
  if (m <= 1.0f) {
    const GVector3 v = rider - T;
    // This is the horizontal direction at right angles to the line from the swing's last target to
    // the rider. If the rider is almost straight above or below that target, the x axis stands in.
    float wx = -v.z, wz = v.x;
    if (std::fabs(wx) < 0.001f && std::fabs(wz) < 0.001f) {
      wx = 1.0f;
      wz = 0.0f;
    } else {
      const float l = std::sqrt(wx * wx + wz * wz);
      wx /= l;
      wz /= l;
    }
    const float B = std::fabs((eye.x - T.x) * wx + (eye.z - T.z) * wz);
    if (B <= 10.0f) {
      const float side = (d.m_vTrackSamplePosition.x - T.x) * wx + (d.m_vTrackSamplePosition.z - T.z) * wz;
      // The sidestep goes to the track sample's side and fades to zero at distances 0 and 10: B =
      // 5 moves the eye by 1.
      const float move = B * (1.0f - B / 10.0f) * 0.4f * (side < 0.0f ? -1.0f : 1.0f);
      eye.x += wx * move;
      eye.z += wz * move;
    }
    target = T + v * ((3.0f - 2.0f * m) * m * m);
  }
  const float dist = (rider - eye).Length();
  if (dist > 1e-6f) {
    // The angle shrinks with distance to keep the rider's size steady: a product of 8 at distance
    // 10 asks for 0.8.
    const float wanted = p.m_fFocalDistProd / dist;
    d.m_fFov = wanted - (wanted - d.m_fFov) * m_fFovDecay;
  }
  const float dx = eye.x - rider.x, dz = eye.z - rider.z;
  const float q = dx * dx + dz * dz;
  // Pushes the eye out horizontally when it is too near: at distance 1.5 with a minimum square of
  // 9, D is 0.75 and the distance becomes 2.625. An eye right above the rider has no usable
  // direction, so one is taken from the old target.
  if (q < p.m_fMinSquareDistFromRider && p.m_fMinSquareDistFromRider > 0.0f) {
    const float D = 1.0f - q / p.m_fMinSquareDistFromRider;
    GVector3 push(dx, 0.0f, dz);
    if (q <= 0.001f) {
      push = GVector3(eye.x - T.x, 0.0f, eye.z - T.z);
      if (push.Length2() <= 0.001f) push = GVector3(1.0f, 0.0f, 0.0f);
    }
    eye += push * D;
  }
  d.m_vEye = eye;
  d.m_vTarget = target;
  d.m_vUp = up;
}

}  // namespace cameralib
