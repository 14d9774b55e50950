// ORV::CInstancedModel3d: one scene object, its inner model, drawn once at
// every matrix of a list. It owns no meshes (the mesh queries answer the
// inner model's) and places the inner model at each instance in turn, so
// the inner model is left where the last instance put it. A world turns
// one of its objects into an instanced model with CreateInstancedModel3d.
// Picks never hit an instanced model: single instances are not picked.
#pragma once

#include <cstdint>

#include "engine/scene/AABoundingBox.h"
#include "engine/scene/Object3d.h"
#include "orv/GColor.h"
#include "orv/GMatrix.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace ORV {

struct SInstancedModel3dInstanceData {
  GMatrix m_mMatrix;
  GColor m_oDiffuseColorMult;  // kept and stored; drawing does not apply it
  bool m_bLightEnabled;        // likewise
};

class ORV_API CInstancedModel3d : public CObject3d {
 public:
  CInstancedModel3d();
  ~CInstancedModel3d() override;

  unsigned GetClassId() const override { return ClassId::CInstancedModel3d; }
  using CObject3d::Copy;
  using CObject3d::Instance;

  static CObject3d* Create();
  // A new instanced model of the world's object, listed in the world in
  // its place (the object's hierarchy leaves the world's list); the caller
  // gets the creation reference. Null for an object with a parent.
  static CInstancedModel3d* CreateInstancedModel3d(CWorld* world, const CObject3d* object);

  // One reference on the new inner model, the old one released; the model
  // takes its name and flags.
  void SetInnerModel(CObject3d* model, bool recompute);
  CObject3d* GetInnerModel() const { return m_poInnerModel; }
  // The inner model placed at the instance.
  const CObject3d* GetInnerModel(unsigned instance) const;

  // Instance indices must be below GetNumInstances.
  unsigned GetNumInstances() const { return m_aInstances.size(); }
  void AddInstance(const GMatrix& matrix, bool lightEnabled, const GColor& colour, bool recompute);
  void RemoveInstance(unsigned index, bool recompute);
  // The bounding volumes stay until the next recompute.
  void ClearInstances() { m_aInstances.clear(); }
  const GMatrix& GetInstanceMatrix(unsigned index) const { return m_aInstances[index].m_mMatrix; }
  void SetInstanceMatrix(unsigned index, const GMatrix& matrix, bool recompute);
  const GColor& GetInstanceDiffuseColorMult(unsigned index) const { return m_aInstances[index].m_oDiffuseColorMult; }
  void SetInstanceDiffuseColorMult(unsigned index, const GColor& c) { m_aInstances[index].m_oDiffuseColorMult = c; }
  bool GetInstanceLightEnabled(unsigned index) const { return m_aInstances[index].m_bLightEnabled; }
  void SetInstanceLightEnabled(unsigned index, bool on) { m_aInstances[index].m_bLightEnabled = on; }

  // Same inner model object and equal matrices, instance by instance
  // (colours and light flags are not compared).
  bool operator==(const CInstancedModel3d& other) const;

  // ---- scene object
  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;
  void RecomputeBoundingVolumes(uint32_t flags) override;
  const CAABoundingBox* GetLocalBoundingBox() const override { return &m_oLocalBox; }
  const CGrowableArray<CMesh*>* GetMeshArray() const override {
    return m_poInnerModel ? m_poInnerModel->GetMeshArray() : nullptr;
  }
  bool IntersectLine(SPickData& pick, uint32_t options) const override;
  void Copy(CObject3d& target, CWorld* world) const override;
  void Instance(CObject3d& target) const override;

  // ---- stream archive (record under ClassId::CInstancedModel3d)
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

  // Saved and loaded; nothing else reads them.
  const CGrowableArray<uint32_t>& GetMaterialLookup() const { return m_auMaterialLookup; }
  const CGrowableArray<uint32_t>& GetSecondLookup() const { return m_auSecondLookup; }

 private:
  CInstancedModel3d(const CInstancedModel3d&) = delete;
  CInstancedModel3d& operator=(const CInstancedModel3d&) = delete;

  // The inner model's local matrix becomes m (its world cache marked).
  void PlaceInner(const GMatrix& m) const;
  GMatrix InstanceMatrix(unsigned index) const;
  void PrecalcMaterialLookup() { m_auMaterialLookup.clear(); }

  CObject3d* m_poInnerModel;
  // Set while the inner model is being placed and visited: a hierarchy
  // that leads back here (a damaged file) is not walked again.
  mutable bool m_bVisiting = false;
  CGrowableArray<SInstancedModel3dInstanceData> m_aInstances;
  CGrowableArray<uint32_t> m_auMaterialLookup;
  CGrowableArray<uint32_t> m_auSecondLookup;
  CAABoundingBox m_oLocalBox;
};

}  // namespace ORV
