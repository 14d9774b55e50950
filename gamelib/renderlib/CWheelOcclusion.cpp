/*
 * Turns wheel positions into textured ground quads and draws them in one indexed call. Initialize
 * must come first, since it sizes the staging vertices and makes the device resources and the
 * upload job. Each AddWheel computes a record and writes four staging vertices; Upload copies the
 * filled part into the vertex buffer not being drawn, resets the quad count and switches buffers;
 * Render draws from the counts and buffer index Upload left. Corner order is shared by the texture
 * coordinates, the index pattern and WriteQuad, so they must change together.
 */
#include "gamelib/renderlib/CWheelOcclusion.h"

#include <cstring>

#include "engine/render/IndexBuffer.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/NGEffectMaterial.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/ThreadManager.h"
#include "gamelib/renderlib/ObjectCategory.h"
#include "orv/ClassIds.h"
#include "orv/Memory.h"

using ORV::GVector3;

// Both synchronise calls lead to the same upload, so it does not matter which one is used.
bool CWheelOcclusionUpdate::SynchronizeST() { return SynchronizeMT(); }

bool CWheelOcclusionUpdate::SynchronizeMT() {
  if (m_pOwner) m_pOwner->Upload();
  return false;
}

CWheelOcclusion::CWheelOcclusion() {
  // Never culled: the quads are spread over the whole track.
  SetLocalBoundingSphere(ORV::CBoundingSphere(GVector3(0.0f, 0.0f, 0.0f), 1000000.0f));
  SetObjectCategory(this, "OverlayDynamic");
}

CWheelOcclusion::~CWheelOcclusion() {
  ReleaseResources();
  // A job is added to a thread manager only when there is an engine, so only then is it removed
  // through the manager; otherwise it is destroyed directly.
  if (m_pJob) {
    if (m_pEngine)
      m_pEngine->GetThreadManager().Remove(m_pJob);
    else
      ORV::CThreadManager::DestroyJob(m_pJob);
    m_pJob = nullptr;
  }
}

// The new object has capacity 0: until Initialize runs, AddWheel drops its wheels and Render
// returns at once.
ORV::CObject3d* CWheelOcclusion::Create() {
  return ORV::GMemNew<CWheelOcclusion>(ORV::gmem, __FILE__, __LINE__, __func__);
}

// The upload job is not released here: it outlives a repeated CreateResources and goes only with
// the object.
void CWheelOcclusion::ReleaseResources() {
  ORV::ReleaseAndClear(m_pMaterial);
  ORV::ReleaseAndClear(m_apVertexBuffers[0]);
  ORV::ReleaseAndClear(m_apVertexBuffers[1]);
  ORV::ReleaseAndClear(m_pIndexBuffer);
  ORV::ReleaseAndClear(m_pDeclaration);
  ORV::ReleaseAndClear(m_pTexture);
}

bool CWheelOcclusion::Initialize(ORV::CEngine* engine, uint32_t capacity, float quadSize, const char* texturePath) {
  m_pEngine = engine;
  // 16-bit indices address at most 65536 vertices: 16384 quads.
  m_uCapacity = capacity > 16384u ? 16384u : capacity;
  m_fQuadSize = quadSize;
  m_iLayoutMode = 0;
  m_iRecordsPerQuad = 1;
  m_iPendingRecords = 0;
  m_uQuadCount = 0;
  // Texture coordinates and white colour are written once for the whole capacity; WriteQuad later
  // changes only positions and the alpha byte.
  m_oStaging.assign(static_cast<size_t>(m_uCapacity) * 4u, Vertex{});
  static const float kCorners[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  for (size_t i = 0; i < m_oStaging.size(); ++i) {
    Vertex& v = m_oStaging[i];
    v.uv[0] = kCorners[i & 3][0];
    v.uv[1] = kCorners[i & 3][1];
    std::memset(v.colour, 0xFF, sizeof v.colour);
  }
  return CreateResources(m_uCapacity * 4u, m_uCapacity * 6u, texturePath ? texturePath : "");
}

bool CWheelOcclusion::CreateResources(uint32_t vertexCount, uint32_t indexCount, const char* texturePath) {
  ReleaseResources();
  // With zero capacity nothing is created, not even the upload job.
  if (vertexCount == 0) return false;
  // The offsets follow Vertex: three floats end at 12, two more at 20, and the four colour bytes
  // complete the 24. The unused entry ends the list.
  static const ORV::SVertexElement kElements[] = {
      {0, ORV::DECLTYPE_FLOAT3, ORV::DECLUSAGE_POSITION, 0},
      {12, ORV::DECLTYPE_FLOAT2, ORV::DECLUSAGE_TEXCOORD, 0},
      {20, ORV::DECLTYPE_D3DCOLOR, ORV::DECLUSAGE_COLOR, 0},
      {0, ORV::DECLTYPE_UNUSED, ORV::DECLUSAGE_UNUSED, 0},
  };
  bool ok = true;
  // A failure only clears ok; the remaining resources are still attempted.
  for (ORV::IVertexBuffer*& buffer : m_apVertexBuffers) {
    buffer = ORV::CVertexBufferManager::Create(ORV::ClassId::CDX9VertexBuffer, vertexCount, kElements,
                                               ORV::MEMPOOL_MANAGED);
    ok = ok && buffer;
  }
  m_pIndexBuffer = ORV::CIndexBufferManager::Create(ORV::CDX9IndexBuffer16::kClassId, indexCount, ORV::MEMPOOL_MANAGED);
  if (m_pIndexBuffer) {
    if (auto* indices = static_cast<uint16_t*>(m_pIndexBuffer->Lock(ORV::BUFFERLOCK_WRITE))) {
      // Two triangles per quad share the edge between corners 1 and 2. Quad 1 starts at vertex 4
      // and gets 4, 5, 6 and 6, 5, 7. The last possible quad, 16383, starts at 65532 and ends at
      // 65535, the largest 16-bit index.
      for (uint32_t j = 0; j < indexCount / 6u; ++j) {
        const auto b = static_cast<uint16_t>(4u * j);
        const uint16_t pattern[6] = {b, uint16_t(b + 1), uint16_t(b + 2), uint16_t(b + 2), uint16_t(b + 1),
                                     uint16_t(b + 3)};
        std::memcpy(indices + 6u * j, pattern, sizeof pattern);
      }
      m_pIndexBuffer->Unlock();
    } else {
      ok = false;
    }
  } else {
    ok = false;
  }
  ORV::ITexture* made = ORV::CTextureManager::Create(ORV::ClassId::CDX9Texture2d);
  // The class is checked before the cast; a texture of another class is released.
  m_pTexture = made && made->GetClassId() == ORV::ClassId::CDX9Texture2d ? static_cast<ORV::ITexture2d*>(made) : nullptr;
  if (!m_pTexture && made) made->Release();
  if (m_pTexture && m_pTexture->InitializeFromFile(ORV::TString<char>(texturePath), ORV::TString<char>(""), 0xFFFFFFFEu,
                                                   ORV::TEXMEMPOOL_MANAGED, 0) != ORV::TEXRESULT_SUCCESS) {
    // A missing picture keeps the object drawing nothing rather than
    // laying untextured dark squares on the track.
    ORV::ReleaseAndClear(m_pTexture);
  }
  ok = ok && m_pTexture;
  ORV::CMaterial* material = ORV::CMaterialManager::Create(ORV::ClassId::NGEffectMaterial, ORV::MATERIAL_PIPELINE_GENERIC);
  auto* effect = dynamic_cast<ORV::NGEffectMaterial*>(material);
  // m_pMaterial takes over the reference only once the effect has loaded; otherwise the material
  // is released and the member stays null, which makes Render return early.
  if (effect && effect->LoadEffect(ORV::TString<char>("WheelOcclusion.fx"), ORV::SInitEffectParams(), 0)) {
    effect->SelectTechniqueByName("Generic");
    if (m_pTexture) effect->SetTexture(m_pTexture, 0);
    m_pMaterial = material;
  } else if (material) {
    material->Release();
  }
  ok = ok && m_pMaterial;
  ORV::CRenderDevice* device = m_pEngine ? m_pEngine->GetRenderDevice() : nullptr;
  // One declaration serves both vertex buffers because they are created from the same elements.
  // Failure here does not affect the result, as Render tries again.
  if (device && m_apVertexBuffers[0]) {
    ORV::CGrowableArray<ORV::IVertexBuffer*> streams;
    streams.push_back(m_apVertexBuffers[0]);
    ORV::CVertexDeclaration* declaration = nullptr;
    if (device->CreateVertexDeclaration(streams, nullptr, m_pIndexBuffer, declaration) == ORV::RENDERDEVICE_SUCCESS)
      m_pDeclaration = declaration;
  }
  // Made once, so a repeated Initialize does not add a second job that would upload the same
  // quads.
  if (!m_pJob) {
    ORV::CThreadManager* manager = m_pEngine ? &m_pEngine->GetThreadManager() : nullptr;
    m_pJob = ORV::GMemNew<CWheelOcclusionUpdate>(ORV::gmem, __FILE__, __LINE__, __func__, this,
                                                 manager ? manager->GetFirstBufferIndex() : 0u,
                                                 manager ? manager->GetSecondBufferIndex() : 1u);
    if (m_pJob && manager) manager->Add(m_pJob);
  }
  // Upload writes to the other buffer, so the first upload goes to buffer 0.
  m_iBufferIndex = 1;
  return ok;
}

CWheelOcclusion::WheelRecord CWheelOcclusion::MakeRecord(const GVector3& c, const GVector3& f, const GVector3& a,
                                                         const float* length, const GVector3& g,
                                                         const GVector3& n) const {
  // Signed height of the centre over the ground plane; it is a true distance only if the normal
  // has unit length.
  const float h = (c - g) * n;
  const float half = length ? *length * 0.5f : 0.0f;
  // Drops the centre onto the plane and shifts it by half the length along the part of the
  // direction that lies in the plane. A unit direction on level ground with length 0.6 shifts it
  // by 0.3; a direction that is not unit length scales the shift.
  const GVector3 p = c + (f - n * (f * n)) * half - n * h;
  // Fades with height: 0 gives 1, 0.25 gives 0.5, and from about 0.5 upwards the result is 0.
  // Heights below the plane would exceed 1 and are capped.
  float k = 1.0f - 2.0f * h;
  if (!(k >= 0.001f)) k = 0.0f;  // NaN heights count as lifted
  if (k > 0.999f) k = 1.0f;
  // The cross product of axle and normal lies in the ground plane at right angles to the axle;
  // crossing it with the normal again gives the sideways axis. Both are normalised, so a leaning
  // axle does not shrink the quad. The direction argument only shifts the quad and does not turn
  // it.
  GVector3 u = a ^ n;
  GVector3 w;
  // A degenerate axle (along the normal, or zero) gives no direction: the
  // quad collapses rather than turning to NaN.
  if (u.Length2() > 1e-12f) {
    u.Normalize();
    w = u ^ n;
    if (w.Length2() > 1e-12f) w.Normalize();
  } else {
    u = GVector3(0.0f, 0.0f, 0.0f);
    w = GVector3(0.0f, 0.0f, 0.0f);
  }
  WheelRecord r;
  r.position = p;
  r.across = w * m_fQuadSize;
  r.along = u * m_fQuadSize;
  // Squaring makes the fade steeper: at height 0.25 with a maximum of 160, 0.5 * 0.5 * 160 gives
  // 40. The maximum is read here, so a change affects only wheels added afterwards.
  r.alpha = static_cast<uint8_t>(k * k * static_cast<float>(m_uMaxAlpha));
  return r;
}

void CWheelOcclusion::AddWheel(const GVector3& centre, const GVector3& direction, const GVector3& axle,
                               const float* length, const GVector3& groundPoint, const GVector3& groundNormal) {
  m_oRecord = MakeRecord(centre, direction, axle, length, groundPoint, groundNormal);
  // With one record per quad, as Initialize sets it, every call passes this test and completes a
  // quad.
  if (++m_iPendingRecords < m_iRecordsPerQuad) return;
  m_iPendingRecords = 0;
  if (m_uQuadCount < m_uCapacity) {
    WriteQuad(m_uQuadCount, m_oRecord);
    ++m_uQuadCount;
  }
}

void CWheelOcclusion::WriteQuad(uint32_t quad, const WheelRecord& r) {
  Vertex* v = &m_oStaging[static_cast<size_t>(quad) * 4u];
  // A lifted wheel still takes its slot; its quad is written transparent
  // so the slot cannot show the quad it held in an earlier frame.
  const GVector3 c = r.position + GVector3(0.0f, kLift, 0.0f);
  // Corner 1 steps along and corner 2 steps across, matching texture coordinates (1, 0) and (0,
  // 1).
  const GVector3 corners[4] = {c - r.along - r.across, c + r.along - r.across, c - r.along + r.across,
                               c + r.along + r.across};
  for (int i = 0; i < 4; ++i) {
    v[i].position[0] = corners[i].x;
    v[i].position[1] = corners[i].y;
    v[i].position[2] = corners[i].z;
    v[i].colour[3] = r.alpha;
  }
}

void CWheelOcclusion::Upload() {
  // Returning before the switch leaves the buffer and counts of the last upload in place.
  if (m_uQuadCount == 0) return;
  const uint32_t vertices = m_uQuadCount * 4u;
  // Index 0 selects 1 and index 1 selects 0; the unset value -1 counts as 1 and selects 0.
  const int8_t next = static_cast<int8_t>(1 - (m_iBufferIndex < 0 ? 1 : m_iBufferIndex));
  // Reset before anything can fail: if the buffer is missing or cannot be locked, this frame's
  // quads are dropped and the previous upload stays current.
  m_uQuadCount = 0;
  ORV::IVertexBuffer* buffer = m_apVertexBuffers[next];
  if (!buffer) return;
  void* data = buffer->Lock(ORV::BUFFERLOCK_WRITE);
  if (!data) return;
  std::memcpy(data, m_oStaging.data(), static_cast<size_t>(vertices) * sizeof(Vertex));
  buffer->Unlock();
  // The index and counts change only after the copy is complete, so they always describe a filled
  // buffer.
  m_iBufferIndex = next;
  m_uDrawVertexCount = vertices;
  // Four vertices make two triangles: 3 quads are 12 vertices and 6 primitives.
  m_uDrawPrimitiveCount = vertices / 2u;
}

void CWheelOcclusion::Render(const ORV::CRenderDeviceStateContext& context, const ORV::CCamera*, uint32_t) const {
  if (m_uDrawVertexCount == 0 || m_uDrawPrimitiveCount == 0 || m_iBufferIndex < 0) return;
  ORV::CRenderDevice* device = context.GetRenderDevice();
  ORV::IVertexBuffer* buffer = m_apVertexBuffers[m_iBufferIndex & 1];
  if (!device || !buffer || !m_pIndexBuffer || !m_pMaterial) return;
  if (!m_pDeclaration) {
    ORV::CGrowableArray<ORV::IVertexBuffer*> layout;
    layout.push_back(buffer);
    ORV::CVertexDeclaration* declaration = nullptr;
    if (device->CreateVertexDeclaration(layout, nullptr, m_pIndexBuffer, declaration) != ORV::RENDERDEVICE_SUCCESS)
      return;
    m_pDeclaration = declaration;
  }
  ORV::CRenderDeviceStateContext states(device);
  // Depth writes are off so that overlapping transparent quads do not hide one another or later
  // geometry.
  states.SetRenderState(ORV::RS_ZWRITEENABLE, nullptr, 0);
  // The staging positions are already in world space, so the object's own matrix must not be
  // applied.
  device->SetTransform(ORV::TRANSFORM_WORLD, ORV::GMatrix(ORV::IdentityFlag));
  ORV::CGrowableArray<ORV::IVertexBuffer*> streams;
  streams.push_back(buffer);
  device->SetVertexBuffers(streams);
  device->SetIndexBuffer(m_pIndexBuffer);
  // Clears the instance buffer so that one set by an earlier draw does not apply to the quads.
  device->SetInstanceBuffer(nullptr, 0, 1, 1);
  device->SetVertexDeclaration(m_pDeclaration);
  const int passes = m_pMaterial->BeginMaterial(states);
  // Only pass 0 is drawn, whatever count the effect reports; EndMaterial still follows when there
  // are no passes.
  if (passes > 0) {
    const unsigned pass = 0;
    m_pMaterial->BeginPass(pass, states);
    device->DrawIndexedPrimitive(ORV::MESHPRIMITIVE_TRIANGLELIST, 0, 0, m_uDrawVertexCount, 0, m_uDrawPrimitiveCount);
    m_pMaterial->EndPass();
  }
  m_pMaterial->EndMaterial(states);
  states.CloseContext();
}
