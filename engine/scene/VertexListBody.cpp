/*
 * Collects points and keeps a box that grows with them. Single points, arrays, other lists and box
 * corners all go in through AddVertex, so the list and the box stay in step. The two build methods
 * start from Reset and then feed it a convex body's vertices.
 */
#include "engine/scene/VertexListBody.h"

#include "engine/scene/ConvexBody.h"
#include "engine/scene/SimpleConvexBody.h"

namespace ORV {

CVertexListBody::CVertexListBody() {
  m_aPoints.reserve(64);
  m_oBox.SetUnassigned();
}

void CVertexListBody::Reset() {
  m_aPoints.clear();
  m_oBox.SetUnassigned();
}

void CVertexListBody::AddVertex(const GVector3& point) {
  m_aPoints.push_back(point);
  m_oBox.SafeGrow(point);
}

void CVertexListBody::AddVertices(const GVector3* points, unsigned count) {
  for (unsigned i = 0; i < count; ++i) AddVertex(points[i]);
}

void CVertexListBody::Add(const CVertexListBody& other) {
  if (&other == this) {
    // Appending may move the storage AddVertices is still reading, so a self-add works from a
    // copy; each point ends up listed twice.
    const CVertexListBody copy(other);
    AddVertices(copy.m_aPoints.data(), copy.m_aPoints.size());
    return;
  }
  AddVertices(other.m_aPoints.data(), other.m_aPoints.size());
}

void CVertexListBody::AddAABoundingBox(const CAABoundingBox& box) {
  const GVector3& n = box.GetInfVertex();
  const GVector3& x = box.GetSupVertex();
  const GVector3 corners[8] = {GVector3(n.x, n.y, n.z), GVector3(n.x, n.y, x.z), GVector3(n.x, x.y, x.z),
                               GVector3(n.x, x.y, n.z), GVector3(x.x, x.y, n.z), GVector3(x.x, x.y, x.z),
                               GVector3(x.x, n.y, x.z), GVector3(x.x, n.y, n.z)};
  AddVertices(corners, 8);
}

void CVertexListBody::Build(const ConvexBody& body, bool unique) {
  Reset();
  for (unsigned v = 0; v < body.GetNumVertices(); ++v) {
    const GVector3& p = body.GetVertex(v);
    bool known = false;
    // The first of several near points stays: x = 0, 0.0008 and 0.0016 keep the first and the
    // third.
    for (unsigned i = 0; unique && i < m_aPoints.size() && !known; ++i) known = m_aPoints[i].IsEqual(p);
    if (!known) AddVertex(p);
  }
}

void CVertexListBody::BuildAndIncludeDirection(const ConvexBody& body, const GVector3& direction,
                                               const SimpleConvexBody& bounds, float extent) {
  Reset();
  if (!body.IsValid()) return;
  const CAABoundingBox bodyBox = body.GetAABB();
  const GVector3 centre = bodyBox.GetCenter();
  // The box is given by full sizes, so the extent counts twice: a body 10 wide with extent 5 gives
  // 20, 5 more on each side.
  const CAABoundingBox test(centre, bodyBox.GetXDimension() + 2.0f * extent, bodyBox.GetYDimension() + 2.0f * extent,
                            bodyBox.GetZDimension() + 2.0f * extent);
  const float tolerance = 0.002f * bodyBox.GetMaxDimension();
  const CGrowableArray<GPlane>& planes = bounds.GetPlanes();
  for (unsigned v = 0; v < body.GetNumVertices(); ++v) {
    const GVector3& p = body.GetVertex(v);
    AddVertex(p);
    for (unsigned i = 0; i < planes.size(); ++i) {
      GVector3 hit;
      if (!planes[i].GetRayIntersection(hit, p, p + direction)) continue;
      // A hit lies on one of the bounding planes, so the tolerance keeps rounding from rejecting
      // it; a hit equal to p is already listed.
      if (hit.IsEqual(p) || !bounds.IsInternalNormalized(hit, tolerance) || !test.IsInternal(hit)) continue;
      AddVertex(hit);
    }
  }
}

}  // namespace ORV
