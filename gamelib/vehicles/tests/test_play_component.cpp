// The play component: the fall decision, crash damage and the conditions
// it lowers, retirement, and the riding events with their statistics.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gamelib/vehicles/tests/RaceRig.h"

namespace play_component_test {

namespace {

using ORV::GVector3;
using Physics::Vehicle;
using racerig::Race;

// The sender is dropped and both bikes write to one log, so a count covers the two of them
// together.
class EventLog : public IObject {
 public:
  void OnEvent(IObject*, int32_t code, int32_t argument) override { events.push_back({code, argument}); }
  std::vector<std::pair<int, int>> events;
  int Count(int code) const {
    int n = 0;
    // The comparison yields 0 or 1, so adding it counts the matching events.
    for (const auto& e : events) n += e.first == code;
    return n;
  }
};

// Along-track distances to the other vehicles, set by the test.
class DistanceGuide : public IKD_TrackGuide {
 public:
  int GetSampleCount() const override { return 1; }
  bool IsClosed() const override { return false; }
  const SKD_GuideSample& GetSample(int) const override { return sample; }
  int GetCurrentSample() const override { return 0; }
  int GetCurrentSegment() const override { return 0; }
  bool IsOutside(float) const override { return false; }
  void ResetTracking() override {}
  // The vehicle number indexes the array directly, without a range check, so a test must stay
  // below 27.
  float GetDistanceTo(int vehicle) const override { return distance[vehicle]; }
  SKD_GuideSample sample{};
  float distance[27] = {};
};

// Two bikes stand side by side at x = -2 and x = 2, judged by the same settings and thresholds
// objects. A test can therefore edit those members and call Init again to apply them.
class PlayComponent : public ::testing::Test {
 protected:
  PlayComponent() : race(racerig::Straight(), 2) {
    damage.SetDefaults();
    // Convert works on the values that SetDefaults fills in, so the order matters.
    damage.Convert();
    thresholds.WheelieThreshold = 1.0f;
    thresholds.StoppieThreshold = 1.0f;
    thresholds.PowerSlideThreshold = 1.5f;
    thresholds.OvertakeValid = 2.0f;
    for (int i = 0; i < 2; ++i) {
      race.Place(i, -2.0f + 4.0f * static_cast<float>(i), 50.0f);
      race.Vehicle(i).Judge(&damage, &thresholds);
      race.Bike(i).AddListener(&log);
      race.Bike(i).m_Realism.m_uDamageFlags = 3;
    }
  }
  ~PlayComponent() override {
    // The log is declared after race and is destroyed first; the destructor body still runs before
    // either, which makes it the place to detach.
    for (int i = 0; i < 2; ++i) race.Bike(i).RemoveAllListeners();
  }
  CKD_PlayComponent& Play(int i) { return race.Vehicle(i).play; }
  void MakeAI(int i) { race.Bike(i).m_wFlags = Vehicle::kAI; }

  Race race;
  SKD_DamageSettings damage;
  SKD_Thresholds thresholds;
  EventLog log;
};

// Each row sits just on one side of a limit taken from the settings, so the table keeps its
// meaning when the defaults change.
TEST_F(PlayComponent, FallDecisionBySceneAndBikeHits) {
  struct Case {
    const char* name;
    bool ai, otherHuman;
    int kind;
    // For a wall hit, a is the angle term, with 0 head-on and values above the scene angle
    // glancing, and b is the speed. For a bike hit, a at -1 is an open angle and 0.99 a near
    // parallel one, b is the speed difference and c the side speed.
    float a, b, c;
    bool otherFallen;
    bool falls, wobbles;
  };
  const float hi = damage.HiAngleCollisionSpeed;
  const Case cases[] = {
      {"head-on wall hit just above the speed", false, false, 2, 0.0f, hi + 0.1f, 0.0f, false, true, false},
      {"head-on wall hit just below", false, false, 2, 0.0f, hi - 0.1f, 0.0f, false, false, false},
      {"glancing wall hit", false, false, 2, damage.SceneCollisionAngle + 0.01f, hi + 5.0f, 0.0f, false, false, false},
      {"open-angle bike hit fast", false, true, 4, -1.0f, damage.BikeBikeCollisionDiffSpeed + 1.0f, 0.0f, false, true,
       false},
      {"open-angle bike hit slow", false, true, 4, -1.0f, damage.BikeBikeCollisionDiffSpeed - 1.0f, 0.0f, false, false,
       false},
      {"into a fallen bike", false, true, 4, 0.99f, damage.BikeVsFallenBikeSpeedThreshold + 1.0f, 0.0f, true, true,
       false},
      {"human side touch, slow", false, true, 4, 0.99f, 0.0f, damage.BikeBikeCollisionSideSpeed - 0.5f, false, false,
       true},
      {"human side touch, hard", false, true, 4, 0.99f, 0.0f, damage.BikeBikeCollisionSideSpeed + 0.5f, false, true,
       false},
      {"AI touched by AI, hard", true, false, 4, 0.99f, 0.0f, damage.BikeBikeCollisionSideSpeed + 5.0f, false, false,
       false},
      {"AI touched by AI, slow", true, false, 4, 0.99f, 0.0f, 0.1f, false, false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Every case begins with a bike placed anew, no crash steps and a fresh Init, because the fall
    // count is expected to be 0 or 1 and not a running total.
    race.Place(0, -2.0f, 50.0f);
    CKD_PhysicsComponent& b = race.Bike(0);
    b.m_wFlags = c.ai ? Vehicle::kAI : Vehicle::kHuman;
    b.m_State.m_nCrashSteps = 0;
    Play(0).Init(&damage, &thresholds);
    log.events.clear();
    Play(0).DecideFall(c.kind, c.a, c.b, c.c, false, c.otherFallen, c.otherHuman);
    EXPECT_EQ(b.SkidState() == Vehicle::kSkidCrashed, c.falls);
    // A fall must show in three places at once: the skid state, one event and the statistics. A
    // wobble must leave all three alone.
    EXPECT_EQ(log.Count(CKD_PhysicsComponent::kEventFall), c.falls ? 1 : 0);
    EXPECT_EQ(Play(0).m_pStats->m_cFalls, c.falls ? 1 : 0);
    EXPECT_EQ(b.DisturbKind() == Vehicle::kWobble, c.wobbles);
    if (c.wobbles) {
      // A light side touch only disturbs the bike, at 0.3 of its own wobble intensity. Between two
      // AI riders the same touch does neither, even well above the side speed.
      EXPECT_FLOAT_EQ(b.m_State.m_fDisturbIntensity, 0.3f * b.m_Params.fWobbleIntens);
      EXPECT_EQ(b.DisturbPhase(), Vehicle::kPhaseStarting);
      EXPECT_EQ(b.m_State.m_fDisturbDuration, -1.0f);
    }
  }
}

TEST_F(PlayComponent, NoSecondFallWhileCrashedAndForcedFallsWhileSuspended) {
  CKD_PhysicsComponent& b = race.Bike(0);
  Play(0).OnFallRequest(20.0f);
  ASSERT_EQ(b.SkidState(), Vehicle::kSkidCrashed);
  // The bike is already crashed, so a second request may neither send another event nor raise the
  // fall count.
  Play(0).OnFallRequest(20.0f);
  EXPECT_EQ(log.Count(CKD_PhysicsComponent::kEventFall), 1);
  EXPECT_EQ(Play(0).m_pStats->m_cFalls, 1);

  // Control suspended: only a forced request crashes, without the event.
  race.Vehicle(1).suspended = true;
  // With control suspended, even a head-on wall hit at 100 leaves the bike upright, since
  // DecideFall is not a forced request.
  Play(1).DecideFall(2, 0.0f, 100.0f, 0.0f, false, false, false);
  EXPECT_NE(race.Bike(1).SkidState(), Vehicle::kSkidCrashed);
  Play(1).OnFallRequest(5.0f);
  EXPECT_EQ(race.Bike(1).SkidState(), Vehicle::kSkidCrashed);
  // The log is shared, so a count still at 1 is the first bike's fall: the second bike crashed
  // without sending anything.
  EXPECT_EQ(log.Count(CKD_PhysicsComponent::kEventFall), 1);
}

// The three minimum fractions reserve parts of the damage for engine, brakes and dampers. With one
// of them at 1 the split is fully known; with all at 0.1 each part gets at least 3 of 30 and only
// the sum is certain.
TEST_F(PlayComponent, CrashDamageSplitAndConditions) {
  struct Case {
    float engineMin, brakeMin, damperMin;
    uint8_t reduction;
    float vehicle;
    float engine, brake, damper;  // negative: only the sum is known
  };
  const Case cases[] = {
      {0.0f, 0.0f, 1.0f, 0, 30.0f, 0.0f, 0.0f, 30.0f},
      {1.0f, 0.0f, 0.0f, 0, 30.0f, 30.0f, 0.0f, 0.0f},
      // The bike record's reduction (in fifths, whole) comes off first.
      {0.0f, 1.0f, 0.0f, 49, 30.0f, 0.0f, 21.0f, 0.0f},
      {0.1f, 0.1f, 0.1f, 0, 30.0f, -1.0f, -1.0f, -1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reduction);
    damage.EngineDamageMinFraction = c.engineMin;
    damage.BrakeDamageMinFraction = c.brakeMin;
    damage.DamperDamageMinFraction = c.damperMin;
    race.Vehicle(0).entry.m_uDamageReduction = c.reduction;
    CKD_PlayComponent& p = Play(0);
    p.Init(&damage, &thresholds);
    // The component is reused for all rows, so damage from the row before must be repaired or the
    // sums would build up.
    p.RepairDamage();
    p.ApplyCrashDamage(0.0f, c.vehicle, false);
    const SKD_RaceStats& s = *p.m_pStats;
    // The division is between integers: a reduction of 49 gives 9, not 9.8, which leaves 30 - 9 =
    // 21.
    const float total = c.vehicle - static_cast<float>(c.reduction / 5);
    EXPECT_NEAR(s.m_fEngineDamage + s.m_fBrakeDamage + s.m_fDamperDamage, total, 1e-3f);
    if (c.engine >= 0.0f) {
      EXPECT_NEAR(s.m_fEngineDamage, c.engine, 1e-3f);
      EXPECT_NEAR(s.m_fBrakeDamage, c.brake, 1e-3f);
      EXPECT_NEAR(s.m_fDamperDamage, c.damper, 1e-3f);
    } else {
      for (float d : {s.m_fEngineDamage, s.m_fBrakeDamage, s.m_fDamperDamage}) EXPECT_GE(d, 0.1f * total - 1e-3f);
    }
    const CKD_PhysicsComponent& b = race.Bike(0);
    // Damage counts as a percentage of the largest loss allowed for the part: 30 points of engine
    // damage take away 0.3 of TorqueMaxDamage. Brakes and handling follow the same formula with
    // their own limits.
    EXPECT_FLOAT_EQ(b.m_Engine.m_fPowerMultiplier, 1.0f - damage.TorqueMaxDamage * s.m_fEngineDamage / 100.0f);
    EXPECT_FLOAT_EQ(b.m_State.m_fBrakeCondition, 1.0f - damage.BrakeMaxDamage * s.m_fBrakeDamage / 100.0f);
    EXPECT_FLOAT_EQ(b.m_State.m_fHandlingCondition, 1.0f - damage.DamperMaxDamage * s.m_fDamperDamage / 100.0f);
    EXPECT_FALSE(p.IsRetiring());
  }
}

TEST_F(PlayComponent, DamageIsCappedAndRetiresUnlessOnline) {
  struct Case {
    bool online;
    float rider, vehicle;
    int32_t reason;
  };
  // Vehicle damage retires only an offline rider, while an injury retires one online as well. When
  // both are past their limits, the injury is the reason recorded.
  const Case cases[] = {
      {false, 0.0f, 500.0f, SKD_RaceStats::kRetireMechanical},
      {true, 0.0f, 500.0f, SKD_RaceStats::kRetireNone},
      {true, 150.0f, 0.0f, SKD_RaceStats::kRetireInjury},
      {false, 150.0f, 500.0f, SKD_RaceStats::kRetireInjury},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.online << " " << c.rider << " " << c.vehicle);
    CKD_PlayComponent& p = Play(0);
    p.Init(&damage, &thresholds);
    p.RepairDamage();
    // The flag stays on the component between rows, so it is written for offline cases too, and
    // before the damage that it decides on.
    p.m_oRace.m_bOnline = c.online;
    p.ApplyCrashDamage(c.rider, c.vehicle, false);
    const SKD_RaceStats& s = *p.m_pStats;
    EXPECT_EQ(s.m_iRetireReason, c.reason);
    EXPECT_EQ(p.IsRetiring(), c.reason != SKD_RaceStats::kRetireNone);
    // The cap applies to each part by itself, and it holds online too, where no retirement ends
    // the damage.
    for (float d : {s.m_fEngineDamage, s.m_fBrakeDamage, s.m_fDamperDamage}) EXPECT_LE(d, damage.VehicleMaxDamage);
    // Retiring: further damage is not applied.
    const float before = s.m_fEngineDamage;
    // The reference s shows the live statistics, so the earlier value has to be a copy for the
    // comparison to mean anything.
    if (p.IsRetiring()) {
      p.ApplyCrashDamage(0.0f, 10.0f, false);
      EXPECT_EQ(s.m_fEngineDamage, before);
    }
  }
}

// A retired human rider leaves after 7.5 s and an AI rider after 1 s. With a running start the
// bike is sent to the pit box instead of out of the race.
TEST_F(PlayComponent, RetirementCountsDownAndLeavesTheRace) {
  struct Case {
    bool ai;
    float seconds;
    bool runningStart;
    int event;
  };
  const Case cases[] = {{false, 7.5f, false, CKD_PhysicsComponent::kEventOutOfRace},
                        {true, 1.0f, false, CKD_PhysicsComponent::kEventOutOfRace},
                        {false, 7.5f, true, CKD_PhysicsComponent::kEventToPitBox}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.seconds);
    CKD_PhysicsComponent& b = race.Bike(0);
    b.m_wFlags = c.ai ? Vehicle::kAI : Vehicle::kHuman;
    CKD_PlayComponent& p = Play(0);
    p.Init(&damage, &thresholds);
    p.RepairDamage();
    p.m_bRunningStart = c.runningStart;
    p.ApplyCrashDamage(0.0f, 1000.0f, false);
    ASSERT_TRUE(p.IsRetiring());
    // Events from the crash itself are dropped here, so the single one expected later is the one
    // that ends the countdown.
    log.events.clear();
    // A quarter second is exact in binary, so the time adds up without rounding: 30 steps make 7.5
    // s and 4 steps make 1 s.
    const float dt = 0.25f;
    float t = 0.0f;
    // The limit of 20 s ends the loop if the flag never comes, and the time check then fails
    // instead of the test hanging.
    while (!(b.m_wFlags & Vehicle::kOutOfRace) && t < 20.0f) {
      bool overtook;
      // No vehicles are passed, so no overtake can add an event of its own.
      p.UpdateRidingEvents(dt, nullptr, 0, overtook);
      t += dt;
    }
    EXPECT_FLOAT_EQ(t, c.seconds);
    ASSERT_EQ(log.events.size(), 1u);
    EXPECT_EQ(log.events[0].first, c.event);
    // A restart repairs everything.
    p.RepairDamage();
    EXPECT_FALSE(b.m_wFlags & Vehicle::kOutOfRace);
    EXPECT_FALSE(p.IsRetiring());
    EXPECT_EQ(b.m_Engine.m_fPowerMultiplier, 1.0f);
  }
}

TEST_F(PlayComponent, WheelieEventAndAFallKeepsItsTimeInTenths) {
  CKD_PhysicsComponent& b = race.Bike(0);
  CKD_PlayComponent& p = Play(0);
  b.m_fPitch = 0.5f;
  b.Front().m_uFlags = 0;  // front wheel in the air
  // One wheel near the ground and the other not, with the nose pitched up, is what makes this a
  // wheelie.
  b.Rear().m_uFlags = Physics::Wheel::kFlagNearGround;
  const float dt = 0.01f;
  bool overtook;
  // 234 steps of 0.01 s give 2.34 s, well past the threshold of 1.0. The event must still be sent
  // only once, although the wheelie goes on.
  for (int i = 0; i < 234; ++i) p.UpdateRidingEvents(dt, nullptr, 0, overtook);
  EXPECT_EQ(log.Count(CKD_PhysicsComponent::kEventRider), 1);
  EXPECT_EQ(log.events[0].second, CKD_PlayComponent::kRiderWheelie);
  const float counted = p.m_pStats->m_fWheelieTime;
  EXPECT_NEAR(counted, 2.34f, 1e-3f);
  // The state is set directly, without a fall request, so the next update has to notice the crash
  // by itself and close the wheelie.
  b.SetSkidState(Vehicle::kSkidCrashed);
  p.UpdateRidingEvents(dt, nullptr, 0, overtook);
  // On the fall the running time is cut to whole tenths, 2.34 to 2.3, and added on top of what was
  // already counted. The running time and the event flag are then cleared.
  EXPECT_NEAR(p.m_pStats->m_fWheelieTime - counted, 2.3f + 1e-6f, 1e-4f);
  EXPECT_EQ(p.m_fWheelieTime, 0.0f);
  EXPECT_FALSE(p.m_cEventFlags & CKD_PlayComponent::kEventWheelie);
}

TEST_F(PlayComponent, OvertakesCountUpToTheLimit) {
  DistanceGuide guide;
  race.Vehicle(0).guide = &guide;
  IKD_RaceVehicle* vehicles[2] = {&race.Vehicle(0), &race.Vehicle(1)};
  CKD_PlayComponent& p = Play(0);
  // The pass counts once the other bike's front is behind this bike's rear by the valid distance.
  // Both hull lengths therefore add to it, and the sign is negative for a vehicle behind.
  const float behind = -(thresholds.OvertakeValid + race.Bike(1).m_fHullFront + race.Bike(0).m_fHullRear);
  struct Case {
    float distance;
    bool done;
  };
  for (const Case& c : {Case{behind + 0.01f, false}, Case{behind - 0.01f, true}}) {
    // Bit 1 stands for vehicle 1. The bit marks a pass still to be completed, so it stays set
    // while the gap is too short and is cleared when the overtake counts.
    p.m_uOvertakeMask = 2;
    guide.distance[1] = c.distance;
    log.events.clear();
    bool overtook = false;
    p.UpdateRidingEvents(0.01f, vehicles, 2, overtook);
    EXPECT_EQ(overtook, c.done);
    EXPECT_EQ(p.m_uOvertakeMask, c.done ? 0u : 2u);
    EXPECT_EQ(log.Count(CKD_PhysicsComponent::kEventRider), c.done ? 1 : 0);
  }
  // The statistic belongs to the bike that was passed, not to the one that overtook.
  EXPECT_EQ(Play(1).m_pStats->m_cOvertaken, 1);
  // The distance from the last case still holds, so every round completes a pass. That makes 301
  // in all, and the byte must stop at 255 instead of wrapping round to 45.
  for (int i = 0; i < 300; ++i) {
    p.m_uOvertakeMask = 2;
    bool overtook;
    p.UpdateRidingEvents(0.01f, vehicles, 2, overtook);
  }
  EXPECT_EQ(Play(1).m_pStats->m_cOvertaken, 255);
  // The guide is a local object and the vehicle outlives it, so the pointer is taken back before
  // the test ends.
  race.Vehicle(0).guide = nullptr;
}

// Fixed byte positions pin the layout as well as the round trip: moving a field alike in Write and
// Read would pass the comparison but fail here.
TEST(RaceStats, RoundTripsByteForByteInItsLayout) {
  SKD_RaceStats s;
  s.Clear();
  s.m_cFlags = 3;
  s.m_iRetireReason = 1;
  s.m_cOvertaken = 255;
  s.m_sSkidTurns = -2;
  s.m_fTopSpeed = 81.5f;
  s.m_afBestTimes[14] = 12.25f;
  uint8_t bytes[SKD_RaceStats::kSize];
  s.Write(bytes);
  EXPECT_EQ(bytes[59], 3);
  EXPECT_EQ(bytes[60], 1);
  // The reason fills bytes 60 to 63 with the lowest byte first, so a value of 1 leaves byte 63 at
  // zero.
  EXPECT_EQ(bytes[63], 0);
  EXPECT_EQ(bytes[65], 255);
  // A 16-bit -2 is 0xFFFE, stored low byte first as FE and FF.
  EXPECT_EQ(bytes[70], 0xFE);
  EXPECT_EQ(bytes[71], 0xFF);
  float top;
  std::memcpy(&top, bytes + 112, 4);
  EXPECT_EQ(top, 81.5f);
  SKD_RaceStats back;
  // Nothing else fills this object, so the second write can match only if Read restores what Write
  // stores.
  back.Read(bytes);
  uint8_t again[SKD_RaceStats::kSize];
  back.Write(again);
  EXPECT_EQ(0, std::memcmp(bytes, again, sizeof bytes));
  EXPECT_EQ(back.m_afBestTimes[0], SKD_RaceStats::kNoTime);
}

}  // namespace

}  // namespace play_component_test
