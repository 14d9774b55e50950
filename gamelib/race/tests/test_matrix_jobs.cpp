// The render-side matrix jobs through the engine's thread manager, in
// single- and multi-thread mode: the model matrix with its skip flag and
// the flags it gives back, the helmet on the rider's head, the double
// buffered reflection matrix, and the skin palette handed to its model.
#include <gtest/gtest.h>

#include "engine/anim/Skeleton.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/race/CHelmetMatrix.h"
#include "gamelib/race/CKD_RiderRenderJobs.h"
#include "gamelib/race/CModelMatrix.h"
#include "gamelib/race/CSkinMatrixPaletteThreadSync.h"
#include "gamelib/race/CThreadReflectionMatrix.h"
#include "gamelib/vehicles/rider/CKD_RiderComponent.h"
#include "gamelib/vehicles/tests/RiderRig.h"
#include "orv/Memory.h"

namespace {

using ORV::GMatrix;
using ORV::GVector3;

GMatrix Moved(float x, float y, float z) {
  GMatrix m(ORV::IdentityFlag);
  m.SetTranslation(GVector3(x, y, z));
  return m;
}

class MatrixJobs : public ::testing::TestWithParam<bool> {
 protected:
  void SetUp() override { ORV::RegisterSceneClasses(); }
  // One synchronisation point and the render pass of the mode.
  void Frame() {
    if (GetParam()) {
      manager.SynchronizeMT();
      manager.RenderMT();
    } else {
      manager.SynchronizeST();
      manager.RenderST();
    }
  }
  ORV::CThreadManager manager;
};

TEST_P(MatrixJobs, TheModelMatrixFollowsItsSourceUnlessSkipped) {
  ORV::CObject3d* target = ORV::CNullObject::Create();
  target->SetFlags(0x40, ~0u);
  GMatrix source = Moved(1, 2, 3);
  uint8_t skip = 0;
  auto* job = ORV::GMemNew<CModelMatrix>(ORV::gmem, __FILE__, __LINE__, __func__, target, &source, &skip);
  manager.Add(job);
  Frame();
  EXPECT_EQ(GVector3(1, 2, 3), target->GetLocalMatrix().GetTranslation());
  target->UpdateWorldMatrixCache();
  source = Moved(4, 5, 6);
  skip = 1;
  Frame();
  EXPECT_EQ(GVector3(1, 2, 3), target->GetLocalMatrix().GetTranslation()) << "skipped";
  skip = 0;
  Frame();
  EXPECT_EQ(GVector3(4, 5, 6), target->GetWorldMatrix().GetTranslation()) << "the world matrix follows";
  EXPECT_EQ(1u, manager.GetActiveCount()) << "it stays registered";
  // Gone, it gives the target its flags back.
  target->SetFlags(0x1, ~0u);
  manager.Remove(job);
  Frame();
  EXPECT_EQ(0u, manager.GetActiveCount());
  EXPECT_EQ(0x40u, target->GetFlags());
  target->Release();
}

TEST_P(MatrixJobs, TheHelmetSitsOnTheHead) {
  // offset x world(head) x world(base), where world(head) is the head in
  // the model's space; a head hung under the model already holds the
  // model's placement, which is then applied once.
  for (const bool underModel : {true, false}) {
    ORV::CObject3d* base = ORV::CNullObject::Create();
    ORV::CObject3d* head = ORV::CNullObject::Create();
    ORV::CObject3d* helmet = ORV::CNullObject::Create();
    if (underModel) base->AddChild(head);
    base->SetLocalMatrix(Moved(10, 0, 0));
    head->SetLocalMatrix(Moved(0, 1.5f, 0));
    auto* job =
        ORV::GMemNew<CHelmetMatrix>(ORV::gmem, __FILE__, __LINE__, __func__, helmet, base, head, Moved(0, 0.1f, 0));
    manager.Add(job);
    Frame();
    EXPECT_TRUE(GVector3(10, 1.6f, 0).IsEqual(helmet->GetLocalMatrix().GetTranslation(), 1e-5f)) << underModel;
    base->SetLocalMatrix(Moved(0, 0, 3));
    base->ExecNotifyMatrixChanged();
    Frame();
    EXPECT_TRUE(GVector3(0, 1.6f, 3).IsEqual(helmet->GetLocalMatrix().GetTranslation(), 1e-5f)) << underModel;
    manager.DestroyJobs();
    head->Release();
    base->Release();
    helmet->Release();
  }
}

TEST_P(MatrixJobs, TheReflectionKeepsBothBuffersInStepWhileEnabled) {
  auto* job = ORV::GMemNew<RenderLib::CThreadReflectionMatrix>(ORV::gmem, __FILE__, __LINE__, __func__);
  EXPECT_EQ(-1.0f, job->ReadMatrix()(1, 1)) << "a mirror in y";
  uint8_t enabled = 1;
  job->SetEnableFlag(&enabled);
  manager.Add(job);
  Frame();
  job->WriteMatrix() = Moved(0, 7, 0);
  Frame();
  EXPECT_EQ(GVector3(0, 7, 0), job->ReadMatrix().GetTranslation());
  Frame();
  EXPECT_EQ(GVector3(0, 7, 0), job->ReadMatrix().GetTranslation()) << "both buffers hold it";
  EXPECT_EQ(GVector3(0, 7, 0), job->WriteMatrix().GetTranslation());
  if (GetParam()) {
    // Disabled, the buffers drift apart: the render side sees the older
    // one every other frame.
    enabled = 0;
    job->WriteMatrix() = Moved(0, 9, 0);
    Frame();
    EXPECT_EQ(GVector3(0, 9, 0), job->ReadMatrix().GetTranslation());
    Frame();
    EXPECT_EQ(GVector3(0, 7, 0), job->ReadMatrix().GetTranslation());
  }
  manager.DestroyJobs();
}

// What the owner compiled into the job's palette reaches the model at the
// synchronisation point and not before, into the model's own storage (no
// allocation per frame), for the plain and the levelled skinned model.
TEST_P(MatrixJobs, TheSkinPaletteReachesItsModelAtTheSynchronisationPoint) {
  auto run = [this](auto* model, auto* job) {
    ASSERT_FALSE(model->GetSkinMatrixPalette().empty());
    ASSERT_EQ(model->GetSkinMatrixPalette().size(), job->GetPalette().size()) << "sized as its model's";
    manager.Add(job);
    const ORV::GMatrix* storage = model->GetSkinMatrixPalette().data();
    for (int frame = 1; frame <= 3; ++frame) {
      const float f = static_cast<float>(frame);
      for (unsigned i = 0; i < job->GetPalette().size(); ++i) job->GetPalette()[i] = Moved(f, static_cast<float>(i), 0);
      EXPECT_NE(Moved(f, 0, 0), model->GetSkinMatrixPalette()[0]) << "not before the synchronisation point";
      Frame();
      for (unsigned i = 0; i < job->GetPalette().size(); ++i)
        EXPECT_EQ(Moved(f, static_cast<float>(i), 0), model->GetSkinMatrixPalette()[i]) << "frame " << frame;
      EXPECT_EQ(storage, model->GetSkinMatrixPalette().data());
    }
    EXPECT_EQ(1u, manager.GetActiveCount()) << "it stays registered";
    manager.DestroyJobs();
  };
  ORV::AnimatedLODModel3d* levelled = RiderSample::CreateRiderModel("rider");
  run(levelled, ORV::GMemNew<CSkinMatrixPaletteLODThreadSync>(ORV::gmem, __FILE__, __LINE__, __func__, levelled));
  auto* plain = static_cast<ORV::CAnimatedModel3d*>(ORV::CAnimatedModel3d::Create());
  plain->SetSkeleton(levelled->GetSkeleton(0), true);
  run(plain, ORV::GMemNew<CSkinMatrixPaletteThreadSync>(ORV::gmem, __FILE__, __LINE__, __func__, plain));
  plain->Release();
  levelled->Release();
}

TEST_P(MatrixJobs, TheRiderJobs) {
  CKD_RiderComponent bare(3);
  bare.Initialize(1, nullptr, nullptr, 0, false, nullptr);
  for (eKD_RiderJob kind : {KD_RIDER_JOB_MODEL, KD_RIDER_JOB_HELMET, KD_RIDER_JOB_PALETTE})
    EXPECT_EQ(nullptr, CreateRiderRenderJob(kind, bare)) << "no model, no job of kind " << kind;
  EXPECT_EQ(nullptr, bare.GetSkinPaletteBuffer());

  // A rider with his models: the palette job is his model's, and he
  // compiles into its palette until his jobs go.
  racerig::DataFolder data;
  data.Write("Data/Animations.xml", riderrig::SampleAnimationsXml());
  riderrig::FakeResources resources;
  CKD_RiderComponent rider(3);
  rider.Initialize(1, "rider_body", "rider_helmet", 0, false, &resources);
  for (eKD_RiderJob kind : {KD_RIDER_JOB_MODEL, KD_RIDER_JOB_HELMET, KD_RIDER_JOB_PALETTE}) {
    ORV::ThreadSync* job = CreateRiderRenderJob(kind, rider);
    ASSERT_NE(nullptr, job) << kind;
    manager.Add(job);
  }
  ASSERT_NE(nullptr, rider.GetSkinPaletteBuffer());
  EXPECT_EQ(resources.rider->GetSkinMatrixPalette().size(), rider.GetSkinPaletteBuffer()->size());
  rider.ReleaseRenderJobs();
  EXPECT_EQ(nullptr, rider.GetSkinPaletteBuffer());
  manager.DestroyJobs();
}

INSTANTIATE_TEST_SUITE_P(Modes, MatrixJobs, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& i) { return i.param ? "MultiThread" : "SingleThread"; });

}  // namespace
