// Culling and transform caches at the sizes a race scene reaches: ten
// thousand spheres against a frustum (goal: within 1.5x of a loop that only
// computes the six plane values), and the world caches of a thousand-node
// hierarchy after its root moved (goal: within 2x of as many plain matrix
// products).
#include <benchmark/benchmark.h>

#include <vector>

#include "engine/scene/BoundingSphere.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/NullObject.h"

namespace {

using namespace ORV;

constexpr unsigned kSpheres = 10000;
constexpr unsigned kNodes = 1000;

CFrustum MakeFrustum() {
  CFrustum f;
  f.SetupPerspective(SFrustumParams(-1, 1, 1, -1, 1, 500), static_cast<eCoordSystemType>(0));
  f.Normalize();
  return f;
}

std::vector<CBoundingSphere> MakeSpheres() {
  std::vector<CBoundingSphere> spheres;
  uint32_t seed = 12345;
  auto next = [&seed] {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<float>(seed >> 8) / 16777216.0f;
  };
  for (unsigned i = 0; i < kSpheres; ++i)
    spheres.emplace_back(GVector3(next() * 400 - 200, next() * 400 - 200, next() * 600 - 50), next() * 5);
  return spheres;
}

void BM_SpheresAgainstFrustum(benchmark::State& state) {
  const CFrustum f = MakeFrustum();
  const std::vector<CBoundingSphere> spheres = MakeSpheres();
  for (auto _ : state) {
    unsigned visible = 0;
    for (const CBoundingSphere& s : spheres) visible += s.CalculateCollisionNormalized(f) != CFrustum::OUTSIDE;
    benchmark::DoNotOptimize(visible);
  }
  state.SetItemsProcessed(state.iterations() * kSpheres);
}
BENCHMARK(BM_SpheresAgainstFrustum);

// The reference: the six plane values of every sphere, no classification.
void BM_SixPlaneValuesReference(benchmark::State& state) {
  const CFrustum f = MakeFrustum();
  const std::vector<CBoundingSphere> spheres = MakeSpheres();
  for (auto _ : state) {
    float sum = 0.0f;
    for (const CBoundingSphere& s : spheres)
      for (unsigned i = 0; i < 6; ++i) sum += f.GetPlanes()[i].GetDot4(s.GetCenter()) - s.GetRadius();
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kSpheres);
}
BENCHMARK(BM_SixPlaneValuesReference);

void BM_HierarchyCacheAfterRootMoves(benchmark::State& state) {
  // Root, 10 children, 100 grandchildren and the rest spread below them.
  std::vector<CObject3d*> nodes;
  nodes.push_back(CNullObject::Create());
  for (unsigned i = 1; i < kNodes; ++i) {
    CObject3d* node = CNullObject::Create();
    const unsigned parent = i <= 10 ? 0 : (i <= 110 ? 1 + (i - 11) / 10 : 11 + (i - 111) % 100);
    GMatrix m(IdentityFlag);
    m.SetTranslation(GVector3(static_cast<float>(i % 7), 1.0f, 0.5f));
    node->SetLocalMatrix(m);
    nodes[parent]->AddChild(node);
    node->Release();
    nodes.push_back(node);
  }
  GMatrix turn;
  float angle = 0.0f;
  for (auto _ : state) {
    turn.BuildRotationOnYAxisRad(angle += 0.01f);
    nodes[0]->SetLocalMatrix(turn);
    for (CObject3d* node : nodes) benchmark::DoNotOptimize(node->GetWorldMatrix());
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
  nodes[0]->Release();
}
BENCHMARK(BM_HierarchyCacheAfterRootMoves);

void BM_PlainMatrixProductsReference(benchmark::State& state) {
  std::vector<GMatrix> locals(kNodes, GMatrix(IdentityFlag)), worlds(kNodes);
  GMatrix turn;
  float angle = 0.0f;
  for (auto _ : state) {
    turn.BuildRotationOnYAxisRad(angle += 0.01f);
    for (unsigned i = 0; i < kNodes; ++i) worlds[i] = locals[i] * turn;
    benchmark::DoNotOptimize(worlds.data());
  }
  state.SetItemsProcessed(state.iterations() * kNodes);
}
BENCHMARK(BM_PlainMatrixProductsReference);

}  // namespace
