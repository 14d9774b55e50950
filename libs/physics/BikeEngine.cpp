/*
 * Simulates a motorcycle's engine, clutch and gearbox, with speeds in rad/s. UpdateTorque derives
 * the torque from speed, throttle and clutch, IntegrateSpeed applies it to the engine speed, and
 * CoupleToWheel exchanges momentum with the wheel. UpdateGearbox picks shifts, which start the
 * shift timer that UpdateClutch then runs down. The timer is positive during a shift and negative
 * while the clutch settles afterwards; the clutch value goes from 0, closed, to 1, fully open.
 * Setup must run first, since it converts the speeds and fills the shift tables.
 */
#include "libs/physics/BikeEngine.h"

#include <cmath>
#include <cstring>

#include "libs/physics/PhysicsReport.h"

namespace Physics {

Engine::Engine()
    : m_fSpeed(0.0f),
      m_fShiftTimer(0.0f),
      m_fTorque(0.0f),
      m_fPowerMultiplier(1.0f),
      m_cGear(0),
      m_uEngineFlags(0),
      m_fThrottle(0.0f),
      m_fClutch(0.0f),
      m_fRatio(0.0f),
      m_fPeakTorqueSpeed(0.0f),
      m_fPostShiftTime(0.0f),
      m_fPrevTorque(0.0f),
      m_fBackfireTimer(0.0f),
      m_bAutomatic(true) {
  std::memset(m_afUpShiftSpeed, 0, sizeof m_afUpShiftSpeed);
  std::memset(m_afDownShiftSpeed, 0, sizeof m_afDownShiftSpeed);
  m_oParams.SetDefaults();
}

// Expects speeds in rpm and converts its own copy. Passing the stored parameters back in would
// convert them twice.
void Engine::Setup(const EngineParams& in) {
  m_oParams = in;
  EngineParams& p = m_oParams;
  // The gear tables have room for reverse, neutral and six gears.
  if (p.iNumGears < 1 || p.iNumGears > kMaxGears) {
    Report("iNumGears <= 6", "Physics::Engine::Setup", "iNumGears out of range");
    p.iNumGears = p.iNumGears < 1 ? 1 : kMaxGears;
  }

  // Out-of-range values stand for "not given" and take a fallback. The order matters: the neutral
  // brake copies the engine brake after that is clamped, and the automatic limiter copies the
  // limiter while both are still in rpm.
  if (p.fInertiaDown <= 0.0f) p.fInertiaDown = p.fInertia;
  if (p.fEngineBrake < 0.0f) p.fEngineBrake = 0.0f;
  if (p.fNeutralEngineBrake < 0.0f) p.fNeutralEngineBrake = p.fEngineBrake;
  if (p.fReleaseThrottle < 0.0f) p.fReleaseThrottle = 0.0f;
  if (p.fRpmAutoLimiter < 0.0f) p.fRpmAutoLimiter = p.fRpmLimiter;

  p.fRpmIdle *= kRpmToRadS;
  p.fRpmLimiter *= kRpmToRadS;
  p.fRpmAutoLimiter *= kRpmToRadS;
  // The fallback uses the limiter already in rad/s, so it must not be converted again: a limiter
  // of 10000 rpm allows 13000 rpm.
  if (p.fRpmOverRev < 0.0f)
    p.fRpmOverRev = 1.3f * p.fRpmLimiter;
  else
    p.fRpmOverRev *= kRpmToRadS;

  // The settling time is 1.8 shift times, but not above 0.4 s unless the shift itself takes
  // longer. Shift times of 0.1, 0.3 and 0.5 give -0.18, -0.4 and -0.5.
  m_fPostShiftTime = -1.8f * p.fShiftTime;
  if (m_fPostShiftTime < -0.4f) m_fPostShiftTime = p.fShiftTime > 0.4f ? -p.fShiftTime : -0.4f;

  // Starting at 0.1 keeps the division below away from zero when the table is empty.
  float maxCoeff = 0.1f;
  for (float c : p.afTorqueCoeff)
    if (c > maxCoeff) maxCoeff = c;
  m_fPeakTorqueSpeed = -1.0f;
  // Finds the first entry within 1% of the peak while scaling the table to a peak of 1. Each entry
  // must be tested before it is divided, because maxCoeff is in the raw scale.
  for (int i = 0; i < 40; ++i) {
    if (m_fPeakTorqueSpeed < 0.0f && p.afTorqueCoeff[i] > 0.99f * maxCoeff)
      m_fPeakTorqueSpeed = static_cast<float>(i) * kTableStep;
    p.afTorqueCoeff[i] = p.afTorqueCoeff[i] / maxCoeff;
  }
  if (m_fPeakTorqueSpeed < 0.0f) m_fPeakTorqueSpeed = 0.7f * p.fRpmLimiter;
  // Without a given maximum, the table's raw peak becomes the torque: a peak of 60 leaves a table
  // scaled to 1 and a maximum of 60.
  if (p.fMaxTorque == 0.0f) p.fMaxTorque = maxCoeff;

  std::memset(m_afUpShiftSpeed, 0, sizeof m_afUpShiftSpeed);
  std::memset(m_afDownShiftSpeed, 0, sizeof m_afDownShiftSpeed);

  const int n = p.iNumGears;
  const float autoLimiter = p.fRpmAutoLimiter;
  if (p.afGearUpFactor[0] < 0.0f) {
    // Fixed shift speed for every gear that can shift up, neutral and the
    // second-highest gear included (the top gear has nowhere to go).
    for (int g = 1; g <= n; ++g) m_afUpShiftSpeed[g] = 0.994f * autoLimiter;
  } else {
    for (int g = 1; g <= n; ++g) m_afUpShiftSpeed[g] = p.afGearUpFactor[g - 1] * autoLimiter;
  }
  // Starts at index 3, second gear, as the automatic does not shift down out of first. With a
  // ratio step of 0.8 and an automatic limiter of 1000 rad/s, the fixed rule gives (0.8 - 0.2) *
  // 1000 = 600.
  for (int g = 3; g <= n + 1; ++g) {
    const float step = p.afGearRatios[g] / p.afGearRatios[g - 1];
    if (p.afGearDownFactor[0] < 0.0f)
      m_afDownShiftSpeed[g] = (step - 0.2f) * autoLimiter;
    else
      m_afDownShiftSpeed[g] = step * autoLimiter * p.afGearDownFactor[g - 3];
  }
}

// Switching on only clears the flag. The speed stays at zero until the idle floor in
// IntegrateSpeed or CoupleToWheel lifts it.
void Engine::SetEngineOff(bool off) {
  if (!off) {
    m_uEngineFlags &= static_cast<uint8_t>(~kFlagOff);
    return;
  }
  m_uEngineFlags = static_cast<uint8_t>((m_uEngineFlags & kFlagKeep) | kFlagOff);
  m_fSpeed = 0.0f;
  m_fShiftTimer = 0.0f;
  m_fThrottle = 0.0f;
  m_fClutch = 0.0f;
  m_fPrevTorque = 0.0f;
  m_fBackfireTimer = 0.0f;
  m_cGear = kNeutral;
}

float Engine::GetTorqueAt(float speed) const {
  const float x = speed / kTableStep;
  if (x < 0.0f) return 0.0f;
  const float scale = m_oParams.fMaxTorque * m_fPowerMultiplier;
  // Written as a negation so that a NaN also ends here instead of being cast to an index. Below
  // 39, i + 1 stays inside the 40 entries.
  if (!(x < 39.0f)) return scale * m_oParams.afTorqueCoeff[39];
  const int i = static_cast<int>(x);
  // Linear blend of the two neighbours: x = 2.25 takes 0.75 of entry 2 and 0.25 of entry 3.
  const float t = x - static_cast<float>(i);
  return scale * ((1.0f - t) * m_oParams.afTorqueCoeff[i] + t * m_oParams.afTorqueCoeff[i + 1]);
}

// Both IntegrateSpeed and CoupleToWheel divide by values built from this, so the inertia
// parameters must not make it zero.
float Engine::Inertia() const {
  const EngineParams& p = m_oParams;
  if (m_cGear == kNeutral) return p.fNeutralInertiaMultiplier * p.fInertia;
  return m_fThrottle > 0.1f ? p.fInertia : p.fInertiaDown;
}

void Engine::UpdateTorque() {
  if (IsOff()) return;
  const EngineParams& p = m_oParams;
  const bool limiter = (m_uEngineFlags & kFlagLimiter) != 0;
  // CheckBackfire compares the two torques, so this must run once per step for the difference to
  // be the drop of one step.
  m_fPrevTorque = m_fTorque;
  const float r = p.fReleaseThrottle;
  const float full = GetTorqueAt(m_fSpeed);
  float torque;
  // An upper gear gives release torque while shifting, whatever the throttle. Otherwise throttle 0
  // to 1 maps to -r to 1: with r = 0.2, half throttle gives 1.2 * 0.5 - 0.2 = 0.4 of the full
  // torque.
  if (m_fShiftTimer > 0.001f && m_cGear > kFirst)
    torque = -r * full;
  else if (r == 0.0f)
    torque = full * m_fThrottle;
  else
    torque = full * ((1.0f + r) * m_fThrottle - r);
  const float brake = (m_cGear == kNeutral) ? p.fNeutralEngineBrake : p.fEngineBrake;
  if (brake != 0.0f) torque = torque - (1.0f - m_fThrottle) * brake;
  const float c = m_fClutch;
  if (c > 0.0f) torque = (1.0f - c) * torque;
  // The mark stays until the speed falls below 95% of the limiter, which keeps the cut from
  // flickering at the limit. The step that clears it still gets the cut, since the flag was read
  // at the top.
  if (limiter) {
    if (m_fSpeed < 0.95f * p.fRpmLimiter) m_uEngineFlags &= static_cast<uint8_t>(~kFlagLimiter);
    if (r != 0.0f) torque = torque - p.fMaxTorque * r * (1.0f - c);
  }
  m_fTorque = torque;
}

void Engine::IntegrateSpeed(float dt) {
  if (IsOff()) return;
  const EngineParams& p = m_oParams;
  // The over-rev allowance ends once the engine runs below the limiter in
  // gear. That is the speed it ran at, coupled to the wheel: the free rev
  // of one step at full torque lifts it past the limiter before the
  // coupling brings it back, and judged on that the allowance never ended,
  // so the wheel never got the drive again (a bike coasted on full throttle
  // after a down-shift until it had slowed by a third).
  const float ran = m_fSpeed;
  m_fSpeed = m_fSpeed + m_fTorque * dt / Inertia();
  // Only neutral is clamped here; in gear the limits are applied by CoupleToWheel, after the wheel
  // has had its say.
  if (m_cGear == kNeutral) {
    if (m_fSpeed < p.fRpmIdle) m_fSpeed = p.fRpmIdle;
    if (m_fSpeed > p.fRpmLimiter) {
      if (m_uEngineFlags & kFlagOverRev) {
        if (m_fSpeed > p.fRpmOverRev) m_fSpeed = p.fRpmOverRev;
      } else {
        m_fSpeed = p.fRpmLimiter;
      }
      m_uEngineFlags |= kFlagLimiter;
    }
  }
  // After a down-shift the over-rev allowance is kept until the clutch has closed and the shift
  // timer has run out; only later steps test the speed.
  if (m_uEngineFlags & kFlagDownSettle) {
    if (m_fClutch < 0.001f && m_fShiftTimer < 0.0001f) m_uEngineFlags &= static_cast<uint8_t>(~kFlagDownSettle);
  } else if ((m_cGear == kNeutral ? m_fSpeed : ran) < p.fRpmLimiter) {
    m_uEngineFlags &= static_cast<uint8_t>(~kFlagOverRev);
  }
}

float Engine::CoupleToWheel(float L, float control, bool hold, float wheelInertia) {
  if (IsOff()) return 0.0f;
  const EngineParams& p = m_oParams;
  if (L < -1.0f && m_cGear != kReverse && m_fThrottle < 0.1f) m_fClutch = 1.0f;
  const float I = Inertia();
  const float R = m_fRatio;
  // The momentum that brings engine and wheel to matching speeds in one step. With I = 1, wheel
  // inertia 4, R = 2, engine speed 10 and L = 8, x = (40 - 16) / 8 = 3: the engine drops to 7, and
  // the wheel's L rises to 14, a speed of 3.5, which times R is also 7.
  float x = (m_fSpeed * wheelInertia - R * L) * I / (R * R * I + wheelInertia);
  // A partly open clutch passes only its closed share, so the speeds draw nearer without meeting.
  if (m_fClutch != 0.0f) x = (1.0f - m_fClutch) * x;
  // With hold the engine speed is left alone while the wheel still gets its share. A smaller
  // effective inertia makes the engine follow further: a quarter during a shift moves it four
  // times as far.
  if (!hold) {
    float effective;
    if (m_cGear == kReverse && control > 0.1f)
      effective = I * 0.01f;
    else if (m_fShiftTimer >= 0.001f)
      effective = I * 0.25f;
    else
      effective = I;
    m_fSpeed = m_fSpeed - x / effective;
    // Comes after the engine speed is updated, so the doubled engine braking acts on the wheel
    // alone.
    if (x < 0.0f && m_cGear != kFirst && m_fThrottle < 0.1f) x = x * 2.0f;
  }
  if (m_fSpeed < p.fRpmIdle) {
    m_fSpeed = p.fRpmIdle;
  } else if (m_fSpeed >= p.fRpmLimiter) {
    if (m_uEngineFlags & kFlagOverRev) {
      if (m_fSpeed > p.fRpmOverRev) m_fSpeed = p.fRpmOverRev;
    } else {
      m_fSpeed = p.fRpmLimiter;
    }
    m_uEngineFlags |= kFlagLimiter;
  }
  // During over-rev the engine has followed the wheel, but the wheel's momentum goes back
  // unchanged.
  if (m_uEngineFlags & kFlagOverRev) return L;
  return L + R * x;
}

void Engine::UpdateClutch(float dt, float wheelSpeed, bool keepFlags, bool forceOpen, float vehicleSpeed) {
  if (IsOff()) return;
  const EngineParams& p = m_oParams;
  // A manual bike in gear at idle with the throttle closed. The small margin allows for rounding
  // where the speed was clamped to idle.
  const bool idleLaunch =
      !m_bAutomatic && m_cGear != kNeutral && m_fThrottle < 0.05f && m_fSpeed <= 1.0001f * p.fRpmIdle;
  float shiftClutch;
  if ((m_uEngineFlags & kFlagOverRev) && m_cGear > kNeutral)
    shiftClutch = 0.7f;
  else if (m_cGear < 3)
    shiftClutch = p.fShiftClutch;
  else
    shiftClutch = 0.8f;
  const float R = m_fRatio;

  if (m_fShiftTimer > 0.0001f) {
    m_fShiftTimer -= dt;
    if (m_fShiftTimer >= 0.0001f) {
      if (idleLaunch) {
        m_fClutch = 1.0f;
        return;
      }
      // f runs from 1 to 0 over the shift, blending from the fixed opening to one that depends on
      // slip. With shiftClutch 0.8, f = 0.5 and a slip of 10, it is 0.8 * 0.5 * 0.5 + 0.8 * 0.5 =
      // 0.6. A shift time of 0 starts the timer at 0, so this division is not reached.
      const float f = m_fShiftTimer / p.fShiftTime;
      const float s = std::fabs(m_fSpeed - R * wheelSpeed);
      m_fClutch = shiftClutch * (1.0f - 1.0f / (0.1f * s + 1.0f)) * (1.0f - f) + shiftClutch * f;
      return;
    }
    // The next block adds dt back in the same call, so settling starts at the full
    // m_fPostShiftTime.
    m_fShiftTimer = m_fPostShiftTime - dt;
  }
  if (m_fShiftTimer < -0.0001f) {
    m_fShiftTimer += dt;
    if (m_fShiftTimer > -0.0001f) {
      m_fShiftTimer = 0.0f;
      m_fClutch = 0.0f;
    }
  }
  if (idleLaunch) {
    m_fClutch = (forceOpen || vehicleSpeed < 3.0f) ? 1.0f : 0.8f;
    if (!keepFlags) m_uEngineFlags &= static_cast<uint8_t>(~(kFlagUpSettle | kFlagOverRev));
    return;
  }
  if (m_fClutch > 0.0f) {
    if (m_cGear == kNeutral) {
      m_uEngineFlags &= static_cast<uint8_t>(~kFlagUpSettle);
      m_fClutch = 0.0f;
      return;
    }
    const float v = R * wheelSpeed;
    float clutch = shiftClutch * (1.0f - 1.0f / (0.1f * std::fabs(m_fSpeed - v) + 1.0f));
    // Fades the opening out while settling: a timer of -0.1 out of -0.4 leaves a quarter.
    if (m_fShiftTimer < 0.0f && m_fShiftTimer > m_fPostShiftTime) clutch = clutch * (m_fShiftTimer / m_fPostShiftTime);
    m_fClutch = clutch;
    if (m_uEngineFlags & kFlagUpSettle) {
      if (m_fThrottle < 0.2f) m_uEngineFlags &= static_cast<uint8_t>(~kFlagUpSettle);
      if (p.fShiftTime == 0.0f && (v > 0.98f * m_fSpeed || m_fSpeed < 1.005f * p.fRpmIdle)) m_fClutch = 0.0f;
    } else if (v < 1.02f * m_fSpeed) {
      m_fClutch = 0.0f;
    }
  }
  // The up-shift mark blocks automatic down-shifts in UpdateGearbox. It is held under throttle
  // while the speed is near the down-shift speed, 450 to 660 for one of 600, so that the gearbox
  // does not shift straight back.
  if (m_fClutch <= 0.0f && (m_uEngineFlags & kFlagUpSettle)) {
    const float down = m_afDownShiftSpeed[m_cGear];
    const bool keep = m_fThrottle >= 0.2f && 0.75f * down <= m_fSpeed && m_fSpeed <= 1.1f * down &&
                      m_fSpeed >= 1.2f * p.fRpmIdle;
    if (!keep) m_uEngineFlags &= static_cast<uint8_t>(~kFlagUpSettle);
  }
}

void Engine::ShiftUp() {
  if (IsOff()) return;
  if (m_bAutomatic && m_fClutch > 0.0f) return;
  // Refuses both during a shift and while settling; ShiftDown tests only the upper side and may
  // cut settling short.
  if (!(std::fabs(m_fShiftTimer) < 0.0001f)) return;
  if (m_cGear >= TopGear()) return;
  ++m_cGear;
  m_fShiftTimer = m_oParams.fShiftTime;
  m_uEngineFlags = static_cast<uint8_t>((m_uEngineFlags & ~kFlagOverRev) | kFlagUpSettle);
  m_fRatio = GearRatio(m_cGear);
  if (m_cGear == kNeutral)
    m_fClutch = 0.0f;
  else if (!m_bAutomatic && m_fThrottle < 0.05f)
    m_fClutch = 1.0f;
  else
    m_fClutch = m_cGear < 3 ? m_oParams.fShiftClutch : 0.8f;
}

void Engine::ShiftDown() {
  if (IsOff()) return;
  // Keeps a manual bike from dropping out of first into neutral while the engine runs well above
  // idle.
  if (!m_bAutomatic && m_cGear == kFirst && m_fSpeed > 1.2f * m_oParams.fRpmIdle) return;
  if (m_bAutomatic && m_fClutch > 0.0f) return;
  if (!(m_fShiftTimer < 0.0001f)) return;
  if (m_cGear <= kReverse) return;
  --m_cGear;
  m_fShiftTimer = m_oParams.fShiftTime;
  // The lower gear may drive the engine past the limiter, so over-rev is allowed until
  // IntegrateSpeed withdraws it.
  m_uEngineFlags = static_cast<uint8_t>((m_uEngineFlags & ~kFlagUpSettle) | kFlagOverRev | kFlagDownSettle);
  m_fRatio = GearRatio(m_cGear);
  if (m_cGear == kNeutral)
    m_fClutch = 0.0f;
  else if (!m_bAutomatic && m_fThrottle < 0.05f)
    m_fClutch = 1.0f;
  else if (m_cGear > kNeutral)
    m_fClutch = 0.7f;
  else
    m_fClutch = m_oParams.fShiftClutch;
}

bool Engine::UpdateGearbox(int request, float slip, float downShiftScale) {
  if (IsOff() || m_fShiftTimer >= 0.0001f) return false;
  if (!m_bAutomatic) {
    if (request == 0) {
      m_uEngineFlags &= static_cast<uint8_t>(~kFlagRequestServed);
      return false;
    }
    // One shift per press: a held request is ignored until it has gone back to 0.
    if (m_uEngineFlags & kFlagRequestServed) return false;
    if (request < 0 && m_cGear > kReverse)
      ShiftDown();
    else if (request > 0 && m_cGear < TopGear())
      ShiftUp();
    else
      return false;
    m_uEngineFlags |= kFlagRequestServed;
    return true;
  }

  // In automatic mode a non-zero request of either sign is just leave to shift up; down-shifts
  // below do not need it.
  if (m_cGear == kNeutral) {
    if (m_fThrottle > 0.1f && m_fSpeed > m_afUpShiftSpeed[kNeutral]) {
      if (request != 0 && m_fClutch == 0.0f && std::fabs(m_fShiftTimer) < 0.0001f) {
        m_cGear = kFirst;
        m_fShiftTimer = m_oParams.fShiftTime;
        m_uEngineFlags = static_cast<uint8_t>((m_uEngineFlags & ~kFlagOverRev) | kFlagUpSettle);
        m_fRatio = GearRatio(m_cGear);
        m_fClutch = m_oParams.fShiftClutch;
      }
      return request != 0;
    }
    return false;
  }
  if (m_cGear == kReverse) return false;

  // ShiftUp and ShiftDown can decline, so the result comes from comparing gears.
  const int8_t before = m_cGear;
  if (m_fThrottle > 0.2f && slip < 0.3f && m_cGear < TopGear() && m_fSpeed > m_afUpShiftSpeed[m_cGear] &&
      request != 0) {
    ShiftUp();
  } else if (m_cGear > kFirst && m_fSpeed < m_afDownShiftSpeed[m_cGear] * downShiftScale &&
             !(m_uEngineFlags & kFlagUpSettle)) {
    ShiftDown();
  }
  return m_cGear != before;
}

bool Engine::CheckBackfire(float dt) {
  if (IsOff()) return false;
  const EngineParams& p = m_oParams;
  // The timer adds up all time at high torque and is not cleared when the torque falls, only by a
  // backfire or by switching the engine off.
  if (m_fTorque > p.fBackfireTorqueThreshold) m_fBackfireTimer += dt;
  if (m_fBackfireTimer > p.fBackfireTimeThreshold && m_fPrevTorque - m_fTorque > p.fBackfireTorqueDeltaDown &&
      (m_fThrottle <= 0.001f || (m_uEngineFlags & kFlagDownSettle))) {
    m_fBackfireTimer = 0.0f;
    return true;
  }
  return false;
}

}  // namespace Physics
