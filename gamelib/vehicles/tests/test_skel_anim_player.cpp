// The blend player: which animations of the slot record reach the engine
// animator, at which index, time and weight.
#include <gtest/gtest.h>

#include "engine/anim/AnimationManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/vehicles/CKD_SkelAnimPlayer.h"
#include "gamelib/vehicles/RiderSample.h"

namespace {

using ORV::CAnimation;
using ORV::CKD_SkelAnimPlayer;

class SkelAnimPlayer : public ::testing::Test {
 protected:
  void SetUp() override {
    ORV::RegisterSceneClasses();
    for (int i = 0; i < 10; ++i) {
      anims[i] = ORV::CAnimationManager::Create();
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
    std::vector<int> expected;
    std::vector<float> weights;
  };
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
    ASSERT_EQ(c.expected.size(), player.GetAnimationsNumber());
    for (size_t k = 0; k < c.expected.size(); ++k) {
      EXPECT_EQ(anims[c.expected[k]], player.GetAnimation(k)) << k;
      EXPECT_FLOAT_EQ(c.weights[k], player.GetAnimBlendingFactor(k)) << k;
    }
  }
  EXPECT_FLOAT_EQ(0.3f, player.GetAnimTime(0)) << "the single time";
}

TEST_F(SkelAnimPlayer, SlotTimesAndClearing) {
  float times[8] = {1, 2, 3, 4, 5, 6, 7, 8};
  player.Slots().m_afSlotTimes[5] = 9.0f;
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
  EXPECT_EQ(1.0f, player.Slots().m_afSlotWeights[0]);
  player.RebuildAnimationList();
  ASSERT_EQ(2u, player.GetAnimationsNumber());
  EXPECT_EQ(anims[0], player.GetAnimation(0));
  EXPECT_EQ(anims[2], player.GetAnimation(1));
  EXPECT_FLOAT_EQ(0.1f, player.GetAnimTime(1));
}

TEST_F(SkelAnimPlayer, AnEighthOverlayFitsAndANinthIsRefused) {
  for (int i = 0; i < 8; ++i) EXPECT_TRUE(player.AddOverlay(anims[i], 0.0f)) << i;
  EXPECT_FALSE(player.AddOverlay(anims[8], 0.0f));
  EXPECT_EQ(anims[7], player.Slots().m_apoOverlays[7]);
}

}  // namespace
