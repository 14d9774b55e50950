/*
 * Draws an LOD model whose levels each have their own skeleton, either by lending a matrix palette
 * to the device or by skinning on the processor. m_aLevelSkins runs parallel to the levels of the
 * base class, so adding and removing levels edits both. All levels share m_aPalette, sized by
 * SetSkeleton and refilled by Render for the level about to be drawn. The model owns one reference
 * per skeleton entry and one per stream-list entry, while m_apOutputBuffers only points at buffers
 * that the lists hold.
 */
#include "engine/scene/AnimatedLODModel3d.h"

#include "engine/anim/Skeleton.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/VertexBufferListRecord.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

AnimatedLODModel3d::AnimatedLODModel3d() : m_bCompileAtRenderPass(true), m_bSoftwareSkinning(false) {}

AnimatedLODModel3d::~AnimatedLODModel3d() {
  ReleaseLevelSkins();
  ReleaseSoftwareData();
}

CObject3d* AnimatedLODModel3d::Create() { return GMemNew<AnimatedLODModel3d>(gmem, __FILE__, __LINE__, __func__); }

void AnimatedLODModel3d::ReleaseLevelSkins() {
  for (unsigned int i = 0; i < m_aLevelSkins.size(); ++i)
    if (m_aLevelSkins[i].m_pSkeleton) m_aLevelSkins[i].m_pSkeleton->Release();
  m_aLevelSkins.clear();
}

void AnimatedLODModel3d::ReleaseSoftwareData() { AnimatedModelSoftware::Release(m_apOutputBuffers, m_aStreamLists); }

bool AnimatedLODModel3d::CreateSoftwareSkinData(uint32_t classId, uint32_t batchLimit, uint32_t alignment) {
  // Existing buffers are never replaced here: the call answers false until ReleaseSoftwareData has
  // emptied both arrays.
  if (m_apOutputBuffers.size() || m_aStreamLists.size()) return false;
  return AnimatedModelSoftware::Build(m_apMeshes, classId, batchLimit, alignment, m_apOutputBuffers, m_aStreamLists);
}

void AnimatedLODModel3d::SetSkeleton(unsigned int level, CSkeleton* skeleton, bool useLocalBone) {
  if (level >= m_aLevelSkins.size()) return;
  LODSkinningData& entry = m_aLevelSkins[level];
  // The new reference is taken before the old one is dropped, so setting the same skeleton again
  // cannot destroy it in between. That case does go through, which lets a caller change
  // useLocalBone alone.
  if (skeleton) skeleton->AddRef();
  if (entry.m_pSkeleton) entry.m_pSkeleton->Release();
  entry.m_pSkeleton = skeleton;
  entry.m_bUseLocalBone = skeleton ? useLocalBone : false;
  ResizeSkinMatrixPalette();
}

// Takes the largest need of all levels, where a local bone costs one extra matrix. With 40 bones
// plus a local bone on level 0 and 25 bones without one on level 1, the needs are 41 and 25, so
// the palette gets 41 identity matrices. Levels without a skeleton need none.
void AnimatedLODModel3d::ResizeSkinMatrixPalette() {
  unsigned int count = 0;
  for (unsigned int i = 0; i < m_aLevelSkins.size(); ++i) {
    const LODSkinningData& e = m_aLevelSkins[i];
    if (!e.m_pSkeleton) continue;
    const unsigned int n = e.m_pSkeleton->GetBonesNumber() + (e.m_bUseLocalBone ? 1u : 0u);
    if (n > count) count = n;
  }
  GMatrix identity;
  identity.SetIdentity();
  m_aPalette.clear();
  m_aPalette.resize(count, identity);
}

// A null palette means the model's own, which is mutable so that the const Render can refill it.
void AnimatedLODModel3d::CompileSkinMatrixPalette(unsigned int level, CGrowableArray<GMatrix>* palette) const {
  AnimatedModelPalette::Compile(palette ? *palette : m_aPalette, GetSkeleton(level), IsUsingLocalBone(level));
}

unsigned AnimatedLODModel3d::AddLODLevelBySquareDistance(const CGrowableArray<CMesh*>& meshes, float squaredEnd,
                                                         bool recompute) {
  const unsigned p = CLODModel3d::AddLODLevelBySquareDistance(meshes, squaredEnd, recompute);
  // The entry goes in at the position the base class gave the level, which moves the later entries
  // up with their levels. The position is clamped to the end of the array, so the insert stays in
  // range when there are fewer entries than levels.
  const unsigned at = p < m_aLevelSkins.size() ? p : m_aLevelSkins.size();
  m_aLevelSkins.insert(m_aLevelSkins.begin() + at, LODSkinningData{nullptr, false});
  return p;
}

void AnimatedLODModel3d::RemoveLODLevel(unsigned level) {
  CLODModel3d::RemoveLODLevel(level);
  if (level >= m_aLevelSkins.size()) return;
  // The entry is a plain struct that releases nothing when erased, so its reference has to be
  // given back first.
  if (m_aLevelSkins[level].m_pSkeleton) m_aLevelSkins[level].m_pSkeleton->Release();
  m_aLevelSkins.erase(m_aLevelSkins.begin() + level);
}

void AnimatedLODModel3d::Render(const CRenderDeviceStateContext& context, const CCamera* camera,
                                uint32_t flags) const {
  if (IsHidden()) return;
  CRenderDevice* device = context.GetRenderDevice();
  if (!device) return;
  // A fixed active LOD wins over the one chosen from the camera. A level beyond the last draws
  // nothing.
  const unsigned level = GetActiveLOD() == LODLEVEL_AUTO ? GetLODLevel(camera) : GetActiveLOD();
  if (level >= GetNumLODs()) return;
  // Compiled just before the draw because the levels share one palette, which may still hold the
  // matrices of another level. With compiling switched off, the palette is used as the caller left
  // it.
  if (GetSkeleton(level) && m_bCompileAtRenderPass) CompileSkinMatrixPalette(level, nullptr);
  const auto range = GetMeshesRange(level);
  // Processor skinning needs the switch, a skeleton on this level and buffers matching the mesh
  // list; if one is lacking, the device path draws the level instead.
  if (GetSkeleton(level) && m_bSoftwareSkinning &&
      AnimatedModelSoftware::Usable(m_apMeshes, range.first, range.second, m_apOutputBuffers, m_aStreamLists)) {
    AnimatedModelSoftware::Draw(context, m_apMeshes, range.first, range.second, m_aPalette, m_apOutputBuffers,
                                m_aStreamLists, GetWorldMatrix(), flags);
  } else {
    device->SetSkinMatrixPalette(&m_aPalette);
    CLODModel3d::Render(context, camera, flags);
  }
  // The device was given a pointer to this model's palette, so the loan ends here, before another
  // model is drawn with it.
  device->SetSkinMatrixPalette(nullptr);
}

void AnimatedLODModel3d::ComputeWorldBoundingSphere(CBoundingSphere& out, bool centreOnly) const {
  GMatrix m;
  // The skeleton of level 0 places the sphere whichever level is drawn. Without bones there, the
  // model is bounded like a plain object.
  if (!AnimatedModelPalette::RootTransform(m, GetSkeleton(0), GetWorldMatrix())) {
    CObject3d::ComputeWorldBoundingSphere(out, centreOnly);
    return;
  }
  out = GetLocalBoundingSphere();
  if (centreOnly)
    out.TransformCenter(m);
  else
    out.TransformGeneric(m);
}

void AnimatedLODModel3d::Instance(CObject3d& target) const {
  AnimatedLODModel3d* model = dynamic_cast<AnimatedLODModel3d*>(&target);
  if (!model || model == this) return;
  model->m_aPalette = m_aPalette;
  model->m_bCompileAtRenderPass = m_bCompileAtRenderPass;
  // These references are taken on behalf of the target, since the array assignment below copies
  // bare pointers. They come before the target lets go of its old skeletons, which may be the same
  // ones.
  for (unsigned int i = 0; i < m_aLevelSkins.size(); ++i)
    if (m_aLevelSkins[i].m_pSkeleton) m_aLevelSkins[i].m_pSkeleton->AddRef();
  model->ReleaseLevelSkins();
  model->m_aLevelSkins = m_aLevelSkins;
  CLODModel3d::Instance(target);
  model->m_bSoftwareSkinning = m_bSoftwareSkinning;
  // The target's old buffers must go first, or CreateSoftwareSkinData would refuse. It also has to
  // follow the base Instance, because it builds one output buffer for each mesh the target now
  // has.
  model->ReleaseSoftwareData();
  if (m_apOutputBuffers.size() && m_apOutputBuffers[0])
    model->CreateSoftwareSkinData(m_apOutputBuffers[0]->GetClassId(), 1, 1);
}

// Load reads these parts back in exactly this order. The two flags and each local-bone flag are
// written as single bytes.
SerializeResult AnimatedLODModel3d::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const CLODModel3d*>(this), ClassId::CLODModel3d);
  stream << m_aPalette;
  stream << static_cast<uint8_t>(m_bCompileAtRenderPass) << static_cast<uint8_t>(m_bSoftwareSkinning);
  SaveVertexBufferList(stream, m_apOutputBuffers);
  stream << static_cast<uint32_t>(m_aStreamLists.size());
  for (unsigned int i = 0; i < m_aStreamLists.size() && stream.CanContinue(); ++i)
    SaveVertexBufferList(stream, m_aStreamLists[i]);
  stream << static_cast<uint32_t>(m_aLevelSkins.size());
  for (unsigned int i = 0; i < m_aLevelSkins.size() && stream.CanContinue(); ++i) {
    archive->SaveObject(m_aLevelSkins[i].m_pSkeleton, ClassId::CSkeleton);
    stream << static_cast<uint8_t>(m_aLevelSkins[i].m_bUseLocalBone);
  }
  return SerializeResult{ClassId::AnimatedLODModel3d, 0, nullptr};
}

SerializeResult AnimatedLODModel3d::Load(ArchiveStream& stream, unsigned int) {
  Archive* archive = stream.GetOwner();
  archive->LoadInterface(static_cast<CLODModel3d*>(this), ClassId::CLODModel3d, Archive::eINTERFACE_BASE);
  // The old references are given back before the reads below overwrite the arrays that record
  // them.
  ReleaseLevelSkins();
  ReleaseSoftwareData();
  stream >> m_aPalette;
  uint8_t compile = 1, software = 0;
  stream >> compile >> software;
  m_bCompileAtRenderPass = compile != 0;
  m_bSoftwareSkinning = software != 0;
  LoadVertexBufferList(stream, m_apOutputBuffers);
  ArchiveDetail::ReadCounted(stream, m_aStreamLists, 4, [&stream](CGrowableArray<IVertexBuffer*>& list) {
    LoadVertexBufferList(stream, list);
    // A hole in a stream list would reach the device as a stream.
    for (unsigned int i = list.size(); i-- > 0;)
      if (!list[i]) list.erase(list.begin() + i);
  });
  // Each list entry takes a reference here, matching the one Release per entry in
  // ReleaseSoftwareData.
  for (unsigned int i = 0; i < m_aStreamLists.size(); ++i)
    for (unsigned int j = 0; j < m_aStreamLists[i].size(); ++j)
      if (m_aStreamLists[i][j]) m_aStreamLists[i][j]->AddRef();
  // An output buffer is owned only through the stream lists, so one found in no list is cleared.
  // With outputs A and B and lists {A, X} and {Y}, A stays and B becomes null. The slot itself
  // remains, keeping outputs parallel to the meshes, and Draw skips it.
  for (unsigned int i = 0; i < m_apOutputBuffers.size(); ++i) {
    bool held = false;
    for (unsigned int j = 0; j < m_aStreamLists.size() && !held; ++j)
      for (unsigned int k = 0; k < m_aStreamLists[j].size() && !held; ++k) held = m_aStreamLists[j][k] == m_apOutputBuffers[i];
    if (!held) m_apOutputBuffers[i] = nullptr;
  }
  ArchiveDetail::ReadCounted(stream, m_aLevelSkins, 3 + 1, [&stream, archive](LODSkinningData& entry) {
    entry = LODSkinningData{nullptr, false};
    archive->LoadObject(entry.m_pSkeleton, ClassId::CSkeleton);
    uint8_t local = 0;
    stream >> local;
    entry.m_bUseLocalBone = local != 0;
  });
  // The model takes its own reference on each loaded skeleton, to be returned by
  // ReleaseLevelSkins.
  for (unsigned int i = 0; i < m_aLevelSkins.size(); ++i)
    if (m_aLevelSkins[i].m_pSkeleton) m_aLevelSkins[i].m_pSkeleton->AddRef();
  return SerializeResult{ClassId::AnimatedLODModel3d, 0, nullptr};
}

}  // namespace ORV
