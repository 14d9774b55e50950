// The AI manager over a field on a hand-built closed line: the distance
// table, the bikes' seeds and the rubber band against the human riders.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <vector>

#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/ai/CKD_AIManager.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "libs/physics/PhysicsMath.h"

namespace {

using ORV::GVector3;
using Physics::Vehicle;

class FakeRace : public IKD_VehicleRace {
 public:
  float GetCurrentLapTime(int) const override { return 0.0f; }
  float GetLastLapTime(int) const override { return 0.0f; }
  float GetRaceTime(int) const override { return 0.0f; }
  SKD_RaceCheats GetCheats() const override { return {}; }
  SKD_RaceStepCounts GetStepCounts() const override { return {}; }
  bool IsBeforeOrAfterRacing() const override { return false; }
  bool IsCountdownState() const override { return false; }
  int32_t GetRaceState() const override { return 7; }
  uint32_t GetRaceKind() const override { return kind; }
  int32_t GetDifficulty() const override { return difficulty; }
  uint32_t kind = 0x2;
  int32_t difficulty = 3;
};

// Four bikes on a closed 400 m line along a circle; bike i at distance z[i].
class AIField : public ::testing::Test {
 protected:
  static constexpr int kBikes = 4;
  void SetUp() override {
    std::vector<CKD_SplineInfo> v(400);
    for (int i = 0; i < 400; ++i) {
      const float a = 6.2831853f * static_cast<float>(i) / 400.0f;
      v[static_cast<size_t>(i)].m_vPos = GVector3(63.66f * std::cos(a), 0.0f, 63.66f * std::sin(a));
      v[static_cast<size_t>(i)].m_fDistanceToEnd = static_cast<float>(400 - i);
      v[static_cast<size_t>(i)].m_fRoomSide = v[static_cast<size_t>(i)].m_fRoomOther = 6.0f;
    }
    ASSERT_TRUE(m_ai.RacingSpline().Assign(v.data(), 400, 400.0f, true));
    m_vehicles = ORV::GMemNewArray<CKD_Vehicle>(ORV::gmem, kBikes, 32);
    for (int i = 0; i < kBikes; ++i) {
      CKD_Vehicle& b = m_vehicles[i];
      ASSERT_TRUE(b.CreateComponents());
      b.LinkComponents(i);
      b.SetRace(&m_race);
      b.BindEntry(&m_entries[i], "bike");
      m_entries[i].m_uFlags = 0;
      b.Physics()->m_Body.m_mMatrix.SetIdentity();
      b.Physics()->m_wFlags = Vehicle::kAI;
      m_owners[i] = &b;
    }
    m_ai.SetVehicles(kBikes, kBikes, m_owners);
    m_ai.SetVehicleArray(m_vehicles, kBikes);
    m_ai.SetRace(&m_race);
  }
  void TearDown() override { ORV::GMemDeleteArray(ORV::gmem, m_vehicles); }
  void PlaceAt(int i, int sample) {
    CKD_PhysicsComponent& p = *m_vehicles[i].Physics();
    p.m_Body.m_vPosition = p.m_vReferencePoint = m_ai.RacingSpline().GetSample(sample)->m_vPos;
  }
  void Human(int i) {
    m_vehicles[i].Physics()->m_wFlags = Vehicle::kHuman;
    m_entries[i].m_uFlags = SKD_VehicleEntry::HUMAN;
  }

  FakeRace m_race;
  CKD_AIManager m_ai;
  CKD_Vehicle* m_vehicles = nullptr;
  IKD_RaceVehicle* m_owners[kBikes] = {};
  SKD_VehicleEntry m_entries[kBikes];
};

TEST_F(AIField, TheDistanceTableIsAntisymmetricAndWrapped) {
  const int samples[kBikes] = {10, 60, 390, 200};
  for (int i = 0; i < kBikes; ++i) PlaceAt(i, samples[i]);
  m_ai.Init("absent.xml");
  m_ai.PreUpdate(0.01f);
  m_ai.PreUpdate(0.01f);  // the table of the remaining distances just tracked
  for (int j = 0; j < kBikes; ++j) {
    EXPECT_EQ(m_ai.GetDistance(j, j), 0.0f);
    for (int k = 0; k < kBikes; ++k) {
      EXPECT_EQ(m_ai.GetDistance(j, k), -m_ai.GetDistance(k, j)) << j << " " << k;
      EXPECT_LE(std::fabs(m_ai.GetDistance(j, k)), 200.0f) << j << " " << k;
    }
  }
  EXPECT_NEAR(m_ai.GetDistance(0, 1), 50.0f, 1.5f);   // 1 is 50 m ahead of 0
  EXPECT_NEAR(m_ai.GetDistance(0, 2), -20.0f, 1.5f);  // 2 is 20 m behind, across the line
  EXPECT_NEAR(std::fabs(m_ai.GetDistance(0, 3)), 190.0f, 1.5f);
}

TEST_F(AIField, SeedVehiclesStoresTheGeneratorState) {
  m_ai.SetSeed(12345);
  m_ai.SeedVehicles();
  int32_t s = 12345;
  for (int i = 0; i < kBikes; ++i) {
    Ran0(s);
    EXPECT_EQ(m_vehicles[i].Physics()->m_State.m_iRandomSeed, s) << i;
  }
  Ran0(s);
  EXPECT_EQ(m_ai.GetSeed(), s);
}

// QRB09_RACE_SEED fixes the seed a new manager starts from, so a benchmark
// replays the same race.
TEST(AIManagerSeed, ANewManagerTakesTheFixedRaceSeed) {
  setenv("QRB09_RACE_SEED", "20091", 1);
  CKD_AIManager fixed;
  unsetenv("QRB09_RACE_SEED");
  EXPECT_EQ(fixed.GetSeed(), 20091);
}

TEST_F(AIField, TheRubberBand) {
  for (int i = 0; i < kBikes; ++i) PlaceAt(i, 100 + 5 * i);
  Human(0);
  m_ai.Init("absent.xml");
  SKD_RubberbandParams& r = m_ai.Parameters().m_aoRubberband[3];
  r.m_fDistanceBackMin = 10.0f;
  r.m_fDistanceBackMax = 100.0f;
  r.m_fMultMin = 0.95f;
  r.m_fMultMax = 0.9f;
  r.m_iRefPos = 5;
  for (int i = 0; i < kBikes; ++i) m_vehicles[i].GetPlayComponent()->m_cPosition = static_cast<int8_t>(kBikes - 1 - i);
  m_ai.PreUpdate(0.01f);
  m_ai.PreUpdate(0.01f);
  m_ai.Update(1.0f, 0.01f);
  // Legend with MultMax 0.9 and computer riders within DistanceBackMin of
  // the human: every pilot is on the band at 0.9.
  EXPECT_EQ(m_ai.GetHumanCount(), 1);
  for (int i = 0; i < kBikes; ++i) {
    EXPECT_TRUE(m_vehicles[i].GetPilot()->IsRubberbandOn()) << i;
    EXPECT_FLOAT_EQ(m_vehicles[i].GetPilot()->GetRubberMultiplier(), 0.9f) << i;
  }
  // Online the band is never computed: each pilot keeps the band it had.
  for (int i = 0; i < kBikes; ++i) m_vehicles[i].GetPilot()->SetRubberband(false, 1.0f);
  m_race.kind = 0x12;
  m_ai.Update(1.1f, 0.01f);
  for (int i = 0; i < kBikes; ++i) EXPECT_FALSE(m_vehicles[i].GetPilot()->IsRubberbandOn()) << i;
}

}  // namespace
