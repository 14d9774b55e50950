// ORV::CVertexBufferEditor: a view of one locked vertex buffer (data,
// vertex count, vertex size) with whole-vertex operations: a walk over
// three components of every vertex, a partition of vertices by a float
// key, and a reorder by a remap table. The caller locks the buffer before
// and unlocks it after; the editor never locks.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orv/OrvExport.h"

namespace ORV {

class IVertexBuffer;

class ORV_API CVertexBufferEditor {
 public:
  CVertexBufferEditor() : m_pData(nullptr), m_uCount(0), m_uVertexSize(0) {}
  CVertexBufferEditor(void* data, unsigned count, unsigned vertexSize)
      : m_pData(static_cast<uint8_t*>(data)), m_uCount(count), m_uVertexSize(vertexSize) {}
  // The buffer's locked data with its count and vertex size (no data when
  // it is not locked).
  explicit CVertexBufferEditor(const IVertexBuffer& buffer);

  bool IsValid() const { return m_pData && m_uVertexSize; }
  unsigned GetNumElements() const { return m_uCount; }
  unsigned GetElementSize() const { return m_uVertexSize; }
  uint8_t* GetVertex(unsigned i) const { return m_pData + static_cast<size_t>(i) * m_uVertexSize; }

  // Calls op(a, b, c) for every vertex in order with the addresses of the
  // components at the three byte offsets.
  template <class Op>
  void ForEach(Op&& op, unsigned offsetA, unsigned offsetB, unsigned offsetC) const {
    if (!IsValid()) return;
    for (unsigned i = 0; i < m_uCount; ++i) {
      uint8_t* v = GetVertex(i);
      op(v + offsetA, v + offsetB, v + offsetC);
    }
  }

  // Moves every vertex of [first, end) whose float key (at keyOffset) is
  // below threshold before every vertex whose key is not (a key that is
  // not a number counts as not below). Answers the index of the first
  // vertex of the second group. The order inside a group is not kept.
  unsigned PartitionByKey(unsigned first, unsigned end, float threshold, unsigned keyOffset) const;

  // Vertex i of the data as it was goes to vertex remap[i], for i < n.
  // Vertices no entry targets keep their bytes; entries past the vertices
  // are ignored. False when the temporary copy cannot be made.
  bool Reorder(const uint32_t* remap, unsigned n) const;

 private:
  void Swap(unsigned a, unsigned b) const;
  float KeyOf(unsigned i, unsigned keyOffset) const;

  uint8_t* m_pData;
  unsigned m_uCount;
  unsigned m_uVertexSize;
};

}  // namespace ORV
