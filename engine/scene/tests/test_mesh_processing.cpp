// Mesh processing: reordering vertices, indexed and non-indexed
// conversions, strips to lists, the division by a plane, triangle order for
// the vertex cache and the texture-density factors; each refusal leaves the
// mesh as it was.
#include <gtest/gtest.h>
#include <meshoptimizer.h>

#include <algorithm>
#include <array>
#include <vector>

#include "engine/render/Texture.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/tests/MeshTestSupport.h"

namespace ORV {
namespace {

// Base of the processing tests. They build small meshes, run one operation, and read the vertex
// and index buffers back to compare them with lists worked out by hand.
class MeshProcessing : public MeshDeviceTest {
 protected:
  // Most tests give their vertices distinct x values, so the list of x shows which vertex ended up
  // in which place.
  static std::vector<float> Xs(const IVertexBuffer* b) {
    std::vector<float> xs;
    for (const GVector3& p : ReadPositions(b)) xs.push_back(p.x);
    return xs;
  }
};

// Entry i is the new place of old vertex i, not the old vertex to fetch for place i.
CGrowableArray<unsigned> NewPlaces(std::initializer_list<unsigned> values) {
  CGrowableArray<unsigned> out;
  for (unsigned v : values) out.push_back(v);
  return out;
}

// Vertices and indices have to move together: each index is replaced by the new place of the
// vertex it named, so the triangles keep their corners.
TEST_F(MeshProcessing, ReorderMovesVerticesAndRenumbersIndices) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 1, 2, 2, 1, 3});
  // Count 0 keeps the present vertex count. Old vertex 0 goes to place 3, so index 0 becomes 3,
  // and {0, 1, 2, 2, 1, 3} turns into {3, 2, 1, 1, 2, 0}.
  ASSERT_TRUE(mesh->ReorderVertices(NewPlaces({3, 2, 1, 0}), 0));
  EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{3, 2, 1, 0}));
  EXPECT_EQ(ReadIndices(mesh->GetIndexBuffer()), (std::vector<unsigned>{3, 2, 1, 1, 2, 0}));
  // A larger count leaves the unreached positions zero.
  ASSERT_TRUE(mesh->ReorderVertices(NewPlaces({0, 1, 2, 4}), 5));
  EXPECT_EQ(mesh->GetNumVertices(), 5u);
  EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{3, 2, 1, 0, 0}));

  // The mesh has five vertices by now, so a list needs at least five entries, and with count 0
  // every place must be below 5.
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
    // Both buffers are compared after every refusal, since a reorder that stopped halfway could
    // leave vertices moved and indices not.
    EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{3, 2, 1, 0, 0}));
    EXPECT_EQ(ReadIndices(mesh->GetIndexBuffer()), (std::vector<unsigned>{4, 2, 1, 1, 2, 0}));
  }
}

TEST_F(MeshProcessing, ReorderRefusesIndicesPastTheVertices) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 7});
  // The places themselves are valid. Index 7 has no entry among the three, so the call must fail
  // before any vertex moves.
  EXPECT_FALSE(mesh->ReorderVertices(NewPlaces({2, 1, 0}), 0));
  EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{0, 1, 2}));
}

// New places are handed out in the order the index list first names each vertex: 3 gets 0, 1 gets
// 1, 4 gets 2 and 0 gets 3. Vertices that no index names follow at the end.
TEST_F(MeshProcessing, OptimizeVerticesFollowsFirstUse) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {3, 1, 4, 4, 1, 0});
  ASSERT_TRUE(mesh->OptimizeVertices());
  EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{3, 1, 4, 0, 2}));  // unused vertex 2 last
  EXPECT_EQ(ReadIndices(mesh->GetIndexBuffer()), (std::vector<unsigned>{0, 1, 2, 2, 1, 3}));
  CMesh* strip = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2});
  // Only indexed triangle lists are accepted: the strip fails for its type, the mesh below for
  // having no index buffer.
  strip->SetType(MESHPRIMITIVE_TRIANGLESTRIP);
  EXPECT_FALSE(strip->OptimizeVertices());
  EXPECT_FALSE(TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})->OptimizeVertices());
}

TEST_F(MeshProcessing, IndexedAndNonIndexedConversions) {
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}}, {0, 1, 2, 2, 1, 3});
  // Refused because the mesh already has an index buffer.
  EXPECT_FALSE(mesh->ConvertToIndexed(CDX9IndexBuffer16::kClassId));
  // Every index becomes a vertex of its own, so the shared vertices 1 and 2 are written twice and
  // four vertices grow to six.
  ASSERT_TRUE(mesh->ConvertToNonIndexed());
  EXPECT_EQ(mesh->GetIndexBuffer(), nullptr);
  EXPECT_EQ(mesh->GetNumIndices(), 0u);
  EXPECT_EQ(mesh->GetNumVertices(), 6u);
  EXPECT_EQ(Xs(mesh->GetVertexBuffer(0)), (std::vector<float>{0, 1, 2, 2, 1, 3}));
  EXPECT_FALSE(mesh->ConvertToNonIndexed());
  ASSERT_TRUE(mesh->ConvertToIndexed(CDX9IndexBuffer32::kClassId));
  // The new indices simply count up. Vertices that are equal since the expansion are not merged
  // again; that is left to CollapseDuplicatedVertices.
  EXPECT_EQ(ReadIndices(mesh->GetIndexBuffer()), (std::vector<unsigned>{0, 1, 2, 3, 4, 5}));
  EXPECT_EQ(mesh->GetIndexBuffer()->GetIndexFormat(), IIndexBuffer::INDEXFORMAT_32);
}

// Every second triangle of a strip runs the other way round, so its last two corners are swapped
// when it is written to a list.
TEST_F(MeshProcessing, StripsBecomeListsKeepingTheWinding) {
  CMesh* indexed = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}, {0, 1, 2, 3, 4});
  indexed->SetType(MESHPRIMITIVE_TRIANGLESTRIP);
  ASSERT_TRUE(indexed->ConvertToTriList());
  EXPECT_EQ(indexed->GetPrimitiveType(), MESHPRIMITIVE_TRIANGLELIST);
  // Five strip indices give three triangles: (0, 1, 2), then (1, 2, 3) written as (1, 3, 2), then
  // (2, 3, 4).
  EXPECT_EQ(ReadIndices(indexed->GetIndexBuffer()), (std::vector<unsigned>{0, 1, 2, 1, 3, 2, 2, 3, 4}));

  CMesh* plain = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}});
  plain->SetType(MESHPRIMITIVE_TRIANGLESTRIP);
  // Without an index buffer the vertices themselves are repeated: four strip vertices make two
  // triangles, hence six vertices.
  ASSERT_TRUE(plain->ConvertToTriList());
  EXPECT_EQ(plain->GetNumVertices(), 6u);
  EXPECT_EQ(Xs(plain->GetVertexBuffer(0)), (std::vector<float>{0, 1, 2, 1, 3, 2}));
  ASSERT_TRUE(plain->ConvertToTriList());  // a list already
  EXPECT_EQ(plain->GetNumVertices(), 6u);
}

// A triangle is never cut. It goes whole to the side its centroid lies on, and a side that
// receives no triangle gets no mesh.
TEST_F(MeshProcessing, DivideByPlaneSortsTrianglesByCentroid) {
  // Two triangles right of x = 1.5, one left; the plane's positive side is +x.
  CMesh* mesh = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {2, 0, 0}, {3, 0, 0}, {2, 1, 0}, {3, 1, 0}},
                             {0, 1, 2, 3, 4, 5, 5, 4, 6});
  CMesh* front = nullptr;
  CMesh* back = nullptr;
  // The first centroid has x = 1/3, which gives 1/3 - 1.5 < 0 and puts it behind. The others have
  // x = 7/3 and 8/3 and lie in front.
  ASSERT_TRUE(DivideMeshByPlane(*mesh, GPlane(1, 0, 0, -1.5f), &front, &back, CDX9IndexBuffer16::kClassId));
  ASSERT_NE(front, nullptr);
  ASSERT_NE(back, nullptr);
  // Both results belong to the caller. They are handed over now because the next call overwrites
  // the two pointers.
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
  // The front pointer still holds the earlier mesh when this call starts, so the null checks below
  // show that a refusal clears both outputs.
  EXPECT_FALSE(DivideMeshByPlane(*broken, GPlane(1, 0, 0, 0), &front, &back, CDX9IndexBuffer16::kClassId));
  EXPECT_EQ(front, nullptr);
  EXPECT_EQ(back, nullptr);
}

TEST_F(MeshProcessing, ExactCollapseMergesByteEqualVerticesOnly) {
  CMesh* distinct = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2});
  // False here means that nothing was merged; the mesh itself is valid.
  EXPECT_FALSE(distinct->CollapseDuplicatedVertices(0.0f));
  EXPECT_EQ(distinct->GetNumVertices(), 3u);
  CMesh* twin = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {1, 0, 0}}, {0, 1, 2, 2, 3, 0});
  // Vertex 3 repeats vertex 1, so it is dropped and its index becomes 1: {0, 1, 2, 2, 3, 0} turns
  // into {0, 1, 2, 2, 1, 0}.
  ASSERT_TRUE(twin->CollapseDuplicatedVertices(0.0f));
  EXPECT_EQ(twin->GetNumVertices(), 3u);
  EXPECT_EQ(Xs(twin->GetVertexBuffer(0)), (std::vector<float>{0, 1, 2}));
  EXPECT_EQ(ReadIndices(twin->GetIndexBuffer()), (std::vector<unsigned>{0, 1, 2, 2, 1, 0}));
  CMesh* plain = TriangleMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}});
  EXPECT_FALSE(plain->CollapseDuplicatedVertices(0.0f));  // needs an index buffer
}

// With a tolerance, tangents need not be equal: the dot product of their directions plus the
// product of their w must reach 1 less the tolerance. Opposite w values therefore keep vertices
// apart, since the sum cannot then come near 1.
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
  // Cosine and sine of 60 degrees, which makes the second tangent a unit vector whose dot product
  // with the first is 0.5.
  const float c60 = 0.5f, s60 = 0.8660254f;
  // In the third case A and C give 0 + 1 = 1, still enough to merge. B leaves no trace in the
  // result: a mean of all three would have y near 0.62, not 0.5. The expected tangent also shows
  // that the mean is not scaled back to unit length.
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
      // All positions are the same, so the tangents alone decide what merges.
      stream->SetXYZ(i, 1, 2, 3);
      stream->SetT0(i, c.tangents[i].x, c.tangents[i].y, c.tangents[i].z, c.tangents[i].w);
    }
    stream->Unlock();
    CMesh* mesh = NewMesh();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(stream);
    // Two vertices cannot fill a triangle, so index 1 is repeated; that way both vertices are in
    // use.
    mesh->AddIndexBuffer(n == 3 ? Indices({0, 1, 2}) : Indices({0, 1, 1}));
    // The call returns true exactly when the vertex count went down.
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

TEST_F(MeshProcessing, OptimizeFacesKeepsEveryTriangleAndHelpsTheCache) {
  // A 12 x 12 grid of quads whose triangles come in a scattered order.
  const unsigned side = 13;
  std::vector<GVector3> points;
  for (unsigned y = 0; y < side; ++y)
    for (unsigned x = 0; x < side; ++x) points.emplace_back(float(x), float(y), 0);
  std::vector<std::array<unsigned, 3>> faces;
  for (unsigned y = 0; y + 1 < side; ++y)
    for (unsigned x = 0; x + 1 < side; ++x) {
      // Points are stored row by row, so v + 1 is the neighbour in x and v + side the one in y.
      // The two triangles of a quad share the edge between those two.
      const unsigned v = y * side + x;
      faces.push_back({v, v + 1, v + side});
      faces.push_back({v + side, v + 1, v + side + 1});
    }
  std::vector<std::array<unsigned, 3>> scattered;
  // There are 12 * 12 * 2 = 288 faces, and 97 has no factor in common with 288. Stepping by 97
  // modulo 288 therefore reaches each face exactly once: 0, 97, 194, 3 and so on.
  for (size_t i = 0; i < faces.size(); ++i) scattered.push_back(faces[(i * 97) % faces.size()]);
  std::vector<unsigned> indices;
  for (const auto& f : scattered) indices.insert(indices.end(), f.begin(), f.end());
  CMesh* mesh = NewMesh();
  mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
  IVertexBuffer* positions = Own(CVertexBufferManager::Create(CDX9VertexBufferXYZ::kClassId, side * side, nullptr,
                                                              MEMPOOL_MANAGED));
  ASSERT_NE(nullptr, positions->Lock(BUFFERLOCK_WRITE));
  for (unsigned i = 0; i < points.size(); ++i) positions->SetXYZ(i, points[i].x, points[i].y, points[i].z);
  positions->Unlock();
  mesh->AddVertexBuffer(positions);
  IIndexBuffer* buffer = Own(CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId,
                                                         static_cast<unsigned>(indices.size()), MEMPOOL_MANAGED));
  // The element type must match the 16-bit buffer class created above. The largest index is 168,
  // so the narrowing loses nothing.
  auto* data = static_cast<uint16_t*>(buffer->Lock(BUFFERLOCK_WRITE));
  for (size_t i = 0; i < indices.size(); ++i) data[i] = static_cast<uint16_t>(indices[i]);
  buffer->Unlock();
  mesh->AddIndexBuffer(buffer);

  ASSERT_TRUE(mesh->OptimizeFaces());
  const std::vector<unsigned> after = ReadIndices(mesh->GetIndexBuffer());
  ASSERT_EQ(indices.size(), after.size());
  // The reordered indices stay in the same buffer class; they are not widened.
  EXPECT_EQ(CDX9IndexBuffer16::kClassId, mesh->GetIndexBuffer()->GetClassId());
  std::vector<std::array<unsigned, 3>> kept;
  for (size_t i = 0; i < after.size(); i += 3) kept.push_back({after[i], after[i + 1], after[i + 2]});
  // Sorting the faces removes the order of the triangles, which may change, but not the order of
  // corners within one. A rotated or flipped triangle would still fail the comparison.
  std::sort(kept.begin(), kept.end());
  std::sort(faces.begin(), faces.end());
  EXPECT_EQ(faces, kept) << "the same triangles, each with its corners in order";
  const auto misses = [&](const std::vector<unsigned>& list) {
    // Simulates a vertex cache of 16 entries, with the two zeros setting no further limits, and
    // returns the average number of vertices transformed per triangle. Lower is better.
    return meshopt_analyzeVertexCache(list.data(), list.size(), points.size(), 16, 0, 0).acmr;
  };
  // Only an improvement over the scattered order is required, so the test does not depend on the
  // exact order chosen.
  EXPECT_LT(misses(after), misses(indices));

  CMesh* strip = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 2});
  strip->SetType(MESHPRIMITIVE_TRIANGLESTRIP);
  EXPECT_FALSE(strip->OptimizeFaces());
  EXPECT_FALSE(TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}})->OptimizeFaces());
  CMesh* stray = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {0, 1, 9});
  EXPECT_FALSE(stray->OptimizeFaces());
  // The refusal came before any index was rewritten.
  EXPECT_EQ(ReadIndices(stray->GetIndexBuffer()), (std::vector<unsigned>{0, 1, 9}));
}

// A material whose texture 0 is the given one.
class TexturedMaterial final : public StubSettingsMaterial {
 public:
  // Keeps the bare pointer and takes no reference, so the texture must outlive the material.
  explicit TexturedMaterial(const ITexture* texture)
      : StubSettingsMaterial("t", MATERIAL_PIPELINE_DEFAULT), texture_(texture) {}
  unsigned GetClassId() const override { return 0x7E570002u; }
  int BeginMaterial(const CRenderDeviceStateContext&) override { return 0; }
  eMaterialResult EndMaterial(const CRenderDeviceStateContext&) override { return MATERIAL_SUCCESS; }
  bool BeginPass(const unsigned&, const CRenderDeviceStateContext&) override { return true; }
  bool EndPass() override { return true; }
  // Slots other than 0 have no texture.
  const ITexture* GetTexture(unsigned slot) const override { return slot == 0 ? texture_ : nullptr; }

 private:
  const ITexture* texture_;
};

// The expected factor is the texture size times the square root of a ratio, texture area over
// surface area, times the scale. The mode decides how the ratios of several triangles become one.
TEST_F(MeshProcessing, TextureDensityFactorsFollowTheTexelsPerUnit) {
  // Positions and two texture sets per vertex.
  const SVertexElement layout[] = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                   {12, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0},
                                   {20, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 1},
                                   kVertexElementEnd};
  auto* texture = Own(static_cast<ITexture2d*>(CTextureManager::Create(ClassId::CDX9Texture2d)));
  ASSERT_EQ(TEXRESULT_SUCCESS, texture->Initialize(256, 256, 1, TEXFMT_A8R8G8B8, PALETTEFORMAT_NONE,
                                                   TEXMEMPOOL_MANAGED, 0, 0, MULTISAMPLE_NONE));
  auto* material = Own(GMemNew<TexturedMaterial>(gmem, __FILE__, __LINE__, __func__, texture));
  // Two triangles: the first of area 0.5 at texture scale 1 (ratio 1), the
  // second of area 2 at texture scale 1/2 (ratio 1/4); set 1 has no area.
  struct Vertex {
    GVector3 p;
    float u0, v0, u1, v1;
  };
  // Both triangles span the same texture area of 0.5. The second has legs of 2 and so an area of
  // 2, which makes its ratio 0.5 / 2 = 1/4. Set 1 is (5, 5) at every corner and spans nothing.
  const Vertex vertices[6] = {{{0, 0, 0}, 0, 0, 5, 5},   {{1, 0, 0}, 1, 0, 5, 5},     {{0, 1, 0}, 0, 1, 5, 5},
                              {{0, 0, 1}, 0, 0, 5, 5},   {{2, 0, 1}, 1, 0, 5, 5},     {{0, 2, 1}, 0, 1, 5, 5}};
  auto build = [&](bool secondTriangle, bool withMaterial) {
    IVertexBuffer* stream = Own(CVertexBufferManager::Create(CDX9VertexBuffer::kClassId, 6, layout, MEMPOOL_MANAGED));
    // EXPECT, not ASSERT, because a failing ASSERT returns without a value and this lambda has to
    // return a mesh.
    EXPECT_NE(nullptr, stream->Lock(BUFFERLOCK_WRITE));
    for (unsigned i = 0; i < 6; ++i) {
      stream->SetXYZ(i, vertices[i].p.x, vertices[i].p.y, vertices[i].p.z);
      stream->SetU0V0(i, vertices[i].u0, vertices[i].v0);
      stream->SetU1V1(i, vertices[i].u1, vertices[i].v1);
    }
    stream->Unlock();
    CMesh* mesh = NewMesh();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(stream);
    // The buffer holds all six vertices either way; without the second triangle the last three are
    // just not indexed.
    mesh->AddIndexBuffer(secondTriangle ? Indices({0, 1, 2, 3, 4, 5}) : Indices({0, 1, 2}));
    if (withMaterial) mesh->AddMaterial(material);
    // A value that no case expects, so the check for 1 below proves that the call replaced it.
    mesh->SetTSLOPEMeshFactor(1, 7.0f);
    return mesh;
  };
  struct Case {
    bool secondTriangle, withMaterial;
    EMipmapMode mode;
    float scale, factor0;
  };
  // With one triangle every mode must agree on 256, even a value outside the named modes. With
  // two, the mean is (1 + 1/4) / 2 = 0.625, the largest gives 256 * 1, and the smallest 256 *
  // sqrt(1/4) = 128.
  const Case cases[] = {
      {false, true, MIPMAPMODE_MEAN, 1, 256},
      {false, true, MIPMAPMODE_AREA_WEIGHTED, 1, 256},
      {false, true, MIPMAPMODE_LARGEST, 1, 256},
      {false, true, MIPMAPMODE_SMALLEST, 1, 256},
      {false, true, EMipmapMode(9), 1, 256},
      {false, false, MIPMAPMODE_MEAN, 2, 2},  // no material: a 1 x 1 texture
      {true, true, MIPMAPMODE_MEAN, 1, 256 * std::sqrt(0.625f)},
      {true, true, MIPMAPMODE_AREA_WEIGHTED, 1, 256 * std::sqrt(0.4f)},  // (0.5 + 0.5) / 2.5
      {true, true, MIPMAPMODE_LARGEST, 1, 256},
      {true, true, MIPMAPMODE_SMALLEST, 1, 128},
  };
  for (const Case& c : cases) {
    CMesh* mesh = build(c.secondTriangle, c.withMaterial);
    mesh->RecomputeTSLOPEMeshFactors(c.mode, c.scale);
    EXPECT_NEAR(c.factor0, mesh->GetTSLOPEMeshFactor(0), 1e-3f) << c.mode << " " << c.secondTriangle;
    EXPECT_EQ(1.0f, mesh->GetTSLOPEMeshFactor(1)) << "set 1 covers no texture area";
  }
}

// Tangent frames: position, normal, texture set 0, tangent T0 and binormal
// B0 in one stream.
class MeshTangentFrames : public MeshProcessing {
 protected:
  // What a test supplies per vertex; tangent and binormal are for the mesh to compute.
  struct Vertex {
    GVector3 p, n;
    float u, v;
  };
  // Leaves T0 and B0 unwritten, so that a test can tell whether a recompute touched them.
  CMesh* FrameMesh(const std::vector<Vertex>& vertices, std::initializer_list<unsigned> indices) {
    // The offsets add up the sizes before them: 12 for the position, 12 for the normal, 8 for the
    // texture coordinates, then 16 for the tangent.
    static const SVertexElement layout[] = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                            {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                                            {24, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0},
                                            {32, DECLTYPE_FLOAT4, DECLUSAGE_TANGENT, 0},
                                            {48, DECLTYPE_FLOAT4, DECLUSAGE_BINORMAL, 0},
                                            kVertexElementEnd};
    const unsigned n = static_cast<unsigned>(vertices.size());
    IVertexBuffer* stream = Own(CVertexBufferManager::Create(CDX9VertexBuffer::kClassId, n, layout, MEMPOOL_MANAGED));
    EXPECT_NE(nullptr, stream->Lock(BUFFERLOCK_WRITE));
    for (unsigned i = 0; i < n; ++i) {
      stream->SetXYZ(i, vertices[i].p.x, vertices[i].p.y, vertices[i].p.z);
      stream->SetN(i, vertices[i].n.x, vertices[i].n.y, vertices[i].n.z);
      stream->SetU0V0(i, vertices[i].u, vertices[i].v);
    }
    stream->Unlock();
    CMesh* mesh = NewMesh();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(stream);
    mesh->AddIndexBuffer(Indices(indices));
    return mesh;
  }
  // T0 and B0 of a vertex.
  static std::pair<GVector4, GVector4> Frame(const CMesh& mesh, unsigned vertex) {
    const IVertexBuffer* b = mesh.GetVertexBuffer(0);
    std::pair<GVector4, GVector4> out;
    // The buffer has to be locked before the frame can be read, and every lock here is paired with
    // an Unlock.
    EXPECT_NE(nullptr, b->Lock(BUFFERLOCK_READONLY));
    b->GetT0(vertex, out.first.x, out.first.y, out.first.z, out.first.w);
    b->GetB0(vertex, out.second.x, out.second.y, out.second.z, out.second.w);
    b->Unlock();
    return out;
  }
  static void ExpectNear(const GVector4& want, const GVector4& got, unsigned vertex) {
    EXPECT_NEAR(want.x, got.x, 1e-5f) << vertex;
    EXPECT_NEAR(want.y, got.y, 1e-5f) << vertex;
    EXPECT_NEAR(want.z, got.z, 1e-5f) << vertex;
    // The w component is a sign, exactly 1 or -1, so it is compared without a tolerance.
    EXPECT_EQ(want.w, got.w) << vertex;
  }
};

TEST_F(MeshTangentFrames, FramesFollowTheTextureDirections) {
  const GVector3 up(0, 0, 1);
  // A unit quad, u along +x and v along +y: tangent (0, 1, 0), binormal
  // (1, 0, 0), left-handed against the normal.
  CMesh* quad = FrameMesh({{{0, 0, 0}, up, 0, 0}, {{1, 0, 0}, up, 1, 0}, {{0, 1, 0}, up, 0, 1}, {{1, 1, 0}, up, 1, 1}},
                          {0, 1, 2, 2, 1, 3});
  ASSERT_TRUE(quad->RecomputeTangentAndBinormalStreams(0.01f, 1e-5f));
  for (unsigned v = 0; v < 4; ++v) {
    // The tangent follows v and the binormal follows u. Their cross product is (0, 0, -1),
    // opposite to the normal, hence w = -1 in both.
    ExpectNear(GVector4(0, 1, 0, -1), Frame(*quad, v).first, v);
    ExpectNear(GVector4(1, 0, 0, -1), Frame(*quad, v).second, v);
  }

  // Equal texture coordinates everywhere: both directions fail, the frame
  // falls back to (1, 0, 0) and (0, 0, 1).
  CMesh* flat = FrameMesh({{{0, 0, 0}, up, 0.5f, 0.5f}, {{1, 0, 0}, up, 0.5f, 0.5f}, {{0, 1, 0}, up, 0.5f, 0.5f}},
                          {0, 1, 2});
  ASSERT_TRUE(flat->RecomputeTangentAndBinormalStreams(0.01f, 1e-5f));
  for (unsigned v = 0; v < 3; ++v) {
    // The cross product of the fallback pair is (0, -1, 0), at right angles to the normal, so it
    // favours neither sign. The expected w is -1 in that case.
    ExpectNear(GVector4(1, 0, 0, -1), Frame(*flat, v).first, v);
    ExpectNear(GVector4(0, 0, 1, -1), Frame(*flat, v).second, v);
  }

  // Two quads mirrored about x = 0 (u grows away from the seam on both
  // sides): the seam's vertices are alike in everything but the frame and
  // keep frames of their own, of opposite handedness.
  CMesh* mirrored = FrameMesh({{{0, 0, 0}, up, 0, 0},
                               {{-1, 0, 0}, up, 1, 0},
                               {{0, 1, 0}, up, 0, 1},
                               {{-1, 1, 0}, up, 1, 1},
                               {{0, 0, 0}, up, 0, 0},
                               {{1, 0, 0}, up, 1, 0},
                               {{0, 1, 0}, up, 0, 1},
                               {{1, 1, 0}, up, 1, 1}},
                              {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7});
  // Vertices 0 and 4, and 2 and 6, share position, normal and texture coordinates. Averaging their
  // frames would cancel the binormals (-1, 0, 0) and (1, 0, 0) to zero.
  ASSERT_TRUE(mirrored->RecomputeTangentAndBinormalStreams(0.01f, 1e-5f));
  for (unsigned v = 0; v < 8; ++v) {
    // Vertices 0 to 3 form the left quad, where u grows towards -x. The binormal turns round with
    // it, and so does the sign of w.
    const float side = v < 4 ? -1.0f : 1.0f;
    ExpectNear(GVector4(0, 1, 0, -side), Frame(*mirrored, v).first, v);
    ExpectNear(GVector4(side, 0, 0, -side), Frame(*mirrored, v).second, v);
  }
}

TEST_F(MeshTangentFrames, MeshesWithoutFramesToBuildAreRefused) {
  const GVector3 up(0, 0, 1);
  const std::vector<Vertex> triangle = {{{0, 0, 0}, up, 0, 0}, {{1, 0, 0}, up, 1, 0}, {{0, 1, 0}, up, 0, 1}};
  CMesh* points = FrameMesh(triangle, {0, 1, 2});
  // Turns the triangle list into a line list, which has no faces to take a frame from.
  points->SetType(MESHPRIMITIVE_LINELIST);
  EXPECT_FALSE(points->RecomputeTangentAndBinormalStreams(0.01f, 1e-5f));
  CMesh* stray = FrameMesh(triangle, {0, 1, 7});
  EXPECT_FALSE(stray->RecomputeTangentAndBinormalStreams(0.01f, 1e-5f));
  // FrameMesh never sets T0, and a successful run leaves w at 1 or -1, so 0 shows that the refusal
  // came before the first write.
  EXPECT_EQ(0.0f, Frame(*stray, 0).first.w) << "nothing written";
  CMesh* bare = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2});
  EXPECT_FALSE(bare->RecomputeTangentAndBinormalStreams(0.01f, 1e-5f)) << "no normals";
}

TEST(StripifyParams, DefaultsAndCopies) {
  const CMesh::SStripifyParams defaults;
  EXPECT_EQ(2u, defaults.m_uValue0);
  EXPECT_EQ(0u, defaults.m_uValue1);
  EXPECT_EQ(STRIPIFY_MODE_1, defaults.m_eMode);
  EXPECT_EQ(VBSHARING_SHARE, defaults.m_eSharing);
  EXPECT_EQ(32u, defaults.m_uValue4);
  // Five members of four bytes each, with no padding between them.
  static_assert(sizeof(CMesh::SStripifyParams) == 20);
  // Every value differs from its default, so a member that a copy left out would show.
  CMesh::SStripifyParams set(5, 6, STRIPIFY_MODE_0, VBSHARING_COPY, 7);
  CMesh::SStripifyParams copy(set);
  CMesh::SStripifyParams assigned;
  assigned = set;
  // The braced list copies both objects once more before the checks, so the copy constructor is
  // used here too.
  for (const CMesh::SStripifyParams& p : {copy, assigned}) {
    EXPECT_EQ(5u, p.m_uValue0);
    EXPECT_EQ(6u, p.m_uValue1);
    EXPECT_EQ(STRIPIFY_MODE_0, p.m_eMode);
    EXPECT_EQ(VBSHARING_COPY, p.m_eSharing);
    EXPECT_EQ(7u, p.m_uValue4);
  }
}

}  // namespace
}  // namespace ORV
