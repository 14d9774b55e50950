// The memory-image walk of instancing LOD models (336 bytes): the model
// (256), the instance groups at 256, the levels at 268, the level distances
// at 280, the configuration at 292 (fixed-level byte, fixed level, sort-on-
// render byte, sort method, cocktail pass limit), the last camera position
// at 312, the instance radius at 324 and the last sort frame at 328.
//
// A group is a 32-byte block: the drawn and back instance buffers at 0 and
// 4, three words for the instance elements (never imaged: looked up again
// in the drawn buffer) and the level ranges at 20 (first, end). A level is
// 20 bytes: its entries at 0 (8 bytes: the mesh and the group it draws
// from), its start and end at 12 and 16. Groups are written once per model
// and the entries point at the model's own group blocks; a loaded model
// owns its groups (models that shared groups through Instance load with
// groups of their own).
//
// A loaded model holds every group once, every group holds both buffers
// (which must agree in size and layout), every entry its mesh; an entry
// without mesh or with a group the model does not list is refused, as in a
// record. The radius is recomputed, the sort starts afresh.
#include "engine/render/VertexBuffer.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "orv/GArchive.h"
#include "orv/ImageValues.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// The groups a walk built, each with the holder the model will take over;
// released unless adopted.
struct InstancingImageGroups {
  CGrowableArray<SInstanceGroup*> groups;
  CGrowableArray<uint32_t> offsets;
  ~InstancingImageGroups() {
    for (SInstanceGroup* group : groups) group->Release();
  }
  SInstanceGroup* Find(uint32_t offset) const {
    for (unsigned i = 0; i < offsets.size(); ++i)
      if (offsets[i] == offset) return groups[i];
    return nullptr;
  }
};

void WalkInstanceGroup(GArchive& a, SInstanceGroup& group) {
  a.Pointer(0, group.m_pActive);
  a.Pointer(4, group.m_pBack);
  a.Blank(8);
  a.Blank(12);
  a.Blank(16);
  a.Array(20, group.m_aRanges, 8, [](GArchive& b, IndicesRange& range) {
    b.Plain(0, range.m_uFirst);
    b.Plain(4, range.m_uEnd);
  });
}

// Loading: a new group from the current block, kept in built.
void LoadInstanceGroup(GArchive& a, uint32_t offset, InstancingImageGroups& built) {
  SInstanceGroup* group = GMemNew<SInstanceGroup>(gmem, __FILE__, __LINE__, __func__);
  if (!group) {
    a.FailWalk();
    return;
  }
  group->AddRef();
  if (!built.groups.push_back(group)) {
    group->Release();
    a.FailWalk();
    return;
  }
  if (!built.offsets.push_back(offset)) {
    a.FailWalk();
    return;
  }
  WalkInstanceGroup(a, *group);
  if (a.WalkFailed()) {
    // The walk wrote the pointers without references: the group must not
    // release them.
    group->m_pActive = group->m_pBack = nullptr;
    return;
  }
  IVertexBuffer* active = group->m_pActive;
  IVertexBuffer* back = group->m_pBack;
  if (!active || !back || active->GetNumElements() != back->GetNumElements() ||
      active->GetElementSize() != back->GetElementSize()) {
    group->m_pActive = group->m_pBack = nullptr;
    a.FailWalk();
    return;
  }
  active->AddRef();
  back->AddRef();
  group->FindElements();
}

}  // namespace

unsigned CInstancingLODModel3d::Serialize(GArchive& archive) {
  CModel3d::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 336;
  const bool loading = archive.IsLoading();
  InstancingImageGroups built;
  // Building: a group's block is keyed by its slot in this model's list.
  auto keyOf = [this](const SInstanceGroup* group) -> const void* {
    for (unsigned i = 0; i < m_apGroups.size(); ++i)
      if (m_apGroups[i] == group) return &m_apGroups[i];
    return nullptr;
  };

  CGrowableArray<SInstanceGroup*> groups;
  if (!loading) groups = m_apGroups;
  archive.Array(256, groups, 4, [&](GArchive& a, SInstanceGroup*& group) {
    uint32_t target = 0;
    const void* key = loading ? nullptr : keyOf(group);
    if (!loading && !key) {
      a.FailWalk();
      return;
    }
    a.SharedBlock(0, key, 32, target, [&](GArchive& b) {
      if (loading)
        LoadInstanceGroup(b, target, built);
      else
        WalkInstanceGroup(b, *group);
    });
    if (loading && !a.WalkFailed()) {
      group = built.Find(target);
      if (!group) a.FailWalk();
    }
  });

  CGrowableArray<SLODData> levels;
  if (!loading) levels = m_aLevels;
  archive.Array(268, levels, 20, [&](GArchive& a, SLODData& level) {
    a.Array(0, level.m_aMeshes, 8, [&](GArchive& b, SMeshData& entry) {
      if (loading) entry = SMeshData{nullptr, nullptr};
      b.Pointer(0, entry.m_pMesh);
      uint32_t target = 0;
      const void* key = loading ? nullptr : keyOf(entry.m_pGroup);
      if (!loading && !key) {
        b.FailWalk();
        return;
      }
      // An entry's group is one of the listed ones, walked already.
      b.SharedBlock(4, key, 32, target, [](GArchive& c) { c.FailWalk(); });
      if (loading && !b.WalkFailed()) {
        entry.m_pGroup = built.Find(target);
        if (!entry.m_pMesh || !entry.m_pGroup) b.FailWalk();
      }
    });
    a.Plain(12, level.m_fStart);
    a.Plain(16, level.m_fEnd);
  });
  CGrowableArray<float> distances;
  if (!loading) distances = m_afDistances;
  archive.Array(280, distances, 4, [](GArchive& a, float& d) { a.Plain(0, d); });

  SConfig config = m_oConfig;
  archive.Plain(292, config.m_bFixedLevel);
  archive.Plain(296, config.m_uFixedLevel);
  archive.Plain(300, config.m_bSortOnRender);
  archive.Plain(304, config.m_uSortMethod);
  archive.Plain(308, config.m_uCocktailPassLimit);
  GVector3 camera = m_vLastCameraPosition;
  SerializeValue(archive, 312, camera);
  archive.Plain(324, m_fInstanceRadius);
  archive.Blank(328);
  if (!loading || archive.WalkFailed()) return 336;

  ReleaseLevels();
  ReleaseGroups();
  // Each listed group once, with the holder the walk made for it.
  for (SInstanceGroup* group : groups) {
    bool listed = false;
    for (SInstanceGroup* held : m_apGroups) listed = listed || held == group;
    if (!listed && m_apGroups.push_back(group)) group->AddRef();
  }
  m_aLevels.swap(levels);
  for (SLODData& level : m_aLevels)
    for (SMeshData& entry : level.m_aMeshes) entry.m_pMesh->AddRef();
  m_oConfig = config;
  m_vLastCameraPosition = camera;
  m_uLastSortFrame = 0;
  m_bSorted = false;
  if (CheckLoaded()) {
    ReleaseLevels();
    ReleaseGroups();
    archive.FailWalk();
    return 336;
  }
  CollectLodDistances();
  for (SInstanceGroup* group : m_apGroups)
    if (group->m_aRanges.size() < m_aLevels.size()) group->m_aRanges.resize(m_aLevels.size());
  m_fInstanceRadius = ComputeInstanceRadius();
  return 336;
}

}  // namespace ORV
