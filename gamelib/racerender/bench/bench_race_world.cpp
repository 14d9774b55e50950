// The race world on the recording device: one Render of a world with 200
// instancing LOD models prepared a fifth per frame, against the same world
// refreshed in full every frame (goal: at most 0.6 times); and one
// synchronisation of 60 race jobs of the race's kinds (camera, world data,
// shadow copy, particle swap, world-list sort) against 60 empty jobs (goal:
// at most 3 times).
#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/runtime/tests/FakeFramework.h"
#include "engine/scene/Camera.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/scene/WorldManager.h"
#include "engine/render/MaterialManager.h"
#include "gamelib/race/CKD_ShadowController.h"
#include "gamelib/racerender/jobs/CDoubleBufferedParticleSystem.h"
#include "gamelib/racerender/worlds/CGameWorld.h"
#include "gamelib/racerender/jobs/CThreadCamera.h"
#include "gamelib/racerender/jobs/CThreadWorldData.h"
#include "gamelib/racerender/jobs/CreateThreadSync.h"
#include "gamelib/racerender/worlds/RaceRenderClassIds.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "gamelib/renderlib/RenderLibRegistration.h"
#include "gamelib/renderlib/RenderTargetInterface.h"
#include "libs/xmllib/XmlToBml.h"
#include "orv/Memory.h"

namespace {

// Supplies the world with a 64 x 48 viewport, the size the engine is set up with, and leaves the
// other hooks empty, so target handling adds next to nothing to the measured frame.
class BenchTargets : public RenderLib::RenderTargetInterface {
 public:
  void SetCurrentBuffer(uint32_t) override {}
  void GetTargets(const RenderLib::RenderTargetRequest&, RenderLib::SectionTargetSet&) override {}
  const RenderLib::Viewport* GetViewport() override { return &viewport; }
  void RequestClear() override {}
  ORV::ITexture* GetTexture(int32_t) override { return nullptr; }
  void BindTargets(const RenderLib::SectionTargetSet&, ORV::CRenderDeviceTargetContext&) override {}
  RenderLib::Viewport viewport{0, 0, 64, 48, 0.0f, 1.0f};
};

// Fixture for both world benchmarks: the constructor builds the engine and a loaded world, Frame
// is the timed part, and the destructor takes everything down. The two runs differ only in
// m_bFull.
class RaceWorldBench {
 public:
  explicit RaceWorldBench(bool fullRefresh) : m_framework(&m_log), m_bFull(fullRefresh) {
    ORV::CEngine::ResetCallbacks();
    // Registration has to come before CWorldManager::Create, which is given nothing but a class
    // id.
    ORV::RegisterSceneClasses();
    ORV::RegisterMaterialClasses();
    RenderLib::RegisterModuleClasses();
    RaceRender::RegisterRaceRenderClasses();
    // The stream is a temporary that closes at the end of this statement, so the file is complete
    // on disk before the converter opens it.
    std::ofstream("bench_race.xml") << "<WorldXmlConfig WorldName=\"Race\" StaticORVCategories=\"Static\">"
                                       "<Scene Type=\"Race\" ClassId=\"Default\"/></WorldXmlConfig>";
    std::string why;
    XmlLib::ConvertXmlFileToBml("bench_race.xml", &why);
    m_pEngine = ORV::GMemNew<ORV::CEngine>(ORV::gmem, __FILE__, __LINE__, __func__);
    m_pEngine->SetFramework(&m_framework);
    // Fields not set below stay zero.
    std::memset(&m_oParams, 0, sizeof m_oParams);
    m_oParams.width = 64;
    m_oParams.height = 48;
    m_pEngine->Initialize(&m_oParams);
    m_pEngine->InitRenderDevice(&m_oParams);
    m_pWorld = dynamic_cast<ORV::CGameWorld*>(ORV::CWorldManager::Create(RaceRender::ClassId::CGameWorld));
    m_pWorld->SetSchedulerEnabled(false);
    m_pWorld->SetEngine(m_pEngine, &m_oTargets);
    m_pWorld->Load("bench_race.xml", "");
    m_pWorld->SetupRace(0);
    for (int i = 0; i < 200; ++i) {
      auto* m = ORV::GMemNew<ORV::CInstancingLODModel3d>(ORV::gmem, __FILE__, __LINE__, __func__);
      // The category is set before the model is added and matches StaticORVCategories in the XML
      // above.
      SetObjectCategory(m, "Static");
      m_pWorld->AddObject(m, false);
      // Drops the reference from creation; from here on the model lives by the world's hold on it.
      m->Release();
    }
    // Synchronising before and after OnRaceLoaded keeps the job work of loading in the
    // constructor, outside the timed loop.
    Sync();
    m_pWorld->OnRaceLoaded();
    Sync();
  }
  // Order matters: the jobs are removed and the world terminated first, then synchronised while
  // world and engine both still exist. The engine goes after the world because Sync runs on its
  // thread manager and the world was given a pointer to it. The XML and its converted copy are
  // deleted last.
  ~RaceWorldBench() {
    m_pWorld->ResetState();
    m_pWorld->RemoveRaceJobs();
    m_pWorld->Terminate();
    Sync();
    Sync();
    m_pWorld->Release();
    ORV::GMemDelete(ORV::gmem, m_pEngine);
    ORV::CEngine::ResetCallbacks();
    std::filesystem::remove("bench_race.xml");
    std::filesystem::remove("bench_race.bml");
  }
  void Sync() { m_pEngine->GetThreadManager().SynchronizeMT(); }
  // One frame in the order update, synchronise, render, with any full refresh requested before the
  // update. Time restarts at 0 on each call with a step of 1/60 s, so iterations get equal inputs.
  void Frame() {
    if (m_bFull) m_pWorld->RequestFullRefresh();
    float t = 0.0f, e = 1.0f / 60.0f;
    m_pWorld->Update(t, e);
    Sync();
    m_pWorld->Render(m_pEngine->GetRenderDevice(), t, e);
  }

 private:
  rt_test::EventLog m_log;
  rt_test::FakeFramework m_framework;
  bool m_bFull;
  ORV::CEngine* m_pEngine = nullptr;
  ORV::SEngineParams m_oParams;
  BenchTargets m_oTargets;
  ORV::CGameWorld* m_pWorld = nullptr;
};

void BM_RaceWorldRenderSliced(benchmark::State& state) {
  // Built outside the loop, so loading is not timed.
  RaceWorldBench bench(false);
  for (auto _ : state) bench.Frame();
}
BENCHMARK(BM_RaceWorldRenderSliced);

// The baseline: the same world and frame, with a full refresh requested in every iteration.
void BM_RaceWorldRenderFullRefresh(benchmark::State& state) {
  RaceWorldBench bench(true);
  for (auto _ : state) bench.Frame();
}
BENCHMARK(BM_RaceWorldRenderFullRefresh);

// Adds nothing to CRaceJob, so its benchmark shows the bare cost of synchronising.
class EmptyJob : public RaceRender::CRaceJob {};

void BM_SixtyRaceJobs(benchmark::State& state) {
  ORV::CThreadManager manager;
  ORV::CCamera* cameras[2] = {static_cast<ORV::CCamera*>(ORV::CCamera::Create()),
                              static_cast<ORV::CCamera*>(ORV::CCamera::Create())};
  bool paused = false;
  // The shadow controller takes one of the sixty places, which is why the loop below stops at 59:
  // 20 camera, 20 world data and 19 particle jobs.
  CKD_ShadowController::GetInstance(manager);
  for (int i = 0; i < 59; ++i) {
    RaceRender::CRaceJob* job = nullptr;
    switch (i % 3) {
      case 0: {
        auto* c = RaceRender::CreateThreadSync<CThreadCamera>(manager);
        c->SetCameras(&cameras[0], &cameras[1]);
        job = c;
        break;
      }
      case 1: job = RaceRender::CreateThreadSync<CThreadWorldData>(manager); break;
      default: {
        auto* p = RaceRender::CreateThreadSync<CDoubleBufferedParticleSystem>(manager);
        // No particle system is attached. The job gets the address of a local flag, which stays
        // valid because DestroyJobs runs before this function returns.
        p->SetSystem(nullptr, &paused);
        job = p;
      }
    }
    // Keys 0 to 11 repeat as in the empty-job benchmark, so both managers order a similar mix of
    // keys.
    job->SetSortKey(i % 12);
    manager.Add(job);
  }
  // One untimed pass first, so work done only on the first synchronisation stays out of the
  // result.
  manager.SynchronizeMT();
  for (auto _ : state) manager.SynchronizeMT();
  // The camera jobs hold pointers to these two cameras, so the jobs go before the cameras are
  // released.
  manager.DestroyJobs();
  for (ORV::CCamera* c : cameras) c->Release();
}
BENCHMARK(BM_SixtyRaceJobs);

void BM_SixtyEmptyJobs(benchmark::State& state) {
  ORV::CThreadManager manager;
  for (int i = 0; i < 60; ++i) {
    auto* job = RaceRender::CreateThreadSync<EmptyJob>(manager);
    job->SetSortKey(i % 12);
    manager.Add(job);
  }
  manager.SynchronizeMT();
  for (auto _ : state) manager.SynchronizeMT();
}
BENCHMARK(BM_SixtyEmptyJobs);

}  // namespace
