// Mesh processing: vertex reordering, conversions between indexed and
// non-indexed geometry and to triangle lists, and the division of a mesh by
// a plane. Every operation builds its new buffers completely before it
// touches the mesh, so a failure (a buffer that cannot be made or locked,
// an index past the vertices) leaves the mesh as it was.
#include <cstring>
#include <vector>

#include "engine/scene/Mesh.h"

namespace ORV {

namespace {

// The mesh's indices as 32-bit values; false when the buffer cannot be read.
bool MeshProcessingReadIndices(const IIndexBuffer& buffer, unsigned count, std::vector<uint32_t>& out) {
  const void* data = buffer.Lock(BUFFERLOCK_READONLY);
  if (!data) return false;
  out.resize(count);
  if (buffer.GetIndexFormat() == IIndexBuffer::INDEXFORMAT_16) {
    const uint16_t* narrow = static_cast<const uint16_t*>(data);
    for (unsigned i = 0; i < count; ++i) out[i] = narrow[i];
  } else {
    std::memcpy(out.data(), data, sizeof(uint32_t) * count);
  }
  buffer.Unlock();
  return true;
}

// A new index buffer of the class holding values; null when it cannot be
// made or filled.
IIndexBuffer* MeshProcessingMakeIndices(unsigned classId, const std::vector<uint32_t>& values) {
  IIndexBuffer* made = CIndexBufferManager::Create(classId, static_cast<unsigned>(values.size()), MEMPOOL_MANAGED);
  if (!made) return nullptr;
  void* data = values.empty() ? nullptr : made->Lock(BUFFERLOCK_WRITE);
  if (!values.empty() && !data) {
    made->Release();
    return nullptr;
  }
  if (data) {
    const bool narrow = made->GetIndexFormat() == IIndexBuffer::INDEXFORMAT_16;
    for (size_t i = 0; i < values.size(); ++i) {
      if (narrow && values[i] > 0xFFFFu) {
        made->Unlock();
        made->Release();
        return nullptr;
      }
      if (narrow)
        static_cast<uint16_t*>(data)[i] = static_cast<uint16_t>(values[i]);
      else
        static_cast<uint32_t*>(data)[i] = values[i];
    }
    made->Unlock();
  }
  return made;
}

// New copies of every stream with count vertices, each filled by place
// (old vertex, new position) pairs: whole vertices are copied, so every
// component survives byte for byte. Positions no pair reaches are zero.
// Empty when a stream cannot be made or locked (nothing is left behind).
std::vector<IVertexBuffer*> MeshProcessingRebuildStreams(const CGrowableArray<IVertexBuffer*>& streams,
                                                         unsigned count,
                                                         const std::vector<std::pair<uint32_t, uint32_t>>& moves) {
  std::vector<IVertexBuffer*> made;
  bool ok = true;
  for (IVertexBuffer* old : streams) {
    IVertexBuffer* fresh =
        old ? CVertexBufferManager::Create(old->GetClassId(), count, old->GetVertexElements(), MEMPOOL_MANAGED) : nullptr;
    if (!fresh) {
      ok = false;
      break;
    }
    made.push_back(fresh);
    const unsigned size = old->GetElementSize();
    if (count == 0 || size == 0) continue;
    if (fresh->GetElementSize() != size) {
      ok = false;
      break;
    }
    uint8_t* to = static_cast<uint8_t*>(fresh->Lock(BUFFERLOCK_WRITE));
    const uint8_t* from = static_cast<const uint8_t*>(static_cast<const IVertexBuffer*>(old)->Lock(BUFFERLOCK_READONLY));
    if (to && from) {
      std::memset(to, 0, static_cast<size_t>(size) * count);
      const unsigned oldCount = old->GetNumElements();
      for (const auto& move : moves)
        if (move.first < oldCount && move.second < count)
          std::memcpy(to + static_cast<size_t>(move.second) * size, from + static_cast<size_t>(move.first) * size, size);
    } else {
      ok = false;
    }
    if (from) static_cast<const IVertexBuffer*>(old)->Unlock();
    if (to) fresh->Unlock();
    if (!ok) break;
  }
  if (!ok) {
    for (IVertexBuffer* b : made) b->Release();
    made.clear();
  }
  return made;
}

}  // namespace

// The new streams take the old ones' places in order; the mesh keeps its
// cached declaration (the element lists are the old ones).
static void MeshProcessingInstallStreams(CMesh& mesh, std::vector<IVertexBuffer*>& made) {
  for (unsigned i = 0; i < made.size(); ++i) {
    mesh.ReplaceVertexBuffer(i, made[i]);
    made[i]->Release();
  }
  made.clear();
}

bool CMesh::ReorderVertices(const CGrowableArray<unsigned>& newPositions, unsigned newCount) {
  if (newPositions.size() != m_uNumVertices) return false;
  if (newCount == 0) newCount = m_uNumVertices;
  std::vector<std::pair<uint32_t, uint32_t>> moves(m_uNumVertices);
  for (unsigned i = 0; i < m_uNumVertices; ++i) {
    if (newPositions[i] >= newCount) return false;
    moves[i] = {i, newPositions[i]};
  }
  std::vector<uint32_t> indices;
  IIndexBuffer* renumbered = nullptr;
  if (m_pIndexBuffer) {
    if (!MeshProcessingReadIndices(*m_pIndexBuffer, m_uNumIndices, indices)) return false;
    for (uint32_t& index : indices) {
      if (index >= m_uNumVertices) return false;
      index = newPositions[index];
    }
    renumbered = MeshProcessingMakeIndices(m_pIndexBuffer->GetClassId(), indices);
    if (!renumbered) return false;
  }
  std::vector<IVertexBuffer*> made = MeshProcessingRebuildStreams(m_apVertexBuffers, newCount, moves);
  if (made.size() != m_apVertexBuffers.size()) {
    if (renumbered) renumbered->Release();
    return false;
  }
  MeshProcessingInstallStreams(*this, made);
  if (renumbered) {
    AddIndexBuffer(renumbered);
    renumbered->Release();
  }
  m_uNumVertices = newCount;
  return true;
}

bool CMesh::ConvertToIndexed(unsigned indexClassId) {
  if (m_pIndexBuffer) return false;
  std::vector<uint32_t> sequence(m_uNumVertices);
  for (unsigned i = 0; i < m_uNumVertices; ++i) sequence[i] = i;
  IIndexBuffer* made = MeshProcessingMakeIndices(indexClassId, sequence);
  if (!made) return false;
  AddIndexBuffer(made);
  made->Release();
  return true;
}

bool CMesh::ConvertToNonIndexed() {
  if (!m_pIndexBuffer) return false;
  std::vector<uint32_t> indices;
  if (!MeshProcessingReadIndices(*m_pIndexBuffer, m_uNumIndices, indices)) return false;
  std::vector<std::pair<uint32_t, uint32_t>> moves(indices.size());
  for (uint32_t i = 0; i < indices.size(); ++i) {
    if (indices[i] >= m_uNumVertices) return false;
    moves[i] = {indices[i], i};
  }
  const unsigned count = static_cast<unsigned>(indices.size());
  std::vector<IVertexBuffer*> made = MeshProcessingRebuildStreams(m_apVertexBuffers, count, moves);
  if (made.size() != m_apVertexBuffers.size()) return false;
  MeshProcessingInstallStreams(*this, made);
  m_pIndexBuffer->Release();
  m_pIndexBuffer = nullptr;
  m_uNumIndices = 0;
  m_uNumVertices = count;
  return true;
}

bool CMesh::ConvertToTriList() {
  if (m_ePrimitiveType == MESHPRIMITIVE_TRIANGLELIST) return true;
  if (m_uNumVertices == 0) {
    m_ePrimitiveType = MESHPRIMITIVE_TRIANGLELIST;
    return true;
  }
  // The primitives are read as a strip whatever the stored type; odd
  // triangles swap their last two corners to keep the winding.
  auto corners = [](uint32_t t, uint32_t out[3]) {
    out[0] = t;
    out[1] = (t & 1) ? t + 2 : t + 1;
    out[2] = (t & 1) ? t + 1 : t + 2;
  };
  if (m_pIndexBuffer) {
    std::vector<uint32_t> strip;
    if (!MeshProcessingReadIndices(*m_pIndexBuffer, m_uNumIndices, strip)) return false;
    std::vector<uint32_t> list;
    for (uint32_t t = 0; t + 2 < strip.size(); ++t) {
      uint32_t c[3];
      corners(t, c);
      for (uint32_t k : c) list.push_back(strip[k]);
    }
    IIndexBuffer* made = MeshProcessingMakeIndices(m_pIndexBuffer->GetClassId(), list);
    if (!made) return false;
    AddIndexBuffer(made);
    made->Release();
  } else {
    std::vector<std::pair<uint32_t, uint32_t>> moves;
    for (uint32_t t = 0; t + 2 < m_uNumVertices; ++t) {
      uint32_t c[3];
      corners(t, c);
      for (uint32_t k : c) moves.push_back({k, static_cast<uint32_t>(moves.size())});
    }
    const unsigned count = static_cast<unsigned>(moves.size());
    std::vector<IVertexBuffer*> made = MeshProcessingRebuildStreams(m_apVertexBuffers, count, moves);
    if (made.size() != m_apVertexBuffers.size()) return false;
    MeshProcessingInstallStreams(*this, made);
    m_uNumVertices = count;
  }
  m_ePrimitiveType = MESHPRIMITIVE_TRIANGLELIST;
  return true;
}

bool DivideMeshByPlane(const CMesh& mesh, const GPlane& plane, CMesh** front, CMesh** back, unsigned indexClassId) {
  if (front) *front = nullptr;
  if (back) *back = nullptr;
  const eMeshPrimitiveType type = mesh.GetPrimitiveType();
  if (type != MESHPRIMITIVE_TRIANGLELIST && type != MESHPRIMITIVE_TRIANGLEFAN && type != MESHPRIMITIVE_TRIANGLESTRIP)
    return false;
  const IVertexBuffer* positions = nullptr;
  for (const IVertexBuffer* stream : mesh.GetVertexBuffers())
    if (stream && stream->HasXYZ()) {
      positions = stream;
      break;
    }
  if (!positions) return false;
  std::vector<uint32_t> indices;
  const IIndexBuffer* indexBuffer = mesh.GetIndexBuffer();
  if (indexBuffer && !MeshProcessingReadIndices(*indexBuffer, mesh.GetNumIndices(), indices)) return false;
  const unsigned classId = indexBuffer ? indexBuffer->GetClassId() : indexClassId;

  if (!positions->Lock(BUFFERLOCK_READONLY)) return false;
  std::vector<uint32_t> sides[2];
  const unsigned primitives = mesh.GetNumPrimitives();
  const unsigned vertexCount = positions->GetNumElements();
  bool inRange = true;
  for (unsigned p = 0; p < primitives && inRange; ++p) {
    unsigned v[3];
    // Corner positions first, then through the indices (read at 32 bits).
    mesh.GetPrimitiveElem(p, v, 0, nullptr);
    GVector3 centroid(0.0f, 0.0f, 0.0f);
    for (unsigned k = 0; k < 3; ++k) {
      if (indexBuffer) v[k] = v[k] < indices.size() ? indices[v[k]] : vertexCount;
      if (v[k] >= vertexCount) {
        inRange = false;
        break;
      }
      float x, y, z;
      positions->GetXYZ(v[k], x, y, z);
      centroid += GVector3(x, y, z);
    }
    if (!inRange) break;
    centroid *= 1.0f / 3.0f;
    const float d = plane.a * centroid.x + plane.b * centroid.y + plane.c * centroid.z + plane.d;
    std::vector<uint32_t>& side = sides[d > 0.0f ? 0 : 1];
    side.insert(side.end(), v, v + 3);
  }
  positions->Unlock();
  if (!inRange) return false;
  CMesh** outputs[2] = {front, back};
  for (int s = 0; s < 2; ++s)
    if (outputs[s] && !sides[s].empty())
      *outputs[s] = mesh.CreateSubMesh(MESHPRIMITIVE_TRIANGLELIST, sides[s].data(),
                                       static_cast<unsigned>(sides[s].size()), classId, VBSHARING_COPY);
  return true;
}

}  // namespace ORV
