// ORV::CArrow: the debug arrow along +Y: a base plate, a shaft and a cone head with its tip at (0, 1, 0),
// drawn radius × height × radius under the world rotation and translation.
#pragma once

#include "engine/scene/DebugShape.h"

namespace ORV {

class ORV_API CArrow : public CDebugShape {
 public:
  static CObject3d* Create();
  unsigned GetClassId() const override { return ClassId::CArrow; }

  void SetRadius(float v) { m_fRadius = v; }
  void SetHeight(float v) { m_fHeight = v; }
  float GetRadius() const { return m_fRadius; }
  float GetHeight() const { return m_fHeight; }

  // Record: the scene-object base record, the vertex buffer, the colour,
  // radius, height.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned version);

  // Use Create; public for the engine allocator.
  CArrow();

 protected:
  GVector3 GetDimensions() const override { return GVector3(m_fRadius, m_fHeight, m_fRadius); }

 private:
  float m_fRadius, m_fHeight;
};

}  // namespace ORV
