// The rider's pose on a scripted bike: the start, riding (lean, tuck,
// wheelie, stoppie), stopping and walking back, the finish.
#include "gamelib/vehicles/tests/RiderRig.h"
#include "gamelib/vehicles/ai/CKD_SampledSpline.h"
#include "orvsdk/core/tests/TestAllocators.h"

namespace {

// Scripts a bike through host.in, steps the rider for a number of frames and reads which animation
// his player shows and at what time. The player is either in slot mode, blending a lean pose with
// an elevation pose, or shows a single animation, and many checks first tell these two apart.
// Further fixtures cover gestures and the leg put out before a curve, with parameters written to
// the data folder before their riders are created. Inputs persist between frames, so a test
// changes just the fields that matter for its next phase, and loops over cases reset them at the
// end.
class RiderPose : public riderrig::RiderFixture {
 protected:
  // Frames of dt with the host's inputs; the finishing jobs run at each
  // synchronisation point.
  void Run(CKD_RiderComponent& r, int frames, float dt = 1.0f / 60.0f) {
    // UpdatePose queues the finishing job and Synchronise runs it, so limb and bone results are
    // complete once a pass ends.
    for (int i = 0; i < frames; ++i) {
      r.UpdatePose(dt);
      r.UpdateBody(dt);
      host.Synchronise();
    }
  }
};

TEST_F(RiderPose, BeforeTheStart) {
  struct Case {
    const char* what;
    bool human;
    int raceState;
    uint32_t extraFlags;
    int expected;  // -2: the waiting animation of the race
  };
  const Case cases[] = {
      {"a human rider waits", true, 1, 0, -2},
      {"a computer rider stands", false, 1, 0, 5},
      {"a human rider on the grid of state 9", true, 9, 0, 4},
      {"a human rider with flag 13", true, 2, 0x2000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKD_RiderComponent& r = NewRider(c.human);
    host.in.m_iRaceState = c.raceState;
    // Added to the default flags rather than replacing them; 0x2000 is bit 13.
    host.in.m_uPhysicsFlags |= c.extraFlags;
    Run(r, 3);
    const int expected = c.expected == -2 ? SKD_RiderAnimTable::Instance().m_iWaiting : c.expected;
    EXPECT_EQ(expected, SingleId(r));
    host.in = SKD_RiderInputs();
  }
  // The countdown: the stance until the start delay has passed, then ready.
  CKD_RiderComponent& r = NewRider(true);
  host.in.m_iRaceState = 5;
  Run(r, 2);
  EXPECT_EQ(4, SingleId(r));
  // Two frames are a thirtieth of a second, so the stance is set close to its end at once instead
  // of being played up to it.
  EXPECT_NEAR(0.99f, r.GetPlayer()->Slots().m_fSingleTime, 1e-5f);
  // The delay lies between 1 and 2 seconds. A delay of 1.5 gives 90 frames; the two extra ones
  // cover the fraction lost by the cast.
  Run(r, static_cast<int>(r.GetStartDelay() * 60.0f) + 2);
  EXPECT_EQ(31, SingleId(r));
}

TEST_F(RiderPose, RidingLeanTuckWheelieStoppie) {
  struct Case {
    const char* what;
    float lean, bodyPosition, pitch;
    int raceState;
    int slot0, slot1;  // the blend of lean and elevation; -1: a single pose
    int single;
    float time;  // of slot 0 or of the single pose
  };
  // The sign of the lean picks the animation of slot 0 and its size gives the time: -0.4 shows
  // animation 0 at 0.4. Slot 1 takes 2 for a tuck and 3 otherwise. At a body position of -0.6 the
  // left lean changes from 0 to 60. In race state 3 a lean of 0.1 falls in the dead zone and
  // leaves a time of 0.01.
  const Case cases[] = {
      {"lean right", 0.5f, 0.0f, 0.0f, 4, 1, 3, -1, 0.5f},
      {"lean left and tuck", -0.4f, -0.4f, 0.0f, 4, 0, 2, -1, 0.4f},
      {"a deep tuck leans with the low pair", -0.4f, -0.6f, 0.0f, 4, 60, 2, -1, 0.4f},
      {"sit up", 0.2f, 0.6f, 0.0f, 4, 1, 3, -1, 0.2f},
      {"lean inside the dead zone while racing", 0.1f, 0.0f, 0.0f, 3, 1, 3, -1, 0.01f},
      {"the same lean counts outside it", 0.1f, 0.0f, 0.0f, 4, 1, 3, -1, 0.1f},
      {"wheelie", 0.0f, 0.0f, 0.5f, 4, -1, -1, -2, 0.5f},
      {"stoppie", 0.0f, 0.0f, -0.4f, 4, -1, -1, 3, 0.4f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKD_RiderComponent& r = NewRider(true);
    host.in.m_iRaceState = c.raceState;
    host.in.m_fSpeed = 30.0f;
    // A high gear at speed keeps the stopping and walking states out of these cases.
    host.in.m_iGear = 4;
    host.in.m_fLean = c.lean;
    host.in.m_fBodyPosition = c.bodyPosition;
    host.in.m_fPitch = c.pitch;
    Run(r, 3);
    const ORV::SkelAnimSlots& s = r.GetPlayer()->Slots();
    if (c.slot0 >= 0) {
      ASSERT_TRUE(s.m_bSlotMode);
      EXPECT_EQ(c.slot0, SlotId(r, 0));
      EXPECT_EQ(c.slot1, SlotId(r, 1));
      EXPECT_NEAR(c.time, s.m_afSlotTimes[0], 1e-4f);
    } else {
      ASSERT_FALSE(s.m_bSlotMode);
      const int single = c.single == -2 ? SKD_RiderAnimTable::Instance().m_iWheelie : c.single;
      EXPECT_EQ(single, SingleId(r));
      EXPECT_NEAR(c.time, s.m_fSingleTime, 1e-4f);
    }
    // Riding, hands and feet are held on the bike.
    for (int limb = 0; limb < 4; ++limb) EXPECT_TRUE(r.GetLimb(limb).active) << limb;
    // Without this reset a pitch or lean would carry over into the next case and could pick
    // another pose.
    host.in = SKD_RiderInputs();
  }
}

TEST_F(RiderPose, TheElevationBlendTakesItsFirstValueUnsmoothed) {
  // A damper of 1 makes the smoothing easy to follow by hand, and a reduction of 0 keeps the lean
  // from lowering the elevation weight.
  data.Write("Data/AnimationParams.xml",
             riderrig::ParamsXml(15, "<Player><Merge_Elevation_Steering_Damper>1</Merge_Elevation_Steering_Damper>"
                                     "<Max_Elevation_Reduction_When_Merging>0</Max_Elevation_Reduction_When_Merging>"
                                     "</Player>"));
  CKD_RiderComponent& r = NewRider(true);
  host.in.m_iRaceState = 4;
  host.in.m_fSpeed = 30.0f;
  host.in.m_fBodyPosition = 0.8f;
  Run(r, 1, 0.1f);
  EXPECT_NEAR(0.8f, r.GetPlayer()->Slots().m_afSlotWeights[1], 1e-4f) << "from 100: the new value";
  host.in.m_fBodyPosition = 0.2f;
  Run(r, 1, 0.1f);
  // With a step of 0.1 the old value keeps nine tenths: 0.72 + 0.02 = 0.74.
  EXPECT_NEAR(0.8f * 0.9f + 0.2f * 0.1f, r.GetPlayer()->Slots().m_afSlotWeights[1], 1e-4f) << "then smoothed";
}

TEST_F(RiderPose, StoppingWalkingBackAndPullingAway) {
  CKD_RiderComponent& r = NewRider(false);
  host.in.m_iRaceState = 4;
  host.in.m_fSpeed = 0.0f;
  // Gear 0 is reverse and 2 is first, so 1 at zero speed is a bike standing out of gear.
  host.in.m_iGear = 1;
  Run(r, 2);
  EXPECT_EQ(1, r.GetStopState()) << "putting the foot down";
  EXPECT_EQ(5, SingleId(r));
  // 70 frames are about 1.17 seconds, enough for the foot to come down; the stance is then held at
  // 0.98.
  Run(r, 70);
  EXPECT_EQ(2, r.GetStopState());
  EXPECT_NEAR(0.98f, r.GetPlayer()->Slots().m_fSingleTime, 1e-4f);
  // The stance puts the left foot on the ground by its end.
  EXPECT_GT(r.GetLimb(3).ground, 0.9f);
  // In reverse the rider walks the bike back.
  host.in.m_iGear = 0;
  host.in.m_fSpeed = 1.0f;
  Run(r, 2);
  EXPECT_EQ(4, r.GetStopState());
  EXPECT_EQ(20, SingleId(r));
  host.in.m_fSpeed = 0.0f;
  host.in.m_iGear = 1;
  Run(r, 2);
  // After walking back he returns straight to the standing state 2, without the foot going down
  // again through state 1.
  EXPECT_EQ(2, r.GetStopState());
  // Away in first gear: the stance release, then riding.
  host.in.m_iGear = 2;
  host.in.m_fSpeed = 6.0f;
  Run(r, 2);
  EXPECT_EQ(3, r.GetStopState());
  EXPECT_EQ(7, SingleId(r));
  // 90 frames, 1.5 seconds, let the stance release play out before riding is expected.
  Run(r, 90);
  EXPECT_EQ(0, r.GetStopState());
}

TEST_F(RiderPose, WinOrLoseAfterTheFinish) {
  struct Case {
    const char* what;
    int place, vehicles;
    float behind;
    bool challenge, human;
    int expected;  // 3 win, 4 lose, 0 nothing
  };
  // Winning takes someone to beat: first of one rides on. Second place loses at 0.5 behind the
  // leader but not at 3 in a field of five, while third of three loses at that same gap. In a
  // challenge the human rider's place does not decide: fifth, 9 behind, still counts as won.
  const Case cases[] = {
      {"the winner", 1, 5, 0.0f, false, false, 3},
      {"alone", 1, 1, 0.0f, false, false, 0},
      {"second, close behind", 2, 5, 0.5f, false, false, 4},
      {"second, well behind", 2, 5, 3.0f, false, false, 0},
      {"third of three", 3, 3, 3.0f, false, false, 4},
      {"fourth", 4, 9, 9.0f, false, false, 4},
      {"a challenge won by the player", 5, 9, 9.0f, true, true, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CKD_RiderComponent& r = NewRider(c.human);
    host.in.m_iRaceState = 4;
    host.in.m_fSpeed = 30.0f;
    host.in.m_iGear = 4;
    host.in.m_bFinished = true;
    host.in.m_iPlace = c.place;
    host.in.m_iVehicles = c.vehicles;
    host.in.m_fBehindLeader = c.behind;
    host.in.m_bChallenge = c.challenge;
    // Two thirds of a second give the reaction time to replace the riding blend.
    Run(r, 40);
    const SKD_RiderAnimTable& t = SKD_RiderAnimTable::Instance();
    const int shown = SingleId(r);
    if (c.expected == 3)
      EXPECT_EQ(t.m_iWin, shown);
    else if (c.expected == 4)
      EXPECT_EQ(t.m_iLose, shown);
    else
      EXPECT_TRUE(r.GetPlayer()->Slots().m_bSlotMode) << "riding on";
    host.in = SKD_RiderInputs();
  }
}

// After the first poses nothing is allocated per frame: poses, blends,
// overlays, kinematics.
TEST_F(RiderPose, NoAllocationPerFrame) {
  CKD_RiderComponent& r = NewRider(true);
  host.in.m_iRaceState = 4;
  host.in.m_fSpeed = 30.0f;
  host.in.m_iGear = 4;
  // Leans both ways, tucks and sits up, and brakes whenever the throttle drops below 0.3, so that
  // the measured frames go through changing poses and not one steady one.
  auto ride = [&](int frames, float phase) {
    for (int i = 0; i < frames; ++i) {
      const float t = phase + 0.05f * static_cast<float>(i);
      host.in.m_fLean = 0.7f * std::sin(t);
      host.in.m_fBodyPosition = std::cos(t);
      host.in.m_fThrottle = 0.5f + 0.5f * std::sin(2.0f * t);
      host.in.m_fFrontBrake = host.in.m_fThrottle < 0.3f ? 0.5f : 0.0f;
      host.in.m_fLeanRate = 20.0f * std::cos(t);
      Run(r, 1);
    }
  };
  // The warm-up lets buffers reach their working size before counting starts.
  ride(120, 0.0f);
  orvtest::RecordingAllocator counting;
  {
    orvtest::ScopedAllocator scoped(&counting);
    // The phase of 6 is where the first run stopped (120 steps of 0.05), so the inputs go on
    // without a jump.
    ride(120, 6.0f);
  }
  EXPECT_EQ(0, counting.allocs);
  EXPECT_EQ(0, counting.reallocs);
}

}  // namespace

namespace {

// Shortens the pauses between gestures to one second and the look-back to half a second, so each
// gesture can be awaited within a few simulated seconds. The helpers step by 0.05 and call
// UpdatePose without UpdateBody, since gestures are read from the player alone. RunUntil stops at
// the first frame on which the condition holds, which catches animations that would be over by a
// fixed time.
class RiderGestures : public riderrig::RiderFixture {
 protected:
  void SetUp() override {
    // The base set-up comes first, as the parameter file is written through the fixture's data
    // folder.
    RiderFixture::SetUp();
    data.Write("Data/AnimationParams.xml",
               riderrig::ParamsXml(15, "<General><Minimum_Time_Before_New_LookBack>1</Minimum_Time_Before_New_LookBack>"
                                       "<Max_Duration_LookBack>0.5</Max_Duration_LookBack>"
                                       "<LookBack_Animation_Amplify>1</LookBack_Animation_Amplify>"
                                       "<Time_Before_New_Anim_Scroll>1</Time_Before_New_Anim_Scroll>"
                                       "<Amplify_Vel_Anim_Scroll_Collision>1</Amplify_Vel_Anim_Scroll_Collision>"
                                       "<Amplify_Vel_Anim_Angry>1</Amplify_Vel_Anim_Angry></General>"));
  }
  CKD_RiderComponent& Riding(bool human) {
    CKD_RiderComponent& r = NewRider(human);
    host.in.m_iRaceState = 4;
    host.in.m_fSpeed = 30.0f;
    host.in.m_iGear = 4;
    return r;
  }
  void Run(CKD_RiderComponent& r, float seconds) {
    for (float t = 0.0f; t < seconds; t += 0.05f) {
      r.UpdatePose(0.05f);
      host.Synchronise();
    }
  }
  // Frames until the condition holds, at most `seconds` of race time.
  template <class F>
  bool RunUntil(CKD_RiderComponent& r, float seconds, F done) {
    // The condition is tested after the synchronisation point, so it sees the finished frame;
    // running out of time returns false.
    for (float t = 0.0f; t < seconds; t += 0.05f) {
      r.UpdatePose(0.05f);
      host.Synchronise();
      if (done()) return true;
    }
    return false;
  }
};

TEST_F(RiderGestures, LookingBackWhileLettingAVehicleBy) {
  CKD_RiderComponent& r = Riding(false);
  host.in.m_iPilotState = 15;
  host.in.m_bBehindIsCloser = true;
  // Half a second is short of the one-second pause, so the riding blend must still show.
  Run(r, 0.5f);
  EXPECT_TRUE(r.GetPlayer()->Slots().m_bSlotMode) << "not before the pause has passed";
  ASSERT_TRUE(RunUntil(r, 1.0f, [&] { return SingleId(r) == 19; }));
  EXPECT_TRUE(RunUntil(r, 1.0f, [&] { return r.GetPlayer()->Slots().m_bSlotMode; }))
      << "at most the longest look-back";
  host.in.m_fLean = 0.5f;  // beyond the lean limit: never
  // Two seconds are twice the pause, so a look-back would have come round again if the lean did
  // not prevent it.
  Run(r, 2.0f);
  EXPECT_TRUE(r.GetPlayer()->Slots().m_bSlotMode);
}

TEST_F(RiderGestures, ShakingOffATouchThenAnAngryGesture) {
  CKD_RiderComponent& r = Riding(false);
  // Slightly more than the one-second pause that must pass before a shake-off.
  Run(r, 1.1f);
  host.in.m_uPlayFlags = 2;
  host.in.m_bTouchBehind = true;
  host.in.m_bBehindIsCloser = false;
  // The shake-off fades in over 0.1 s; each lasts 1 s at the rider's tempo.
  ASSERT_TRUE(RunUntil(r, 0.3f, [&] { return SingleId(r) == 25; })) << "the first shake-off of the race";
  EXPECT_EQ(2, r.GetEpisode());
  // Clearing the flag ends the request for a shake-off, so what follows is the angry gesture.
  host.in.m_uPlayFlags = 0;
  ASSERT_TRUE(RunUntil(r, 2.0f, [&] { return SingleId(r) == 28; })) << "then the angry gesture at the one behind";
  ASSERT_TRUE(RunUntil(r, 2.0f, [&] { return r.GetEpisode() == 0; }));
  // The next shake-off of the race is the other one.
  Run(r, 1.1f);
  host.in.m_uPlayFlags = 2;
  host.in.m_bTouchBehind = false;
  EXPECT_TRUE(RunUntil(r, 0.3f, [&] { return SingleId(r) == 26; }));
  host.in.m_fLean = 0.5f;  // beyond the lean limit the episode ends
  // Two or so steps are enough, because the lean breaks off the gesture instead of letting it play
  // out.
  Run(r, 0.1f);
  EXPECT_EQ(0, r.GetEpisode());
}

TEST_F(RiderGestures, TheHumanRiderIsAngryAtOnceWhenTouched) {
  // The computer rider goes through a shake-off first; here no play flag is set, and a touch alone
  // leads to animation 28.
  CKD_RiderComponent& r = Riding(true);
  Run(r, 1.1f);
  host.in.m_bTouched = true;
  ASSERT_TRUE(RunUntil(r, 0.3f, [&] { return SingleId(r) == 28; }));
  host.in.m_bTouched = false;
  EXPECT_TRUE(RunUntil(r, 2.0f, [&] { return r.GetEpisode() == 0; }));
}

}  // namespace

namespace {

class RiderLegOut : public riderrig::RiderFixture {};

// Braking towards a curve the rider puts the inside leg out, once the curve
// is near enough ahead on his guidance spline.
TEST_F(RiderLegOut, ALegOutBeforeANearCurve) {
  // A curve counts from a curvature of 0.01 and within 60 metres; the higher animation speed lets
  // the leg be fully out within the frames run below.
  data.Write("Data/AnimationParams.xml",
             riderrig::ParamsXml(15, "<General><Min_Inv_Radius_For_Gamba_Fora>0.01</Min_Inv_Radius_For_Gamba_Fora>"
                                     "<Max_Dist_From_Curve_For_Fora_Gamba>60</Max_Dist_From_Curve_For_Fora_Gamba>"
                                     "</General><Player><Vel_Anim_Prepare_Curve>10</Vel_Anim_Prepare_Curve></Player>"));
  struct Case {
    const char* what;
    float curvature;
    int curveAt;  // sample (1 m apart) where the curve begins
    float brake;
    int side;
  };
  // Positive curvature is a left curve and gives side 1, negative gives side 2. A start at 40 is
  // inside the 60 metre limit and 70 is outside it; 0.005 is under the curvature limit of 0.01.
  const Case cases[] = {
      {"a left curve near", 0.05f, 40, 0.5f, 1},
      {"a right curve near", -0.05f, 40, 0.5f, 2},
      {"too far ahead", 0.05f, 70, 0.5f, 0},
      {"beyond the search", 0.05f, 85, 0.5f, 0},
      {"not braking", 0.05f, 40, 0.0f, 0},
      {"a gentle bend", 0.005f, 40, 0.5f, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<CKD_SplineInfo> samples(200);
    for (int i = 0; i < 200; ++i) {
      samples[i].m_vPos = ORV::GVector3(0, 0, static_cast<float>(i));
      // 200 samples one metre apart make 199 metres, so the last sample has 0 left to the end.
      samples[i].m_fDistanceToEnd = static_cast<float>(199 - i);
      samples[i].m_fCurvature = i >= c.curveAt ? c.curvature : 0.0f;
    }
    CKD_SampledSpline spline;
    ASSERT_TRUE(spline.Assign(samples.data(), 200, 199.0f, false));
    CKD_RiderComponent& r = NewRider(true);
    host.in.m_iRaceState = 4;
    host.in.m_fSpeed = 30.0f;
    host.in.m_iGear = 4;
    host.in.m_fFrontBrake = c.brake;
    host.in.m_pSpline = &spline;
    // The bike stays at sample 0 throughout, so curveAt is also the distance to the curve in
    // metres.
    host.in.m_pSplineSample = spline.GetSample(0);
    for (int i = 0; i < 80; ++i) {
      r.UpdatePose(1.0f / 60.0f);
      host.Synchronise();
    }
    EXPECT_EQ(c.side, r.GetLegOutSide());
    if (c.side) {
      EXPECT_EQ(c.side == 1 ? 63 : 62, SlotId(r, 0));
      // A ratio of 1 means the animation has reached its end and is held there.
      EXPECT_FLOAT_EQ(1.0f, r.GetPlayer()->Slots().m_afSlotTimes[0] / SKD_RiderAnimTable::Instance().Duration(63));
      // Leaning into the curve ends it.
      host.in.m_fLean = 0.5f;
      r.UpdatePose(1.0f / 60.0f);
      EXPECT_EQ(0, r.GetLegOutSide());
    }
    // This also drops the pointers to the spline, which is destroyed at the end of the pass.
    host.in = SKD_RiderInputs();
  }
}

}  // namespace
