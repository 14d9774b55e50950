/*
 * Collects items by value for the visible objects, then fills a second list with pointers to them
 * and sorts only the pointers. BuildRenderList selects the objects and fills their sort records;
 * AddItems picks the meshes each one shows now and appends an item per mesh, or a single item for
 * an object that has to draw itself. The returned list points into m_oItems and is valid only
 * until the next call.
 */
#include "gamelib/renderlib/CWRSPlugInSort.h"

#include "engine/scene/InstancingLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "orv/ClassIds.h"

namespace RenderLib {

void CWRSPlugInSort::AddItems(ObjectSortRecord* record, ORV::CRenderDevice* device, const ORV::CCamera* camera) {
  ORV::CObject3d* object = record->object;
  if (!object || object->IsHidden()) return;
  const unsigned id = object->GetClassId();
  bool skinned = IsSkinnedClass(id);
  const ORV::CGrowableArray<ORV::CMesh*>* meshes = nullptr;
  if (id == ORV::ClassId::CLODModel3d || id == ORV::ClassId::AnimatedLODModel3d) {
    m_oScratch.clear();
    static_cast<const ORV::CLODModel3d*>(object)->GetLODMeshes(CurrentLevel(object, camera), m_oScratch);
    meshes = &m_oScratch;
  } else if (id == ORV::ClassId::CInstancingLODModel3d) {
    auto* model = static_cast<ORV::CInstancingLODModel3d*>(object);
    m_oScratch.clear();
    unsigned first = 0, end = 0;
    // The range is half-open: first 0 and end 2 visit levels 0 and 1, cut off at the model's level
    // count. Only meshes whose instance range could be set are collected.
    model->GetCurrentLodRange(first, end);
    for (unsigned level = first; level < end && level < model->GetNumLODs(); ++level)
      for (unsigned m = 0; m < model->GetNumLodMeshes(level); ++m)
        if (model->SetCurrentInstanceBufferRange(level, m) == ORV::MESH_SUCCESS)
          m_oScratch.push_back(const_cast<ORV::CMesh*>(model->GetMesh(level, m)));
    meshes = &m_oScratch;
  } else {
    meshes = object->GetMeshArray();
  }
  RenderItem item;
  item.object = object;
  item.record = record;
  item.precomputedReflection = record->precomputedReflection;
  item.dynamicReflection = record->dynamicReflection;
  item.visible = 1;
  // A missing mesh array, or one with a mesh that cannot be prepared, yields one drawnByObject
  // item. An empty array is different: it adds nothing, as for an instancing model with no range
  // set in this frame.
  if (!meshes || (meshes->size() > 0 && !PrepareMeshes(*meshes, device))) {
    item.drawnByObject = 1;
    m_oItems.push_back(item);
    return;
  }
  item.world = &object->GetWorldMatrix();
  item.skinned = skinned ? 1 : 0;
  // The same item is reused as a template; only the mesh and its instanced flag change before each
  // copy is stored.
  for (unsigned i = 0; i < meshes->size(); ++i) {
    item.mesh = (*meshes)[i];
    item.instanced = item.mesh->GetInstanceBuffer() ? 1 : 0;
    m_oItems.push_back(item);
  }
}

const RenderList& CWRSPlugInSort::BuildRenderList(const std::vector<uint32_t>* visibility,
                                                  ORV::CRenderDevice* device, const ORV::CCamera* camera) {
  // Both are emptied before the early returns, so a mismatch in counts gives an empty list and not
  // last frame's pointers. Clearing the vectors keeps their capacity for the next frame.
  m_oItems.clear();
  m_oList.clear();
  const unsigned n = ObjectCount();
  if (n == 0 || m_oRecords.size() != n) return m_oList;
  if (visibility && visibility->size() != n) return m_oList;
  const ORV::GMatrix inverse = InverseCameraMatrix(camera);
  for (unsigned i = 0; i < n; ++i) {
    // Only a flag of exactly 1 counts as visible; a null array lets every object through.
    if (visibility && (*visibility)[i] != 1) continue;
    ObjectSortRecord* record = ComputeSortRecord(i, inverse, true);
    if (record) AddItems(record, device, camera);
  }
  // The items are complete before the list points into them.
  m_oList.reserve(m_oItems.size());
  for (RenderItem& item : m_oItems) m_oList.push_back(&item);
  // The sorter gets a begin and end pointer, the end one past the last entry. Without a sorter the
  // list stays in object order.
  if (GetSorter() && !m_oList.empty()) GetSorter()->Sort(m_oList.data(), m_oList.data() + m_oList.size());
  return m_oList;
}

}  // namespace RenderLib
