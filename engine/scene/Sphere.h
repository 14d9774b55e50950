// ORV::CSphere: the debug sphere, a unit sphere with its poles on ±Z drawn
// at the world translation with the shape's radius and never rotated.
// Picks first test the bounding sphere, then the triangles.
#pragma once

#include "engine/scene/DebugShape.h"

namespace ORV {

class ORV_API CSphere : public CDebugShape {
 public:
  static CObject3d* Create();
  unsigned GetClassId() const override { return ClassId::CSphere; }

  void SetRadius(float v) { m_fRadius = v; }
  float GetRadius() const { return m_fRadius; }

  // Record: the scene-object base record, the vertex buffer, the colour,
  // the radius.
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned version);
  // Image: the shape part, then the dimensions (224 bytes).
  unsigned Serialize(GArchive& archive) override;

  // Use Create; public for the engine allocator.
  CSphere();

 protected:
  GVector3 GetDimensions() const override { return GVector3(m_fRadius, m_fRadius, m_fRadius); }
  bool KeepsWorldRotation() const override { return false; }
  bool RejectsPick(const SPickData& pick) const override;

 private:
  float m_fRadius;
};

}  // namespace ORV
