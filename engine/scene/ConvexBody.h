// ORV::ConvexBody: a convex polyhedron kept as a winged-edge mesh. It is
// built from a box, a frustum's parameters or four points, clipped by
// planes (keeping one side), frusta, boxes and other bodies, and read back
// as faces, face planes and a bounding box. The shadow maps clip the view
// frustum's body by the scene's bounds with it; the debug convex-body
// object draws its faces.
//
// Faces are walked counter-clockwise seen from outside, so a face plane
// through three walked corners points out of the body: points inside give
// negative values. A clip rebuilds the edges from the clipped faces, which
// keeps the wings consistent whatever the plane cut; element order is not
// preserved across a clip. The scratch arrays are members reused from clip
// to clip, so a warm body clips without allocating; const queries write
// them too (one body serves one thread at a time).
#pragma once

#include <cstdint>

#include "engine/scene/AABoundingBox.h"
#include "engine/scene/FrustumParams.h"
#include "orv/GPlane.h"
#include "orv/GPolygon.h"
#include "orv/GVector.h"
#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"

namespace ORV {

class CFrustum;
class GMatrix;
class SimpleConvexBody;

class ORV_API ConvexBody {
 public:
  static constexpr uint32_t NONE = 0xFFFFFFFFu;
  // Marks of a vertex against the current plane.
  enum eMark : uint32_t { MARK_OUTSIDE = 0, MARK_INSIDE = 1, MARK_ON_PLANE = 2 };
  // Where a body lies against a plane: 0 wholly outside, 1 wholly inside
  // (or touching), 2 both sides.
  enum eResult : int32_t { RESULT_OUTSIDE = 0, RESULT_INSIDE = 1, RESULT_CROSSING = 2 };

  struct VertexData {
    GVector3 position;
    uint32_t edge;
    uint32_t mark;
  };
  struct EdgeData {
    uint32_t start, end;
    uint32_t leftFace, rightFace;
    uint32_t nextAroundStart, nextOnLeft, nextAroundEnd, nextOnRight;
    uint8_t kept;
  };
  struct FaceData {
    uint32_t firstEdge;
    uint32_t secondEdge;
    uint8_t kept;
  };

  ConvexBody() = default;
  explicit ConvexBody(const CAABoundingBox& box) { Initialize(box); }
  ConvexBody(const SFrustumParams& params, bool perspective) { Initialize(params, perspective); }
  explicit ConvexBody(CGrowableArray<GVector3>& points) { Initialize(points); }
  ConvexBody(const ConvexBody& other);
  ConvexBody& operator=(const ConvexBody& other);
  // Bodies are never compared by value.
  bool operator==(const ConvexBody&) const { return false; }

  void Initialize(const CAABoundingBox& box);
  void Initialize(const SFrustumParams& params, bool perspective);
  // A tetrahedron of four usable points of the array, which is reordered in
  // place; false (and an empty body) when no four points span a volume.
  bool Initialize(CGrowableArray<GVector3>& points);
  // False (and an empty body) when the four points are coplanar.
  bool Initialize(const GVector3& p0, const GVector3& p1, const GVector3& p2, const GVector3& p3);

  void Clear();
  void ClearTemporary();
  void DeleteTemporary();
  void Delete();
  void ShrinkToFit();
  void Swap(ConvexBody& other);

  // Every vertex as a point, with the homogeneous divide.
  void Transform(const GMatrix& m);

  bool IsValid() const;
  bool EulerCheck() const { return GetNumVertices() + GetNumFaces() == GetNumEdges() + 2; }

  unsigned GetNumVertices() const { return m_aVertices.size(); }
  unsigned GetNumEdges() const { return m_aEdges.size(); }
  unsigned GetNumFaces() const { return m_aFaces.size(); }
  const GVector3& GetVertex(unsigned i) const { return m_aVertices[i].position; }
  const EdgeData& GetEdge(unsigned i) const { return m_aEdges[i]; }
  const FaceData& GetFaceData(unsigned i) const { return m_aFaces[i]; }

  // The face's corners in walk order (the body's own polygon, valid until
  // the next query).
  const GPolygon& GetFace(unsigned face) const;
  GPlane GetPlaneFromFace(unsigned face) const;
  GVector3 GetNormal(unsigned face) const;
  bool IsInside(const GVector3& point) const;
  // Unassigned for an invalid body.
  CAABoundingBox GetAABB() const;

  // Keeps the negative side of the plane (the positive side when
  // keepNegative is false). A plane through a vertex is moved outwards by
  // 0.002 until it passes no vertex, at most 64 times: false when the
  // plane still touches a vertex then (far from the origin a nudge of
  // 0.002 may not move it at all), with this plane's cut not made.
  // The clips by several planes make every other cut and answer false
  // when any plane failed so.
  bool Clip(const GPlane& plane, bool keepNegative = true);
  bool Clip(const CFrustum& frustum);
  bool Clip(const CAABoundingBox& box);
  bool Clip(const SimpleConvexBody& body);
  bool Clip(const ConvexBody& body);
  // Replaces the body by the hull of itself and its orthogonal projection
  // onto the plane (the body swept down onto it): the part on the plane's
  // positive side is cut away first; a body wholly on that side empties.
  void Extrude(const GPlane& plane);

 private:
  // Rebuilds edges and faces from face corner lists (vertex indices, walked
  // counter-clockwise from outside); false when the lists do not close into
  // a consistent surface (the body is then emptied).
  bool BuildFromFaces(const uint32_t* corners, const uint32_t* counts, unsigned faceCount);
  void InitializeFrom8Vertex(const GVector3 corners[8]);
  void MakeTetrahedron(const GVector3& p0, const GVector3& p1, const GVector3& p2, const GVector3& p3);
  eResult MarkVertexes(const GPlane& plane);
  // One attempt at keeping the negative side: false when a vertex lies on
  // the plane.
  bool TryClip(const GPlane& plane);
  void GetVertexesOfFace(unsigned face) const;

  CGrowableArray<EdgeData> m_aEdges;
  CGrowableArray<VertexData> m_aVertices;
  CGrowableArray<FaceData> m_aFaces;
  // ---- scratch
  mutable CGrowableArray<GVector3> m_aTempPoints;
  mutable CGrowableArray<uint32_t> m_aTempCorners;   // face corner lists of a rebuild
  mutable CGrowableArray<uint32_t> m_aTempCounts;    // corners per face
  mutable CGrowableArray<uint32_t> m_aTempRemap;     // old vertex -> new vertex; edge -> cut vertex
  mutable CGrowableArray<uint32_t> m_aTempQuery;     // the last walk's vertices
  mutable GPolygon m_oFacePolygon;
};

}  // namespace ORV
