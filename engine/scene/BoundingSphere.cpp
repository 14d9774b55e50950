/*
 * Keeps a centre and a radius, widens them to take in points or other spheres, and tests them
 * against planes, frustums and lines. Growing by a point list fits a temporary sphere and then
 * merges it through the single-sphere or single-point rule. Growing reads the old centre and
 * radius and fitting reads the centre, so these must be assigned first. Most tests compare
 * squares, which spares a root and allows planes of any normal length.
 */
#include "engine/scene/BoundingSphere.h"

#include <cmath>
#include <cstring>

#include "engine/scene/Frustum.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

float GetMaxScale(const GMatrix& m) {
  GVector3 s(1.0f, 1.0f, 1.0f);
  m.GetSRT(&s, nullptr, nullptr);
  // Mirroring gives negative factors, so magnitudes are compared: scales of -3, 2 and 1 answer 3.
  float r = std::fabs(s.x);
  if (std::fabs(s.y) > r) r = std::fabs(s.y);
  if (std::fabs(s.z) > r) r = std::fabs(s.z);
  return r;
}

void CBoundingSphere::Grow(const GVector3& p) {
  const GVector3 toCentre = m_vCenter - p;
  const float d2 = toCentre.Length2();
  if (d2 <= m_fRadius * m_fRadius) return;
  const float d = std::sqrt(d2);
  // The new diameter runs from p to the old sphere's far side. With centre 0, radius 1 and p at x
  // = 3, the radius becomes 2 and the centre x = 1, covering -1 to 3. Here d exceeds the old
  // radius, so the division below has a nonzero divisor.
  const float r = (m_fRadius + d) * 0.5f;
  m_vCenter = p + toCentre * (r / d);
  m_fRadius = r;
}

void CBoundingSphere::Grow(const CBoundingSphere& s) {
  if (std::fabs(s.m_fRadius) < 0.001f) return;
  const GVector3 towards = s.m_vCenter - m_vCenter;
  const float d = towards.Length();
  if (!(d + s.m_fRadius > m_fRadius)) return;  // s inside this sphere
  if (!(s.m_fRadius < d + m_fRadius)) {        // this sphere inside s
    *this = s;
    return;
  }
  // Half the span over both spheres. Two unit spheres 4 apart give r = 3, and the centre moves by
  // 3 - 1 = 2 towards s.
  const float r = (d + m_fRadius + s.m_fRadius) * 0.5f;
  // Centres this close give no dependable direction to move in, so the centre stays and the radius
  // reaches the far side of s. The first containment test ensures that this enlarges the sphere.
  if (d < 0.001f) {
    m_fRadius = d + s.m_fRadius;
    return;
  }
  m_vCenter += towards / d * (r - m_fRadius);
  m_fRadius = r;
}

void CBoundingSphere::Grow(const GVector3* points, unsigned count) { Grow(points, count, sizeof(GVector3)); }

void CBoundingSphere::Grow(const void* points, unsigned count, unsigned stride) {
  if (count == 0) return;
  // The temporary sphere is centred on the points' box, so that it encloses
  // every point whatever this sphere holds.
  CAABoundingBox box;
  box.Fit(points, count, stride);
  CBoundingSphere around(box.GetCenter(), 0.0f);
  around.Fit(points, count, stride);
  if (around.m_fRadius < 0.001f) {
    // A single point (or equal points) would be ignored by the sphere rule.
    Grow(around.m_vCenter);
    return;
  }
  Grow(around);
}

void CBoundingSphere::Fit(const GVector3* points, unsigned count) { Fit(points, count, sizeof(GVector3)); }

void CBoundingSphere::Fit(const void* points, unsigned count, unsigned stride) {
  const uint8_t* p = static_cast<const uint8_t*>(points);
  float largest = 0.0f;
  for (unsigned i = 0; i < count; ++i, p += stride) {
    GVector3 v;
    // Only the leading three floats of each stride are read, and copying them lets the points lie
    // at any alignment.
    std::memcpy(&v, p, sizeof v);
    const float d2 = (v - m_vCenter).Length2();
    if (d2 > largest) largest = d2;
  }
  m_fRadius = std::sqrt(largest);
}

void CBoundingSphere::ScaleRadius(const GMatrix& m) { m_fRadius *= GetMaxScale(m); }

void CBoundingSphere::InvScaleRadius(const GMatrix& m) { m_fRadius /= GetMaxScale(m); }

bool CBoundingSphere::IsColliding(const CBoundingSphere& s) const {
  const float sum = m_fRadius + s.m_fRadius;
  return (m_vCenter - s.m_vCenter).Length2() <= sum * sum;
}

bool CBoundingSphere::IsColliding(const GPlane& p) const {
  const float s = p.GetDot4(m_vCenter);
  // The dot product is the distance times the normal's length, so both sides carry the squared
  // length; touching counts as colliding.
  return m_fRadius * m_fRadius * p.GetNormalLength2() >= s * s;
}

bool CBoundingSphere::IsCollidingNormalized(const GPlane& p) const {
  return m_fRadius >= std::fabs(p.GetDot4(m_vCenter));
}

int CBoundingSphere::CalculateCollision(const CFrustum& frustum) const {
  const GPlane* planes = frustum.GetPlanes();
  const float* lengths = frustum.GetNormalLength2();
  const float r2 = m_fRadius * m_fRadius;
  bool crossing = false;
  for (unsigned i = 0; i < 6; ++i) {
    const float s = planes[i].GetDot4(m_vCenter);
    // With a normal of length 2 and radius 1, s = 3 means a distance of 1.5: 9 exceeds 4, so the
    // sphere lies clear of the plane, on the outer side as s is positive. A crossing does not end
    // the loop, because a later plane may still put the sphere outside.
    if (s * s <= r2 * lengths[i])
      crossing = true;
    else if (s > 0.0f)
      return CFrustum::OUTSIDE;
  }
  return crossing ? CFrustum::INTERSECTING : CFrustum::INSIDE;
}

int CBoundingSphere::CalculateCollisionNormalized(const CFrustum& frustum) const {
  const GPlane* planes = frustum.GetPlanes();
  bool crossing = false;
  for (unsigned i = 0; i < 6; ++i) {
    const float s = planes[i].GetDot4(m_vCenter);
    if (s > m_fRadius) return CFrustum::OUTSIDE;
    if (s > -m_fRadius) crossing = true;
  }
  return crossing ? CFrustum::INTERSECTING : CFrustum::INSIDE;
}

bool CBoundingSphere::CalculateExtraction(GVector3& out, const CBoundingSphere& s) const {
  const GVector3 delta = m_vCenter - s.m_vCenter;
  const float sum = m_fRadius + s.m_fRadius;
  const float d2 = delta.Length2();
  if (d2 > sum * sum) return false;
  out = delta * (sum / std::sqrt(d2) - 1.0f);
  return true;
}

bool CBoundingSphere::CalculateExtraction(GVector3& out, const GPlane& p) const {
  const float s = p.GetDot4(m_vCenter);
  const float q = p.GetNormalLength2();
  if (s * s <= q * m_fRadius * m_fRadius) return false;
  const float sigma = s < 0.0f ? -1.0f : 1.0f;
  out = p.GetNormal() * ((sigma * m_fRadius * std::sqrt(q) - s) / q);
  return true;
}

bool CBoundingSphere::LineParameters(float& t0, float& t1, const GVector3& o, const GVector3& d) const {
  const GVector3 m = o - m_vCenter;
  const float f = d * m;
  const float q = d.Length2();
  const float k = m.Length2() - m_fRadius * m_fRadius;
  // Solves q t² + 2 f t + k = 0 for points o + t d on the surface. From x = -3 along +X at a unit
  // sphere about 0, f = -3, q = 1 and k = 8 give t = 2 and 4. Either may be negative, behind o.
  const float disc = f * f - q * k;
  if (disc < 0.0f || q == 0.0f) return false;
  const float g = std::sqrt(disc);
  const float a = (-f - g) / q, b = (-f + g) / q;
  t0 = a <= b ? a : b;
  t1 = a <= b ? b : a;
  return true;
}

unsigned CBoundingSphere::Serialize(GArchive&) { return 16; }

ArchiveStream& operator<<(ArchiveStream& stream, const CBoundingSphere& s) {
  return stream << GVector4(s.GetCenter().x, s.GetCenter().y, s.GetCenter().z, s.GetRadius());
}

ArchiveStream& operator>>(ArchiveStream& stream, CBoundingSphere& s) {
  GVector4 v(s.GetCenter().x, s.GetCenter().y, s.GetCenter().z, s.GetRadius());
  stream >> v;
  s.Assign(GVector3(v.x, v.y, v.z), v.w);
  return stream;
}

}  // namespace ORV
