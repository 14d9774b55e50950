// Scene objects on their own: names, placement, overrides, and the
// animated object's bindings, picks and play queue.
#include <gtest/gtest.h>

#include <set>

#include "engine/anim/Animator.h"
#include "engine/runtime/ThreadManager.h"
#include "gamelib/scene/CKD_SceneAnimatedObject.h"
#include "gamelib/scene/CKD_SceneStaticObject.h"
#include "gamelib/scene/CSetModelsVisible.h"
#include "gamelib/scene/tests/SceneTestSupport.h"
#include "orv/Hash.h"
#include "orv/Memory.h"

namespace {

// Adds nothing to the fixture; the separate name only groups the plain object tests.
class SceneObjectTest : public SceneWorldTest {};

TEST_F(SceneObjectTest, PlacementChildOnceThenModelPosition) {
  ORV::CObject3d* model = Model("box");
  Null("home", nullptr, 7.0f);
  // The x values 3 and 7 differ so that the translation read back shows which null was used.
  ORV::CObject3d* spot = Null("spot", nullptr, 3.0f);
  CKD_SceneStaticObject o;
  o.SetPhysicalName("box");
  o.SetModelPosition("home");
  o.SetName("crate01");
  // The lookup ignores case: the object is named "crate01" and answers to "CRATE01".
  EXPECT_EQ(&o, o.FindByName("CRATE01"));
  EXPECT_EQ(nullptr, o.FindByName("crate02"));
  ASSERT_TRUE(o.Attach(world_));
  // A placement set this way serves one Place call: the first gives x = 3 from "spot", the next
  // falls back to the model position "home" and gives x = 7.
  o.SetPlacement(spot);
  EXPECT_TRUE(o.Place(world_));
  EXPECT_FLOAT_EQ(3.0f, model->GetLocalMatrix().GetTranslation().x);
  EXPECT_TRUE(o.Place(world_));
  EXPECT_FLOAT_EQ(7.0f, model->GetLocalMatrix().GetTranslation().x);
  o.SetModelPosition("nowhere");
  EXPECT_FALSE(o.Place(world_));
  // An override without a default texture is kept but never applied.
  o.AddMaterialOverride(nullptr, nullptr, nullptr, nullptr, 0, 0);
  // The two calls differ only in the fifth argument, 0 against 3, and together they leave a single
  // entry.
  o.AddMaterialOverride(nullptr, nullptr, nullptr, nullptr, 3, 0);
  EXPECT_EQ(1u, o.GetMaterialOverrides().size());
  EXPECT_FALSE(o.ApplyMaterialOverride("paint", nullptr, nullptr, nullptr));
  o.SetVisible(false, true);
  EXPECT_TRUE(model->IsHidden());
  o.Detach();
  EXPECT_EQ(nullptr, o.GetObject());
  EXPECT_FALSE(o.ApplyVisibility());
}

class AnimatedObjectTest : public SceneWorldTest {
 protected:
  void SetUp() override {
    SceneWorldTest::SetUp();
    girl_ = Model("girl");
    Animator("girl_anim", {girl_});
    // Each animation gets length 1, which the queue test's time steps rely on. "missing_a" is left
    // out on purpose, so the entry "lost" finds nothing to bind.
    for (const char* a : {"wave_a", "bow_a", "spin_a"}) Animation(a, 1);
    object_.SetPhysicalName("girl");
    object_.SetAnimatorKey("girl_anim");
    object_.AddAnimation("wave", "wave_a", nullptr, "idle");
    object_.AddAnimation("bow", "bow_a", nullptr, nullptr);
    object_.AddAnimation("spin", "spin_a", nullptr, "idle");
    object_.AddAnimation("lost", "missing_a", nullptr, nullptr);
  }
  ORV::CObject3d* girl_ = nullptr;
  CKD_SceneAnimatedObject object_;
};

TEST_F(AnimatedObjectTest, BindsFoundAnimationsToTheKeyAnimatorsTargets) {
  ASSERT_TRUE(object_.Attach(world_));
  // Four entries were added and three bind, as "lost" has no animation.
  EXPECT_EQ(3u, object_.GetBoundAnimators());
  ORV::CAnimator* wave = object_.FindAnimator("wave");
  ASSERT_NE(nullptr, wave);
  EXPECT_EQ(girl_, wave->GetTarget(0));
  // The bound animator is identified by the entry's name "wave", not by the animation's name
  // "wave_a".
  EXPECT_EQ(ORV::Hash64("wave"), wave->GetId().GetNameHash());
  EXPECT_EQ(nullptr, object_.FindAnimator("lost"));
  EXPECT_EQ(nullptr, object_.FindAnimator("nothing"));
  EXPECT_EQ("bow", object_.GetAnimationName(1));
  object_.Detach();
  EXPECT_EQ(0u, object_.GetBoundAnimators());
}

TEST_F(AnimatedObjectTest, PicksGoThroughTheListBeforeRepeating) {
  ASSERT_TRUE(object_.Attach(world_));
  // The seed is shared by the class, so it is fixed here to make the draws repeatable. Entry 3 can
  // come last only if the first three draws are 0, 1 and 2 in some order.
  CKD_SceneAnimatedObject::SharedSeed() = 99;
  std::set<int32_t> seen;
  for (int i = 0; i < 3; ++i) {
    const int32_t pick = object_.PickRandom(false, nullptr);
    ASSERT_GE(pick, 0);
    EXPECT_TRUE(seen.insert(pick).second) << pick;
    object_.PlayByIndex(static_cast<unsigned>(pick), 0);
  }
  // The unbound fourth entry can still be drawn; mark it as the play would.
  const int32_t last = object_.PickRandom(false, nullptr);
  EXPECT_EQ(3, last);
  // Entries 0 and 2 form "idle" and both have been played, so even the call with reset answers
  // below zero. The order matters, because that second call changes what the next pick sees.
  const struct {
    const char* group;
    bool reset;
    bool expectNone;
  } cases[] = {{"idle", false, true}, {"idle", true, true}};
  for (const auto& c : cases) EXPECT_EQ(c.expectNone, object_.PickRandom(c.reset, c.group) < 0) << c.group;
  // The "idle" reset cleared the flags: the group has picks again.
  const int32_t idle = object_.PickRandom(false, "idle");
  EXPECT_TRUE(idle == 0 || idle == 2) << idle;
  object_.Stop();
  EXPECT_EQ(0u, object_.GetQueued());
}

TEST_F(AnimatedObjectTest, QueueStartsTheNextAsSoonAsOneEnds) {
  ASSERT_TRUE(object_.Attach(world_));
  object_.PlayByName("wave", 0);
  object_.PlayByName("bow", 0);
  object_.PlayByName("lost", 0);    // no animator: nothing queued
  object_.PlayByName("nothing", 0);
  ASSERT_EQ(2u, object_.GetQueued());
  ORV::CAnimator* wave = object_.FindAnimator("wave");
  ORV::CAnimator* bow = object_.FindAnimator("bow");
  // The first queued entry starts without an update.
  EXPECT_EQ(wave, object_.GetCurrentAnimator());
  EXPECT_TRUE(wave->IsPlaying());
  object_.UpdateAnimation(0.5f);
  EXPECT_EQ(wave, object_.GetCurrentAnimator());
  // 0.5 + 0.6 = 1.1 passes the length of 1.
  object_.UpdateAnimation(0.6f);  // wave ends: bow starts in the same call
  EXPECT_EQ(bow, object_.GetCurrentAnimator());
  EXPECT_TRUE(bow->IsPlaying());
  object_.UpdateAnimation(2.0f);
  EXPECT_EQ(nullptr, object_.GetCurrentAnimator());
  // A lone entry must be drawn whatever the seed, even though this object is never attached. The
  // lambda reports failure as -1 because the ASSERT macros cannot be used in a function that
  // returns a value.
  const int32_t one = [] {
    CKD_SceneAnimatedObject single;
    single.AddAnimation("only", "only_a", nullptr, nullptr);
    for (int32_t seed : {1, 2, 3}) {
      CKD_SceneAnimatedObject::SharedSeed() = seed;
      if (single.PickRandom(false, nullptr) != 0) return -1;
    }
    return 0;
  }();
  EXPECT_EQ(0, one);
}

}  // namespace

namespace {

// Showing and hiding waits for the synchronisation point, then the job goes.
TEST_F(SceneObjectTest, ModelsShowAndHideAtTheSynchronisationPoint) {
  ORV::CObject3d* a = Model("a");
  ORV::CObject3d* b = Model("b");
  // The null in the middle must be skipped without stopping the job before it reaches b.
  ORV::CObject3d* list[] = {a, nullptr, b};
  ORV::CThreadManager threads;
  for (bool hide : {true, false}) {
    threads.Add(ORV::GMemNew<CSetModelsVisible>(ORV::gmem, __FILE__, __LINE__, __func__, list, 3u, hide));
    // Before the synchronisation the model still has the opposite state: visible in the first
    // round, hidden by that round in the second.
    EXPECT_EQ(!hide, a->IsHidden());
    threads.SynchronizeST();
    EXPECT_EQ(hide, a->IsHidden());
    EXPECT_EQ(hide, b->IsHidden());
    EXPECT_EQ(0u, threads.GetActiveCount());
  }
}

}  // namespace
