// CKD_PhysicsComponent::ApplyParameterSet: a bike parameter set and the
// player's set-up turned into the simulation's working values. Every run
// starts again from the set (which it never changes), so applying a set
// twice gives the same values.
#include <cmath>
#include <initializer_list>

#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PowerCurve.h"

using ORV::GVector3;
using Physics::Wheel;

namespace physics_params {

float AtLeast(float v, float lo) { return v < lo ? lo : v; }
float Clamp(float v, float lo, float hi) { return v < lo ? lo : (v > hi ? hi : v); }
// An inertia factor of the file: 1 or less is 1, else (v - 1) x 100.
float InertiaFactor(float v) { return v <= 1.0f ? 1.0f : (v - 1.0f) * 100.0f; }
// Maps the file's 0..1 to -1..1: 0.75 gives 0.5. Values below 0 count as 0 and give -1; there is
// no upper limit, so 1.5 gives 2.
float Posture(float v) { return 2.0f * (v < 0.0f ? 0.0f : v) - 1.0f; }
// A km/h pair: the second at least the first + 1, both to m/s.
void SpeedPair(float& lo, float& hi) {
  // Only an equal or reversed pair is widened: 50 and 40 km/h become 50 and 51, while 50 and 50.5
  // stay. The 1 is added before the division, so it is worth 1 km/h.
  if (lo >= hi) hi = lo + 1.0f;
  lo /= 3.6f;
  hi /= 3.6f;
}

}  // namespace physics_params

using namespace physics_params;

// Scales value by a factor that runs from min at t = -1 through 1 at t = 0 to max at t = 1. With
// max 1.2 and min 0.6, t = 0.5 multiplies by 1.1 and t = -0.5 by 0.8. Note that max comes before
// min in the arguments.
void CKD_PhysicsComponent::Modify(float t, float& value, float max, float min) {
  if (t > 0.0f)
    value *= t * (max - 1.0f) + 1.0f;
  else if (t < 0.0f)
    value *= (min - 1.0f) * -t + 1.0f;
}

void CKD_PhysicsComponent::ToleranceFromFile(float& v) {
  if (v < 0.001f)
    v = 10000.0f;
  else if (v >= 1.0f)
    v = 0.0f;
  else
    v = 100.0f * std::log(0.025f / v + 0.975f) / std::log(10000.0f);
}

// Works through numbered steps whose order matters, because later ones read values that earlier
// ones have already converted, defaulted or limited. A null set returns before anything is
// touched.
void CKD_PhysicsComponent::ApplyParameterSet(const Physics::ParameterSet* set) {
  if (!set) return;
  // 1. Working copies.
  m_bRealismApplied = 1;
  // p refers to the member copy, so changes through it stay. front, rear and engine are locals:
  // their changes count only if made before the Setup calls of steps 22 and 23.
  m_Params = set->m_Vehicle;
  Physics::VehicleParams& p = m_Params;
  Physics::WheelParams front = set->m_FrontWheel;
  Physics::WheelParams rear = set->m_RearWheel;
  Physics::EngineParams engine = set->m_Engine;
  const SKD_RaceCheats cheats = m_pRace ? m_pRace->GetCheats() : SKD_RaceCheats{};
  const bool human = IsHuman();
  const bool help = m_Realism.m_bHelp != 0;

  // 2. The player's set-up.
  const SKD_BikeSetup* setup = (m_pVehicleEntry && m_pVehicleEntry->IsPlayer()) ? m_pVehicleEntry->m_pSetup : nullptr;
  if (setup) {
    // One to three laps count as three; a count of 0 leaves m_fDamageAccum alone. Step 22 divides
    // m_fDamageBase by this, so with 10 laps its ratio r is 0.1, provided m_fDamageAccum is above
    // 1.
    if (setup->m_iCount > 0) m_fDamageAccum = m_fDamageBase * (setup->m_iCount <= 3 ? 3.0f : static_cast<float>(setup->m_iCount));
    const float* s = setup->m_afValues;
    const Physics::ModifierParams& lo = set->m_MinModifiers;
    const Physics::ModifierParams& hi = set->m_MaxModifiers;
    // One member pointer picks the same key from both modifier blocks, so the maximum and minimum
    // passed to Modify belong together.
    auto mod = [&](float level, float& target, float Physics::ModifierParams::*key) {
      Modify(level, target, hi.*key, lo.*key);
    };
    using M = Physics::ModifierParams;
    using S = SKD_BikeSetup;
    mod(s[S::kFrontPreload], front.fGrip, &M::fFrontGrip);
    mod(s[S::kFrontPreload], front.fStartGrip, &M::fFrontStartGrip);
    mod(s[S::kFrontPreload], front.fEndGrip, &M::fFrontEndGrip);
    mod(s[S::kRearPreload], rear.fGrip, &M::fRearGrip);
    mod(s[S::kRearPreload], rear.fStartGrip, &M::fRearStartGrip);
    mod(s[S::kRearPreload], rear.fEndGrip, &M::fRearEndGrip);
    // A value shared by both ends follows the mean of front and rear: preloads of 1 and -1 cancel
    // to 0 and leave the lean limit unchanged.
    mod(0.5f * (s[S::kFrontPreload] + s[S::kRearPreload]), p.fLeanLimit, &M::fLeanLimit);
    mod(s[S::kFrontSpringStiffness], front.fSpringStiffness, &M::fFrontSpringStiffness);
    mod(s[S::kRearSpringStiffness], rear.fSpringStiffness, &M::fRearSpringStiffness);
    const float springs = 0.5f * (s[S::kFrontSpringStiffness] + s[S::kRearSpringStiffness]);
    mod(springs, p.fSkidLeaveTrajectory, &M::fSkidLeaveTrajectory);
    mod(springs, p.fSkidSmorzer, &M::fSkidSmorzer);
    mod(springs, p.fSkidBackSmorzer, &M::fSkidBackSmorzer);
    mod(s[S::kFrontCompressionDamper], front.fCompressionMaxForce, &M::fFrontCompressionMaxForce);
    mod(s[S::kFrontCompressionDamper], front.fCompressionSlope, &M::fFrontCompressionSlope);
    mod(s[S::kRearCompressionDamper], rear.fCompressionMaxForce, &M::fRearCompressionMaxForce);
    mod(s[S::kRearCompressionDamper], rear.fCompressionSlope, &M::fRearCompressionSlope);
    mod(s[S::kFrontReboundDamper], front.fReboundMaxForce, &M::fFrontReboundMaxForce);
    mod(s[S::kFrontReboundDamper], front.fReboundSlope, &M::fFrontReboundSlope);
    mod(s[S::kRearReboundDamper], rear.fReboundMaxForce, &M::fRearReboundMaxForce);
    mod(s[S::kRearReboundDamper], rear.fReboundSlope, &M::fRearReboundSlope);
    const float geometry = 0.5f * (s[S::kTrail] + s[S::kRake]);
    mod(geometry, p.fLeanSmorzOut, &M::fLeanSmorzOut);
    mod(geometry, p.fLeanSmorzBack, &M::fLeanSmorzBack);
    mod(geometry, p.fLeanSmorzInvert, &M::fLeanSmorzInvert);
    mod(geometry, p.fWobbleIntens, &M::fWobbleIntens);
    mod(geometry, p.fWobbleMinAcceleration, &M::fWobbleMinAcceleration);
    mod(geometry, p.fWobbleMinTractionRatio, &M::fWobbleMinTractionRatio);
    mod(s[S::kFrontBrakeBalance], p.fBrakeForce, &M::fBrakeForce);
    mod(s[S::kFrontBrakeBalance], p.fBrakeLeaveTrajectory, &M::fBrakeLeaveTrajectory);
    mod(s[S::kRearBrakeBalance], p.fRearBrakeForce, &M::fRearBrakeForce);
    mod(s[S::kRearBrakeBalance], p.fWeaveRearBrakeTime, &M::fWeaveRearBrakeTime);
    for (Physics::WheelParams* w : {&front, &rear}) {
      mod(s[S::kChainRatio], w->fTractivePeakValue, &M::fTractivePeakValue);
      mod(s[S::kChainRatio], w->fTractivePeakReduction, &M::fTractivePeakReduction);
      mod(s[S::kChainRatio], w->fCorneringPeakValue, &M::fCorneringPeakValue);
    }
    // This feeds step 21, where a share within 0..1 sets the centre of gravity, so the chain ratio
    // can also shift the static load between the wheels.
    mod(s[S::kChainRatio], p.fWeightDPFront, &M::fWeightDPfront);
    mod(s[S::kChainRatio], p.fPowerSkid, &M::fPowerSkid);
    mod(s[S::kGearRatio], engine.fFinalRatio, &M::fFinalRatio);
    // Gear ratios sit after reverse and neutral.
    static float M::*const kGears[6] = {&M::Gear1, &M::Gear2, &M::Gear3, &M::Gear4, &M::Gear5, &M::Gear6};
    // g = 0 pairs kGear1 with ratio index 2 and g = 5 pairs kGear6 with index 7, so kGears must
    // keep the order of the settings.
    for (int g = 0; g < 6; ++g) mod(s[S::kGear1 + g], engine.afGearRatios[2 + g], kGears[g]);
    Front().m_iCompound = setup->m_iFrontCompound;
    Rear().m_iCompound = setup->m_iRearCompound;
  }

  // 3. AI bikes ride with softer rebound.
  if (!human) {
    front.fReboundMaxForce *= 0.6f;
    rear.fReboundMaxForce *= 0.6f;
  }
  // 4. Super brake.
  if (cheats.m_bSuperBrake && human) p.fBrakeForce *= p.fSuperBrakeMultiplier;
  // A negative rear force stands for the same force as the front. It is filled in after the set-up
  // and super brake, so it inherits both.
  if (p.fRearBrakeForce < 0.0f) p.fRearBrakeForce = p.fBrakeForce;
  // 5. Low-speed front brake.
  p.fFrontBrakeSpeedThreshold /= 3.6f;
  // A threshold of nearly zero becomes -1, which no speed of zero or more lies below.
  if (p.fFrontBrakeSpeedThreshold < 0.001f) p.fFrontBrakeSpeedThreshold = -1.0f;
  p.fFrontBrakeLowSpeedMultiplier = p.fFrontBrakeLowSpeedMultiplier < 1.0f ? 1.0f : p.fFrontBrakeLowSpeedMultiplier * 4.0f;
  // 6. Step counts of the bike's kind; the file's iIterations is never used.
  const SKD_RaceStepCounts steps = m_pRace ? m_pRace->GetStepCounts() : SKD_RaceStepCounts{};
  p.iIterations = IsAI() ? steps.m_iAIIterations : steps.m_iHumanIterations;
  m_iSubsteps = IsAI() ? steps.m_iAISubsteps : steps.m_iHumanSubsteps;
  // Step 27 divides by the iteration count, so zero must not get through.
  if (p.iIterations < 1) p.iIterations = 1;
  if (m_iSubsteps < 1) m_iSubsteps = 1;
  // 7. Weight and body.
  m_vGravity = GVector3(0.0f, -9.81f * p.fMass, 0.0f);
  m_fGravity2 = m_vGravity.Length2();
  m_Body.SetMass(p.fMass);
  m_Body.m_fMass = p.fMass;
  m_Body.m_fInvMass = 1.0f / p.fMass;
  p.fFrontLift *= 1.5f;
  p.fRearLift *= 1.5f;
  // 8. Falls.
  p.fSpeedThreshold = p.fSpeedThreshold < 0.0f ? 0.0f : p.fSpeedThreshold / 3.6f;
  p.fFallLeanThreshold -= 0.2f;
  p.fRearWheelUpSideForce *= -100.0f;
  // A fall time of nearly zero puts time and lean threshold at 1000 and skips the division.
  // Otherwise a negative lean speed is derived from the time: 0.5 gives 0.75 / 0.5 = 1.5.
  if (p.fFallTime < 0.001f) {
    p.fFallTime = 1000.0f;
    p.fFallLeanThreshold = 1000.0f;
  } else if (p.fFallLeanSpeed < 0.0f) {
    p.fFallLeanSpeed = 0.75f / p.fFallTime;
  }
  p.fFallSpeedThreshold /= 3.6f;
  // The file gives the extra on top of 1: 0.3 becomes a factor of 1.3, and 0 or less becomes the
  // neutral 1.
  p.fFrontBrakeExtraSteer = p.fFrontBrakeExtraSteer <= 0.0f ? 1.0f : p.fFrontBrakeExtraSteer + 1.0f;
  if (p.fLowSideFallLeanSpeed < 0.0f) p.fLowSideFallLeanSpeed = 0.45f / p.fLowSideFallTime;
  p.fFrontUpDelay = AtLeast(p.fFrontUpDelay, 0.001f);
  // 9. Pitch inertias.
  p.fFrontUpInertia = InertiaFactor(p.fFrontUpInertia);
  // A negative down inertia copies the up value after its conversion, so an up value of 1.2 in the
  // file gives 20 for both.
  if (p.fFrontDownInertia < 0.0f) p.fFrontDownInertia = p.fFrontUpInertia;
  p.fRearUpInertia = InertiaFactor(p.fRearUpInertia);
  p.fRearUpInertiaImpBrake1 = InertiaFactor(p.fRearUpInertiaImpBrake1);
  p.fRearUpInertiaImpBrake2 = InertiaFactor(p.fRearUpInertiaImpBrake2);
  p.fRearUpInertiaImpBrake3 = InertiaFactor(p.fRearUpInertiaImpBrake3);
  // 10. Rider posture.
  p.fDriverUp = Posture(p.fDriverUp);
  p.fDriverUpBrake = Posture(p.fDriverUpBrake);
  p.fDriverNeutral = Posture(p.fDriverNeutral);
  p.fDriverNeutralBrake = Posture(p.fDriverNeutralBrake);
  p.fDriverDown = Posture(p.fDriverDown);
  p.fDriverDownBrake = Posture(p.fDriverDownBrake);
  p.fUpDownThreshold = Clamp(p.fUpDownThreshold, 0.02f, 1.0f);
  if (p.fUpDownLowThreshold < 0.0f) p.fUpDownLowThreshold = 0.0f;
  // Keeping the low threshold 0.01 under the other stops the next divisor from reaching zero.
  // Thresholds of 0.6 and 0.1 give a scale of 127 / 0.5 = 254.
  if (p.fUpDownLowThreshold > p.fUpDownThreshold - 0.01f) p.fUpDownLowThreshold = p.fUpDownThreshold - 0.01f;
  m_fPostureScale = 127.0f / (p.fUpDownThreshold - p.fUpDownLowThreshold);
  // 11. Steering.
  m_pSteerCurve = Physics::GetPowerCurve(p.fSteerPow, 0.001f);
  p.fSteerLinearity = AtLeast(p.fSteerLinearity, 0.001f);
  m_pSteerLinearityCurve = Physics::GetPowerCurve(p.fSteerLinearity, 0.001f);
  SpeedPair(p.fSteerLimiterSpeed1, p.fSteerLimiterSpeed2);
  SpeedPair(p.fLeanSpeed1, p.fLeanSpeed2);
  p.fSteerLowSpeedThreshold /= 3.6f;
  p.fSteerHighSpeedThreshold /= 3.6f;
  if (p.fSteerLowSpeedThreshold < 0.0f) p.fSteerLowSpeedThreshold = 0.0f;
  // Both speeds are in m/s by now, so this minimum gap is 1 m/s, wider than the 1 km/h that
  // SpeedPair adds.
  p.fSteerHighSpeedThreshold = AtLeast(p.fSteerHighSpeedThreshold, p.fSteerLowSpeedThreshold + 1.0f);
  p.fSteerSpeedLinearity = AtLeast(p.fSteerSpeedLinearity, 0.001f);
  m_pSteerSpeedCurve = Physics::GetPowerCurve(p.fSteerSpeedLinearity, 0.001f);
  // 12. Trajectories.
  p.fAccelLeaveTrajectory = Clamp(p.fAccelLeaveTrajectory, 0.0f, 1.0f);
  p.fBrakeLeaveTrajectory = Clamp(p.fBrakeLeaveTrajectory, 0.0f, 1.0f);
  p.fHelpBrakeLeaveTrajectory = Clamp(p.fHelpBrakeLeaveTrajectory, 0.0f, 1.0f);
  // 13. Low-side tolerances.
  if (help && m_Realism.m_bTerrainVariant) {
    // Copied while still in file form, ahead of the conversions below, so these fields are
    // converted once like the others.
    p.fLowSideBrakeTolerance = p.fHelpLowSideBrakeTolerance;
    p.fLowSideRearBrakeTolerance = p.fHelpLowSideRearBrakeTolerance;
  }
  ToleranceFromFile(p.fLowSideBrakeTolerance);
  ToleranceFromFile(p.fHelpLowSideBrakeTolerance);
  ToleranceFromFile(p.fLowSideRearBrakeTolerance);
  ToleranceFromFile(p.fHelpLowSideRearBrakeTolerance);
  if (help) {
    m_fLowSideTolerance = p.fHelpLowSideBrakeTolerance;
    m_fLowSideRearTolerance = p.fHelpLowSideRearBrakeTolerance;
    m_fBrakeLeaveTrajectory = p.fHelpBrakeLeaveTrajectory;
    // Overrides what step 8 worked out, with the same 1000 it uses when the fall time is nearly
    // zero.
    p.fFallLeanThreshold = 1000.0f;
  } else {
    m_fLowSideTolerance = p.fLowSideBrakeTolerance;
    m_fLowSideRearTolerance = p.fLowSideRearBrakeTolerance;
    m_fBrakeLeaveTrajectory = p.fBrakeLeaveTrajectory;
  }
  // 14. Wet track.
  if (m_bWet && p.fWetLeanLimit > 0.0f) p.fLeanLimit = p.fWetLeanLimit;
  m_fGripLeanThreshold = m_bWet ? p.fWetGripLeanThreshold : p.fDryGripLeanThreshold;
  p.fHiSideLeanLimit = Clamp(p.fHiSideLeanLimit, 0.0f, p.fLeanLimit);
  // 15. Skids.
  m_bSkidsEnabled = (p.fPowerSkid > 0.001f || p.fBrakeSkid > 0.001f) ? 1 : 0;
  p.fPowerSkid *= 3.0f;
  p.fHiSpeedPowerSkid *= 3.0f;
  // Copied once both are tripled, so the inherited value is not tripled twice.
  if (p.fHiSpeedPowerSkid < 0.0f) p.fHiSpeedPowerSkid = p.fPowerSkid;
  p.fBrakeSkid *= 3.0f;
  p.fPowerSkidSpeedLowThreshold /= 3.6f;
  p.fPowerSkidSpeedHiThreshold /= 3.6f;
  if (p.fPowerSkidSpeedLowThreshold < 0.0f) p.fPowerSkidSpeedLowThreshold = 0.0f;
  p.fPowerSkidSpeedHiThreshold = AtLeast(p.fPowerSkidSpeedHiThreshold, p.fPowerSkidSpeedLowThreshold + 1.0f);
  // 16. Riding-aid level.
  const int level = m_Realism.m_iWord24;
  if (level == 2) p.fSkidLeanThreshold *= p.fHelpSkidLeanThresholdMult;
  if (level == 1 || level == 2) {
    if (p.fHelpLowSideThreshold > 0.0f) p.fLowSideThreshold = p.fHelpLowSideThreshold;
    if (p.fHelpHiSideThreshold1 > 0.0f) p.fHiSideThreshold1 = p.fHelpHiSideThreshold1;
    if (p.fHelpHiSideThreshold2 > 0.0f) p.fHiSideThreshold2 = p.fHelpHiSideThreshold2;
  }
  // Comes after the level 2 multiplier so that the derived low threshold follows the final one: 40
  // gives 37.14.
  if (p.fSkidLeanLowThreshold < 0.0f) p.fSkidLeanLowThreshold = p.fSkidLeanThreshold * 0.9285f;
  // 17. Skid damping.
  p.fSkidLimit = Clamp(p.fSkidLimit, 0.0f, 1.0f);
  p.fSkidSmorzer = 1.0f / AtLeast(p.fSkidSmorzer, 0.001f);
  // The back smorzers become factors above 1: 0.5 gives 1 / 20 + 1 = 1.05. The plain ones become
  // reciprocals, 2 giving 0.5. Step 27 raises all four to a power, so this conversion has to come
  // first.
  p.fSkidBackSmorzer = 1.0f / (40.0f * AtLeast(p.fSkidBackSmorzer, 0.001f)) + 1.0f;
  p.fBrakeSkidSmorzer = 1.0f / AtLeast(p.fBrakeSkidSmorzer, 0.001f);
  p.fBrakeSkidBackSmorzer = 1.0f / (40.0f * AtLeast(p.fBrakeSkidBackSmorzer, 0.001f)) + 1.0f;
  p.fSkidLeaveTrajectory = p.fSkidLeaveTrajectory < 0.001f ? 0.0f : (p.fSkidLeaveTrajectory > 1.0f ? 1.0f : p.fSkidLeaveTrajectory);
  if (p.fSkidLeaveThresholdFront < 0.001f) p.fSkidLeaveThresholdFront = 0.0f;
  if (p.fSkidLeaveThresholdRear < 0.001f) p.fSkidLeaveThresholdRear = 0.0f;
  // 18. Super skid.
  if (cheats.m_bSuperSkid && human) {
    p.fLowSideThreshold = p.fSuperSkidLowSideThreshold;
    p.fHiSideThreshold1 = p.fSuperSkidHiSideThreshold1;
    p.fHiSideThreshold2 = p.fSuperSkidHiSideThreshold2;
    p.fSkidSteerTime = p.fSuperSkidSteerTime;
    p.fSkidHiSideLeanThreshold = p.fSkidHiSideSlipThreshold = p.fSkidHiSideFallSlipThreshold = 10000.0f;
    p.fSkidHiSideMoveThreshold = 100.0f;
    p.fSkidHiSideProbability = -1.0f;
  }
  // 19. Disturbances.
  p.ScaleDisturbances();
  // 20. Inertia.
  p.fInertiaX *= 0.7f;
  m_Body.m_vInvInertia = GVector3(1.0f / p.fInertiaX, 1.0f / p.fInertiaY, 1.0f / p.fInertiaZ);
  // 21. Geometry in body space.
  Wheel& fw = Front();
  Wheel& rw = Rear();
  GVector3 a = fw.m_vPivot + fw.m_vAnchorOffset;
  const GVector3 b = rw.m_vPivot + rw.m_vAnchorOffset;
  // Moves the front point along z by the rake's offset over one wheel radius, so the wheelbase
  // taken from a - b includes it. A rake of 0.4 rad and a radius of 0.3 add about 0.127.
  a.z += std::fabs(std::tan(fw.m_fRake)) * fw.m_fRadius;
  m_vSteerGeometry = a - b;
  float wheelbase = m_vSteerGeometry.z;
  // A share of 0.5 on a wheelbase of 1.4 gives 0.7. Outside 0..1 the set's own fCGPosition stands.
  if (p.fWeightDPFront >= 0.0f && p.fWeightDPFront <= 1.0f) p.fCGPosition = p.fWeightDPFront * wheelbase;
  m_vCentreOfGravity = GVector3(0.0f, p.fCGHeight, p.fCGPosition);
  const GVector3& cg = m_vCentreOfGravity;
  for (Wheel* w : {&fw, &rw}) {
    w->m_vPivotFromCG = w->m_vPivot - cg;
    w->m_vAnchorFromCG = w->m_vAnchorOffset + w->m_vPivotFromCG;
  }
  // This override reaches only the two steering limits; the static load in step 24 still divides
  // by the geometric distance.
  if (p.fWheelDistanceZ > 0.0f) wheelbase = p.fWheelDistanceZ;
  p.fMinSteerRadius = AtLeast(p.fMinSteerRadius, 0.1f);
  p.fMinBackSteerRadius = AtLeast(p.fMinBackSteerRadius, 0.1f);
  m_fMaxSteer = wheelbase / p.fMinSteerRadius;
  m_fMaxBackSteer = wheelbase / p.fMinBackSteerRadius;
  p.fAuxBrakeValue = AtLeast(p.fAuxBrakeValue, 0.1f);
  // 22. Wheels.
  rear.fCorneringPeakValue *= 2.0f;
  const float r = m_fDamageAccum > 1.0f ? m_fDamageBase / m_fDamageAccum : 1.0f;
  fw.Setup(front, r);
  fw.SetDecayEndDistance(m_fDamageAccum);
  rw.Setup(rear, r);
  rw.SetDecayEndDistance(m_fDamageAccum);
  if (help) p.fBrakeBalance = p.fHelpBrakeBalance;
  // The two wheels' shares of a brake add up to 1: a balance of 0.7 sends 0.7 of the front brake
  // to the front wheel and 0.3 to the rear.
  fw.m_fFrontBrakeShare = p.fBrakeBalance;
  fw.m_fRearBrakeShare = p.fRearBrakeBalance;
  rw.m_fFrontBrakeShare = 1.0f - p.fBrakeBalance;
  rw.m_fRearBrakeShare = 1.0f - p.fRearBrakeBalance;
  // 23. Engine.
  if (rw.m_oParams.fRadius > 0.0f) engine.fFinalRatio *= rw.m_fRadius / rw.m_oParams.fRadius;
  if (cheats.m_bSuperSpeed && human) {
    engine.fMaxTorque *= engine.fSuperSpeedTorqueMuliplier;
    if (engine.fSuperSpeedRatioMultiplier > 0.001f) engine.fFinalRatio /= engine.fSuperSpeedRatioMultiplier;
  }
  m_Engine.Setup(engine);
  // 24. Static load of the suspension.
  const float weight = p.fMass * 9.81f;
  // Moments about the other wheel give each wheel's part of the weight, and dividing by stiffness
  // turns it into spring travel. With 200 kg centred between the wheels, each carries 981 N, and a
  // stiffness of 20000 gives about 0.049.
  const float frontLoad = (p.fCGPosition - b.z) * weight / (fw.m_oParams.fSpringStiffness * m_vSteerGeometry.z);
  const float rearLoad = (a.z - p.fCGPosition) * weight / (rw.m_oParams.fSpringStiffness * m_vSteerGeometry.z);
  fw.SetRest(frontLoad, cg);
  fw.SetStaticCompression(frontLoad);
  rw.SetRest(rearLoad, cg);
  rw.SetStaticCompression(rearLoad);
  // 25. Gearbox and spin limiter.
  if (IsAI()) m_Engine.m_bAutomatic = true;
  m_fSpinLimit = m_fSpinLimitScale = (4.0f * m_Body.m_fMass) * (4.0f * m_Body.m_fMass);
  // 26. Slipstream.
  p.fMinCunningSpeed /= 3.6f;
  p.fMinSlipStreamSpeed /= 3.6f;
  p.fMaxSlipStreamSpeed /= 3.6f;
  if (p.fMinSlipStreamSpeed < 0.0f) p.fMinSlipStreamSpeed = 0.0f;
  // Keeps the divisor of the speed scale above zero. Speeds of 72 and 180 km/h are 20 and 50 m/s
  // here and give 1 / 30.
  if (p.fMinSlipStreamSpeed >= p.fMaxSlipStreamSpeed) p.fMaxSlipStreamSpeed = p.fMinSlipStreamSpeed + 0.1f;
  p.fMinCunningSpeed = AtLeast(p.fMinCunningSpeed, p.fMinSlipStreamSpeed);
  m_fSlipstreamSpeedScale = 1.0f / (p.fMaxSlipStreamSpeed - p.fMinSlipStreamSpeed);
  // A maximum of nearly zero leaves an empty range: it becomes -100, the minimum is raised to at
  // least 0, and the next check then makes that -90, so no real distance fits. An ordinary
  // reversed pair of 12 and 10 becomes 9 and 10.
  if (p.fMaxSlipstreamDistance < 0.001f) p.fMaxSlipstreamDistance = -100.0f;
  if (p.fMinSlipstreamDistance < 0.0f) p.fMinSlipstreamDistance = 0.0f;
  if (p.fMaxSlipstreamDistance <= p.fMinSlipstreamDistance) p.fMinSlipstreamDistance = 0.9f * p.fMaxSlipstreamDistance;
  if (p.fMinSlipstreamDistance >= p.fSlowMaxSlipstreamDistance)
    p.fSlowMaxSlipstreamDistance = p.fMinSlipstreamDistance + 0.1f;
  // 27. Time-step scaling: identities at 60 Hz with one iteration.
  const float s = *Physics::GetTimeStep() * 120.0f;
  // A time step of 1/120 gives s = 1; 1/60 with two iterations gives s = 2 and si = 1.
  const float si = s / static_cast<float>(p.iIterations);
  p.fTimeStepScale = s;
  p.fIterationTimeStepScale = si;
  // Raising a per-step factor to the step's length keeps the damping over time the same: 0.9 at si
  // = 2 gives 0.81, as two steps of 0.9 would. Over all iterations, powers of si multiply up to
  // the power of s.
  p.fLeanSmorzOut = std::pow(p.fLeanSmorzOut, si);
  p.fLeanSmorzBack = std::pow(p.fLeanSmorzBack, si);
  p.fLeanSmorzInvert = std::pow(p.fLeanSmorzInvert, si);
  p.fBackFallSmorzer = std::pow(p.fBackFallSmorzer, si);
  p.fLeanSmorzHiSide = std::pow(p.fLeanSmorzHiSide, si);
  p.fSteerSmorzer = std::pow(p.fSteerSmorzer, si);
  p.fHardLeanSpeed1 /= 3.6f;
  p.fHardLeanSpeed2 = AtLeast(p.fHardLeanSpeed2 / 3.6f, p.fHardLeanSpeed1 + 1.0f);
  // Despite its name, m_auPad17[0] is a switch here: when it is zero the coefficient is forced to
  // 0.
  p.fLeanBrakeSmorzOutCoeff = m_Realism.m_auPad17[0] ? Clamp(p.fLeanBrakeSmorzOutCoeff, 0.0f, 1.0f) : 0.0f;
  // The file gives a percentage of growth: 5 becomes 1.05, and a negative value becomes the
  // neutral 1. The power of s is taken further down, on this factor.
  p.fHiSideTransition = p.fHiSideTransition < 0.0f ? 1.0f : p.fHiSideTransition / 100.0f + 1.0f;
  p.fDriverSmorzer = std::pow(p.fDriverSmorzer, s);
  p.fGripMinValSmorzer = std::pow(p.fGripMinValSmorzer, s);
  p.fSkidSmorzer = std::pow(p.fSkidSmorzer, s);
  p.fSkidBackSmorzer = std::pow(p.fSkidBackSmorzer, s);
  p.fBrakeSkidSmorzer = std::pow(p.fBrakeSkidSmorzer, s);
  p.fBrakeSkidBackSmorzer = std::pow(p.fBrakeSkidBackSmorzer, s);
  p.fHiSideTransition = std::pow(p.fHiSideTransition, s);
  // The skid strengths scale in proportion to the step, unlike the factors above, which are raised
  // to a power.
  p.fBrakeSkid *= s;
  p.fPowerSkid *= s;
  p.fHiSpeedPowerSkid *= s;
  // 28. The collision hull follows the new geometry.
  BuildHull();
}
