// Triangle line tests, HT space and triangle-triangle intersection.
#include <gtest/gtest.h>

#include "engine/scene/Triangle.h"

namespace ORV {
namespace triangle_test {
namespace {

void ExpectNear(const GVector3& expected, const GVector3& actual, float tolerance = 1e-4f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

// Inside the triangle with a little slack for points computed on its edges.
bool InsideLoosely(const CTriangle& t, const GVector3& p) {
  CTriangle::SAuxData aux;
  t.BuildAuxData(aux);
  GVector2 q;
  t.TransformToHTSpace2(q, p, aux);
  const float e = aux.m_vNormal.Length2(), slack = 1e-4f * e;
  return q.x >= -slack && q.y >= -slack && q.x + q.y <= e + slack;
}

const CTriangle kUnit(GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(0, 1, 0));

TEST(Triangle, LineSegmentAndRayHits) {
  const struct {
    const char* what;
    int kind;  // 0 line, 1 segment, 2 ray
    GVector3 o, d;
    bool hit;
    float t;
  } cases[] = {
      {"segment through the middle", 1, {0.25f, 0.25f, -1}, {0, 0, 2}, true, 0.5f},
      {"line through vertex B", 0, {1, 0, -1}, {0, 0, 1}, true, 1.0f},
      {"line along an edge's outside", 0, {1.1f, 0, -1}, {0, 0, 1}, false, 0},
      {"line parallel to the plane", 0, {0.2f, 0.2f, 1}, {1, 0, 0}, false, 0},
      {"ray starting beyond, pointing away", 2, {0.25f, 0.25f, 1}, {0, 0, 1}, false, 0},
      {"the same as a line", 0, {0.25f, 0.25f, 1}, {0, 0, 1}, true, -1.0f},
      {"segment short of the plane", 1, {0.25f, 0.25f, -3}, {0, 0, 2}, false, 0},
      {"hit from the back side", 2, {0.25f, 0.25f, 1}, {0, 0, -1}, true, 1.0f},
  };
  for (const auto& c : cases) {
    float t = 99;
    const bool hit = c.kind == 0   ? kUnit.GetLineIntersectionV(t, c.o, c.d)
                     : c.kind == 1 ? kUnit.GetSegmentIntersectionV(t, c.o, c.d)
                                   : kUnit.GetRayIntersectionV(t, c.o, c.d);
    EXPECT_EQ(c.hit, hit) << c.what;
    EXPECT_FLOAT_EQ(c.hit ? c.t : 99.0f, t) << c.what;
  }
  GVector3 point;
  ASSERT_TRUE(kUnit.GetSegmentIntersectionP(point, GVector3(0.25f, 0.25f, -1), GVector3(0.25f, 0.25f, 1)));
  ExpectNear(GVector3(0.25f, 0.25f, 0), point);
}

TEST(Triangle, NormalAreaAndHTSpace) {
  EXPECT_EQ(GVector3(0, 0, 1), kUnit.GetNormal());
  const CTriangle doubled(GVector3(0, 0, 0), GVector3(2, 0, 0), GVector3(0, 2, 0));
  EXPECT_EQ(GVector3(0, 0, 4), doubled.GetNormal());
  EXPECT_FLOAT_EQ(2.0f, doubled.GetArea());

  const CTriangle tilted(GVector3(1, 2, 3), GVector3(3, 1, 4), GVector3(0, 4, 5));
  CTriangle::SAuxData aux;
  tilted.BuildAuxData(aux);
  const float e = aux.m_vNormal.Length2();
  const struct {
    GVector3 p;
    GVector2 q;
  } corners[] = {{tilted.GetVertexA(), {0, 0}}, {tilted.GetVertexB(), {e, 0}}, {tilted.GetVertexC(), {0, e}}};
  for (const auto& c : corners) {
    GVector2 q;
    tilted.TransformToHTSpace2(q, c.p, aux);
    EXPECT_NEAR(c.q.x, q.x, 1e-3f);
    EXPECT_NEAR(c.q.y, q.y, 1e-3f);
    GVector3 back;
    tilted.TransformFromHTSpace2(back, q, aux, 1.0f / e);
    ExpectNear(c.p, back);
  }
  // A point off the plane maps back with its height in z.
  const GVector3 off = tilted.GetVertexA() + aux.m_vEdge1 * 0.25f + aux.m_vEdge2 * 0.5f + aux.m_vNormal * 0.1f;
  GVector3 q3, back3;
  tilted.TransformToHTSpace3(q3, off, aux);
  tilted.TransformFromHTSpace3(back3, q3, aux, 1.0f / e);
  ExpectNear(off, back3, 1e-3f);
  EXPECT_TRUE(tilted.IsInternalProj(off));
  EXPECT_TRUE(kUnit.IsInternalProj(GVector3(0.5f, 0.5f, 7)));  // on the hypotenuse, projected
  EXPECT_FALSE(kUnit.IsInternalProj(GVector3(0.6f, 0.5f, 0)));
}

TEST(Triangle, TriangleTriangleResults) {
  CTriangle::SIntersection out{};
  // A vertical triangle crossing the unit triangle along x = 0.25.
  const CTriangle crossing(GVector3(0.25f, -1, -1), GVector3(0.25f, -1, 1), GVector3(0.25f, 2, 0));
  ASSERT_TRUE(kUnit.IsIntersecting(crossing));
  ASSERT_TRUE(kUnit.CalculateIntersection(out, crossing));
  ASSERT_EQ(2u, out.m_uCount);
  ExpectNear(GVector3(0.25f, 0, 0), out.m_avPoints[0].y < out.m_avPoints[1].y ? out.m_avPoints[0] : out.m_avPoints[1]);
  ExpectNear(GVector3(0.25f, 0.75f, 0), out.m_avPoints[0].y < out.m_avPoints[1].y ? out.m_avPoints[1] : out.m_avPoints[0]);

  // Touching at one point of both intervals: a vertical triangle whose
  // crossing with the plane z = 0 runs from (1, 0) outwards.
  const CTriangle touching(GVector3(1, 0, -1), GVector3(1, 0, 1), GVector3(2, 0, 0));
  ASSERT_TRUE(kUnit.CalculateIntersection(out, touching));
  EXPECT_EQ(1u, out.m_uCount);
  ExpectNear(GVector3(1, 0, 0), out.m_avPoints[0]);

  // Planes cross but the intervals are apart.
  const CTriangle apart(GVector3(3, -1, -1), GVector3(3, -1, 1), GVector3(3, 2, 0));
  EXPECT_FALSE(kUnit.IsIntersecting(apart));
  EXPECT_FALSE(kUnit.CalculateIntersection(out, apart));

  // A vertex exactly on the plane from below counts as the negative side.
  const CTriangle fromBelow(GVector3(0.25f, 0.25f, 0), GVector3(0, 0, -1), GVector3(0.5f, 0, -1));
  EXPECT_FALSE(kUnit.IsIntersecting(fromBelow));
}

TEST(Triangle, CoplanarContainmentAndOverlap) {
  const CTriangle big(GVector3(-1, -1, 0), GVector3(5, -1, 0), GVector3(-1, 5, 0));
  CTriangle::SIntersection out{};
  EXPECT_TRUE(kUnit.IsIntersectingCoplanar(big));
  ASSERT_TRUE(kUnit.CalculateIntersectionCoplanar(out, big));
  ASSERT_EQ(3u, out.m_uCount);
  ExpectNear(kUnit.GetVertexA(), out.m_avPoints[0]);
  ExpectNear(kUnit.GetVertexB(), out.m_avPoints[1]);
  ExpectNear(kUnit.GetVertexC(), out.m_avPoints[2]);
  EXPECT_TRUE(kUnit.IsIntersecting(big));  // coplanar through the general test

  const CTriangle far(GVector3(5, 5, 0), GVector3(6, 5, 0), GVector3(5, 6, 0));
  EXPECT_FALSE(kUnit.IsIntersectingCoplanar(far));
  EXPECT_FALSE(kUnit.CalculateIntersectionCoplanar(out, far));

  // A shifted copy overlaps in a polygon whose vertices all lie in both.
  const CTriangle shifted(GVector3(0.25f, 0.25f, 0), GVector3(1.25f, 0.25f, 0), GVector3(0.25f, 1.25f, 0));
  ASSERT_TRUE(kUnit.CalculateIntersectionCoplanar(out, shifted));
  ASSERT_GE(out.m_uCount, 3u);
  ASSERT_LE(out.m_uCount, 6u);
  for (unsigned i = 0; i < out.m_uCount; ++i) {
    EXPECT_TRUE(InsideLoosely(kUnit, out.m_avPoints[i])) << i;
    EXPECT_TRUE(InsideLoosely(shifted, out.m_avPoints[i])) << i;
  }
}

TEST(Triangle, LineLineParameter) {
  // The x axis meets the line through (3, 5, 0) along y at t = 3.
  EXPECT_FLOAT_EQ(3.0f, GetLineLineParameter(GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(3, 5, 0), GVector3(0, 1, 0)));
}

}  // namespace
}  // namespace triangle_test
}  // namespace ORV
