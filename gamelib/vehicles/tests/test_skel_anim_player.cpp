// The blend player: which animations of the slot record reach the engine
// animator, at which index, time and weight.
#include <gtest/gtest.h>

#include "engine/anim/AnimationManager.h"
#include "engine/scene/NullObject.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/vehicles/rider/CKD_SkelAnimPlayer.h"
#include "gamelib/vehicles/rider/RiderSample.h"

namespace {

using ORV::CAnimation;
using ORV::CKD_SkelAnimPlayer;

// Feeds a CKD_SkelAnimPlayer through its slot record and checks what RebuildAnimationList makes of
// it. The tests write the record directly or through SetSlotTimes, AddOverlay and the clearing
// calls; the rebuild then turns it into a dense list of animations with times and weights, and
// poses the bound targets. The record alone changes nothing in that list until the rebuild runs.
// The fixture keeps ten animations of its own, which the tests name by index, with -1 for an empty
// place.
class SkelAnimPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ORV::RegisterSceneClasses();
    for (int i = 0; i < 10; ++i) {
      anims[i] = ORV::CAnimationManager::Create();
      // The last argument is the number of targets: the animations start over two, and the
      // kept-list test later refills anims[1] over four.
      RiderSample::FillAnimation(*anims[i], i, 2);
    }
  }
  void TearDown() override {
    // The player holds references while the animations are listed.
    player.RemoveAllAnimation();
    for (CAnimation* a : anims) a->Release();
  }
  CKD_SkelAnimPlayer player;
  CAnimation* anims[10] = {};
};

TEST_F(SkelAnimPlayer, RebuildListsWhatTheRecordPlays) {
  struct Case {
    const char* what;
    bool slotMode;
    int slots[8];     // animation index or -1
    int overlays[8];  // animation index or -1
    // Animation indices in list order; weights[k] belongs to expected[k].
    std::vector<int> expected;
    std::vector<float> weights;
  };
  // In slot mode {1, -1, 2} lists animations 1 and 2: the empty slot takes no index, and the
  // weights 0.5 and 0.25 stay with their animations. Overlays come after the slots at weight 1.
  // Outside slot mode the slots are ignored even when filled, and the single animation plays at
  // weight 1. In the last case overlay 0 is empty, which keeps overlays 1 to 7 out of the list.
  const Case cases[] = {
      {"single", false, {1, 2, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1, -1}, {0}, {1.0f}},
      {"slots 0 and 2 at indices 0 and 1", true, {1, -1, 2, -1, -1, -1, -1, -1},
       {-1, -1, -1, -1, -1, -1, -1, -1}, {1, 2}, {0.5f, 0.25f}},
      {"overlays follow the slots", true, {1, -1, -1, -1, -1, -1, -1, -1}, {3, 4, -1, -1, -1, -1, -1, -1},
       {1, 3, 4}, {0.5f, 1.0f, 1.0f}},
      {"overlays without slot 0 do not play", false, {-1, -1, -1, -1, -1, -1, -1, -1},
       {-1, 3, 4, 5, 6, 7, 8, 9}, {0}, {1.0f}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ORV::SkelAnimSlots& s = player.Slots();
    // One player serves all the cases, so a new record drops what the previous case left.
    s = ORV::SkelAnimSlots();
    s.m_poSingle = anims[0];
    s.m_fSingleTime = 0.3f;
    s.m_bSlotMode = c.slotMode;
    for (int i = 0; i < 8; ++i) {
      s.m_apoSlots[i] = c.slots[i] >= 0 ? anims[c.slots[i]] : nullptr;
      s.m_afSlotWeights[i] = i == 0 ? 0.5f : 0.25f;
      s.m_afSlotTimes[i] = 0.1f * static_cast<float>(i);
      s.m_apoOverlays[i] = c.overlays[i] >= 0 ? anims[c.overlays[i]] : nullptr;
      s.m_afOverlayTimes[i] = 0.05f;
    }
    player.RebuildAnimationList();
    // Fatal on a wrong count, because the loop below indexes the list by the expected size.
    ASSERT_EQ(c.expected.size(), player.GetAnimationsNumber());
    for (size_t k = 0; k < c.expected.size(); ++k) {
      EXPECT_EQ(anims[c.expected[k]], player.GetAnimation(k)) << k;
      EXPECT_FLOAT_EQ(c.weights[k], player.GetAnimBlendingFactor(k)) << k;
    }
  }
  // The list is still the last case's, where only the single animation plays.
  EXPECT_FLOAT_EQ(0.3f, player.GetAnimTime(0)) << "the single time";
}

TEST_F(SkelAnimPlayer, SlotTimesAndClearing) {
  float times[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  player.Slots().m_afSlotTimes[5] = 9.0f;
  // The first argument is the last slot to write, not a count: 1 writes slots 0 and 1. The call
  // also turns slot mode on.
  player.SetSlotTimes(1, times);
  EXPECT_TRUE(player.Slots().m_bSlotMode);
  EXPECT_EQ(1.0f, player.Slots().m_afSlotTimes[0]);
  EXPECT_EQ(2.0f, player.Slots().m_afSlotTimes[1]);
  EXPECT_EQ(0.0f, player.Slots().m_afSlotTimes[2]) << "slots 2 .. 7 keep their times";
  EXPECT_EQ(9.0f, player.Slots().m_afSlotTimes[5]);

  // Clearing the slots keeps the overlays and the single animation.
  player.Slots().m_poSingle = anims[0];
  player.Slots().m_apoSlots[0] = anims[1];
  player.Slots().m_afSlotWeights[0] = 0.3f;
  EXPECT_TRUE(player.AddOverlay(anims[2], 0.1f));
  player.ClearSlots();
  EXPECT_FALSE(player.Slots().m_bSlotMode);
  EXPECT_EQ(nullptr, player.Slots().m_apoSlots[0]);
  // A cleared weight goes back to 1, not to 0.
  EXPECT_EQ(1.0f, player.Slots().m_afSlotWeights[0]);
  player.RebuildAnimationList();
  // With slot mode off the single animation leads the list, and the overlay follows with its own
  // time.
  ASSERT_EQ(2u, player.GetAnimationsNumber());
  EXPECT_EQ(anims[0], player.GetAnimation(0));
  EXPECT_EQ(anims[2], player.GetAnimation(1));
  EXPECT_FLOAT_EQ(0.1f, player.GetAnimTime(1));
}

// Frame after frame the player keeps its list while the record plays the
// same animations: the targets must take exactly the pose a player built
// from the record afresh gives them, through changes of times and weights,
// animations coming and going, and an animation that grows its targets
// while listed.
TEST_F(SkelAnimPlayer, AKeptListPosesAsAFreshList) {
  struct Step {
    const char* what;
    int slots[3];  // animation index or -1
    float weights[3];
    float time;
    int overlay;  // animation index or -1
    unsigned grow;  // anims[1] refilled over this many targets first, or 0
  };
  // The steps run in order on one kept player, so a step starts from the list the one before it
  // left.
  const Step steps[] = {
      {"two slots", {1, 2, -1}, {1.0f, 0.3f, 1.0f}, 0.2f, -1, 0},
      {"same slots, new weight and time", {1, 2, -1}, {1.0f, 0.7f, 1.0f}, 0.6f, -1, 0},
      {"a third slot", {1, 2, 3}, {1.0f, 0.7f, 0.4f}, 0.5f, -1, 0},
      {"with an overlay", {1, 2, 3}, {1.0f, 0.7f, 0.4f}, 0.55f, 8, 0},
      {"the overlay goes", {1, 2, 3}, {1.0f, 0.5f, 0.4f}, 0.7f, -1, 0},
      {"other order", {2, 1, 3}, {1.0f, 0.5f, 0.4f}, 0.7f, -1, 0},
      {"a listed animation grows", {2, 1, 3}, {1.0f, 0.5f, 0.4f}, 0.8f, -1, 4},
  };
  ORV::CObject3d* kept[4];
  ORV::CObject3d* fresh[4];
  for (int t = 0; t < 4; ++t) {
    kept[t] = ORV::CNullObject::Create();
    fresh[t] = ORV::CNullObject::Create();
    player.BindTarget(t, kept[t]);
  }
  for (const Step& s : steps) {
    SCOPED_TRACE(s.what);
    // Refilled in place while the kept player still lists it: the slots are those of the step
    // before, and only the animation's contents have changed.
    if (s.grow) RiderSample::FillAnimation(*anims[1], 1, s.grow);
    CKD_SkelAnimPlayer other;
    for (int t = 0; t < 4; ++t) other.BindTarget(t, fresh[t]);
    // Both players get the same calls in the same order, so a difference can only come from what
    // the kept player carried over.
    for (CKD_SkelAnimPlayer* p : {&player, &other}) {
      p->ClearSlots();
      p->ClearOverlays();
      float times[3];
      for (int i = 0; i < 3; ++i) {
        p->Slots().m_apoSlots[i] = s.slots[i] >= 0 ? anims[s.slots[i]] : nullptr;
        p->Slots().m_afSlotWeights[i] = s.weights[i];
        // A step time of 0.2 gives the slots 0.1, 0.2 and 0.3.
        times[i] = s.time * static_cast<float>(i + 1) * 0.5f;
      }
      // Turns slot mode back on after ClearSlots switched it off; without it the slots would not
      // be listed.
      p->SetSlotTimes(2, times);
      if (s.overlay >= 0) p->AddOverlay(anims[s.overlay], s.time);
      p->RebuildAnimationList();
    }
    ASSERT_EQ(other.GetAnimationsNumber(), player.GetAnimationsNumber());
    EXPECT_EQ(other.GetTargetsNumber(), player.GetTargetsNumber());
    for (unsigned k = 0; k < player.GetAnimationsNumber(); ++k) {
      EXPECT_EQ(other.GetAnimation(k), player.GetAnimation(k)) << k;
      EXPECT_EQ(other.GetAnimTime(k), player.GetAnimTime(k)) << k;
      EXPECT_EQ(other.GetAnimBlendingFactor(k), player.GetAnimBlendingFactor(k)) << k;
    }
    // Compared exactly, without a tolerance: keeping the list must not change the pose at all.
    for (int t = 0; t < 4; ++t) EXPECT_EQ(fresh[t]->GetLocalMatrix(), kept[t]->GetLocalMatrix()) << "target " << t;
    other.RemoveAllAnimation();
  }
  EXPECT_EQ(4u, player.GetTargetsNumber()) << "grown with its animation";
  for (int t = 0; t < 4; ++t) {
    kept[t]->Release();
    fresh[t]->Release();
  }
}

TEST_F(SkelAnimPlayer, AnEighthOverlayFitsAndANinthIsRefused) {
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(player.AddOverlay(anims[i], 0.0f)) << i;
  EXPECT_FALSE(player.AddOverlay(anims[8], 0.0f));
  // Overlays fill in call order, so the eighth sits at index 7, and the refused ninth has not
  // replaced it.
  EXPECT_EQ(anims[7], player.Slots().m_apoOverlays[7]);
}

}  // namespace
