/*
 * Draws a model deformed by a skeleton and supplies the palette and processor-skinning helpers
 * that the animated LOD model uses too. SetSkeleton sizes the palette, Compile fills it from the
 * bones, and Render then either lends it to the device or has each mesh skinned into an output
 * buffer. The second way works only after CreateSoftwareSkinData has built one output buffer and
 * one stream list per mesh. The stream lists own the references, to the output buffers as well as
 * to the mesh streams they share; the output array is only an index by mesh.
 */
#include "engine/scene/AnimatedModel3d.h"

#include "engine/anim/AnimateData.h"
#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/VertexBufferListRecord.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

// ---------------------------------------------------------------- palette helpers

bool AnimatedModelPalette::Reset(CGrowableArray<GMatrix>& palette, const CSkeleton* skeleton, bool useLocalBone) {
  // One matrix per bone, plus one for the local bone: 30 bones give 30 or 31 entries. No skeleton
  // gives an empty palette.
  const unsigned int count = skeleton ? skeleton->GetBonesNumber() + (useLocalBone ? 1u : 0u) : 0u;
  GMatrix identity;
  identity.SetIdentity();
  // Cleared first so that no matrix of a former skeleton survives the resize.
  palette.clear();
  return palette.resize(count, identity);
}

void AnimatedModelPalette::Compile(CGrowableArray<GMatrix>& palette, const CSkeleton* skeleton, bool useLocalBone) {
  if (!skeleton) {
    // Without a skeleton the palette keeps its size and every matrix becomes identity, which
    // leaves vertices where the mesh has them.
    for (unsigned int i = 0; i < palette.size(); ++i) palette[i].SetIdentity();
    return;
  }
  if (useLocalBone) {
    // A caller's palette may be empty, and the next line writes entry 0.
    if (palette.empty()) return;
    // The local bone takes entry 0 as identity and the skeleton is compiled from entry 1 on. This
    // is the extra entry that Reset counts.
    palette[0].SetIdentity();
    skeleton->CompileSkinMatrixPalette(palette, 1);
  } else {
    skeleton->CompileSkinMatrixPalette(palette, 0);
  }
}

// Gives the matrix that carries the model's local sphere into the world by following the root
// bone. Answers false, with out untouched, when there is no skeleton or it has no bones.
bool AnimatedModelPalette::RootTransform(GMatrix& out, const CSkeleton* skeleton, const GMatrix& world) {
  if (!skeleton || !skeleton->GetBonesNumber()) return false;
  const CBone* root = skeleton->GetBone(0);
  // Climbs from bone 0 to the topmost bone, as bone 0 need not be the root. The class id test ends
  // the climb at a parent that is not a CBone, and makes the cast valid.
  while (root->GetParent() && root->GetParent()->GetClassId() == ClassId::CBone)
    root = static_cast<const CBone*>(root->GetParent());
  GMatrix skin;
  root->CalculateSkinMatrix(skin);
  // A skeleton hung under the model (or any node) already carries the
  // placement in its bones' world matrices; one kept apart does not.
  out = root->GetParent() ? skin : skin * world;
  return true;
}

// ---------------------------------------------------------------- processor skinning

bool AnimatedModelSoftware::Build(const CGrowableArray<CMesh*>& meshes, uint32_t classId, uint32_t batchLimit,
                                  uint32_t alignment, CGrowableArray<IVertexBuffer*>& outputs, StreamLists& lists) {
  // The meshes are all checked before anything is released, so a failure up to that point leaves
  // outputs and lists as they were. A later failure leaves both empty, never half built.
  if (meshes.empty()) return false;
  // Meshes without data get it now; the output buffers follow their
  // rearranged vertex counts.
  for (unsigned int i = 0; i < meshes.size(); ++i)
    if (!meshes[i] || !meshes[i]->CreateSoftwareSkinData(classId, batchLimit, alignment) ||
        !dynamic_cast<const CAnimateData*>(meshes[i]->GetAnimateData()))
      return false;
  // Skinning yields a position and a normal of three floats each: 12 + 12 = 24 bytes, the element
  // size checked below.
  static const SVertexElement kOutput[] = {
      {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0}, kVertexElementEnd};
  Release(outputs, lists);
  // Lists are made to match the meshes one to one, and room for the outputs is reserved now
  // because the push_back below is not checked.
  if (!lists.resize(meshes.size()) || !outputs.reserve(meshes.size())) {
    Release(outputs, lists);
    return false;
  }
  for (unsigned int i = 0; i < meshes.size(); ++i) {
    const CMesh* mesh = meshes[i];
    IVertexBuffer* output = CVertexBufferManager::Create(classId, mesh->GetNumVertices(), kOutput, MEMPOOL_DEFAULT);
    // A buffer with another vertex size would not fit the skinned layout, so it is given back and
    // the whole build is undone.
    if (!output || output->GetElementSize() != 24) {
      if (output) output->Release();
      Release(outputs, lists);
      return false;
    }
    outputs.push_back(output);
    lists[i].push_back(output);  // the list holds its only reference
    const CGrowableArray<IVertexBuffer*>& streams = mesh->GetVertexBuffers();
    for (unsigned int s = 0; s < streams.size(); ++s) {
      IVertexBuffer* stream = streams[s];
      // The output buffer already supplies position and normal, and the blend data is used up on
      // the processor. A stream with any of these is left out as a whole; the others, such as one
      // with only texture coordinates, are shared with the mesh.
      if (!stream || stream->Has(DECLUSAGE_POSITION, 0) || stream->Has(DECLUSAGE_BLENDWEIGHT, 0) ||
          stream->Has(DECLUSAGE_BLENDINDICES, 0) || stream->Has(DECLUSAGE_NORMAL, 0))
        continue;
      // The reference is taken only if the entry was stored, so that Release finds exactly one per
      // entry.
      if (lists[i].push_back(stream)) stream->AddRef();
    }
  }
  return true;
}

// Only the lists give references back. Releasing the outputs as well would drop each output buffer
// twice, since it is also an entry of its list.
void AnimatedModelSoftware::Release(CGrowableArray<IVertexBuffer*>& outputs, StreamLists& lists) {
  for (unsigned int i = 0; i < lists.size(); ++i)
    for (unsigned int j = 0; j < lists[i].size(); ++j)
      if (lists[i][j]) lists[i][j]->Release();
  lists.clear();
  outputs.clear();
}

bool AnimatedModelSoftware::Usable(const CGrowableArray<CMesh*>& meshes, unsigned first, unsigned last,
                                   const CGrowableArray<IVertexBuffer*>& outputs, const StreamLists& lists) {
  // Compares the sizes over the whole model but looks at the data of the first mesh in the range
  // only; Draw tests each mesh again. After a mesh is added to a model of 4, the sizes are 5 and
  // 4, so the answer is false and the caller draws through the device. An empty range is refused
  // too.
  return first < last && last <= meshes.size() && meshes[first] &&
         dynamic_cast<const CAnimateData*>(meshes[first]->GetAnimateData()) && outputs.size() == meshes.size() &&
         lists.size() == meshes.size();
}

void AnimatedModelSoftware::Draw(const CRenderDeviceStateContext& context, const CGrowableArray<CMesh*>& meshes,
                                 unsigned first, unsigned last, const CGrowableArray<GMatrix>& palette,
                                 const CGrowableArray<IVertexBuffer*>& outputs, const StreamLists& lists,
                                 const GMatrix& world, uint32_t flags) {
  CRenderDevice* device = context.GetRenderDevice();
  if (!device) return;
  // The meshes are drawn directly and not through the model's own Render, so the world matrix has
  // to be set here.
  device->SetTransform(TRANSFORM_WORLD, world);
  CMaterial* overrideMaterial =
      (flags & CModel3d::RENDER_OVERRIDE_MATERIAL) ? device->GetOverrideMaterial() : nullptr;
  // Outputs and lists are indexed by the mesh's position in the whole model, not within the range,
  // so an LOD level starts at its own first index.
  for (unsigned int i = first; i < last && i < meshes.size() && i < outputs.size() && i < lists.size(); ++i) {
    CMesh* mesh = meshes[i];
    const auto* data = mesh ? dynamic_cast<const CAnimateData*>(mesh->GetAnimateData()) : nullptr;
    // A mesh without skinning data, or whose output buffer was cleared on load, is skipped and the
    // rest are still drawn.
    if (!data || !outputs[i]) continue;
    // The buffer must be filled before the mesh is drawn, because the stream list passed to Render
    // contains it.
    data->DoSoftwareSkinning(palette, *outputs[i]);
    mesh->Render(context, overrideMaterial, nullptr, &lists[i]);
  }
  // The override material is cleared after the draw so that it does not carry over to the next
  // model.
  device->SetOverrideMaterial(nullptr);
}

// ---------------------------------------------------------------- life

CAnimatedModel3d::CAnimatedModel3d()
    : m_pSkeleton(nullptr), m_bUseLocalBone(false), m_bCompileAtRenderPass(true), m_bSoftwareSkinning(false) {}

CAnimatedModel3d::~CAnimatedModel3d() {
  ReleaseAndClear(m_pSkeleton);
  ReleaseSoftwareData();
}

CObject3d* CAnimatedModel3d::Create() { return GMemNew<CAnimatedModel3d>(gmem, __FILE__, __LINE__, __func__); }

void CAnimatedModel3d::ReleaseSoftwareData() { AnimatedModelSoftware::Release(m_apOutputBuffers, m_aStreamLists); }

void CAnimatedModel3d::SetSkeleton(CSkeleton* skeleton, bool useLocalBone) {
  // Setting the current skeleton again changes nothing, neither the palette nor the local-bone
  // flag.
  if (skeleton == m_pSkeleton) return;
  if (skeleton) skeleton->AddRef();
  if (m_pSkeleton) m_pSkeleton->Release();
  m_pSkeleton = skeleton;
  m_bUseLocalBone = false;
  // Removing the skeleton leaves the palette at its size; the next Compile turns its matrices into
  // identity.
  if (!skeleton) return;
  m_bUseLocalBone = useLocalBone;
  AnimatedModelPalette::Reset(m_aPalette, skeleton, useLocalBone);
}

void CAnimatedModel3d::CompileSkinMatrixPalette(CGrowableArray<GMatrix>* palette) const {
  // With a null argument the model's own palette is filled, which is mutable for the sake of the
  // const Render.
  AnimatedModelPalette::Compile(palette ? *palette : m_aPalette, m_pSkeleton, m_bUseLocalBone);
}

// ---------------------------------------------------------------- drawing

void CAnimatedModel3d::Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const {
  if (IsHidden()) return;
  CRenderDevice* device = context.GetRenderDevice();
  if (!device) return;
  // Comes before the choice of path because both read m_aPalette. With the flag off, the matrices
  // already in the palette are used unchanged.
  if (m_bCompileAtRenderPass) CompileSkinMatrixPalette(nullptr);
  if (m_bSoftwareSkinning &&
      AnimatedModelSoftware::Usable(m_apMeshes, 0, m_apMeshes.size(), m_apOutputBuffers, m_aStreamLists)) {
    AnimatedModelSoftware::Draw(context, m_apMeshes, 0, m_apMeshes.size(), m_aPalette, m_apOutputBuffers,
                                m_aStreamLists, GetWorldMatrix(), flags);
  } else {
    device->SetSkinMatrixPalette(&m_aPalette);
    CModel3d::Render(context, camera, flags);
  }
  // Ends the loan of this model's palette, so the device keeps no pointer to it after the draw.
  device->SetSkinMatrixPalette(nullptr);
}

bool CAnimatedModel3d::CreateSoftwareSkinData(uint32_t classId, uint32_t batchLimit, uint32_t alignment) {
  // Refuses while buffers exist; they have to be released before new ones can be made.
  if (m_apOutputBuffers.size() || m_aStreamLists.size()) return false;
  return AnimatedModelSoftware::Build(m_apMeshes, classId, batchLimit, alignment, m_apOutputBuffers, m_aStreamLists);
}

void CAnimatedModel3d::ComputeWorldBoundingSphere(CBoundingSphere& out, bool centreOnly) const {
  GMatrix m;
  // Bones can carry the mesh away from the model's own placement, so the sphere follows the root
  // bone. Only a model without bones uses the plain object rule.
  if (!AnimatedModelPalette::RootTransform(m, m_pSkeleton, GetWorldMatrix())) {
    CObject3d::ComputeWorldBoundingSphere(out, centreOnly);
    return;
  }
  out = GetLocalBoundingSphere();
  if (centreOnly)
    out.TransformCenter(m);
  else
    out.TransformGeneric(m);
}

void CAnimatedModel3d::Instance(CObject3d& target) const {
  CAnimatedModel3d* model = dynamic_cast<CAnimatedModel3d*>(&target);
  if (!model || model == this) return;
  model->m_aPalette = m_aPalette;
  model->m_bCompileAtRenderPass = m_bCompileAtRenderPass;
  // The target gets a reference of its own. Going through SetSkeleton instead would reset the
  // palette copied above whenever the skeletons differ.
  if (m_pSkeleton) m_pSkeleton->AddRef();
  if (model->m_pSkeleton) model->m_pSkeleton->Release();
  model->m_pSkeleton = m_pSkeleton;
  model->m_bUseLocalBone = m_bUseLocalBone;
  CModel3d::Instance(target);
  model->m_bSoftwareSkinning = m_bSoftwareSkinning;
  // Output buffers are per model: the instance makes its own.
  model->ReleaseSoftwareData();
  // Runs after the base Instance because the buffers are made for the target's meshes, and after
  // the release because existing buffers would make the call fail. The kind of buffer is taken
  // from this model's first output.
  if (m_apOutputBuffers.size() && m_apOutputBuffers[0])
    model->CreateSoftwareSkinData(m_apOutputBuffers[0]->GetClassId(), 1, 1);
}

// ---------------------------------------------------------------- archive

SerializeResult CAnimatedModel3d::Save(ArchiveStream& stream) const {
  // The order of the parts is the record format, and Load must follow it: base model, skeleton,
  // palette, three flag bytes, output buffers, stream lists.
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const CModel3d*>(this), ClassId::CModel3d);
  archive->SaveObject(m_pSkeleton, ClassId::CSkeleton);
  stream << m_aPalette;
  stream << static_cast<uint8_t>(m_bUseLocalBone) << static_cast<uint8_t>(m_bCompileAtRenderPass)
         << static_cast<uint8_t>(m_bSoftwareSkinning);
  SaveVertexBufferList(stream, m_apOutputBuffers);
  stream << static_cast<uint32_t>(m_aStreamLists.size());
  for (unsigned int i = 0; i < m_aStreamLists.size() && stream.CanContinue(); ++i)
    SaveVertexBufferList(stream, m_aStreamLists[i]);
  return SerializeResult{ClassId::CAnimatedModel3d, 0, nullptr};
}

SerializeResult CAnimatedModel3d::Load(ArchiveStream& stream, unsigned int) {
  Archive* archive = stream.GetOwner();
  archive->LoadInterface(static_cast<CModel3d*>(this), ClassId::CModel3d, Archive::eINTERFACE_BASE);
  // The old skeleton and buffers are released while their pointers are still known; the reads
  // below overwrite them.
  ReleaseAndClear(m_pSkeleton);
  ReleaseSoftwareData();
  archive->LoadObject(m_pSkeleton, ClassId::CSkeleton);
  // This reference is the model's own, returned by the destructor or by the next SetSkeleton that
  // replaces it.
  if (m_pSkeleton) m_pSkeleton->AddRef();
  stream >> m_aPalette;
  uint8_t local = 0, compile = 1, software = 0;
  stream >> local >> compile >> software;
  m_bUseLocalBone = local != 0;
  m_bCompileAtRenderPass = compile != 0;
  m_bSoftwareSkinning = software != 0;
  LoadVertexBufferList(stream, m_apOutputBuffers);
  ArchiveDetail::ReadCounted(stream, m_aStreamLists, 4, [&stream](CGrowableArray<IVertexBuffer*>& list) {
    LoadVertexBufferList(stream, list);
    // A hole in a stream list would reach the device as a stream.
    for (unsigned int i = list.size(); i-- > 0;)
      if (!list[i]) list.erase(list.begin() + i);
  });
  // One reference per remaining entry, taken after the holes are gone, balances the later Release
  // over the same lists.
  for (unsigned int i = 0; i < m_aStreamLists.size(); ++i)
    for (unsigned int j = 0; j < m_aStreamLists[i].size(); ++j)
      if (m_aStreamLists[i][j]) m_aStreamLists[i][j]->AddRef();
  // The output buffers are held through the stream lists: one that no list
  // holds would be a pointer without an owner.
  for (unsigned int i = 0; i < m_apOutputBuffers.size(); ++i) {
    bool held = false;
    // All lists are searched, and the search stops at the first match. A buffer that is not found
    // is set to null rather than erased, so that later outputs keep the index of their mesh.
    for (unsigned int j = 0; j < m_aStreamLists.size() && !held; ++j)
      for (unsigned int k = 0; k < m_aStreamLists[j].size() && !held; ++k) held = m_aStreamLists[j][k] == m_apOutputBuffers[i];
    if (!held) m_apOutputBuffers[i] = nullptr;
  }
  return SerializeResult{ClassId::CAnimatedModel3d, 0, nullptr};
}

}  // namespace ORV
