// The render device's geometry bindings, shared vertex declarations and the
// material-driven draw.
#include "engine/render/GeometryBinding.h"

#include "engine/render/IndexBuffer.h"
#include "engine/render/RenderDevice.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/VertexDeclaration.h"
#include "orv/Memory.h"
#include "pl/gfx/device.h"

namespace ORV {

// Turns the device's recorded buffer bindings into native stream state at draw time, and shares
// vertex declarations among their users. SetInstanceBuffer only records values;
// DrawIndexedPrimitive flushes render states and bindings before it issues the call.
// m_uBoundStreams remembers how many streams the last flush used, so the next one can unbind the
// surplus. The declarations sit in one list under a lock, which covers both the search for a match
// and the removal of an unreferenced one.
eRenderDeviceResult CRenderDevice::SetInstanceBuffer(IVertexBuffer* buffer, unsigned offset, unsigned instances,
                                                     unsigned repetitions) {
  m_pInstanceBuffer = buffer;
  m_uInstanceOffset = buffer ? offset : 0;
  m_uNumInstances = buffer ? instances : 1;
  m_uNumInstanceRepetitions = buffer ? repetitions : 1;
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::SetVertexDeclaration(CVertexDeclaration* declaration) {
  if (m_pNativeDevice) m_pNativeDevice->SetVertexDeclaration(declaration ? declaration->GetNativeDeclaration() : nullptr);
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::CreateVertexDeclaration(const CGrowableArray<IVertexBuffer*>& streams,
                                                           const IVertexBuffer* instance, const IIndexBuffer* indices,
                                                           CVertexDeclaration*& out) {
  CMutexAutoLock lock(m_oDeclarationsLock);
  for (unsigned i = 0; i < m_vertexDeclarations.size(); ++i) {
    CVertexDeclaration* candidate = m_vertexDeclarations[i];
    if (candidate->Matches(this, streams, instance, indices)) {
      // The reference is taken under the lock, so a release waiting on another thread then sees a
      // count above zero and keeps the declaration.
      candidate->AddRef();
      out = candidate;
      return RENDERDEVICE_SUCCESS;
    }
  }
  CVertexDeclaration* fresh = GMemNew<CVertexDeclaration>(gmem, __FILE__, __LINE__, __func__, this);
  if (!fresh) return RENDERDEVICE_FAILURE;
  // A declaration that fails to build is never put in the list, so it can be deleted here without
  // leaving a stale entry.
  if (!fresh->Build(streams, instance, indices) || !m_vertexDeclarations.push_back(fresh)) {
    GMemDelete(gmem, fresh);
    return RENDERDEVICE_FAILURE;
  }
  out = fresh;
  return RENDERDEVICE_SUCCESS;
}

eRenderDeviceResult CRenderDevice::ReleaseVertexDeclaration(const CVertexDeclaration* declaration) {
  if (!declaration) return RENDERDEVICE_SUCCESS;
  CMutexAutoLock lock(m_oDeclarationsLock);
  for (unsigned i = 0; i < m_vertexDeclarations.size(); ++i) {
    // The pointer is compared before the count is read, so a declaration no longer in the list is
    // not dereferenced.
    if (m_vertexDeclarations[i] != declaration) continue;
    // One taken again since its last release stays.
    if (declaration->GetRefCounter() == 0) {
      m_vertexDeclarations.erase(m_vertexDeclarations.begin() + i);
      GMemDelete(gmem, const_cast<CVertexDeclaration*>(declaration));
    }
    break;
  }
  return RENDERDEVICE_SUCCESS;
}

bool CRenderDevice::FlushGeometryBuffers() {
  pl::gfx::IDevice* d = m_pNativeDevice;
  if (!d) return true;
  unsigned count = m_vertexBuffers.size();
  for (unsigned i = 0; i < count; ++i) {
    IVertexBuffer* b = m_vertexBuffers[i];
    // An empty slot is bound as null rather than skipped, which keeps stream numbers equal to slot
    // numbers.
    d->SetStreamSource(i, b ? b->GetNativeVertexBuffer() : nullptr, 0, b ? b->GetElementSize() : 0);
    if (m_pInstanceBuffer) d->SetStreamSourceFreq(i, pl::gfx::kStreamIndexedData | m_uNumInstances);
  }
  if (m_pInstanceBuffer) {
    const unsigned stride = m_pInstanceBuffer->GetElementSize();
    // The instance stream follows the last vertex stream: with two vertex buffers it is stream 2
    // and count becomes 3. The offset is in elements, so offset 5 with a 64-byte stride starts at
    // byte 320.
    d->SetStreamSource(count, m_pInstanceBuffer->GetNativeVertexBuffer(), m_uInstanceOffset * stride, stride);
    d->SetStreamSourceFreq(count, pl::gfx::kStreamInstanceData | 1u);
    ++count;
  }
  d->SetIndices(m_pIndexBuffer ? m_pIndexBuffer->GetNativeIndexBuffer() : nullptr);
  // Streams left from a larger binding are cleared: after a flush of three streams, one that uses
  // a single stream resets streams 1 and 2.
  for (unsigned j = count; j < m_uBoundStreams; ++j) {
    d->SetStreamSource(j, nullptr, 0, 0);
    d->SetStreamSourceFreq(j, 1);
  }
  m_uBoundStreams = count;
  return true;
}

eRenderDeviceResult CRenderDevice::DrawIndexedPrimitive(eMeshPrimitiveType type, int baseVertex, unsigned minIndex,
                                                        unsigned numVertices, unsigned startIndex,
                                                        unsigned primitiveCount) {
  FlushRenderStates();
  FlushGeometryBuffers();
  pl::gfx::IDevice* d = m_pNativeDevice;
  if (!d) return RENDERDEVICE_FAILURE;
  const pl::gfx::PrimitiveType primitive = GetD3DPrimitiveType(type);
  // Without an index buffer baseVertex serves as the first vertex, and minIndex, numVertices and
  // startIndex are not used.
  const pl::gfx::Result r =
      m_pIndexBuffer
          ? d->DrawIndexedPrimitive(primitive, baseVertex, minIndex, numVertices, startIndex, primitiveCount)
          : d->DrawPrimitive(primitive, static_cast<uint32_t>(baseVertex), primitiveCount);
  // A flush without an instance buffer sets no frequency on the streams it binds, so they go back
  // to 1 here, or the next plain draw would still be instanced.
  if (m_pInstanceBuffer)
    for (unsigned i = 0; i < m_uBoundStreams; ++i) d->SetStreamSourceFreq(i, 1);
  // A refused draw is reported, so callers can tell nothing was drawn.
  return pl::gfx::Succeeded(r) ? RENDERDEVICE_SUCCESS : RENDERDEVICE_FAILURE;
}

}  // namespace ORV
