// Bounds and sort keys over the instances of an instance buffer.
#include <gtest/gtest.h>

#include "engine/render/InstanceBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/BufferTestSupport.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/InstanceBounds.h"

namespace ORV {
namespace {

// The instance maker's element layout (usage and index name an element).
const SVertexElement kScale = {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 4};
const SVertexElement kRotation = {0, DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 5};
const SVertexElement kTranslation = {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 6};
// Three rows of four floats carry only twelve of the sixteen matrix values. The test compares all
// sixteen, so the fourth column has to come from BuildInstanceMatrix itself.
const SVertexElement kRow0 = {0, DECLTYPE_FLOAT4, static_cast<uint8_t>(9), 1};
const SVertexElement kRow1 = {0, DECLTYPE_FLOAT4, static_cast<uint8_t>(9), 2};
const SVertexElement kRow2 = {0, DECLTYPE_FLOAT4, static_cast<uint8_t>(9), 3};

class InstanceBoundsTest : public BufferDeviceTest {
 protected:
  // Two instances: one scaled by 2 at (10, 0, 0), one turned about y at
  // (-10, 0, 0).
  void SetUp() override {
    BufferDeviceTest::SetUp();
    GMatrix a(IdentityFlag);
    a.ApplyScale(GVector3(2, 2, 2));
    a.SetTranslation(GVector3(10, 0, 0));
    GMatrix b;
    b.BuildRotationOnYAxisRad(0.5f);
    b.SetTranslation(GVector3(-10, 0, 0));
    maker.AddInstance(a, GColor(0xFFFFFFFFu), GVector2(0, 0));
    maker.AddInstance(b, GColor(0xFFFFFFFFu), GVector2(0, 0));
    // Kept in the order of the AddInstance calls, so matrices[i] is the expected value for
    // instance i.
    matrices[0] = a;
    matrices[1] = b;
  }
  InstanceBufferMaker maker;
  GMatrix matrices[2];
};

TEST_F(InstanceBoundsTest, MatricesFromBothLayouts) {
  SInstanceElements srt;
  srt.m_pScale = &kScale;
  srt.m_pRotation = &kRotation;
  srt.m_pTranslation = &kTranslation;
  SInstanceElements rows;
  rows.m_pRow0 = &kRow0;
  rows.m_pRow1 = &kRow1;
  rows.m_pRow2 = &kRow2;
  const struct {
    const char* what;
    // The flags choose what the maker writes and the elements tell the readers what to look for,
    // so the two must describe the same layout.
    unsigned flags;
    const SInstanceElements* elements;
  } layouts[] = {{"scale, rotation, translation", 0x07, &srt}, {"matrix rows", 0x40, &rows}};
  for (const auto& layout : layouts) {
    IVertexBuffer* buffer = maker.CreateInstanceBuffer(CDX9VertexBuffer::kClassId, layout.flags);
    ASSERT_NE(nullptr, buffer) << layout.what;
    // The lock covers only the BuildInstanceMatrix calls. It is released before the two bounds
    // functions, which are handed an unlocked buffer.
    ASSERT_NE(nullptr, buffer->Lock(BUFFERLOCK_READONLY));
    for (unsigned i = 0; i < 2; ++i) {
      GMatrix m;
      BuildInstanceMatrix(*buffer, i, *layout.elements, m);
      for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) EXPECT_NEAR(matrices[i].m[r][c], m.m[r][c], 1e-4f) << layout.what << i;
    }
    buffer->Unlock();

    CAABoundingBox box;
    ComputeInstancedAABB(CAABoundingBox(GVector3(0, 0, 0), 2, 2, 2), *buffer, *layout.elements, box);
    EXPECT_NEAR(12.0f, box.GetSupVertex().x, 1e-4f) << layout.what;  // 10 + 2 x 1
    EXPECT_NEAR(2.0f, box.GetSupVertex().y, 1e-4f) << layout.what;
    // Turned by 0.5 rad, the unit half extents reach cos 0.5 + sin 0.5, about 1.36, along x. The
    // true edge is near -11.36, and the check is only a loose limit.
    EXPECT_LT(box.GetInfVertex().x, -10.9f) << layout.what;

    CBoundingSphere sphere;
    ComputeInstancedBoundingSphere(*buffer, CBoundingSphere(GVector3(0, 0, 0), 1), *layout.elements, sphere);
    // The centre lies midway between the instance positions 10 and -10. The radius is the larger
    // of 10 + 2 and 10 + 1, so this is not the tightest sphere, which would have centre 0.5 and
    // radius 11.5.
    EXPECT_NEAR(0.0f, sphere.GetCenter().x, 1e-4f) << layout.what;
    EXPECT_NEAR(12.0f, sphere.GetRadius(), 1e-4f) << layout.what;
    buffer->Release();
  }
}

TEST(InstanceSortKey, DistanceOutsideAndContainingTheEye) {
  CFrustum f;
  f.SetupPerspective(SFrustumParams(-1, 1, 1, -1, 1, 100), static_cast<eCoordSystemType>(0));
  // Unit plane normals make plane distances comparable with a sphere radius.
  f.Normalize();
  const SInstanceSortContext context{GVector3(0, 0, 0), &f, 2.0f};
  // A squared distance cannot be negative, so a key left unwritten would fail the first check.
  float key = -1;
  // The largest scale axis sets the radius: 20 - 2 x 3 = 14, and the key is its square, 196.
  ComputeInstanceSortKey(context, GVector3(0, 0, 20), GVector3(1, 3, 2), key);
  EXPECT_FLOAT_EQ(14.0f * 14.0f, key);  // radius 2 x 3
  // A sphere of radius 2 at z = -50 is wholly outside the frustum and gets the largest finite
  // float, which puts it after every visible instance in ascending order.
  ComputeInstanceSortKey(context, GVector3(0, 0, -50), GVector3(1, 1, 1), key);
  EXPECT_EQ(3.4028235e38f, key);
  // Distance 1 less radius 2 is -1. Squaring that would give 1, so the difference has to be
  // clamped to 0 first.
  ComputeInstanceSortKey(context, GVector3(0, 0, 1), GVector3(1, 1, 1), key);
  EXPECT_EQ(0.0f, key);  // the sphere holds the eye and is not outside
}

}  // namespace
}  // namespace ORV
