// ORV::CBone: a scene object that also carries a pre-skin matrix — the
// inverse of its pose when the mesh was bound — so that the pre-skin
// matrix times the bone's current world matrix moves a vertex from the
// bind pose to the bone's current pose. Bones live in the scene hierarchy
// like any object (animators move them through their local matrices); the
// skeleton that lists a bone is its only binder and is held by a plain
// pointer.
#pragma once

#include "engine/scene/Object3d.h"
#include "orv/ArchiveCollections.h"
#include "orv/GMatrix.h"

namespace ORV {

class CSkeleton;

class ORV_API CBone : public CObject3d {
 public:
  CBone();
  ~CBone() override;
  unsigned GetClassId() const override { return ClassId::CBone; }
  using CObject3d::Copy;
  using CObject3d::Instance;

  // A new bone with one reference (registered under the bone's class id).
  static CObject3d* Create();

  void Render(const CRenderDeviceStateContext&, const CCamera*, uint32_t) const override {}
  void Update(float&, float&) override {}
  // The scene object's Copy or Instance; the destination (a bone) takes
  // this bone's pre-skin matrix and stays unbound.
  void Copy(CObject3d& target, CWorld* world) const override;
  void Instance(CObject3d& target) const override;

  const GMatrix& GetPreSkinMatrix() const { return m_mPreSkin; }
  void SetPreSkinMatrix(const GMatrix& m) { m_mPreSkin = m; }
  bool IsBound() const { return m_pSkeleton != nullptr; }
  CSkeleton* GetSkeleton() const { return m_pSkeleton; }
  // out = pre-skin matrix x world matrix (refreshed when stale).
  void CalculateSkinMatrix(GMatrix& out) const;

  // Record: the scene-object part, the pre-skin matrix, the skeleton as an
  // object record. The back-pointer of a loaded bone is set by the
  // skeleton that lists it, not by the bone's own record.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 protected:
  void ProcessMatrixChanged() override {}

 private:
  friend class CSkeleton;
  void Bind(CSkeleton* skeleton, const GMatrix& preSkin) {
    m_pSkeleton = skeleton;
    m_mPreSkin = preSkin;
  }
  void Bind(CSkeleton* skeleton) { m_pSkeleton = skeleton; }
  void Unbind() { m_pSkeleton = nullptr; }

  GMatrix m_mPreSkin;
  CSkeleton* m_pSkeleton;  // no reference
};

template <>
struct ArchiveClassIdOf<CBone> {
  static constexpr uint32_t value = ClassId::CBone;
};

}  // namespace ORV
