// Scripted scenes on a track with walls (the map's outer borders): a
// head-on hit makes the rider fall and the bike is reset beside the line,
// faded and passing through other bikes; a glancing hit does not.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "gamelib/vehicles/tests/RaceRig.h"

namespace {

using ORV::GVector3;
using Physics::Vehicle;
using racerig::Race;

class WallEventLog : public IObject {
 public:
  void OnEvent(IObject*, int32_t code, int32_t) override { codes.push_back(code); }
  std::vector<int> codes;
};

// Rides bike 0 from (x, z) in direction (dx, 0, dz) at speed into the wall
// at x = 15, with the throttle held; answers whether it crashed within a
// few steps of its first wall contact (a long scrape later is a fall of
// its own).
bool RideIntoTheWall(Race& race, float x, float z, float dx, float dz, float speed, WallEventLog& log) {
  CKD_PhysicsComponent& b = race.Bike(0);
  CKD_StcTriangle walker;
  walker.Locate(x, z, race.map);
  b.SetGroundContact(walker);
  const float n = std::sqrt(dx * dx + dz * dz);
  const GVector3 forward(dx / n, 0.0f, dz / n);
  b.PlaceAt(walker.m_vPos, forward, GVector3(0.0f, 1.0f, 0.0f), false, b.m_Params.fCGHeight);
  b.UpdateWheelFrames();
  race.obstacles.PlaceOnGround(0.0f, 0);
  b.m_Body.m_vMomentum = forward * (speed * b.m_Body.m_fMass);
  b.m_Body.UpdateVelocities();
  b.m_State.m_fSpeed = speed;
  b.m_cThrottle = 60;
  int after = -1;
  for (int step = 0; step < 240 && after < 10; ++step) {
    race.Step();
    if (b.SkidState() == Vehicle::kSkidCrashed) return true;
    if (after >= 0 || (race.Vehicle(0).play.m_cHitFlags & CKD_PlayComponent::kHitScene)) ++after;
  }
  EXPECT_GE(after, 0) << "never reached the wall";
  (void)log;
  return false;
}

TEST(WallScenes, HeadOnFallsGlancingDoesNot) {
  struct Case {
    const char* name;
    float x, dx, dz, speed;
    bool falls;
  };
  const Case cases[] = {
      {"head-on at 20 m/s", 11.0f, 1.0f, 0.0f, 20.0f, true},
      {"glancing at 20 m/s", 13.5f, 0.08f, 1.0f, 20.0f, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Race race(racerig::Straight(), 1);
    SKD_DamageSettings damage;
    damage.SetDefaults();
    damage.Convert();
    SKD_Thresholds thresholds;
    race.Vehicle(0).Judge(&damage, &thresholds);
    race.Bike(0).m_Realism.m_uDamageFlags = 3;
    WallEventLog log;
    race.Bike(0).AddListener(&log);
    const bool crashed = RideIntoTheWall(race, c.x, 60.0f, c.dx, c.dz, c.speed, log);
    EXPECT_EQ(crashed, c.falls) << "fall requests " << race.Vehicle(0).falls << " border " << race.Vehicle(0).borderCrashes << " x " << race.Bike(0).m_Body.m_vPosition.x << " z " << race.Bike(0).m_Body.m_vPosition.z << " hit " << int(race.Vehicle(0).play.m_cHitFlags);
    // Either way the bike reached the wall.
    EXPECT_GT(race.Bike(0).m_Body.m_vPosition.x, 14.0f);
    if (c.falls) {
      ASSERT_FALSE(log.codes.empty());
      EXPECT_EQ(log.codes[0], CKD_PhysicsComponent::kEventFall);
      const CKD_PlayComponent& p = race.Vehicle(0).play;
      EXPECT_EQ(p.m_pStats->m_cFalls, 1);
      EXPECT_GT(p.m_pStats->m_fEngineDamage, 0.0f);
      EXPECT_LT(race.Bike(0).m_State.m_fHandlingCondition, 1.0f);
      // The crash ends in a reset: event 106, then the recovery window.
      for (int step = 0; step < 600 && race.Bike(0).SkidState() == Vehicle::kSkidCrashed; ++step) race.Step();
      EXPECT_NE(race.Bike(0).SkidState(), Vehicle::kSkidCrashed);
      EXPECT_EQ(log.codes.back(), CKD_PhysicsComponent::kEventCrashReset);
      EXPECT_FALSE(race.Bike(0).IsGhostWindowOver());
    }
    race.Bike(0).RemoveAllListeners();
  }
}

}  // namespace
