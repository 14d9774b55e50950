// ORV::COOBoundingBox: a box with its own orthonormal frame: rows 0 to 2 of
// the frame are its X, Y and Z axes, row 3 its centre; the half dimensions
// give its extent along each axis. A local point p maps to the world as
// p.x X + p.y Y + p.z Z + centre. Fit finds a tight frame for a point set
// from its principal axes (CCovarianceAxes). Convex bodies and cube-map
// rendering take their boxes from here.
#pragma once

#include "engine/scene/AABoundingBox.h"
#include "orv/GMatrix.h"
#include "orv/GPlane.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class CFrustum;

class ORV_API COOBoundingBox : public TLineQueries<COOBoundingBox> {
 public:
  COOBoundingBox() {}
  COOBoundingBox(const GMatrix& frame, float sx, float sy, float sz) { Assign(frame, sx, sy, sz); }
  void Assign(const GMatrix& frame, float sx, float sy, float sz) {
    m_mFrame = frame;
    m_vHalf = GVector3(sx * 0.5f, sy * 0.5f, sz * 0.5f);
  }

  const GMatrix& GetFrame() const { return m_mFrame; }
  void SetFrame(const GMatrix& frame) { m_mFrame = frame; }
  const GVector3& GetXAxis() const { return m_mFrame.GetXAxis(); }
  const GVector3& GetYAxis() const { return m_mFrame.GetYAxis(); }
  const GVector3& GetZAxis() const { return m_mFrame.GetZAxis(); }
  const GVector3& GetCenter() const { return m_mFrame.GetTranslation(); }
  const GVector3& GetHalfDimensions() const { return m_vHalf; }
  void SetXDimension(float s) { m_vHalf.x = s * 0.5f; }
  void SetYDimension(float s) { m_vHalf.y = s * 0.5f; }
  void SetZDimension(float s) { m_vHalf.z = s * 0.5f; }
  float GetXDimension() const { return 2.0f * m_vHalf.x; }
  float GetYDimension() const { return 2.0f * m_vHalf.y; }
  float GetZDimension() const { return 2.0f * m_vHalf.z; }
  GVector3 GetDimensions() const { return m_vHalf * 2.0f; }
  float GetVolume() const { return 8.0f * m_vHalf.x * m_vHalf.y * m_vHalf.z; }

  void Transform(const GMatrix& m) { m_mFrame = m_mFrame * m; }
  // m with an orthonormal upper 3x3 part.
  void InvTransform(const GMatrix& m);
  // World corners in the axis-aligned box's corner order.
  void FillVertices(GVector3 out[8]) const;
  bool IsInternal(const GVector3& p) const;

  // Grows the least that keeps the face opposite the point in place.
  void Grow(const GVector3& p);
  void Grow(const GVector3* points, unsigned count);
  void Grow(const void* points, unsigned count, unsigned stride);
  void Grow(const COOBoundingBox& other);
  void Fit(const GVector3* points, unsigned count);
  void Fit(const void* points, unsigned count, unsigned stride);
  void Fit(const GVector3* points, unsigned count, const float* weights);

  bool IsColliding(const GPlane& plane) const;
  // Separating-axis test over fifteen axes.
  bool IsColliding(const COOBoundingBox& other) const;
  // 0 intersecting, 1 inside, 2 outside (CFrustum::eCollisionResult).
  int CalculateCollision(const CFrustum& frustum) const;


 private:
  friend class TLineQueries<COOBoundingBox>;
  // The local box's line parameters; t is the same along the world line.
  bool LineParameters(float& t0, float& t1, const GVector3& o, const GVector3& d) const;
  GVector3 ToLocal(const GVector3& p) const;
  GVector3 ToLocalDirection(const GVector3& d) const;
  CAABoundingBox LocalBox() const { return CAABoundingBox(-m_vHalf, m_vHalf); }
  template <class Accumulate>
  void FitRoutine(Accumulate accumulate, const void* points, unsigned count, unsigned stride);

  GMatrix m_mFrame;
  GVector3 m_vHalf;
};

}  // namespace ORV
