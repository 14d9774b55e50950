#include "gamelib/renderlib/CSorter.h"

#include <algorithm>

#include "engine/render/EffectWrapper.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/scene/Mesh.h"

namespace RenderLib {

namespace {

// Address order of anything, as the rules compare addresses.
template <class T>
bool SorterLowerAddress(const T* a, const T* b) {
  return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b);
}

// The rules are not guaranteed to be transitive (instancing outranks the
// effect between different effects; overlapping circles are not a
// transitive relation), and std::sort may run past the range with such a
// relation. The merge sort stays inside its buffers whatever the relation.
template <bool (*Rule)(const RenderItem*, const RenderItem*)>
void SorterRun(RenderItem** first, RenderItem** last) {
  if (!first || !last || last - first < 2) return;
  std::stable_sort(first, last, [](const RenderItem* a, const RenderItem* b) { return Rule(a, b) && !Rule(b, a); });
}

}  // namespace

bool CompareMeshesByMaterial(const RenderItem* x, const RenderItem* y) {
  if (x->drawnByObject) return y->drawnByObject && SorterLowerAddress(y, x);
  if (y->drawnByObject) return true;
  if (x->mesh == y->mesh) return SorterLowerAddress(y, x);
  ORV::CMaterial* mx = x->mesh ? x->mesh->GetMaterial() : nullptr;
  ORV::CMaterial* my = y->mesh ? y->mesh->GetMaterial() : nullptr;
  if (mx == my) {
    const ORV::CVertexDeclaration* dx = x->mesh->GetVertexDeclaration();
    const ORV::CVertexDeclaration* dy = y->mesh->GetVertexDeclaration();
    if (dx != dy) return SorterLowerAddress(dy, dx);
    return SorterLowerAddress(y->mesh, x->mesh);
  }
  auto* ex = dynamic_cast<ORV::NGEffectMaterial*>(mx);
  auto* ey = dynamic_cast<ORV::NGEffectMaterial*>(my);
  if (!ex || !ey) return SorterLowerAddress(my, mx);
  const ORV::EffectWrapper* fx = ex->GetEffect();
  const ORV::EffectWrapper* fy = ey->GetEffect();
  if (!fx || !fy) return SorterLowerAddress(my, mx);
  if (fx == fy) {
    const uintptr_t tx = ex->GetSelectedTechniqueHandle();
    const uintptr_t ty = ey->GetSelectedTechniqueHandle();
    if (tx == ty) return SorterLowerAddress(my, mx);
    return ty < tx;
  }
  if (x->instanced && !y->instanced) return false;
  if (y->instanced && !x->instanced) return true;
  return SorterLowerAddress(fy, fx);
}

bool CompareMeshesByInvDist(const RenderItem* x, const RenderItem* y) {
  const ObjectSortRecord* rx = x->record;
  const ObjectSortRecord* ry = y->record;
  if (!rx || !ry) return rx != nullptr;
  if (rx->layer != ry->layer) return rx->layer < ry->layer;
  return rx->viewDepth > ry->viewDepth;
}

bool CompareOverlappingMeshesByInvDist(const RenderItem* x, const RenderItem* y) {
  const ObjectSortRecord* rx = x->record;
  const ObjectSortRecord* ry = y->record;
  if (!rx || !ry) return rx != nullptr;
  if (rx->layer != ry->layer) return rx->layer < ry->layer;
  if (rx->overlapTest && ry->overlapTest && rx->projectedRadius > 0.0f && ry->projectedRadius > 0.0f) {
    const float dx = rx->projectedX - ry->projectedX;
    const float dy = rx->projectedY - ry->projectedY;
    const float sum = rx->projectedRadius + ry->projectedRadius;
    if (sum * sum <= dx * dx + dy * dy) return CompareMeshesByMaterial(x, y);
  }
  return rx->viewDepth > ry->viewDepth;
}

void CSortMeshesByMaterial::Sort(RenderItem** first, RenderItem** last) const {
  SorterRun<&CompareMeshesByMaterial>(first, last);
}

void CSortOverlappingMeshesByInvDist::Sort(RenderItem** first, RenderItem** last) const {
  SorterRun<&CompareOverlappingMeshesByInvDist>(first, last);
}

void CSortMeshesByInvDist::Sort(RenderItem** first, RenderItem** last) const {
  SorterRun<&CompareMeshesByInvDist>(first, last);
}

}  // namespace RenderLib
