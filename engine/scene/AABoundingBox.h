// ORV::CAABoundingBox: the engine's axis-aligned box, a plain value of two
// corners (inferior and superior vertex). A box is "unassigned" while its
// coordinates hold INVALID_VALUE (positive infinity); SafeGrow turns an
// unassigned box into a real one, Grow expects one that is assigned.
// Nothing keeps min <= max: operations compute with the values as stored.
//
// Line tests: V forms take an origin and a direction, P forms two points
// (the segment is t in [0, 1]). On false the outputs stay untouched.
#pragma once

#include <cstdint>

#include "engine/scene/LineQueries.h"
#include "orv/GMatrix.h"
#include "orv/GPlane.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class ArchiveStream;
class CFrustum;
class GArchive;

class ORV_API CAABoundingBox : public TLineQueries<CAABoundingBox> {
 public:
  static const float INVALID_VALUE;

  CAABoundingBox() { SetUnassigned(); }
  CAABoundingBox(const GVector3& inf, const GVector3& sup) : m_vInf(inf), m_vSup(sup) {}
  CAABoundingBox(const GVector3& centre, float sx, float sy, float sz) { Assign(centre, sx, sy, sz); }

  void Assign(const GVector3& inf, const GVector3& sup) {
    m_vInf = inf;
    m_vSup = sup;
  }
  void Assign(const GVector3& centre, float sx, float sy, float sz);
  void SetUnassigned();
  bool IsAssigned() const { return m_vInf.x != INVALID_VALUE; }

  const GVector3& GetInfVertex() const { return m_vInf; }
  const GVector3& GetSupVertex() const { return m_vSup; }
  void SetInfVertex(const GVector3& v) { m_vInf = v; }
  void SetSupVertex(const GVector3& v) { m_vSup = v; }

  void SetXDimension(float s);
  void SetYDimension(float s);
  void SetZDimension(float s);
  float GetXDimension() const { return m_vSup.x - m_vInf.x; }
  float GetYDimension() const { return m_vSup.y - m_vInf.y; }
  float GetZDimension() const { return m_vSup.z - m_vInf.z; }
  float GetMinDimension() const;
  float GetMaxDimension() const;
  float GetVolume() const { return GetXDimension() * GetYDimension() * GetZDimension(); }
  GVector3 GetCenter() const { return (m_vInf + m_vSup) * 0.5f; }

  // Corner i of the corner table: 0 to 3 circle the z = min face (min/min,
  // min/max, max/max, max/min in x/y), 4 to 7 repeat them at z = max. An
  // index above 7 is refused: false and out untouched.
  bool GetVertex(unsigned i, GVector3& out) const;
  GVector3 GetVertex(unsigned i) const;
  void GetVertices(GVector3 out[8]) const;

  void Grow(const GVector3& p);
  void Grow(const CAABoundingBox& b);
  void Grow(const GVector3* points, unsigned count);
  void Grow(const void* points, unsigned count, unsigned stride);
  // Grows by the eight corners of b transformed as points by m.
  void Grow(const CAABoundingBox& b, const GMatrix& m);
  void SafeGrow(const GVector3& p);
  void SafeGrow(const CAABoundingBox& b);
  // count must be at least 1.
  void Fit(const GVector3* points, unsigned count);
  void Fit(const void* points, unsigned count, unsigned stride);

  void Translate(const GVector3& v) {
    m_vInf += v;
    m_vSup += v;
  }
  void Scale(float f) { Scale(f, f, f); }
  void Scale(float fx, float fy, float fz);
  void ScaleOnCenter(float f) { ScaleOnCenter(f, f, f); }
  void ScaleOnCenter(float fx, float fy, float fz);
  // The box around the eight corners transformed as points.
  void Transform(const GMatrix& m);

  bool IsInternal(const GVector3& p) const;
  bool IsColliding(const CAABoundingBox& b) const;
  bool IsColliding(const GPlane& plane) const;
  // 0 intersecting, 1 inside, 2 outside (CFrustum::eCollisionResult).
  int CalculateCollision(const CFrustum& frustum) const;

  bool CalculateExtraction(GVector3& out, const CAABoundingBox& b) const;
  bool CalculateExtraction(GVector3& out, const GPlane& plane) const;


  // Memory image: the six floats; answers 24.
  unsigned Serialize(GArchive& archive);

  bool operator==(const CAABoundingBox& o) const { return m_vInf == o.m_vInf && m_vSup == o.m_vSup; }

 private:
  friend class TLineQueries<CAABoundingBox>;
  // The line's two parameters before clamping; false when fewer than two
  // faces were met.
  bool LineParameters(float& t0, float& t1, const GVector3& o, const GVector3& d) const;

  GVector3 m_vInf;
  GVector3 m_vSup;
};

static_assert(sizeof(CAABoundingBox) == 24);

// Stream form: the inferior then the superior vertex, three floats each.
ORV_API ArchiveStream& operator<<(ArchiveStream& stream, const CAABoundingBox& box);
ORV_API ArchiveStream& operator>>(ArchiveStream& stream, CAABoundingBox& box);

}  // namespace ORV
