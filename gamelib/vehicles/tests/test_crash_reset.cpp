// The crash state, the crash reset beside the racing line and the recovery
// window after it.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gamelib/vehicles/tests/RaceRig.h"

namespace {

using ORV::GVector3;
using Physics::Vehicle;
using racerig::Race;

// The straight road's centre line as a guidance spline: samples every 2 m
// along z from z = 0, 6 m of road each side.
class StraightGuide : public IKD_TrackGuide {
 public:
  // Holds the bike by reference and reads its position on each question, so the guide follows the
  // bike without being updated.
  explicit StraightGuide(const CKD_PhysicsComponent& bike) : m_bike(bike) {
    for (int i = 0; i < 150; ++i)
      m_samples.push_back({GVector3(0.0f, 0.0f, 2.0f * static_cast<float>(i)), GVector3(1.0f, 0.0f, 0.0f), 6.0f, 6.0f});
  }
  int GetSampleCount() const override { return static_cast<int>(m_samples.size()); }
  bool IsClosed() const override { return false; }
  const SKD_GuideSample& GetSample(int i) const override { return m_samples[static_cast<size_t>(i)]; }
  int GetCurrentSample() const override {
    // The nearest sample: z = 60 gives 30 and z = 100 gives 50. Positions before the first or past
    // the last sample are clamped, so the index is always valid for GetSample.
    const int i = static_cast<int>(std::lround(m_bike.m_Body.m_vPosition.z / 2.0f));
    return i < 0 ? 0 : (i > 149 ? 149 : i);
  }
  int GetCurrentSegment() const override { return GetCurrentSample(); }
  bool IsOutside(float margin) const override {
    const float x = m_bike.m_Body.m_vPosition.x;
    // The distance to the nearer road edge, negative once past it. At x = 5.8 it is 0.2, which is
    // outside for a margin of 0.5 but inside for a margin of 0.
    return std::fmin(6.0f - x, 6.0f + x) < margin;
  }
  void ResetTracking() override { ++resets; }
  int resets = 0;

 private:
  const CKD_PhysicsComponent& m_bike;
  std::vector<SKD_GuideSample> m_samples;
};

// A guide that hands out every sample in one scratch record, as the AI
// pilot does: a road heading along (3, 0, 4) / 5.
class ScratchGuide : public IKD_TrackGuide {
 public:
  int GetSampleCount() const override { return 50; }
  bool IsClosed() const override { return false; }
  const SKD_GuideSample& GetSample(int i) const override {
    // Each call overwrites the record that earlier calls returned by reference, so a caller that
    // needs two samples must copy the first. Samples lie 2 m apart, as (1.2, 0, 1.6) is 2 x (0.6,
    // 0, 0.8), and the side vector is at right angles to that.
    m_scratch = {GVector3(1.2f, 0.0f, 1.6f) * static_cast<float>(i), GVector3(0.8f, 0.0f, -0.6f), 6.0f, 6.0f};
    return m_scratch;
  }
  int GetCurrentSample() const override { return 20; }
  int GetCurrentSegment() const override { return 20; }
  bool IsOutside(float) const override { return false; }
  void ResetTracking() override {}

 private:
  mutable SKD_GuideSample m_scratch{};
};

class EventCount : public IObject {
 public:
  // Folds code and argument into one number, so event 107 with argument 0 is stored as 1070.
  void OnEvent(IObject*, int32_t code, int32_t argument) override { events.push_back(code * 10 + argument); }
  std::vector<int> events;
};

class CrashReset : public ::testing::Test {
 protected:
  CrashReset() : race(racerig::Straight(), 3) {
    for (int i = 0; i < 3; ++i) {
      // Each bike gets its own guide, since a guide's answers depend on one bike's position. The
      // vehicles hold plain pointers; the vector of unique_ptr owns the guides and keeps their
      // addresses fixed while it grows.
      guides.push_back(std::make_unique<StraightGuide>(race.Bike(i)));
      race.Vehicle(i).guide = guides.back().get();
      race.Place(i, -3.0f + 3.0f * static_cast<float>(i), 100.0f);
      race.Bike(i).AddListener(&log);
    }
  }
  ~CrashReset() override {
    // Members are destroyed in reverse order, so log goes before race. The bikes must let go of it
    // first.
    for (int i = 0; i < 3; ++i) race.Bike(i).RemoveAllListeners();
  }
  Race race;
  std::vector<std::unique_ptr<StraightGuide>> guides;
  EventCount log;
};

TEST_F(CrashReset, StartCrashOnceWithItsEventAndDuration) {
  CKD_PhysicsComponent& b = race.Bike(0);
  SKD_CrashSettings settings;
  settings.m_fCrashDuration = 2.5f;
  b.m_pCrashSettings = &settings;
  // A lean other than zero, so that the check below shows that the crash clears it.
  b.m_State.m_fLeanAngle = 0.6f;
  b.StartCrash();
  EXPECT_EQ(b.SkidState(), Vehicle::kSkidCrashed);
  EXPECT_EQ(b.m_State.m_nCrashSteps, 300);  // 2.5 s of 1/120 s iterations
  EXPECT_EQ(b.m_State.m_fLeanAngle, 0.0f);
  EXPECT_EQ(guides[0]->resets, 1);
  b.StartCrash();  // already crashed: nothing
  ASSERT_EQ(log.events, std::vector<int>{1070});
  // A bike that never crashes for the race still falls, silently.
  race.Bike(1).m_wFlags |= Vehicle::kNoCrash;
  race.Bike(1).StartCrash();
  EXPECT_EQ(race.Bike(1).SkidState(), Vehicle::kSkidCrashed);
  EXPECT_EQ(log.events.size(), 1u);
  // The fade: none while more than 0.65 s is left, full in the last 0.05 s.
  struct Case {
    int steps;
    float fade;
  };
  // 78 steps are 0.65 s, the edge where the fade begins. 66 steps are 0.55 s, so 0.5 of the 0.6 s
  // ramp is left and the fade is about 0.17. 5 steps are about 0.04 s, already full. With no steps
  // left there is no fade at all.
  const Case fades[] = {{300, 0.0f}, {78, 0.0f}, {66, 1.0f - (0.55f - 0.05f) / 0.6f}, {5, 1.0f}, {0, 0.0f}};
  for (const Case& c : fades) {
    b.m_State.m_nCrashSteps = static_cast<int16_t>(c.steps);
    EXPECT_NEAR(b.GetCrashFade(), c.fade, 1e-5f) << c.steps;
  }
}

TEST_F(CrashReset, RecoveryWindowLastsSixSecondsAndFadesIn) {
  CKD_PhysicsComponent& b = race.Bike(0);
  EXPECT_EQ(b.GetGhostBlend(), 1.0f);
  b.StartGhostWindow();
  EXPECT_EQ(b.m_State.m_iGhostSteps, 720);
  EXPECT_FLOAT_EQ(b.GetGhostBlend(), 0.3f);
  for (int i = 0; i < 360; ++i) b.RecoveryTick();
  // The blend rises evenly from 0.3 to 1 over the window: halfway, after 360 of 720 steps, it is
  // 0.3 + 0.7 x 0.5 = 0.65.
  EXPECT_FLOAT_EQ(b.GetGhostBlend(), 0.65f);
  EXPECT_FALSE(b.IsGhostWindowOver());
  for (int i = 0; i < 360; ++i) b.RecoveryTick();
  EXPECT_TRUE(b.IsGhostWindowOver());
  EXPECT_EQ(b.GetGhostBlend(), 1.0f);
}

TEST_F(CrashReset, BikesResetAtOnePlaceQueueBehindEachOther) {
  for (int i = 0; i < 3; ++i) race.Bike(i).StartCrash();
  // All three crash at z = 100. The first is put back there; the next finds the place taken and
  // goes one 2 m sample back, to 98, and the third to 96.
  const float expected[3] = {100.0f, 98.0f, 96.0f};
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    CKD_PhysicsComponent& b = race.Bike(i);
    b.CrashReset();
    EXPECT_FLOAT_EQ(b.m_Body.m_vPosition.z, expected[i]);
    // All end on the +x side, though they crashed at x = -3, 0 and 3.
    EXPECT_FLOAT_EQ(b.m_Body.m_vPosition.x, 5.0f);  // 1 m inside the edge
    EXPECT_NEAR(b.m_Body.m_vPosition.y, b.m_Params.fCGHeight, 1e-5f);
    EXPECT_EQ(b.SkidState(), Vehicle::kSkidNone);
    EXPECT_EQ(b.m_Body.m_vMomentum, GVector3(0.0f, 0.0f, 0.0f));
    EXPECT_NEAR(b.m_Body.ZAxis().z, 1.0f, 1e-6f);  // along the spline, upright
    EXPECT_NEAR(b.m_Body.YAxis().y, 1.0f, 1e-6f);
    EXPECT_EQ(b.m_State.m_iGhostSteps, 720);
    for (int k = 0; k < 3; ++k) race.Bike(k).RecoveryTick();  // time passes before the next reset
  }
}

// The heading is the difference between two samples. If the first were kept as a reference into
// the scratch record, both would be the same sample and no direction would be left.
TEST_F(CrashReset, HeadingComesFromTwoSamplesOfAScratchGuide) {
  ScratchGuide guide;
  race.Vehicle(0).guide = &guide;
  CKD_PhysicsComponent& b = race.Bike(0);
  b.StartCrash();
  b.CrashReset();
  EXPECT_NEAR(b.m_Body.ZAxis().x, 0.6f, 1e-5f);
  EXPECT_NEAR(b.m_Body.ZAxis().z, 0.8f, 1e-5f);
  // The scratch guide is a local and ends with this test, while the vehicle lives on in the
  // fixture, so its own guide is put back.
  race.Vehicle(0).guide = guides[0].get();
}

TEST_F(CrashReset, FarOutsideGoesBackToWhereTheBikeLeftTheTrack) {
  struct Case {
    float x;
    float z;
  };
  // The road edge is at x = 6. At x = 40 the bike is 34 m out and returns to segment 10, z = 20.
  // At x = 20 it is 14 m out, which is still near enough to be reset at its current place, z =
  // 100.
  const Case cases[] = {{40.0f, 20.0f}, {20.0f, 100.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.x);
    CKD_PhysicsComponent& b = race.Bike(0);
    b.m_iOffTrackSegment = 10;  // left the track at z = 20
    b.m_Body.m_vPosition = GVector3(c.x, 0.55f, 100.0f);
    b.StartCrash();
    b.CrashReset();
    EXPECT_FLOAT_EQ(b.m_Body.m_vPosition.z, c.z);
    // Ends the recovery window of this reset, so the second case starts without it.
    b.m_State.m_iGhostSteps = 0;
  }
}

// The whole road: a riding bike crashes, lies for the crash time, is put
// back beside the line (event 106) and rides on.
TEST_F(CrashReset, ACrashedBikeIsPutBackAndRidesOn) {
  SKD_CrashSettings settings;
  settings.m_fCrashDuration = 0.5f;
  CKD_PhysicsComponent& b = race.Bike(1);
  b.m_pCrashSettings = &settings;
  auto ride = [&](int steps) {
    for (int s = 0; s < steps; ++s) {
      b.m_cThrottle = 100;
      race.Step();
    }
  };
  ride(120);
  const float z = b.m_Body.m_vPosition.z;
  b.StartCrash();
  int steps = 0;
  // The limit of 120 makes a crash that never ends fail the step check below instead of hanging
  // the test.
  while (b.SkidState() == Vehicle::kSkidCrashed && steps < 120) {
    race.Step();
    ++steps;
  }
  // 0.5 s is 60 iterations of 1/120 s, so one Step of the race runs two of them.
  EXPECT_EQ(steps, 30);  // 0.5 s
  ASSERT_EQ(log.events, (std::vector<int>{1070, 1060}));
  EXPECT_NEAR(b.m_Body.m_vPosition.x, 5.0f, 0.2f);
  EXPECT_GT(b.m_Body.m_vPosition.z, z - 4.0f);
  // The window starts at 720 with the reset, and the loop ends in the step of the reset, so hardly
  // any of it has run down.
  EXPECT_GT(b.m_State.m_iGhostSteps, 700);
  ride(120);
  EXPECT_GT(b.m_State.m_fSpeed, 10.0f);
  EXPECT_EQ(b.SkidState(), Vehicle::kSkidNone);
  EXPECT_NEAR(b.m_Body.m_vPosition.x, 5.0f, 1.0f);
}

TEST_F(CrashReset, LeavingTheTrackIsWatchedEveryIteration) {
  CKD_PhysicsComponent& b = race.Bike(0);
  b.m_Body.m_vPosition = GVector3(6.5f, 0.55f, 60.0f);
  b.RecoveryTick();
  EXPECT_EQ(b.m_bOffTrack, 1);
  // z = 60 is sample 30. It is stored as the place to return to after a crash far outside.
  EXPECT_EQ(b.m_iOffTrackSegment, 30);
  b.m_Body.m_vPosition.x = 5.8f;  // back on, but less than 0.5 m inside
  b.RecoveryTick();
  EXPECT_EQ(b.m_bOffTrack, 1);
  // Now 1 m inside the edge. Leaving counts at the edge but returning only 0.5 m inside it, so a
  // bike riding along the edge does not flip between the two states.
  b.m_Body.m_vPosition.x = 5.0f;
  b.RecoveryTick();
  EXPECT_EQ(b.m_bOffTrack, 0);
}

}  // namespace
