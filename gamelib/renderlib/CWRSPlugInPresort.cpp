/*
 * Turns a section's objects into one flat, sorted list of item pointers, then changes only fields
 * inside the items from frame to frame. The first BuildRenderList with objects after a Clear runs
 * Build, which keeps a vector of levels for each object and a vector of items for each level; the
 * flat list points into those inner vectors. Later frames find items by object index and level, so
 * both positions must match the objects, and the nested vectors must not grow while the flat list
 * exists.
 */
#include "gamelib/renderlib/CWRSPlugInPresort.h"

#include "engine/scene/InstancingLODModel3d.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Object3d.h"
#include "orv/ClassIds.h"

namespace RenderLib {

namespace {

// A null mesh makes the item that stands for the whole object: it has no world matrix and is
// flagged drawnByObject. The item borrows the record and, with a mesh, the address of the object's
// matrix, so it must not be used after either is gone.
RenderItem PresortItem(ObjectSortRecord* record, ORV::CMesh* mesh) {
  RenderItem item;
  item.mesh = mesh;
  item.object = record->object;
  item.world = mesh ? &record->object->GetWorldMatrix() : nullptr;
  item.record = record;
  item.precomputedReflection = record->precomputedReflection;
  item.dynamicReflection = record->dynamicReflection;
  item.drawnByObject = mesh ? 0 : 1;
  item.visible = 1;
  return item;
}

}  // namespace

void CWRSPlugInPresort::FreeLists() {
  for (std::vector<LodList>* lists : m_oObjectLists) delete lists;
  m_oObjectLists.clear();
  m_oList.clear();
}

// The items point at the records the base class frees, so the lists have to go with them.
// Resetting the flag makes the next BuildRenderList with objects run Build again.
void CWRSPlugInPresort::Clear() {
  CWRSPlugInInterface::Clear();
  FreeLists();
  m_bBuilt = false;
}

void CWRSPlugInPresort::Build(ORV::CRenderDevice* device, const ORV::CCamera* camera) {
  m_iCurrentLod = 0;
  m_iCurrentList = 0;
  FreeLists();
  const ORV::GMatrix inverse = InverseCameraMatrix(camera);
  const unsigned n = ObjectCount();
  for (unsigned i = 0; i < n && i < m_oRecords.size(); ++i) {
    // Within this class the records are filled only here, so the sorted order reflects the camera
    // of the frame that triggered the build, not the current one.
    ObjectSortRecord* record = ComputeSortRecord(i, inverse, false);
    auto* lists = new std::vector<LodList>;
    // Pushed before the null check so that entry i belongs to object i even when the object is
    // missing and its entry stays empty.
    m_oObjectLists.push_back(lists);
    ORV::CObject3d* object = record->object;
    if (!object) continue;
    const unsigned id = object->GetClassId();
    if (id == ORV::ClassId::CLODModel3d || id == ORV::ClassId::AnimatedLODModel3d) {
      const auto* model = static_cast<const ORV::CLODModel3d*>(object);
      for (unsigned level = 0; level < model->GetNumLODs(); ++level) {
        m_oScratch.clear();
        model->GetLODMeshes(level, m_oScratch);
        // One entry per level, added before the meshes are checked, because BuildRenderList uses
        // the level number as the index into this vector.
        lists->emplace_back();
        // A level with a mesh that cannot be drawn by material keeps no
        // items of that level: the object draws itself instead.
        if (!PrepareMeshes(m_oScratch, device)) {
          lists->back().push_back(PresortItem(record, nullptr));
          continue;
        }
        for (unsigned m = 0; m < m_oScratch.size(); ++m) {
          RenderItem item = PresortItem(record, m_oScratch[m]);
          item.skinned = id == ORV::ClassId::AnimatedLODModel3d ? 1 : 0;
          lists->back().push_back(item);
        }
      }
      continue;
    }
    bool drawable = true;
    if (id == ORV::ClassId::CInstancingLODModel3d) {
      const auto* model = static_cast<const ORV::CInstancingLODModel3d*>(object);
      for (unsigned level = 0; level < model->GetNumLODs() && drawable; ++level) {
        lists->emplace_back();
        // Items go in mesh order, so item j of level l is mesh j of that level; BuildRenderList
        // passes the same pair to SetCurrentInstanceBufferRange. The first mesh without a
        // parameter-block material ends both loops.
        for (unsigned m = 0; m < model->GetNumLodMeshes(level) && drawable; ++m) {
          auto* mesh = const_cast<ORV::CMesh*>(model->GetMesh(level, m));
          drawable = IsEffectMaterialMesh(mesh);
          if (!drawable) break;
          if (!mesh->GetVertexDeclaration() && device) mesh->CreateVertexDeclaration(device);
          RenderItem item = PresortItem(record, mesh);
          item.instanced = 1;
          lists->back().push_back(item);
        }
      }
      // A model with no levels has no items to show and falls back to drawing itself.
      drawable = drawable && !lists->empty();
    } else {
      const ORV::CGrowableArray<ORV::CMesh*>* meshes = object->GetMeshArray();
      drawable = meshes && meshes->size() > 0 && PrepareMeshes(*meshes, device);
      if (drawable) {
        lists->emplace_back();
        for (unsigned m = 0; m < meshes->size(); ++m) {
          RenderItem item = PresortItem(record, (*meshes)[m]);
          item.skinned = id == ORV::ClassId::CAnimatedModel3d ? 1 : 0;
          item.instanced = (*meshes)[m]->GetInstanceBuffer() ? 1 : 0;
          lists->back().push_back(item);
        }
      }
    }
    // Drops any levels already collected and leaves one level with one drawnByObject item. Index 0
    // fits, as CurrentLevel gives 0 for objects that are not LOD models and the instancing branch
    // walks every level.
    if (!drawable) {
      lists->assign(1, LodList{});
      lists->back().push_back(PresortItem(record, nullptr));
    }
  }
  // Runs only after all nested vectors are complete: an earlier pointer would dangle as soon as
  // its vector grew.
  for (std::vector<LodList>* lists : m_oObjectLists)
    for (LodList& lod : *lists)
      for (RenderItem& item : lod) m_oList.push_back(&item);
  if (GetSorter() && !m_oList.empty()) GetSorter()->Sort(m_oList.data(), m_oList.data() + m_oList.size());
  m_bBuilt = true;
}

const RenderList& CWRSPlugInPresort::BuildRenderList(const std::vector<uint32_t>* visibility,
                                                     ORV::CRenderDevice* device, const ORV::CCamera* camera) {
  const unsigned n = ObjectCount();
  if (n == 0 || m_oRecords.size() != n) return m_oList;
  if (!m_bBuilt) Build(device, camera);
  // Everything starts invisible, so objects skipped below, and levels shown last frame but not
  // now, need no clearing of their own.
  for (RenderItem* item : m_oList) item->visible = 0;
  if (visibility && visibility->size() != n) return m_oList;
  for (unsigned i = 0; i < n && i < m_oObjectLists.size(); ++i) {
    ORV::CObject3d* object = m_oRecords[i]->object;
    std::vector<LodList>& lists = *m_oObjectLists[i];
    const unsigned level = object ? CurrentLevel(object, camera) : 0;
    m_iCurrentList = static_cast<int32_t>(i);
    m_iCurrentLod = static_cast<int32_t>(level);
    if (!object || (visibility && (*visibility)[i] != 1) || object->IsHidden()) continue;
    const ORV::GMatrix* world = &object->GetWorldMatrix();
    if (object->GetClassId() == ORV::ClassId::CInstancingLODModel3d) {
      auto* model = static_cast<ORV::CInstancingLODModel3d*>(object);
      const auto& config = model->GetConfig();
      for (unsigned l = 0; l < lists.size(); ++l)
        for (unsigned j = 0; j < lists[l].size(); ++j) {
          RenderItem& item = lists[l][j];
          if (item.drawnByObject) {
            item.visible = 1;
            continue;
          }
          // Without a fixed level, each level whose instance range can be set is shown, so several
          // levels of one model may be visible in the same frame. With m_uFixedLevel at 1, only
          // the items of lists[1] qualify.
          if ((!config.m_bFixedLevel || config.m_uFixedLevel == l) &&
              model->SetCurrentInstanceBufferRange(l, j) == ORV::MESH_SUCCESS) {
            item.visible = 1;
            item.world = world;
          }
        }
      continue;
    }
    // A level past those built shows nothing for this object in this frame.
    if (level >= lists.size()) continue;
    for (RenderItem& item : lists[level]) {
      item.visible = 1;
      if (item.mesh) item.world = world;
    }
  }
  return m_oList;
}

}  // namespace RenderLib
