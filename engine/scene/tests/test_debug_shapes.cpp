// The debug shapes: the convex body's faces triangulated into the debug
// vertex format, its bounding sphere and draw; the box, sphere, cone,
// cylinder and arrow with their unit geometry, draw transforms, hidden
// rules and line picks; every shape's record read back whole, truncated
// or corrupted.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "MeshTestSupport.h"
#include "engine/scene/Arrow.h"
#include "engine/scene/Box.h"
#include "engine/scene/Cone.h"
#include "engine/scene/ConvexBody.h"
#include "engine/scene/ConvexBodyObj3d.h"
#include "engine/scene/Cylinder.h"
#include "engine/scene/Sphere.h"
#include "orv/GQuaternion.h"
#include "orv/Registry.h"

namespace ORV {
namespace {

class DebugShapeTest : public MeshDeviceTest {
 protected:
  // The tests never release what this returns; the new body is handed to the fixture through Own.
  ConvexBodyObj3d* Shape() { return Own(static_cast<ConvexBodyObj3d*>(ConvexBodyObj3d::Create())); }
};

// Each body is assigned to a fresh shape and checked for vertex count, bounding sphere and
// winding. A face of n corners yields n - 2 triangles, so the cube has 6 * 2 * 3 = 36 vertices.
TEST_F(DebugShapeTest, AssignTriangulatesEveryFace) {
  struct Case {
    const char* what;
    ConvexBody body;
    unsigned vertices;
    GVector3 centre;
    float radius;
  };
  ConvexBody corner(CAABoundingBox(GVector3(0, 0, 0), GVector3(1, 1, 1)));
  // The plane x + y + z = 2.5 cuts off only the corner (1,1,1), whose sum is 3, and meets the
  // edges at (0.5,1,1), (1,0.5,1) and (1,1,0.5). The pentagons give 27 vertices, the squares 18
  // and the new face 3, 48 together.
  corner.Clip(GPlane(1, 1, 1, -2.5f), true);  // 3 pentagons, 3 squares, 1 triangle
  // The radius is the distance from the centre to a box corner: sqrt(14) for half sizes 1, 2 and
  // 3. Cutting one corner off the unit cube leaves its sphere unchanged, because the other corners
  // still lie sqrt(0.75) from the middle.
  const Case cases[] = {
      {"cube", ConvexBody(CAABoundingBox(GVector3(-1, -2, -3), GVector3(1, 2, 3))), 36, GVector3(0, 0, 0),
       std::sqrt(1.0f + 4.0f + 9.0f)},
      {"cut cube", corner, 3 * 9 + 3 * 6 + 3, GVector3(0.5f, 0.5f, 0.5f), std::sqrt(0.75f)},
      {"empty", ConvexBody(), 0, GVector3(0, 0, 0), 0.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ConvexBodyObj3d* shape = Shape();
    EXPECT_STREQ("DEBUGConvexBody", shape->DebugGetName().c_str());
    shape->Assign(c.body);
    // An empty body has no vertex buffer at all, rather than one of zero length. Render has to
    // cope with that, and the remaining checks would have nothing to read.
    if (c.vertices == 0) {
      EXPECT_EQ(nullptr, shape->GetVertexBuffer());
      CRenderDeviceStateContext context(device_);
      rec_->Clear();
      shape->Render(context, nullptr, 0);
      EXPECT_TRUE(Calls("Draw").empty()) << "nothing to draw";
      continue;
    }
    IVertexBuffer* buffer = shape->GetVertexBuffer();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(CDX9VertexBufferUVCNXYZ::kClassId, buffer->GetClassId());
    EXPECT_EQ(c.vertices, buffer->GetNumElements());
    EXPECT_TRUE(shape->GetLocalBoundingSphere().GetCenter().IsEqual(c.centre));
    EXPECT_NEAR(c.radius, shape->GetLocalBoundingSphere().GetRadius(), 1e-4f);
    // Every triangle's stored normal points the way its corners turn.
    ASSERT_NE(nullptr, buffer->Lock(BUFFERLOCK_READONLY));
    for (unsigned t = 0; t < c.vertices / 3; ++t) {
      GVector3 p[3], n;
      for (unsigned k = 0; k < 3; ++k) buffer->GetXYZ(3 * t + k, p[k].x, p[k].y, p[k].z);
      // Only the first corner's normal is read; it stands for the whole triangle.
      buffer->GetN(3 * t, n.x, n.y, n.z);
      // The cross product of two edges gives the direction in which the corners turn. Requiring a
      // strictly positive product also rejects triangles without area, whose cross product is
      // zero.
      EXPECT_GT(((p[1] - p[0]) ^ (p[2] - p[0])) * n, 0.0f) << "triangle " << t;
    }
    buffer->Unlock();
    // Assigning again replaces the geometry.
    shape->Assign(ConvexBody());
    // The old buffer must go as well; otherwise an emptied shape would keep drawing its former
    // faces.
    EXPECT_EQ(nullptr, shape->GetVertexBuffer());
  }
}

TEST_F(DebugShapeTest, DrawsOneFlatColouredTriangleList) {
  ConvexBodyObj3d* shape = Shape();
  shape->Assign(ConvexBody(CAABoundingBox(GVector3(0, 0, 0), GVector3(1, 1, 1))));
  shape->SetColor(GColor(0x8040C020u));
  shape->SetTranslation(GVector3(3, 0, 0));
  device_->BeginScene("shape");
  CRenderDeviceStateContext context(device_);
  // Blend value and state level are noted before the draw, so that the checks afterwards compare
  // against what the device really held and not against assumed defaults.
  const uintptr_t blend = device_->GetCurrentRenderStateValue(RS_SRCBLEND);
  const unsigned level = device_->GetCurrentRenderStateLevel();
  // Clearing the recorder here makes the count below cover this Render alone.
  rec_->Clear();
  shape->Render(context, nullptr, 0);
  EXPECT_EQ(1u, Calls("Draw").size());
  // The world transform stays on the device after the draw, which lets the test read the shape's
  // placement back from it.
  EXPECT_EQ(3.0f, device_->GetTransform(TRANSFORM_WORLD).GetTranslation().x);
  EXPECT_EQ(level, device_->GetCurrentRenderStateLevel()) << "the shape's scope is closed again";
  // Both state checks come before CloseContext, so it is Render that must have restored the state,
  // not the closing of the context.
  EXPECT_EQ(blend, device_->GetCurrentRenderStateValue(RS_SRCBLEND));
  context.CloseContext();
  device_->EndScene();
}

TEST_F(DebugShapeTest, RecordRoundTripAndDamage) {
  ConvexBodyObj3d* shape = Shape();
  shape->Assign(ConvexBody(CAABoundingBox(GVector3(0, 0, 0), GVector3(2, 1, 1))));
  shape->SetColor(GColor(0xFF102030u));
  shape->SetTranslation(GVector3(1, 2, 3));
  // The intact record serves twice: for the round trip, and as the source of every damaged copy
  // below.
  const std::vector<uint8_t> bytes = SaveRecord(shape);
  ConvexBodyObj3d* back = LoadRecord<ConvexBodyObj3d>(bytes);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0xFF102030u, back->GetColor().m_dwColor);
  EXPECT_TRUE(back->GetTranslation().IsEqual(GVector3(1, 2, 3)));
  ASSERT_NE(nullptr, back->GetVertexBuffer());
  EXPECT_EQ(ReadPositions(shape->GetVertexBuffer()), ReadPositions(back->GetVertexBuffer()));

  // Every length short of the whole is tried, from zero up. The results are ignored, because this
  // loop only requires that a load returns without a fault, whether it yields an object or not.
  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    LoadRecord<ConvexBodyObj3d>(part);
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::vector<uint8_t> bad = bytes;
    // One byte is flipped per round, each time in a fresh copy. The record may still load, for
    // instance when the flip hits the colour, so success is permitted and only the geometry is
    // checked.
    bad[i] ^= 0xA5;
    if (ConvexBodyObj3d* loaded = LoadRecord<ConvexBodyObj3d>(bad)) {
      // Whatever loads is drawable: whole triangles of the debug format.
      if (IVertexBuffer* b = loaded->GetVertexBuffer()) {
        EXPECT_EQ(CDX9VertexBufferUVCNXYZ::kClassId, b->GetClassId());
        EXPECT_EQ(0u, b->GetNumElements() % 3);
      }
    }
  }
}

// ---- box, sphere, cone, cylinder, arrow

class ShapeKindTest : public DebugShapeTest {
 protected:
  // Creation goes through the registry instead of the class's Create, so a shape that was never
  // registered fails here too. A missing registry or an unknown id gives a null object and a
  // failed expectation showing the id in hex; callers assert on the result before using it.
  CDebugShape* Make(uint32_t classId) {
    TRegistry<CObject3d>* objects = TRegistry<CObject3d>::GetInstance();
    auto create = objects ? objects->GetCreateFunc(classId) : nullptr;
    CObject3d* object = create ? create() : nullptr;
    EXPECT_NE(nullptr, object) << std::hex << classId;
    return Own(dynamic_cast<CDebugShape*>(object));
  }
  // The meaning of the three numbers depends on the class: width, height and depth for a box,
  // radius alone for a sphere, radius and height for the others. Numbers a shape has no use for
  // are ignored, and the tables pass 0 for them.
  static void SetDims(CDebugShape* s, float a, float b, float c) {
    if (auto* box = dynamic_cast<CBox*>(s)) {
      box->SetWidth(a), box->SetHeight(b), box->SetDepth(c);
    } else if (auto* sphere = dynamic_cast<CSphere*>(s)) {
      sphere->SetRadius(a);
    } else if (auto* cone = dynamic_cast<CCone*>(s)) {
      cone->SetRadius(a), cone->SetHeight(b);
    } else if (auto* cylinder = dynamic_cast<CCylinder*>(s)) {
      cylinder->SetRadius(a), cylinder->SetHeight(b);
    } else if (auto* arrow = dynamic_cast<CArrow*>(s)) {
      arrow->SetRadius(a), arrow->SetHeight(b);
    }
  }
};

// The dimensions are left at their defaults, since the buffer holds unit geometry and sizes enter
// only through the draw transform. Extents are measured from the vertices themselves.
TEST_F(ShapeKindTest, UnitGeometryOfEachShape) {
  struct Case {
    uint32_t id;
    const char* name;
    unsigned vertices;
    GVector3 lo, hi;
    bool convex;  // every triangle then turns away from the middle
  };
  // A circle of 20° steps has points at 0° and 180°, so X reaches the full ±1. It has none at 90°,
  // the nearest being 80° and 100°, so Z stops at 0.9848. Changing the number of segments changes
  // both the vertex counts and these bounds.
  const Case cases[] = {
      {ClassId::CBox, "DEBUGBox", 36, GVector3(-0.5f, -0.5f, -0.5f), GVector3(0.5f, 0.5f, 0.5f), true},
      {ClassId::CSphere, "DEBUGSphere", 672, GVector3(-1, -1, -1), GVector3(1, 1, 1), true},
      {ClassId::CCone, "DEBUGCone", 864, GVector3(-1, 0, -1), GVector3(1, 1, 1), true},
      // 18 segments of 20° reach ±sin 80° on Z.
      {ClassId::CCylinder, "DEBUGCylinder", 648, GVector3(-1, 0, -0.9848f), GVector3(1, 1, 0.9848f), true},
      {ClassId::CArrow, "DEBUGArrow", 2160, GVector3(-1, 0, -0.9848f), GVector3(1, 1, 0.9848f), false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CDebugShape* shape = Make(c.id);
    ASSERT_NE(nullptr, shape);
    EXPECT_EQ(c.id, shape->GetClassId());
    EXPECT_STREQ(c.name, shape->DebugGetName().c_str());
    EXPECT_EQ(0xFFFFFFFFu, shape->GetColor().m_dwColor);
    IVertexBuffer* buffer = shape->GetVertexBuffer();
    ASSERT_NE(nullptr, buffer);
    EXPECT_EQ(CDX9VertexBufferUVCNXYZ::kClassId, buffer->GetClassId());
    EXPECT_EQ(c.vertices, buffer->GetNumElements());
    // The bounds start inside out, so the first vertex replaces all of them. An empty buffer would
    // leave them at ±1e9 and fail the comparison.
    GVector3 lo(1e9f, 1e9f, 1e9f), hi(-1e9f, -1e9f, -1e9f);
    for (const GVector3& p : ReadPositions(buffer)) {
      lo = GVector3(std::min(lo.x, p.x), std::min(lo.y, p.y), std::min(lo.z, p.z));
      hi = GVector3(std::max(hi.x, p.x), std::max(hi.y, p.y), std::max(hi.z, p.z));
    }
    EXPECT_TRUE(lo.IsEqual(c.lo, 1e-4f)) << lo.x << " " << lo.y << " " << lo.z;
    EXPECT_TRUE(hi.IsEqual(c.hi, 1e-4f)) << hi.x << " " << hi.y << " " << hi.z;
    // The winding test holds only for convex shapes. On the arrow, a face such as the head's
    // underside may rightly turn towards the middle of the bounds.
    if (!c.convex) continue;
    const GVector3 middle = (lo + hi) * 0.5f;
    const std::vector<GVector3> p = ReadPositions(buffer);
    for (size_t t = 0; t + 2 < p.size(); t += 3) {
      const GVector3 face = (p[t + 1] - p[t]) ^ (p[t + 2] - p[t]);
      // Zero is allowed, so a triangle without area passes, while one wound the wrong way gives a
      // negative value.
      EXPECT_GE(face * (p[t] - middle), 0.0f) << "triangle " << t / 3;
    }
  }
}

TEST_F(ShapeKindTest, DrawTransformAndHiddenRule) {
  GMatrix turned;
  // The scale of 5 is there to be dropped: a shape takes its size from its own dimensions and only
  // rotation and translation from its matrix.
  turned.BuildSRT(GVector3(5, 5, 5), GQuaternion(GVector3(0, 1, 0), 90.0f, EulerDegFlag), GVector3(10, 0, 0));
  struct Case {
    const char* what;
    uint32_t id;
    GVector3 dims;
    bool hidden;
    bool drawn;
    GVector3 unitCorner;  // a point of the unit geometry ...
    GVector3 world;       // ... and where the draw puts it
  };
  // For the box, the corner (0.5, 0.5, 0.5) scales to (1, 0.5, 1.5), the turn takes it to (1.5,
  // 0.5, -1) and the move to (11.5, 0.5, -1). The sphere ignores the turn, so (1,0,0) lands at
  // (12,0,0) and not at (10,0,-2). Of the hidden shapes listed, only the box stays undrawn; the
  // sphere and the cylinder still draw.
  const Case cases[] = {
      // Width 2, height 1, depth 3, turned 90° about Y, the world's scale of 5 left out.
      {"box", ClassId::CBox, GVector3(2, 1, 3), false, true, GVector3(0.5f, 0.5f, 0.5f), GVector3(11.5f, 0.5f, -1.0f)},
      {"hidden box", ClassId::CBox, GVector3(1, 1, 1), true, false, GVector3(), GVector3()},
      {"sphere, unrotated", ClassId::CSphere, GVector3(2, 0, 0), false, true, GVector3(1, 0, 0), GVector3(12, 0, 0)},
      {"hidden sphere", ClassId::CSphere, GVector3(2, 0, 0), true, true, GVector3(1, 0, 0), GVector3(12, 0, 0)},
      {"cone", ClassId::CCone, GVector3(2, 3, 0), false, true, GVector3(1, 1, 0), GVector3(10, 3, -2)},
      {"hidden cylinder", ClassId::CCylinder, GVector3(2, 3, 0), true, true, GVector3(1, 1, 0), GVector3(10, 3, -2)},
      {"arrow", ClassId::CArrow, GVector3(0.5f, 4, 0), false, true, GVector3(0, 1, 1), GVector3(10.5f, 4, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDebugShape* shape = Make(c.id);
    ASSERT_NE(nullptr, shape);
    SetDims(shape, c.dims.x, c.dims.y, c.dims.z);
    shape->SetColor(GColor(0x80FF0000u));
    shape->SetLocalMatrix(turned);
    shape->SetFlags(c.hidden ? CObject3d::FLAG_HIDDEN : 0u, c.hidden ? ~0u : ~uint32_t{CObject3d::FLAG_HIDDEN});
    device_->BeginScene("shape");
    CRenderDeviceStateContext context(device_);
    rec_->Clear();
    shape->Render(context, nullptr, 0);
    EXPECT_EQ(c.drawn ? 1u : 0u, Calls("Draw").size());
    if (c.drawn) {
      // Transforming a unit point by the matrix the draw left on the device checks dimensions,
      // rotation and position in a single comparison.
      const GVector3 placed = c.unitCorner.GetTransformedPoint(device_->GetTransform(TRANSFORM_WORLD));
      EXPECT_TRUE(placed.IsEqual(c.world, 1e-4f)) << placed.x << " " << placed.y << " " << placed.z;
      // The blend states are read while the context is still open, so this must stay ahead of
      // CloseContext.
      EXPECT_EQ(1u, device_->GetCurrentRenderStateValue(RS_ALPHABLENDENABLE));
      EXPECT_EQ(static_cast<uintptr_t>(BLEND_SRCALPHA), device_->GetCurrentRenderStateValue(RS_SRCBLEND));
      EXPECT_EQ(static_cast<uintptr_t>(BLEND_INVSRCALPHA), device_->GetCurrentRenderStateValue(RS_DESTBLEND));
    }
    context.CloseContext();
    device_->EndScene();
  }
}

// Each case sends one line at an unmoved shape and checks the hit, its distance and the fields
// written to the pick record. Hits are then repeated with a shorter limit.
TEST_F(ShapeKindTest, LinePicks) {
  struct Case {
    const char* what;
    uint32_t id;
    GVector3 dims;
    GVector3 origin, direction;
    bool hidden;
    // Bit 0x2 makes a pick pass over hidden shapes; without it they are hit like visible ones, as
    // the two hidden box cases show.
    uint32_t options;
    bool hit;
    float distance;
    bool backFace;
  };
  const GVector3 x(1, 0, 0);
  // Distances follow from the sizes. A box of width 4 has its near face at x = -2, so a line from
  // -10 travels 8. A cone of radius and height 1 is 0.5 wide half way up, giving 9.5. The arrow's
  // shaft has radius 0.25 (9.75), its head is 0.2 wide at height 0.8 (9.8), and the head's
  // underside lies at 0.6, 0.25 above a start at 0.35. The direction (7,0,0) must still give 9.5,
  // a true length and not a multiple of the direction.
  const Case cases[] = {
      {"box face x = -0.5", ClassId::CBox, GVector3(1, 1, 1), GVector3(-10, 0, 0), x, false, 0, true, 9.5f, false},
      {"wide box", ClassId::CBox, GVector3(4, 1, 1), GVector3(-10, 0, 0), x, false, 0, true, 8.0f, false},
      {"unnormalised direction", ClassId::CBox, GVector3(1, 1, 1), GVector3(-10, 0, 0), GVector3(7, 0, 0), false, 0,
       true, 9.5f, false},
      {"box passed over", ClassId::CBox, GVector3(1, 1, 1), GVector3(-10, 0.6f, 0), x, false, 0, false, 0, false},
      {"hidden box, hidden skipped", ClassId::CBox, GVector3(1, 1, 1), GVector3(-10, 0, 0), x, true, 0x2, false, 0,
       false},
      {"hidden box, hidden kept", ClassId::CBox, GVector3(1, 1, 1), GVector3(-10, 0, 0), x, true, 0, true, 9.5f, false},
      {"box from inside", ClassId::CBox, GVector3(1, 1, 1), GVector3(0, 0, 0), x, false, 0, true, 0.5f, false},
      {"sphere", ClassId::CSphere, GVector3(2, 0, 0), GVector3(-10, 0, 0), x, false, 0, true, 8.0f, false},
      {"sphere missed", ClassId::CSphere, GVector3(1, 0, 0), GVector3(-10, 1.5f, 0), x, false, 0, false, 0, false},
      {"hidden sphere, hidden skipped", ClassId::CSphere, GVector3(1, 0, 0), GVector3(-10, 0, 0), x, true, 0x2, false,
       0, false},
      {"cone half way up", ClassId::CCone, GVector3(1, 1, 0), GVector3(-10, 0.5f, 0), x, false, 0, true, 9.5f, false},
      {"above the cone", ClassId::CCone, GVector3(1, 1, 0), GVector3(-10, 1.5f, 0), x, false, 0, false, 0, false},
      {"cylinder", ClassId::CCylinder, GVector3(1, 1, 0), GVector3(-10, 0.5f, 0), x, false, 0, true, 9.0f, false},
      {"cylinder from inside", ClassId::CCylinder, GVector3(1, 1, 0), GVector3(0, 0.5f, 0), x, false, 0x1, true, 1.0f,
       false},
      {"cylinder cap from above", ClassId::CCylinder, GVector3(1, 2, 0), GVector3(0.3f, 10, 0.2f), GVector3(0, -1, 0),
       false, 0, true, 8.0f, false},
      {"cylinder base from below", ClassId::CCylinder, GVector3(1, 2, 0), GVector3(0.3f, -10, 0.2f), GVector3(0, 1, 0),
       false, 0, true, 10.0f, false},
      {"arrow shaft", ClassId::CArrow, GVector3(1, 1, 0), GVector3(-10, 0.35f, 0), x, false, 0, true, 9.75f, false},
      {"arrow head", ClassId::CArrow, GVector3(1, 1, 0), GVector3(-10, 0.8f, 0), x, false, 0, true, 9.8f, false},
      {"arrow plate", ClassId::CArrow, GVector3(1, 1, 0), GVector3(-10, 0.05f, 0), x, false, 0, true, 9.0f, false},
      {"arrow head's underside", ClassId::CArrow, GVector3(1, 1, 0), GVector3(0.3f, 0.35f, 0), GVector3(0, 1, 0), false,
       0, true, 0.25f, false},
      {"arrow tip from above", ClassId::CArrow, GVector3(1, 1, 0), GVector3(0, 5, 0), GVector3(0, -1, 0), false, 0,
       true, 4.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CDebugShape* shape = Make(c.id);
    ASSERT_NE(nullptr, shape);
    SetDims(shape, c.dims.x, c.dims.y, c.dims.z);
    shape->SetFlags(c.hidden ? CObject3d::FLAG_HIDDEN : 0u, c.hidden ? ~0u : ~uint32_t{CObject3d::FLAG_HIDDEN});
    SPickData pick{};
    pick.m_vOrigin = c.origin;
    pick.m_vDirection = c.direction;
    // The distance works both ways: going in it is the farthest hit accepted, coming out it is the
    // hit found. 100 lies beyond every surface in the table.
    pick.m_fDistance = 100.0f;
    // The address is only a non-null marker of the wrong type and must never be dereferenced.
    pick.m_poMesh = reinterpret_cast<const CMesh*>(&pick);  // must be cleared by a hit
    ASSERT_EQ(c.hit, shape->IntersectLine(pick, c.options));
    if (!c.hit) {
      // A miss must leave the record as it was, so that one record can be passed over many objects
      // and keep the nearest hit so far.
      EXPECT_EQ(100.0f, pick.m_fDistance);
      EXPECT_EQ(nullptr, pick.m_poObject);
      continue;
    }
    EXPECT_NEAR(c.distance, pick.m_fDistance, 1e-4f);
    EXPECT_EQ(shape, pick.m_poObject);
    EXPECT_EQ(nullptr, pick.m_poMesh);
    EXPECT_EQ(c.backFace, pick.m_bBackFace);
    // A farther object behind the recorded hit is not taken.
    SPickData nearer = pick;
    // The limit now ends 0.01 short of the surface, 9.49 for a hit at 9.5, so the same line must
    // report a miss.
    nearer.m_fDistance = c.distance - 0.01f;
    EXPECT_FALSE(shape->IntersectLine(nearer, c.options));
  }
  // The recorded triangle of the box lies in the unit face x = -0.5.
  CDebugShape* box = Make(ClassId::CBox);
  SPickData pick{};
  // The offsets 0.1 and 0.2 keep the line off both diagonals of the square face, so it enters one
  // triangle clearly instead of striking the edge two of them share.
  pick.m_vOrigin = GVector3(-10, 0.1f, 0.2f);
  pick.m_vDirection = x;
  pick.m_fDistance = 100.0f;
  ASSERT_TRUE(box->IntersectLine(pick, 0));
  // Exact comparison is fine because 0.5 has an exact float form. The triangle is recorded in unit
  // coordinates, before dimensions and placement apply.
  EXPECT_EQ(-0.5f, pick.m_oTriangle.GetVertexA().x);
  EXPECT_EQ(-0.5f, pick.m_oTriangle.GetVertexB().x);
  EXPECT_EQ(-0.5f, pick.m_oTriangle.GetVertexC().x);
}

// Each kind of shape goes through three stages: a full round trip, shortened records and records
// with one byte flipped.
TEST_F(ShapeKindTest, RecordsRoundTripAndSurviveDamage) {
  struct Case {
    uint32_t id;
    GVector3 dims;
  };
  const Case cases[] = {
      {ClassId::CBox, GVector3(2, 3, 4)},         {ClassId::CSphere, GVector3(5, 0, 0)},
      {ClassId::CCone, GVector3(6, 7, 0)},        {ClassId::CCylinder, GVector3(8, 9, 0)},
      {ClassId::CArrow, GVector3(1.5f, 2.5f, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    CDebugShape* shape = Make(c.id);
    ASSERT_NE(nullptr, shape);
    SetDims(shape, c.dims.x, c.dims.y, c.dims.z);
    shape->SetColor(GColor(0x40302010u));
    shape->SetTranslation(GVector3(1, 2, 3));
    const std::vector<uint8_t> bytes = SaveRecord(shape);
    // The load asks only for the common base type, so the class id check below proves that the
    // record itself brought back the right kind of shape.
    CDebugShape* back = LoadRecord<CDebugShape>(bytes);
    ASSERT_NE(nullptr, back);
    EXPECT_EQ(c.id, back->GetClassId());
    EXPECT_EQ(0x40302010u, back->GetColor().m_dwColor);
    // The matrices are compared exactly, without tolerance, as a round trip should not alter a
    // single float.
    EXPECT_EQ(shape->GetDrawTransform(), back->GetDrawTransform()) << "dimensions and placement";
    ASSERT_NE(nullptr, back->GetVertexBuffer());
    EXPECT_EQ(ReadPositions(shape->GetVertexBuffer()), ReadPositions(back->GetVertexBuffer()));

    // Every byte of the record's own fields and the buffer's header (the
    // first and last bytes); a stride through the buffer's vertices.
    auto next = [&bytes](size_t i) { return i + ((i < 256 || i + 64 > bytes.size()) ? 1 : 331); };
    for (size_t cut = 0; cut < bytes.size(); cut = next(cut)) {
      std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
      // A shortened record need not be refused here, but if it loads, its geometry must be
      // complete. Partly read vertices would differ from the saved shape's positions.
      if (CDebugShape* loaded = LoadRecord<CDebugShape>(part)) {
        EXPECT_EQ(ReadPositions(shape->GetVertexBuffer()), ReadPositions(loaded->GetVertexBuffer())) << cut;
      }
    }
    for (size_t i = 0; i < bytes.size(); i = next(i)) {
      std::vector<uint8_t> bad = bytes;
      bad[i] ^= 0xA5;
      if (CDebugShape* loaded = LoadRecord<CDebugShape>(bad)) {
        // A damaged record may load without a buffer. The draw and the pick below still run on it,
        // so both have to cope with that.
        if (IVertexBuffer* b = loaded->GetVertexBuffer()) {
          EXPECT_EQ(CDX9VertexBufferUVCNXYZ::kClassId, b->GetClassId());
          EXPECT_EQ(0u, b->GetNumElements() % 3);
        }
        // Drawing and picking whatever loaded stays inside its buffer.
        CRenderDeviceStateContext context(device_);
        loaded->Render(context, nullptr, 0);
        context.CloseContext();
        SPickData pick{};
        // The undamaged shape stands at (1, 2, 3), so a line along X at height 2 and depth 3 runs
        // into it, and the pick really gets as far as reading triangles.
        pick.m_vOrigin = GVector3(-100, 2, 3);
        pick.m_vDirection = GVector3(1, 0, 0);
        pick.m_fDistance = 1e6f;
        // The result is ignored, since damage may have moved or resized the shape; the call only
        // has to return.
        loaded->IntersectLine(pick, 1);
      }
    }
  }
}

// A box record carrying geometry that is not whole triangles, as a
// damaged or foreign file might: refused, since the draw and the pick read
// three corners at a time.
class BrokenBox : public CBox {
 public:
  // All corners are identical, so only their number can decide whether the record loads.
  void Reshape(unsigned corners) {
    std::vector<SDebugShapeCorner> list(corners, SDebugShapeCorner{GVector3(0, 0, 0), GVector3(0, 1, 0)});
    BuildGeometry(list);
  }
};

// The broken shape is saved like an ordinary box and loaded as a CBox, which puts the refusal on
// the reading side.
TEST_F(ShapeKindTest, RecordWithPartialTrianglesIsRefused) {
  struct Case {
    unsigned corners;
    bool loads;
  };
  const Case cases[] = {{4, false}, {5, false}, {6, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.corners);
    BrokenBox* shape = Own(GMemNew<BrokenBox>(gmem, __FILE__, __LINE__, __func__));
    shape->Reshape(c.corners);
    // Building accepts any number of corners, even 4. Without this check a missing buffer could be
    // mistaken for the cause of the refusal.
    ASSERT_NE(nullptr, shape->GetVertexBuffer());
    CBox* back = LoadRecord<CBox>(SaveRecord(shape));
    EXPECT_EQ(c.loads, back != nullptr);
    if (back) {
      // The accepted case must keep all six corners, so that a loader trimming the geometry would
      // not pass.
      EXPECT_EQ(c.corners, back->GetVertexBuffer()->GetNumElements());
    }
  }
}

}  // namespace
}  // namespace ORV
