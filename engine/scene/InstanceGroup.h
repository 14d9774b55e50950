// ORV::SInstanceGroup: the instances that feed the meshes of an instancing
// LOD model through one instance buffer. It keeps two buffers of the same
// layout (the one drawn from and the one the next sort writes into), where
// the translation, scale and distance key of an instance lie in a vertex,
// and one range of instances per level of detail.
//
// A group is shared by every mesh entry that draws from its buffer and by
// the models made with Instance, so it counts the models that hold it: the
// last Release frees it, whichever model goes first.
#pragma once

#include <cstdint>

#include "engine/render/VertexFormat.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"

namespace ORV {

class ArchiveStream;
class IVertexBuffer;

namespace ClassId {
inline constexpr uint32_t SInstanceGroup = 0xF336B64Cu;
}

struct ORV_API IndicesRange {
  uint32_t m_uFirst = 0;
  uint32_t m_uEnd = 0;  // one past the last instance
};

struct ORV_API SInstanceGroup {
  // Empty, held by nobody (the archive creates groups this way).
  SInstanceGroup();
  ~SInstanceGroup();
  SInstanceGroup(const SInstanceGroup&) = delete;
  SInstanceGroup& operator=(const SInstanceGroup&) = delete;

  // A group drawing from buffer, with a back buffer of the same class,
  // count and layout holding a copy of it, and levels ranges 0..0; one
  // holder. Null without a buffer or when the back buffer cannot be made.
  static SInstanceGroup* Create(IVertexBuffer* buffer, unsigned levels);
  // A group whose buffers are new copies of this one's active buffer, with
  // this one's ranges; one holder. Null when a buffer cannot be made.
  SInstanceGroup* Clone() const;

  void AddRef() { ++m_uHolders; }
  // Frees the group when the last holder lets it go.
  void Release();
  unsigned GetHolders() const { return m_uHolders; }

  // The drawn buffer becomes the one the next sort writes into.
  void SwapBuffers();
  // Looks the position, key and scale elements up in the active buffer
  // (offset 0 for a missing one).
  void FindElements();
  // True when the three elements lie inside a vertex of the active buffer.
  bool ElementsFit() const;
  unsigned GetNumInstances() const;

  // ---- stream archive (record under ClassId::SInstanceGroup)
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);

  IVertexBuffer* m_pActive;
  IVertexBuffer* m_pBack;
  SVertexElement m_oPosition;
  SVertexElement m_oKey;
  SVertexElement m_oScale;
  CGrowableArray<IndicesRange> m_aRanges;

 private:
  uint32_t m_uHolders;
};

}  // namespace ORV
