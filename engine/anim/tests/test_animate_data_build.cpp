// Software skinning data built from a mesh: for meshes of one, two, three
// and four influences per vertex, skinning the rearranged mesh gives every
// vertex what a vertex shader blending its four weighted matrices gives
// (also when a weight of 0 comes before the ones that count);
// group layouts (pairs, padding, batch cuts, alignment); refused limits,
// alignments and meshes leave the mesh as it was; vertices the grouping
// rules miss still get a slot; a built mesh survives a record round trip.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "engine/anim/AnimateData.h"
#include "engine/anim/tests/AnimTestSupport.h"
#include "engine/render/IndexBuffer.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"

namespace ORV {
namespace {

using animtest::Near;

// Position, normal, four weights, four byte blend indices (44 bytes).
const SVertexElement kSkinned[] = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                   {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                                   {24, DECLTYPE_FLOAT4, DECLUSAGE_BLENDWEIGHT, 0},
                                   {40, DECLTYPE_UBYTE4, DECLUSAGE_BLENDINDICES, 0},
                                   kVertexElementEnd};
const SVertexElement kUv[] = {{0, DECLTYPE_FLOAT2, DECLUSAGE_TEXCOORD, 0}, kVertexElementEnd};

struct Influence {
  uint8_t bones[4];
  float weights[4];
};

struct Skinned {
  GVector3 position, normal;
};

class AnimateDataBuildTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    animtest::RegisterAll();
    RegisterBufferArchiveTypes();
  }
  void TearDown() override {
    for (Object* o : owned_) o->Release();
    RenderDeviceTest::TearDown();
  }

  // A triangle list over the vertices (vertex i at (i, i % 3, 1), normal
  // along y; texture coordinate (i, 0) in a second stream), indices
  // 0, 1, 2, 1, 2, 3, ... so every vertex is drawn.
  CMesh* Mesh(const std::vector<Influence>& vertices, bool withIndices = true) {
    const unsigned n = static_cast<unsigned>(vertices.size());
    IVertexBuffer* skin = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, n, kSkinned, MEMPOOL_MANAGED);
    IVertexBuffer* uv = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, n, kUv, MEMPOOL_MANAGED);
    auto* s = static_cast<uint8_t*>(skin->Lock(BUFFERLOCK_WRITE));
    auto* t = static_cast<float*>(uv->Lock(BUFFERLOCK_WRITE));
    for (unsigned i = 0; i < n; ++i) {
      const float f[10] = {float(i), float(i % 3), 1, 0, 1, 0, vertices[i].weights[0], vertices[i].weights[1],
                           vertices[i].weights[2], vertices[i].weights[3]};
      std::memcpy(s + 44 * i, f, sizeof f);
      std::memcpy(s + 44 * i + 40, vertices[i].bones, 4);
      t[2 * i] = float(i);
      t[2 * i + 1] = 0;
    }
    skin->Unlock();
    uv->Unlock();
    CMesh* mesh = CMeshManager::Create();
    mesh->SetType(MESHPRIMITIVE_TRIANGLELIST);
    mesh->AddVertexBuffer(skin);
    mesh->AddVertexBuffer(uv);
    skin->Release();
    uv->Release();
    if (withIndices && n >= 3) {
      std::vector<unsigned> list;
      for (unsigned i = 0; i + 2 < n; ++i) list.insert(list.end(), {i, i + 1, i + 2});
      IIndexBuffer* indices = CIndexBufferManager::Create(CDX9IndexBuffer16::kClassId,
                                                          static_cast<unsigned>(list.size()), MEMPOOL_MANAGED);
      indices->Lock(BUFFERLOCK_WRITE);
      for (unsigned i = 0; i < list.size(); ++i) indices->SetIndex(i, list[i]);
      indices->Unlock();
      mesh->AddIndexBuffer(indices);
      indices->Release();
    }
    owned_.push_back(mesh);
    return mesh;
  }

  // Per bone b: a turn of 0.3 b radians about z, then a move by (b, 2b, -b).
  static CGrowableArray<GMatrix> Palette(unsigned bones) {
    CGrowableArray<GMatrix> palette;
    for (unsigned b = 0; b < bones; ++b) {
      GMatrix m(IdentityFlag);
      m.BuildRotationRad(GVector3(0, 0, 1), 0.3f * float(b));
      m.SetTranslation(GVector3(float(b), 2.0f * b, -float(b)));
      palette.push_back(m);
    }
    return palette;
  }

  // What a vertex shader gives: the four weighted matrices summed.
  static Skinned Expected(const Influence& in, const GVector3& p, const GVector3& n,
                          const CGrowableArray<GMatrix>& palette) {
    Skinned out{GVector3(0, 0, 0), GVector3(0, 0, 0)};
    for (int k = 0; k < 4; ++k) {
      if (in.weights[k] <= 0) continue;
      GVector3 q, m;
      GMathVec3TransformNormal(q, p, palette[in.bones[k]]);
      q += palette[in.bones[k]].GetTranslation();
      GMathVec3TransformNormal(m, n, palette[in.bones[k]]);
      out.position += q * in.weights[k];
      out.normal += m * in.weights[k];
    }
    return out;
  }

  // The mesh's vertex at each index, in index order.
  static std::vector<unsigned> IndexedVertices(const CMesh& mesh) {
    std::vector<unsigned> out;
    const IIndexBuffer* indices = mesh.GetIndexBuffer();
    if (!indices) return out;
    const void* data = indices->Lock(BUFFERLOCK_READONLY);
    for (unsigned i = 0; i < mesh.GetNumIndices(); ++i) out.push_back(mesh.GetVertexIndex(i, data));
    indices->Unlock();
    return out;
  }

  // Skins the built mesh and checks, through its indices, that every drawn
  // vertex has its shader result and kept its texture coordinate.
  void ExpectSkinsLikeAShader(CMesh& mesh, const std::vector<Influence>& vertices, const std::vector<unsigned>& before) {
    const auto* data = dynamic_cast<const CAnimateData*>(mesh.GetAnimateData());
    ASSERT_NE(nullptr, data);
    const CGrowableArray<GMatrix> palette = Palette(data->GetBonesNumber());
    const SVertexElement out[] = {
        {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0}, kVertexElementEnd};
    IVertexBuffer* target =
        CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, mesh.GetNumVertices(), out, MEMPOOL_MANAGED);
    owned_.push_back(target);
    ASSERT_TRUE(data->DoSoftwareSkinning(palette, *target));
    const std::vector<unsigned> after = IndexedVertices(mesh);
    ASSERT_EQ(before.size(), after.size());
    const auto* skinned = static_cast<const Skinned*>(target->Lock(BUFFERLOCK_READONLY));
    const auto* uv = static_cast<const float*>(mesh.GetVertexBuffer(1)->Lock(BUFFERLOCK_READONLY));
    for (size_t i = 0; i < before.size(); ++i) {
      const unsigned v = before[i];
      const Skinned want = Expected(vertices[v], GVector3(float(v), float(v % 3), 1), GVector3(0, 1, 0), palette);
      EXPECT_TRUE(Near(want.position, skinned[after[i]].position, 1e-4f)) << "vertex " << v;
      EXPECT_TRUE(Near(want.normal, skinned[after[i]].normal, 1e-4f)) << "vertex " << v;
      EXPECT_EQ(float(v), uv[2 * after[i]]) << "the other streams move along";
    }
    mesh.GetVertexBuffer(1)->Unlock();
    target->Unlock();
  }

  std::vector<Object*> owned_;
};

Influence One(uint8_t b) { return {{b, 0, 0, 0}, {1, 0, 0, 0}}; }
Influence Two(uint8_t b0, uint8_t b1, float w0) { return {{b0, b1, 0, 0}, {w0, 1 - w0, 0, 0}}; }
Influence Four(uint8_t b0, uint8_t b1, uint8_t b2, uint8_t b3, float w2, float w3) {
  return {{b0, b1, b2, b3}, {0.5f - w2 - w3, 0.5f, w2, w3}};
}

TEST_F(AnimateDataBuildTest, SkinnedMeshMatchesTheShaderBlend) {
  struct Case {
    const char* name;
    std::vector<Influence> vertices;
    uint32_t limit, alignment;
    bool two, acc;  // groups expected
  };
  std::vector<Influence> many;
  for (unsigned i = 0; i < 60; ++i)
    many.push_back(i % 4 == 0   ? One(uint8_t(i % 5))
                   : i % 4 == 1 ? Two(uint8_t(i % 3), uint8_t(3 + i % 2), 0.25f)
                   : i % 4 == 2 ? Four(1, 2, uint8_t(i % 6), 4, 0.125f, 0.0625f)
                                : Influence{{2, 0, 5, 0}, {0.5f, 0.25f, 0.25f, 0}});
  const Case cases[] = {
      {"one bone each", {One(0), One(1), One(0), One(2), One(1)}, 0xFFFFFFFFu, 1, false, false},
      {"pairs in both orders", {Two(5, 2, 0.75f), Two(2, 5, 0.5f), One(1), Two(0, 1, 0.3f)}, 0xFFFFFFFFu, 1, true,
       false},
      {"four influences", {Four(0, 1, 2, 3, 0.125f, 0.25f), Four(3, 2, 1, 0, 0.0f, 0.25f), One(3)}, 0xFFFFFFFFu, 1,
       true, true},
      {"mixed, cut and aligned", many, 264, 4, true, true},
      {"mixed, aligned to 32", many, 0xFFFFFFFFu, 32, true, true},
      {"equal first bones", {Two(3, 3, 0.5f), One(1), One(1)}, 0xFFFFFFFFu, 1, true, false},
      {"weights after a zero", {{{7, 2, 0, 0}, {0, 1, 0, 0}}, {{0, 9, 1, 0}, {0.5f, 0, 0.5f, 0}}, One(1)},
       0xFFFFFFFFu, 1, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMesh* mesh = Mesh(c.vertices);
    const std::vector<unsigned> before = IndexedVertices(*mesh);
    ASSERT_TRUE(mesh->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, c.limit, c.alignment));
    const auto* data = dynamic_cast<const CAnimateData*>(mesh->GetAnimateData());
    ASSERT_NE(nullptr, data);
    EXPECT_EQ(mesh, data->GetSourceMesh());
    EXPECT_EQ(c.two, data->GetSourceBuffer(1) != nullptr);
    EXPECT_EQ(c.acc, data->GetSourceBuffer(2) != nullptr);
    ExpectSkinsLikeAShader(*mesh, c.vertices, before);
    EXPECT_TRUE(mesh->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, 1, 1)) << "built once";
    EXPECT_EQ(data, mesh->GetAnimateData());
  }
}

TEST_F(AnimateDataBuildTest, GroupLayouts) {
  auto build = [&](const std::vector<Influence>& vertices, uint32_t limit, uint32_t alignment) {
    CMesh* mesh = Mesh(vertices);
    EXPECT_TRUE(mesh->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, limit, alignment));
    return dynamic_cast<const CAnimateData*>(mesh->GetAnimateData());
  };
  // A lone vertex on bone 1 gets a copy: its group holds two.
  const CAnimateData* lone = build({One(0), One(0), One(1)}, 0xFFFFFFFFu, 1);
  ASSERT_NE(nullptr, lone);
  ASSERT_EQ(2u, lone->GetOneBoneEntries().size());
  EXPECT_EQ(2u, lone->GetOneBoneEntries()[1].m_uCount);
  EXPECT_EQ(4u, lone->GetSourceBuffer(0)->GetNumElements());

  // A limit of 10 vertices (264 bytes, alignment 4): 21 vertices cut into
  // 10, 9 and 2; 20 into 10 and 10.
  for (unsigned n : {21u, 20u}) {
    const CAnimateData* cut = build(std::vector<Influence>(n, One(0)), 264, 4);
    ASSERT_NE(nullptr, cut);
    std::vector<unsigned> counts;
    for (unsigned i = 0; i < cut->GetOneBoneEntries().size(); ++i) counts.push_back(cut->GetOneBoneEntries()[i].m_uCount);
    EXPECT_EQ(n == 21 ? std::vector<unsigned>({10, 9, 2}) : std::vector<unsigned>({10, 10}), counts);
  }

  // Alignment 32: one-bone groups start on multiples of 4 vertices.
  const CAnimateData* aligned = build({One(0), One(0), One(0), One(1), One(1), One(2), One(2)}, 0xFFFFFFFFu, 32);
  ASSERT_NE(nullptr, aligned);
  ASSERT_EQ(3u, aligned->GetOneBoneEntries().size());
  for (unsigned i = 0; i < 3; ++i) EXPECT_EQ(4u * i, aligned->GetOneBoneEntries()[i].m_uFirst);

  // Bones 5 then 2 land in the pair (2, 5), the weights following.
  const CAnimateData* pair = build({Two(5, 2, 0.75f), Two(5, 2, 0.75f)}, 0xFFFFFFFFu, 1);
  ASSERT_NE(nullptr, pair);
  ASSERT_EQ(1u, pair->GetTwoBoneEntries().size());
  EXPECT_EQ(2u, pair->GetTwoBoneEntries()[0].m_uBone0);
  EXPECT_EQ(5u, pair->GetTwoBoneEntries()[0].m_uBone1);
  EXPECT_EQ(6u, pair->GetBonesNumber());

  // Four influences: the third and the fourth are both accumulated, each
  // only with a weight above 0.
  const CAnimateData* four = build({Four(0, 1, 2, 3, 0.125f, 0.25f), Four(0, 1, 2, 3, 0.0f, 0.25f)}, 0xFFFFFFFFu, 1);
  ASSERT_NE(nullptr, four);
  unsigned accumulated = 0;
  for (unsigned i = 0; i < four->GetAccEntries().size(); ++i)
    if (four->GetAccEntries()[i].m_uBone == 2 || four->GetAccEntries()[i].m_uBone == 3)
      accumulated += four->GetAccEntries()[i].m_uCount;
  EXPECT_EQ(4u, accumulated) << "bone 2 once (padded to two), bone 3 twice";
}

// Refused builds leave the mesh's order and streams as they were.
TEST_F(AnimateDataBuildTest, RefusedBuildsLeaveTheMeshAlone) {
  struct Case {
    const char* name;
    uint32_t limit, alignment;
    bool dropIndices;  // a mesh without blend indices
  };
  const Case cases[] = {
      {"limit of 0 vertices", 24, 1, false}, {"limit of 1 vertex", 71, 1, false},
      {"alignment 0", 0xFFFFFFFFu, 0, false}, {"no blend indices", 0xFFFFFFFFu, 1, true},
      {"alignment past 16-bit slots", 0xFFFFFFFFu, 0x80000000u, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CMesh* mesh = Mesh({One(0), Two(1, 0, 0.5f), One(1), One(0)});
    if (c.dropIndices) {
      // The vertex stream without its blend indices.
      const SVertexElement noIndices[] = {{0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0},
                                          {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0},
                                          {24, DECLTYPE_FLOAT4, DECLUSAGE_BLENDWEIGHT, 0},
                                          kVertexElementEnd};
      IVertexBuffer* plain = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, 4, noIndices, MEMPOOL_MANAGED);
      mesh->ReplaceVertexBuffer(0, plain);
      plain->Release();
    }
    const IVertexBuffer* stream = mesh->GetVertexBuffer(0);
    const std::vector<unsigned> before = IndexedVertices(*mesh);
    EXPECT_FALSE(mesh->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, c.limit, c.alignment));
    EXPECT_FALSE(mesh->HasAnimateData());
    EXPECT_EQ(stream, mesh->GetVertexBuffer(0));
    EXPECT_EQ(4u, mesh->GetNumVertices());
    EXPECT_EQ(before, IndexedVertices(*mesh));
  }
}

// A vertex without influences lands on its first bone; every vertex gets
// a slot below the new vertex count.
TEST_F(AnimateDataBuildTest, VerticesWithoutInfluencesGetASlot) {
  const std::vector<Influence> vertices = {{{2, 0, 0, 0}, {0, 0, 0, 0}}, One(0), One(0)};
  CMesh* mesh = Mesh(vertices);
  const std::vector<unsigned> before = IndexedVertices(*mesh);
  ASSERT_TRUE(mesh->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, 0xFFFFFFFFu, 1));
  const std::vector<unsigned> after = IndexedVertices(*mesh);
  for (unsigned v : after) EXPECT_LT(v, mesh->GetNumVertices());
  const auto* data = dynamic_cast<const CAnimateData*>(mesh->GetAnimateData());
  const CGrowableArray<GMatrix> palette = Palette(3);
  ASSERT_EQ(3u, data->GetBonesNumber());
  const SVertexElement out[] = {
      {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0}, kVertexElementEnd};
  IVertexBuffer* target =
      CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, mesh->GetNumVertices(), out, MEMPOOL_MANAGED);
  owned_.push_back(target);
  ASSERT_TRUE(data->DoSoftwareSkinning(palette, *target));
  const auto* skinned = static_cast<const Skinned*>(target->Lock(BUFFERLOCK_READONLY));
  const Skinned want = Expected(One(2), GVector3(0, 0, 1), GVector3(0, 1, 0), palette);
  EXPECT_TRUE(Near(want.position, skinned[after[0]].position, 1e-4f));
  target->Unlock();
}

TEST_F(AnimateDataBuildTest, BuiltMeshSurvivesItsRecord) {
  const std::vector<Influence> vertices = {Four(0, 1, 2, 3, 0.125f, 0.25f), Two(1, 0, 0.5f), One(2), One(3)};
  CMesh* mesh = Mesh(vertices);
  const std::vector<unsigned> before = IndexedVertices(*mesh);
  ASSERT_TRUE(mesh->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, 0xFFFFFFFFu, 4));
  const animtest::Bytes bytes = animtest::Save(mesh, ClassId::CMesh);
  CMesh* back = animtest::Load<CMesh>(bytes, ClassId::CMesh);
  ASSERT_NE(nullptr, back);
  owned_.push_back(back);
  ASSERT_NE(nullptr, back->GetAnimateData());
  EXPECT_NE(mesh->GetAnimateData(), back->GetAnimateData());
  ExpectSkinsLikeAShader(*back, vertices, before);

  // Copies keep buffers of their own, the accumulated one included.
  auto* copy = static_cast<CAnimateData*>(CAnimateData::Create());
  owned_.push_back(copy);
  const auto* data = static_cast<const CAnimateData*>(back->GetAnimateData());
  ASSERT_TRUE(data->Copy(*copy));
  ASSERT_NE(nullptr, copy->GetSourceBuffer(2));
  EXPECT_NE(data->GetSourceBuffer(2), copy->GetSourceBuffer(2));
}

}  // namespace
}  // namespace ORV
