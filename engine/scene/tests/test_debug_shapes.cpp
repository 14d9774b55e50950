// The debug convex-body shape: faces triangulated into the debug vertex
// format, its bounding sphere, its draw, and its record read back whole,
// truncated, corrupted or carrying geometry of another format.
#include <gtest/gtest.h>

#include <cmath>

#include "MeshTestSupport.h"
#include "engine/scene/ConvexBody.h"
#include "engine/scene/ConvexBodyObj3d.h"

namespace ORV {
namespace {

class DebugShapeTest : public MeshDeviceTest {
 protected:
  ConvexBodyObj3d* Shape() { return Own(static_cast<ConvexBodyObj3d*>(ConvexBodyObj3d::Create())); }
};

TEST_F(DebugShapeTest, AssignTriangulatesEveryFace) {
  struct Case {
    const char* what;
    ConvexBody body;
    unsigned vertices;
    GVector3 centre;
    float radius;
  };
  ConvexBody corner(CAABoundingBox(GVector3(0, 0, 0), GVector3(1, 1, 1)));
  corner.Clip(GPlane(1, 1, 1, -2.5f), true);  // 3 pentagons, 3 squares, 1 triangle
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
      buffer->GetN(3 * t, n.x, n.y, n.z);
      EXPECT_GT(((p[1] - p[0]) ^ (p[2] - p[0])) * n, 0.0f) << "triangle " << t;
    }
    buffer->Unlock();
    // Assigning again replaces the geometry.
    shape->Assign(ConvexBody());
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
  const uintptr_t blend = device_->GetCurrentRenderStateValue(RS_SRCBLEND);
  const unsigned level = device_->GetCurrentRenderStateLevel();
  rec_->Clear();
  shape->Render(context, nullptr, 0);
  EXPECT_EQ(1u, Calls("Draw").size());
  EXPECT_EQ(3.0f, device_->GetTransform(TRANSFORM_WORLD).GetTranslation().x);
  EXPECT_EQ(level, device_->GetCurrentRenderStateLevel()) << "the shape's scope is closed again";
  EXPECT_EQ(blend, device_->GetCurrentRenderStateValue(RS_SRCBLEND));
  context.CloseContext();
  device_->EndScene();
}

TEST_F(DebugShapeTest, RecordRoundTripAndDamage) {
  ConvexBodyObj3d* shape = Shape();
  shape->Assign(ConvexBody(CAABoundingBox(GVector3(0, 0, 0), GVector3(2, 1, 1))));
  shape->SetColor(GColor(0xFF102030u));
  shape->SetTranslation(GVector3(1, 2, 3));
  const std::vector<uint8_t> bytes = SaveRecord(shape);
  ConvexBodyObj3d* back = LoadRecord<ConvexBodyObj3d>(bytes);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(0xFF102030u, back->GetColor().m_dwColor);
  EXPECT_TRUE(back->GetTranslation().IsEqual(GVector3(1, 2, 3)));
  ASSERT_NE(nullptr, back->GetVertexBuffer());
  EXPECT_EQ(ReadPositions(shape->GetVertexBuffer()), ReadPositions(back->GetVertexBuffer()));

  for (size_t cut = 0; cut < bytes.size(); ++cut) {
    std::vector<uint8_t> part(bytes.begin(), bytes.begin() + static_cast<long>(cut));
    LoadRecord<ConvexBodyObj3d>(part);
  }
  for (size_t i = 0; i < bytes.size(); ++i) {
    std::vector<uint8_t> bad = bytes;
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

}  // namespace
}  // namespace ORV
