// ORV::SimpleConvexBody: the light-weight convex volume of eight corners and
// six outward planes made from an axis-aligned or oriented box. The shadow
// maps take the volume that can receive shadows in this form and clip the
// view frustum's body by its planes.
#pragma once

#include "engine/scene/AABoundingBox.h"
#include "engine/scene/OOBoundingBox.h"
#include "orv/GPlane.h"
#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class ConvexBody;

class ORV_API SimpleConvexBody {
 public:
  SimpleConvexBody() = default;
  explicit SimpleConvexBody(const CAABoundingBox& box) { Assign(box); }
  explicit SimpleConvexBody(const COOBoundingBox& box) { Assign(box); }
  // An empty body: a general body has no eight-corner form.
  explicit SimpleConvexBody(const ConvexBody&) {}

  // Corners in the box's corner order; planes -X, +X, -Y, +Y, -Z, +Z.
  void Assign(const CAABoundingBox& box);
  void Assign(const COOBoundingBox& box);
  void Clear() {
    m_aVertices.clear();
    m_aPlanes.clear();
  }
  void NormalizePlanes();
  // No plane gives the point a value above the tolerance.
  bool IsInternalNormalized(const GVector3& point, float tolerance) const;

  const CGrowableArray<GVector3>& GetVertices() const { return m_aVertices; }
  const CGrowableArray<GPlane>& GetPlanes() const { return m_aPlanes; }
  CGrowableArray<GVector3>& GetVertices() { return m_aVertices; }
  CGrowableArray<GPlane>& GetPlanes() { return m_aPlanes; }

 private:
  CGrowableArray<GVector3> m_aVertices;
  CGrowableArray<GPlane> m_aPlanes;
};

}  // namespace ORV
