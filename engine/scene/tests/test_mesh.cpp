// Meshes: stream bookkeeping, primitive counts and corners, the draw they
// send through the material protocol, bounds, picks, repeated index
// buffers, sub-meshes and copies.
#include <gmock/gmock.h>

#include "MeshTestSupport.h"
#include "engine/render/VertexDeclaration.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Adds nothing to MeshDeviceTest, which supplies the device, the call recorder and the buffer
// helpers; it only gives these tests a suite name of their own.
class MeshTest : public MeshDeviceTest {};

TEST_F(MeshTest, VertexCountFollowsTheFirstStreamAndItsRemoval) {
  CMesh* mesh = NewMesh();
  // The streams have different lengths, 5 and 7, so the mesh's vertex count reveals which of them
  // it was taken from.
  IVertexBuffer* xyz = Plain(CDX9VertexBufferXYZ::kClassId, 5);
  IVertexBuffer* n = Plain(CDX9VertexBufferN::kClassId, 7);
  mesh->AddVertexBuffer(xyz);
  mesh->AddVertexBuffer(n);
  EXPECT_EQ(5u, mesh->GetNumVertices());
  EXPECT_EQ(2, xyz->GetRefCounter());
  EXPECT_EQ(n, mesh->FindVertexBuffer(CDX9VertexBufferN::kClassId));
  EXPECT_EQ(nullptr, mesh->FindVertexBuffer(CDX9VertexBufferC::kClassId));
  mesh->RemoveVertexBuffer(0);
  // Removing the stream that set the count does not switch to the remaining stream's 7. The count
  // falls to 0 when the last stream goes. The remaining stream moves down to index 0, which is why
  // the next removal uses 0 again.
  EXPECT_EQ(5u, mesh->GetNumVertices());
  EXPECT_EQ(1, xyz->GetRefCounter());
  EXPECT_EQ(n, mesh->GetVertexBuffer(0));
  mesh->RemoveVertexBuffer(0);
  EXPECT_EQ(0u, mesh->GetNumVertices());
  mesh->RemoveVertexBuffer(3);  // nothing there: nothing happens
  EXPECT_EQ(0u, mesh->GetNumVertexBuffers());
}

TEST_F(MeshTest, PrimitiveCountsFollowTheTypeTable) {
  // With n elements: triangle lists give n / 3, fans and strips n - 2, line lists n / 2, line
  // strips n - 1, points n and quads n / 4. Indices replace vertices as n when present, so 4
  // vertices with 6 indices make 2 triangles. A strip of one vertex must give 0 and not wrap below
  // zero.
  struct Case {
    eMeshPrimitiveType type;
    unsigned vertices;
    unsigned indices;  // 0: not indexed
    unsigned primitives;
    unsigned elemVertices;
  } cases[] = {
      {MESHPRIMITIVE_NONE, 9, 0, 0, 0},          {MESHPRIMITIVE_TRIANGLELIST, 9, 0, 3, 3},
      {MESHPRIMITIVE_TRIANGLELIST, 4, 6, 2, 3},  {MESHPRIMITIVE_TRIANGLEFAN, 6, 0, 4, 3},
      {MESHPRIMITIVE_TRIANGLESTRIP, 4, 10, 8, 3}, {MESHPRIMITIVE_LINELIST, 6, 0, 3, 2},
      {MESHPRIMITIVE_LINESTRIP, 5, 0, 4, 2},     {MESHPRIMITIVE_POINTS, 5, 0, 5, 0},
      {MESHPRIMITIVE_QUADS, 8, 0, 2, 0},         {MESHPRIMITIVE_TRIANGLESTRIP, 1, 0, 0, 3},
  };
  for (const Case& c : cases) {
    CMesh* mesh = NewMesh();
    mesh->SetType(c.type);
    mesh->AddVertexBuffer(Plain(CDX9VertexBufferXYZ::kClassId, c.vertices));
    // Only the number of indices matters here, so the buffer is left unfilled.
    if (c.indices) mesh->AddIndexBuffer(Own(CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId, c.indices, MEMPOOL_MANAGED)));
    EXPECT_EQ(c.primitives, mesh->GetNumPrimitives()) << "type " << c.type << " indices " << c.indices;
    EXPECT_EQ(c.elemVertices, mesh->GetNumPrimitiveElemVertices()) << "type " << c.type;
  }
}

TEST_F(MeshTest, PrimitiveCornersOfListsFansAndStrips) {
  // The values start at 10 and 20, so a result shows whether the table was consulted and whether
  // it was read at the right width.
  const uint16_t narrow[] = {10, 11, 12, 13, 14, 15};
  const uint32_t wide[] = {20, 21, 22, 23, 24, 25};
  // A list's triangle p begins at 3p, and a fan's is 0, p + 1, p + 2. In a strip every odd
  // triangle swaps its last two corners, so p = 1 gives 1, 3, 2; without the swap it would face
  // the other way. Given an index table, the same positions are looked up in it: 1, 3, 2 becomes
  // 21, 23, 22.
  struct Case {
    eMeshPrimitiveType type;
    unsigned p;
    bool wideIndices;
    const void* indices;
    std::vector<unsigned> corners;
  } cases[] = {
      {MESHPRIMITIVE_TRIANGLELIST, 1, false, nullptr, {3, 4, 5}},
      {MESHPRIMITIVE_TRIANGLEFAN, 1, false, nullptr, {0, 2, 3}},
      {MESHPRIMITIVE_TRIANGLESTRIP, 0, false, nullptr, {0, 1, 2}},
      {MESHPRIMITIVE_TRIANGLESTRIP, 1, false, nullptr, {1, 3, 2}},
      {MESHPRIMITIVE_TRIANGLELIST, 1, false, narrow, {13, 14, 15}},
      {MESHPRIMITIVE_TRIANGLESTRIP, 1, true, wide, {21, 23, 22}},
      {MESHPRIMITIVE_LINELIST, 0, false, nullptr, {99, 99, 99}},  // not a triangle: nothing written
  };
  for (const Case& c : cases) {
    CMesh* mesh = NewMesh();
    mesh->SetType(c.type);
    // The mesh always gets an index buffer here, because its class tells how wide the entries
    // behind the raw pointer are. Passing null for that pointer returns the positions themselves.
    mesh->AddIndexBuffer(Own(CIndexBufferManager::Create(
        c.wideIndices ? CDX9IndexBuffer32::kClassId : CDX9IndexBuffer16::kClassId, 6, MEMPOOL_MANAGED)));
    // 99 marks untouched output, which is how the line list case proves that nothing was written.
    unsigned out[3] = {99, 99, 99};
    mesh->GetPrimitiveElem(c.p, out, 0, c.indices);
    EXPECT_THAT(out, ElementsAreArray(c.corners)) << "type " << c.type << " p " << c.p;
  }
}

TEST_F(MeshTest, RenderSendsBindingsAndOneDrawPerPass) {
  std::vector<std::string> log;
  LoggingMaterial* own = NewMaterial(&log, 2, "own");
  LoggingMaterial* given = NewMaterial(&log, 1, "given");
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
  mesh->AddMaterial(own);
  // No declaration exists until the first Render needs one and builds it.
  EXPECT_EQ(nullptr, mesh->GetVertexDeclaration());
  CRenderDeviceStateContext context(device_);
  // Drops the calls recorded while the buffers were made, so the lists below hold only what Render
  // sends.
  rec_->Clear();
  EXPECT_EQ(MESH_SUCCESS, mesh->Render(context));
  EXPECT_THAT(log, ElementsAre("own: begin", "own: pass 0", "own: end pass", "own: pass 1", "own: end pass", "own: end"));
  // The arguments follow Direct3D 9: triangle list (4), base vertex 0, lowest index 0, 4 vertices,
  // first index 0 and 2 primitives, from 6 indices / 3. Two passes repeat the identical draw.
  EXPECT_THAT(Calls("DrawIndexedPrimitive"), ElementsAre("DrawIndexedPrimitive(4,0,0,4,0,2)", "DrawIndexedPrimitive(4,0,0,4,0,2)"));
  ASSERT_NE(nullptr, mesh->GetVertexDeclaration());
  EXPECT_EQ(mesh->GetIndexBuffer(), device_->GetIndexBuffer());
  EXPECT_EQ(1u, device_->GetNumInstanceRepetitions());

  // A given material replaces the mesh's; the declaration is built once.
  log.clear();
  rec_->Clear();
  mesh->Render(context, given);
  EXPECT_THAT(log, ElementsAre("given: begin", "given: pass 0", "given: end pass", "given: end"));
  // The declaration from the first Render is still valid because no stream has changed since.
  EXPECT_EQ(0u, Calls("CreateVertexDeclaration").size());

  // No pass: no draw, but the material still ends.
  log.clear();
  rec_->Clear();
  own->passes_ = 0;
  mesh->Render(context);
  EXPECT_THAT(log, ElementsAre("own: begin", "own: end"));
  EXPECT_TRUE(Calls("DrawIndexedPrimitive").empty());
}

TEST_F(MeshTest, RenderSetsInstanceRepetitionsOnlyWithIndices) {
  std::vector<std::string> log;
  // Both cases share this buffer of 8 elements. Offset 2 and count 5 are distinct values, so
  // swapping them on the way to the device would be noticed.
  IVertexBuffer* instances = Plain(CDX9VertexBufferXYZW::kClassId, 8);
  struct Case {
    bool indexed;
    unsigned repetitions;
  } cases[] = {{false, 1}, {true, 3}};
  for (const Case& c : cases) {
    CMesh* mesh = NewMesh();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(Plain(CDX9VertexBufferXYZ::kClassId, 3));
    mesh->AddMaterial(NewMaterial(&log));
    if (c.indexed) mesh->AddIndexBuffer(Indices({0, 1, 2}));
    // Must come before MakeMultipleIndexBuffer, which fails on a mesh without an instance buffer.
    mesh->SetInstanceBuffer(instances, 2, 5);
    if (c.indexed) {
      ASSERT_EQ(MESH_SUCCESS, mesh->MakeMultipleIndexBuffer(3));
    }
    CRenderDeviceStateContext context(device_);
    mesh->Render(context);
    EXPECT_EQ(instances, device_->GetInstanceBuffer());
    EXPECT_EQ(2u, device_->GetInstanceOffset());
    EXPECT_EQ(5u, device_->GetNumInstances());
    // The instance buffer, offset and count reach the device either way. Repetitions describe a
    // repeated index buffer, so a mesh without indices reports 1.
    EXPECT_EQ(c.repetitions, device_->GetNumInstanceRepetitions()) << c.indexed;
  }
}

// A vertex declaration describes the set of streams, so one kept across a change would no longer
// match what is bound. Both adding and removing have to drop it.
TEST_F(MeshTest, StreamChangesDropTheDeclaration) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  ASSERT_TRUE(mesh->CreateVertexDeclaration(device_));
  EXPECT_NE(nullptr, mesh->GetVertexDeclaration());
  mesh->AddVertexBuffer(Plain(CDX9VertexBufferN::kClassId, 3));
  EXPECT_EQ(nullptr, mesh->GetVertexDeclaration());
  // Built again so that the removal below has a declaration to drop. Index 1 is the stream added
  // just above.
  ASSERT_TRUE(mesh->CreateVertexDeclaration(device_));
  mesh->RemoveVertexBuffer(1);
  EXPECT_EQ(nullptr, mesh->GetVertexDeclaration());
}

TEST_F(MeshTest, BoundsCoverOnlyTheIndexedVertices) {
  // Vertex 3 lies far away but no index names it.
  CMesh* mesh = TriangleMesh({{-1, 0, 0}, {3, 0, 0}, {1, 2, 0}, {100, 100, 100}}, {0, 1, 2});
  CAABoundingBox box;
  CBoundingSphere sphere;
  // Writes only to the two volumes passed in. RecomputeBoundingSphere below is the call that
  // stores its result in the mesh.
  mesh->ComputeBoundingVolumesOfNonInstancedGeometry(&sphere, &box);
  EXPECT_EQ(GVector3(-1, 0, 0), box.GetInfVertex());
  EXPECT_EQ(GVector3(3, 2, 0), box.GetSupVertex());
  // The centre is the middle of the box from (-1, 0, 0) to (3, 2, 0). The corner (-1, 0, 0) lies
  // (2, 1, 0) away from it, a length of sqrt(5). Had vertex 3 been counted, both volumes would
  // stretch to 100.
  EXPECT_EQ(GVector3(1, 1, 0), sphere.GetCenter());
  EXPECT_FLOAT_EQ(std::sqrt(5.0f), sphere.GetRadius());
  mesh->RecomputeBoundingSphere();
  EXPECT_EQ(GVector3(1, 1, 0), mesh->GetLocalBoundingSphere().GetCenter());
  CAABoundingBox viaAABB;
  mesh->ComputeAABB(&viaAABB);
  EXPECT_EQ(box.GetSupVertex(), viaAABB.GetSupVertex());
}

TEST_F(MeshTest, IntersectLineKeepsTheNearestHitInFront) {
  // Two parallel triangles across the z axis at z = 2 and z = 5, one
  // behind the origin at z = -3.
  CMesh* mesh = TriangleMesh({{-1, -1, 5}, {1, -1, 5}, {0, 1, 5},
                              {-1, -1, 2}, {1, -1, 2}, {0, 1, 2},
                              {-1, -1, -3}, {1, -1, -3}, {0, 1, -3}});
  // The direction has length 1 along z, so m_fT equals the z of the triangle hit. The farther
  // triangle comes first in the buffer and the one behind the origin last, so neither the first
  // hit nor the lowest value is the right answer.
  SGeometryPick pick{};
  pick.m_vOrigin = GVector3(0, 0, 0);
  pick.m_vDirection = GVector3(0, 0, 1);
  ASSERT_TRUE(mesh->IntersectLine(pick, true));
  EXPECT_FLOAT_EQ(2.0f, pick.m_fT);

  struct Case {
    const char* what;
    eMeshPrimitiveType type;
    bool positions;
  } misses[] = {{"line list", MESHPRIMITIVE_LINELIST, true}, {"no positions", MESHPRIMITIVE_TRIANGLELIST, false}};
  for (const Case& c : misses) {
    CMesh* other = NewMesh();
    other->SetType(c.type);
    // The line list's first three positions would form a triangle in the ray's path, so the miss
    // comes from the primitive type and not from the geometry.
    other->AddVertexBuffer(c.positions ? Positions({{-1, -1, 2}, {1, -1, 2}, {0, 1, 2}, {0, 0, 2}})
                                       : Plain(CDX9VertexBufferN::kClassId, 3));
    SGeometryPick p{};
    p.m_vDirection = GVector3(0, 0, 1);
    // 7 is a marker that must survive when there are no positions to test. For the line list only
    // the return value is checked.
    p.m_fT = 7.0f;
    EXPECT_FALSE(other->IntersectLine(p, true)) << c.what;
    if (!c.positions) {
      EXPECT_EQ(7.0f, p.m_fT) << "the record stays unchanged";
    }
  }
}

TEST_F(MeshTest, MultipleIndexBufferRepeatsTheIndicesOffsetByTheirCount) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}, {0, 1, 2, 2, 1, 3});
  EXPECT_EQ(MESH_FAILURE, mesh->MakeMultipleIndexBuffer(3)) << "no instance buffer";
  mesh->SetInstanceBuffer(Plain(CDX9VertexBufferXYZW::kClassId, 3), 0, 3);
  ASSERT_EQ(MESH_SUCCESS, mesh->MakeMultipleIndexBuffer(3));
  IIndexBuffer* repeated = mesh->GetIndexBuffer();
  // Each repetition adds the index count, 6, and not the vertex count, 4: the second copy starts
  // at 6 and the third at 12. Dividing an index by 6 therefore tells which repetition it belongs
  // to.
  EXPECT_THAT(ReadIndices(repeated),
              ElementsAre(0, 1, 2, 2, 1, 3, 6, 7, 8, 8, 7, 9, 12, 13, 14, 14, 13, 15));
  // The buffer now holds 18 indices, yet the mesh still reports the 6 of a single repetition, so
  // counts derived from it describe one instance.
  EXPECT_EQ(6u, mesh->GetNumIndices());
  ASSERT_EQ(MESH_SUCCESS, mesh->MakeMultipleIndexBuffer(3));
  EXPECT_EQ(repeated, mesh->GetIndexBuffer()) << "already repeated: unchanged";
}

TEST_F(MeshTest, SubMeshCopiesOnlyTheReferencedVertices) {
  CMesh* mesh = NewMesh();
  mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
  IVertexBuffer* xyz = Positions({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0},
                                  {5, 0, 0}, {6, 0, 0}, {7, 0, 0}, {8, 0, 0}, {9, 0, 0}});
  mesh->AddVertexBuffer(xyz);
  mesh->SetName(TString<char>("rider"));
  LoggingMaterial* material = NewMaterial();
  mesh->AddMaterial(material);
  // The list names vertex 5 twice and is not sorted. New numbers follow first use: 5 becomes 0, 2
  // becomes 1, the second 5 is 0 again and 9 becomes 2. That gives indices 0, 1, 0, 2 over three
  // copied vertices in the order 5, 2, 9.
  const uint16_t narrow[] = {5, 2, 5, 9};
  const uint32_t wide[] = {5, 2, 5, 9};
  struct Case {
    const char* what;
    CMesh* sub;
  } cases[] = {
      {"16-bit", Own(mesh->CreateSubMesh(MESHPRIMITIVE_LINELIST, narrow, 4, CDX9IndexBuffer16::kClassId, VBSHARING_COPY))},
      {"32-bit", Own(mesh->CreateSubMesh(MESHPRIMITIVE_LINELIST, wide, 4, CDX9IndexBuffer32::kClassId, VBSHARING_COPY))},
  };
  for (const Case& c : cases) {
    ASSERT_NE(nullptr, c.sub) << c.what;
    EXPECT_EQ(3u, c.sub->GetNumVertices()) << c.what;
    EXPECT_THAT(ReadIndices(c.sub->GetIndexBuffer()), ElementsAre(0, 1, 0, 2)) << c.what;
    ASSERT_EQ(1u, c.sub->GetNumVertexBuffers());
    EXPECT_NE(xyz, c.sub->GetVertexBuffer(0));
    EXPECT_THAT(ReadPositions(c.sub->GetVertexBuffer(0)),
                ElementsAre(GVector3(5, 0, 0), GVector3(2, 0, 0), GVector3(9, 0, 0)))
        << c.what;
    // Even when the vertices are copied, the material is shared; each sub-mesh takes one more
    // reference to it.
    EXPECT_EQ(material, c.sub->GetMaterial());
    EXPECT_EQ(mesh->GetNameHash(), c.sub->GetNameHash());
  }
  // Sharing keeps the original stream with its ten vertices, so the indices have to stay as given;
  // renumbering them would point at the wrong vertices.
  CMesh* shared = Own(mesh->CreateSubMesh(MESHPRIMITIVE_LINELIST, narrow, 4, CDX9IndexBuffer16::kClassId, VBSHARING_SHARE));
  ASSERT_NE(nullptr, shared);
  EXPECT_EQ(xyz, shared->GetVertexBuffer(0));
  EXPECT_EQ(10u, shared->GetNumVertices());
  EXPECT_THAT(ReadIndices(shared->GetIndexBuffer()), ElementsAre(5, 2, 5, 9));

  // Indices past the vertices, or an index class that cannot be made, give
  // no mesh.
  const uint16_t outside[] = {1, 10};
  // Ten vertices allow indices 0 to 9, so 10 is the first one outside.
  EXPECT_EQ(nullptr, mesh->CreateSubMesh(MESHPRIMITIVE_LINELIST, outside, 2, CDX9IndexBuffer16::kClassId, VBSHARING_COPY));
  EXPECT_EQ(nullptr, mesh->CreateSubMesh(MESHPRIMITIVE_LINELIST, narrow, 4, 0x12345678u, VBSHARING_SHARE));
  // This also shows that the two refused calls left no reference to the material behind.
  EXPECT_EQ(5, material->GetRefCounter()) << "the test, the mesh and the three sub-meshes made";
}

TEST_F(MeshTest, CopyMakesNewBuffersAndInstanceSharesThem) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
  mesh->SetName(TString<char>("tank"));
  mesh->SetTSLOPEMeshFactor(1, 0.5f);
  mesh->SetLocalBoundingSphere(CBoundingSphere(GVector3(1, 2, 3), 4));
  // Copy replaces the target's streams, so a mesh copied onto itself would lose its own buffers
  // without a special case. It reports success with the stream still there.
  EXPECT_TRUE(mesh->Copy(*mesh, nullptr)) << "onto itself: nothing changes";
  EXPECT_EQ(1u, mesh->GetNumVertexBuffers());

  CMesh* copy = NewMesh();
  // A stream of another class and length is put in first. Finding exactly one stream afterwards
  // shows that Copy clears the target's list instead of adding to it.
  copy->AddVertexBuffer(Plain(CDX9VertexBufferN::kClassId, 2));  // replaced
  ASSERT_TRUE(mesh->Copy(*copy, nullptr));
  ASSERT_EQ(1u, copy->GetNumVertexBuffers());
  EXPECT_NE(mesh->GetVertexBuffer(0), copy->GetVertexBuffer(0));
  // The buffers are different objects with equal contents, so later writes to one mesh do not
  // reach the other.
  EXPECT_EQ(ReadPositions(mesh->GetVertexBuffer(0)), ReadPositions(copy->GetVertexBuffer(0)));
  EXPECT_NE(mesh->GetIndexBuffer(), copy->GetIndexBuffer());
  EXPECT_EQ(ReadIndices(mesh->GetIndexBuffer()), ReadIndices(copy->GetIndexBuffer()));
  EXPECT_EQ(mesh->GetNameHash(), copy->GetNameHash());
  EXPECT_EQ(0.5f, copy->GetTSLOPEMeshFactor(1));
  EXPECT_EQ(4.0f, copy->GetLocalBoundingSphere().GetRadius());
  EXPECT_NE(nullptr, copy->GetVertexDeclaration()) << "rebuilt on the first device";

  CMesh* instance = NewMesh();
  ASSERT_TRUE(mesh->Instance(*instance));
  // Instance hands over the same buffers and adds a reference to each, so they stay alive until
  // the last mesh using them lets go.
  EXPECT_EQ(mesh->GetVertexBuffer(0), instance->GetVertexBuffer(0));
  EXPECT_EQ(mesh->GetIndexBuffer(), instance->GetIndexBuffer());
  EXPECT_EQ(3, mesh->GetVertexBuffer(0)->GetRefCounter()) << "test, mesh, instance";
  EXPECT_EQ(3u, instance->GetNumIndices());
}

// Either sign is enough by itself: a stream of blend weights, or a list of joint indices. The
// jointed mesh has no weight stream, which shows that the two are checked separately.
TEST_F(MeshTest, SkinningIsSeenInJointsAndBlendStreams) {
  CMesh* plain = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_FALSE(plain->HasSkinning());
  CMesh* weighted = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  weighted->AddVertexBuffer(Plain(CDX9VertexBufferW::kClassId, 3));
  EXPECT_TRUE(weighted->HasSkinning());
  CMesh* jointed = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  CGrowableArray<int32_t> joints;
  joints.push_back(4);
  jointed->SetJointsIndices(joints);
  EXPECT_TRUE(jointed->HasSkinning());
}

// Uses plain TEST instead of the device fixture, because the case depends on no device being
// present. The ASSERT guards that precondition: with a device left over, creation could succeed
// and the result would say nothing about a failed init.
TEST(VertexBufferManager, RefusesABufferWhoseInitFails) {
  // Without a device no general buffer can be made.
  ASSERT_EQ(nullptr, GetBufferNativeDevice());
  // The caller gets null and not a buffer that exists but was never initialised, so a null check
  // is all that users of Create need.
  EXPECT_EQ(nullptr, CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, 3, nullptr, MEMPOOL_MANAGED));
}

}  // namespace
}  // namespace ORV
