// ORV::CKD_MarkDrawable: one kind of ground mark as the race world draws
// it. It owns the mark manager (a skid-mark or furrow ring, or the stamp
// list) that the bike's mark job writes on the render side, and at every
// render copies the buffer written last into its vertex buffer and draws
// it: the rings as one indexed triangle strip, the stamps as an indexed
// triangle list, in the vertices' own colours, alpha-blended over the
// ground at the identity world transform. Drawn in the "OverlayDynamic"
// category (with the wheels' contact patches, before the bikes).
#pragma once

#include <cstdint>

#include "engine/scene/Object3d.h"
#include "gamelib/racerender/ORV_SkidManager.h"
#include "gamelib/racerender/ORV_StampManager.h"

namespace ORV {

class CVertexDeclaration;
class IIndexBuffer;
class IVertexBuffer;

class CKD_MarkDrawable : public CObject3d {
 public:
  enum eKind { kSkid = 0, kFurrow, kStamps };

  CKD_MarkDrawable();
  ~CKD_MarkDrawable() override;
  CKD_MarkDrawable(const CKD_MarkDrawable&) = delete;
  CKD_MarkDrawable& operator=(const CKD_MarkDrawable&) = delete;

  // The manager for `size` quads (rings) or stamps, and the buffers that
  // draw it; false (nothing drawn) when the size is refused or a buffer
  // cannot be made.
  bool Init(eKind kind, unsigned size);
  eKind GetKind() const { return m_eKind; }
  bool IsReady() const { return m_bReady; }
  ORV_SkidManager& GetRing() { return m_oRing; }
  ORV_StampManager& GetStamps() { return m_oStamps; }
  // The vertices and primitives the last render drew (0 before any).
  unsigned GetDrawnPrimitives() const { return m_uDrawn; }
  // Render side: the manager's drawn buffer into the vertex buffer.
  bool Upload() const;

  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;

 private:
  const ORV_MarkRing& Marks() const {
    return m_eKind == kStamps ? static_cast<const ORV_MarkRing&>(m_oStamps) : m_oRing;
  }

  eKind m_eKind = kSkid;
  ORV_SkidManager m_oRing;
  ORV_StampManager m_oStamps;
  IVertexBuffer* m_pVertices = nullptr;
  IIndexBuffer* m_pIndices = nullptr;
  mutable CVertexDeclaration* m_pDeclaration = nullptr;
  mutable unsigned m_uDrawn = 0;
  bool m_bReady = false;
};

}  // namespace ORV
