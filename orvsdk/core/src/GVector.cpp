/*
 * Defines the constant vectors and the operations that need matrices, quaternions or trigonometry.
 * Most transforms come in pairs: one changes the vector in place, the other returns a changed
 * copy, both through the same GMath call. The remaining ones build their result here from matrix
 * axes, an inverse transpose or a quaternion product.
 */
#include "orv/GVector.h"

#include <cmath>

#include "orv/GMathLib.h"
#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"

namespace ORV {

// constinit makes the compiler set these values before run-time initialization begins, so static
// objects in other source files can use them at start-up.
constinit const GVector2 GVector2::ZERO(0.0f, 0.0f);
constinit const GVector2 GVector2::UNIT(1.0f, 1.0f);
constinit const GVector2 GVector2::UNIT_X(1.0f, 0.0f);
constinit const GVector2 GVector2::UNIT_Y(0.0f, 1.0f);
constinit const GVector2 GVector2::NEG_UNIT(-1.0f, -1.0f);
constinit const GVector2 GVector2::NEG_UNIT_X(-1.0f, 0.0f);
constinit const GVector2 GVector2::NEG_UNIT_Y(0.0f, -1.0f);

constinit const GVector3 GVector3::ZERO(0.0f, 0.0f, 0.0f);
constinit const GVector3 GVector3::UNIT(1.0f, 1.0f, 1.0f);
constinit const GVector3 GVector3::UNIT_X(1.0f, 0.0f, 0.0f);
constinit const GVector3 GVector3::UNIT_Y(0.0f, 1.0f, 0.0f);
constinit const GVector3 GVector3::UNIT_Z(0.0f, 0.0f, 1.0f);
constinit const GVector3 GVector3::NEG_UNIT(-1.0f, -1.0f, -1.0f);
constinit const GVector3 GVector3::NEG_UNIT_X(-1.0f, 0.0f, 0.0f);
constinit const GVector3 GVector3::NEG_UNIT_Y(0.0f, -1.0f, 0.0f);
constinit const GVector3 GVector3::NEG_UNIT_Z(0.0f, 0.0f, -1.0f);

constinit const GVector4 GVector4::ZERO(0.0f, 0.0f, 0.0f, 0.0f);
constinit const GVector4 GVector4::UNIT(1.0f, 1.0f, 1.0f, 1.0f);
constinit const GVector4 GVector4::UNIT_X(1.0f, 0.0f, 0.0f, 0.0f);
constinit const GVector4 GVector4::UNIT_Y(0.0f, 1.0f, 0.0f, 0.0f);
constinit const GVector4 GVector4::UNIT_Z(0.0f, 0.0f, 1.0f, 0.0f);
constinit const GVector4 GVector4::UNIT_W(0.0f, 0.0f, 0.0f, 1.0f);
constinit const GVector4 GVector4::NEG_UNIT(-1.0f, -1.0f, -1.0f, -1.0f);
constinit const GVector4 GVector4::NEG_UNIT_X(-1.0f, 0.0f, 0.0f, 0.0f);
constinit const GVector4 GVector4::NEG_UNIT_Y(0.0f, -1.0f, 0.0f, 0.0f);
constinit const GVector4 GVector4::NEG_UNIT_Z(0.0f, 0.0f, -1.0f, 0.0f);
constinit const GVector4 GVector4::NEG_UNIT_W(0.0f, 0.0f, 0.0f, -1.0f);

GVector3& GVector3::TransformPoint(const GMatrix& m) { return GMathVec3TransformCoord(*this, *this, m); }

GVector3 GVector3::GetTransformedPoint(const GMatrix& m) const {
  GVector3 r;
  return GMathVec3TransformCoord(r, *this, m);
}

GVector3& GVector3::TransformVect(const GMatrix& m) { return GMathVec3TransformNormal(*this, *this, m); }

GVector3 GVector3::GetTransformedVect(const GMatrix& m) const {
  GVector3 r;
  return GMathVec3TransformNormal(r, *this, m);
}

GVector3& GVector3::TransformPointAff(const GMatrix& m) {
  GMathVec3TransformNormal(*this, *this, m);
  // The translation is added after the matrix has turned and scaled the vector; added earlier, it
  // would be transformed as well.
  return *this += m.GetTranslation();
}

GVector3& GVector3::TransformNormal(const GMatrix& m) {
  GMatrix inv(m);
  // Surface normals need the inverse transpose to stay perpendicular under uneven scaling: with
  // scale (2, 1, 1), (1, 1, 0) becomes (0.5, 1, 0). Translation must not affect a direction, so it
  // is removed first. The result is not brought back to unit length.
  inv.SetTranslation(GVector3(0.0f, 0.0f, 0.0f));
  // A singular matrix has no inverse transpose; the copy is used as it is.
  GMathMatrixInverse(inv, nullptr, inv);
  inv.Transpose3x3();
  return GMathVec3TransformNormal(*this, *this, inv);
}

GVector3& GVector3::InvTransformPointON(const GMatrix& m) {
  const GVector3 d = *this - m.GetTranslation();
  // Dot products with the axes undo the matrix only if the axes are perpendicular and of unit
  // length. With unrotated axes and translation (5, 0, 0), the point (7, 1, 0) becomes (2, 1, 0).
  Set(d * m.GetXAxis(), d * m.GetYAxis(), d * m.GetZAxis());
  return *this;
}

GVector3& GVector3::InvTransformVectON(const GMatrix& m) {
  const GVector3 d = *this;
  Set(d * m.GetXAxis(), d * m.GetYAxis(), d * m.GetZAxis());
  return *this;
}

// q must be of unit length, since the conjugate stands in for the inverse; otherwise the vector is
// also scaled.
GVector3& GVector3::Transform(const GQuaternion& q) {
  // conj(q) applied after (v, 0) then q, in the rotation-sequence product.
  GQuaternion r(x, y, z, 0.0f), c;
  GMathQuaternionMultiply(r, r, q);
  GMathQuaternionConjugate(c, q);
  GMathQuaternionMultiply(r, c, r);
  Set(r.x, r.y, r.z);
  return *this;
}

float GVector3::GetAngleRad(const GVector3& other) const {
  const float c = (*this * other) / std::sqrt(Length2() * other.Length2());
  // Rounding can push the cosine just past 1 or -1, where acos gives NaN, so values near the ends
  // are snapped. Angles below about 0.8 degrees therefore return 0. Both vectors need a length
  // above zero.
  if (c < -0.9999f) return kPi;
  if (c > 0.9999f) return 0.0f;
  return std::acos(c);
}

// Yaw is measured from +z towards +x, and a vector pointing up has negative pitch: (1, 0, 0) gives
// yaw pi / 2, and (0, 1, 0) gives pitch -pi / 2. A direction does not fix roll, so that stays 0.
GVector3 GVector3::AxisToEulerRad() const {
  const GVector3 n = Normalized();
  const float yaw = std::atan2(n.x, n.z);
  const float my = -n.y;
  float pitch;
  if (my < -0.9999f)
    pitch = -kHalfPi;
  else if (my > 0.9999f)
    pitch = kHalfPi;
  else
    pitch = std::asin(my);
  return GVector3(pitch, yaw, 0.0f);
}

GVector3 GVector3::AxisToEulerDeg() const { return AxisToEulerRad() * kRadToDeg; }

GVector4& GVector4::Transform(const GMatrix& m) { return GMathVec4Transform(*this, *this, m); }

GVector4 GVector4::GetTransformed(const GMatrix& m) const {
  GVector4 r;
  return GMathVec4Transform(r, *this, m);
}

}  // namespace ORV
