// A small stand-in for the race's physics step, shared by the tests and the
// benchmarks: a bike with the built-in parameter set on a flat tarmac map,
// stepped with BeginStep, ApplyControls and a simple force pass (weight,
// suspension along the wheel axes, engine drive through a plain traction
// law), the body integration and the wheels' suspension and rotation.
// It exercises every per-step path of the library with fixed arithmetic, so
// the same inputs must give the same snapshot bytes in every build.
//
// For runs longer than a few seconds there is a closed course (an oval
// road) and a guide that turns each bike back towards its centre line: the
// stand-in has no steering forces, so without it every bike leaves the map.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "libs/physics/AdjMap.h"
#include "libs/physics/ParameterSet.h"
#include "libs/physics/Vehicle.h"
#include "tools/adjbuild/AdjMapWriter.h"

namespace simtest {

using Physics::Vehicle;
using Physics::Wheel;
using ORV::GVector3;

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
    for (auto& v : tarmac.m_aValues) v = SKD_TerrainValues{1, -1, -1, 2, 0, 5, 10, 0, 1};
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

inline void SetupBike(Vehicle& v, Track& track, const GVector3& position, bool automatic = true) {
  Physics::ParameterSet set;
  const Physics::VehicleParams& vp = set.m_Vehicle;
  v.m_Params = vp;
  v.m_Params.fMass = 200.0f;
  const float mass = v.m_Params.fMass;
  v.m_Body.SetMass(mass);
  v.m_Body.m_vInvInertia = GVector3(1.0f / vp.fInertiaX, 1.0f / vp.fInertiaY, 1.0f / vp.fInertiaZ);
  v.m_vGravity = GVector3(0.0f, -9.81f * mass, 0.0f);
  v.m_fGravity2 = v.m_vGravity.Length2();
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
  }
  v.SetPosition(position);
  v.Reset(true);
  v.m_Body.UpdateVelocities();
  v.UpdateWheelFrames();
  for (Wheel& w : v.m_aWheels) w.m_oGround.Locate(w.m_vAnchor.x, w.m_vAnchor.z, &track.map);
}

// Ground contact of one wheel: the walker follows the contact point.
inline void Contact(Wheel& w, Track& track) {
  w.m_oGround.MoveTo(w.m_vAnchor);
  w.m_oPatch.m_vGroundPoint = w.m_oGround.m_vPos;
  w.m_oPatch.m_vContactPoint = w.m_oGround.m_vPos;
  w.m_oPatch.m_vContactNormal = w.m_oGround.m_oTriangle.m_vNormal;
  w.SetSurfaceType(w.m_oGround.m_oTriangle.TerrainType(), track.table, 1);
}

inline void Substep(Vehicle& v, Track& track, float dt, bool first) {
  for (Wheel& w : v.m_aWheels) Contact(w, track);
  v.BeginStep(dt, first);
  v.ApplyControls(dt, false);
  Physics::RigidBody& b = v.m_Body;
  Physics::Engine& e = v.m_Engine;
  Wheel& rear = v.Rear();
  for (Wheel& w : v.m_aWheels) {
    Contact(w, track);
    w.ComputeGroundCompression();
    w.ComputeSuspensionForce();
    const float load = w.m_fSuspensionForce > 0.0f ? w.m_fSuspensionForce : 0.0f;
    b.AddForceAtPoint(w.m_vAnchor, w.m_vAxis * load);
    // Plain traction: the contact's longitudinal slip speed pulls the body
    // (through its centre: this stand-in has no pitch control) and brakes
    // the wheel, bounded by the load.
    const float vLong = w.m_vContactVelocity * w.m_vLongitudinal;
    const float slipSpeed = w.m_State.m_fSpin * w.m_fRadius - vLong;
    float f = 800.0f * slipSpeed;
    const float limit = 1.2f * load;
    f = f > limit ? limit : (f < -limit ? -limit : f);
    if (w.IsNearGround()) {
      b.AddForceAtPoint(b.m_vPosition, w.m_vLongitudinal * f);
      w.m_fDriveTorque = -f * w.m_fRadius;
    }
    w.m_State.m_fTractionSlip = std::fabs(slipSpeed) / (std::fabs(vLong) + 1.0f);
    w.m_fBrakeTorque = (w.m_iPosition == Wheel::kFront ? v.m_fFrontBrake : v.m_fRearBrake) * 400.0f;
  }
  b.AddForceAtPoint(b.m_vPosition, v.m_vGravity);
  e.UpdateTorque();
  if (!e.IsOff()) e.IntegrateSpeed(dt);
  if (e.m_cGear != Physics::Engine::kNeutral) {
    const float iw = rear.m_oParams.fInertia;
    rear.m_State.m_fSpin = e.CoupleToWheel(iw * rear.m_State.m_fSpin, v.m_fThrottle, false, iw) / iw;
  }
  b.Integrate(dt);
  v.m_State.m_fSpeed = b.m_vVelocity.Length();
  v.m_State.m_fDistance += v.m_State.m_fSpeed * dt;
  for (Wheel& w : v.m_aWheels) {
    w.m_fSuspensionAccel = 0.0f;
    w.IntegrateSuspension(dt);
    w.AdvanceRotation(dt);
  }
  v.UpdateWheelFrames();
  e.CheckBackfire(dt);
}

// One race step of 1/60 s: two sub-steps.
inline void RaceStep(Vehicle& v, Track& track) {
  const float dt = 1.0f / 120.0f;
  Substep(v, track, dt, true);
  Substep(v, track, dt, false);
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
