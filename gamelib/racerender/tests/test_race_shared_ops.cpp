// The race code's small shared operations: the numeric ones as a table, the
// curve direction at its ends, the lookups and hierarchy walks on a small
// tree, and merges that add only what is missing.
#include <gtest/gtest.h>

#include <vector>

#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/racerender/worlds/RaceSharedOps.h"
#include "orv/ClassIds.h"
#include "orv/Hash.h"
#include "orv/TString.h"

namespace {

TEST(RaceSharedOps, Numbers) {
  // The value passed in is itself the lower bound: the result is x held between value and upper.
  // So 0.7 with x 0.5 stays 0.7, while 0.2 with x 0.5 rises to 0.5.
  const struct {
    float value, x, upper, expected;
  } clamps[] = {{0.0f, -3.0f, 1.0f, 0.0f}, {0.0f, 5.0f, 1.0f, 1.0f}, {0.2f, 0.5f, 1.0f, 0.5f}, {0.7f, 0.5f, 1.0f, 0.7f}};
  for (const auto& c : clamps) {
    float v = c.value;
    RaceShared::ClampInPlace(v, c.x, c.upper);
    EXPECT_FLOAT_EQ(v, c.expected) << c.value << " " << c.x;
  }
  const struct {
    float t;
    // The row from 20 down to 10 guards against unsigned wrap-around in b - a; 0.99 * 255 = 252.45
    // must come out as 252.
    uint8_t a, b, expected;
  } lerps[] = {{0.5f, 10, 20, 15}, {0.0f, 10, 20, 10}, {1.0f, 10, 20, 20}, {0.5f, 20, 10, 15}, {0.99f, 0, 255, 252}};
  for (const auto& l : lerps) EXPECT_EQ(RaceShared::LerpByte(l.t, l.a, l.b), l.expected) << l.t;

  const ORV::GVector3 line[] = {{0, 0, 0}, {1, 0, 0}, {1, 0, 2}};
  // The direction is the next sample minus this one and is not normalised; the last sample uses
  // the step leading to it, (1,0,2) - (1,0,0) = (0,0,2). With no neighbour, or an index out of
  // range, +z is the answer.
  EXPECT_EQ(RaceShared::CurveDirection(line, 3, 0), ORV::GVector3(1, 0, 0));
  EXPECT_EQ(RaceShared::CurveDirection(line, 3, 2), ORV::GVector3(0, 0, 2)) << "from the previous at the end";
  EXPECT_EQ(RaceShared::CurveDirection(line, 1, 0), ORV::GVector3(0, 0, 1)) << "a single sample";
  EXPECT_EQ(RaceShared::CurveDirection(line, 3, 7), ORV::GVector3(0, 0, 1)) << "past the end";
}

class RaceSharedTree : public ::testing::Test {
 protected:
  void SetUp() override {
    // The classes must be registered before Make asks for objects by class id.
    ORV::RegisterSceneClasses();
    // root(camera "bike") > chassis(light "part") > wheel(camera "part"); root > seat(camera "part")
    root_ = Make(ORV::ClassId::CCamera, "bike");
    chassis_ = Make(ORV::ClassId::CDirectionalLight, "part");
    wheel_ = Make(ORV::ClassId::CCamera, "part");
    seat_ = Make(ORV::ClassId::CCamera, "part");
    // The order of adding matters: the chassis comes before the seat, and the expected walk
    // results below rest on that.
    root_->AddChild(chassis_);
    chassis_->AddChild(wheel_);
    root_->AddChild(seat_);
  }
  void TearDown() override {
    // Make leaves a reference with the fixture for each object; they are given back from the
    // leaves up.
    for (ORV::CObject3d* o : {seat_, wheel_, chassis_, root_}) o->Release();
  }
  static ORV::CObject3d* Make(uint32_t classId, const char* name) {
    ORV::CObject3d* o = ORV::CObjects3dManager::Create(classId);
    o->SetName(ORV::TString<char>(name));
    return o;
  }
  ORV::CObject3d *root_ = nullptr, *chassis_ = nullptr, *wheel_ = nullptr, *seat_ = nullptr;
};

TEST_F(RaceSharedTree, LookupsAndWalks) {
  const uint64_t part = ORV::Hash64("part");
  // The chassis has the right name but the wrong class, so the search goes on below it and meets
  // the wheel before the chassis's sibling, the seat.
  EXPECT_EQ(RaceShared::FindObjectInHierarchy(root_, ORV::ClassId::CCamera, part), wheel_) << "children first";
  EXPECT_EQ(RaceShared::FindObjectInHierarchy(root_, ORV::ClassId::CDirectionalLight, part), chassis_);
  EXPECT_EQ(RaceShared::FindObjectInHierarchy(root_, ORV::ClassId::CCamera, ORV::Hash64("bike")), root_);
  EXPECT_EQ(RaceShared::FindObjectInHierarchy(nullptr, ORV::ClassId::CCamera, part), nullptr);

  ORV::CObjects3dManager list;
  // The list is searched flat, in its own order. By key alone the chassis comes first; asking for
  // a camera too passes over it to the wheel.
  for (ORV::CObject3d* o : {root_, chassis_, wheel_}) list.Add(o);
  EXPECT_EQ(RaceShared::FindObjectByKey(list, part), chassis_);
  EXPECT_EQ(RaceShared::FindObjectByClassAndKey(list, ORV::ClassId::CCamera, part), wheel_);
  EXPECT_EQ(RaceShared::FindObjectByClassAndKey(list, ORV::ClassId::CCamera, ORV::Hash64("none")), nullptr);

  std::vector<ORV::CObject3d*> found;
  RaceShared::CollectObjectsByName(*root_, found, "part");
  // Parents come before their children, and a match does not stop the descent: the wheel is found
  // under the matching chassis.
  EXPECT_EQ(found, (std::vector<ORV::CObject3d*>{chassis_, wheel_, seat_}));
  // Bit 8 is the mark CollectMarkedObjects looks for; it must also survive the hiding and showing
  // below.
  wheel_->SetFlags(8u, ~0u);
  found.clear();
  RaceShared::CollectMarkedObjects(*root_, found);
  EXPECT_EQ(found, std::vector<ORV::CObject3d*>{wheel_});

  // Hiding reaches down only: the parent and the sibling stay visible.
  RaceShared::HideHierarchy(*chassis_);
  EXPECT_FALSE(root_->IsHidden());
  EXPECT_TRUE(chassis_->IsHidden());
  EXPECT_TRUE(wheel_->IsHidden());
  EXPECT_FALSE(seat_->IsHidden());
  RaceShared::ShowHierarchyIfAny(root_);
  RaceShared::HideHierarchyIfAny(nullptr);
  for (ORV::CObject3d* o : {root_, chassis_, wheel_, seat_}) EXPECT_FALSE(o->IsHidden());
  EXPECT_EQ(wheel_->GetFlags() & 8u, 8u) << "other bits stay";

  ORV::CObjects3dManager target;
  target.Add(wheel_);
  // The wheel is already in the target, so only root and chassis are appended, in the list's
  // order: 1 + 2 = 3 entries.
  RaceShared::MergeInto(target, list);
  ASSERT_EQ(target.GetSize(), 3u);
  EXPECT_EQ(target.GetAt(0), wheel_);
  EXPECT_EQ(target.GetAt(1), root_);
  EXPECT_EQ(target.GetAt(2), chassis_);
}

}  // namespace
