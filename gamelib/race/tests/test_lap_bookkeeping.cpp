// The race's lap bookkeeping: the lap split table's bounds, the time
// attack's list of laps, and lap-line crossings against a vehicle's record.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/race/CKD_BestLapList.h"
#include "gamelib/race/CKD_LapSplitTable.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/RaceTiming.h"

namespace {

TEST(LapSplitTable, ClearedEntriesAndBounds) {
  CKD_LapSplitTable t;
  t.Reset();
  EXPECT_EQ(t.Get(1, 3).m_iVehicle, -1);
  EXPECT_EQ(t.Get(1, 3).m_iLap, -1);
  EXPECT_FLOAT_EQ(t.Get(1, 3).m_fRaceTime, 999.9f);
  t.Set(40, 2, 7, 61.5f);  // vehicle limited to 26, kind to 2
  EXPECT_EQ(t.Get(2, 26).m_iVehicle, 26);
  EXPECT_EQ(t.Get(2, 26).m_iLap, 2);
  EXPECT_FLOAT_EQ(t.Get(2, 26).m_fRaceTime, 61.5f);
}

TEST(BestLapList, KeepsTheLatestUntilFullThenOverwritesTheSlowest) {
  CKD_BestLapList l;
  l.Reset();
  for (int i = 0; i < 20; ++i) l.Insert(60.0f + static_cast<float>(i % 7), nullptr);
  EXPECT_EQ(l.GetCounter(), 20);
  EXPECT_FLOAT_EQ(l.Get(19).m_fLapTime, 60.0f + 19 % 7);
  EXPECT_FLOAT_EQ(l.Get(19).m_afSplits[0], -1.0f);
  // Slower than all of them: it still takes the first slowest slot (66 s at 6).
  const float splits[2] = {20.0f, 40.0f};
  l.Insert(90.0f, splits);
  EXPECT_EQ(l.Get(6).m_iOrder, 21);
  EXPECT_FLOAT_EQ(l.Get(6).m_fLapTime, 90.0f);
  EXPECT_FLOAT_EQ(l.Get(6).m_afSplits[1], 40.0f);
  l.Insert(50.0f, nullptr);  // the 90 s lap goes now
  EXPECT_FLOAT_EQ(l.Get(6).m_fLapTime, 50.0f);
}

class LapLine : public ::testing::Test {
 protected:
  void SetUp() override { SetSimulationFrequency(60.0f); }
  void TearDown() override { DestroyRace(); }
  void Create(uint32_t flags) {
    DestroyRace();
    auto* p = DB::New<SKD_RaceParameters>();
    p->m_uFlags = flags;
    SetCurrentRaceParameters(p);
    m_race = CreateRace(nullptr);
    ASSERT_NE(m_race, nullptr);
    m_time = SKD_RaceTimeRecord();
    m_time.m_fBestLap = 3600.0f;
    m_data.m_poTimes = &m_time;
    m_data.m_iIndex = 3;
    m_data.m_bStarted = true;
  }
  CAbsRace* m_race = nullptr;
  SKD_RaceTimeRecord m_time;
  SKD_RaceVehicleData m_data;
};

TEST_F(LapLine, CrossingsCountLapsAndBestLaps) {
  Create(SKD_RaceParameters::TIMED_SESSION);
  m_time.m_fCurrentLap = 70.0f;
  m_race->OnLapCompleted(m_data, 1);
  EXPECT_EQ(m_time.m_iLaps, 1);
  EXPECT_FLOAT_EQ(m_time.m_fLastLap, 70.0f);
  EXPECT_FLOAT_EQ(m_time.m_fBestLap, 70.0f);
  EXPECT_FLOAT_EQ(m_time.m_fCurrentLap, 0.0f);
  EXPECT_EQ(m_race->GetLapSplits().Get(2, 3).m_iLap, 1);
  // An invalid lap is counted but never a best lap.
  m_time.m_fCurrentLap = 65.0f;
  m_data.m_bLapInvalid = true;
  m_race->OnLapCompleted(m_data, 2);
  EXPECT_EQ(m_time.m_iLaps, 2);
  EXPECT_FLOAT_EQ(m_time.m_fBestLap, 70.0f);
  EXPECT_FALSE(m_data.m_bLapInvalid);
  // A crossing whose lap equals the laps counted only marks the start.
  m_data.m_bStarted = false;
  m_time.m_fCurrentLap = 12.0f;
  m_race->OnLapCompleted(m_data, 2);
  EXPECT_EQ(m_time.m_iLaps, 2);
  EXPECT_TRUE(m_data.m_bStarted);
  EXPECT_FLOAT_EQ(m_time.m_fCurrentLap, 12.0f);
}

TEST_F(LapLine, ATimeAttacksFlyingLapStartsAtTheLine) {
  Create(SKD_RaceParameters::TIME_ATTACK);
  m_data.m_bStarted = false;
  m_time.m_fCurrentLap = 9.0f;
  m_race->OnLapCompleted(m_data, 0);
  EXPECT_TRUE(m_data.m_bStarted);
  EXPECT_FLOAT_EQ(m_time.m_fCurrentLap, 0.0f);
  m_time.m_fCurrentLap = 58.0f;
  m_race->OnLapCompleted(m_data, 1);
  EXPECT_EQ(m_race->GetBestLaps().GetCounter(), 1);
  EXPECT_FLOAT_EQ(m_race->GetBestLaps().Get(0).m_fLapTime, 58.0f);
  // With no lap limit nobody finishes by laps.
  EXPECT_FALSE(m_race->CheckVehicleFinished(m_data));
}

// The pit box's best times, the exit page and the track's records read a
// time attack's laps through the race side: every lap after the flying
// start, in the order ridden.
TEST_F(LapLine, ATimeAttacksLapsReachTheRaceSide) {
  Create(SKD_RaceParameters::TIME_ATTACK);
  m_data.m_bStarted = false;
  m_race->OnLapCompleted(m_data, 0);
  const float ridden[] = {58.0f, 55.5f, 61.25f};
  for (int i = 0; i < 3; ++i) {
    m_time.m_fCurrentLap = ridden[i];
    m_race->OnLapCompleted(m_data, i + 1);
  }
  float laps[20] = {};
  ASSERT_EQ(m_race->GetHumanLaps(laps, 20), 3);
  for (int i = 0; i < 3; ++i) EXPECT_FLOAT_EQ(laps[i], ridden[i]);
  EXPECT_EQ(m_race->GetHumanLaps(laps, 2), 2);

  Create(SKD_RaceParameters::TIMED_SESSION);
  m_time.m_fCurrentLap = 70.0f;
  m_race->OnLapCompleted(m_data, 1);
  EXPECT_EQ(m_race->GetHumanLaps(laps, 20), 0);
}

// Notification 207: a local human's best lap below the lap to beat beats
// the track's record; a slower lap, an invalid one or a computer rider's
// does not.
TEST_F(LapLine, ALocalHumansLapBelowTheRecordIsATrackBest) {
  class Log : public IObject {
   public:
    void OnEvent(IObject*, int32_t code, int32_t argument) override {
      if (code == CAbsRace::NOTIFY_TRACK_BEST) seen.push_back(argument);
    }
    std::vector<int32_t> seen;
  };
  struct Case {
    float lap;
    uint8_t flags;
    bool invalid;
    bool best;
  };
  const Case cases[] = {{70.0f, SKD_VehicleEntry::HUMAN, false, true},
                        {85.0f, SKD_VehicleEntry::HUMAN, false, false},
                        {70.0f, SKD_VehicleEntry::HUMAN, true, false},
                        {70.0f, 0, false, false},
                        {70.0f, SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::REMOTE, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lap);
    Create(SKD_RaceParameters::TIMED_SESSION);
    m_race->GetParameters()->m_fRecordTime = 80.0f;
    Log log;
    m_race->AddListener(&log);
    m_data.m_uFlags = c.flags;
    m_data.m_bLapInvalid = c.invalid;
    m_time.m_fCurrentLap = c.lap;
    m_race->OnLapCompleted(m_data, 1);
    EXPECT_EQ(log.seen, c.best ? std::vector<int32_t>{3} : std::vector<int32_t>{});
    m_race->RemoveListener(&log);
  }
}

}  // namespace
