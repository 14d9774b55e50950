// Convex bodies: building from boxes, frusta and points, clipping by planes
// (with the outward nudge for planes through corners), the face walks and
// planes, and the point lists the shadow maps gather from bodies.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/scene/ConvexBody.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/SimpleConvexBody.h"
#include "engine/scene/VertexListBody.h"
#include "orv/GMatrix.h"

namespace ORV {
namespace {

const CAABoundingBox kUnitBox(GVector3(0, 0, 0), GVector3(1, 1, 1));

// Every face plane points away from the body's centre, every face has at
// least three corners, and each edge's two faces really share its ends.
void ExpectSoundSurface(const ConvexBody& body) {
  ASSERT_TRUE(body.IsValid());
  GVector3 centre(0, 0, 0);
  for (unsigned v = 0; v < body.GetNumVertices(); ++v) centre += body.GetVertex(v);
  centre /= static_cast<float>(body.GetNumVertices());
  for (unsigned f = 0; f < body.GetNumFaces(); ++f) {
    GPlane plane = body.GetPlaneFromFace(f);
    plane.Normalize();
    EXPECT_LT(plane.GetDot4(centre), 0.0f) << "face " << f;
    const GPolygon& face = body.GetFace(f);
    ASSERT_GE(face.GetVertexCount(), 3u);
    for (unsigned i = 0; i < face.GetVertexCount(); ++i)
      EXPECT_NEAR(0.0f, plane.GetDot4(face.GetVertex(i)), 1e-3f) << "face " << f << " corner " << i;
  }
  for (unsigned e = 0; e < body.GetNumEdges(); ++e) {
    const ConvexBody::EdgeData& edge = body.GetEdge(e);
    EXPECT_NE(edge.leftFace, edge.rightFace);
    for (uint32_t face : {edge.leftFace, edge.rightFace}) {
      const GPolygon& polygon = body.GetFace(face);
      unsigned found = 0;
      for (unsigned i = 0; i < polygon.GetVertexCount(); ++i)
        found += polygon.GetVertex(i).IsEqual(body.GetVertex(edge.start)) +
                 polygon.GetVertex(i).IsEqual(body.GetVertex(edge.end));
      EXPECT_EQ(2u, found) << "edge " << e;
    }
  }
}

TEST(ConvexBodyTest, BoxAndFrustumBodiesAreClosedOutwardSolids) {
  ConvexBody box(kUnitBox);
  EXPECT_EQ(8u, box.GetNumVertices());
  EXPECT_EQ(12u, box.GetNumEdges());
  EXPECT_EQ(6u, box.GetNumFaces());
  ExpectSoundSurface(box);
  const CAABoundingBox aabb = box.GetAABB();
  EXPECT_TRUE(aabb.GetInfVertex().IsEqual(GVector3(0, 0, 0)));
  EXPECT_TRUE(aabb.GetSupVertex().IsEqual(GVector3(1, 1, 1)));

  // A perspective frustum (left positive, as cameras keep it) reaches
  // x = +-far/near * left at the far plane; an orthographic one does not
  // widen.
  const SFrustumParams params(1.0f, -1.0f, 0.5f, -0.5f, 1.0f, 10.0f);
  ConvexBody perspective(params, true), ortho(params, false);
  ExpectSoundSurface(perspective);
  ExpectSoundSurface(ortho);
  EXPECT_NEAR(10.0f, perspective.GetAABB().GetSupVertex().x, 1e-4f);
  EXPECT_NEAR(1.0f, ortho.GetAABB().GetSupVertex().x, 1e-4f);
  EXPECT_TRUE(perspective.IsInside(GVector3(0, 0, 5)));
  EXPECT_FALSE(perspective.IsInside(GVector3(0, 0, 0.5f)));
  // Mirrored extents still give outward faces.
  ExpectSoundSurface(ConvexBody(SFrustumParams(-1.0f, 1.0f, 0.5f, -0.5f, 1.0f, 10.0f), true));
}

TEST(ConvexBodyTest, ClipByPlanesTable) {
  struct Case {
    const char* what;
    GPlane plane;
    unsigned vertices, edges, faces;
    float minX, maxX;
  };
  const Case cases[] = {
      {"halfway", GPlane(1, 0, 0, -0.5f), 8, 12, 6, 0.0f, 0.5f},
      {"on a face: nudged out, unchanged", GPlane(1, 0, 0, -1.0f), 8, 12, 6, 0.0f, 1.0f},
      {"within the tolerance of a face", GPlane(1, 0, 0, -1.0005f), 8, 12, 6, 0.0f, 1.0f},
      {"wholly outside", GPlane(1, 0, 0, 1.0f), 0, 0, 0, 0.0f, 0.0f},
      {"not touching", GPlane(1, 0, 0, -3.0f), 8, 12, 6, 0.0f, 1.0f},
      {"bevels an edge", GPlane(1, 1, 0, -1.5f), 10, 15, 7, 0.0f, 1.0f},
      {"cuts a corner", GPlane(1, 1, 1, -2.5f), 10, 15, 7, 0.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConvexBody body(kUnitBox);
    EXPECT_TRUE(body.Clip(c.plane, true));
    EXPECT_EQ(c.vertices, body.GetNumVertices());
    EXPECT_EQ(c.edges, body.GetNumEdges());
    EXPECT_EQ(c.faces, body.GetNumFaces());
    if (c.vertices == 0) {
      EXPECT_FALSE(body.IsValid());
      EXPECT_FALSE(body.GetAABB().IsAssigned());
      continue;
    }
    ExpectSoundSurface(body);
    EXPECT_NEAR(c.minX, body.GetAABB().GetInfVertex().x, 1e-4f);
    EXPECT_NEAR(c.maxX, body.GetAABB().GetSupVertex().x, 1e-4f);
  }
}

// Far from the origin a nudge of 0.002 does not move a plane at all: after
// the capped number of tries the clip reports failure and leaves the body
// as it was instead of pretending it clipped.
TEST(ConvexBodyTest, APlaneNoNudgeCanMoveOffACornerIsReported) {
  const float far = 1048576.0f;  // 2^20: a float step of 0.125 here
  CGrowableArray<GVector3> points;
  for (const GVector3& p : {GVector3(0, 0, 0), GVector3(2 * far, 0, 0), GVector3(far, 1, 0), GVector3(far, 0, 1)})
    points.push_back(p);
  ConvexBody body;
  ASSERT_TRUE(body.Initialize(points));
  // Through two corners and across the body.
  const GPlane throughCorners(1, 0, 0, -far);
  EXPECT_FALSE(body.Clip(throughCorners, true));
  EXPECT_EQ(4u, body.GetNumVertices());
  EXPECT_EQ(2 * far, body.GetAABB().GetSupVertex().x);
  // Clips by several planes answer for all of them and still make the
  // cuts that can be made.
  ConvexBody bounded(body);
  const SimpleConvexBody box(CAABoundingBox(GVector3(-1, -1, -1), GVector3(1.5f * far, 2, 2)));
  EXPECT_TRUE(bounded.Clip(box));
  EXPECT_NEAR(1.5f * far, bounded.GetAABB().GetSupVertex().x, 1.0f);
  SimpleConvexBody planes;
  planes.Assign(CAABoundingBox(GVector3(-1, -1, -1), GVector3(far, 2, 2)));
  ConvexBody stuck(body);
  EXPECT_FALSE(stuck.Clip(planes));
}

TEST(ConvexBodyTest, CornerCutAddsACapOnThePlane) {
  ConvexBody body(kUnitBox);
  GPlane plane(1, 1, 1, -2.5f);
  body.Clip(plane, true);
  plane.Normalize();
  unsigned caps = 0;
  for (unsigned f = 0; f < body.GetNumFaces(); ++f) {
    const GPolygon& face = body.GetFace(f);
    bool onPlane = true;
    for (unsigned i = 0; i < face.GetVertexCount(); ++i)
      onPlane = onPlane && std::fabs(plane.GetDot4(face.GetVertex(i))) < 1e-3f;
    if (onPlane) {
      ++caps;
      EXPECT_EQ(3u, face.GetVertexCount());
      EXPECT_TRUE(body.GetNormal(f).IsEqual(GVector3(1, 1, 1).Normalized()));
    }
  }
  EXPECT_EQ(1u, caps);
  // Keeping the positive side instead leaves the corner itself.
  ConvexBody corner(kUnitBox);
  corner.Clip(GPlane(1, 1, 1, -2.5f), false);
  EXPECT_EQ(4u, corner.GetNumVertices());
  ExpectSoundSurface(corner);
}

TEST(ConvexBodyTest, FrustumClippedBySceneBoxAndByBodies) {
  // A view frustum looking along +Z clipped to a flat scene slab.
  ConvexBody view(SFrustumParams(1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 100.0f), true);
  const CAABoundingBox slab(GVector3(-50, -10, -50), GVector3(50, 20, 50));
  view.Clip(slab);
  ExpectSoundSurface(view);
  const CAABoundingBox box = view.GetAABB();
  EXPECT_NEAR(-10.0f, box.GetInfVertex().y, 1e-3f);
  EXPECT_NEAR(20.0f, box.GetSupVertex().y, 1e-3f);
  EXPECT_NEAR(50.0f, box.GetSupVertex().z, 1e-3f);

  // The same by the slab's simple body and by the slab as a body.
  ConvexBody bySimple(SFrustumParams(1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 100.0f), true);
  bySimple.Clip(SimpleConvexBody(slab));
  ConvexBody byBody(SFrustumParams(1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 100.0f), true);
  byBody.Clip(ConvexBody(slab));
  // (Planes met in another order may pass through corners and be nudged
  // out by 0.002, which leaves slivers of that size.)
  for (const ConvexBody* other : {&bySimple, &byBody}) {
    ExpectSoundSurface(*other);
    EXPECT_TRUE(other->GetAABB().GetSupVertex().IsEqual(box.GetSupVertex(), 0.01f));
    EXPECT_TRUE(other->GetAABB().GetInfVertex().IsEqual(box.GetInfVertex(), 0.01f));
  }
  // Clipping by itself changes nothing.
  const unsigned before = byBody.GetNumVertices();
  byBody.Clip(byBody);
  EXPECT_EQ(before, byBody.GetNumVertices());

  // A camera frustum keeps what lies in front of the camera.
  CFrustum frustum;
  frustum.SetupPerspective(SFrustumParams(1.0f, -1.0f, 1.0f, -1.0f, 1.0f, 5.0f), static_cast<eCoordSystemType>(0));
  frustum.Normalize();
  ConvexBody big(CAABoundingBox(GVector3(-100, -100, -100), GVector3(100, 100, 100)));
  big.Clip(frustum);
  ExpectSoundSurface(big);
  EXPECT_NEAR(1.0f, big.GetAABB().GetInfVertex().z, 1e-3f);
  EXPECT_NEAR(5.0f, big.GetAABB().GetSupVertex().z, 1e-3f);
}

TEST(ConvexBodyTest, TetrahedronFromPoints) {
  // Duplicates and collinear points are traded for later ones.
  CGrowableArray<GVector3> points;
  for (const GVector3& p : {GVector3(0, 0, 0), GVector3(0, 0, 0.0004f), GVector3(1, 0, 0), GVector3(2, 0, 0),
                            GVector3(0, 1, 0), GVector3(0, 0, 1)})
    points.push_back(p);
  ConvexBody body;
  ASSERT_TRUE(body.Initialize(points));
  EXPECT_EQ(4u, body.GetNumVertices());
  EXPECT_EQ(6u, body.GetNumEdges());
  EXPECT_EQ(4u, body.GetNumFaces());
  ExpectSoundSurface(body);

  struct Bad {
    const char* what;
    std::initializer_list<GVector3> points;
  };
  const Bad bad[] = {
      {"coplanar", {GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(0, 1, 0), GVector3(1, 1, 0)}},
      {"too few", {GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(0, 1, 0)}},
      {"all equal", {GVector3(1, 1, 1), GVector3(1, 1, 1), GVector3(1, 1, 1), GVector3(1, 1, 1), GVector3(1, 1, 1)}},
      {"collinear", {GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(2, 0, 0), GVector3(3, 0, 0)}},
  };
  for (const Bad& b : bad) {
    SCOPED_TRACE(b.what);
    CGrowableArray<GVector3> list;
    for (const GVector3& p : b.points) list.push_back(p);
    ConvexBody t(kUnitBox);
    EXPECT_FALSE(t.Initialize(list));
    EXPECT_EQ(0u, t.GetNumVertices());
  }
  ConvexBody flat;
  EXPECT_FALSE(flat.Initialize(GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(0, 1, 0), GVector3(1, 1, 0.0005f)));
  EXPECT_TRUE(flat.Initialize(GVector3(0, 0, 0), GVector3(1, 0, 0), GVector3(0, 1, 0), GVector3(0, 0, -1)));
  ExpectSoundSurface(flat);
}

TEST(ConvexBodyTest, InsideToleranceAndEmptyBodies) {
  ConvexBody body(kUnitBox);
  EXPECT_TRUE(body.IsInside(GVector3(1.0005f, 0.5f, 0.5f)));
  EXPECT_FALSE(body.IsInside(GVector3(1.002f, 0.5f, 0.5f)));
  ConvexBody empty;
  EXPECT_FALSE(empty.IsInside(GVector3(0, 0, 0)));
  EXPECT_FALSE(empty.GetAABB().IsAssigned());
  empty.Clip(GPlane(1, 0, 0, 0), true);  // clipping nothing is harmless
  EXPECT_EQ(0u, empty.GetNumFaces());
  EXPECT_EQ(0u, empty.GetFace(3).GetVertexCount());

  // Copies carry the body; Delete and Swap move it.
  ConvexBody copy(body);
  copy.Transform(GMatrix(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 2, 0, 0, 1));
  EXPECT_NEAR(2.0f, copy.GetAABB().GetInfVertex().x, 1e-5f);
  copy.ShrinkToFit();
  ExpectSoundSurface(copy);
  copy.Swap(empty);
  EXPECT_EQ(0u, copy.GetNumVertices());
  EXPECT_EQ(8u, empty.GetNumVertices());
  empty.Delete();
  EXPECT_EQ(0u, empty.GetNumVertices());
}

TEST(ConvexBodyTest, ExtrudeSweepsTheBodyOntoThePlane) {
  struct Case {
    const char* what;
    GPlane plane;
    unsigned vertices, faces;
    GVector3 inf, sup;
  };
  const Case cases[] = {
      {"down onto y = -2", GPlane(0, -1, 0, -2), 8, 6, GVector3(0, -2, 0), GVector3(1, 1, 1)},
      {"resting on the plane", GPlane(0, -1, 0, 0), 8, 6, GVector3(0, 0, 0), GVector3(1, 1, 1)},
      {"straddling: the far part goes", GPlane(0, 1, 0, -0.5f), 8, 6, GVector3(0, 0, 0), GVector3(1, 0.5f, 1)},
      {"wholly beyond", GPlane(0, 1, 0, 2), 0, 0, GVector3(0, 0, 0), GVector3(0, 0, 0)},
      {"towards +x and below", GPlane(1, 0, 0, -4), 8, 6, GVector3(0, 0, 0), GVector3(4, 1, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConvexBody body(kUnitBox);
    body.Extrude(c.plane);
    EXPECT_EQ(c.vertices, body.GetNumVertices());
    EXPECT_EQ(c.faces, body.GetNumFaces());
    if (!c.vertices) continue;
    ExpectSoundSurface(body);
    EXPECT_TRUE(body.GetAABB().GetInfVertex().IsEqual(c.inf, 0.01f));
    EXPECT_TRUE(body.GetAABB().GetSupVertex().IsEqual(c.sup, 0.01f));
  }
  // A slanted plane: the body holds every corner and every corner's foot.
  ConvexBody body(kUnitBox);
  GPlane slant(GVector3(0, -3, 0), GVector3(0.3f, -1, 0.2f));
  slant.Normalize();
  body.Extrude(slant);
  ExpectSoundSurface(body);
  GVector3 corners[8];
  kUnitBox.GetVertices(corners);
  for (const GVector3& corner : corners) {
    EXPECT_TRUE(body.IsInside(corner));
    EXPECT_TRUE(body.IsInside(slant.Project(corner)));
  }
}

TEST(SimpleConvexBodyTest, BoxesGiveOutwardPlanes) {
  SimpleConvexBody body(kUnitBox);
  ASSERT_EQ(8u, body.GetVertices().size());
  ASSERT_EQ(6u, body.GetPlanes().size());
  EXPECT_TRUE(body.IsInternalNormalized(GVector3(1, 0.5f, 0.5f), 0.0f));
  EXPECT_TRUE(body.IsInternalNormalized(GVector3(0.5f, 0.5f, 0.5f), 0.0f));
  EXPECT_FALSE(body.IsInternalNormalized(GVector3(1.01f, 0.5f, 0.5f), 0.0f));
  EXPECT_FALSE(body.IsInternalNormalized(GVector3(0.5f, -0.01f, 0.5f), 0.0f));

  // An oriented box turned 45 degrees about Y.
  GMatrix frame(IdentityFlag);
  frame.BuildRotationOnYAxisDeg(45.0f);
  frame.SetTranslation(GVector3(10, 0, 0));
  SimpleConvexBody turned{COOBoundingBox(frame, 2, 2, 2)};
  turned.NormalizePlanes();
  EXPECT_TRUE(turned.IsInternalNormalized(GVector3(10, 0, 0), 0.0f));
  EXPECT_TRUE(turned.IsInternalNormalized(GVector3(11.4f, 0, 0), 0.0f));
  EXPECT_FALSE(turned.IsInternalNormalized(GVector3(11.5f, 0, 0), 0.0f));
}

TEST(VertexListBodyTest, BuildKeepsUniqueCornersAndExtendsTowardsBounds) {
  ConvexBody body(kUnitBox);
  body.Clip(GPlane(1, 0, 0, -1.0004f), true);  // no change
  CVertexListBody list;
  list.Build(body, true);
  EXPECT_EQ(8u, list.GetSize());
  list.AddVertex(GVector3(0.0002f, 0, 0));
  CVertexListBody again;
  again.Add(list);
  EXPECT_EQ(9u, again.GetSize());

  // A body made of two near-equal corner sets keeps one of each.
  CVertexListBody boxes;
  boxes.AddAABoundingBox(kUnitBox);
  EXPECT_EQ(8u, boxes.GetSize());
  EXPECT_TRUE(boxes.GetVertex(1).IsEqual(GVector3(0, 0, 1)));
  EXPECT_TRUE(boxes.GetVertex(4).IsEqual(GVector3(1, 1, 0)));

  // Extending a unit box downwards to the floor of a scene slab adds each
  // corner's shadow on y = -2, inside the grown test box.
  const SimpleConvexBody slab(CAABoundingBox(GVector3(-10, -2, -10), GVector3(10, 20, 10)));
  CVertexListBody extended;
  extended.BuildAndIncludeDirection(body, GVector3(0, -1, 0), slab, 3.0f);
  EXPECT_EQ(16u, extended.GetSize());
  EXPECT_NEAR(-2.0f, extended.GetAABoundingBox().GetInfVertex().y, 1e-4f);
  // Too short an extent leaves the floor out.
  extended.BuildAndIncludeDirection(body, GVector3(0, -1, 0), slab, 1.0f);
  EXPECT_EQ(8u, extended.GetSize());
  // An invalid body gives nothing.
  extended.BuildAndIncludeDirection(ConvexBody(), GVector3(0, -1, 0), slab, 3.0f);
  EXPECT_EQ(0u, extended.GetSize());
  EXPECT_FALSE(extended.GetAABoundingBox().IsAssigned());
}

}  // namespace
}  // namespace ORV
