// ORV::CAnimateData: what a mesh needs to be skinned on the processor
// instead of in a vertex shader. The mesh's vertices are sorted into groups:
// vertices bound to one bone (SK1), the first two influences of vertices
// bound to two or more (SK2), and the third and fourth influences of those
// bound to three or four (SKAcc), each group with bind-pose positions and
// normals in a vertex buffer of its own (24-byte vertices). Every frame
// DoSoftwareSkinning writes skinned positions and normals into a target
// buffer in the mesh's rearranged vertex order from the skeleton's palette.
//
// Meshes hold it through an opaque pointer; it comes from InitFromMesh
// (through CMesh::CreateSoftwareSkinData), the mesh's record or Copy. A
// loaded record is checked whole (bones below the bone count, every entry
// inside its buffers, every target below the rearranged vertex count);
// skinning still leaves out entries past the palette or the target.
#pragma once

#include <cstdint>

#include "orv/GMatrix.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace ORV {

class CMesh;
class IVertexBuffer;

class ORV_API CAnimateData : public Object {
 public:
  struct SK_OneBone {
    uint16_t m_uBone;
    uint16_t m_uFirst;
    uint32_t m_uCount;
    uint32_t m_uSize;  // in alignment units; kept, not used
  };
  struct SK_TwoBone {
    uint16_t m_uBone0;
    uint16_t m_uBone1;
    uint16_t m_uSourceFirst;
    uint16_t m_uTargetFirst;
    uint32_t m_uCount;
    uint16_t m_uPositionSize;
    uint16_t m_uWeightSize;
  };
  struct SK_AccBone {
    uint16_t m_uBone;
    uint16_t m_uFirst;
    uint16_t m_uCount;
    uint16_t m_uPositionSize;
    uint16_t m_uWeightSize;
    uint16_t m_uIndexSize;
  };

  CAnimateData();
  ~CAnimateData() override;
  unsigned GetClassId() const override { return ClassId::CAnimateData; }
  void Dump() const override {}
  using Object::Copy;
  using Object::Instance;

  static Object* Create();

  // Builds the groups from the mesh's positions, normals, blend weights and
  // blend indices (the last stream holding each wins), then rearranges the
  // mesh's vertices so the groups lie one after the other. Buffers made
  // here are of the vertex-buffer class classId; no entry covers more than
  // batchLimit bytes (0xFFFFFFFF: no limit) and groups start on multiples
  // of alignment bytes. False, with the mesh and this data unchanged, when
  // a stream is missing, a blend index is not a 16-bit bone number, the
  // limit leaves room for fewer than two vertices, the alignment is 0, the
  // rearranged order would not fit 16-bit indices, or a buffer cannot be
  // made.
  bool InitFromMesh(CMesh& mesh, uint32_t classId, uint32_t batchLimit, uint32_t alignment);

  // Skinned positions and normals into target (24-byte vertices in the
  // rearranged order). False when a buffer cannot be locked or the target
  // has another vertex size; entries that name a bone past the palette or
  // vertices past a buffer are left out.
  bool DoSoftwareSkinning(const CGrowableArray<GMatrix>& palette, IVertexBuffer& target) const;
  // The destination gets copies of the source buffers and the tables.
  bool Copy(CAnimateData& destination) const;

  unsigned int GetBonesNumber() const { return m_uBoneCount; }
  const CGrowableArray<SK_OneBone>& GetOneBoneEntries() const { return m_aOneBone; }
  const CGrowableArray<SK_TwoBone>& GetTwoBoneEntries() const { return m_aTwoBone; }
  const CGrowableArray<SK_AccBone>& GetAccEntries() const { return m_aAccBone; }
  // The source buffers of the three groups (null when a group is empty).
  const IVertexBuffer* GetSourceBuffer(unsigned group) const {
    return group == 0 ? m_pSK1 : group == 1 ? m_pSK2 : group == 2 ? m_pSKAcc : nullptr;
  }
  const CMesh* GetSourceMesh() const { return m_pSourceMesh; }

  // ---- authoring (tools and tests): the groups and their buffers. Each
  // buffer gains a reference; null clears.
  void SetOneBoneEntries(const CGrowableArray<SK_OneBone>& entries, IVertexBuffer* source);
  void SetTwoBoneEntries(const CGrowableArray<SK_TwoBone>& entries, IVertexBuffer* source,
                         const CGrowableArray<float>& weights);
  void SetAccEntries(const CGrowableArray<SK_AccBone>& entries, IVertexBuffer* source,
                     const CGrowableArray<float>& weights, const CGrowableArray<uint16_t>& targets);
  void SetBonesNumber(unsigned int count) { m_uBoneCount = count; }

  // Record: the object part, the three entry tables, the SK1 and SK2
  // buffers, the SK2 weights, the SKAcc buffer, weights and target indices,
  // the bone count and a reserved word.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // The memory-image walk (the layout is told beside the walk).
  unsigned Serialize(GArchive& archive) override;

 private:
  void ReleaseBuffers();
  // The three passes of DoSoftwareSkinning over the locked target.
  void TransformSK1(const CGrowableArray<GMatrix>& palette, void* target, unsigned targetCount) const;
  void TransformSK2(const CGrowableArray<GMatrix>& palette, void* target, unsigned targetCount) const;
  void TransformSKAcc(const CGrowableArray<GMatrix>& palette, void* target, unsigned targetCount) const;
  // Why a loaded record cannot be used, or null.
  const char* CheckLoaded() const;

  CGrowableArray<SK_OneBone> m_aOneBone;
  CGrowableArray<SK_TwoBone> m_aTwoBone;
  CGrowableArray<SK_AccBone> m_aAccBone;
  IVertexBuffer* m_pSK1;
  IVertexBuffer* m_pSK2;
  CGrowableArray<float, 32> m_afSK2Weights;
  IVertexBuffer* m_pSKAcc;
  CGrowableArray<float, 32> m_afSKAccWeights;
  CGrowableArray<uint16_t, 32> m_auSKAccTargets;
  uint32_t m_uBoneCount;
  uint32_t m_uReserved;
  const CMesh* m_pSourceMesh;
};

}  // namespace ORV
