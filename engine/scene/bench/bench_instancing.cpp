// Sorting 10,000 instances of an instancing LOD model into three level
// ranges (keys, partitions around the level distances, ranges) on the
// recording device, against std::sort of the same keys (goal: no slower
// than the reference).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

#include "engine/render/InstanceBuffer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/bench/RecordingBenchDevice.h"
#include "engine/scene/Camera.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/SceneRegistration.h"

namespace {

using namespace ORV;

// The model's sorted buffer and the reference's key vector both use this count, so the two
// benchmarks sort the same number of keys.
constexpr unsigned kBenchInstances = 10000;

struct InstancingBench : RecordingBenchDevice {
  InstancingBench() {
    RegisterSceneClasses();
    // Instances scattered in front of the camera, 1 to 300 units away.
    InstanceBufferMaker maker;
    uint32_t seed = 12345;
    // The multiply and add wrap modulo 2^32, which unsigned arithmetic defines. The top 24 bits
    // over 2^24 give a value from 0 up to but not including 1, which a float holds exactly. The
    // fixed seed repeats the sequence on every run.
    auto next = [&seed] {
      seed = seed * 1664525u + 1013904223u;
      return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    for (unsigned i = 0; i < kBenchInstances; ++i) {
      GMatrix m(IdentityFlag);
      const float z = 1.0f + 299.0f * next();
      // Sideways offsets grow with depth: at z = 100, x and y lie within 30 units of the axis,
      // well inside the 90 degree view set below.
      m.SetTranslation(GVector3((next() - 0.5f) * z * 0.6f, (next() - 0.5f) * z * 0.6f, z));
      maker.AddInstance(m, GColor(0xFFFFFFFFu), GVector2(0, 0));
    }
    IVertexBuffer* instances = maker.CreateInstanceBuffer(
        CDX9VertexBuffer::kClassId, InstanceBufferMaker::INSTANCE_SCALE | InstanceBufferMaker::INSTANCE_TRANSLATION |
                                        InstanceBufferMaker::INSTANCE_RESERVED);
    model = static_cast<CInstancingLODModel3d*>(CInstancingLODModel3d::Create());
    // Neighbouring ranges share their end, so no distance falls between levels. The farthest
    // instance is about 326 units away (300 deep, 90 off in x and in y), short of the last end at
    // 400.
    const float ranges[3][2] = {{0, 50}, {50, 150}, {150, 400}};
    for (unsigned level = 0; level < 3; ++level) {
      model->SetLodRange(level, ranges[level][0], ranges[level][1]);
      CMesh* mesh = CMeshManager::Create();
      IVertexBuffer* xyz = CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, 3, nullptr, MEMPOOL_MANAGED);
      mesh->AddVertexBuffer(xyz);
      // All three meshes are given this same buffer over its full range, 0 to kBenchInstances.
      mesh->SetInstanceBuffer(instances, 0, kBenchInstances);
      model->AddMesh(level, mesh, 0);
      xyz->Release();
      mesh->Release();
    }
    instances->Release();
    camera = static_cast<CCamera*>(CCamera::Create());
    camera->SetLocalMatrix(GMatrix(IdentityFlag));
    camera->SetProjPerspective(90.0f, 1.0f, 0.1f, 1000.0f);
    // The reference: the keys the model computes, in their stored order.
    model->PrepareForRendering(device, camera);
    const IVertexBuffer* sorted = model->GetInstanceGroup(0)->m_pActive;
    // Sized before the lock, so a failed lock leaves 10,000 zeros, not an empty vector.
    keys.resize(kBenchInstances);
    if (sorted->Lock(BUFFERLOCK_READONLY)) {
      for (unsigned i = 0; i < kBenchInstances; ++i) sorted->Get(static_cast<eDECLUSAGE>(9), 0, i, &keys[i]);
      sorted->Unlock();
    }
    // The reference sort starts from the stored sequence turned back to front.
    std::reverse(keys.begin(), keys.end());
  }
  ~InstancingBench() {
    model->Release();
    camera->Release();
  }
  CInstancingLODModel3d* model = nullptr;
  CCamera* camera = nullptr;
  std::vector<float> keys;
};

// Built on the first call and shared by both benchmarks. They call it ahead of their timed loops,
// so the setup is not measured.
InstancingBench& Bench() {
  static InstancingBench bench;
  return bench;
}

void BM_InstancingPartitionSort10000(benchmark::State& state) {
  InstancingBench& b = Bench();
  b.model->GetConfig().m_uSortMethod = CInstancingLODModel3d::SORT_PARTITION;
  for (auto _ : state) b.model->PrepareForRendering(b.device, b.camera);
}
BENCHMARK(BM_InstancingPartitionSort10000);

void BM_StdSortKeys10000(benchmark::State& state) {
  InstancingBench& b = Bench();
  std::vector<float> work;
  for (auto _ : state) {
    // std::sort works in place, so each iteration needs a fresh copy; without it, every pass after
    // the first would sort sorted keys. The copy is part of the measured time.
    work = b.keys;
    std::sort(work.begin(), work.end());
    benchmark::DoNotOptimize(work.data());
  }
}
BENCHMARK(BM_StdSortKeys10000);

}  // namespace
