/*
 * Keeps a closed convex solid as vertices, edges and faces that refer to each other by index, and
 * cuts or stretches it by planes. New shapes go through BuildFromFaces, which derives the edge
 * links from corner lists and empties the body when they form no closed surface. Clipping marks
 * the vertices against a plane, writes new corner lists into scratch arrays and rebuilds. Faces
 * run counter-clockwise seen from outside, so the solid lies on the negative side of their planes.
 * Const queries use the same scratch, so one query overwrites the result of the last.
 */
#include "engine/scene/ConvexBody.h"

#include <cmath>
#include <utility>

#include "engine/scene/Frustum.h"
#include "engine/scene/SimpleConvexBody.h"
#include "orv/GMatrix.h"

namespace ORV {

namespace {

constexpr float kOnPlaneTolerance = 0.001f;
constexpr float kPlaneNudge = 0.002f;
// A plane nudged this often still touching a vertex is given up on: only
// a body of non-finite coordinates can get there.
constexpr unsigned kMaxClipAttempts = 64;
// In a face's walk the top bit tells that the face follows the edge from end to start; the low 31
// bits are the edge index.
constexpr uint32_t kReversed = 0x80000000u;
constexpr uint32_t kEdgeMask = 0x7FFFFFFFu;

// Corner lists of the eight-corner body: corners 0..3 are one face, 4..7
// the opposite one, i and i + 4 joined; each face walked counter-clockwise
// from outside for a box's corner order.
const uint32_t kCubeCorners[24] = {0, 1, 2, 3, 2, 1, 5, 6, 3, 2, 6, 7, 0, 3, 7, 4, 4, 5, 1, 0, 6, 5, 4, 7};
const uint32_t kCubeCounts[6] = {4, 4, 4, 4, 4, 4};

}  // namespace

// The scratch arrays are left out, as they hold intermediate results alone.
ConvexBody::ConvexBody(const ConvexBody& other)
    : m_aEdges(other.m_aEdges), m_aVertices(other.m_aVertices), m_aFaces(other.m_aFaces) {}

ConvexBody& ConvexBody::operator=(const ConvexBody& other) {
  if (&other == this) return *this;
  m_aEdges = other.m_aEdges;
  m_aVertices = other.m_aVertices;
  m_aFaces = other.m_aFaces;
  return *this;
}

// ---------------------------------------------------------------- building

void ConvexBody::Initialize(const CAABoundingBox& box) {
  const GVector3& n = box.GetInfVertex();
  const GVector3& x = box.GetSupVertex();
  // Corners 0 to 3 lie on the upper Z side and i + 4 is the same corner on the lower side, as the
  // corner lists expect.
  const GVector3 corners[8] = {GVector3(x.x, x.y, x.z), GVector3(n.x, x.y, x.z), GVector3(n.x, n.y, x.z),
                               GVector3(x.x, n.y, x.z), GVector3(x.x, x.y, n.z), GVector3(n.x, x.y, n.z),
                               GVector3(n.x, n.y, n.z), GVector3(x.x, n.y, n.z)};
  InitializeFrom8Vertex(corners);
}

void ConvexBody::Initialize(const SFrustumParams& p, bool perspective) {
  GVector3 corners[8] = {GVector3(p.m_fRight, p.m_fTop, p.m_fNear), GVector3(p.m_fLeft, p.m_fTop, p.m_fNear),
                         GVector3(p.m_fLeft, p.m_fBottom, p.m_fNear), GVector3(p.m_fRight, p.m_fBottom, p.m_fNear)};
  // The sides of a perspective frustum spread with distance: near 1 and far 100 take a near corner
  // at x 0.5 to x 50. Without perspective, or with near 0, the far face has the size of the near
  // one.
  const float scale = perspective && p.m_fNear != 0.0f ? p.m_fFar / p.m_fNear : 1.0f;
  for (unsigned i = 0; i < 4; ++i)
    corners[i + 4] = GVector3(corners[i].x * scale, corners[i].y * scale, p.m_fFar);
  InitializeFrom8Vertex(corners);
}

void ConvexBody::InitializeFrom8Vertex(const GVector3 corners[8]) {
  Clear();
  m_aVertices.reserve(8);
  m_aFaces.reserve(6);
  m_aEdges.reserve(12);
  GVector3 centre(0.0f, 0.0f, 0.0f);
  for (unsigned i = 0; i < 8; ++i) {
    m_aVertices.push_back(VertexData{corners[i], NONE, MARK_INSIDE});
    centre += corners[i];
  }
  centre *= 0.125f;
  // Mirrored corner sets (a frustum whose left lies right of its right)
  // turn the faces inside out; the walks are reversed for them.
  const GPlane top(corners[0], corners[1], corners[2]);
  // The centre has to lie on the negative side of a face that points outwards. If it does not,
  // each list is read backwards, which turns all six faces over together.
  if (top.GetDot4(centre) > 0.0f) {
    uint32_t reversed[24];
    for (unsigned f = 0; f < 6; ++f)
      for (unsigned i = 0; i < 4; ++i) reversed[f * 4 + i] = kCubeCorners[f * 4 + 3 - i];
    BuildFromFaces(reversed, kCubeCounts, 6);
  } else {
    BuildFromFaces(kCubeCorners, kCubeCounts, 6);
  }
}

void ConvexBody::MakeTetrahedron(const GVector3& p0, const GVector3& p1, const GVector3& p2, const GVector3& p3) {
  Clear();
  m_aVertices.reserve(4);
  m_aFaces.reserve(4);
  m_aEdges.reserve(6);
  const GVector3 points[4] = {p0, p1, p2, p3};
  for (const GVector3& p : points) m_aVertices.push_back(VertexData{p, NONE, MARK_INSIDE});
  // With p3 below the plane of 0, 1, 2 that face already points out.
  const bool below = GPlane(p0, p1, p2).GetDot4(p3) < 0.0f;
  // Each edge turns up twice, once in each direction, as BuildFromFaces demands: here 0 to 1 in
  // the first face and 1 to 0 in the second.
  static const uint32_t kOut[12] = {0, 1, 2, 0, 3, 1, 1, 3, 2, 2, 3, 0};
  static const uint32_t kIn[12] = {0, 2, 1, 0, 1, 3, 1, 2, 3, 2, 0, 3};
  static const uint32_t kCounts[4] = {3, 3, 3, 3};
  BuildFromFaces(below ? kOut : kIn, kCounts, 4);
}

bool ConvexBody::Initialize(const GVector3& p0, const GVector3& p1, const GVector3& p2, const GVector3& p3) {
  GPlane plane(p0, p1, p2);
  // Refuses points without volume: the first three in one line, or the fourth in the plane of the
  // others.
  if (((p1 - p0) ^ (p2 - p0)).IsEqual(GVector3(0.0f, 0.0f, 0.0f)) || std::fabs(plane.GetDot4(p3)) < kOnPlaneTolerance) {
    Clear();
    return false;
  }
  MakeTetrahedron(p0, p1, p2, p3);
  return IsValid();
}

// Reorders the caller's array while looking for four points that span a volume. The body is the
// tetrahedron on those four; the other points do not shape it.
bool ConvexBody::Initialize(CGrowableArray<GVector3>& points) {
  Clear();
  unsigned count = points.size();
  if (count < 4) return false;
  GVector3* p = points.data();
  const GVector3 zero(0.0f, 0.0f, 0.0f);
  // Each failing test trades the point under test for the last remaining
  // candidate; running out of candidates means no volume.
  while (p[0].IsEqual(p[1])) {
    // With five points and p[0] equal to p[1], p[4] moves to second place and four candidates are
    // left, so one more failed test ends the search.
    std::swap(p[1], p[count - 1]);
    if (--count < 4) return false;
  }
  while (((p[1] - p[0]) ^ (p[2] - p[0])).IsEqual(zero)) {
    std::swap(p[2], p[count - 1]);
    if (--count < 4) return false;
  }
  while (std::fabs(GPlane(p[0], p[1], p[2]).GetDot4(p[3])) < kOnPlaneTolerance) {
    std::swap(p[3], p[count - 1]);
    if (--count < 4) return false;
  }
  MakeTetrahedron(p[0], p[1], p[2], p[3]);
  return IsValid();
}

// Needs m_aVertices filled beforehand, and corners must not lie in m_aTempQuery, which holds the
// walks here. The first pass finds or creates an edge for each step of each face, the second links
// neighbouring edges. A failure leaves the body empty.
bool ConvexBody::BuildFromFaces(const uint32_t* corners, const uint32_t* counts, unsigned faceCount) {
  m_aEdges.clear();
  m_aFaces.clear();
  const unsigned vertexCount = m_aVertices.size();
  for (unsigned v = 0; v < vertexCount; ++v) m_aVertices[v].edge = NONE;
  unsigned total = 0;
  for (unsigned f = 0; f < faceCount; ++f) total += counts[f];
  CGrowableArray<uint32_t>& walk = m_aTempQuery;
  walk.clear();
  if (!walk.reserve(total)) {
    Clear();
    return false;
  }
  unsigned base = 0;
  for (unsigned f = 0; f < faceCount; ++f) {
    const unsigned n = counts[f];
    if (n < 3) {
      Clear();
      return false;
    }
    for (unsigned i = 0; i < n; ++i) {
      // The modulus closes the walk from the last corner back to the first.
      const uint32_t a = corners[base + i], b = corners[base + (i + 1) % n];
      if (a >= vertexCount || b >= vertexCount || a == b) {
        Clear();
        return false;
      }
      // The face on the other side walked this edge the other way round.
      uint32_t found = NONE;
      for (unsigned e = 0; e < m_aEdges.size(); ++e) {
        const EdgeData& edge = m_aEdges[e];
        if (edge.start == a && edge.end == b) {
          Clear();  // two faces walking one edge the same way: not a surface
          return false;
        }
        if (edge.start == b && edge.end == a) {
          found = e;
          break;
        }
      }
      if (found != NONE) {
        // An edge has two sides, so a third face on it is refused.
        if (m_aEdges[found].rightFace != NONE) {
          Clear();
          return false;
        }
        // The face that creates an edge becomes its left face, the one that walks it backwards its
        // right face. In the cube, face 0 creates edge 1 from corner 1 to 2, and face 1 begins
        // with 2 to 1.
        m_aEdges[found].rightFace = f;
        walk.push_back(found | kReversed);
      } else {
        walk.push_back(m_aEdges.size());
        m_aEdges.push_back(EdgeData{a, b, f, NONE, NONE, NONE, NONE, NONE, 1});
      }
    }
    const uint32_t first = walk[base] & kEdgeMask;
    m_aFaces.push_back(FaceData{first, first, 1});
    base += n;
  }
  for (const EdgeData& edge : m_aEdges) {
    if (edge.rightFace == NONE) {
      Clear();  // an open surface
      return false;
    }
  }
  base = 0;
  for (unsigned f = 0; f < faceCount; ++f) {
    const unsigned n = counts[f];
    for (unsigned i = 0; i < n; ++i) {
      const uint32_t current = walk[base + i];
      const uint32_t next = walk[base + (i + 1) % n] & kEdgeMask;
      const uint32_t previous = walk[base + (i + n - 1) % n] & kEdgeMask;
      EdgeData& edge = m_aEdges[current & kEdgeMask];
      // The previous edge of the walk meets this one where the walk enters it: at the end of a
      // reversed edge, at the start of a forward one. In the cube, face 1 walks edges 1, 4, 5 and
      // 6, so edge 1 gets 4 as next on its right and 6 around its end.
      if (current & kReversed) {
        edge.nextOnRight = next;
        edge.nextAroundEnd = previous;
      } else {
        edge.nextOnLeft = next;
        edge.nextAroundStart = previous;
      }
    }
    base += n;
  }
  for (unsigned e = 0; e < m_aEdges.size(); ++e) {
    // One incident edge is enough as a vertex's way into the links; the lowest index wins.
    if (m_aVertices[m_aEdges[e].start].edge == NONE) m_aVertices[m_aEdges[e].start].edge = e;
    if (m_aVertices[m_aEdges[e].end].edge == NONE) m_aVertices[m_aEdges[e].end].edge = e;
  }
  for (unsigned v = 0; v < vertexCount; ++v) {
    m_aVertices[v].mark = MARK_INSIDE;
    if (m_aVertices[v].edge == NONE) {
      Clear();  // a corner no face uses
      return false;
    }
  }
  return true;
}

// ---------------------------------------------------------------- housekeeping

void ConvexBody::Clear() {
  m_aEdges.clear();
  m_aVertices.clear();
  m_aFaces.clear();
}

void ConvexBody::ClearTemporary() {
  m_aTempPoints.clear();
  m_aTempCorners.clear();
  m_aTempCounts.clear();
  m_aTempRemap.clear();
  m_aTempQuery.clear();
  m_oFacePolygon.Clear();
}

void ConvexBody::DeleteTemporary() {
  // Swapping with a fresh temporary hands the old storage to an object that dies at the end of the
  // statement, so the memory is given back.
  CGrowableArray<GVector3>().swap(m_aTempPoints);
  CGrowableArray<uint32_t>().swap(m_aTempCorners);
  CGrowableArray<uint32_t>().swap(m_aTempCounts);
  CGrowableArray<uint32_t>().swap(m_aTempRemap);
  CGrowableArray<uint32_t>().swap(m_aTempQuery);
  GPolygon().Swap(m_oFacePolygon);
}

void ConvexBody::Delete() {
  ConvexBody empty;
  // The old contents, scratch included, go with the local object when it leaves scope.
  Swap(empty);
}

void ConvexBody::ShrinkToFit() {
  ConvexBody copy(*this);
  m_aEdges.swap(copy.m_aEdges);
  m_aVertices.swap(copy.m_aVertices);
  m_aFaces.swap(copy.m_aFaces);
}

void ConvexBody::Swap(ConvexBody& other) {
  m_aEdges.swap(other.m_aEdges);
  m_aVertices.swap(other.m_aVertices);
  m_aFaces.swap(other.m_aFaces);
  m_aTempPoints.swap(other.m_aTempPoints);
  m_aTempCorners.swap(other.m_aTempCorners);
  m_aTempCounts.swap(other.m_aTempCounts);
  m_aTempRemap.swap(other.m_aTempRemap);
  m_aTempQuery.swap(other.m_aTempQuery);
  m_oFacePolygon.Swap(other.m_oFacePolygon);
}

void ConvexBody::Transform(const GMatrix& m) {
  // The walks keep their order, so m must not mirror: a reflection would leave the face planes
  // pointing inwards.
  for (VertexData& v : m_aVertices) v.position.TransformPoint(m);
}

// ---------------------------------------------------------------- queries

bool ConvexBody::IsValid() const {
  // The smallest solid is the tetrahedron, with 4 vertices, 4 faces and 6 edges.
  return GetNumVertices() > 3 && GetNumFaces() > 3 && GetNumEdges() > 5 && EulerCheck();
}

// Leaves the corner indices in m_aTempQuery in walk order; a face out of range leaves it empty.
void ConvexBody::GetVertexesOfFace(unsigned face) const {
  m_aTempQuery.clear();
  if (face >= m_aFaces.size()) return;
  const uint32_t first = m_aFaces[face].firstEdge;
  uint32_t e = first;
  // A walk never visits more edges than the body has.
  for (unsigned guard = 0; e < m_aEdges.size() && guard <= m_aEdges.size(); ++guard) {
    const EdgeData& edge = m_aEdges[e];
    // A right face walks the edge backwards, so the corner where its step begins is the edge's
    // end.
    m_aTempQuery.push_back(edge.rightFace == face ? edge.end : edge.start);
    e = edge.leftFace == face ? edge.nextOnLeft : edge.nextOnRight;
    if (e == first) break;
  }
}

// The polygon returned is a shared member: the next GetFace, GetPlaneFromFace or GetNormal on this
// body refills it, so copy what must last.
const GPolygon& ConvexBody::GetFace(unsigned face) const {
  GetVertexesOfFace(face);
  m_aTempPoints.clear();
  for (uint32_t v : m_aTempQuery)
    if (v < m_aVertices.size()) m_aTempPoints.push_back(m_aVertices[v].position);
  m_oFacePolygon.Clear();
  m_oFacePolygon.AddVertex(m_aTempPoints.data(), m_aTempPoints.size());
  return m_oFacePolygon;
}

GPlane ConvexBody::GetPlaneFromFace(unsigned face) const {
  const GPolygon& polygon = GetFace(face);
  const unsigned n = polygon.GetVertexCount();
  if (n < 3) return GPlane();
  // Corners spread round the face are less likely to lie nearly in line than neighbours: 6 corners
  // use 0, 2 and 4, while 4 corners use 0, 1 and 2.
  return GPlane(polygon.GetVertex(0), polygon.GetVertex(n / 3), polygon.GetVertex(2 * n / 3));
}

GVector3 ConvexBody::GetNormal(unsigned face) const {
  GVector3 n = GetPlaneFromFace(face).GetNormal();
  if (n.Length2() > 0.0f) n.Normalize();
  return n;
}

bool ConvexBody::IsInside(const GVector3& point) const {
  if (!IsValid()) return false;
  for (unsigned f = 0; f < m_aFaces.size(); ++f) {
    GPlane plane = GetPlaneFromFace(f);
    plane.Normalize();
    // With a unit normal this is a distance: a point 0.0005 outside still counts as inside, one
    // 0.002 outside does not.
    if (plane.GetDot4(point) >= kOnPlaneTolerance) return false;
  }
  return true;
}

CAABoundingBox ConvexBody::GetAABB() const {
  CAABoundingBox box;
  box.SetUnassigned();
  // An invalid body answers with the box still unassigned.
  if (!IsValid()) return box;
  for (const VertexData& v : m_aVertices) box.SafeGrow(v.position);
  return box;
}

// ---------------------------------------------------------------- clipping

ConvexBody::eResult ConvexBody::MarkVertexes(const GPlane& plane) {
  bool inside = false, outside = false;
  for (VertexData& v : m_aVertices) {
    // Expects a unit normal, so that the tolerance is a distance. Vertices on the plane count for
    // neither side, so a body that merely touches the plane from below is inside.
    const float d = plane.GetDot4(v.position);
    if (std::fabs(d) < kOnPlaneTolerance) {
      v.mark = MARK_ON_PLANE;
    } else if (d < 0.0f) {
      v.mark = MARK_INSIDE;
      inside = true;
    } else {
      v.mark = MARK_OUTSIDE;
      outside = true;
    }
  }
  // Tested first, so a body lying wholly in the plane counts as inside.
  if (!outside) return RESULT_INSIDE;
  if (!inside) return RESULT_OUTSIDE;
  return RESULT_CROSSING;
}

// Returns false only when the plane crosses the body and also touches a vertex; the shape is
// untouched then, and the caller moves the plane and tries again. A body wholly on the positive
// side is emptied.
bool ConvexBody::TryClip(const GPlane& plane) {
  const eResult result = MarkVertexes(plane);
  if (result == RESULT_INSIDE) return true;
  if (result == RESULT_OUTSIDE) {
    Clear();
    return true;
  }
  // Without vertices on the plane, a cut edge has one end inside and one outside, and no cut falls
  // on an old corner.
  for (const VertexData& v : m_aVertices)
    if (v.mark == MARK_ON_PLANE) return false;

  // New vertices: the kept ones, then one where each cut edge meets the
  // plane. remap holds the new index of each old vertex, then of each
  // edge's cut (NONE when the edge is not cut).
  const unsigned vertexCount = m_aVertices.size(), edgeCount = m_aEdges.size();
  CGrowableArray<uint32_t>& remap = m_aTempRemap;
  CGrowableArray<GVector3>& points = m_aTempPoints;
  remap.clear();
  points.clear();
  if (!remap.resize(vertexCount + edgeCount, NONE)) return true;
  for (unsigned v = 0; v < vertexCount; ++v) {
    if (m_aVertices[v].mark != MARK_INSIDE) continue;
    remap[v] = points.size();
    points.push_back(m_aVertices[v].position);
  }
  for (unsigned e = 0; e < edgeCount; ++e) {
    const EdgeData& edge = m_aEdges[e];
    if ((m_aVertices[edge.start].mark == MARK_INSIDE) == (m_aVertices[edge.end].mark == MARK_INSIDE)) continue;
    GVector3 hit;
    if (!plane.GetLineIntersection(hit, m_aVertices[edge.start].position, m_aVertices[edge.end].position))
      hit = m_aVertices[edge.start].position;
    remap[vertexCount + e] = points.size();
    points.push_back(hit);
  }

  // Each face keeps its inside corners and gains the two cuts; the cap
  // walks the cuts the other way round: capNext[entry] = exit.
  CGrowableArray<uint32_t>& faceCorners = m_aTempCorners;
  CGrowableArray<uint32_t>& faceCounts = m_aTempCounts;
  faceCorners.clear();
  faceCounts.clear();
  const unsigned newCount = points.size();
  const unsigned capBase = remap.size();
  // A cube halved between two opposite faces has used 8 + 12 entries so far; 4 kept corners and 4
  // cuts make 8 new points, so the cap links extend the array to 28.
  if (!remap.resize(capBase + newCount, NONE)) return true;
  unsigned cutFaces = 0;
  for (unsigned f = 0; f < m_aFaces.size(); ++f) {
    const uint32_t firstEdge = m_aFaces[f].firstEdge;
    uint32_t e = firstEdge;
    const unsigned before = faceCorners.size();
    uint32_t exitCut = NONE, entryCut = NONE;
    for (unsigned guard = 0; e < edgeCount && guard <= edgeCount; ++guard) {
      const EdgeData& edge = m_aEdges[e];
      const bool reversed = edge.rightFace == f;
      const uint32_t from = reversed ? edge.end : edge.start;
      const uint32_t to = reversed ? edge.start : edge.end;
      const bool fromIn = m_aVertices[from].mark == MARK_INSIDE, toIn = m_aVertices[to].mark == MARK_INSIDE;
      // A walk going out writes its inside corner and then the exit cut; coming back it writes the
      // entry cut, and the next step writes the corner reached. The old order of the face is kept
      // that way.
      if (fromIn) faceCorners.push_back(remap[from]);
      if (fromIn != toIn) {
        faceCorners.push_back(remap[vertexCount + e]);
        (fromIn ? exitCut : entryCut) = remap[vertexCount + e];
      }
      e = edge.leftFace == f ? edge.nextOnLeft : edge.nextOnRight;
      if (e == firstEdge) break;
    }
    const unsigned n = faceCorners.size() - before;
    if (n == 0) {
      faceCorners.resize(before);  // the face lies wholly outside
      continue;
    }
    faceCounts.push_back(n);
    if (exitCut != NONE && entryCut != NONE) {
      // The face now runs from exit to entry along the plane, so the cap has to run from entry to
      // exit for their common edge to be walked once each way.
      remap[capBase + entryCut] = exitCut;
      ++cutFaces;
    }
  }
  // The cap: follow the cuts from any of them round to where it started.
  unsigned start = NONE;
  for (unsigned v = 0; v < newCount && start == NONE; ++v)
    if (remap[capBase + v] != NONE) start = v;
  if (start != NONE) {
    const unsigned before = faceCorners.size();
    uint32_t v = start;
    for (unsigned guard = 0; guard < cutFaces; ++guard) {
      faceCorners.push_back(v);
      v = remap[capBase + v];
      if (v == start || v == NONE) break;
    }
    // If the links do not close, the cap is dropped; BuildFromFaces then finds edges with a single
    // face and empties the body.
    if (v == start) faceCounts.push_back(faceCorners.size() - before);
    else faceCorners.resize(before);
  }

  // The old vertices can go now: points holds the new positions and the corner lists already use
  // the new indices.
  m_aVertices.clear();
  for (unsigned i = 0; i < newCount; ++i) m_aVertices.push_back(VertexData{points[i], NONE, MARK_INSIDE});
  BuildFromFaces(faceCorners.data(), faceCounts.data(), faceCounts.size());
  return true;
}

bool ConvexBody::Clip(const GPlane& clipPlane, bool keepNegative) {
  GPlane plane = clipPlane;
  // Makes the tolerance and the nudge real distances.
  plane.Normalize();
  // The steps below keep the negative side, so a request for the other side becomes a flipped
  // plane.
  if (!keepNegative) plane.FlipNormal();
  for (unsigned attempt = 0; attempt < kMaxClipAttempts && !m_aVertices.empty(); ++attempt) {
    if (TryClip(plane)) return true;
    // Moves the plane outwards, so vertices that lay on it fall inside and are kept. Another
    // vertex may come to lie on the moved plane, hence the loop.
    plane.d -= kPlaneNudge * plane.GetNormalLength2();
  }
  // Reached when the attempts run out or when the body was empty from the start; the second case
  // counts as success.
  return m_aVertices.empty();
}

bool ConvexBody::Clip(const CFrustum& frustum) {
  static const unsigned kOrder[6] = {CFrustum::BOTTOM, CFrustum::TOP,  CFrustum::NEAR_PLANE,
                                     CFrustum::FAR_PLANE, CFrustum::LEFT, CFrustum::RIGHT};
  bool all = true;
  // Clip stands before all in the expression, so an earlier failure cannot make the short circuit
  // skip a plane.
  for (unsigned p : kOrder) all = Clip(frustum.GetPlanes()[p], true) && all;
  return all;
}

bool ConvexBody::Clip(const CAABoundingBox& box) {
  const GVector3& n = box.GetInfVertex();
  const GVector3& x = box.GetSupVertex();
  // Each plane is negative within the box: with an upper z of 5, a point at z 3 gives 3 - 5 = -2
  // and stays.
  const GPlane planes[6] = {GPlane(0, 0, 1, -x.z), GPlane(0, 0, -1, n.z), GPlane(-1, 0, 0, n.x),
                            GPlane(1, 0, 0, -x.x), GPlane(0, -1, 0, n.y), GPlane(0, 1, 0, -x.y)};
  bool all = true;
  for (const GPlane& p : planes) all = Clip(p, true) && all;
  return all;
}

bool ConvexBody::Clip(const SimpleConvexBody& body) {
  const CGrowableArray<GPlane>& planes = body.GetPlanes();
  bool all = true;
  for (unsigned i = 0; i < planes.size(); ++i) all = Clip(planes[i], true) && all;
  return all;
}

bool ConvexBody::Clip(const ConvexBody& body) {
  // Clipping a body by itself would rewrite the faces whose planes are being read.
  if (&body == this) return true;
  bool all = true;
  // The loop ends once nothing is left to cut; a body without faces cuts nothing away.
  for (unsigned f = 0; f < body.GetNumFaces() && !m_aVertices.empty(); ++f)
    all = Clip(body.GetPlaneFromFace(f), true) && all;
  return all;
}

// Keeps the part on the negative side of the plane and stretches it along the normal until it
// meets the plane. For a unit cube from z -3 to -2 and the plane z = 0 facing up, the bottom face
// is kept, its four edges raise four sides, the feet of its corners form the cap, and the result
// reaches from z -3 to 0.
void ConvexBody::Extrude(const GPlane& extrudePlane) {
  GPlane plane = extrudePlane;
  plane.Normalize();
  const eResult side = MarkVertexes(plane);
  if (side == RESULT_OUTSIDE) {
    Clear();
    return;
  }
  if (side == RESULT_CROSSING) {
    GPlane cut = plane;
    // Nudged the opposite way to Clip: a vertex on the plane becomes an outside one and is cut
    // off, so the remainder does not reach past the plane.
    for (unsigned attempt = 0; attempt < kMaxClipAttempts && !TryClip(cut); ++attempt) cut.d += kPlaneNudge;
    if (m_aVertices.empty()) return;
  }
  const unsigned vertexCount = m_aVertices.size(), faceCount = m_aFaces.size(), edgeCount = m_aEdges.size();
  // Each vertex's foot on the plane (none for a vertex on the plane), and
  // which faces stay: those with no foot on their positive side or on them
  // (the others are turned towards the plane). Face planes are read before
  // the scratch arrays are filled: reading them uses the scratch too.
  CGrowableArray<GVector3> feet;
  CGrowableArray<uint8_t> keptFace;
  if (!feet.resize(vertexCount) || !keptFace.resize(faceCount, 1)) return;
  for (unsigned v = 0; v < vertexCount; ++v) feet[v] = plane.Project(m_aVertices[v].position);
  for (unsigned f = 0; f < faceCount; ++f) {
    GPlane facePlane = GetPlaneFromFace(f);
    facePlane.Normalize();
    for (unsigned v = 0; v < vertexCount && keptFace[f]; ++v)
      if (!feet[v].IsEqual(m_aVertices[v].position) && facePlane.GetDot4(feet[v]) > -kOnPlaneTolerance) keptFace[f] = 0;
  }
  CGrowableArray<uint32_t>& foot = m_aTempRemap;
  CGrowableArray<GVector3>& points = m_aTempPoints;
  foot.clear();
  points.clear();
  if (!foot.resize(vertexCount, NONE)) return;
  // The old vertices come first and keep their indices, so the corner lists of kept faces can be
  // copied unchanged.
  for (unsigned v = 0; v < vertexCount; ++v) points.push_back(m_aVertices[v].position);
  for (unsigned v = 0; v < vertexCount; ++v) {
    if (feet[v].IsEqual(m_aVertices[v].position)) {
      // A vertex on the plane is its own foot, which avoids a second point in the same place.
      foot[v] = v;
    } else {
      foot[v] = points.size();
      points.push_back(feet[v]);
    }
  }
  CGrowableArray<uint32_t>& corners = m_aTempCorners;
  CGrowableArray<uint32_t>& counts = m_aTempCounts;
  corners.clear();
  counts.clear();
  // capNext[foot of b] = foot of a for each silhouette edge a -> b of a
  // kept face: the cap walks the silhouette the other way round.
  const unsigned capBase = foot.size();
  if (!foot.resize(capBase + points.size(), NONE)) return;
  unsigned silhouette = 0;
  for (unsigned f = 0; f < faceCount; ++f) {
    if (!keptFace[f]) continue;
    const unsigned before = corners.size();
    const uint32_t first = m_aFaces[f].firstEdge;
    uint32_t e = first;
    for (unsigned guard = 0; e < edgeCount && guard <= edgeCount; ++guard) {
      const EdgeData& edge = m_aEdges[e];
      corners.push_back(edge.rightFace == f ? edge.end : edge.start);
      e = edge.leftFace == f ? edge.nextOnLeft : edge.nextOnRight;
      if (e == first) break;
    }
    counts.push_back(corners.size() - before);
  }
  // Side faces along the silhouette (edges between a kept and a dropped
  // face), walked b, a, foot a, foot b.
  for (unsigned e = 0; e < edgeCount; ++e) {
    const EdgeData& edge = m_aEdges[e];
    const bool left = keptFace[edge.leftFace] != 0, right = keptFace[edge.rightFace] != 0;
    if (left == right) continue;
    // In the kept face the edge runs a -> b.
    const uint32_t a = left ? edge.start : edge.end;
    const uint32_t b = left ? edge.end : edge.start;
    const unsigned before = corners.size();
    corners.push_back(b);
    corners.push_back(a);
    if (foot[a] != a) corners.push_back(foot[a]);
    if (foot[b] != b) corners.push_back(foot[b]);
    // One end on the plane gives a triangle. With both ends there two corners remain, no side is
    // needed, and the cap meets the kept face directly.
    if (corners.size() - before >= 3) counts.push_back(corners.size() - before);
    else corners.resize(before);
    foot[capBase + foot[b]] = foot[a];
    ++silhouette;
  }
  unsigned start = NONE;
  for (unsigned v = 0; v < points.size() && start == NONE; ++v)
    if (foot[capBase + v] != NONE) start = v;
  if (start != NONE) {
    const unsigned before = corners.size();
    uint32_t v = start;
    for (unsigned guard = 0; guard < silhouette; ++guard) {
      corners.push_back(v);
      v = foot[capBase + v];
      if (v == start || v == NONE) break;
    }
    if (v == start && corners.size() - before >= 3) counts.push_back(corners.size() - before);
    else corners.resize(before);
  }
  // Corners no face uses any more (those of dropped faces only) go.
  CGrowableArray<uint32_t> used;
  // BuildFromFaces refuses a body with unused corners, so they are squeezed out here. The array
  // first flags the corners in use and then takes their new indices.
  if (!used.resize(points.size(), NONE)) return;
  for (uint32_t c : corners) used[c] = 0;
  m_aVertices.clear();
  for (unsigned v = 0; v < points.size(); ++v)
    if (used[v] != NONE) {
      used[v] = m_aVertices.size();
      m_aVertices.push_back(VertexData{points[v], NONE, MARK_INSIDE});
    }
  for (uint32_t& c : corners) c = used[c];
  BuildFromFaces(corners.data(), counts.data(), counts.size());
  // Has to follow the rebuild, since corners and counts are scratch arrays themselves.
  DeleteTemporary();
}

}  // namespace ORV
