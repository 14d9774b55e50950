// The memory-image walks of the skinned models.
//
// Animated model (304 bytes): the model (256), the skeleton at 256, the
// palette at 260 (64-byte matrices), the local-bone, render-pass compile
// and software-skinning bytes at 272 to 274, the output buffers at 276 and
// the stream lists at 288 (an array of buffer-pointer arrays).
// Animated LOD model (352 bytes): the LOD model (288), the palette at 288,
// the render-pass compile and software-skinning bytes at 300 and 301, the
// output buffers at 304, the stream lists at 316 and the level skinning
// entries at 328 (8 bytes: the skeleton, the local-bone byte).
//
// A loaded model holds one reference on its skeletons and on every
// stream-list entry, as after its record: holes in a stream list are
// dropped (they would reach the device as streams) and an output buffer
// that no list holds is forgotten (nothing would own it).
#include "engine/anim/Skeleton.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "orv/GArchive.h"
#include "orv/ImageValues.h"

namespace ORV {

namespace {

using SkinStreamLists = CGrowableArray<CGrowableArray<IVertexBuffer*>>;

void WalkSkinPalette(GArchive& archive, unsigned offset, CGrowableArray<GMatrix>& palette) {
  archive.Array(offset, palette, 64, [](GArchive& a, GMatrix& m) { SerializeValue(a, 0, m); });
}

void WalkSkinBuffers(GArchive& archive, unsigned offset, CGrowableArray<IVertexBuffer*>& outputs,
                     SkinStreamLists& lists) {
  archive.PointerArray(offset, outputs);
  archive.Array(offset + 12, lists, 12, [](GArchive& a, CGrowableArray<IVertexBuffer*>& list) {
    a.PointerArray(0, list);
  });
}

// The repairs of a loaded model's buffers (see the file's head).
void HoldSkinBuffers(CGrowableArray<IVertexBuffer*>& outputs, SkinStreamLists& lists) {
  for (CGrowableArray<IVertexBuffer*>& list : lists) {
    for (unsigned i = list.size(); i-- > 0;)
      if (!list[i]) list.erase(list.begin() + i);
    for (IVertexBuffer* buffer : list) buffer->AddRef();
  }
  for (IVertexBuffer*& output : outputs) {
    bool held = false;
    for (const CGrowableArray<IVertexBuffer*>& list : lists)
      for (const IVertexBuffer* buffer : list) held = held || buffer == output;
    if (!held) output = nullptr;
  }
}

}  // namespace

unsigned CAnimatedModel3d::Serialize(GArchive& archive) {
  CModel3d::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 304;
  const bool loading = archive.IsLoading();
  CSkeleton* skeleton = loading ? nullptr : m_pSkeleton;
  CGrowableArray<GMatrix> palette;
  CGrowableArray<IVertexBuffer*> outputs;
  SkinStreamLists lists;
  if (!loading) {
    palette = m_aPalette;
    outputs = m_apOutputBuffers;
    lists = m_aStreamLists;
  }
  bool local = m_bUseLocalBone, compile = m_bCompileAtRenderPass, software = m_bSoftwareSkinning;
  archive.Pointer(256, skeleton);
  WalkSkinPalette(archive, 260, palette);
  archive.Plain(272, local);
  archive.Plain(273, compile);
  archive.Plain(274, software);
  WalkSkinBuffers(archive, 276, outputs, lists);
  if (!loading || archive.WalkFailed()) return 304;
  ReleaseAndClear(m_pSkeleton);
  ReleaseSoftwareData();
  if (skeleton) skeleton->AddRef();
  m_pSkeleton = skeleton;
  m_aPalette.swap(palette);
  m_bUseLocalBone = local;
  m_bCompileAtRenderPass = compile;
  m_bSoftwareSkinning = software;
  HoldSkinBuffers(outputs, lists);
  m_apOutputBuffers.swap(outputs);
  m_aStreamLists.swap(lists);
  return 304;
}

unsigned AnimatedLODModel3d::Serialize(GArchive& archive) {
  CLODModel3d::Serialize(archive);
  if (archive.GetMode() == GArchive::Mode::Sizing) return 352;
  const bool loading = archive.IsLoading();
  CGrowableArray<GMatrix> palette;
  CGrowableArray<IVertexBuffer*> outputs;
  SkinStreamLists lists;
  CGrowableArray<LODSkinningData> skins;
  if (!loading) {
    palette = m_aPalette;
    outputs = m_apOutputBuffers;
    lists = m_aStreamLists;
    skins = m_aLevelSkins;
  }
  bool compile = m_bCompileAtRenderPass, software = m_bSoftwareSkinning;
  WalkSkinPalette(archive, 288, palette);
  archive.Plain(300, compile);
  archive.Plain(301, software);
  WalkSkinBuffers(archive, 304, outputs, lists);
  archive.Array(328, skins, 8, [loading](GArchive& a, LODSkinningData& entry) {
    if (loading) entry = LODSkinningData{nullptr, false};
    a.Pointer(0, entry.m_pSkeleton);
    a.Plain(4, entry.m_bUseLocalBone);
  });
  if (!loading || archive.WalkFailed()) return 352;
  ReleaseLevelSkins();
  ReleaseSoftwareData();
  m_aPalette.swap(palette);
  m_bCompileAtRenderPass = compile;
  m_bSoftwareSkinning = software;
  HoldSkinBuffers(outputs, lists);
  m_apOutputBuffers.swap(outputs);
  m_aStreamLists.swap(lists);
  for (LODSkinningData& entry : skins)
    if (entry.m_pSkeleton) entry.m_pSkeleton->AddRef();
  m_aLevelSkins.swap(skins);
  return 352;
}

}  // namespace ORV
