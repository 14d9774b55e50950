// Animated scene figures: nodes by name, shared references, the animator
// reordered after a reference, and the rider figure's helmet.
#include <gtest/gtest.h>

#include <vector>

#include "engine/anim/Animation.h"
#include "engine/anim/AnimationManager.h"
#include "engine/anim/Animator.h"
#include "engine/anim/AnimatorManager.h"
#include "engine/scene/GenericWorld.h"
#include "engine/scene/Object3d.h"
#include "engine/scene/Objects3dManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/vehicles/rider/Character3D.h"
#include "gamelib/vehicles/rider/RiderCharacter.h"
#include "gamelib/vehicles/rider/RiderSample.h"
#include "orv/Hash.h"

namespace {

// Builds a small world of named nodes for each test. The world's manager keeps the nodes alive and
// nodes_ merely borrows them, while animators_ holds the creation reference of each animator until
// TearDown. Tests find nodes by index: 0 body, 1 helmet, 2 umbrella, 3 extra.
class Character3DTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Comes first because Add creates its nodes by class id.
    ORV::RegisterSceneClasses();
    world_ = ORV::CGenericWorld::Create();
    for (const char* n : {"body", "helmet", "umbrella", "extra"}) nodes_.push_back(Add(n));
  }
  void TearDown() override {
    // Animators point at nodes of the world, so they are released before it.
    for (ORV::CAnimator* a : animators_) a->Release();
    world_->Release();
  }
  ORV::CObject3d* Add(const char* name) {
    ORV::CObject3d* o = ORV::CObjects3dManager::Create(ORV::ClassId::CNullObject);
    o->SetName(ORV::TString<char>(name));
    world_->GetObjects3dManager().Add(o);
    // Drops the creation reference; the pointer returned stays usable through the manager's hold
    // on the node.
    o->Release();
    return o;
  }
  // An animator (kept by the fixture) over the given targets, in order.
  ORV::CAnimator* Animator(const char* name, const std::vector<ORV::CObject3d*>& targets, bool listed = false) {
    ORV::CAnimator* animator = ORV::CAnimatorManager::Create();
    ORV::CAnimation* pose = ORV::CAnimationManager::Create();
    // The pose is there to give the animator one slot per target. It is added before SetTarget and
    // removed after it, which leaves the targets in place and no animation playing.
    RiderSample::FillAnimation(*pose, 0, static_cast<unsigned>(targets.size()));
    animator->AddAnimation(pose, 1.0f);
    pose->Release();
    for (unsigned i = 0; i < targets.size(); ++i) animator->SetTarget(i, targets[i]);
    animator->RemoveAllAnimation();
    ORV::CObjectId id;
    id.SetName(ORV::TString<char>(name));
    animator->SetId(id);
    // Load looks its animator up by name in the world, so tests of Load need a listed one; the
    // others pass the pointer to SetAnimator.
    if (listed) world_->GetAnimatorManager().Add(animator);
    animators_.push_back(animator);
    return animator;
  }
  std::vector<uint64_t> Order(const ORV::CAnimator* a) {
    std::vector<uint64_t> out;
    for (unsigned i = 0; i < a->GetTargetsNumber(); ++i) out.push_back(a->GetTarget(i)->GetId().GetNameHash());
    return out;
  }
  ORV::CWorld* world_ = nullptr;
  std::vector<ORV::CObject3d*> nodes_;
  std::vector<ORV::CAnimator*> animators_;
};

TEST_F(Character3DTest, MissingNamesAreSkippedAndTheRestNumberedOn) {
  GCharacter3D::Character3D c;
  const char* names[] = {"body", "nobody", "umbrella"};
  // A missing name makes the result false but does not stop the search. Ids follow the nodes
  // found, not the positions in names, so umbrella at position 2 gets id 1.
  EXPECT_FALSE(c.AddNodes(names, 3, world_->GetObjects3dManager()));
  EXPECT_EQ(2u, c.GetNodeCount());
  EXPECT_EQ(nodes_[0], c.GetNodeById(0));
  EXPECT_EQ(nodes_[2], c.GetNodeById(1));
  EXPECT_EQ(nullptr, c.GetNodeById(2));
  // The lookup ignores case.
  EXPECT_EQ(nodes_[2], c.FindNode("UMBRELLA"));
  // The helmet exists in the world but was not added, and the search covers the figure's own
  // nodes.
  EXPECT_EQ(nullptr, c.FindNode("helmet"));
}

// A failed Load keeps what it did find: a missing node still leaves the animator and the other
// node, and an unknown animator leaves both nodes. Without a world nothing is set.
TEST_F(Character3DTest, LoadNeedsWorldAnimatorAndEveryNode) {
  Animator("girl", {nodes_[0], nodes_[2]}, true);
  const char* all[] = {"body", "umbrella"};
  const char* partial[] = {"body", "nobody"};
  const struct {
    const char* const* names;
    bool withWorld;
    const char* animator;
    bool loaded, animated;
    unsigned nodes;
  } cases[] = {{all, true, "girl", true, true, 2},      {partial, true, "girl", false, true, 1},
               {all, true, "nobody", false, false, 2},  {all, false, "girl", false, false, 0}};
  for (const auto& k : cases) {
    GCharacter3D::Character3D c;
    EXPECT_EQ(k.loaded, c.Load(k.names, 2, k.withWorld ? world_ : nullptr, k.animator)) << k.animator;
    EXPECT_EQ(k.animated, c.GetAnimator() != nullptr) << k.animator;
    EXPECT_EQ(k.nodes, c.GetNodeCount()) << k.animator;
  }
}

TEST_F(Character3DTest, CopiesShareReferencesThatBalance) {
  ORV::CAnimator* animator = Animator("girl", {nodes_[0]});
  // Taken after the set-up, so the references of the world and the fixture are already counted in.
  const int nodeRefs = nodes_[0]->GetRefCounter(), animatorRefs = animator->GetRefCounter();
  {
    GCharacter3D::Character3D a;
    a.AddNode(nodes_[0], 0);
    a.SetAnimator(animator);
    ORV::GMatrix m(ORV::IdentityFlag);
    m.SetTranslation(ORV::GVector3(1, 2, 3));
    a.SetTransform(m);
    EXPECT_FLOAT_EQ(2.0f, nodes_[0]->GetLocalMatrix().GetTranslation().y);
    {
      GCharacter3D::Character3D b(a);
      GCharacter3D::Character3D c;
      c = b;
      // Self-assignment must neither drop nor add a reference; the counts below would show either.
      c = c;
      EXPECT_EQ(nodes_[0], c.GetNodeById(0));
      EXPECT_EQ(animator, c.GetAnimator());
      EXPECT_FLOAT_EQ(3.0f, c.GetMatrix().GetTranslation().z);
    }
    // b and c are gone by now, so the one extra reference is a's.
    EXPECT_EQ(nodeRefs + 1, nodes_[0]->GetRefCounter());
    EXPECT_EQ(animatorRefs + 1, animator->GetRefCounter());
    nodes_[0]->SetFlags(ORV::CObject3d::FLAG_HIDDEN, ~0u);
    a.ShowAllNodes();
    EXPECT_FALSE(nodes_[0]->IsHidden());
  }
  EXPECT_EQ(nodeRefs, nodes_[0]->GetRefCounter());
  EXPECT_EQ(animatorRefs, animator->GetRefCounter());
}

TEST_F(Character3DTest, SetAnimationReplacesOrClears) {
  GCharacter3D::Character3D c;
  c.SetAnimation(nullptr);  // no animator: nothing
  c.SetAnimator(Animator("girl", {nodes_[0], nodes_[1]}));
  ORV::CAnimation* walk = ORV::CAnimationManager::Create();
  RiderSample::FillAnimation(*walk, 0, 2);
  c.SetAnimation(walk);
  // Setting the same animation again must replace it, not stack a second entry.
  c.SetAnimation(walk);
  ASSERT_EQ(1u, c.GetAnimator()->GetAnimationsNumber());
  EXPECT_EQ(walk, c.GetAnimator()->GetAnimation(0));
  EXPECT_FLOAT_EQ(1.0f, c.GetAnimator()->GetAnimBlendingFactor(0));
  c.SetAnimation(nullptr);
  EXPECT_EQ(0u, c.GetAnimator()->GetAnimationsNumber());
  // Gives back the test's own creation reference.
  walk->Release();
}

// Slots are compared one by one up to the shorter list, and own targets the reference lacks stay.
// In the third case slot 0 asks for u, which is not an own target, and slot 1 for h, which is
// already there, so b and h keep their order.
TEST_F(Character3DTest, RetargetFollowsTheReferenceWithinTheOwnTargets) {
  ORV::CObject3d *b = nodes_[0], *h = nodes_[1], *u = nodes_[2], *x = nodes_[3];
  const uint64_t B = b->GetId().GetNameHash(), H = h->GetId().GetNameHash(), U = u->GetId().GetNameHash();
  const struct {
    std::vector<ORV::CObject3d*> own, reference;
    std::vector<uint64_t> expected;
  } cases[] = {
      {{b, h, u}, {u, h, b}, {U, H, B}},     // reversed
      {{b, h, u}, {h, b}, {H, B, U}},        // shorter reference
      {{b, h}, {u, h, b, x}, {B, H}},        // longer reference: nothing past the own two
      {{b, h, u}, {b, h, u}, {B, H, U}},     // already in order
  };
  for (const auto& k : cases) {
    GCharacter3D::Character3D c;
    // Must come before SetAnimator, which does the reordering.
    c.SetReferenceAnimator(Animator("reference", k.reference));
    c.SetAnimator(Animator("own", k.own));  // retargets after the reference
    EXPECT_EQ(k.expected, Order(c.GetAnimator()));
  }
}

TEST_F(Character3DTest, RiderCharacterHangsTheHelmetOnce) {
  Animator("rider", {nodes_[0]}, true);
  ORV::CObject3d* holder = Add("holder");
  const char* names[] = {"extra", "body", "helmet"};
  {
    RiderCharacter r;
    ASSERT_TRUE(r.Load(names, 3, world_, "rider"));
    EXPECT_EQ(nodes_[0], nodes_[1]->GetParent());
    // Undoes the first hanging, so that the second half can give the helmet a different parent.
    nodes_[0]->RemoveChild(nodes_[1]);
  }
  holder->AddChild(nodes_[1]);
  RiderCharacter r;
  ASSERT_TRUE(r.Load(names, 3, world_, "rider"));
  // Load leaves a helmet that already has a parent where it is.
  EXPECT_EQ(holder, nodes_[1]->GetParent());
  holder->RemoveChild(nodes_[1]);
}

}  // namespace
