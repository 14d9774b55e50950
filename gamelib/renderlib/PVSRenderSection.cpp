/*
 * Draws the static span of a world's object set, with visibility found in one step and used in a
 * later one. Synchronize collects the objects once a source world is there; Update then starts a
 * task that lists visible indices, and a later Synchronize turns the list into flags for Render.
 * The task and these steps share the list, the span and the query camera with no lock here, so the
 * task must end before the next step touches them.
 */
#include "gamelib/renderlib/PVSRenderSection.h"

#include "engine/scene/Camera.h"
#include "engine/scene/PVSWorld.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/ObjectCategory.h"

namespace RenderLib {

PVSRenderSection::~PVSRenderSection() {
  if (m_pQueryCamera) m_pQueryCamera->Release();
  if (m_pPVSWorld) m_pPVSWorld->Release();
}

int32_t PVSRenderSection::Init(ORV::CRenderDevice* device, ORV::CThreadManager* manager, Base3dWorld* world) {
  const int32_t result = DefaultRenderSection::Init(device, manager, world);
  // Makes the next Synchronize with a source world collect the objects afresh.
  m_bInitialized = false;
  return result;
}

void PVSRenderSection::FindCategoryRange(const ORV::CWorld* world, const char* name, int32_t& first, int32_t& last) {
  first = last = -1;
  if (!world) return;
  const ORV::CObjects3dManager& objects = world->GetObjects3dManager();
  const int32_t n = static_cast<int32_t>(objects.GetSize());
  // Scans inwards from each end: with matches at 3, 5 and 9 the span is 3 to 9, and it also takes
  // in objects between them that have another category.
  for (int32_t i = 0; i < n && first < 0; ++i)
    if (HasObjectCategory(objects.GetAt(static_cast<unsigned>(i)), name)) first = i;
  for (int32_t i = n - 1; i >= 0 && last < 0; --i)
    if (HasObjectCategory(objects.GetAt(static_cast<unsigned>(i)), name)) last = i;
}

void PVSRenderSection::SetPVSWorld(ORV::CPVSWorld* world, const char* category) {
  // The new reference comes first, so setting the same world again cannot drop its last one.
  if (world) world->AddRef();
  if (m_pPVSWorld) m_pPVSWorld->Release();
  m_pPVSWorld = world;
  const int32_t n = world ? static_cast<int32_t>(world->GetObjects3dManager().GetSize()) : 0;
  // Five objects give 0 to 4; an empty set or a null world gives -1 and -1.
  m_iFirst = n > 0 ? 0 : -1;
  m_iLast = n - 1;
  if (world && category && *category) FindCategoryRange(world, category, m_iFirst, m_iLast);
}

int32_t PVSRenderSection::Update(ORV::CCamera* camera, float time, float elapsed) {
  if (!m_bInitialized) return 1;
  if (IsUpdateEnabled()) DefaultRenderSection::Update(camera, time, elapsed);
  if (!HaveObjectsChanged() && m_bComputeVisibility && GetWorld()) {
    // This reference keeps the camera alive until RunVisibility has used it and lets it go.
    if (camera) camera->AddRef();
    if (m_pQueryCamera) m_pQueryCamera->Release();
    m_pQueryCamera = camera;
    GetWorld()->RunTask(&PVSRenderSection::VisibilityTask, this);
  }
  return 1;
}

void PVSRenderSection::VisibilityTask(void* section) { static_cast<PVSRenderSection*>(section)->RunVisibility(); }

void PVSRenderSection::RunVisibility() {
  // Emptied before the tests, so a run without a camera or a PVS world does not leave an earlier
  // answer behind.
  m_oVisible.clear();
  auto* source = GetWorld() ? dynamic_cast<ORV::CPVSWorld*>(GetWorld()->GetSourceWorld()) : nullptr;
  if (m_pQueryCamera && source && m_iFirst >= 0 && m_iLast >= m_iFirst)
    source->ComputeVisibilityRangeEx(m_pQueryCamera, static_cast<unsigned>(m_iFirst), static_cast<unsigned>(m_iLast), 0,
                                     m_oVisible);
  if (m_pQueryCamera) m_pQueryCamera->Release();
  m_pQueryCamera = nullptr;
}

void PVSRenderSection::Synchronize() {
  DefaultRenderSection::Synchronize();
  if (!GetCommandThread()) return;
  ORV::CWorld* source = GetWorld() ? GetWorld()->GetSourceWorld() : nullptr;
  if (!m_bInitialized && source) {
    FindCategoryRange(source, "Static", m_iFirst, m_iLast);
    ClearObjects();
    if (m_iFirst >= 0) {
      const ORV::CObjects3dManager& objects = source->GetObjects3dManager();
      for (int32_t i = m_iFirst; i <= m_iLast; ++i) {
        ORV::CObject3d* object = objects.GetAt(static_cast<unsigned>(i));
        if (object && !GetObjects().Contains(object)) AddObject(object);
      }
    }
    MarkObjectsChanged();
    if (m_bComputeVisibility) m_oFlags.assign(GetObjects().GetSize(), 0);
    m_bInitialized = true;
  } else if (m_bInitialized && !source) {
    m_bInitialized = false;
    m_oFlags.clear();
    ClearObjects();
  } else if (m_bInitialized && m_bComputeVisibility) {
    std::fill(m_oFlags.begin(), m_oFlags.end(), 0u);
    for (unsigned i = 0; i < m_oVisible.size(); ++i) {
      // With m_iFirst at 10, index 12 sets flag 2, while index 8 gives -2 and is dropped. The
      // signed 64-bit type lets the difference go below zero.
      const int64_t at = static_cast<int64_t>(m_oVisible[i]) - m_iFirst;
      // The query answers indices of the source world; only those of the
      // span the section holds have a flag.
      if (at >= 0 && at < static_cast<int64_t>(m_oFlags.size())) m_oFlags[static_cast<size_t>(at)] = 1;
    }
  }
}

int32_t PVSRenderSection::Render(ORV::CRenderDevice* device, ORV::CCamera* camera,
                                 const std::vector<uint32_t>* visibility, float time, float elapsed) {
  ORV::CWorld* source = GetWorld() ? GetWorld()->GetSourceWorld() : nullptr;
  if (!IsRenderEnabled() || HaveObjectsChanged() || !m_bInitialized || !source ||
      source->GetObjects3dManager().GetSize() == 0)
    return 1;
  return DefaultRenderSection::Render(device, camera, visibility ? visibility : &m_oFlags, time, elapsed);
}

}  // namespace RenderLib
