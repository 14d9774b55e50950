#include "gamelib/renderlib/GlowsRenderSection.h"

#include "engine/render/NGEffectMaterial.h"
#include "engine/scene/Mesh.h"
#include "gamelib/renderlib/CWRSPlugInInterface.h"

namespace RenderLib {

int32_t GlowsRenderSection::Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) {
  const int32_t result = CWorldRenderSection::Init(device, manager, world);
  m_bGlowUpdatePending = false;
  m_bLeftClear = false;
  return result;
}

int32_t GlowsRenderSection::Update(ORV::CCamera* camera, float time, float elapsed) {
  if (!IsUpdateEnabled()) return 1;
  if (HaveObjectsChanged()) m_bGlowUpdatePending = true;
  return CWorldRenderSection::Update(camera, time, elapsed);
}

void GlowsRenderSection::Synchronize() {
  if (m_bGlowUpdatePending && !HaveObjectsChanged()) {
    const auto slot = static_cast<ORV::eMaterialResource>(kDepthSlot);
    for (unsigned i = 0; i < GetObjects().GetSize(); ++i) {
      const ORV::CGrowableArray<ORV::CMesh*>* meshes = GetObjects().GetAt(i)->GetMeshArray();
      for (unsigned m = 0; meshes && m < meshes->size(); ++m) {
        auto* material = dynamic_cast<ORV::NGEffectMaterial*>((*meshes)[m]->GetMaterial());
        if (material && material->HasResource(slot)) material->SetResource(slot, GetTargets().inputDepth);
      }
    }
    m_bGlowUpdatePending = false;
  }
  m_bObjectsSettled = !HaveObjectsChanged();
  CWorldRenderSection::Synchronize();
}

bool GlowsRenderSection::AnyInView(const std::vector<uint32_t>* visibility) const {
  const unsigned count = GetObjects().GetSize();
  if (!visibility) return count != 0;
  // An object the flags do not cover yet counts as in view.
  for (size_t i = 0; i < count; ++i)
    if (i >= visibility->size() || (*visibility)[i]) return true;
  return false;
}

bool GlowsRenderSection::LeavesTargetsAsTheyAre(const std::vector<uint32_t>* visibility) const {
  // A changed object set may not be in the flags yet: drawn as usual.
  return m_bLeftClear && m_bObjectsSettled && !AnyInView(visibility);
}

int32_t GlowsRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera,
                                   const std::vector<uint32_t>* visibility, float, float) {
  if (!IsRenderEnabled() || !device) return 1;
  device->ClearRenderTarget(1, ORV::GColor(0u), 1.0f, 0);
  m_bLeftClear = m_bObjectsSettled && !AnyInView(visibility);
  // The list comes from the records the plug-in has: in the frame the
  // objects changed these are still the previous ones.
  if (GetPlugIn()) DrawRenderList(GetPlugIn()->BuildRenderList(visibility, device, camera), device, camera);
  return 1;
}

}  // namespace RenderLib
