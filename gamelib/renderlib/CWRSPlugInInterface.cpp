/*
 * Prepares the data a section's sorters compare. BuildObjectRecords makes one heap record per
 * object, in list order, and ComputeSortRecord later fills in the depth and projected circle of
 * one of them, using the inverse camera matrix it is given. The records belong to this class and
 * die at the next Clear or rebuild, so pointers to them must not be kept longer. The static
 * helpers answer questions about detail levels, skinning and materials.
 */
#include "gamelib/renderlib/CWRSPlugInInterface.h"

#include "engine/render/NGEffectMaterial.h"
#include "engine/scene/Camera.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Objects3dManager.h"
#include "gamelib/renderlib/Base3dWorld.h"
#include "gamelib/renderlib/CWorldRenderSection.h"
#include "orv/ClassIds.h"

namespace RenderLib {

CWRSPlugInInterface::~CWRSPlugInInterface() {
  for (ObjectSortRecord* record : m_oRecords) delete record;
  m_oRecords.clear();
  SetSorter(nullptr);
}

void CWRSPlugInInterface::SetSorter(CSorter* sorter) {
  // Taking the new reference first keeps the sorter alive when the same one is set again.
  if (sorter) sorter->AddRef();
  if (m_pSorter) m_pSorter->Release();
  m_pSorter = sorter;
}

void CWRSPlugInInterface::Clear() {
  for (ObjectSortRecord* record : m_oRecords) delete record;
  m_oRecords.clear();
}

unsigned CWRSPlugInInterface::ObjectCount() const { return m_pObjects ? m_pObjects->GetSize() : 0; }

ORV::CObject3d* CWRSPlugInInterface::ObjectAt(unsigned index) const {
  return index < ObjectCount() ? m_pObjects->GetAt(index) : nullptr;
}

void CWRSPlugInInterface::BuildObjectRecords() {
  Clear();
  const unsigned n = ObjectCount();
  m_oRecords.reserve(n);
  const int32_t mode = m_pSection ? m_pSection->GetReflection() : CWorldRenderSection::REFLECTION_NONE;
  Base3dWorld* world = m_pSection ? m_pSection->GetWorld() : nullptr;
  for (unsigned i = 0; i < n; ++i) {
    auto* record = new ObjectSortRecord;
    record->object = m_pObjects->GetAt(i);
    record->index = static_cast<int32_t>(i);
    // At most one of the two reflection fields is filled, by the section's mode; without a section
    // the mode is REFLECTION_NONE.
    if (mode == CWorldRenderSection::REFLECTION_PRECOMPUTED)
      record->precomputedReflection = m_pSection->FindPrecomputedReflection(record->object);
    else if (mode == CWorldRenderSection::REFLECTION_DYNAMIC && world)
      record->dynamicReflection = world->GetDynamicReflection(record->object);
    m_oRecords.push_back(record);
  }
}

ObjectSortRecord* CWRSPlugInInterface::ComputeSortRecord(unsigned index, const ORV::GMatrix& inverseCamera,
                                                         bool overlapTest) {
  if (index >= m_oRecords.size()) return nullptr;
  ObjectSortRecord* record = m_oRecords[index];
  ORV::CBoundingSphere sphere;
  if (record->object) record->object->ComputeWorldBoundingSphere(sphere, false);
  const ORV::GVector3 centre = sphere.GetCenter().GetTransformedPoint(inverseCamera);
  // The division needs a centre in front of the camera: (2, 1, 4) with radius 1 projects to (0.5,
  // 0.25) with radius 0.25.
  if (centre.z > 0.001f) {
    record->projectedX = centre.x / centre.z;
    record->projectedY = centre.y / centre.z;
    record->projectedRadius = sphere.GetRadius() / centre.z;
  } else {
    record->projectedX = record->projectedY = 0.0f;
    // A negative radius fails the > 0 tests in CompareOverlappingMeshesByInvDist, so such an
    // object is ordered by depth within its layer.
    record->projectedRadius = -1.0f;
  }
  record->viewDepth = centre.z;
  record->overlapTest = overlapTest ? 1 : 0;
  return record;
}

ORV::GMatrix CWRSPlugInInterface::InverseCameraMatrix(const ORV::CCamera* camera) {
  // Without a camera the identity leaves world coordinates unchanged.
  ORV::GMatrix inverse(ORV::IdentityFlag);
  if (camera) camera->GetWorldMatrix().GetInverse(inverse);
  return inverse;
}

unsigned CWRSPlugInInterface::CurrentLevel(const ORV::CObject3d* object, const ORV::CCamera* camera) {
  const unsigned id = object->GetClassId();
  // The cast below relies on the object being one of these two classes; anything else counts as
  // level 0.
  if (id != ORV::ClassId::CLODModel3d && id != ORV::ClassId::AnimatedLODModel3d) return 0;
  const auto* model = static_cast<const ORV::CLODModel3d*>(object);
  // A level fixed on the model wins, so the camera matters only in automatic mode.
  if (model->GetActiveLOD() != ORV::CLODModel3d::LODLEVEL_AUTO) return model->GetActiveLOD();
  if (!camera) return 0;
  // The level the model would draw itself at: the distance to its
  // sphere's centre, corrected for the field of view where that is on.
  return model->GetLODLevel(camera);
}

bool CWRSPlugInInterface::IsSkinnedClass(unsigned classId) {
  return classId == ORV::ClassId::CAnimatedModel3d || classId == ORV::ClassId::AnimatedLODModel3d;
}

bool CWRSPlugInInterface::IsEffectMaterialMesh(const ORV::CMesh* mesh) {
  // dynamic_cast turns a null material into null, so a mesh without one answers false.
  return mesh && dynamic_cast<const ORV::NGEffectMaterial*>(mesh->GetMaterial()) != nullptr;
}

bool CWRSPlugInInterface::PrepareMeshes(const ORV::CGrowableArray<ORV::CMesh*>& meshes, ORV::CRenderDevice* device) {
  // All meshes are checked before any declaration is created, so a false answer leaves them
  // untouched. An empty list answers true.
  for (unsigned i = 0; i < meshes.size(); ++i)
    if (!meshes[i] || !meshes[i]->GetMaterial() || !meshes[i]->GetMaterial()->GetEffect()) return false;
  for (unsigned i = 0; i < meshes.size(); ++i)
    if (!meshes[i]->GetVertexDeclaration() && device) meshes[i]->CreateVertexDeclaration(device);
  return true;
}

}  // namespace RenderLib
