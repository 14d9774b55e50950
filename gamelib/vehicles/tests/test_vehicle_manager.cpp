// The vehicle manager without a track: the vehicle limit, the placements
// along a guidance spline and from a grid curve, the drive flags, the
// vehicles' components and the snapshot records at their offsets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "gamelib/vehicles/ai/SampledSplinePackageWriter.h"
#include "orv/Memory.h"

namespace {

using ORV::GVector3;

// Runs a CKD_VehicleManager on bare vehicle entries and a circular racing line, with no track
// loaded. StateRace plays the race: its state number decides what the two state queries answer,
// and its default of 7 counts as racing. Field makes the entries, gives them to the manager, binds
// the race and then fills the AI manager's racing line, from which the placement and race length
// tests work. The manager and the tests share the entries, so times written into them are what the
// gap and snapshot calls read.
class StateRace : public IKD_VehicleRace {
 public:
  float GetCurrentLapTime(int) const override { return 0.0f; }
  float GetLastLapTime(int) const override { return 0.0f; }
  float GetRaceTime(int) const override { return 0.0f; }
  SKD_RaceCheats GetCheats() const override { return {}; }
  SKD_RaceStepCounts GetStepCounts() const override { return {}; }
  bool IsBeforeOrAfterRacing() const override { return (state >= 1 && state <= 4) || state == 9; }
  bool IsCountdownState() const override { return state == 5 || state == 6; }
  int state = 7;
};

// Keeps the entries, the pointer list passed to the manager, and the manager itself. Make has to
// come first in a test, for until then there are no vehicles and no line; a second call replaces
// the entries and sets everything up again.
class Field : public ::testing::Test {
 protected:
  // n vehicles; humans[i] marks a human entry; a circular racing line of
  // the given length, one sample a metre, the reference at sample 0.
  void Make(int n, std::vector<bool> humans, float lap = 1000.0f) {
    entries.clear();
    ptrs.clear();
    for (int i = 0; i < n; ++i) {
      entries.push_back(std::make_unique<SKD_VehicleEntry>());
      // Vehicles past the end of the list are computer ones, so an empty list gives a field
      // without humans.
      entries.back()->m_uFlags = (i < static_cast<int>(humans.size()) && humans[i]) ? SKD_VehicleEntry::HUMAN : 0;
      ptrs.push_back(entries.back().get());
    }
    ASSERT_TRUE(vm.SetVehicles(ptrs.data(), nullptr, n));
    vm.BindVehiclesToRace(&race);
    splinepack::Spline s;
    s.closed = true;
    const int samples = static_cast<int>(lap);
    // The radius of a circle whose circumference is the lap: 1000 m gives about 159 m.
    const float r = lap / 6.2831853f;
    for (int i = 0; i < samples; ++i) {
      CKD_SplineInfo e;
      const float a = 6.2831853f * static_cast<float>(i) / static_cast<float>(samples);
      e.m_vPos = GVector3(r * std::cos(a), 0.0f, r * std::sin(a));
      s.samples.push_back(e);
    }
    // Has to run before Assign, which takes the computed length along with the samples.
    splinepack::ComputeDistances(s);
    CKD_SampledSpline& line = vm.GetAIManager()->RacingSpline();
    ASSERT_TRUE(line.Assign(s.samples.data(), samples, s.length, true));
    vm.SetStartReference(line.GetSample(0)->m_vPos, line.GetSample(0)->m_vPos, false);
  }
  // Along-line metres from the reference to a vehicle's start (signed,
  // within half a lap), and its lateral offset.
  void Where(int i, float& along, float& lateral) {
    CKD_SampledSpline& line = vm.GetAIManager()->RacingSpline();
    GVector3 p, d;
    vm.GetVehicle(i)->GetStartTransform(p, d);
    const CKD_SplineInfo* s = line.FindNearestSample(p);
    // The distance to the end shrinks along the line, so this difference grows forwards. On a 1000
    // m lap a vehicle 10 m behind the reference first reads 990; the next step takes off a lap and
    // gives -10.
    along = line.GetSample(0)->m_fDistanceToEnd - s->m_fDistanceToEnd;
    if (along > 0.5f * line.GetLength()) along -= line.GetLength();
    if (along < -0.5f * line.GetLength()) along += line.GetLength();
    // The product of the two vectors is their dot product: the offset measured along the sample's
    // side vector.
    lateral = (p - s->m_vPos) * s->m_vSide;
  }

  StateRace race;
  CKD_VehicleManager vm;
  std::vector<std::unique_ptr<SKD_VehicleEntry>> entries;
  std::vector<SKD_VehicleEntry*> ptrs;
};

TEST_F(Field, TwentySevenVehiclesAtMost) {
  Make(27, {});
  EXPECT_EQ(vm.GetVehicleCount(), 27);
  // The array is one 32-byte-aligned block.
  EXPECT_EQ(reinterpret_cast<uintptr_t>(vm.GetVehicle(0)) % 32, 0u);
  // The same entry 28 times over; the count alone has to make the call fail.
  std::vector<SKD_VehicleEntry*> many(28, ptrs[0]);
  EXPECT_FALSE(vm.SetVehicles(many.data(), nullptr, 28));
  // Indices outside the field give null, on either side of the range.
  EXPECT_EQ(vm.GetVehicle(27), nullptr);
  EXPECT_EQ(vm.GetVehicle(-1), nullptr);
}

TEST_F(Field, GridTwoAbreastAlongTheLine) {
  Make(4, {});
  const float distances[] = {-10.0f, -14.0f, -18.0f, 800.0f};  // 0.8 L is -0.2 L
  vm.PlaceOnGrid(distances);
  const float expectedAlong[] = {-10.0f, -14.0f, -18.0f, -200.0f};
  // Even places stand 1.5 m to the negative side of the line, odd ones 1.5 m to the positive side.
  const float expectedSide[] = {-1.5f, 1.5f, -1.5f, 1.5f};
  for (int i = 0; i < 4; ++i) {
    float along, lateral;
    Where(i, along, lateral);
    // Where measures to the nearest sample and the samples are a metre apart, hence the metre of
    // tolerance. The lateral offset does not suffer from this and is held to a centimetre.
    EXPECT_NEAR(along, expectedAlong[i], 1.01f) << i;
    EXPECT_NEAR(lateral, expectedSide[i], 0.01f) << i;
  }
}

TEST_F(Field, HumansBehindTheLineComputersSpreadRoundTheLap) {
  Make(6, {true, false, false, false, false, false}, 3000.0f);
  vm.PlaceAlongSpline(false, -20.0f, -1.0f);
  // The five computer vehicles are 3000 / 5 = 600 m apart, the first of them half a gap ahead of
  // the human: -20 + 300 = 280. Then come 880, 1480, 2080 and 2680, and the last two, past half a
  // lap, read as -920 and -320.
  const float expected[] = {-20.0f, 280.0f, 880.0f, 1480.0f, -920.0f, -320.0f};
  for (int i = 0; i < 6; ++i) {
    float along, lateral;
    Where(i, along, lateral);
    // Each walk stops at the first sample past its distance (a metre apart
    // here), and the walks are chained.
    EXPECT_NEAR(along, expected[i], 1.0f * static_cast<float>(i + 1)) << i;
    EXPECT_NEAR(lateral, 0.0f, 0.01f);
  }
}

TEST_F(Field, GridCurveSlotsOrTheSplineWhenTooShort) {
  Make(3, {true, false, false});
  CKD_HermiteCurveGraph curve;
  for (int i = 0; i < 5; ++i) {
    auto* n = ORV::GMemNew<CKD_HermiteCurveGraphNode>(ORV::gmem, __FILE__, __LINE__, __func__);
    n->m_vPosition = GVector3(static_cast<float>(i), 0.0f, -4.0f * static_cast<float>(i));
    // The length of 3 must not reach the start direction, which is checked below to have length 1.
    n->m_vTangent = GVector3(0.0f, 0.0f, 3.0f);
    curve.AddNode(n);
  }
  vm.PlaceOnGridCurve(&curve);  // N + 2 points: slots 2, 3, 4
  for (int i = 0; i < 3; ++i) {
    GVector3 p, d;
    EXPECT_EQ(vm.GetVehicle(i)->GetStartTransform(p, d), 0);
    // The first two nodes are not grid places: vehicle i stands on node 2 + i.
    EXPECT_EQ(p, curve.GetNode(2 + i)->m_vPosition);
    EXPECT_FLOAT_EQ(d.z, 1.0f);
  }
  curve.Clear();
  for (int i = 0; i < 4; ++i) curve.AddNode(ORV::GMemNew<CKD_HermiteCurveGraphNode>(ORV::gmem, "", 0, ""));
  // Four points for three vehicles are one too few, so the curve is not used at all, not even for
  // the vehicles it could hold.
  vm.PlaceOnGridCurve(&curve);  // N + 1 points: along the spline
  float along, lateral;
  Where(0, along, lateral);
  // The human's place on the spline, 20 m behind the reference.
  EXPECT_NEAR(along, -20.0f, 1.01f);
}

TEST_F(Field, RaceLengthIsAtLeastThreeLaps) {
  Make(2, {}, 1000.0f);
  const float track = vm.GetAIManager()->RacingSpline().GetLength();
  const struct {
    int laps;
    float tracks;
  } cases[] = {{2, 3.0f}, {3, 3.0f}, {5, 5.0f}, {0, 3.0f}};
  for (const auto& c : cases) {
    vm.SetRaceLength(c.laps);
    // The distance is the larger of the laps asked for and three, times the line's length: 2 and 0
    // laps both give three lengths, 5 gives five.
    EXPECT_FLOAT_EQ(vm.GetRaceDistance(), track * c.tracks) << c.laps;
    // Only the distance is raised to three laps; the component keeps the number asked for, even 0.
    EXPECT_EQ(vm.GetVehicle(1)->GetPlayComponent()->m_iNumLaps, c.laps);
    EXPECT_FLOAT_EQ(vm.GetVehicle(1)->GetPlayComponent()->m_fTrackLength, track);
  }
}

TEST_F(Field, GapsToTheVehicleAhead) {
  Make(3, {});
  // Positions count from 0 at the front, so the field runs in reverse order of index.
  for (int i = 0; i < 3; ++i) entries[i]->m_oTime.m_iPosition = 2 - i;  // vehicle 2 leads
  entries[2]->m_oTime.m_iLaps = 4;
  entries[2]->m_oTime.m_fRaceTimeAtLapLine = 300.0f;
  entries[1]->m_oTime.m_iLaps = 4;
  entries[1]->m_oTime.m_fRaceTimeAtLapLine = 301.5f;
  entries[0]->m_oTime.m_iLaps = 3;
  int ahead = 0, laps = 0;
  // A gap of 0 is also what the leader, a lapped vehicle and a missing index get; the ahead and
  // laps outputs tell these apart.
  EXPECT_EQ(vm.GetGapToVehicleAhead(2, &ahead, &laps), 0.0f);  // the leader
  EXPECT_EQ(ahead, -1);
  EXPECT_EQ(laps, -1);
  // Both are on lap 4, so the gap is the difference of their times at the lap line: 301.5 - 300.
  EXPECT_FLOAT_EQ(vm.GetGapToVehicleAhead(1, &ahead, &laps), 1.5f);
  EXPECT_EQ(ahead, 2);
  EXPECT_EQ(laps, 0);
  EXPECT_EQ(vm.GetGapToVehicleAhead(0, &ahead, &laps), 0.0f);  // a lap down
  // The vehicle ahead is still named although no time gap is given; the laps output carries the
  // difference of 1.
  EXPECT_EQ(ahead, 1);
  EXPECT_EQ(laps, 1);
  EXPECT_EQ(vm.GetGapToVehicleAhead(5, &ahead, &laps), 0.0f);
  EXPECT_EQ(ahead, -1);
}

TEST_F(Field, DriveFlagsExcludeHumanAndAI) {
  Make(3, {});
  vm.SetVehicleDriveFlags(1, CKD_VehicleManager::kDriveHuman);
  // Setting the AI flag takes away the human flag set just before, as the two exclude each other.
  vm.SetVehicleDriveFlags(1, CKD_VehicleManager::kDriveAI | CKD_VehicleManager::kDriveRemote);
  EXPECT_FALSE(vm.TestVehicleFlags(1, CKD_VehicleManager::kDriveHuman));
  EXPECT_TRUE(vm.TestVehicleFlags(1, CKD_VehicleManager::kDriveAI));
  vm.SetDriveFlagsAll(CKD_VehicleManager::kDriveHeld);
  vm.ClearVehicleFlags(0, CKD_VehicleManager::kDriveHeld);
  EXPECT_FALSE(vm.TestVehicleFlags(0, CKD_VehicleManager::kDriveHeld));
  EXPECT_TRUE(vm.TestVehicleFlags(2, CKD_VehicleManager::kDriveHeld));
  vm.ClearVehicleFlagsAll(CKD_VehicleManager::kDriveHeld | CKD_VehicleManager::kDriveRemote);
  EXPECT_FALSE(vm.TestVehicleFlags(1, CKD_VehicleManager::kDriveHeld | CKD_VehicleManager::kDriveRemote));
  vm.SetVehicleDriveFlags(7, CKD_VehicleManager::kDriveHuman);  // no such vehicle: nothing
  EXPECT_FALSE(vm.TestVehicleFlags(7, 0xFFFF));
  // A vehicle is found by the address of its physics component, so one that belongs to no vehicle
  // gives -1.
  EXPECT_EQ(vm.FindVehicleIndex(vm.GetVehicle(2)->Physics()), 2);
  CKD_PhysicsComponent stranger;
  EXPECT_EQ(vm.FindVehicleIndex(&stranger), -1);
}

TEST_F(Field, ControlsAreSuspendedOutsideRacing) {
  Make(1, {true});
  CKD_Vehicle& v = *vm.GetVehicle(0);
  // States 1, 3 and 9 suspend as before or after racing, 5 and 6 as countdown; 7 and 8 leave the
  // controls free. A recovery time above zero suspends them even in state 7.
  const struct {
    int state;
    float recovery;
    bool suspended;
  } cases[] = {{1, 0, true}, {3, 0, true}, {5, 0, true}, {6, 0, true}, {9, 0, true}, {7, 0, false}, {7, 0.5f, true}, {8, 0, false}};
  for (const auto& c : cases) {
    race.state = c.state;
    v.Physics()->m_State.m_fRecoveryTime = c.recovery;
    EXPECT_EQ(v.IsControlSuspended(), c.suspended) << c.state << " " << c.recovery;
  }
}

// The bikes judge touches and falls by the game configuration's damage
// section and thresholds; without a configuration, by the built-in values.
TEST_F(Field, BikesTakeTheConfiguredDamage) {
  {
    // Nothing passes this object to the manager: it serves as the game configuration while it
    // lives, and the end of the block removes it before the second Make.
    CDB_GameConfig config;
    // Set in every damage section, so the check does not depend on which one the bikes take.
    for (SDB_DamageConfig& d : config.m_aDamage) d.BikeBikeCollisionDiffSpeed = 12.5f;
    config.OvertakeValid = 0.75f;
    // Comes after the values are set, since the vehicles get their settings here.
    Make(2, {true, false});
    const CKD_PlayComponent& play = *vm.GetVehicle(1)->GetPlayComponent();
    ASSERT_NE(play.m_pDamageSettings, nullptr);
    EXPECT_EQ(play.m_pDamageSettings->BikeBikeCollisionDiffSpeed, 12.5f);
    ASSERT_NE(play.m_pThresholds, nullptr);
    EXPECT_EQ(play.m_pThresholds->OvertakeValid, 0.75f);
  }
  Make(2, {true, false});
  SDB_DamageConfig built;
  built.SetDefaults();
  // The built-in values have to be converted before they can be compared with what the bikes hold.
  built.Convert();
  EXPECT_EQ(vm.GetVehicle(1)->GetPlayComponent()->m_pDamageSettings->BikeBikeCollisionDiffSpeed,
            built.BikeBikeCollisionDiffSpeed);
}

TEST_F(Field, ComponentsRebuiltAndRecordsAtTheirOffsets) {
  Make(2, {true, false});
  CKD_Vehicle& v = *vm.GetVehicle(1);
  CKD_PhysicsComponent* before = v.Physics();
  ASSERT_TRUE(v.CreateComponents());  // the first set is released (the sanitizers see any leak)
  // New components have to be linked again, under the vehicle's own index, after they are created.
  v.LinkComponents(1);
  EXPECT_NE(v.Physics(), nullptr);
  (void)before;

  // Different values in the four fields, so one saved at another's offset is noticed.
  entries[0]->m_oTime.m_iLaps = 3;
  entries[0]->m_oTime.m_fRaceTime = 91.5f;
  entries[0]->m_oTime.m_iPosition = 4;
  entries[0]->m_oTime.m_uResultClosed = 1;
  uint8_t record[CKD_Vehicle::kStateSize];
  vm.GetVehicle(0)->SaveState(record);
  // The race-time record's head travels at the end of the play block.
  const uint8_t* time = record + CKD_Vehicle::kStateSize - CKD_Vehicle::kTimeSize;
  // Laps are at byte 0 of the time block, race time at 4, position at 52 and the closed flag at
  // 56. One byte is enough for the small integers, whose low byte comes first.
  EXPECT_EQ(time[0], 3);
  float raceTime;
  // Copied out because a byte array gives no promise of float alignment.
  std::memcpy(&raceTime, time + 4, 4);
  EXPECT_EQ(raceTime, 91.5f);
  EXPECT_EQ(time[52], 4);
  EXPECT_EQ(time[56], 1);
  // Spoiled on purpose, so that the 3 checked below can only come from the record.
  entries[0]->m_oTime.m_iLaps = 0;
  vm.GetVehicle(0)->LoadState(record);
  EXPECT_EQ(entries[0]->m_oTime.m_iLaps, 3);
  EXPECT_EQ(entries[0]->m_oTime.m_iPosition, 4);

  SKD_VehicleManagerState s;
  // Four different bytes, so the 0x04 found at offset 0 shows the seed stored low byte first.
  vm.GetAIManager()->SetSeed(0x01020304);
  vm.SaveRaceState(s, 12.5f);
  EXPECT_EQ(s.m_aBytes[0], 0x04);
  // The vehicle slots start here, and the first byte is vehicle 0's lap count.
  EXPECT_EQ(s.m_aBytes[SKD_VehicleManagerState::kSlotsAt], 3);
  float running;
  std::memcpy(&running, s.m_aBytes + SKD_VehicleManagerState::kRunningAt, 4);
  EXPECT_EQ(running, 12.5f);
  // Play-manager only: the seed, not the clocks nor the times.
  entries[0]->m_oTime.m_iLaps = 9;
  vm.GetAIManager()->SetSeed(7);
  // A value no saved clock has here, so a write by the partial load would show.
  float got = -1.0f;
  vm.LoadRaceState(s, true, &got);
  EXPECT_EQ(vm.GetAIManager()->GetSeed(), 0x01020304);
  EXPECT_EQ(entries[0]->m_oTime.m_iLaps, 9);
  EXPECT_EQ(got, -1.0f);
  // The full load also restores the vehicle times, undoing the 9 laps, and hands back the saved
  // running time.
  vm.LoadRaceState(s, false, &got);
  EXPECT_EQ(entries[0]->m_oTime.m_iLaps, 3);
  EXPECT_EQ(got, 12.5f);
}

}  // namespace
