// Oriented plane a x + b y + c z + d = 0; the normal (a, b, c) comes first.
// A point is on the positive side when the plane's value there is 0 or more.
// The normal is not kept normalised unless an operation says so.
#pragma once

#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class GMatrix;

// Declared 16-byte aligned: containers of it keep 16-byte aligned buffers.
class ORV_API GPlane {
 public:
  alignas(16) float a;
  float b, c, d;

  // The plane z = 0 with its positive side towards +z.
  constexpr GPlane() : a(0.0f), b(0.0f), c(1.0f), d(0.0f) {}
  constexpr GPlane(float fa, float fb, float fc, float fd) : a(fa), b(fb), c(fc), d(fd) {}
  // Through the point with the given normal (kept as given).
  GPlane(const GVector3& point, const GVector3& normal) { Assign(point, normal); }
  // Through three points, unit normal (p2 - p1) x (p3 - p1).
  GPlane(const GVector3& p1, const GVector3& p2, const GVector3& p3) { Assign(p1, p2, p3); }

  void Assign(const GVector3& point, const GVector3& normal);
  void Assign(const GVector3& p1, const GVector3& p2, const GVector3& p3);

  float GetA() const { return a; }
  float GetB() const { return b; }
  float GetC() const { return c; }
  float GetD() const { return d; }
  void SetA(float v) { a = v; }
  void SetB(float v) { b = v; }
  void SetC(float v) { c = v; }
  void SetD(float v) { d = v; }
  GVector3 GetNormal() const { return GVector3(a, b, c); }
  float GetNormalLength2() const { return a * a + b * b + c * c; }

  // Scales the four terms so the normal has unit length (all zero for a
  // plane without a normal).
  GPlane& Normalize();
  GPlane& FlipNormal() { a = -a; b = -b; c = -c; d = -d; return *this; }

  float GetDot4(const GVector3& p) const { return a * p.x + b * p.y + c * p.z + d; }
  bool IsInPositiveHalfSpace(const GVector3& p) const { return GetDot4(p) >= 0.0f; }
  bool IsOnSurface(const GVector3& p, float tolerance) const { return std::fabs(GetDot4(p)) < tolerance; }

  // Vector from the plane to the point, along the normal.
  GVector3 GetDistanceVector(const GVector3& p) const { return GetNormal() * (GetDot4(p) / GetNormalLength2()); }
  GVector3 GetSurfacePoint() const { return GetNormal() * (-d / GetNormalLength2()); }
  // The point moved along the normal onto the plane.
  GVector3 Project(const GVector3& p) const;

  GPlane& Translate(const GVector3& v) { d = d - (GetNormal() * v); return *this; }
  // Normalises, then transforms by the transposed inverse of the matrix. A
  // singular matrix leaves the plane normalised but untransformed.
  GPlane& Transform(const GMatrix& m);
  // The same with the orthonormal inverse (rotation and translation only).
  GPlane& TransformON(const GMatrix& m);
  // (a, b, c, d) times the matrix.
  GPlane& TransformAsVector4(const GMatrix& m);

  // Intersection with the line through p1 and p2; false when parallel.
  bool GetLineIntersection(GVector3& out, const GVector3& p1, const GVector3& p2) const;
  // True when p1 and p2 lie on different sides; out is then the crossing.
  bool GetSegmentIntersection(GVector3& out, const GVector3& p1, const GVector3& p2) const;
  // True when the ray from origin through the second point crosses or
  // approaches the plane; out is then the line intersection.
  bool GetRayIntersection(GVector3& out, const GVector3& origin, const GVector3& through) const;

  bool IsParallel(const GPlane& other) const;
  // The line where two planes meet: direction = this normal x other normal;
  // the point takes the reference point's coordinate on the axis where the
  // direction is largest.
  void CalculateIntersectionUnparallel(GVector3& point, GVector3& direction, const GPlane& other,
                                       const GVector3& reference) const;
  void CalculateIntersectionUnparallel(GVector3& point, GVector3& direction, const GPlane& other) const {
    CalculateIntersectionUnparallel(point, direction, other, GVector3(0.0f, 0.0f, 0.0f));
  }
  bool CalculateIntersection(GVector3& point, GVector3& direction, const GPlane& other) const {
    return CalculateIntersection(point, direction, other, GVector3(0.0f, 0.0f, 0.0f));
  }
  bool CalculateIntersection(GVector3& point, GVector3& direction, const GPlane& other,
                             const GVector3& reference) const;

  bool operator==(const GPlane& p) const { return a == p.a && b == p.b && c == p.c && d == p.d; }
  bool operator!=(const GPlane& p) const { return !(*this == p); }
};

static_assert(sizeof(GPlane) == 16 && alignof(GPlane) == 16);

}  // namespace ORV
