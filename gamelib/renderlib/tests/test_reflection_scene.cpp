// The reflection scene on the recording device: what every effect samples
// through shared parameter 0 before, during and after the pass, the one
// clear of the small target, and what the scene needs to start.
#include <gtest/gtest.h>

#include <cstring>

#include "engine/anim/AfterFXManager.h"
#include "engine/render/DX9Texture2d.h"
#include "engine/render/SharedEffectParams.h"
#include "gamelib/renderlib/CReflectionScene.h"
#include "gamelib/renderlib/IRenderFunction.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"
#include "orv/ClassIds.h"

namespace RenderLib {
namespace {

// Drives the reflection scene through start, two frames and its end, and reads shared parameter 0
// at each stage to see which texture an effect would sample. The fixture supplies textures 8 to 11
// as targets: 8 is expected outside the pass and 9 while it draws, which a render function notes
// from within Render. The helper copies the pointer out of the parameter's storage and answers
// null when there is no manager or no value.
ORV::ITexture* ReflectionSharedTexture() {
  ORV::ITexture* t = nullptr;
  auto* shared = ORV::TSingleton<ORV::CSharedParamManager>::GetInstance();
  if (const void* v = shared ? shared->GetParamValue(0) : nullptr) std::memcpy(&t, v, sizeof t);
  return t;
}

// Notes what the shaders would sample while the pass draws.
class NoteSharedReflection : public IRenderFunction {
 public:
  unsigned GetClassId() const override { return 0x5EF1EC70u; }
  int32_t Execute(ORV::CRenderDevice*, ORV::CCamera*, float, float) override {
    seen = ReflectionSharedTexture();
    return 1;
  }
  ORV::ITexture* seen = nullptr;
};

class ReflectionSceneTest : public WorldEngineTest {
 protected:
  void SetUp() override {
    WorldEngineTest::SetUp();
    ORV::RegisterAfterEffectClasses();
    for (int32_t n : {8, 9, 10, 11}) {
      targets_.textures[n] = ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d);
      ASSERT_NE(targets_.textures[n], nullptr);
    }
  }
  void TearDown() override {
    // The scene ends before its target textures are released, and before the base TearDown because
    // EndScene still synchronises the engine's threads.
    EndScene();
    for (auto& t : targets_.textures) t.second->Release();
    targets_.textures.clear();
    WorldEngineTest::TearDown();
  }
  void EndScene() {
    if (!scene_) return;
    scene_->EndThread();
    Sync();
    scene_->Release();
    // Clearing the pointer makes the second call, from TearDown, do nothing after a test has ended
    // the scene itself.
    scene_ = nullptr;
  }
  bool NewScene(RenderTargetInterface* targets) {
    // scene_ is set before Init runs, so a scene that fails to start is still ended and released
    // by TearDown.
    scene_ = ORV::GMemNew<CReflectionScene>(ORV::gmem, __FILE__, __LINE__, __func__);
    return scene_->Init(engine_->GetRenderDevice(), &engine_->GetThreadManager(), targets, nullptr);
  }
  CReflectionScene* scene_ = nullptr;
};

TEST_F(ReflectionSceneTest, EffectsSampleTheSmallTargetDuringThePassAndTheReflectionOtherwise) {
  ASSERT_TRUE(NewScene(&targets_));
  EXPECT_EQ(ReflectionSharedTexture(), targets_.textures[8]) << "published at start";
  EXPECT_TRUE(scene_->IsClearPending());
  auto* note = ORV::GMemNew<NoteSharedReflection>(ORV::gmem, __FILE__, __LINE__, __func__);
  scene_->SetFunctions(note, nullptr);
  scene_->SetFlags(3);
  float time = 0.0f, elapsed = 1.0f / 60.0f;
  for (int frame = 0; frame < 2; ++frame) {
    // Reset for each frame, so the second cannot pass on the pointer noted in the first.
    note->seen = nullptr;
    EXPECT_EQ(scene_->Render(engine_->GetRenderDevice(), time, elapsed), 1);
    EXPECT_EQ(note->seen, targets_.textures[9]) << "frame " << frame;
    EXPECT_EQ(ReflectionSharedTexture(), targets_.textures[8]) << "frame " << frame;
    EXPECT_FALSE(scene_->IsClearPending()) << "the small target is cleared once";
  }
  note->Release();
  EndScene();
  EXPECT_EQ(ReflectionSharedTexture(), nullptr) << "no effect samples a target the scene let go";
}

TEST_F(ReflectionSceneTest, WithoutTargetsTheSceneDoesNotStart) {
  EXPECT_FALSE(NewScene(nullptr));
}

}  // namespace
}  // namespace RenderLib
