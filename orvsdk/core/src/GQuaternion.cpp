/*
 * Wraps the GMath quaternion functions for products, matrix conversion and interpolation, and
 * builds rotations from an axis and an angle itself.
 */
#include "orv/GQuaternion.h"

#include <cmath>

#include "orv/GMathLib.h"
#include "orv/GMatrix.h"

namespace ORV {

GQuaternion GQuaternion::operator*(const GQuaternion& q) const {
  GQuaternion r;
  // The operands go in reversed, so p * q calls the multiply with q first. Quaternion products do
  // not commute, so swapping them would change the order of the rotations.
  return GMathQuaternionMultiply(r, q, *this);
}

GQuaternion& GQuaternion::FromMatrix(const GMatrix& m) { return GMathQuaternionRotationMatrix(*this, m); }

void GQuaternion::ToMatrix(GMatrix& out) const { GMathMatrixRotationQuaternion(out, *this); }

GQuaternion& GQuaternion::Slerp(const GQuaternion& a, const GQuaternion& b, float t) {
  return GMathQuaternionSlerp(*this, a, b, t);
}

GQuaternion& GQuaternion::Squad(const GQuaternion& q1, const GQuaternion& a, const GQuaternion& b,
                                const GQuaternion& c, float t) {
  return GMathQuaternionSquad(*this, q1, a, b, c, t);
}

void GQuaternion::CalculateSquadControlQuaternions(const GQuaternion& q0, const GQuaternion& q1,
                                                   const GQuaternion& q2, const GQuaternion& q3,
                                                   GQuaternion& a, GQuaternion& b) {
  GMathQuaternionSquadSetup(&a, &b, nullptr, q0, q1, q2, q3);
}

GQuaternion& GQuaternion::BuildRotationRad(const GVector3& axis, float angle) {
  // The axis may have any length except zero, which gives the identity whatever the angle. Half
  // the angle is used: axis (0, 0, 2) with angle pi gives (0, 0, 1) and w = cos(pi / 2), about 0.
  if (axis.Length2() > 0.0f) {
    const GVector3 v = axis / axis.Length() * std::sin(angle / 2.0f);
    Set(v.x, v.y, v.z, std::cos(angle / 2.0f));
  } else {
    SetRotIdentity();
  }
  return *this;
}

}  // namespace ORV
