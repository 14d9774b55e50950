/*
 * Simulates particles in one working array and draws them from separate output buffers. Initialize
 * builds a mesh holding one batch of copies of the particle shape, and must succeed before
 * emitters can be added. Update runs affectors and emitters on m_oSource, then packs the live
 * particles into the buffer at m_uUpdating. SwapBuffers moves both buffer indices on, and Render
 * points the material at the buffer at m_uRendering before drawing the mesh. Emitters are held by
 * reference, affectors by plain pointer.
 */
#include "engine/anim/ParticleSystem.h"

#include <cmath>
#include <cstring>

#include "engine/anim/ParticleAffector.h"
#include "engine/anim/PointEmitter.h"
#include "engine/render/IParticleMaterial.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/Texture.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"
#include "orv/Memory.h"

namespace ORV {

namespace {

// Position (four floats, w the batch slot), normal, packed colour, texture
// coordinate: 40 bytes.
const SVertexElement kParticleVertexElements[] = {{0, DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 0},
                                                  {16, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                                                  {28, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 0},
                                                  {32, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0},
                                                  {0, DECLTYPE_UNUSED, DECLUSAGE_UNUSED, 0}};

// The complete shape: derived normals, texture coordinates, colours and
// indices where the given shape has none.
bool ParticleCompleteShape(const CParticleSystem::ParticleShape& in, CParticleSystem::ParticleShape& out) {
  // The assignment gives no result to test, so the length is compared afterwards to notice a copy
  // that came out short.
  out = in;
  const unsigned n = in.m_aPositions.size();
  if (out.m_aPositions.size() != n) return false;
  if (out.m_aNormals.size() == 0) {
    GVector3 sum(0, 0, 0);
    for (unsigned i = 0; i < n; ++i) sum = sum + in.m_aPositions[i];
    // The caller has already refused shapes of fewer than 3 positions, so neither this division
    // nor the access to element 0 below can meet an empty list.
    const GVector3 centre = sum * (1.0f / static_cast<float>(n));
    for (unsigned i = 0; i < n; ++i) {
      // Derived normals point away from the centre of the shape. For the default quad the centre
      // is the origin, and corner (-1, -1, 0) gets about (-0.707, -0.707, 0). A vertex lying on
      // the centre keeps a zero normal, as it has no direction to normalise.
      GVector3 normal = in.m_aPositions[i] - centre;
      if (normal.x != 0.0f || normal.y != 0.0f || normal.z != 0.0f) normal.Normalize();
      if (!out.m_aNormals.push_back(normal)) return false;
    }
  }
  if (out.m_aTexCoords.size() == 0) {
    GVector3 lo = in.m_aPositions[0], hi = in.m_aPositions[0];
    for (unsigned i = 1; i < n; ++i) {
      const GVector3& p = in.m_aPositions[i];
      lo = GVector3(std::fmin(lo.x, p.x), std::fmin(lo.y, p.y), std::fmin(lo.z, p.z));
      hi = GVector3(std::fmax(hi.x, p.x), std::fmax(hi.y, p.y), std::fmax(hi.z, p.z));
    }
    const float width = hi.x - lo.x, height = hi.y - lo.y;
    for (unsigned i = 0; i < n; ++i) {
      const GVector3& p = in.m_aPositions[i];
      // A shape flat along an axis gets 0 there instead of a division by 0.
      const float u = width != 0.0f ? (p.x - lo.x) / width : 0.0f;
      // v runs downwards while y runs upwards: in the default quad the corner (-1, -1) gets (0, 1)
      // and (1, 1) gets (1, 0).
      const float v = height != 0.0f ? 1.0f - (p.y - lo.y) / height : 1.0f;
      if (!out.m_aTexCoords.push_back(GVector2(u, v))) return false;
    }
  }
  if (out.m_aColors.size() == 0)
    for (unsigned i = 0; i < n; ++i)
      if (!out.m_aColors.push_back(GColor(0xFFFFFFFFu))) return false;
  if (out.m_aIndices.size() == 0) {
    if (n == 4) {
      for (uint16_t i : {0, 1, 2, 0, 2, 3})
        if (!out.m_aIndices.push_back(i)) return false;
    } else {
      // Other shapes become a triangle fan around vertex 0, which suits convex outlines listed in
      // order. Five vertices give 0 1 2, 0 2 3 and 0 3 4.
      for (unsigned i = 2; i < n; ++i)
        for (unsigned v : {0u, i - 1, i})
          if (!out.m_aIndices.push_back(static_cast<uint16_t>(v))) return false;
    }
  }
  // Every per-vertex list must cover every position, and every index must
  // stay inside its copy of the shape.
  if (out.m_aNormals.size() < n || out.m_aTexCoords.size() < n || out.m_aColors.size() < n) return false;
  for (unsigned i = 0; i < out.m_aIndices.size(); ++i)
    if (out.m_aIndices[i] >= n) return false;
  return true;
}

}  // namespace

// ---------------------------------------------------------------- shape

void CParticleSystem::ParticleShape::AddVertex(const GVector3& position, const GVector3* normal, const GVector2* uv,
                                               const GColor* colour) {
  // Optional attributes are stored only when given. A list left empty for the whole shape is
  // derived later, but one filled for only some of the vertices makes Initialize fail.
  m_aPositions.push_back(position);
  if (normal) m_aNormals.push_back(*normal);
  if (uv) m_aTexCoords.push_back(*uv);
  if (colour) m_aColors.push_back(*colour);
}

void CParticleSystem::ParticleShape::AddIndices(const uint16_t* indices, unsigned count) {
  // Reserving first means that either all the indices are added or none.
  if (!indices || !m_aIndices.reserve(m_aIndices.size() + count)) return;
  for (unsigned i = 0; i < count; ++i) m_aIndices.push_back(indices[i]);
}

void CParticleSystem::ParticleShape::Clear() {
  m_aPositions.clear();
  m_aNormals.clear();
  m_aTexCoords.clear();
  m_aColors.clear();
  m_aIndices.clear();
}

// ---------------------------------------------------------------- system

CObject3d* CParticleSystem::Create() { return GMemNew<CParticleSystem>(gmem, __FILE__, __LINE__, __func__); }

// Gives back the reference AddEmitter took on each emitter, last added first, and then the mesh.
CParticleSystem::~CParticleSystem() {
  for (unsigned i = m_apEmitters.size(); i-- > 0;)
    if (m_apEmitters[i]) m_apEmitters[i]->Release();
  m_apEmitters.clear();
  if (m_pMesh) m_pMesh->Release();
  m_pMesh = nullptr;
}

// Returns a filled buffer with one reference, or null. The data must hold count times size bytes;
// null data leaves the contents unwritten.
IVertexBuffer* CParticleSystem::CreateVertexBuffer(unsigned classId, unsigned count, unsigned size, const void* data) {
  IVertexBuffer* buffer = CVertexBufferManager::Create(classId, count, nullptr, MEMPOOL_MANAGED);
  if (!buffer) return nullptr;
  void* locked = buffer->Lock(BUFFERLOCK_WRITE);
  // No element layout is passed in, so the buffer's own element size is checked before the copy.
  // Ten elements of 16 bytes give 160 bytes and cannot take ten of 40.
  if (!locked || buffer->GetElementSize() * buffer->GetNumElements() < count * size) {
    if (locked) buffer->Unlock();
    buffer->Release();
    return nullptr;
  }
  if (data) std::memcpy(locked, data, static_cast<size_t>(count) * size);
  buffer->Unlock();
  return buffer;
}

eParticleSystemResult CParticleSystem::Initialize(unsigned emitters, unsigned particles, unsigned buffers,
                                                  const TString<char>& effect, const ITexture& texture,
                                                  const ParticleShape* shape, bool sharedRange,
                                                  unsigned materialClass) {
  // A system can be initialised only once. The upper limit also keeps the rounding below from
  // wrapping around.
  if (m_bInitialized || particles == 0 || particles > (1u << 24)) return eParticleSystem_Failure;
  ParticleShape quad;
  if (!shape) {
    for (const GVector3& p : {GVector3(-1, -1, 0), GVector3(1, -1, 0), GVector3(1, 1, 0), GVector3(-1, 1, 0)})
      quad.AddVertex(p, nullptr, nullptr, nullptr);
    shape = &quad;
  }
  // With 64 copies a shape may have up to 1024 vertices, since 1024 x 64 is 65536 and the highest
  // index is then 65535.
  const unsigned n = shape->m_aPositions.size();
  // The 64 copies of the shape are addressed by 16-bit indices.
  if (n < 3 || n * kBatch > 65536u) return eParticleSystem_Failure;
  ParticleShape full;
  if (!ParticleCompleteShape(*shape, full)) return eParticleSystem_Failure;

  // Rounds up to a whole number of 64-particle batches: 100 becomes 128, and 64 stays 64.
  const unsigned padded = (particles + 63u) & ~63u;
  const unsigned count = buffers > 1 ? buffers : 1;
  const unsigned batch = padded <= kBatch ? padded : kBatch;

  // Everything is built first; only a complete build is kept.
  auto fail = [this]() {
    m_oSource.clear();
    m_aBuffers.clear();
    m_auActive.clear();
    m_apEmitters.clear();
    if (m_pMesh) m_pMesh->Release();
    m_pMesh = nullptr;
    return eParticleSystem_Failure;
  };
  if (!m_oSource.resize(padded) || !m_aBuffers.resize(count) || !m_auActive.resize(count, 0u) ||
      !m_apEmitters.reserve(emitters))
    return fail();
  for (unsigned i = 0; i < count; ++i)
    if (!m_aBuffers[i].resize(padded)) return fail();

  m_pMesh = CMeshManager::Create();
  if (!m_pMesh) return fail();
  m_pMesh->SetName(TString<char>("ParticleMesh"));
  CMaterial* created = CMaterialManager::Create(materialClass);
  // The class id is the caller's choice, so the created material may be of a kind without
  // palettes; it is then released and the build fails.
  IParticleMaterial* material = dynamic_cast<IParticleMaterial*>(created);
  if (!material) {
    if (created) created->Release();
    return fail();
  }
  // A missing effect file leaves a material that draws nothing, as for
  // every effect material; it is not a failure of the system.
  material->LoadEffect(effect, eCreateEffectMode_Shared);
  material->SelectTechniqueByName(TString<char>("Default"));
  material->SetScalePalette(m_aBuffers[0].GetScaleXYRotZWArrayAt(0));
  material->SetColorPalette(m_aBuffers[0].GetColorArrayAt(0));
  material->SetPositionPalette(m_aBuffers[0].GetPositionArrayAt(0));
  // The palettes point at the first buffer, but with a count of zero until Render supplies the
  // real one.
  material->SetNumberOfPalette(0);
  material->SetTexture(&texture, 0);

  IVertexBuffer* vertices =
      CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, n * batch, kParticleVertexElements, MEMPOOL_MANAGED);
  if (!vertices || !vertices->Lock(BUFFERLOCK_WRITE)) {
    if (vertices) vertices->Release();
    material->Release();
    return fail();
  }
  for (unsigned k = 0; k < batch; ++k) {
    for (unsigned j = 0; j < n; ++j) {
      const unsigned v = k * n + j;
      const GVector3& p = full.m_aPositions[j];
      // All copies have the same x, y and z; w alone tells them apart, holding the copy's number
      // within the batch.
      vertices->SetXYZW(v, p.x, p.y, p.z, static_cast<float>(k));
      vertices->SetN(v, full.m_aNormals[j].x, full.m_aNormals[j].y, full.m_aNormals[j].z);
      vertices->SetU0V0(v, full.m_aTexCoords[j].x, full.m_aTexCoords[j].y);
      // The packed colour has alpha in its top byte, followed by red, green and blue. 0x80FF0000
      // is written as 1, 0, 0 and about 0.502.
      const uint32_t c = full.m_aColors[j].Get();
      vertices->SetC(v, static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                     static_cast<float>(c & 0xFF) / 255.0f, static_cast<float>(c >> 24) / 255.0f);
    }
  }
  vertices->Unlock();
  m_pMesh->AddVertexBuffer(vertices);
  // The local reference is dropped once the mesh has the buffer; the index buffer and the material
  // are handled the same way.
  vertices->Release();
  m_pMesh->SetType(MESHPRIMITIVE_TRIANGLELIST);

  const unsigned indexCount = full.m_aIndices.size();
  IIndexBuffer* indices = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, batch * indexCount, MEMPOOL_MANAGED);
  if (!indices || !indices->Lock(BUFFERLOCK_WRITE)) {
    if (indices) indices->Release();
    material->Release();
    return fail();
  }
  for (unsigned k = 0; k < batch; ++k)
    for (unsigned i = 0; i < indexCount; ++i) indices->SetIndex(k * indexCount + i, full.m_aIndices[i] + k * n);
  indices->Unlock();
  m_pMesh->AddIndexBuffer(indices);
  indices->Release();
  m_pMesh->AddMaterial(material);
  material->Release();

  m_bSharedRange = sharedRange;
  m_uUpdating = 0;
  // With several buffers drawing starts one ahead of updating; with a single buffer both indices
  // are 0.
  m_uRendering = 1 % count;
  m_uEmitterCount = emitters;
  // A shared range offers exactly the number asked for, while separate ranges may also use the
  // padding: for 100 particles that is 100 against 128.
  m_uFreeSlots = sharedRange ? particles : padded;
  m_bInitialized = true;
  return eParticleSystem_Success;
}

// Works only after Initialize. It sets the emitter's start slot and may change its particle count,
// so the order of adding decides who gets slots when ranges are separate.
eParticleSystemResult CParticleSystem::AddEmitter(CPointEmitter* emitter) {
  if (!emitter || !m_bInitialized) return eParticleSystem_Failure;
  // An emitter listed twice would carve a second range and emit twice.
  for (unsigned i = 0; i < m_apEmitters.size(); ++i)
    if (m_apEmitters[i] == emitter) return eParticleSystem_Failure;
  if (!m_apEmitters.push_back(emitter)) return eParticleSystem_Failure;
  if (m_bSharedRange) {
    // In shared mode every emitter covers the same slots from 0, and m_uFreeSlots is not reduced.
    emitter->SetParticleStart(0);
    emitter->SetNumParticles(m_uFreeSlots);
  } else {
    emitter->SetParticleStart(m_oSource.capacity() - m_uFreeSlots);
    // An emitter asking for more than is left gets the remainder: with 20 free, a request for 50
    // is cut to 20. Those added later then get 0.
    if (m_uFreeSlots < emitter->GetNumParticles()) {
      emitter->SetNumParticles(m_uFreeSlots);
      m_uFreeSlots = 0;
    } else {
      m_uFreeSlots -= emitter->GetNumParticles();
    }
  }
  emitter->AddRef();
  return eParticleSystem_Success;
}

eParticleSystemResult CParticleSystem::AddAffector(IParticleAffector* affector) {
  if (!affector || !m_apAffectors.push_back(affector)) return eParticleSystem_Failure;
  return eParticleSystem_Success;
}

// Affectors run before emitters, so particles emitted in this call are first acted on in the next
// one.
void CParticleSystem::Update(float& time, float& timeStep) {
  for (unsigned i = 0; i < m_apAffectors.size(); ++i) m_apAffectors[i]->Update(&m_oSource, time, timeStep);
  for (unsigned i = 0; i < m_apEmitters.size(); ++i) m_apEmitters[i]->UpdateParticles(&m_oSource, time, timeStep);
  CParticleArray* out = BufferAt(m_uUpdating);
  if (!out) return;
  // Clears the scales left from the last use of this buffer, so slots past the new live count read
  // as dead.
  out->KillParticles();
  const unsigned n = m_oSource.size() < out->size() ? m_oSource.size() : out->size();
  unsigned live = 0;
  // Live particles are packed to the front, keeping their order: if slot 1 of 0 to 3 is dead,
  // slots 0, 2 and 3 go to 0, 1 and 2 and the count is 3. The emitter channel is not copied.
  for (unsigned i = 0; i < n; ++i) {
    if (m_oSource.IsDead(i)) continue;
    *out->GetPositionArrayAt(live) = *m_oSource.GetPositionArrayAt(i);
    *out->GetVelocityArrayAt(live) = *m_oSource.GetVelocityArrayAt(i);
    *out->GetScaleXYRotZWArrayAt(live) = *m_oSource.GetScaleXYRotZWArrayAt(i);
    *out->GetColorArrayAt(live) = *m_oSource.GetColorArrayAt(i);
    *out->GetAgeArrayAt(live) = *m_oSource.GetAgeArrayAt(i);
    ++live;
  }
  m_auActive[m_uUpdating] = live;
}

// Call it after Update so that new results can reach Render. Two buffers trade places, so a filled
// one is drawn after one swap; with three it takes two swaps. A single buffer stays at index 0 for
// both uses.
void CParticleSystem::SwapBuffers() {
  if (m_aBuffers.size() == 0) return;
  m_uUpdating = m_uRendering;
  m_uRendering = (m_uRendering + 1) % m_aBuffers.size();
}

IParticleMaterial* CParticleSystem::GetParticleMaterial() const {
  return m_pMesh ? dynamic_cast<IParticleMaterial*>(m_pMesh->GetMaterial()) : nullptr;
}

// Replaces the texture in slot 0, the one Initialize set. It returns false while there is no mesh
// or material.
bool CParticleSystem::SetTexture(const ITexture& texture) {
  CMaterial* material = m_pMesh ? m_pMesh->GetMaterial() : nullptr;
  if (!material) return false;
  material->SetTexture(&texture, 0);
  return true;
}

void CParticleSystem::Render(const CRenderDeviceStateContext& context, const CCamera*, uint32_t) const {
  const CParticleArray* buffer = BufferAt(m_uRendering);
  if (!m_bInitialized || !m_pMesh || !buffer) return;
  if (CRenderDevice* device = context.GetRenderDevice()) {
    // An identity world matrix means the object's own transform does not move the particles.
    device->SetTransform(TRANSFORM_WORLD, GMatrix(IdentityFlag));
    // The state's value travels in the pointer argument itself.
    device->SetRenderState(RS_CULLMODE, reinterpret_cast<void*>(static_cast<uintptr_t>(CULL_NONE)), 4);
  }
  // The buffer to draw changes with each swap, so the palette pointers and live count are set
  // again on every draw.
  if (IParticleMaterial* material = GetParticleMaterial()) {
    material->SetScalePalette(buffer->GetScaleXYRotZWArrayAt(0));
    material->SetColorPalette(buffer->GetColorArrayAt(0));
    material->SetPositionPalette(buffer->GetPositionArrayAt(0));
    material->SetNumberOfPalette(GetActiveCount(m_uRendering));
  }
  m_pMesh->Render(context);
}

}  // namespace ORV
