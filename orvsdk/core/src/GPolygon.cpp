/*
 * Stores a vertex list and a normal that is computed on demand from the first three vertices.
 * Adding vertices marks the cached normal stale, and the next GetNormal rebuilds it through
 * GetPlane.
 */
#include "orv/GPolygon.h"

#include <utility>

#include "orv/GMathLib.h"

namespace ORV {

GPolygon& GPolygon::operator=(const GPolygon& other) {
  if (this != &other) {
    m_vertices = other.m_vertices;
    m_normal = other.m_normal;
    m_bNormalValid = other.m_bNormalValid;
  }
  return *this;
}

bool GPolygon::Initialize(const GVector3& a, const GVector3& b, const GVector3& c) {
  Clear();
  const GVector3 n = (b - a) ^ (c - a);
  // Rejects collinear points and also very small triangles: edges of length 0.01 at a right angle
  // give a cross product of only 0.0001. The polygon has been cleared by then, so a failed call
  // leaves no old vertices.
  if (n.IsEqual(GVector3(0.0f, 0.0f, 0.0f), 0.001f)) return false;
  if (m_vertices.reserve(3) && m_vertices.push_back(a) && m_vertices.push_back(b) && m_vertices.push_back(c))
    return true;
  m_vertices.clear();
  return false;
}

bool GPolygon::AddVertex(const GVector3& v) {
  m_bNormalValid = false;
  return m_vertices.push_back(v);
}

bool GPolygon::AddVertex(const GVector3* vertices, unsigned count) {
  m_bNormalValid = false;
  // Reserving first means a failed allocation is noticed before the first vertex is added.
  if (!m_vertices.reserve(m_vertices.size() + count)) return false;
  for (unsigned i = 0; i < count; ++i)
    if (!m_vertices.push_back(vertices[i])) return false;
  return true;
}

GPlane GPolygon::GetPlane() const {
  GPlane p;
  if (m_vertices.size() >= 3) GMathPlaneFromPoints(p, m_vertices[0], m_vertices[1], m_vertices[2]);
  return p;
}

const GVector3& GPolygon::GetNormal() const {
  if (!m_bNormalValid) {
    if (m_vertices.size() < 3) {
      m_normal.Set(0.0f, 0.0f, 0.0f);
      // The valid flag stays down here, so the normal is worked out once enough vertices arrive.
      return m_normal;
    }
    m_normal = GetPlane().GetNormal();  // already of unit length (zero for collinear points)
    m_bNormalValid = true;
  }
  return m_normal;
}

void GPolygon::Swap(GPolygon& other) {
  m_vertices.swap(other.m_vertices);
  std::swap(m_normal, other.m_normal);
  std::swap(m_bNormalValid, other.m_bNormalValid);
}

void GPolygon::ShrinkToFit() {
  if (m_vertices.capacity() == m_vertices.size()) return;
  // The copy is meant to hold just the used size; after the swap the old, larger storage goes away
  // with this local.
  VertexList exact(m_vertices);
  // A failed copy leaves it empty: keep the old storage then.
  if (exact.size() == m_vertices.size()) m_vertices.swap(exact);
}

}  // namespace ORV
