// Small vector helpers the cameras share: guarded normalisation, the
// spherical blend of the set transitions and row-matrix transforms (rows
// right, up, forward, position, as the engine and the physics store them).
#pragma once

#include <cmath>

#include "orv/GMatrix.h"
#include "orv/GVector.h"

namespace cameralib {

using ORV::GMatrix;
using ORV::GVector3;

constexpr float kPi = 3.14159265358979f;

inline GVector3 Cross(const GVector3& a, const GVector3& b) {
  return GVector3(a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x);
}
inline float Dot(const GVector3& a, const GVector3& b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
// Unit vector, or v itself when it is too short to tell a direction.
inline GVector3 SafeNormalize(const GVector3& v) {
  const float l = v.Length();
  return l > 1e-12f ? v * (1.0f / l) : v;
}
inline GVector3 LerpV(const GVector3& a, const GVector3& b, float t) { return a + (b - a) * t; }

// Point and direction through a row matrix.
inline GVector3 TransformPoint(const GMatrix& m, const GVector3& p) {
  return m.GetXAxis() * p.x + m.GetYAxis() * p.y + m.GetZAxis() * p.z + m.GetTranslation();
}
inline GVector3 RotateVector(const GMatrix& m, const GVector3& v) {
  return m.GetXAxis() * v.x + m.GetYAxis() * v.y + m.GetZAxis() * v.z;
}
// The inverse of an orthonormal row matrix applied to a point.
inline GVector3 InverseTransformPoint(const GMatrix& m, const GVector3& p) {
  const GVector3 d = p - m.GetTranslation();
  return GVector3(Dot(d, m.GetXAxis()), Dot(d, m.GetYAxis()), Dot(d, m.GetZAxis()));
}

// Spherical blend of two vectors whose length moves linearly; linear when
// either is (nearly) zero or they are (nearly) parallel.
inline GVector3 Slerp(float t, const GVector3& a, const GVector3& b) {
  const float la = a.Length();
  const float lb = b.Length();
  if (la < 1e-7f || lb < 1e-7f) return LerpV(a, b, t);
  const GVector3 ua = a * (1.0f / la);
  const GVector3 ub = b * (1.0f / lb);
  float c = Dot(ua, ub);
  c = c < -1.0f ? -1.0f : c > 1.0f ? 1.0f : c;
  const float theta = std::acos(c);
  const float s = std::sin(theta);
  if (s < 1e-7f) return LerpV(a, b, t);
  const GVector3 v = ua * (std::sin((1.0f - t) * theta) / s) + ub * (std::sin(t * theta) / s);
  return v * (la + (lb - la) * t);
}

// Horizontal parts by the spherical rule, heights linearly.
inline GVector3 HorizontalArc(float t, const GVector3& a, const GVector3& b) {
  GVector3 v = Slerp(t, GVector3(a.x, 0.0f, a.z), GVector3(b.x, 0.0f, b.z));
  v.y = a.y + (b.y - a.y) * t;
  return v;
}

inline float Clamp01(float x) { return x < 0.0f ? 0.0f : x > 1.0f ? 1.0f : x; }

}  // namespace cameralib
