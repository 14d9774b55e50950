// ORV::CModel3d: the scene object that draws geometry. It holds an ordered
// list of meshes (one reference each) and a local box around the meshes
// and its children; it renders its meshes with its world matrix, keeps its
// bounding volumes from its meshes and children, answers line picks
// against the mesh triangles, and can be copied (new meshes) or instanced
// (shared meshes). Level-of-detail and instancing models build on it.
#pragma once

#include "engine/scene/AABoundingBox.h"
#include "engine/scene/Object3d.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace ORV {

class CMesh;

class ORV_API CModel3d : public CObject3d {
 public:
  // Render flag: draw every mesh with the device's override material.
  static constexpr uint32_t RENDER_OVERRIDE_MATERIAL = 0x4;

  CModel3d();
  ~CModel3d() override;

  unsigned GetClassId() const override { return ClassId::CModel3d; }
  using CObject3d::Copy;
  using CObject3d::Instance;

  // A new model with one reference, or null without memory.
  static CObject3d* Create();

  // Appends the mesh (one reference); recompute asks for both volumes.
  const CMesh* AddMesh(CMesh* mesh, bool recompute);
  // Releases the first entry equal to mesh and closes the gap; false (and
  // nothing changed) when the model does not hold it. The volumes are not
  // recomputed.
  bool RemoveMesh(const CMesh* mesh);

  const CGrowableArray<CMesh*>* GetMeshArray() const override { return &m_apMeshes; }
  const CAABoundingBox* GetLocalBoundingBox() const override { return &m_oLocalBox; }
  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;
  void RecomputeBoundingVolumes(uint32_t flags) override;
  bool IntersectLine(SPickData& pick, uint32_t options) const override;
  // The target must be a model. Copy gives it new meshes; Instance shares
  // this model's meshes.
  void Copy(CObject3d& target, CWorld* world) const override;
  void Instance(CObject3d& target) const override;

  // Same meshes in the same order.
  bool HasSameMeshes(const CModel3d& other) const;

  // ---- stream archive (record under ClassId::CModel3d)
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // Memory image (256 bytes): the scene object, the mesh list, the box.
  unsigned Serialize(GArchive& archive) override;

 protected:
  // Releases every mesh and empties the list.
  void ReleaseMeshes();
  // Draws meshes [first, last) with the world matrix and the override
  // material the flags ask for.
  void RenderMeshes(const CRenderDeviceStateContext& context, unsigned first, unsigned last, uint32_t flags) const;

  CGrowableArray<CMesh*> m_apMeshes;
  CAABoundingBox m_oLocalBox;
};

}  // namespace ORV
