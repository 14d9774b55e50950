// ORV::CBoundingSphere: the engine's bounding sphere, a plain value laid out
// as a GVector4 (centre x, y, z, radius) and written to archives that way.
// Scene objects keep one in object space with the radius in world units.
// The default constructor leaves the four floats unset.
#pragma once

#include "engine/scene/AABoundingBox.h"
#include "orv/GMatrix.h"
#include "orv/GPlane.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class ArchiveStream;
class CFrustum;
class GArchive;

class ORV_API CBoundingSphere : public TLineQueries<CBoundingSphere> {
 public:
  CBoundingSphere() {}
  CBoundingSphere(const GVector3& centre, float radius) : m_vCenter(centre), m_fRadius(radius) {}

  void Assign(const GVector3& centre, float radius) {
    m_vCenter = centre;
    m_fRadius = radius;
  }
  void SetCenter(const GVector3& c) { m_vCenter = c; }
  void SetRadius(float r) { m_fRadius = r; }
  const GVector3& GetCenter() const { return m_vCenter; }
  float GetRadius() const { return m_fRadius; }

  float GetVolume() const { return m_fRadius * m_fRadius * m_fRadius * 4.1887903f; }
  CAABoundingBox GetLocalBoundingBox() const {
    return CAABoundingBox(m_vCenter, 2.0f * m_fRadius, 2.0f * m_fRadius, 2.0f * m_fRadius);
  }

  // The smallest change that keeps the old sphere and touches p.
  void Grow(const GVector3& p);
  void Grow(const CBoundingSphere& s);
  // Grows by a sphere around the points: centred on the points' box, with
  // the largest distance from there as radius, so every point ends inside.
  void Grow(const GVector3* points, unsigned count);
  void Grow(const void* points, unsigned count, unsigned stride);
  // Keeps the centre; radius := the largest distance to the points (0 for
  // none).
  void Fit(const GVector3* points, unsigned count);
  void Fit(const void* points, unsigned count, unsigned stride);

  void TransformCenter(const GMatrix& m) { m_vCenter.TransformPoint(m); }
  // Radius times (or divided by) the largest absolute scale of m.
  void ScaleRadius(const GMatrix& m);
  void InvScaleRadius(const GMatrix& m);
  void TransformGeneric(const GMatrix& m) {
    ScaleRadius(m);
    TransformCenter(m);
  }

  // Strictly inside.
  bool IsInternal(const GVector3& p) const { return (p - m_vCenter).Length2() < m_fRadius * m_fRadius; }
  bool IsColliding(const CBoundingSphere& s) const;
  bool IsColliding(const GPlane& plane) const;
  bool IsCollidingNormalized(const GPlane& plane) const;
  // 0 intersecting, 1 inside, 2 outside (CFrustum::eCollisionResult).
  // The first uses the frustum's stored squared normal lengths, the second
  // expects normalised planes.
  int CalculateCollision(const CFrustum& frustum) const;
  int CalculateCollisionNormalized(const CFrustum& frustum) const;

  bool CalculateExtraction(GVector3& out, const CBoundingSphere& s) const;
  bool CalculateExtraction(GVector3& out, const GPlane& plane) const;


  // Memory image: the four floats; answers 16.
  unsigned Serialize(GArchive& archive);

  bool operator==(const CBoundingSphere& o) const { return m_vCenter == o.m_vCenter && m_fRadius == o.m_fRadius; }

 private:
  friend class TLineQueries<CBoundingSphere>;
  bool LineParameters(float& t0, float& t1, const GVector3& o, const GVector3& d) const;

  GVector3 m_vCenter;
  float m_fRadius;
};

static_assert(sizeof(CBoundingSphere) == 16);

// The largest absolute scale factor of m's decomposition.
ORV_API float GetMaxScale(const GMatrix& m);

// Stream form: a GVector4 (centre x, y, z, radius).
ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const CBoundingSphere& sphere);
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, CBoundingSphere& sphere);

}  // namespace ORV
