// The race's states without a track: the start procedure by race kind, the
// start triggers (used once, kept when early), the countdown's timing (from
// the grid's triggers or the demo's run), the pause and the time limit's
// notifications.
#include <gtest/gtest.h>

#include <utility>
#include <vector>

#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/RaceTiming.h"
#include "libs/genericlib/IObject.h"

namespace {

class StateRecorder : public IObject {
 public:
  void OnEvent(IObject*, int32_t code, int32_t argument) override { seen.emplace_back(code, argument); }
  std::vector<std::pair<int32_t, int32_t>> seen;
};

class RaceStates : public ::testing::Test {
 protected:
  void SetUp() override { SetSimulationFrequency(60.0f); }
  void TearDown() override {
    if (m_race) m_race->RemoveListener(&m_recorder);
    DestroyRace();
  }
  void Create(uint32_t flags, float timeLimit = -1.0f) {
    DestroyRace();
    auto* p = DB::New<SKD_RaceParameters>();
    p->m_uFlags = flags;
    p->m_fTimeLimit = timeLimit;
    SetCurrentRaceParameters(p);
    m_race = CreateRace(nullptr);
    ASSERT_NE(m_race, nullptr);
    m_race->AddListener(&m_recorder);
  }
  void Step(int n = 1) {
    for (int i = 0; i < n; ++i) m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  }
  CAbsRace* m_race = nullptr;
  StateRecorder m_recorder;
};

TEST_F(RaceStates, StartProcedureByRaceKind) {
  struct Case {
    uint32_t flags;
    int32_t state;
  } cases[] = {
      {SKD_RaceParameters::RACE, CAbsRace::STATE_STARTING},
      {SKD_RaceParameters::TIMED_SESSION, CAbsRace::STATE_RACING},
      {SKD_RaceParameters::TIME_ATTACK, CAbsRace::STATE_RACING},
      {SKD_RaceParameters::CHALLENGE, CAbsRace::STATE_GRID_PLACES},  // not a single rider
      {0, CAbsRace::STATE_NONE},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.flags);
    Create(c.flags);
    EXPECT_EQ(m_race->GetRaceState(), c.state);
    for (int t = CAbsRace::TRIGGER_SKIP_PRESTART_GRID; t <= CAbsRace::TRIGGER_GO_SIGNAL; ++t)
      EXPECT_FALSE(m_race->IsTriggerSet(static_cast<CAbsRace::ETrigger>(t)));
  }
  // A race with no vehicles leaves the grid places at once.
  Create(SKD_RaceParameters::CHALLENGE);
  Step();
  EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_ON_GRID);
}

TEST_F(RaceStates, TriggersAreUsedOnceAndKeptWhenEarly) {
  Create(SKD_RaceParameters::RACE);
  EXPECT_EQ(m_race->GetAwaitedTrigger(), CAbsRace::TRIGGER_SKIP_PRESTART_GRID);
  Step(5);
  EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_STARTING);  // the grid scene waits
  // The start signal, early: kept until the grid uses it.
  m_race->SetTrigger(CAbsRace::TRIGGER_GO_SIGNAL);
  m_race->SetTrigger(CAbsRace::TRIGGER_SKIP_PRESTART_GRID);
  Step();
  EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_GRID_PAGE);
  EXPECT_FALSE(m_race->IsTriggerSet(CAbsRace::TRIGGER_SKIP_PRESTART_GRID));
  EXPECT_TRUE(m_race->IsTriggerSet(CAbsRace::TRIGGER_GO_SIGNAL));
  m_race->SetTrigger(CAbsRace::TRIGGER_GRID_VIEW_OPENED);
  Step();
  EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_GRID_PLACES);
  Step();  // no vehicles: every one is in place
  EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_ON_GRID);
  Step();
  EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_COUNTDOWN1);
  EXPECT_FALSE(m_race->IsTriggerSet(CAbsRace::TRIGGER_GO_SIGNAL));
  EXPECT_EQ(m_race->GetPreviousRaceState(), CAbsRace::STATE_ON_GRID);
}

TEST_F(RaceStates, TheCountdownLastsOneAndAHalfThenThreeSeconds) {
  // Into the countdown through the grid's triggers, or at once from the
  // pre-start state as the attract demo's page starts its run.
  enum EWay { kTriggers, kDemoRun };
  for (EWay way : {kTriggers, kDemoRun}) {
    SCOPED_TRACE(way == kTriggers ? "triggers" : "demo run");
    Create(SKD_RaceParameters::RACE);
    ASSERT_EQ(m_race->GetRaceState(), CAbsRace::STATE_STARTING);
    if (way == kDemoRun) {
      m_race->StartCountdown();
      EXPECT_EQ(m_race->GetPreviousRaceState(), CAbsRace::STATE_STARTING);
    }
    for (int f = 0; f < 20 && m_race->GetRaceState() != CAbsRace::STATE_COUNTDOWN1; ++f) {
      m_race->SetTrigger(m_race->GetAwaitedTrigger());
      Step();
    }
    ASSERT_EQ(m_race->GetRaceState(), CAbsRace::STATE_COUNTDOWN1);
    int first = 0, second = 0;
    while (m_race->GetRaceState() == CAbsRace::STATE_COUNTDOWN1 && first < 1000) {
      Step();
      ++first;
    }
    while (m_race->GetRaceState() == CAbsRace::STATE_COUNTDOWN2 && second < 1000) {
      EXPECT_EQ(m_race->GetRaceClock(), 0.0f);  // the clock waits for the green light
      Step();
      ++second;
    }
    EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_RACING);
    EXPECT_NEAR(first, 90, 1);  // 1.5 s of 60 Hz steps
    EXPECT_NEAR(second, 180, 1);
    Step(60);
    EXPECT_NEAR(m_race->GetRaceClock(), 1.0f, 0.02f);
  }
}

TEST_F(RaceStates, PauseAndTheTimeLimitNotify) {
  Create(SKD_RaceParameters::TIMED_SESSION, 1.0f);
  m_race->SetPause(true, 1);
  m_race->SetPause(true, 1);  // no change, no notification
  m_race->SetPause(false, 0);
  // Into the pit box and out again.
  m_race->SetPause(true, 2);
  m_race->SetPause(false, 0);
  m_race->SetPauseFlag(false);
  std::vector<std::pair<int32_t, int32_t>> expected = {{212, 0}, {213, 0}, {212, 0}, {213, 0}, {213, 0}};
  EXPECT_EQ(m_recorder.seen, expected);
  m_recorder.seen.clear();
  Step(90);
  EXPECT_TRUE(m_race->IsRaceOver());
  EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_FINISHED);
  EXPECT_TRUE(m_recorder.seen.empty());  // no vehicles to finish
}

}  // namespace
