// Instanced models: made from a world object, drawn at every instance
// (shifted by their own placement), bounds over the instances, picks that
// never hit, equality, copies, and the record.
#include <gmock/gmock.h>

#include "WorldTestSupport.h"
#include "engine/scene/InstancedModel3d.h"
#include "engine/scene/Model3d.h"

namespace ORV {
namespace {

using ::testing::ElementsAre;

// A probe that logs where it is drawn (x of its world position).
class PlacedProbe final : public ProbeObject {
 public:
  // Reads the world matrix at the moment of the draw, so the log shows where the instanced model
  // had placed the probe for that instance.
  void Render(const CRenderDeviceStateContext&, const CCamera*, uint32_t) const override {
    if (places) places->push_back(GetWorldMatrix().GetTranslation().x);
  }
  // Not owned. While it is null the probe draws without logging.
  std::vector<float>* places = nullptr;
};

GMatrix At(float x, float y = 0, float z = 0, float scale = 1) {
  GMatrix m(IdentityFlag);
  m.ApplyScale(GVector3(scale, scale, scale));
  m.SetTranslation(GVector3(x, y, z));
  return m;
}

class InstancedModelTest : public WorldDeviceTest {
 protected:
  CInstancedModel3d* NewInstanced() { return Own(static_cast<CInstancedModel3d*>(CInstancedModel3d::Create())); }
  PlacedProbe* Placed() {
    PlacedProbe* p = Own(GMemNew<PlacedProbe>(gmem, __FILE__, __LINE__, __func__));
    // All probes share one list, so the log also keeps the draw order between a parent and its
    // child.
    p->places = &places_;
    return p;
  }
  // A model of one triangle filling x, y in [-1, 1] at z = 0.
  CModel3d* Triangle() {
    CModel3d* model = Own(static_cast<CModel3d*>(CModel3d::Create()));
    model->AddMesh(TriangleMesh({{-1, -1, 0}, {1, -1, 0}, {-1, 1, 0}}), true);
    return model;
  }
  std::vector<float> DrawPlaces(const CObject3d& object) {
    // Cleared first, so each result holds the draws of one call. It is returned by value and later
    // calls leave it alone.
    places_.clear();
    CRenderDeviceStateContext context(device_);
    object.Render(context, nullptr, 0);
    return places_;
  }
  std::vector<float> places_;
};

TEST_F(InstancedModelTest, MadeFromAWorldObjectWithoutParent) {
  CGenericWorld* world = NewWorld<CGenericWorld>(ClassId::CGenericWorld);
  ASSERT_NE(nullptr, world);
  CObjects3dManager& objects = world->GetObjects3dManager();
  CObject3d* parent = Probe("parent", 0, 0, 0);
  CObject3d* child = Probe("child", 1, 0, 0);
  parent->AddChild(child);
  objects.AddHierarchy(parent);
  // Counted after the hierarchy is added, as the baseline for the refused call below.
  const unsigned listed = objects.GetSize();

  EXPECT_EQ(nullptr, CInstancedModel3d::CreateInstancedModel3d(world, child));
  EXPECT_EQ(listed, objects.GetSize()) << "a child is refused and nothing changes";

  CInstancedModel3d* model = Own(CInstancedModel3d::CreateInstancedModel3d(world, parent));
  ASSERT_NE(nullptr, model);
  // On success the world object becomes the inner model and gives its name to the new model, which
  // takes its place in the manager. The child leaves the manager together with its parent.
  EXPECT_EQ(parent, model->GetInnerModel());
  EXPECT_STREQ("parent", model->DebugGetName().c_str());
  EXPECT_EQ(0u, model->GetNumInstances());
  EXPECT_TRUE(objects.Contains(model));
  EXPECT_FALSE(objects.Contains(parent));
  EXPECT_FALSE(objects.Contains(child));
}

TEST_F(InstancedModelTest, DrawsTheInnerModelAtEveryInstance) {
  CInstancedModel3d* model = NewInstanced();
  PlacedProbe* inner = Placed();
  PlacedProbe* innerChild = Placed();
  // The offset of 100 tells child draws from parent draws: instance x = 2 logs 2 and then 102.
  innerChild->SetTranslation(GVector3(100, 0, 0));
  inner->AddChild(innerChild);
  model->SetInnerModel(inner, true);
  EXPECT_TRUE(DrawPlaces(*model).empty()) << "no instances";

  for (float x : {1.0f, 2.0f, 3.0f}) model->AddInstance(At(x), true, GColor(0xFFFFFFFFu), false);
  struct Case {
    const char* what;
    float shift;
    std::vector<float> places;
  } cases[] = {
      {"identity placement", 0, {1, 101, 2, 102, 3, 103}},
      {"placed at x = 10", 10, {11, 111, 12, 112, 13, 113}},
  };
  for (const Case& c : cases) {
    model->SetLocalMatrix(At(c.shift));
    EXPECT_EQ(c.places, DrawPlaces(*model)) << c.what;
  }
  model->SetLocalMatrix(GMatrix(IdentityFlag));
  // Removing index 1 drops x = 2 and moves the later instance down, so index 1 now means x = 3.
  // Indices held across a removal go stale.
  model->RemoveInstance(1, false);
  EXPECT_THAT(DrawPlaces(*model), ElementsAre(1, 101, 3, 103));
  EXPECT_EQ(3.0f, model->GetInnerModel(1)->GetLocalMatrix().GetTranslation().x);
}

TEST_F(InstancedModelTest, BoundsCoverEveryInstance) {
  CInstancedModel3d* model = NewInstanced();
  model->SetInnerModel(Triangle(), false);
  // At x = 50 this child would clearly widen the bounds if children were counted while there are
  // no instances.
  model->AddChild(Probe("child", 50, 0, 0));
  model->RecomputeBoundingVolumes(CObject3d::RECOMPUTE_SPHERE | CObject3d::RECOMPUTE_BOX);
  // Without instances: the origin and a zero sphere, children ignored.
  EXPECT_EQ(GVector3(0, 0, 0), model->GetLocalBoundingBox()->GetInfVertex());
  EXPECT_EQ(GVector3(0, 0, 0), model->GetLocalBoundingBox()->GetSupVertex());
  EXPECT_EQ(0.0f, model->GetLocalBoundingSphere().GetRadius());

  // Taken out so that the bounds below come from the instances alone.
  model->RemoveChild(const_cast<CObject3d*>(model->GetChildren()[0]));
  model->AddInstance(At(-10), true, GColor(0u), false);
  // Only this last add passes true at the end, and the box read next covers both instances, so one
  // recompute serves the whole batch.
  model->AddInstance(At(10, 0, 0, 2), true, GColor(0u), true);
  const CAABoundingBox& box = *model->GetLocalBoundingBox();
  // The triangle reaches 1 from its origin: -10 - 1 = -11 on the left, 10 + 2 x 1 = 12 on the
  // right, and 2 x 1 = 2 upwards.
  EXPECT_NEAR(-11.0f, box.GetInfVertex().x, 1e-4f);
  EXPECT_NEAR(12.0f, box.GetSupVertex().x, 1e-4f);
  EXPECT_NEAR(2.0f, box.GetSupVertex().y, 1e-4f);
  const CBoundingSphere& sphere = model->GetLocalBoundingSphere();
  // (12, 2, 0) is a corner of the scaled instance's box and not a triangle vertex, so the sphere
  // must cover more than the geometry itself. Only coverage is checked, with a little slack for
  // rounding.
  EXPECT_GE(sphere.GetRadius() + 1e-3f, (GVector3(12, 2, 0) - sphere.GetCenter()).Length());
  EXPECT_GE(sphere.GetRadius() + 1e-3f, (GVector3(-11, -1, 0) - sphere.GetCenter()).Length());

  model->ClearInstances();
  EXPECT_NEAR(12.0f, model->GetLocalBoundingBox()->GetSupVertex().x, 1e-4f) << "kept until a recompute";
}

TEST_F(InstancedModelTest, PicksNeverHit) {
  CModel3d* triangle = Triangle();
  SPickData direct{};
  // The line runs along +z through (-0.5, -0.5), which lies inside the triangle because x + y is
  // below 0, and meets it after 5 units, well within the limit of 100.
  direct.m_vOrigin = GVector3(-0.5f, -0.5f, -5);
  direct.m_vDirection = GVector3(0, 0, 1);
  direct.m_fDistance = 100;
  ASSERT_TRUE(triangle->IntersectLine(direct, CObject3d::PICK_DOUBLE_SIDED)) << "the inner model alone is hit";

  CInstancedModel3d* model = NewInstanced();
  model->SetInnerModel(triangle, false);
  // An identity instance leaves the triangle exactly where the line just hit it, so a miss below
  // cannot be due to geometry.
  model->AddInstance(At(0), true, GColor(0u), true);
  // A fresh record, since the direct hit may have written to the first one.
  SPickData pick{};
  pick.m_vOrigin = GVector3(-0.5f, -0.5f, -5);
  pick.m_vDirection = GVector3(0, 0, 1);
  pick.m_fDistance = 100;
  EXPECT_FALSE(model->IntersectLine(pick, CObject3d::PICK_DOUBLE_SIDED));
  // A miss must leave the distance and the object as they were.
  EXPECT_EQ(100.0f, pick.m_fDistance);
  EXPECT_EQ(nullptr, pick.m_poObject);
}

TEST_F(InstancedModelTest, EqualityCopyAndInstance) {
  CModel3d* inner = Triangle();
  CInstancedModel3d* a = NewInstanced();
  CInstancedModel3d* b = NewInstanced();
  for (CInstancedModel3d* m : {a, b}) m->SetInnerModel(inner, false);
  a->AddInstance(At(1), true, GColor(0xFF0000FFu), false);
  b->AddInstance(At(1), false, GColor(0x00FF00FFu), false);
  EXPECT_TRUE(*a == *b) << "colours and light flags are not compared";
  // Moving the instance from x = 1 to x = 2 is the only new difference, so matrices do count in
  // the comparison.
  b->SetInstanceMatrix(0, At(2), false);
  EXPECT_FALSE(*a == *b);

  CInstancedModel3d* instance = NewInstanced();
  a->Instance(*instance);
  EXPECT_TRUE(*a == *instance);
  // Checked separately because equality ignores colours.
  EXPECT_EQ(0xFF0000FFu, instance->GetInstanceDiffuseColorMult(0).Get());

  CInstancedModel3d* copy = NewInstanced();
  a->Copy(*copy, nullptr);
  ASSERT_NE(nullptr, copy->GetInnerModel());
  // A copy gets an inner model of its own, of the same class, while the instance data is carried
  // over.
  EXPECT_NE(inner, copy->GetInnerModel());
  EXPECT_EQ(inner->GetClassId(), copy->GetInnerModel()->GetClassId());
  EXPECT_EQ(1u, copy->GetNumInstances());
  EXPECT_TRUE(copy->GetInstanceLightEnabled(0));
}

class InstancedModelArchiveTest : public InstancedModelTest {
 protected:
  static std::vector<uint8_t> Save(const CObject3d* object) { return SaveRecord(object); }
  CInstancedModel3d* Load(const std::vector<uint8_t>& bytes) { return LoadRecord<CInstancedModel3d>(bytes); }
};

TEST_F(InstancedModelArchiveTest, RecordRoundTrips) {
  CInstancedModel3d* model = NewInstanced();
  model->SetInnerModel(Triangle(), false);
  model->AddInstance(At(-10), true, GColor(0x11223344u), false);
  // The two instances differ in matrix, colour and light flag, so a record that mixed up their
  // order would show. The final true brings the bounds up to date before saving.
  model->AddInstance(At(10, 0, 0, 2), false, GColor(0x55667788u), true);
  CInstancedModel3d* back = Load(Save(model));
  ASSERT_NE(nullptr, back);
  ASSERT_NE(nullptr, back->GetInnerModel());
  EXPECT_EQ(ClassId::CModel3d, back->GetInnerModel()->GetClassId());
  // A count of 1 shows that loading leaves no extra reference behind, which would keep the inner
  // model alive after its owner is gone.
  EXPECT_EQ(1, back->GetInnerModel()->GetRefCounter()) << "held by the model alone";
  ASSERT_EQ(2u, back->GetNumInstances());
  EXPECT_TRUE(back->GetInstanceMatrix(1) == model->GetInstanceMatrix(1));
  EXPECT_EQ(0x55667788u, back->GetInstanceDiffuseColorMult(1).Get());
  EXPECT_TRUE(back->GetInstanceLightEnabled(0));
  EXPECT_FALSE(back->GetInstanceLightEnabled(1));
  EXPECT_EQ(model->GetLocalBoundingBox()->GetSupVertex(), back->GetLocalBoundingBox()->GetSupVertex());
  EXPECT_EQ(0u, back->GetMaterialLookup().size());
}

TEST_F(InstancedModelArchiveTest, DamagedRecordsLoadSafely) {
  CInstancedModel3d* model = NewInstanced();
  model->SetInnerModel(Triangle(), false);
  model->AddInstance(At(-10), true, GColor(0x11223344u), true);
  const std::vector<uint8_t> bytes = Save(model);
  for (size_t at = 0; at < bytes.size(); ++at)
    for (uint8_t mask : {uint8_t(0xFF), uint8_t(0x08)}) {
      std::vector<uint8_t> damaged = bytes;
      damaged[at] ^= mask;
      // A null result is accepted. Whatever does load must survive drawing and a recompute, and
      // the test has no other expectation than getting through both.
      if (CInstancedModel3d* back = Load(damaged)) {
        DrawPlaces(*back);
        back->RecomputeBoundingVolumes(CObject3d::RECOMPUTE_SPHERE | CObject3d::RECOMPUTE_BOX);
      }
    }
}

}  // namespace
}  // namespace ORV
