// Vectors and colours.
#include <gtest/gtest.h>

#include <cmath>

#include "orv/GColor.h"
#include "orv/GMatrix.h"
#include "orv/GQuaternion.h"
#include "orv/GVector.h"

using namespace ORV;

namespace math_vector_test {

namespace {

// The tolerance is absolute and applies to each component separately, so callers with larger
// values, such as degrees, pass a wider one.
void ExpectNear(const GVector3& expected, const GVector3& actual, float tol = 1e-5f) {
  EXPECT_NEAR(expected.x, actual.x, tol);
  EXPECT_NEAR(expected.y, actual.y, tol);
  EXPECT_NEAR(expected.z, actual.z, tol);
}

}  // namespace

TEST(MathVector, LayoutsArePlainFloats) {
  static_assert(sizeof(GVector2) == 2 * sizeof(float));
  static_assert(sizeof(GVector3) == 3 * sizeof(float));
  static_assert(sizeof(GVector4) == 4 * sizeof(float));
  // Trivial default construction means that a vector declared without values holds indeterminate
  // components. Code must set them before reading.
  static_assert(std::is_trivially_copyable_v<GVector3> && std::is_trivially_default_constructible_v<GVector3>);
  static_assert(std::is_trivially_copyable_v<GVector4> && std::is_trivially_default_constructible_v<GVector4>);
  static_assert(std::is_trivially_copyable_v<GColor>);
  const GVector3 v(1.0f, 2.0f, 3.0f);
  // The size checks rule out padding, so y and z directly follow x in memory.
  const float* f = &v.x;
  EXPECT_EQ(2.0f, f[1]);
  EXPECT_EQ(3.0f, f[2]);
}

TEST(MathVector, CrossAndDot) {
  const GVector3 a(1, 2, 3), b(4, 5, 6);
  // The ^ operator is the cross product: (2*6 - 3*5, 3*4 - 1*6, 1*5 - 2*4) = (-3, 6, -3). Between
  // two vectors * is the dot product: 4 + 10 + 18 = 32.
  EXPECT_EQ(GVector3(-3, 6, -3), a ^ b);
  EXPECT_EQ(32.0f, a * b);
  EXPECT_EQ(GVector3(2, 4, 6), 2.0f * a);
  EXPECT_EQ(70.0f, GVector4(1, 2, 3, 4) * GVector4(5, 6, 7, 8));
}

TEST(MathVector, IsEqualAndIsUnitAreStrict) {
  struct Case {
    GVector3 a, b;
    float tolerance;  // 0 for the default
    bool equal;
  } cases[] = {
      {{0, 0, 0}, {0.0009f, 0, 0}, 0, true},
      {{0, 0, 0}, {0.001f, 0, 0}, 0, false},
      {{0, 0, 0}, {0, 0, -0.0011f}, 0, false},
      {{1, 1, 1}, {1.05f, 0.95f, 1}, 0.1f, true},
      {{1, 1, 1}, {1, 1, 1.5f}, 0.5f, false},
  };
  for (const Case& c : cases) {
    // The comparison is a strict less-than: a difference of 0.5 fails a tolerance of 0.5, just as
    // 0.001 fails the default. A tolerance of 0 in the table selects the overload without that
    // argument.
    const bool got = c.tolerance > 0 ? c.a.IsEqual(c.b, c.tolerance) : c.a.IsEqual(c.b);
    EXPECT_EQ(c.equal, got) << c.b.x << "," << c.b.y << "," << c.b.z;
  }
  EXPECT_TRUE(GVector3(0, 0.9998f, 0).IsUnit());   // |1 - 0.9996| < 0.001
  EXPECT_FALSE(GVector3(0, 0.999f, 0).IsUnit());   // 0.002 off
  EXPECT_TRUE(GVector3(0, 0.999f, 0).IsUnit(0.01f));
  EXPECT_TRUE(FloatIsEqual(1.0f, 1.0009f));
  EXPECT_FALSE(FloatIsEqual(1.0f, 1.0011f));
}

TEST(MathVector, NormalizeAndArithmetic) {
  GVector3 v(3, 0, 4);
  EXPECT_EQ(5.0f, v.Length());
  EXPECT_EQ(25.0f, v.Length2());
  ExpectNear(GVector3(0.6f, 0, 0.8f), v.Normalized(), 1e-7f);
  v.Normalize();
  EXPECT_NEAR(1.0f, v.Length(), 1e-6f);
  GVector2 w(-1.5f, 2.5f);
  // Floor rounds towards negative infinity, so -1.5 becomes -2 and not -1. It runs on a copy
  // because w is needed unchanged on the next line.
  EXPECT_EQ(GVector2(-2, 2), GVector2(w).Floor());
  EXPECT_EQ(GVector2(-3, 10), w.GetScaled(GVector2(2, 4)));
  EXPECT_EQ(GVector3(1, 2, 3), GVector3(2, 4, 6) / 2.0f);
  // The operators compare without a tolerance, unlike IsEqual, so a difference of 0.0001 already
  // counts.
  EXPECT_NE(GVector3(1, 2, 3), GVector3(1, 2, 3.0001f));
  // Exact comparison, so 0 and -0 are equal vectors.
  EXPECT_EQ(GVector3(0, 0, 0), GVector3(-0.0f, 0, 0));
  EXPECT_EQ(GVector3::UNIT_Z, -GVector3::NEG_UNIT_Z);
  EXPECT_EQ(GVector4(0, 0, 0, 1), GVector4::UNIT_W);
}

TEST(MathVector, LerpForms) {
  GVector3 a(0, 10, -4);
  const GVector3 b(10, 20, 4);
  // A quarter of the way from a to b: 0 + 2.5, 10 + 2.5 and -4 + 2. This form starts from the
  // object's own value, so it works on a copy and leaves a intact for the two forms below.
  EXPECT_EQ(GVector3(2.5f, 12.5f, -2), GVector3(a).Lerp(b, 0.25f));
  EXPECT_EQ(GVector3(2.5f, 12.5f, -2), GVector3().Lerp(a, b, 0.25f));
  EXPECT_EQ(GVector3(2.5f, 12.5f, -2), Lerp(a, b, 0.25f));
  EXPECT_EQ(GVector4(5, 5, 5, 5), Lerp(GVector4(0, 0, 0, 0), GVector4(10, 10, 10, 10), 0.5f));
  // The dot product 6 divided by the squared axis length 4 gives 1.5, and 1.5 times (2, 0, 0) is
  // (3, 0, 0). The length of the axis cancels out.
  ExpectNear(GVector3(3, 0, 0), GVector3(3, 7, 0).GetProjection(GVector3(2, 0, 0)));
}

TEST(MathVector, AngleBetween) {
  const GVector3 x(1, 0, 0);
  // Opposite directions must give exactly kPi, with no rounding error, even though the second
  // vector is not of unit length.
  EXPECT_EQ(kPi, x.GetAngleRad(GVector3(-2, 0, 0)));
  // An angle of 0.001 rad is so close to parallel that the result is exactly zero, so tiny angles
  // cannot be measured this way.
  EXPECT_EQ(0.0f, x.GetAngleRad(GVector3(std::cos(0.001f), std::sin(0.001f), 0)));
  EXPECT_NEAR(kHalfPi, x.GetAngleRad(GVector3(0, 3, 0)), 1e-6f);
  EXPECT_NEAR(90.0f, x.GetAngleDeg(GVector3(0, 0, 5)), 1e-4f);
}

TEST(MathVector, AxisToEuler) {
  // The direction +Z stands for no rotation. Turning to +X is +90 degrees about Y, and looking
  // down -Y is +90 degrees about X. Lengths differ between rows because only the direction counts.
  struct Case {
    GVector3 dir, euler;
  } cases[] = {
      {{1, 0, 0}, {0, kHalfPi, 0}},
      {{0, -1, 0}, {kHalfPi, 0, 0}},  // clamp branch
      {{0, 7, 0}, {-kHalfPi, 0, 0}},
      {{0, 0, 3}, {0, 0, 0}},
      {{0, -1, 1}, {kPi / 4, 0, 0}},
  };
  for (const Case& c : cases) ExpectNear(c.euler, c.dir.AxisToEulerRad());
  ExpectNear(GVector3(0, 90, 0), GVector3(1, 0, 0).AxisToEulerDeg(), 1e-4f);
}

TEST(MathVector, PointTransformsDivideByWOnlyInProjectiveForm) {
  GMatrix proj;
  // The window is 2 wide and the near distance is 1, so x and y keep their scale. Depth becomes z
  // * 1.01 - 1.01, which is 1.01 for z = 2, and the division by w = 2 makes it 0.505.
  proj.BuildPerspectiveLH(-1, 1, -1, 1, 1, 101);
  const GVector3 p(0.5f, 0.25f, 2.0f);
  // w = z for a perspective matrix.
  ExpectNear(GVector3(0.25f, 0.125f, (2.0f * 101 / 100 - 101.0f / 100) / 2.0f), p.GetTransformedPoint(proj));
  GVector3 aff = p;
  // The affine form skips the division by w, so the same matrix leaves x and y at 0.5 and 0.25.
  aff.TransformPointAff(proj);
  ExpectNear(GVector3(0.5f, 0.25f, 2.0f * 101 / 100 - 101.0f / 100), aff);
  // Vector form ignores the translation row.
  GMatrix t(IdentityFlag);
  t.SetTranslation(GVector3(10, 20, 30));
  EXPECT_EQ(GVector3(1, 2, 3), GVector3(1, 2, 3).GetTransformedVect(t));
  EXPECT_EQ(GVector3(11, 22, 33), GVector3(1, 2, 3).GetTransformedPoint(t));
  EXPECT_EQ(GVector4(11, 22, 33, 1), GVector4(1, 2, 3, 1) * t);
}

TEST(MathVector, NormalsStayPerpendicularUnderNonUniformScale) {
  GMatrix m;
  m.BuildRotationRad(0.3f, 0.7f, -0.2f);
  // The scale differs between the axes. Under an equal scale a plain vector transform would also
  // keep the right angle, and the test could not tell the two apart.
  m.ApplyScale(GVector3(3, 1, 0.5f));
  m.SetTranslation(GVector3(5, -2, 9));
  const GVector3 tangent(1, 1, 0), normal(1, -1, 0.5f);
  // The pair must start out perpendicular: 1 - 1 + 0 = 0.
  ASSERT_EQ(0.0f, tangent * normal);
  GVector3 t = tangent, n = normal;
  t.TransformVect(m);
  n.TransformNormal(m);
  EXPECT_NEAR(0.0f, t * n, 1e-5f);
  // A plain vector transform would not keep them perpendicular.
  EXPECT_GT(std::fabs(t * normal.GetTransformedVect(m)), 0.1f);
}

TEST(MathVector, OrthonormalInverseTransformsUndoTransforms) {
  GMatrix m;
  // The inverse forms used below hold only for a matrix of rotation and translation without scale.
  // The axis here is not of unit length, yet the matrix must still come out orthonormal.
  m.BuildRotationRad(GVector3(1, 2, 3), 0.8f);
  m.SetTranslation(GVector3(4, 5, 6));
  const GVector3 p(0.5f, -7, 2);
  ExpectNear(p, p.GetTransformedPoint(m).InvTransformPointON(m));
  ExpectNear(p, p.GetTransformedVect(m).InvTransformVectON(m));
}

TEST(MathVector, QuaternionRotationMatchesItsMatrix) {
  GQuaternion q;
  // This axis is not of unit length either; both ways of rotating must still agree.
  q.BuildRotationRad(GVector3(0.2f, -1, 0.4f), 1.1f);
  GMatrix m;
  q.ToMatrix(m);
  const GVector3 v(3, -1, 2);
  ExpectNear(v.GetTransformedVect(m), GVector3(v).Transform(q));
  // Left-handed: +90 degrees about Y turns +Z to +X.
  q.BuildRotationRad(GVector3(0, 1, 0), kHalfPi);
  ExpectNear(GVector3(1, 0, 0), GVector3(0, 0, 1).Transform(q));
}

TEST(MathColor, PackingFormatsAndChannels) {
  struct Case {
    eCOLORFORMAT format;
    uint32_t value;
  } cases[] = {
      {COLORFORMAT_ABGR, 0x44332211u},
      {COLORFORMAT_ARGB, 0x44112233u},
      {COLORFORMAT_RGBA, 0x11223344u},
      {COLORFORMAT_BGRA, 0x33221144u},
  };
  // The format names list the channels from the highest byte down: ARGB puts alpha 0x44 on top,
  // then 0x11, 0x22 and 0x33. Without a format the constructor uses ARGB, as the next check shows.
  for (const Case& c : cases) EXPECT_EQ(c.value, GColor(0x11, 0x22, 0x33, 0x44, c.format).Get()) << c.format;
  GColor plain(0x11, 0x22, 0x33, 0x44);
  EXPECT_EQ(0x44112233u, plain.Get());
  EXPECT_EQ(0x11, plain.GetRed());
  EXPECT_EQ(0x22, plain.GetGreen());
  EXPECT_EQ(0x33, plain.GetBlue());
  EXPECT_EQ(0x44, plain.GetAlpha());
  // Accessors read fixed byte positions whatever built the value.
  GColor rgba(0x11, 0x22, 0x33, 0x44, COLORFORMAT_RGBA);
  // The value is 0x11223344. Red is read from bits 16 to 23 and so finds 0x22, the green passed
  // in, while blue reads the lowest byte, 0x44.
  EXPECT_EQ(0x22, rgba.GetRed());
  EXPECT_EQ(0x44, rgba.GetBlue());
  // Byte 0 is blue in memory.
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&plain);
  EXPECT_EQ(0x33, bytes[0]);
  EXPECT_EQ(0x44, bytes[3]);
  // Each setter replaces one byte and keeps the rest: 0x44112233 becomes 0x44AB2233, then
  // 0x01AB2233.
  plain.SetRed(0xAB);
  plain.SetAlpha(0x01);
  EXPECT_EQ(GColor(0x01AB2233u), plain);
  EXPECT_EQ(0xAB, plain.m_argb.r);
  EXPECT_NE(GColor(1u), GColor(2u));
}

}  // namespace math_vector_test
