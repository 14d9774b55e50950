// The environment-map scene on the recording device: the face mask and the
// centre reach the render side one synchronisation later, only the faces
// asked for are drawn, and what the scene needs to start; on headless
// OpenGL, the cube's faces the mask names are drawn and the others keep
// their pictures.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/render/DX9CubeTexture.h"
#include "gamelib/renderlib/CEnvMapScene.h"
#include "gamelib/renderlib/DefaultRenderSection.h"
#include "gamelib/renderlib/IRenderFunction.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "orv/ClassIds.h"

namespace RenderLib {
namespace {

// Counts the faces a binding is drawn for.
class CountEnvFaces : public IRenderFunction {
 public:
  unsigned GetClassId() const override { return 0xE4FACE5u; }
  int32_t Execute(ORV::CRenderDevice*, ORV::CCamera*, float, float) override {
    ++faces;
    return 1;
  }
  int faces = 0;
};

class EnvMapSceneTest : public WorldEngineTest {
 protected:
  void SetUp() override {
    WorldEngineTest::SetUp();
    if (IsSkipped() || HasFailure()) return;
    auto* cube = static_cast<ORV::ICubeTexture*>(ORV::CTextureManager::Create(ORV::ClassId::CDX9CubeTexture));
    ASSERT_NE(cube, nullptr);
    ASSERT_EQ(cube->Initialize(16, 1, ORV::TEXFMT_A8R8G8B8, ORV::PALETTEFORMAT_NONE, ORV::TEXMEMPOOL_DEFAULT,
                               ORV::TEXFLAG_RENDERTARGET, 0, ORV::MULTISAMPLE_NONE),
              ORV::TEXRESULT_SUCCESS);
    targets_.textures[CEnvMapScene::kEnvCube] = cube;
  }
  void TearDown() override {
    if (scene_) {
      scene_->EndThread();
      Sync();
      scene_->Release();
    }
    if (section_) {
      section_->ReleaseResources();
      section_->Release();
    }
    for (auto& t : targets_.textures) t.second->Release();
    targets_.textures.clear();
    WorldEngineTest::TearDown();
  }
  bool NewScene(RenderTargetInterface* targets) {
    scene_ = ORV::GMemNew<CEnvMapScene>(ORV::gmem, __FILE__, __LINE__, __func__);
    return scene_->Init(engine_->GetRenderDevice(), &engine_->GetThreadManager(), targets, nullptr);
  }
  // One drawn section whose binding runs a function of kind F before it
  // (per face drawn).
  template <class F>
  F* BindFunction() {
    section_ = ORV::GMemNew<DefaultRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
    section_->SetFlags(3);
    auto* counter = ORV::GMemNew<F>(ORV::gmem, __FILE__, __LINE__, __func__);
    CWorldScene::SectionBinding binding;
    binding.section = section_;
    section_->AddRef();
    binding.preFunction = counter;
    binding.visibilityCheck = CWorldScene::VISIBILITY_SKIP;
    scene_->AddWRSections({binding});
    Sync();
    return counter;
  }
  // A scene over the test's targets drawing one section with a function
  // of kind F before it, its visibility set up; null when it cannot start.
  template <class F>
  F* StartDrawing() {
    if (!NewScene(&targets_)) return nullptr;
    F* function = BindFunction<F>();
    scene_->SetFlags(3);
    Render();  // queues the scene's visibility set-up
    Sync();
    return function;
  }
  void Render() {
    float time = 0.0f, elapsed = 1.0f / 60.0f;
    EXPECT_EQ(scene_->Render(engine_->GetRenderDevice(), time, elapsed), 1);
  }
  CEnvMapScene* scene_ = nullptr;
  DefaultRenderSection* section_ = nullptr;
};

TEST_F(EnvMapSceneTest, MaskAndCentreReachTheRenderSideOneSynchronisationLater) {
  ASSERT_TRUE(NewScene(&targets_));
  EXPECT_EQ(scene_->GetRenderFaceMask(), CEnvMapScene::kAllFaces);
  scene_->SetFaceMask(0x41);
  scene_->SetCenter(ORV::GVector3(1.0f, 2.0f, 3.0f));
  EXPECT_EQ(scene_->GetRenderFaceMask(), CEnvMapScene::kAllFaces) << "not before the synchronisation";
  scene_->Synchronize();
  EXPECT_EQ(scene_->GetRenderFaceMask(), 0x01u) << "six bits kept";
  EXPECT_EQ(scene_->GetRenderCenter().GetTranslation().x, 1.0f);
  scene_->SetCenter(ORV::GVector3(4.0f, 5.0f, 6.0f));
  EXPECT_EQ(scene_->GetRenderCenter().GetTranslation().x, 1.0f) << "a frame draws around last frame's centre";
  scene_->Synchronize();
  EXPECT_EQ(scene_->GetRenderCenter().GetTranslation().z, 6.0f);
  EXPECT_EQ(scene_->GetRenderFaceMask(), 0x01u) << "the mask stays until set again";
  EXPECT_FALSE(scene_->HasStaticRange()) << "no source world";
}

TEST_F(EnvMapSceneTest, OnlyTheFacesAskedForAreDrawn) {
  CountEnvFaces* counter = StartDrawing<CountEnvFaces>();
  ASSERT_NE(counter, nullptr);
  const struct {
    uint32_t mask;
    int faces;
  } cases[] = {{0x3F, 6}, {0x05, 2}, {0x00, 0}, {0x20, 1}};
  for (const auto& c : cases) {
    scene_->SetFaceMask(c.mask);
    scene_->Synchronize();
    counter->faces = 0;
    Render();
    EXPECT_EQ(counter->faces, c.faces) << std::hex << c.mask;
  }
}

TEST_F(EnvMapSceneTest, NoFaceIsDrawnWhileNothingReadsTheCubeAndAllOnceSomethingDoes) {
  CountEnvFaces* counter = StartDrawing<CountEnvFaces>();
  ASSERT_NE(counter, nullptr);
  // Frame by frame: the mask asked for, whether the cube is read, the
  // faces drawn. Faces left out are all drawn the first frame it is read
  // again; a frame that asked for none left none out.
  const struct {
    uint32_t mask;
    bool read;
    int faces;
  } frames[] = {{0x05, false, 0}, {0x12, false, 0}, {0x05, true, 6}, {0x05, true, 2},
                {0x00, false, 0}, {0x00, true, 0}, {0x24, true, 2}};
  int n = 0;
  for (const auto& f : frames) {
    scene_->SetFaceMask(f.mask);
    scene_->Synchronize();
    scene_->SetCubeRead(f.read);
    counter->faces = 0;
    Render();
    EXPECT_EQ(counter->faces, f.faces) << "frame " << n++;
  }
}

// Paints the face being drawn in its colour.
class PaintEnvFace : public IRenderFunction {
 public:
  unsigned GetClassId() const override { return 0xE4FACE6u; }
  int32_t Execute(ORV::CRenderDevice* device, ORV::CCamera*, float, float) override {
    device->ClearRenderTarget(1, ORV::GColor(colour), 1.0f, 0);
    return 1;
  }
  uint32_t colour = 0;
};

class EnvMapSceneGLTest : public EnvMapSceneTest {
 protected:
  EnvMapSceneGLTest() { framework_.headlessGL = true; }
  // The middle texel of a face of the cube (A8R8G8B8, alpha forced).
  uint32_t FaceTexel(unsigned face) {
    auto* cube = static_cast<pl::gfx::ICubeTexture*>(targets_.textures[CEnvMapScene::kEnvCube]->GetNativeTexture());
    const auto f = static_cast<pl::gfx::CubeFace>(face);
    pl::gfx::LockedRect r{};
    if (!cube || pl::gfx::Failed(cube->LockRect(f, 0, &r, nullptr, pl::gfx::kLockReadOnly))) return 0;
    uint32_t value;
    std::memcpy(&value, static_cast<const uint8_t*>(r.bits) + 8 * size_t(r.pitch) + 8 * 4, 4);
    cube->UnlockRect(f, 0);
    return value | 0xFF000000u;
  }
};

TEST_F(EnvMapSceneGLTest, TheMaskedFacesAreDrawnAndTheOthersKeptOnOpenGL) {
  PaintEnvFace* paint = StartDrawing<PaintEnvFace>();
  ASSERT_NE(paint, nullptr);
  const uint32_t first = 0xFF2080C0u, second = 0xFFE04010u;
  // Every face first, then +X and +Y in another colour.
  paint->colour = first;
  scene_->SetFaceMask(CEnvMapScene::kAllFaces);
  scene_->Synchronize();
  Render();
  paint->colour = second;
  scene_->SetFaceMask(0x05);
  scene_->Synchronize();
  Render();
  for (unsigned face = 0; face < 6; ++face)
    EXPECT_EQ(FaceTexel(face), (0x05u >> face) & 1u ? second : first) << "face " << face;
}

TEST_F(EnvMapSceneTest, WithoutTheCubeTargetTheSceneDoesNotStart) {
  NotingTargets none;
  EXPECT_FALSE(NewScene(&none));
  scene_->EndThread();
  Sync();
  scene_->Release();
  scene_ = ORV::GMemNew<CEnvMapScene>(ORV::gmem, __FILE__, __LINE__, __func__);
  EXPECT_FALSE(scene_->Init(engine_->GetRenderDevice(), &engine_->GetThreadManager(), nullptr, nullptr));
}

}  // namespace
}  // namespace RenderLib
