// The record of a list of vertex buffers that the skinned models keep (their
// processor-skinning output buffers and per-mesh stream lists): a 32-bit
// count, then each buffer as an archive object.
#pragma once

#include "engine/render/VertexBuffer.h"
#include "orv/Archive.h"
#include "orv/ArchiveCollections.h"

namespace ORV {

inline void SaveVertexBufferList(ArchiveStream& stream, const CGrowableArray<IVertexBuffer*>& buffers) {
  stream << static_cast<uint32_t>(buffers.size());
  for (unsigned int i = 0; i < buffers.size() && stream.CanContinue(); ++i)
    stream.GetOwner()->SaveObject(buffers[i], ClassId::IVertexBuffer);
}

inline void LoadVertexBufferList(ArchiveStream& stream, CGrowableArray<IVertexBuffer*>& buffers) {
  Archive* archive = stream.GetOwner();
  ArchiveDetail::ReadCounted(stream, buffers, 3, [archive](IVertexBuffer*& buffer) {
    buffer = nullptr;
    archive->LoadObject(buffer, ClassId::IVertexBuffer);
  });
}

}  // namespace ORV
