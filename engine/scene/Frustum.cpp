/*
 * Builds six outward-facing planes from a camera's near-plane extents, or takes them ready-made,
 * and moves them by a matrix. Each set-up writes plain plane equations, then FixOrientation turns
 * the pairs whose extents are swapped. The squared normal lengths belong to the planes, so a
 * method that changes a plane ends by recomputing them; the record constructor copies them as
 * given.
 */
#include "engine/scene/Frustum.h"

#include <cstring>

namespace ORV {

CFrustum::CFrustum(const GPlane& left, const GPlane& right, const GPlane& top, const GPlane& bottom,
                   const GPlane& zNear, const GPlane& zFar) {
  m_aPlanes[NEAR_PLANE] = zNear;
  m_aPlanes[LEFT] = left;
  m_aPlanes[RIGHT] = right;
  m_aPlanes[FAR_PLANE] = zFar;
  m_aPlanes[BOTTOM] = bottom;
  m_aPlanes[TOP] = top;
  ComputeNormalLength2();
}

CFrustum::CFrustum(const SFrustumPlanes& record) {
  for (unsigned i = 0; i < 6; ++i) {
    m_aPlanes[i] = record.planes[i];
    m_afNormalLength2[i] = record.normalLength2[i];
  }
}

void CFrustum::ToRecord(SFrustumPlanes& record) const {
  for (unsigned i = 0; i < 6; ++i) {
    record.planes[i] = m_aPlanes[i];
    record.normalLength2[i] = m_afNormalLength2[i];
  }
}

void CFrustum::ComputeNormalLength2() {
  for (unsigned i = 0; i < 6; ++i) m_afNormalLength2[i] = m_aPlanes[i].GetNormalLength2();
}

// An axis whose extents come in reverse order would have both its planes facing inwards, so the
// pair is flipped. For type 0 the left value is normally the larger: left 1 with right -1 stays,
// left -1 with right 1 flips. For other types sigma reverses that test.
void CFrustum::FixOrientation(eCoordSystemType type, const SFrustumParams& p) {
  const float sigma = type == 0 ? 1.0f : -1.0f;
  if (sigma * p.m_fLeft < sigma * p.m_fRight) {
    m_aPlanes[LEFT].FlipNormal();
    m_aPlanes[RIGHT].FlipNormal();
  }
  if (p.m_fTop < p.m_fBottom) {
    m_aPlanes[BOTTOM].FlipNormal();
    m_aPlanes[TOP].FlipNormal();
  }
  if (p.m_fFar < p.m_fNear) {
    m_aPlanes[NEAR_PLANE].FlipNormal();
    m_aPlanes[FAR_PLANE].FlipNormal();
  }
  ComputeNormalLength2();
}

// The side planes pass through the eye, so their last term is 0. With type 0, near 1 and left 2,
// the left plane is x - 2z = 0: at z = 3 it stands at x = 6, and x = 5 gives -1, which is inside.
void CFrustum::SetupPerspective(const SFrustumParams& p, eCoordSystemType type) {
  const float s = type == 0 ? 1.0f : -1.0f;
  const float l = p.m_fLeft, r = p.m_fRight, t = p.m_fTop, b = p.m_fBottom, n = p.m_fNear, f = p.m_fFar;
  m_aPlanes[NEAR_PLANE] = GPlane(0.0f, 0.0f, -1.0f, n);
  m_aPlanes[LEFT] = GPlane(s * n, 0.0f, -s * l, 0.0f);
  m_aPlanes[RIGHT] = GPlane(-s * n, 0.0f, s * r, 0.0f);
  m_aPlanes[FAR_PLANE] = GPlane(0.0f, 0.0f, 1.0f, -f);
  m_aPlanes[BOTTOM] = GPlane(0.0f, -n, b, 0.0f);
  m_aPlanes[TOP] = GPlane(0.0f, n, -t, 0.0f);
  FixOrientation(type, p);
}

void CFrustum::SetupOrthogonal(const SFrustumParams& p, eCoordSystemType type) {
  const float s = type == 0 ? 1.0f : -1.0f;
  const float l = p.m_fLeft, r = p.m_fRight, t = p.m_fTop, b = p.m_fBottom, n = p.m_fNear, f = p.m_fFar;
  m_aPlanes[NEAR_PLANE] = GPlane(0.0f, 0.0f, -1.0f, n);
  m_aPlanes[LEFT] = GPlane(s, 0.0f, 0.0f, -s * l);
  m_aPlanes[RIGHT] = GPlane(-s, 0.0f, 0.0f, s * r);
  m_aPlanes[FAR_PLANE] = GPlane(0.0f, 0.0f, 1.0f, -f);
  m_aPlanes[BOTTOM] = GPlane(0.0f, -1.0f, 0.0f, b);
  m_aPlanes[TOP] = GPlane(0.0f, 1.0f, 0.0f, -t);
  FixOrientation(type, p);
}

void CFrustum::Normalize() {
  for (GPlane& plane : m_aPlanes) plane.Normalize();
  ComputeNormalLength2();
}

// A scale in m carries over to the normals: a uniform scale of 2 leaves them half a unit long,
// with squared length 0.25, so Normalize must follow where unit planes are needed.
void CFrustum::Transform(const GMatrix& m) {
  GMatrix inverse(IdentityFlag);
  m.GetInverse(inverse);
  const GMatrix it = inverse.GetTransposed();
  for (GPlane& plane : m_aPlanes) {
    plane.Normalize();
    plane.TransformAsVector4(it);
  }
  ComputeNormalLength2();
}

void CFrustum::TransformON(const GMatrix& m) {
  GMatrix inverse;
  m.GetInverseON(inverse);
  const GMatrix it = inverse.GetTransposed();
  for (GPlane& plane : m_aPlanes) {
    plane.Normalize();
    plane.TransformAsVector4(it);
  }
  ComputeNormalLength2();
}

}  // namespace ORV
