/*
 * Collects per-instance data in an array and writes it out as a vertex buffer with one vertex per
 * instance. Each transform is stored both as scale, rotation and translation and as matrix rows,
 * so the layout can be chosen later by flags. CreateInstanceBuffer turns the flags into a vertex
 * declaration, then fills the matching elements; it leaves the collected entries unchanged, so
 * several layouts can be built from them.
 */
#include "engine/render/InstanceBuffer.h"

#include <cstring>

#include "engine/render/VertexBuffer.h"

namespace ORV {

// Refreshes every form of the transform together so they can't disagree; colour and shift are left
// alone. The 48 bytes copied are the first three transposed rows, which leaves out the fourth
// column of the original matrix.
void InstanceBufferMaker::Fill(InstanceData& entry, const GMatrix& transform) {
  transform.GetSRT(&entry.scale, &entry.rotation, &entry.translation);
  const GMatrix t = transform.GetTransposed();
  std::memcpy(entry.rows, t.m, sizeof entry.rows);
}

unsigned InstanceBufferMaker::AddInstance(const GMatrix& transform, GColor colour, const GVector2& uvShift) {
  InstanceData entry;
  Fill(entry, transform);
  entry.colour = colour;
  entry.uvShift = uvShift;
  m_instances.push_back(entry);
  return m_instances.size() - 1;
}

void InstanceBufferMaker::SetTransform(unsigned i, const GMatrix& transform) { Fill(m_instances[i], transform); }
void InstanceBufferMaker::SetUVShift(unsigned i, const GVector2& uvShift) { m_instances[i].uvShift = uvShift; }
void InstanceBufferMaker::SetColor(unsigned i, GColor colour) { m_instances[i].colour = colour; }

IVertexBuffer* InstanceBufferMaker::CreateInstanceBuffer(unsigned classId, unsigned flags) const {
  struct SPart {
    unsigned flag;
    uint8_t type, usage, index, size;
  };
  // Table order fixes the byte offsets, and the usage and index pairs must match those passed to
  // Set below. Flags 0x41 give translation at 0, matrix rows at 12, 28 and 44, and 60 bytes per
  // instance.
  static const SPart kParts[] = {
      {INSTANCE_SCALE, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 4, 12},
      {INSTANCE_ROTATION, DECLTYPE_FLOAT4, DECLUSAGE_POSITION, 5, 16},
      {INSTANCE_TRANSLATION, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 6, 12},
      {INSTANCE_MATRIX, DECLTYPE_FLOAT4, DECLUSAGE_INSTANCEDATA, 1, 16},
      {INSTANCE_MATRIX, DECLTYPE_FLOAT4, DECLUSAGE_INSTANCEDATA, 2, 16},
      {INSTANCE_MATRIX, DECLTYPE_FLOAT4, DECLUSAGE_INSTANCEDATA, 3, 16},
      {INSTANCE_UVSHIFT, DECLTYPE_FLOAT2, DECLUSAGE_POSITION, 3, 8},
      {INSTANCE_RESERVED, DECLTYPE_FLOAT1, DECLUSAGE_INSTANCEDATA, 0, 4},
      {INSTANCE_COLOR, DECLTYPE_D3DCOLOR, DECLUSAGE_COLOR, 1, 4},
  };
  // One extra element leaves room for the end marker when every part is chosen.
  SVertexElement elements[sizeof kParts / sizeof kParts[0] + 1];
  unsigned n = 0, offset = 0;
  for (const SPart& part : kParts) {
    if (!(flags & part.flag)) continue;
    elements[n++] = {static_cast<uint8_t>(offset), part.type, part.usage, part.index};
    offset += part.size;
  }
  elements[n] = kVertexElementEnd;

  const unsigned count = m_instances.size();
  if (count == 0) return nullptr;
  IVertexBuffer* buffer = CreateVertexBuffer(classId);
  if (!buffer) return nullptr;
  void* data = buffer->Init(count, elements, MEMPOOL_MANAGED) ? buffer->Lock(BUFFERLOCK_READWRITE) : nullptr;
  if (!data) {
    buffer->Release();
    return nullptr;
  }
  // Clearing first matters for the reserved element, which the loop below never writes.
  std::memset(data, 0, static_cast<size_t>(count) * buffer->GetElementSize());
  for (unsigned i = 0; i < count; ++i) {
    const InstanceData& d = m_instances[i];
    if (flags & INSTANCE_SCALE) buffer->Set(DECLUSAGE_POSITION, 4, i, &d.scale.x);
    if (flags & INSTANCE_ROTATION) buffer->Set(DECLUSAGE_POSITION, 5, i, &d.rotation.x);
    if (flags & INSTANCE_TRANSLATION) buffer->Set(DECLUSAGE_POSITION, 6, i, &d.translation.x);
    if (flags & INSTANCE_MATRIX)
      for (unsigned r = 0; r < 3; ++r) buffer->Set(DECLUSAGE_INSTANCEDATA, r + 1, i, d.rows[r]);
    if (flags & INSTANCE_UVSHIFT) buffer->Set(DECLUSAGE_POSITION, 3, i, &d.uvShift.x);
    if (flags & INSTANCE_COLOR) {
      GColor c = d.colour;
      // Set is given floats, so the channel bytes are scaled to 0..1: 255 becomes 1.0 and 51
      // becomes 0.2.
      const float rgba[4] = {c.GetRed() / 255.0f, c.GetGreen() / 255.0f, c.GetBlue() / 255.0f,
                             c.GetAlpha() / 255.0f};
      buffer->Set(DECLUSAGE_COLOR, 1, i, rgba);
    }
  }
  buffer->Unlock();
  return buffer;
}

}  // namespace ORV
