// Software skinning data: one-bone, two-bone and accumulated groups skinned
// into a target buffer from a palette, entries that reach past the palette
// or the buffers left out, copies with buffers of their own (also through a
// mesh copy), and the record's round trip.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/AnimateData.h"
#include "engine/anim/tests/AnimTestSupport.h"
#include "engine/render/VertexBuffer.h"
#include "engine/render/tests/RenderTestSupport.h"
#include "engine/anim/SkeletonManager.h"
#include "engine/render/Material.h"
#include "engine/scene/AnimatedLODModel3d.h"
#include "engine/scene/AnimatedModel3d.h"
#include "engine/scene/Mesh.h"
#include "engine/scene/MeshManager.h"

namespace ORV {
namespace {

using animtest::Near;

// Drives CPU skinning with hand-made groups whose results can be worked out by hand. The fixture
// builds a two-vertex one-bone group, a two-bone group and an accumulated group that adds to the
// same vertex, then compares the target buffer with fixed numbers. The same check runs on the
// original, a copy, a reloaded record and a copied mesh, so a loss on any of these paths shows as
// a wrong vertex. The last two tests go through models, where a skeleton supplies the matrices and
// the result lands in output buffers the model owns. Objects are reference counted, and the tests
// release what they create.
const SVertexElement kPositionNormal[] = {
    {0, DECLTYPE_FLOAT3, DECLUSAGE_POSITION, 0}, {12, DECLTYPE_FLOAT3, DECLUSAGE_NORMAL, 0}, kVertexElementEnd};

class AnimateDataTest : public RenderDeviceTest {
 protected:
  void SetUp() override {
    RenderDeviceTest::SetUp();
    animtest::RegisterAll();
    RegisterBufferArchiveTypes();
  }

  // A buffer of position-and-normal vertices.
  static IVertexBuffer* Buffer(std::initializer_list<std::pair<GVector3, GVector3>> vertices) {
    IVertexBuffer* b = CVertexBufferManager::Create(ClassId::CDX9VertexBuffer, static_cast<unsigned>(vertices.size()),
                                                    kPositionNormal, MEMPOOL_MANAGED);
    auto* f = static_cast<float*>(b->Lock(BUFFERLOCK_WRITE));
    // Components are packed one by one into six floats, 24 bytes, which is the stride
    // kPositionNormal describes. The write therefore doesn't depend on how GVector3 is laid out in
    // memory.
    for (const auto& [p, n] : vertices) {
      const float v[6] = {p.x, p.y, p.z, n.x, n.y, n.z};
      std::memcpy(f, v, sizeof v);
      f += 6;
    }
    b->Unlock();
    return b;
  }

  // Vertices 0 and 1 on bone 0; vertex 2 half on bone 0, half on bone 1,
  // plus a quarter of an accumulated influence of bone 1. With stray
  // entries, one names bone 9, past any palette used here, and one reaches
  // past its buffer (skinning leaves both out; a record refuses them).
  static CAnimateData* ThreeVertexData(bool stray) {
    // The caller gets the reference from Create and has to release it.
    auto* data = static_cast<CAnimateData*>(CAnimateData::Create());
    IVertexBuffer* sk1 = Buffer({{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}});
    IVertexBuffer* sk2 = Buffer({{{0, 0, 0}, {1, 0, 0}}});
    IVertexBuffer* acc = Buffer({{{4, 0, 0}, {0, 1, 0}}});
    CGrowableArray<CAnimateData::SK_OneBone> one;
    one.push_back({0, 0, 2, 2});
    if (stray) one.push_back({9, 0, 2, 2});
    CGrowableArray<CAnimateData::SK_TwoBone> two;
    // One vertex bound to bones 0 and 1. Its result goes to target vertex 2, directly behind the
    // two that the one-bone group fills.
    two.push_back({0, 1, 0, 2, 1, 1, 1});
    CGrowableArray<CAnimateData::SK_AccBone> accEntries;
    accEntries.push_back({1, 0, uint16_t(stray ? 5 : 1), 1, 1, 1});  // past the buffer: stops at its end
    // The two-bone group needs two weights for its single vertex, 0.5 for each bone. The
    // accumulated group has one weight, 0.25, and one target index, 2, so its share is added to
    // the vertex the two-bone group writes.
    CGrowableArray<float> w2(2, 0.5f), wa(1, 0.25f);
    CGrowableArray<uint16_t> targets(1, uint16_t(2));
    data->SetOneBoneEntries(one, sk1);
    data->SetTwoBoneEntries(two, sk2, w2);
    data->SetAccEntries(accEntries, acc, wa, targets);
    data->SetBonesNumber(2);
    // The data goes on using these buffers after the function has dropped its own references, so
    // it has to hold references itself.
    sk1->Release();
    sk2->Release();
    acc->Release();
    return data;
  }

  // Both bones only translate, so positions reveal which bone was applied while normals must come
  // through unturned.
  static CGrowableArray<GMatrix> Palette() {
    CGrowableArray<GMatrix> palette(2, GMatrix(IdentityFlag));
    palette[0].SetTranslation(GVector3(1, 0, 0));
    palette[1].SetTranslation(GVector3(0, 2, 0));
    return palette;
  }

  // Works for data built with or without stray entries, since both must give the same three
  // vertices. The numbers are tied to ThreeVertexData and Palette; a change to either has to be
  // carried over here.
  static void ExpectSkinned(const CAnimateData& data) {
    IVertexBuffer* target = Buffer({{}, {}, {}});
    ASSERT_TRUE(data.DoSoftwareSkinning(Palette(), *target));
    const auto* f = static_cast<const float*>(target->Lock(BUFFERLOCK_READONLY));
    // Reads three floats of vertex v from float offset o: 0 for the position, 3 for the normal.
    // The normal of vertex 2, for example, starts at float 2 * 6 + 3 = 15.
    auto at = [f](unsigned v, unsigned o) { return GVector3(f[v * 6 + o], f[v * 6 + o + 1], f[v * 6 + o + 2]); };
    EXPECT_TRUE(Near(GVector3(1, 0, 0), at(0, 0)));
    EXPECT_TRUE(Near(GVector3(2, 0, 0), at(1, 0)));
    EXPECT_TRUE(Near(GVector3(0, 0, 1), at(1, 3)));
    // 0.5 (1, 0, 0) + 0.5 (0, 2, 0), then 0.25 of (4, 2, 0).
    EXPECT_TRUE(Near(GVector3(1.5f, 1.5f, 0), at(2, 0)));
    // The two-bone part keeps the normal (1, 0, 0), and the accumulated part adds 0.25 of (0, 1,
    // 0). The sum is expected as it is, not brought back to unit length.
    EXPECT_TRUE(Near(GVector3(1, 0.25f, 0), at(2, 3)));
    target->Unlock();
    target->Release();
  }
};

TEST_F(AnimateDataTest, GroupsSkinIntoTheTargetFromThePalette) {
  CAnimateData* data = ThreeVertexData(true);
  // The stray one-bone entry covers the same two source vertices as the good one, so applying it
  // would disturb vertices 0 and 1. Skinning must still return true: an entry left out doesn't
  // fail the call.
  ExpectSkinned(*data);
  // A target of another vertex size is refused.
  IVertexBuffer* wrong = CVertexBufferManager::Create(0x1476B85Cu, 3, nullptr, MEMPOOL_MANAGED);
  EXPECT_FALSE(data->DoSoftwareSkinning(Palette(), *wrong));
  wrong->Release();
  data->Release();
}

TEST_F(AnimateDataTest, CopiesAndRecordsCarryEverything) {
  CAnimateData* data = ThreeVertexData(false);
  auto* copy = static_cast<CAnimateData*>(CAnimateData::Create());
  ASSERT_TRUE(data->Copy(*copy));
  // Releasing the source before the copy is used makes the check meaningful, as the copy can no
  // longer lean on anything the source kept alive.
  data->Release();  // the copy's buffers are its own
  ExpectSkinned(*copy);

  // The record is taken from the copy, not from the first object, so a field lost in Copy would
  // also be missing after the reload.
  const animtest::Bytes bytes = animtest::Save(copy, ClassId::CAnimateData);
  CAnimateData* back = animtest::Load<CAnimateData>(bytes, ClassId::CAnimateData);
  ASSERT_NE(nullptr, back);
  EXPECT_EQ(2u, back->GetBonesNumber());
  ExpectSkinned(*back);

  CMesh* mesh = CMeshManager::Create();
  mesh->SetAnimateData(back);
  CMesh* meshCopy = CMeshManager::Create();
  mesh->Copy(*meshCopy, nullptr);
  // The null check has to come first: a null pointer would also pass the inequality below.
  ASSERT_NE(nullptr, meshCopy->GetAnimateData());
  EXPECT_NE(mesh->GetAnimateData(), meshCopy->GetAnimateData()) << "a copied mesh skins with data of its own";
  ExpectSkinned(*static_cast<CAnimateData*>(meshCopy->GetAnimateData()));
  meshCopy->Release();
  mesh->Release();
  back->Release();
  copy->Release();
}

// Cut short at every byte and hit at every byte, the record fails cleanly;
// whatever loads skins without reaching past its palette or buffers.
TEST_F(AnimateDataTest, DamagedRecordsNeverReachPastTheirBuffers) {
  // Built without stray entries because a record refuses them, and the intact bytes have to load
  // completely before damage means anything.
  CAnimateData* data = ThreeVertexData(false);
  const animtest::Bytes bytes = animtest::Save(data, ClassId::CAnimateData);
  data->Release();
  IVertexBuffer* target = Buffer({{}, {}, {}});
  const CGrowableArray<GMatrix> palette = Palette();
  // The record, then the archive's end: eARCHIVE_END only for a whole file.
  auto attempt = [&](const animtest::Bytes& input) {
    MemoryInputStream in(input.data(), static_cast<unsigned>(input.size()));
    Archive reader;
    if (reader.BeginLoad(in) != eARCHIVE_OK) return reader.GetLastResult();
    CAnimateData* back = nullptr;
    reader.LoadObject(back, ClassId::CAnimateData);
    // Skinning runs as soon as the object has loaded without error, before the rest of the archive
    // is read. Its return value is ignored, since a damaged record may load and then be refused.
    if (back && reader.GetLastResult() == eARCHIVE_OK) back->DoSoftwareSkinning(palette, *target);
    const eArchiveResult result = reader.GetLastResult() == eARCHIVE_OK ? reader.LoadAll() : reader.GetLastResult();
    reader.Clear();
    return result;
  };
  // The intact record must reach eARCHIVE_END, otherwise the loop below would pass for the wrong
  // reason.
  ASSERT_EQ(eARCHIVE_END, attempt(bytes));
  for (size_t length = 0; length < bytes.size(); ++length)
    EXPECT_NE(eARCHIVE_END, attempt(animtest::Bytes(bytes.begin(), bytes.begin() + length))) << length;
  // Each byte is replaced in turn by 0x00, by 0xFF and by itself with the top bit flipped. A byte
  // that is already 0x00 stays the same in the first round and becomes 0x80 in the third, so no
  // particular result can be demanded.
  for (size_t at = 0; at < bytes.size(); ++at)
    for (uint8_t value : {uint8_t(0x00), uint8_t(0xFF), uint8_t(bytes[at] ^ 0x80)}) {
      animtest::Bytes bad = bytes;
      bad[at] = value;
      attempt(bad);  // any result; the sanitizers watch
    }
  target->Release();
}

TEST_F(AnimateDataTest, SoftwareSkinnedModelDrawsItsOwnOutputBuffer) {
  // A mesh of two vertices on bone 0, with a texture-coordinate stream.
  CMesh* mesh = CMeshManager::Create();
  IVertexBuffer* positions = Buffer({{{0, 0, 0}, {0, 0, 1}}, {{1, 0, 0}, {0, 0, 1}}});
  IVertexBuffer* uv = CVertexBufferManager::Create(0xC9E09ED1u, 2, nullptr, MEMPOOL_MANAGED);
  mesh->AddVertexBuffer(positions);
  mesh->AddVertexBuffer(uv);
  auto* data = static_cast<CAnimateData*>(CAnimateData::Create());
  CGrowableArray<CAnimateData::SK_OneBone> one;
  one.push_back({0, 0, 2, 2});
  // The group's source is the mesh's own position stream, the one the model later has to replace
  // with its output buffer when drawing.
  data->SetOneBoneEntries(one, positions);
  mesh->SetAnimateData(data);
  auto* model = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  EXPECT_FALSE(model->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, 1, 1)) << "no meshes yet";
  model->AddMesh(mesh, false);
  CSkeleton* skeleton = CSkeletonManager::Create();
  CBone* bone = static_cast<CBone*>(CBone::Create());
  GMatrix up(IdentityFlag);
  up.SetTranslation(GVector3(0, 3, 0));
  // The bone's local matrix is the sole source of movement here, so a rise of 3 along y in the
  // output proves that the palette came from the skeleton.
  bone->SetLocalMatrix(up);
  skeleton->AddBone(bone);
  model->SetSkeleton(skeleton, false);
  model->EnableSoftwareSkinning(true);
  ASSERT_TRUE(model->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, 1, 1));
  ASSERT_EQ(1u, model->GetOutputBuffers().size());
  const CGrowableArray<IVertexBuffer*>* streams = model->GetStreamList(0);
  ASSERT_NE(nullptr, streams);
  ASSERT_EQ(2u, streams->size()) << "the output buffer and the texture coordinates";
  // Stream 0 is swapped for the skinned output, while the texture coordinates, which skinning
  // doesn't touch, are the mesh's own buffer and not a copy.
  EXPECT_EQ(model->GetOutputBuffers()[0], (*streams)[0]);
  EXPECT_EQ(uv, (*streams)[1]);

  {
    // The inner scope ends the state context before the device is inspected, so the two checks
    // below see what rendering leaves behind.
    CRenderDeviceStateContext context(device_);
    model->Render(context, nullptr, CModel3d::RENDER_OVERRIDE_MATERIAL);
  }
  EXPECT_EQ(nullptr, device_->GetOverrideMaterial());
  EXPECT_EQ(nullptr, device_->GetSkinMatrixPalette());
  const auto* f = static_cast<const float*>(model->GetOutputBuffers()[0]->Lock(BUFFERLOCK_READONLY));
  ASSERT_NE(nullptr, f);
  // Floats 6 to 8 are the position of the second vertex: (1, 0, 0) raised by the bone's (0, 3, 0).
  EXPECT_TRUE(Near(GVector3(1, 3, 0), GVector3(f[6], f[7], f[8])));
  model->GetOutputBuffers()[0]->Unlock();

  auto* instance = static_cast<CAnimatedModel3d*>(CAnimatedModel3d::Create());
  model->Instance(*instance);
  ASSERT_EQ(1u, instance->GetOutputBuffers().size());
  // An instance may be posed differently from its model, so it needs an output buffer of its own
  // even though it shares the skeleton.
  EXPECT_NE(model->GetOutputBuffers()[0], instance->GetOutputBuffers()[0]);
  EXPECT_EQ(skeleton, instance->GetSkeleton());
  instance->Release();
  model->Release();
  skeleton->Release();
  bone->Release();
  data->Release();
  mesh->Release();
  positions->Release();
  uv->Release();
}

TEST_F(AnimateDataTest, SoftwareSkinnedLODModelSkinsOnlyTheDrawnLevel) {
  auto* model = static_cast<AnimatedLODModel3d*>(AnimatedLODModel3d::Create());
  std::vector<Object*> held;
  // Two levels with range ends 10 and 20, each with its own mesh, positions and skinning data. The
  // references go into held because the model is still using the objects when the loop body ends.
  for (float end : {10.0f, 20.0f}) {
    CMesh* mesh = CMeshManager::Create();
    IVertexBuffer* positions = Buffer({{{1, 0, 0}, {0, 0, 1}}, {{2, 0, 0}, {0, 0, 1}}});
    mesh->AddVertexBuffer(positions);
    auto* data = static_cast<CAnimateData*>(CAnimateData::Create());
    CGrowableArray<CAnimateData::SK_OneBone> one;
    one.push_back({0, 0, 2, 2});
    data->SetOneBoneEntries(one, positions);
    mesh->SetAnimateData(data);
    CGrowableArray<CMesh*> level;
    level.push_back(mesh);
    model->AddLODLevel(level, end, false);
    held.insert(held.end(), {mesh, positions, data});
  }
  CSkeleton* skeleton = CSkeletonManager::Create();
  CBone* bone = static_cast<CBone*>(CBone::Create());
  GMatrix up(IdentityFlag);
  up.SetTranslation(GVector3(0, 5, 0));
  bone->SetLocalMatrix(up);
  skeleton->AddBone(bone);
  // Both levels get the same skeleton, so a difference between their output buffers can come only
  // from which level was drawn.
  model->SetSkeleton(0, skeleton, false);
  model->SetSkeleton(1, skeleton, false);
  model->EnableSoftwareSkinning(true);
  ASSERT_TRUE(model->CreateSoftwareSkinData(ClassId::CDX9VertexBuffer, 1, 1));
  ASSERT_EQ(2u, model->GetOutputBuffers().size());
  model->SetActiveLOD(1);
  {
    CRenderDeviceStateContext context(device_);
    model->Render(context, nullptr, 0);
  }
  EXPECT_EQ(nullptr, device_->GetSkinMatrixPalette());
  for (unsigned level = 0; level < 2; ++level) {
    const auto* f = static_cast<const float*>(model->GetOutputBuffers()[level]->Lock(BUFFERLOCK_READONLY));
    ASSERT_NE(nullptr, f);
    // The source vertices have y = 0 and the bone lifts by 5. The drawn level 1 must therefore
    // read 5, and level 0 must still read 0; skinning both levels would give 5 twice.
    EXPECT_EQ(level == 1 ? 5.0f : 0.0f, f[1]) << level;
    model->GetOutputBuffers()[level]->Unlock();
  }
  model->Release();
  skeleton->Release();
  bone->Release();
  for (Object* o : held) o->Release();
}

}  // namespace
}  // namespace ORV
