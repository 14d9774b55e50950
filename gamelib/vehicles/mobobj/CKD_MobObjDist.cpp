/*
 * Builds a box body from a model box and gives it its own ground braking and bike test. Setup
 * centres the eight corners on the middle of the box and passes them to FinishSetup. ApplyForces
 * then picks a braking method by spin, and the bike test tries the front wheel before the rear
 * one.
 */
#include "gamelib/vehicles/mobobj/CKD_MobObjDist.h"

#include <cmath>

#include "libs/physics/Wheel.h"

using ORV::GVector3;

namespace mobobj_box {

// Smallest full extent a model box gives a box object.
constexpr float kMinExtent = 0.01f;
// Above this squared spin the box on the ground is slowed by impulses.
constexpr float kFastSpin2 = 14.0f;

// Corners 0 to 3 go round the bottom and corner i + 4 stands above corner i, so row 1 joins 0, 2
// and 5. The order must match the points in Setup.
const int kBoxEdges[8][3] = {{1, 3, 4}, {0, 2, 5}, {1, 3, 6}, {0, 2, 7}, {0, 5, 7}, {1, 4, 6}, {2, 5, 7}, {3, 4, 6}};

float Extent(float lo, float hi, float scale) {
  // The result is half the extent, never below 0.005, so a flat box still has a finite inertia.
  const float e = std::fabs((hi - lo) * 0.5f * scale);
  return e * 2.0f >= kMinExtent ? e : kMinExtent * 0.5f;
}

}  // namespace mobobj_box

int CKD_MobObjDist::Setup(ORV::CObject3d* object, const GVector3& s, const ORV::GQuaternion& q, const GVector3&,
                          const GVector3& p, const GVector3& m, const GVector3& M) {
  using mobobj_box::Extent;
  const GVector3 k((M.x + m.x) * 0.5f * s.x, (M.y + m.y) * 0.5f * s.y, (M.z + m.z) * 0.5f * s.z);
  const GVector3 e(Extent(m.x, M.x, s.x), Extent(m.y, M.y, s.y), Extent(m.z, M.z, s.z));
  const GVector3 w = e * 2.0f;
  // The inverse inertia of a unit-mass box is 12 / (sum of two squared sides); the factor 2
  // doubles it, so a 1 x 1 x 1 box gets 12 instead of 6 and turns more easily.
  m_Body.m_vInvInertia = GVector3(2.0f * 12.0f / (w.y * w.y + w.z * w.z), 2.0f * 12.0f / (w.x * w.x + w.z * w.z),
                                  2.0f * 12.0f / (w.x * w.x + w.y * w.y));
  m_vModelOffset = -k;
  const GVector3 points[8] = {GVector3(e.x, -e.y, -e.z), GVector3(e.x, -e.y, e.z), GVector3(-e.x, -e.y, e.z),
                              GVector3(-e.x, -e.y, -e.z), GVector3(e.x, e.y, -e.z),  GVector3(e.x, e.y, e.z),
                              GVector3(-e.x, e.y, e.z),   GVector3(-e.x, e.y, -e.z)};
  FinishSetup(object, s, q, p, k, points);
  return 1;
}

void CKD_MobObjDist::ApplyForces(float dt, float friction) {
  Physics::RigidBody& b = m_Body;
  if (b.m_vAngularVelocity.Length2() <= mobobj_box::kFastSpin2) {
    ApplyRollingResistance();
  } else {
    const float sigma = b.m_vAngularVelocity.y > 0.0f ? 1.0f : -1.0f;
    for (int i = 0; i < m_iNumVerts; ++i) {
      if (!m_abContact[i]) continue;
      // Each touching corner gets an impulse at right angles to its flat lever, directed against
      // the spin about the vertical. Levers under 0.3 are stretched to 0.3, so that a corner near
      // the axis still brakes: a length of 0.1 is multiplied by 3.
      GVector3 r(m_aLevers[i].x, 0.0f, m_aLevers[i].z);
      const float l2 = r.Length2();
      if (l2 < 1e-6f)
        r = GVector3(0.3f, 0.0f, 0.0f);
      else if (l2 < 0.09f)
        r = r * (0.3f / std::sqrt(l2));
      ApplyImpulse(0.6f, r ^ GVector3(0.0f, sigma, 0.0f), r);
    }
  }
  ApplyFrictionAndSpinLimit(dt, friction);
}

bool CKD_MobObjDist::CheckCollWithCarAndApplyImpulse(CKD_PhysicsComponent& bike, float dt, float restitution) {
  // Each wheel test falls back to the hull test when the wheel misses, so a hull hit found after
  // the front wheel already ends the search before the rear wheel is tried.
  if (CheckWheelCollision(bike, Physics::Wheel::kFront, dt, restitution)) return true;
  return CheckWheelCollision(bike, Physics::Wheel::kRear, dt, restitution);
}

int CKD_MobObjDist::Edges(int i, const int*& joined) const {
  if (i < 0 || i > 7) {
    joined = nullptr;
    return 0;
  }
  joined = mobobj_box::kBoxEdges[i];
  return 3;
}
