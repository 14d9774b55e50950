// Mesh processing: reordering vertices, indexed and non-indexed
// conversions, strips to lists, and the division by a plane; each refusal
// leaves the mesh as it was.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Mesh.h"
#include "engine/scene/tests/MeshTestSupport.h"

namespace ORV {
namespace {

class MeshProcessing : public MeshDeviceTest {
 protected:
  static std::vector<float> Xs(const IVertexBuffer* b) {
    std::vector<float> xs;
    for (const GVector3& p : ReadPositions(b)) xs.push_back(p.x);
    return xs;
  }
};

CGrowableArray<unsigned> NewPlaces(std::initializer_list<unsigned> values) {
  CGrowableArray<unsigned> out;
  for (unsigned v : values) out.push_back(v);
  return out;
}

TEST_F(MeshProcessing, ReorderMovesVerticesAndRenumbersIndices) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 1, 2, 2, 1, 3});
  ASSERT_TRUE(mesh->ReorderVertices(NewPlaces({3, 2, 1, 0}), 0));
  EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{3, 2, 1, 0}));
  EXPECT_EQ(ReadIndices(mesh->GetIndexBuffer()), (std::vector<unsigned>{3, 2, 1, 1, 2, 0}));
  // A larger count leaves the unreached positions zero.
  ASSERT_TRUE(mesh->ReorderVertices(NewPlaces({0, 1, 2, 4}), 5));
  EXPECT_EQ(mesh->GetNumVertices(), 5u);
  EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{3, 2, 1, 0, 0}));

  struct Refusal {
    CGrowableArray<unsigned> positions;
    unsigned count;
  } refusals[] = {
      {NewPlaces({0, 1, 2}), 0},           // shorter than the vertex count
      {NewPlaces({0, 1, 2, 3, 9}), 0},     // a position past the count
      {NewPlaces({0, 1, 2, 3, 4}), 4},     // a position past a smaller count
  };
  for (const Refusal& r : refusals) {
    EXPECT_FALSE(mesh->ReorderVertices(r.positions, r.count));
    EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{3, 2, 1, 0, 0}));
    EXPECT_EQ(ReadIndices(mesh->GetIndexBuffer()), (std::vector<unsigned>{4, 2, 1, 1, 2, 0}));
  }
}

TEST_F(MeshProcessing, ReorderRefusesIndicesPastTheVertices) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 7});
  EXPECT_FALSE(mesh->ReorderVertices(NewPlaces({2, 1, 0}), 0));
  EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{0, 1, 2}));
}

TEST_F(MeshProcessing, OptimizeVerticesFollowsFirstUse) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {3, 1, 4, 4, 1, 0});
  ASSERT_TRUE(mesh->OptimizeVertices());
  EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{3, 1, 4, 0, 2}));  // unused vertex 2 last
  EXPECT_EQ(ReadIndices(mesh->GetIndexBuffer()), (std::vector<unsigned>{0, 1, 2, 2, 1, 3}));
  CMesh* strip = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2});
  strip->SetType(MESHPRIMITIVE_TRIANGLESTRIP);
  EXPECT_FALSE(strip->OptimizeVertices());
  EXPECT_FALSE(TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})->OptimizeVertices());
}

TEST_F(MeshProcessing, IndexedAndNonIndexedConversions) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 1, 2, 2, 1, 3});
  EXPECT_FALSE(mesh->ConvertToIndexed(CDX9IndexBuffer16::kClassId));
  ASSERT_TRUE(mesh->ConvertToNonIndexed());
  EXPECT_EQ(mesh->GetIndexBuffer(), nullptr);
  EXPECT_EQ(mesh->GetNumIndices(), 0u);
  EXPECT_EQ(mesh->GetNumVertices(), 6u);
  EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{0, 1, 2, 2, 1, 3}));
  EXPECT_FALSE(mesh->ConvertToNonIndexed());
  ASSERT_TRUE(mesh->ConvertToIndexed(CDX9IndexBuffer32::kClassId));
  EXPECT_EQ(ReadIndices(mesh->GetIndexBuffer()), (std::vector<unsigned>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(mesh->GetIndexBuffer()->GetIndexFormat(), IIndexBuffer::INDEXFORMAT_32);
}

TEST_F(MeshProcessing, StripsBecomeListsKeepingTheWinding) {
  CMesh* indexed = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {0, 1, 2, 3, 4});
  indexed->SetType(MESHPRIMITIVE_TRIANGLESTRIP);
  ASSERT_TRUE(indexed->ConvertToTriList());
  EXPECT_EQ(indexed->GetPrimitiveType(), MESHPRIMITIVE_TRIANGLELIST);
  EXPECT_EQ(ReadIndices(indexed->GetIndexBuffer()), (std::vector<unsigned>{0, 1, 2, 1, 3, 2, 2, 3, 4}));

  CMesh* plain = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  plain->SetType(MESHPRIMITIVE_TRIANGLESTRIP);
  ASSERT_TRUE(plain->ConvertToTriList());
  EXPECT_EQ(plain->GetNumVertices(), 6u);
  EXPECT_EQ(Xs(plain->GetVertexBuffer(0)), (std::vector<float>{0, 1, 2, 1, 3, 2}));
  ASSERT_TRUE(plain->ConvertToTriList());  // a list already
  EXPECT_EQ(plain->GetNumVertices(), 6u);
}

TEST_F(MeshProcessing, DivideByPlaneSortsTrianglesByCentroid) {
  // Two triangles right of x = 1.5, one left; the plane's positive side is +x.
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {3, 1, 0}},
                             {0, 1, 2, 3, 4, 5, 5, 4, 6});
  CMesh* front = nullptr;
  CMesh* back = nullptr;
  ASSERT_TRUE(DivideMeshByPlane(*mesh, GPlane(1, 0, 0, -1.5f), &front, &back, CDX9IndexBuffer16::kClassId));
  ASSERT_NE(front, nullptr);
  ASSERT_NE(back, nullptr);
  Own(front);
  Own(back);
  EXPECT_EQ(front->GetNumPrimitives(), 2u);
  EXPECT_EQ(back->GetNumPrimitives(), 1u);
  // Everything in front: no back mesh.
  ASSERT_TRUE(DivideMeshByPlane(*mesh, GPlane(1, 0, 0, 10.0f), &front, &back, CDX9IndexBuffer16::kClassId));
  ASSERT_NE(front, nullptr);
  Own(front);
  EXPECT_EQ(back, nullptr);
  EXPECT_EQ(front->GetNumPrimitives(), 3u);
  // An index past the vertices is refused.
  CMesh* broken = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 9});
  EXPECT_FALSE(DivideMeshByPlane(*broken, GPlane(1, 0, 0, 0), &front, &back, CDX9IndexBuffer16::kClassId));
  EXPECT_EQ(front, nullptr);
  EXPECT_EQ(back, nullptr);
}

TEST_F(MeshProcessing, ExactCollapseMergesByteEqualVerticesOnly) {
  CMesh* distinct = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2});
  EXPECT_FALSE(distinct->CollapseDuplicatedVertices(0.0f));
  EXPECT_EQ(distinct->GetNumVertices(), 3u);
  CMesh* twin = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}}, {0, 1, 2, 2, 3, 0});
  ASSERT_TRUE(twin->CollapseDuplicatedVertices(0.0f));
  EXPECT_EQ(twin->GetNumVertices(), 3u);
  EXPECT_EQ(Xs(twin->GetVertexBuffer(0)), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(ReadIndices(twin->GetIndexBuffer()), (std::vector<unsigned>{0, 1, 2, 2, 1, 0}));
  CMesh* plain = TriangleMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  EXPECT_FALSE(plain->CollapseDuplicatedVertices(0.0f));  // needs an index buffer
}

TEST_F(MeshProcessing, TolerantCollapseMergesCloseTangentFrames) {
  // Position and tangent T0 in one stream.
  const SVertexElement layout[] = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                   {12, DECLTYPE_FLOAT4, DECLUSAGE_TANGENT, 0},
                                   kVertexElementEnd};
  struct Case {
    std::vector<GVector4> tangents;
    unsigned vertices;  // after the merge
    GVector4 first;     // the first vertex's tangent after it
  };
  const float c60 = 0.5f, s60 = 0.8660254f;
  const Case cases[] = {
      {{{1, 0, 0, 1}, {c60, s60, 0, 1}}, 1, {1, 0, 0, 1}},         // 0.5 + 1 >= 0.99: merged, kept as stored
      {{{1, 0, 0, 1}, {c60, s60, 0, -1}}, 2, {1, 0, 0, 1}},        // 0.5 - 1: apart
      {{{1, 0, 0, 1}, {c60, s60, 0, 1}, {0, 1, 0, 1}}, 1, {0.5f, 0.5f, 0, 1}},  // (A + C) / 2
  };
  for (const Case& c : cases) {
    const unsigned n = static_cast<unsigned>(c.tangents.size());
    IVertexBuffer* stream = Own(CVertexBufferManager::Create(CDX9VertexBuffer::kClassId, n, layout, MEMPOOL_MANAGED));
    ASSERT_NE(stream, nullptr);
    ASSERT_TRUE(stream->HasT0());
    ASSERT_NE(stream->Lock(BUFFERLOCK_WRITE), nullptr);
    for (unsigned i = 0; i < n; ++i) {
      stream->SetXYZ(i, 1, 2, 3);
      stream->SetT0(i, c.tangents[i].x, c.tangents[i].y, c.tangents[i].z, c.tangents[i].w);
    }
    stream->Unlock();
    CMesh* mesh = NewMesh();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(stream);
    mesh->AddIndexBuffer(n == 3 ? Indices({0, 1, 2}) : Indices({0, 1, 1}));
    EXPECT_EQ(mesh->CollapseDuplicatedVertices(0.01f), c.vertices < n);
    ASSERT_EQ(mesh->GetNumVertices(), c.vertices);
    const IVertexBuffer* out = mesh->GetVertexBuffer(0);
    ASSERT_NE(out->Lock(BUFFERLOCK_READONLY), nullptr);
    GVector4 t;
    out->GetT0(0, t.x, t.y, t.z, t.w);
    out->Unlock();
    EXPECT_NEAR(t.x, c.first.x, 1e-5f);
    EXPECT_NEAR(t.y, c.first.y, 1e-5f);
    EXPECT_NEAR(t.w, c.first.w, 1e-5f);
  }
}

}  // namespace
}  // namespace ORV
