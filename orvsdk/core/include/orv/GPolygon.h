// Planar polygon: a vertex list with a cached unit normal.
#pragma once

#include "orv/GPlane.h"
#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class ORV_API GPolygon {
 public:
  using VertexList = CGrowableArray<GVector3>;

  GPolygon() : m_normal(0.0f, 0.0f, 0.0f), m_bNormalValid(false) {}
  explicit GPolygon(const VertexList& vertices)
      : m_vertices(vertices), m_normal(0.0f, 0.0f, 0.0f), m_bNormalValid(false) {}
  GPolygon(const GPolygon& other)
      : m_vertices(other.m_vertices), m_normal(other.m_normal), m_bNormalValid(other.m_bNormalValid) {}
  GPolygon(const GVector3& a, const GVector3& b, const GVector3& c) : GPolygon() { Initialize(a, b, c); }
  GPolygon& operator=(const GPolygon& other);

  // The triangle a, b, c; false with an empty polygon when the points are
  // collinear (their cross product is zero within 0.001 per component).
  bool Initialize(const GVector3& a, const GVector3& b, const GVector3& c);

  // Appends and invalidates the cached normal; false when out of memory.
  bool AddVertex(const GVector3& v);
  bool AddVertex(const GVector3* vertices, unsigned count);

  // Plane through the first three vertices (the default plane when there
  // are fewer).
  GPlane GetPlane() const;
  // Unit normal of that plane, cached; (0, 0, 0) with fewer than three
  // vertices.
  const GVector3& GetNormal() const;

  void Clear() {
    m_vertices.clear();
    m_bNormalValid = false;
  }
  void Swap(GPolygon& other);
  // Moves the vertices into storage of exactly their number.
  void ShrinkToFit();

  const GVector3& GetVertex(unsigned i) const { return m_vertices[i]; }
  unsigned GetVertexCount() const { return m_vertices.size(); }
  const VertexList& GetVertexList() const { return m_vertices; }
  bool Empty() const { return m_vertices.empty(); }

 private:
  VertexList m_vertices;
  mutable GVector3 m_normal;
  mutable bool m_bNormalValid;
};

}  // namespace ORV
