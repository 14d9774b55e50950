// ORV::CBox: the debug box, a unit cube (corners at ±0.5) drawn as
// width × height × depth under the world rotation and translation. Unlike
// the other shapes a hidden box is not drawn.
#pragma once

#include "engine/scene/DebugShape.h"

namespace ORV {

class ORV_API CBox : public CDebugShape {
 public:
  static CObject3d* Create();
  unsigned GetClassId() const override { return ClassId::CBox; }

  void SetWidth(float v) { m_fWidth = v; }
  void SetHeight(float v) { m_fHeight = v; }
  void SetDepth(float v) { m_fDepth = v; }
  float GetWidth() const { return m_fWidth; }
  float GetHeight() const { return m_fHeight; }
  float GetDepth() const { return m_fDepth; }

  // Record: the scene-object base record, the vertex buffer, the colour,
  // width, height, depth.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  // Image: the shape part, then the dimensions (240 bytes).
  unsigned Serialize(GArchive& archive) override;

  // Use Create; public for the engine allocator.
  CBox();

 protected:
  GVector3 GetDimensions() const override { return GVector3(m_fWidth, m_fHeight, m_fDepth); }
  bool DrawsWhenHidden() const override { return false; }

 private:
  float m_fWidth, m_fHeight, m_fDepth;
};

}  // namespace ORV
