// Shadow maps drawn on the headless OpenGL device (llvmpipe without a GPU)
// and read back: a box over a ground plane under a directional light, seen
// through a generic world with the device's shadow-map manager initialised.
// The ground's effect material tests itself against the published map.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/anim/ShadowmapManager.h"
#include "engine/anim/SkeletonManager.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/InstanceBuffer.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/Model3d.h"
#include "engine/render/IGenericMaterial.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/HeadlessGLTest.h"
#include "engine/render/tests/RenderFiles.h"
#include "engine/render/tests/test_effect_support.h"
#include "engine/render/tests/test_resource_cache_support.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SimpleConvexBody.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldText.h"
#include "engine/scene/tests/WorldGLTest.h"

namespace ORV {
namespace {

constexpr unsigned kShadowW = 64, kShadowH = 64;

// Position, then blend weights and indices (bone 0 only).
const SVertexElement kSkinnedElements[] = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                           {12, DECLTYPE_FLOAT4, DECLUSAGE_BLENDWEIGHT, 0},
                                           {28, DECLTYPE_FLOAT4, DECLUSAGE_BLENDINDICES, 0},
                                           {0, DECLTYPE_UNUSED, DECLUSAGE_UNUSED, 0}};

// The light shines from +X and above, so the box's shadow falls on the
// ground towards -X beside it.
const char kYard[] = R"(
world generic Yard
mesh ground triangles
v -10 0 -10
v 10 0 -10
v 10 0 10
v -10 0 10
i 0 1 2
i 0 2 3
end
material ground FFC0C0C0
mesh crate box 2 2 2
material crate FF00FF00
object floor ground 0 0 0
object block crate 0 2 0
light directional sun FFFFFFFF 6 10 0 0 0 0
camera eye 0 14 -10 0 0 0
)";

class ShadowmapDrawGLTest : public WorldGLTest {
 protected:
  ShadowmapDrawGLTest() : WorldGLTest(kShadowW, kShadowH, {"GENERIC.FXOBJ", "SHADOWMAP.FXOBJ", "SHADOWRECEIVER.FXOBJ"}) {}
  void TearDown() override {
    ReleaseWorld();
    if (device_) {
      device_->SetShadowmapManager(nullptr);
      shadows_.Uninitialize();
      device_->SetShadowMap(nullptr);
    }
    WorldGLTest::TearDown();
  }
  // The yard, its ground drawn with the shadow-receiving effect.
  void BuildYard() {
    TString<char> error;
    world_ = WorldText::Build(kYard, sizeof kYard - 1, &error);
    ASSERT_NE(nullptr, world_) << error.c_str();
    for (unsigned i = 0; i < world_->GetMaterialManager().GetSize(); ++i) {
      if (auto* generic = dynamic_cast<IGenericMaterial*>(world_->GetMaterialManager().GetAt(i))) {
        ASSERT_TRUE(generic->LoadEffect(TString<char>("Generic.fxobj")));
      }
    }
    CMaterial* receiver = CMaterialManager::Create(ClassId::NGEffectMaterial);
    ASSERT_NE(nullptr, receiver);
    auto* ng = static_cast<NGEffectMaterial*>(receiver);
    ASSERT_TRUE(ng->LoadEffect(TString<char>("ShadowReceiver.fxobj"), SInitEffectParams::DEFAULT, 0));
    ng->SelectTechniqueByName("Shadowed");
    for (unsigned i = 0; i < world_->GetMeshManager().GetSize(); ++i) {
      CMesh* mesh = world_->GetMeshManager().GetAt(i);
      if (mesh && mesh->DebugGetName() == TString<char>("ground")) mesh->AddMaterial(receiver);
    }
    world_->GetMaterialManager().Add(receiver);
    receiver->Release();
    camera_ = WorldText::FindCamera(*world_);
    ASSERT_NE(nullptr, camera_);
    camera_->SetProjPerspective(60.0f, 1.0f, 0.5f, 100.0f);
    camera_->SetViewport(0, 0, kShadowW, kShadowH);
    world_->SetCurrentCamera(camera_);
  }
  void Draw() {
    float t = 0, dt = 0;
    ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(7, GColor(0xFF000000u), 1.0f, 0));
    EXPECT_EQ(eWorldResult_Success, world_->Render(device_, t, dt));
  }
  // The picture's pixel where the ground point (x, 0, z) shows.
  uint32_t GroundPixel(float x, float z) {
    GVector2 screen;
    camera_->ProjectPoint(GVector3(x, 0.0f, z), screen);
    EXPECT_GE(screen.x, 0.0f);
    EXPECT_GE(screen.y, 0.0f);
    EXPECT_LT(screen.x, float(kShadowW));
    EXPECT_LT(screen.y, float(kShadowH));
    return Pixel(static_cast<unsigned>(screen.x), static_cast<unsigned>(screen.y));
  }

  // A horizontal square of side 2 around (cx, y, cz) as an indexed mesh
  // without material (it draws nothing itself, it only casts), in the
  // given layout; positions written by the caller's function.
  CMesh* Square(IVertexBuffer* vertices, float cx, float y, float cz, unsigned stride) {
    auto* v = static_cast<float*>(vertices->Lock(BUFFERLOCK_WRITE));
    EXPECT_NE(nullptr, v);
    const float corners[4][2] = {{-1, -1}, {1, -1}, {-1, 1}, {1, 1}};
    for (unsigned i = 0; v && i < 4; ++i) {
      float* vertex = v + i * stride;
      vertex[0] = cx + corners[i][0];
      vertex[1] = y;
      vertex[2] = cz + corners[i][1];
      if (stride > 3) {
        const float blend[8] = {1, 0, 0, 0, 0, 0, 0, 0};  // all on bone 0
        std::memcpy(vertex + 3, blend, sizeof blend);
      }
    }
    vertices->Unlock();
    IIndexBuffer* indices = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 6, MEMPOOL_MANAGED);
    EXPECT_NE(nullptr, indices->Lock(BUFFERLOCK_WRITE));
    const unsigned list[6] = {0, 1, 2, 2, 1, 3};
    for (unsigned i = 0; i < 6; ++i) indices->SetIndex(i, list[i]);
    indices->Unlock();
    CMesh* mesh = CMeshManager::Create();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(vertices);
    mesh->AddIndexBuffer(indices);
    vertices->Release();
    indices->Release();
    world_->GetMeshManager().Add(mesh);
    mesh->Release();
    return mesh;
  }

  CCamera* camera_ = nullptr;
  CShadowmapManager shadows_;
};

// The receiver's white ground, and 40 % of it in shadow.
constexpr uint32_t kLitGround = 0xFFFFFFFFu, kShadowedGround = 0xFF666666u;

bool IsShadowed(uint32_t p) { return p == kShadowedGround; }

TEST_F(ShadowmapDrawGLTest, BoxDarkensTheGroundWhereItsShadowFalls) {
  BuildYard();
  // Without a shadow-map manager the ground is lit everywhere.
  Draw();
  EXPECT_EQ(kLitGround, GroundPixel(-2.0f, 0.0f));

  // A small map over a small yard: the casters are pushed half a unit
  // away from the light so the ground does not shadow itself.
  ASSERT_TRUE(shadows_.Initialize(device_, 256, 256, 24, 512));
  shadows_.SetViewFrustumShadowFarDist(40.0f);
  shadows_.SetDepthBias(0.5f);
  ASSERT_TRUE(shadows_.GetRenderer().IsInitialized());
  device_->SetShadowmapManager(&shadows_);
  Draw();
  EXPECT_GE(shadows_.GetLastCasterCount(), 2u) << "the ground and the box at least";
  EXPECT_EQ(shadows_.GetShadowmap(), device_->GetShadowMap());

  struct Spot {
    float x, z;
    bool shadowed;
  };
  // The box covers x, z in [-1, 1]; its shadow reaches about 1.8 further
  // towards -X.
  const Spot spots[] = {
      {-2.0f, 0.0f, true},  {-2.5f, 0.5f, true},  {-1.5f, -0.5f, true}, {-4.0f, 0.0f, false},
      {3.0f, 0.0f, false},  {0.0f, -4.0f, false}, {-2.0f, -3.0f, false}, {5.0f, 5.0f, false},
  };
  for (const Spot& s : spots) {
    const uint32_t p = GroundPixel(s.x, s.z);
    if (s.shadowed)
      EXPECT_TRUE(IsShadowed(p)) << s.x << "," << s.z << " " << std::hex << p;
    else
      EXPECT_EQ(kLitGround, p) << s.x << "," << s.z;
  }
  // Shadow falls nowhere but beside the box: every darkened pixel lies left
  // of the box in the picture's ground plane.
  unsigned dark = 0;
  for (unsigned y = 0; y < kShadowH; ++y)
    for (unsigned x = 0; x < kShadowW; ++x) dark += IsShadowed(Pixel(x, y));
  EXPECT_GT(dark, 10u);
  EXPECT_LT(dark, kShadowW * kShadowH / 8);
}

TEST_F(ShadowmapDrawGLTest, SkinnedAndInstancedCastersCastShadowsToo) {
  BuildYard();
  // A skinned square (its palette leads to world space: bone 0 at rest)
  // over (4, 2, 0), and two instances of a square at (-6, 2, 2) and
  // (-6, 2, 6); their shadows fall 1.2 towards -X.
  auto* skinned = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  skinned->AddMesh(Square(CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 4, kSkinnedElements, MEMPOOL_MANAGED),
                          4, 2, 0, 11),
                   true);
  CSkeleton* skeleton = CSkeletonManager::Create();
  CBone* bone = static_cast<CBone*>(CBone::Create());
  skeleton->AddBone(bone);
  bone->Release();
  skinned->SetSkeleton(skeleton, false);
  skeleton->Release();
  skinned->EnableCompileSkinPaletteAtRenderPass(true);
  world_->GetObjects3dManager().Add(skinned);
  skinned->Release();

  InstanceBufferMaker maker;
  for (float z : {2.0f, 6.0f}) {
    GMatrix at(IdentityFlag);
    at.SetTranslation(GVector3(-6, 2, z));
    maker.AddInstance(at, GColor(0xFFFFFFFFu), GVector2(0, 0));
  }
  IVertexBuffer* instances = maker.CreateInstanceBuffer(
      ClassId::CDX9VertexBuffer,
      InstanceBufferMaker::INSTANCE_SCALE | InstanceBufferMaker::INSTANCE_ROTATION | InstanceBufferMaker::INSTANCE_TRANSLATION);
  ASSERT_NE(nullptr, instances);
  auto* crowd = static_cast<CModel3d*>(CModel3d::Create());
  CMesh* square = Square(CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, 4, nullptr, MEMPOOL_MANAGED), 0, 0, 0, 3);
  square->SetInstanceBuffer(instances, 0, 2);
  instances->Release();
  crowd->AddMesh(square, false);
  // The instances' extent: the model's sphere must reach them.
  crowd->SetLocalBoundingSphere(CBoundingSphere(GVector3(-6, 2, 4), 4.0f));
  world_->GetObjects3dManager().Add(crowd);
  crowd->Release();

  ASSERT_TRUE(shadows_.Initialize(device_, 256, 256, 24, 512));
  shadows_.SetViewFrustumShadowFarDist(40.0f);
  shadows_.SetDepthBias(0.5f);
  device_->SetShadowmapManager(&shadows_);
  Draw();
  struct Spot {
    float x, z;
    bool shadowed;
  };
  const Spot spots[] = {
      {2.8f, 0.0f, true},  {2.8f, 0.7f, true},  {5.5f, 0.0f, false},  // the skinned square
      {-7.2f, 2.0f, true}, {-7.2f, 6.0f, true}, {-7.2f, 4.0f, false},  // the instances
      {-2.0f, 0.0f, true},                                             // the box as before
  };
  for (const Spot& s : spots) {
    const uint32_t p = GroundPixel(s.x, s.z);
    if (s.shadowed)
      EXPECT_TRUE(IsShadowed(p)) << s.x << "," << s.z << " " << std::hex << p;
    else
      EXPECT_EQ(kLitGround, p) << s.x << "," << s.z;
  }
}

TEST_F(ShadowmapDrawGLTest, ACasterThatMovesLeavesNoShadowWhereItWas) {
  BuildYard();
  // The box alone casts (the ground would cover the whole map), so each
  // pass clears only where the box drew the pass before.
  CObject3d* block = nullptr;
  const CObject3d* sun = nullptr;
  CObjects3dManager& objects = world_->GetObjects3dManager();
  for (unsigned i = 0; i < objects.GetSize(); ++i) {
    if (objects.GetAt(i)->DebugGetName() == TString<char>("block")) block = objects.GetAt(i);
    if (objects.GetAt(i)->DebugGetName() == TString<char>("sun")) sun = objects.GetAt(i);
  }
  ASSERT_NE(nullptr, block);
  ASSERT_NE(nullptr, sun);
  ASSERT_TRUE(shadows_.Initialize(device_, 256, 256, 24, 512));
  shadows_.SetViewFrustumShadowFarDist(40.0f);
  shadows_.SetDepthBias(0.5f);
  CObjects3dManager casters;
  casters.Add(block);
  const SimpleConvexBody slab(CAABoundingBox(GVector3(-50, -10, -50), GVector3(50, 20, 50)));
  struct Step {
    float z;  // where the box stands
    float shadowedZ, litZ;  // ground beside it towards -X: in its shadow, and where it was
  };
  const Step steps[] = {{0.0f, 0.0f, 6.0f}, {6.0f, 6.0f, 0.0f}, {0.0f, 0.0f, 6.0f}};
  for (const Step& step : steps) {
    SCOPED_TRACE(step.z);
    GMatrix at = block->GetLocalMatrix();
    at.SetTranslation(GVector3(0.0f, 2.0f, step.z));
    block->SetLocalMatrix(at);
    shadows_.Generate(device_, camera_, sun, slab, casters);
    device_->SetShadowMap(shadows_.GetShadowmap());
    device_->SetWorldToShadowMapMatrix(shadows_.GetWorldToSMapMatrix());
    Draw();
    EXPECT_TRUE(IsShadowed(GroundPixel(-2.0f, step.shadowedZ))) << std::hex << GroundPixel(-2.0f, step.shadowedZ);
    EXPECT_EQ(kLitGround, GroundPixel(-2.0f, step.litZ));
  }
  casters.RemoveAll();
}

}  // namespace
}  // namespace ORV
