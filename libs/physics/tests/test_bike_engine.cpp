/*
 * Checks the engine model step by step against worked values, then the shared tables that
 * approximate x to a power. Each engine test calls Setup first, because it turns the parameter
 * block into the derived limits and shift speeds, then writes gear, speed, throttle, clutch or
 * flags straight into the public state and runs one stage alone. Where stages are chained, torque
 * is computed first, the free engine speed is integrated from it, and the wheel coupling comes
 * last. Gear indices run from 1 for neutral and 2 for first up to 7 for the top gear. The curve
 * cache outlives a single test, so its test empties it at both ends.
 */
#include <gtest/gtest.h>

#include <cmath>

#include "libs/physics/BikeEngine.h"
#include "libs/physics/PowerCurve.h"

namespace {

using Physics::Engine;
using Physics::EngineParams;

EngineParams BuiltIn() {
  EngineParams p;
  p.SetDefaults();
  return p;
}

TEST(BikeEngineSetup, DerivedValuesOfTheBuiltInBlock) {
  Engine e;
  e.Setup(BuiltIn());
  const float k = Engine::kRpmToRadS;
  EXPECT_EQ(e.m_fPeakTorqueSpeed, 14.0f * Engine::kTableStep);
  EXPECT_EQ(e.m_oParams.fRpmLimiter, 8500.0f * k);
  EXPECT_EQ(e.m_oParams.fRpmOverRev, 1.3f * (8500.0f * k));
  EXPECT_EQ(e.m_oParams.fInertiaDown, e.m_oParams.fInertia);
  EXPECT_EQ(e.m_oParams.fNeutralEngineBrake, 0.0f);
  EXPECT_FLOAT_EQ(e.m_fPostShiftTime, -0.36f);
  // Down-shift speeds only from second gear (index 3) on.
  EXPECT_EQ(e.m_afDownShiftSpeed[2], 0.0f);
  const float lim = 8500.0f * k;
  // Shifting from index 3 to 2 raises the engine speed by 4.2 / 3.0, so 3.0 / 4.2 = 0.714 of the
  // limiter would land exactly on it. The margin of 0.2 leaves 0.514, about 4370 rpm. The
  // comparison is exact, so the order of the float operations matters.
  EXPECT_EQ(e.m_afDownShiftSpeed[3], (3.0f / 4.2f - 0.2f) * lim);
  EXPECT_GT(e.m_afDownShiftSpeed[7], 0.0f);
  // Every gear that can shift up has its speed, neutral and fifth included.
  for (int g = 1; g <= 6; ++g) EXPECT_EQ(e.m_afUpShiftSpeed[g], 0.994f * lim) << g;
  // Index 7 is the top gear; there is nothing to shift up to, so its entry stays 0.
  EXPECT_EQ(e.m_afUpShiftSpeed[7], 0.0f);
}

TEST(BikeEngineSetup, ShiftFactorsAbsoluteTorqueAndGearBound) {
  EngineParams p = BuiltIn();
  // A triangle that peaks at sample 20 with 10 * 20 = 200. With fMaxTorque at 0 the samples count
  // as absolute torque: Setup takes 200 as the maximum and scales the table so that its peak
  // becomes 1.
  for (int i = 0; i < 40; ++i) p.afTorqueCoeff[i] = 10.0f * static_cast<float>(i < 20 ? i : 40 - i);
  p.fMaxTorque = 0.0f;
  // Up factors start at neutral, so entry 0 serves gear 1 and entry 5 gear 6. Down factors start
  // at second gear, so entry 0 serves gear 3.
  p.afGearUpFactor[0] = 0.5f;
  p.afGearUpFactor[5] = 0.9f;
  p.afGearDownFactor[0] = 0.8f;
  p.iNumGears = 11;
  Engine e;
  e.Setup(p);
  EXPECT_EQ(e.m_oParams.iNumGears, 6);
  EXPECT_EQ(e.m_oParams.fMaxTorque, 200.0f);
  EXPECT_EQ(e.m_oParams.afTorqueCoeff[20], 1.0f);
  EXPECT_EQ(e.m_fPeakTorqueSpeed, 20.0f * Engine::kTableStep);
  const float lim = 8500.0f * Engine::kRpmToRadS;
  EXPECT_EQ(e.m_afUpShiftSpeed[1], 0.5f * lim);
  EXPECT_EQ(e.m_afUpShiftSpeed[6], 0.9f * lim);
  // A given down factor takes the place of the 0.2 margin: 0.714 * 0.8 = 0.571 of the limiter.
  EXPECT_EQ(e.m_afDownShiftSpeed[3], 3.0f / 4.2f * lim * 0.8f);
}

TEST(BikeEngineTorque, TableEnds) {
  Engine e;
  e.Setup(BuiltIn());
  EXPECT_EQ(e.GetTorqueAt(-1.0f), 0.0f);
  EXPECT_EQ(e.GetTorqueAt(39.0f * Engine::kTableStep), 500.0f * 0.6f);
  EXPECT_EQ(e.GetTorqueAt(1e9f), 500.0f * 0.6f);
  // Halfway between samples 14 (1.0) and 15 (0.98) linear interpolation gives 0.99, so 495.
  EXPECT_FLOAT_EQ(e.GetTorqueAt(14.5f * Engine::kTableStep), 500.0f * 0.99f);
}

TEST(BikeEngineTorque, ReleaseEngineBrakeAndLimiterCut) {
  EngineParams p = BuiltIn();
  p.fEngineBrake = 20.0f;
  Engine e;
  e.Setup(p);
  e.m_cGear = 3;
  e.m_fSpeed = 500.0f;
  e.m_fThrottle = 0.0f;
  e.UpdateTorque();
  const float full = e.GetTorqueAt(500.0f);
  // With the throttle closed the engine drags with 0.4 of its full torque at this speed, and the
  // engine brake of 20 comes on top.
  EXPECT_FLOAT_EQ(e.m_fTorque, -0.4f * full - 20.0f);
  e.m_uEngineFlags |= Engine::kFlagLimiter;
  e.m_fThrottle = 1.0f;
  // At 0.9 of the limiter the flag is dropped, yet the call that drops it still takes off the cut
  // of 500 * 0.4 = 200.
  e.m_fSpeed = 0.9f * e.m_oParams.fRpmLimiter;
  e.UpdateTorque();
  EXPECT_EQ(e.m_uEngineFlags & Engine::kFlagLimiter, 0);
  EXPECT_FLOAT_EQ(e.m_fTorque, e.GetTorqueAt(e.m_fSpeed) - 500.0f * 0.4f);
}

TEST(BikeEngineSpeed, NeutralRevsBetweenIdleAndLimiter) {
  Engine e;
  e.Setup(BuiltIn());
  e.m_cGear = Engine::kNeutral;
  // The torque is large enough to drive the speed far past either bound within one step, so the
  // result shows the clamp and not the integration.
  e.m_fTorque = -1e6f;
  e.IntegrateSpeed(0.01f);
  EXPECT_EQ(e.m_fSpeed, e.m_oParams.fRpmIdle);
  e.m_fTorque = 1e6f;
  e.IntegrateSpeed(0.01f);
  EXPECT_EQ(e.m_fSpeed, e.m_oParams.fRpmLimiter);
  EXPECT_TRUE(e.m_uEngineFlags & Engine::kFlagLimiter);
  // With the over-rev allowance standing, the same torque is stopped at 1.3 times the limiter
  // instead of at the limiter.
  e.m_uEngineFlags |= Engine::kFlagOverRev | Engine::kFlagDownSettle;
  e.m_fClutch = 0.5f;
  e.IntegrateSpeed(0.01f);
  EXPECT_EQ(e.m_fSpeed, e.m_oParams.fRpmOverRev);
}

// After a down-shift the engine may run past the limiter; the allowance
// ends once it runs below the limiter in gear, and from then on the
// wheel takes the drive. One step's free rev at full torque carries the
// engine past the limiter before the coupling brings it back, and that
// must not keep the allowance (and the drive away from the wheel).
TEST(BikeEngineSpeed, TheOverRevAllowanceEndsBelowTheLimiterInGear) {
  struct Case {
    const char* name;
    float limiters;  // the engine's speed before the step, in limiters
    uint8_t flags;
    bool kept;
  } cases[] = {
      {"below the limiter, revved past it by full torque", 0.97f, Engine::kFlagOverRev, false},
      {"above the limiter after the down-shift", 1.1f, Engine::kFlagOverRev, true},
      {"still settling the down-shift", 0.97f, Engine::kFlagOverRev | Engine::kFlagDownSettle, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Engine e;
    e.Setup(BuiltIn());
    e.m_cGear = Engine::kFirst + 1;
    e.m_fRatio = e.GearRatio(e.m_cGear);
    e.m_fThrottle = 1.0f;
    e.m_fClutch = 0.0f;
    e.m_uEngineFlags = c.flags;
    e.m_fSpeed = c.limiters * e.m_oParams.fRpmLimiter;
    e.UpdateTorque();
    e.IntegrateSpeed(1.0f / 120.0f);
    ASSERT_GT(e.m_fSpeed, e.m_oParams.fRpmLimiter);  // the free rev
    EXPECT_EQ((e.m_uEngineFlags & Engine::kFlagOverRev) != 0, c.kept);
    const float Iw = 1.5f;
    // The wheel's angular momentum is chosen to match the engine speed from before the step, so
    // the only slip at the coupling is what the free rev added.
    const float L = Iw * c.limiters * e.m_oParams.fRpmLimiter / e.m_fRatio;
    const float after = e.CoupleToWheel(L, 0.0f, false, Iw);
    if (c.kept)
      EXPECT_EQ(after, L) << "no drive while the allowance stands";
    else
      EXPECT_GT(after, L) << "the wheel takes the drive";
  }
}

TEST(BikeEngineCoupling, ClosedClutchBringsCommonSpeed) {
  Engine e;
  e.Setup(BuiltIn());
  e.m_cGear = 3;
  e.m_fRatio = e.GearRatio(3);
  e.m_fSpeed = 600.0f;
  e.m_fThrottle = 1.0f;
  const float Iw = 1.5f;
  // The wheel starts at 50 rad/s and the engine at 600. The closed clutch trades momentum until
  // engine speed equals ratio times wheel speed; the return value is the wheel's new momentum.
  const float L = e.CoupleToWheel(Iw * 50.0f, 1.0f, false, Iw);
  EXPECT_NEAR(e.m_fSpeed, e.m_fRatio * (L / Iw), 1e-2f);

  e.SetEngineOff(true);
  EXPECT_EQ(e.CoupleToWheel(10.0f, 1.0f, false, Iw), 0.0f);
  EXPECT_EQ(e.m_cGear, Engine::kNeutral);
  e.m_fThrottle = 1.0f;
  // 900 rad/s lies above neutral's up-shift speed of about 885, so only the engine being off holds
  // the gearbox in neutral here.
  e.m_fSpeed = 900.0f;
  EXPECT_FALSE(e.UpdateGearbox(1, 0.0f, 1.0f));
  EXPECT_EQ(e.m_cGear, Engine::kNeutral);
  e.SetEngineOff(false);
  EXPECT_FALSE(e.IsOff());
}

TEST(BikeEngineGearbox, ManualRequestShiftsOncePerPress) {
  Engine e;
  e.Setup(BuiltIn());
  e.m_bAutomatic = false;
  e.m_cGear = Engine::kFirst;
  e.m_fThrottle = 1.0f;
  e.m_fSpeed = 300.0f;
  EXPECT_TRUE(e.UpdateGearbox(1, 0.0f, 1.0f));
  EXPECT_EQ(e.m_cGear, 3);
  EXPECT_EQ(e.m_fShiftTimer, 0.2f);
  // Clearing the timer makes sure that the refusal below comes from the request still being held
  // and not from a shift in progress.
  e.m_fShiftTimer = 0.0f;  // the shift has run out
  EXPECT_FALSE(e.UpdateGearbox(1, 0.0f, 1.0f));
  EXPECT_EQ(e.m_cGear, 3);
  // A call without a request counts as the release; only after it does the next request shift
  // again.
  EXPECT_FALSE(e.UpdateGearbox(0, 0.0f, 1.0f));
  EXPECT_TRUE(e.UpdateGearbox(1, 0.0f, 1.0f));
  EXPECT_EQ(e.m_cGear, 4);
}

TEST(BikeEngineGearbox, AutomaticLeavesNeutralAndShiftsThroughTheBox) {
  Engine e;
  e.Setup(BuiltIn());
  e.m_cGear = Engine::kNeutral;
  e.m_fThrottle = 1.0f;
  e.m_fSpeed = e.m_afUpShiftSpeed[1] + 1.0f;
  EXPECT_TRUE(e.UpdateGearbox(1, 0.0f, 1.0f));
  EXPECT_EQ(e.m_cGear, Engine::kFirst);
  EXPECT_EQ(e.m_fClutch, e.m_oParams.fShiftClutch);
  // Up from fifth (the second-highest gear) needs its own speed.
  e.m_cGear = 6;
  e.m_fShiftTimer = 0.0f;
  e.m_fClutch = 0.0f;
  e.m_fSpeed = 0.5f * e.m_oParams.fRpmLimiter;
  // Half the limiter is too slow for the up-shift at 0.994 of it, and the settling flag keeps the
  // gearbox from shifting down.
  e.m_uEngineFlags = Engine::kFlagUpSettle;
  EXPECT_FALSE(e.UpdateGearbox(1, 0.0f, 1.0f));
  EXPECT_EQ(e.m_cGear, 6);
  e.m_fSpeed = 0.999f * e.m_oParams.fRpmLimiter;
  EXPECT_TRUE(e.UpdateGearbox(1, 0.0f, 1.0f));
  EXPECT_EQ(e.m_cGear, 7);
  // Down-shift when slow and not settling after an up-shift.
  e.m_fShiftTimer = 0.0f;
  e.m_fClutch = 0.0f;
  e.m_uEngineFlags = 0;
  e.m_fSpeed = 10.0f;
  EXPECT_TRUE(e.UpdateGearbox(1, 0.0f, 1.0f));
  EXPECT_EQ(e.m_cGear, 6);
  EXPECT_TRUE(e.m_uEngineFlags & Engine::kFlagOverRev);
}

TEST(BikeEngineClutch, ShiftCurveThenSettling) {
  Engine e;
  e.Setup(BuiltIn());
  e.m_cGear = 3;
  e.m_fRatio = e.GearRatio(3);
  e.m_fThrottle = 1.0f;
  e.m_fSpeed = 500.0f;
  e.m_fShiftTimer = 0.2f;
  e.UpdateClutch(0.1f, 500.0f / e.m_fRatio, false, false, 20.0f);
  EXPECT_NEAR(e.m_fShiftTimer, 0.1f, 1e-6f);
  // Half of the 0.2 s shift is left, which gives 0.8 * 0.5 = 0.4.
  EXPECT_NEAR(e.m_fClutch, 0.8f * 0.5f, 1e-5f);  // no slip: only the timed part
  e.UpdateClutch(0.1f, 500.0f / e.m_fRatio, false, false, 20.0f);
  EXPECT_LT(e.m_fShiftTimer, 0.0f);  // settling
  EXPECT_EQ(e.m_fShiftTimer, e.m_fPostShiftTime);
  // The negative timer climbs back towards 0. From -0.36 four steps of 0.1 would overshoot to
  // 0.04, so the exact 0 below shows that it is clamped.
  for (int i = 0; i < 10; ++i) e.UpdateClutch(0.1f, 500.0f / e.m_fRatio, false, false, 20.0f);
  EXPECT_EQ(e.m_fShiftTimer, 0.0f);
  EXPECT_EQ(e.m_fClutch, 0.0f);
}

TEST(BikeEngineBackfire, TimerAndTorqueDrop) {
  Engine e;
  e.Setup(BuiltIn());
  e.m_fTorque = 300.0f;
  // Three seconds pass, more than the 2.5 s threshold, but elapsed time without a torque drop sets
  // nothing off.
  for (int i = 0; i < 30; ++i) EXPECT_FALSE(e.CheckBackfire(0.1f));
  e.m_fPrevTorque = 300.0f;
  e.m_fTorque = 201.0f;
  e.m_fThrottle = 0.0f;
  EXPECT_TRUE(e.CheckBackfire(0.1f));
  EXPECT_EQ(e.m_fBackfireTimer, 0.0f);
}

TEST(PowerCurves, SharingByToleranceAndEvaluation) {
  Physics::FreePowerCurves();
  Physics::PowerCurve* a = Physics::GetPowerCurve(1.0f, 0.001f);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(Physics::GetPowerCurve(1.0005f, 0.001f), a);
  Physics::PowerCurve* b = Physics::GetPowerCurve(1.002f, 0.001f);
  EXPECT_NE(b, a);
  // For exponent 1 the samples lie on a straight line, so interpolation adds only rounding. The
  // step is 1/32, exact in binary, so the loop does reach 1.0.
  for (float x = 0.0f; x <= 1.0f; x += 0.03125f) EXPECT_NEAR(a->Evaluate(x), x, 1e-6f) << x;
  EXPECT_NEAR(a->Evaluate(1.5f), 1.5f, 1e-5f);
  EXPECT_LT(a->Evaluate(-0.5f), 0.0f);

  Physics::PowerCurve* sq = Physics::GetPowerCurve(2.0f, 0.001f);
  // The table has 11 intervals, so 0.5 falls midway between samples 5 and 6. The result is the
  // mean of 0.2066 and 0.2975, 0.2521, and not the true square 0.25.
  const float lo = (5.0f / 11.0f) * (5.0f / 11.0f), hi = (6.0f / 11.0f) * (6.0f / 11.0f);
  EXPECT_NEAR(sq->Evaluate(0.5f), 0.5f * lo + 0.5f * hi, 1e-6f);
  // A NaN would compare unequal to itself, which is what this line rules out.
  EXPECT_EQ(sq->Evaluate(1e30f), sq->Evaluate(1e30f));  // defined far out

  Physics::PowerCurve* zero = Physics::GetPowerCurve(0.0f, 0.001f);
  EXPECT_EQ(zero->m_afSamples[0], 1.0f);  // a new table is filled for k = 0 too
  // This ends the life of the curves handed out above, so a, b, sq and zero must not be used from
  // here on.
  Physics::FreePowerCurves();
  EXPECT_EQ(Physics::GetPowerCurveList(), nullptr);
}

}  // namespace
