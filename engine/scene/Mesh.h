// ORV::CMesh: the engine's unit of drawable geometry. A mesh holds its
// vertex streams, an optional index buffer, one primitive type, one
// material, an optional per-instance stream, a name, a local bounding
// sphere and optional software-skinning data; it draws itself through the
// material protocol, computes its bounds and answers line picks.
//
// Every buffer, material, declaration and skinning object a mesh points to
// is held by one reference of its own, so meshes (instances, sub-meshes)
// share them freely. The vertex declaration is a cache rebuilt by the first
// Render after the set of streams changed.
//
// Counts that come from archives are checked against the buffers when the
// mesh is loaded, so a drawn mesh never asks the device for more vertices
// or indices than its buffers hold.
#pragma once

#include <cstdint>

#include "engine/render/GeometryBinding.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "engine/scene/AABoundingBox.h"
#include "engine/scene/BoundingSphere.h"
#include "engine/scene/Object3d.h"
#include "orv/ArchiveCollections.h"
#include "orv/ClassIds.h"
#include "orv/GPlane.h"
#include "orv/GrowableArray.h"
#include "orv/Object.h"
#include "orv/ObjectId.h"
#include "orv/OrvExport.h"
#include "orv/SerializeResult.h"
#include "orv/TString.h"

namespace ORV {

class ArchiveStream;
class CMaterial;
class CRenderDevice;
class CRenderDeviceStateContext;
class CVertexDeclaration;
class CWorld;
class GPlane;

template <>
struct ArchiveClassIdOf<IVertexBuffer> {
  static constexpr uint32_t value = ClassId::IVertexBuffer;
};
class CMesh;
template <>
struct ArchiveClassIdOf<CMesh> {
  static constexpr uint32_t value = ClassId::CMesh;
};

enum eMeshResult : int32_t { MESH_SUCCESS = 1, MESH_FAILURE = -1 };

// How CreateSubMesh treats the vertices: share this mesh's streams, or copy
// only the vertices the new indices reference.
enum eVBSharingMode : int32_t { VBSHARING_SHARE = 0, VBSHARING_COPY = 1 };

// The statistic of the triangles' texture-to-position area ratios that
// RecomputeTSLOPEMeshFactors uses; any other value uses the ratio 1.
enum EMipmapMode : int32_t {
  MIPMAPMODE_MEAN = 0,
  MIPMAPMODE_AREA_WEIGHTED = 1,
  MIPMAPMODE_LARGEST = 2,
  MIPMAPMODE_SMALLEST = 3,
};

enum eStripifyMode : int32_t { STRIPIFY_MODE_0 = 0, STRIPIFY_MODE_1 = 1 };

class ORV_API CMesh : public Object {
 public:
  // Strip-building settings kept for tools; nothing in the engine reads
  // them.
  struct SStripifyParams {
    uint32_t m_uValue0 = 2;
    uint32_t m_uValue1 = 0;
    eStripifyMode m_eMode = STRIPIFY_MODE_1;
    eVBSharingMode m_eSharing = VBSHARING_SHARE;
    uint32_t m_uValue4 = 32;
    SStripifyParams() = default;
    SStripifyParams(uint32_t value0, uint32_t value1, eStripifyMode mode, eVBSharingMode sharing, uint32_t value4)
        : m_uValue0(value0), m_uValue1(value1), m_eMode(mode), m_eSharing(sharing), m_uValue4(value4) {}
    SStripifyParams(const SStripifyParams&) = default;
    SStripifyParams& operator=(const SStripifyParams&) = default;
  };

  // Use CMeshManager::Create; public only for the archive's creation.
  CMesh();
  ~CMesh() override;
  CMesh(const CMesh&) = delete;
  CMesh& operator=(const CMesh&) = delete;

  // ---- Object
  void Dump() const override {}
  unsigned GetClassId() const override { return ClassId::CMesh; }
  using Object::Copy;
  using Object::Instance;

  // ---- identity
  uint64_t SetName(const TString<char>& name) { return m_oName.SetName(name); }
  uint64_t GetNameHash() const { return m_oName.GetNameHash(); }
  const TString<char>& DebugGetName() const { return m_oName.DebugGetName(); }
  const CObjectId& GetId() const { return m_oName; }
  void SetType(eMeshPrimitiveType type) { m_ePrimitiveType = type; }
  eMeshPrimitiveType GetPrimitiveType() const { return m_ePrimitiveType; }

  // ---- streams (buffers must not be null)
  void AddVertexBuffer(IVertexBuffer* buffer);
  // The vertex count and the declaration stay as they were.
  void ReplaceVertexBuffer(unsigned index, IVertexBuffer* buffer);
  void RemoveVertexBuffer(unsigned index);
  IVertexBuffer* GetVertexBuffer(unsigned index) const { return m_apVertexBuffers[index]; }
  const CGrowableArray<IVertexBuffer*>& GetVertexBuffers() const { return m_apVertexBuffers; }
  unsigned GetNumVertexBuffers() const { return m_apVertexBuffers.size(); }
  // The first stream of the class (vertex formats are classes), or null.
  IVertexBuffer* FindVertexBuffer(unsigned classId) const;
  void SetInstanceBuffer(IVertexBuffer* buffer, unsigned offset, unsigned count);
  IVertexBuffer* GetInstanceBuffer() const { return m_pInstanceBuffer; }
  unsigned GetInstanceBufferOffset() const { return m_uInstanceOffset; }
  unsigned GetNumInstances() const { return m_uNumInstances; }
  // The number of indices follows the buffer.
  void AddIndexBuffer(IIndexBuffer* buffer);
  IIndexBuffer* GetIndexBuffer() const { return m_pIndexBuffer; }
  bool IsIndexedGeometry() const { return m_pIndexBuffer != nullptr; }
  unsigned GetNumIndices() const { return m_uNumIndices; }
  unsigned GetNumVertices() const { return m_uNumVertices; }
  // Vertex count = largest index - smallest index + 1 (needs indices).
  void UpdateVertexCount();
  // Prepares n instances per draw: the index buffer repeats the indices n
  // times, each copy offset by the index count.
  eMeshResult MakeMultipleIndexBuffer(unsigned n);
  bool CreateVertexDeclaration(CRenderDevice* device);
  CVertexDeclaration* GetVertexDeclaration() const { return m_pDeclaration; }

  // ---- material, skinning and other data
  // One reference on the new material, the old one released; null clears.
  void AddMaterial(CMaterial* material);
  CMaterial* GetMaterial() const { return m_pMaterial; }
  void SetJointsIndices(const CGrowableArray<int32_t>& joints) { m_aJointIndices = joints; }
  const CGrowableArray<int32_t>& GetJointsIndices() const { return m_aJointIndices; }
  void SetTSLOPEMeshFactor(unsigned index, float value) {
    if (index < 2) m_afTSlope[index] = value;
  }
  float GetTSLOPEMeshFactor(unsigned index) const { return index < 2 ? m_afTSlope[index] : 0.0f; }
  void SetLocalBoundingSphere(const CBoundingSphere& sphere) { m_oLocalSphere = sphere; }
  const CBoundingSphere& GetLocalBoundingSphere() const { return m_oLocalSphere; }
  bool HasSkinning() const;
  // Software skinning data (CAnimateData): true at once when the mesh has
  // some; otherwise builds it (rearranging the vertices) with the
  // vertex-buffer class, batch limit and alignment in bytes and keeps it
  // only when that worked, so a mesh never holds data it cannot skin with.
  bool CreateSoftwareSkinData(unsigned vertexBufferClassId, unsigned batchLimit, unsigned alignment);
  bool HasAnimateData() const { return m_pAnimateData != nullptr; }
  Object* GetAnimateData() const { return m_pAnimateData; }
  void SetAnimateData(Object* data);
  void ReleaseCommandsBuffer() { m_pCommandBuffer = nullptr; }

  // ---- primitives
  unsigned GetNumPrimitives() const;
  unsigned GetNumPrimitiveElemVertices() const;
  // i itself without an index array; element i of it otherwise (16- or
  // 32-bit after this mesh's index buffer).
  unsigned GetVertexIndex(unsigned i, const void* indices) const;
  // The three vertex numbers of triangle p (lists, fans, strips only).
  void GetPrimitiveElem(unsigned p, unsigned out[3], unsigned unused, const void* indices) const;

  // ---- drawing, bounds, picks
  // Streams: the given list or the mesh's own; material: the given one or
  // the mesh's own. Always answers MESH_SUCCESS.
  eMeshResult Render(const CRenderDeviceStateContext& context, CMaterial* material = nullptr,
                     const GPlane* clipPlanes = nullptr, const CGrowableArray<IVertexBuffer*>* streams = nullptr);
  // Sphere and/or box of the positions (either may be null); the box is
  // left unassigned when no position can be read.
  void ComputeBoundingVolumesOfNonInstancedGeometry(CBoundingSphere* sphere, CAABoundingBox* box) const;
  // The box, moved by every instance of an instance stream that carries
  // scale, rotation or translation.
  void ComputeAABB(CAABoundingBox* box) const;
  void RecomputeBoundingSphere();
  // Nearest triangle hit along the line, in mesh space.
  bool IntersectLine(SGeometryPick& pick, bool doubleSided) const;

  // ---- copies
  // The target shares everything of this mesh (material, buffers,
  // declaration, skinning data) and copies the values.
  bool Instance(CMesh& target) const;
  // A deep copy with new buffers and a new material; the world (may be
  // null) receives the new material.
  bool Copy(CMesh& target, CWorld* world) const;
  // A mesh over the given indices with this mesh's material; null when the
  // index buffer cannot be made and filled or an index is past the
  // vertices.
  CMesh* CreateSubMesh(eMeshPrimitiveType type, const uint16_t* indices, unsigned count, unsigned indexClassId,
                       eVBSharingMode mode) const;
  CMesh* CreateSubMesh(eMeshPrimitiveType type, const uint32_t* indices, unsigned count, unsigned indexClassId,
                       eVBSharingMode mode) const;

  // ---- processing (MeshProcessing.cpp): each answers false and leaves the
  // mesh as it was when it cannot complete.
  // Moves vertex i of every stream to newPositions[i] in streams of
  // newCount vertices (0: the current count) and renumbers the indices.
  // Needs one entry per vertex, every entry below the new count and every
  // index below the vertex count; positions nothing moves to are zero.
  bool ReorderVertices(const CGrowableArray<unsigned>& newPositions, unsigned newCount);
  // Rewrites tangents Tk (v-direction, handedness in w) and binormals Bk
  // (u-direction) of every set k that has texture coordinates, frames
  // taken from set 0 and the normals; corners alike within epsilon (and
  // frames within directionTolerance) share one averaged frame. False for
  // a mesh that is not made of triangles, has no normals or an index past
  // its vertices.
  bool RecomputeTangentAndBinormalStreams(float directionTolerance, float epsilon);
  // Merges duplicated vertices of an indexed mesh: byte-equal ones with a
  // tolerance of 0 or less; with a tolerance x, also those whose tangent
  // frames differ but have four-component dot products of at least 1 - x
  // (their frames are averaged). True when vertices were merged.
  bool CollapseDuplicatedVertices(float tolerance);
  // Renumbers the vertices of an indexed triangle list in the order its
  // indices first use them (the vertex-fetch order).
  bool OptimizeVertices();
  // Reorders the triangles of an indexed triangle list for the vertex
  // cache (each triangle keeps its corners in order); false for other
  // meshes or an index past the vertices.
  bool OptimizeFaces();
  // TSLOPE factors 0 and 1 from texture sets 0 and 1: scale times the
  // square root of the material's texture-0 size (1 x 1 without one)
  // times the mode's statistic of the triangles' texture-to-position area
  // ratios; a set no triangle with both areas above 0 covers gives 1.
  // Triangle lists, fans and strips only.
  void RecomputeTSLOPEMeshFactors(EMipmapMode mode, float scale);
  // Adds an index buffer of the class holding 0, 1, 2, ...; false when the
  // mesh is indexed already or the buffer cannot be made.
  bool ConvertToIndexed(unsigned indexClassId);
  // One vertex per index, in index order, and no index buffer.
  bool ConvertToNonIndexed();
  // Reads the primitives as a triangle strip and rewrites them as a list
  // (true at once for a list).
  bool ConvertToTriList();

  // ---- stream archive (record under ClassId::CMesh)
  SerializeResult Save(ArchiveStream& stream) const;
  SerializeResult Load(ArchiveStream& stream, unsigned int version);
  // Memory image (128 bytes); a loaded mesh is held to the same counts as
  // a loaded record.
  unsigned Serialize(GArchive& archive) override;

 private:
  CMesh* CreateSubMeshImpl(eMeshPrimitiveType type, const void* indices, unsigned size, unsigned count,
                           unsigned indexClassId, eVBSharingMode mode) const;
  // The instance-stream elements, or false when it carries none.
  bool GetInstanceTransformElements(struct SInstanceElements& out) const;
  // Why a loaded record cannot be drawn, or null.
  const char* CheckLoadedCounts() const;
  void DropDeclaration();
  void ReleaseAll();

  void* m_pCommandBuffer;
  CMaterial* m_pMaterial;
  CGrowableArray<IVertexBuffer*> m_apVertexBuffers;
  IVertexBuffer* m_pInstanceBuffer;
  uint32_t m_uInstanceOffset;
  uint32_t m_uNumInstances;
  IIndexBuffer* m_pIndexBuffer;
  CVertexDeclaration* m_pDeclaration;
  eMeshPrimitiveType m_ePrimitiveType;
  uint32_t m_uNumVertices;
  uint32_t m_uNumIndices;
  CGrowableArray<int32_t> m_aJointIndices;
  CObjectId m_oName;
  float m_afTSlope[2];
  CBoundingSphere m_oLocalSphere;
  Object* m_pAnimateData;
};

// Sorts the triangles by the side of the plane their centroid lies on
// (positive: front; on the plane or behind: back) into two new meshes over
// copies of the streams; a side without triangles gets null. False when the
// mesh is not a triangle mesh or has no positions.
ORV_API bool DivideMeshByPlane(const CMesh& mesh, const GPlane& plane, CMesh** front, CMesh** back,
                               unsigned indexClassId);

}  // namespace ORV
