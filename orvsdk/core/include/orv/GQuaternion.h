// Rotation quaternion (x, y, z, w); the identity is (0, 0, 0, 1).
//
// Products follow the Hamilton sense: a * b rotates by b first, then by a,
// when vectors are rotated as q v q*. Rotating a row vector by the matrix
// ToMatrix(q) gives the same result as GVector3::Transform(q).
#pragma once

#include <cmath>

#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class GMatrix;

// Constructor tags selecting Euler angles (or an axis angle) in radians or
// degrees.
enum eEulerRadFlag { EulerRadFlag };
enum eEulerDegFlag { EulerDegFlag };

class ORV_API GQuaternion {
 public:
  float x, y, z, w;

  GQuaternion() = default;  // components unset
  constexpr GQuaternion(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
  GQuaternion(const GVector3& axis, float angle, eEulerRadFlag) { BuildRotationRad(axis, angle); }
  GQuaternion(const GVector3& axis, float angle, eEulerDegFlag) { BuildRotationDeg(axis, angle); }
  GQuaternion(float ax, float ay, float az, eEulerRadFlag) { BuildRotationRad(ax, ay, az); }
  GQuaternion(float ax, float ay, float az, eEulerDegFlag) { BuildRotationDeg(ax, ay, az); }
  GQuaternion(const GVector3& angles, eEulerRadFlag) { BuildRotationRad(angles); }
  GQuaternion(const GVector3& angles, eEulerDegFlag) { BuildRotationDeg(angles); }

  void Set(float fx, float fy, float fz, float fw) { x = fx; y = fy; z = fz; w = fw; }
  GQuaternion& SetRotIdentity() { x = y = z = 0.0f; w = 1.0f; return *this; }

  float Length2() const { return x * x + y * y + z * z + w * w; }
  float Length() const { return std::sqrt(Length2()); }
  GQuaternion& Normalize() {
    const float inv = 1.0f / Length();
    x *= inv; y *= inv; z *= inv; w *= inv;
    return *this;
  }
  float Dot(const GQuaternion& q) const { return x * q.x + y * q.y + z * q.z + w * q.w; }

  GQuaternion operator+(const GQuaternion& q) const { return GQuaternion(x + q.x, y + q.y, z + q.z, w + q.w); }
  GQuaternion& operator+=(const GQuaternion& q) { x += q.x; y += q.y; z += q.z; w += q.w; return *this; }
  GQuaternion operator*(float f) const { return GQuaternion(x * f, y * f, z * f, w * f); }
  GQuaternion& operator*=(float f) { x *= f; y *= f; z *= f; w *= f; return *this; }
  bool operator==(const GQuaternion& q) const { return x == q.x && y == q.y && z == q.z && w == q.w; }
  bool operator!=(const GQuaternion& q) const { return !(*this == q); }

  // Hamilton product this * q.
  GQuaternion operator*(const GQuaternion& q) const;
  GQuaternion& operator*=(const GQuaternion& q) { return *this = *this * q; }
  GQuaternion& PreRotate(const GQuaternion& q) { return *this = *this * q; }
  GQuaternion& Rotate(const GQuaternion& q) { return *this = q * *this; }

  // Inverse of a unit quaternion (the conjugate).
  GQuaternion& InvertUnit() { x = -x; y = -y; z = -z; return *this; }
  GQuaternion GetUnitInverse() const { return GQuaternion(-x, -y, -z, w); }

  bool IsUnit() const { return IsUnit(0.05f); }
  bool IsUnit(float tolerance) const { return std::fabs(Length2() - 1.0f) < tolerance; }

  GQuaternion& FromMatrix(const GMatrix& m);
  void ToMatrix(GMatrix& out) const;

  // Spherical interpolation along the shorter arc.
  GQuaternion& Slerp(const GQuaternion& a, const GQuaternion& b, float t);
  GQuaternion& Slerp(const GQuaternion& q, float t) { return Slerp(*this, q, t); }
  // Spherical quadrangle interpolation between q1 and c with controls a, b.
  GQuaternion& Squad(const GQuaternion& q1, const GQuaternion& a, const GQuaternion& b,
                     const GQuaternion& c, float t);
  // Control quaternions a and b for Squad over the segment q1..q2.
  static void CalculateSquadControlQuaternions(const GQuaternion& q0, const GQuaternion& q1,
                                               const GQuaternion& q2, const GQuaternion& q3,
                                               GQuaternion& a, GQuaternion& b);

  // Rotation about an axis; the identity when the axis has no length.
  GQuaternion& BuildRotationRad(const GVector3& axis, float angle);
  GQuaternion& BuildRotationDeg(const GVector3& axis, float angle) {
    return BuildRotationRad(axis, angle * kDegToRad);
  }

  // Euler angles (radians unless "Deg") in the six rotation orders; the
  // plain forms use XYZ. See GEuler.h for the order numbering.
  GQuaternion& BuildRotationRad(float ax, float ay, float az) { return BuildRotationRadXYZ(GVector3(ax, ay, az)); }
  GQuaternion& BuildRotationRad(const GVector3& angles) { return BuildRotationRadXYZ(angles); }
  GQuaternion& BuildRotationDeg(float ax, float ay, float az) {
    return BuildRotationRadXYZ(GVector3(ax * kDegToRad, ay * kDegToRad, az * kDegToRad));
  }
  GQuaternion& BuildRotationDeg(const GVector3& a) { return BuildRotationDeg(a.x, a.y, a.z); }
  GQuaternion& BuildRotationRadXYZ(const GVector3& angles);
  GQuaternion& BuildRotationRadXZY(const GVector3& angles);
  GQuaternion& BuildRotationRadYXZ(const GVector3& angles);
  GQuaternion& BuildRotationRadYZX(const GVector3& angles);
  GQuaternion& BuildRotationRadZXY(const GVector3& angles);
  GQuaternion& BuildRotationRadZYX(const GVector3& angles);

  void ToEulerRad(GVector3& out) const { ToEulerRadXYZ(out); }
  void ToEulerRadXYZ(GVector3& out) const;
  void ToEulerRadXZY(GVector3& out) const;
  void ToEulerRadYXZ(GVector3& out) const;
  void ToEulerRadYZX(GVector3& out) const;
  void ToEulerRadZXY(GVector3& out) const;
  void ToEulerRadZYX(GVector3& out) const;
};

static_assert(sizeof(GQuaternion) == 16 && alignof(GQuaternion) == 4);

}  // namespace ORV
