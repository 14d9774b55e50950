// The AI pilot's controllers and traffic on hand-built splines: the speed
// law of a sample, the curvature estimator's sign rules, the arc-cosine
// look-up, the throttle and brake fractions, the traffic decisions at their
// edges, and the pilot's block of the vehicle state record.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"

#include <functional>

namespace {

using ORV::GVector3;
using Physics::Vehicle;

// A closed line of 1 m samples: a straight along +z, or a circle of the
// given radius (positive: turning left, towards -x).
void BuildLine(CKD_SampledSpline& s, int count, float radius, float room = 6.0f) {
  std::vector<CKD_SplineInfo> v(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) {
    CKD_SplineInfo& e = v[static_cast<size_t>(i)];
    if (radius == 0.0f) {
      e.m_vPos = GVector3(0.0f, 0.0f, static_cast<float>(i));
    } else {
      const float a = static_cast<float>(i) / std::fabs(radius);
      const float side = radius > 0.0f ? -1.0f : 1.0f;
      e.m_vPos = GVector3(side * std::fabs(radius) * (1.0f - std::cos(a)), 0.0f, std::fabs(radius) * std::sin(a));
    }
    e.m_fDistanceToEnd = static_cast<float>(count - i);
    e.m_fRoomSide = e.m_fRoomOther = room;
  }
  ASSERT_TRUE(s.Assign(v.data(), count, static_cast<float>(count), true));
}

TEST(AIPilotSpeeds, CorneringSpeedAndTheArcCosine) {
  EXPECT_FLOAT_EQ(CKD_AIPilot::CorneringSpeed(0.0f, 0.0f, 1.0f), 150.0f);  // a straight
  EXPECT_NEAR(CKD_AIPilot::CorneringSpeed(0.8f * 0.02f, 0.0f, 1.0f), std::sqrt(9.81f / 0.016f), 1e-3f);
  EXPECT_NEAR(CKD_AIPilot::CorneringSpeed(0.8f * 0.02f, 0.0f, 1.0f), 24.76f, 0.01f);
  EXPECT_FLOAT_EQ(CKD_AIPilot::CorneringSpeed(1e-6f, 0.0f, 1.0f), 150.0f);
  // Within the interpolation error of the exact value: between the values
  // of the two table entries around it (entries above 0.9999 are 0).
  auto entry = [](float c) { return c > 0.9999f ? 0.0f : std::acos(c); };
  for (float c = 0.9f; c < 0.9999f; c += 0.00037f) {
    SCOPED_TRACE(c);
    const float step = c < 0.99f ? 0.09f / 7.0f : 0.01f / 39.0f;
    const float base = c < 0.99f ? 0.9f : 0.99f;
    const float below = base + std::floor((c - base) / step) * step;
    const float span = entry(below) - entry(below + step) + 1e-5f;
    EXPECT_NEAR(CKD_AIPilot::LookupAcos(c), std::acos(c), span);
    EXPECT_LE(CKD_AIPilot::LookupAcos(c), entry(below) + 1e-5f);
  }
  for (float c = -0.9f; c < 0.9f; c += 0.1f) EXPECT_FLOAT_EQ(CKD_AIPilot::LookupAcos(c), std::acos(c));
  struct Edge {
    float c, expected;
  } edges[] = {{-1.0f, 3.1415927f}, {-0.99995f, 3.1415927f}, {0.99995f, 0.0f}, {1.0f, 0.0f},
               {0.9f, std::acos(0.9f)}, {0.5f, std::acos(0.5f)}};
  for (const Edge& e : edges) EXPECT_NEAR(CKD_AIPilot::LookupAcos(e.c), e.expected, 1e-4f) << e.c;
}

TEST(AIPilotSpeeds, CurvatureSignRules) {
  const GVector3 up(0.0f, 1.0f, 0.0f);
  CKD_SampledSpline left, right, straight;
  BuildLine(left, 200, 50.0f);
  BuildLine(right, 200, -50.0f);
  BuildLine(straight, 200, 0.0f);
  const float l = CKD_AIPilot::EstimateCurvature(left, 50, up);
  const float r = CKD_AIPilot::EstimateCurvature(right, 50, up);
  EXPECT_NEAR(std::fabs(l), 1.0f / 50.0f, 2e-3f);
  EXPECT_NEAR(l, -r, 1e-5f);  // mirrored curves, opposite signs
  EXPECT_EQ(CKD_AIPilot::EstimateCurvature(straight, 50, up), 0.0f);
  // An S: the 5- and 10-ahead estimates disagree in sign, so no curvature.
  std::vector<CKD_SplineInfo> s(40);
  for (int i = 0; i < 40; ++i) {
    const float z = static_cast<float>(i);
    s[static_cast<size_t>(i)].m_vPos = GVector3(i <= 7 ? 0.02f * z * z : 0.98f - 0.3f * (z - 7.0f) * (z - 7.0f), 0.0f, z);
  }
  CKD_SampledSpline sbend;
  ASSERT_TRUE(sbend.Assign(s.data(), 40, 40.0f, false));
  EXPECT_EQ(CKD_AIPilot::EstimateCurvature(sbend, 2, up), 0.0f);
}

// Three bikes on a straight: the pilot's own (0) and two others.
class PilotRig : public ::testing::Test {
 protected:
  void SetUp() override {
    BuildLine(m_line, 400, 0.0f);
    m_params.OvertakeDistance = 10.0f;
    m_params.AvoidingDistance = 5.0f;
    m_params.OutOfTrackSelf = m_params.OutOfTrackOpponent = 0.0f;
    m_params.OvertLateralOffs = 3.0f;
    m_params.OvertSteerMult = m_params.OvertSteerMultStart = 0.4f;
    m_params.IncSteerFactor = 1.0f;
    m_params.FollowSplineTargetTreshold = 0.01f;
    m_params.SplineBrakeMultTreshold = 0.05f;
    m_params.NoCollisionMinSpeed = 0.0f;
    m_params.AIBrakeSpeedDiff = m_params.HumanBrakeSpeedDiff = 0.0f;
    m_params.m_oProbe.m_fFrontDistance = m_params.m_oProbeHuman.m_fFrontDistance = 4.0f;
    m_params.m_oProbe.m_fFrontSize2 = m_params.m_oProbeHuman.m_fFrontSize2 = 25.0f;
    for (int i = 0; i < 3; ++i) {
      CKD_Vehicle& v = m_v[i];
      ASSERT_TRUE(v.CreateComponents());
      v.LinkComponents(i);
      CKD_PhysicsComponent& p = *v.Physics();
      p.m_Body.m_mMatrix.SetIdentity();
      p.m_wFlags = Vehicle::kAI;
      p.m_fHullHalfWidth = 0.5f;
      Place(i, 100.0f, 0.0f, 20.0f);
      v.GetPilot()->SetParameters(&m_params);
      v.GetPilot()->SetDistanceRow(m_rows[i], 3);
      v.GetPilot()->Init(&m_line, nullptr, nullptr, p.m_Body.m_vPosition, 3);
      v.GetPilot()->SetEntries(m_v, 3);
    }
  }
  // Bike i at z along the line, x to the side, at a speed; the distance
  // table follows.
  // A bike at (x, z) riding along +z at speed, moving across at `across`.
  void Place(int i, float z, float x, float speed, float across = 0.0f) {
    CKD_PhysicsComponent& p = *m_v[i].Physics();
    p.m_Body.m_vPosition = p.m_vReferencePoint = GVector3(x, 0.0f, z);
    p.m_Body.m_vVelocity = GVector3(across, 0.0f, speed);
    for (auto& w : p.m_aWheels) w.m_oPatch.m_vContactPoint = GVector3(x, 0.0f, z);
    p.m_State.m_fSpeed = speed;
    m_z[i] = z;
    for (int j = 0; j < 3; ++j)
      for (int k = 0; k < 3; ++k) m_rows[j][k] = m_z[k] - m_z[j];
    if (m_v[i].GetPilot()->GetRacingSpline()) {
      m_v[i].GetPilot()->SnapToPosition(p.m_Body.m_vPosition);
      m_v[i].GetPilot()->UpdateLateralOffset();
    }
  }
  CKD_AIPilot& Pilot(int i) { return *m_v[i].GetPilot(); }
  // One update as the AI manager runs it: the tracking, then the pilot.
  void StepPilot(CKD_AIPilot& p, int32_t& seed) {
    CKD_PhysicsComponent& b = *m_v[0].Physics();
    p.UpdateLateralOffset();
    p.TrackPosition(b.m_Body.m_vPosition, 0.5f);
    p.Update(seed, 0.5f);
  }

  CKD_SampledSpline m_line;
  SKD_AIParams m_params;
  CKD_Vehicle m_v[3];
  float m_rows[3][3] = {};
  float m_z[3] = {};
};

TEST_F(PilotRig, TrafficDecisionsAtTheirEdges) {
  // A human-driven bike 30 m ahead and faster: no target unless nearer than
  // the avoiding distance.
  m_v[1].Physics()->m_wFlags = Vehicle::kHuman;
  Place(1, 130.0f, 0.0f, 25.0f);
  EXPECT_FALSE(Pilot(0).ShouldOvertake(1));
  Place(1, 104.0f, 0.0f, 25.0f);
  EXPECT_TRUE(Pilot(0).ShouldOvertake(1));
  EXPECT_EQ(Pilot(0).FindHumanOrFallenTarget(), 1);
  // An AI-driven bike exactly at the window's open end is no target.
  Place(2, 110.0f, 0.0f, 10.0f);
  EXPECT_FALSE(Pilot(0).ShouldOvertake(2));
  Place(2, 109.9f, 0.0f, 10.0f);
  EXPECT_TRUE(Pilot(0).ShouldOvertake(2));
  // Level with equal room: passed on side 0.
  Place(2, 100.0f, 0.0f, 10.0f);
  EXPECT_EQ(Pilot(0).ChooseSide(2), 0);
  // A bike 8 m ahead is examined for a collision, 8.01 m is not.
  Place(2, 108.0f, 0.0f, 10.0f);
  EXPECT_EQ(Pilot(0).FindCollisionThreat(), 2);
  Place(2, 108.01f, 0.0f, 10.0f);
  m_v[1].Physics()->m_wFlags = Vehicle::kAI;
  Place(1, 150.0f, 0.0f, 10.0f);
  EXPECT_EQ(Pilot(0).FindCollisionThreat(), -1);
  // Giving way: from behind within 40 m and faster; over once 10 m ahead.
  Place(1, 80.0f, 0.0f, 30.0f);
  EXPECT_TRUE(Pilot(0).ShouldGiveWay(1));
  Place(1, 110.5f, 0.0f, 30.0f);
  EXPECT_TRUE(Pilot(0).IsGiveWayOver(1));
}

TEST_F(PilotRig, LateralRoomAndSteerCaps) {
  // The bike's edge on the track's edge: not outside with margin 0.
  Place(0, 100.0f, 5.5f, 20.0f);
  EXPECT_FALSE(Pilot(0).IsOutsideLateralRoom(0.0f));
  Place(0, 100.0f, 5.6f, 20.0f);
  EXPECT_TRUE(Pilot(0).IsOutsideLateralRoom(0.0f));
  Place(0, 100.0f, 0.0f, 20.0f);
  // A target 14 m ahead with a 20 m window: half the configured gain.
  m_params.OvertakeDistance = 20.0f;
  Place(1, 114.0f, 0.0f, 19.0f);
  const CKD_SplineInfo* straight = m_line.GetSample(130);
  ASSERT_EQ(Pilot(0).ComputeSteer(straight), 0);
  Pilot(0).SteerAround(straight, 1, 1);
  EXPECT_EQ(m_v[0].Physics()->m_cSteer, static_cast<int>(127.0f * 0.2f));
  // The give-way steer: 38 a step, full lock from 90 on.
  Pilot(0).SteerAside(straight, 1, 1);
  EXPECT_EQ(m_v[0].Physics()->m_cSteer, 38);
  Pilot(0).SteerAside(straight, 1, 0);
  EXPECT_EQ(m_v[0].Physics()->m_cSteer, -38);
}

// The steer byte is a lean demand: a bike off the line leans back toward
// it, the harder the farther; a bike already leaning that way asks for
// less; on a curve it leans into the turn (a positive byte turns toward
// the side opposite the side vector, here -x).
TEST_F(PilotRig, SteeringLeansBackOntoTheLine) {
  const CKD_SplineInfo* target = m_line.GetSample(140);
  struct Case {
    const char* name;
    float x, lean;
    int sign;
  } cases[] = {{"on the line", 0.0f, 0.0f, 0},
               {"off to the side vector's side", 2.0f, 0.0f, 1},
               {"off to the other side", -2.0f, 0.0f, -1},
               {"leaning back harder than needed", 2.0f, 0.9f, -1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(0, 100.0f, c.x, 20.0f);
    m_v[0].Physics()->m_State.m_fLeanAngle = c.lean;
    const int steer = Pilot(0).ComputeSteer(target);
    EXPECT_EQ((steer > 0) - (steer < 0), c.sign) << steer;
  }
  m_v[0].Physics()->m_State.m_fLeanAngle = 0.0f;
  Place(0, 100.0f, 0.3f, 40.0f);
  const int near = Pilot(0).ComputeSteer(target);
  Place(0, 100.0f, 0.6f, 40.0f);
  EXPECT_GT(Pilot(0).ComputeSteer(target), near);
  EXPECT_LT(Pilot(0).ComputeSteer(target), 127);

  CKD_SampledSpline left;
  BuildLine(left, 600, 100.0f);
  Pilot(0).Init(&left, nullptr, nullptr, GVector3(0.0f, 0.0f, 0.0f), 3);
  Place(0, 0.0f, 0.0f, 20.0f);
  EXPECT_GT(Pilot(0).ComputeSteer(left.GetSample(40)), 0);
}

// A bike keeps its distance behind a bike in its lane: at the gap it closes
// slowly, farther back no faster than braking could undo, inside the gap
// it falls back; a bike aside, behind or far ahead leaves it free, but a
// bike closed on fast needs more room across to be passed, and a bike
// aside that will be in the lane by the time it is reached (either of the
// two moving across) is kept behind as if it were in the lane already.
TEST_F(PilotRig, KeepsItsDistanceInItsLane) {
  const float free = 1e5f;
  struct Case {
    const char* name;
    float z, x, speed;
    float across;  // the bike ahead's speed across the track
    float cap;     // free: no limit
  } cases[] = {
      {"far ahead", 175.0f, 0.0f, 20.0f, 0.0f, free},
      {"ahead in the lane", 130.0f, 0.0f, 20.0f, 0.0f, 20.0f + std::sqrt(2.0f * 4.0f * 19.5f + 9.0f)},
      {"inside the gap", 105.0f, 0.0f, 20.0f, 0.0f, 20.0f + 3.0f - 5.5f},
      {"a lane aside", 110.0f, 2.5f, 20.0f, 0.0f, free},
      {"aside but closed on fast", 110.0f, 2.5f, 10.0f, 0.0f, 10.0f + 3.0f - 0.5f},
      {"behind", 95.0f, 0.0f, 10.0f, 0.0f, free},
      {"aside, moving into the lane", 110.0f, 4.0f, 20.0f, -4.0f, 20.0f + 3.0f - 0.5f},
      {"aside, moving away", 110.0f, 4.0f, 20.0f, 4.0f, free},
      {"aside, drifting too slowly to reach the lane", 110.0f, 4.0f, 20.0f, -1.0f, free},
  };
  Place(2, 390.0f, 0.0f, 30.0f);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Place(0, 100.0f, 0.0f, 30.0f);
    Place(1, c.z, c.x, c.speed, c.across);
    if (c.cap == free)
      EXPECT_GE(Pilot(0).FollowSpeed(), free);
    else
      EXPECT_NEAR(Pilot(0).FollowSpeed(), c.cap, 1e-3f);
  }
}

TEST_F(PilotRig, ThrottleAndBrakeFractions) {
  struct Case {
    float speed, target, ramp;
    int throttle, brake;
  } cases[] = {
      {20.0f, 20.0f, 0.1f, 0, 0},        // at the target speed: brakes with value 0
      {10.0f, 20.0f, 0.1f, 127, 0},      // well below: full throttle
      {19.0f, 20.0f, 0.1f, 63, 0},       // inside the ramp: a fraction
      {22.0f, 20.0f, 0.1f, 0, 127},      // 10 % over with a 0.05 threshold: full brake
      {20.5f, 20.0f, 0.1f, 0, 3},        // 2.4 % over: a fraction
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.speed);
    m_v[0].Physics()->m_State.m_fSpeed = c.speed;
    EXPECT_EQ(Pilot(0).ThrottleFraction(c.ramp, c.target), c.throttle);
    EXPECT_EQ(Pilot(0).BrakeFraction(c.target), c.brake);
  }
}

TEST_F(PilotRig, StateBlockRoundTripAndBounds) {
  CKD_AIPilot& p = Pilot(0);
  p.EnterState(CKD_AIPilot::ST_FINISHED);
  p.SetFallStart(12.5f);
  uint8_t a[CKD_AIPilot::kStateSize], b[CKD_AIPilot::kStateSize];
  p.SaveState(a);
  EXPECT_EQ(a[239], CKD_AIPilot::ST_FINISHED);
  EXPECT_EQ(a[241], 255);  // no target
  float f;
  std::memcpy(&f, a + 192, 4);
  EXPECT_EQ(f, 12.5f);
  std::memcpy(&f, a + 200, 4);
  EXPECT_EQ(f, 1.0f);  // the reserved float
  std::memcpy(&f, a + 72 + 4 * 2, 4);
  EXPECT_EQ(f, m_rows[0][2]);  // the distance row
  EXPECT_EQ(a[243] & 0x20, 0);  // passing side 1
  EXPECT_EQ(a[244] & 0x08, 0);  // on the racing line
  for (int i = 72 + 4 * 3; i < 180; ++i) EXPECT_EQ(a[i], 0) << i;  // no words past the field
  ASSERT_TRUE(Pilot(1).LoadState(a));
  Pilot(1).SaveState(b);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);

  // From outside: a state beyond 23 idles the pilot, a target beyond the
  // field is none, a sample beyond the spline is snapped onto it.
  uint8_t bad[CKD_AIPilot::kStateSize];
  std::memcpy(bad, a, sizeof bad);
  bad[239] = 30;
  bad[241] = 40;
  bad[56] = bad[57] = bad[58] = 0xFF;
  bad[59] = 0x7F;
  EXPECT_FALSE(Pilot(1).LoadState(bad));
  EXPECT_EQ(Pilot(1).GetState(), CKD_AIPilot::ST_IDLE);
  EXPECT_EQ(Pilot(1).GetTargetVehicle(), -1);
  EXPECT_NE(Pilot(1).Follower().GetSample(), nullptr);
}

class RaceAt : public IKD_VehicleRace {
 public:
  float GetCurrentLapTime(int) const override { return 0.0f; }
  float GetLastLapTime(int) const override { return 0.0f; }
  float GetRaceTime(int) const override { return 0.0f; }
  SKD_RaceCheats GetCheats() const override { return {}; }
  SKD_RaceStepCounts GetStepCounts() const override { return {}; }
  bool IsBeforeOrAfterRacing() const override { return (state >= 1 && state <= 4) || state == 9; }
  bool IsCountdownState() const override { return state == 5 || state == 6; }
  int32_t GetRaceState() const override { return state; }
  int32_t state = 7;
};

// The state machine driven step by step: each row changes what the pilot
// sees and names the state it must be in after one update.
TEST_F(PilotRig, StateMachineExits) {
  RaceAt race;
  for (CKD_Vehicle& v : m_v) v.SetRace(&race);
  CKD_AIPilot& p = Pilot(0);
  CKD_PhysicsComponent& b = *m_v[0].Physics();
  m_params.BrakeCount = 0.05f;
  // The others well away, out of every traffic window.
  Place(1, 300.0f, 0.0f, 20.0f);
  Place(2, 350.0f, 0.0f, 20.0f);
  int32_t seed = 7;
  float clock = 0.0f;
  struct Row {
    const char* what;
    std::function<void()> change;
    int state;
  } rows[] = {
      {"the first update on the grid", [] {}, CKD_AIPilot::ST_GRID},
      {"the green light after the start delay", [] {}, CKD_AIPilot::ST_RACING},
      {"stopped in the pit box", [&] { b.m_wFlags |= 0x0040; }, CKD_AIPilot::ST_WAITING},
      {"free again", [&] { b.m_wFlags &= ~0x0040; }, CKD_AIPilot::ST_RACING},
      {"fallen", [&] { b.SetSkidState(Vehicle::kSkidCrashed); }, CKD_AIPilot::ST_FALLEN},
      {"up again", [&] { b.SetSkidState(Vehicle::kSkidNone); }, CKD_AIPilot::ST_RACING},
      {"1.5 m beyond the edge", [&] { Place(0, 100.0f, 7.1f, 20.0f); }, CKD_AIPilot::ST_BACK_TO_TRACK},
      {"room again on both sides", [&] { Place(0, 100.0f, 0.0f, 20.0f); }, CKD_AIPilot::ST_RACING},
      {"a slower bike just ahead", [&] { Place(1, 104.0f, 0.0f, 10.0f); }, CKD_AIPilot::ST_OVERTAKE},
      {"passed by more than 6 m", [&] { Place(1, 93.0f, 0.0f, 10.0f); }, CKD_AIPilot::ST_RACING},
      {"past the flag", [&] { b.m_wFlags |= Vehicle::kFinished; }, CKD_AIPilot::ST_FINISHED},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(r.what);
    r.change();
    for (int k = 0; k < 3 && !(k > 0 && p.GetState() == r.state); ++k) {
      clock += 0.5f;
      p.SetClock(clock);
      StepPilot(p, seed);
    }
    EXPECT_EQ(p.GetState(), r.state);
  }
}

class RaceWithMode : public RaceAt {
 public:
  int GetStartMode() const override { return mode; }
  uint32_t GetRaceKind() const override { return kind; }
  int mode = 0;
  uint32_t kind = 0x2;
};

// The first state of a restart by race state, the vehicle's kind and the
// start mode.
TEST_F(PilotRig, StartChoosesTheFirstState) {
  RaceWithMode race;
  for (CKD_Vehicle& v : m_v) v.SetRace(&race);
  SKD_VehicleEntry human;
  human.m_uFlags = SKD_VehicleEntry::HUMAN;
  SKD_VehicleEntry remote;
  remote.m_uFlags = SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::REMOTE;
  struct Case {
    const char* what;
    int raceState;
    uint32_t kind;
    SKD_VehicleEntry* entry;
    uint16_t flags;
    int mode;
    int state;
    bool ai;
  } cases[] = {
      {"the grid scene", 1, 0x2, nullptr, Vehicle::kAI, 0, CKD_AIPilot::ST_IDLE, true},
      {"the formation lap", 3, 0x2, &human, Vehicle::kHuman, 0, CKD_AIPilot::ST_FORMATION, true},
      {"online, no formation", 3, 0x12, nullptr, Vehicle::kAI, 0, CKD_AIPilot::ST_GRID, true},
      {"a ghost copy", 7, 0x2, nullptr, Vehicle::kAI | 0x0008, 0, CKD_AIPilot::ST_HUMAN, false},
      {"a remote rider", 7, 0x2, &remote, Vehicle::kHuman, 0, CKD_AIPilot::ST_REMOTE, false},
      {"a human with the run-in start", 7, 0x2, &human, Vehicle::kHuman, 2, CKD_AIPilot::ST_RACING, true},
      {"a human", 7, 0x2, &human, Vehicle::kHuman, 0, CKD_AIPilot::ST_HUMAN, false},
      {"a computer rider", 7, 0x2, nullptr, Vehicle::kAI, 0, CKD_AIPilot::ST_GRID, true},
  };
  Place(1, 300.0f, 0.0f, 20.0f);  // nobody near
  Place(2, 350.0f, 0.0f, 20.0f);
  int32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    race.state = c.raceState;
    race.kind = c.kind;
    race.mode = c.mode;
    m_v[0].BindEntry(c.entry, "bike");
    m_v[0].Physics()->m_wFlags = c.flags;
    Pilot(0).SetClock(3.0f);
    Pilot(0).RequestRestart();
    Pilot(0).Update(seed, 0.01f);
    EXPECT_EQ(Pilot(0).GetState(), c.state);
    EXPECT_EQ(m_v[0].Physics()->IsAI(), c.ai);
  }
  // The run-in start hands the bike back to the human after 5 s.
  race.state = 7;
  race.mode = 2;
  m_v[0].BindEntry(&human, "bike");
  m_v[0].Physics()->m_wFlags = Vehicle::kHuman;
  Pilot(0).SetClock(3.0f);
  Pilot(0).RequestRestart();
  Pilot(0).Update(seed, 0.01f);
  Pilot(0).SetClock(7.9f);
  Pilot(0).Update(seed, 0.01f);
  EXPECT_TRUE(m_v[0].Physics()->IsAI());
  Pilot(0).SetClock(8.1f);
  Pilot(0).Update(seed, 0.01f);
  EXPECT_EQ(Pilot(0).GetState(), CKD_AIPilot::ST_HUMAN);
  EXPECT_FALSE(m_v[0].Physics()->IsAI());
  m_v[0].BindEntry(nullptr, "bike");
}

// The tables built at Init: a flat straight keeps 150 m/s everywhere; the
// pit lane takes 13.9 m/s between the track's pit-limit markers (300 and 50
// m from its end without a track record) whatever its curve, else 25 m/s on
// the straight and 10 m/s in a curve.
TEST_F(PilotRig, SpeedTablesOfTheLineAndThePitLane) {
  CKD_SampledSpline pit;
  std::vector<CKD_SplineInfo> v(400);
  for (int i = 0; i < 400; ++i) {
    v[static_cast<size_t>(i)].m_vPos = GVector3(20.0f, 0.0f, static_cast<float>(i));
    v[static_cast<size_t>(i)].m_fDistanceToEnd = static_cast<float>(399 - i);
    v[static_cast<size_t>(i)].m_fCurvature = i % 2 ? 0.02f : 0.0f;
  }
  ASSERT_TRUE(pit.Assign(v.data(), 400, 399.0f, false));
  CKD_AIPilot& p = Pilot(0);
  p.Init(&m_line, &pit, nullptr, m_v[0].Physics()->m_Body.m_vPosition, 3);
  for (int i = 0; i < 400; ++i) ASSERT_FLOAT_EQ(p.RacingTable().Get(i), 150.0f) << i;
  EXPECT_FLOAT_EQ(p.RacingTable().Get(100000), 150.0f);  // past the end: the last sample's
  for (int i = 0; i < 400; ++i) {
    SCOPED_TRACE(i);
    const float toEnd = static_cast<float>(399 - i);
    const float expected = (toEnd < 300.0f && toEnd > 50.0f) ? 13.9f : (i % 2 ? 10.0f : 25.0f);
    EXPECT_FLOAT_EQ(p.PitTable().Get(i), expected);
    EXPECT_FLOAT_EQ(pit.GetSample(i)->m_fRoomSide, 3.0f);
  }
}

}  // namespace
