// Random placement: every object naming a root gets a different child
// until none is left.
#include <gtest/gtest.h>

#include <set>

#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/scene/CKD_RandomObjectPlacer.h"

namespace {

// Draws children of one root node from a random placer and checks which are returned, in what
// order and when none are left. The fixture builds a world holding the root "spots" with three
// children, and keeps those children in spots_ to compare the draws against. Add drops its
// creating reference once the world's manager has the object, so the returned pointers are good
// only until TearDown releases the world.
class PlacerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ORV::RegisterSceneClasses();
    world_ = ORV::CGenericWorld::Create();
    root_ = Add("spots", nullptr);
    for (const char* n : {"spot1", "spot2", "spot3"}) spots_.push_back(Add(n, root_));
  }
  void TearDown() override { world_->Release(); }
  ORV::CObject3d* Add(const char* name, ORV::CObject3d* parent) {
    ORV::CObject3d* o = ORV::CObjects3dManager::Create(ORV::ClassId::CNullObject);
    o->SetName(ORV::TString<char>(name));
    world_->GetObjects3dManager().Add(o);
    if (parent) parent->AddChild(o);
    o->Release();
    return o;
  }
  ORV::CWorld* world_ = nullptr;
  ORV::CObject3d* root_ = nullptr;
  std::vector<ORV::CObject3d*> spots_;
};

TEST_F(PlacerTest, EachChildOnceThenNoneUntilReset) {
  for (int32_t seed : {1, 77, 123456, -5}) {
    ORV::CKD_RandomObjectPlacer placer(seed);
    // Registered in capitals but drawn as "spots" below: root names match whatever their letter
    // case.
    placer.AddRoot("SPOTS");
    std::set<ORV::CObject3d*> picked;
    for (int i = 0; i < 3; ++i) picked.insert(placer.PickPosition(world_, "spots"));
    EXPECT_EQ(std::set<ORV::CObject3d*>(spots_.begin(), spots_.end()), picked) << seed;
    EXPECT_EQ(nullptr, placer.PickPosition(world_, "spots"));
    // Children added after the first use are never chosen.
    Add("late", root_);
    // Reset makes the used children available again, under a new seed.
    placer.Reset(seed + 1);
    picked.clear();
    for (int i = 0; i < 3; ++i) picked.insert(placer.PickPosition(world_, "spots"));
    EXPECT_EQ(3u, picked.size());
    EXPECT_EQ(0u, picked.count(root_->GetChildren()[3]));
    // "late" sits at index 3, behind the three spots. Taking it off the root lets the next seed's
    // placer start from three children again, with its own "late" at index 3.
    root_->RemoveChild(root_->GetChildren()[3]);
  }
}

TEST_F(PlacerTest, UnknownRootsAndNullsGiveNothing) {
  ORV::CKD_RandomObjectPlacer placer(9);
  placer.AddRoot(nullptr);
  // The null AddRoot before this registered nothing, and a root existing in the world is not
  // enough.
  EXPECT_EQ(nullptr, placer.PickPosition(world_, "spots"));  // not registered
  placer.AddRoot("spots");
  EXPECT_EQ(nullptr, placer.PickPosition(nullptr, "spots"));
  EXPECT_EQ(nullptr, placer.PickPosition(world_, nullptr));
  EXPECT_EQ(nullptr, placer.PickPosition(world_, "nowhere"));
  EXPECT_EQ(nullptr, placer.PickChild(spots_[0]));  // a node, not a root
  EXPECT_TRUE(placer.IsRoot("Spots"));
}

TEST_F(PlacerTest, SameSeedSameDraws) {
  ORV::CKD_RandomObjectPlacer a(4242), b(4242);
  a.AddRoot("spots");
  b.AddRoot("spots");
  for (int i = 0; i < 3; ++i) EXPECT_EQ(a.PickPosition(world_, "spots"), b.PickPosition(world_, "spots"));
}

}  // namespace
