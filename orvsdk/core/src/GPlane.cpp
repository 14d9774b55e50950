/*
 * Works on planes held as a*x + b*y + c*z + d = 0, and hands most of the arithmetic to the GMath
 * functions. The segment and ray tests first decide from the side or distance of two points
 * whether a hit is possible, then share the plain line intersection. The two matrix transforms
 * that take an inverse normalize the plane before using it. CalculateIntersection guards
 * CalculateIntersectionUnparallel, which divides by a value that vanishes for parallel planes.
 */
#include "orv/GPlane.h"

#include <cmath>

#include "orv/GMathLib.h"
#include "orv/GMatrix.h"

namespace ORV {

void GPlane::Assign(const GVector3& point, const GVector3& normal) {
  GMathPlaneFromPointNormal(*this, point, normal);
}

void GPlane::Assign(const GVector3& p1, const GVector3& p2, const GVector3& p3) {
  GMathPlaneFromPoints(*this, p1, p2, p3);
}

GPlane& GPlane::Normalize() { return GMathPlaneNormalize(*this, *this); }

GVector3 GPlane::Project(const GVector3& p) const {
  // Starting from p gives the result a defined value even if the intersection call leaves it
  // unwritten.
  GVector3 out = p;
  GMathPlaneIntersectLine(out, *this, p, p + GetNormal());
  return out;
}

GPlane& GPlane::Transform(const GMatrix& m) {
  Normalize();
  GMatrix inv;
  // Plane coefficients move by the inverse transpose of the point matrix. Without an inverse the
  // plane stays where it was, but is already normalized.
  if (!m.GetInverse(inv)) return *this;
  inv.Transpose();
  return GMathPlaneTransform(*this, *this, inv);
}

GPlane& GPlane::TransformON(const GMatrix& m) {
  Normalize();
  GMatrix inv;
  m.GetInverseON(inv);
  inv.Transpose();
  return GMathPlaneTransform(*this, *this, inv);
}

GPlane& GPlane::TransformAsVector4(const GMatrix& m) { return GMathPlaneTransform(*this, *this, m); }

bool GPlane::GetLineIntersection(GVector3& out, const GVector3& p1, const GVector3& p2) const {
  return GMathPlaneIntersectLine(out, *this, p1, p2);
}

bool GPlane::GetSegmentIntersection(GVector3& out, const GVector3& p1, const GVector3& p2) const {
  if (IsInPositiveHalfSpace(p1) == IsInPositiveHalfSpace(p2)) return false;
  return GMathPlaneIntersectLine(out, *this, p1, p2);
}

bool GPlane::GetRayIntersection(GVector3& out, const GVector3& origin, const GVector3& through) const {
  const float s0 = GetDot4(origin);
  const float s1 = GetDot4(through);
  // A hit lies ahead if the points are on opposite sides or the second is nearer the plane:
  // distances 4 then 2 pass, 2 then 4 fail.
  if (!(s0 * s1 < 0.0f || std::fabs(s1) < std::fabs(s0))) return false;
  return GMathPlaneIntersectLine(out, *this, origin, through);
}

bool GPlane::IsParallel(const GPlane& other) const {
  const GVector3 n1 = GetNormal(), n2 = other.GetNormal();
  const float dot = n1 * n2;
  // The squared dot product equals the product of squared lengths exactly when the normals are
  // parallel, whichever way they point. The tolerance is absolute, so it is tighter for long
  // normals; for unit normals it accepts about 1.8 degrees.
  return std::fabs(dot * dot - n1.Length2() * n2.Length2()) < 0.001f;
}

void GPlane::CalculateIntersectionUnparallel(GVector3& point, GVector3& direction, const GPlane& other,
                                             const GVector3& reference) const {
  direction = GetNormal() ^ other.GetNormal();
  // The axis where the line is steepest is fixed from the reference point;
  // the two plane equations give the other two coordinates (Cramer's rule).
  const float ax = std::fabs(direction.x), ay = std::fabs(direction.y), az = std::fabs(direction.z);
  // With i and j following k cyclically, det below equals direction[k], so taking the largest
  // component gives the largest divisor. For z = 0 and x = 0 the direction is (0, 1, 0), k is 1,
  // and the point is (0, reference.y, 0).
  int k = 0;
  if (ay > ax) k = 1;
  if (az > (k == 0 ? ax : ay)) k = 2;
  const int i = (k + 1) % 3, j = (k + 2) % 3;
  const float n1[3] = {a, b, c};
  const float n2[3] = {other.a, other.b, other.c};
  const float r[3] = {reference.x, reference.y, reference.z};
  const float rhs1 = -d - n1[k] * r[k];
  const float rhs2 = -other.d - n2[k] * r[k];
  const float det = n1[i] * n2[j] - n1[j] * n2[i];
  float p[3];
  p[k] = r[k];
  p[i] = (rhs1 * n2[j] - n1[j] * rhs2) / det;
  p[j] = (n1[i] * rhs2 - rhs1 * n2[i]) / det;
  point.Set(p[0], p[1], p[2]);
}

bool GPlane::CalculateIntersection(GVector3& point, GVector3& direction, const GPlane& other,
                                   const GVector3& reference) const {
  if (IsParallel(other)) return false;
  CalculateIntersectionUnparallel(point, direction, other, reference);
  return true;
}

}  // namespace ORV
