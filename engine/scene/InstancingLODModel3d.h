// ORV::CInstancingLODModel3d: a model that draws many copies of the same
// geometry with hardware instancing and levels of detail (crowds, track-side
// objects). Each mesh of a level draws from an instance buffer with one
// vertex per instance (translation, scale, distance key). When the camera
// has moved, at most once per device frame, every instance gets a key (its
// squared distance from the camera, or the largest float when it is outside
// the view) and the instances are reordered inside the buffer so that those
// of one level lie together; each level then draws one range per mesh.
//
// Meshes that share an instance buffer share one instance group; groups are
// counted, so models made with Instance and their source can be destroyed
// in any order. Levels are the model's own, each a distance range.
#pragma once

#include <cstdint>

#include "engine/scene/InstanceGroup.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/Model3d.h"
#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class CFrustum;
class CRenderDevice;

class ORV_API CInstancingLODModel3d : public CModel3d {
 public:
  // AddMesh flag: recompute both bounding volumes.
  static constexpr uint32_t ADDMESH_RECOMPUTE = 0x1;
  // Sort methods of the configuration.
  static constexpr uint32_t SORT_PARTITION = 0;
  static constexpr uint32_t SORT_COCKTAIL = 1;

  using SInstanceGroup = ORV::SInstanceGroup;

  struct SLODLevel {
    SLODLevel(uint32_t index) : m_uIndex(index) {}
    uint32_t m_uIndex;
  };
  struct SMeshData {
    CMesh* m_pMesh;            // one reference of the level's own
    SInstanceGroup* m_pGroup;  // one of the model's groups
  };
  struct SLODData {
    CGrowableArray<SMeshData> m_aMeshes;
    float m_fStart = 0.0f;
    float m_fEnd = 0.0f;
  };
  struct SConfig {
    bool m_bFixedLevel = false;
    uint32_t m_uFixedLevel = 0;
    bool m_bSortOnRender = true;
    uint32_t m_uSortMethod = SORT_PARTITION;
    uint32_t m_uCocktailPassLimit = 0;  // pass pairs per sort; 0 = no limit

    // Class-wide: the level distances follow the camera's field of view
    // against this reference tangent of half a field of view.
    static bool m_bAdjustDistancesOnCurrentFov;
    static float m_fReferenceTangentHalfFov;
  };
  struct InstanceInfo {
    uint32_t m_uGroup;
    uint32_t m_uInstance;
    uint32_t m_uLevel;
    float m_fDistance;
  };
  static constexpr uint32_t NO_INSTANCE = 0xFFFFFFFFu;
  static constexpr float CULLED_KEY = 3.4028235e38f;

  CInstancingLODModel3d();
  ~CInstancingLODModel3d() override;

  unsigned GetClassId() const override { return ClassId::CInstancingLODModel3d; }
  using CModel3d::Copy;
  using CModel3d::Instance;

  static CObject3d* Create();

  // ---- building
  // Adds the mesh to the level (levels up to it are made). The mesh must
  // carry an instance buffer (false otherwise, nothing added); meshes with
  // the same buffer share a group. A mesh already in the level adds
  // nothing. The instance radius is recomputed in every case.
  bool AddMesh(const SLODLevel& level, CMesh* mesh, uint32_t flags);
  void SetLodRange(const SLODLevel& level, float start, float end);
  // A missing level reads as 0..0.
  void GetLodRange(const SLODLevel& level, float& start, float& end) const;
  // Every mesh draws from buffer, one group for all.
  void SetInstanceBufferToAllMeshes(IVertexBuffer* buffer);

  // ---- what the renderer asks (level and mesh indices must exist)
  unsigned GetNumLODs() const { return m_aLevels.size(); }
  unsigned GetNumLodMeshes(unsigned level) const { return m_aLevels[level].m_aMeshes.size(); }
  const CMesh* GetMesh(unsigned level, unsigned mesh) const { return m_aLevels[level].m_aMeshes[mesh].m_pMesh; }
  unsigned GetNumInstanceGroups() const { return m_apGroups.size(); }
  const SInstanceGroup* GetInstanceGroup(unsigned i) const { return m_apGroups[i]; }
  SConfig& GetConfig() { return m_oConfig; }
  const SConfig& GetConfig() const { return m_oConfig; }
  const CGrowableArray<float>& GetLodDistances() const { return m_afDistances; }
  float GetInstanceRadius() const { return m_fInstanceRadius; }
  unsigned GetLastSortFrame() const { return m_uLastSortFrame; }
  // The levels to draw, [first, end).
  void GetCurrentLodRange(unsigned& first, unsigned& end) const;
  // Gives the mesh its group's range for the level: MESH_SUCCESS, or
  // MESH_FAILURE (nothing changed) for an empty range or a missing entry.
  eMeshResult SetCurrentInstanceBufferRange(unsigned level, unsigned mesh);
  // Sorts for the camera now and records the device's frame.
  void PrepareForRendering(const CRenderDevice* device, const CCamera* camera);

  // ---- diagnostics
  // The layout of every group, one character per instance; built for a
  // debugger, written nowhere.
  void LogInstancesLodLayout() const;
  // False at the first instance whose key lies outside its level's range
  // (info, when given, says which); true when all fit.
  bool FindOutOfRangeInstance(InstanceInfo* info) const;
  // The first instance of the entry's group whose key is not its squared
  // distance from the camera position (world space), or NO_INSTANCE.
  uint32_t FindInstanceWithUnmatchingDistance(unsigned level, unsigned mesh, const GVector3& cameraPosition) const;

  // ---- scene object
  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;
  void Copy(CObject3d& target, CWorld* world) const override;
  void Instance(CObject3d& target) const override;

  // Radius of one unscaled instance around its origin: half the diagonal
  // of the box of every mesh's own geometry plus the box centre's distance
  // from the origin; 1 without meshes.
  float ComputeInstanceRadius() const;

  // ---- stream archive (record under ClassId::CInstancingLODModel3d)
  static constexpr uint32_t kRecordVersion = 2;
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 private:
  void ExtendLodsNumber(unsigned n);
  void CollectLodDistances();
  void ReleaseLevels();
  void ReleaseGroups();
  SInstanceGroup* FindGroup(const IVertexBuffer* buffer) const;
  float CalculateSwitchDistanceCorrection(const CCamera* camera) const;
  // Trades every group's buffers and sorts them for the camera.
  void SortInstances(const CCamera* camera);
  void WriteGroupKeys(SInstanceGroup& group, uint8_t* data, const CFrustum& frustum, const GVector3& eye) const;
  void UpdateLodIndicesRange(SInstanceGroup& group, const uint8_t* data, float c) const;
  // Why the loaded levels and groups cannot be used, or null.
  const char* CheckLoaded() const;

  CGrowableArray<SInstanceGroup*> m_apGroups;
  CGrowableArray<SLODData> m_aLevels;
  CGrowableArray<float> m_afDistances;
  SConfig m_oConfig;
  GVector3 m_vLastCameraPosition;
  float m_fInstanceRadius;
  uint32_t m_uLastSortFrame;
  // Whether a sort ever ran: the first sort does not wait for the frame id
  // to move away from its initial value.
  bool m_bSorted = false;
};

}  // namespace ORV
