// ORV::CRadialDebugShape: the debug shapes built around the +Y axis from a
// unit radius and height (cone, cylinder, arrow), drawn
// radius × height × radius under the world rotation and translation.
#pragma once

#include "engine/scene/DebugShape.h"

namespace ORV {

class ORV_API CRadialDebugShape : public CDebugShape {
 public:
  void SetRadius(float v) { m_fRadius = v; }
  void SetHeight(float v) { m_fHeight = v; }
  float GetRadius() const { return m_fRadius; }
  float GetHeight() const { return m_fHeight; }

  // Record: the scene-object base record, the vertex buffer, the colour,
  // radius, height.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  // Image: the shape part, then the dimensions (240 bytes).
  unsigned Serialize(GArchive& archive) override;

 protected:
  CRadialDebugShape(const char* name, const std::vector<SDebugShapeCorner>& corners);
  GVector3 GetDimensions() const override { return GVector3(m_fRadius, m_fHeight, m_fRadius); }

 private:
  float m_fRadius = 1.0f, m_fHeight = 1.0f;
};

}  // namespace ORV
