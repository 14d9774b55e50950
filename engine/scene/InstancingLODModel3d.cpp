/*
 * Picks a level of detail for whole runs of instances by reordering the instance buffer itself: a
 * distance key is written into each instance, the buffer is ordered by that key, and every level
 * draws one contiguous range. AddMesh and SetLodRange build the levels, the list of split
 * distances and the groups. PrepareForRendering or Render starts SortInstances, which swaps a
 * group's buffers, writes keys, sorts and then finds the ranges; only after that does a mesh get
 * its range and draw. Groups are shared with models made by Instance, so a sort through one model
 * changes what the others draw.
 */
#include "engine/scene/InstancingLODModel3d.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>
#include <string>

#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBufferEditor.h"
#include "engine/scene/Camera.h"
#include "engine/scene/Frustum.h"
#include "engine/scene/InstanceBounds.h"
#include "engine/scene/LODModel3d.h"
#include "engine/scene/Mesh.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

bool CInstancingLODModel3d::SConfig::m_bAdjustDistancesOnCurrentFov = true;
// The angle is pi/8, half of a 45 degree field of view, with a tangent of about 0.4142. A
// perspective camera with that opening gets a correction of 1.
float CInstancingLODModel3d::SConfig::m_fReferenceTangentHalfFov = std::tan(0.39269909f);

namespace {

// The bytes are copied out because an element's offset need not be aligned for a float.
float ReadInstancingKey(const uint8_t* vertex, unsigned offset) {
  float key;
  std::memcpy(&key, vertex + offset, sizeof key);
  return key;
}

GVector3 ReadInstancingVector(const uint8_t* vertex, unsigned offset) {
  float v[3];
  std::memcpy(v, vertex + offset, sizeof v);
  return GVector3(v[0], v[1], v[2]);
}

// Swaps whole vertices, so an instance's other elements travel with its key.
void SwapInstancingVertices(const CVertexBufferEditor& editor, unsigned a, unsigned b) {
  std::swap_ranges(editor.GetVertex(a), editor.GetVertex(a) + editor.GetElementSize(), editor.GetVertex(b));
}

// Holds a group's active buffer locked (and referenced) for a sort.
class InstancingBufferLock {
 public:
  // Data stays null for a null buffer or a failed lock, and callers must test it. The reference
  // keeps the buffer alive until the destructor has unlocked it.
  explicit InstancingBufferLock(IVertexBuffer* buffer, eBUFFERLOCKMODE mode) : m_pBuffer(buffer) {
    if (!m_pBuffer) return;
    m_pBuffer->AddRef();
    m_pData = static_cast<uint8_t*>(m_pBuffer->Lock(mode));
  }
  ~InstancingBufferLock() {
    if (!m_pBuffer) return;
    if (m_pData) m_pBuffer->Unlock();
    m_pBuffer->Release();
  }
  InstancingBufferLock(const InstancingBufferLock&) = delete;
  InstancingBufferLock& operator=(const InstancingBufferLock&) = delete;
  uint8_t* Data() const { return m_pData; }

 private:
  IVertexBuffer* m_pBuffer;
  uint8_t* m_pData = nullptr;
};

// Splits [first, end) around the middle of the distance slice [lo, hi),
// then the left half of the slice on the left part and the right half on
// the right part.
void PartitionInstancesByDistances(const CVertexBufferEditor& editor, const CGrowableArray<float>& distances,
                                   unsigned lo, unsigned hi, unsigned first, unsigned end, float c,
                                   unsigned keyOffset) {
  // Orders instances only between distance bands, not inside one. With distances 0, 50, 100 and
  // 200 and c = 1, the first split is at key 10000; the left part is then split at 2500 and 0, the
  // right part at 40000.
  while (lo < hi && first < end) {
    const unsigned mid = lo + (hi - lo) / 2;
    const float d = c * distances[mid];
    const unsigned split = editor.PartitionByKey(first, end, d * d, keyOffset);
    // With one distance left, mid equals lo and setting lo to mid would not advance, so the loop
    // must end here.
    if (hi - lo <= 1) return;
    PartitionInstancesByDistances(editor, distances, lo, mid, first, split, c, keyOffset);
    lo = mid;
    first = split;
  }
}

}  // namespace

// The camera position starts at a place no real camera takes, so the first Render with a camera
// sees a move and sorts.
CInstancingLODModel3d::CInstancingLODModel3d()
    : m_vLastCameraPosition(FLT_MAX, FLT_MAX, FLT_MAX), m_fInstanceRadius(1.0f), m_uLastSortFrame(0) {
  m_aLevels.reserve(5);
}

CInstancingLODModel3d::~CInstancingLODModel3d() {
  // Levels go first because their entries point to groups without holding a reference; only
  // m_apGroups counts as a holder.
  ReleaseLevels();
  ReleaseGroups();
}

CObject3d* CInstancingLODModel3d::Create() {
  return GMemNew<CInstancingLODModel3d>(gmem, __FILE__, __LINE__, __func__);
}

// Gives back one reference per mesh entry. A mesh listed in two levels is held twice and released
// twice.
void CInstancingLODModel3d::ReleaseLevels() {
  for (unsigned i = 0; i < m_aLevels.size(); ++i)
    for (unsigned j = 0; j < m_aLevels[i].m_aMeshes.size(); ++j)
      if (m_aLevels[i].m_aMeshes[j].m_pMesh) m_aLevels[i].m_aMeshes[j].m_pMesh->Release();
  m_aLevels.clear();
}

// A group that another model still holds survives this. Mesh entries left in the levels would keep
// pointers to released groups, so callers clear or reassign them.
void CInstancingLODModel3d::ReleaseGroups() {
  for (unsigned i = 0; i < m_apGroups.size(); ++i)
    if (m_apGroups[i]) m_apGroups[i]->Release();
  m_apGroups.clear();
}

// ---------------------------------------------------------------- building

void CInstancingLODModel3d::ExtendLodsNumber(unsigned n) {
  // The number of levels only grows here. Groups grow along with it, so that each level has a
  // range in each group; a new range is 0..0 and draws nothing until a sort fills it.
  if (n <= m_aLevels.size()) return;
  m_aLevels.resize(n);
  for (unsigned i = 0; i < m_apGroups.size(); ++i)
    if (m_apGroups[i]->m_aRanges.size() < n) m_apGroups[i]->m_aRanges.resize(n);
}

void CInstancingLODModel3d::CollectLodDistances() {
  m_afDistances.clear();
  for (unsigned i = 0; i < m_aLevels.size(); ++i) {
    m_afDistances.push_back(m_aLevels[i].m_fStart);
    m_afDistances.push_back(m_aLevels[i].m_fEnd);
  }
  // Neighbouring levels usually share a boundary, and unique drops only adjacent equals, hence the
  // sort. Levels 0 to 50 and 50 to 100 give 0, 50, 50, 100, which shrinks to 0, 50, 100.
  std::sort(m_afDistances.begin(), m_afDistances.end());
  float* last = std::unique(m_afDistances.begin(), m_afDistances.end());
  m_afDistances.resize(static_cast<unsigned>(last - m_afDistances.begin()));
}

// Both buffers are compared because a sort swaps them, and a mesh that has not drawn since may
// still refer to the one now at the back.
CInstancingLODModel3d::SInstanceGroup* CInstancingLODModel3d::FindGroup(const IVertexBuffer* buffer) const {
  for (unsigned i = 0; i < m_apGroups.size(); ++i)
    if (m_apGroups[i]->m_pActive == buffer || m_apGroups[i]->m_pBack == buffer) return m_apGroups[i];
  return nullptr;
}

bool CInstancingLODModel3d::AddMesh(const SLODLevel& level, CMesh* mesh, uint32_t flags) {
  bool added = false;
  if (mesh && mesh->GetInstanceBuffer()) {
    ExtendLodsNumber(level.m_uIndex + 1);
    SLODData& data = m_aLevels[level.m_uIndex];
    bool present = false;
    // A mesh is refused only if this level already lists it; the same mesh may serve several
    // levels.
    for (unsigned i = 0; i < data.m_aMeshes.size(); ++i) present = present || data.m_aMeshes[i].m_pMesh == mesh;
    // Meshes that draw from one buffer share a group, so their instances are sorted once for all
    // of them.
    SInstanceGroup* group = present ? nullptr : FindGroup(mesh->GetInstanceBuffer());
    if (!present && !group) {
      group = SInstanceGroup::Create(mesh->GetInstanceBuffer(), m_aLevels.size());
      // A new group starts with one holder, which becomes the model's. If the list cannot take it,
      // nobody else would free it.
      if (group && !m_apGroups.push_back(group)) {
        group->Release();
        group = nullptr;
      }
    }
    if (group) {
      CModel3d::AddMesh(mesh, false);
      // The level entry keeps a reference of its own, which ReleaseLevels gives back.
      mesh->AddRef();
      data.m_aMeshes.push_back(SMeshData{mesh, group});
      CollectLodDistances();
      if (flags & ADDMESH_RECOMPUTE) RecomputeBoundingVolumes(RECOMPUTE_SPHERE | RECOMPUTE_BOX);
      added = true;
    }
  }
  m_fInstanceRadius = ComputeInstanceRadius();
  return added;
}

void CInstancingLODModel3d::SetLodRange(const SLODLevel& level, float start, float end) {
  ExtendLodsNumber(level.m_uIndex + 1);
  m_aLevels[level.m_uIndex].m_fStart = start;
  m_aLevels[level.m_uIndex].m_fEnd = end;
  // The partition sort splits at these distances only. If they did not follow a changed range, its
  // boundary could fall inside an unordered band and no single range would describe the level.
  CollectLodDistances();
}

void CInstancingLODModel3d::GetLodRange(const SLODLevel& level, float& start, float& end) const {
  start = end = 0.0f;
  if (level.m_uIndex >= m_aLevels.size()) return;
  start = m_aLevels[level.m_uIndex].m_fStart;
  end = m_aLevels[level.m_uIndex].m_fEnd;
}

void CInstancingLODModel3d::SetInstanceBufferToAllMeshes(IVertexBuffer* buffer) {
  // From here until the loop has passed an entry, its group pointer is stale and must not be read.
  ReleaseGroups();
  SInstanceGroup* group = nullptr;
  for (unsigned i = 0; i < m_aLevels.size(); ++i)
    for (unsigned j = 0; j < m_aLevels[i].m_aMeshes.size(); ++j) {
      SMeshData& entry = m_aLevels[i].m_aMeshes[j];
      if (buffer) entry.m_pMesh->SetInstanceBuffer(buffer, 0, buffer->GetNumElements());
      // The first mesh entry creates the group and the later ones share it, so a model without
      // meshes gets none.
      if (!group && buffer) {
        group = SInstanceGroup::Create(buffer, m_aLevels.size());
        if (group && !m_apGroups.push_back(group)) {
          group->Release();
          group = nullptr;
        }
      }
      // With a null buffer or a failed creation this is null, and SetCurrentInstanceBufferRange
      // then refuses the entry.
      entry.m_pGroup = group;
    }
  RecomputeBoundingVolumes(RECOMPUTE_SPHERE | RECOMPUTE_BOX);
  CollectLodDistances();
  m_fInstanceRadius = ComputeInstanceRadius();
}

float CInstancingLODModel3d::ComputeInstanceRadius() const {
  if (m_apMeshes.size() == 0) return 1.0f;
  CAABoundingBox box;
  box.SetUnassigned();
  for (unsigned i = 0; i < m_apMeshes.size(); ++i) {
    if (!m_apMeshes[i]) continue;
    CAABoundingBox own;
    own.SetUnassigned();
    m_apMeshes[i]->ComputeBoundingVolumesOfNonInstancedGeometry(nullptr, &own);
    if (own.IsAssigned()) box.SafeGrow(own);
  }
  if (!box.IsAssigned()) return 1.0f;
  // Half the diagonal plus the centre's distance from the origin bounds a sphere around the
  // instance's origin, not around the box. A box from (0, 0, 0) to (6, 8, 0) gives 5 + 5 = 10,
  // exactly the distance of its far corner.
  return (box.GetSupVertex() - box.GetInfVertex()).Length() * 0.5f + box.GetCenter().Length();
}

// ---------------------------------------------------------------- levels in use

void CInstancingLODModel3d::GetCurrentLodRange(unsigned& first, unsigned& end) const {
  const unsigned levels = m_aLevels.size();
  if (m_oConfig.m_bFixedLevel) {
    if (levels == 0) {
      first = end = 0;
      return;
    }
    // A fixed level past the end falls back to the last one: 7 with three levels gives the range 2
    // to 3.
    first = m_oConfig.m_uFixedLevel < levels ? m_oConfig.m_uFixedLevel : levels - 1;
    end = first + 1;
    return;
  }
  first = 0;
  end = levels;
}

eMeshResult CInstancingLODModel3d::SetCurrentInstanceBufferRange(unsigned level, unsigned mesh) {
  if (level >= m_aLevels.size() || mesh >= m_aLevels[level].m_aMeshes.size()) return MESH_FAILURE;
  const SMeshData& entry = m_aLevels[level].m_aMeshes[mesh];
  const SInstanceGroup* group = entry.m_pGroup;
  if (!group || !group->m_pActive || !entry.m_pMesh) return MESH_FAILURE;
  const unsigned count = group->GetNumInstances();
  // A fixed level draws all instances of the group, whatever ranges the last sort found.
  unsigned first = 0, end = count;
  if (!m_oConfig.m_bFixedLevel) {
    if (level >= group->m_aRanges.size()) return MESH_FAILURE;
    first = group->m_aRanges[level].m_uFirst;
    end = group->m_aRanges[level].m_uEnd;
    // Loaded ranges are only trusted inside the buffer.
    if (end > count) end = count;
  }
  // An empty range counts as a failure so that the caller skips the draw. A first index beyond the
  // buffer ends here too, because the end has been cut to the count.
  if (first >= end) return MESH_FAILURE;
  entry.m_pMesh->SetInstanceBuffer(group->m_pActive, first, end - first);
  return MESH_SUCCESS;
}

// ---------------------------------------------------------------- sorting

float CInstancingLODModel3d::CalculateSwitchDistanceCorrection(const CCamera* camera) const {
  if (!SConfig::m_bAdjustDistancesOnCurrentFov || !camera) return 1.0f;
  const SFrustumParams& f = camera->GetFrustumParams();
  float t;
  // Without a perspective there is no opening angle, so the height of the frustum's top takes the
  // tangent's place.
  if (camera->GetProjectionType() != eCameraProj_Perspective)
    t = f.m_fTop;
  else if (f.m_fNear == 0.0f)
    t = CLODModel3d::DEFAULT_REFERENCE_TANGENT_HALF_FOV;  // no tangent without a near distance
  else
    t = std::fabs(f.m_fTop / f.m_fNear);
  // A value this close to zero would make the quotient below explode, so the distances stay as
  // they are.
  if (std::fabs(t) < 0.001f) return 1.0f;
  // A narrower view moves the switches outwards: a tangent of 0.2071 against a reference of 0.4142
  // gives 2, and a level that ended at 50 now ends at 100.
  return SConfig::m_fReferenceTangentHalfFov / t;
}

void CInstancingLODModel3d::WriteGroupKeys(SInstanceGroup& group, uint8_t* data, const CFrustum& frustum,
                                           const GVector3& eye) const {
  const CVertexBufferEditor editor(data, group.GetNumInstances(), group.m_pActive->GetElementSize());
  const SInstanceSortContext context{eye, &frustum, m_fInstanceRadius};
  // The offsets at the end of the call must be in the order of the lambda's parameters: key,
  // position, scale. The key is stored in the vertex, so sorting needs no table beside the buffer.
  editor.ForEach(
      [&context](uint8_t* key, uint8_t* position, uint8_t* scale) {
        float value = 0.0f;
        ComputeInstanceSortKey(context, ReadInstancingVector(position, 0), ReadInstancingVector(scale, 0), value);
        std::memcpy(key, &value, sizeof value);
      },
      group.m_oKey.offset, group.m_oPosition.offset, group.m_oScale.offset);
}

void CInstancingLODModel3d::UpdateLodIndicesRange(SInstanceGroup& group, const uint8_t* data, float c) const {
  const unsigned n = group.GetNumInstances();
  const unsigned size = group.m_pActive->GetElementSize();
  const unsigned keyOffset = group.m_oKey.offset;
  auto key = [&](unsigned i) { return ReadInstancingKey(data + static_cast<size_t>(i) * size, keyOffset); };
  // Finds the first instance whose key is not below target, walking from hint in either direction.
  // It needs only the smaller keys to lie before the others, which a band-wise order already gives
  // at every level distance.
  auto search = [&](unsigned hint, float target) {
    unsigned i = hint < n ? hint : n;
    while (i > 0 && key(i - 1) >= target) --i;
    while (i < n && key(i) < target) ++i;
    return i;
  };
  if (group.m_aRanges.size() < m_aLevels.size()) group.m_aRanges.resize(m_aLevels.size());
  unsigned previousEnd = 0;
  for (unsigned level = 0; level < m_aLevels.size(); ++level) {
    const float start = c * m_aLevels[level].m_fStart;
    const float end = c * m_aLevels[level].m_fEnd;
    IndicesRange& range = group.m_aRanges[level];
    // Ranges are half open. Keys 100, 900, 2500, 6400 and 12000 with levels 0 to 50 and 50 to 100
    // give 0..2 and 2..4: the key equal to 2500 goes to the second level, and the last instance is
    // in no range. Starting from the previous end keeps the walk short when levels adjoin.
    range.m_uFirst = search(previousEnd, start * start);
    range.m_uEnd = search(range.m_uFirst, end * end);
    previousEnd = range.m_uEnd;
  }
}

void CInstancingLODModel3d::SortInstances(const CCamera* camera) {
  const float c = CalculateSwitchDistanceCorrection(camera);
  // The camera and frustum are brought into model space once, which spares transforming each
  // instance; the keys are therefore distances in the model's units.
  GMatrix toModel = GetWorldMatrix();
  toModel.InvertON();
  const GVector3 eye = camera->GetWorldMatrix().GetTranslation().GetTransformedPoint(toModel);
  CFrustum frustum;
  camera->BuildWorldFrustum(frustum);
  frustum.TransformON(toModel);
  for (unsigned g = 0; g < m_apGroups.size(); ++g) {
    SInstanceGroup& group = *m_apGroups[g];
    // The sort writes into the buffer that was not drawn last. That buffer keeps the order and
    // keys of an older sort, which does no harm because the keys are all written anew before
    // ordering.
    group.SwapBuffers();
    if (!group.m_pActive) continue;
    // The lock lasts for one pass of the loop and is also given back on continue.
    InstancingBufferLock lock(group.m_pActive, BUFFERLOCK_READWRITE);
    const unsigned n = group.GetNumInstances();
    if (!lock.Data() || !group.ElementsFit()) {
      // Nothing can be read: no level draws this group.
      for (unsigned i = 0; i < group.m_aRanges.size(); ++i) group.m_aRanges[i] = IndicesRange{};
      continue;
    }
    WriteGroupKeys(group, lock.Data(), frustum, eye);
    const CVertexBufferEditor editor(lock.Data(), n, group.m_pActive->GetElementSize());
    const unsigned keyOffset = group.m_oKey.offset;
    // This way orders the keys completely unless a pass limit stops it, and it costs little when
    // the order has hardly changed since this buffer's last sort.
    if (m_oConfig.m_uSortMethod == SORT_COCKTAIL) {
      if (n > 1) {
        auto key = [&](unsigned i) { return ReadInstancingKey(editor.GetVertex(i), keyOffset); };
        unsigned lo = 0, hi = n - 1, pairs = 0;
        for (;;) {
          bool swapped = false;
          for (unsigned i = lo; i < hi; ++i)
            if (key(i) > key(i + 1)) {
              SwapInstancingVertices(editor, i, i + 1);
              swapped = true;
            }
          if (!swapped) break;
          // The forward pass has carried the largest key to hi, and the backward pass will carry
          // the smallest to lo, so both ends can be left out afterwards. Keys 5, 3, 1 become 3, 1,
          // 5 and then 1, 3, 5.
          --hi;
          swapped = false;
          for (unsigned i = hi; i > lo; --i)
            if (key(i - 1) > key(i)) {
              SwapInstancingVertices(editor, i - 1, i);
              swapped = true;
            }
          ++lo;
          ++pairs;
          // A pass limit of 0 means none. With a limit the order may still be incomplete, and the
          // ranges are then found in the order as it stands.
          if ((m_oConfig.m_uCocktailPassLimit != 0 && pairs == m_oConfig.m_uCocktailPassLimit) || !swapped || lo >= hi)
            break;
        }
      }
    } else if (n > 1) {
      // Exact order is not needed to draw: it is enough that each instance lies in the right band
      // between two level distances.
      PartitionInstancesByDistances(editor, m_afDistances, 0, m_afDistances.size(), 0, n, c, keyOffset);
    }
    // Reads the keys through the lock, so it has to run before this pass ends.
    UpdateLodIndicesRange(group, lock.Data(), c);
  }
}

void CInstancingLODModel3d::PrepareForRendering(const CRenderDevice* device, const CCamera* camera) {
  if (!camera) return;
  // Sorts even if the camera has not moved. Noting the position keeps a following Render from the
  // same place from sorting again.
  m_vLastCameraPosition = camera->GetWorldMatrix().GetTranslation();
  SortInstances(camera);
  if (device) m_uLastSortFrame = device->GetFrameId();
}

// ---------------------------------------------------------------- drawing

void CInstancingLODModel3d::Render(const CRenderDeviceStateContext& context, const CCamera* camera,
                                   uint32_t flags) const {
  if (IsHidden() || m_aLevels.size() == 0) return;
  CRenderDevice* device = context.GetRenderDevice();
  if (!device) return;
  // Drawing moves the instances inside the model's own buffers.
  CInstancingLODModel3d* self = const_cast<CInstancingLODModel3d*>(this);
  // The test is made at most once per frame after the first time, so several draws in a frame
  // share one order. The frame is noted even when an unmoved camera made sorting needless.
  if (m_oConfig.m_bSortOnRender && camera && (!m_bSorted || device->GetFrameId() != m_uLastSortFrame)) {
    const GVector3 eye = camera->GetWorldMatrix().GetTranslation();
    if (!(eye == m_vLastCameraPosition)) {
      self->m_vLastCameraPosition = eye;
      self->SortInstances(camera);
    }
    self->m_uLastSortFrame = device->GetFrameId();
    self->m_bSorted = true;
  }
  device->SetTransform(TRANSFORM_WORLD, GetWorldMatrix());
  CMaterial* overrideMaterial = (flags & RENDER_OVERRIDE_MATERIAL) ? device->GetOverrideMaterial() : nullptr;
  unsigned first = 0, end = 0;
  // The range is stored in the mesh itself, so it has to be set directly before each draw: a mesh
  // listed in two levels is drawn twice with different ranges.
  GetCurrentLodRange(first, end);
  for (unsigned level = first; level < end; ++level)
    for (unsigned m = 0; m < m_aLevels[level].m_aMeshes.size(); ++m)
      if (self->SetCurrentInstanceBufferRange(level, m) == MESH_SUCCESS)
        m_aLevels[level].m_aMeshes[m].m_pMesh->Render(context, overrideMaterial, nullptr, nullptr);
}

// ---------------------------------------------------------------- diagnostics

void CInstancingLODModel3d::LogInstancesLodLayout() const {
  // Indexed by the set of levels holding an instance, one bit per level: '-' for none, '1' for
  // level 0, '2' for level 1, '3' for both, and '#' for sets of 16 and above.
  static const char kMarks[] = "-123456789ABCDEF#";
  for (unsigned g = 0; g < m_apGroups.size(); ++g) {
    const SInstanceGroup& group = *m_apGroups[g];
    std::string line;
    for (unsigned i = 0; i < group.GetNumInstances(); ++i) {
      unsigned mask = 0;
      for (unsigned level = 0; level < group.m_aRanges.size() && level < 32; ++level) {
        const bool in = m_oConfig.m_bFixedLevel ? level == m_oConfig.m_uFixedLevel
                                                : group.m_aRanges[level].m_uFirst <= i && i < group.m_aRanges[level].m_uEnd;
        if (in) mask |= 1u << level;
      }
      line += kMarks[mask < 16 ? mask : 16];
    }
    line += '\n';
  }
}

bool CInstancingLODModel3d::FindOutOfRangeInstance(InstanceInfo* info) const {
  if (info) *info = InstanceInfo{NO_INSTANCE, NO_INSTANCE, NO_INSTANCE, 0.0f};
  for (unsigned g = 0; g < m_apGroups.size(); ++g) {
    const SInstanceGroup& group = *m_apGroups[g];
    if (!group.ElementsFit()) continue;
    InstancingBufferLock lock(group.m_pActive, BUFFERLOCK_READONLY);
    if (!lock.Data()) continue;
    const unsigned n = group.GetNumInstances();
    for (unsigned level = 0; level < group.m_aRanges.size() && level < m_aLevels.size(); ++level) {
      const float start = m_aLevels[level].m_fStart, end = m_aLevels[level].m_fEnd;
      const unsigned last = std::min(group.m_aRanges[level].m_uEnd, n);
      for (unsigned i = group.m_aRanges[level].m_uFirst; i < last; ++i) {
        const float key = ReadInstancingKey(lock.Data() + static_cast<size_t>(i) * group.m_pActive->GetElementSize(),
                                            group.m_oKey.offset);
        // Keys are squares, so the bounds are squared as well; both ends are allowed here. A key
        // that is not a number fails the comparisons and is reported too.
        if (key >= start * start && key <= end * end) continue;
        if (info) *info = InstanceInfo{g, i, level, std::sqrt(key)};
        return false;
      }
    }
  }
  return true;
}

// Returns the first instance whose stored key is not exactly its squared distance from the camera,
// with no tolerance. NO_INSTANCE means that all match, but also that nothing could be checked.
uint32_t CInstancingLODModel3d::FindInstanceWithUnmatchingDistance(unsigned level, unsigned mesh,
                                                                   const GVector3& cameraPosition) const {
  if (level >= m_aLevels.size() || mesh >= m_aLevels[level].m_aMeshes.size()) return NO_INSTANCE;
  const SInstanceGroup* group = m_aLevels[level].m_aMeshes[mesh].m_pGroup;
  if (!group || !group->ElementsFit()) return NO_INSTANCE;
  GMatrix inverse;
  if (!GetWorldMatrix().GetInverse(inverse)) return NO_INSTANCE;
  const GVector3 eye = cameraPosition.GetTransformedPoint(inverse);
  InstancingBufferLock lock(group->m_pActive, BUFFERLOCK_READONLY);
  if (!lock.Data()) return NO_INSTANCE;
  for (unsigned i = 0; i < group->GetNumInstances(); ++i) {
    const uint8_t* v = lock.Data() + static_cast<size_t>(i) * group->m_pActive->GetElementSize();
    const float d2 = (ReadInstancingVector(v, group->m_oPosition.offset) - eye).Length2();
    if (ReadInstancingKey(v, group->m_oKey.offset) != d2) return i;
  }
  return NO_INSTANCE;
}

// ---------------------------------------------------------------- copies

void CInstancingLODModel3d::Instance(CObject3d& target) const {
  CModel3d::Instance(target);
  CInstancingLODModel3d* model = dynamic_cast<CInstancingLODModel3d*>(&target);
  if (!model || model == this) return;
  // References first: the target may already share some of these.
  for (unsigned i = 0; i < m_apGroups.size(); ++i) m_apGroups[i]->AddRef();
  for (unsigned i = 0; i < m_aLevels.size(); ++i)
    for (unsigned j = 0; j < m_aLevels[i].m_aMeshes.size(); ++j) m_aLevels[i].m_aMeshes[j].m_pMesh->AddRef();
  model->ReleaseLevels();
  model->ReleaseGroups();
  // The groups are shared and not copied: a sort through either model swaps the same buffers and
  // rewrites the same ranges. The references were counted above.
  model->m_apGroups = m_apGroups;
  model->m_aLevels.resize(m_aLevels.size());
  for (unsigned i = 0; i < m_aLevels.size(); ++i) {
    model->m_aLevels[i].m_aMeshes = m_aLevels[i].m_aMeshes;
    model->m_aLevels[i].m_fStart = m_aLevels[i].m_fStart;
    model->m_aLevels[i].m_fEnd = m_aLevels[i].m_fEnd;
  }
  model->m_afDistances = m_afDistances;
  model->m_oConfig = m_oConfig;
  model->m_vLastCameraPosition = m_vLastCameraPosition;
  model->m_fInstanceRadius = m_fInstanceRadius;
  model->m_uLastSortFrame = m_uLastSortFrame;
  model->m_bSorted = m_bSorted;
}

void CInstancingLODModel3d::Copy(CObject3d& target, CWorld* world) const {
  CModel3d::Copy(target, world);
  CInstancingLODModel3d* model = dynamic_cast<CInstancingLODModel3d*>(&target);
  if (!model || model == this) return;
  model->ReleaseLevels();
  model->ReleaseGroups();
  for (unsigned g = 0; g < m_apGroups.size(); ++g) {
    SInstanceGroup* group = m_apGroups[g]->Clone();
    if (group && !model->m_apGroups.push_back(group)) {
      group->Release();
      group = nullptr;
    }
    // A null keeps the target's list parallel to the source's. If the second of three groups
    // cannot be cloned, the third is still found at index 2.
    if (!group) model->m_apGroups.push_back(nullptr);
  }
  const CGrowableArray<CMesh*>& targetMeshes = model->m_apMeshes;
  model->m_aLevels.resize(m_aLevels.size());
  for (unsigned i = 0; i < m_aLevels.size(); ++i) {
    SLODData& to = model->m_aLevels[i];
    to.m_fStart = m_aLevels[i].m_fStart;
    to.m_fEnd = m_aLevels[i].m_fEnd;
    for (unsigned j = 0; j < m_aLevels[i].m_aMeshes.size(); ++j) {
      const SMeshData& from = m_aLevels[i].m_aMeshes[j];
      // Pointers of the source mean nothing in the target, so the mesh and the group are turned
      // into positions in the source's lists and looked up at the same positions in the target's.
      unsigned meshAt = 0, groupAt = 0;
      while (meshAt < m_apMeshes.size() && m_apMeshes[meshAt] != from.m_pMesh) ++meshAt;
      while (groupAt < m_apGroups.size() && m_apGroups[groupAt] != from.m_pGroup) ++groupAt;
      CMesh* mesh = meshAt < targetMeshes.size() ? targetMeshes[meshAt] : nullptr;
      SInstanceGroup* group = groupAt < model->m_apGroups.size() ? model->m_apGroups[groupAt] : nullptr;
      // An entry missing either part is left out, since other methods use an entry's mesh without
      // testing it.
      if (!mesh || !group) continue;
      mesh->AddRef();
      // The copied mesh draws from its own group's buffer.
      mesh->SetInstanceBuffer(group->m_pActive, 0, group->GetNumInstances());
      to.m_aMeshes.push_back(SMeshData{mesh, group});
    }
  }
  // A group that could not be copied leaves no gap behind.
  for (unsigned g = model->m_apGroups.size(); g-- > 0;)
    if (!model->m_apGroups[g]) model->m_apGroups.erase(model->m_apGroups.begin() + g);
  model->m_afDistances = m_afDistances;
  model->m_oConfig = m_oConfig;
  model->m_vLastCameraPosition = m_vLastCameraPosition;
  model->m_fInstanceRadius = m_fInstanceRadius;
  model->m_uLastSortFrame = m_uLastSortFrame;
  model->m_bSorted = m_bSorted;
}

// ---------------------------------------------------------------- archive

SerializeResult CInstancingLODModel3d::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const CModel3d*>(this), ClassId::CModel3d);
  stream << static_cast<uint32_t>(m_apGroups.size());
  for (unsigned i = 0; i < m_apGroups.size(); ++i) archive->SaveObject(m_apGroups[i], ClassId::SInstanceGroup);
  stream << static_cast<uint32_t>(m_aLevels.size());
  for (unsigned i = 0; i < m_aLevels.size(); ++i) {
    const SLODData& level = m_aLevels[i];
    stream << static_cast<uint32_t>(level.m_aMeshes.size());
    for (unsigned j = 0; j < level.m_aMeshes.size(); ++j) {
      archive->SaveObject(level.m_aMeshes[j].m_pMesh, ClassId::CMesh);
      // A group is written both in the list and with each entry that uses it; on loading, adopt
      // accepts the repeats without holding a group twice.
      archive->SaveObject(level.m_aMeshes[j].m_pGroup, ClassId::SInstanceGroup);
    }
    stream << level.m_fStart << level.m_fEnd;
  }
  stream << static_cast<uint32_t>(m_afDistances.size());
  for (unsigned i = 0; i < m_afDistances.size(); ++i) stream << m_afDistances[i];
  stream << static_cast<uint8_t>(m_oConfig.m_bFixedLevel ? 1 : 0) << m_oConfig.m_uFixedLevel
         << static_cast<uint8_t>(m_oConfig.m_bSortOnRender ? 1 : 0) << m_oConfig.m_uSortMethod
         << m_oConfig.m_uCocktailPassLimit;
  // The sort frame and the sorted flag are not stored; Load resets them, so the first Render with
  // a camera looks at the position again.
  stream << m_vLastCameraPosition << m_fInstanceRadius;
  return SerializeResult{ClassId::CInstancingLODModel3d, 0, nullptr};
}

SerializeResult CInstancingLODModel3d::Load(ArchiveStream& stream, unsigned int) {
  const SerializeResult ok{ClassId::CInstancingLODModel3d, 0, nullptr};
  Archive* archive = stream.GetOwner();
  archive->LoadInterface(static_cast<CModel3d*>(this), ClassId::CModel3d, Archive::eINTERFACE_BASE);
  ReleaseLevels();
  ReleaseGroups();
  m_afDistances.clear();
  m_uLastSortFrame = 0;
  m_bSorted = false;
  // Every group the archive hands over is held at once (and only once), so
  // none is lost or freed twice whatever the rest of the record holds.
  auto adopt = [this](SInstanceGroup* group) {
    if (!group) return;
    for (unsigned i = 0; i < m_apGroups.size(); ++i)
      if (m_apGroups[i] == group) return;
    if (m_apGroups.push_back(group)) group->AddRef();
  };
  uint32_t groups = 0;
  stream >> groups;
  if (!stream.CheckCount(groups, 1)) return ok;
  for (uint32_t i = 0; i < groups && stream.CanContinue(); ++i) {
    SInstanceGroup* group = nullptr;
    archive->LoadObject(group, ClassId::SInstanceGroup);
    adopt(group);
  }
  uint32_t levels = 0;
  stream >> levels;
  // Twelve bytes is what a level without meshes takes: its mesh count and two distances of four
  // bytes each.
  if (!stream.CheckCount(levels, 12)) return ok;
  if (!m_aLevels.resize(levels)) {
    stream.SetError(eARCHIVE_LOAD_FAILED);
    return ok;
  }
  for (uint32_t i = 0; i < levels && stream.CanContinue(); ++i) {
    SLODData& level = m_aLevels[i];
    uint32_t meshes = 0;
    stream >> meshes;
    if (!stream.CheckCount(meshes, 2)) return ok;
    for (uint32_t j = 0; j < meshes && stream.CanContinue(); ++j) {
      CMesh* mesh = nullptr;
      SInstanceGroup* group = nullptr;
      archive->LoadObject(mesh, ClassId::CMesh);
      archive->LoadObject(group, ClassId::SInstanceGroup);
      // A group that was missing from the list above is still taken up here, so the entry never
      // points to a group the model does not hold unless the list could not grow.
      adopt(group);
      if (mesh) mesh->AddRef();
      // If the entry cannot be stored, its reference goes back at once, as ReleaseLevels would not
      // find it.
      if (!level.m_aMeshes.push_back(SMeshData{mesh, group}) && mesh) mesh->Release();
    }
    stream >> level.m_fStart >> level.m_fEnd;
  }
  uint32_t distances = 0;
  stream >> distances;
  if (!stream.CheckCount(distances, 4)) return ok;
  // These values are read to keep the place in the stream; CollectLodDistances replaces them once
  // the record has passed its check.
  for (uint32_t i = 0; i < distances && stream.CanContinue(); ++i) {
    float d = 0.0f;
    stream >> d;
    m_afDistances.push_back(d);
  }
  uint8_t fixed = 0, sortOnRender = 1;
  stream >> fixed >> m_oConfig.m_uFixedLevel >> sortOnRender >> m_oConfig.m_uSortMethod >>
      m_oConfig.m_uCocktailPassLimit;
  m_oConfig.m_bFixedLevel = fixed != 0;
  m_oConfig.m_bSortOnRender = sortOnRender != 0;
  stream >> m_vLastCameraPosition >> m_fInstanceRadius;
  if (!stream.CanContinue()) return ok;
  // Checked before anything uses the entries, because other methods call through the mesh pointers
  // untested. A refused record leaves the model without levels or groups.
  if (const char* why = CheckLoaded()) {
    ReleaseLevels();
    ReleaseGroups();
    m_afDistances.clear();
    return SerializeResult{ClassId::CInstancingLODModel3d, 2, why};
  }
  // The partition sort walks the distances: keep them as the levels say.
  CollectLodDistances();
  for (unsigned i = 0; i < m_apGroups.size(); ++i) {
    // The element offsets are looked up afresh in the loaded buffer, since the sort reads and
    // writes keys through them.
    m_apGroups[i]->FindElements();
    if (m_apGroups[i]->m_aRanges.size() < m_aLevels.size()) m_apGroups[i]->m_aRanges.resize(m_aLevels.size());
  }
  return ok;
}

// Returns the reason for refusal, or null when every entry has a mesh and a group with a buffer.
// Groups without a mesh entry are not looked at; SortInstances passes over one that has no active
// buffer.
const char* CInstancingLODModel3d::CheckLoaded() const {
  for (unsigned i = 0; i < m_aLevels.size(); ++i)
    for (unsigned j = 0; j < m_aLevels[i].m_aMeshes.size(); ++j) {
      const SMeshData& entry = m_aLevels[i].m_aMeshes[j];
      if (!entry.m_pMesh || !entry.m_pGroup) return "Instancing LOD mesh entry without mesh or group.";
      if (!entry.m_pGroup->m_pActive) return "Instancing LOD group without instance buffer.";
    }
  return nullptr;
}

}  // namespace ORV
