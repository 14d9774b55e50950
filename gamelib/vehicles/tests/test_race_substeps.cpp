// Bikes through their physics components and the obstacle manager on an
// adjacency map, stepped in the race's sub-step order.
#include <gtest/gtest.h>

#include <cmath>

#include "gamelib/vehicles/tests/RaceRig.h"

namespace {

using racerig::Race;

TEST(RaceSubsteps, BikeRidesUpTheStraightOnTheRoad) {
  Race race(racerig::Straight(), 1);
  race.Place(0, 0.0f, 0.0f);
  CKD_PhysicsComponent& b = race.Bike(0);
  for (int s = 0; s < 600; ++s) {
    b.m_cThrottle = 100;
    b.m_cRiderPosture = -127;
    race.Step();
    if (s % 30 == 0)
      printf("%d y %.3f z %.2f v %.2f lean %.3f pitch %.3f falls %d gear %d fc %.3f rc %.3f fd %.3f rd %.3f\n", s, b.m_Body.m_vPosition.y,
             b.m_Body.m_vPosition.z, b.m_State.m_fSpeed, b.m_State.m_fLeanAngle, b.m_fPitch, race.Vehicle(0).falls,
             b.m_Engine.m_cGear, b.Front().m_State.m_fCompression, b.Rear().m_State.m_fCompression, b.Front().m_oGround.m_fDepth, b.Rear().m_oGround.m_fDepth);
  }
  printf("pos %f %f %f speed %f skid %d\n", b.m_Body.m_vPosition.x, b.m_Body.m_vPosition.y, b.m_Body.m_vPosition.z,
         b.m_State.m_fSpeed, b.SkidState());
  EXPECT_GT(b.m_Body.m_vPosition.z, 50.0f);
  EXPECT_NEAR(b.m_Body.m_vPosition.x, 0.0f, 3.0f);
  EXPECT_EQ(race.Vehicle(0).falls, 0);
}

}  // namespace
