// Dynamic cube maps on the recording device: which faces are rendered and
// cleared, the face cameras' frusta, and the default face renderer, which
// leaves hidden objects and objects outside the face's frustum out.
#include <gtest/gtest.h>

#include <vector>

#include "orv/Memory.h"

#include "engine/render/tests/RenderTestSupport.h"
#include "engine/scene/Camera.h"
#include "engine/scene/CubeMapManager.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/OOBoundingBox.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"

namespace ORV {
namespace {

// An object of radius 1 at a place that counts its renders.
class CountingObject : public CNullObject {
 public:
  explicit CountingObject(const GVector3& at) : m_vAt(at) {}
  void Render(const CRenderDeviceStateContext&, const CCamera*, uint32_t) const override { ++renders; }
  void ComputeWorldBoundingSphere(CBoundingSphere& out, bool) const override { out = CBoundingSphere(m_vAt, 1.0f); }
  mutable int renders = 0;

 private:
  GVector3 m_vAt;
};

CountingObject* NewObject(const GVector3& at) { return GMemNew<CountingObject>(gmem, "", 0, "", at); }

struct FaceCall {
  unsigned face;
  SFrustumParams params;
  bool generating;
};

class CubeMapTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    RegisterSceneClasses();
    RegisterRenderTextureClasses();
    CCubeMapManager::SInitParams params;
    params.m_uEdge = 64;
    ASSERT_TRUE(manager_.Initialize(device_, params, nullptr));
  }
  void TearDown() override {
    manager_.Uninitialize();
    RenderDeviceTest::TearDown();
  }
  static void Record(CRenderDeviceStateContext&, const CCamera* camera, const CObjects3dManager&, const CFrustum&,
                     unsigned face, void* user) {
    auto* self = static_cast<CubeMapTest*>(user);
    self->calls_.push_back({face, camera->GetFrustumParams(), self->manager_.IsGeneratingCubeMap()});
  }

  CCubeMapManager manager_;
  std::vector<FaceCall> calls_;
};

TEST_F(CubeMapTest, FacesAreRenderedWithFrustaFromTheBox) {
  EXPECT_TRUE(manager_.IsInitialized());
  ASSERT_NE(nullptr, manager_.GetCubeMap());
  EXPECT_EQ(64u, manager_.GetCubeMap()->GetWidth(0));
  manager_.TempGetConfig().m_abRenderFace[2] = 0;
  manager_.TempGetConfig().m_abClearFace[2] = 0;  // face 2 skipped entirely
  manager_.TempGetConfig().m_abRenderFace[3] = 0;  // face 3 only cleared
  manager_.SetRenderToFaceCallback(&CubeMapTest::Record, this);
  CObjects3dManager objects;
  COOBoundingBox box(GMatrix(IdentityFlag), 2.0f, 4.0f, 6.0f);  // half dimensions 1, 2, 3
  manager_.Render(device_, objects, box);
  EXPECT_FALSE(manager_.IsGeneratingCubeMap());
  ASSERT_EQ(4u, calls_.size());
  const unsigned faces[4] = {0, 1, 4, 5};
  for (unsigned i = 0; i < 4; ++i) {
    EXPECT_EQ(faces[i], calls_[i].face);
    EXPECT_TRUE(calls_[i].generating);
  }
  // Face 4 (+Z): axes (2, 1, 0) of the half dimensions (1, 2, 3).
  EXPECT_EQ(SFrustumParams(-1.0f, 1.0f, 2.0f, -2.0f, 3.0f, 1000.0f), calls_[2].params);
  // Face 0 (+X): axes (0, 1, 2).
  EXPECT_EQ(SFrustumParams(-3.0f, 3.0f, 2.0f, -2.0f, 1.0f, 1000.0f), calls_[0].params);
  EXPECT_EQ(2.0f, manager_.GetRenderBoxHalfDimensions().y);
  // Five faces were cleared (the skipped one was not).
  EXPECT_EQ(5u, Calls("Clear").size());
}

TEST_F(CubeMapTest, TheDefaultRendererSkipsHiddenAndOutsideObjects) {
  CObjects3dManager objects;
  auto* ahead = NewObject(GVector3(5, 0, 0));  // in front of +X
  auto* hidden = NewObject(GVector3(5, 0, 0));
  hidden->SetFlags(CObject3d::FLAG_HIDDEN, 0xFFFFFFFFu);
  auto* behind = NewObject(GVector3(0, 0, -50));  // only -Z sees it
  objects.Add(ahead);
  objects.Add(hidden);
  objects.Add(behind);
  for (unsigned f = 0; f < 6; ++f) manager_.TempGetConfig().m_abRenderFace[f] = (f == 0);
  manager_.Render(device_, objects, COOBoundingBox(GMatrix(IdentityFlag), 2.0f, 2.0f, 2.0f));
  EXPECT_EQ(1, ahead->renders);
  EXPECT_EQ(0, hidden->renders);
  EXPECT_EQ(0, behind->renders);
  ahead->Release();
  hidden->Release();
  behind->Release();
}

}  // namespace
}  // namespace ORV
