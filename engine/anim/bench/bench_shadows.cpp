// Shadow work of a frame on the recording device (the processor's part:
// bodies, light camera fit, caster selection, sorting and the draws'
// bookkeeping). CShadowmapManager::Generate for 1,000 casters, against one
// sphere-frustum classification and one DrawIndexedPrimitive per caster
// (goal: at most 3x); a view frustum's body clipped by the six planes of a
// scene box, against building the frustum body alone (goal: at most 4x).
// Without "Shadowmap.fx" beside it the casters draw with their (empty)
// materials: run it in the data folder for the renderer's sections.
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/anim/ShadowmapManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/bench/RecordingBenchDevice.h"
#include "engine/scene/Camera.h"
#include "engine/scene/ConvexBody.h"
#include "engine/scene/DirectionalLight.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/Model3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "orv/FileSystemPC.h"

namespace {

using namespace ORV;

constexpr unsigned kBenchCasters = 1000;

struct ShadowBench : RecordingBenchDevice {
  ShadowBench() {
    files.Initialize();
    RegisterSceneClasses();
    // One shared triangle mesh; casters on a 40 x 25 grid in front of the
    // camera.
    mesh = CMeshManager::Create();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    IVertexBuffer* xyz = CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, 3, nullptr, MEMPOOL_MANAGED);
    if (xyz->Lock(BUFFERLOCK_WRITE)) {
      xyz->SetXYZ(0, -1, 0, 0);
      xyz->SetXYZ(1, 1, 0, 0);
      xyz->SetXYZ(2, 0, 2, 0);
      xyz->Unlock();
    }
    mesh->AddVertexBuffer(xyz);
    xyz->Release();
    mesh->RecomputeBoundingSphere();
    mesh->CreateVertexDeclaration(device);
    for (unsigned i = 0; i < kBenchCasters; ++i) {
      auto* model = static_cast<CModel3d*>(CModel3d::Create());
      model->AddMesh(mesh, true);
      model->SetTranslation(GVector3(-60.0f + 3.0f * float(i % 40), 0.0f, 5.0f + 4.0f * float(i / 40)));
      objects.Add(model);
      model->Release();
    }
    camera = static_cast<CCamera*>(CCamera::Create());
    camera->LookAt(GVector3(0, 10, -10), GVector3(0, 0, 40), GVector3(0, 1, 0));
    camera->SetProjPerspective(60.0f, 1.5f, 0.5f, 1000.0f);
    light = static_cast<CDirectionalLight*>(CDirectionalLight::Create());
    light->LookAt(GVector3(10, 30, 0), GVector3(0, 0, 0), GVector3(0, 0, 1));
    scene.Assign(CAABoundingBox(GVector3(-5000, -10, -5000), GVector3(5000, 20, 5000)));
    shadows.Initialize(device, 2048, 1024, 24, 512);
  }
  ~ShadowBench() {
    shadows.Uninitialize();
    objects.RemoveAll();
    mesh->Release();
    camera->Release();
    light->Release();
    device->SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
    files.Destroy();
  }
  CPCFileSystem files;
  CMesh* mesh = nullptr;
  CObjects3dManager objects;
  CCamera* camera = nullptr;
  CDirectionalLight* light = nullptr;
  SimpleConvexBody scene;
  CShadowmapManager shadows;
};

ShadowBench& Bench() {
  static ShadowBench bench;
  return bench;
}

void BM_GenerateThousandCasters(benchmark::State& state) {
  ShadowBench& b = Bench();
  for (auto _ : state) {
    b.shadows.Generate(b.device, b.camera, b.light, b.scene, b.objects);
    benchmark::DoNotOptimize(b.shadows.GetWorldToSMapMatrix());
  }
  state.counters["casters"] = b.shadows.GetLastCasterCount();
}
BENCHMARK(BM_GenerateThousandCasters);

void BM_ReferenceClassifyAndDrawEach(benchmark::State& state) {
  ShadowBench& b = Bench();
  CFrustum frustum = b.camera->GetWorldFrustum();
  frustum.Normalize();
  for (auto _ : state) {
    b.device->SetVertexBuffers(b.mesh->GetVertexBuffers());
    b.device->SetVertexDeclaration(b.mesh->GetVertexDeclaration());
    for (unsigned i = 0; i < b.objects.GetSize(); ++i) {
      CBoundingSphere sphere;
      b.objects.GetAt(i)->ComputeWorldBoundingSphere(sphere, false);
      if (sphere.CalculateCollisionNormalized(frustum) == CFrustum::OUTSIDE) continue;
      b.device->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLELIST, 0, 0, 3, 0, 1);
    }
  }
}
BENCHMARK(BM_ReferenceClassifyAndDrawEach);

const SFrustumParams kBenchView(0.3f, -0.3f, 0.2f, -0.2f, 0.5f, 150.0f);

void BM_ClipViewBodyBySceneBox(benchmark::State& state) {
  const CAABoundingBox box(GVector3(-5000, -10, -5000), GVector3(5000, 20, 5000));
  GMatrix place(IdentityFlag);
  place.BuildRotationOnXAxisDeg(20.0f);
  place.SetTranslation(GVector3(0, 5, 0));
  ConvexBody body;
  for (auto _ : state) {
    body.Initialize(kBenchView, true);
    body.Transform(place);
    body.Clip(box);
    benchmark::DoNotOptimize(body.GetNumVertices());
  }
}
BENCHMARK(BM_ClipViewBodyBySceneBox);

void BM_ReferenceBuildViewBody(benchmark::State& state) {
  GMatrix place(IdentityFlag);
  place.BuildRotationOnXAxisDeg(20.0f);
  place.SetTranslation(GVector3(0, 5, 0));
  ConvexBody body;
  for (auto _ : state) {
    body.Initialize(kBenchView, true);
    body.Transform(place);
    benchmark::DoNotOptimize(body.GetNumVertices());
  }
}
BENCHMARK(BM_ReferenceBuildViewBody);

}  // namespace
