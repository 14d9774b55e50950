// A skinned model on the headless OpenGL device (64 x 64), read back: two
// quads of one mesh, each bound to one bone of a two-bone skeleton, drawn
// with the skinning-lighting material. An animator turns the second bone a
// quarter turn about Z: its quad moves, the other stays. Skinned on the
// processor (one-, two- and four-bone vertices, lit by a directional
// light), the same mesh gives the pixels the vertex shader gives; without
// skinning data the model falls back to the shader.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/anim/AnimTrackQuaternion.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/anim/SkeletonManager.h"
#include "engine/render/GenericLightingEffectMaterial.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/SkinningLightingEffectMaterial.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/HeadlessGLTest.h"
#include "engine/render/tests/MaterialTestSupport.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/SceneRegistration.h"

namespace ORV {
namespace skinned_draw_gl_test {
namespace {

constexpr unsigned kSide = 64;
// Packed with alpha in the top byte, then red, green and blue, which is the form RawPixel and
// ReadRows are compared in.
constexpr uint32_t kBlack = 0xFF000000u, kBlue = 0xFF0000FFu;

// Position, normal, colour, texture coordinate, blend weights, blend indices.
const SVertexElement kSkinnedElements[] = {
    {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},     {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
    {24, DECLTYPE_FLOAT4, DECLUSAGE_COLOR, 0},       {40, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0},
    {48, DECLTYPE_FLOAT4, DECLUSAGE_BLENDWEIGHT, 0}, {64, DECLTYPE_FLOAT4, DECLUSAGE_BLENDINDICES, 0},
    {0, DECLTYPE_UNUSED, DECLUSAGE_UNUSED, 0}};

// Opens the device, puts the two compiled effects where the materials look for them, and builds
// the test meshes. Objects entered in owned_ are released in TearDown, so a test that stops at a
// failed ASSERT still gives them back.
class SkinnedDrawGLTest : public HeadlessGLTest {
 protected:
  void SetUp() override {
    ResourceCacheTestAccess::Fresh();
    std::string reason;
    // A skip here leaves the test body out, but TearDown still runs, so it has to cope with a
    // device that did not open.
    if (!OpenDevice(kSide, kSide, &reason)) GTEST_SKIP() << "no headless OpenGL: " << reason;
    RegisterMaterialArchiveTypes();
    RegisterSceneClasses();
    // Quads are drawn whichever way their triangles wind, so the pictures do not depend on the
    // order of the corners.
    device_->SetRenderState(RS_CULLMODE, V(CULL_NONE), 0);
    // With all three transforms the identity, vertex positions are already clip-space positions,
    // and the tests can name pixels by the same coordinates.
    for (eTransformType t : {TRANSFORM_WORLD, TRANSFORM_VIEW, TRANSFORM_PROJECTION})
      device_->SetTransform(t, GMatrix(IdentityFlag));
    std::vector<char> bytes = effect_test::ReadWhole(effect_test::ShadersDir() + "SKINNINGLIGHTING.FXOBJ");
    ASSERT_FALSE(bytes.empty()) << "the skinning effect under " << effect_test::ShadersDir();
    // The tests pass LoadEffect the bare file name in mixed case; the scratch folder supplies the
    // file under the path written here.
    folder_.Write("Media/Shaders/SKINNINGLIGHTING.FXOBJ", std::vector<uint8_t>(bytes.begin(), bytes.end()));
    bytes = effect_test::ReadWhole(effect_test::ShadersDir() + "GENERICLIGHTING.FXOBJ");
    ASSERT_FALSE(bytes.empty()) << "the lighting effect under " << effect_test::ShadersDir();
    folder_.Write("Media/Shaders/GENERICLIGHTING.FXOBJ", std::vector<uint8_t>(bytes.begin(), bytes.end()));
  }
  void TearDown() override {
    // The meshes hold vertex and index buffers made on the device, so they are released before it
    // closes.
    for (Object* o : owned_) o->Release();
    CloseDevice();
    ResourceCacheTestAccess::Fresh();
  }

  // Two quads (clip space, y -0.25 to 0.25): x -0.75 to -0.25 on bone 0,
  // x 0.25 to 0.75 on bone 1.
  CMesh* TwoBoneMesh(CMaterial* material) {
    IVertexBuffer* vertices = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 8, kSkinnedElements, MEMPOOL_MANAGED);
    auto* v = static_cast<float*>(vertices->Lock(BUFFERLOCK_WRITE));
    EXPECT_NE(nullptr, v);
    for (int q = 0; q < 2; ++q) {
      const float x0 = q ? 0.25f : -0.75f, x1 = x0 + 0.5f;
      const float corners[4][2] = {{x0, -0.25f}, {x1, -0.25f}, {x0, 0.25f}, {x1, 0.25f}};
      for (int i = 0; i < 4; ++i) {
        // Twenty floats, 80 bytes, in the order of kSkinnedElements: position, normal, colour,
        // texture coordinate, four weights, four indices. The whole weight is on the first index,
        // which is q. A change to either layout needs the same change in the other.
        const float vertex[20] = {corners[i][0], corners[i][1], 0.5f, 0, 0, -1, 1, 1, 1, 1, 0.5f, 0.5f, 1, 0, 0, 0,
                                  float(q), 0, 0, 0};
        // The EXPECT above does not stop the test, so a failed Lock is checked again here. Corner
        // 1 of quad 1 is vertex 5 and starts at float 100.
        if (v) std::memcpy(v + (q * 4 + i) * 20, vertex, sizeof vertex);
      }
    }
    vertices->Unlock();
    IIndexBuffer* indices = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 12, MEMPOOL_MANAGED);
    // The returned pointer is tested but not kept: the indices go in through SetIndex while the
    // buffer is locked.
    EXPECT_NE(nullptr, indices->Lock(BUFFERLOCK_WRITE));
    const unsigned list[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    for (unsigned i = 0; i < 12; ++i) indices->SetIndex(i, list[i]);
    indices->Unlock();
    CMesh* mesh = CMeshManager::Create();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(vertices);
    mesh->AddIndexBuffer(indices);
    mesh->AddMaterial(material);
    // The mesh keeps its own references to both buffers, so the ones from Create can go.
    vertices->Release();
    indices->Release();
    // TearDown releases the mesh; callers must not release the pointer they get back.
    owned_.push_back(mesh);
    return mesh;
  }

  // Three quads (y -0.2 to 0.2) of leaning normals: x -0.9 to -0.5 on
  // bone 0, x -0.3 to 0.1 half on bone 0 and half on bone 1, x 0.3 to 0.7
  // on four bones.
  CMesh* BlendedMesh(CMaterial* material) {
    IVertexBuffer* vertices = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 12, kSkinnedElements, MEMPOOL_MANAGED);
    auto* v = static_cast<float*>(vertices->Lock(BUFFERLOCK_WRITE));
    EXPECT_NE(nullptr, v);
    // Each row adds up to 1, the last as 0.4 + 0.2 + 0.25 + 0.15, so blending does not scale the
    // vertex.
    const float weights[3][4] = {{1, 0, 0, 0}, {0.5f, 0.5f, 0, 0}, {0.4f, 0.2f, 0.25f, 0.15f}};
    // The middle quad names bone 1 before bone 0, so a skinning loop that takes the slot number
    // for the bone number would be found out where the weights or bones differ. Slots left at bone
    // 0 beyond the used ones carry no weight.
    const float bones[3][4] = {{0, 0, 0, 0}, {1, 0, 0, 0}, {0, 1, 2, 3}};
    for (int q = 0; q < 3; ++q) {
      const float x0 = -0.9f + 0.6f * q, x1 = x0 + 0.4f;
      const float corners[4][2] = {{x0, -0.2f}, {x1, -0.2f}, {x0, 0.2f}, {x1, 0.2f}};
      for (int i = 0; i < 4; ++i) {
        // Left corners lean to -X and right corners to +X, so the light varies across a quad. The
        // normal has unit length: 0.36 + 0.64 = 1.
        const float nx = 0.6f * (i & 1 ? 1.0f : -1.0f);
        const float vertex[20] = {corners[i][0], corners[i][1], 0.5f, nx, 0, -0.8f, 1, 1, 1, 1, 0.5f, 0.5f,
                                  weights[q][0], weights[q][1], weights[q][2], weights[q][3],
                                  bones[q][0], bones[q][1], bones[q][2], bones[q][3]};
        if (v) std::memcpy(v + (q * 4 + i) * 20, vertex, sizeof vertex);
      }
    }
    vertices->Unlock();
    IIndexBuffer* indices = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 18, MEMPOOL_MANAGED);
    EXPECT_NE(nullptr, indices->Lock(BUFFERLOCK_WRITE));
    // i runs on through all three quads while q picks the base vertex: the last index written is 4
    // * 2 + 3 = 11, at position 17.
    for (unsigned q = 0, i = 0; q < 3; ++q)
      for (unsigned corner : {0u, 1u, 2u, 2u, 1u, 3u}) indices->SetIndex(i++, 4 * q + corner);
    indices->Unlock();
    CMesh* mesh = CMeshManager::Create();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(vertices);
    mesh->AddIndexBuffer(indices);
    mesh->AddMaterial(material);
    vertices->Release();
    indices->Release();
    owned_.push_back(mesh);
    return mesh;
  }

  // The whole back buffer.
  std::vector<uint32_t> Pixels() {
    // Rows follow one another, so entry i is the pixel at column i % kSide, row i / kSide.
    std::vector<uint32_t> out(kSide * kSide);
    ReadRows(0, 0, kSide, kSide, out.data());
    return out;
  }

  void Draw(const CObject3d& object) {
    // Each drawing starts from black, so nothing left by an earlier one can pass for a drawn quad.
    device_->ClearRenderTarget(3, GColor(kBlack), 1.0f, 0);
    device_->BeginScene("");
    {
      // The inner block ends the context's life before EndScene is called.
      CRenderDeviceStateContext context(device_);
      object.Render(context, nullptr, 0);
    }
    device_->EndScene();
  }

  // The pixel at clip-space (x, y).
  uint32_t At(float x, float y) {
    // Rows count downwards while clip-space y points up, hence 1 - y. (-0.5, 0) gives pixel (16,
    // 32). x must stay below 1 and y above -1, or the result is 64, one past the last pixel.
    return RawPixel(static_cast<unsigned>((x + 1) / 2 * kSide), static_cast<unsigned>((1 - y) / 2 * kSide));
  }

  ScratchDataFolder folder_;
  std::vector<Object*> owned_;
};

TEST_F(SkinnedDrawGLTest, TurningTheSecondBoneMovesOnlyItsVertices) {
  auto* material = dynamic_cast<CSkinningLightingEffectMaterial*>(
      CMaterialManager::Create(ClassId::CSkinningLightingEffectMaterial));
  ASSERT_NE(nullptr, material);
  owned_.push_back(material);
  ASSERT_TRUE(material->LoadEffect(TString<char>("SkinningLighting.fxobj")));
  material->SelectTechniqueByName(TString<char>("Material"));
  // This test sets no light, so the blue ambient on white vertices is what makes a covered pixel
  // exactly kBlue.
  material->SetAmbient(GColor(0, 0, 255, 255), 0);

  auto* model = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  owned_.push_back(model);
  model->AddMesh(TwoBoneMesh(material), true);
  CSkeleton* skeleton = CSkeletonManager::Create();
  owned_.push_back(skeleton);
  CBone* bones[2];
  for (CBone*& bone : bones) {
    bone = static_cast<CBone*>(CBone::Create());
    skeleton->AddBone(bone);
    // The skeleton's reference keeps the bone alive, so the pointers in bones stay usable for
    // SetTarget below. Neither bone is the other's parent, so turning one cannot carry the other
    // along.
    bone->Release();
  }
  model->SetSkeleton(skeleton, false);

  Draw(*model);
  EXPECT_EQ(kBlue, At(-0.5f, 0));
  EXPECT_EQ(kBlue, At(0.5f, 0));
  // Empty now, this is the spot where the turned quad must appear later.
  EXPECT_EQ(kBlack, At(0, 0.5f));
  EXPECT_EQ(nullptr, device_->GetSkinMatrixPalette()) << "the palette is lent for the draw only";

  auto* track = static_cast<CAnimTrackQuaternionLinear*>(CAnimTrackQuaternionLinear::Create());
  GQuaternion quarter;
  quarter.BuildRotationRad(GVector3(0, 0, 1), 1.5707964f);
  const SQuaternionLinearKeyFrame keys[2] = {{GQuaternion(0, 0, 0, 1), GVector3(0, 0, 0), 0.0f},
                                             {quarter, GVector3(0, 0, 0), 1.0f}};
  track->SetKeyFrames(keys, 2);
  CAnimation* turn = CAnimationManager::Create();
  owned_.push_back(turn);
  turn->AddAnimTrack(track, 0);
  track->Release();
  CAnimator* animator = CAnimatorManager::Create();
  owned_.push_back(animator);
  animator->AddAnimation(turn, 1.0f);
  ASSERT_TRUE(animator->SetTarget(0, bones[1]));
  animator->Play(0);
  // One second reaches the second key, so the bone has the full quarter turn and not a blend. The
  // turn takes (x, y) to (-y, x): the quad's centre goes from (0.5, 0) to (0, 0.5).
  animator->Update(1.0f);

  // The right quad turned about the origin now stands above it.
  Draw(*model);
  EXPECT_EQ(kBlue, At(-0.5f, 0));
  EXPECT_EQ(kBlack, At(0.5f, 0));
  EXPECT_EQ(kBlue, At(0, 0.5f));
}

TEST_F(SkinnedDrawGLTest, ProcessorSkinningDrawsWhatTheShaderDraws) {
  auto* skinning = dynamic_cast<CSkinningLightingEffectMaterial*>(
      CMaterialManager::Create(ClassId::CSkinningLightingEffectMaterial));
  auto* lighting = dynamic_cast<CGenericLightingEffectMaterial*>(
      CMaterialManager::Create(ClassId::CGenericLightingEffectMaterial));
  ASSERT_TRUE(skinning && lighting);
  owned_.push_back(skinning);
  owned_.push_back(lighting);
  ASSERT_TRUE(skinning->LoadEffect(TString<char>("SkinningLighting.fxobj")));
  ASSERT_TRUE(lighting->LoadEffect(TString<char>("GenericLighting.fxobj")));
  skinning->SelectTechniqueByName(TString<char>("Material"));
  lighting->SelectTechniqueByName(TString<char>("Material"));
  // Both materials get the same colours, so a difference between the pictures comes from the way
  // they are skinned and shaded, not from their settings.
  for (CMaterial* m : {static_cast<CMaterial*>(skinning), static_cast<CMaterial*>(lighting)}) {
    m->SetAmbient(GColor(0, 0, 96, 255), 0);
    m->SetDiffuse(GColor(255, 255, 255, 255), 0);
  }
  MaterialTestLight light(ClassId::CDirectionalLight, GColor(255, 160, 0, 255), 1.0f,
                          LightMatrix(GVector3(-0.36f, -0.48f, 0.8f), GVector3(0, 0, 0)));
  device_->SetLightsNum(1);
  device_->SetLight(0, &light);

  // Bone 1 turned a quarter about z, bones 2 and 3 moved.
  CSkeleton* skeleton = CSkeletonManager::Create();
  owned_.push_back(skeleton);
  for (int b = 0; b < 4; ++b) {
    auto* bone = static_cast<CBone*>(CBone::Create());
    GMatrix local(IdentityFlag);
    // The bones have no parents and no pre-skin matrix is given, so the local matrix is the skin
    // matrix. The third quad's corner (0.3, -0.2) becomes 0.4 (0.3, -0.2) + 0.2 (0.2, 0.3) + 0.25
    // (0.3, 0.1) + 0.15 (0.05, -0.2) = (0.2425, -0.025).
    if (b == 1) local.BuildRotationRad(GVector3(0, 0, 1), 1.5707964f);
    if (b == 2) local.SetTranslation(GVector3(0, 0.3f, 0));
    if (b == 3) local.SetTranslation(GVector3(-0.25f, 0, 0));
    bone->SetLocalMatrix(local);
    skeleton->AddBone(bone);
    bone->Release();
  }
  auto* hardware = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  auto* software = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  owned_.push_back(hardware);
  owned_.push_back(software);
  // The material belongs to the mesh, so each model needs a mesh of its own, built from the same
  // numbers.
  hardware->AddMesh(BlendedMesh(skinning), true);
  software->AddMesh(BlendedMesh(lighting), true);
  hardware->SetSkeleton(skeleton, false);
  software->SetSkeleton(skeleton, false);
  // Enabling is not enough: without this data the model takes the shader path, as the third model
  // below shows, and the comparison would prove nothing about the processor.
  ASSERT_TRUE(software->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, 0xFFFFFFFFu, 16));
  software->EnableSoftwareSkinning(true);

  Draw(*hardware);
  // Read back before the next Draw clears the target.
  const std::vector<uint32_t> shader = Pixels();
  Draw(*software);
  const std::vector<uint32_t> processor = Pixels();
  // Processor skinning asked for while the first mesh has no skinning data:
  // the shader path draws.
  auto* fallback = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  owned_.push_back(fallback);
  fallback->AddMesh(BlendedMesh(skinning), true);
  fallback->SetSkeleton(skeleton, false);
  fallback->EnableSoftwareSkinning(true);
  Draw(*fallback);
  // Same path, same material and same geometry, so the pixels must match exactly; the one-step
  // tolerance below is for the processor's arithmetic.
  EXPECT_EQ(shader, Pixels()) << "no skinning data: drawn by the shader";
  // The light is local to this test, so the device stops using it before the comparison loop,
  // where a failed ASSERT would return early.
  device_->SetLightsNum(0);
  unsigned lit = 0;
  for (unsigned i = 0; i < shader.size(); ++i) {
    if (shader[i] != kBlack) ++lit;
    // The four bytes are compared one by one, because a difference of one in a high byte would
    // look huge in the packed value. ASSERT stops at the first bad pixel instead of reporting
    // thousands.
    for (unsigned shift : {0u, 8u, 16u, 24u}) {
      const int a = int(shader[i] >> shift & 0xFF), b = int(processor[i] >> shift & 0xFF);
      ASSERT_LE(std::abs(a - b), 1) << "pixel " << i % kSide << ", " << i / kSide;
    }
  }
  // Two black pictures would also agree, so enough pixels must be lit. An unmoved quad is 0.4 * 32
  // = 12.8 pixels on a side, about 164 in all, so the first quad alone does not reach 200.
  EXPECT_GT(lit, 200u) << "the quads cover part of the picture";
  EXPECT_LT(lit, kSide * kSide / 2);
}

}  // namespace
}  // namespace skinned_draw_gl_test
}  // namespace ORV
