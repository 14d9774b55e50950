// Polygons.
#include <gtest/gtest.h>

#include "orv/GPlane.h"
#include "orv/GPolygon.h"

using namespace ORV;

// Three points give a polygon only if they span a plane. A refused set leaves no vertices behind,
// and the same object can still be initialized afterwards.
TEST(MathPolygon, InitializeRejectsCollinearPoints) {
  GPolygon poly;
  // The second point is one third of the way to the third, so both edges share a direction and
  // their cross product is zero.
  EXPECT_FALSE(poly.Initialize(GVector3(0, 0, 0), GVector3(1, 1, 1), GVector3(3, 3, 3)));
  EXPECT_TRUE(poly.Empty());
  EXPECT_EQ(0u, poly.GetVertexCount());
  // Nearly collinear within 0.001 counts as collinear.
  EXPECT_FALSE(poly.Initialize(GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(2, 0.0004f, 0)));

  // The edges (2, 0, 0) and (0, 2, 0) have the cross product (0, 0, 4), which normalizes to +Z.
  ASSERT_TRUE(poly.Initialize(GVector3(0, 0, 0), GVector3(2, 0, 0), GVector3(0, 2, 0)));
  EXPECT_EQ(3u, poly.GetVertexCount());
  EXPECT_EQ(GVector3(2, 0, 0), poly.GetVertex(1));
  EXPECT_EQ(GVector3(0, 0, 1), poly.GetNormal());
  EXPECT_EQ(GPlane(0, 0, 1, 0), poly.GetPlane());

  // The opposite winding turns the normal to -Z. With n * p + d = 0 at z = 3, d comes out as +3.
  const GPolygon tri(GVector3(0, 0, 3), GVector3(0, 1, 3), GVector3(1, 0, 3));
  EXPECT_EQ(GVector3(0, 0, -1), tri.GetNormal());
  EXPECT_EQ(3.0f, tri.GetPlane().d);
}

TEST(MathPolygon, NormalCacheFollowsTheVertices) {
  GPolygon poly(GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(0, 1, 0));
  // The normal is read before each change, so a value kept from the earlier vertices would show up
  // in the checks below.
  EXPECT_EQ(GVector3(0, 0, 1), poly.GetNormal());
  GPolygon copy(poly);
  EXPECT_EQ(GVector3(0, 0, 1), copy.GetNormal());

  GPolygon other(GVector3(0, 0, 0), GVector3(0, 1, 0), GVector3(1, 0, 0));
  poly.Swap(other);
  EXPECT_EQ(GVector3(0, 0, -1), poly.GetNormal());
  EXPECT_EQ(GVector3(0, 0, 1), other.GetNormal());

  poly.Clear();
  EXPECT_TRUE(poly.Empty());
  EXPECT_EQ(GVector3(0, 0, 0), poly.GetNormal());  // fewer than three vertices
  const GVector3 quad[4] = {GVector3(0, 0, 0), GVector3(0, 0, 1), GVector3(1, 0, 1), GVector3(1, 0, 0)};
  // Two vertices have no normal yet, so it stays zero until the third is added.
  ASSERT_TRUE(poly.AddVertex(quad, 2));
  EXPECT_EQ(GVector3(0, 0, 0), poly.GetNormal());
  ASSERT_TRUE(poly.AddVertex(quad[2]));
  ASSERT_TRUE(poly.AddVertex(quad[3]));
  EXPECT_EQ(GVector3(0, 1, 0), poly.GetNormal());

  GPolygon::VertexList list;
  for (const GVector3& v : quad) list.push_back(v);
  GPolygon fromList(list);
  EXPECT_EQ(4u, fromList.GetVertexCount());
  EXPECT_EQ(GVector3(0, 1, 0), fromList.GetNormal());
  fromList = poly;
  EXPECT_EQ(4u, fromList.GetVertexCount());
}

TEST(MathPolygon, ShrinkToFitKeepsVertices) {
  GPolygon poly;
  for (int i = 0; i < 5; ++i) poly.AddVertex(GVector3(static_cast<float>(i), 0, 0));
  // Without spare capacity here, the check after ShrinkToFit would prove nothing.
  ASSERT_GT(poly.GetVertexList().capacity(), 5u);
  poly.ShrinkToFit();
  EXPECT_EQ(5u, poly.GetVertexList().capacity());
  ASSERT_EQ(5u, poly.GetVertexCount());
  EXPECT_EQ(GVector3(4, 0, 0), poly.GetVertex(4));
  poly.Clear();
  poly.ShrinkToFit();
  EXPECT_EQ(0u, poly.GetVertexList().capacity());
}
