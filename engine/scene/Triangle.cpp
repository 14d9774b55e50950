/*
 * Finds where lines and other triangles meet a triangle. The line, segment and ray queries share
 * IntersectV and differ in the range of t they accept. Triangle pairs go through
 * IntersectionInterval, which cuts both triangles with the line common to their planes and
 * overlaps the two intervals. When it reports coplanar instead, the work moves to HT space, where
 * this triangle is a right triangle and the tests are two-dimensional. An SAuxData must be built
 * from the same triangle it is used with.
 */
#include "engine/scene/Triangle.h"

#include <cmath>
#include <utility>

#include "orv/GPlane.h"

namespace ORV {

namespace {

float Cross2(const GVector2& a, const GVector2& b) { return a.x * b.y - a.y * b.x; }

// Sides count as inside: with e = 4, (1, 3) passes because 3 <= 4 - 1, while (2, 3) fails.
bool InsideRightTriangle(const GVector2& q, float e) { return q.x >= 0.0f && q.x <= e && q.y >= 0.0f && q.y <= e - q.x; }

// Whether r lies in the triangle (a, b, c): the three edge functions agree in
// sign, zero counting as positive.
bool InsideTriangle2(const GVector2& r, const GVector2& a, const GVector2& b, const GVector2& c) {
  // Only agreement of the signs matters, so a, b, c may run either way round.
  const bool s0 = Cross2(b - a, r - a) >= 0.0f;
  const bool s1 = Cross2(c - b, r - b) >= 0.0f;
  const bool s2 = Cross2(a - c, r - c) >= 0.0f;
  return s0 == s1 && s1 == s2;
}

// Crossing points of the edge p -> q with the sides of the right triangle
// (0, 0), (E, 0), (0, E); at most two.
unsigned EdgeCrossings(const GVector2& p, const GVector2& q, float e, GVector2 out[2]) {
  const GVector2 d = q - p;
  // k is the cross product of d and p, the same for any point of the line, so crossings follow
  // without a line parameter. For p = (1, -1), q = (1, 3), e = 4: d = (0, 4), k = -4, giving (1,
  // 0) on the x axis and (1, 3) on the sloping side.
  const float k = p.y * d.x - p.x * d.y;
  unsigned n = 0;
  // The product is zero or less when the ends lie on opposite sides of the axis or touch it; the
  // limit on d.y keeps nearly parallel edges out of the division.
  if (p.y * q.y <= 0.0f && std::fabs(d.y) >= 0.001f) {
    const float x = -k / d.y;
    if (x >= 0.0f && x <= e) out[n++] = GVector2(x, 0.0f);
  }
  if (p.x * q.x <= 0.0f && std::fabs(d.x) >= 0.001f) {
    const float y = k / d.x;
    if (y >= 0.0f && y <= e) out[n++] = GVector2(0.0f, y);
  }
  const float sum = d.x + d.y;
  // An edge through (0, 0) is counted on both axes, so n < 2 keeps a third hit from running past
  // out.
  if (n < 2 && (p.x + p.y - e) * (q.x + q.y - e) <= 0.0f && std::fabs(sum) >= 0.001f) {
    const float x = (d.x * e - k) / sum;
    if (x >= 0.0f && x <= e) out[n++] = GVector2(x, (k + d.y * e) / sum);
  }
  return n;
}

}  // namespace

void CTriangle::BuildAuxData(SAuxData& aux) const {
  aux.m_vEdge1 = GetEdge1();
  aux.m_vEdge2 = GetEdge2();
  aux.m_vNormal = aux.m_vEdge1 ^ aux.m_vEdge2;
}

void CTriangle::TransformToHTSpace2(GVector2& out, const GVector3& p, const SAuxData& aux) const {
  // The cross product removes the part of p - A along the normal, which projects p onto the plane.
  // B maps to (|N|^2, 0).
  const GVector3 w = (p - m_vA) ^ aux.m_vNormal;
  out.x = -(w * aux.m_vEdge2);
  out.y = w * aux.m_vEdge1;
}

void CTriangle::TransformToHTSpace3(GVector3& out, const GVector3& p, const SAuxData& aux) const {
  const GVector3 rel = p - m_vA;
  const GVector3 w = rel ^ aux.m_vNormal;
  out.x = -(w * aux.m_vEdge2);
  out.y = w * aux.m_vEdge1;
  // Height has the same |N|^2 scale as x and y: A + N gets z = |N|^2.
  out.z = rel * aux.m_vNormal;
}

void CTriangle::TransformFromHTSpace2(GVector3& out, const GVector2& q, const SAuxData& aux, float scale) const {
  // A scale of 1 / |N|^2 undoes TransformToHTSpace2: with |N|^2 = 4, (4, 0) gives edge 1 times 4 *
  // 0.25, which is B.
  out = m_vA + (aux.m_vEdge1 * q.x + aux.m_vEdge2 * q.y) * scale;
}

void CTriangle::TransformFromHTSpace3(GVector3& out, const GVector3& q, const SAuxData& aux, float scale) const {
  out = m_vA + (aux.m_vEdge1 * q.x + aux.m_vEdge2 * q.y + aux.m_vNormal * q.z) * scale;
}

bool CTriangle::IsInternalProj(const GVector3& p, const SAuxData& aux) const {
  GVector2 q;
  TransformToHTSpace2(q, p, aux);
  return InsideRightTriangle(q, aux.m_vNormal.Length2());
}

bool CTriangle::IsInternalProj(const GVector3& p) const {
  SAuxData aux;
  BuildAuxData(aux);
  return IsInternalProj(p, aux);
}

bool CTriangle::IntersectV(float& t, const GVector3& o, const GVector3& d, eLineKind kind) const {
  const GVector3 e1 = GetEdge1(), e2 = GetEdge2();
  const GVector3 n = e1 ^ e2;
  const float a = d * n;
  // a is zero when d runs parallel to the plane; it also grows with the length of d and the
  // triangle's area.
  if (std::fabs(a) < 0.000001f) return false;
  // Taking the sign out of a lets every range check compare with absA and leaves the division to
  // accepted hits. For A = (0, 0, 0), B = (1, 0, 0), C = (0, 1, 0), o = (0.25, 0.25, 1), d = (0,
  // 0, -2): absA = 2, u = v = 0.5, tt = 1, so t = 0.5.
  const float sigma = a < 0.0f ? -1.0f : 1.0f;
  const float absA = sigma * a;
  const GVector3 w = o - m_vA;
  const GVector3 q = d ^ w;
  const float u = sigma * (e2 * q);
  if (u < 0.0f || u > absA) return false;
  const float v = -sigma * (e1 * q);
  if (v < 0.0f || v > absA - u) return false;
  const float tt = -sigma * (w * n);
  if (kind == SEGMENT && (tt < 0.0f || tt > absA)) return false;
  if (kind == RAY && tt < 0.0f) return false;
  // t counts in lengths of d, so a segment spans 0 to 1; it is written only on a hit.
  t = tt / absA;
  return true;
}

bool CTriangle::GetLineIntersectionV(float& t, const GVector3& o, const GVector3& d) const {
  return IntersectV(t, o, d, LINE);
}
bool CTriangle::GetSegmentIntersectionV(float& t, const GVector3& o, const GVector3& d) const {
  return IntersectV(t, o, d, SEGMENT);
}
bool CTriangle::GetRayIntersectionV(float& t, const GVector3& o, const GVector3& d) const {
  return IntersectV(t, o, d, RAY);
}

bool CTriangle::GetLineIntersectionV(GVector3& out, const GVector3& o, const GVector3& d) const {
  float t;
  if (!IntersectV(t, o, d, LINE)) return false;
  out = o + d * t;
  return true;
}
bool CTriangle::GetSegmentIntersectionV(GVector3& out, const GVector3& o, const GVector3& d) const {
  float t;
  if (!IntersectV(t, o, d, SEGMENT)) return false;
  out = o + d * t;
  return true;
}
bool CTriangle::GetRayIntersectionV(GVector3& out, const GVector3& o, const GVector3& d) const {
  float t;
  if (!IntersectV(t, o, d, RAY)) return false;
  out = o + d * t;
  return true;
}

namespace {

// The interval along point + t dir where the line crosses the triangle
// (a, b, c) whose vertices lie on the sides given by the flags.
void TriangleInterval(const GVector3 v[3], const bool side[3], const GVector3& point, const GVector3& dir, float& t0,
                      float& t1) {
  // The lone vertex is the one whose flag differs; its two edges are the ones that cross the other
  // plane. The flags must not all be equal, which IntersectionInterval checks first.
  int lone;
  if (side[0] == side[1])
    lone = 2;
  else if (side[0] == side[2])
    lone = 1;
  else
    lone = 0;
  const GVector3& l = v[lone];
  const GVector3& o1 = v[(lone + 1) % 3];
  const GVector3& o2 = v[(lone + 2) % 3];
  // The core's line parameter with the edge direction as its normal
  // argument is the parameter where the line meets the edge's line.
  const float a = GetLineLineParameter(point, dir, l, o1 - l);
  const float b = GetLineLineParameter(point, dir, l, o2 - l);
  t0 = a <= b ? a : b;
  t1 = a <= b ? b : a;
}

// The other triangle's corners in self's HT space, where self is the right
// triangle (0,0), (e,0), (0,e) with e its squared normal length. False when
// all three lie beyond one of its sides: then the two cannot overlap.
bool CoplanarCorners(const CTriangle& self, const CTriangle& other, CTriangle::SAuxData& aux, float& e,
                     GVector2 (&v)[3]) {
  self.BuildAuxData(aux);
  e = aux.m_vNormal.Length2();
  self.TransformToHTSpace2(v[0], other.GetVertexA(), aux);
  self.TransformToHTSpace2(v[1], other.GetVertexB(), aux);
  self.TransformToHTSpace2(v[2], other.GetVertexC(), aux);
  return !((v[0].y < 0.0f && v[1].y < 0.0f && v[2].y < 0.0f) || (v[0].x < 0.0f && v[1].x < 0.0f && v[2].x < 0.0f) ||
           (v[0].x + v[0].y > e && v[1].x + v[1].y > e && v[2].x + v[2].y > e));
}

}  // namespace

bool CTriangle::IntersectionInterval(const CTriangle& other, float& lo, float& hi, GVector3& point, GVector3& dir,
                                     bool& coplanar) const {
  coplanar = false;
  const GPlane p1(m_vA, GetNormal());
  const GVector3 ov[3] = {other.m_vA, other.m_vB, other.m_vC};
  const float d0 = p1.GetDot4(ov[0]), d1 = p1.GetDot4(ov[1]), d2 = p1.GetDot4(ov[2]);
  // Coplanar also answers false, so callers must look at the flag before taking false as no
  // contact.
  if (std::fabs(d0) < 0.001f && std::fabs(d1) < 0.001f && std::fabs(d2) < 0.001f) {
    coplanar = true;
    return false;
  }
  // A value of exactly 0 counts as the negative side.
  const bool os[3] = {d0 > 0.0f, d1 > 0.0f, d2 > 0.0f};
  if (os[0] == os[1] && os[1] == os[2]) return false;

  const GPlane p2(other.m_vA, other.GetNormal());
  const GVector3 tv[3] = {m_vA, m_vB, m_vC};
  const bool ts[3] = {p2.GetDot4(tv[0]) > 0.0f, p2.GetDot4(tv[1]) > 0.0f, p2.GetDot4(tv[2]) > 0.0f};
  if (ts[0] == ts[1] && ts[1] == ts[2]) return false;

  if (!p1.CalculateIntersection(point, dir, p2)) return false;
  float a0, a1, b0, b1;
  // Both intervals are measured along the same line and compare directly: [1, 4] and [3, 6] give
  // lo = 3, hi = 4. A single shared value still counts as a meeting.
  TriangleInterval(tv, ts, point, dir, a0, a1);
  TriangleInterval(ov, os, point, dir, b0, b1);
  lo = a0 > b0 ? a0 : b0;
  hi = a1 < b1 ? a1 : b1;
  return lo <= hi;
}

bool CTriangle::IsIntersecting(const CTriangle& other) const {
  float lo, hi;
  GVector3 point, dir;
  bool coplanar;
  if (IntersectionInterval(other, lo, hi, point, dir, coplanar)) return true;
  return coplanar && IsIntersectingCoplanar(other);
}

bool CTriangle::CalculateIntersection(SIntersection& out, const CTriangle& other) const {
  float lo, hi;
  GVector3 point, dir;
  bool coplanar;
  if (!IntersectionInterval(other, lo, hi, point, dir, coplanar))
    return coplanar && CalculateIntersectionCoplanar(out, other);
  // A very short overlap collapses to its midpoint; the limit is in units of dir.
  if (std::fabs(hi - lo) < 0.001f) {
    out.m_avPoints[0] = point + dir * ((lo + hi) * 0.5f);
    out.m_uCount = 1;
  } else {
    out.m_avPoints[0] = point + dir * lo;
    out.m_avPoints[1] = point + dir * hi;
    out.m_uCount = 2;
  }
  return true;
}

bool CTriangle::IsIntersectingCoplanar(const CTriangle& other) const {
  SAuxData aux;
  float e = 0.0f;
  GVector2 v[3];
  if (!CoplanarCorners(*this, other, aux, e, v)) return false;
  for (int i = 0; i < 3; ++i) {
    if (InsideRightTriangle(v[i], e)) return true;
    GVector2 crossings[2];
    if (EdgeCrossings(v[i], v[(i + 1) % 3], e, crossings) > 0) return true;
  }
  // With no corner of other inside and no edge crossing, this triangle may still lie wholly within
  // other, so its own corners are tested last.
  const GVector2 corners[3] = {GVector2(0.0f, 0.0f), GVector2(e, 0.0f), GVector2(0.0f, e)};
  for (const GVector2& c : corners)
    if (InsideTriangle2(c, v[0], v[1], v[2])) return true;
  return false;
}

bool CTriangle::CalculateIntersectionCoplanar(SIntersection& out, const CTriangle& other) const {
  SAuxData aux;
  float e = 0.0f;
  GVector2 v[3];
  if (!CoplanarCorners(*this, other, aux, e, v)) return false;

  // Up to six points; the polygon of two triangles has no more vertices, and
  // the cap keeps rounding from writing past the record.
  GVector2 pts[6];
  unsigned n = 0;
  auto add = [&](const GVector2& p) {
    if (n < 6) pts[n++] = p;
  };
  // A corner lying on a side can be added both as inside and as a crossing, so points may repeat
  // in the result.
  for (int i = 0; i < 3; ++i) {
    if (InsideRightTriangle(v[i], e)) add(v[i]);
    GVector2 crossings[2];
    const unsigned c = EdgeCrossings(v[i], v[(i + 1) % 3], e, crossings);
    for (unsigned k = 0; k < c; ++k) add(crossings[k]);
  }
  const GVector2 corners[3] = {GVector2(0.0f, 0.0f), GVector2(e, 0.0f), GVector2(0.0f, e)};
  for (const GVector2& c : corners)
    if (n <= 4 && InsideTriangle2(c, v[0], v[1], v[2])) add(c);
  if (n == 0) return false;

  // Convex order: each next place takes a point lying clockwise of the edge
  // built so far.
  for (unsigned j = 2; j < n; ++j)
    for (unsigned k = j; k < n; ++k)
      if (Cross2(pts[j - 1] - pts[j - 2], pts[k] - pts[j - 2]) < 0.0f) std::swap(pts[k], pts[j - 1]);

  // A zero-area triangle has e = 0; scale 0 then avoids the division and puts the points at A.
  const float scale = e > 0.0f ? 1.0f / e : 0.0f;
  for (unsigned i = 0; i < n; ++i) TransformFromHTSpace2(out.m_avPoints[i], pts[i], aux, scale);
  out.m_uCount = n;
  return true;
}

}  // namespace ORV
