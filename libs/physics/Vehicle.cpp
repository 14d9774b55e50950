/*
 * Carries one bike's riding state from step to step, turns its control bytes into throttle, brake
 * and gear commands, and packs the state into a fixed byte layout and back. BeginStep has to run
 * before ApplyControls: it refreshes the off-track flags that ApplyControls reads and zeroes the
 * engine throttle and clutch that ApplyControls sets. ApplyControls stores the filtered commands,
 * updates the clutch and then calls ApplyGearChanges, which reads those results. They share
 * m_State, whose packed m_uState word keeps skid, disturbance and lever bits between calls.
 */
#include "libs/physics/Vehicle.h"

#include <cmath>
#include <cstring>

#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PhysicsReport.h"

namespace Physics {

namespace {

// Little-endian field writers of the snapshot.
void PutU32(uint8_t* p, uint32_t v) {
  // Shifting fixes the byte order on any machine: 0x11223344 is stored as 44 33 22 11.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t GetU32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
// Copies the bit pattern rather than converting the value, so GetF returns the identical float.
// The cursor is a reference and moves on 4 bytes, so successive calls follow the layout.
void PutF(uint8_t*& p, float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  PutU32(p, u);
  p += 4;
}
float GetF(const uint8_t*& p) {
  const uint32_t u = GetU32(p);
  p += 4;
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}
void PutV(uint8_t*& p, const GVector3& v) {
  PutF(p, v.x);
  PutF(p, v.y);
  PutF(p, v.z);
}
GVector3 GetV(const uint8_t*& p) {
  // x and y are read in their own declarations because the order in which constructor arguments
  // are evaluated is unspecified; three GetF calls as arguments could swap the components.
  const float x = GetF(p), y = GetF(p);
  return GVector3(x, y, GetF(p));
}

// The dynamic block as 41 little-endian words; the two 16-bit counters
// share word 40.
void PutState(uint8_t* p, const VehicleState& s) {
  uint32_t words[41];
  std::memcpy(words, &s, sizeof words);
  // Words 0 to 38 go out whole. The counters are written byte by byte instead, since copying their
  // shared word whole would swap them on a big-endian machine.
  for (int i = 0; i < 39; ++i) PutU32(p + 4 * i, words[i]);
  p[156] = static_cast<uint8_t>(s.m_nSkidSteps);
  p[157] = static_cast<uint8_t>(static_cast<uint16_t>(s.m_nSkidSteps) >> 8);
  p[158] = static_cast<uint8_t>(s.m_nCrashSteps);
  p[159] = static_cast<uint8_t>(static_cast<uint16_t>(s.m_nCrashSteps) >> 8);
  PutU32(p + 160, s.m_uState);
}
void GetState(const uint8_t* p, VehicleState& s) {
  uint32_t words[41];
  // Loads the present contents first, so that words 39 and 40, which the loop skips, hold defined
  // values when the array is copied back; the lines after that copy then set them.
  std::memcpy(words, &s, sizeof words);
  for (int i = 0; i < 39; ++i) words[i] = GetU32(p + 4 * i);
  std::memcpy(&s, words, sizeof words);
  // The cast restores the sign: bytes FF FF combine to 65535 and become -1.
  s.m_nSkidSteps = static_cast<int16_t>(p[156] | (p[157] << 8));
  s.m_nCrashSteps = static_cast<int16_t>(p[158] | (p[159] << 8));
  s.m_uState = GetU32(p + 160);
}

// PutState and GetState use these byte offsets as plain numbers, so a field moved in VehicleState
// must stop the build here.
static_assert(offsetof(VehicleState, m_nSkidSteps) == 156 && offsetof(VehicleState, m_uState) == 160);

// Treats the first 64 bytes of WheelState as 16 floats, which fills the gap between the wheel
// slots at 280 and 344 exactly. Changing those fields changes the snapshot layout.
void PutWheel(uint8_t* p, const WheelState& w) {
  float f[16];
  std::memcpy(f, &w, sizeof f);
  for (float v : f) PutF(p, v);
}
void GetWheel(const uint8_t* p, WheelState& w) {
  float f[16];
  for (float& v : f) v = GetF(p);
  std::memcpy(&w, f, sizeof f);
}

// Down-shift scale of the automatic box during rear-brake and acceleration
// weaves, by gear byte.
constexpr float kWeaveDownShift[8] = {1.0f, 1.0f, 1.0f, 0.42f, 0.6f, 0.67f, 0.8f, 1.0f};

}  // namespace

Vehicle::Vehicle() {
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  m_bHullValid = 0;
  m_bSkidsEnabled = 0;
  m_fBrakeLeaveTrajectory = 0.0f;
  m_vReferencePoint = zero;
  m_pSteerCurve = m_pSteerSpeedCurve = m_pSteerLinearityCurve = nullptr;
  m_wFlags = 0;
  m_fGripLeanThreshold = -1.0f;
  m_fAirDragFactor = 1.0f;
  m_fMaxSteer = m_fMaxBackSteer = 0.0f;
  m_vSteerGeometry = zero;
  m_cThrottle = m_cFrontBrake = m_cRearBrake = 0;
  m_cSteer = m_cRiderPosture = 0;
  m_Params.SetDefaults();
  std::memset(&m_State, 0, sizeof m_State);
  m_vCentreOfGravity = m_vGravity = zero;
  m_fGravity2 = 0.0f;
  m_bWet = 0;
  std::memset(&m_Realism, 0, sizeof m_Realism);
  m_bLowSideBrakeWarning = m_bRealismApplied = 0;
  m_fDamageAccum = m_fDamageBase = 0.0f;
  m_fSlipstreamSpeedScale = 0.0f;
  m_fPostureScale = 1.0f;
  m_iSubsteps = 2;
  m_iTerrainVariant = 0;
  m_nSpecialTerrains = 0;
  m_pSpecialTerrains = nullptr;
  m_pParameterSet = m_pHumanParameterSet = m_pAIParameterSet = nullptr;
  m_pParameterLibrary = nullptr;
  m_fLowSideTolerance = m_fLowSideRearTolerance = 0.0f;
  m_fSpinLimit = m_fSpinLimitScale = 0.0f;
  m_fThrottle = m_fFrontBrake = m_fRearBrake = 0.0f;
  m_fPitch = 0.0f;
  m_fFlatFactor = 1.0f;
  m_fAbsLean = 0.0f;
  m_fBrakeScale = 1.0f;
  m_bBothOffTrack = 0;
  m_fHullFront = m_fHullRear = m_fHullHalfWidth = 0.0f;
  m_bFrontBrakeLowSide = 0;
  m_fSteerDemand = 0.0f;

  // These state fields do not rest at zero, so they are set after the memset that cleared the
  // block.
  m_State.m_fBrakeCondition = 1.0f;
  m_State.m_fHandlingCondition = 1.0f;
  m_State.m_fRecoveryTime = -1.0f;
  m_State.m_fFrontSteerGrip = 1.0f;
  m_State.m_fContactGap = 0.2f;

  for (int i = 0; i < 2; ++i) {
    // Each wheel keeps a pointer back to this object, so a bike must stay at its address; the
    // deleted copy operations in the class guard that.
    m_aWheels[i].m_poVehicle = this;
    m_aWheels[i].m_iPosition = i;
  }
  m_Body.Reset();
  m_Body.m_vForce = m_Body.m_vTorque = zero;
  m_Body.m_fMass = 10.0f;
  // Mass and inverse mass are stored separately and must agree: 1 / 10 = 0.1.
  m_Body.m_fInvMass = 0.1f;
  m_Body.m_vInvInertia = GVector3(1.0f, 1.0f, 1.0f);
  m_Body.m_mInvInertiaWorld.SetIdentity();
}

Vehicle::~Vehicle() = default;

// Without a list no terrain counts as road, so BeginStep then marks both wheels off track.
bool Vehicle::IsSpecialTerrain(int32_t terrain) const {
  if (!m_pSpecialTerrains) return false;
  for (int i = m_nSpecialTerrains - 1; i >= 0; --i)
    if (m_pSpecialTerrains[i] == terrain) return true;
  return false;
}

// A full reset restores the condition values, distance and engine power multiplier to their
// starting values. A partial one carries them over the memset in locals, so wear and distance
// covered survive.
void Vehicle::Reset(bool full) {
  const float brake = m_State.m_fBrakeCondition, handling = m_State.m_fHandlingCondition,
              distance = m_State.m_fDistance;
  m_cThrottle = m_cFrontBrake = m_cRearBrake = 0;
  m_cSteer = m_cRiderPosture = 0;
  std::memset(&m_State, 0, sizeof m_State);
  m_State.m_fBrakeCondition = full ? 1.0f : brake;
  m_State.m_fHandlingCondition = full ? 1.0f : handling;
  m_State.m_fDistance = full ? 0.0f : distance;
  if (full) m_Engine.m_fPowerMultiplier = 1.0f;
  m_State.m_fRecoveryTime = -1.0f;
  m_State.m_fFrontSteerGrip = 1.0f;
  m_fBrakeScale = 1.0f;
  m_fAirDragFactor = 1.0f;
  m_bLowSideBrakeWarning = 0;
  m_bFrontBrakeLowSide = 0;
  m_bBothOffTrack = 0;
  Engine& e = m_Engine;
  e.m_fSpeed = e.m_fShiftTimer = e.m_fTorque = e.m_fPrevTorque = e.m_fBackfireTimer = 0.0f;
  e.m_cGear = Engine::kNeutral;
  // Keeps bits 1 to 5 of the engine flags, clears bits 6 and 7 and sets bit 0: 0xC4 becomes 0x05.
  e.m_uEngineFlags = static_cast<uint8_t>((e.m_uEngineFlags & 0x3Eu) | 0x01u);
  for (Wheel& w : m_aWheels) w.Reset(m_Body, m_Realism.m_bTyreModel != 0, !full);
}

// Unlike Reset, this leaves the control bytes, gear and engine speed alone, and it always drops
// the condition values and distance.
void Vehicle::ClearMotion() {
  std::memset(&m_State, 0, sizeof m_State);
  m_State.m_fBrakeCondition = 1.0f;
  m_State.m_fHandlingCondition = 1.0f;
  m_State.m_fRecoveryTime = -1.0f;
  m_State.m_fFrontSteerGrip = 1.0f;
  m_State.m_fContactGap = 0.2f;
  m_fThrottle = m_fFrontBrake = m_fRearBrake = 0.0f;
  m_fPitch = 0.0f;
  m_fFlatFactor = 1.0f;
  m_fAbsLean = 0.0f;
  m_fBrakeScale = 1.0f;
  m_bBothOffTrack = 0;
  m_bFrontBrakeLowSide = 0;
  m_bLowSideBrakeWarning = 0;
  m_fSteerDemand = 0.0f;
  m_Body.m_vForce = m_Body.m_vTorque = GVector3(0.0f, 0.0f, 0.0f);
  m_Engine.m_fPowerMultiplier = 1.0f;
  for (Wheel& w : m_aWheels) w.ClearMotion();
}

void Vehicle::SetPosition(const GVector3& position) {
  m_Body.m_vPosition = position;
  m_vReferencePoint = position;
}

void Vehicle::SetRealismOptions(const SKD_VehicleRealism& realism) {
  m_bRealismApplied = 1;
  m_Realism = realism;
  // Changes only the bike's own copy; the caller's settings keep their braking power.
  if (m_Realism.m_bAutoBrakingPower) m_Realism.m_fBrakingPower = 1.0f;
  m_Engine.m_bAutomatic = m_Realism.m_bAutomatic != 0;
  Front().m_bBrakeModulation = 1;
  Rear().m_bBrakeModulation = 0;
  const int variant = m_Realism.m_bTerrainVariant ? 1 : 0;
  m_iTerrainVariant = variant;
  for (Wheel& w : m_aWheels) w.m_iTerrainVariant = variant;
  // Compounds come from the settings for AI bikes only, so m_wFlags must already hold kAI when
  // this is called. Other bikes keep the compounds their wheels have.
  if (IsAI()) {
    Front().m_iCompound = m_Realism.m_iFrontCompound;
    Rear().m_iCompound = m_Realism.m_iRearCompound;
  }
}

void Vehicle::SaveState(VehicleSnapshot& out) const {
  // The body fills 88 bytes of its 96-byte slot and the engine 18 of its 20. Zeroing first gives
  // the unused bytes a fixed value, so equal states give equal snapshots.
  std::memset(out.m_aBytes, 0, sizeof out.m_aBytes);
  RigidBodyState body;
  m_Body.SaveState(body);
  uint8_t* p = out.m_aBytes + VehicleSnapshot::kBody;
  PutF(p, body.m_qOrientation.x);
  PutF(p, body.m_qOrientation.y);
  PutF(p, body.m_qOrientation.z);
  PutF(p, body.m_qOrientation.w);
  PutV(p, body.m_vPosition);
  PutV(p, body.m_vAngularMomentum);
  PutV(p, body.m_vMomentum);
  PutV(p, body.m_vForce);
  PutV(p, body.m_vTorque);
  PutV(p, body.m_vInvInertia);
  PutState(out.m_aBytes + VehicleSnapshot::kState, m_State);
  p = out.m_aBytes + VehicleSnapshot::kEngine;
  PutF(p, m_Engine.m_fSpeed);
  PutF(p, m_Engine.m_fShiftTimer);
  PutF(p, m_Engine.m_fTorque);
  PutF(p, m_Engine.m_fPowerMultiplier);
  p[0] = static_cast<uint8_t>(m_Engine.m_cGear);
  p[1] = m_Engine.m_uEngineFlags;
  PutWheel(out.m_aBytes + VehicleSnapshot::kFrontWheel, m_aWheels[0].m_State);
  PutWheel(out.m_aBytes + VehicleSnapshot::kRearWheel, m_aWheels[1].m_State);
}

// Reads must keep the exact order of the writes in SaveState, as the cursor carries no field
// names. Engine throttle, clutch and ratio are not stored; BeginStep sets them again.
void Vehicle::LoadState(const VehicleSnapshot& in) {
  RigidBodyState body;
  const uint8_t* p = in.m_aBytes + VehicleSnapshot::kBody;
  body.m_qOrientation.x = GetF(p);
  body.m_qOrientation.y = GetF(p);
  body.m_qOrientation.z = GetF(p);
  body.m_qOrientation.w = GetF(p);
  body.m_vPosition = GetV(p);
  body.m_vAngularMomentum = GetV(p);
  body.m_vMomentum = GetV(p);
  body.m_vForce = GetV(p);
  body.m_vTorque = GetV(p);
  body.m_vInvInertia = GetV(p);
  m_Body.LoadState(body);
  GetState(in.m_aBytes + VehicleSnapshot::kState, m_State);
  p = in.m_aBytes + VehicleSnapshot::kEngine;
  m_Engine.m_fSpeed = GetF(p);
  m_Engine.m_fShiftTimer = GetF(p);
  m_Engine.m_fTorque = GetF(p);
  m_Engine.m_fPowerMultiplier = GetF(p);
  m_Engine.m_cGear = static_cast<int8_t>(p[0]);
  m_Engine.m_uEngineFlags = p[1];
  // A gear byte from outside must still index the ratio tables.
  if (m_Engine.m_cGear < Engine::kReverse || m_Engine.m_cGear > m_Engine.TopGear()) {
    Report("gear <= top", "Physics::Vehicle::LoadState", "gear out of range");
    m_Engine.m_cGear = Engine::kNeutral;
  }
  GetWheel(in.m_aBytes + VehicleSnapshot::kFrontWheel, m_aWheels[0].m_State);
  GetWheel(in.m_aBytes + VehicleSnapshot::kRearWheel, m_aWheels[1].m_State);
  m_vReferencePoint = m_Body.m_vPosition;
}

void Vehicle::UpdateWheelFrames() {
  const float s = FastSin(m_State.m_fLeanAngle);
  Rear().UpdateAnchor(m_Body, s);
  Front().UpdateFrontAnchor(m_Body, s);
}

// The side is a two-bit signed number: 1 means +1 and 3 means -1. The unused pattern 2 reads as 0,
// like no side.
int Vehicle::HighSideSide() const {
  const uint32_t bits = (m_State.m_uState >> 12) & 3u;
  return bits == 1u ? 1 : (bits == 3u ? -1 : 0);
}

void Vehicle::BeginStep(float dt, bool first) {
  // Later iterations of the same sub-step keep the scales, so reductions made to them are not
  // lost.
  if (first) {
    m_fAirDragFactor = 1.0f;
    m_fBrakeScale = 1.0f;
  }
  m_fAbsLean = std::fabs(m_State.m_fLeanAngle);
  // The product of the body's Z axis and the rear contact normal is near 0 when the bike lies
  // along the ground. The clamp keeps rounding from pushing it outside -1..1.
  float pitch = m_Body.ZAxis() * Rear().m_oPatch.m_vContactNormal;
  pitch = pitch < -1.0f ? -1.0f : (pitch > 1.0f ? 1.0f : pitch);
  m_fPitch = pitch;
  const float ap = std::fabs(pitch);
  // Full effect up to 0.1, then a linear fade to nothing at 0.2: a pitch of 0.15 gives 0.05 / 0.1
  // = 0.5.
  m_fFlatFactor = ap <= 0.1f ? 1.0f : (ap <= 0.2f ? (0.2f - ap) / 0.1f : 0.0f);
  for (Wheel& w : m_aWheels) {
    // A wheel without terrain is off track whatever the list holds, since the pointer is tested
    // before the index -1 could be looked up.
    const int32_t terrain = w.m_poTerrain ? w.m_poTerrain->m_iMaterialIndex : -1;
    if (w.m_poTerrain && IsSpecialTerrain(terrain))
      w.m_uFlags &= static_cast<uint8_t>(~Wheel::kFlagOffTrack);
    else
      w.m_uFlags |= Wheel::kFlagOffTrack;
  }
  m_bBothOffTrack = (Front().IsOffTrack() && Rear().IsOffTrack()) ? 1 : 0;
  UpdateWheelFrames();
  for (int i = 1; i >= 0; --i) {
    Wheel& w = m_aWheels[i];
    w.ProjectContactVelocity();
    // With dt 0 the geometry is refreshed but the forces of the last real step stay readable.
    if (dt > 0.0f) {
      w.m_vTyreForce = w.m_vWheelForce = GVector3(0.0f, 0.0f, 0.0f);
      w.m_fSuspensionForce = w.m_fDriveTorque = w.m_fBrakeTorque = w.m_fSuspensionAccel = w.m_fLongSlip = 0.0f;
      w.m_fWearGrip = 1.0f;
      w.m_fGripUse = 1.0f;
    }
  }
  m_Engine.m_fThrottle = 0.0f;
  m_Engine.m_fClutch = 0.0f;
  m_Engine.m_fRatio = m_Engine.GearRatio(m_Engine.m_cGear);
  Rear().ComputeGroundCompression();
  Front().ComputeGroundCompression();
  if (dt > 0.0f) {
    UpdateGroundContact(dt);
    Front().UpdateTyreState(dt);
    Rear().UpdateTyreState(dt);
  }
}

void Vehicle::ApplyImpulse(const GVector3& impulse, const GVector3& lever) {
  m_Body.ApplyImpulse(impulse, lever);
  // m_fSpeed is a cached length of the body velocity, so it has to follow each change made here;
  // the control and gear rules compare against it.
  m_State.m_fSpeed = m_Body.m_vVelocity.Length();
}

// ---------------------------------------------------------------- controls

void Vehicle::MarkShiftDirection(int fromGear) {
  // Leaving reverse marks an upward settle, leaving another gear a downward one with over-rev.
  // While over-rev stays set, ApplyControls may hold the throttle up at 0.5.
  uint8_t& f = m_Engine.m_uEngineFlags;
  if (fromGear == Engine::kReverse)
    f = static_cast<uint8_t>((f | Engine::kFlagUpSettle) & ~Engine::kFlagOverRev);
  else
    f = static_cast<uint8_t>((f | Engine::kFlagOverRev | Engine::kFlagDownSettle) & ~Engine::kFlagUpSettle);
}

void Vehicle::ShiftToNeutral() {
  Engine& e = m_Engine;
  if (e.IsOff()) return;
  // The old gear is kept because MarkShiftDirection needs it after m_cGear has been overwritten.
  const int from = e.m_cGear;
  e.m_cGear = Engine::kNeutral;
  e.m_fRatio = e.GearRatio(Engine::kNeutral);
  e.m_fShiftTimer = e.m_oParams.fShiftTime;
  e.m_fClutch = 0.0f;
  MarkShiftDirection(from);
}

void Vehicle::EngageReverse() {
  Engine& e = m_Engine;
  if (e.IsOff()) return;
  const int from = e.m_cGear;
  e.m_cGear = Engine::kReverse;
  e.m_fRatio = e.GearRatio(Engine::kReverse);
  e.m_fShiftTimer = e.m_oParams.fShiftTime;
  e.m_fClutch = e.m_oParams.fShiftClutch;
  MarkShiftDirection(from);
}

// The low seven bits of a throttle or brake byte are the amount, 0 to 127. The top bit is a
// separate request: shift up on the throttle, shift down on the front brake, reverse on the rear
// brake.
void Vehicle::ApplyControls(float dt, bool throttleBlocked) {
  VehicleState& s = m_State;
  Engine& e = m_Engine;
  const VehicleParams& vp = m_Params;
  const int gear = e.m_cGear;
  const float speed = s.m_fSpeed;
  const int skid = SkidState();

  bool r = (m_cRearBrake & 0x80) != 0;
  // A human rider's reverse request is ignored in a forward gear above 1 m/s.
  if (IsHuman() && gear >= Engine::kFirst && speed > 1.0f) r = false;

  const int bf = m_cFrontBrake & 0x7F;
  int br = m_cRearBrake & 0x7F;
  if (IsHuman() && m_Realism.m_bBrakeJoin && bf > br && speed > 3.0f && skid != kSkidBurnOut) br = bf;

  // Posture shares the stick's circle with the steering.
  const int x = m_cSteer, y = m_cRiderPosture;
  // 16129 is 127 squared. Outside the circle steering wins and posture gets what is left: x = y =
  // 100 gives xx = 0.62 and p = sqrt(0.38) = 0.62 instead of 0.79.
  const float circle = static_cast<float>(static_cast<double>(x * x + y * y) / 16129.0);
  const float xx = static_cast<float>(static_cast<double>(x * x) / 16129.0);
  float p;
  if (circle <= 1.0f)
    p = static_cast<float>(y / 127.0);
  else if (xx < 1.0f)
    p = y > 0 ? std::sqrt(1.0f - xx) : -std::sqrt(1.0f - xx);
  else
    p = 0.0f;
  // The blend is per call and not scaled by dt. With a weight of 0.9, a full push from rest gives
  // 0.1, then 0.19. The cut at 0.001 ends the long decay towards zero.
  float posture = (1.0f - vp.fDriverSmorzer) * p + vp.fDriverSmorzer * s.m_fPosture;
  if (std::fabs(posture) < 0.001f) posture = 0.0f;
  s.m_fPosture = posture;

  // Tests the raw byte, not br: with the front at 100 and the rear at 0, joined braking brakes the
  // rear wheel, yet this bit stays clear and RearBrakeHeld gives 0.
  if ((m_cRearBrake & 0x7F) > 10)
    s.m_uState |= kStateRearBrake;
  else
    s.m_uState &= ~kStateRearBrake;

  float thr;
  if (throttleBlocked || skid == kSkidCrashed)
    thr = 0.0f;
  else if (gear == Engine::kReverse)
    thr = r ? 1.0f : 0.0f;
  else
    thr = static_cast<float>((m_cThrottle & 0x7F) / 127.0);
  // Keeps the revs up during a shift or over-rev, but only between 5% above idle and 5% below the
  // limiter.
  if ((e.m_fShiftTimer != 0.0f || (e.m_uEngineFlags & Engine::kFlagOverRev)) && thr < 0.5f &&
      gear != Engine::kReverse && e.m_fSpeed > 1.05f * e.m_oParams.fRpmIdle &&
      e.m_fSpeed < 0.95f * e.m_oParams.fRpmLimiter)
    thr = 0.5f;

  float fb, rb;
  if (skid == kSkidCrashed) {
    // After a crash the levers are ignored and a light brake follows each wheel's spin: 10 gives
    // 0.05, and 20 or more gives the cap of 0.1.
    fb = std::fmin(0.005f * std::fabs(Front().m_State.m_fSpin), 0.1f);
    rb = std::fmin(0.005f * std::fabs(Rear().m_State.m_fSpin), 0.1f);
  } else {
    fb = static_cast<float>(bf / 127.0);
    rb = static_cast<float>(br / 127.0);
  }

  const float d = (m_Body.m_vVelocity * m_Body.ZAxis() > 0.0f) ? 1.0f : -1.0f;

  bool allowChange = true, holdGear = false;
  if (gear == Engine::kReverse) {
    // Reverse drive against a brake means stop: both brakes go full on and the automatic box may
    // not change gear.
    if (thr > 0.1f && (fb > 0.1f || rb > 0.1f)) {
      thr = 0.0f;
      fb = rb = 1.0f;
      allowChange = false;
    } else {
      // Holds reversing to about 1.5 m/s. At 1.5 m/s k is 0.02 and halves the throttle; past 1.53
      // m/s k turns negative and brakes instead, with 0.196 on the front at 3 m/s.
      const float k = 1.02f - speed / 1.5f;
      if (k >= 0.0f) {
        thr = std::fmin(thr * k / 0.04f, 1.0f);
      } else {
        fb = std::fmax(fb, std::fmin(-0.2f * k, 1.0f));
        thr = 0.0f;
      }
    }
  } else if (gear >= Engine::kFirst && speed < 1.0f && (fb > 0.1f || rb > 0.1f)) {
    holdGear = true;
  }

  // A command more than ten times the other cancels it: throttle 1.0 drops a front brake of 0.05.
  // Closer values, such as 0.5 and 0.3, both stay.
  if (thr * 0.1f > fb)
    fb = 0.0f;
  else if (fb * 0.1f > thr)
    thr = 0.0f;

  Wheel& rear = Rear();
  const float slip = rear.m_State.m_fTractionSlip;
  if (!rear.IsOffTrack() && BurnOutPhase() == 0 && s.m_fBurnOutTimer == 0.0f && rb < 0.1f && skid == kSkidNone &&
      speed < 50.0f && slip > 0.1f) {
    bool limit = true;
    float a;
    // a is the strength of the cut, faded in as slip goes from 0.1 to 0.5. Without traction
    // control there is no cut up to 5 m/s; it then grows to its peak at 8 m/s and fades out
    // towards 50.
    if (!m_Realism.m_bTractionControl) {
      a = slip >= 0.5f ? 1.0f : (slip - 0.1f) / 0.4f;
      if (speed <= 5.0f) {
        limit = false;
      } else {
        const float v = speed <= 8.0f ? (8.0f - speed) / 3.0f : (speed - 8.0f) / 42.0f;
        a = (1.0f - v) * a;
      }
    } else {
      // With traction control the cut is strongest at low speed: 10 m/s and slip 0.3 give a = 0.8
      // * 0.5 = 0.4.
      a = 1.0f - speed / 50.0f;
      if (slip < 0.5f) a = a * ((slip - 0.1f) / 0.4f);
    }
    // The factor equals 1 - 0.8a, so a = 0.4 leaves 68% of the throttle and a full cut still
    // leaves 20%.
    if (limit) thr = ((1.0f - a) + 0.2f * a) * thr;
  }

  // Stored before ApplyGearChanges runs, because it reads m_fThrottle and m_fRearBrake.
  m_fThrottle = thr;
  m_fFrontBrake = fb;
  m_fRearBrake = rb;

  e.m_fThrottle = thr;
  e.UpdateClutch(dt, rear.m_State.m_fSpin, (m_cThrottle & 0x80) || (m_cFrontBrake & 0x80), rb > 0.1f, speed);

  ApplyGearChanges(r, allowChange, holdGear, bf, d, throttleBlocked);

  // Written after the gear changes, so they see the lever state of the previous call. A held lever
  // thus asks for one shift only, and both must be released before the next.
  if (!(m_cThrottle & 0x80) && !(m_cFrontBrake & 0x80))
    s.m_uState |= kStateNoDigital;
  else
    s.m_uState &= ~kStateNoDigital;
}

void Vehicle::ApplyGearChanges(bool r, bool allowChange, bool holdGear, int frontAmount, float d,
                               bool throttleBlocked) {
  Engine& e = m_Engine;
  VehicleState& s = m_State;
  const int gear = e.m_cGear;
  const float speed = s.m_fSpeed;
  const float slip = Rear().m_State.m_fTractionSlip;
  const float idle = e.m_oParams.fRpmIdle;

  if (SkidState() == kSkidCrashed) {
    if (gear != Engine::kNeutral) ShiftToNeutral();
    return;
  }

  if (!e.m_bAutomatic) {
    const bool edge = (s.m_uState & kStateNoDigital) != 0;
    const int up = ((m_cThrottle & 0x80) && edge && !r) ? 1 : 0;
    const int down = ((m_cFrontBrake & 0x80) && edge) ? 1 : 0;
    if (gear != Engine::kReverse && speed < 1.0f && r) {
      EngageReverse();
    } else if (gear != Engine::kReverse) {
      // Up and down pressed together cancel out. Below first gear only the up request counts.
      e.UpdateGearbox(gear >= Engine::kFirst ? up - down : up, slip, 1.0f);
    } else if (!r) {
      e.m_fSpeed = idle;
      e.m_fBackfireTimer = 0.0f;
      ShiftToNeutral();
    } else {
      // up is 0 here, since it needs r to be false; the gearbox still runs, with no shift asked
      // for.
      e.UpdateGearbox(up, slip, 1.0f);
    }
    return;
  }

  if (!allowChange) return;
  auto freeBox = [&](bool leavingReverse) {
    // Leaving reverse needs a shift timer within 0.0001 of zero; engaging reverse also accepts a
    // negative one.
    return e.m_fClutch == 0.0f && e.m_fShiftTimer < 0.0001f && (!leavingReverse || e.m_fShiftTimer > -0.0001f);
  };
  if (gear == Engine::kReverse && !r) {
    // Repeats on each call until the box is free, holding the revs at idle while the shift waits.
    e.m_fSpeed = idle;
    e.m_fBackfireTimer = 0.0f;
    if (freeBox(true)) ShiftToNeutral();
  } else if (gear == Engine::kReverse && speed > 3.0f && d > 0.0f) {
    if (freeBox(true)) ShiftToNeutral();
  } else if (gear == Engine::kNeutral && r && speed < 1.0f && !throttleBlocked) {
    if (freeBox(false)) EngageReverse();
  } else if ((speed < 10.0f || gear == Engine::kNeutral || static_cast<float>(gear - 1) * d < 0.0f) &&
             e.m_fSpeed < 1.005f * idle && m_fThrottle < 0.1f) {
    // Revs at idle with a closed throttle drop the bike into neutral, unless reverse is engaged
    // and still requested.
    if (gear != Engine::kNeutral && !(gear == Engine::kReverse && r)) ShiftToNeutral();
  } else if (gear != Engine::kReverse) {
    const int request = holdGear ? 0 : 1;
    float scale = 1.0f;
    // An AI bike off the rear brake keeps scale 1 even while weaving.
    if (!(IsAI() && m_fRearBrake < 0.1f)) {
      const int kind = DisturbKind();
      const bool weave = (kind == 2 && (DisturbPhase() == 1 || s.m_fDisturbTime > m_Params.fWeaveRearBrakeTime)) ||
                         (kind == 3 && s.m_fDisturbDuration > 0.0f);
      // The mask keeps the index inside the eight-entry table.
      if (weave) scale = kWeaveDownShift[gear & 7];
    }
    if (e.UpdateGearbox(request, slip, scale) && e.m_cGear == Engine::kFirst &&
        (e.m_uEngineFlags & Engine::kFlagUpSettle) && frontAmount > 10 && !(s.m_uState & kStateRearBrake)) {
      // Ends the shift at once when the box has just settled upwards into first under the front
      // brake alone.
      e.m_fClutch = 0.0f;
      e.m_fShiftTimer = 0.0f;
    }
  }
}

}  // namespace Physics
