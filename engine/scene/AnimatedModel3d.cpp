#include "engine/scene/AnimatedModel3d.h"

#include "engine/anim/AnimateData.h"
#include "engine/anim/Bone.h"
#include "engine/anim/Skeleton.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/Mesh.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"
#include "orv/ArchiveEncodings.h"
#include "orv/Memory.h"

namespace ORV {

// ---------------------------------------------------------------- palette helpers

bool AnimatedModelPalette::Reset(CGrowableArray<GMatrix>& palette, const CSkeleton* skeleton, bool useLocalBone) {
  const unsigned int count = skeleton ? skeleton->GetBonesNumber() + (useLocalBone ? 1u : 0u) : 0u;
  GMatrix identity;
  identity.SetIdentity();
  palette.clear();
  return palette.resize(count, identity);
}

void AnimatedModelPalette::Compile(CGrowableArray<GMatrix>& palette, const CSkeleton* skeleton, bool useLocalBone) {
  if (!skeleton) {
    for (unsigned int i = 0; i < palette.size(); ++i) palette[i].SetIdentity();
    return;
  }
  if (useLocalBone) {
    if (palette.empty()) return;
    palette[0].SetIdentity();
    skeleton->CompileSkinMatrixPalette(palette, 1);
  } else {
    skeleton->CompileSkinMatrixPalette(palette, 0);
  }
}

bool AnimatedModelPalette::RootTransform(GMatrix& out, const CSkeleton* skeleton, const GMatrix& world) {
  if (!skeleton || !skeleton->GetBonesNumber()) return false;
  const CBone* root = skeleton->GetBone(0);
  while (root->GetParent() && root->GetParent()->GetClassId() == ClassId::CBone)
    root = static_cast<const CBone*>(root->GetParent());
  GMatrix skin;
  root->CalculateSkinMatrix(skin);
  out = skin * world;
  return true;
}

// ---------------------------------------------------------------- life

CAnimatedModel3d::CAnimatedModel3d()
    : m_pSkeleton(nullptr), m_bUseLocalBone(false), m_bCompileAtRenderPass(true), m_bSoftwareSkinning(false) {}

CAnimatedModel3d::~CAnimatedModel3d() {
  ReleaseAndClear(m_pSkeleton);
  ReleaseSoftwareData();
}

CObject3d* CAnimatedModel3d::Create() { return GMemNew<CAnimatedModel3d>(gmem, __FILE__, __LINE__, __func__); }

void CAnimatedModel3d::ReleaseSoftwareData() {
  for (unsigned int i = 0; i < m_aStreamLists.size(); ++i)
    for (unsigned int j = 0; j < m_aStreamLists[i].size(); ++j)
      if (m_aStreamLists[i][j]) m_aStreamLists[i][j]->Release();
  m_aStreamLists.clear();
  m_apOutputBuffers.clear();
}

void CAnimatedModel3d::SetSkeleton(CSkeleton* skeleton, bool useLocalBone) {
  if (skeleton == m_pSkeleton) return;
  if (skeleton) skeleton->AddRef();
  if (m_pSkeleton) m_pSkeleton->Release();
  m_pSkeleton = skeleton;
  m_bUseLocalBone = false;
  if (!skeleton) return;
  m_bUseLocalBone = useLocalBone;
  AnimatedModelPalette::Reset(m_aPalette, skeleton, useLocalBone);
}

void CAnimatedModel3d::CompileSkinMatrixPalette(CGrowableArray<GMatrix>* palette) const {
  AnimatedModelPalette::Compile(palette ? *palette : m_aPalette, m_pSkeleton, m_bUseLocalBone);
}

// ---------------------------------------------------------------- drawing

void CAnimatedModel3d::Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const {
  if (IsHidden()) return;
  CRenderDevice* device = context.GetRenderDevice();
  if (!device) return;
  if (m_bCompileAtRenderPass) CompileSkinMatrixPalette(nullptr);
  const bool software = m_bSoftwareSkinning && m_apMeshes.size() && m_apMeshes[0] &&
                        dynamic_cast<const CAnimateData*>(m_apMeshes[0]->GetAnimateData()) &&
                        m_apOutputBuffers.size() == m_apMeshes.size() && m_aStreamLists.size() == m_apMeshes.size();
  if (software) {
    device->SetTransform(TRANSFORM_WORLD, GetWorldMatrix());
    CMaterial* overrideMaterial = (flags & RENDER_OVERRIDE_MATERIAL) ? device->GetOverrideMaterial() : nullptr;
    for (unsigned int i = 0; i < m_apMeshes.size(); ++i) {
      CMesh* mesh = m_apMeshes[i];
      const auto* data = mesh ? dynamic_cast<const CAnimateData*>(mesh->GetAnimateData()) : nullptr;
      if (!data || !m_apOutputBuffers[i]) continue;
      data->DoSoftwareSkinning(m_aPalette, *m_apOutputBuffers[i]);
      mesh->Render(context, overrideMaterial, nullptr, &m_aStreamLists[i]);
    }
    device->SetOverrideMaterial(nullptr);
  } else {
    device->SetSkinMatrixPalette(&m_aPalette);
    CModel3d::Render(context, camera, flags);
  }
  device->SetSkinMatrixPalette(nullptr);
}

bool CAnimatedModel3d::CreateSoftwareSkinData(uint32_t classId, uint32_t, uint32_t) {
  if (m_apOutputBuffers.size() || m_aStreamLists.size() || m_apMeshes.empty()) return false;
  for (unsigned int i = 0; i < m_apMeshes.size(); ++i)
    if (!m_apMeshes[i] || !dynamic_cast<const CAnimateData*>(m_apMeshes[i]->GetAnimateData())) return false;
  static const SVertexElement kOutput[] = {
      {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0}, kVertexElementEnd};
  if (!m_aStreamLists.resize(m_apMeshes.size()) || !m_apOutputBuffers.reserve(m_apMeshes.size())) {
    ReleaseSoftwareData();
    return false;
  }
  for (unsigned int i = 0; i < m_apMeshes.size(); ++i) {
    const CMesh* mesh = m_apMeshes[i];
    IVertexBuffer* output = CVertexBufferManager::Create(classId, mesh->GetNumVertices(), kOutput, MEMPOOL_DEFAULT);
    if (!output || output->GetElementSize() != 24) {
      if (output) output->Release();
      ReleaseSoftwareData();
      return false;
    }
    m_apOutputBuffers.push_back(output);
    m_aStreamLists[i].push_back(output);  // the list holds its only reference
    const CGrowableArray<IVertexBuffer*>& streams = mesh->GetVertexBuffers();
    for (unsigned int s = 0; s < streams.size(); ++s) {
      IVertexBuffer* stream = streams[s];
      if (!stream || stream->Has(DECLUSAGE_POSITION, 0) || stream->Has(DECLUSAGE_BLENDWEIGHT, 0) ||
          stream->Has(DECLUSAGE_BLENDINDICES, 0) || stream->Has(DECLUSAGE_NORMAL, 0))
        continue;
      if (m_aStreamLists[i].push_back(stream)) stream->AddRef();
    }
  }
  return true;
}

void CAnimatedModel3d::ComputeWorldBoundingSphere(CBoundingSphere& out, bool centreOnly) const {
  GMatrix m;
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
  if (m_pSkeleton) m_pSkeleton->AddRef();
  if (model->m_pSkeleton) model->m_pSkeleton->Release();
  model->m_pSkeleton = m_pSkeleton;
  model->m_bUseLocalBone = m_bUseLocalBone;
  CModel3d::Instance(target);
  model->m_bSoftwareSkinning = m_bSoftwareSkinning;
  // Output buffers are per model: the instance makes its own.
  model->ReleaseSoftwareData();
  if (m_apOutputBuffers.size() && m_apOutputBuffers[0])
    model->CreateSoftwareSkinData(m_apOutputBuffers[0]->GetClassId(), 1, 1);
}

// ---------------------------------------------------------------- archive

namespace {

void AnimatedModelSaveBuffers(ArchiveStream& stream, const CGrowableArray<IVertexBuffer*>& buffers) {
  stream << static_cast<uint32_t>(buffers.size());
  for (unsigned int i = 0; i < buffers.size() && stream.CanContinue(); ++i)
    stream.GetOwner()->SaveObject(buffers[i], ClassId::IVertexBuffer);
}

void AnimatedModelLoadBuffers(ArchiveStream& stream, CGrowableArray<IVertexBuffer*>& buffers) {
  Archive* archive = stream.GetOwner();
  ArchiveDetail::ReadCounted(stream, buffers, 3, [archive](IVertexBuffer*& buffer) {
    buffer = nullptr;
    archive->LoadObject(buffer, ClassId::IVertexBuffer);
  });
}

}  // namespace

SerializeResult CAnimatedModel3d::Save(ArchiveStream& stream) const {
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const CModel3d*>(this), ClassId::CModel3d);
  archive->SaveObject(m_pSkeleton, ClassId::CSkeleton);
  stream << m_aPalette;
  stream << static_cast<uint8_t>(m_bUseLocalBone) << static_cast<uint8_t>(m_bCompileAtRenderPass)
         << static_cast<uint8_t>(m_bSoftwareSkinning);
  AnimatedModelSaveBuffers(stream, m_apOutputBuffers);
  stream << static_cast<uint32_t>(m_aStreamLists.size());
  for (unsigned int i = 0; i < m_aStreamLists.size() && stream.CanContinue(); ++i)
    AnimatedModelSaveBuffers(stream, m_aStreamLists[i]);
  return SerializeResult{ClassId::CAnimatedModel3d, 0, nullptr};
}

SerializeResult CAnimatedModel3d::Load(ArchiveStream& stream, unsigned int) {
  Archive* archive = stream.GetOwner();
  archive->LoadInterface(static_cast<CModel3d*>(this), ClassId::CModel3d, Archive::eINTERFACE_BASE);
  ReleaseAndClear(m_pSkeleton);
  ReleaseSoftwareData();
  archive->LoadObject(m_pSkeleton, ClassId::CSkeleton);
  if (m_pSkeleton) m_pSkeleton->AddRef();
  stream >> m_aPalette;
  uint8_t local = 0, compile = 1, software = 0;
  stream >> local >> compile >> software;
  m_bUseLocalBone = local != 0;
  m_bCompileAtRenderPass = compile != 0;
  m_bSoftwareSkinning = software != 0;
  AnimatedModelLoadBuffers(stream, m_apOutputBuffers);
  ArchiveDetail::ReadCounted(stream, m_aStreamLists, 4, [&stream](CGrowableArray<IVertexBuffer*>& list) {
    AnimatedModelLoadBuffers(stream, list);
    // A hole in a stream list would reach the device as a stream.
    for (unsigned int i = list.size(); i-- > 0;)
      if (!list[i]) list.erase(list.begin() + i);
  });
  for (unsigned int i = 0; i < m_aStreamLists.size(); ++i)
    for (unsigned int j = 0; j < m_aStreamLists[i].size(); ++j)
      if (m_aStreamLists[i][j]) m_aStreamLists[i][j]->AddRef();
  // The output buffers are held through the stream lists: one that no list
  // holds would be a pointer without an owner.
  for (unsigned int i = 0; i < m_apOutputBuffers.size(); ++i) {
    bool held = false;
    for (unsigned int j = 0; j < m_aStreamLists.size() && !held; ++j)
      for (unsigned int k = 0; k < m_aStreamLists[j].size() && !held; ++k) held = m_aStreamLists[j][k] == m_apOutputBuffers[i];
    if (!held) m_apOutputBuffers[i] = nullptr;
  }
  return SerializeResult{ClassId::CAnimatedModel3d, 0, nullptr};
}

}  // namespace ORV
