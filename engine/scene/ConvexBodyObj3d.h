// ORV::ConvexBodyObj3d: a debug shape that draws the faces of a convex body
// in one flat colour with standard alpha blending. Assign triangulates the
// body's faces into a vertex buffer of the interleaved debug format; the
// shadow-map manager keeps one to show its focus volume.
#pragma once

#include "engine/scene/Object3d.h"
#include "orv/GColor.h"

namespace ORV {

class ConvexBody;
class CVertexDeclaration;
class IVertexBuffer;

class ORV_API ConvexBodyObj3d : public CObject3d {
 public:
  static CObject3d* Create();
  ~ConvexBodyObj3d() override;
  unsigned GetClassId() const override { return ClassId::ConvexBodyObj3d; }

  // Rebuilds the geometry from the body's faces (a fan per face, the face
  // normal on every corner) and the local sphere around them. A body
  // without faces leaves no geometry.
  void Assign(const ConvexBody& body);
  void SetColor(const GColor& colour) { m_oColor = colour; }
  const GColor& GetColor() const { return m_oColor; }
  IVertexBuffer* GetVertexBuffer() const { return m_pVertexBuffer; }

  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;

  // Record: the scene-object base record, the vertex buffer as a dynamic
  // object, the colour.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  // Image (224 bytes): the scene object, the vertex buffer at 208, the
  // declaration word at 212 (never imaged), the colour at 216.
  unsigned Serialize(GArchive& archive) override;

 public:
  // Use Create; public for the engine allocator.
  ConvexBodyObj3d();

 private:
  void ReleaseGeometry();

  IVertexBuffer* m_pVertexBuffer;
  mutable CVertexDeclaration* m_pVertexDeclaration;
  GColor m_oColor;
};

}  // namespace ORV
