// ORV::CDebugShape: what the box, sphere, cone, cylinder and arrow debug
// shapes share. Each owns a triangle list of its unit geometry in the
// interleaved debug format, built once at construction, and draws it in
// one flat colour with alpha blending, scaled by the shape's own
// dimensions at the object's world position (the world matrix's own scale
// is not applied). The shapes answer line picks against that geometry.
#pragma once

#include <vector>

#include "engine/scene/DebugShapeGeometry.h"
#include "engine/scene/Object3d.h"
#include "orv/GColor.h"

namespace ORV {

class CVertexDeclaration;
class IVertexBuffer;

class ORV_API CDebugShape : public CObject3d {
 public:
  ~CDebugShape() override;

  void SetColor(const GColor& colour) { m_oColor = colour; }
  const GColor& GetColor() const { return m_oColor; }
  IVertexBuffer* GetVertexBuffer() const { return m_pVertexBuffer; }

  // The transform the shape draws and picks with: its dimensions, the world
  // rotation (none for the sphere) and the world translation.
  GMatrix GetDrawTransform() const;

  void Render(const CRenderDeviceStateContext& context, const CCamera* camera, uint32_t flags) const override;
  bool IntersectLine(SPickData& pick, uint32_t options) const override;

 protected:
  CDebugShape();
  // Fills a fresh vertex buffer with the corners (colour white, texture
  // coordinate at the centre).
  void BuildGeometry(const std::vector<SDebugShapeCorner>& corners);
  virtual GVector3 GetDimensions() const = 0;
  virtual bool KeepsWorldRotation() const { return true; }
  virtual bool DrawsWhenHidden() const { return true; }
  // The sphere's quick rejection before the triangle test.
  virtual bool RejectsPick(const SPickData&) const { return false; }

  // Record helpers: the base record, the vertex buffer, the colour, then
  // the shape's dimensions. Load refuses geometry that is not whole
  // triangles of the debug format.
  void SaveShape(ArchiveStream& stream, const float* dims, unsigned count) const;
  SerializeResult LoadShape(ArchiveStream& stream, float* dims, unsigned count, uint32_t classId);
  // Image helper: the scene object, the vertex buffer at 208, the
  // declaration word at 212 (never imaged), the colour at 216 and the
  // dimensions from 220. Loading refuses geometry a record would refuse.
  void SerializeShape(GArchive& archive, float* dims, unsigned count);

 private:
  void ReleaseGeometry();

  IVertexBuffer* m_pVertexBuffer;
  mutable CVertexDeclaration* m_pVertexDeclaration;
  GColor m_oColor;
};

}  // namespace ORV
