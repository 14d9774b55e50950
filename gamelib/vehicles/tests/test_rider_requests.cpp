// The rider's animation requests: poses, one-shot and looping plays,
// blends, cross-fades, the reduced blend quality, overlays, and the limb
// constraint weights each placed animation adds.
#include "gamelib/vehicles/tests/RiderRig.h"

namespace {

class RiderRequests : public riderrig::RiderFixture {
 protected:
  bool Play(CKD_RiderComponent& r, int mode, int16_t id0, int16_t id1, float p0, float p1, float p2, float inc,
            uint32_t flags) {
    const int16_t ids[3] = {id0, id1, -1};
    const float params[5] = {p0, p1, p2, 0, 0};
    return r.PlayAnimation(mode, ids, params, inc, flags);
  }
};

TEST_F(RiderRequests, AnUnchangedPoseWritesNothing) {
  CKD_RiderComponent& r = NewRider(true);
  Play(r, 1, 2, -1, 0.5f, 0, 0, 0.0f, 0);
  ASSERT_EQ(2, SingleId(r));
  EXPECT_FLOAT_EQ(0.5f, r.GetPlayer()->Slots().m_fSingleTime);
  r.GetPlayer()->Slots().m_fSingleTime = 0.9f;  // a mark
  Play(r, 1, 2, -1, 0.5f, 0, 0, 0.0f, 0);
  EXPECT_FLOAT_EQ(0.9f, r.GetPlayer()->Slots().m_fSingleTime) << "the same request again";
  Play(r, 1, 2, -1, 0.5f, 0, 0, 0.0f, 256);
  EXPECT_FLOAT_EQ(0.5f, r.GetPlayer()->Slots().m_fSingleTime) << "flag 256 forces it";
}

TEST_F(RiderRequests, PlayingForwardAndBackward) {
  CKD_RiderComponent& r = NewRider(true);
  struct Step {
    float increment;
    bool result;
    float time;
  };
  // Mode 2, end behaviour 4: holds the last frame and reports its end.
  EXPECT_FALSE(Play(r, 2, 4, -1, 1.0f, 0, 0, 0.4f, 4)) << "a new id starts at 0";
  EXPECT_FLOAT_EQ(0.0f, r.GetPlayer()->Slots().m_fSingleTime);
  const Step forward[] = {{0.4f, false, 0.4f}, {0.4f, false, 0.8f}, {0.4f, true, 1.0f}, {0.4f, true, 1.0f}};
  for (const Step& s : forward) {
    EXPECT_EQ(s.result, Play(r, 2, 4, -1, 1.0f, 0, 0, s.increment, 4));
    EXPECT_NEAR(s.time, r.GetPlayer()->Slots().m_fSingleTime, 1e-5f);
  }
  // Mode 3, end behaviour 5: reports at the start point and goes on from 0.
  EXPECT_FALSE(Play(r, 3, 6, -1, 0.0f, 0, 0, 0.6f, 5));
  EXPECT_FLOAT_EQ(1.0f, r.GetPlayer()->Slots().m_fSingleTime) << "a new id starts at its end";
  EXPECT_FALSE(Play(r, 3, 6, -1, 0.0f, 0, 0, 0.6f, 5));
  EXPECT_NEAR(0.4f, r.GetPlayer()->Slots().m_fSingleTime, 1e-5f);
  EXPECT_TRUE(Play(r, 3, 6, -1, 0.0f, 0, 0, 0.6f, 5));
  EXPECT_FLOAT_EQ(0.0f, r.GetPlayer()->Slots().m_fSingleTime);
  // Mode 2, end behaviour 2 loops without reporting.
  Play(r, 2, 7, -1, 1.0f, 0, 0, 0.0f, 2);
  Play(r, 2, 7, -1, 1.0f, 0, 0, 0.9f, 2);
  EXPECT_FALSE(Play(r, 2, 7, -1, 1.0f, 0, 0, 0.9f, 2));
  EXPECT_FLOAT_EQ(0.0f, r.GetPlayer()->Slots().m_fSingleTime);
}

TEST_F(RiderRequests, CrossFades) {
  CKD_RiderComponent& r = NewRider(true);
  r.SetTransitionTime(0.5f);
  Play(r, 1, 2, -1, 0.5f, 0, 0, 0.0f, 256);  // from the upright pose
  Play(r, 1, 2, -1, 0.5f, 0, 0, 0.6f, 0);
  ASSERT_EQ(2, SingleId(r));
  // Towards animation 3: both in the blend slots, the new one at its share.
  Play(r, 1, 3, -1, 0.5f, 0, 0, 0.05f, 0);
  ASSERT_TRUE(r.GetPlayer()->Slots().m_bSlotMode);
  EXPECT_EQ(2, SlotId(r, 0));
  EXPECT_EQ(3, SlotId(r, 1));
  EXPECT_NEAR(0.1f, r.GetPlayer()->Slots().m_afSlotWeights[1], 1e-5f);
  // 0.05 s into the fade another request is ignored: the fade goes on to 3.
  Play(r, 1, 0, -1, 0.5f, 0, 0, 0.05f, 0);
  EXPECT_EQ(3, SlotId(r, 1));
  EXPECT_NEAR(0.2f, r.GetPlayer()->Slots().m_afSlotWeights[1], 1e-5f);
  // At 0.2 s it restarts the fade from the previous target.
  Play(r, 1, 3, -1, 0.5f, 0, 0, 0.1f, 0);
  Play(r, 1, 0, -1, 0.5f, 0, 0, 0.1f, 0);
  EXPECT_EQ(3, SlotId(r, 0));
  EXPECT_EQ(0, SlotId(r, 1));
  EXPECT_NEAR(0.2f, r.GetPlayer()->Slots().m_afSlotWeights[1], 1e-5f);
  // Past the transition time the target plays alone.
  Play(r, 1, 0, -1, 0.5f, 0, 0, 0.5f, 0);
  EXPECT_FALSE(r.GetPlayer()->Slots().m_bSlotMode);
  EXPECT_EQ(0, SingleId(r));
}

// A lean or a tuck moves its parameters every frame: the fade towards
// them still ends on time, at the latest parameters, and meanwhile shows the
// two poses only.
TEST_F(RiderRequests, AFadeEndsWhileItsTargetsParametersMove) {
  CKD_RiderComponent& r = NewRider(true);
  r.SetTransitionTime(0.5f);
  Play(r, 1, 2, -1, 0.5f, 0, 0, 0.0f, 256);
  float p = 0.1f;
  for (int frame = 1; frame <= 9; ++frame) {
    p += 0.05f;
    Play(r, 4, 0, 1, p, p, 0.5f, 0.05f, 0);
    ASSERT_TRUE(r.GetPlayer()->Slots().m_bSlotMode) << frame;
    EXPECT_EQ(0, SlotId(r, 0)) << frame;
    EXPECT_EQ(1, SlotId(r, 1)) << frame;
    EXPECT_EQ(2, SlotId(r, 2)) << frame;
    EXPECT_EQ(nullptr, r.GetPlayer()->Slots().m_apoSlots[3]) << frame;
    EXPECT_NEAR(p, r.GetPlayer()->Slots().m_afSlotTimes[1], 1e-5f) << frame;
    EXPECT_NEAR(1.0f - 0.05f * frame / 0.5f, r.GetPlayer()->Slots().m_afSlotWeights[2], 1e-5f) << frame;
  }
  p += 0.05f;
  Play(r, 4, 0, 1, p, p, 0.5f, 0.1f, 0);
  ASSERT_TRUE(r.GetPlayer()->Slots().m_bSlotMode);
  EXPECT_EQ(0, SlotId(r, 0)) << "the target alone, at its latest parameters";
  EXPECT_EQ(1, SlotId(r, 1));
  EXPECT_EQ(nullptr, r.GetPlayer()->Slots().m_apoSlots[2]);
  EXPECT_NEAR(p, r.GetPlayer()->Slots().m_afSlotTimes[1], 1e-5f);
}

TEST_F(RiderRequests, BlendsAndTheReducedQuality) {
  CKD_RiderComponent& r = NewRider(false);
  Play(r, 4, 1, 3, 0.4f, 0.6f, 0.25f, 0.0f, 0);
  ASSERT_TRUE(r.GetPlayer()->Slots().m_bSlotMode);
  EXPECT_EQ(1, SlotId(r, 0));
  EXPECT_EQ(3, SlotId(r, 1));
  EXPECT_FLOAT_EQ(0.25f, r.GetPlayer()->Slots().m_afSlotWeights[1]);
  EXPECT_FLOAT_EQ(0.6f, r.GetPlayer()->Slots().m_afSlotTimes[1]);
  // At quality 2 a blend of two shows only its second animation.
  r.SetAnimationLod(0, 2);
  Play(r, 4, 0, 2, 0.4f, 0.7f, 0.25f, 0.0f, 0);
  EXPECT_FALSE(r.GetPlayer()->Slots().m_bSlotMode);
  EXPECT_EQ(2, SingleId(r));
  EXPECT_FLOAT_EQ(0.7f, r.GetPlayer()->Slots().m_fSingleTime);
}

TEST_F(RiderRequests, ConstraintWeightsByStartAndEnd) {
  CKD_RiderComponent& r = NewRider(true);
  ORV::CKD_SkelAnimation anim(0);
  struct Case {
    uint8_t start, end;  // for limb 0 (bits 0 and 1)
    bool active;
    float point, ground;
  };
  const float e = 0.25f;
  const Case cases[] = {
      {1, 1, true, 1, 0},         {1, 2, true, 1 - e, e}, {1, 0, true, 1 - e, 0},
      {2, 1, true, e, 1 - e},     {2, 2, true, 0, 1},     {2, 0, true, 0, 1 - e},
      {0, 1, true, e, 0},         {0, 2, true, 0, e},     {0, 0, false, 0, 0},
      {3, 3, true, 1, 0},  // point wins
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.start) << "->" << int(c.end));
    anim.m_uStartMask = c.start;
    anim.m_uEndMask = c.end;
    anim.m_fConstraintHeight = 0.1f;
    r.ClearLimbConstraints();
    r.AccumulateConstraints(&anim, 1.0f, e);
    EXPECT_EQ(c.active, r.GetLimb(0).active);
    EXPECT_NEAR(c.point, r.GetLimb(0).point, 1e-6f);
    EXPECT_NEAR(c.ground, r.GetLimb(0).ground, 1e-6f);
    EXPECT_FALSE(r.GetLimb(1).active);
  }
  // A second animation blends in by its weight.
  anim.m_uStartMask = anim.m_uEndMask = 1;
  r.ClearLimbConstraints();
  r.AccumulateConstraints(&anim, 1.0f, 0.0f);
  anim.m_uStartMask = anim.m_uEndMask = 2;
  anim.m_fConstraintHeight = 0.3f;
  r.AccumulateConstraints(&anim, 0.25f, 0.0f);
  EXPECT_NEAR(0.75f, r.GetLimb(0).point, 1e-6f);
  EXPECT_NEAR(0.25f, r.GetLimb(0).ground, 1e-6f);
  EXPECT_NEAR(0.15f, r.GetLimb(0).height, 1e-6f);
}

TEST_F(RiderRequests, OnlyHandsHoldsBothGripsThroughout) {
  data.Write("Data/Animations.xml",
             "<Animations><Path>Data\\Rider\\</Path><A><Filename>anim_0.anm</Filename><Id>0</Id><NumOfLod>1</NumOfLod>"
             "<Autoload>1</Autoload><Constraint>OnlyHands</Constraint></A></Animations>");
  CKD_RiderComponent& r = NewRider(true);
  for (float t : {0.0f, 0.3f, 1.0f}) {
    Play(r, 1, 0, -1, t, 0, 0, 0.0f, 256);
    for (int limb = 0; limb < 2; ++limb) {
      EXPECT_TRUE(r.GetLimb(limb).active);
      EXPECT_FLOAT_EQ(1.0f, r.GetLimb(limb).point) << t;
    }
    EXPECT_FALSE(r.GetLimb(2).active);
  }
}

TEST_F(RiderRequests, Overlays) {
  CKD_RiderComponent& r = NewRider(true);
  const int16_t ids[3] = {21, -1, 29};
  const float params[8] = {0.5f, 0, 0.5f, 0.5f, 0, 0, 0, 0};
  r.AddOverlays(ids, 256 | 512 | 1, params, 0.0f, 5);
  const ORV::SkelAnimSlots& s = r.GetPlayer()->Slots();
  const SKD_RiderAnimTable& t = SKD_RiderAnimTable::Instance();
  EXPECT_EQ(t.At(9), s.m_apoOverlays[0]);
  EXPECT_EQ(t.At(29), s.m_apoOverlays[1]);
  EXPECT_EQ(t.At(21), s.m_apoOverlays[2]);
  EXPECT_EQ(nullptr, s.m_apoOverlays[3]);
  // A timed overlay stops at its end and reports with behaviour 4.
  const float full[8] = {1.0f, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_FALSE(r.AddOverlays(ids, 2, full, 0.0f, 4));
  EXPECT_FALSE(r.AddOverlays(ids, 2, full, 0.6f, 4));
  EXPECT_TRUE(r.AddOverlays(ids, 2, full, 0.6f, 4));
  EXPECT_FLOAT_EQ(1.0f, s.m_afOverlayTimes[0]);
  // Not animated: nothing changes.
  r.SetViewEnabled(false, 0, false);
  r.m_bForceUpdate = false;
  r.AddOverlays(ids, 256, params, 0.0f, 5);
  EXPECT_EQ(t.At(21), s.m_apoOverlays[0]);
}

}  // namespace
