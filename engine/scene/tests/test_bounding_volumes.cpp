// Axis-aligned boxes and bounding spheres: corners, growth, line tests,
// extraction and the frustum classifications.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/AABoundingBox.h"
#include "engine/scene/BoundingSphere.h"
#include "engine/scene/Frustum.h"

namespace ORV {
namespace {

// Compares each component on its own, for results that carry rounding; values expected to be exact
// use EXPECT_EQ instead.
void ExpectNear(const GVector3& expected, const GVector3& actual, float tolerance = 1e-5f) {
  EXPECT_NEAR(expected.x, actual.x, tolerance);
  EXPECT_NEAR(expected.y, actual.y, tolerance);
  EXPECT_NEAR(expected.z, actual.z, tolerance);
}

TEST(AABoundingBox, CornerTableAndRefusedIndex) {
  // Three different extents, so a corner with swapped axes cannot match by chance.
  const CAABoundingBox box(GVector3(0, 0, 0), GVector3(1, 2, 3));
  // Corners 0 to 3 go round the low z face and 4 to 7 repeat that round at high z, so corner i + 4
  // lies over corner i: 2 is (1, 2, 0) and 6 is (1, 2, 3).
  const struct {
    unsigned i;
    GVector3 corner;
  } cases[] = {{0, {0, 0, 0}}, {1, {0, 2, 0}}, {2, {1, 2, 0}}, {3, {1, 0, 0}},
               {4, {0, 0, 3}}, {5, {0, 2, 3}}, {6, {1, 2, 3}}, {7, {1, 0, 3}}};
  GVector3 all[8];
  box.GetVertices(all);
  for (const auto& c : cases) {
    EXPECT_EQ(c.corner, box.GetVertex(c.i)) << c.i;
    EXPECT_EQ(c.corner, all[c.i]) << c.i;
  }
  GVector3 untouched(9, 9, 9);
  // 8 is the first index past the table; it must be refused with the output left as it was.
  EXPECT_FALSE(box.GetVertex(8, untouched));
  EXPECT_EQ(GVector3(9, 9, 9), untouched);
}

TEST(AABoundingBox, UnassignedGrowthAndFit) {
  CAABoundingBox box;
  EXPECT_FALSE(box.IsAssigned());
  CAABoundingBox grown = box;
  grown.Grow(GVector3(1, 2, 3));  // Grow alone leaves the superior vertex at infinity
  EXPECT_EQ(CAABoundingBox::INVALID_VALUE, grown.GetSupVertex().x);
  // On an unassigned box SafeGrow sets both vertices to the point, giving a box of zero size.
  box.SafeGrow(GVector3(1, 2, 3));
  EXPECT_EQ(GVector3(1, 2, 3), box.GetInfVertex());
  EXPECT_EQ(GVector3(1, 2, 3), box.GetSupVertex());

  const CAABoundingBox other(GVector3(-1, 0, 0), GVector3(2, 5, 1));
  CAABoundingBox fresh;
  fresh.SafeGrow(other);
  EXPECT_EQ(other, fresh);

  const GVector3 points[] = {{1, 1, 1}, {-2, 4, 0}, {3, -1, 2}};
  CAABoundingBox fitted;
  // The extremes come from different points, so each component must be tracked separately: the
  // lowest x is from the second point and the lowest y from the third.
  fitted.Fit(points, 3);
  EXPECT_EQ(GVector3(-2, -1, 0), fitted.GetInfVertex());
  EXPECT_EQ(GVector3(3, 4, 2), fitted.GetSupVertex());
  CAABoundingBox strided;
  // The stride is in bytes; the size of one vector means tightly packed points and must match the
  // plain Fit.
  strided.Fit(points, 3, sizeof(GVector3));
  EXPECT_EQ(fitted, strided);
}

TEST(AABoundingBox, DimensionsTransformAndCollisions) {
  // Built from a centre and full dimensions, not half extents: 1 - 2/2 = 0, 1 - 4/2 = -1 and 1 -
  // 6/2 = -2, with volume 2 * 4 * 6 = 48.
  CAABoundingBox box(GVector3(1, 1, 1), 2, 4, 6);
  EXPECT_EQ(GVector3(0, -1, -2), box.GetInfVertex());
  EXPECT_FLOAT_EQ(48.0f, box.GetVolume());
  // Resizing keeps the centre: a width of 4 around x = 1 spans -1 to 3.
  box.SetXDimension(4);
  EXPECT_FLOAT_EQ(-1.0f, box.GetInfVertex().x);
  EXPECT_FLOAT_EQ(3.0f, box.GetSupVertex().x);
  box.ScaleOnCenter(0.5f);
  EXPECT_FLOAT_EQ(2.0f, box.GetXDimension());
  ExpectNear(GVector3(1, 1, 1), box.GetCenter());

  // A quarter turn about z: the box's x and y extents exchange.
  CAABoundingBox turned(GVector3(0, 0, 0), GVector3(2, 1, 1));
  GMatrix rotation;
  rotation.BuildRotationOnZAxisRad(1.5707964f);
  turned.Transform(rotation);
  // Only the extents are compared, so the check holds whichever way a positive angle turns.
  EXPECT_NEAR(1.0f, turned.GetXDimension(), 1e-5f);
  EXPECT_NEAR(2.0f, turned.GetYDimension(), 1e-5f);

  const CAABoundingBox a(GVector3(0, 0, 0), GVector3(1, 1, 1));
  EXPECT_TRUE(a.IsColliding(CAABoundingBox(GVector3(1, 0, 0), GVector3(2, 1, 1))));  // shared face
  EXPECT_FALSE(a.IsColliding(CAABoundingBox(GVector3(1.01f, 0, 0), GVector3(2, 1, 1))));
  EXPECT_TRUE(a.IsInternal(GVector3(1, 0.5f, 0.5f)));  // faces included
  // The plane is x = 1, lying on the box's face, and touching counts as colliding; the next one, x
  // = 1.5, misses by half a unit.
  EXPECT_TRUE(a.IsColliding(GPlane(1, 0, 0, -1)));
  EXPECT_FALSE(a.IsColliding(GPlane(1, 0, 0, -1.5f)));
}

TEST(AABoundingBox, LineSegmentAndRayTests) {
  const CAABoundingBox box(GVector3(-1, -1, -1), GVector3(1, 1, 1));
  // Hits are parameters along o + t * d with d not normalised. The line from x = -3 enters at t =
  // 2 and leaves at 4. A segment covers t from 0 to 1, so from the centre with d = 4 it leaves at
  // 0.25, and its entry is clamped to 0 because it starts inside.
  const struct {
    const char* what;
    int kind;  // 0 line, 1 segment, 2 ray
    GVector3 o, d;
    bool hit;
    float t0, t1;
  } cases[] = {
      {"line through", 0, {-3, 0, 0}, {1, 0, 0}, true, 2, 4},
      {"segment from inside", 1, {0, 0, 0}, {4, 0, 0}, true, 0, 0.25f},
      {"segment short of the box", 1, {-5, 0, 0}, {2, 0, 0}, false, 0, 0},
      {"ray pointing away", 2, {3, 0, 0}, {1, 0, 0}, false, 0, 0},
      {"ray from inside", 2, {0, 0, 0}, {0, 2, 0}, true, 0, 0.5f},
      {"line touching a corner", 0, {-2, 0, -1}, {1, -1, 0}, true, 1, 1},
      {"x component below 0.001: y and z faces only", 0, {0, -3, 0}, {0.0005f, 1, 0}, true, 2, 4},
      {"zero direction", 0, {0, 0, 0}, {0, 0, 0}, false, 0, 0},
  };
  for (const auto& c : cases) {
    // -7 is a value no case expects; after a miss t0 must still hold it, so a miss may not write
    // t0.
    float t0 = -7, t1 = -7;
    bool hit = c.kind == 0   ? box.GetLineIntersectionV(t0, t1, c.o, c.d)
               : c.kind == 1 ? box.GetSegmentIntersectionV(t0, t1, c.o, c.d)
                             : box.GetRayIntersectionV(t0, t1, c.o, c.d);
    EXPECT_EQ(c.hit, hit) << c.what;
    if (c.hit) {
      EXPECT_NEAR(c.t0, t0, 1e-5f) << c.what;
      EXPECT_NEAR(c.t1, t1, 1e-5f) << c.what;
    } else {
      EXPECT_EQ(-7, t0) << c.what;
    }
  }
  GVector3 p0, p1;
  // The point form takes the segment's two end points, whereas the V form takes an origin and a
  // direction. Read as a direction, (5, 0, 0) would end the segment at the box's centre and it
  // would never reach x = 1.
  ASSERT_TRUE(box.GetSegmentIntersectionP(p0, p1, GVector3(-5, 0, 0), GVector3(5, 0, 0)));
  EXPECT_EQ(GVector3(-1, 0, 0), p0);
  EXPECT_EQ(GVector3(1, 0, 0), p1);
}

TEST(AABoundingBox, Extraction) {
  const CAABoundingBox a(GVector3(0, 0, 0), GVector3(2, 2, 2));
  GVector3 out(7, 7, 7);
  // Boxes that do not overlap need no push: the answer is false and the output keeps its value.
  EXPECT_FALSE(a.CalculateExtraction(out, CAABoundingBox(GVector3(10, 0, 0), GVector3(12, 2, 2))));
  EXPECT_EQ(GVector3(7, 7, 7), out);
  // Overlapping by 1 along x: the push keeps the x-axis direction.
  ASSERT_TRUE(a.CalculateExtraction(out, CAABoundingBox(GVector3(1, 0, 0), GVector3(3, 2, 2))));
  EXPECT_NEAR(0.0f, out.y, 1e-6f);
  // The box reaches x = 2 and the plane is x = 1, so the push is -1.
  ASSERT_TRUE(a.CalculateExtraction(out, GPlane(1, 0, 0, -1)));
  // Moves the box entirely to the negative side of x = 1.
  EXPECT_NEAR(-1.0f, out.x, 1e-6f);
}

TEST(BoundingSphere, GrowthRules) {
  CBoundingSphere s(GVector3(0, 0, 0), 1);
  // The new sphere spans the old far side at x = -1 and the point at x = 3, hence radius 2 and
  // centre 1.
  s.Grow(GVector3(3, 0, 0));
  EXPECT_FLOAT_EQ(2.0f, s.GetRadius());
  ExpectNear(GVector3(1, 0, 0), s.GetCenter());

  CBoundingSphere tiny(GVector3(0, 0, 0), 1);
  // A sphere of radius 0.0005 is ignored even 50 units away, and the result stays exactly equal.
  tiny.Grow(CBoundingSphere(GVector3(50, 0, 0), 0.0005f));
  EXPECT_EQ(CBoundingSphere(GVector3(0, 0, 0), 1), tiny);

  CBoundingSphere concentric(GVector3(0, 0, 0), 1);
  // Centres only 0.0005 apart count as one: the centre stays put and the radius becomes 0.0005 +
  // 1.0002 = 1.0007.
  concentric.Grow(CBoundingSphere(GVector3(0.0005f, 0, 0), 1.0002f));
  EXPECT_NEAR(1.0007f, concentric.GetRadius(), 1e-6f);
  EXPECT_EQ(GVector3(0, 0, 0), concentric.GetCenter());

  CBoundingSphere inner(GVector3(0, 0, 0), 5);
  // The added sphere reaches only 2 from the centre, within 5, so nothing changes. In the reverse
  // case below the larger sphere is taken over whole, centre included.
  inner.Grow(CBoundingSphere(GVector3(1, 0, 0), 1));
  EXPECT_EQ(CBoundingSphere(GVector3(0, 0, 0), 5), inner);
  CBoundingSphere swallowed(GVector3(1, 0, 0), 1);
  swallowed.Grow(CBoundingSphere(GVector3(0, 0, 0), 5));
  EXPECT_EQ(CBoundingSphere(GVector3(0, 0, 0), 5), swallowed);
}

TEST(BoundingSphere, GrowingByPointsEnclosesEveryPoint) {
  const struct {
    CBoundingSphere start;
    std::vector<GVector3> points;
  } cases[] = {
      {{GVector3(0, 0, 0), 1}, {{10, 0, 0}, {12, 2, 0}, {11, -3, 1}}},
      {{GVector3(5, 5, 5), 0.5f}, {{-4, 0, 0}}},  // a single point
      {{GVector3(0, 0, 0), 2}, {{0.5f, 0, 0}, {-0.5f, 0, 0}}},  // already inside
  };
  for (const auto& c : cases) {
    CBoundingSphere s = c.start;
    s.Grow(c.points.data(), static_cast<unsigned>(c.points.size()));
    // Checked separately because an infinite radius would pass the containment comparisons that
    // follow.
    EXPECT_TRUE(std::isfinite(s.GetRadius()));
    for (const GVector3& p : c.points) EXPECT_LE((p - s.GetCenter()).Length(), s.GetRadius() + 1e-4f);
    // The old sphere stays inside too.
    EXPECT_LE((c.start.GetCenter() - s.GetCenter()).Length() + c.start.GetRadius(), s.GetRadius() + 1e-4f);
  }
}

TEST(BoundingSphere, FitKeepsTheCentre) {
  CBoundingSphere s(GVector3(1, 0, 0), 0);
  const GVector3 points[] = {{1, 2, 0}, {4, 0, 0}};
  // Only the radius is fitted, to the farthest point: the distances from (1, 0, 0) are 2 and 3.
  // With no points the radius drops to 0.
  s.Fit(points, 2);
  EXPECT_EQ(GVector3(1, 0, 0), s.GetCenter());
  EXPECT_FLOAT_EQ(3.0f, s.GetRadius());
  s.Fit(points, 0);
  EXPECT_EQ(0.0f, s.GetRadius());
}

TEST(BoundingSphere, LinesInsideAndPlanes) {
  const CBoundingSphere unit(GVector3(0, 0, 0), 1);
  float t0, t1;
  // -5 + 10t meets x = -1 at t = 0.4 and x = 1 at 0.6.
  ASSERT_TRUE(unit.GetSegmentIntersectionV(t0, t1, GVector3(-5, 0, 0), GVector3(10, 0, 0)));
  EXPECT_FLOAT_EQ(0.4f, t0);
  EXPECT_FLOAT_EQ(0.6f, t1);
  GVector3 p0, p1;
  ASSERT_TRUE(unit.GetSegmentIntersectionP(p0, p1, GVector3(-5, 0, 0), GVector3(5, 0, 0)));
  ExpectNear(GVector3(-1, 0, 0), p0);
  ExpectNear(GVector3(1, 0, 0), p1);
  ASSERT_TRUE(unit.GetLineIntersectionV(t0, t1, GVector3(-5, 1, 0), GVector3(1, 0, 0)));  // tangent
  EXPECT_FLOAT_EQ(t0, t1);
  // The ray starts past the sphere and points away; the full line would meet it only at negative
  // t, -4 and -2.
  EXPECT_FALSE(unit.GetRayIntersectionV(t0, t1, GVector3(3, 0, 0), GVector3(1, 0, 0)));

  // Unlike the box, whose faces count as inside, the sphere's test is strict.
  EXPECT_FALSE(unit.IsInternal(GVector3(1, 0, 0)));  // the surface is not inside
  EXPECT_TRUE(unit.IsInternal(GVector3(0.99f, 0, 0)));
  // The plane's value at the centre is -2, but its normal has length 2, so the distance is 1,
  // equal to the radius. IsCollidingNormalized below is given a normal of unit length.
  EXPECT_TRUE(unit.IsColliding(GPlane(2, 0, 0, -2)));  // unnormalised, touching
  EXPECT_FALSE(unit.IsCollidingNormalized(GPlane(1, 0, 0, -1.5f)));
  GVector3 out;
  // The plane is y = 3 and the sphere's top is at y = 1, so it moves up by 2. Extraction from a
  // plane answers true here even though the two do not overlap.
  ASSERT_TRUE(unit.CalculateExtraction(out, GPlane(0, 1, 0, -3)));
  ExpectNear(GVector3(0, 2, 0), out);  // back into contact from below
  // Unit spheres touch with centres 2 apart; these are 1 apart, so this one moves back by 1.
  ASSERT_TRUE(unit.CalculateExtraction(out, CBoundingSphere(GVector3(1, 0, 0), 1)));
  ExpectNear(GVector3(-1, 0, 0), out);
}

TEST(BoundingSphere, ScaleFromMatrixDecomposition) {
  GMatrix m(IdentityFlag);
  m.ApplyScale(GVector3(2, -3, 1));
  m.SetTranslation(GVector3(5, 0, 0));
  CBoundingSphere s(GVector3(1, 0, 0), 1);
  // The radius grows by the largest scale in absolute value, 3 from the mirrored y axis, while the
  // centre goes through the whole matrix: 1 * 2 + 5 = 7.
  s.TransformGeneric(m);
  EXPECT_FLOAT_EQ(3.0f, s.GetRadius());
  ExpectNear(GVector3(7, 0, 0), s.GetCenter());
  // Divides the radius by that same factor, 3 / 3 = 1.
  s.InvScaleRadius(m);
  EXPECT_FLOAT_EQ(1.0f, s.GetRadius());
  // 4.1887903 is 4/3 of pi, and 8 is the radius 2 cubed.
  EXPECT_FLOAT_EQ(8.0f * 4.1887903f, CBoundingSphere(GVector3(0, 0, 0), 2).GetVolume());
}

}  // namespace
}  // namespace ORV
