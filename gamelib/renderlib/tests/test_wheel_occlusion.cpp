// Wheel contact patches: the quad each wheel gets (place, size, alpha by
// height), the per-frame capacity, the double-buffered upload at the
// synchronisation point and the object's registration.
#include <gtest/gtest.h>

#include <cmath>

#include "engine/render/VertexBuffer.h"
#include "gamelib/renderlib/CWheelOcclusion.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"

namespace RenderLib {
namespace {

using ORV::GVector3;

class WheelOcclusionTest : public WorldEngineTest {
 protected:
  void SetUp() override {
    WorldEngineTest::SetUp();
    auto create = ORV::TRegistry<ORV::CObject3d>::GetInstance()->GetCreateFunc(ClassId::CWheelOcclusion);
    ASSERT_NE(nullptr, create);
    occlusion_ = dynamic_cast<CWheelOcclusion*>(create());
    ASSERT_NE(nullptr, occlusion_);
    // No picture in the scratch folder: the device buffers exist all the same.
    occlusion_->Initialize(engine_, 54, 1.0f, "Gfx\\CarEffects\\Pictures\\WheelOcclusion.tga");
  }
  void TearDown() override {
    if (occlusion_) occlusion_->Release();
    WorldEngineTest::TearDown();
  }
  // A wheel rolling along +z over flat ground at height h above it.
  void AddAt(float x, float h, float length = 0.0f) {
    occlusion_->AddWheel(GVector3(x, h, 0.0f), GVector3(0, 0, 1), GVector3(1, 0, 0), &length, GVector3(x, 0, 0),
                         GVector3(0, 1, 0));
  }
  const CWheelOcclusion::Vertex* Quad(unsigned q) { return occlusion_->GetStagingVertices() + 4 * q; }
  CWheelOcclusion* occlusion_ = nullptr;
};

TEST_F(WheelOcclusionTest, AlphaFollowsTheHeightAboveTheGround) {
  struct Case {
    float height;
    uint8_t alpha;
  } cases[] = {
      {0.0f, 160}, {-0.2f, 160},  // on or below the ground: full
      {0.0004f, 160},             // k rounds to 1
      {0.25f, 40},                // k = 0.5
      {0.46f, 1},  {0.47f, 0},    // truncation reaches 0 before k does
      {0.4996f, 0}, {2.0f, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.alpha, occlusion_->MakeRecord(GVector3(0, c.height, 0), GVector3(0, 0, 1), GVector3(1, 0, 0), nullptr,
                                              GVector3(0, 0, 0), GVector3(0, 1, 0))
                           .alpha)
        << c.height;
  }
}

TEST_F(WheelOcclusionTest, QuadsLieJustAboveTheGroundTurnedAndPushedForward) {
  AddAt(5.0f, 0.3f, 2.0f);
  ASSERT_EQ(1u, occlusion_->GetQuadCount());
  const CWheelOcclusion::Vertex* v = Quad(0);
  float minX = 1e9f, maxX = -1e9f, minZ = 1e9f, maxZ = -1e9f;
  for (int i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(CWheelOcclusion::kLift, v[i].position[1]);  // dropped onto the ground, lifted 0.01
    minX = std::min(minX, v[i].position[0]);
    maxX = std::max(maxX, v[i].position[0]);
    minZ = std::min(minZ, v[i].position[2]);
    maxZ = std::max(maxZ, v[i].position[2]);
  }
  // Half extent 1 around (5, 0, 1): pushed forward by half the length.
  EXPECT_NEAR(4.0f, minX, 1e-5f);
  EXPECT_NEAR(6.0f, maxX, 1e-5f);
  EXPECT_NEAR(0.0f, minZ, 1e-5f);
  EXPECT_NEAR(2.0f, maxZ, 1e-5f);
  const float uv[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(uv[i][0], v[i].uv[0]);
    EXPECT_EQ(uv[i][1], v[i].uv[1]);
    EXPECT_EQ(255, v[i].colour[0]);
  }
}

TEST_F(WheelOcclusionTest, ALiftedWheelsSlotDrawsNothingNotItsOldQuad) {
  AddAt(0.0f, 0.0f);
  occlusion_->Upload();
  AddAt(0.0f, 0.6f);  // the same wheel, now in the air
  for (int i = 0; i < 4; ++i) EXPECT_EQ(0, Quad(0)[i].colour[3]);
}

TEST_F(WheelOcclusionTest, WheelsBeyondTheCapacityAreDropped) {
  for (int i = 0; i < 55; ++i) AddAt(static_cast<float>(i), 0.0f);
  EXPECT_EQ(54u, occlusion_->GetQuadCount());
  EXPECT_NEAR(53.0f, Quad(53)[3].position[0], 1.0f + 1e-4f);
}

TEST_F(WheelOcclusionTest, UploadSwapsBuffersAndAnEmptyFrameKeepsTheLastOne) {
  ASSERT_EQ(1, occlusion_->GetBufferIndex());
  AddAt(0.0f, 0.0f);
  AddAt(3.0f, 0.0f);
  // The engine's synchronisation runs the upload job.
  Sync();
  EXPECT_EQ(0, occlusion_->GetBufferIndex());
  EXPECT_EQ(8u, occlusion_->GetDrawVertexCount());
  EXPECT_EQ(4u, occlusion_->GetDrawPrimitiveCount());
  EXPECT_EQ(0u, occlusion_->GetQuadCount());
  ORV::IVertexBuffer* drawn = occlusion_->GetVertexBuffer(0);
  const auto* data = static_cast<const CWheelOcclusion::Vertex*>(drawn->Lock(ORV::BUFFERLOCK_READONLY));
  ASSERT_NE(nullptr, data);
  EXPECT_FLOAT_EQ(Quad(1)[0].position[0], data[4].position[0]);
  drawn->Unlock();
  Sync();  // no wheels this frame
  EXPECT_EQ(0, occlusion_->GetBufferIndex());
  EXPECT_EQ(8u, occlusion_->GetDrawVertexCount());
  AddAt(0.0f, 0.0f);
  Sync();
  EXPECT_EQ(1, occlusion_->GetBufferIndex());
  EXPECT_EQ(4u, occlusion_->GetDrawVertexCount());
}

TEST_F(WheelOcclusionTest, DegenerateInputStaysFinite) {
  const float nan = std::nanf("");
  struct Case {
    GVector3 centre, axle;
  } cases[] = {{{0, 0, 0}, {0, 1, 0}}, {{0, 0, 0}, {0, 0, 0}}, {{nan, nan, nan}, {1, 0, 0}}};
  for (const Case& c : cases) {
    const CWheelOcclusion::WheelRecord r = occlusion_->MakeRecord(c.centre, GVector3(0, 0, 1), c.axle, nullptr,
                                                                  GVector3(0, 0, 0), GVector3(0, 1, 0));
    EXPECT_TRUE(std::isfinite(r.along.x) && std::isfinite(r.across.z));
  }
}

TEST_F(WheelOcclusionTest, TheObjectIsAnOverlayThatIsNeverCulled) {
  EXPECT_TRUE(HasObjectCategory(occlusion_, "OverlayDynamic"));
  EXPECT_GE(occlusion_->GetLocalBoundingSphere().GetRadius(), 1e6f);
}

}  // namespace
}  // namespace RenderLib
