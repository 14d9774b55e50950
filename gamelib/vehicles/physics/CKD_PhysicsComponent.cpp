/*
 * Ties one bike's Physics::Vehicle simulation to its race: parameter sets, drive mode, ground
 * contacts, snapshots and placement. Init reads a human and an AI parameter set and applies the
 * one the drive flags choose; SetDriveMode later switches between the two without loading. Within
 * an iteration Integrate updates the forces and PostIntegrate the motion, then answers falls and
 * crash resets; the gear noted by the first is compared in the second. SaveState and LoadState
 * handle the same fields in the same order, so a change to one must be mirrored in the other.
 */
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PhysicsReport.h"

using ORV::GMatrix;
using ORV::GVector3;
using Physics::Vehicle;
using Physics::Wheel;

namespace physics_component {

const char* const kReadFunction = "CKD_PhysicsComponent::ReadProperties";

// Little-endian fields of the component record.
void PutU32(uint8_t*& p, uint32_t v) {
  // Shifts keep the byte order the same on every host: 0x01020304 is stored as 04 03 02 01. The
  // caller's pointer moves on by four and nothing checks the room left.
  p[0] = static_cast<uint8_t>(v);
  p[1] = static_cast<uint8_t>(v >> 8);
  p[2] = static_cast<uint8_t>(v >> 16);
  p[3] = static_cast<uint8_t>(v >> 24);
  p += 4;
}
void PutF32(uint8_t*& p, float f) {
  uint32_t v;
  // Copies the bits rather than converting the value, so a float survives a save and load
  // unchanged.
  std::memcpy(&v, &f, 4);
  PutU32(p, v);
}
uint32_t GetU32(const uint8_t*& p) {
  const uint32_t v = static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 |
                     static_cast<uint32_t>(p[2]) << 16 | static_cast<uint32_t>(p[3]) << 24;
  p += 4;
  return v;
}
float GetF32(const uint8_t*& p) {
  const uint32_t v = GetU32(p);
  float f;
  std::memcpy(&f, &v, 4);
  return f;
}
void PutVec(uint8_t*& p, const GVector3& v) {
  PutF32(p, v.x);
  PutF32(p, v.y);
  PutF32(p, v.z);
}
GVector3 GetVec(const uint8_t*& p) {
  // Three declarators in one statement run left to right. As constructor arguments the three reads
  // could run in any order and mix up the axes.
  const float x = GetF32(p), y = GetF32(p), z = GetF32(p);
  return GVector3(x, y, z);
}

// A null name gives an empty string and counts as success. With a capacity of 64, 63 characters
// fit with their terminator; 64 fail and leave out empty.
bool CopyFolder(char* out, size_t capacity, const char* name) {
  out[0] = 0;
  if (!name) return true;
  const size_t n = strnlen(name, capacity);
  if (n >= capacity) return false;
  std::memcpy(out, name, n + 1);
  return true;
}

}  // namespace physics_component

using namespace physics_component;

CKD_PhysicsComponent::CKD_PhysicsComponent() {
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  for (int i = 0; i < kHullPoints; ++i)
    m_avColliPoints[i] = m_avColliPointsWorld[i] = m_avColliPointsRel[i] = m_avWork[i] = zero;
  m_vBoxCentreLocal = m_vBoxCentre = zero;
  for (GVector3& c : m_avBoxCorners) c = zero;
  m_fBoxHalfHeight = m_fBoxHalfLength = 0.0f;
  m_fHullRadius = 0.0f;
  m_ppTerrainTable = nullptr;
  m_iTerrainTableSize = 0;
  m_pVehicleEntry = nullptr;
  m_pCrashSettings = nullptr;
  m_bRespawnValid = 1;
  m_vRespawnPos = zero;
  m_vRespawnDir = GVector3(1.0f, 0.0f, 0.0f);
  m_vRefOffset = zero;
  m_fGroundDrop = 0.0f;
  m_iCameraSlot = 0;
  m_bOffTrack = 0;
  m_iOffTrackSegment = 0;
  for (SKD_ColliData& c : m_aColliData) {
    std::memset(&c, 0, sizeof c);
    c.m_vNormal = GVector3(0.0f, 1.0f, 0.0f);
    // Zero is a valid hull point index, so "none" has to be written after the memset.
    c.m_iHullPoint = -1;
  }
  m_iNumOfColliData = 0;
  for (int i = 0; i < 2; ++i) {
    m_aWheels[i].m_poVehicle = this;
    m_aWheels[i].SetGeometry(DefaultWheelGeometry(i));
  }
}

CKD_PhysicsComponent::~CKD_PhysicsComponent() = default;

Physics::WheelGeometry CKD_PhysicsComponent::DefaultWheelGeometry(int position) {
  // Model space with the ground at y = 0, 0.3 m wheels whose centres (the
  // anchors at static sag) sit 1.4 m apart, a fork raked 0.4 rad; the
  // model centre is the wheel centre seen from the pivot.
  Physics::WheelGeometry g{};
  g.m_iPosition = position;
  g.m_fRadius = 0.3f;
  if (position == Wheel::kFront) {
    g.m_fRake = 0.4f;
    // Pivot plus anchor offset gives the wheel centre: height 0.9 - 0.6 = 0.3, the wheel radius,
    // and z 0.55 + 0.15 = 0.7. The rear one lands at z -0.7, hence the 1.4 m.
    g.m_vPivot = GVector3(0.0f, 0.9f, 0.55f);
    g.m_vAnchorOffset = GVector3(0.0f, -0.6f, 0.15f);
    // The anchor offset turned by the rake.
    g.m_vModelCentre = GVector3(0.0f, -0.61105f, -0.095492f);
  } else {
    g.m_vPivot = GVector3(0.0f, 0.6f, -0.7f);
    g.m_vAnchorOffset = GVector3(0.0f, -0.3f, 0.0f);
    g.m_vModelCentre = GVector3(0.0f, -0.3f, 0.0f);
  }
  return g;
}

namespace {
// Compares exactly, without a tolerance, so even the smallest difference counts as a new geometry.
// A field added to WheelGeometry must be added here too, or a change in it goes unnoticed.
bool SameGeometry(const Physics::Wheel& w, const Physics::WheelGeometry& g) {
  return w.m_iPosition == g.m_iPosition && w.m_fRadius == g.m_fRadius && w.m_vPivot == g.m_vPivot &&
         w.m_vModelCentre == g.m_vModelCentre && w.m_vCentreOffset == g.m_vCentreOffset &&
         w.m_vAnchorOffset == g.m_vAnchorOffset && w.m_fGeomValue == g.m_fGeomValue && w.m_fRake == g.m_fRake;
}
}  // namespace

void CKD_PhysicsComponent::SetWheelGeometry(const Physics::WheelGeometry* front, const Physics::WheelGeometry* rear) {
  bool changed = false;
  const Physics::WheelGeometry* given[2] = {front, rear};
  for (int i = 0; i < 2; ++i) {
    if (!given[i] || SameGeometry(m_aWheels[i], *given[i])) continue;
    m_aWheels[i].SetGeometry(*given[i]);
    changed = true;
  }
  // With no set chosen yet there is nothing to apply again; ReadProperties applies one when it
  // chooses it.
  if (changed && m_pParameterSet) ApplyParameterSet(m_pParameterSet);
}

void CKD_PhysicsComponent::SetParameterFolders(const char* human, const char* ai) {
  // A name that does not fit counts as missing (reported when read).
  if (!CopyFolder(m_szHumanFolder, sizeof m_szHumanFolder, human)) m_szHumanFolder[0] = 0;
  if (!CopyFolder(m_szAIFolder, sizeof m_szAIFolder, ai)) m_szAIFolder[0] = 0;
}

// Links, folder names, the terrain table, the parameter sets and the local hull shape are not
// touched here; only what a run changes is put back.
void CKD_PhysicsComponent::ClearRun() {
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  ClearMotion();
  // The hull's world points and box follow the bike; its local shape stays.
  for (int i = 0; i < kHullPoints; ++i) m_avColliPointsWorld[i] = m_avColliPointsRel[i] = m_avWork[i] = zero;
  m_vBoxCentre = zero;
  for (GVector3& c : m_avBoxCorners) c = zero;
  m_bRespawnValid = 1;
  m_vRespawnPos = zero;
  m_vRespawnDir = GVector3(1.0f, 0.0f, 0.0f);
  m_vRefOffset = zero;
  m_fGroundDrop = 0.0f;
  m_bOffTrack = 0;
  m_iOffTrackSegment = 0;
  for (SKD_ColliData& c : m_aColliData) {
    std::memset(&c, 0, sizeof c);
    c.m_vNormal = GVector3(0.0f, 1.0f, 0.0f);
    c.m_iHullPoint = -1;
  }
  m_iNumOfColliData = 0;
  for (CKD_StcTriangle& h : m_aoHullGround) {
    h = CKD_StcTriangle();
    h.m_vBorderNormal = zero;
    h.m_fDepth = 0.0f;
  }
  m_cGearBefore = 0;
  m_afAIInput[0] = m_afAIInput[1] = 0.0f;
}

void CKD_PhysicsComponent::Init(Physics::ParameterLibrary* library) {
  // A null library keeps the one given earlier; with none at all LoadSet falls back to the global
  // library.
  if (library) m_pParameterLibrary = library;
  m_bOffTrack = 0;
  m_Body.Reset();
  m_Body.m_mMatrix = GMatrix(ORV::IdentityFlag);
  m_Body.m_vPosition = GVector3(0.0f, 0.0f, 0.0f);
  // Facing -z: half a turn about the vertical.
  m_Body.m_mMatrix = GMatrix(GVector3(-1.0f, 0.0f, 0.0f), GVector3(0.0f, 1.0f, 0.0f), GVector3(0.0f, 0.0f, -1.0f));
  // The matrix was written directly, so the body's other record of its orientation has to be
  // brought into line before anything reads it.
  m_Body.SyncOrientationFromMatrix();
  ReadProperties(false);
  Reset(false);
  m_Body.m_vPosition = GVector3(0.0f, 0.0f, 0.0f);
  m_vReferencePoint = m_Body.m_vPosition;
}

Physics::ParameterSet* CKD_PhysicsComponent::LoadSet(const char* folder, const char* bike, bool reload) {
  Physics::ParameterLibrary* library = m_pParameterLibrary ? m_pParameterLibrary : Physics::GetParameterLibrary();
  char defaultPath[Physics::kParamPathSize];
  char bikePath[Physics::kParamPathSize];
  if (!Physics::ParameterLibrary::MakeDefaultPath(folder, defaultPath)) {
    Physics::Report("path fits", kReadFunction, "parameter path too long");
    return nullptr;
  }
  // Without a bike directory the folder's default set is used alone; otherwise the bike's path is
  // handed over along with the default one.
  if (!bike || !bike[0]) return library->GetDefaultSet(defaultPath, reload);
  if (!Physics::ParameterLibrary::MakeBikePath(bike, folder, bikePath)) {
    Physics::Report("path fits", kReadFunction, "parameter path too long");
    return nullptr;
  }
  return library->GetParameterSet(defaultPath, bikePath, reload);
}

void CKD_PhysicsComponent::ApplyAIOverrides(Physics::ParameterSet& set) const {
  // The AI manager's overrides of the AI set come with the AI; here the AI
  // grips: each block's grips become its base grip plus the riding-aid
  // block's AI grip, the front one scaled by the base grips' ratio.
  const float g = m_pVehicleEntry ? m_pVehicleEntry->m_Realism.m_fAIGrip : m_Realism.m_fAIGrip;
  Physics::WheelParams& f = set.m_FrontWheel;
  Physics::WheelParams& r = set.m_RearWheel;
  // Example: base grips 1.2 front and 1.0 rear with an AI grip of 0.1 give a ratio of 1.2, so the
  // front becomes 1.2 + 0.12 = 1.32 and the rear 1.1, and the front to rear balance stays 1.2. A
  // zero rear base grip uses a ratio of 1 instead of dividing by it.
  const float ratio = r.fAIBaseGrip != 0.0f ? f.fAIBaseGrip / r.fAIBaseGrip : 1.0f;
  const float front = g * ratio;
  // The base grips themselves are only read, so applying this twice to a set gives the same grips
  // as applying it once.
  f.fGrip = f.fStartGrip = f.fEndGrip = f.fAIBaseGrip + front;
  r.fGrip = r.fStartGrip = r.fEndGrip = r.fAIBaseGrip + g;
}

// Both sets are read whoever drives, which is what lets SetDriveMode change the driver by swapping
// a pointer.
void CKD_PhysicsComponent::ReadProperties(bool reload) {
  const char* bike = m_pVehicleEntry ? m_pVehicleEntry->m_pcBikeDirectory : nullptr;
  // A missing folder loads nothing for its set: the built-in values stay,
  // so the bike still rides.
  Physics::ParameterSet* human = nullptr;
  if (!m_szHumanFolder[0])
    Physics::Report("human path", kReadFunction, "Missing Human Path");
  else
    human = LoadSet(m_szHumanFolder, bike, reload);
  Physics::ParameterSet* ai = nullptr;
  if (!m_szAIFolder[0])
    Physics::Report("AI path", kReadFunction, "Missing AI Path");
  else
    ai = LoadSet(m_szAIFolder, bike, reload);

  static Physics::ParameterSet s_BuiltIn;  // never changed: built-in values
  // This points straight at the library's set or at the shared built-in one, so nothing may be
  // written through it; the AI set is a copy because its grips are changed next.
  m_pHumanParameterSet = human ? human : &s_BuiltIn;
  m_oAISet.CopyValuesFrom(ai ? *ai : s_BuiltIn);
  ApplyAIOverrides(m_oAISet);
  m_pAIParameterSet = &m_oAISet;

  if (m_wFlags & (kAI | kStartOnAISet)) {
    m_pParameterSet = m_pAIParameterSet;
    // The start bit works once: it picks the AI set for this read without making the bike an AI
    // one, and the next read goes by kAI alone.
    m_wFlags = static_cast<uint16_t>(m_wFlags & ~kStartOnAISet);
  } else {
    m_pParameterSet = m_pHumanParameterSet;
  }
  ApplyParameterSet(m_pParameterSet);
}

// Human and AI exclude each other, so the opposite bit is cleared before the new flags are added.
// Flags naming neither keep the present driver, and other bits already set stay set.
void CKD_PhysicsComponent::SetDriveMode(uint16_t flags, const Physics::SKD_VehicleRealism* realism) {
  if (flags & kHuman)
    m_wFlags = static_cast<uint16_t>(m_wFlags & ~kAI);
  else if (flags & kAI)
    m_wFlags = static_cast<uint16_t>(m_wFlags & ~kHuman);
  m_wFlags = static_cast<uint16_t>(m_wFlags | flags);
  const Physics::SKD_VehicleRealism* block = realism ? realism : (m_pVehicleEntry ? &m_pVehicleEntry->m_Realism : nullptr);
  ApplyRealismOptions(block);
  // Comes after ApplyRealismOptions, which forces the no-wobble option on for an AI rider; asked
  // earlier, the owner would be told the former driver's setting.
  if (m_pOwner) m_pOwner->SetRiderLogic(m_Realism.m_bNoWobble);
  m_pParameterSet = (m_wFlags & kAI) ? m_pAIParameterSet : m_pHumanParameterSet;
  ApplyParameterSet(m_pParameterSet);
}

void CKD_PhysicsComponent::ApplyRealismOptions(const Physics::SKD_VehicleRealism* realism) {
  m_bRealismApplied = 1;
  if (!realism && m_pVehicleEntry) realism = &m_pVehicleEntry->m_Realism;
  // Works on a copy, so the AI settings below never reach the race entry. With neither an argument
  // nor an entry the options start from an empty block.
  Physics::SKD_VehicleRealism block{};
  if (realism) block = *realism;
  if (IsAI()) {
    block.m_bAutomatic = 1;
    block.m_bNoWobble = 1;
    block.m_uByte6 = 1;
    block.m_bTractionControl = 1;
    block.m_uByte8 = 1;
    block.m_bHelp = 0;
    block.m_bBrakeJoin = 0;
    block.m_iWord24 = 0;
  }
  SetRealismOptions(block);
}

void CKD_PhysicsComponent::UpdateReferencePoint() {
  // The hull's world points belong to the pose before this call; UpdateColliPoints has to make
  // them again before they are used.
  m_bHullValid = 0;
  GVector3 node;
  if (m_pOwner && m_pOwner->GetTrackedNodePosition(node))
    m_vReferencePoint = node;
  else
    m_vReferencePoint = m_Body.m_vPosition;
}

void CKD_PhysicsComponent::Integrate(float dt, bool first) {
  if (m_pOwner && !m_pOwner->IsActive()) return;
  // Kept for PostIntegrate, which tells the owner when the gear differs after the motion.
  m_cGearBefore = m_Engine.m_cGear;
  if (m_State.m_fSpeed < 0.5f) LowSpeedHold(dt);
  UpdateForces(dt, first);
}

// Steadies a nearly standing bike by adding forces that cancel unwanted motion within one step. It
// needs both wheels near the ground and a dt above zero, since it divides by it.
void CKD_PhysicsComponent::LowSpeedHold(float dt) {
  if (SkidState() == kSkidBurnOut || !Front().IsNearGround() || !Rear().IsNearGround()) return;
  if (m_pOwner && (m_pOwner->GetRaceFlags() & IKD_RaceVehicle::kRaceFlagNoLowSpeedHold)) return;
  // Over dt this torque takes away half of the angular momentum, whatever the step length.
  m_Body.m_vTorque += m_Body.m_vAngularMomentum * (-0.5f / dt);
  const GVector3& v = m_Body.m_vVelocity;
  const float mass = m_Body.m_fMass;
  const bool braking = m_fFrontBrake > 0.5f || m_fRearBrake > 0.5f;
  if ((m_Engine.m_cGear == Physics::Engine::kNeutral || !m_Engine.m_bAutomatic || SkidState() != kSkidNone) &&
      braking) {
    const GVector3& a = Rear().m_vLongitudinal;
    // Removes all velocity except the part along the rear wheel's rolling direction: a force of -m
    // v / dt acting for dt cancels m v.
    m_Body.m_vForce += (v - a * (v * a)) * (-mass / dt);
  } else {
    const GVector3& x = m_Body.XAxis();
    // Cancels only the sideways part and leaves the bike free to roll. Example: 200 kg sliding at
    // 0.1 m/s with dt 0.01 s gets -2000 N, an impulse of -20, exactly its sideways momentum.
    m_Body.m_vForce += x * (-(v * x) * mass / dt);
  }
}

void CKD_PhysicsComponent::PostIntegrate(float dt) {
  if (m_pOwner && !m_pOwner->IsActive()) return;
  // The position before the motion, needed below to hold a settling bike in place and to measure
  // the distance covered.
  const GVector3 p0 = m_Body.m_vPosition;
  RecoveryTick();
  m_Body.m_vAcceleration = GVector3(0.0f, 0.0f, 0.0f);
  const int r = UpdateMotion(dt);
  if (r == kMotionFall) {
    if (m_pOwner) m_pOwner->OnFall(m_State.m_fSpeed);
  } else if (r == kMotionCrashOver) {
    CrashReset();
    // The reset has moved the bike, so the step's starting values are set up again before the
    // listeners hear of it.
    BeginStep(dt, true);
    SendEvent(kEventCrashReset, 0);
  }
  UpdateReferencePoint();
  const bool suspended = m_pOwner && m_pOwner->IsControlSuspended();
  if (!suspended && SkidState() != kSkidCrashed && IsHuman()) UpdateRiderAids(dt);
  if (m_Engine.m_cGear != m_cGearBefore && m_pOwner) m_pOwner->OnGearChange();
  m_vRefOffset = m_Body.m_vPosition - m_Body.LocalToWorldDirection(m_vCentreOfGravity);
  // While settling, with both wheels pressed into the ground, the bike may sink or rise but not
  // drift or turn: x and z go back to their old values and the matching momenta are cleared.
  if ((m_wFlags & kSettling) && Front().m_oGround.m_fDepth > 0.0f && Rear().m_oGround.m_fDepth > 0.0f) {
    GVector3 ground;
    if (m_pObstacles && m_pObstacles->ProbeGround(m_iIndex, GVector3(p0.x, p0.y - 3.0f, p0.z), ground, Wheel::kFront,
                                                  false))
      m_fGroundDrop = p0.y - ground.y;
    m_Body.m_vPosition.x = p0.x;
    m_Body.m_vPosition.z = p0.z;
    m_vReferencePoint = m_Body.m_vPosition;
    m_Body.m_vMomentum.x = m_Body.m_vMomentum.z = 0.0f;
    m_Body.m_vAngularMomentum.y = 0.0f;
    // Velocities follow from the momenta, so they are refreshed after the momenta have been
    // edited.
    m_Body.UpdateVelocities();
    m_State.m_fDistance = 0.0f;
  } else if (m_State.m_fRecoveryTime > 0.0f) {
    m_State.m_fRecoveryTime -= dt;
    // Running out is marked by -1: 0.005 left with a dt of 0.01 gives -0.005, stored as -1. The
    // countdown does not run in a step that takes the settling branch above.
    if (m_State.m_fRecoveryTime < 0.0f) m_State.m_fRecoveryTime = -1.0f;
  }
  m_State.m_fDistance += (p0 - m_Body.m_vPosition).Length();
}

void CKD_PhysicsComponent::SaveState(SKD_PhysicsComponentState& out) {
  // Clears the record first, so equal states give equal bytes.
  std::memset(out.m_aBytes, 0, sizeof out.m_aBytes);
  uint8_t* p = out.m_aBytes;
  PutU32(p, m_wFlags);
  PutF32(p, m_fGroundDrop);
  PutU32(p, m_bOffTrack);
  PutU32(p, static_cast<uint32_t>(m_iOffTrackSegment));
  Physics::VehicleSnapshot snapshot;
  Vehicle::SaveState(snapshot);
  std::memcpy(p, snapshot.m_aBytes, sizeof snapshot.m_aBytes);
  p += sizeof snapshot.m_aBytes;
  for (const Wheel& w : m_aWheels) {
    const Physics::ContactPatch& c = w.m_oPatch;
    PutVec(p, c.m_vContactPoint);
    PutVec(p, c.m_vGroundPoint);
    PutVec(p, c.m_vContactNormal);
    PutU32(p, static_cast<uint32_t>(c.m_iSurfaceType));
    SKD_StcTriangleState g;
    w.m_oGround.GetState(g);
    PutU32(p, static_cast<uint32_t>(g.m_iTriIndex));
    PutVec(p, g.m_vPos);
    PutVec(p, g.m_vBorderNormal);
    PutF32(p, g.m_fDepth);
    // The cast to 16 bits stops a negative material from spreading into the flags: -1 with flags 3
    // becomes 0x0003FFFF, and LoadState's cast to int16 turns 0xFFFF back into -1.
    PutU32(p, static_cast<uint16_t>(g.m_sBorderMaterial) | static_cast<uint32_t>(g.m_uFlags) << 16);
  }
  m_bRealismApplied = 0;
}

bool CKD_PhysicsComponent::LoadState(const SKD_PhysicsComponentState& in) {
  const uint8_t* p = in.m_aBytes;
  m_wFlags = static_cast<uint16_t>(GetU32(p));
  m_fGroundDrop = GetF32(p);
  m_bOffTrack = static_cast<uint8_t>(GetU32(p) != 0);
  m_iOffTrackSegment = static_cast<int32_t>(GetU32(p));
  Physics::VehicleSnapshot snapshot;
  std::memcpy(snapshot.m_aBytes, p, sizeof snapshot.m_aBytes);
  p += sizeof snapshot.m_aBytes;
  Vehicle::LoadState(snapshot);
  // The walkers are restored against the current ground map, so the obstacle manager should have
  // its map before a record is loaded.
  const CKD_AdjMap* map = m_pObstacles ? m_pObstacles->GetGroundMap() : nullptr;
  for (Wheel& w : m_aWheels) {
    Physics::ContactPatch& c = w.m_oPatch;
    c.m_vContactPoint = GetVec(p);
    c.m_vGroundPoint = GetVec(p);
    c.m_vContactNormal = GetVec(p);
    // The terrain identifier indexes the table: SetSurfaceType bounds it.
    w.SetSurfaceType(static_cast<int32_t>(GetU32(p)), m_ppTerrainTable, m_iTerrainTableSize);
    SKD_StcTriangleState g;
    g.m_iTriIndex = static_cast<int32_t>(GetU32(p));
    g.m_vPos = GetVec(p);
    g.m_vBorderNormal = GetVec(p);
    g.m_fDepth = GetF32(p);
    const uint32_t word = GetU32(p);
    g.m_sBorderMaterial = static_cast<int16_t>(word & 0xFFFFu);
    g.m_uFlags = static_cast<uint16_t>(word >> 16);
    w.m_oGround.SetState(g, map);
  }
  // A step of zero length sets up the values derived from the restored state without any time
  // passing.
  BeginStep(0.0f, true);
  return true;
}

// The race keeps the times; a bike without a race answers 0, here and in the two below.
float CKD_PhysicsComponent::GetCurrentLapTime() const { return m_pRace ? m_pRace->GetCurrentLapTime(m_iIndex) : 0.0f; }
float CKD_PhysicsComponent::GetLastLapTime() const { return m_pRace ? m_pRace->GetLastLapTime(m_iIndex) : 0.0f; }
float CKD_PhysicsComponent::GetRaceTime() const { return m_pRace ? m_pRace->GetRaceTime(m_iIndex) : 0.0f; }

// The delay shares the recovery timer that PostIntegrate counts down. Zero means no delay, as the
// countdown runs only above zero.
void CKD_PhysicsComponent::SetLateStartDelay() {
  float seconds = 0.0f;
  if (IsHuman() && m_pOwner && m_pOwner->GetLateStart(seconds))
    m_State.m_fRecoveryTime = seconds;
  else
    m_State.m_fRecoveryTime = 0.0f;
}

void CKD_PhysicsComponent::SetGroundContact(const CKD_StcTriangle& ground) {
  for (Wheel& w : m_aWheels) {
    w.m_oGround = ground;
    // The flags and border material describe where the given walker came from, so each wheel
    // starts without them.
    w.m_oGround.m_uFlags = 0;
    w.m_oGround.m_iBorderMaterial = -1;
  }
  // The hull's walkers start again from the front wheel's at the next pass.
  for (CKD_StcTriangle& h : m_aoHullGround) h.m_iTriIndex = -1;
}

int CKD_PhysicsComponent::GetDominantTerrainIndex() const {
  const SKD_TerrainMaterial* f = m_aWheels[Wheel::kFront].m_poTerrain;
  const SKD_TerrainMaterial* r = m_aWheels[Wheel::kRear].m_poTerrain;
  const int fi = f ? f->m_iMaterialIndex : 0, ri = r ? r->m_iMaterialIndex : 0;
  // The test is strict, so equal priorities answer the rear wheel's material. A wheel without a
  // terrain counts as material 0.
  return Physics::GetTerrainPriority(static_cast<uint32_t>(fi)) > Physics::GetTerrainPriority(static_cast<uint32_t>(ri))
             ? fi
             : ri;
}

void CKD_PhysicsComponent::SetAIFrontInput(float value) {
  m_afAIInput[Wheel::kFront] = value < -1.0f ? -1.0f : (value > 1.0f ? 1.0f : value);
  m_afAIInput[Wheel::kRear] = 0.0f;
}

void CKD_PhysicsComponent::PlaceAt(const GVector3& position, const GVector3& forward, const GVector3& up, bool full,
                                   float height) {
  m_Body.Reset();
  m_Body.m_vMomentum = m_Body.m_vAngularMomentum = GVector3(0.0f, 0.0f, 0.0f);
  m_Body.m_vPosition = position + up * height;
  m_vReferencePoint = m_Body.m_vPosition;
  // The cross products give the axes in order: up (0, 1, 0) and forward (0, 0, 1) make lateral (1,
  // 0, 0), and forward with lateral gives up again. Directions that are not unit and perpendicular
  // would leave a matrix that is no pure rotation.
  const GVector3 lateral = up ^ forward;
  const GVector3 upright = forward ^ lateral;
  m_Body.m_mMatrix = GMatrix(lateral, upright, forward);
  // The position is held in m_vPosition alone, so the matrix's translation row stays zero.
  m_Body.m_mMatrix.m[3][0] = m_Body.m_mMatrix.m[3][1] = m_Body.m_mMatrix.m[3][2] = 0.0f;
  m_Body.SyncOrientationFromMatrix();
  m_Body.UpdateVelocities();
  Reset(full);
}

// Keeps only the turn about the vertical, dropping lean and pitch. Forward (0.6, 0, 0.8) gives c =
// 0.8 and d = 0.6, so the forward row comes out as (0.6, 0, 0.8) again.
GMatrix CKD_PhysicsComponent::GetHeadingMatrix() const {
  const GVector3& x = m_Body.XAxis();
  const GVector3& z = m_Body.ZAxis();
  float c, d;
  // A forward axis that points up more than the lateral one, as in a wheelie, has little
  // horizontal part left, so the heading is taken from the lateral axis.
  if (z.y > x.y) {
    c = x.x;
    d = -x.z;
  } else {
    c = z.z;
    d = z.x;
  }
  const float len = std::sqrt(c * c + d * d);
  if (len > 0.0f) {
    c /= len;
    d /= len;
  } else {
    // With no horizontal part there is no heading to find, and the result is the identity.
    c = 1.0f;
    d = 0.0f;
  }
  return GMatrix(c, 0.0f, -d, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, d, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
}

void CKD_PhysicsComponent::GetRearGrip(float& grip, float& gripTimesG) const {
  grip = m_aWheels[Wheel::kRear].m_oParams.fGrip;
  // Grip times gravity in m/s²: a grip of 1.2 gives 11.772.
  gripTimesG = grip * 9.81f;
}
