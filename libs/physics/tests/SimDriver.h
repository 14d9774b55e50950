// The test and benchmark rig of the physics library: a flat tarmac track
// built with the adjacency-map writer, bikes made from the built-in
// parameter set, and the wheels' ground contact (the walker's position,
// contact normal and surface type). Everything else is the library's own
// step, called in the race's order: per sub-step BeginStep and
// ApplyControls for every bike, slipstream for every ordered pair on the
// first sub-step, then per iteration UpdateForces, UpdateMotion and, for a
// human bike that is not crashed, UpdateRiderAids, with UpdateWheelFrames
// between iterations.
//
// PrepareParams turns the built-in set into working values much as the
// game's parameter application does for a bike without set-up; the game's
// own racing-level tests (gamelib/vehicles) step bikes through the physics
// component and the obstacle manager instead. This rig serves the library's
// unit and scenario tests.
//
// For long runs there is a closed course (an oval road, Oval) and a guide
// (SteerBack) that turns each bike back towards its centre line until the
// AI rides it.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "libs/physics/AdjMap.h"
#include "libs/physics/ParameterSet.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/PowerCurve.h"
#include "libs/physics/Vehicle.h"
#include "libs/physics/AdjMapWriter.h"

namespace simtest {

using ORV::GVector3;
using Physics::Vehicle;
using Physics::Wheel;

constexpr float kSubstep = 1.0f / 120.0f;

struct Track {
  CKD_AdjMap map;
  SKD_TerrainMaterial tarmac{};
  const SKD_TerrainMaterial* table[1] = {&tarmac};
  int32_t road[1] = {0};

  // cells x cells squares of the given size, centred on the origin.
  explicit Track(int cells = 40, float size = 5.0f) {
    const float half = 0.5f * size * static_cast<float>(cells);
    Load(adjbuild::MakeFlatGrid(cells, cells, size, -half, -half));
  }
  explicit Track(const adjbuild::Mesh& mesh) { Load(mesh); }

 private:
  void Load(const adjbuild::Mesh& mesh) {
    std::vector<uint8_t> bytes;
    std::string error;
    adjbuild::BuildAdjMapFile(mesh, bytes, error);
    map.LoadFromMemory(bytes.data(), bytes.size());
    tarmac.m_iMaterialIndex = 0;
    // Full grip at any lean and speed, no soft-terrain drag.
    for (auto& v : tarmac.m_aValues) v = SKD_TerrainValues{1, 1, 0, 2, 0, 5, 10, 0, 1};
  }
};

// A flat oval road: two straights of 2 * halfStraight along z at x = +-radius
// joined by half circles of that radius round (0, +-halfStraight), measured
// on the centre line, width wide. Bikes go up the straight at x = +radius,
// then round towards -x.
struct Oval {
  float halfStraight = 60.0f;
  float radius = 45.0f;
  float width = 20.0f;

  // Where a point lies against the centre line: the outward unit normal
  // (ux, uz) at the nearest centre-line point and the distance beyond it.
  void Locate(float x, float z, float& ux, float& uz, float& offset) const {
    const float cz = z > halfStraight ? halfStraight : (z < -halfStraight ? -halfStraight : z);
    const float dx = x, dz = z - cz;
    const float r = std::sqrt(dx * dx + dz * dz);
    ux = r > 1e-6f ? dx / r : 1.0f;
    uz = r > 1e-6f ? dz / r : 0.0f;
    offset = r - radius;
  }

  // A point at distance s along the centre line from (radius, 0), moved
  // lateral metres outwards.
  GVector3 At(float s, float lateral, float y) const {
    const float length = 4.0f * halfStraight + 2.0f * 3.14159265f * radius;
    s = std::fmod(s, length);
    if (s < 0.0f) s += length;
    const float r = radius + lateral;
    if (s < halfStraight) return GVector3(r, y, s);
    s -= halfStraight;
    const float arc = 3.14159265f * radius;
    if (s < arc) {
      const float a = s / radius;
      return GVector3(r * std::cos(a), y, halfStraight + r * std::sin(a));
    }
    s -= arc;
    if (s < 2.0f * halfStraight) return GVector3(-r, y, halfStraight - s);
    s -= 2.0f * halfStraight;
    if (s < arc) {
      const float a = s / radius;
      return GVector3(-r * std::cos(a), y, -halfStraight - r * std::sin(a));
    }
    return GVector3(r, y, s - arc - halfStraight);
  }

  // The road as a mesh: segments quads per half circle, straights in
  // pieces of about 10 m.
  adjbuild::Mesh MakeMesh(int segments = 24) const {
    adjbuild::Mesh m;
    const int straight = static_cast<int>(2.0f * halfStraight / 10.0f) + 1;
    std::vector<float> stations;
    const float arc = 3.14159265f * radius;
    const float length = 4.0f * halfStraight + 2.0f * arc;
    for (int side = 0; side < 2; ++side) {
      const float base = side * (2.0f * halfStraight + arc);
      for (int i = 0; i < straight; ++i) stations.push_back(base - halfStraight + 2.0f * halfStraight * i / straight);
      for (int i = 0; i < segments; ++i) stations.push_back(base + halfStraight + arc * i / segments);
    }
    const int n = static_cast<int>(stations.size());
    for (float s : stations) {
      const GVector3 inner = At(s < 0.0f ? s + length : s, -0.5f * width, 0.0f);
      const GVector3 outer = At(s < 0.0f ? s + length : s, 0.5f * width, 0.0f);
      m.vertices.push_back({inner.x, 0.0f, inner.z});
      m.vertices.push_back({outer.x, 0.0f, outer.z});
    }
    for (int i = 0; i < n; ++i) {
      const int a = 2 * i, b = 2 * ((i + 1) % n);
      adjbuild::Face f, g;
      f.v[0] = a;
      f.v[1] = a + 1;
      f.v[2] = b + 1;
      g.v[0] = a;
      g.v[1] = b + 1;
      g.v[2] = b;
      m.faces.push_back(f);
      m.faces.push_back(g);
    }
    m.terrainNames = {"TARMAC"};
    m.materialNames = {"TARMAC"};
    return m;
  }
};

// Working values of a Vehicle section for a bike without set-up at 60 Hz
// (one iteration per sub-step, so every time-step power is the identity).
inline void PrepareParams(Physics::VehicleParams& p) {
  auto atLeast = [](float v, float lo) { return v < lo ? lo : v; };
  auto clamp01 = [](float v) { return v < 0.0f ? 0.0f : (v > 1.0f ? 1.0f : v); };
  auto speedPair = [](float& lo, float& hi) {
    if (lo >= hi) hi = lo + 1.0f;
    lo /= 3.6f;
    hi /= 3.6f;
  };
  auto inertia = [](float v) { return v <= 1.0f ? 1.0f : (v - 1.0f) * 100.0f; };
  auto posture = [](float v) { return 2.0f * (v < 0.0f ? 0.0f : v) - 1.0f; };
  p.iIterations = 1;
  p.fTimeStepScale = p.fIterationTimeStepScale = 1.0f;
  if (p.fRearBrakeForce < 0.0f) p.fRearBrakeForce = p.fBrakeForce;
  p.fFrontBrakeSpeedThreshold /= 3.6f;
  if (p.fFrontBrakeSpeedThreshold < 0.001f) p.fFrontBrakeSpeedThreshold = -1.0f;
  p.fFrontBrakeLowSpeedMultiplier = p.fFrontBrakeLowSpeedMultiplier < 1.0f ? 1.0f : p.fFrontBrakeLowSpeedMultiplier * 4.0f;
  p.fFrontLift *= 1.5f;
  p.fRearLift *= 1.5f;
  p.fSpeedThreshold = p.fSpeedThreshold < 0.0f ? 0.0f : p.fSpeedThreshold / 3.6f;
  p.fFallLeanThreshold -= 0.2f;
  p.fRearWheelUpSideForce *= -100.0f;
  if (p.fFallTime < 0.001f) {
    p.fFallTime = p.fFallLeanThreshold = 1000.0f;
  } else if (p.fFallLeanSpeed < 0.0f) {
    p.fFallLeanSpeed = 0.75f / p.fFallTime;
  }
  p.fFallSpeedThreshold /= 3.6f;
  if (p.fLowSideFallLeanSpeed < 0.0f) p.fLowSideFallLeanSpeed = 0.45f / p.fLowSideFallTime;
  p.fFrontUpDelay = atLeast(p.fFrontUpDelay, 0.001f);
  p.fFrontUpInertia = inertia(p.fFrontUpInertia);
  if (p.fFrontDownInertia < 0.0f) p.fFrontDownInertia = p.fFrontUpInertia;
  p.fRearUpInertia = inertia(p.fRearUpInertia);
  p.fRearUpInertiaImpBrake1 = inertia(p.fRearUpInertiaImpBrake1);
  p.fRearUpInertiaImpBrake2 = inertia(p.fRearUpInertiaImpBrake2);
  p.fRearUpInertiaImpBrake3 = inertia(p.fRearUpInertiaImpBrake3);
  p.fDriverUp = posture(p.fDriverUp);
  p.fDriverUpBrake = posture(p.fDriverUpBrake);
  p.fDriverNeutral = posture(p.fDriverNeutral);
  p.fDriverNeutralBrake = posture(p.fDriverNeutralBrake);
  p.fDriverDown = posture(p.fDriverDown);
  p.fDriverDownBrake = posture(p.fDriverDownBrake);
  p.fSteerLinearity = atLeast(p.fSteerLinearity, 0.001f);
  speedPair(p.fSteerLimiterSpeed1, p.fSteerLimiterSpeed2);
  speedPair(p.fLeanSpeed1, p.fLeanSpeed2);
  p.fSteerLowSpeedThreshold = atLeast(p.fSteerLowSpeedThreshold / 3.6f, 0.0f);
  p.fSteerHighSpeedThreshold = atLeast(p.fSteerHighSpeedThreshold / 3.6f, p.fSteerLowSpeedThreshold + 1.0f);
  p.fSteerSpeedLinearity = atLeast(p.fSteerSpeedLinearity, 0.001f);
  p.fAccelLeaveTrajectory = clamp01(p.fAccelLeaveTrajectory);
  p.fBrakeLeaveTrajectory = clamp01(p.fBrakeLeaveTrajectory);
  if (p.fHiSideLeanLimit > p.fLeanLimit) p.fHiSideLeanLimit = p.fLeanLimit;
  p.fPowerSkid *= 3.0f;
  p.fHiSpeedPowerSkid *= 3.0f;
  if (p.fHiSpeedPowerSkid < 0.0f) p.fHiSpeedPowerSkid = p.fPowerSkid;
  p.fBrakeSkid *= 3.0f;
  p.fPowerSkidSpeedLowThreshold = atLeast(p.fPowerSkidSpeedLowThreshold / 3.6f, 0.0f);
  p.fPowerSkidSpeedHiThreshold = atLeast(p.fPowerSkidSpeedHiThreshold / 3.6f, p.fPowerSkidSpeedLowThreshold + 1.0f);
  if (p.fSkidLeanLowThreshold < 0.0f) p.fSkidLeanLowThreshold = p.fSkidLeanThreshold * 0.9285f;
  p.fSkidLimit = clamp01(p.fSkidLimit);
  p.fSkidSmorzer = 1.0f / atLeast(p.fSkidSmorzer, 0.001f);
  p.fSkidBackSmorzer = 1.0f / (40.0f * atLeast(p.fSkidBackSmorzer, 0.001f)) + 1.0f;
  p.fBrakeSkidSmorzer = 1.0f / atLeast(p.fBrakeSkidSmorzer, 0.001f);
  p.fBrakeSkidBackSmorzer = 1.0f / (40.0f * atLeast(p.fBrakeSkidBackSmorzer, 0.001f)) + 1.0f;
  p.fSkidLeaveTrajectory = clamp01(p.fSkidLeaveTrajectory < 0.001f ? 0.0f : p.fSkidLeaveTrajectory);
  p.ScaleDisturbances();
  p.fInertiaX *= 0.7f;
  p.fMinCunningSpeed /= 3.6f;
  p.fMinSlipStreamSpeed = atLeast(p.fMinSlipStreamSpeed / 3.6f, 0.0f);
  p.fMaxSlipStreamSpeed /= 3.6f;
  if (p.fMinSlipStreamSpeed >= p.fMaxSlipStreamSpeed) p.fMaxSlipStreamSpeed = p.fMinSlipStreamSpeed + 0.1f;
  if (p.fMaxSlipstreamDistance < 0.001f) p.fMaxSlipstreamDistance = -100.0f;
  p.fMinSlipstreamDistance = atLeast(p.fMinSlipstreamDistance, 0.0f);
  if (p.fMaxSlipstreamDistance <= p.fMinSlipstreamDistance) p.fMinSlipstreamDistance = 0.9f * p.fMaxSlipstreamDistance;
  if (p.fMinSlipstreamDistance >= p.fSlowMaxSlipstreamDistance)
    p.fSlowMaxSlipstreamDistance = p.fMinSlipstreamDistance + 0.1f;
  p.fHardLeanSpeed1 /= 3.6f;
  p.fHardLeanSpeed2 = atLeast(p.fHardLeanSpeed2 / 3.6f, p.fHardLeanSpeed1 + 1.0f);
  p.fLeanBrakeSmorzOutCoeff = 0.0f;
  p.fHiSideTransition = p.fHiSideTransition < 0.0f ? 1.0f : p.fHiSideTransition / 100.0f + 1.0f;
}

inline float atLeastRadius(float r) { return r < 0.1f ? 0.1f : r; }

// Ground contact of one wheel, as the game's obstacle manager finds it: the
// walker is moved to a point 0.42 m below the bottom of the wheel at rest,
// so the ground under a wheel up to that height is found.
inline void Contact(Vehicle& v, Wheel& w, Track& track) {
  const GVector3 bottom(w.m_vRestCentre.x, w.m_vRestCentre.y - w.m_fRadius - 0.02f, w.m_vRestCentre.z);
  GVector3 q = v.m_Body.LocalToWorldPoint(bottom);
  q.y -= 0.4f;
  w.m_oGround.MoveTo(q);
  w.m_oPatch.m_vGroundPoint = w.m_oGround.m_vPos;
  w.m_oPatch.m_vContactPoint = w.m_oGround.m_vPos;
  w.m_oPatch.m_vContactNormal = w.m_oGround.m_oTriangle.m_vNormal;
  w.SetSurfaceType(w.m_oGround.m_oTriangle.TerrainType(), track.table, 1);
}

// A human bike with the built-in set (200 kg) standing on the track. adjust
// may change the Vehicle section before it is turned into working values.
template <typename Adjust>
void SetupBike(Vehicle& v, Track& track, const GVector3& position, bool automatic, Adjust adjust) {
  *Physics::GetTimeStep() = kSubstep;
  Physics::ParameterSet set;
  Physics::VehicleParams& vp = set.m_Vehicle;
  // A 200 kg bike with a 120 N m engine whose wheelies the rider can hold.
  vp.fMass = 200.0f;
  vp.fCGHeight = 0.55f;  // the lever of the wheel forces: the anchors sit 0.6 m below the centre
  vp.fFrontUpInertia = 1.5f;
  vp.fFrontUpControl = 150.0f;
  set.m_Engine.fMaxTorque = 120.0f;
  adjust(vp);
  PrepareParams(vp);
  v.m_Params = vp;
  const float mass = vp.fMass;
  v.m_Body.SetMass(mass);
  v.m_Body.m_vInvInertia = GVector3(1.0f / vp.fInertiaX, 1.0f / vp.fInertiaY, 1.0f / vp.fInertiaZ);
  v.m_vGravity = GVector3(0.0f, -9.81f * mass, 0.0f);
  v.m_fGravity2 = v.m_vGravity.Length2();
  v.m_fSpinLimit = v.m_fSpinLimitScale = (4.0f * mass) * (4.0f * mass);
  v.m_fSlipstreamSpeedScale = 1.0f / (vp.fMaxSlipStreamSpeed - vp.fMinSlipStreamSpeed);
  v.m_pSteerCurve = Physics::GetPowerCurve(vp.fSteerPow, 0.001f);
  v.m_pSteerSpeedCurve = Physics::GetPowerCurve(vp.fSteerSpeedLinearity, 0.001f);
  v.m_pSteerLinearityCurve = Physics::GetPowerCurve(vp.fSteerLinearity, 0.001f);
  v.m_fLowSideTolerance = vp.fLowSideBrakeTolerance;
  v.m_fLowSideRearTolerance = vp.fLowSideRearBrakeTolerance;
  v.m_fBrakeLeaveTrajectory = vp.fBrakeLeaveTrajectory;
  v.m_fGripLeanThreshold = vp.fDryGripLeanThreshold;
  v.m_bSkidsEnabled = (vp.fPowerSkid > 0.001f || vp.fBrakeSkid > 0.001f) ? 1 : 0;
  v.m_Engine.Setup(set.m_Engine);
  v.m_wFlags = Vehicle::kHuman;
  Physics::SKD_VehicleRealism realism{};
  realism.m_bAutomatic = automatic ? 1 : 0;
  realism.m_bTyreModel = 1;
  realism.m_fBrakingPower = 1.0f;
  v.SetRealismOptions(realism);
  v.m_pSpecialTerrains = track.road;
  v.m_nSpecialTerrains = 1;

  const GVector3 cg(0.0f, 0.0f, 0.0f);
  set.m_RearWheel.fCorneringPeakValue *= 2.0f;
  for (int i = 0; i < 2; ++i) {
    Wheel& w = v.m_aWheels[i];
    Physics::WheelGeometry g{};
    g.m_iPosition = i;
    g.m_fRadius = 0.3f;
    g.m_fRake = i == Wheel::kFront ? 0.4f : 0.0f;
    g.m_vPivot = GVector3(0.0f, 0.0f, i == Wheel::kFront ? 0.55f : -0.7f);
    g.m_vModelCentre = GVector3(0.0f, -0.3f, i == Wheel::kFront ? 0.7f : -0.7f);
    g.m_vAnchorOffset = GVector3(0.0f, -0.3f, 0.15f);
    w.SetGeometry(g);
    w.Setup(i == Wheel::kFront ? set.m_FrontWheel : set.m_RearWheel, 1.0f);
    w.SetDecayEndDistance(2e9f);
    w.SetRest(0.0f, cg);
    w.SetStaticCompression(0.5f * 9.81f * mass / w.m_oParams.fSpringStiffness);
    w.m_vPivotFromCG = g.m_vPivot - cg;
    w.m_vAnchorFromCG = i == Wheel::kFront ? g.m_vAnchorOffset + w.m_vPivotFromCG : GVector3(0.0f, -0.3f, -0.7f);
    w.m_poDefaultTerrain = &track.tarmac;
    w.m_fFrontBrakeShare = i == Wheel::kFront ? vp.fBrakeBalance : 1.0f - vp.fBrakeBalance;
    w.m_fRearBrakeShare = i == Wheel::kFront ? vp.fRearBrakeBalance : 1.0f - vp.fRearBrakeBalance;
  }
  const float wheelbase = 1.4f;
  v.m_vSteerGeometry = GVector3(0.0f, 0.0f, wheelbase);
  v.m_fMaxSteer = wheelbase / atLeastRadius(vp.fMinSteerRadius);
  v.m_fMaxBackSteer = wheelbase / atLeastRadius(vp.fMinBackSteerRadius);
  v.m_fHullHalfWidth = 0.4f;
  v.m_Body.Reset();
  v.m_Body.m_vForce = v.m_Body.m_vTorque = GVector3(0.0f, 0.0f, 0.0f);
  v.SetPosition(position);
  v.Reset(true);
  v.m_Body.UpdateVelocities();
  v.UpdateWheelFrames();
  for (Wheel& w : v.m_aWheels) {
    w.m_oGround.Locate(w.m_vAnchor.x, w.m_vAnchor.z, &track.map);
    Contact(v, w, track);
  }
}

inline void SetupBike(Vehicle& v, Track& track, const GVector3& position, bool automatic = true) {
  SetupBike(v, track, position, automatic, [](Physics::VehicleParams&) {});
}

// What a race of bikes saw: fall requests answered by UpdateMotion.
struct StepLog {
  int falls = 0;
};

// One sub-step of several bikes in the race's order.
inline void Substep(Vehicle* const* bikes, size_t count, Track& track, float dt, bool first, StepLog* log = nullptr) {
  for (size_t i = 0; i < count; ++i) {
    Vehicle& v = *bikes[i];
    v.m_vReferencePoint = v.m_Body.m_vPosition;
    v.BeginStep(dt, first);
    v.ApplyControls(dt, false);
  }
  if (first) {
    for (size_t i = 0; i < count; ++i) {
      Vehicle& follower = *bikes[i];
      if (follower.m_wFlags & (Vehicle::kNotRacing3 | Vehicle::kNoSlipstream)) continue;
      for (size_t j = 0; j < count; ++j) {
        if (i == j) continue;
        const Vehicle& leader = *bikes[j];
        const float d = (leader.m_vReferencePoint - follower.m_vReferencePoint).Length();
        if (d > 0.0f && d < follower.m_Params.fMaxSlipstreamDistance)
          follower.ApplySlipstream(leader.m_vReferencePoint, leader.m_Body.m_vVelocity, leader.m_State.m_fSpeed,
                                   follower.m_fHullHalfWidth + leader.m_fHullHalfWidth);
      }
    }
  }
  for (size_t i = 0; i < count; ++i) {
    Vehicle& v = *bikes[i];
    const int n = v.m_Params.iIterations < 1 ? 1 : v.m_Params.iIterations;
    const float h = dt / static_cast<float>(n);
    for (int it = 0; it < n; ++it) {
      if (it > 0) v.UpdateWheelFrames();
      v.UpdateForces(h, it == 0);
      if (v.UpdateMotion(h) == Vehicle::kMotionFall && log) ++log->falls;
      if (v.IsHuman() && v.SkidState() != Vehicle::kSkidCrashed) v.UpdateRiderAids(h);
    }
    v.m_State.m_fDistance += v.m_State.m_fSpeed * dt;
    for (Wheel& w : v.m_aWheels) Contact(v, w, track);
    v.m_Engine.CheckBackfire(dt);
  }
}

inline void Substep(Vehicle& v, Track& track, float dt, bool first, StepLog* log = nullptr) {
  Vehicle* one = &v;
  Substep(&one, 1, track, dt, first, log);
}

// One race step of 1/60 s: two sub-steps.
inline void RaceStep(Vehicle* const* bikes, size_t count, Track& track, StepLog* log = nullptr) {
  Substep(bikes, count, track, kSubstep, true, log);
  Substep(bikes, count, track, kSubstep, false, log);
}

inline void RaceStep(Vehicle& v, Track& track, StepLog* log = nullptr) {
  Vehicle* one = &v;
  RaceStep(&one, 1, track, log);
}

// Turns the whole bike about the vertical through its centre of mass.
inline void TurnAboutVertical(Vehicle& v, float angle) {
  const float c = std::cos(angle), s = std::sin(angle);
  auto turn = [c, s](const GVector3& a) { return GVector3(a.x * c + a.z * s, a.y, a.z * c - a.x * s); };
  Physics::RigidBody& b = v.m_Body;
  b.m_mMatrix = ORV::GMatrix(turn(b.m_mMatrix.GetXAxis()), turn(b.m_mMatrix.GetYAxis()), turn(b.m_mMatrix.GetZAxis()));
  b.SyncOrientationFromMatrix();
  b.m_vMomentum = turn(b.m_vMomentum);
  b.m_vAngularMomentum = turn(b.m_vAngularMomentum);
  b.UpdateVelocities();
  v.UpdateWheelFrames();
}

// The driver's hand on the bars until the real force step and the AI exist:
// turns the bike (body, momentum and spin alike) by at most maxTurn radians
// towards the course's direction, aiming lookahead metres ahead at the
// centre line.
inline void SteerBack(Vehicle& v, const Oval& course, float maxTurn = 0.06f, float lookahead = 8.0f) {
  const Physics::RigidBody& b = v.m_Body;
  float ux, uz, offset;
  course.Locate(b.m_vPosition.x, b.m_vPosition.z, ux, uz, offset);
  // Direction of travel: the outward normal turned a quarter.
  const float wanted = std::atan2(-uz, ux) - std::atan(offset / lookahead);
  const GVector3& vel = b.m_vVelocity;
  const GVector3& forward = b.m_mMatrix.GetZAxis();
  const bool moving = vel.x * vel.x + vel.z * vel.z > 0.25f;
  const float heading = moving ? std::atan2(vel.x, vel.z) : std::atan2(forward.x, forward.z);
  float turn = std::remainder(wanted - heading, 2.0f * 3.14159265f);
  turn = turn > maxTurn ? maxTurn : (turn < -maxTurn ? -maxTurn : turn);
  TurnAboutVertical(v, turn);
}

// Both wheels' walkers found ground on the map at their last contact.
inline bool AllWheelsOnMap(const Vehicle& v) {
  for (const Wheel& w : v.m_aWheels)
    if (w.m_oGround.m_uFlags & 1u) return false;
  return true;
}

inline uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace simtest
