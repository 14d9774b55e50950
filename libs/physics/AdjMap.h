// A track's ground as seen from above: triangles in the x/z plane, each with
// its plane (for heights) and, across each edge, the neighbouring triangle
// or a border code. Loaded from an "ADJ_DATA" file; walked by CKD_StcTriangle,
// which remembers its triangle between queries so that a query costs only the
// edge crossings between the old and the new position.
//
// File layout (little-endian):
//   header, 28 bytes: "ADJ_DATA", int8 version (1), int8 format (20 or 21),
//     2 + 4 bytes not used, int32 triangle count N, int32 name-block size S,
//     int32 material count M;
//   N triangle records of 52 bytes: uint16 neighbour words of edges 0..2,
//     float normal x, y, z, float plane d, uint32 flag word, float x/z of
//     vertices 0..2, uint16 grey word;
//   the name block, S bytes: uint16 count T, T + 1 uint16 offsets from the
//     block start, then the name characters without terminators;
//   M material records of 128 bytes; bytes 64..127 hold the surface name.
// A neighbour word from 0xFEFF up is a border whose terrain type is the word
// minus 0xFEFF. The flag word holds, per edge, the neighbour's number of the
// shared edge (bits 0-5, two bits each), the material index (bits 6-15), the
// terrain type (bits 16-25) and the no-hull-contact mark (bit 29). The grey
// word holds three 5-bit vertex grey values and, in format 21, the triangle
// mark (bit 15).
#pragma once

#include <cstddef>
#include <cstdint>

#include "orv/GVector.h"

struct CollisionContact;
class CKD_StcTriangle;
class CKD_AdjMap;

namespace adjmap {
constexpr uint16_t kBorderBase = 0xFEFF;
constexpr size_t kHeaderSize = 28;
constexpr size_t kTriangleRecordSize = 52;
constexpr size_t kMaterialRecordSize = 128;
constexpr int kMaxTriangles = kBorderBase;  // neighbour words must address every triangle
// Terrain types the wheels and the terrain tables can hold.
constexpr int kMaxTerrainTypes = 32;
// Largest map file accepted (a track has a few tens of thousands of triangles).
constexpr size_t kMaxFileSize = 64u * 1024u * 1024u;
}  // namespace adjmap

struct AdjTriangle {
  ORV::GVector2 m_avVert[3];  // (x, z)
  float m_fPlaneD;
  ORV::GVector3 m_vNormal;
  uint16_t m_asAdj[3];
  uint16_t m_uGrey;
  uint32_t m_uFlags;

  AdjTriangle();

  bool IsInside(float x, float z) const;
  // (-dz, dx) of the edge from vertex i to vertex j.
  ORV::GVector2 GetEdgePerp(int i, int j) const;
  // Height of the plane at (x, z).
  float GetHeight(float x, float z) const;
  ORV::GVector3 GetCentre() const;
  bool IntersectSegment(CollisionContact& contact) const;

  int NeighbourEdge(int e) const { return static_cast<int>((m_uFlags >> (2 * e)) & 3u); }
  int MaterialIndex() const { return static_cast<int>((m_uFlags >> 6) & 0x3FFu); }
  int TerrainType() const { return static_cast<int>((m_uFlags >> 16) & 0x3FFu); }
  bool IsBorder(int e) const { return m_asAdj[e] >= adjmap::kBorderBase; }
};
static_assert(sizeof(AdjTriangle) == 52);

// The walker state of a contact's incremental segment search.
struct SKD_AdjTracking {
  int32_t m_iCurrentTriIndex;
  uint32_t m_uFlags;  // bit 0 stopped at a border, bit 1 ground contact
  float m_fDepth;
  int32_t m_iEdge;
  ORV::GVector3 m_vCentre;
  int32_t m_iMark;
  bool (*m_pfnStepCallback)(CKD_StcTriangle& walker, const ORV::GVector3& target);
};

// The fields of a segment query that the map reads and writes.
struct CollisionContact {
  ORV::GVector3 m_vA;
  ORV::GVector3 m_vB;
  ORV::GVector3 m_vHitPoint;
  ORV::GVector3 m_vHitNormal;
  float m_fHitT;
  int32_t m_iTerrainType;
  uint8_t m_bHit;
  SKD_AdjTracking* m_pTracking;
};

// A saved walker.
struct SKD_StcTriangleState {
  int32_t m_iTriIndex;
  ORV::GVector3 m_vPos;
  ORV::GVector3 m_vBorderNormal;
  float m_fDepth;
  int16_t m_sBorderMaterial;
  uint16_t m_uFlags;
};
static_assert(sizeof(SKD_StcTriangleState) == 36);

// A walk filter: true when the walker may enter the triangle.
typedef bool (*AdjFilter)(int triangleIndex, const CKD_AdjMap* map);

class CKD_AdjMap {
 public:
  CKD_AdjMap();
  ~CKD_AdjMap();
  CKD_AdjMap(const CKD_AdjMap&) = delete;
  CKD_AdjMap& operator=(const CKD_AdjMap&) = delete;

  // 0 on success, -1 on failure; a failed load leaves the map as it was.
  int Load(const char* path);
  // The same from a file image in memory. error (when given) receives a
  // short description of what was wrong.
  int LoadFromMemory(const void* data, size_t size, const char** error = nullptr);
  void Release();

  int GetNumOfTerrainType() const { return m_iNumTerrainTypes; }
  // Copies the name of terrain type index (-1: "BORDER") into buffer,
  // truncated to capacity - 1 characters and terminated; the full name's
  // length goes to length. False (with an empty buffer) for an index
  // outside the name table.
  bool GetTerrainTypeName(int index, char* buffer, size_t capacity, int* length) const;
  int GetTriangleMark(const AdjTriangle* triangle) const;
  int FindNearestSegmentHit(CollisionContact& contact) const;
  bool SegmentCollision(CollisionContact& contact, float trimStart, float trimEnd, int* outIndex) const;
  void MeasureSideDistances(const ORV::GVector3& point, const ORV::GVector3& direction, float* distance1,
                            float* distance2, int* triangleIndex, AdjFilter filter, ORV::GVector3* point1,
                            ORV::GVector3* point2) const;
  static bool IsRoadSurface(int triangleIndex, const CKD_AdjMap* map);

  int GetNumTriangles() const { return m_iNumTriangles; }
  const AdjTriangle* GetTriangles() const { return m_pTriangles; }
  const AdjTriangle& GetTriangle(int i) const { return m_pTriangles[i]; }
  int GetNumMaterials() const { return m_iNumMaterials; }
  // The surface name of a material record (always terminated).
  const char* GetMaterialName(int material) const;
  int8_t GetFormat() const { return m_cFormat; }

 private:
  uint8_t* m_pMaterials;
  int32_t m_iNumMaterials;
  AdjTriangle* m_pTriangles;
  int32_t m_iNumTriangles;
  uint8_t* m_pNameBlock;
  int32_t m_iNameBlockSize;
  int32_t m_iNumTerrainTypes;
  int8_t m_cFormat;
};

// The ground walker.
class CKD_StcTriangle {
 public:
  CKD_StcTriangle();
  CKD_StcTriangle(const AdjTriangle& triangle, const ORV::GVector3& position, const CKD_AdjMap* map);
  CKD_StcTriangle(const CKD_StcTriangle& other);
  CKD_StcTriangle& operator=(const CKD_StcTriangle& other);

  void Set(const ORV::GVector3& position, const AdjTriangle& triangle, const CKD_AdjMap* map);
  // Places the walker on the first triangle containing (x, z).
  bool Locate(float x, float z, const CKD_AdjMap* map);
  bool MoveTo(const ORV::GVector3& target);
  bool MoveToWithCallback(const ORV::GVector3& target, int* outEdge,
                          bool (*callback)(CKD_StcTriangle&, const ORV::GVector3&));
  bool MoveToFiltered(const ORV::GVector3& target, int* outEdge, AdjFilter filter);
  void PushTowardCentre(float distance);
  int GetBorderMaterial(int edge) const;
  float GetVertGreyVal(int vertex) const;
  void GetState(SKD_StcTriangleState& out) const;
  void SetState(const SKD_StcTriangleState& state, const CKD_AdjMap* map);

  AdjTriangle m_oTriangle;
  int32_t m_iTriIndex;
  const CKD_AdjMap* m_poAdjMap;
  ORV::GVector3 m_vPos;
  ORV::GVector3 m_vBorderNormal;
  uint32_t m_uFlags;
  float m_fDepth;
  int32_t m_iBorderMaterial;

 private:
  // The walk of MoveTo and MoveToWithCallback: steps across triangles toward
  // the target until it is inside (true when a border stopped it). A
  // callback is asked before each step and when the target is reached.
  bool Walk(const ORV::GVector3& target, int* outEdge, bool (*callback)(CKD_StcTriangle&, const ORV::GVector3&));
  int Step(float tx, float tz, int& entryEdge, int& outEdge);
  int FilteredStep(float tx, float tz, int& entryEdge, int& outEdge, AdjFilter filter);
  void Enter(int neighbour, int sharedEdge, int& entryEdge);
  void SetBorderNormal(int edge);
  // Most steps one walk may take before it gives up (a straight walk can
  // cross each triangle once).
  int MaxSteps() const;
};
