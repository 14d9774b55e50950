// ORV::CCylinder: the debug cylinder, radius 1 from y = 0 to y = 1 with both caps,
// drawn radius × height × radius under the world rotation and translation.
#pragma once

#include "engine/scene/DebugShape.h"

namespace ORV {

class ORV_API CCylinder : public CDebugShape {
 public:
  static CObject3d* Create();
  unsigned GetClassId() const override { return ClassId::CCylinder; }

  void SetRadius(float v) { m_fRadius = v; }
  void SetHeight(float v) { m_fHeight = v; }
  float GetRadius() const { return m_fRadius; }
  float GetHeight() const { return m_fHeight; }

  // Record: the scene-object base record, the vertex buffer, the colour,
  // radius, height.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned version);

  // Use Create; public for the engine allocator.
  CCylinder();

 protected:
  GVector3 GetDimensions() const override { return GVector3(m_fRadius, m_fHeight, m_fRadius); }

 private:
  float m_fRadius, m_fHeight;
};

}  // namespace ORV
