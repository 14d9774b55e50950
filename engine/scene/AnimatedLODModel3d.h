// ORV::AnimatedLODModel3d: an LOD model whose levels are skinned, each by a
// skeleton of its own (finer levels usually have more bones), sharing one
// skin-matrix palette sized for the largest of them. The drawn level's
// skeleton fills the palette at the render pass (unless the caller hands a
// palette over), and the palette is lent to the render device for the
// draw, or the level's meshes are skinned on the processor into output
// buffers made per mesh, as for the animated model.
#pragma once

#include <cstdint>

#include "engine/scene/LODModel3d.h"
#include "orv/GMatrix.h"
#include "orv/GrowableArray.h"

namespace ORV {

class CSkeleton;
class IVertexBuffer;

class ORV_API AnimatedLODModel3d : public CLODModel3d {
 public:
  struct LODSkinningData {
    CSkeleton* m_pSkeleton;  // one reference, may be null
    bool m_bUseLocalBone;
  };

  AnimatedLODModel3d();
  ~AnimatedLODModel3d() override;
  unsigned GetClassId() const override { return ClassId::AnimatedLODModel3d; }
  using CLODModel3d::Copy;
  using CLODModel3d::Instance;

  static CObject3d* Create();

  // The level's skeleton (one reference); the palette is resized for the
  // largest skeleton of all levels. A missing level changes nothing.
  void SetSkeleton(unsigned int level, CSkeleton* skeleton, bool useLocalBone);
  CSkeleton* GetSkeleton(unsigned int level) const {
    return level < m_aLevelSkins.size() ? m_aLevelSkins[level].m_pSkeleton : nullptr;
  }
  bool IsUsingLocalBone(unsigned int level) const {
    return level < m_aLevelSkins.size() && m_aLevelSkins[level].m_bUseLocalBone;
  }

  const CGrowableArray<GMatrix>& GetSkinMatrixPalette() const { return m_aPalette; }
  void SetSkinMatrixPalette(const CGrowableArray<GMatrix>& palette) { m_aPalette = palette; }
  void CompileSkinMatrixPalette(unsigned int level, CGrowableArray<GMatrix>* palette) const;
  void EnableCompileSkinPaletteAtRenderPass(bool enable) { m_bCompileAtRenderPass = enable; }
  bool IsSkinPaletteCompiledAtRenderPass() const { return m_bCompileAtRenderPass; }
  void EnableSoftwareSkinning(bool enable) { m_bSoftwareSkinning = enable; }
  bool IsSoftwareSkinningEnable() const { return m_bSoftwareSkinning; }
  // As CAnimatedModel3d::CreateSoftwareSkinData, over all levels' meshes.
  bool CreateSoftwareSkinData(uint32_t classId, uint32_t batchLimit, uint32_t alignment);
  const CGrowableArray<IVertexBuffer*>& GetOutputBuffers() const { return m_apOutputBuffers; }

  // Levels keep a skinning entry at the same position (empty when added).
  unsigned AddLODLevelBySquareDistance(const CGrowableArray<CMesh*>& meshes, float squaredEnd,
                                       bool recompute) override;
  void RemoveLODLevel(unsigned level) override;

  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;
  void ComputeWorldBoundingSphere(CBoundingSphere& out, bool centreOnly) const override;
  void ShowBoundingBox(CRenderDevice*, uint32_t) const override {}
  // The target shares this model's meshes and skeletons.
  void Instance(CObject3d& target) const override;
  bool IntersectLine(SPickData&) const { return false; }

  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 private:
  void ResizeSkinMatrixPalette();
  void ReleaseLevelSkins();
  void ReleaseSoftwareData();

  mutable CGrowableArray<GMatrix> m_aPalette;
  bool m_bCompileAtRenderPass;
  bool m_bSoftwareSkinning;
  CGrowableArray<IVertexBuffer*> m_apOutputBuffers;
  CGrowableArray<CGrowableArray<IVertexBuffer*>> m_aStreamLists;
  CGrowableArray<LODSkinningData> m_aLevelSkins;
};

}  // namespace ORV
