// ORV::CLODModel3d: a model whose meshes are grouped into levels of detail.
// The mesh list holds the levels back to back, finest first; each level is
// used up to its end distance. When drawn the model picks one level from
// the distance between its bounding-sphere centre and the camera, scaled
// by the camera's field of view against a reference one (a zoomed-in
// camera sees the model as nearer), or uses a level fixed by the caller.
// There is no hysteresis: the level is chosen anew at every render.
#pragma once

#include <utility>

#include "engine/scene/Model3d.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CLODModel3d : public CModel3d {
 public:
  static constexpr uint32_t LODLEVEL_AUTO = 0xFFFFFFFFu;
  // Passed as tangent: no field-of-view correction.
  static constexpr float USE_REFERENCE_FOV_TANGENT = 0.0f;
  // tan of half a 45-degree field of view.
  static const float DEFAULT_REFERENCE_TANGENT_HALF_FOV;

  CLODModel3d();
  ~CLODModel3d() override;

  unsigned GetClassId() const override { return ClassId::CLODModel3d; }
  using CModel3d::Copy;
  using CModel3d::Instance;

  static CObject3d* Create();

  unsigned GetNumLODs() const { return m_afSquaredEnds.size(); }
  unsigned GetActiveLOD() const { return m_uActiveLevel; }
  // A level at or past the number of levels is stored as that number: the
  // model then draws nothing. LODLEVEL_AUTO restores the automatic choice.
  void SetActiveLOD(unsigned level);

  // Class-wide settings shared by every LOD model.
  static void EnableFOVCorrection(bool enable) { m_FOVCorrectionEnabled = enable; }
  static bool IsFOVCorrectionEnabled() { return m_FOVCorrectionEnabled; }
  static void SetReferenceTangentHalfFov(float t) { m_referenceTangentHalfFov = t; }
  static float GetReferenceTangentHalfFov() { return m_referenceTangentHalfFov; }

  // The first level whose squared end is strictly beyond the corrected
  // squared distance; the number of levels when none is (nothing drawn).
  unsigned GetLODLevelBySquareDistance(float squaredDistance, float tangentHalfFov) const;
  unsigned GetLODLevelByDistance(float distance, float tangentHalfFov) const {
    return GetLODLevelBySquareDistance(distance * distance, tangentHalfFov);
  }
  unsigned GetLODLevel(float squaredDistance) const {
    return GetLODLevelBySquareDistance(squaredDistance, USE_REFERENCE_FOV_TANGENT);
  }
  unsigned GetLODLevel(const CCamera* camera) const;
  // A level past the last uses the last; 0 without levels.
  float GetLODEndDistance(unsigned level) const;
  float GetLODStartDistance(unsigned level) const;
  // The level's meshes (no references taken); empty for a missing level.
  void GetLODMeshes(unsigned level, CGrowableArray<CMesh*>& out) const;

  virtual unsigned AddLODLevel(const CGrowableArray<CMesh*>& meshes, float endDistance, bool recompute) {
    return AddLODLevelBySquareDistance(meshes, endDistance * endDistance, recompute);
  }
  // Inserted in end-distance order (after levels with an equal end);
  // answers the new level's place.
  virtual unsigned AddLODLevelBySquareDistance(const CGrowableArray<CMesh*>& meshes, float squaredEnd,
                                               bool recompute);
  // Releases the level's meshes; nothing for a missing level.
  virtual void RemoveLODLevel(unsigned level);
  // Kept for callers; a level's meshes and end change only by removing and
  // adding it again.
  virtual void SetLODData(unsigned, const CGrowableArray<CMesh*>&, bool) {}
  void SetLODEndDistance(unsigned, float) {}

  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;
  void Copy(CObject3d& target, CWorld* world) const override;
  void Instance(CObject3d& target) const override;

  // ---- stream archive (record under ClassId::CLODModel3d)
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // Memory image (288 bytes): the model, the level ends at 256 and 268,
  // the active level at 280.
  unsigned Serialize(GArchive& archive) override;

 protected:
  // First and one-past-last mesh-list index of an existing level.
  std::pair<unsigned, unsigned> GetMeshesRange(unsigned level) const;

 private:
  static float CalculateTangentHalfFOV(const CCamera* camera);
  static float CalculateSwitchDistanceCorrection(float tangentHalfFov);
  // Why loaded levels cannot be used with the mesh list, or null.
  const char* CheckLoadedLevels() const;

  CGrowableArray<uint32_t> m_auLevelEnds;
  CGrowableArray<float> m_afSquaredEnds;
  uint32_t m_uActiveLevel;

  static bool m_FOVCorrectionEnabled;
  static float m_referenceTangentHalfFov;
};

}  // namespace ORV
