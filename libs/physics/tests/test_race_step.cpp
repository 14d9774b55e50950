// A race of several bikes stepped in the race's order: slipstream between
// them, and no allocation in the per-step work.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "libs/physics/Vehicle.h"
#include "libs/physics/tests/CountingAllocator.h"
#include "libs/physics/tests/SimDriver.h"
#include "orv/Memory.h"

namespace {

using ORV::GVector3;
using Physics::Vehicle;

using simtest::CountingAllocator;

class RaceStep : public ::testing::Test {
 protected:
  void SetUp() override {
    for (int i = 0; i < 6; ++i) {
      bikes.push_back(std::make_unique<Vehicle>());
      // Two rows of three: x is -10, -6 and -2, z is -200 for bikes 0 to 2 and -190 for bikes 3 to
      // 5.
      simtest::SetupBike(*bikes.back(), track, GVector3(-10.0f + 4.0f * (i % 3), 0.62f, -200.0f + 10.0f * (i / 3)));
      pointers.push_back(bikes.back().get());
    }
  }
  void TearDown() override {
    // Runs before the members are destroyed, so the bikes are freed through the original allocator
    // and not through a counter that is already gone.
    if (counter) ORV::IAllocator::Instance() = saved;
  }
  void Step(int steps, int throttle, int steer) {
    for (int s = 0; s < steps; ++s) {
      for (size_t i = 0; i < bikes.size(); ++i) {
        bikes[i]->m_cThrottle = static_cast<uint8_t>(throttle);
        // Neighbouring bikes steer opposite ways, odd ones by steer and even ones by -steer.
        bikes[i]->m_cSteer = static_cast<int8_t>(i % 2 ? steer : -steer);
        bikes[i]->m_cRiderPosture = -127;
      }
      simtest::RaceStep(pointers.data(), pointers.size(), track, &log);
    }
  }

  simtest::Track track{80, 6.0f};
  std::vector<std::unique_ptr<Vehicle>> bikes;
  std::vector<Vehicle*> pointers;
  simtest::StepLog log;
  ORV::IAllocator* saved = nullptr;
  std::unique_ptr<CountingAllocator> counter;
};

TEST_F(RaceStep, PerStepWorkAllocatesNothing) {
  Step(60, 127, 0);  // every lazily made table exists from here on
  saved = ORV::IAllocator::Instance();
  counter = std::make_unique<CountingAllocator>(saved);
  ORV::IAllocator::Instance() = counter.get();
  Step(300, 127, 30);
  // The original allocator returns before the checks, so that allocations made by the test
  // framework are not counted.
  ORV::IAllocator::Instance() = saved;
  EXPECT_EQ(counter->calls, 0);
  // Guards against an empty pass: bikes that stood still would also allocate nothing.
  for (const auto& b : bikes) EXPECT_GT(b->m_State.m_fSpeed, 10.0f);
}

TEST_F(RaceStep, FollowersRideInTheWakeOfTheBikeAhead) {
  Step(240, 127, 0);
  // Bikes 0-2 start 10 m behind bikes 3-5 and stay in their wake.
  for (size_t i = 0; i < 3; ++i) EXPECT_EQ(bikes[i + 3]->m_fAirDragFactor, 1.0f);
  for (size_t i = 0; i < 3; ++i) EXPECT_LT(bikes[i]->m_fAirDragFactor, 1.0f);
}

}  // namespace
