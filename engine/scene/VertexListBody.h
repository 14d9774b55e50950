// ORV::CVertexListBody: a list of points with the box around them. The
// shadow maps gather a clipped view volume's corners in it, and the same
// corners extended towards the light up to the scene's bounds, to fit the
// light's projection around them.
#pragma once

#include "engine/scene/AABoundingBox.h"
#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class ConvexBody;
class SimpleConvexBody;

class ORV_API CVertexListBody {
 public:
  CVertexListBody();
  CVertexListBody(const CVertexListBody&) = default;
  CVertexListBody& operator=(const CVertexListBody&) = default;

  void Reset();
  void AddVertex(const GVector3& point);
  void AddVertices(const GVector3* points, unsigned count);
  void Add(const CVertexListBody& other);
  // The eight corners: (min, min, min), (min, min, max), (min, max, max),
  // (min, max, min), (max, max, min), (max, max, max), (max, min, max),
  // (max, min, min).
  void AddAABoundingBox(const CAABoundingBox& box);
  // The body's vertices; with unique, points equal within 0.001 to one
  // already listed are left out.
  void Build(const ConvexBody& body, bool unique);
  // The body's vertices, plus where the ray from each along the direction
  // meets a plane of the bounds inside the bounds and inside the body's box
  // grown by the extent on every side. Empty for an invalid body.
  void BuildAndIncludeDirection(const ConvexBody& body, const GVector3& direction, const SimpleConvexBody& bounds,
                                float extent);

  unsigned GetSize() const { return m_aPoints.size(); }
  const GVector3& GetVertex(unsigned i) const { return m_aPoints[i]; }
  const CGrowableArray<GVector3>& GetVertices() const { return m_aPoints; }
  const CAABoundingBox& GetAABoundingBox() const { return m_oBox; }

 private:
  CGrowableArray<GVector3> m_aPoints;
  CAABoundingBox m_oBox;
};

}  // namespace ORV
