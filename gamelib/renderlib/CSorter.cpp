#include "gamelib/renderlib/CSorter.h"

#include <algorithm>

#include "engine/render/EffectWrapper.h"
#include "engine/render/Material.h"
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

// Within one effect and technique: by texture, then by the material's
// colours, so that materials binding the same picture (and, for the engine's
// fixed-layout effects, the same colours) draw one after another whoever
// owns them - the bikes' copies of one material across the field.
bool CompareSameTechnique(const ORV::CMaterial* mx, const ORV::CMaterial* my) {
  const ORV::ITexture* tx = mx->GetTexture(0);
  const ORV::ITexture* ty = my->GetTexture(0);
  if (tx != ty) return SorterLowerAddress(ty, tx);
  const uint32_t dx = mx->GetDiffuse(0).Get(), dy = my->GetDiffuse(0).Get();
  if (dx != dy) return dy < dx;
  const uint32_t ax = mx->GetAmbient(0).Get(), ay = my->GetAmbient(0).Get();
  if (ax != ay) return ay < ax;
  return SorterLowerAddress(my, mx);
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
  const ORV::EffectWrapper* fx = mx ? mx->GetEffect() : nullptr;
  const ORV::EffectWrapper* fy = my ? my->GetEffect() : nullptr;
  if (!fx || !fy) return SorterLowerAddress(my, mx);
  if (fx == fy) {
    const uint64_t tx = mx->GetDrawTechnique();
    const uint64_t ty = my->GetDrawTechnique();
    if (tx == ty) return CompareSameTechnique(mx, my);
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
