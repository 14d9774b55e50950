// ORV::CKD_MarkDrawable: one kind of ground mark as the race world draws
// it. It owns the mark manager (a skid-mark or furrow ring, or the stamp
// list) that the bike's mark job writes on the render side, and at every
// render copies the buffer written last into its vertex buffer and draws
// it: the rings as one indexed triangle strip, the stamps as an indexed
// triangle list, alpha-blended over the ground at the identity world
// transform. Drawn in the "OverlayDynamic" category (with the wheels'
// contact patches, before the bikes).
//
// Its look (LoadLook): the skid mark is the generic material's textured
// vertex-colour technique with the picture "CarSkid" (the race world's
// texture of that name, else Gfx\CarEffects\Pictures\CarSkid.tga, else
// that folder's fire.dds); furrows and stamps use the "SkidFurrow" effect
// with the race world's scene material "Furrow_Sand" or "Furrow_Stamp"
// when it has one, else the pictures "Furrow"/"stamp" (.dds) and their
// normal maps "_n". A missing effect or picture is reported; without a
// material the marks are drawn untextured in their vertices' colours.
#pragma once

#include <cstdint>

#include "engine/scene/Object3d.h"
#include "gamelib/racerender/marks/ORV_SkidManager.h"
#include "gamelib/racerender/marks/ORV_StampManager.h"

namespace ORV {

class CMaterial;
class CVertexDeclaration;
class CWorld;
class IIndexBuffer;
class ITexture;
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
  // The material of the kind (see above), its pictures looked up in the
  // world first; false when it could not be made whole (reported).
  bool LoadLook(const CWorld* world);
  const CMaterial* GetMaterial() const { return m_pMaterial; }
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
  bool DrawWithMaterial(const CRenderDeviceStateContext& context, unsigned primitives) const;

  CMaterial* m_pMaterial = nullptr;
  IVertexBuffer* m_pVertices = nullptr;
  IIndexBuffer* m_pIndices = nullptr;
  mutable CVertexDeclaration* m_pDeclaration = nullptr;
  mutable unsigned m_uDrawn = 0;
  bool m_bReady = false;
};

}  // namespace ORV
