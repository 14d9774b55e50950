// A small stand-in for the race's physics step, shared by the tests and the
// benchmarks: a bike with the built-in parameter set on a flat tarmac map,
// stepped with BeginStep, ApplyControls and a simple force pass (weight,
// suspension along the wheel axes, engine drive through a plain traction
// law), the body integration and the wheels' suspension and rotation.
// It exercises every per-step path of the library with fixed arithmetic, so
// the same inputs must give the same snapshot bytes in every build.
#pragma once

#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "libs/physics/AdjMap.h"
#include "libs/physics/ParameterSet.h"
#include "libs/physics/Vehicle.h"
#include "libs/physics/AdjMapWriter.h"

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
    std::vector<uint8_t> bytes;
    std::string error;
    adjbuild::BuildAdjMapFile(adjbuild::MakeFlatGrid(cells, cells, size, -half, -half), bytes, error);
    map.LoadFromMemory(bytes.data(), bytes.size());
    tarmac.m_iMaterialIndex = 0;
    for (auto& v : tarmac.m_aValues) v = SKD_TerrainValues{1, -1, -1, 2, 0, 5, 10, 0, 1};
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

inline uint64_t Fnv1a(const uint8_t* p, size_t n) {
  uint64_t h = 1469598103934665603ull;
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

}  // namespace simtest
