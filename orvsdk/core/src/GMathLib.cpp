/*
 * Vector, matrix, quaternion and plane arithmetic for row vectors: a point is multiplied from the
 * left, the matrix rows hold the axes and row 3 holds the translation. Functions write their
 * result through out and return it, so calls can be chained. Where the result is gathered in a
 * local before out is written, out may also be an input, and the in-place methods of GMatrix
 * depend on that. The quaternion part builds on itself: squad runs on slerp, and its control
 * points come from the logarithm and exponential. Angles are in radians.
 */
#include "orv/GMathLib.h"

#include <algorithm>
#include <cmath>

#include "orv/GMathInline.h"

namespace ORV {

namespace {

// A zero or NaN length gives the zero vector instead of a division by zero, so callers must expect
// a result that is not unit length.
GVector3 SafeNormalized(const GVector3& v) {
  const float len = v.Length();
  if (len > 0.0f) return GVector3(v.x / len, v.y / len, v.z / len);
  return GVector3(0.0f, 0.0f, 0.0f);
}

GQuaternion Hamilton(const GQuaternion& a, const GQuaternion& b) { return GMathQuaternionHamilton(a, b); }

// Conjugate over squared length, which also inverts quaternions that are not unit length. A zero
// quaternion has no inverse and gives all zeros.
GQuaternion Inverse(const GQuaternion& q) {
  const float len2 = q.Length2();
  if (!(len2 > 0.0f)) return GQuaternion(0.0f, 0.0f, 0.0f, 0.0f);
  const float inv = 1.0f / len2;
  return GQuaternion(-q.x * inv, -q.y * inv, -q.z * inv, q.w * inv);
}

GQuaternion Neg(const GQuaternion& q) { return GQuaternion(-q.x, -q.y, -q.z, -q.w); }

// With sign 1 this is the squared length of a + b, with sign -1 that of a - b.
float Dist2(const GQuaternion& a, const GQuaternion& b, float sign) {
  const float x = a.x + sign * b.x, y = a.y + sign * b.y, z = a.z + sign * b.z, w = a.w + sign * b.w;
  return x * x + y * y + z * z + w * w;
}

// Chooses between q and -q so that it lies on the same hemisphere as ref.
GQuaternion SameHemisphere(const GQuaternion& ref, const GQuaternion& q) {
  // q and -q are the same rotation. For ref = (0, 0, 0, 1) and q = (0, 0, 0, -1) the sum has
  // squared length 0 and the difference 4, so q is negated. A tie keeps q.
  return Dist2(ref, q, 1.0f) < Dist2(ref, q, -1.0f) ? Neg(q) : q;
}

// Computes cur * exp(-(ln(cur^-1 * next) + ln(cur^-1 * prev)) / 4), the inner control point at
// cur. When prev and next lie equally far on either side along one rotation, the logarithms
// cancel, the exponential is the identity and the result is cur itself.
GQuaternion SquadControl(const GQuaternion& prev, const GQuaternion& cur, const GQuaternion& next) {
  const GQuaternion inv = Inverse(cur);
  GQuaternion l1, l2;
  GMathQuaternionLn(l1, Hamilton(inv, next));
  GMathQuaternionLn(l2, Hamilton(inv, prev));
  const GQuaternion sum((l1.x + l2.x) * -0.25f, (l1.y + l2.y) * -0.25f, (l1.z + l2.z) * -0.25f,
                        (l1.w + l2.w) * -0.25f);
  GQuaternion e;
  GMathQuaternionExp(e, sum);
  return Hamilton(cur, e);
}

}  // namespace

// ------------------------------------------------------------------ vectors

GVector3& GMathVec3TransformCoord(GVector3& out, const GVector3& v, const GMatrix& m) {
  // The point counts as having w = 1, so row 3 is added in full. Dividing by the resulting w makes
  // projection matrices work; for an affine matrix w is 1 and nothing changes.
  const float w = v.x * m.m[0][3] + v.y * m.m[1][3] + v.z * m.m[2][3] + m.m[3][3];
  const GVector3 r((v.x * m.m[0][0] + v.y * m.m[1][0] + v.z * m.m[2][0] + m.m[3][0]) / w,
                   (v.x * m.m[0][1] + v.y * m.m[1][1] + v.z * m.m[2][1] + m.m[3][1]) / w,
                   (v.x * m.m[0][2] + v.y * m.m[1][2] + v.z * m.m[2][2] + m.m[3][2]) / w);
  out = r;
  return out;
}

GVector3& GMathVec3TransformNormal(GVector3& out, const GVector3& v, const GMatrix& m) {
  out = GMathVec3TransformNormalInline(v, m);
  return out;
}

GVector4& GMathVec4Transform(GVector4& out, const GVector4& v, const GMatrix& m) {
  GVector4 r;
  // Indexing from &r.x needs x, y, z and w to be consecutive floats in GVector4. The local r lets
  // v and out be the same vector, as in GMathPlaneTransform.
  for (int c = 0; c < 4; ++c)
    (&r.x)[c] = v.x * m.m[0][c] + v.y * m.m[1][c] + v.z * m.m[2][c] + v.w * m.m[3][c];
  out = r;
  return out;
}

// ----------------------------------------------------------------- matrices

GMatrix& GMathMatrixMultiply(GMatrix& out, const GMatrix& a, const GMatrix& b) {
  GMathMatrixMultiplyInline(out, a, b);
  return out;
}

namespace {

// The 2x2 minors of the upper two rows (s) and the lower two rows (c); the
// determinant and the adjugate are built from them.
struct Minors {
  // s and c with the same number use the same pair of columns: 0 is columns 0 and 1, 1 is 0 and 2,
  // 2 is 0 and 3, 3 is 1 and 2, 4 is 1 and 3, 5 is 2 and 3.
  float s0, s1, s2, s3, s4, s5, c0, c1, c2, c3, c4, c5;
  explicit Minors(const GMatrix& mm) {
    const float(&a)[4][4] = mm.m;
    s0 = a[0][0] * a[1][1] - a[1][0] * a[0][1];
    s1 = a[0][0] * a[1][2] - a[1][0] * a[0][2];
    s2 = a[0][0] * a[1][3] - a[1][0] * a[0][3];
    s3 = a[0][1] * a[1][2] - a[1][1] * a[0][2];
    s4 = a[0][1] * a[1][3] - a[1][1] * a[0][3];
    s5 = a[0][2] * a[1][3] - a[1][2] * a[0][3];
    c5 = a[2][2] * a[3][3] - a[3][2] * a[2][3];
    c4 = a[2][1] * a[3][3] - a[3][1] * a[2][3];
    c3 = a[2][1] * a[3][2] - a[3][1] * a[2][2];
    c2 = a[2][0] * a[3][3] - a[3][0] * a[2][3];
    c1 = a[2][0] * a[3][2] - a[3][0] * a[2][2];
    c0 = a[2][0] * a[3][1] - a[3][0] * a[2][1];
  }
  // Each upper minor is multiplied by the lower minor of the two other columns, which is why the
  // numbers in each product add up to 5.
  float Determinant() const { return s0 * c5 - s1 * c4 + s2 * c3 + s3 * c2 - s4 * c1 + s5 * c0; }
};

}  // namespace

float GMathMatrixDeterminant(const GMatrix& m) { return Minors(m).Determinant(); }

// Adjugate divided by determinant. For a diagonal of 2, 2, 2, 1 the determinant is 8, k is 0.125,
// c5 is 2, and r.m[0][0] becomes 2 * 2 * 0.125 = 0.5.
bool GMathMatrixInverse(GMatrix& out, float* determinant, const GMatrix& mm) {
  const Minors n(mm);
  const float det = n.Determinant();
  // Stored before the test, so the caller gets the determinant on failure as well, while out is
  // left untouched. Only an exact zero or a non-finite value is refused; a nearly singular matrix
  // still goes through.
  if (determinant) *determinant = det;
  if (det == 0.0f || !std::isfinite(det)) return false;
  const float k = 1.0f / det;
  const float(&a)[4][4] = mm.m;
  GMatrix r;
  r.m[0][0] = (a[1][1] * n.c5 - a[1][2] * n.c4 + a[1][3] * n.c3) * k;
  r.m[0][1] = (-a[0][1] * n.c5 + a[0][2] * n.c4 - a[0][3] * n.c3) * k;
  r.m[0][2] = (a[3][1] * n.s5 - a[3][2] * n.s4 + a[3][3] * n.s3) * k;
  r.m[0][3] = (-a[2][1] * n.s5 + a[2][2] * n.s4 - a[2][3] * n.s3) * k;
  r.m[1][0] = (-a[1][0] * n.c5 + a[1][2] * n.c2 - a[1][3] * n.c1) * k;
  r.m[1][1] = (a[0][0] * n.c5 - a[0][2] * n.c2 + a[0][3] * n.c1) * k;
  r.m[1][2] = (-a[3][0] * n.s5 + a[3][2] * n.s2 - a[3][3] * n.s1) * k;
  r.m[1][3] = (a[2][0] * n.s5 - a[2][2] * n.s2 + a[2][3] * n.s1) * k;
  r.m[2][0] = (a[1][0] * n.c4 - a[1][1] * n.c2 + a[1][3] * n.c0) * k;
  r.m[2][1] = (-a[0][0] * n.c4 + a[0][1] * n.c2 - a[0][3] * n.c0) * k;
  r.m[2][2] = (a[3][0] * n.s4 - a[3][1] * n.s2 + a[3][3] * n.s0) * k;
  r.m[2][3] = (-a[2][0] * n.s4 + a[2][1] * n.s2 - a[2][3] * n.s0) * k;
  r.m[3][0] = (-a[1][0] * n.c3 + a[1][1] * n.c1 - a[1][2] * n.c0) * k;
  r.m[3][1] = (a[0][0] * n.c3 - a[0][1] * n.c1 + a[0][2] * n.c0) * k;
  r.m[3][2] = (-a[3][0] * n.s3 + a[3][1] * n.s1 - a[3][2] * n.s0) * k;
  r.m[3][3] = (a[2][0] * n.s3 - a[2][1] * n.s1 + a[2][2] * n.s0) * k;
  // The reference a points into mm, which may be the same matrix as out, so nothing is written
  // until all sixteen elements are done.
  out = r;
  return true;
}

GMatrix& GMathMatrixTranspose(GMatrix& out, const GMatrix& m) {
  GMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = m.m[j][i];
  out = r;
  return out;
}

GMatrix& GMathMatrixRotationQuaternion(GMatrix& out, const GQuaternion& q) {
  GMathMatrixRotationQuaternionInline(out, q);
  return out;
}

GMatrix& GMathMatrixRotationAxis(GMatrix& out, const GVector3& axis, float angle) {
  // The formula holds for a unit axis only. A zero axis stays zero and leaves just cos(angle) on
  // the diagonal, which is no rotation, so the axis needs a length.
  const GVector3 v = SafeNormalized(axis);
  const float s = std::sin(angle), c = std::cos(angle), t = 1.0f - c;
  out.Set(t * v.x * v.x + c, t * v.x * v.y + s * v.z, t * v.x * v.z - s * v.y, 0.0f,
          t * v.x * v.y - s * v.z, t * v.y * v.y + c, t * v.y * v.z + s * v.x, 0.0f,
          t * v.x * v.z + s * v.y, t * v.y * v.z - s * v.x, t * v.z * v.z + c, 0.0f,
          0.0f, 0.0f, 0.0f, 1.0f);
  return out;
}

// A positive angle turns Y towards Z; the Y and Z versions turn Z towards X and X towards Y.
GMatrix& GMathMatrixRotationX(GMatrix& out, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  out.Set(1.0f, 0.0f, 0.0f, 0.0f, 0.0f, c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  return out;
}

GMatrix& GMathMatrixRotationY(GMatrix& out, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  out.Set(c, 0.0f, -s, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, s, 0.0f, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  return out;
}

GMatrix& GMathMatrixRotationZ(GMatrix& out, float angle) {
  const float s = std::sin(angle), c = std::cos(angle);
  out.Set(c, s, 0.0f, 0.0f, -s, c, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 0.0f, 0.0f, 1.0f);
  return out;
}

// Composes scale, then rotation, then translation. Each pointer may be null, which leaves that
// part out.
GMatrix& GMathMatrixTransformation(GMatrix& out, const GVector3* scale, const GQuaternion* rotation,
                                   const GVector3* translation) {
  GMatrix r;
  if (rotation)
    GMathMatrixRotationQuaternion(r, *rotation);
  else
    r.SetIdentity();
  // A unit scale (the common case of animation poses) leaves the rotation
  // as it is: x * 1 is x, so skipping it changes no bit.
  if (scale && !(scale->x == 1.0f && scale->y == 1.0f && scale->z == 1.0f)) {
    // Scaling whole rows equals multiplying by the scale from the left, so it acts along the
    // object's own axes before the rotation.
    for (int c = 0; c < 3; ++c) {
      r.m[0][c] *= scale->x;
      r.m[1][c] *= scale->y;
      r.m[2][c] *= scale->z;
    }
  }
  // Written after the scaling and straight into row 3, so the offset is neither scaled nor
  // rotated.
  if (translation) {
    r.m[3][0] = translation->x;
    r.m[3][1] = translation->y;
    r.m[3][2] = translation->z;
  }
  out = r;
  return out;
}

// Reads the scale as the lengths of the three axis rows, so it is never negative and does not show
// a mirroring. Null outputs are skipped. If an axis has zero length the result is false and the
// rotation is the identity, but scale and translation are still filled in.
bool GMathMatrixDecompose(GVector3* scale, GQuaternion* rotation, GVector3* translation, const GMatrix& m) {
  const GVector3 s(m.GetXAxis().Length(), m.GetYAxis().Length(), m.GetZAxis().Length());
  if (scale) *scale = s;
  if (translation) *translation = m.GetTranslation();
  const bool ok = s.x != 0.0f && s.y != 0.0f && s.z != 0.0f;
  if (rotation) {
    if (!ok) {
      rotation->SetRotIdentity();
    } else {
      // The scale has to be divided out first, because the conversion to a quaternion expects unit
      // axes.
      GMatrix r(IdentityFlag);
      r.SetXAxis(m.GetXAxis() / s.x);
      r.SetYAxis(m.GetYAxis() / s.y);
      r.SetZAxis(m.GetZAxis() / s.z);
      GMathQuaternionRotationMatrix(*rotation, r);
    }
  }
  return ok;
}

// The bounds l, r, b and t are measured on the near plane. The 1 in the third row copies z into w
// for the later divide, and depth runs from 0 at zn to 1 at zf: with zn = 1 and zf = 101 the
// factors are 1.01 and -1.01, so z = 101 gives (102.01 - 1.01) / 101 = 1. Opposite bounds must
// differ.
GMatrix& GMathMatrixPerspectiveOffCenterLH(GMatrix& out, float l, float r, float b, float t, float zn, float zf) {
  out.Set(2.0f * zn / (r - l), 0.0f, 0.0f, 0.0f,
          0.0f, 2.0f * zn / (t - b), 0.0f, 0.0f,
          (l + r) / (l - r), (t + b) / (b - t), zf / (zf - zn), 1.0f,
          0.0f, 0.0f, zn * zf / (zn - zf), 0.0f);
  return out;
}

// Here w stays 1, so depth is linear: (z - zn) / (zf - zn).
GMatrix& GMathMatrixOrthoOffCenterLH(GMatrix& out, float l, float r, float b, float t, float zn, float zf) {
  out.Set(2.0f / (r - l), 0.0f, 0.0f, 0.0f,
          0.0f, 2.0f / (t - b), 0.0f, 0.0f,
          0.0f, 0.0f, 1.0f / (zf - zn), 0.0f,
          (l + r) / (l - r), (t + b) / (b - t), zn / (zn - zf), 1.0f);
  return out;
}

// Maps v to k * v - (v . plane) * light, which leaves points on the plane in place once divided by
// w. A light with w = 0 is a direction, one with w = 1 a position. For the plane y = 0 and a light
// at (0, 4, 0, 1), k is 4 and the point (1, 2, 0) becomes (4, 0, 0, 2), which is (2, 0, 0).
GMatrix& GMathMatrixShadow(GMatrix& out, const GVector4& light, const GPlane& plane) {
  const float p[4] = {plane.a, plane.b, plane.c, plane.d};
  const float l[4] = {light.x, light.y, light.z, light.w};
  const float k = p[0] * l[0] + p[1] * l[1] + p[2] * l[2] + p[3] * l[3];
  GMatrix r;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) r.m[i][j] = (i == j ? k : 0.0f) - p[i] * l[j];
  out = r;
  return out;
}

// -------------------------------------------------------------- quaternions

GQuaternion& GMathQuaternionMultiply(GQuaternion& out, const GQuaternion& q1, const GQuaternion& q2) {
  // The factors are swapped so that q1 is the rotation applied first, as with the left factor of a
  // matrix product.
  out = Hamilton(q2, q1);
  return out;
}

// This equals the inverse only for unit quaternions; Inverse also divides by the squared length.
GQuaternion& GMathQuaternionConjugate(GQuaternion& out, const GQuaternion& q) {
  out = GQuaternion(-q.x, -q.y, -q.z, q.w);
  return out;
}

GQuaternion& GMathQuaternionRotationMatrix(GQuaternion& out, const GMatrix& mm) {
  const float(&m)[4][4] = mm.m;
  const float trace = m[0][0] + m[1][1] + m[2][2];
  GQuaternion q;
  // Each branch solves for a component that is at least 0.5 in size for a pure rotation, and s is
  // four times that component, so the divisions stay well away from zero. A half turn about X has
  // the diagonal 1, -1, -1 and trace -1; the second branch gets s = 4 and x = 1.
  if (trace > 0.0f) {
    const float s = std::sqrt(trace + 1.0f) * 2.0f;
    q.w = 0.25f * s;
    q.x = (m[1][2] - m[2][1]) / s;
    q.y = (m[2][0] - m[0][2]) / s;
    q.z = (m[0][1] - m[1][0]) / s;
  } else if (m[0][0] >= m[1][1] && m[0][0] >= m[2][2]) {
    const float s = std::sqrt(1.0f + m[0][0] - m[1][1] - m[2][2]) * 2.0f;
    q.x = 0.25f * s;
    q.y = (m[0][1] + m[1][0]) / s;
    q.z = (m[0][2] + m[2][0]) / s;
    q.w = (m[1][2] - m[2][1]) / s;
  } else if (m[1][1] >= m[2][2]) {
    const float s = std::sqrt(1.0f + m[1][1] - m[0][0] - m[2][2]) * 2.0f;
    q.x = (m[0][1] + m[1][0]) / s;
    q.y = 0.25f * s;
    q.z = (m[1][2] + m[2][1]) / s;
    q.w = (m[2][0] - m[0][2]) / s;
  } else {
    const float s = std::sqrt(1.0f + m[2][2] - m[0][0] - m[1][1]) * 2.0f;
    q.x = (m[0][2] + m[2][0]) / s;
    q.y = (m[1][2] + m[2][1]) / s;
    q.z = 0.25f * s;
    q.w = (m[0][1] - m[1][0]) / s;
  }
  out = q;
  return out;
}

GQuaternion& GMathQuaternionSlerp(GQuaternion& out, const GQuaternion& a, const GQuaternion& b, float t) {
  float cosTheta = a.Dot(b);
  float sign = 1.0f;
  // A negative dot product means b lies on the far hemisphere. Blending towards -b takes the short
  // way, so at t = 1 the result can be -b, the same rotation with opposite signs.
  if (cosTheta < 0.0f) {
    cosTheta = -cosTheta;
    sign = -1.0f;
  }
  float k0, k1;
  if (1.0f - cosTheta > 1e-5f) {
    const float theta = std::acos(std::min(cosTheta, 1.0f));
    const float invSin = 1.0f / std::sin(theta);
    k0 = std::sin((1.0f - t) * theta) * invSin;
    k1 = std::sin(t * theta) * invSin;
  } else {
    // Nearly the same rotation: linear blend avoids dividing by ~0.
    k0 = 1.0f - t;
    k1 = t;
  }
  k1 *= sign;
  out = GQuaternion(a.x * k0 + b.x * k1, a.y * k0 + b.y * k1, a.z * k0 + b.z * k1, a.w * k0 + b.w * k1);
  return out;
}

GQuaternion& GMathQuaternionSquad(GQuaternion& out, const GQuaternion& q1, const GQuaternion& a,
                                  const GQuaternion& b, const GQuaternion& c, float t) {
  GQuaternion s1, s2;
  GMathQuaternionSlerp(s1, q1, c, t);
  GMathQuaternionSlerp(s2, a, b, t);
  // The weight 2t(1 - t) is 0 at both ends and 0.5 in the middle, so the curve passes through q1
  // and c and is only drawn towards a and b between them.
  return GMathQuaternionSlerp(out, s1, s2, 2.0f * t * (1.0f - t));
}

void GMathQuaternionSquadSetup(GQuaternion* a, GQuaternion* b, GQuaternion* c, const GQuaternion& q0,
                               const GQuaternion& q1, const GQuaternion& q2, const GQuaternion& q3) {
  // Keep neighbours on one hemisphere so every segment takes the short way.
  const GQuaternion p0 = SameHemisphere(q1, q0);
  // Pass the c returned here to GMathQuaternionSquad rather than q2: it may be the negated q2, and
  // b was computed for that sign. q3 is aligned to p2, its direct neighbour, not to q1.
  const GQuaternion p2 = SameHemisphere(q1, q2);
  const GQuaternion p3 = SameHemisphere(p2, q3);
  const GQuaternion ra = SquadControl(p0, q1, p2);
  const GQuaternion rb = SquadControl(q1, p2, p3);
  if (a) *a = ra;
  if (b) *b = rb;
  if (c) *c = p2;
}

// Product of the three half-angle quaternions with roll applied first, then pitch, then yaw. A yaw
// of pi alone gives (0, 1, 0, 0).
GQuaternion& GMathQuaternionRotationYawPitchRoll(GQuaternion& out, float yaw, float pitch, float roll) {
  const float sy = std::sin(yaw * 0.5f), cy = std::cos(yaw * 0.5f);
  const float sp = std::sin(pitch * 0.5f), cp = std::cos(pitch * 0.5f);
  const float sr = std::sin(roll * 0.5f), cr = std::cos(roll * 0.5f);
  out = GQuaternion(cy * sp * cr + sy * cp * sr, sy * cp * cr - cy * sp * sr, cy * cp * sr - sy * sp * cr,
                    cy * cp * cr + sy * sp * sr);
  return out;
}

GQuaternion& GMathQuaternionLn(GQuaternion& out, const GQuaternion& q) {
  // Rounding can push w slightly past 1, where acos would return NaN.
  const float w = std::clamp(q.w, -1.0f, 1.0f);
  const float theta = std::acos(w);
  const float s = std::sin(theta);
  // Scales the vector part to the length theta, half the rotation angle. Near the identity theta /
  // s tends to 1, so 1 replaces a division by almost zero.
  const float k = s > 1e-6f ? theta / s : 1.0f;
  out = GQuaternion(q.x * k, q.y * k, q.z * k, 0.0f);
  return out;
}

// Undoes GMathQuaternionLn and ignores q.w. A zero vector part gives the identity.
GQuaternion& GMathQuaternionExp(GQuaternion& out, const GQuaternion& q) {
  const float theta = std::sqrt(q.x * q.x + q.y * q.y + q.z * q.z);
  const float k = theta > 1e-6f ? std::sin(theta) / theta : 1.0f;
  out = GQuaternion(q.x * k, q.y * k, q.z * k, std::cos(theta));
  return out;
}

// ------------------------------------------------------------------- planes

GPlane& GMathPlaneFromPointNormal(GPlane& out, const GVector3& point, const GVector3& normal) {
  // Points on the plane satisfy normal . p + d = 0, hence the minus sign.
  out = GPlane(normal.x, normal.y, normal.z, -(point * normal));
  return out;
}

GPlane& GMathPlaneFromPoints(GPlane& out, const GVector3& p1, const GVector3& p2, const GVector3& p3) {
  // The order of the points sets the side: (0, 0, 0), (1, 0, 0), (0, 1, 0) gives the normal +Z,
  // and swapping the last two flips it. Points on one line give an all-zero plane.
  const GVector3 n = SafeNormalized((p2 - p1) ^ (p3 - p1));
  return GMathPlaneFromPointNormal(out, p1, n);
}

GPlane& GMathPlaneNormalize(GPlane& out, const GPlane& p) {
  // d is divided by the normal's length as well, which keeps the plane in the same place.
  const float norm = std::sqrt(p.a * p.a + p.b * p.b + p.c * p.c);
  if (norm > 0.0f)
    out = GPlane(p.a / norm, p.b / norm, p.c / norm, p.d / norm);
  else
    out = GPlane(0.0f, 0.0f, 0.0f, 0.0f);
  return out;
}

// Multiplies the coefficients as a plain row vector. To follow points moved by a matrix, m must be
// the inverse transpose of that matrix.
GPlane& GMathPlaneTransform(GPlane& out, const GPlane& p, const GMatrix& m) {
  GVector4 v(p.a, p.b, p.c, p.d);
  GMathVec4Transform(v, v, m);
  out = GPlane(v.x, v.y, v.z, v.w);
  return out;
}

bool GMathPlaneIntersectLine(GVector3& out, const GPlane& p, const GVector3& p1, const GVector3& p2) {
  const GVector3 dir = p2 - p1;
  const GVector3 n = p.GetNormal();
  const float dot = n * dir;
  // A line parallel to the plane, or lying in it, gives false and leaves out unchanged.
  if (dot == 0.0f) return false;
  // t is not limited to the stretch between p1 and p2, so the hit may lie beyond either point.
  const float t = (p.d + n * p1) / dot;
  out = p1 - dir * t;
  return true;
}

// Returns t so that p + d * t is the point of the first line nearest to the line through q along
// n. The vector w is perpendicular to n and lies in the plane of n and d. With p = 0, d = (1, 0,
// 0), q = (3, 5, 1) and n = (0, 1, 0), w is (-1, 0, 0) and t is 3. The lines must not be parallel,
// since w is then zero.
float GetLineLineParameter(const GVector3& p, const GVector3& d, const GVector3& q, const GVector3& n) {
  const GVector3 w = n ^ (n ^ d);
  return -((p - q) * w) / (d * w);
}

}  // namespace ORV
