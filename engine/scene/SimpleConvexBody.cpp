/*
 * Turns a box into corners and outward face planes, so that a point can be tested against each
 * plane in turn. Call NormalizePlanes before IsInternalNormalized if the normals may not have unit
 * length, since the tolerance is a distance only then.
 */
#include "engine/scene/SimpleConvexBody.h"

namespace ORV {

void SimpleConvexBody::Assign(const CAABoundingBox& box) {
  Clear();
  GVector3 corners[8];
  box.GetVertices(corners);
  m_aVertices.reserve(8);
  for (const GVector3& c : corners) m_aVertices.push_back(c);
  // The lowest corner lies on all three negative faces and the highest on all three positive ones,
  // so two points fix six planes.
  const GVector3& n = box.GetInfVertex();
  const GVector3& x = box.GetSupVertex();
  m_aPlanes.reserve(6);
  m_aPlanes.push_back(GPlane(n, GVector3(-1, 0, 0)));
  m_aPlanes.push_back(GPlane(x, GVector3(1, 0, 0)));
  m_aPlanes.push_back(GPlane(n, GVector3(0, -1, 0)));
  m_aPlanes.push_back(GPlane(x, GVector3(0, 1, 0)));
  m_aPlanes.push_back(GPlane(n, GVector3(0, 0, -1)));
  m_aPlanes.push_back(GPlane(x, GVector3(0, 0, 1)));
}

void SimpleConvexBody::Assign(const COOBoundingBox& box) {
  Clear();
  GVector3 corners[8];
  box.FillVertices(corners);
  m_aVertices.reserve(8);
  for (const GVector3& c : corners) m_aVertices.push_back(c);
  // Corner 0 is (-, -, -) and corner 6 (+, +, +) in the box's corner order.
  const GVector3& low = corners[0];
  const GVector3& high = corners[6];
  m_aPlanes.reserve(6);
  m_aPlanes.push_back(GPlane(low, -box.GetXAxis()));
  m_aPlanes.push_back(GPlane(high, box.GetXAxis()));
  m_aPlanes.push_back(GPlane(low, -box.GetYAxis()));
  m_aPlanes.push_back(GPlane(high, box.GetYAxis()));
  m_aPlanes.push_back(GPlane(low, -box.GetZAxis()));
  m_aPlanes.push_back(GPlane(high, box.GetZAxis()));
}

void SimpleConvexBody::NormalizePlanes() {
  for (GPlane& p : m_aPlanes) p.Normalize();
}

bool SimpleConvexBody::IsInternalNormalized(const GVector3& point, float tolerance) const {
  // For a box from 0 to 2, x = 3 gives 1 on the +X plane and fails a tolerance of 0.5. A body
  // without planes accepts every point.
  for (const GPlane& p : m_aPlanes)
    if (p.GetDot4(point) > tolerance) return false;
  return true;
}

}  // namespace ORV
