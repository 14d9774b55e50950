// Mesh draws on the recording device: CMesh::Render of 1,000 meshes that
// share one declaration and one material, against 1,000 draws that set the
// same bindings on the device directly (goal: at most 2x the reference).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/render/IndexBuffer.h"
#include "engine/render/Material.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "engine/render/bench/RecordingBenchDevice.h"
#include "engine/render/tests/StubSettingsMaterial.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"

namespace {

using namespace ORV;

// One pass, no device work: the bench measures the mesh's own path.
class BenchMeshMaterial final : public StubSettingsMaterial {
 public:
  BenchMeshMaterial() : StubSettingsMaterial("bench", MATERIAL_PIPELINE_DEFAULT) {}
  int BeginMaterial(const CRenderDeviceStateContext&) override { return 1; }
  eMaterialResult EndMaterial(const CRenderDeviceStateContext&) override { return MATERIAL_SUCCESS; }
  bool BeginPass(const unsigned&, const CRenderDeviceStateContext&) override { return true; }
  bool EndPass() override { return true; }
};

constexpr unsigned kBenchMeshes = 1000;

struct MeshBench : RecordingBenchDevice {
  MeshBench() {
    // The fixture keeps this one reference for its whole life and gives it back in the destructor,
    // after the meshes that use the material.
    material = GMemNew<BenchMeshMaterial>(gmem, __FILE__, __LINE__, __func__);
    for (unsigned i = 0; i < kBenchMeshes; ++i) {
      CMesh* mesh = CMeshManager::Create();
      mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
      // Neither buffer is filled here, because the draws go to a recording device. The sizes still
      // matter: 4 vertices and 6 indices make two triangles, the counts BM_DirectDraw1000 passes
      // by hand.
      IVertexBuffer* xyz = CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, 4, nullptr, MEMPOOL_MANAGED);
      IIndexBuffer* ib = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, 6, MEMPOOL_MANAGED);
      mesh->AddVertexBuffer(xyz);
      mesh->AddIndexBuffer(ib);
      mesh->AddMaterial(material);
      // Comes after the vertex buffer is added, since the declaration describes the mesh's vertex
      // data. BM_DirectDraw1000 binds the result through GetVertexDeclaration.
      mesh->CreateVertexDeclaration(device);
      xyz->Release();
      ib->Release();
      // The reference from Create moves into the vector, so there is no Release here; the
      // destructor makes up for it.
      meshes.push_back(mesh);
    }
  }
  ~MeshBench() {
    for (CMesh* m : meshes) m->Release();
    material->Release();
    // The last draw leaves a mesh's buffers bound. They are unbound in this body because the
    // device belongs to the base class, which is torn down after it.
    device->SetVertexBuffers(CGrowableArray<IVertexBuffer*>());
    device->SetIndexBuffer(nullptr);
  }
  CMaterial* material = nullptr;
  std::vector<CMesh*> meshes;
};

MeshBench& Bench() {
  static MeshBench bench;
  return bench;
}

void BM_MeshRender1000(benchmark::State& state) {
  MeshBench& b = Bench();
  // One context serves every draw and is made outside the timed loop, so its construction is not
  // counted.
  CRenderDeviceStateContext context(b.device);
  for (auto _ : state)
    for (CMesh* mesh : b.meshes) benchmark::DoNotOptimize(mesh->Render(context));
}
BENCHMARK(BM_MeshRender1000);

void BM_DirectDraw1000(benchmark::State& state) {
  MeshBench& b = Bench();
  for (auto _ : state)
    for (CMesh* mesh : b.meshes) {
      // Every binding is set again for each mesh, with no check for what is already bound. One
      // iteration is 1,000 draws, as in BM_MeshRender1000, so the two times compare directly.
      b.device->SetVertexBuffers(mesh->GetVertexBuffers());
      b.device->SetInstanceBuffer(nullptr, 0, 1, 1);
      b.device->SetIndexBuffer(mesh->GetIndexBuffer());
      b.device->SetVertexDeclaration(mesh->GetVertexDeclaration());
      // The 4 and the 2 must follow the buffer sizes in MeshBench: 4 vertices, and 6 indices / 3 =
      // 2 triangles.
      benchmark::DoNotOptimize(b.device->DrawIndexedPrimitive(MESHPRIMITIVE_TRIANGLELIST, 0, 0, 4, 0, 2));
    }
}
BENCHMARK(BM_DirectDraw1000);

}  // namespace
