// World scenes on the recording device: the automatic resolve-mask walk as
// a table of binding sequences, the ping-pong parity, one frustum test per
// object shared by bindings, bindings without a section, and a glow pass
// passed over while no glow is in view.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Camera.h"
#include "pl/gfx/work_counters.h"
#include "engine/scene/tests/WorldTestSupport.h"
#include "gamelib/renderlib/CWorldScene.h"
#include "gamelib/renderlib/DefaultRenderSection.h"
#include "gamelib/renderlib/GlowsRenderSection.h"
#include "gamelib/renderlib/tests/WorldEngineSupport.h"

namespace RenderLib {
namespace {

// Runs a single CDefaultWorldScene without a world around it, with bindings and sections made by
// hand, so that resolve masks, visibility and clears can be checked apart from any pipeline file.
// Bindings go in through AddWRSections() and are used after a Sync(). In the visibility test a
// first Render() queues the set-up, Sync() runs it and a second Render() works with its result.
// The fixture keeps one reference to each section in sections_, and each binding carries another,
// taken with AddRef() beforehand.
class SceneTest : public WorldEngineTest {
 protected:
  void SetUp() override {
    WorldEngineTest::SetUp();
    NewScene();
  }
  void TearDown() override {
    EndScene();
    WorldEngineTest::TearDown();
  }
  // Ends the scene before it, so a test can call this repeatedly to start afresh. On the first
  // call there is nothing to end.
  void NewScene() {
    EndScene();
    scene_ = ORV::GMemNew<CDefaultWorldScene>(ORV::gmem, __FILE__, __LINE__, __func__);
    ASSERT_TRUE(scene_->Init(engine_->GetRenderDevice(), &engine_->GetThreadManager(), &targets_, nullptr));
    scene_->SetFlags(3);
  }
  // May be called with no scene and more than once: the sections go first whether or not a scene
  // exists, and the pointer is cleared at the end. Sync() stands between EndThread() and Release()
  // so that work queued for the synchronisation point runs while the scene is still there.
  void EndScene() {
    for (CWorldRenderSection* s : sections_) {
      s->ReleaseResources();
      s->Release();
    }
    sections_.clear();
    if (!scene_) return;
    scene_->EndThread();
    Sync();
    scene_->Release();
    scene_ = nullptr;
  }
  // The creation reference stays in sections_ and is dropped by EndScene(). Flags 3 make a section
  // active and 0 leaves it inactive.
  CWorldRenderSection* NewSection(bool active) {
    auto* s = ORV::GMemNew<DefaultRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
    s->SetFlags(active ? 3u : 0u);
    sections_.push_back(s);
    return s;
  }
  // One binding in short form, in the field order of RenderTargetRequest, with the section's
  // active state added. In the tables below an input of 0 means nothing is read, and 1 is the NULL
  // target.
  struct B {
    int32_t outColour, outDepth, inColour, inDepth;
    bool active;
  };
  // Visibility checks are skipped unless asked for, so the mask and parity tests need no camera.
  void Bind(const std::vector<B>& list, int32_t visibility = CWorldScene::VISIBILITY_SKIP) {
    std::vector<CWorldScene::SectionBinding> bindings;
    for (const B& b : list) {
      CWorldScene::SectionBinding binding;
      binding.section = NewSection(b.active);
      binding.section->AddRef();
      binding.visibilityCheck = visibility;
      binding.targets = RenderTargetRequest{b.outColour, b.outDepth, b.inColour, b.inDepth};
      bindings.push_back(binding);
    }
    scene_->AddWRSections(bindings);
    Sync();
  }
  std::vector<uint32_t> Masks() {
    scene_->ComputeResolveMasks();
    std::vector<uint32_t> out;
    for (unsigned i = 0; i < scene_->GetBindingCount(); ++i) out.push_back(scene_->GetBinding(i).resolveMask);
    return out;
  }

  CWorldScene* scene_ = nullptr;
  std::vector<CWorldRenderSection*> sections_;
};

// Neighbouring active bindings with the same outputs form a group, and only its last member can
// resolve, hence {0, 31} for a pair. Reading the target just written ends the group, so the
// in-place row gives {31, 31}. Targets 6 and 5 resolve only if a later binding reads one of them,
// while the final group on target 2 resolves with no reader after it. An inactive binding gets 0
// and does not split the group around it.
TEST_F(SceneTest, ResolveMasksTable) {
  const struct {
    const char* why;
    std::vector<B> bindings;
    std::vector<uint32_t> masks;
  } cases[] = {
      {"one group: its last member resolves", {{2, 2, 0, 0, true}}, {31}},
      {"a group of two on the same targets", {{2, 2, 0, 0, true}, {2, 2, 0, 0, true}}, {0, 31}},
      {"a target read later resolves", {{6, 5, 0, 0, true}, {2, 2, 6, 0, true}}, {31, 31}},
      {"a target nobody reads does not", {{6, 5, 0, 0, true}, {2, 2, 0, 0, true}}, {0, 31}},
      {"an in-place pass ends the group and reads it", {{2, 2, 0, 0, true}, {2, 2, 2, 0, true}}, {31, 31}},
      {"inactive bindings are passed over", {{2, 2, 0, 0, true}, {6, 5, 0, 0, false}, {2, 2, 0, 0, true}}, {0, 0, 31}},
      {"NULL targets continue the previous ones", {{2, 2, 0, 0, true}, {1, 1, 0, 0, true}}, {0, 31}},
      {"NULL targets with nothing before start no group", {{1, 1, 0, 0, true}}, {0}},
      {"a depth read later resolves", {{6, 5, 0, 0, true}, {2, 2, 0, 5, true}}, {31, 31}},
  };
  for (const auto& c : cases) {
    // A fresh scene for each row keeps the bindings of earlier rows out of the walk.
    NewScene();
    Bind(c.bindings);
    EXPECT_EQ(c.masks, Masks()) << c.why;
  }
}

TEST_F(SceneTest, PingPongParityCountsInPlacePasses) {
  Bind({{2, 2, 2, 0, true}, {2, 2, 2, 0, true}, {3, 1, 3, 0, true}, {2, 2, 2, 0, false}, {5, 1, 5, 0, true}});
  EXPECT_EQ(1u, scene_->ComputePingPongParity());
  float time = 0.0f, elapsed = 0.0f;
  // Drawing the same list has to leave targets_.current at the value computed beforehand.
  scene_->Render(engine_->GetRenderDevice(), time, elapsed);
  EXPECT_EQ(1u, targets_.current);
}

// Three list entries name two objects, so two frustum tests are expected. The camera has an
// identity matrix and looks along +z, which puts the shared object at z = 10 in view and the other
// at z = -10 behind it.
TEST_F(SceneTest, AnObjectSharedByTwoBindingsIsTestedOnceAndBothSeeIt) {
  auto* shared = static_cast<ORV::CObject3d*>(ORV::ProbeObject::Create());
  shared->SetTranslation(ORV::GVector3(0, 0, 10));
  auto* behind = static_cast<ORV::CObject3d*>(ORV::ProbeObject::Create());
  behind->SetTranslation(ORV::GVector3(0, 0, -10));
  CWorldRenderSection* first = NewSection(true);
  CWorldRenderSection* second = NewSection(true);
  first->AddObject(shared);
  second->AddObject(behind);
  second->AddObject(shared);
  std::vector<CWorldScene::SectionBinding> bindings(3);
  bindings[0].section = first;
  bindings[1].section = second;
  first->AddRef();
  second->AddRef();
  for (auto& b : bindings) b.visibilityCheck = CWorldScene::VISIBILITY_EACH_OBJECT;  // the third has no section
  scene_->AddWRSections(bindings);
  auto* camera = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
  camera->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
  camera->SetProjPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
  scene_->SetCamera(camera);
  Sync();
  float time = 0.0f, elapsed = 0.0f;
  ORV::CRenderDevice* device = engine_->GetRenderDevice();
  scene_->Render(device, time, elapsed);  // dirty: queues the set-up, tests nothing
  EXPECT_TRUE(scene_->IsVisibilityDirty());
  Sync();
  EXPECT_FALSE(scene_->IsVisibilityDirty());
  EXPECT_EQ(2u, scene_->GetVisibilityTestCount());
  // The results reach the bindings in this second Render(). The flags follow each section's own
  // object order: the second section took "behind" first, so it reads {0, 1} while the first reads
  // {1}.
  scene_->Render(device, time, elapsed);
  EXPECT_EQ(std::vector<uint32_t>({1}), scene_->GetBinding(0).testFlags);
  EXPECT_EQ(std::vector<uint32_t>({0, 1}), scene_->GetBinding(1).testFlags);
  // A second set-up rebuilds the list instead of adding to it.
  scene_->SetVisibilityDirty();
  scene_->Render(device, time, elapsed);
  Sync();
  EXPECT_EQ(2u, scene_->GetVisibilityTestCount());
  camera->Release();
  shared->Release();
  behind->Release();
}

// The glow pass clears its target and draws the glows in view; with none in
// view it clears once more and is then passed over until one comes back.
TEST_F(SceneTest, TheGlowPassIsPassedOverWhileNoGlowIsInView) {
  ORV::CRenderDevice* device = engine_->GetRenderDevice();
  auto* glows = ORV::GMemNew<GlowsRenderSection>(ORV::gmem, __FILE__, __LINE__, __func__);
  // Listed with the fixture's sections so that EndScene() frees it.
  sections_.push_back(glows);
  ASSERT_EQ(1, glows->Init(device, &engine_->GetThreadManager(), nullptr));
  glows->SetFlags(3);
  auto* glow = static_cast<ORV::CObject3d*>(ORV::ProbeObject::Create());
  glows->AddObject(glow);
  std::vector<CWorldScene::SectionBinding> bindings(1);
  bindings[0].section = glows;
  glows->AddRef();
  bindings[0].visibilityCheck = CWorldScene::VISIBILITY_EACH_OBJECT;
  scene_->AddWRSections(bindings);
  auto* camera = static_cast<ORV::CCamera*>(ORV::CCamera::Create());
  camera->SetLocalMatrix(ORV::GMatrix(ORV::IdentityFlag));
  camera->SetProjPerspective(60.0f, 1.0f, 0.1f, 1000.0f);
  scene_->SetCamera(camera);
  float time = 0.0f, elapsed = 0.0f;
  // Plays one frame with the glow at depth z and returns the clears made by Render() alone, as the
  // counters are read right before and after it. The glow has to be moved before Update() and
  // Sync(), or the frame would be judged by its old place.
  const auto clearsOfFrame = [&](float z) {
    glow->SetTranslation(ORV::GVector3(0, 0, z));
    glows->Update(camera, time, elapsed);
    Sync();
    pl::gfx::WorkCounters before, after;
    pl::gfx::GetWorkCounters(device->GetNativeDevice(), &before);
    scene_->Render(device, time, elapsed);
    pl::gfx::GetWorkCounters(device->GetNativeDevice(), &after);
    return after.clears - before.clears;
  };
  // The object set and the visibility tests settle.
  for (int i = 0; i < 3; ++i) clearsOfFrame(-10.0f);
  // The rows form one sequence and cannot be reordered, since each result depends on the frame
  // before. The fourth needs its clear because the target still holds the glow drawn in the third;
  // the fifth finds it empty and does nothing.
  const struct {
    float z;
    uint64_t clears;
    const char* why;
  } frames[] = {{-10.0f, 0, "none in view, the target clear: passed over"},
                {10.0f, 1, "a glow in view: drawn"},
                {10.0f, 1, "still in view: drawn again"},
                {-10.0f, 1, "gone: the last glow cleared away"},
                {-10.0f, 0, "passed over again"}};
  for (const auto& f : frames) EXPECT_EQ(f.clears, clearsOfFrame(f.z)) << f.why;
  camera->Release();
  glow->Release();
}

}  // namespace
}  // namespace RenderLib
