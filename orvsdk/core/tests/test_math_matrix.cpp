// Matrices, quaternions and Euler angles.
#include <gtest/gtest.h>

#include <cmath>

#include "orv/GEuler.h"
#include "orv/GMathLib.h"
#include "orv/GMatrix.h"
#include "orv/GPlane.h"
#include "orv/GQuaternion.h"

using namespace ORV;

namespace math_matrix_test {

namespace {

// The expected vector comes first; each component must agree within an absolute tolerance.
void ExpectNear(const GVector3& e, const GVector3& a, float tol = 1e-5f) {
  EXPECT_NEAR(e.x, a.x, tol);
  EXPECT_NEAR(e.y, a.y, tol);
  EXPECT_NEAR(e.z, a.z, tol);
}

void ExpectNear(const GMatrix& e, const GMatrix& a, float tol = 1e-5f) {
  for (int i = 0; i < 16; ++i) EXPECT_NEAR(e.Data()[i], a.Data()[i], tol) << "element " << i;
}

// q and -q are the same rotation.
void ExpectSameRotation(const GQuaternion& e, const GQuaternion& a, float tol = 1e-5f) {
  // A negative dot product means the two quaternions carry opposite signs, so the actual one is
  // flipped before the components are compared.
  const float s = e.Dot(a) < 0 ? -1.0f : 1.0f;
  EXPECT_NEAR(e.x, s * a.x, tol);
  EXPECT_NEAR(e.y, s * a.y, tol);
  EXPECT_NEAR(e.z, s * a.z, tol);
  EXPECT_NEAR(e.w, s * a.w, tol);
}

// Serves as the reference for composed rotations below. An axis other than 0 or 1 is taken as Z.
GMatrix AxisRotation(int axis, float angle) {
  GMatrix m;
  if (axis == 0) return m.BuildRotationOnXAxisRad(angle);
  if (axis == 1) return m.BuildRotationOnYAxisRad(angle);
  return m.BuildRotationOnZAxisRad(angle);
}

// Scale, rotation and translation are all non-trivial, so a term dropped from an inverse or
// determinant shows. The determinant is 2 * 0.5 * 3 = 3.
GMatrix SomeAffine() {
  GMatrix m;
  m.BuildSRT(GVector3(2, 0.5f, 3), GQuaternion(0.3f, -0.2f, 0.5f, EulerRadFlag), GVector3(7, -8, 9));
  return m;
}

}  // namespace

// Being trivially default constructible, a local GMatrix declared without arguments holds
// indeterminate values; it has to be built or given a flag constructor before it is read.
TEST(MathMatrix, LayoutIsSixteenRowMajorFloats) {
  static_assert(sizeof(GMatrix) == 16 * sizeof(float));
  static_assert(std::is_trivially_copyable_v<GMatrix> && std::is_trivially_default_constructible_v<GMatrix>);
  static_assert(sizeof(GQuaternion) == 4 * sizeof(float));
  GMatrix m(NullFlag);
  m(2, 1) = 5.0f;
  // Element (row, column) sits at 4 * row + column, so (2, 1) is float 9. The translation takes
  // floats 12 to 14 in the last row.
  EXPECT_EQ(5.0f, m.Data()[4 * 2 + 1]);
  m.SetTranslation(GVector3(1, 2, 3));
  EXPECT_EQ(3.0f, m.Data()[14]);
  // The last element stays 0 because SetTranslation writes just the three translation floats; a
  // null matrix does not become affine by it.
  EXPECT_EQ(GVector4(1, 2, 3, 0), m.GetRow3());
  const GMatrix rows(GVector3(1, 2, 3), GVector3(4, 5, 6), GVector3(7, 8, 9));
  EXPECT_EQ(GMatrix(1, 2, 3, 0, 4, 5, 6, 0, 7, 8, 9, 0, 0, 0, 0, 1), rows);
  const GMatrix withT(GVector3(1, 2, 3), GVector3(4, 5, 6), GVector3(7, 8, 9), GVector3(10, 11, 12));
  EXPECT_EQ(GVector3(10, 11, 12), withT.GetTranslation());
  EXPECT_EQ(1.0f, withT(3, 3));
  EXPECT_EQ(GMatrix::IDENTITY, GMatrix(IdentityFlag));
}

TEST(MathMatrix, EqualityComparesBitPatterns) {
  GMatrix a(NullFlag), b(NullFlag);
  EXPECT_EQ(a, b);
  // As floats, 0 and -0 compare equal, but their sign bits differ, so the matrices do not. The
  // EXPECT_EQ checks on matrices in these tests therefore ask for identical bits.
  b(1, 2) = -0.0f;
  EXPECT_NE(a, b);
  EXPECT_EQ(GMatrix::ZERO, a);
}

// Vectors are rows multiplied from the left, so the left factor of a product acts first. Under r *
// t the point (1, 0, 0) turns to (0, 1, 0) and then moves to (10, 1, 0); under t * r it moves to
// (11, 0, 0) and then turns.
TEST(MathMatrix, ProductIsRowVectorOrder) {
  GMatrix t(IdentityFlag), r;
  t.SetTranslation(GVector3(10, 0, 0));
  r.BuildRotationOnZAxisRad(kHalfPi);
  // Rotate first, then translate.
  ExpectNear(GVector3(10, 1, 0), GVector3(1, 0, 0).GetTransformedPoint(r * t));
  // Translate first, then rotate.
  ExpectNear(GVector3(0, 11, 0), GVector3(1, 0, 0).GetTransformedPoint(t * r));
  GMatrix acc = r;
  acc *= t;
  EXPECT_EQ(r * t, acc);
  EXPECT_EQ(GMatrix::IDENTITY * 2.0f, GMatrix::IDENTITY + GMatrix::IDENTITY);
  EXPECT_EQ(GMatrix::ZERO, GMatrix::IDENTITY - GMatrix::IDENTITY);
  EXPECT_EQ(GMatrix::IDENTITY, (GMatrix::IDENTITY * 4.0f) / 4.0f);
}

TEST(MathMatrix, InverseAndDeterminant) {
  const GMatrix cases[] = {
      SomeAffine(),
      GMatrix(2, 0, 1, 3, 1, 1, 0, 2, 0, 4, 1, 1, 3, 0, 2, 1),
      GMatrix().BuildPerspectiveLH(-2, 1, -1, 3, 0.5f, 200),
  };
  for (const GMatrix& m : cases) {
    GMatrix inv;
    float det = 0;
    ASSERT_TRUE(m.GetInverse(inv, &det));
    // The tolerance scales with the determinant, since the cases differ widely in size.
    EXPECT_NEAR(m.GetDeterminant(), det, 1e-6f * std::fabs(det));
    // IsIdentity allows about 0.01 per element, so the next check repeats the comparison with a
    // tighter bound.
    EXPECT_TRUE((m * inv).IsIdentity());
    ExpectNear(GMatrix::IDENTITY, m * inv, 1e-4f);
    GMatrix copy = m;
    ASSERT_TRUE(copy.Invert());
    EXPECT_EQ(inv, copy);
  }
  // Rotation has determinant 1 and translation adds nothing, which leaves the product of the
  // scales.
  EXPECT_FLOAT_EQ(2.0f * 0.5f * 3.0f, SomeAffine().GetDeterminant());
  EXPECT_FLOAT_EQ(3.0f, SomeAffine().GetDeterminant3x3());
  EXPECT_FLOAT_EQ(-1.0f, GMatrix(0, 1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1).GetDeterminant());

  // A singular matrix reports failure and is left as it was.
  GMatrix singular(1, 2, 3, 4, 2, 4, 6, 8, 0, 0, 1, 0, 0, 0, 0, 1);
  const GMatrix before = singular;
  // det starts at 1 so that the 0 expected below proves it is written even when the inversion
  // fails. Row 1 is twice row 0, which makes the determinant exactly 0.
  float det = 1;
  EXPECT_FALSE(singular.Invert(det));
  EXPECT_EQ(0.0f, det);
  EXPECT_EQ(before, singular);
  GMatrix out(IdentityFlag);
  EXPECT_FALSE(singular.GetInverse(out));
  EXPECT_EQ(GMatrix::IDENTITY, out);
}

TEST(MathMatrix, TransposeForms) {
  const GMatrix m(1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16);
  EXPECT_EQ(GMatrix(1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 4, 8, 12, 16), m.GetTransposed());
  GMatrix t3 = m;
  // Only the upper left block is mirrored; the last column 4, 8, 12 and the last row keep their
  // places.
  t3.Transpose3x3();
  EXPECT_EQ(GMatrix(1, 5, 9, 4, 2, 6, 10, 8, 3, 7, 11, 12, 13, 14, 15, 16), t3);
  GMatrix t = m;
  EXPECT_EQ(m, t.Transpose().Transpose());
}

// For a rotation plus translation the inverse is the transposed 3x3 part with the translation
// negated and turned back. The ON form must agree with the general inverse on such a matrix, and
// the in-place form must equal the copying one bit for bit.
TEST(MathMatrix, OrthonormalInverseMatchesGeneralInverse) {
  GMatrix m;
  m.BuildRotationRad(0.4f, -1.2f, 2.0f);
  m.SetTranslation(GVector3(3, -4, 12));
  GMatrix general, on;
  ASSERT_TRUE(m.GetInverse(general));
  m.GetInverseON(on);
  ExpectNear(general, on, 1e-5f);
  GMatrix inPlace = m;
  EXPECT_EQ(on, inPlace.InvertON());
}

TEST(MathMatrix, ToleranceTests) {
  GMatrix m;
  m.BuildRotationRad(0.4f, -1.2f, 2.0f);
  m.SetTranslation(GVector3(3, -4, 12));
  EXPECT_TRUE(m.IsAffine());
  EXPECT_TRUE(m.IsOrthonormal());
  EXPECT_FALSE(m.IsIdentity());
  GMatrix scaled = m;
  scaled.ApplyScale(GVector3(1.1f, 1.1f, 1.1f));
  EXPECT_FALSE(scaled.IsOrthonormal());
  EXPECT_TRUE(scaled.IsAffine());
  GMatrix p;
  p.BuildPerspectiveLH(-1, 1, -1, 1, 1, 10);
  EXPECT_FALSE(p.IsAffine());
  EXPECT_FALSE(p.IsOrthonormal());
  GMatrix nearI(IdentityFlag);
  // The identity test works per element with a limit near 0.01: 0.0099 off passes, 0.011 off
  // fails.
  nearI(2, 0) = 0.0099f;
  nearI(3, 3) = 1.0099f;
  EXPECT_TRUE(nearI.IsIdentity());
  nearI(1, 1) = 1.011f;
  EXPECT_FALSE(nearI.IsIdentity());
  GMatrix almostAffine(IdentityFlag);
  // The affine test is far stricter than the identity test: 0.0001 in the last column is already
  // too much.
  almostAffine(0, 3) = 0.0001f;
  EXPECT_FALSE(almostAffine.IsAffine());
  // A reflection is orthonormal too (|det| = 1).
  EXPECT_TRUE(GMatrix(-1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1).IsOrthonormal());
}

TEST(MathMatrix, AxisRotationsAreLeftHandedAndAgree) {
  struct Case {
    int axis;
    GVector3 from, to;
  } cases[] = {
      {0, {0, 1, 0}, {0, 0, 1}},  // X: +Y towards +Z
      {1, {0, 0, 1}, {1, 0, 0}},  // Y: +Z towards +X
      {2, {1, 0, 0}, {0, 1, 0}},  // Z: +X towards +Y
  };
  const GVector3 axes[3] = {GVector3::UNIT_X, GVector3::UNIT_Y, GVector3::UNIT_Z};
  for (const Case& c : cases) {
    const GMatrix r = AxisRotation(c.axis, kHalfPi);
    ExpectNear(c.to, c.from.GetTransformedVect(r));
    GMatrix viaAxis, viaQuat, deg;
    // The tripled axis must give the same matrix as the unit axis, so the length is divided out
    // rather than feeding into the angle.
    viaAxis.BuildRotationRad(axes[c.axis] * 3.0f, 0.7f);  // the axis need not be unit
    GQuaternion(axes[c.axis], 0.7f, EulerRadFlag).ToMatrix(viaQuat);
    ExpectNear(AxisRotation(c.axis, 0.7f), viaAxis, 1e-6f);
    ExpectNear(AxisRotation(c.axis, 0.7f), viaQuat, 1e-6f);
    deg.BuildRotationDeg(axes[c.axis], 90.0f);
    ExpectNear(r, deg, 1e-6f);
  }
  GMatrix d;
  ExpectNear(AxisRotation(0, kHalfPi), d.BuildRotationOnXAxisDeg(90), 1e-6f);
  ExpectNear(AxisRotation(1, -kHalfPi), d.BuildRotationOnYAxisDeg(-90), 1e-6f);
  ExpectNear(AxisRotation(2, kPi), d.BuildRotationOnZAxisDeg(180), 1e-6f);
}

TEST(MathMatrix, SRTBuildAndDecompose) {
  const GVector3 s(2, 0.5f, 3), t(7, -8, 9);
  const GQuaternion q(0.3f, -0.2f, 0.5f, EulerRadFlag);
  GMatrix m;
  m.BuildSRT(s, q, t);
  // Scale, then rotate, then translate.
  GMatrix sm(IdentityFlag), rm, tm(IdentityFlag);
  sm.ApplyScale(s);
  q.ToMatrix(rm);
  tm.SetTranslation(t);
  // The matrix product spells out the order in which BuildSRT applies its parts, leftmost first.
  ExpectNear(sm * rm * tm, m);

  GVector3 s2, t2;
  GQuaternion q2;
  ASSERT_TRUE(m.GetSRT(&s2, &q2, &t2));
  ExpectNear(s, s2);
  ExpectNear(t, t2);
  // The rotation may come back with its sign reversed, hence the comparison by rotation and not by
  // components.
  ExpectSameRotation(q, q2);
  // Optional outputs.
  GVector3 onlyT(0, 0, 0);
  // A null pointer skips that output. The translation is compared exactly because it is a plain
  // copy of the last row.
  EXPECT_TRUE(m.GetSRT(nullptr, nullptr, &onlyT));
  EXPECT_EQ(t, onlyT);
  // A zero scale cannot be decomposed.
  GMatrix flat = m;
  // With a zero row there is no direction left to recover a rotation from. The call returns false,
  // yet still reports the zero scale and writes the identity rotation over the filler 9s.
  flat.SetYAxis(GVector3(0, 0, 0));
  GQuaternion r2(9, 9, 9, 9);
  EXPECT_FALSE(flat.GetSRT(&s2, &r2, nullptr));
  EXPECT_EQ(0.0f, s2.y);
  EXPECT_EQ(GQuaternion(0, 0, 0, 1), r2);
}

// The volume is off centre so that the left/right and bottom/top terms both matter. For the
// perspective form these limits hold at the near plane, and depth runs from 0 at zn to 1 at zf.
TEST(MathMatrix, ProjectionsMapTheViewVolumeToClipSpace) {
  const float l = -2, r = 6, b = -1, t = 3, zn = 0.5f, zf = 100;
  GMatrix persp, ortho;
  persp.BuildPerspectiveLH(l, r, b, t, zn, zf);
  ortho.BuildOrthogonalLH(l, r, b, t, zn, zf);
  struct Case {
    GVector3 view, clip;
  } perspCases[] = {
      {{l, b, zn}, {-1, -1, 0}},
      {{r, t, zn}, {1, 1, 0}},
      {{r / zn * zf, b / zn * zf, zf}, {1, -1, 1}},
  };
  // The point transform divides by w. The far corner x = 6 / 0.5 * 100 = 1200 has w = 100 and
  // still lands on x = 1.
  for (const Case& c : perspCases) ExpectNear(c.clip, c.view.GetTransformedPoint(persp), 1e-4f);
  const Case orthoCases[] = {
      {{l, b, zn}, {-1, -1, 0}},
      {{r, t, zf}, {1, 1, 1}},
      {{2, 1, (zn + zf) / 2}, {0, 0, 0.5f}},
  };
  for (const Case& c : orthoCases) ExpectNear(c.clip, c.view.GetTransformedPoint(ortho), 1e-5f);
  // Left-handed: w is +z.
  EXPECT_FLOAT_EQ(7.0f, GVector4(1, 2, 7, 1).GetTransformed(persp).w);
}

TEST(MathMatrix, ReflectionAndShadow) {
  GMatrix refl;
  refl.BuildReflectionMatrix(GPlane(0, 1, 0, -1));  // y = 1
  // The height 3 is 2 above the plane y = 1 and ends 2 below it, at -1.
  ExpectNear(GVector3(4, -1, 5), GVector3(4, 3, 5).GetTransformedPoint(refl));

  struct Case {
    GPlane plane;
    GVector3 light, point, shadow;
  } cases[] = {
      {{0, 1, 0, 0}, {0, 10, 0}, {1, 5, 1}, {2, 0, 2}},
      {{0, 1, 0, -2}, {0, 10, 0}, {1, 6, 1}, {2, 2, 2}},
  };
  for (const Case& c : cases) {
    GMatrix s;
    // The light is passed with w = 1, as a position. In the first row the line from (0, 10, 0)
    // through (1, 5, 1) reaches y = 0 at twice that distance, at (2, 0, 2).
    GMathMatrixShadow(s, GVector4(c.light, 1), c.plane);
    ExpectNear(c.shadow, c.point.GetTransformedPoint(s));
  }
}

TEST(MathMatrix, LookAtAndOrthonormalize) {
  GMatrix m;
  // Looking down +Z from the origin gives the identity, so LookAt builds a placement: its Z axis
  // points to the target and its translation is the eye.
  m.LookAt(GVector3(0, 0, 0), GVector3(0, 0, 10), GVector3(0, 1, 0));
  EXPECT_EQ(GMatrix::IDENTITY, m);

  m.LookAt(GVector3(1, 2, 3), GVector3(1, 2, -7), GVector3(0, 1, 0));
  EXPECT_TRUE(m.IsOrthonormal());
  ExpectNear(GVector3(0, 0, -1), m.GetZAxis());
  ExpectNear(GVector3(1, 2, 3), m.GetTranslation());
  // Its inverse is the view matrix: the target lands on +Z.
  GMatrix view;
  m.GetInverseON(view);
  // The target is 10 units from the eye, so in view space it sits at z = 10.
  ExpectNear(GVector3(0, 0, 10), GVector3(1, 2, -7).GetTransformedPoint(view));

  GMatrix skew(2, 0.1f, 0, 0, 0.3f, 1, 0.2f, 0, 0.1f, -0.1f, 3, 0, 5, 6, 7, 1);
  const GMatrix orig = skew;
  // The kept row holds its direction and is merely scaled to unit length; the other two are
  // adjusted to it. Plain Orthonormalize behaves like the X form here.
  struct Case {
    GMatrix& (GMatrix::*fn)();
    int keptRow;
  } cases[] = {{&GMatrix::OrthonormalizeOnX, 0}, {&GMatrix::OrthonormalizeOnY, 1}, {&GMatrix::OrthonormalizeOnZ, 2},
               {&GMatrix::Orthonormalize, 0}};
  for (const Case& c : cases) {
    GMatrix o = orig;
    (o.*c.fn)();
    EXPECT_TRUE(o.IsOrthonormal());
    // IsOrthonormal accepts mirrored matrices as well, so the sign of the determinant is checked
    // separately.
    EXPECT_NEAR(1.0f, o.GetDeterminant3x3(), 1e-5f);  // stays right-way round
    const GVector4& row = orig.GetRow(c.keptRow);
    // The cast reads the first three floats of the four-float row as a vector, which relies on x,
    // y, z being stored in that order at its start.
    ExpectNear(GVector3(row.x, row.y, row.z).Normalized(), reinterpret_cast<const GVector3&>(o.GetRow(c.keptRow)));
    EXPECT_EQ(orig.GetTranslation(), o.GetTranslation());
  }
}

TEST(MathQuaternion, ProductsFollowHamiltonOrder) {
  const GQuaternion i(1, 0, 0, 0), j(0, 1, 0, 0), k(0, 0, 1, 0);
  EXPECT_EQ(k, i * j);
  EXPECT_EQ(k * -1.0f, j * i);
  GQuaternion out;
  // The free function takes its operands in the order they are applied, the reverse of the
  // operator: passing i, j yields j * i = -k.
  GMathQuaternionMultiply(out, i, j);  // i first, then j: j i
  EXPECT_EQ(k * -1.0f, out);

  const GQuaternion a(GVector3(1, 2, 0.5f), 0.9f, EulerRadFlag), b(GVector3(-1, 0, 3), -0.4f, EulerRadFlag);
  GMatrix ma, mb, mab;
  a.ToMatrix(ma);
  b.ToMatrix(mb);
  (a * b).ToMatrix(mab);
  // Quaternion and matrix products run in opposite directions: a * b applies b first, which for
  // row vectors is mb * ma. Swapping one convention without the other would reverse composed
  // rotations.
  ExpectNear(mb * ma, mab, 1e-5f);  // b first, then a
  GQuaternion pre = a, rot = a;
  // PreRotate puts the new rotation before the existing one and Rotate puts it after, so the two
  // are not interchangeable.
  EXPECT_EQ(a * b, pre.PreRotate(b));
  EXPECT_EQ(b * a, rot.Rotate(b));
  GQuaternion acc = a;
  EXPECT_EQ(a * b, acc *= b);
  ExpectSameRotation(GQuaternion(0, 0, 0, 1), a * a.GetUnitInverse());
  GQuaternion inv = a;
  EXPECT_EQ(a.GetUnitInverse(), inv.InvertUnit());
}

TEST(MathQuaternion, AxisAngleAndUnitTest) {
  GQuaternion q;
  // A zero axis has no direction to normalise; the result is the identity whatever the angle.
  q.BuildRotationRad(GVector3(0, 0, 0), 1.0f);
  EXPECT_EQ(GQuaternion(0, 0, 0, 1), q);
  q.BuildRotationRad(GVector3(0, 0, 5), 1.0f);
  // The quaternion holds the half angle, so 1 radian gives sin(0.5) and cos(0.5), and the axis
  // length 5 drops out.
  EXPECT_NEAR(std::sin(0.5f), q.z, 1e-7f);
  EXPECT_NEAR(std::cos(0.5f), q.w, 1e-7f);
  GQuaternion d(GVector3(0, 0, 1), 57.29578f, EulerDegFlag);
  ExpectSameRotation(q, d, 1e-6f);

  // The unit test looks at the squared length: 1.04 passes by default, 1.06 and 0.94 do not, and a
  // tolerance of 0.07 lets 1.06 through.
  const float len = std::sqrt(1.04f);
  EXPECT_TRUE(GQuaternion(len, 0, 0, 0).IsUnit());
  EXPECT_FALSE(GQuaternion(std::sqrt(1.06f), 0, 0, 0).IsUnit());
  EXPECT_FALSE(GQuaternion(0, 0, 0, std::sqrt(0.94f)).IsUnit());
  EXPECT_TRUE(GQuaternion(0, 0, 0, std::sqrt(1.06f)).IsUnit(0.07f));
  GQuaternion n(0, 3, 0, 4);
  n.Normalize();
  EXPECT_NEAR(1.0f, n.Length(), 1e-6f);
}

// The trace of a rotation is 1 + 2 cos(angle): about 2.76 at 0.5 radians but -0.98 at 3. The large
// angles thus leave the trace useless as a divisor and make the axis choose the branch.
TEST(MathQuaternion, MatrixRoundTripCoversEveryBranch) {
  const GQuaternion cases[] = {
      GQuaternion(GVector3(1, 2, 3), 0.5f, EulerRadFlag),   // positive trace
      GQuaternion(GVector3(1, 0.1f, 0), 3.0f, EulerRadFlag),  // x dominant
      GQuaternion(GVector3(0.1f, 1, 0), 3.0f, EulerRadFlag),  // y dominant
      GQuaternion(GVector3(0, 0.1f, 1), 3.0f, EulerRadFlag),  // z dominant
      GQuaternion(GVector3(0, 1, 0), kPi, EulerRadFlag),
  };
  for (const GQuaternion& q : cases) {
    GMatrix m;
    q.ToMatrix(m);
    GQuaternion back;
    back.FromMatrix(m);
    ExpectSameRotation(q, back);
  }
}

TEST(MathQuaternion, SlerpAndSquad) {
  const GVector3 axis(0.3f, 1, -0.2f);
  const GQuaternion a(axis, 0.2f, EulerRadFlag), b(axis, 1.4f, EulerRadFlag);
  GQuaternion s;
  ExpectSameRotation(a, s.Slerp(a, b, 0));
  ExpectSameRotation(b, s.Slerp(a, b, 1));
  // A quarter of the way from 0.2 to 1.4 radians is 0.2 + 0.25 * 1.2 = 0.5.
  ExpectSameRotation(GQuaternion(axis, 0.5f, EulerRadFlag), s.Slerp(a, b, 0.25f));
  // The shorter arc is taken even when b is given with the other sign.
  ExpectSameRotation(GQuaternion(axis, 0.5f, EulerRadFlag), s.Slerp(a, b * -1.0f, 0.25f));
  GQuaternion from = a;
  // The two-argument form starts from the object's own value and overwrites it: 0.2 + 0.5 * 1.2 =
  // 0.8.
  ExpectSameRotation(GQuaternion(axis, 0.8f, EulerRadFlag), from.Slerp(b, 0.5f));
  // Nearly equal inputs stay finite.
  s.Slerp(a, a, 0.3f);
  ExpectSameRotation(a, s);

  // Evenly spaced keys about one axis: the controls fall on the keys and
  // squad reduces to slerp.
  GQuaternion q[4];
  for (int i = 0; i < 4; ++i) q[i].BuildRotationRad(axis, 0.3f * static_cast<float>(i));
  GQuaternion ca, cb;
  // The outer keys are negated on purpose. They are still the same rotations, so the controls must
  // come out as if the signs matched.
  GQuaternion::CalculateSquadControlQuaternions(q[0] * -1.0f, q[1], q[2], q[3] * -1.0f, ca, cb);
  ExpectSameRotation(q[1], ca);
  ExpectSameRotation(q[2], cb);
  for (float t : {0.0f, 0.3f, 0.5f, 1.0f}) {
    GQuaternion sq;
    sq.Squad(q[1], ca, cb, q[2], t);
    // Keys 1 and 2 lie at 0.3 and 0.6 radians, so the angle has to grow linearly as 0.3 + 0.3 t.
    ExpectSameRotation(GQuaternion(axis, 0.3f + 0.3f * t, EulerRadFlag), sq);
  }
  // Uneven keys: squad still starts and ends on the keys and stays unit.
  GQuaternion u[4] = {GQuaternion(0.1f, 0.2f, 0.3f, EulerRadFlag), GQuaternion(0.5f, -0.4f, 0.2f, EulerRadFlag),
                      GQuaternion(1.2f, 0.1f, -0.6f, EulerRadFlag), GQuaternion(0.3f, 0.9f, 0.1f, EulerRadFlag)};
  GQuaternion::CalculateSquadControlQuaternions(u[0], u[1], u[2], u[3], ca, cb);
  GQuaternion sq;
  ExpectSameRotation(u[1], sq.Squad(u[1], ca, cb, u[2], 0));
  ExpectSameRotation(u[2], sq.Squad(u[1], ca, cb, u[2], 1));
  EXPECT_TRUE(sq.Squad(u[1], ca, cb, u[2], 0.4f).IsUnit(1e-4f));
}

TEST(MathQuaternion, YawPitchRollAppliesRollPitchYaw) {
  GQuaternion q;
  // The arguments come as yaw, pitch, roll, but the rotations apply in reverse: 1.1 about Z, then
  // -0.3 about X, then 0.7 about Y.
  GMathQuaternionRotationYawPitchRoll(q, 0.7f, -0.3f, 1.1f);
  GMatrix m;
  q.ToMatrix(m);
  ExpectNear(AxisRotation(2, 1.1f) * AxisRotation(0, -0.3f) * AxisRotation(1, 0.7f), m, 1e-6f);
}

// Euler orders: numbering, building, converting back.
TEST(MathEuler, IdentityAtZero) {
  GQuaternion q(GVector3(0, 0, 0), EulerRadFlag);
  EXPECT_EQ(GQuaternion(0, 0, 0, 1), q);
  GVector3 e(9, 9, 9);
  GQuaternion(0, 0, 0, 1).ToEulerRad(e);
  EXPECT_EQ(GVector3(0, 0, 0), e);
}

// The order value indexes both member-pointer tables, so their entries must stay in step with the
// enum. A round trip alone would miss two entries swapped in both tables alike; the product of
// axis rotations catches that.
TEST(MathEuler, EveryOrderRoundTripsAndComposesInItsOrder) {
  struct Case {
    eRotationOrder order;
    int first, second, third;  // axes in the order they are applied
  } cases[] = {
      {ROTATIONORDER_XYZ, 0, 1, 2}, {ROTATIONORDER_XZY, 0, 2, 1}, {ROTATIONORDER_YXZ, 1, 0, 2},
      {ROTATIONORDER_YZX, 1, 2, 0}, {ROTATIONORDER_ZXY, 2, 0, 1}, {ROTATIONORDER_ZYX, 2, 1, 0},
  };
  const GVector3 angles(0.3f, -0.2f, 0.5f);
  const float a[3] = {angles.x, angles.y, angles.z};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    GQuaternion q;
    (q.*g_apEulerToQuaternion[c.order])(angles);
    GVector3 back;
    (q.*g_apQuaternionToEuler[c.order])(back);
    ExpectNear(angles, back, 2e-6f);
    // The free functions are held to the same result as the calls through the tables.
    ExpectNear(angles, QuaternionToEuler(c.order, EulerToQuaternion(c.order, angles)), 2e-6f);
    GMatrix m;
    q.ToMatrix(m);
    ExpectNear(AxisRotation(c.first, a[c.first]) * AxisRotation(c.second, a[c.second]) *
                   AxisRotation(c.third, a[c.third]),
               m, 1e-6f);
  }
  // The plain forms are XYZ.
  GQuaternion xyz, plain, deg;
  xyz.BuildRotationRadXYZ(angles);
  plain.BuildRotationRad(angles.x, angles.y, angles.z);
  deg.BuildRotationDeg(angles * kRadToDeg);
  EXPECT_EQ(xyz, plain);
  ExpectSameRotation(xyz, deg, 1e-6f);
  GMatrix viaMatrix, viaQuat;
  viaMatrix.BuildRotationRad(angles);
  xyz.ToMatrix(viaQuat);
  EXPECT_EQ(viaQuat, viaMatrix);
}

TEST(MathEuler, PoleBranchZeroesOneAngle) {
  {
    GQuaternion q;
    // With the middle angle at 90 degrees the outer two turn about the same line, so only one
    // combination of them survives. Here it is 0.4 - 0.3 = 0.1, given to X, while Z is set to
    // exactly 0.
    q.BuildRotationRadXYZ(GVector3(0.4f, kHalfPi, 0.3f));
    GVector3 e;
    q.ToEulerRad(e);
    ExpectNear(GVector3(0.1f, kHalfPi, 0), e, 1e-3f);
    EXPECT_EQ(0.0f, e.z);
  }
  {
    GQuaternion q;
    q.BuildRotationRadXZY(GVector3(0.4f, 0.3f, kHalfPi));
    GVector3 e;
    q.ToEulerRadXZY(e);
    // In this order the outer angles add up, 0.4 + 0.3 = 0.7; Y receives the sum and X is zeroed.
    ExpectNear(GVector3(0, 0.7f, kHalfPi), e, 1e-3f);
    EXPECT_EQ(0.0f, e.x);
  }
  // In every order: middle axis at +90 degrees; the zeroed angle is the one
  // that receives the rule's third angle, and the result is the same rotation.
  struct Case {
    eRotationOrder order;
    int middle, zeroed;
  } cases[] = {
      {ROTATIONORDER_XYZ, 1, 2}, {ROTATIONORDER_XZY, 2, 0}, {ROTATIONORDER_YXZ, 0, 2},
      {ROTATIONORDER_YZX, 2, 1}, {ROTATIONORDER_ZXY, 0, 2}, {ROTATIONORDER_ZYX, 1, 0},
  };
  // The zeroed angle is the one applied last for XYZ, YXZ and ZYX, but the one applied first for
  // XZY, YZX and ZXY.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.order);
    float in[3] = {0.4f, 0.3f, 0.25f};
    in[c.middle] = kHalfPi;
    const GQuaternion q = EulerToQuaternion(c.order, GVector3(in[0], in[1], in[2]));
    const GVector3 e = QuaternionToEuler(c.order, q);
    const float out[3] = {e.x, e.y, e.z};
    EXPECT_EQ(0.0f, out[c.zeroed]);
    EXPECT_NEAR(kHalfPi, out[c.middle], 1e-3f);
    // The angles differ from the input at the pole, so the rotations are compared instead, with a
    // looser bound than the 2e-6 used away from it.
    ExpectSameRotation(q, EulerToQuaternion(c.order, e), 1e-3f);
  }
}

TEST(MathEuler, OutOfRangeOrderFallsBackToXYZ) {
  const GVector3 angles(0.3f, -0.2f, 0.5f);
  // A value past the end and a negative one are both tried, since an upper bound check alone would
  // let -1 through.
  EXPECT_EQ(EulerToQuaternion(ROTATIONORDER_XYZ, angles), EulerToQuaternion(17, angles));
  EXPECT_EQ(EulerToQuaternion(ROTATIONORDER_XYZ, angles), EulerToQuaternion(-1, angles));
}

}  // namespace math_matrix_test
