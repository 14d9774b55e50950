// Planes.
#include <gtest/gtest.h>

#include <cmath>

#include "orv/GMathLib.h"
#include "orv/GMatrix.h"
#include "orv/GPlane.h"
#include "orv/GQuaternion.h"

using namespace ORV;

namespace {

// The expected value comes first, and the tolerance is absolute and applied per component.
void ExpectNear(const GVector3& e, const GVector3& a, float tol = 1e-5f) {
  EXPECT_NEAR(e.x, a.x, tol);
  EXPECT_NEAR(e.y, a.y, tol);
  EXPECT_NEAR(e.z, a.z, tol);
}

}  // namespace

// The positive half space includes the plane itself, while the surface test is strict: a distance
// equal to the tolerance is already off the surface.
TEST(MathPlane, DefaultIsZEqualsZeroFacingUp) {
  static_assert(sizeof(GPlane) == 4 * sizeof(float));
  const GPlane p;
  EXPECT_EQ(GPlane(0, 0, 1, 0), p);
  EXPECT_TRUE(p.IsInPositiveHalfSpace(GVector3(5, -3, 0.1f)));
  EXPECT_TRUE(p.IsInPositiveHalfSpace(GVector3(5, -3, 0)));
  EXPECT_FALSE(p.IsInPositiveHalfSpace(GVector3(0, 0, -0.1f)));
  EXPECT_TRUE(p.IsOnSurface(GVector3(7, 7, 0.0009f), 0.001f));
  EXPECT_FALSE(p.IsOnSurface(GVector3(7, 7, 0.001f), 0.001f));
}

TEST(MathPlane, ConstructionAndDistances) {
  // Point and normal: the normal is kept as given.
  const GPlane pn(GVector3(0, 2, 0), GVector3(0, 3, 0));
  // d is minus the dot product of normal and point: -(3 * 2) = -6.
  EXPECT_EQ(GPlane(0, 3, 0, -6), pn);
  // The normal has length 3, so the distance vector must divide by the squared length: (3 * 5 - 6)
  // / 9 = 1, times the normal gives (0, 3, 0).
  ExpectNear(GVector3(0, 3, 0), pn.GetDistanceVector(GVector3(4, 5, -1)));
  ExpectNear(GVector3(0, 2, 0), pn.GetSurfacePoint());
  ExpectNear(GVector3(4, 2, -1), pn.Project(GVector3(4, 5, -1)));
  EXPECT_EQ(9.0f, pn.GetNormalLength2());

  // Three points: unit normal (p2 - p1) x (p3 - p1).
  const GPlane p3(GVector3(0, 0, 5), GVector3(1, 0, 5), GVector3(0, 1, 5));
  EXPECT_EQ(GPlane(0, 0, 1, -5), p3);
  EXPECT_FLOAT_EQ(2.0f, p3.GetDot4(GVector3(9, 9, 7)));

  GPlane n(0, 3, 4, 10);
  // d is divided by the length 5 along with the normal; otherwise the plane would move.
  n.Normalize();
  EXPECT_FLOAT_EQ(0.6f, n.b);
  EXPECT_FLOAT_EQ(0.8f, n.c);
  EXPECT_FLOAT_EQ(2.0f, n.d);
  n.FlipNormal();
  EXPECT_FLOAT_EQ(-2.0f, n.GetD());
  EXPECT_FLOAT_EQ(-0.6f, n.GetB());

  GPlane t(0, 0, 1, 0);
  // Only movement along the normal counts: d becomes 0 - 4, and the x and y parts drop out.
  t.Translate(GVector3(3, 3, 4));
  EXPECT_EQ(GPlane(0, 0, 1, -4), t);
}

// Transform handles general matrices and returns a unit normal; TransformON is compared with it on
// a rotation plus translation, the orthonormal case.
TEST(MathPlane, TransformsMovePointsWithThePlane) {
  GMatrix m;
  m.BuildRotationRad(0.5f, 1.0f, -0.7f);
  m.SetTranslation(GVector3(3, -2, 8));
  const GVector3 onPlane[3] = {GVector3(1, 0, 2), GVector3(-3, 0, 1), GVector3(0, 0, -5)};
  const GPlane plane(0, 2, 0, 0);  // y = 0, not normalised
  GPlane general = plane, cheap = plane;
  general.Transform(m);
  cheap.TransformON(m);
  EXPECT_NEAR(1.0f, general.GetNormalLength2(), 1e-5f);
  for (const GVector3& p : onPlane) {
    EXPECT_NEAR(0.0f, general.GetDot4(p.GetTransformedPoint(m)), 1e-5f);
    EXPECT_NEAR(0.0f, cheap.GetDot4(p.GetTransformedPoint(m)), 1e-5f);
  }
  // The positive side travels with the plane.
  EXPECT_NEAR(1.0f, general.GetDot4(GVector3(0, 1, 0).GetTransformedPoint(m)), 1e-5f);

  // Non-uniform scale needs the inverse transpose.
  GMatrix s(IdentityFlag);
  s.ApplyScale(GVector3(1, 4, 1));
  GPlane slanted(GVector3(0, 0, 0), GVector3(1, 1, 0));
  // The point (1, -1, 0) moves to (1, -4, 0). Scaling the normal directly to (1, 4, 0) would give
  // -15, whereas the inverse transpose (1, 0.25, 0) gives 0.
  slanted.Transform(s);
  EXPECT_NEAR(0.0f, slanted.GetDot4(GVector3(1, -1, 0).GetTransformedPoint(s)), 1e-5f);

  // A singular matrix leaves the plane normalised only.
  GPlane keep(0, 2, 0, 4);
  keep.Transform(GMatrix::ZERO);
  EXPECT_EQ(GPlane(0, 1, 0, 2), keep);

  GPlane v4(1, 2, 3, 4);
  GMatrix t(IdentityFlag);
  t.SetTranslation(GVector3(1, 1, 1));
  // Here the four numbers are multiplied as a plain row vector, so d = 4 scales the translation: 1
  // + 4 * 1 = 5. This is not how a plane is moved.
  v4.TransformAsVector4(t);
  EXPECT_EQ(GPlane(5, 6, 7, 4), v4);
}

TEST(MathPlane, LineSegmentAndRayIntersections) {
  const GPlane p;  // z = 0
  GVector3 out(9, 9, 9);
  // The last argument is a second point, not a direction, and the line runs on both ways: the hit
  // lies at parameter -1, before the first point.
  ASSERT_TRUE(p.GetLineIntersection(out, GVector3(1, 1, 2), GVector3(1, 3, 4)));
  ExpectNear(GVector3(1, -1, 0), out);
  EXPECT_FALSE(p.GetLineIntersection(out, GVector3(0, 0, 1), GVector3(5, 0, 1)));  // parallel

  struct Case {
    const char* what;
    GVector3 a, b;
    bool segment, ray;
    GVector3 hit;
  } cases[] = {
      {"crosses", {0, 0, 2}, {0, 4, -2}, true, true, {0, 2, 0}},
      {"touches at one end, other end above", {3, 0, 0}, {3, 0, 5}, false, false, {}},
      {"touches at one end, other end below", {3, 0, 0}, {3, 0, -5}, true, false, {3, 0, 0}},
      {"moves away from above", {0, 0, 1}, {0, 0, 2}, false, false, {}},
      {"approaches from above", {0, 1, 4}, {0, 1, 2}, false, true, {0, 1, 0}},
      {"approaches from below", {2, 0, -4}, {2, 0, -1}, false, true, {2, 0, 0}},
      {"parallel above", {0, 0, 1}, {5, 0, 1}, false, false, {}},
  };
  // A segment hits when its ends lie on opposite sides, with z = 0 counted as the positive side. A
  // ray starts at a and runs on past b, as in the row from z = 4 to z = 2 that hits at parameter
  // 2, but a start on the plane is no hit.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GVector3 seg(7, 7, 7), ray(7, 7, 7);
    EXPECT_EQ(c.segment, p.GetSegmentIntersection(seg, c.a, c.b));
    EXPECT_EQ(c.ray, p.GetRayIntersection(ray, c.a, c.b));
    if (c.segment) ExpectNear(c.hit, seg);
    else EXPECT_EQ(GVector3(7, 7, 7), seg);  // untouched
    if (c.ray) ExpectNear(c.hit, ray);
    else EXPECT_EQ(GVector3(7, 7, 7), ray);
  }
}

TEST(MathPlane, PlanePlaneIntersection) {
  GVector3 point(1, 1, 1), dir(1, 1, 1);
  const GPlane a(0, 0, 1, 0), b(0, 0, 2, -4);
  EXPECT_TRUE(a.IsParallel(b));
  EXPECT_TRUE(a.IsParallel(GPlane(0, 0, -3, 1)));
  EXPECT_FALSE(a.CalculateIntersection(point, dir, b));
  EXPECT_EQ(GVector3(1, 1, 1), point);

  const GPlane z0(0, 0, 1, 0), x0(1, 0, 0, 0);
  EXPECT_FALSE(z0.IsParallel(x0));
  // The optional point picks where on the line the result lies: the planes meet in the y axis, and
  // its nearest point to (5, 6, 7) is (0, 6, 0). Without it the origin serves as reference.
  ASSERT_TRUE(z0.CalculateIntersection(point, dir, x0, GVector3(5, 6, 7)));
  EXPECT_EQ(GVector3(0, 6, 0), point);
  EXPECT_EQ(GVector3(0, 1, 0), dir);
  ASSERT_TRUE(z0.CalculateIntersection(point, dir, x0));
  EXPECT_EQ(GVector3(0, 0, 0), point);

  // A general pair: the point lies on both planes, the direction in both.
  const GPlane p(1, 2, -1, 3), q(-2, 0.5f, 1, -1);
  ASSERT_TRUE(p.CalculateIntersection(point, dir, q, GVector3(10, -4, 2)));
  EXPECT_NEAR(0.0f, p.GetDot4(point), 1e-4f);
  EXPECT_NEAR(0.0f, q.GetDot4(point), 1e-4f);
  EXPECT_NEAR(0.0f, p.GetNormal() * dir, 1e-5f);
  EXPECT_NEAR(0.0f, q.GetNormal() * dir, 1e-5f);
  p.CalculateIntersectionUnparallel(point, dir, q);
  EXPECT_NEAR(0.0f, p.GetDot4(point), 1e-5f);
}

TEST(MathPlane, LineLineParameter) {
  // The line (0, 0, 0) + t (1, 0, 0) passes closest to the line through
  // (3, 1, 5) along z at t = 3.
  EXPECT_FLOAT_EQ(3.0f, GetLineLineParameter(GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(3, 1, 5),
                                             GVector3(0, 0, 1)));
  // The parameter counts in lengths of the first direction, so doubling that direction halves it
  // to 1.5. Length and sign of the second direction have no effect.
  EXPECT_FLOAT_EQ(1.5f, GetLineLineParameter(GVector3(0, 0, 0), GVector3(2, 0, 0), GVector3(3, 1, 5),
                                             GVector3(0, 0, -4)));
}
