// The simulation of one bike with its rider: a rigid body on two wheels, an
// engine with gearbox, five control bytes, the vehicle parameters, the
// dynamic riding state and the riding-aid block. It knows nothing of races,
// graphics or input devices: the game's physics component writes its control
// bytes, applies parameter sets and calls its step operations in a fixed
// order with time steps in seconds.
//
// It is an IObject so that the race and the HUD can listen to a bike: its
// events (laps, crashes, falls) go out through the listener list.
#pragma once

#include <cstddef>
#include <cstdint>

#include "libs/genericlib/IObject.h"
#include "libs/physics/BikeEngine.h"
#include "libs/physics/ParameterSet.h"
#include "libs/physics/PowerCurve.h"
#include "libs/physics/RigidBody.h"
#include "libs/physics/Wheel.h"

namespace Physics {

// The dynamic riding state: 41 words, saved and restored as one block and
// cleared by a reset.
struct VehicleState {
  float m_fRearUpHeading;
  float m_fSteerAngle;
  float m_fLeanAngle;
  float m_fFallLean;
  float m_fSpeed;  // m/s, the length of the body velocity
  float m_fBrakeCondition;
  float m_fPosture;  // smoothed rider posture -1..1
  float m_fFrontLiftTime;
  float m_fSteerInput;
  float m_fInvertTarget;
  float m_fHandlingCondition;
  float m_fDistance;
  float m_fDisturbIntensity;
  float m_fDisturbTime;
  float m_fDisturbDuration;
  float m_fDisturbFrequency;
  float m_fFrontSteerGrip;
  float m_fTractionFront;
  float m_fTractionRear;
  float m_fTractionRatio;
  float m_fRearSideSpeed;
  float m_fRearSlideSpeed;
  float m_fHighSideTimer;
  float m_fFallGuardTimer;
  float m_fWheelUpTimer;
  float m_fFallTimer;
  float m_fSkidTimer;
  float m_fBurnOutTimer;
  float m_fSkidGuardTimer;
  float m_fMinDriveFactor;
  float m_fSlideSeverity;
  float m_fRecoveryTime;
  float m_fContactTime;
  float m_fContactGap;
  int32_t m_iGhostSteps;
  int32_t m_nLiftHold;
  int32_t m_nRearLiftSteps;
  int32_t m_nFrontLiftSteps;
  int32_t m_iRandomSeed;
  int16_t m_nSkidSteps;
  int16_t m_nCrashSteps;
  uint32_t m_uState;
};
static_assert(sizeof(VehicleState) == 41 * 4);

// Riding-aid and realism settings, copied whole from the race's vehicle
// entry (40 bytes).
struct SKD_VehicleRealism {
  uint8_t m_bAutomatic;        // 0
  uint8_t m_bHelp;             // 1
  uint8_t m_bBrakeJoin;        // 2: rear brake follows a stronger front brake
  uint8_t m_bNoWobble;         // 3
  uint8_t m_bSteeringAssist;   // 4: read by the rider's pilot, which rides the line for him
  uint8_t m_bTyreModel;        // 5: heat and wear simulated
  uint8_t m_uByte6;            // 6
  uint8_t m_bTractionControl;  // 7
  uint8_t m_uByte8;            // 8
  uint8_t m_bAutoBrakingPower;  // 9: BrakingPower forced to 1
  uint8_t m_auPad10[2];
  float m_fBrakingPower;       // 12
  uint8_t m_bTerrainVariant;   // 16
  uint8_t m_auPad17[3];
  float m_fAIGrip;             // 20
  int32_t m_iWord24;           // 24
  int32_t m_iFrontCompound;    // 28: AI bikes
  int32_t m_iRearCompound;     // 32: AI bikes
  uint32_t m_uDamageFlags;     // 36: bit 0 rider injuries, bit 1 bike damage
};
static_assert(sizeof(SKD_VehicleRealism) == 40);
static_assert(offsetof(SKD_VehicleRealism, m_fBrakingPower) == 12);
static_assert(offsetof(SKD_VehicleRealism, m_bTerrainVariant) == 16);
static_assert(offsetof(SKD_VehicleRealism, m_iFrontCompound) == 28);
static_assert(offsetof(SKD_VehicleRealism, m_uDamageFlags) == 36);

// The vehicle part of a race snapshot (408 bytes, little-endian): rigid body
// at 0 (96-byte slot), dynamic block at 96, engine at 260 (speed, shift
// timer, torque, power multiplier, then gear and flags bytes in a word),
// front wheel state at 280, rear wheel state at 344.
struct VehicleSnapshot {
  enum { kSize = 408, kBody = 0, kState = 96, kEngine = 260, kFrontWheel = 280, kRearWheel = 344 };
  uint8_t m_aBytes[kSize];
};

class Vehicle : public IObject {
 public:
  // m_wFlags bits.
  enum : uint16_t {
    kHuman = 0x0001,
    kAI = 0x0002,
    kNotRacing3 = 0x0008,
    kNotRacing6 = 0x0040,
    kFinished = 0x0100,
    kOutOfRace = 0x0200,
    kNoSlipstream = 0x0400,
    kSettling = 0x0800,
    kNoCrash = 0x2000,
  };
  // m_uState fields.
  static constexpr uint32_t kStateRearSliding = 1u << 14;
  static constexpr uint32_t kStateInverting = 1u << 15;
  static constexpr uint32_t kStateFallRequest = 1u << 16;
  static constexpr uint32_t kStateRollingBack = 1u << 17;
  static constexpr uint32_t kStateRearBrake = 1u << 18;
  static constexpr uint32_t kStateNoDigital = 1u << 19;
  enum { kSkidNone = 0, kSkidPower = 1, kSkidBrake = 2, kSkidBurnOut = 3, kSkidHighSide = 4, kSkidCrashed = 5 };
  // Disturbance kinds (state bits 0-2), read by the tyre forces, the applied
  // wheel forces and the rider aids alike. Kind 5 shares the burn-out
  // shake's side force but nothing starts it.
  enum DisturbKind {
    kDisturbNone = 0,
    kFrontBrakeWeave = 1,
    kRearBrakeWeave = 2,
    kAccelWeave = 3,
    kBurnOutShake = 4,
    kDisturbUnused5 = 5,
    kWobble = 6,
    kAfterWheelieWeave = 7,
  };
  // Disturbance phases (state bits 3-4).
  enum { kPhaseStarting = 0, kPhaseRunning = 1, kPhaseFading = 2 };
  // UpdateMotion answers.
  enum { kMotionNone = 0, kMotionFall = 1, kMotionCrashOver = 2 };

  Vehicle();
  ~Vehicle() override;
  Vehicle(const Vehicle&) = delete;
  Vehicle& operator=(const Vehicle&) = delete;

  void Reset(bool full);
  // Puts everything a run changes back to its starting value (the state,
  // the filtered controls, the wheels' motion); parameters stay.
  void ClearMotion();
  void SetPosition(const GVector3& position);
  void SetRealismOptions(const SKD_VehicleRealism& realism);
  void SaveState(VehicleSnapshot& out) const;
  void LoadState(const VehicleSnapshot& in);
  void UpdateWheelFrames();
  void BeginStep(float dt, bool first);
  void ApplyControls(float dt, bool throttleBlocked);
  // Lifts wheels pushed into the ground back out of it (run by BeginStep).
  void UpdateGroundContact(float dt);
  void ApplyImpulse(const GVector3& impulse, const GVector3& lever);

  // One iteration: forces of the weight, the air, the brakes, the wheels and
  // the pitch control; first is true on the first iteration of a sub-step.
  void UpdateForces(float dt, bool first);
  // Spin limiter, falls, lean and integration of one iteration; answers
  // kMotionNone, kMotionFall (a fall was requested) or kMotionCrashOver.
  int UpdateMotion(float dt);
  // Weaves and wobbles of a human bike (one iteration).
  void UpdateRiderAids(float dt);
  // The speed above which a wobble may start.
  float ComputeWobbleSpeed() const;
  // This bike follows the other: lowers m_fAirDragFactor in its wake.
  void ApplySlipstream(const GVector3& otherReference, const GVector3& otherVelocity, float otherSpeed,
                       float radiusSum);
  // Steering angle the bike takes for its lean and speed (radians).
  float ComputeSteerAngle() const;
  // Throws the bike into a high side; side true leans it to the negative side.
  void StartHighSide(bool side);
  // Pitch inertia and control of a lifted rear wheel, banded by BrakingPower.
  float GetRearUpInertia() const;
  float GetRearUpControl() const;
  // Heights above the anchors at which the wheels' ground forces act, for
  // the lean ratio lambda; advances the lift counters (one iteration).
  void ComputeLiftLevers(float lambda, float& frontLever, float& rearLever);

  int SkidState() const { return static_cast<int>((m_State.m_uState >> 9) & 7u); }
  int BurnOutPhase() const { return static_cast<int>((m_State.m_uState >> 5) & 3u); }
  int DisturbKind() const { return static_cast<int>(m_State.m_uState & 7u); }
  int DisturbPhase() const { return static_cast<int>((m_State.m_uState >> 3) & 3u); }
  // High-side side of bits 12-13: +1, -1 or 0.
  int HighSideSide() const;
  void SetSkidState(int state) { SetBits(9, 7u, static_cast<uint32_t>(state)); }
  void SetBurnOutPhase(int phase) { SetBits(5, 3u, static_cast<uint32_t>(phase)); }
  void SetDisturbance(int kind, int phase) {
    SetBits(0, 7u, static_cast<uint32_t>(kind));
    SetBits(3, 3u, static_cast<uint32_t>(phase));
  }
  void SetDisturbPhase(int phase) { SetBits(3, 3u, static_cast<uint32_t>(phase)); }
  void SetHighSideSide(int side) { SetBits(12, 3u, side > 0 ? 1u : (side < 0 ? 3u : 0u)); }
  bool FallRequested() const { return (m_State.m_uState & kStateFallRequest) != 0; }
  void RequestFall() { m_State.m_uState |= kStateFallRequest; }
  // The rear brake as the low-side and lift logic see it: the command while
  // the pedal is past its dead band (state bit 18), else 0.
  float RearBrakeHeld() const { return (m_State.m_uState & kStateRearBrake) ? m_fRearBrake : 0.0f; }
  bool IsHuman() const { return (m_wFlags & kHuman) != 0; }
  bool IsAI() const { return (m_wFlags & kAI) != 0; }
  Wheel& Front() { return m_aWheels[Wheel::kFront]; }
  Wheel& Rear() { return m_aWheels[Wheel::kRear]; }
  // Whether a terrain identifier is one of the track's road terrains.
  bool IsSpecialTerrain(int32_t terrain) const;

  uint8_t m_bHullValid;
  uint8_t m_bSkidsEnabled;
  float m_fBrakeLeaveTrajectory;
  RigidBody m_Body;
  GVector3 m_vReferencePoint;
  const PowerCurve* m_pSteerCurve;
  const PowerCurve* m_pSteerSpeedCurve;
  uint16_t m_wFlags;
  float m_fGripLeanThreshold;
  float m_fAirDragFactor;
  float m_fMaxSteer;
  float m_fMaxBackSteer;
  GVector3 m_vSteerGeometry;
  Wheel m_aWheels[2];
  Engine m_Engine;
  uint8_t m_cThrottle;
  uint8_t m_cFrontBrake;
  uint8_t m_cRearBrake;
  int8_t m_cSteer;
  int8_t m_cRiderPosture;
  VehicleParams m_Params;
  VehicleState m_State;
  GVector3 m_vCentreOfGravity;
  GVector3 m_vGravity;
  float m_fGravity2;
  uint8_t m_bWet;
  SKD_VehicleRealism m_Realism;
  uint8_t m_bLowSideBrakeWarning;
  uint8_t m_bRealismApplied;
  float m_fDamageAccum;
  float m_fDamageBase;
  float m_fSlipstreamSpeedScale;
  float m_fPostureScale;
  int32_t m_iSubsteps;
  int32_t m_iTerrainVariant;
  int32_t m_nSpecialTerrains;
  const int32_t* m_pSpecialTerrains;
  ParameterSet* m_pParameterSet;
  ParameterSet* m_pHumanParameterSet;
  ParameterSet* m_pAIParameterSet;
  ParameterLibrary* m_pParameterLibrary;
  const PowerCurve* m_pSteerLinearityCurve;
  float m_fLowSideTolerance;
  float m_fLowSideRearTolerance;
  float m_fSpinLimit;
  float m_fSpinLimitScale;
  float m_fThrottle;
  float m_fFrontBrake;
  float m_fRearBrake;
  float m_fPitch;
  float m_fFlatFactor;
  float m_fAbsLean;
  float m_fBrakeScale;
  uint8_t m_bBothOffTrack;
  float m_fHullFront;
  float m_fHullRear;
  float m_fHullHalfWidth;
  // The running low side began under the front brake with the riding aid
  // off (its lean then falls towards the ground).
  uint8_t m_bFrontBrakeLowSide;
  // Steering demand of the last target lean (m_fMaxSteer x steering).
  float m_fSteerDemand;

 private:
  void SetBits(int shift, uint32_t mask, uint32_t value) {
    m_State.m_uState = (m_State.m_uState & ~(mask << shift)) | ((value & mask) << shift);
  }
  // Pieces of UpdateForces and UpdateMotion.
  void UpdateSkidSteerCounter(float tau);
  void ApplyBrakeDragAndLift();
  void UpdatePitchControl(float dt, bool& liftTimeAdvanced);
  void DampYawUnderBraking(float q);
  void UpdateLowSide(float dt, bool rolling);
  float ComputeTargetLean(float& limit, float& rearHigh, float& leanGain);
  float ApplyFallLean(float dt, float target, bool rolling);
  float SmoothLean(float target, float limit, float rearHigh, bool rolling);
  void ImposeLean(float rearHigh, float leanGain);
  void UpdateSteeringOutputs();
  void HoldAtStandstill();
  void IntegrateMotion(float dt);
  void ShiftToNeutral();
  void EngageReverse();
  // Direction marks of a shift into neutral or reverse.
  void MarkShiftDirection(int fromGear);
  void ApplyGearChanges(bool reverseRequest, bool allowChange, bool holdGear, int frontAmount, float direction,
                        bool throttleBlocked);
};

}  // namespace Physics
