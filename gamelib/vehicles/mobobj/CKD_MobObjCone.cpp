/*
 * Fits a cone body to a model box and plugs it into the shared mobile-object code. Setup derives
 * inertia and five points about the centre of mass and passes them to FinishSetup. After that,
 * Edges tells the hull test in CheckHullCollision which points are joined.
 */
#include "gamelib/vehicles/mobobj/CKD_MobObjCone.h"

#include <cmath>

using ORV::GVector3;

namespace mobobj_cone {

// Smallest size a model box gives a cone, so that a flat or empty box
// never makes an infinite inertia.
constexpr float kMinSize = 0.01f;

// Rows 0 to 3 hold three neighbours and a padding zero, which the count of 3 from Edges keeps
// callers from reading.
const int kConeEdges[5][4] = {{1, 3, 4}, {0, 2, 4}, {1, 3, 4}, {0, 2, 4}, {0, 1, 2, 3}};

}  // namespace mobobj_cone

int CKD_MobObjCone::Setup(ORV::CObject3d* object, const GVector3& s, const ORV::GQuaternion& q, const GVector3&,
                          const GVector3& p, const GVector3& m, const GVector3& M) {
  using mobobj_cone::kMinSize;
  float a = std::fabs(M.x - m.x) * s.x * 0.5f;
  float h = (M.y - m.y) * s.y;
  // The negated comparison also catches NaN, which a plain "less than" would let through.
  if (!(std::fabs(a) >= kMinSize)) a = kMinSize;
  if (!(std::fabs(h) >= kMinSize)) h = kMinSize;
  a = std::fabs(a);
  const float c = 0.3f * h - m.y;
  // This is the inverse inertia of a solid cone of unit mass and base radius a: with a = 0.2 and h
  // = 0.5, 1 / 0.015375 = 65 about x and z.
  m_Body.m_vInvInertia = GVector3(1.0f / (0.0375f * h * h + 0.15f * a * a), 1.0f / (0.3f * a * a),
                                  1.0f / (0.0375f * h * h + 0.15f * a * a));
  m_vModelOffset = GVector3(0.0f, -c, 0.0f);
  const GVector3 points[5] = {GVector3(a, -c, -a), GVector3(a, -c, a), GVector3(-a, -c, a), GVector3(-a, -c, -a),
                              GVector3(0.0f, h - c, 0.0f)};
  FinishSetup(object, s, q, p, GVector3(0.0f, c, 0.0f), points);
  return 1;
}

void CKD_MobObjCone::ApplyForces(float dt, float friction) {
  ApplyRollingResistance();
  ApplyFrictionAndSpinLimit(dt, friction);
}

bool CKD_MobObjCone::CheckCollWithCarAndApplyImpulse(CKD_PhysicsComponent& bike, float dt, float restitution) {
  return CheckHullCollision(bike, dt, restitution, 0.04f);
}

int CKD_MobObjCone::Edges(int i, const int*& joined) const {
  if (i < 0 || i > 4) {
    joined = nullptr;
    return 0;
  }
  joined = mobobj_cone::kConeEdges[i];
  return i == 4 ? 4 : 3;
}
