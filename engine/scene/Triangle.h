// ORV::CTriangle: three vertices A, B, C and the scene's triangle tests:
// line, segment and ray hits (picking), triangle-triangle intersection with
// its points or coplanar overlap polygon, and HT space, the triangle's
// planar parameter space in which A sits at the origin, B on the x axis at
// E = |N|^2 and C on the y axis at E (N = (B - A) x (C - A), not normalised:
// its length is twice the area).
#pragma once

#include <cstdint>

#include "orv/GMathLib.h"
#include "orv/GMatrix.h"
#include "orv/GVector.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API CTriangle {
 public:
  // Normal, edge 1 and edge 2, built once per triangle for the HT-space
  // operations.
  struct SAuxData {
    GVector3 m_vNormal;
    GVector3 m_vEdge1;
    GVector3 m_vEdge2;
  };

  struct SIntersection {
    GVector3 m_avPoints[6];
    uint32_t m_uCount;  // 1 point, 2 a segment, or 1 to 6 polygon vertices
  };

  CTriangle() {}
  CTriangle(const GVector3& a, const GVector3& b, const GVector3& c) : m_vA(a), m_vB(b), m_vC(c) {}
  void Assign(const GVector3& a, const GVector3& b, const GVector3& c) {
    m_vA = a;
    m_vB = b;
    m_vC = c;
  }

  const GVector3& GetVertexA() const { return m_vA; }
  const GVector3& GetVertexB() const { return m_vB; }
  const GVector3& GetVertexC() const { return m_vC; }
  void SetVertexA(const GVector3& v) { m_vA = v; }
  void SetVertexB(const GVector3& v) { m_vB = v; }
  void SetVertexC(const GVector3& v) { m_vC = v; }

  GVector3 GetEdge1() const { return m_vB - m_vA; }
  GVector3 GetEdge2() const { return m_vC - m_vA; }
  GVector3 GetEdge3() const { return m_vC - m_vB; }
  // Not normalised: its length is twice the area.
  GVector3 GetNormal() const { return GetEdge1() ^ GetEdge2(); }
  float GetArea() const { return GetNormal().Length() * 0.5f; }
  void BuildAuxData(SAuxData& aux) const;

  void TransformToHTSpace2(GVector2& out, const GVector3& p, const SAuxData& aux) const;
  void TransformToHTSpace3(GVector3& out, const GVector3& p, const SAuxData& aux) const;
  void TransformFromHTSpace2(GVector3& out, const GVector2& q, const SAuxData& aux, float scale) const;
  void TransformFromHTSpace3(GVector3& out, const GVector3& q, const SAuxData& aux, float scale) const;
  // Whether p, projected along the normal, lies inside (edges included).
  bool IsInternalProj(const GVector3& p, const SAuxData& aux) const;
  bool IsInternalProj(const GVector3& p) const;

  bool GetLineIntersectionV(float& t, const GVector3& o, const GVector3& d) const;
  bool GetSegmentIntersectionV(float& t, const GVector3& o, const GVector3& d) const;
  bool GetRayIntersectionV(float& t, const GVector3& o, const GVector3& d) const;
  bool GetLineIntersectionV(GVector3& out, const GVector3& o, const GVector3& d) const;
  bool GetSegmentIntersectionV(GVector3& out, const GVector3& o, const GVector3& d) const;
  bool GetRayIntersectionV(GVector3& out, const GVector3& o, const GVector3& d) const;
  bool GetLineIntersectionP(GVector3& out, const GVector3& a, const GVector3& b) const {
    return GetLineIntersectionV(out, a, b - a);
  }
  bool GetSegmentIntersectionP(GVector3& out, const GVector3& a, const GVector3& b) const {
    return GetSegmentIntersectionV(out, a, b - a);
  }
  bool GetRayIntersectionP(GVector3& out, const GVector3& a, const GVector3& b) const {
    return GetRayIntersectionV(out, a, b - a);
  }

  bool IsIntersecting(const CTriangle& other) const;
  bool IsIntersectingCoplanar(const CTriangle& other) const;
  bool CalculateIntersection(SIntersection& out, const CTriangle& other) const;
  bool CalculateIntersectionCoplanar(SIntersection& out, const CTriangle& other) const;

  // Leaves the triangle as it is.
  void Transform(const GMatrix&) {}

 private:
  enum eLineKind { LINE, SEGMENT, RAY };
  bool IntersectV(float& t, const GVector3& o, const GVector3& d, eLineKind kind) const;
  // The shared road of IsIntersecting and CalculateIntersection: false when
  // the triangles do not meet; else lo, hi and the line (point, direction),
  // or coplanar set.
  bool IntersectionInterval(const CTriangle& other, float& lo, float& hi, GVector3& point, GVector3& dir,
                            bool& coplanar) const;

  GVector3 m_vA, m_vB, m_vC;
};

}  // namespace ORV
