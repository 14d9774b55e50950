// Bikes through their physics components and the obstacle manager on an
// adjacency map written by the map writer, stepped in the race's sub-step
// order: they ride, they stay on their terrain, the same inputs give the
// same bits in every build, and the per-step work allocates nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

#include "gamelib/vehicles/tests/RaceRig.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/physics/tests/CountingAllocator.h"

namespace {

using ORV::GVector3;
using Physics::Wheel;
using racerig::Race;

uint64_t Fnv1a(const uint8_t* p, size_t n, uint64_t h = 1469598103934665603ull) {
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

class RaceSubsteps : public ::testing::Test {
 protected:
  RaceSubsteps() : race(racerig::Straight(), 6) {
    for (int i = 0; i < 6; ++i) race.Place(i, -4.0f + 4.0f * static_cast<float>(i % 3), 10.0f * static_cast<float>(i / 3));
  }
  void Ride(int steps, int throttle) {
    for (int s = 0; s < steps; ++s) {
      for (int i = 0; i < 6; ++i) {
        race.Bike(i).m_cThrottle = static_cast<uint8_t>(throttle);
        race.Bike(i).m_cRiderPosture = -127;
      }
      race.Step();
    }
  }
  Race race;
};

TEST_F(RaceSubsteps, BikesRideUpTheRoadOnTheirWheels) {
  Ride(240, 100);
  // The followers ride in the wake of the bikes 10 m ahead.
  for (int i = 0; i < 3; ++i) {
    EXPECT_LT(race.Bike(i).m_fAirDragFactor, 1.0f);
    EXPECT_EQ(race.Bike(i + 3).m_fAirDragFactor, 1.0f);
  }
  Ride(240, 100);
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE(i);
    CKD_PhysicsComponent& b = race.Bike(i);
    EXPECT_GT(b.m_Body.m_vPosition.z, 150.0f);
    EXPECT_NEAR(b.m_Body.m_vPosition.x, -4.0f + 4.0f * static_cast<float>(i % 3), 1.0f);
    EXPECT_GT(b.m_State.m_fSpeed, 30.0f);
    EXPECT_EQ(race.Vehicle(i).falls, 0);
    for (const Wheel& w : b.m_aWheels) {
      EXPECT_STREQ(w.m_poTerrain->szTerrainName, "TARMAC");
      EXPECT_FALSE(w.IsOffTrack());  // tarmac is in the road list
      EXPECT_TRUE(w.IsNearGround());
    }
    EXPECT_NEAR(b.m_State.m_fDistance, b.m_Body.m_vPosition.z - (10.0f * static_cast<float>(i / 3)), 2.0f);
  }
}

TEST_F(RaceSubsteps, ABikeSteeredOffTheRoadRunsOnGrass) {
  for (int s = 0; s < 300; ++s) {
    CKD_PhysicsComponent& b = race.Bike(2);
    b.m_cThrottle = 80;
    b.m_cSteer = static_cast<int8_t>(b.m_Body.m_vPosition.x < 9.5f ? -40 : 10);
    race.Step();
  }
  const CKD_PhysicsComponent& b = race.Bike(2);
  EXPECT_GT(b.m_Body.m_vPosition.x, 7.0f);
  EXPECT_LT(b.m_Body.m_vPosition.x, 15.0f);
  for (const Wheel& w : b.m_aWheels) {
    EXPECT_STREQ(w.m_poTerrain->szTerrainName, "GRASS");
    EXPECT_TRUE(w.IsOffTrack());
  }
  EXPECT_EQ(b.m_bBothOffTrack, 1);
}

// The same inputs give the same bits in every build (the test and the
// optimised builds run this same test against the values recorded here).
TEST_F(RaceSubsteps, RaceStepsMatchTheRecordedValues) {
  int32_t seed = 4242;
  uint64_t trace = 0;
  for (int step = 0; step < 600; ++step) {
    for (int i = 0; i < 6; ++i) {
      CKD_PhysicsComponent& b = race.Bike(i);
      b.m_cThrottle = static_cast<uint8_t>(step < 400 ? 90 + 5 * i : 0);
      b.m_cFrontBrake = static_cast<uint8_t>(step >= 450 ? 80 : 0);
      b.m_cSteer = static_cast<int8_t>(static_cast<int>(Ran0(seed) * 40.0f) - 20);
      b.m_cRiderPosture = static_cast<int8_t>(step % 200 < 100 ? -127 : 40);
    }
    race.Step();
    for (int i = 0; i < 6; ++i) {
      SKD_PhysicsComponentState s;
      race.Bike(i).SaveState(s);
      trace = Fnv1a(s.m_aBytes, sizeof s.m_aBytes, trace);
    }
  }
  uint64_t last = 1469598103934665603ull;
  for (int i = 0; i < 6; ++i) {
    SKD_PhysicsComponentState s;
    race.Bike(i).SaveState(s);
    last = Fnv1a(s.m_aBytes, sizeof s.m_aBytes, last);
    EXPECT_GT(race.Bike(i).m_State.m_fDistance, 50.0f);
  }
  // Recorded once; a change here means the simulation's arithmetic changed.
  EXPECT_EQ(last, 0x7564c739699035f7ull);
  EXPECT_EQ(trace, 0xf1b25e64f3e5aabeull);
}

// Six bikes packed close at the start, judged by their play components:
// they touch, some fall and are reset, and every build gives the same bits.
TEST(RaceContacts, PackedStartMatchesTheRecordedValues) {
  Race race(racerig::Straight(), 6);
  SKD_DamageSettings damage;
  damage.SetDefaults();
  damage.Convert();
  SKD_Thresholds thresholds;
  for (int i = 0; i < 6; ++i) {
    race.Place(i, -0.6f + 0.6f * static_cast<float>(i % 3), 1.6f * static_cast<float>(i / 3));
    race.Vehicle(i).Judge(&damage, &thresholds);
    race.Bike(i).m_Realism.m_uDamageFlags = 3;
  }
  int32_t seed = 77;
  uint64_t trace = 0;
  for (int step = 0; step < 600; ++step) {
    for (int i = 0; i < 6; ++i) {
      CKD_PhysicsComponent& b = race.Bike(i);
      b.m_cThrottle = static_cast<uint8_t>(100 + 4 * i);
      b.m_cSteer = static_cast<int8_t>(static_cast<int>(Ran0(seed) * 60.0f) - 30);
      b.m_cRiderPosture = -127;
    }
    race.Step();
    for (int i = 0; i < 6; ++i) {
      SKD_PhysicsComponentState s;
      race.Bike(i).SaveState(s);
      trace = Fnv1a(s.m_aBytes, sizeof s.m_aBytes, trace);
      uint8_t stats[SKD_RaceStats::kSize];
      race.Vehicle(i).play.m_pStats->Write(stats);
      trace = Fnv1a(stats, sizeof stats, trace);
    }
  }
  int touches = 0;
  for (int i = 0; i < 6; ++i) touches += race.Vehicle(i).touches;
  // Contacts, falls and damage allocate nothing either.
  ORV::IAllocator* saved = ORV::IAllocator::Instance();
  simtest::CountingAllocator counter(saved);
  ORV::IAllocator::Instance() = &counter;
  for (int step = 0; step < 120; ++step) race.Step();
  ORV::IAllocator::Instance() = saved;
  EXPECT_EQ(counter.calls, 0);
  EXPECT_GT(touches, 0);
  // Recorded once; a change here means the simulation's arithmetic changed.
  EXPECT_EQ(trace, 0x52c058ea7806a591ull);
}

TEST_F(RaceSubsteps, PerStepWorkAllocatesNothing) {
  Ride(60, 127);  // every lazily made table exists from here on
  ORV::IAllocator* saved = ORV::IAllocator::Instance();
  simtest::CountingAllocator counter(saved);
  ORV::IAllocator::Instance() = &counter;
  for (int s = 0; s < 300; ++s) {
    for (int i = 0; i < 6; ++i) {
      race.Bike(i).m_cThrottle = 110;
      race.Bike(i).m_cSteer = static_cast<int8_t>(i % 2 ? 30 : -30);
    }
    race.Step();
  }
  ORV::IAllocator::Instance() = saved;
  EXPECT_EQ(counter.calls, 0);
}

}  // namespace
