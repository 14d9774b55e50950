// Single-precision vectors of the engine's math.
//
// Conventions used throughout the math code: row vectors multiplied on the
// left of a matrix, translation in the fourth row, left-handed coordinates,
// angles in radians unless a function's name ends in "Deg".
//
// The vectors are plain runs of floats (they are stored in files and handed
// around as raw float data), so the default constructors leave them unset.
#pragma once

#include <cmath>

#include "orv/OrvExport.h"

namespace ORV {

class GMatrix;
class GQuaternion;

// Degrees to radians and back, as the engine scales angles everywhere.
inline constexpr float kDegToRad = 0.017453292f;
inline constexpr float kRadToDeg = 57.295776f;
inline constexpr float kPi = 3.14159265f;
inline constexpr float kHalfPi = 1.57079633f;

// Scalar tolerance test shared by the math code (strict: the tolerance must
// exceed the difference).
inline bool FloatIsEqual(float a, float b, float tolerance = 0.001f) {
  return std::fabs(a - b) < tolerance;
}

// ---------------------------------------------------------------- GVector2
class ORV_API GVector2 {
 public:
  float x, y;

  GVector2() = default;
  constexpr GVector2(float fx, float fy) : x(fx), y(fy) {}

  void Set(float fx, float fy) { x = fx; y = fy; }

  GVector2 operator+() const { return *this; }
  GVector2 operator-() const { return GVector2(-x, -y); }
  GVector2 operator+(const GVector2& v) const { return GVector2(x + v.x, y + v.y); }
  GVector2 operator-(const GVector2& v) const { return GVector2(x - v.x, y - v.y); }
  GVector2& operator+=(const GVector2& v) { x += v.x; y += v.y; return *this; }
  GVector2& operator-=(const GVector2& v) { x -= v.x; y -= v.y; return *this; }
  GVector2 operator*(float f) const { return GVector2(x * f, y * f); }
  GVector2 operator/(float f) const { const float inv = 1.0f / f; return GVector2(x * inv, y * inv); }
  GVector2& operator*=(float f) { x *= f; y *= f; return *this; }
  GVector2& operator/=(float f) { const float inv = 1.0f / f; x *= inv; y *= inv; return *this; }
  // Dot product.
  float operator*(const GVector2& v) const { return x * v.x + y * v.y; }
  bool operator==(const GVector2& v) const { return x == v.x && y == v.y; }
  bool operator!=(const GVector2& v) const { return !(*this == v); }

  float Length2() const { return x * x + y * y; }
  float Length() const { return std::sqrt(Length2()); }
  GVector2& Normalize() { const float inv = 1.0f / std::sqrt(Length2()); x *= inv; y *= inv; return *this; }
  GVector2 Normalized() const { GVector2 v(*this); v.Normalize(); return v; }

  // Component-wise product.
  GVector2& Scale(const GVector2& v) { x *= v.x; y *= v.y; return *this; }
  GVector2 GetScaled(const GVector2& v) const { return GVector2(x * v.x, y * v.y); }
  GVector2& Floor() { x = std::floor(x); y = std::floor(y); return *this; }

  bool IsEqual(const GVector2& v) const { return IsEqual(v, 0.001f); }
  bool IsEqual(const GVector2& v, float tolerance) const {
    return std::fabs(x - v.x) < tolerance && std::fabs(y - v.y) < tolerance;
  }

  static const GVector2 ZERO, UNIT, UNIT_X, UNIT_Y, NEG_UNIT, NEG_UNIT_X, NEG_UNIT_Y;
};

// ---------------------------------------------------------------- GVector3
class ORV_API GVector3 {
 public:
  float x, y, z;

  GVector3() = default;
  constexpr GVector3(float fx, float fy, float fz) : x(fx), y(fy), z(fz) {}
  explicit GVector3(const float* f) : x(f[0]), y(f[1]), z(f[2]) {}

  void Set(float fx, float fy, float fz) { x = fx; y = fy; z = fz; }
  void Zero() { x = y = z = 0.0f; }

  GVector3 operator+() const { return *this; }
  GVector3 operator-() const { return GVector3(-x, -y, -z); }
  GVector3 operator+(const GVector3& v) const { return GVector3(x + v.x, y + v.y, z + v.z); }
  GVector3 operator-(const GVector3& v) const { return GVector3(x - v.x, y - v.y, z - v.z); }
  GVector3& operator+=(const GVector3& v) { x += v.x; y += v.y; z += v.z; return *this; }
  GVector3& operator-=(const GVector3& v) { x -= v.x; y -= v.y; z -= v.z; return *this; }
  GVector3 operator*(float f) const { return GVector3(x * f, y * f, z * f); }
  GVector3 operator/(float f) const { const float inv = 1.0f / f; return GVector3(x * inv, y * inv, z * inv); }
  GVector3& operator*=(float f) { x *= f; y *= f; z *= f; return *this; }
  GVector3& operator/=(float f) { const float inv = 1.0f / f; x *= inv; y *= inv; z *= inv; return *this; }
  // Dot product.
  float operator*(const GVector3& v) const { return x * v.x + y * v.y + z * v.z; }
  // Cross product.
  GVector3 operator^(const GVector3& v) const {
    return GVector3(y * v.z - z * v.y, z * v.x - x * v.z, x * v.y - y * v.x);
  }
  bool operator==(const GVector3& v) const { return x == v.x && y == v.y && z == v.z; }
  bool operator!=(const GVector3& v) const { return !(*this == v); }

  float Length2() const { return x * x + y * y + z * z; }
  float Length() const { return std::sqrt(Length2()); }
  GVector3& Normalize() {
    const float inv = 1.0f / std::sqrt(Length2());
    x *= inv; y *= inv; z *= inv;
    return *this;
  }
  GVector3 Normalized() const { GVector3 v(*this); v.Normalize(); return v; }

  bool IsEqual(const GVector3& v) const { return IsEqual(v, 0.001f); }
  bool IsEqual(const GVector3& v, float tolerance) const {
    return std::fabs(x - v.x) < tolerance && std::fabs(y - v.y) < tolerance &&
           std::fabs(z - v.z) < tolerance;
  }
  bool IsUnit() const { return IsUnit(0.001f); }
  bool IsUnit(float tolerance) const { return std::fabs(Length2() - 1.0f) < tolerance; }

  // (x, y, z, 1) times the matrix, divided by the resulting w.
  GVector3& TransformPoint(const GMatrix& m);
  GVector3 GetTransformedPoint(const GMatrix& m) const;
  // (x, y, z, 0) times the matrix.
  GVector3& TransformVect(const GMatrix& m);
  GVector3 GetTransformedVect(const GMatrix& m) const;
  // Vector transform plus the matrix's translation row; no division by w.
  GVector3& TransformPointAff(const GMatrix& m);
  // By the inverse transpose of the upper 3x3 part (for surface normals).
  GVector3& TransformNormal(const GMatrix& m);
  // Inverse transforms by a matrix whose first three rows are orthonormal.
  GVector3& InvTransformPointON(const GMatrix& m);
  GVector3& InvTransformVectON(const GMatrix& m);
  // Rotates the vector by the quaternion.
  GVector3& Transform(const GQuaternion& q);

  // this = this (1 - t) + other t
  GVector3& Lerp(const GVector3& other, float t) {
    const float s = 1.0f - t;
    x = x * s + other.x * t; y = y * s + other.y * t; z = z * s + other.z * t;
    return *this;
  }
  GVector3& Lerp(const GVector3& a, const GVector3& b, float t) {
    const float s = 1.0f - t;
    x = a.x * s + b.x * t; y = a.y * s + b.y * t; z = a.z * s + b.z * t;
    return *this;
  }
  // The component of this vector along v.
  GVector3 GetProjection(const GVector3& v) const { return v * ((*this * v) / (v * v)); }

  float GetAngleRad(const GVector3& other) const;
  float GetAngleDeg(const GVector3& other) const { return GetAngleRad(other) * kRadToDeg; }
  // (pitch, yaw, 0) turning +Z onto this direction.
  GVector3 AxisToEulerRad() const;
  GVector3 AxisToEulerDeg() const;

  static const GVector3 ZERO, UNIT, UNIT_X, UNIT_Y, UNIT_Z, NEG_UNIT, NEG_UNIT_X, NEG_UNIT_Y,
      NEG_UNIT_Z;
};

inline GVector3 operator*(float f, const GVector3& v) { return v * f; }

// ---------------------------------------------------------------- GVector4
// Declared 16-byte aligned: containers of it keep 16-byte aligned buffers.
class ORV_API GVector4 {
 public:
  alignas(16) float x;
  float y, z, w;

  GVector4() = default;
  constexpr GVector4(float fx, float fy, float fz, float fw) : x(fx), y(fy), z(fz), w(fw) {}
  constexpr GVector4(const GVector3& v, float fw) : x(v.x), y(v.y), z(v.z), w(fw) {}

  void Set(float fx, float fy, float fz, float fw) { x = fx; y = fy; z = fz; w = fw; }
  void Zero() { x = y = z = w = 0.0f; }

  GVector4 operator+() const { return *this; }
  GVector4 operator-() const { return GVector4(-x, -y, -z, -w); }
  GVector4 operator+(const GVector4& v) const { return GVector4(x + v.x, y + v.y, z + v.z, w + v.w); }
  GVector4 operator-(const GVector4& v) const { return GVector4(x - v.x, y - v.y, z - v.z, w - v.w); }
  GVector4& operator+=(const GVector4& v) { x += v.x; y += v.y; z += v.z; w += v.w; return *this; }
  GVector4& operator-=(const GVector4& v) { x -= v.x; y -= v.y; z -= v.z; w -= v.w; return *this; }
  GVector4 operator*(float f) const { return GVector4(x * f, y * f, z * f, w * f); }
  GVector4 operator/(float f) const {
    const float inv = 1.0f / f;
    return GVector4(x * inv, y * inv, z * inv, w * inv);
  }
  GVector4& operator*=(float f) { x *= f; y *= f; z *= f; w *= f; return *this; }
  GVector4& operator/=(float f) {
    const float inv = 1.0f / f;
    x *= inv; y *= inv; z *= inv; w *= inv;
    return *this;
  }
  // Four-component dot product.
  float operator*(const GVector4& v) const { return x * v.x + y * v.y + z * v.z + w * v.w; }
  bool operator==(const GVector4& v) const { return x == v.x && y == v.y && z == v.z && w == v.w; }
  bool operator!=(const GVector4& v) const { return !(*this == v); }

  float Length2() const { return x * x + y * y + z * z + w * w; }
  float Length() const { return std::sqrt(Length2()); }
  GVector4& Normalize() {
    const float inv = 1.0f / std::sqrt(Length2());
    x *= inv; y *= inv; z *= inv; w *= inv;
    return *this;
  }
  GVector4 Normalized() const { GVector4 v(*this); v.Normalize(); return v; }

  // Full four-component product with the matrix.
  GVector4& Transform(const GMatrix& m);
  GVector4 GetTransformed(const GMatrix& m) const;
  GVector4 operator*(const GMatrix& m) const { return GetTransformed(m); }

  static const GVector4 ZERO, UNIT, UNIT_X, UNIT_Y, UNIT_Z, UNIT_W, NEG_UNIT, NEG_UNIT_X,
      NEG_UNIT_Y, NEG_UNIT_Z, NEG_UNIT_W;
};

static_assert(sizeof(GVector2) == 8 && alignof(GVector2) == 4);
static_assert(sizeof(GVector3) == 12 && alignof(GVector3) == 4);
static_assert(sizeof(GVector4) == 16 && alignof(GVector4) == 16);

// Linear interpolation a + t (b - a), component by component (animation).
inline GVector3 Lerp(const GVector3& a, const GVector3& b, float t) {
  return GVector3(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z));
}
inline GVector4 Lerp(const GVector4& a, const GVector4& b, float t) {
  return GVector4(a.x + t * (b.x - a.x), a.y + t * (b.y - a.y), a.z + t * (b.z - a.z),
                  a.w + t * (b.w - a.w));
}

}  // namespace ORV
