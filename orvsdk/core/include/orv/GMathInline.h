// Inline forms of a few core math routines (GMathLib.h), for loops that run
// them once per bone on every pose: blending, writing poses into bones,
// skinning palettes. Each computes the same sums in the same order as the
// routine it stands for, so either gives the same bits (the math tests hold
// them to it). An output may alias an input.
#pragma once

#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"

namespace ORV {

// The Hamilton product a b (GMathQuaternionMultiply(out, b, a)).
inline GQuaternion GMathQuaternionHamilton(const GQuaternion& a, const GQuaternion& b) {
  return GQuaternion(a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
                     a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x,
                     a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w,
                     a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z);
}

// v rotated by q as q v q* (GVector3::Transform).
inline GVector3 GMathVec3RotateInline(const GVector3& v, const GQuaternion& q) {
  const GQuaternion r = GMathQuaternionHamilton(q, GQuaternion(v.x, v.y, v.z, 0.0f));
  const GQuaternion c(-q.x, -q.y, -q.z, q.w);
  const GQuaternion o = GMathQuaternionHamilton(r, c);
  return GVector3(o.x, o.y, o.z);
}

inline void GMathMatrixRotationQuaternionInline(GMatrix& out, const GQuaternion& q) {
  const float xx = q.x * q.x, yy = q.y * q.y, zz = q.z * q.z;
  const float xy = q.x * q.y, xz = q.x * q.z, yz = q.y * q.z;
  const float wx = q.w * q.x, wy = q.w * q.y, wz = q.w * q.z;
  out.Set(1.0f - 2.0f * (yy + zz), 2.0f * (xy + wz), 2.0f * (xz - wy), 0.0f,
          2.0f * (xy - wz), 1.0f - 2.0f * (xx + zz), 2.0f * (yz + wx), 0.0f,
          2.0f * (xz + wy), 2.0f * (yz - wx), 1.0f - 2.0f * (xx + yy), 0.0f,
          0.0f, 0.0f, 0.0f, 1.0f);
}

// Scale, then rotation, then translation (GMathMatrixTransformation with
// all three given).
inline void GMathMatrixTransformationInline(GMatrix& out, const GVector3& scale, const GQuaternion& rotation,
                                            const GVector3& translation) {
  const GVector3 s = scale;
  const GVector3 t = translation;
  GMathMatrixRotationQuaternionInline(out, rotation);
  // A unit scale (the common case of animation poses) leaves the rotation
  // as it is: x * 1 is x, so skipping it changes no bit.
  if (!(s.x == 1.0f && s.y == 1.0f && s.z == 1.0f)) {
    for (int c = 0; c < 3; ++c) {
      out.m[0][c] *= s.x;
      out.m[1][c] *= s.y;
      out.m[2][c] *= s.z;
    }
  }
  out.m[3][0] = t.x;
  out.m[3][1] = t.y;
  out.m[3][2] = t.z;
}

// out = a * b written straight into out, which must be neither operand
// (a world-matrix cache refreshed from its local and its parent's world).
inline void GMathMatrixMultiplyInto(GMatrix& __restrict out, const GMatrix& a, const GMatrix& b) {
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j)
      out.m[i][j] = a.m[i][0] * b.m[0][j] + a.m[i][1] * b.m[1][j] + a.m[i][2] * b.m[2][j] +
                    a.m[i][3] * b.m[3][j];
}

// out = a * b.
inline void GMathMatrixMultiplyInline(GMatrix& out, const GMatrix& a, const GMatrix& b) {
  GMatrix r;
  GMathMatrixMultiplyInto(r, a, b);
  out = r;
}

// v times the rotation rows of m (GMathVec3TransformNormal).
inline GVector3 GMathVec3TransformNormalInline(const GVector3& v, const GMatrix& m) {
  return GVector3(v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0],
                  v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1],
                  v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2]);
}

// The point v placed by m: rotated, then translated (GVector3::TransformPointAff).
inline GVector3 GMathVec3TransformPointAffInline(const GVector3& v, const GMatrix& m) {
  GVector3 r = GMathVec3TransformNormalInline(v, m);
  r += m.GetTranslation();
  return r;
}

}  // namespace ORV
