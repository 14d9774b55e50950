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

}  // namespace
}  // namespace ORV
