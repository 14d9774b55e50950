// Processor skinning of a 10,000-vertex mesh with two influences per vertex
// (bone pairs of a 30-bone palette), built by CAnimateData::InitFromMesh
// and skinned by DoSoftwareSkinning, against a loop over plain float
// arrays doing the same two point and normal transforms and the blend per
// vertex (goal: at most 1.5x).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "engine/anim/AnimateData.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/bench/RecordingBenchDevice.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"
#include "engine/scene/SceneRegistration.h"

namespace {

using namespace ORV;

// Skins the same vertices with the same palette in two ways, through the engine's skin data and
// through a hand-written loop. MakeVertex and MakePalette supply both sides, so the inputs are
// equal. The fixture fills a vertex buffer, puts it in a mesh, has the mesh build its skin data
// and then creates the output buffer; the timed loops only transform and blend.
constexpr unsigned kVertices = 10000;
constexpr unsigned kBones = 30;

// The offsets must follow BenchVertex field by field, because the locked buffer is written through
// that struct: 12 + 12 + 16 + 4 = 44 bytes.
const SVertexElement kSkinned[] = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                   {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                                   {24, DECLTYPE_FLOAT4, DECLUSAGE_BLENDWEIGHT, 0},
                                   {40, DECLTYPE_UBYTE4, DECLUSAGE_BLENDINDICES, 0},
                                   kVertexElementEnd};
const SVertexElement kOutput[] = {
    {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0}, kVertexElementEnd};

struct BenchVertex {
  float position[3], normal[3], weights[4];
  uint8_t bones[4];
};
// Padding or a new field would shift every vertex after the first in the locked buffer, so a
// change of size stops the build.
static_assert(sizeof(BenchVertex) == 44);

BenchVertex MakeVertex(unsigned i) {
  // Vertex 65 gets b0 = 5 and b1 = (2 + 1 + 5) % 30 = 8. The two coincide when i / 30 + 1 is a
  // multiple of 30, as for vertices 870 to 899.
  const uint8_t b0 = uint8_t(i % kBones), b1 = uint8_t((i / kBones + 1 + b0) % kBones);
  // Runs from 0.25 to about 0.68, so neither weight is ever zero and the pair sums to one.
  const float w = 0.25f + 0.5f * float(i % 7) / 7.0f;
  return BenchVertex{{float(i % 100), float(i / 100), 1}, {0, 1, 0}, {w, 1 - w, 0, 0}, {b0, b1, 0, 0}};
}

std::vector<GMatrix> MakePalette() {
  std::vector<GMatrix> palette(kBones, GMatrix(IdentityFlag));
  for (unsigned b = 0; b < kBones; ++b) {
    // Every bone gets its own pose: bone 10 turns by 1 radian and sits at (10, 0, -10).
    palette[b].BuildRotationRad(GVector3(0.2f, 1, 0.1f), 0.1f * float(b));
    palette[b].SetTranslation(GVector3(float(b), 0, -float(b)));
  }
  return palette;
}

struct SkinBench : RecordingBenchDevice {
  SkinBench() {
    RegisterSceneClasses();
    IVertexBuffer* vertices =
        CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, kVertices, kSkinned, MEMPOOL_MANAGED);
    if (auto* v = static_cast<BenchVertex*>(vertices->Lock(BUFFERLOCK_WRITE))) {
      for (unsigned i = 0; i < kVertices; ++i) v[i] = MakeVertex(i);
      vertices->Unlock();
    }
    mesh = CMeshManager::Create();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(vertices);
    vertices->Release();
    // The result is kept because a constructor cannot return it; the benchmark checks it before it
    // starts timing.
    built = mesh->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, 0xFFFFFFFFu, 16);
    // Sized from the mesh after the skin data is built, not from kVertices, so the target follows
    // the mesh's own count.
    target = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, mesh->GetNumVertices(), kOutput, MEMPOOL_MANAGED);
    const std::vector<GMatrix> matrices = MakePalette();
    for (const GMatrix& m : matrices) palette.push_back(m);
  }
  ~SkinBench() {
    target->Release();
    mesh->Release();
  }
  CMesh* mesh = nullptr;
  IVertexBuffer* target = nullptr;
  CGrowableArray<GMatrix> palette;
  bool built = false;
};

void BM_SoftwareSkinningTwoInfluences(benchmark::State& state) {
  SkinBench bench;
  const auto* data = dynamic_cast<const CAnimateData*>(bench.mesh->GetAnimateData());
  // Either failure reports an error and returns, so the loop below never uses a null pointer.
  if (!bench.built || !data) {
    state.SkipWithError("no skinning data");
    return;
  }
  for (auto _ : state) benchmark::DoNotOptimize(data->DoSoftwareSkinning(bench.palette, *bench.target));
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_SoftwareSkinningTwoInfluences);

// The same work over plain arrays: per vertex two point and normal
// transforms by row-vector matrices and the weighted sum.
void BM_ReferenceTwoMatrixBlend(benchmark::State& state) {
  std::vector<BenchVertex> in(kVertices);
  for (unsigned i = 0; i < kVertices; ++i) in[i] = MakeVertex(i);
  const std::vector<GMatrix> palette = MakePalette();
  std::vector<float> out(6 * kVertices);
  for (auto _ : state) {
    for (unsigned i = 0; i < kVertices; ++i) {
      const BenchVertex& v = in[i];
      // Six floats per vertex, position then normal, as in kOutput: vertex 2 starts at float 12.
      float* o = &out[6 * i];
      const float(&a)[4][4] = palette[v.bones[0]].m;
      const float(&b)[4][4] = palette[v.bones[1]].m;
      const float w0 = v.weights[0], w1 = v.weights[1];
      const float* p = v.position;
      const float* n = v.normal;
      for (int c = 0; c < 3; ++c) {
        // Row 3 holds the translation, so it is added for points and left out for the normals
        // below.
        const float pa = p[0] * a[0][c] + p[1] * a[1][c] + p[2] * a[2][c] + a[3][c];
        const float pb = p[0] * b[0][c] + p[1] * b[1][c] + p[2] * b[2][c] + b[3][c];
        const float na = n[0] * a[0][c] + n[1] * a[1][c] + n[2] * a[2][c];
        const float nb = n[0] * b[0][c] + n[1] * b[1][c] + n[2] * b[2][c];
        o[c] = pa * w0 + pb * w1;
        o[3 + c] = na * w0 + nb * w1;
      }
    }
    benchmark::DoNotOptimize(out.data());
    // Makes the compiler treat the written floats as read, so it cannot drop the stores of a
    // round.
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kVertices);
}
BENCHMARK(BM_ReferenceTwoMatrixBlend);

}  // namespace
