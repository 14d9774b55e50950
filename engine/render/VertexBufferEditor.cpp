/*
 * Partitions and reorders whole vertices in place, treating each as a run of bytes. The
 * constructor takes the data pointer once, so an editor must not be used after its buffer is
 * unlocked. Partitioning swaps pairs directly, while reordering reads from a temporary copy.
 */
#include "engine/render/VertexBufferEditor.h"

#include <cstring>

#include "engine/render/VertexBuffer.h"
#include "orv/Memory.h"

namespace ORV {

CVertexBufferEditor::CVertexBufferEditor(const IVertexBuffer& buffer)
    : m_pData(static_cast<uint8_t*>(buffer.GetLockedData())),
      m_uCount(buffer.GetNumElements()),
      m_uVertexSize(buffer.GetElementSize()) {}

float CVertexBufferEditor::KeyOf(unsigned i, unsigned keyOffset) const {
  float key;
  std::memcpy(&key, GetVertex(i) + keyOffset, sizeof key);
  return key;
}

void CVertexBufferEditor::Swap(unsigned a, unsigned b) const {
  uint8_t* x = GetVertex(a);
  uint8_t* y = GetVertex(b);
  for (unsigned k = 0; k < m_uVertexSize; ++k) {
    const uint8_t t = x[k];
    x[k] = y[k];
    y[k] = t;
  }
}

unsigned CVertexBufferEditor::PartitionByKey(unsigned first, unsigned end, float threshold, unsigned keyOffset) const {
  if (end > m_uCount) end = m_uCount;
  if (!IsValid() || first >= end || keyOffset + sizeof(float) > m_uVertexSize) return first < end ? first : end;
  // "key < threshold" is false for a key that is not a number: it goes to
  // the second group.
  unsigned front = first, back = end;
  // Vertices in [first, front) are below the threshold, those in [back, end) are not. Keys 5, 1,
  // 7, 2 with threshold 3 swap vertices 0 and 3, giving 2, 1, 7, 5 and the answer 2.
  for (;;) {
    while (front < back && KeyOf(front, keyOffset) < threshold) ++front;
    while (front < back && !(KeyOf(back - 1, keyOffset) < threshold)) --back;
    if (front >= back) return front;
    Swap(front, back - 1);
    ++front;
    --back;
  }
}

bool CVertexBufferEditor::Reorder(const uint32_t* remap, unsigned n) const {
  if (!IsValid() || !remap) return true;
  if (n > m_uCount) n = m_uCount;
  const size_t bytes = static_cast<size_t>(m_uCount) * m_uVertexSize;
  uint8_t* copy = GMemNewArray<uint8_t>(gmem, bytes, 32, __FILE__, __LINE__, __func__);
  if (!copy) return false;
  // A vertex may be overwritten before its turn as a source, so sources come from this snapshot.
  // If two entries name one target, the later wins.
  std::memcpy(copy, m_pData, bytes);
  for (unsigned i = 0; i < n; ++i)
    if (remap[i] < m_uCount) std::memcpy(GetVertex(remap[i]), copy + static_cast<size_t>(i) * m_uVertexSize, m_uVertexSize);
  GMemDeleteArray(gmem, copy);
  return true;
}

}  // namespace ORV
