/*
 * Implements an oriented box by moving points and directions into its frame, where the tests
 * become comparisons with the half dimensions. Fitting picks a frame from the points' covariance
 * axes, collapses the box to their centroid and lets Grow widen it over each point. The
 * projections rely on the frame's axes being orthonormal; a scaled or skewed frame would make them
 * wrong.
 */
#include "engine/scene/OOBoundingBox.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "engine/scene/CovarianceAxes.h"
#include "engine/scene/Frustum.h"

namespace ORV {

// Vector times vector is the dot product, so each coordinate is the offset from the centre
// measured along one axis.
GVector3 COOBoundingBox::ToLocal(const GVector3& p) const {
  const GVector3 d = p - GetCenter();
  return GVector3(d * GetXAxis(), d * GetYAxis(), d * GetZAxis());
}

// Unlike ToLocal, the centre is not subtracted, since a direction has no position.
GVector3 COOBoundingBox::ToLocalDirection(const GVector3& d) const {
  return GVector3(d * GetXAxis(), d * GetYAxis(), d * GetZAxis());
}

void COOBoundingBox::InvTransform(const GMatrix& m) {
  GMatrix inverse;
  m.GetInverseON(inverse);
  m_mFrame = m_mFrame * inverse;
}

void COOBoundingBox::FillVertices(GVector3 out[8]) const {
  const CAABoundingBox local = LocalBox();
  for (unsigned i = 0; i < 8; ++i) {
    const GVector3 c = local.GetVertex(i);
    out[i] = GetXAxis() * c.x + GetYAxis() * c.y + GetZAxis() * c.z + GetCenter();
  }
}

bool COOBoundingBox::IsInternal(const GVector3& p) const {
  const GVector3 q = ToLocal(p);
  return std::fabs(q.x) <= m_vHalf.x && std::fabs(q.y) <= m_vHalf.y && std::fabs(q.z) <= m_vHalf.z;
}

// Widens each axis on its own. With half 1 and a local coordinate of 3, the new half is 2 and the
// centre moves by 1, so the span -1 to 1 becomes -1 to 3. The axes are perpendicular, so moving
// the centre along one leaves the other coordinates valid.
void COOBoundingBox::Grow(const GVector3& p) {
  const GVector3 q = ToLocal(p);
  const float qs[3] = {q.x, q.y, q.z};
  float* halves[3] = {&m_vHalf.x, &m_vHalf.y, &m_vHalf.z};
  const GVector3 axes[3] = {GetXAxis(), GetYAxis(), GetZAxis()};
  GVector3 centre = GetCenter();
  for (int i = 0; i < 3; ++i) {
    const float a = std::fabs(qs[i]);
    // Written as a negated less-than so that a NaN coordinate also leaves the axis unchanged.
    if (!(*halves[i] < a)) continue;
    const float h = (a + *halves[i]) * 0.5f;
    centre += axes[i] * ((qs[i] < 0.0f ? -1.0f : 1.0f) * (a - h));
    *halves[i] = h;
  }
  m_mFrame.SetTranslation(centre);
}

void COOBoundingBox::Grow(const GVector3* points, unsigned count) {
  for (unsigned i = 0; i < count; ++i) Grow(points[i]);
}

void COOBoundingBox::Grow(const void* points, unsigned count, unsigned stride) {
  const uint8_t* p = static_cast<const uint8_t*>(points);
  for (unsigned i = 0; i < count; ++i, p += stride) {
    GVector3 v;
    // Copied bytewise because an arbitrary stride may leave the point unaligned for a GVector3.
    std::memcpy(&v, p, sizeof v);
    Grow(v);
  }
}

void COOBoundingBox::Grow(const COOBoundingBox& other) {
  GVector3 corners[8];
  other.FillVertices(corners);
  // Eight corners suffice: a box that holds them holds everything between them.
  Grow(corners, 8);
}

template <class Accumulate>
void COOBoundingBox::FitRoutine(Accumulate accumulate, const void* points, unsigned count, unsigned stride) {
  CCovarianceAxes axes;
  accumulate(axes);
  GVector3 centroid(0.0f, 0.0f, 0.0f);
  axes.CalculateOnCentroid(&centroid);
  GVector3 x = axes.GetFirstAxis();
  GVector3 y = axes.GetLastAxis();
  const float lx = x.Length();
  x = lx > 0.0f ? x / lx : GVector3(0.0f, 0.0f, 0.0f);
  // Removes the part of y that lies along x, so the two are perpendicular before y is normalised.
  y = y - x * (y * x);
  const float ly = y.Length();
  // Axes that cannot span a frame (no spread, or parallel) give the
  // identity frame; the growth below still encloses every point.
  if (!(lx > 1e-12f) || !(ly > 1e-12f) || !std::isfinite(lx) || !std::isfinite(ly)) {
    x = GVector3(1.0f, 0.0f, 0.0f);
    y = GVector3(0.0f, 1.0f, 0.0f);
  } else {
    y /= ly;
  }
  if (!std::isfinite(centroid.x) || !std::isfinite(centroid.y) || !std::isfinite(centroid.z))
    centroid = GVector3(0.0f, 0.0f, 0.0f);
  m_mFrame.Set(x, y, x ^ y, centroid);
  // From zero size at the centroid, growth ends at the points' extent: local values -1 and 3 give
  // half 2 and a centre moved to 1. Without points the box stays a single point.
  m_vHalf = GVector3(0.0f, 0.0f, 0.0f);
  Grow(points, count, stride);
}

void COOBoundingBox::Fit(const GVector3* points, unsigned count) { Fit(points, count, sizeof(GVector3)); }

void COOBoundingBox::Fit(const void* points, unsigned count, unsigned stride) {
  FitRoutine([&](CCovarianceAxes& axes) { axes.Accumulate(points, count, stride); }, points, count, stride);
}

// Weights steer only the frame and the starting centroid; the growth still encloses every point,
// even one of weight zero.
void COOBoundingBox::Fit(const GVector3* points, unsigned count, const float* weights) {
  FitRoutine([&](CCovarianceAxes& axes) { axes.Accumulate(points, weights, count); }, points, count,
             sizeof(GVector3));
}

bool COOBoundingBox::IsColliding(const GPlane& plane) const {
  const GVector3 n = plane.GetNormal();
  // Half the box's extent along the normal. It scales with the normal's length just as s does, so
  // the plane need not be normalised. Mere contact counts as colliding: extent 2 at distance 2 is
  // a hit.
  const float r = m_vHalf.x * std::fabs(n * GetXAxis()) + m_vHalf.y * std::fabs(n * GetYAxis()) +
                  m_vHalf.z * std::fabs(n * GetZAxis());
  const float s = n * GetCenter() + plane.d;
  return r - std::fabs(s) >= 0.0f;
}

bool COOBoundingBox::IsColliding(const COOBoundingBox& other) const {
  const GVector3 a[3] = {GetXAxis(), GetYAxis(), GetZAxis()};
  const GVector3 b[3] = {other.GetXAxis(), other.GetYAxis(), other.GetZAxis()};
  const float ha[3] = {m_vHalf.x, m_vHalf.y, m_vHalf.z};
  const float hb[3] = {other.m_vHalf.x, other.m_vHalf.y, other.m_vHalf.z};
  const GVector3 t = other.GetCenter() - GetCenter();
  auto separates = [&](const GVector3& l) {
    float ra = 0.0f, rb = 0.0f;
    for (int i = 0; i < 3; ++i) {
      ra += ha[i] * std::fabs(a[i] * l);
      rb += hb[i] * std::fabs(b[i] * l);
    }
    // Both sides scale with l, so it needs no unit length. Parallel edges give a zero cross
    // product, and 0 > 0 never separates, leaving the face axes to decide. Touching boxes collide:
    // halves 1 and 2 with centres 3 apart are not separated.
    return std::fabs(t * l) > ra + rb;
  };
  for (int i = 0; i < 3; ++i)
    if (separates(a[i])) return false;
  for (int j = 0; j < 3; ++j)
    if (separates(b[j])) return false;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j)
      if (separates(a[i] ^ b[j])) return false;
  return true;
}

int COOBoundingBox::CalculateCollision(const CFrustum& frustum) const {
  static const unsigned kOrder[6] = {CFrustum::RIGHT, CFrustum::LEFT, CFrustum::NEAR_PLANE,
                                     CFrustum::FAR_PLANE, CFrustum::TOP, CFrustum::BOTTOM};
  bool touched = false;
  for (unsigned i : kOrder) {
    const GPlane& plane = frustum.GetPlanes()[i];
    if (IsColliding(plane))
      touched = true;
    else if (plane.IsInPositiveHalfSpace(GetCenter()))
      return CFrustum::OUTSIDE;
  }
  return touched ? CFrustum::INTERSECTING : CFrustum::INSIDE;
}

bool COOBoundingBox::LineParameters(float& t0, float& t1, const GVector3& o, const GVector3& d) const {
  return LocalBox().GetLineIntersectionV(t0, t1, ToLocal(o), ToLocalDirection(d));
}

}  // namespace ORV
