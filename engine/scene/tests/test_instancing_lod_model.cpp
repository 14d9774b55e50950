// Instancing LOD models: instances sorted into level ranges by either sort,
// level boundaries, culled instances, the cocktail sort's pass limit, at
// most one sort per frame and only after the camera moved, fixed levels,
// shared groups that survive their models in any order, copies, the radius
// of one instance, and the record with its groups shared again.
#include <gmock/gmock.h>

#include <algorithm>
#include <cstring>

#include "MeshTestSupport.h"
#include "engine/render/InstanceBuffer.h"
#include "engine/scene/Camera.h"
#include "engine/scene/InstancingLODModel3d.h"
#include "orvsdk/core/tests/ArchiveTestSupport.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;
using ::testing::UnorderedElementsAre;
using Model = CInstancingLODModel3d;

// Reads the depths (z of the translation) of instances [first, first+n)
// of a locked or lockable instance buffer.
std::vector<float> InstanceDepths(const IVertexBuffer* buffer, unsigned first, unsigned n) {
  std::vector<float> out;
  SVertexElement translation{};
  buffer->FindVertexElement(&translation, SVertexSemantic{DECLUSAGE_POSITION, 6});
  const uint8_t* data = static_cast<const uint8_t*>(buffer->Lock(BUFFERLOCK_READONLY));
  if (!data) return out;
  for (unsigned i = first; i < first + n && i < buffer->GetNumElements(); ++i) {
    float v[3];
    std::memcpy(v, data + static_cast<size_t>(i) * buffer->GetElementSize() + translation.offset, sizeof v);
    out.push_back(v[2]);
  }
  buffer->Unlock();
  return out;
}

// Records, for every mesh it draws, its tag and the depths of the instance
// range the device was given.
class RangeMaterial final : public StubSettingsMaterial {
 public:
  struct Draw {
    std::string tag;
    std::vector<float> depths;
  };
  RangeMaterial(std::vector<Draw>* draws, const char* tag)
      : StubSettingsMaterial(tag, MATERIAL_PIPELINE_DEFAULT), draws_(draws), tag_(tag) {}
  unsigned GetClassId() const override { return LoggingMaterial::kClassId; }
  int BeginMaterial(const CRenderDeviceStateContext& context) override {
    CRenderDevice* device = context.GetRenderDevice();
    draws_->push_back(Draw{tag_, InstanceDepths(device->GetInstanceBuffer(), device->GetInstanceOffset(),
                                                device->GetNumInstances())});
    return 1;
  }
  eMaterialResult EndMaterial(const CRenderDeviceStateContext&) override { return MATERIAL_SUCCESS; }
  bool BeginPass(const unsigned&, const CRenderDeviceStateContext&) override { return true; }
  bool EndPass() override { return true; }

 private:
  std::vector<Draw>* draws_;
  std::string tag_;
};

class InstancingLODModelTest : public MeshDeviceTest {
 protected:
  void SetUp() override {
    MeshDeviceTest::SetUp();
    Model::SConfig::m_bAdjustDistancesOnCurrentFov = true;
  }
  Model* NewModel() { return Own(static_cast<Model*>(Model::Create())); }
  // Instances on the z axis (scale 1) with translation, scale and key.
  IVertexBuffer* Instances(std::initializer_list<float> depths) {
    InstanceBufferMaker maker;
    for (float z : depths) {
      GMatrix m(IdentityFlag);
      m.SetTranslation(GVector3(0, 0, z));
      maker.AddInstance(m, GColor(0xFFFFFFFFu), GVector2(0, 0));
    }
    return Own(maker.CreateInstanceBuffer(CDX9VertexBuffer::kClassId, InstanceBufferMaker::INSTANCE_SCALE |
                                                                          InstanceBufferMaker::INSTANCE_TRANSLATION |
                                                                          InstanceBufferMaker::INSTANCE_RESERVED));
  }
  // A point-sized triangle (instance radius 0, so keys are exact squared
  // distances) drawing from instances, tagged for the draw log.
  CMesh* InstancedMesh(IVertexBuffer* instances, const char* tag) {
    CMesh* mesh = TriangleMesh({{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}, {0, 1, 2});
    mesh->SetName(TString<char>(tag));
    mesh->SetInstanceBuffer(instances, 0, instances->GetNumElements());
    mesh->AddMaterial(Own(GMemNew<RangeMaterial>(gmem, __FILE__, __LINE__, __func__, &draws_, tag)));
    return mesh;
  }
  // Levels [0, 10), [10, 20), [20, 40): two meshes at level 0, one at each
  // other level, all drawing from one buffer.
  Model* ThreeLevels(IVertexBuffer* instances) {
    Model* model = NewModel();
    const float ranges[3][2] = {{0, 10}, {10, 20}, {20, 40}};
    for (unsigned level = 0; level < 3; ++level) model->SetLodRange(level, ranges[level][0], ranges[level][1]);
    EXPECT_TRUE(model->AddMesh(0, InstancedMesh(instances, "near"), 0));
    EXPECT_TRUE(model->AddMesh(0, InstancedMesh(instances, "near2"), 0));
    EXPECT_TRUE(model->AddMesh(1, InstancedMesh(instances, "mid"), 0));
    EXPECT_TRUE(model->AddMesh(2, InstancedMesh(instances, "far"), Model::ADDMESH_RECOMPUTE));
    return model;
  }
  // A camera at the origin looking down +z with the reference field of
  // view (distances are not corrected) and its near plane at 0.25.
  CCamera* Camera(const GVector3& at = GVector3(0, 0, 0)) {
    CCamera* camera = Own(static_cast<CCamera*>(CCamera::Create()));
    camera->SetProjectionType(eCameraProj_Perspective);
    const float t = Model::SConfig::m_fReferenceTangentHalfFov * 0.25f;
    camera->SetFrustumParams(SFrustumParams(-t, t, t, -t, 0.25f, 1000));
    camera->SetLocalMatrix(GMatrix::IDENTITY);
    camera->SetTranslation(at);
    return camera;
  }
  // Draws the model in the given frame; answers the draws made.
  std::vector<RangeMaterial::Draw> Draw(const Model& model, const CCamera* camera, unsigned frame) {
    draws_.clear();
    device_->SetFrameId(frame);
    CRenderDeviceStateContext context(device_);
    model.Render(context, camera, 0);
    return draws_;
  }
  // Gives every mesh of the model a new draw-logging material tagged with
  // the mesh's name (copies and loads do not carry the test's materials).
  void Retag(Model& model) {
    const CGrowableArray<CMesh*>& meshes = *model.GetMeshArray();
    for (unsigned i = 0; i < meshes.size(); ++i)
      meshes[i]->AddMaterial(
          Own(GMemNew<RangeMaterial>(gmem, __FILE__, __LINE__, __func__, &draws_, meshes[i]->DebugGetName().c_str())));
  }
  static void StripMaterials(Model& model) {
    const CGrowableArray<CMesh*>& meshes = *model.GetMeshArray();
    for (unsigned i = 0; i < meshes.size(); ++i) meshes[i]->AddMaterial(nullptr);
  }
  static bool Sorted(const std::vector<float>& v) { return std::is_sorted(v.begin(), v.end()); }

  std::vector<RangeMaterial::Draw> draws_;
};

::testing::Matcher<const RangeMaterial::Draw&> Drew(const std::string& tag, std::vector<float> depths) {
  return ::testing::AllOf(::testing::Field(&RangeMaterial::Draw::tag, tag),
                          ::testing::Field(&RangeMaterial::Draw::depths, ::testing::UnorderedElementsAreArray(depths)));
}

TEST_F(InstancingLODModelTest, EachSortGroupsTheInstancesIntoLevelRanges) {
  for (uint32_t method : {Model::SORT_PARTITION, Model::SORT_COCKTAIL}) {
    SCOPED_TRACE(method);
    // 10 and 20 lie on level starts; 50 is past every level; -10 is
    // behind the camera.
    IVertexBuffer* instances = Instances({35, 5, 50, 20, 15, -10, 25, 10, 8, 0.5f});
    Model* model = ThreeLevels(instances);
    model->GetConfig().m_uSortMethod = method;
    EXPECT_EQ(1u, model->GetNumInstanceGroups()) << "one buffer, one group";
    EXPECT_EQ(0.0f, model->GetInstanceRadius());
    EXPECT_THAT(Draw(*model, Camera(), 1),
                ElementsAre(Drew("near", {5, 8, 0.5f}), Drew("near2", {5, 8, 0.5f}), Drew("mid", {10, 15}),
                            Drew("far", {20, 25, 35})));
    Model::InstanceInfo info{};
    EXPECT_TRUE(model->FindOutOfRangeInstance(&info));
    EXPECT_EQ(Model::NO_INSTANCE, info.m_uInstance);
  }
}

TEST_F(InstancingLODModelTest, CocktailPassLimitSpreadsTheSortOverFrames) {
  IVertexBuffer* instances = Instances({38, 36, 34, 32, 30, 28, 26, 24, 22, 20, 18, 16, 14, 12, 10, 8, 6, 4});
  Model* model = ThreeLevels(instances);
  model->GetConfig().m_uSortMethod = Model::SORT_COCKTAIL;
  model->GetConfig().m_uCocktailPassLimit = 1;
  CCamera* camera = Camera();
  const unsigned n = instances->GetNumElements();
  model->PrepareForRendering(device_, camera);
  std::vector<float> depths = InstanceDepths(model->GetInstanceGroup(0)->m_pActive, 0, n);
  // One forward and one backward pass: the extremes are in place, the
  // rest is not yet ordered.
  EXPECT_EQ(4.0f, depths.front());
  EXPECT_EQ(38.0f, depths.back());
  EXPECT_FALSE(Sorted(depths));
  // Both buffers progress in turn until each is ordered; a sort of n
  // instances never needs more than n pass pairs.
  unsigned sorts = 1;
  while (!Sorted(depths) && sorts < 2 * n) {
    model->PrepareForRendering(device_, camera);
    depths = InstanceDepths(model->GetInstanceGroup(0)->m_pActive, 0, n);
    ++sorts;
  }
  EXPECT_TRUE(Sorted(depths));
  EXPECT_GT(sorts, 2u) << "a reversed list takes several sorts";
}

TEST_F(InstancingLODModelTest, SortsAtMostOncePerFrameAndOnlyAfterTheCameraMoved) {
  Model* model = ThreeLevels(Instances({30, 5, 15}));
  CCamera* camera = Camera();
  auto active = [&] { return model->GetInstanceGroup(0)->m_pActive; };
  const IVertexBuffer* before = active();
  struct Step {
    const char* what;
    unsigned frame;
    GVector3 at;
    bool sorts;
  } steps[] = {
      {"first frame", 0, {0, 0, 0}, true},
      {"same frame again", 0, {0, 0, 0}, false},
      {"new frame, camera still", 1, {0, 0, 0}, false},
      {"same frame, camera moved", 1, {0, 0, 1}, false},
      {"new frame, camera moved", 2, {0, 0, 1}, true},
  };
  for (const Step& s : steps) {
    camera->SetTranslation(s.at);
    Draw(*model, camera, s.frame);
    EXPECT_EQ(s.sorts, active() != before) << s.what;
    before = active();
    EXPECT_EQ(s.frame, model->GetLastSortFrame()) << s.what;
  }
  model->GetConfig().m_bSortOnRender = false;
  camera->SetTranslation(GVector3(0, 0, 2));
  Draw(*model, camera, 3);
  EXPECT_EQ(before, active()) << "sort on render off";
}

TEST_F(InstancingLODModelTest, FixedLevelDrawsEveryInstanceWithOneLevel) {
  Model* model = ThreeLevels(Instances({35, 5, -10}));
  unsigned first = 9, end = 9;
  model->GetConfig().m_bFixedLevel = true;
  model->GetConfig().m_uFixedLevel = 7;
  model->GetCurrentLodRange(first, end);
  EXPECT_EQ(2u, first);
  EXPECT_EQ(3u, end);
  EXPECT_THAT(Draw(*model, Camera(), 1), ElementsAre(Drew("far", {35, 5, -10})));

  Model* empty = NewModel();
  empty->GetConfig().m_bFixedLevel = true;
  empty->GetCurrentLodRange(first, end);
  EXPECT_EQ(first, end) << "no levels: nothing";
  EXPECT_TRUE(Draw(*empty, Camera(), 1).empty());
  EXPECT_EQ(MESH_FAILURE, empty->SetCurrentInstanceBufferRange(0, 0));
}

TEST_F(InstancingLODModelTest, MeshesShareGroupsByBufferAndRepeatsAddNothing) {
  IVertexBuffer* a = Instances({1, 2});
  IVertexBuffer* b = Instances({3});
  Model* model = NewModel();
  CMesh* first = InstancedMesh(a, "a");
  EXPECT_TRUE(model->AddMesh(0, first, 0));
  EXPECT_TRUE(model->AddMesh(1, InstancedMesh(a, "a2"), 0));
  EXPECT_TRUE(model->AddMesh(1, InstancedMesh(b, "b"), 0));
  EXPECT_EQ(2u, model->GetNumInstanceGroups());
  EXPECT_EQ(2u, model->GetNumLODs());

  const int held = first->GetRefCounter();
  EXPECT_FALSE(model->AddMesh(0, first, 0)) << "already in the level";
  EXPECT_EQ(held, first->GetRefCounter());
  EXPECT_EQ(1u, model->GetNumLodMeshes(0));

  CMesh* plain = TriangleMesh({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}});
  EXPECT_FALSE(model->AddMesh(0, plain, 0)) << "no instance buffer";
  EXPECT_EQ(3u, model->GetMeshArray()->size());
}

TEST_F(InstancingLODModelTest, InstanceRadiusOfMeshGeometry) {
  EXPECT_EQ(1.0f, NewModel()->ComputeInstanceRadius()) << "no meshes";
  Model* model = NewModel();
  CMesh* mesh = TriangleMesh({{1, 1, 1}, {3, 1, 1}, {3, 3, 3}});
  mesh->SetInstanceBuffer(Instances({1}), 0, 1);
  model->AddMesh(0, mesh, 0);
  // Half the diagonal of (1,1,1)-(3,3,3) plus the distance of (2,2,2).
  EXPECT_NEAR(std::sqrt(3.0f) + std::sqrt(12.0f), model->ComputeInstanceRadius(), 1e-5f);
}

TEST_F(InstancingLODModelTest, SourceAndInstanceGoInEitherOrder) {
  for (bool sourceFirst : {true, false}) {
    SCOPED_TRACE(sourceFirst);
    IVertexBuffer* instances = Instances({5, 15});
    auto* source = static_cast<Model*>(Model::Create());
    auto* instance = static_cast<Model*>(Model::Create());
    source->AddMesh(0, InstancedMesh(instances, "a"), 0);
    source->SetLodRange(0, 0, 100);
    source->Instance(*instance);
    ASSERT_EQ(1u, instance->GetNumInstanceGroups());
    EXPECT_EQ(source->GetInstanceGroup(0), instance->GetInstanceGroup(0));
    EXPECT_EQ(2u, source->GetInstanceGroup(0)->GetHolders());
    Model* survivor = sourceFirst ? instance : source;
    (sourceFirst ? source : instance)->Release();
    EXPECT_EQ(1u, survivor->GetInstanceGroup(0)->GetHolders());
    EXPECT_THAT(Draw(*survivor, Camera(), 1), ElementsAre(Drew("a", {5, 15})));
    // The last holder frees the group and its buffers (the sanitizers
    // report a double release or a leak).
    survivor->Release();
  }
}

TEST_F(InstancingLODModelTest, CopyDrawsFromItsOwnBuffers) {
  IVertexBuffer* instances = Instances({35, 5, 15});
  Model* model = ThreeLevels(instances);
  model->GetConfig().m_uSortMethod = Model::SORT_COCKTAIL;
  Model* copy = NewModel();
  model->Copy(*copy, nullptr);
  ASSERT_EQ(1u, copy->GetNumInstanceGroups());
  EXPECT_NE(model->GetInstanceGroup(0), copy->GetInstanceGroup(0));
  EXPECT_NE(instances, copy->GetInstanceGroup(0)->m_pActive);
  EXPECT_EQ(Model::SORT_COCKTAIL, copy->GetConfig().m_uSortMethod);
  EXPECT_NE(model->GetMesh(2, 0), copy->GetMesh(2, 0));
  Retag(*copy);
  EXPECT_THAT(Draw(*copy, Camera(), 1),
              ElementsAre(Drew("near", {5}), Drew("near2", {5}), Drew("mid", {15}), Drew("far", {35})));
}

class InstancingLODModelArchiveTest : public InstancingLODModelTest {
 protected:
  static std::vector<uint8_t> Save(const CObject3d* object) { return SaveRecord(object); }
  Model* Load(const std::vector<uint8_t>& bytes) { return LoadRecord<Model>(bytes); }
};

TEST_F(InstancingLODModelArchiveTest, RecordRoundTripsWithGroupsSharedAgain) {
  Model* model = ThreeLevels(Instances({35, 5, 15}));
  model->GetConfig().m_uSortMethod = Model::SORT_COCKTAIL;
  model->GetConfig().m_uCocktailPassLimit = 3;
  Draw(*model, Camera(), 1);
  StripMaterials(*model);
  Model* back = Load(Save(model));
  ASSERT_NE(nullptr, back);
  Retag(*back);
  EXPECT_EQ(3u, back->GetNumLODs());
  ASSERT_EQ(1u, back->GetNumInstanceGroups());
  EXPECT_EQ(1u, back->GetInstanceGroup(0)->GetHolders());
  EXPECT_NE(back->GetInstanceGroup(0)->m_pActive, back->GetInstanceGroup(0)->m_pBack);
  float start = 0, end = 0;
  back->GetLodRange(1, start, end);
  EXPECT_EQ(10.0f, start);
  EXPECT_EQ(20.0f, end);
  EXPECT_THAT(back->GetLodDistances(), ElementsAre(0.0f, 10.0f, 20.0f, 40.0f));
  EXPECT_EQ(Model::SORT_COCKTAIL, back->GetConfig().m_uSortMethod);
  EXPECT_EQ(3u, back->GetConfig().m_uCocktailPassLimit);
  EXPECT_EQ(0u, back->GetLastSortFrame());
  // The loaded model draws the ranges of the saved sort until the camera
  // moves.
  EXPECT_THAT(Draw(*back, Camera(), 1),
              ElementsAre(Drew("near", {5}), Drew("near2", {5}), Drew("mid", {15}), Drew("far", {35})));
}

TEST_F(InstancingLODModelArchiveTest, DamagedRecordsLoadNothingUnsafe) {
  Model* model = ThreeLevels(Instances({35, 5, 15}));
  Draw(*model, Camera(), 1);
  StripMaterials(*model);
  const std::vector<uint8_t> bytes = Save(model);
  CCamera* camera = Camera(GVector3(0, 0, 1));
  for (size_t at = 0; at < bytes.size(); ++at)
    for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x08)}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[at] ^= mask;
      Model* back = Load(damaged);
      if (!back) continue;
      // Whatever loads draws inside its buffers, sorted or not.
      Draw(*back, nullptr, 1);
      Draw(*back, camera, 2);
      back->GetConfig().m_bFixedLevel = true;
      Draw(*back, camera, 3);
    }
}

}  // namespace
}  // namespace ORV
