/*
 * Holds one drawable piece of geometry: reference-counted vertex, instance and index buffers, a
 * material, optional skinning data and the counts that say how much of the buffers is used.
 * Setters take their own references, and changes to the stream list drop the cached vertex
 * declaration, which Render builds again when it is missing. Bounds come from the indexed vertices
 * and are then widened over the instances. Instance shares the buffers with another mesh, Copy
 * duplicates them, and CreateSubMesh builds a new mesh from a chosen index list. Load replaces
 * everything held and then checks the counts against the buffers.
 */
#include "engine/scene/Mesh.h"

#include <cmath>
#include <cstring>

#include "engine/anim/AnimateData.h"
#include "engine/render/Material.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexDeclaration.h"
#include "engine/scene/InstanceBounds.h"
#include "engine/scene/World.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

namespace {

// Step and extra count of each primitive type: primitives = (count - extra)
// / step.
struct SMeshPrimitiveShape {
  // The step is what each further primitive consumes, the extra what is needed once to begin. The
  // last field is the corners per element, 0 for types without triangles or lines.
  unsigned step, extra, elemVertices;
};
// Indexed directly by the primitive type, so the rows must keep the order of the enum. Ten indices
// make three list triangles, with one index left over, but (10 - 2) / 1 = 8 strip triangles.
constexpr SMeshPrimitiveShape kMeshPrimitiveShapes[8] = {
    {0, 0, 0}, {3, 0, 3}, {1, 2, 3}, {1, 2, 3}, {2, 0, 2}, {1, 1, 2}, {1, 0, 0}, {4, 0, 0},
};

// Guards each lookup in the eight-row table above; the type may come from an archive and hold any
// number.
bool MeshTypeIsKnown(int type) { return type >= 0 && type <= 7; }

// The data must be locked and i within it; the flag must match the real index width, since nothing
// here can tell the two apart.
unsigned MeshReadIndex(const void* data, bool wide, unsigned i) {
  return wide ? static_cast<const uint32_t*>(data)[i] : static_cast<const uint16_t*>(data)[i];
}

}  // namespace

CMesh::CMesh()
    : m_pCommandBuffer(nullptr),
      m_pMaterial(nullptr),
      m_pInstanceBuffer(nullptr),
      m_uInstanceOffset(0),
      m_uNumInstances(1),
      m_pIndexBuffer(nullptr),
      m_pDeclaration(nullptr),
      m_ePrimitiveType(MESHPRIMITIVE_NONE),
      m_uNumVertices(0),
      m_uNumIndices(0),
      m_afTSlope{0.0f, 0.0f},
      m_oLocalSphere(GVector3(0, 0, 0), 0.0f),
      m_pAnimateData(nullptr) {}

CMesh::~CMesh() { ReleaseAll(); }

// Shared by the destructor and Load. Pointers are cleared as they are released, so a second call
// finds nothing to release. Counts, name, joint indices and sphere keep their values.
void CMesh::ReleaseAll() {
  m_pCommandBuffer = nullptr;
  ReleaseAndClear(m_pMaterial);
  ReleaseAndClear(m_pInstanceBuffer);
  for (unsigned i = 0; i < m_apVertexBuffers.size(); ++i)
    if (m_apVertexBuffers[i]) m_apVertexBuffers[i]->Release();
  m_apVertexBuffers.clear();
  ReleaseAndClear(m_pIndexBuffer);
  ReleaseAndClear(m_pAnimateData);
  ReleaseAndClear(m_pDeclaration);
}

// The declaration describes a particular set of streams, so it is thrown away when that set
// changes; a null one makes the next Render create it afresh.
void CMesh::DropDeclaration() { ReleaseAndClear(m_pDeclaration); }

// ---------------------------------------------------------------- streams

void CMesh::AddVertexBuffer(IVertexBuffer* buffer) {
  if (!buffer) return;
  // The reference is taken after the array has grown, so a failed push leaves the buffer's count
  // as it was.
  if (!m_apVertexBuffers.push_back(buffer)) return;
  buffer->AddRef();
  // The first stream sets the vertex count; later ones leave it alone unless it is still zero.
  if (m_uNumVertices == 0) m_uNumVertices = buffer->GetNumElements();
  DropDeclaration();
}

void CMesh::ReplaceVertexBuffer(unsigned index, IVertexBuffer* buffer) {
  if (index >= m_apVertexBuffers.size() || !buffer) return;
  // Taking the new reference before dropping the old one keeps the buffer alive when it replaces
  // itself. The vertex count and the declaration stay, so the replacement needs the same element
  // layout and enough vertices.
  buffer->AddRef();
  if (m_apVertexBuffers[index]) m_apVertexBuffers[index]->Release();
  m_apVertexBuffers[index] = buffer;
}

void CMesh::RemoveVertexBuffer(unsigned index) {
  if (index >= m_apVertexBuffers.size()) return;
  IVertexBuffer* buffer = m_apVertexBuffers[index];
  m_apVertexBuffers.erase(m_apVertexBuffers.begin() + index);
  if (buffer) buffer->Release();
  // Back at zero, the count will be taken from the next buffer added.
  if (m_apVertexBuffers.size() == 0) m_uNumVertices = 0;
  DropDeclaration();
}

// Answers the first match as a borrowed pointer; a caller that keeps it must add a reference.
IVertexBuffer* CMesh::FindVertexBuffer(unsigned classId) const {
  for (unsigned i = 0; i < m_apVertexBuffers.size(); ++i)
    if (m_apVertexBuffers[i] && m_apVertexBuffers[i]->GetClassId() == classId) return m_apVertexBuffers[i];
  return nullptr;
}

void CMesh::SetInstanceBuffer(IVertexBuffer* buffer, unsigned offset, unsigned count) {
  // New reference first, so passing the buffer already held does not destroy it. Null removes
  // instancing data.
  if (buffer) buffer->AddRef();
  if (m_pInstanceBuffer) m_pInstanceBuffer->Release();
  m_pInstanceBuffer = buffer;
  m_uInstanceOffset = offset;
  m_uNumInstances = count;
}

void CMesh::AddIndexBuffer(IIndexBuffer* buffer) {
  if (!buffer) return;
  buffer->AddRef();
  if (m_pIndexBuffer) m_pIndexBuffer->Release();
  m_pIndexBuffer = buffer;
  // Takes the whole buffer as the index count. Callers that use just a part of it must set the
  // count again afterwards, as MakeMultipleIndexBuffer and Copy do.
  m_uNumIndices = buffer->GetNumIndices();
}

void CMesh::UpdateVertexCount() {
  if (!m_pIndexBuffer) return;
  const void* data = m_pIndexBuffer->Lock(BUFFERLOCK_READONLY);
  if (!data) return;
  const bool wide = m_pIndexBuffer->GetIndexFormat() != IIndexBuffer::INDEXFORMAT_16;
  // The smaller of the two counts keeps the scan inside the locked buffer.
  const unsigned count = m_uNumIndices < m_pIndexBuffer->GetNumIndices() ? m_uNumIndices : m_pIndexBuffer->GetNumIndices();
  unsigned lowest = 0xFFFFFFFFu, highest = 0;
  for (unsigned i = 0; i < count; ++i) {
    const unsigned v = MeshReadIndex(data, wide, i);
    if (v < lowest) lowest = v;
    if (v > highest) highest = v;
  }
  m_pIndexBuffer->Unlock();
  // The count is the span between the lowest and highest index, gaps included: 4, 6 and 9 give 6.
  // Without indices it is 0, which also avoids using the untouched starting values.
  m_uNumVertices = count ? highest - lowest + 1 : 0;
}

eMeshResult CMesh::MakeMultipleIndexBuffer(unsigned n) {
  if (!m_pInstanceBuffer || !m_pIndexBuffer) return MESH_FAILURE;
  const unsigned count = m_uNumIndices;
  // Multiplied in 64 bits so that an oversized request can be seen: 70000 times 70000 is
  // 4900000000, more than 32 bits hold.
  const uint64_t total = static_cast<uint64_t>(n) * count;
  // A buffer that already has the wanted size is taken as done, so repeating the call with the
  // same n does no work.
  if (total == m_pIndexBuffer->GetNumIndices()) return MESH_SUCCESS;
  if (n == 0 || total > 0xFFFFFFFFu || count > m_pIndexBuffer->GetNumIndices()) return MESH_FAILURE;
  const void* source = m_pIndexBuffer->Lock(BUFFERLOCK_READONLY);
  if (!source) return MESH_FAILURE;
  IIndexBuffer* grown =
      CIndexBufferManager::Create(m_pIndexBuffer->GetClassId(), static_cast<unsigned>(total), MEMPOOL_MANAGED);
  void* target = grown ? grown->Lock(BUFFERLOCK_WRITE) : nullptr;
  if (!target) {
    // The source is still locked here and the new buffer, if any, has no other owner; both must be
    // undone before leaving.
    m_pIndexBuffer->Unlock();
    if (grown) grown->Release();
    return MESH_FAILURE;
  }
  const bool wide = m_pIndexBuffer->GetIndexFormat() != IIndexBuffer::INDEXFORMAT_16;
  for (unsigned k = 0; k < n; ++k)
    for (unsigned j = 0; j < count; ++j) {
      // Copy k is offset by k times the index count, not the vertex count. Indices 0, 1, 2, 2, 1,
      // 3 repeated twice continue with 6, 7, 8, 8, 7, 9.
      const unsigned value = MeshReadIndex(source, wide, j) + k * count;
      if (wide)
        static_cast<uint32_t*>(target)[k * count + j] = value;
      else
        static_cast<uint16_t*>(target)[k * count + j] = static_cast<uint16_t>(value);
    }
  m_pIndexBuffer->Unlock();
  grown->Unlock();
  grown->SetInternalMode(m_pIndexBuffer->GetInternalMode());
  AddIndexBuffer(grown);
  // The mesh took its own reference in AddIndexBuffer, so the one from creation is given back.
  grown->Release();
  // Restores the size of one copy, which AddIndexBuffer had replaced by the total. Render divides
  // the buffer size by this number to find the repetitions.
  m_uNumIndices = count;
  return MESH_SUCCESS;
}

bool CMesh::CreateVertexDeclaration(CRenderDevice* device) {
  if (!device) return false;
  CVertexDeclaration* declaration = nullptr;
  if (device->CreateVertexDeclaration(m_apVertexBuffers, m_pInstanceBuffer, m_pIndexBuffer, declaration) !=
      RENDERDEVICE_SUCCESS)
    return false;
  // The old declaration goes only once the new one exists, so a failure leaves the mesh as it was.
  // The new one is stored without a further AddRef.
  DropDeclaration();
  m_pDeclaration = declaration;
  return true;
}

// ---------------------------------------------------------------- data

void CMesh::AddMaterial(CMaterial* material) {
  // Null is allowed and leaves the mesh without a material. The order of AddRef and Release
  // matters when the same material is set again.
  if (material) material->AddRef();
  if (m_pMaterial) m_pMaterial->Release();
  m_pMaterial = material;
}

void CMesh::SetAnimateData(Object* data) {
  if (data) data->AddRef();
  if (m_pAnimateData) m_pAnimateData->Release();
  m_pAnimateData = data;
}

bool CMesh::CreateSoftwareSkinData(unsigned vertexBufferClassId, unsigned batchLimit, unsigned alignment) {
  // Data already attached counts as success, whatever the arguments; call SetAnimateData(nullptr)
  // first to build it with other limits.
  if (m_pAnimateData) return true;
  auto* data = static_cast<CAnimateData*>(CAnimateData::Create());
  if (!data) return false;
  const bool built = data->InitFromMesh(*this, vertexBufferClassId, batchLimit, alignment);
  if (built) SetAnimateData(data);
  // Drops the creation reference in both outcomes: after success the mesh holds its own, after
  // failure this was the only one taken here.
  data->Release();
  return built;
}

bool CMesh::HasSkinning() const {
  // Joint indices on the mesh are enough by themselves; otherwise one stream with blend indices or
  // blend weights decides.
  if (m_aJointIndices.size()) return true;
  for (unsigned i = 0; i < m_apVertexBuffers.size(); ++i) {
    const IVertexBuffer* b = m_apVertexBuffers[i];
    if (b && (b->Has(DECLUSAGE_BLENDINDICES, 0) || b->Has(DECLUSAGE_BLENDWEIGHT, 0))) return true;
  }
  return false;
}

// ---------------------------------------------------------------- primitives

unsigned CMesh::GetNumPrimitives() const {
  if (!MeshTypeIsKnown(m_ePrimitiveType)) return 0;
  const SMeshPrimitiveShape& shape = kMeshPrimitiveShapes[m_ePrimitiveType];
  // Type 0 has no step: it has no primitives.
  if (shape.step == 0) return 0;
  const unsigned count = m_pIndexBuffer ? m_uNumIndices : m_uNumVertices;
  // The comparison comes before the unsigned subtraction, which would wrap for short input: a
  // strip with one index would otherwise count billions of triangles.
  return count > shape.extra ? (count - shape.extra) / shape.step : 0;
}

unsigned CMesh::GetNumPrimitiveElemVertices() const {
  return MeshTypeIsKnown(m_ePrimitiveType) ? kMeshPrimitiveShapes[m_ePrimitiveType].elemVertices : 0;
}

unsigned CMesh::GetVertexIndex(unsigned i, const void* indices) const {
  // Without index data the vertices are used in order, so the position is the vertex number.
  if (!indices) return i;
  const bool wide = m_pIndexBuffer && m_pIndexBuffer->GetIndexFormat() != IIndexBuffer::INDEXFORMAT_16;
  return MeshReadIndex(indices, wide, i);
}

// Finds the three corners of triangle p; for p = 2 a list gives positions 6, 7, 8 and a fan 0, 3,
// 4. Index data passed in must be the locked content of this mesh's index buffer, whose format
// sets the width. Types without triangles leave the output untouched, and p is not checked against
// the primitive count.
void CMesh::GetPrimitiveElem(unsigned p, unsigned out[3], unsigned, const void* indices) const {
  unsigned a, b, c;
  switch (m_ePrimitiveType) {
    case MESHPRIMITIVE_TRIANGLELIST:
      a = 3 * p, b = 3 * p + 1, c = 3 * p + 2;
      break;
    case MESHPRIMITIVE_TRIANGLEFAN:
      a = 0, b = p + 1, c = p + 2;
      break;
    case MESHPRIMITIVE_TRIANGLESTRIP:
      // Odd triangles of a strip swap their last two corners to keep the
      // winding.
      if (p & 1)
        a = p, b = p + 2, c = p + 1;
      else
        a = p, b = p + 1, c = p + 2;
      break;
    default:
      return;
  }
  out[0] = GetVertexIndex(a, indices);
  out[1] = GetVertexIndex(b, indices);
  out[2] = GetVertexIndex(c, indices);
}

// ---------------------------------------------------------------- drawing

eMeshResult CMesh::Render(const CRenderDeviceStateContext& context, CMaterial* material, const GPlane*,
                          const CGrowableArray<IVertexBuffer*>* streams) {
  CRenderDevice* device = context.GetRenderDevice();
  if (!device) return MESH_SUCCESS;
  // Streams given by the caller stand in for the mesh's own for this draw alone; the mesh's list
  // is not changed.
  const CGrowableArray<IVertexBuffer*>& used = streams ? *streams : m_apVertexBuffers;
  device->SetVertexBuffers(used);
  if (m_pInstanceBuffer && m_pIndexBuffer) {
    // A buffer of 36 indices with 12 in use holds 3 repetitions. A zero index count must not
    // divide, and a result of zero is passed on as 1.
    const unsigned repetitions = m_uNumIndices ? m_pIndexBuffer->GetNumIndices() / m_uNumIndices : 1;
    device->SetInstanceBuffer(m_pInstanceBuffer, m_uInstanceOffset, m_uNumInstances, repetitions ? repetitions : 1);
  } else {
    device->SetInstanceBuffer(m_pInstanceBuffer, m_uInstanceOffset, m_uNumInstances, 1);
  }
  device->SetIndexBuffer(m_pIndexBuffer);
  // Created on first use from the streams bound now and kept for later draws, so streams passed in
  // by a caller must share one layout with the mesh's own. If creation fails the pointer stays
  // null and the next Render tries again.
  if (!m_pDeclaration) {
    CVertexDeclaration* declaration = nullptr;
    if (device->CreateVertexDeclaration(used, m_pInstanceBuffer, m_pIndexBuffer, declaration) == RENDERDEVICE_SUCCESS)
      m_pDeclaration = declaration;
  }
  device->SetVertexDeclaration(m_pDeclaration);
  CMaterial* drawn = material ? material : m_pMaterial;
  // Leaving here still has the buffers and the declaration bound on the device.
  if (!drawn) return MESH_SUCCESS;
  // Only lists, fans, strips and lines have a device primitive.
  const bool drawable = m_ePrimitiveType >= MESHPRIMITIVE_TRIANGLELIST && m_ePrimitiveType <= MESHPRIMITIVE_LINESTRIP;
  const unsigned primitives = drawable ? GetNumPrimitives() : 0;
  // BeginMaterial says how many passes follow, and each BeginPass is matched by an EndPass. The
  // passes run even when there is nothing to draw, and EndMaterial is called even for zero passes.
  const int passes = drawn->BeginMaterial(context);
  for (int p = 0; p < passes; ++p) {
    const unsigned pass = static_cast<unsigned>(p);
    drawn->BeginPass(pass, context);
    if (primitives) device->DrawIndexedPrimitive(m_ePrimitiveType, 0, 0, m_uNumVertices, 0, primitives);
    drawn->EndPass();
  }
  drawn->EndMaterial(context);
  return MESH_SUCCESS;
}

// ---------------------------------------------------------------- bounds

void CMesh::ComputeBoundingVolumesOfNonInstancedGeometry(CBoundingSphere* sphere, CAABoundingBox* box) const {
  const void* indices = nullptr;
  bool wide = false;
  unsigned n = m_uNumVertices;
  if (m_pIndexBuffer) {
    indices = m_pIndexBuffer->Lock(BUFFERLOCK_READONLY);
    // A failed lock returns before either output is written, so callers must set up their boxes
    // and spheres beforehand.
    if (!indices) return;
    wide = m_pIndexBuffer->GetIndexFormat() != IIndexBuffer::INDEXFORMAT_16;
    n = m_uNumIndices < m_pIndexBuffer->GetNumIndices() ? m_uNumIndices : m_pIndexBuffer->GetNumIndices();
  }
  CAABoundingBox bounds;
  bounds.SetUnassigned();
  // The walk visits every position once per stream with positions; a
  // later stream's box replaces an earlier one's.
  CGrowableArray<const IVertexBuffer*> walked;
  for (unsigned s = 0; s < m_apVertexBuffers.size(); ++s) {
    const IVertexBuffer* stream = m_apVertexBuffers[s];
    if (!stream || !stream->HasXYZ() || !stream->Lock(BUFFERLOCK_READONLY)) continue;
    const unsigned vertices = stream->GetNumElements();
    bool first = true;
    for (unsigned i = 0; i < n; ++i) {
      const unsigned v = indices ? MeshReadIndex(indices, wide, i) : i;
      if (v >= vertices) continue;  // never read past the stream
      float x, y, z;
      stream->GetXYZ(v, x, y, z);
      if (first) {
        bounds.Assign(GVector3(x, y, z), GVector3(x, y, z));
        first = false;
      } else {
        bounds.Grow(GVector3(x, y, z));
      }
    }
    stream->Unlock();
    walked.push_back(stream);
  }
  // The sphere needs a second walk because its centre is the centre of the finished box. For
  // points (0,0,0), (4,0,0) and (0,2,0) the centre is (2,1,0), the largest squared distance 5 and
  // the radius about 2.236. With no vertex found the sphere is left alone.
  if (sphere && bounds.IsAssigned()) {
    const GVector3 centre = bounds.GetCenter();
    float largest = 0.0f;
    for (unsigned s = 0; s < walked.size(); ++s) {
      const IVertexBuffer* stream = walked[s];
      if (!stream->Lock(BUFFERLOCK_READONLY)) continue;
      const unsigned vertices = stream->GetNumElements();
      for (unsigned i = 0; i < n; ++i) {
        const unsigned v = indices ? MeshReadIndex(indices, wide, i) : i;
        if (v >= vertices) continue;
        float x, y, z;
        stream->GetXYZ(v, x, y, z);
        // Squared distances are enough for comparing, so one square root at the end will do.
        const float d = (GVector3(x, y, z) - centre).Length2();
        if (d > largest) largest = d;
      }
      stream->Unlock();
    }
    sphere->SetCenter(centre);
    sphere->SetRadius(std::sqrt(largest));
  }
  // Written even when no vertex was found; the caller then receives an unassigned box and must
  // test for it.
  if (box) *box = bounds;
  if (indices) m_pIndexBuffer->Unlock();
}

bool CMesh::GetInstanceTransformElements(SInstanceElements& out) const {
  out = SInstanceElements{};
  if (!m_pInstanceBuffer) return false;
  const SVertexElement* e = m_pInstanceBuffer->GetVertexElements();
  // Instance transforms are recognised as position elements with usage index 4 for scale, 5 for
  // rotation and 6 for translation. The first of each kind counts, one kind is enough for success,
  // and the results point into the buffer's own element list.
  for (; e && !e->IsEnd(); ++e) {
    if (e->usage != DECLUSAGE_POSITION) continue;
    if (e->usageIndex == 4 && !out.m_pScale) out.m_pScale = e;
    if (e->usageIndex == 5 && !out.m_pRotation) out.m_pRotation = e;
    if (e->usageIndex == 6 && !out.m_pTranslation) out.m_pTranslation = e;
  }
  return out.m_pScale || out.m_pRotation || out.m_pTranslation;
}

void CMesh::ComputeAABB(CAABoundingBox* box) const {
  if (!box) return;
  CAABoundingBox local;
  local.SetUnassigned();
  ComputeBoundingVolumesOfNonInstancedGeometry(nullptr, &local);
  SInstanceElements elements;
  // An unassigned box has no extent to carry over the instances, so it is handed on as it is. The
  // buffer can be dereferenced because the element search fails without one.
  if (GetInstanceTransformElements(elements) && local.IsAssigned())
    ComputeInstancedAABB(local, *m_pInstanceBuffer, elements, *box);
  else
    *box = local;
}

void CMesh::RecomputeBoundingSphere() {
  // Geometry without positions keeps this zero sphere at the origin as its result.
  CBoundingSphere local(GVector3(0, 0, 0), 0.0f);
  ComputeBoundingVolumesOfNonInstancedGeometry(&local, nullptr);
  SInstanceElements elements;
  if (GetInstanceTransformElements(elements))
    ComputeInstancedBoundingSphere(*m_pInstanceBuffer, local, elements, m_oLocalSphere);
  else
    m_oLocalSphere = local;
}

bool CMesh::IntersectLine(SGeometryPick& pick, bool doubleSided) const {
  const IVertexBuffer* positions = nullptr;
  // Picking uses the first stream that has positions and ignores the rest.
  for (unsigned i = 0; i < m_apVertexBuffers.size() && !positions; ++i)
    if (m_apVertexBuffers[i] && m_apVertexBuffers[i]->HasXYZ()) positions = m_apVertexBuffers[i];
  if (!positions) return false;
  if (m_ePrimitiveType < MESHPRIMITIVE_TRIANGLELIST || m_ePrimitiveType > MESHPRIMITIVE_TRIANGLESTRIP) return false;
  return CObject3d::IntersectLineTriangles(pick, m_ePrimitiveType, positions, m_pIndexBuffer, GetNumPrimitives(),
                                           doubleSided);
}

// ---------------------------------------------------------------- copies

bool CMesh::Instance(CMesh& target) const {
  if (&target == this) return true;
  CMesh& t = target;
  t.AddMaterial(m_pMaterial);
  // All source buffers gain a reference before the target's are released, since both meshes may
  // already hold the same ones. The array assignment after that copies bare pointers, whose
  // references are these.
  for (unsigned i = 0; i < m_apVertexBuffers.size(); ++i)
    if (m_apVertexBuffers[i]) m_apVertexBuffers[i]->AddRef();
  for (unsigned i = 0; i < t.m_apVertexBuffers.size(); ++i)
    if (t.m_apVertexBuffers[i]) t.m_apVertexBuffers[i]->Release();
  t.m_apVertexBuffers = m_apVertexBuffers;
  t.SetInstanceBuffer(m_pInstanceBuffer, m_uInstanceOffset, m_uNumInstances);
  if (m_pIndexBuffer) m_pIndexBuffer->AddRef();
  if (t.m_pIndexBuffer) t.m_pIndexBuffer->Release();
  t.m_pIndexBuffer = m_pIndexBuffer;
  t.SetAnimateData(m_pAnimateData);
  if (m_pDeclaration) m_pDeclaration->AddRef();
  if (t.m_pDeclaration) t.m_pDeclaration->Release();
  t.m_pDeclaration = m_pDeclaration;
  t.m_ePrimitiveType = m_ePrimitiveType;
  t.m_uNumVertices = m_uNumVertices;
  t.m_uNumIndices = m_uNumIndices;
  t.m_oName = m_oName;
  t.m_aJointIndices = m_aJointIndices;
  t.m_oLocalSphere = m_oLocalSphere;
  t.m_afTSlope[0] = m_afTSlope[0];
  t.m_afTSlope[1] = m_afTSlope[1];
  return true;
}

namespace {

// The caller owns the reference on the answered buffer. Null means there was no source, or that
// creating or filling the copy failed; a half-filled buffer is released here.
IVertexBuffer* MeshCopyVertexBuffer(const IVertexBuffer* source) {
  if (!source) return nullptr;
  IVertexBuffer* copy = CVertexBufferManager::Create(source->GetClassId(), source->GetNumElements(),
                                                     source->GetVertexElements(), source->GetMemPool());
  if (copy && !source->Copy(*copy)) ReleaseAndClear(copy);
  return copy;
}

}  // namespace

bool CMesh::Copy(CMesh& target, CWorld* world) const {
  if (&target == this) return true;
  CMesh& t = target;
  // The old material goes first, so the target cannot keep it when no new one can be created.
  t.AddMaterial(nullptr);
  if (m_pMaterial) {
    if (CMaterial* material = CMaterialManager::Create(m_pMaterial->GetClassId())) {
      m_pMaterial->Copy(*material);
      t.AddMaterial(material);
      if (world) world->GetMaterialManager().Add(material);
      material->Release();
    }
  }
  while (t.m_apVertexBuffers.size()) t.RemoveVertexBuffer(t.m_apVertexBuffers.size() - 1);
  for (unsigned i = 0; i < m_apVertexBuffers.size(); ++i)
    if (IVertexBuffer* copy = MeshCopyVertexBuffer(m_apVertexBuffers[i])) {
      // The target takes its own reference, and the local one is then dropped.
      t.AddVertexBuffer(copy);
      copy->Release();
    }
  IVertexBuffer* instances = MeshCopyVertexBuffer(m_pInstanceBuffer);
  t.SetInstanceBuffer(instances, m_uInstanceOffset, m_uNumInstances);
  if (instances) instances->Release();
  ReleaseAndClear(t.m_pIndexBuffer);
  if (m_pIndexBuffer) {
    IIndexBuffer* copy =
        CIndexBufferManager::Create(m_pIndexBuffer->GetClassId(), m_pIndexBuffer->GetNumIndices(), MEMPOOL_UNDEFINED);
    if (copy && m_pIndexBuffer->Copy(*copy)) t.AddIndexBuffer(copy);
    if (copy) copy->Release();
  }
  t.m_ePrimitiveType = m_ePrimitiveType;
  // These counts must follow the buffers: AddVertexBuffer and AddIndexBuffer set them from the
  // buffer sizes, while the source may use less than its buffers hold.
  t.m_uNumVertices = m_uNumVertices;
  t.m_uNumIndices = m_uNumIndices;
  t.m_oName = m_oName;
  t.m_aJointIndices = m_aJointIndices;
  t.m_oLocalSphere = m_oLocalSphere;
  // A copy skins into buffers of its own: it gets its own skinning data.
  t.SetAnimateData(nullptr);
  if (const CAnimateData* data = dynamic_cast<const CAnimateData*>(m_pAnimateData)) {
    CAnimateData* copy = static_cast<CAnimateData*>(CAnimateData::Create());
    if (copy && data->Copy(*copy)) t.SetAnimateData(copy);
    if (copy) copy->Release();
  }
  t.m_afTSlope[0] = m_afTSlope[0];
  t.m_afTSlope[1] = m_afTSlope[1];
  t.DropDeclaration();
  // With no hardware device yet, the declaration is left to the first Render.
  if (g_pFirstHardwareRenderDevice) t.CreateVertexDeclaration(g_pFirstHardwareRenderDevice);
  return true;
}

CMesh* CMesh::CreateSubMesh(eMeshPrimitiveType type, const uint16_t* indices, unsigned count, unsigned indexClassId,
                            eVBSharingMode mode) const {
  // The number is the byte width of one index; both overloads share the same code, which picks the
  // element type from it.
  return CreateSubMeshImpl(type, indices, 2, count, indexClassId, mode);
}

CMesh* CMesh::CreateSubMesh(eMeshPrimitiveType type, const uint32_t* indices, unsigned count, unsigned indexClassId,
                            eVBSharingMode mode) const {
  return CreateSubMeshImpl(type, indices, 4, count, indexClassId, mode);
}

CMesh* CMesh::CreateSubMeshImpl(eMeshPrimitiveType type, const void* indices, unsigned size, unsigned count,
                                unsigned indexClassId, eVBSharingMode mode) const {
  // A null list is accepted when the count is zero.
  if (!indices && count) return nullptr;
  auto source = [&](unsigned i) -> unsigned {
    return size == 2 ? static_cast<const uint16_t*>(indices)[i] : static_cast<const uint32_t*>(indices)[i];
  };
  // Indices past the vertices would make a mesh that draws outside its
  // buffers.
  for (unsigned i = 0; i < count; ++i)
    if (source(i) >= m_uNumVertices) return nullptr;
  CMesh* mesh = GMemNew<CMesh>(gmem, __FILE__, __LINE__, __func__);
  if (!mesh) return nullptr;
  mesh->AddMaterial(m_pMaterial);
  mesh->m_oName = m_oName;
  mesh->m_aJointIndices = m_aJointIndices;
  mesh->m_afTSlope[0] = m_afTSlope[0];
  mesh->m_afTSlope[1] = m_afTSlope[1];
  // A mesh whose index buffer could not be filled would draw garbage.
  IIndexBuffer* buffer = CIndexBufferManager::Create(indexClassId, count, MEMPOOL_MANAGED);
  // The lock is held until the vertex buffers are done, because the indices may be written twice.
  void* data = buffer ? buffer->Lock(BUFFERLOCK_WRITE) : nullptr;
  if (!data) {
    if (buffer) buffer->Release();
    mesh->Release();
    return nullptr;
  }
  const bool wide = buffer->GetIndexFormat() != IIndexBuffer::INDEXFORMAT_16;
  // The new buffer may be narrower than the source list. Checking every index first means the cast
  // to 16 bits in the writer below loses nothing.
  if (!wide)
    for (unsigned i = 0; i < count; ++i)
      if (source(i) > 0xFFFFu) {
        buffer->Unlock();
        buffer->Release();
        mesh->Release();
        return nullptr;
      }
  auto write = [&](unsigned i, unsigned value) {
    if (wide)
      static_cast<uint32_t*>(data)[i] = value;
    else
      static_cast<uint16_t*>(data)[i] = static_cast<uint16_t>(value);
  };
  for (unsigned i = 0; i < count; ++i) write(i, source(i));
  mesh->AddIndexBuffer(buffer);
  mesh->SetType(type);
  bool ok = true;
  if (mode == VBSHARING_SHARE) {
    for (unsigned i = 0; i < m_apVertexBuffers.size(); ++i) mesh->AddVertexBuffer(m_apVertexBuffers[i]);
    // AddVertexBuffer took the count from the first stream's size; the parent's own count is
    // restored here.
    mesh->m_uNumVertices = m_uNumVertices;
  } else {
    // New numbers in the order the indices first meet each vertex.
    CGrowableArray<uint32_t> renumber;
    CGrowableArray<uint32_t> order;
    ok = renumber.resize(m_uNumVertices);
    for (unsigned v = 0; ok && v < m_uNumVertices; ++v) renumber[v] = 0xFFFFFFFFu;
    for (unsigned i = 0; ok && i < count; ++i) {
      const unsigned v = source(i);
      // The marker means the vertex has not been met. Indices 7, 3, 7, 9 fill the order with 7, 3,
      // 9 and are rewritten as 0, 1, 0, 2, leaving three vertices.
      if (renumber[v] == 0xFFFFFFFFu) {
        renumber[v] = order.size();
        ok = order.push_back(v);
      }
      write(i, renumber[v]);
    }
    for (unsigned s = 0; ok && s < m_apVertexBuffers.size(); ++s) {
      const IVertexBuffer* from = m_apVertexBuffers[s];
      IVertexBuffer* to = CVertexBufferManager::Create(from->GetClassId(), order.size(), from->GetVertexElements(),
                                                       from->GetMemPool());
      const uint8_t* in = to ? static_cast<const uint8_t*>(from->Lock(BUFFERLOCK_READONLY)) : nullptr;
      uint8_t* out = in ? static_cast<uint8_t*>(to->Lock(BUFFERLOCK_WRITE)) : nullptr;
      const unsigned stride = from->GetElementSize();
      // Raw bytes are copied, so both buffers must have the same element size. A null output
      // covers failed creation and both failed locks.
      if (out && stride == to->GetElementSize()) {
        for (unsigned v = 0; v < order.size(); ++v)
          if (order[v] < from->GetNumElements()) std::memcpy(out + v * stride, in + order[v] * stride, stride);
      } else {
        ok = false;
      }
      // Unlocks just what was locked: each pointer is non-null only when its own lock succeeded.
      if (out) to->Unlock();
      if (in) from->Unlock();
      if (to && ok) mesh->AddVertexBuffer(to);
      if (to) to->Release();
    }
    // Set from the renumbered list, so it also holds for a parent without streams.
    mesh->m_uNumVertices = order.size();
  }
  // Must come before the bounding sphere is computed, which locks this same index buffer for
  // reading.
  buffer->Unlock();
  buffer->Release();
  if (!ok) {
    mesh->Release();
    return nullptr;
  }
  // The instances have to be in place before the sphere is computed, since it is widened over
  // them.
  mesh->SetInstanceBuffer(m_pInstanceBuffer, m_uInstanceOffset, m_uNumInstances);
  mesh->RecomputeBoundingSphere();
  return mesh;
}

// ---------------------------------------------------------------- archive

SerializeResult CMesh::Save(ArchiveStream& stream) const {
  // The order of the fields below is the record's format; Load reads them in the same order, so
  // both must change together.
  Archive* archive = stream.GetOwner();
  archive->SaveBaseInterface(static_cast<const Object*>(this), ClassId::Object);
  archive->SaveObject(m_pMaterial, ClassId::CMaterial);
  stream << m_apVertexBuffers;
  archive->SaveObject(m_pInstanceBuffer, ClassId::IVertexBuffer);
  stream << m_uInstanceOffset << m_uNumInstances;
  archive->SaveObject(m_pIndexBuffer, ClassId::IIndexBuffer);
  stream << static_cast<uint32_t>(m_ePrimitiveType) << m_uNumVertices << m_uNumIndices;
  stream << m_aJointIndices;
  stream << m_oName;
  stream << m_afTSlope[0] << m_afTSlope[1];
  const GVector3& c = m_oLocalSphere.GetCenter();
  stream << c.x << c.y << c.z << m_oLocalSphere.GetRadius();
  archive->SaveDynamic(m_pAnimateData, ClassId::CAnimateData, m_pAnimateData);
  return SerializeResult{ClassId::CMesh, 0, nullptr};
}

SerializeResult CMesh::Load(ArchiveStream& stream, unsigned int) {
  Archive* archive = stream.GetOwner();
  // Whatever a reused object held goes first: the record replaces it.
  ReleaseAll();
  archive->LoadInterface(static_cast<Object*>(this), ClassId::Object, Archive::eINTERFACE_BASE);
  if (stream.CanContinue()) archive->LoadObject(m_pMaterial, ClassId::CMaterial);
  // Loading fills in the bare pointer and the mesh adds its own reference, which ReleaseAll later
  // gives back. The pointer is null when the stream stopped early, because ReleaseAll cleared it.
  if (m_pMaterial) m_pMaterial->AddRef();
  if (stream.CanContinue()) stream >> m_apVertexBuffers;
  for (unsigned i = 0; i < m_apVertexBuffers.size(); ++i)
    if (m_apVertexBuffers[i]) m_apVertexBuffers[i]->AddRef();
  if (stream.CanContinue()) archive->LoadObject(m_pInstanceBuffer, ClassId::IVertexBuffer);
  if (m_pInstanceBuffer) m_pInstanceBuffer->AddRef();
  stream >> m_uInstanceOffset >> m_uNumInstances;
  if (stream.CanContinue()) archive->LoadObject(m_pIndexBuffer, ClassId::IIndexBuffer);
  if (m_pIndexBuffer) m_pIndexBuffer->AddRef();
  uint32_t type = 0;
  stream >> type >> m_uNumVertices >> m_uNumIndices;
  // Any number can arrive here; the type is held against the known range in CheckLoadedCounts.
  m_ePrimitiveType = static_cast<eMeshPrimitiveType>(type);
  stream >> m_aJointIndices;
  stream >> m_oName;
  stream >> m_afTSlope[0] >> m_afTSlope[1];
  float x = 0, y = 0, z = 0, r = 0;
  stream >> x >> y >> z >> r;
  m_oLocalSphere = CBoundingSphere(GVector3(x, y, z), r);
  if (stream.CanContinue()) {
    void* data = nullptr;
    archive->LoadDynamic(&data, ClassId::CAnimateData);
    m_pAnimateData = static_cast<Object*>(data);
    if (m_pAnimateData) m_pAnimateData->AddRef();
  }
  if (!stream.CanContinue()) return SerializeResult{ClassId::CMesh, 0, nullptr};
  if (const char* why = CheckLoadedCounts()) return SerializeResult{ClassId::CMesh, 2, why};
  return SerializeResult{ClassId::CMesh, 0, nullptr};
}

const char* CMesh::CheckLoadedCounts() const {
  if (!MeshTypeIsKnown(m_ePrimitiveType)) return "Unknown mesh primitive type.";
  // Ends as the size of the shortest stream, since a vertex needs an entry in each of them.
  // Starting from the largest value lets the first stream set it.
  unsigned vertices = 0xFFFFFFFFu;
  for (unsigned i = 0; i < m_apVertexBuffers.size(); ++i) {
    if (!m_apVertexBuffers[i]) return "Mesh stream is missing.";
    if (m_apVertexBuffers[i]->GetNumElements() < vertices) vertices = m_apVertexBuffers[i]->GetNumElements();
  }
  if (m_apVertexBuffers.size() && m_uNumVertices > vertices) return "Mesh vertex count exceeds its streams.";
  if (m_pInstanceBuffer) {
    const unsigned records = m_pInstanceBuffer->GetNumElements();
    // Written as a subtraction because offset plus count could wrap. With 16 records and offset
    // 10, at most 6 instances pass; the first test keeps the difference from going below zero.
    if (m_uInstanceOffset > records || m_uNumInstances > records - m_uInstanceOffset)
      return "Mesh instances exceed the instance stream.";
  }
  if (m_pIndexBuffer) {
    if (m_uNumIndices > m_pIndexBuffer->GetNumIndices()) return "Mesh index count exceeds its index buffer.";
    // Every index drawn must name a vertex the streams hold. The repeated
    // copies of an instancing index buffer are offset on purpose: only the
    // first copy is held to the streams there.
    const unsigned n = m_pInstanceBuffer ? m_uNumIndices : m_pIndexBuffer->GetNumIndices();
    if (m_apVertexBuffers.size() && n) {
      const void* data = m_pIndexBuffer->Lock(BUFFERLOCK_READONLY);
      if (!data) return "Couldn't lock mesh index buffer.";
      const bool wide = m_pIndexBuffer->GetIndexFormat() != IIndexBuffer::INDEXFORMAT_16;
      bool inside = true;
      // Stops at the first bad index but still goes through the unlock below before the error is
      // answered.
      for (unsigned i = 0; i < n && inside; ++i) inside = MeshReadIndex(data, wide, i) < vertices;
      m_pIndexBuffer->Unlock();
      if (!inside) return "Mesh index refers past its streams.";
    }
  }
  return nullptr;
}

}  // namespace ORV
