// The one list of every value of a bike parameter set: field name (which is
// also the XML key), type and built-in value, block by block in record order.
//
// Each list is an X-macro taking four macros:
//   F(name, default)                 float read from the key of the same name
//   I(name, default)                 32-bit signed int read from its key
//   A(name, count, (d0, d1, ...))    float array; one child element per entry
//   N(name, default)                 float without a key (set by code only)
// The block structs, their built-in values and the key tables used by the
// file reader are all generated from these lists, so a field cannot be
// declared in one place and forgotten in another.
//
// Two wheel values have no natural built-in value (the shared default files
// are expected to give them): fAIBaseGrip takes the built-in fGrip, so that
// the front/rear ratio of the AI base grips is 1, and fHeatingSkidIncrease
// takes 0 (no heating while skidding).
#pragma once

// Defaults are in the units a file uses, before VehicleParams::ScaleDisturbances converts some of
// them in place: an fWeaveAccelMinAcceleration of 7 becomes 49, and an fSkidHiSideProbability of 0
// becomes -1. Change a default in its unscaled form. The N entries, such as fAuxBrakeValue, get a
// built-in value but no row in the key table, so an element of that name in a file is skipped.
// With these defaults, x is 1.5 at speed 50 and SpeedNarrowedLeanLimit scales the limit by (2/3 -
// 1.5/9) * 1.5 = 0.75; an fLeanSpeedCoeff of 1 adds no change above fLeanSpeed1.
#define PHYSICS_VEHICLE_FIELDS(F, I, A, N) \
  I(iIterations, 1) \
  N(fTimeStepScale, 1.0f) \
  N(fIterationTimeStepScale, 1.0f) \
  F(fMass, 2000.0f) \
  F(fInertiaX, 1.2f) \
  F(fInertiaY, 1.3f) \
  F(fInertiaZ, 0.4f) \
  F(fWheelDistanceZ, -1.0f) \
  F(fMinSteerRadius, 5.0f) \
  F(fMinBackSteerRadius, 5.0f) \
  F(fLeanLimit, 1.0f) \
  F(fWetLeanLimit, -1.0f) \
  F(fWheelUpThreshold, 0.3f) \
  F(fWheelUpLeanLimit, 0.2f) \
  F(fRearWheelUpLeanLimit, 0.2f) \
  F(fRearWheelUpSideForce, 1.0f) \
  F(fHiSideLeanLimit, 0.2f) \
  F(fSpeedThreshold, 100.0f) \
  F(fLeanSpeed1, 1000.0f) \
  F(fLeanSpeed2, 2000.0f) \
  F(fLeanSpeedCoeff, 1.0f) \
  F(fLeanSmorzOut, 0.983f) \
  F(fLeanSmorzBack, 0.987f) \
  F(fLeanSmorzInvert, 0.985f) \
  F(fLeanSmorzHiSide, 0.1f) \
  F(fLeanSmorzHard, 1.0f) \
  F(fHardLeanSpeed1, 10000000.0f) \
  F(fHardLeanSpeed2, 20000000.0f) \
  F(fWetGripLeanThreshold, 0.3f) \
  F(fDryGripLeanThreshold, 0.3f) \
  F(fLeanBrakeSmorzOutCoeff, 0.0f) \
  F(fLeanThreshold1, 0.2f) \
  F(fLeanThreshold2, 0.35f) \
  F(fLeanThreshold3, 0.85f) \
  F(fLeanThreshold4, 0.95f) \
  F(fPowerSkid, 0.0f) \
  F(fHiSpeedPowerSkid, -1.0f) \
  F(fPowerSkidSpeedLowThreshold, 0.0f) \
  F(fPowerSkidSpeedHiThreshold, 100.0f) \
  F(fSkidLeanLowThreshold, -1.0f) \
  F(fSkidLeanThreshold, 0.7f) \
  F(fHelpSkidLeanThresholdMult, 1.0f) \
  F(fSkidLimit, 0.1f) \
  F(fSkidSmorzer, 0.98f) \
  F(fSkidBackSmorzer, 0.5f) \
  F(fSkidLeaveTrajectory, 0.0f) \
  F(fSkidLeaveThresholdFront, 0.5f) \
  F(fSkidLeaveThresholdRear, 0.5f) \
  F(fSkidSteerTime, 0.5f) \
  F(fBrakeSkid, 0.0f) \
  F(fBrakeSkidSmorzer, 0.9f) \
  F(fBrakeSkidBackSmorzer, 10.0f) \
  F(fGripMinValSmorzer, 0.997f) \
  F(fStartBurnOut, 1.02f) \
  F(fBurnOut, 1.0f) \
  F(fLowSideThreshold, 100.0f) \
  F(fHelpLowSideThreshold, -1.0f) \
  F(fHiSideThreshold1, 0.7f) \
  F(fHiSideThreshold2, 1.0f) \
  F(fHelpHiSideThreshold1, -1.0f) \
  F(fHelpHiSideThreshold2, -1.0f) \
  F(fHiSideIntensity, 1.8f) \
  F(fHiSideFallIntensity, 0.5f) \
  F(fHiSideFallRotation, 1.5f) \
  F(fHiSideTransition, 2.5f) \
  F(fDriverSmorzer, 0.6f) \
  F(fSteerSmorzer, 0.9f) \
  F(fSuperSkidLowSideThreshold, 1.0f) \
  F(fSuperSkidHiSideThreshold1, 0.8f) \
  F(fSuperSkidHiSideThreshold2, 0.9f) \
  F(fSuperSkidSteerTime, 0.2f) \
  F(fSkidHiSideProbability, 0.0f) \
  F(fSkidHiSideLeanThreshold, 0.6f) \
  F(fSkidHiSideSlipThreshold, 0.2f) \
  F(fSkidHiSideFallSlipThreshold, 0.4f) \
  F(fSkidHiSideMoveThreshold, 0.5f) \
  F(fSteerPow, 2.0f) \
  F(fSteerFactor, 0.8f) \
  F(fLowSpeedSteerCoeff, 5.0f) \
  F(fSteerSpeedLinearity, 1.0f) \
  F(fSteerLowSpeedThreshold, 3.6f) \
  F(fSteerHighSpeedThreshold, 36.0f) \
  F(fSteerLinearity, 1.0f) \
  F(fAccelLeaveTrajectory, 0.0f) \
  F(fBrakeLeaveTrajectory, 0.0f) \
  F(fHelpBrakeLeaveTrajectory, 0.0f) \
  F(fRearBrakeCloseTrajectory, 0.15f) \
  F(fSteerLimiterSpeed1, 1000.0f) \
  F(fSteerLimiterSpeed2, 2000.0f) \
  F(fSteerLimiterCoeff, 1.0f) \
  F(fLowSideBrakeThreshold, 0.2f) \
  F(fLowSideBrakeLeanThreshold, 0.7f) \
  F(fLowSideBrakeTolerance, 0.2f) \
  F(fLowSideFallTime, 0.6f) \
  F(fLowSideFallLeanSpeed, -1.0f) \
  F(fHelpLowSideBrakeTolerance, 1.0f) \
  F(fBackFallTime, 1000000.0f) \
  F(fBackFallLeanSpeed, 0.0f) \
  F(fBackFallSmorzer, 0.92f) \
  F(fLowSideRearBrakeLeanThreshold, 0.4f) \
  F(fLowSideRearBrakeTolerance, 1.0f) \
  F(fHelpLowSideRearBrakeTolerance, 1.0f) \
  F(fFallLeanThreshold, 0.1f) \
  F(fFallTime, -1.0f) \
  F(fFallLeanSpeed, -1.0f) \
  F(fFallSpeedThreshold, 100.0f) \
  F(fFallLeanRecovery, 1.0f) \
  F(fFrontBrakeFallLeanSpeed, 0.3f) \
  F(fFrontBrakeLeanRecovery, 1.3f) \
  F(fFrontBrakeExtraSteer, 0.0f) \
  F(fFrontBrakeBackSmorzerMult, 1.0f) \
  F(fFrontUpDelay, 0.0f) \
  F(fFrontUpControl, 0.0f) \
  F(fFrontUpInertia, 1.0f) \
  F(fFrontDownInertia, -1.0f) \
  F(fRearUpControl, 0.0f) \
  F(fRearUpInertia, 1.0f) \
  F(fRearUpControlImpBrake1, 0.0f) \
  F(fRearUpControlImpBrake2, 0.0f) \
  F(fRearUpControlImpBrake3, 0.0f) \
  F(fRearUpInertiaImpBrake1, 1.0f) \
  F(fRearUpInertiaImpBrake2, 1.0f) \
  F(fRearUpInertiaImpBrake3, 1.0f) \
  F(fFrontUpReboundTime, 1.0f) \
  F(fRearUpReboundTime, 1.0f) \
  F(fDriverUp, 1.0f) \
  F(fDriverUpBrake, 0.5f) \
  F(fDriverNeutral, 0.7f) \
  F(fDriverNeutralBrake, 0.7f) \
  F(fDriverDown, 0.3f) \
  F(fDriverDownBrake, 1.0f) \
  F(fUpDownLowThreshold, 0.3f) \
  F(fUpDownThreshold, 0.7f) \
  F(fAirDragUp, 2.5f) \
  F(fAirDragNeutral, 1.0f) \
  F(fAirDragDown, 0.8f) \
  F(fAirDrag, 0.35f) \
  F(fFrontLift, 0.1f) \
  F(fRearLift, 0.1f) \
  F(fBrakeForce, 2100.0f) \
  F(fRearBrakeForce, -1.0f) \
  F(fBrakeBalance, 1.0f) \
  F(fRearBrakeBalance, 0.0f) \
  N(fAuxBrakeValue, 1.5f) \
  F(fHelpBrakeBalance, 0.6f) \
  F(fBrakeBlockFactor, 0.03f) \
  F(fSuperBrakeMultiplier, 1.0f) \
  F(fFrontBrakeSpeedThreshold, 0.0f) \
  F(fFrontBrakeLowSpeedMultiplier, 1.0f) \
  F(fCGHeight, 0.1f) \
  F(fCGPosition, 0.0f) \
  F(fWeightDPFront, -11.0f) \
  F(fWeaveFrontBrakeIntens, 0.3f) \
  F(fWeaveFrontBrakeSpeed, 2.0f) \
  F(fWeaveFrontBrakeFrequency, 0.8f) \
  F(fWeaveFrontBrakeThreshold, 0.3f) \
  F(fWeaveFrontBrakeProbability, 1.0f) \
  F(fWeaveFrontBrakeDisableTime, 1.0f) \
  F(fWeaveBrakeIntens, 0.9f) \
  F(fWeaveBrakeSpeed, 0.8f) \
  F(fWeaveBrakeFrequency, 0.8f) \
  F(fWeaveBrakeThreshold, 0.3f) \
  F(fWeaveRearBrakeTime, 1000000.0f) \
  F(fWeaveRearBrakeBlock, 0.2f) \
  F(fWeaveRearBrakeForceReduction, 1.0f) \
  F(fWeaveRearBrakeProbability, 1.0f) \
  F(fWeaveRearBrakeDisableTime, 1.0f) \
  F(fWeaveBrakeLowSideCoeff, 0.3f) \
  F(fWeaveAccelIntens, 1.0f) \
  F(fWeaveAccelDriverThreshold, 0.6f) \
  F(fWeaveAccelMinTorqueRatio, 0.85f) \
  F(fWeaveAccelMinTractionRatio, 0.55f) \
  F(fWeaveAccelMinSpeed, 60.0f) \
  F(fWeaveAccelMinAcceleration, 7.0f) \
  F(fWeaveAccelProbability, 0.2f) \
  F(fWeaveAccelDisableTime, 2.0f) \
  F(fWobbleSpeedCoeff, 100.0f) \
  F(fWobbleIntens, 0.3f) \
  F(fWobbleIncrement, 1.0f) \
  F(fWobbleAfterCollDec, 0.15f) \
  F(fWobbleFrequency, 5.2f) \
  F(fWobbleDriverThreshold, 0.6f) \
  F(fWobbleMinTractionRatio, 0.5f) \
  F(fWobbleMinAcceleration, 7.0f) \
  F(fWobbleLowSideCoeff, 0.1f) \
  F(fWobbleLeanCoeff, 0.5f) \
  F(fWobbleSteerTime, 0.5f) \
  F(fWobbleProbability, 1.0f) \
  F(fWobbleDisableTime, 1.0f) \
  N(fWobbleFrontStiffness, 16000.0f) \
  N(fWobbleTrailStiffness, 26000.0f) \
  F(fAfterWheelieFrequency, 5.0f) \
  F(fAfterWheelieIntensity, 1.0f) \
  F(fMinCunningSpeed, 30.0f) \
  F(fMinSlipStreamSpeed, 50.0f) \
  F(fMaxSlipStreamSpeed, 200.0f) \
  F(fMinSlipstreamDistance, 0.0f) \
  F(fSlowMaxSlipstreamDistance, 10.0f) \
  F(fMaxSlipstreamDistance, 100.0f) \
  F(fSlowMaxSlipstreamSideDistance, 1.0f) \
  F(fMaxSlipstreamSideDistance, 8.0f)

// One list serves both wheels: a Wheels section writes the front and rear blocks alike, a Front or
// Rear section only its own. Sections apply in document order, so a Wheels section placed after
// Front overwrites the front values for the keys it contains. An fTraction from a file does not
// survive in a bike's set, because GetParameterSet ends by forcing 0 on the front wheel and 1 on
// the rear. No value is derived from another while reading: a file that sets fGrip to 2.5 and
// omits fAIBaseGrip leaves the latter at 2.1, or at whatever the default file gave.
#define PHYSICS_WHEEL_FIELDS(F, I, A, N) \
  F(fSpringStiffness, 50000.0f) \
  F(fMaxTravel, 0.1f) \
  F(fMaxSpeed, 10.0f) \
  F(fCompressionMaxForce, 3000.0f) \
  F(fReboundMaxForce, 3000.0f) \
  F(fCompressionSlope, 1.0f) \
  F(fReboundSlope, 2.0f) \
  F(fWheelUpDamperCoeff, 0.5f) \
  F(fEnhanceCompression, 1.0f) \
  F(fLowSideDamperCoeff, 0.2f) \
  F(fAIBaseGrip, 2.1f) \
  F(fGrip, 2.1f) \
  F(fStartGrip, -1.0f) \
  F(fEndGrip, -1.0f) \
  F(fSideGripMultiplier, 1.0f) \
  F(fSuperGripMultiplier, 1.0f) \
  F(fDryMediumSkidDecayFraction, 0.0f) \
  F(fDryHardSkidDecayFraction, 0.0f) \
  F(fSoftSkidDecayFraction, 0.0f) \
  F(fIntermediateSkidDecayFraction, 0.0f) \
  F(fWetSkidDecayFraction, 0.0f) \
  F(fDryMediumSkidDecayFactor, 0.0f) \
  F(fDryHardSkidDecayFactor, 0.0f) \
  F(fSoftSkidDecayFactor, 0.0f) \
  F(fIntermediateSkidDecayFactor, 0.0f) \
  F(fWetSkidDecayFactor, 0.0f) \
  F(fDryMediumBurnOutDecayFactor, 0.0f) \
  F(fDryHardBurnOutDecayFactor, 0.0f) \
  F(fSoftBurnOutDecayFactor, 0.0f) \
  F(fIntermediateBurnOutDecayFactor, 0.0f) \
  F(fWetBurnOutDecayFactor, 0.0f) \
  F(fDryMediumMaxGripMultiplier, 1.0f) \
  F(fDryMediumStartGripMultiplier, 1.0f) \
  F(fDryMediumEndGripMultiplier, 1.0f) \
  F(fDryHardMaxGripMultiplier, 1.0f) \
  F(fDryHardStartGripMultiplier, 1.0f) \
  F(fDryHardEndGripMultiplier, 1.0f) \
  F(fIntermediateMaxGripMultiplier, 1.0f) \
  F(fIntermediateStartGripMultiplier, 1.0f) \
  F(fIntermediateEndGripMultiplier, 1.0f) \
  F(fWetMaxGripMultiplier, 1.0f) \
  F(fWetStartGripMultiplier, 1.0f) \
  F(fWetEndGripMultiplier, 1.0f) \
  F(fTraction, 1.0f) \
  F(fTractiveSlipThreshold, 0.2f) \
  F(fTractivePeakValue, 1.5f) \
  F(fTractivePeakReduction, 0.5f) \
  F(fCorneringSlipThreshold, 0.2f) \
  F(fCorneringPeakValue, 1.25f) \
  F(fInertia, 3.0f) \
  F(fMass, 25.0f) \
  F(fRadius, 0.25f) \
  F(fHeatingIncrease, 0.0f) \
  F(fHeatingDecrease, 0.0f) \
  F(fHeatingSkidIncrease, 0.0f) \
  F(fHeatingSkidDecrease, 0.0f) \
  F(fMaxHeating, 1.0f) \
  F(fDecayLinearity, 1.0f) \
  F(fDecayStartDistance, 1000000000.0f) \
  F(fBackInTrackGripCoeff, 1.0f) \
  F(fBackInTrackTimer, 0.001f) \
  F(fAcquaPlaningSpeed, 30.0f) \
  F(fAcquaPlaningDragSpeedMult, 0.7f) \
  F(fAcquaPlaningStartDelay, 0.2f)

// Index 0 of afGearRatios is reverse, 1 neutral and 2 first gear, so six gears fill all 8 entries
// and TopGear() returns 6 + 1 = 7. GearRatio(2) is then 4.2 * 2.1 = 8.82, and neutral gives 0.
// EngineParams::Read holds iNumGears within 1 to kMaxGears, which keeps that index inside the
// array. The parentheses around an array's values make them one macro argument; without them each
// comma would split the list. An array's count is also the most entries a file can fill, and must
// not exceed 64, the size of the buffer in StoreKey.
#define PHYSICS_ENGINE_FIELDS(F, I, A, N) \
  I(iNumGears, 6) \
  F(fRpmIdle, 1500.0f) \
  F(fRpmLimiter, 8500.0f) \
  F(fRpmAutoLimiter, -1.0f) \
  F(fRpmOverRev, -1.0f) \
  F(fMaxTorque, 500.0f) \
  F(fFinalRatio, 2.1f) \
  F(fSuperSpeedTorqueMuliplier, 1.0f) \
  F(fSuperSpeedRatioMultiplier, 1.0f) \
  A(afGearRatios, 8, (-2.9f, 0.0f, 4.2f, 3.0f, 2.0f, 1.52f, 1.33f, 1.18f)) \
  A(afGearUpFactor, 6, (-1.0f, -1.0f, -1.0f, -1.0f, -1.0f, -1.0f)) \
  A(afGearDownFactor, 5, (-1.0f, -1.0f, -1.0f, -1.0f, -1.0f)) \
  A(afTorqueCoeff, 40, (0.66f, 0.66f, 0.77f, 0.83f, 0.86f, 0.88f, 0.9f, 0.9f, 0.9f, 0.91f, 0.93f, 0.95f, 0.98f, 0.99f, 1.0f, 0.98f, 0.94f, 0.84f, 0.72f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f, 0.6f)) \
  F(fShiftTime, 0.2f) \
  F(fShiftClutch, 0.9f) \
  F(fInertia, 0.02f) \
  F(fInertiaDown, -1.0f) \
  F(fNeutralInertiaMultiplier, 0.5f) \
  F(fReleaseThrottle, 0.4f) \
  F(fEngineBrake, 0.0f) \
  F(fNeutralEngineBrake, -1.0f) \
  F(fBackfireTorqueThreshold, 200.0f) \
  F(fBackfireTorqueDeltaDown, 70.0f) \
  F(fBackfireTimeThreshold, 2.5f)

// Each surface value has a separate Wet entry, and the defaults give both the same number, for
// example 0.7 for fDynamicFrictionCoeffTrack and fDynamicFrictionCoeffTrackWet. The reader has no
// fallback from one to the other: a file that sets only the dry key to 0.5 leaves the wet one at
// 0.7. Keys are compared letter by letter, case included, so renaming a field here also renames
// the element a file must use. Elements with the old name are then skipped without a report, and
// the field keeps the value it had before.
#define PHYSICS_FALL_FIELDS(F, I, A, N) \
  F(fLowSideIBodyInvX, 8.07f) \
  F(fLowSideIBodyInvY, 8.97f) \
  F(fLowSideIBodyInvZ, 9.17f) \
  F(fDynamicFrictionCoeffTrack, 0.7f) \
  F(fDynamicFrictionCoeffGrass, 0.8f) \
  F(fDynamicFrictionCoeffDefault, 0.8f) \
  F(fDynamicFrictionCoeffTrackWet, 0.7f) \
  F(fDynamicFrictionCoeffGrassWet, 0.8f) \
  F(fDynamicFrictionCoeffDefaultWet, 0.8f) \
  F(fMaxFrictionLenDivMass, 1.47f) \
  F(fWheelImpulseMult, 0.17f) \
  F(fWheelDynamicFrictionCoeffTrack, 0.6f) \
  F(fWheelDynamicFrictionCoeffGrass, 0.25f) \
  F(fWheelDynamicFrictionCoeffDefault, 0.25f) \
  F(fWheelDynamicFrictionCoeffTrackWet, 0.6f) \
  F(fWheelDynamicFrictionCoeffGrassWet, 0.25f) \
  F(fWheelDynamicFrictionCoeffDefaultWet, 0.25f)

// Every entry is an F, so each gets one float, one key row and one assignment in
// RiderParams::SetDefaults, and a line added here is enough to make a new value readable from the
// Rider section. A backslash must end every line but the last, since a line without it ends the
// macro and leaves the entries below outside the list. An entry inserted in the middle shifts the
// fields after it. The key offsets follow, because they are computed with offsetof, but a fixed
// word index into the record would not.
#define PHYSICS_RIDER_FIELDS(F, I, A, N) \
  F(fLowIncrement, 0.25f) \
  F(fKneeStartIncUp, 0.4f) \
  F(fKneeStartIncSide, 0.15f) \
  F(fKneeDeltaIncSide, 0.2f) \
  F(fHelmetIncUp, 0.35f) \
  F(fHelmetStartIncSide, 0.15f) \
  F(fHelmetDeltaIncSide, 0.2f)

// A ParameterSet holds two blocks of this kind, m_MinModifiers and m_MaxModifiers, filled from the
// sections MinModifiers and MaxModifiers. Since every default is 1.0, a set whose files give
// neither section has equal minimum and maximum for each value; a file that gives only an
// fBrakeForce of 1.2 under MaxModifiers yields 1.0 and 1.2. Some names, such as fLeanLimit and
// fBrakeForce, also occur in the vehicle list. They do not clash, because a key is looked up only
// in the table of its own section. Spelling matters: Gear1 to Gear6 carry no f prefix, and
// fWeightDPfront has a lower-case "front".
#define PHYSICS_MODIFIER_FIELDS(F, I, A, N) \
  F(fFrontGrip, 1.0f) \
  F(fFrontStartGrip, 1.0f) \
  F(fFrontEndGrip, 1.0f) \
  F(fRearGrip, 1.0f) \
  F(fRearStartGrip, 1.0f) \
  F(fRearEndGrip, 1.0f) \
  F(fLeanLimit, 1.0f) \
  F(fFrontSpringStiffness, 1.0f) \
  F(fRearSpringStiffness, 1.0f) \
  F(fSkidSmorzer, 1.0f) \
  F(fSkidBackSmorzer, 1.0f) \
  F(fSkidLeaveTrajectory, 1.0f) \
  F(fFrontCompressionMaxForce, 1.0f) \
  F(fRearCompressionMaxForce, 1.0f) \
  F(fFrontCompressionSlope, 1.0f) \
  F(fRearCompressionSlope, 1.0f) \
  F(fFrontReboundMaxForce, 1.0f) \
  F(fRearReboundMaxForce, 1.0f) \
  F(fFrontReboundSlope, 1.0f) \
  F(fRearReboundSlope, 1.0f) \
  F(fLeanSmorzOut, 1.0f) \
  F(fLeanSmorzBack, 1.0f) \
  F(fLeanSmorzInvert, 1.0f) \
  F(fWobbleIntens, 1.0f) \
  F(fWobbleMinAcceleration, 1.0f) \
  F(fWobbleMinTractionRatio, 1.0f) \
  F(fBrakeForce, 1.0f) \
  F(fBrakeLeaveTrajectory, 1.0f) \
  F(fRearBrakeForce, 1.0f) \
  F(fWeaveRearBrakeTime, 1.0f) \
  F(Gear1, 1.0f) \
  F(Gear2, 1.0f) \
  F(Gear3, 1.0f) \
  F(Gear4, 1.0f) \
  F(Gear5, 1.0f) \
  F(Gear6, 1.0f) \
  F(fFinalRatio, 1.0f) \
  F(fTractivePeakValue, 1.0f) \
  F(fTractivePeakReduction, 1.0f) \
  F(fCorneringPeakValue, 1.0f) \
  F(fWeightDPfront, 1.0f) \
  F(fPowerSkid, 1.0f)

