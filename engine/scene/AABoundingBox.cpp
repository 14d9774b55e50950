/*
 * Keeps an axis-aligned box as two opposite corners, m_vInf and m_vSup, and derives sizes,
 * vertices and intersection answers from them on demand. A box starts from Assign, Fit or SafeGrow
 * and is then widened by the Grow overloads, which only ever push the corners outwards. The tests
 * assume that m_vInf does not exceed m_vSup on each axis. Plane tests reduce the box to a centre
 * and half extents, and the frustum test builds on them.
 */
#include "engine/scene/AABoundingBox.h"

#include <cmath>
#include <cstring>
#include <limits>

#include "engine/scene/Frustum.h"
#include "orv/Archive.h"
#include "orv/ArchiveEncodings.h"

namespace ORV {

const float CAABoundingBox::INVALID_VALUE = std::numeric_limits<float>::infinity();

namespace {

// Lets the loops below address a vector by number; any index other than 0 or 1 reads z.
float Axis(const GVector3& v, int i) { return i == 0 ? v.x : (i == 1 ? v.y : v.z); }

}  // namespace

// The sizes are full widths, halved here. Zero sizes collapse the box to the point c, which
// SafeGrow and Transform use as a seed.
void CAABoundingBox::Assign(const GVector3& c, float sx, float sy, float sz) {
  const GVector3 h(sx * 0.5f, sy * 0.5f, sz * 0.5f);
  m_vInf = c - h;
  m_vSup = c + h;
}

// Both corners become positive infinity. A plain Grow from here would pull m_vInf to the point but
// leave m_vSup infinite, since no finite value exceeds it, so the first point has to go through
// SafeGrow, Fit or Assign.
void CAABoundingBox::SetUnassigned() {
  m_vInf = GVector3(INVALID_VALUE, INVALID_VALUE, INVALID_VALUE);
  m_vSup = m_vInf;
}

// The sum a is twice the centre, so resizing keeps the centre in place: 2..6 set to size 10 has a
// = 8 and becomes -1..9. Y and Z work alike.
void CAABoundingBox::SetXDimension(float s) {
  const float a = m_vInf.x + m_vSup.x;
  m_vInf.x = (a - s) * 0.5f;
  m_vSup.x = (a + s) * 0.5f;
}

void CAABoundingBox::SetYDimension(float s) {
  const float a = m_vInf.y + m_vSup.y;
  m_vInf.y = (a - s) * 0.5f;
  m_vSup.y = (a + s) * 0.5f;
}

void CAABoundingBox::SetZDimension(float s) {
  const float a = m_vInf.z + m_vSup.z;
  m_vInf.z = (a - s) * 0.5f;
  m_vSup.z = (a + s) * 0.5f;
}

float CAABoundingBox::GetMinDimension() const {
  float m = GetXDimension();
  if (GetYDimension() < m) m = GetYDimension();
  if (GetZDimension() < m) m = GetZDimension();
  return m;
}

float CAABoundingBox::GetMaxDimension() const {
  float m = GetXDimension();
  if (GetYDimension() > m) m = GetYDimension();
  if (GetZDimension() > m) m = GetZDimension();
  return m;
}

// An index above 7 returns false and leaves out untouched, which the by-value overload relies on.
bool CAABoundingBox::GetVertex(unsigned i, GVector3& out) const {
  if (i > 7) return false;
  // Corners 0..3 circle the z = min face, 4..7 the z = max face.
  static const bool kMaxX[4] = {false, false, true, true};
  // The low two bits pick the corner within a face and i >= 4 picks the face: 6 has low bits 2, so
  // it takes maximum x, y and z, which is m_vSup.
  static const bool kMaxY[4] = {false, true, true, false};
  out.x = kMaxX[i & 3] ? m_vSup.x : m_vInf.x;
  out.y = kMaxY[i & 3] ? m_vSup.y : m_vInf.y;
  out.z = i >= 4 ? m_vSup.z : m_vInf.z;
  return true;
}

GVector3 CAABoundingBox::GetVertex(unsigned i) const {
  // An index out of the table answers the inferior vertex, never garbage.
  GVector3 v = m_vInf;
  GetVertex(i, v);
  return v;
}

void CAABoundingBox::GetVertices(GVector3 out[8]) const {
  for (unsigned i = 0; i < 8; ++i) GetVertex(i, out[i]);
}

void CAABoundingBox::Grow(const GVector3& p) {
  if (m_vSup.x < p.x) m_vSup.x = p.x;
  if (m_vInf.x > p.x) m_vInf.x = p.x;
  if (m_vSup.y < p.y) m_vSup.y = p.y;
  if (m_vInf.y > p.y) m_vInf.y = p.y;
  if (m_vSup.z < p.z) m_vSup.z = p.z;
  if (m_vInf.z > p.z) m_vInf.z = p.z;
}

void CAABoundingBox::Grow(const CAABoundingBox& b) {
  if (b.m_vInf.x < m_vInf.x) m_vInf.x = b.m_vInf.x;
  if (b.m_vInf.y < m_vInf.y) m_vInf.y = b.m_vInf.y;
  if (b.m_vInf.z < m_vInf.z) m_vInf.z = b.m_vInf.z;
  if (b.m_vSup.x > m_vSup.x) m_vSup.x = b.m_vSup.x;
  if (b.m_vSup.y > m_vSup.y) m_vSup.y = b.m_vSup.y;
  if (b.m_vSup.z > m_vSup.z) m_vSup.z = b.m_vSup.z;
}

void CAABoundingBox::Grow(const GVector3* points, unsigned count) {
  for (unsigned i = 0; i < count; ++i) Grow(points[i]);
}

// The stride is in bytes and may exceed the size of a vector, so positions can be picked out of
// larger vertices. Copying with memcpy avoids any demand on their alignment.
void CAABoundingBox::Grow(const void* points, unsigned count, unsigned stride) {
  const uint8_t* p = static_cast<const uint8_t*>(points);
  for (unsigned i = 0; i < count; ++i, p += stride) {
    GVector3 v;
    std::memcpy(&v, p, sizeof v);
    Grow(v);
  }
}

// A rotation can make any corner the extreme one, so all eight are transformed. They are read from
// b while this box grows, so b must be a different box; Transform copies its corners first for
// that reason.
void CAABoundingBox::Grow(const CAABoundingBox& b, const GMatrix& m) {
  for (unsigned i = 0; i < 8; ++i) Grow(b.GetVertex(i).GetTransformedPoint(m));
}

void CAABoundingBox::SafeGrow(const GVector3& p) {
  if (!IsAssigned())
    Assign(p, 0.0f, 0.0f, 0.0f);
  else
    Grow(p);
}

// The first call guarantees an assigned box, so the second corner can use plain Grow. The argument
// must itself be assigned, or its infinities spread into this box.
void CAABoundingBox::SafeGrow(const CAABoundingBox& b) {
  SafeGrow(b.m_vInf);
  Grow(b.m_vSup);
}

// Earlier bounds are discarded, but an empty set leaves the box as it was. The early return also
// keeps the unsigned count - 1 from wrapping round.
void CAABoundingBox::Fit(const GVector3* points, unsigned count) {
  if (count == 0) return;
  m_vInf = m_vSup = points[0];
  Grow(points + 1, count - 1);
}

void CAABoundingBox::Fit(const void* points, unsigned count, unsigned stride) {
  if (count == 0) return;
  std::memcpy(&m_vInf, points, sizeof m_vInf);
  m_vSup = m_vInf;
  Grow(static_cast<const uint8_t*>(points) + stride, count - 1, stride);
}

// Scales about the origin, so a box away from it moves too: 2..4 by 2 becomes 4..8, where
// ScaleOnCenter gives 1..5.
void CAABoundingBox::Scale(float fx, float fy, float fz) {
  m_vInf.x *= fx;
  m_vSup.x *= fx;
  m_vInf.y *= fy;
  m_vSup.y *= fy;
  m_vInf.z *= fz;
  m_vSup.z *= fz;
}

void CAABoundingBox::ScaleOnCenter(float fx, float fy, float fz) {
  const GVector3 c = GetCenter();
  const GVector3 h((m_vSup.x - m_vInf.x) * (fx * 0.5f), (m_vSup.y - m_vInf.y) * (fy * 0.5f),
                   (m_vSup.z - m_vInf.z) * (fz * 0.5f));
  m_vInf = c - h;
  m_vSup = c + h;
}

void CAABoundingBox::Transform(const GMatrix& m) {
  GVector3 corners[8];
  GetVertices(corners);
  Assign(corners[0].GetTransformedPoint(m), 0.0f, 0.0f, 0.0f);
  for (unsigned i = 1; i < 8; ++i) Grow(corners[i].GetTransformedPoint(m));
}

bool CAABoundingBox::IsInternal(const GVector3& p) const {
  return m_vInf.x <= p.x && p.x <= m_vSup.x && m_vInf.y <= p.y && p.y <= m_vSup.y && m_vInf.z <= p.z &&
         p.z <= m_vSup.z;
}

// Only a strict gap on some axis separates the boxes; faces that merely touch count as colliding.
bool CAABoundingBox::IsColliding(const CAABoundingBox& b) const {
  if (b.m_vInf.x > m_vSup.x || m_vInf.x > b.m_vSup.x) return false;
  if (b.m_vInf.y > m_vSup.y || m_vInf.y > b.m_vSup.y) return false;
  if (b.m_vInf.z > m_vSup.z || m_vInf.z > b.m_vSup.z) return false;
  return true;
}

bool CAABoundingBox::IsColliding(const GPlane& p) const {
  const GVector3 e = (m_vSup - m_vInf) * 0.5f;
  const GVector3 m = (m_vInf + m_vSup) * 0.5f;
  // r is the half extent projected on the normal and s the plane's value at the centre. Both scale
  // with the normal's length, so it need not be unit. For a box 0..2 on each axis and the plane x
  // = 3, r = 1 and s = -2, so they do not meet.
  const float r = e.x * std::fabs(p.a) + e.y * std::fabs(p.b) + e.z * std::fabs(p.c);
  const float s = p.a * m.x + p.b * m.y + p.c * m.z + p.d;
  return r - std::fabs(s) >= 0.0f;
}

int CAABoundingBox::CalculateCollision(const CFrustum& frustum) const {
  // Right, left, near, far, top, bottom: the side planes reject most boxes.
  static const unsigned kOrder[6] = {CFrustum::RIGHT, CFrustum::LEFT, CFrustum::NEAR_PLANE,
                                     CFrustum::FAR_PLANE, CFrustum::TOP, CFrustum::BOTTOM};
  bool touched = false;
  for (unsigned i : kOrder) {
    const GPlane& plane = frustum.GetPlanes()[i];
    // A box that misses the plane lies wholly on one side, so testing the single corner m_vInf is
    // enough. Positive values are outside, and one such plane settles the answer whatever was
    // touched before.
    if (IsColliding(plane)) {
      touched = true;
    } else if (plane.GetDot4(m_vInf) > 0.0f) {
      return CFrustum::OUTSIDE;
    }
  }
  return touched ? CFrustum::INTERSECTING : CFrustum::INSIDE;
}

bool CAABoundingBox::CalculateExtraction(GVector3& out, const CAABoundingBox& b) const {
  const GVector3 s = (m_vSup - m_vInf) + (b.m_vSup - b.m_vInf);
  const GVector3 delta = GetCenter() - b.GetCenter();
  for (int i = 0; i < 3; ++i)
    if (Axis(s, i) < std::fabs(Axis(delta, i))) return false;
  float f = 3.4028235e38f;
  for (int i = 0; i < 3; ++i) {
    // k is the factor by which the centre offset must be stretched for the faces to meet on this
    // axis; the smallest wins. Offsets below 0.001 are skipped because dividing by them would blow
    // up.
    const float d = Axis(delta, i);
    if (std::fabs(d) >= 0.001f) {
      const float k = std::fabs(0.5f * Axis(s, i) / d);
      if (k < f) f = k;
    }
  }
  // Moving b by out turns the offset delta into delta * f. Two cubes of size 2 offset by 1 along x
  // give f = 2 and out = -1, leaving the centres 2 apart with faces touching.
  out = delta * (1.0f - f);
  return true;
}

bool CAABoundingBox::CalculateExtraction(GVector3& out, const GPlane& p) const {
  const GVector3 e = (m_vSup - m_vInf) * 0.5f;
  const GVector3 m = (m_vInf + m_vSup) * 0.5f;
  const float r = e.x * std::fabs(p.a) + e.y * std::fabs(p.b) + e.z * std::fabs(p.c);
  const float s = p.a * m.x + p.b * m.y + p.c * m.z + p.d;
  if (r - std::fabs(s) < 0.0f) return false;
  const float sigma = s > 0.0f ? -1.0f : 1.0f;
  const GVector3 n = p.GetNormal();
  const float k = (-s - r) * sigma / n.Length2();
  out = n * k;
  return true;
}

// Intersects the endless line o + d * t with the faces, so t may be negative or above 1. From
// (-1,1,1) along +x, a box 0..2 gives t0 = 1 and t1 = 3. With fewer than two hits t0 and t1 stay
// untouched.
bool CAABoundingBox::LineParameters(float& t0, float& t1, const GVector3& o, const GVector3& d) const {
  float found[2];
  unsigned count = 0;
  for (int axis = 0; axis < 3 && count < 2; ++axis) {
    const float da = Axis(d, axis);
    // A line nearly parallel to this pair of faces is left to the other axes, avoiding a division
    // by almost zero.
    if (std::fabs(da) < 0.001f) continue;
    const float inv = 1.0f / da;
    const int u = (axis + 1) % 3, v = (axis + 2) % 3;
    for (int face = 0; face < 2 && count < 2; ++face) {
      const float plane = face == 0 ? Axis(m_vInf, axis) : Axis(m_vSup, axis);
      const float t = (plane - Axis(o, axis)) * inv;
      const GVector3 hit = o + d * t;
      const float hu = Axis(hit, u), hv = Axis(hit, v);
      // The product is non-negative exactly when the hit lies between the two bounds, edges
      // included, provided the box is not inverted.
      if ((hu - Axis(m_vInf, u)) * (Axis(m_vSup, u) - hu) >= 0.0f &&
          (hv - Axis(m_vInf, v)) * (Axis(m_vSup, v) - hv) >= 0.0f)
        found[count++] = t;
    }
  }
  if (count < 2) return false;
  t0 = found[0] <= found[1] ? found[0] : found[1];
  t1 = found[0] <= found[1] ? found[1] : found[0];
  return true;
}

// Reports the size of six four-byte floats without touching the archive; the stream operators
// below move the data.
unsigned CAABoundingBox::Serialize(GArchive&) { return 24; }

ArchiveStream& operator<<(ArchiveStream& stream, const CAABoundingBox& box) {
  return stream << box.GetInfVertex() << box.GetSupVertex();
}

// Reads the corners in the order operator<< writes them; changing one means changing the other.
ArchiveStream& operator>>(ArchiveStream& stream, CAABoundingBox& box) {
  GVector3 inf = box.GetInfVertex(), sup = box.GetSupVertex();
  stream >> inf >> sup;
  box.Assign(inf, sup);
  return stream;
}

}  // namespace ORV
