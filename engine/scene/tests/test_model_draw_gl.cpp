// Models drawn on the headless OpenGL device and read back: two meshes
// with two materials both show, a LOD model shows its near level and,
// once the camera has moved away, its far level, and an instancing LOD
// model draws a hundred instances with one draw per level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/tests/HeadlessGLTest.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/render/InstanceBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/tests/MeshTestSupport.h"
#include "pl/gfx/shader.h"

namespace ORV {
namespace {

// The target is square and small; the sample points in the tests are fractions of W and H, so each
// one lies well inside the shape it checks.
constexpr unsigned W = 64, H = 64;
// Packed as alpha, red, green, blue from the top byte down, the same form RawPixel's result is
// compared in. A shader output of (1, 0, 0, 1) therefore has to read back as 0xFFFF0000.
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

// The position goes out unchanged as a clip coordinate, so no camera or world matrix moves the
// picture. A test can move the camera and change nothing but the chosen level.
const char kClipVS[] = R"(
in vec3 POSITION;
void VS() { gl_Position = vec4(POSITION, 1.0); }
)";

// A material that draws with its own shader pair, one pass.
class ShaderMaterial final : public StubSettingsMaterial {
 public:
  // The shader pointers are stored without taking a reference. They must outlive the material,
  // which is why TearDown releases owned_ before the shaders.
  ShaderMaterial(pl::gfx::IDevice* device, pl::gfx::IVertexShader* vs, pl::gfx::IPixelShader* ps)
      : StubSettingsMaterial("gl", MATERIAL_PIPELINE_DEFAULT), device_(device), vs_(vs), ps_(ps) {}
  // Both shaders are bound here, on the native device, so BeginPass has nothing left to do. The
  // returned 1 is the single pass.
  int BeginMaterial(const CRenderDeviceStateContext&) override {
    ++uses;
    device_->SetVertexShader(vs_);
    device_->SetPixelShader(ps_);
    return 1;
  }
  eMaterialResult EndMaterial(const CRenderDeviceStateContext&) override { return MATERIAL_SUCCESS; }
  bool BeginPass(const unsigned&, const CRenderDeviceStateContext&) override { return true; }
  bool EndPass() override { return true; }

 private:
  pl::gfx::IDevice* device_;
  pl::gfx::IVertexShader* vs_;
  pl::gfx::IPixelShader* ps_;

 public:
  // Counts BeginMaterial calls, not instances, which lets the instancing test tell one draw of
  // many quads from many draws.
  int uses = 0;
};

// Instances move a quad in the view plane; their depth only chooses the
// level.
const char kInstancedClipVS[] = R"(
in vec3 POSITION;
in vec3 POSITION6;
void VS() { gl_Position = vec4(POSITION.xy + POSITION6.xy, 0.5, 1.0); }
)";

class ModelDrawGLTest : public HeadlessGLTest {
 protected:
  // A skip or a failed assertion here still leads to TearDown, so the members start as null and
  // the release code copes with shaders that were not created.
  void SetUp() override {
    std::string reason;
    if (!OpenDevice(W, H, &reason)) GTEST_SKIP() << "no headless OpenGL: " << reason;
    // With culling off, the winding of the test quads cannot hide them.
    device_->SetRenderState(RS_CULLMODE, V(CULL_NONE), 0);
    ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(3, GColor(kBlack), 1.0f, 0));
    RegisterSceneClasses();
    // vs_ has to exist before the Material calls below, because Material falls back to it when no
    // vertex shader is passed.
    vs_ = CompileVS(kClipVS);
    red_ = Material("void PS() { pl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }");
    green_ = Material("void PS() { pl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }");
  }
  void TearDown() override {
    // Scene objects, meshes and materials go first, then the shaders they point to, and the device
    // last. Each entry in owned_ gives up the one reference held by the test.
    for (Object* o : owned_) o->Release();
    for (pl::gfx::IPixelShader* ps : ps_) ps->Release();
    pl::gfx::SafeRelease(vs_);
    pl::gfx::SafeRelease(instancedVs_);
    CloseDevice();
  }
  // Returns null after recording a failure if the text does not compile. The caller owns the
  // result; the fixture keeps it in vs_ or instancedVs_ so that TearDown releases it.
  pl::gfx::IVertexShader* CompileVS(const char* text) {
    pl::gfx::IBlob *code = nullptr, *errors = nullptr;
    pl::gfx::IVertexShader* vs = nullptr;
    EXPECT_EQ(pl::gfx::kOk, pl::gfx::CompileShader(text, std::strlen(text), "VS", "vs_3_0", 0, &code, &errors, nullptr));
    if (code) {
      native_->CreateVertexShader(code->GetBufferPointer(), code->GetBufferSize(), &vs);
      code->Release();
    }
    return vs;
  }
  // The pixel shader is kept in ps_ and the material in owned_, so callers release neither. The
  // text must define PS, the entry point named in the compile call.
  CMaterial* Material(const char* ps, pl::gfx::IVertexShader* vs = nullptr) {
    pl::gfx::IBlob *code = nullptr, *errors = nullptr;
    pl::gfx::IPixelShader* shader = nullptr;
    EXPECT_EQ(pl::gfx::kOk, pl::gfx::CompileShader(ps, std::strlen(ps), "PS", "ps_3_0", 0, &code, &errors, nullptr));
    if (code) {
      native_->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &shader);
      code->Release();
    }
    if (shader) ps_.push_back(shader);
    CMaterial* m = GMemNew<ShaderMaterial>(gmem, __FILE__, __LINE__, __func__, native_, vs ? vs : vs_, shader);
    owned_.push_back(m);
    return m;
  }
  // A clip-space rectangle as a triangle strip.
  CMesh* Rect(float x0, float x1, CMaterial* material) {
    // Vertex order is bottom left, bottom right, top left, top right, which a strip turns into
    // triangles 0-1-2 and 1-2-3. The rectangle spans the full height, and x0 and x1 choose the
    // columns: -1 to 0 is the left half.
    IVertexBuffer* xyz = CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, 4, nullptr, MEMPOOL_MANAGED);
    EXPECT_NE(nullptr, xyz->Lock(BUFFERLOCK_WRITE));
    xyz->SetXYZ(0, x0, -1, 0.5f);
    xyz->SetXYZ(1, x1, -1, 0.5f);
    xyz->SetXYZ(2, x0, 1, 0.5f);
    xyz->SetXYZ(3, x1, 1, 0.5f);
    xyz->Unlock();
    CMesh* mesh = CMeshManager::Create();
    mesh->SetType(MESHPRIMITIVE_TRIANGLESTRIP);
    mesh->AddVertexBuffer(xyz);
    // The mesh holds the buffer from here on, so the local reference is dropped. The mesh itself
    // stays alive through owned_.
    xyz->Release();
    mesh->AddMaterial(material);
    owned_.push_back(mesh);
    return mesh;
  }
  void Draw(const CObject3d& object, const CCamera* camera) {
    // Clearing on each call keeps the previous picture from satisfying the next pixel check.
    device_->ClearRenderTarget(3, GColor(kBlack), 1.0f, 0);
    device_->BeginScene("");
    {
      // The inner block ends the context's lifetime before EndScene is called.
      CRenderDeviceStateContext context(device_);
      object.Render(context, camera, 0);
    }
    device_->EndScene();
  }

  pl::gfx::IVertexShader* vs_ = nullptr;
  pl::gfx::IVertexShader* instancedVs_ = nullptr;
  std::vector<pl::gfx::IPixelShader*> ps_;
  std::vector<Object*> owned_;
  CMaterial* red_ = nullptr;
  CMaterial* green_ = nullptr;
};

TEST_F(ModelDrawGLTest, TwoMeshesWithTwoMaterialsBothShow) {
  CModel3d* model = static_cast<CModel3d*>(CModel3d::Create());
  owned_.push_back(model);
  model->AddMesh(Rect(-1, 0, red_), false);
  model->AddMesh(Rect(0, 1, green_), true);
  // These meshes need no camera, so null is passed. Red fills pixel columns 0 to 31 and green 32
  // to 63; the samples at x = 16 and x = 48 sit in the middle of each half.
  Draw(*model, nullptr);
  EXPECT_EQ(kRed, RawPixel(W / 4, H / 2));
  EXPECT_EQ(kGreen, RawPixel(3 * W / 4, H / 2));
}

TEST_F(ModelDrawGLTest, LODModelShowsTheNearThenTheFarLevel) {
  // A class-wide switch, turned off so the plain distances 5 and 50 are compared with the limits
  // 10 and 100. It is turned on again at the end for the tests that follow.
  CLODModel3d::EnableFOVCorrection(false);
  CLODModel3d* model = static_cast<CLODModel3d*>(CLODModel3d::Create());
  owned_.push_back(model);
  CGrowableArray<CMesh*> nearLevel, farLevel;
  // Both levels cover the whole target, so the centre pixel alone tells which one was drawn.
  nearLevel.push_back(Rect(-1, 1, red_));
  farLevel.push_back(Rect(-1, 1, green_));
  model->AddLODLevel(nearLevel, 10, false);
  model->AddLODLevel(farLevel, 100, true);
  CCamera* camera = static_cast<CCamera*>(CCamera::Create());
  owned_.push_back(camera);
  // The model stays at the origin: distance 5 is under the first limit of 10 and shows red, while
  // 50 is past 10 but under 100 and shows green.
  camera->SetTranslation(GVector3(0, 0, 5));
  Draw(*model, camera);
  EXPECT_EQ(kRed, RawPixel(W / 2, H / 2));
  camera->SetTranslation(GVector3(0, 0, 50));
  Draw(*model, camera);
  EXPECT_EQ(kGreen, RawPixel(W / 2, H / 2));
  CLODModel3d::EnableFOVCorrection(true);
}

TEST_F(ModelDrawGLTest, InstancingLODModelDrawsAHundredInstancesOneDrawPerLevel) {
  instancedVs_ = CompileVS(kInstancedClipVS);
  auto* red = static_cast<ShaderMaterial*>(Material("void PS() { pl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }", instancedVs_));
  auto* green =
      static_cast<ShaderMaterial*>(Material("void PS() { pl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }", instancedVs_));
  // A 10 x 10 grid of small quads; even rows stand near, odd rows far.
  InstanceBufferMaker maker;
  for (unsigned row = 0; row < 10; ++row)
    for (unsigned col = 0; col < 10; ++col) {
      GMatrix m(IdentityFlag);
      // Centres run from -0.9 to 0.9 in steps of 0.2, and the quads reach 0.05 to each side, which
      // leaves black gaps 0.1 wide. Depth 5 falls in the range 0 to 10 and depth 50 in 10 to 100.
      m.SetTranslation(GVector3(-0.9f + 0.2f * col, -0.9f + 0.2f * row, row % 2 ? 50.0f : 5.0f));
      maker.AddInstance(m, GColor(0xFFFFFFFFu), GVector2(0, 0));
    }
  IVertexBuffer* instances = maker.CreateInstanceBuffer(
      CDX9VertexBuffer::kClassId, InstanceBufferMaker::INSTANCE_SCALE | InstanceBufferMaker::INSTANCE_TRANSLATION |
                                      InstanceBufferMaker::INSTANCE_RESERVED);
  ASSERT_NE(nullptr, instances);
  owned_.push_back(instances);
  auto* model = static_cast<CInstancingLODModel3d*>(CInstancingLODModel3d::Create());
  owned_.push_back(model);
  model->SetLodRange(0, 0, 10);
  model->SetLodRange(1, 10, 100);
  CMaterial* materials[2] = {red, green};
  for (unsigned level = 0; level < 2; ++level) {
    // An indexed quad of its own size around each instance.
    CMesh* quad = Rect(-0.05f, 0.05f, materials[level]);
    IVertexBuffer* xyz = quad->GetVertexBuffer(0);
    ASSERT_NE(nullptr, xyz->Lock(BUFFERLOCK_WRITE));
    // Rect's full-height corners are overwritten with a small quad centred on the origin, since
    // the vertex shader adds the instance translation to it.
    xyz->SetXYZ(0, -0.05f, -0.05f, 0);
    xyz->SetXYZ(1, 0.05f, -0.05f, 0);
    xyz->SetXYZ(2, -0.05f, 0.05f, 0);
    xyz->SetXYZ(3, 0.05f, 0.05f, 0);
    xyz->Unlock();
    IIndexBuffer* ib = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 6, MEMPOOL_MANAGED);
    ASSERT_NE(nullptr, ib);
    ASSERT_NE(nullptr, ib->Lock(BUFFERLOCK_WRITE));
    // Two triangles sharing the edge 1-2, the same area the strip covered.
    const unsigned indices[6] = {0, 1, 2, 2, 1, 3};
    for (unsigned i = 0; i < 6; ++i) ib->SetIndex(i, indices[i]);
    ib->Unlock();
    quad->SetType(MESHPRIMITIVE_TRIANGLELIST);
    quad->AddIndexBuffer(ib);
    ib->Release();
    // Both levels refer to the same buffer with all hundred instances; the split into near and far
    // comes from the ranges set on the model, not from the meshes.
    quad->SetInstanceBuffer(instances, 0, instances->GetNumElements());
    ASSERT_TRUE(model->AddMesh(level, quad, 0));
  }
  CCamera* camera = static_cast<CCamera*>(CCamera::Create());
  owned_.push_back(camera);
  camera->SetLocalMatrix(GMatrix(IdentityFlag));
  // With the near plane at 1, a half-width of t gives a view whose half-angle has the tangent t,
  // here the reference value itself.
  const float t = CInstancingLODModel3d::SConfig::m_fReferenceTangentHalfFov;
  camera->SetFrustumParams(SFrustumParams(-t, t, t, -t, 1, 1000));
  Draw(*model, camera);
  EXPECT_EQ(1, red->uses) << "one draw for the near range";
  EXPECT_EQ(1, green->uses) << "one draw for the far range";
  // Instance (col, row) covers pixels around ((col + 0.5) * W / 10, ...);
  // rows run bottom to top in clip space and top to bottom in the image.
  for (unsigned row = 0; row < 10; ++row)
    for (unsigned col = 0; col < 10; col += 3) {
      // Column 0 gives x = 3 and column 9 gives x = 60. Row 0 gives y = 60, near the bottom of the
      // image. Every third column is sampled, but every row, so both levels are checked five times
      // over.
      const unsigned x = (2 * col + 1) * W / 20, y = H - 1 - (2 * row + 1) * H / 20;
      EXPECT_EQ(row % 2 ? kGreen : kRed, RawPixel(x, y)) << col << "," << row;
    }
  // This is pixel (6, 5). The nearest quads cover about 1.6 to 4.8 and 8 to 11.2 in x, and the top
  // row ends at about 4.8 in y, so the background must show.
  EXPECT_EQ(kBlack, RawPixel(W / 10, H / 10 - 1)) << "between the quads";
}

}  // namespace
}  // namespace ORV
