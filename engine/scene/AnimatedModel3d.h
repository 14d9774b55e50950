// ORV::CAnimatedModel3d: a model whose meshes are deformed by a skeleton.
// It holds the skeleton (one reference) and the skin-matrix palette, one
// matrix per bone, plus a leading identity when the local bone is used
// (bone i then goes to entry i + 1). Before drawing, the palette is filled
// from the bones — by the model at the render pass, or by a caller who
// compiles into its own array on the update thread and hands it over with
// SetSkinMatrixPalette — and lent to the render device, whose skinning
// materials upload it, for the duration of the draw.
//
// Skinning on the processor: with software skinning on and skinning data on
// the meshes, each mesh is skinned into an output buffer of its own and
// drawn with it in place of its position, normal and blend streams.
#pragma once

#include <cstdint>

#include "engine/scene/Model3d.h"
#include "orv/GMatrix.h"
#include "orv/GrowableArray.h"

namespace ORV {

class CSkeleton;
class IVertexBuffer;

class ORV_API CAnimatedModel3d : public CModel3d {
 public:
  CAnimatedModel3d();
  ~CAnimatedModel3d() override;
  unsigned GetClassId() const override { return ClassId::CAnimatedModel3d; }
  using CModel3d::Copy;
  using CModel3d::Instance;

  static CObject3d* Create();

  // A new skeleton (one reference taken) replaces the palette by identities,
  // one per bone (+1 with the local bone); null keeps the palette's size;
  // the current skeleton changes nothing.
  void SetSkeleton(CSkeleton* skeleton, bool useLocalBone);
  CSkeleton* GetSkeleton() const { return m_pSkeleton; }
  bool IsUsingLocalBone() const { return m_bUseLocalBone; }

  const CGrowableArray<GMatrix>& GetSkinMatrixPalette() const { return m_aPalette; }
  void SetSkinMatrixPalette(const CGrowableArray<GMatrix>& palette) { m_aPalette = palette; }
  // Into palette (null: the model's own), which must already be sized:
  // identities without a skeleton, else the bones' skin matrices.
  void CompileSkinMatrixPalette(CGrowableArray<GMatrix>* palette) const;
  void EnableCompileSkinPaletteAtRenderPass(bool enable) { m_bCompileAtRenderPass = enable; }
  bool IsSkinPaletteCompiledAtRenderPass() const { return m_bCompileAtRenderPass; }
  void EnableSoftwareSkinning(bool enable) { m_bSoftwareSkinning = enable; }
  bool IsSoftwareSkinningEnable() const { return m_bSoftwareSkinning; }
  // Per mesh an output buffer of class classId (position and normal, the
  // mesh's vertex count) and a stream list: the output buffer, then the
  // mesh's streams that carry none of position, blend weights, blend
  // indices or normal (set 0). Only for a model without software data; a
  // mesh without skinning data is given some first (batch limit and
  // alignment in bytes, CAnimateData::InitFromMesh), and the model answers
  // false when one cannot be.
  bool CreateSoftwareSkinData(uint32_t classId, uint32_t batchLimit, uint32_t alignment);
  const CGrowableArray<IVertexBuffer*>& GetOutputBuffers() const { return m_apOutputBuffers; }
  const CGrowableArray<IVertexBuffer*>* GetStreamList(unsigned int mesh) const {
    return mesh < m_aStreamLists.size() ? &m_aStreamLists[mesh] : nullptr;
  }

  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;
  // Follows the root bone: the local sphere moved by the root bone's skin
  // matrix and the model's world matrix.
  void ComputeWorldBoundingSphere(CBoundingSphere& out, bool centreOnly) const override;
  void ShowBoundingBox(CRenderDevice*, uint32_t) const override {}
  // The target (an animated model) shares this model's meshes and skeleton.
  void Instance(CObject3d& target) const override;
  // Skinned geometry is not picked.
  bool IntersectLine(SPickData&) const { return false; }

  // Record: the model part, the skeleton, the palette, the three flags,
  // the output buffers and the per-mesh stream lists.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 private:
  void ReleaseSoftwareData();

  CSkeleton* m_pSkeleton;
  mutable CGrowableArray<GMatrix> m_aPalette;
  bool m_bUseLocalBone;
  bool m_bCompileAtRenderPass;
  bool m_bSoftwareSkinning;
  CGrowableArray<IVertexBuffer*> m_apOutputBuffers;  // references through the stream lists
  CGrowableArray<CGrowableArray<IVertexBuffer*>> m_aStreamLists;  // one reference per entry
};

// The skeleton's palette with or without the local bone: shared by the
// animated models.
namespace AnimatedModelPalette {
// Bone count (+1 with the local bone) identities.
bool Reset(CGrowableArray<GMatrix>& palette, const CSkeleton* skeleton, bool useLocalBone);
void Compile(CGrowableArray<GMatrix>& palette, const CSkeleton* skeleton, bool useLocalBone);
// The root bone's skin matrix times the model's world matrix (a root bone
// hung in a hierarchy already holds it: its skin matrix alone); false
// without a skeleton or bones.
bool RootTransform(GMatrix& out, const CSkeleton* skeleton, const GMatrix& world);
}  // namespace AnimatedModelPalette

// Skinning on the processor, shared by the animated models: per mesh of a
// mesh list an output buffer and a stream list (the output buffer first,
// then the mesh's streams without position, blend or normal data).
namespace AnimatedModelSoftware {
using StreamLists = CGrowableArray<CGrowableArray<IVertexBuffer*>>;
// Gives every mesh without skinning data its data (CMesh::
// CreateSoftwareSkinData with the class, batch limit and alignment), then
// makes the outputs and lists; false (no outputs) when a mesh cannot be.
bool Build(const CGrowableArray<CMesh*>& meshes, uint32_t classId, uint32_t batchLimit, uint32_t alignment,
           CGrowableArray<IVertexBuffer*>& outputs, StreamLists& lists);
// Drops the lists' references and empties both lists.
void Release(CGrowableArray<IVertexBuffer*>& outputs, StreamLists& lists);
// Whether meshes [first, last) can be drawn this way: built data for every
// mesh of the list and skinning data on the first of the range.
bool Usable(const CGrowableArray<CMesh*>& meshes, unsigned first, unsigned last,
            const CGrowableArray<IVertexBuffer*>& outputs, const StreamLists& lists);
// Skins and draws meshes [first, last) with world as the device's world
// transform; clears the device's override material afterwards.
void Draw(const CRenderDeviceStateContext& context, const CGrowableArray<CMesh*>& meshes, unsigned first,
          unsigned last, const CGrowableArray<GMatrix>& palette, const CGrowableArray<IVertexBuffer*>& outputs,
          const StreamLists& lists, const GMatrix& world, uint32_t flags);
}  // namespace AnimatedModelSoftware

}  // namespace ORV
