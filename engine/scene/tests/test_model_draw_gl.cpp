// Models drawn on the headless OpenGL device and read back: two meshes
// with two materials both show, and a LOD model shows its near level and,
// once the camera has moved away, its far level.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/render/tests/RenderTestSupport.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/tests/MeshTestSupport.h"
#include "pl/gfx/shader.h"

namespace ORV {
namespace {

constexpr unsigned W = 64, H = 64;
constexpr uint32_t kBlack = 0xFF000000u, kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u;

const char kClipVS[] = R"(
in vec3 POSITION;
void VS() { gl_Position = vec4(POSITION, 1.0); }
)";

// A material that draws with its own shader pair, one pass.
class ShaderMaterial final : public StubSettingsMaterial {
 public:
  ShaderMaterial(pl::gfx::IDevice* device, pl::gfx::IVertexShader* vs, pl::gfx::IPixelShader* ps)
      : StubSettingsMaterial("gl", MATERIAL_PIPELINE_DEFAULT), device_(device), vs_(vs), ps_(ps) {}
  int BeginMaterial(const CRenderDeviceStateContext&) override {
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
};

class ModelDrawGLTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::gfx::PresentParams pp;
    pp.backBufferWidth = W;
    pp.backBufferHeight = H;
    pp.backBufferFormat = pl::gfx::Format::A8R8G8B8;
    std::string reason;
    if (pl::gfx::Failed(pl::gfx::CreateHeadlessGLDevice(pp, &native_, &reason)))
      GTEST_SKIP() << "no headless OpenGL: " << reason;
    device_ = new CRenderDevice;
    pl::gfx::SurfaceDesc desc{};
    ASSERT_EQ(0, CRenderDevice::OnCreateDevice(native_, &desc, device_));
    CRenderDevice::OnResetDevice(native_, &desc, device_);
    device_->SetRenderState(RS_CULLMODE, V(CULL_NONE), 0);
    ASSERT_EQ(RENDERDEVICE_SUCCESS, device_->ClearRenderTarget(3, GColor(kBlack), 1.0f, 0));
    RegisterSceneClasses();
    vs_ = CompileVS(kClipVS);
    red_ = Material("void PS() { pl_FragColor = vec4(1.0, 0.0, 0.0, 1.0); }");
    green_ = Material("void PS() { pl_FragColor = vec4(0.0, 1.0, 0.0, 1.0); }");
  }
  void TearDown() override {
    for (Object* o : owned_) o->Release();
    if (device_) {
      device_->SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
      device_->SetIndexBuffer(nullptr);
      CRenderDevice::OnLostDevice(device_);
      CRenderDevice::OnDestroyDevice(device_);
      delete device_;
    }
    for (pl::gfx::IPixelShader* ps : ps_) ps->Release();
    pl::gfx::SafeRelease(vs_);
    pl::gfx::SafeRelease(native_);
  }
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
  CMaterial* Material(const char* ps) {
    pl::gfx::IBlob *code = nullptr, *errors = nullptr;
    pl::gfx::IPixelShader* shader = nullptr;
    EXPECT_EQ(pl::gfx::kOk, pl::gfx::CompileShader(ps, std::strlen(ps), "PS", "ps_3_0", 0, &code, &errors, nullptr));
    if (code) {
      native_->CreatePixelShader(code->GetBufferPointer(), code->GetBufferSize(), &shader);
      code->Release();
    }
    if (shader) ps_.push_back(shader);
    CMaterial* m = GMemNew<ShaderMaterial>(gmem, __FILE__, __LINE__, __func__, native_, vs_, shader);
    owned_.push_back(m);
    return m;
  }
  // A clip-space rectangle as a triangle strip.
  CMesh* Rect(float x0, float x1, CMaterial* material) {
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
    xyz->Release();
    mesh->AddMaterial(material);
    owned_.push_back(mesh);
    return mesh;
  }
  uint32_t Pixel(unsigned x, unsigned y) {
    pl::gfx::ISurface* bb = nullptr;
    native_->GetBackBuffer(0, 0, &bb);
    pl::gfx::LockedRect r;
    uint32_t value = 0;
    if (bb->LockRect(&r, nullptr, pl::gfx::kLockReadOnly) == pl::gfx::kOk) {
      std::memcpy(&value, static_cast<uint8_t*>(r.bits) + static_cast<size_t>(y) * r.pitch + x * 4, 4);
      bb->UnlockRect();
    }
    bb->Release();
    return value;
  }
  void Draw(const CObject3d& object, const CCamera* camera) {
    device_->ClearRenderTarget(3, GColor(kBlack), 1.0f, 0);
    device_->BeginScene("");
    {
      CRenderDeviceStateContext context(device_);
      object.Render(context, camera, 0);
    }
    device_->EndScene();
  }

  pl::gfx::IDevice* native_ = nullptr;
  CRenderDevice* device_ = nullptr;
  pl::gfx::IVertexShader* vs_ = nullptr;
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
  Draw(*model, nullptr);
  EXPECT_EQ(kRed, Pixel(W / 4, H / 2));
  EXPECT_EQ(kGreen, Pixel(3 * W / 4, H / 2));
}

TEST_F(ModelDrawGLTest, LODModelShowsTheNearThenTheFarLevel) {
  CLODModel3d::EnableFOVCorrection(false);
  CLODModel3d* model = static_cast<CLODModel3d*>(CLODModel3d::Create());
  owned_.push_back(model);
  CGrowableArray<CMesh*> nearLevel, farLevel;
  nearLevel.push_back(Rect(-1, 1, red_));
  farLevel.push_back(Rect(-1, 1, green_));
  model->AddLODLevel(nearLevel, 10, false);
  model->AddLODLevel(farLevel, 100, true);
  CCamera* camera = static_cast<CCamera*>(CCamera::Create());
  owned_.push_back(camera);
  camera->SetTranslation(GVector3(0, 0, 5));
  Draw(*model, camera);
  EXPECT_EQ(kRed, Pixel(W / 2, H / 2));
  camera->SetTranslation(GVector3(0, 0, 50));
  Draw(*model, camera);
  EXPECT_EQ(kGreen, Pixel(W / 2, H / 2));
  CLODModel3d::EnableFOVCorrection(true);
}

}  // namespace
}  // namespace ORV
