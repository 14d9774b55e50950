/*
 * Loads a ground mesh of linked triangles and answers collision and distance queries on it, either
 * by scanning the triangles or by walking from neighbour to neighbour. The map validates a file
 * image completely before it replaces its arrays, and the walker then relies on those checked
 * links. A walker holds a copy of its current triangle, that triangle's index and a pointer to the
 * map, so the map must outlive it and must not be reloaded during a walk. Containment and
 * crossings are worked out in the x/z plane; height comes from the triangle's plane afterwards.
 */
#include "libs/physics/AdjMap.h"

#include <cmath>
#include <cstring>

#include "libs/physics/PhysicsReport.h"
#include "orv/FileSystem.h"
#include "orv/Memory.h"

using ORV::GVector2;
using ORV::GVector3;

namespace {

// Edge e runs from vertex e to vertex kNext[e], and m_asAdj[e] describes what lies across it.
constexpr int kNext[3] = {1, 2, 0};

// Values are put together byte by byte, low byte first, so neither the host's byte order nor the
// alignment of p matters.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | (static_cast<uint32_t>(p[1]) << 8) | (static_cast<uint32_t>(p[2]) << 16) |
         (static_cast<uint32_t>(p[3]) << 24);
}
int32_t I32(const uint8_t* p) { return static_cast<int32_t>(U32(p)); }
float F32(const uint8_t* p) {
  const uint32_t u = U32(p);
  float f;
  std::memcpy(&f, &u, 4);
  return f;
}

// Reads one 52-byte triangle record in its file order.
void ReadTriangle(AdjTriangle& t, const uint8_t* p) {
  // The fields lie back to back without padding: 6 bytes of links, 12 of normal, 4 of plane
  // distance, 4 of flags, 24 of vertices and 2 of grey make up the 52.
  for (int e = 0; e < 3; ++e) t.m_asAdj[e] = U16(p + 2 * e);
  t.m_vNormal = GVector3(F32(p + 6), F32(p + 10), F32(p + 14));
  t.m_fPlaneD = F32(p + 18);
  t.m_uFlags = U32(p + 22);
  // Vertices are x/z pairs, so the .y member of a GVector2 here and in the geometry below is world
  // z.
  for (int v = 0; v < 3; ++v) t.m_avVert[v] = GVector2(F32(p + 26 + 8 * v), F32(p + 30 + 8 * v));
  t.m_uGrey = U16(p + 50);
}

template <class T>
void FreeArray(T*& p) {
  // Skipping null and clearing the pointer lets Release run on an empty map and lets a failed load
  // free whichever arrays it did get.
  if (p) ORV::GMemDeleteArray(ORV::gmem, p);
  p = nullptr;
}

}  // namespace

// ---------------------------------------------------------------- triangle

AdjTriangle::AdjTriangle()
    : m_fPlaneD(0.0f), m_vNormal(0.0f, 0.0f, 0.0f), m_asAdj{0, 0, 0}, m_uGrey(0), m_uFlags(0) {
  for (GVector2& v : m_avVert) v = GVector2(0.0f, 0.0f);
}

// Takes the sign of the cross product at each edge, which fixes the winding: with (0,0), (0,1),
// (1,0) the point (0.25,0.25) gives -0.25, -0.5 and -0.25 and is inside. Reversed vertices would
// turn the answer round. A point on an edge gives 0 and belongs to both triangles that share it.
bool AdjTriangle::IsInside(float x, float z) const {
  for (int e = 0; e < 3; ++e) {
    const GVector2& a = m_avVert[e];
    const GVector2& b = m_avVert[kNext[e]];
    if ((b.x - a.x) * (z - a.y) - (b.y - a.y) * (x - a.x) > 0.0f) return false;
  }
  return true;
}

// The sum that IsInside tests is this vector dotted with the offset from vertex i. For an edge
// taken in winding order it therefore points out of the triangle, which Step and SetBorderNormal
// depend on. It is not normalised.
GVector2 AdjTriangle::GetEdgePerp(int i, int j) const {
  const float dx = m_avVert[j].x - m_avVert[i].x;
  const float dz = m_avVert[j].y - m_avVert[i].y;
  return GVector2(-dz, dx);
}

float AdjTriangle::GetHeight(float x, float z) const {
  // Loaded maps never have a vertical plane; an empty triangle answers 0.
  if (m_vNormal.y == 0.0f) return 0.0f;
  // Solves normal * point + m_fPlaneD = 0 for y: a normal of (0,1,0) with a distance of -5 gives
  // height 5 everywhere.
  return -(m_vNormal.x * x + m_vNormal.z * z + m_fPlaneD) / m_vNormal.y;
}

GVector3 AdjTriangle::GetCentre() const {
  const float cx = (m_avVert[0].x + m_avVert[1].x + m_avVert[2].x) * (1.0f / 3.0f);
  const float cz = (m_avVert[0].y + m_avVert[1].y + m_avVert[2].y) * (1.0f / 3.0f);
  return GVector3(cx, GetHeight(cx, cz), cz);
}

// Puts A + d * t into the plane equation and solves for t. From y = 10 to y = -10 through the
// plane y = 5, den is -20 and t is 0.25. A segment nearly parallel to the plane is refused before
// the division. The contact is written only on a hit, and hits from either side of the plane
// count.
bool AdjTriangle::IntersectSegment(CollisionContact& c) const {
  const GVector3 d = c.m_vB - c.m_vA;
  const float den = d * m_vNormal;
  if (std::fabs(den) < 1e-6f) return false;
  const float t = -(c.m_vA * m_vNormal + m_fPlaneD) / den;
  if (t > 1.0f || t < 0.0f) return false;
  const GVector3 h = c.m_vA + d * t;
  if (!IsInside(h.x, h.z)) return false;
  c.m_vHitPoint = h;
  c.m_vHitNormal = m_vNormal;
  c.m_fHitT = t;
  c.m_bHit = 1;
  return true;
}

// ---------------------------------------------------------------- map

CKD_AdjMap::CKD_AdjMap()
    : m_pMaterials(nullptr),
      m_iNumMaterials(0),
      m_pTriangles(nullptr),
      m_iNumTriangles(0),
      m_pNameBlock(nullptr),
      m_iNameBlockSize(0),
      m_iNumTerrainTypes(0),
      m_cFormat(20) {}

CKD_AdjMap::~CKD_AdjMap() { Release(); }

// The terrain type count and the format keep their old values, so GetTerrainTypeName also tests
// m_pNameBlock; LoadFromMemory sets both right after its call.
void CKD_AdjMap::Release() {
  FreeArray(m_pTriangles);
  FreeArray(m_pNameBlock);
  FreeArray(m_pMaterials);
  m_iNumTriangles = 0;
  m_iNameBlockSize = 0;
  m_iNumMaterials = 0;
}

// Returns 0 on success and -1 on failure. A null path or a file that cannot be opened fails
// without a report; the later failures do report.
int CKD_AdjMap::Load(const char* path) {
  ORV::GFile* f = path ? ORV::fopen(path, "rb") : nullptr;
  if (!f) return -1;
  const int64_t size = ORV::fsize(f);
  // The bounds come before the casts of size below, and the lower one also rejects a negative
  // size.
  if (size < static_cast<int64_t>(adjmap::kHeaderSize) || size > static_cast<int64_t>(adjmap::kMaxFileSize)) {
    ORV::fclose(f);
    Physics::Report("size ok", "CKD_AdjMap::Load", "adjacency map: bad file size");
    return -1;
  }
  uint8_t* data = ORV::GMemNewArray<uint8_t>(ORV::gmem, static_cast<size_t>(size), 8);
  if (!data) {
    ORV::fclose(f);
    Physics::Report("data != NULL", "CKD_AdjMap::Load", "adjacency map: out of memory");
    return -1;
  }
  const unsigned got = ORV::fread(data, 1, static_cast<unsigned>(size), f);
  ORV::fclose(f);
  int result = -1;
  if (got == static_cast<unsigned>(size)) {
    const char* error = nullptr;
    result = LoadFromMemory(data, static_cast<size_t>(size), &error);
    if (result != 0) Physics::Report("map valid", "CKD_AdjMap::Load", error);
  } else {
    Physics::Report("read ok", "CKD_AdjMap::Load", "adjacency map: short read");
  }
  // The file image can go in either case, because LoadFromMemory copies what it keeps.
  ORV::GMemDeleteArray(ORV::gmem, data);
  return result;
}

// Checks the image in order of dependence: header, counts, total size, name table, material names,
// then triangles. Each check makes the reads of the next ones legal, so they cannot be reordered
// freely. On failure the map keeps its previous contents and *error points to a message; on
// success *error is null.
int CKD_AdjMap::LoadFromMemory(const void* data, size_t size, const char** error) {
  const char* dummy;
  const char*& err = error ? *error : dummy;
  err = nullptr;
  const uint8_t* p = static_cast<const uint8_t*>(data);
  // The comma operator stores the message in err and then returns -1; the other early exits use
  // the same form.
  if (!p || size < adjmap::kHeaderSize) return err = "adjacency map: file too short", -1;
  if (std::memcmp(p, "ADJ_DATA", 8) != 0) return err = "adjacency map: bad magic", -1;
  if (static_cast<int8_t>(p[8]) != 1) return err = "adjacency map: unknown version", -1;
  const int8_t format = static_cast<int8_t>(p[9]);
  const int32_t n = I32(p + 16), s = I32(p + 20), m = I32(p + 24);
  if (n < 1) return err = "adjacency map: no triangles", -1;
  if (n > adjmap::kMaxTriangles) return err = "adjacency map: too many triangles", -1;
  if (s < 2) return err = "adjacency map: name block missing", -1;
  if (m < 1) return err = "adjacency map: no materials", -1;
  // The sum is formed in 64 bits because s and m may be any positive 32-bit value at this point.
  // An image longer than needed is accepted.
  const uint64_t need = adjmap::kHeaderSize + static_cast<uint64_t>(n) * adjmap::kTriangleRecordSize +
                        static_cast<uint64_t>(s) + static_cast<uint64_t>(m) * adjmap::kMaterialRecordSize;
  if (need > size) return err = "adjacency map: file shorter than its counts", -1;

  const uint8_t* tris = p + adjmap::kHeaderSize;
  const uint8_t* names = tris + static_cast<size_t>(n) * adjmap::kTriangleRecordSize;
  const uint8_t* mats = names + s;

  // Name block: count, T + 1 rising offsets inside the block.
  const int32_t t = U16(names);
  // Two bytes of count plus t + 1 offsets of two bytes: three types end the table at byte 10.
  // Reading the count itself was legal because s is at least 2.
  const int64_t tableEnd = 2 + 2 * (static_cast<int64_t>(t) + 1);
  if (t < 1) return err = "adjacency map: no terrain types", -1;
  if (tableEnd > s) return err = "adjacency map: name table outside its block", -1;
  for (int32_t i = 0; i <= t; ++i) {
    const int32_t off = U16(names + 2 + 2 * i);
    // Entry i - 1 sits at byte 2 * i, and the first offset is compared with the table's end so
    // that no name overlaps the table. Equal offsets are allowed and make an empty name.
    const int32_t prev = i ? U16(names + 2 * i) : static_cast<int32_t>(tableEnd);
    if (off < prev || off > s) return err = "adjacency map: bad name offsets", -1;
  }
  // Materials: the surface name must be terminated inside its half.
  for (int32_t i = 0; i < m; ++i) {
    // GetMaterialName returns this half as a C string and IsRoadSurface compares it with strcmp,
    // so a missing terminator would let both run past the record.
    const uint8_t* half = mats + static_cast<size_t>(i) * adjmap::kMaterialRecordSize + 64;
    if (!std::memchr(half, 0, 64)) return err = "adjacency map: unterminated material name", -1;
  }

  AdjTriangle* newTris = ORV::GMemNewArray<AdjTriangle>(ORV::gmem, static_cast<size_t>(n), 32);
  uint8_t* newNames = ORV::GMemNewArray<uint8_t>(ORV::gmem, static_cast<size_t>(s), 8);
  uint8_t* newMats = ORV::GMemNewArray<uint8_t>(ORV::gmem, static_cast<size_t>(m) * adjmap::kMaterialRecordSize, 8);
  // Frees only the new arrays, so a load that fails from here on leaves the current map in place.
  auto fail = [&](const char* why) {
    FreeArray(newTris);
    FreeArray(newNames);
    FreeArray(newMats);
    err = why;
    return -1;
  };
  if (!newTris || !newNames || !newMats) return fail("adjacency map: out of memory");

  const int32_t usableTypes = t < adjmap::kMaxTerrainTypes ? t : adjmap::kMaxTerrainTypes;
  for (int32_t i = 0; i < n; ++i) {
    AdjTriangle& tri = newTris[i];
    ReadTriangle(tri, tris + static_cast<size_t>(i) * adjmap::kTriangleRecordSize);
    const float values[10] = {tri.m_vNormal.x,    tri.m_vNormal.y,    tri.m_vNormal.z,   tri.m_fPlaneD,
                              tri.m_avVert[0].x,  tri.m_avVert[0].y,  tri.m_avVert[1].x, tri.m_avVert[1].y,
                              tri.m_avVert[2].x,  tri.m_avVert[2].y};
    for (float v : values)
      if (!std::isfinite(v)) return fail("adjacency map: non-finite triangle value");
    // GetHeight divides by this component.
    if (!(std::fabs(tri.m_vNormal.y) > 1e-6f)) return fail("adjacency map: vertical triangle plane");
    if (tri.MaterialIndex() >= m) return fail("adjacency map: material index out of range");
    if (tri.TerrainType() >= usableTypes) return fail("adjacency map: terrain type out of range");
    for (int e = 0; e < 3; ++e) {
      const uint16_t w = tri.m_asAdj[e];
      // Words from kBorderBase up stand for a border; lower ones hold a neighbour's index. Index
      // and shared edge number are both checked here because the next pass and the walker use them
      // as array subscripts.
      if (w >= adjmap::kBorderBase) {
        // A border may name a terrain type the name table lacks: the
        // walker reports it and takes type 0 when it meets that border.
      } else if (w >= n) {
        return fail("adjacency map: neighbour index out of range");
      } else if (tri.NeighbourEdge(e) > 2) {
        return fail("adjacency map: bad shared edge number");
      }
    }
  }
  // Every neighbour must point back through the shared edge it names.
  for (int32_t i = 0; i < n; ++i) {
    // This needs a pass of its own: a neighbour may lie further on in the array and must already
    // be read and checked.
    const AdjTriangle& tri = newTris[i];
    for (int e = 0; e < 3; ++e) {
      if (tri.IsBorder(e)) continue;
      const AdjTriangle& other = newTris[tri.m_asAdj[e]];
      // If edge 1 of triangle 4 names triangle 9 and its edge 2, then m_asAdj[2] of triangle 9
      // must be 4.
      if (other.m_asAdj[tri.NeighbourEdge(e)] != i) return fail("adjacency map: neighbours do not match");
    }
  }
  std::memcpy(newNames, names, static_cast<size_t>(s));
  std::memcpy(newMats, mats, static_cast<size_t>(m) * adjmap::kMaterialRecordSize);

  // Nothing can fail after this point, so the old arrays are given up only now.
  Release();
  m_pTriangles = newTris;
  m_iNumTriangles = n;
  m_pNameBlock = newNames;
  m_iNameBlockSize = s;
  m_pMaterials = newMats;
  m_iNumMaterials = m;
  m_iNumTerrainTypes = t;
  m_cFormat = format;
  return 0;
}

// Names have no terminator in the block; the next offset ends each one. The copy is cut to fit and
// terminated, while *length receives the full length: -1 with a capacity of 4 gives "BOR", length
// 6 and true.
bool CKD_AdjMap::GetTerrainTypeName(int index, char* buffer, size_t capacity, int* length) const {
  if (!buffer || capacity == 0) return false;
  const char* src;
  int len;
  if (index == -1) {
    src = "BORDER";
    len = 6;
  } else if (index >= 0 && index < m_iNumTerrainTypes && m_pNameBlock) {
    const int off = U16(m_pNameBlock + 2 + 2 * index);
    len = U16(m_pNameBlock + 4 + 2 * index) - off;
    src = reinterpret_cast<const char*>(m_pNameBlock) + off;
  } else {
    Physics::Report("index < count", "GetStringFromBuf", "elemento non valido");
    buffer[0] = 0;
    if (length) *length = 0;
    return false;
  }
  const size_t copy = static_cast<size_t>(len) < capacity - 1 ? static_cast<size_t>(len) : capacity - 1;
  std::memcpy(buffer, src, copy);
  buffer[copy] = 0;
  if (length) *length = len;
  return true;
}

// Only format 21 carries the mark, in the top bit of m_uGrey, above the fifteen bits
// GetVertGreyVal reads. Other formats answer -1, which keeps "no mark stored" apart from 0.
int CKD_AdjMap::GetTriangleMark(const AdjTriangle* triangle) const {
  if (m_cFormat != 21) return -1;
  return (triangle && (triangle->m_uGrey & 0x8000u)) ? 1 : 0;
}

// The pointer leads into the map's own material block and dies with the next successful load or
// Release. An index out of range gives an empty string.
const char* CKD_AdjMap::GetMaterialName(int material) const {
  if (material < 0 || material >= m_iNumMaterials) return "";
  return reinterpret_cast<const char*>(m_pMaterials) + static_cast<size_t>(material) * adjmap::kMaterialRecordSize +
         64;
}

// Has the form of an AdjFilter and is the default where a caller passes none. Names must match
// exactly, including case.
bool CKD_AdjMap::IsRoadSurface(int index, const CKD_AdjMap* map) {
  if (!map || index < 0 || index >= map->m_iNumTriangles) return false;
  static const char* const kRoads[] = {"TARMAC", "TARMAC1", "TARMAC2", "TARMACPIT", "CORDOLO", "WET", "TUNNEL"};
  const char* name = map->GetMaterialName(map->m_pTriangles[index].MaterialIndex());
  for (const char* r : kRoads)
    if (std::strcmp(name, r) == 0) return true;
  return false;
}

// Tests every triangle and keeps the hit nearest to A, by squared distance. The start value of 1e9
// also drops hits beyond about 31,600 units. At equal distance the lower index wins. Work is done
// on a copy, so a miss leaves the contact untouched.
int CKD_AdjMap::FindNearestSegmentHit(CollisionContact& contact) const {
  float best = 1e9f;
  int bestIndex = -1;
  CollisionContact probe = contact;
  GVector3 point(0.0f, 0.0f, 0.0f), normal(0.0f, 0.0f, 0.0f);
  float t = 0.0f;
  for (int i = 0; i < m_iNumTriangles; ++i) {
    if (!m_pTriangles[i].IntersectSegment(probe)) continue;
    const float d = (probe.m_vHitPoint - contact.m_vA).Length2();
    if (d < best) {
      best = d;
      bestIndex = i;
      point = probe.m_vHitPoint;
      normal = probe.m_vHitNormal;
      t = probe.m_fHitT;
    }
  }
  if (bestIndex >= 0) {
    contact.m_vHitPoint = point;
    contact.m_vHitNormal = normal;
    contact.m_fHitT = t;
    contact.m_bHit = 1;
  }
  return bestIndex;
}

// Chooses among three methods: no trim and no tracking scans for the nearest hit, no trim with
// tracking walks from the tracked triangle, and a trim scans a shortened segment. Only the walk
// sets m_iTerrainType. In tracking flags, 1 means a border was met and 2 a hit on the ground.
bool CKD_AdjMap::SegmentCollision(CollisionContact& c, float trimStart, float trimEnd, int* outIndex) const {
  c.m_bHit = 0;
  SKD_AdjTracking* tr = c.m_pTracking;
  if (trimStart == 0.0f && trimEnd == 0.0f && !tr) {
    const int i = FindNearestSegmentHit(c);
    if (i < 0) return false;
    if (outIndex) *outIndex = i;
    return true;
  }
  if (trimStart == 0.0f && trimEnd == 0.0f) {
    CKD_StcTriangle walker;
    if (tr->m_iCurrentTriIndex < 0 || tr->m_iCurrentTriIndex >= m_iNumTriangles) {
      // The tracked triangle is unknown: find the ground under the start.
      Physics::Report("m_iCurrentTriIndex >= 0", "CKD_AdjMap::SegmentCollision", "m_iCurrentTriIndex < 0!!!");
      if (!walker.Locate(c.m_vA.x, c.m_vA.z, this)) {
        tr->m_uFlags = 0;
        return false;
      }
    }
    else {
      // Set finds the index from the address of its argument, so the map's own element is passed
      // here, not a copy.
      walker.Set(c.m_vA, m_pTriangles[tr->m_iCurrentTriIndex], this);
    }
    // Locate leaves the walker at ground height; the walk starts from A itself on both paths.
    walker.m_vPos = c.m_vA;
    tr->m_iEdge = -1;
    tr->m_uFlags = 0;
    const bool border = walker.MoveToWithCallback(c.m_vB, &tr->m_iEdge, tr->m_pfnStepCallback);
    if (outIndex) *outIndex = walker.m_iTriIndex;
    // The next tracked call starts from this triangle, which is what keeps the walks short.
    tr->m_iCurrentTriIndex = walker.m_iTriIndex;
    tr->m_vCentre = walker.m_oTriangle.GetCentre();
    tr->m_iMark = GetTriangleMark(&walker.m_oTriangle);
    if (border) {
      c.m_bHit = 1;
      c.m_vHitNormal = walker.m_vBorderNormal;
      c.m_vHitPoint = walker.m_vPos;
      tr->m_uFlags |= 1u;
      tr->m_fDepth = walker.m_fDepth;
      c.m_iTerrainType = walker.m_iBorderMaterial;
      if (c.m_iTerrainType < 0 || c.m_iTerrainType >= m_iNumTerrainTypes) {
        Physics::Report("type < count", "CKD_AdjMap::SegmentCollision", "invalid TerrainType");
        c.m_iTerrainType = 0;
      }
      return true;
    }
    tr->m_fDepth = walker.m_fDepth;
    // Depth is ground height minus the y of B, so it is positive when B lies below the surface:
    // ground at 5 and B at 4.8 give about 0.2. The negated test also treats NaN as no hit.
    if (!(walker.m_fDepth > 0.0f)) return false;
    c.m_bHit = 1;
    c.m_vHitPoint = walker.m_vPos;
    c.m_vHitNormal = walker.m_oTriangle.m_vNormal;
    c.m_iTerrainType = walker.m_oTriangle.TerrainType();
    tr->m_uFlags |= 2u;
    return true;
  }

  const GVector3 d = c.m_vB - c.m_vA;
  const float len2 = d.Length2();
  // Too short to have a usable direction. Apart from m_bHit, which is already 0, contact, tracking
  // and *outIndex stay as they were.
  if (len2 < 1e-6f) return false;
  const GVector3 u = d / std::sqrt(len2);
  const GVector3 a = c.m_vA, b = c.m_vB;
  // Each trim moves its end inwards: on a length of 10, trims of 1 and 2 leave 1 to 8 to be
  // searched. The caller's ends are restored below, but m_fHitT stays relative to the shortened
  // part, so a hit at 4.5 has t = 0.5.
  c.m_vA = a + u * trimStart;
  c.m_vB = b - u * trimEnd;
  const int i = FindNearestSegmentHit(c);
  c.m_vA = a;
  c.m_vB = b;
  if (i < 0) {
    if (tr) {
      // A miss forgets the triangle and the callback, so the next tracked walk has to locate its
      // start again.
      tr->m_iCurrentTriIndex = -1;
      tr->m_pfnStepCallback = nullptr;
      tr->m_uFlags = 0;
      tr->m_iEdge = -1;
      tr->m_vCentre = GVector3(0.0f, 0.0f, 0.0f);
      tr->m_fDepth = 0.0f;
      tr->m_iMark = m_cFormat == 21 ? 0 : -1;
    }
    return false;
  }
  if (outIndex) *outIndex = i;
  if (tr) {
    tr->m_iCurrentTriIndex = i;
    tr->m_iEdge = -1;
    tr->m_pfnStepCallback = nullptr;
    tr->m_uFlags = 2u;
    tr->m_vCentre = m_pTriangles[i].GetCentre();
    // Measured against the untrimmed B, to agree with the depth the walker gives.
    tr->m_fDepth = c.m_vHitPoint.y - b.y;
    tr->m_iMark = GetTriangleMark(&m_pTriangles[i]);
  }
  return true;
}

// Walks from p along +v for d1 and along -v for d2 until a border or a triangle the filter
// refuses. With a v of unit length the reach is 1000 units, and 1000 is also the answer when
// nothing stops the walk. *index is a starting hint on entry and receives the triangle found, or
// -1.
void CKD_AdjMap::MeasureSideDistances(const GVector3& p, const GVector3& v, float* d1, float* d2, int* index,
                                      AdjFilter filter, GVector3* p1, GVector3* p2) const {
  int found = -1;
  int start = index ? *index : -1;
  if (start >= m_iNumTriangles) start = -1;
  if (start >= 0) {
    // Walking from the hinted triangle's centre avoids the full scan when p is near. Meeting a
    // border proves nothing about p, so the scan below then decides.
    CKD_StcTriangle w(m_pTriangles[start], m_pTriangles[start].GetCentre(), this);
    int edge = -1;
    if (!w.MoveToWithCallback(p, &edge, nullptr)) found = w.m_iTriIndex;
  }
  if (found < 0) {
    // The loop has no break, so on a shared edge the highest index wins, whereas Locate stops at
    // the lowest.
    for (int i = 0; i < m_iNumTriangles; ++i)
      if (m_pTriangles[i].IsInside(p.x, p.z)) found = i;
  }
  if (index) *index = found;
  if (found < 0) {
    if (d1) *d1 = 1.0f;
    if (d2) *d2 = 1.0f;
    return;
  }
  if (!filter) filter = &CKD_AdjMap::IsRoadSurface;
  const CKD_StcTriangle base(m_pTriangles[found], p, this);
  // Both directions start from copies, so the first walk cannot disturb the second.
  CKD_StcTriangle c1(base), c2(base);
  int edge = -1;
  if (c1.MoveToFiltered(p + v * 1000.0f, &edge, filter)) {
    if (d1) *d1 = (c1.m_vPos - p).Length();
    if (p1) *p1 = c1.m_vPos;
  } else if (d1) {
    *d1 = 1000.0f;
  }
  if (c2.MoveToFiltered(p - v * 1000.0f, &edge, filter)) {
    if (d2) *d2 = (c2.m_vPos - p).Length();
    if (p2) *p2 = c2.m_vPos;
  } else if (d2) {
    *d2 = 1000.0f;
  }
}

// ---------------------------------------------------------------- walker

CKD_StcTriangle::CKD_StcTriangle()
    : m_iTriIndex(-1),
      m_poAdjMap(nullptr),
      m_vPos(0.0f, 0.0f, 0.0f),
      m_vBorderNormal(0.0f, 0.0f, 0.0f),
      m_uFlags(0),
      m_fDepth(0.0f),
      m_iBorderMaterial(-1) {}

CKD_StcTriangle::CKD_StcTriangle(const AdjTriangle& triangle, const GVector3& position, const CKD_AdjMap* map)
    : CKD_StcTriangle() {
  Set(position, triangle, map);
  m_uFlags = 0;
}

// Copies where the walker stands but not the result of its last walk: normal, flags, depth and
// border material start afresh.
CKD_StcTriangle::CKD_StcTriangle(const CKD_StcTriangle& o)
    : m_oTriangle(o.m_oTriangle),
      m_iTriIndex(o.m_iTriIndex),
      m_poAdjMap(o.m_poAdjMap),
      m_vPos(o.m_vPos),
      m_vBorderNormal(0.0f, 0.0f, 0.0f),
      m_uFlags(0),
      m_fDepth(0.0f),
      m_iBorderMaterial(-1) {}

CKD_StcTriangle& CKD_StcTriangle::operator=(const CKD_StcTriangle& o) {
  m_oTriangle = o.m_oTriangle;
  m_iTriIndex = o.m_iTriIndex;
  m_poAdjMap = o.m_poAdjMap;
  m_vPos = o.m_vPos;
  m_uFlags = 0;
  m_iBorderMaterial = -1;
  return *this;
}

// The index is derived from the address of triangle, so only a reference into the map's own array
// gets one. A copied triangle leaves -1, and Step then refuses to move.
void CKD_StcTriangle::Set(const GVector3& position, const AdjTriangle& triangle, const CKD_AdjMap* map) {
  m_oTriangle = triangle;
  m_iTriIndex = -1;
  if (map && map->GetTriangles()) {
    const AdjTriangle* base = map->GetTriangles();
    if (&triangle >= base && &triangle < base + map->GetNumTriangles())
      m_iTriIndex = static_cast<int32_t>(&triangle - base);
  }
  m_vPos = position;
  m_poAdjMap = map;
}

// Scans from index 0 and takes the first triangle that contains the point. On failure the index is
// -1 and the height 0, while m_oTriangle keeps its old value.
bool CKD_StcTriangle::Locate(float x, float z, const CKD_AdjMap* map) {
  m_poAdjMap = map;
  const int n = map ? map->GetNumTriangles() : 0;
  for (int i = 0; i < n; ++i) {
    const AdjTriangle& t = map->GetTriangle(i);
    if (t.IsInside(x, z)) {
      m_oTriangle = t;
      m_iTriIndex = i;
      m_vPos = GVector3(x, t.GetHeight(x, z), z);
      return true;
    }
  }
  m_iTriIndex = -1;
  m_vPos = GVector3(x, 0.0f, z);
  return false;
}

// A straight line has no reason to enter a triangle twice, so a walk longer than the triangle
// count is going in circles.
int CKD_StcTriangle::MaxSteps() const { return m_poAdjMap ? m_poAdjMap->GetNumTriangles() + 8 : 0; }

// m_vPos stays where the walk began, so each step measures the same whole line again. The shared
// edge is remembered as the entry, since the line crosses it too and the next step would otherwise
// turn back through it.
void CKD_StcTriangle::Enter(int neighbour, int sharedEdge, int& entryEdge) {
  entryEdge = sharedEdge;
  m_oTriangle = m_poAdjMap->GetTriangle(neighbour);
  m_iTriIndex = neighbour;
}

// The perpendicular points outwards, so its negation faces the inside of the triangle. An edge of
// no length gives a zero normal.
void CKD_StcTriangle::SetBorderNormal(int e) {
  const GVector2 perp = m_oTriangle.GetEdgePerp(e, kNext[e]);
  const float len = std::sqrt(perp.x * perp.x + perp.y * perp.y);
  if (len > 0.0f)
    m_vBorderNormal = GVector3(-perp.x / len, 0.0f, -perp.y / len);
  else
    m_vBorderNormal = GVector3(0.0f, 0.0f, 0.0f);
}

// Finds the edge through which the line to the target leaves the triangle. Returns 0 after
// entering a neighbour, 1 at a border with its edge in out and m_vPos on the crossing, and -1 when
// there is no way on.
int CKD_StcTriangle::Step(float tx, float tz, int& entry, int& out) {
  if (!m_poAdjMap || m_iTriIndex < 0) return -1;
  const float px = m_vPos.x, pz = m_vPos.z;
  const float dx = tx - px, dz = tz - pz;
  for (int e = 0; e < 3; ++e) {
    if (e == entry) continue;
    const GVector2& a = m_oTriangle.m_avVert[e];
    const GVector2& b = m_oTriangle.m_avVert[kNext[e]];
    const float ex = b.x - a.x, ez = b.y - a.y;
    float t, u, extent;
    // Dividing by the larger edge component keeps the slope at or below 1. In the unit triangle
    // (0,0), (0,1), (1,0), going from (0.25,0.25) to (-0.75,0.25) meets edge 0 with den = 1, t =
    // 0.25 and u = 0.25.
    if (std::fabs(ez) < std::fabs(ex)) {
      const float den = ez * dx / ex - dz;
      if (!(std::fabs(den) > 1e-6f)) continue;
      t = ((pz - a.y) - (ez / ex) * (px - a.x)) / den;
      u = (px - a.x) + t * dx;
      extent = ex;
    } else if (std::fabs(ez) > 1e-6f) {
      const float den = ex * dz / ez - dx;
      if (!(std::fabs(den) > 1e-6f)) continue;
      t = ((px - a.x) - (ex / ez) * (pz - a.y)) / den;
      u = (pz - a.y) + t * dz;
      extent = ez;
    } else {
      continue;
    }
    if (!(t >= 0.0f && t <= 1.0f)) continue;
    // u is the offset from a along the chosen axis and shares the sign of extent: for an extent of
    // -2, -0.5 is on the edge and 0.5 is not.
    if (extent > 0.0f ? !(u >= 0.0f && u <= extent) : !(u >= extent && u <= 0.0f)) continue;
    if (m_oTriangle.IsBorder(e)) {
      SetBorderNormal(e);
      out = e;
      m_vPos.x += t * dx;
      m_vPos.z += t * dz;
      return 1;
    }
    const int nb = m_oTriangle.m_asAdj[e];
    if (nb >= m_poAdjMap->GetNumTriangles()) return -1;
    const int j = m_oTriangle.NeighbourEdge(e);
    const AdjTriangle& next = m_poAdjMap->GetTriangle(nb);
    const GVector2 perp = next.GetEdgePerp(j, kNext[j % 3]);
    // The neighbour's perpendicular points out of it, so a dot product of zero or less means the
    // line goes in. Otherwise the remaining edges are tried, as can happen when the line touches a
    // corner.
    if (perp.x * dx + perp.y * dz <= 0.0f) {
      Enter(nb, j, entry);
      return 0;
    }
  }
  return -1;
}

// Works like Step, but a neighbour the filter refuses stops the walk just as a border does. Here s
// is the position along the edge as a fraction from 0 to 1.
int CKD_StcTriangle::FilteredStep(float tx, float tz, int& entry, int& out, AdjFilter filter) {
  if (!m_poAdjMap || m_iTriIndex < 0) return -1;
  const float px = m_vPos.x, pz = m_vPos.z;
  const float dx = tx - px, dz = tz - pz;
  for (int e = 0; e < 3; ++e) {
    if (e == entry) continue;
    const GVector2& a = m_oTriangle.m_avVert[e];
    const GVector2& b = m_oTriangle.m_avVert[kNext[e]];
    const float ex = b.x - a.x, ez = b.y - a.y;
    float t, s;
    if (std::fabs(ex) >= 1e-6f) {
      const float den = dx * ez / ex - dz;
      if (!(std::fabs(den) > 1e-6f)) continue;
      t = ((pz - a.y) - (px - a.x) * ez / ex) / den;
      s = (px + t * dx - a.x) / ex;
    } else if (std::fabs(ez) >= 1e-6f) {
      const float den = dz * ex / ez - dx;
      if (!(std::fabs(den) > 1e-6f)) continue;
      t = ((px - a.x) - (pz - a.y) * ex / ez) / den;
      s = (pz + t * dz - a.y) / ez;
    } else {
      continue;
    }
    if (!(t >= 0.0f && t <= 1.0f && s >= 0.0f && s <= 1.0f)) continue;
    const uint16_t w = m_oTriangle.m_asAdj[e];
    if (w < adjmap::kBorderBase && w < m_poAdjMap->GetNumTriangles() && filter(w, m_poAdjMap)) {
      const int j = m_oTriangle.NeighbourEdge(e);
      const GVector2 perp = m_poAdjMap->GetTriangle(w).GetEdgePerp(j, kNext[j % 3]);
      if (perp.x * dx + perp.y * dz <= 0.0f) {
        Enter(w, j, entry);
        return 0;
      }
      continue;
    }
    m_vPos.x = px + t * dx;
    m_vPos.z = pz + t * dz;
    SetBorderNormal(e);
    out = e;
    const GVector3 c = m_oTriangle.GetCentre();
    const float ddx = c.x - m_vPos.x, ddz = c.z - m_vPos.z;
    const float d2 = ddx * ddx + ddz * ddz;
    if (d2 > 1e-6f) {
      // Moves the stop 0.001 units towards the centre, so that it does not lie exactly on the
      // edge.
      const float k = 0.001f / std::sqrt(d2);
      m_vPos.x += ddx * k;
      m_vPos.z += ddz * k;
    } else {
      m_vPos.x = c.x;
      m_vPos.z = c.z;
    }
    return 1;
  }
  return -1;
}

// Moves in x and z only, so the caller must compute the height afterwards. If the centre is nearer
// than distance, it goes halfway instead of overshooting: 0.02 away with a push of 0.03 moves
// 0.01.
void CKD_StcTriangle::PushTowardCentre(float distance) {
  const GVector3 c = m_oTriangle.GetCentre();
  const float dx = c.x - m_vPos.x, dz = c.z - m_vPos.z;
  const float d2 = dx * dx + dz * dz;
  if (d2 <= 1e-6f) return;
  const float len = std::sqrt(d2);
  const float f = distance < len ? distance / len : 0.5f;
  m_vPos.x += dx * f;
  m_vPos.z += dz * f;
}

bool CKD_StcTriangle::MoveTo(const GVector3& target) { return Walk(target, nullptr, nullptr); }

bool CKD_StcTriangle::MoveToWithCallback(const GVector3& target, int* outEdge,
                                         bool (*callback)(CKD_StcTriangle&, const GVector3&)) {
  // A start outside the triangle would make the edge crossings meaningless, so the walk begins at
  // the centre instead. MoveTo goes without this correction.
  if (!m_oTriangle.IsInside(m_vPos.x, m_vPos.z)) m_vPos = m_oTriangle.GetCentre();
  return Walk(target, outEdge, callback);
}

// Returns true only when a border stopped the walk. The callback runs once for each triangle
// visited and ends the walk by returning true.
bool CKD_StcTriangle::Walk(const GVector3& target, int* outEdge,
                           bool (*callback)(CKD_StcTriangle&, const GVector3&)) {
  int entry = -1;
  int steps = 0;
  const int maxSteps = MaxSteps();
  for (;;) {
    if (m_oTriangle.IsInside(target.x, target.z)) {
      if (callback) {
        // In the target's triangle the callback takes over completely: its result is ignored, and
        // Walk sets neither position nor depth.
        callback(*this, target);
        return false;
      }
      m_uFlags &= ~1u;
      m_vPos = GVector3(target.x, m_oTriangle.GetHeight(target.x, target.z), target.z);
      m_iBorderMaterial = -1;
      m_fDepth = m_vPos.y - target.y;
      return false;
    }
    if (callback && callback(*this, target)) return false;
    int out = -1;
    const int r = Step(target.x, target.z, entry, out);
    if (r == 1) {
      if (outEdge) *outEdge = out;
      // The push has to come before the height is computed, because it changes x and z.
      PushTowardCentre(0.03f);
      m_uFlags |= 1u;
      m_vPos.y = m_oTriangle.GetHeight(m_vPos.x, m_vPos.z);
      m_fDepth = m_vPos.y - target.y;
      m_iBorderMaterial = GetBorderMaterial(out);
      return true;
    }
    if (r == -1 || ++steps > maxSteps) {
      // No way out found (degenerate geometry): park at the centre.
      m_uFlags &= ~1u;
      m_vPos = m_oTriangle.GetCentre();
      m_iBorderMaterial = -1;
      m_fDepth = m_vPos.y - target.y;
      return false;
    }
  }
}

// Returns true when a border or a refused triangle stopped the walk, and writes *outEdge only
// then. No further push is needed, since FilteredStep has already moved the stop inwards.
// m_iBorderMaterial stays -1 in either case.
bool CKD_StcTriangle::MoveToFiltered(const GVector3& target, int* outEdge, AdjFilter filter) {
  if (!filter) filter = &CKD_AdjMap::IsRoadSurface;
  if (!m_oTriangle.IsInside(m_vPos.x, m_vPos.z)) m_vPos = m_oTriangle.GetCentre();
  int entry = -1;
  int steps = 0;
  const int maxSteps = MaxSteps();
  m_iBorderMaterial = -1;
  while (!m_oTriangle.IsInside(target.x, target.z)) {
    int out = -1;
    const int r = FilteredStep(target.x, target.z, entry, out, filter);
    if (r == 1) {
      if (outEdge) *outEdge = out;
      m_uFlags |= 1u;
      m_vPos.y = m_oTriangle.GetHeight(m_vPos.x, m_vPos.z);
      m_fDepth = m_vPos.y - target.y;
      return true;
    }
    if (r == -1 || ++steps > maxSteps) {
      m_uFlags &= ~1u;
      m_vPos = m_oTriangle.GetCentre();
      m_fDepth = m_vPos.y - target.y;
      return false;
    }
  }
  m_uFlags &= ~1u;
  m_vPos = GVector3(target.x, m_oTriangle.GetHeight(target.x, target.z), target.z);
  m_fDepth = m_vPos.y - target.y;
  return false;
}

int CKD_StcTriangle::GetBorderMaterial(int edge) const {
  if (edge < 0 || edge > 2) return -1;
  const uint16_t w = m_oTriangle.m_asAdj[edge];
  if (w < adjmap::kBorderBase)
    Physics::Report("border edge", "CKD_StcTriangle::GetBorderMaterial",
                    "non e' un materiale ma l'indice del triangolo vicino");
  // The sum is cut to 16 bits and wraps round: 0xFF02 + 0x101 is 0x10003, which leaves 3.
  const int type = static_cast<int>(static_cast<uint16_t>(w + 0x101u));
  if (w >= adjmap::kBorderBase && m_poAdjMap) {
    const int known = m_poAdjMap->GetNumOfTerrainType();
    if (type >= known || type >= adjmap::kMaxTerrainTypes) {
      Physics::Report("border terrain", "CKD_StcTriangle::GetBorderMaterial",
                      "border terrain type outside the name table");
      return 0;
    }
  }
  return type;
}

float CKD_StcTriangle::GetVertGreyVal(int vertex) const {
  if (vertex < 0 || vertex > 2) {
    Physics::Report("i_iVertex <= 2", "CKD_StcTriangle::GetVertGreyVal", "i_iVertex out of range!");
    return 0.0f;
  }
  // Three values of five bits, vertex 0 lowest, scaled to 0 to 1: 0x7C1F gives 1, 0 and 1.
  return static_cast<float>((m_oTriangle.m_uGrey >> (5 * vertex)) & 31u) / 31.0f;
}

// The triangle itself is not saved, only its index; SetState fetches it again and so needs a map
// with the same triangles. Border material and flags are narrowed to 16 bits.
void CKD_StcTriangle::GetState(SKD_StcTriangleState& out) const {
  out.m_iTriIndex = m_iTriIndex;
  out.m_vPos = m_vPos;
  out.m_vBorderNormal = m_vBorderNormal;
  out.m_fDepth = m_fDepth;
  out.m_sBorderMaterial = static_cast<int16_t>(m_iBorderMaterial);
  out.m_uFlags = static_cast<uint16_t>(m_uFlags);
}

void CKD_StcTriangle::SetState(const SKD_StcTriangleState& s, const CKD_AdjMap* map) {
  m_iTriIndex = s.m_iTriIndex;
  m_vPos = s.m_vPos;
  m_vBorderNormal = s.m_vBorderNormal;
  m_uFlags = s.m_uFlags;
  m_fDepth = s.m_fDepth;
  m_iBorderMaterial = s.m_sBorderMaterial;
  m_poAdjMap = map;
  if (map && m_iTriIndex >= 0 && m_iTriIndex < map->GetNumTriangles()) {
    m_oTriangle = map->GetTriangle(m_iTriIndex);
  } else {
    // A saved index that this map does not have: the walker is lost.
    if (m_iTriIndex != -1) Physics::Report("index < count", "CKD_StcTriangle::SetState", "triangle index out of range");
    // With an index of -1, Step will not move the walker until Set or Locate gives it a triangle
    // again.
    m_iTriIndex = -1;
    m_oTriangle = AdjTriangle();
  }
}
