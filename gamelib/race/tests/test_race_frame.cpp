// The race frame without a track: the fixed-step loop's thresholds and
// multipliers, the simulation frequency, the controls' packing, and the
// factory's refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>
#include <limits>

#include "gamelib/database/unlocks/CDB_CheatActionMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/race/CKD_VCR.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_ReplayMixer.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "libs/physics/PhysicsMath.h"

namespace {

// Runs a race that has no track and no riders frame by frame and checks how frame time turns into
// steps, clock time and the end of a session. The fixture stores race parameters and CreateRace
// takes them from there, so a test that needs other parameters destroys the race first and stores
// its own. Race, stored parameters and simulation frequency are global, so whatever a test leaves
// behind reaches the next one. The tests outside the fixture cover the timing values, the packing
// of the controls, the factory's null returns and a two-rider race with its cheats.
class EmptyRace : public ::testing::Test {
 protected:
  void SetUp() override {
    // The frequency outlives a race, and the timing test changes it to 50, so it is set again here
    // before the race is created.
    SetSimulationFrequency(60.0f);
    // A practice session starts racing at once.
    auto* p = DB::New<SKD_RaceParameters>();
    p->m_uFlags = SKD_RaceParameters::TIMED_SESSION;
    SetCurrentRaceParameters(p);
    race = CreateRace(nullptr);
    ASSERT_NE(race, nullptr);
  }
  void TearDown() override { DestroyRace(); }
  CAbsRace* race = nullptr;
};

// A step is 1/60 s, about 0.01667 s. The cases place the threshold between 0.948 and 0.954 of a
// step: 0.0158 s left over waits, 0.0159 s steps. Time that waits is kept, so the next frame's
// 0.001 s brings 0.0158 s to 0.0168 s and the second step runs.
TEST_F(EmptyRace, StepsWholeStepsOfTheFrameTime) {
  struct Case {
    const char* what;
    // An index into the table behind GetTimeMultiplier, not the factor itself: 0 stands still, 2
    // is half speed, 3 is normal and 5 is four times normal.
    int multiplier;
    std::vector<float> frames;
    int steps;
  } cases[] = {
      {"0.594 of a step waits", 3, {0.0099f}, 0},
      {"0.996 of a step steps", 3, {0.0166f}, 1},
      {"a remainder of 0.954 steps again", 3, {1.0f / 60.0f + 0.0159f}, 2},
      {"a remainder of 0.948 waits", 3, {1.0f / 60.0f + 0.0158f}, 1},
      {"and steps in the next frame", 3, {1.0f / 60.0f + 0.0158f, 0.001f}, 2},
      {"multiplier 0 never steps", 0, {0.1f, 0.1f}, 0},
      {"multiplier 4 runs four times the steps", 5, {1.0f / 60.0f}, 4},
      {"half speed every other frame", 2, {1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f, 1.0f / 60.0f}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // One race serves all the cases, so steps and left-over time of the case before must be gone
    // before the next one counts.
    race->Reset();
    race->StartProcedure();
    race->SetAccelerateTime(c.multiplier);
    for (float f : c.frames) race->UpdateFrame(f, f);
    EXPECT_EQ(race->GetStepCount(), c.steps);
    // A step may run slightly early: 0.0166 s minus a full step would leave about -0.00007 s. The
    // accumulator must not keep such a debt.
    EXPECT_GE(race->GetAccumulator(), 0.0f);
  }
}

// The race sounds follow the speed of time: heard at normal speed only,
// whether the replay transport or the race is asked, silent through a
// pause and back at once when the race goes on.
class SwitchMixer : public IKD_ReplayMixer {
 public:
  // Keeps only the last switch the race sent, which is all the cases below compare.
  void SetRaceSounds(bool on) override { raceOn = on; }
  void SetMusic(bool) override {}
  void Flush() override {}
  bool raceOn = true;
};

// The cases run in order on one race, and each starts from the speed the one before left. Pressing
// PlaySlow a second time therefore returns to normal speed, and the pause is entered from normal
// speed so that going on brings the sounds back.
TEST_F(EmptyRace, TheRaceSoundsPlayOnlyAtNormalSpeed) {
  auto* single = dynamic_cast<CRace*>(race);
  ASSERT_NE(single, nullptr);
  SwitchMixer mixer;
  race->SetSoundMixer(&mixer);
  struct Case {
    const char* what;
    std::function<void()> act;
    bool sound;
  } cases[] = {
      {"slow motion", [&] { single->SetTimeSpeed(2); }, false},
      {"fast forward", [&] { single->SetTimeSpeed(4); }, false},
      {"normal speed", [&] { single->SetTimeSpeed(3); }, true},
      {"the transport's slow motion", [&] { race->GetVCR()->PlaySlow(); }, false},
      {"its same button again", [&] { race->GetVCR()->PlaySlow(); }, true},
      {"the transport's fast forward", [&] { race->GetVCR()->PlayFast(); }, false},
      {"the transport's play", [&] { race->GetVCR()->Play(); }, true},
      {"a pause", [&] { race->SetPause(true, 1); }, false},
      {"going on", [&] { race->SetPause(false, 0); }, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    c.act();
    EXPECT_EQ(mixer.raceOn, c.sound);
  }
  // Switched off by the player, the sounds stay off at any speed.
  single->SetRaceSoundsEnabled(false);
  EXPECT_FALSE(mixer.raceOn);
  single->SetRaceSoundsEnabled(true);
  // Switching the sounds on again does not reach the mixer at once. The request stays pending
  // until the next UpdateFrame carries it out and clears it.
  EXPECT_TRUE(single->IsMixerRestorePending());
  race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_TRUE(mixer.raceOn);
  EXPECT_FALSE(single->IsMixerRestorePending());
  // The mixer lives on this test's stack while the race lasts until TearDown, so the race has to
  // let go of it here.
  race->SetSoundMixer(nullptr);
}

// In the pit box the session goes on: its clock runs towards the limit,
// the limit reached there is announced once (221), and the session ends
// at the next frame the rider still sits in the box. The pause menu stops
// the clock.
TEST_F(EmptyRace, ThePitBoxKeepsTheSessionClockRunning) {
  struct Listener : IObject {
    void OnEvent(IObject*, int32_t code, int32_t) override { codes.push_back(code); }
    std::vector<int32_t> codes;
  } listener;
  // The fixture's race has to go first: with a race alive, CreateRace restarts it and leaves the
  // new parameters, and their time limit, unused.
  DestroyRace();
  auto* p = DB::New<SKD_RaceParameters>();
  p->m_uFlags = SKD_RaceParameters::TIMED_SESSION;
  p->m_fTimeLimit = 3.0f;
  SetCurrentRaceParameters(p);
  race = CreateRace(nullptr);
  ASSERT_NE(race, nullptr);
  race->AddListener(&listener);
  for (int i = 0; i < 30; ++i) race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  const int steps = race->GetStepCount();
  race->SetPause(true, 1);
  for (int i = 0; i < 60; ++i) race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_NEAR(race->GetRaceClock(), 0.5f, 0.02f);
  race->SetPause(false, 0);
  race->SetPause(true, 2);
  for (int i = 0; i < 60; ++i) race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_NEAR(race->GetRaceClock(), 1.5f, 0.02f);
  EXPECT_EQ(race->GetStepCount(), steps);  // the bikes stand still
  EXPECT_FALSE(race->IsRaceOver());
  for (int i = 0; i < 120; ++i) race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_EQ(std::count(listener.codes.begin(), listener.codes.end(), CAbsRace::NOTIFY_TIME_IN_BOX), 1);
  EXPECT_TRUE(race->IsRaceOver());
  // The listener is a local object and the race is destroyed only in TearDown, so it must be taken
  // off the race before the test returns.
  race->RemoveListener(&listener);
}

TEST_F(EmptyRace, ANaNFrameNeverStepsAndIsDropped) {
  race->UpdateFrame(0.0f, std::numeric_limits<float>::quiet_NaN());
  EXPECT_EQ(race->GetStepCount(), 0);
  race->SetAccelerateTime(3);  // the accumulator starts again
  // 0.02 s is 1.2 steps at 60 Hz: one step runs and 0.2 of a step waits.
  race->UpdateFrame(0.02f, 0.02f);
  EXPECT_EQ(race->GetStepCount(), 1);
}

TEST_F(EmptyRace, TheClockRunsOnlyWhenNotHeld) {
  for (int i = 0; i < 60; ++i) race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  // The tolerance of 0.02 s leaves room for one step of 0.0167 s more or less from rounding.
  EXPECT_NEAR(race->GetRaceClock(), 1.0f, 0.02f);
  race->HoldRaceClock();
  for (int i = 0; i < 60; ++i) race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_NEAR(race->GetRaceClock(), 1.0f, 0.02f);
  race->SetPause(true, 1);
  const int steps = race->GetStepCount();
  // A full second is worth 60 steps at normal speed, so a pause that let even part of it through
  // would show in the count.
  race->UpdateFrame(1.0f, 1.0f);
  EXPECT_EQ(race->GetStepCount(), steps);
}

// The technical meeting's time: the session clock moves on unless held, a
// time that is no time changes nothing, and a session whose limit it
// passes is over.
TEST_F(EmptyRace, SessionTimeMovesTheClockAndEndsATimedSession) {
  const float kInf = std::numeric_limits<float>::infinity();
  const float kNaN = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    const char* what;
    float limit;
    bool held;
    float seconds;
    float clock;
    bool over;
  } cases[] = {
      {"ten minutes", -1.0f, false, 600.0f, 600.0f, false},
      {"held clock", -1.0f, true, 600.0f, 0.0f, false},
      {"negative", -1.0f, false, -60.0f, 0.0f, false},
      {"zero", -1.0f, false, 0.0f, 0.0f, false},
      {"not a number", -1.0f, false, kNaN, 0.0f, false},
      {"infinite", -1.0f, false, kInf, 0.0f, false},
      {"within the session", 900.0f, false, 600.0f, 600.0f, false},
      {"past the session's end", 900.0f, false, 960.0f, 960.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    DestroyRace();
    auto* p = DB::New<SKD_RaceParameters>();
    p->m_uFlags = SKD_RaceParameters::RACE;
    p->m_fTimeLimit = c.limit;
    SetCurrentRaceParameters(p);
    race = CreateRace(nullptr);
    ASSERT_NE(race, nullptr);
    if (c.held) race->HoldRaceClock();
    race->AdvanceSessionTime(c.seconds);
    EXPECT_FLOAT_EQ(race->GetRaceClock(), c.clock);
    EXPECT_EQ(race->IsRaceOver(), c.over);
    EXPECT_EQ(KD_GetRaceSide(), race);  // the meeting reaches it through the race side
  }
}

TEST_F(EmptyRace, ASecondCreateRestartsTheSameRace) {
  // The steps run first so that the zero count below proves a restart.
  for (int i = 0; i < 10; ++i) race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  auto* again = DB::New<SKD_RaceParameters>();
  again->m_uFlags = SKD_RaceParameters::TIMED_SESSION;
  SetCurrentRaceParameters(again);
  EXPECT_EQ(CreateRace(nullptr), race);
  // Taking the parameters hands them to the caller, who must delete them. Left stored, they would
  // be picked up by the next CreateRace.
  SKD_RaceParameters* unused = TakeCurrentRaceParameters();  // a restart leaves them waiting
  EXPECT_NE(unused, nullptr);
  DeleteRaceParameters(unused);
  EXPECT_EQ(race->GetStepCount(), 0);
  EXPECT_EQ(race->GetRaceState(), CAbsRace::STATE_RACING);
  EXPECT_EQ(race->GetHumanVData(1), nullptr);
  // With no riders in the race even index 0 is out of range, and the lookup answers null.
  EXPECT_EQ(race->GetVData(0), nullptr);
}

// The race step is one over the frequency and the physics step is that divided by the substeps: at
// 50 Hz, 0.02 s and, with two substeps, 0.01 s. A refused frequency leaves the earlier values in
// place.
TEST(RaceTiming, FrequencySetsStepsAndThePhysicsStep) {
  SetSimulationFrequency(50.0f);
  EXPECT_FLOAT_EQ(GetRaceTiming().m_fStep, 0.02f);
  EXPECT_FLOAT_EQ(*Physics::GetTimeStep(), 0.01f);
  EXPECT_EQ(GetRaceTiming().m_iSubsteps, 2);
  SetSimulationFrequency(0.0f);  // refused
  EXPECT_FLOAT_EQ(GetRaceTiming().m_fStep, 0.02f);
  // Besides the check below, this puts the shared frequency back to 60.
  SetSimulationFrequency(60.0f);
  EXPECT_FLOAT_EQ(*Physics::GetTimeStep(), 0.5f / 60.0f);
  const float multipliers[] = {0.0f, 0.25f, 0.5f, 1.0f, 2.0f, 4.0f};
  for (int i = 0; i < 6; ++i) EXPECT_EQ(GetTimeMultiplier(i), multipliers[i]);
}

TEST(RaceControls, SteeringByteAndLook) {
  struct Steer {
    float d;
    int expected;
  } steers[] = {{0.0f, 0},    {0.05f, 0},   {-0.05f, 0},  {0.95f, 127}, {1.0f, 127},
                {-1.0f, -127}, {0.5f, 63},  {-0.5f, -63}, {0.06f, 1},   {-0.06f, -1}};
  for (const Steer& s : steers) EXPECT_EQ(CRace::SteeringByte(s.d), s.expected) << s.d;
  // Look starts above 4 and is limited to 1: 64 counts as 60, about 0.504, while 124 counts as
  // 120, about 1.008, and is cut to 1. Left is positive, right is negative, and left wins when
  // both are pressed fully.
  struct Look {
    int left, right;
    float expected;
  } looks[] = {{0, 0, 0.0f}, {3, 3, 0.0f}, {4, 0, 0.0f}, {64, 0, 60 * 0.008403362f}, {124, 0, 1.0f},
               {0, 124, -1.0f}, {0, 64, -60 * 0.008403362f}, {127, 127, 1.0f}};
  for (const Look& l : looks) EXPECT_FLOAT_EQ(CRace::LookValue(l.left, l.right), l.expected) << l.left << " " << l.right;
}

// The first check needs a clean start, with no race alive and no parameters stored by an earlier
// test. After each refusal new parameters are allocated, because a refused set has been freed and
// its pointer must not be used again.
TEST(RaceFactory, RefusesWhatItCannotRun) {
  EXPECT_EQ(CreateRace(nullptr), nullptr);  // no parameters stored
  auto* big = DB::New<SKD_RaceParameters>();
  big->m_iRiderCount = 28;
  SetCurrentRaceParameters(big);
  EXPECT_EQ(CreateRace(nullptr), nullptr);
  EXPECT_EQ(GetRace(), nullptr);
  EXPECT_EQ(GetCurrentRaceParameters(), nullptr);  // taken and freed
  auto* online = DB::New<SKD_RaceParameters>();
  online->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
  online->m_iRiderCount = 13;  // an online race holds twelve at most
  // The entries are filled so that a missing one cannot be the reason for the refusal, as it is in
  // the last case.
  for (int i = 0; i < 13; ++i) online->NewEntry(i);
  SetCurrentRaceParameters(online);
  EXPECT_EQ(CreateRace(nullptr), nullptr);
  auto* alone = DB::New<SKD_RaceParameters>();
  alone->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
  alone->m_iRiderCount = 2;  // no online session to race in
  for (int i = 0; i < 2; ++i) alone->NewEntry(i);
  SetCurrentRaceParameters(alone);
  EXPECT_EQ(CreateRace(nullptr), nullptr);
  auto* holes = DB::New<SKD_RaceParameters>();
  holes->m_iRiderCount = 2;  // entries never filled
  SetCurrentRaceParameters(holes);
  EXPECT_EQ(CreateRace(nullptr), nullptr);
  EXPECT_EQ(GetRace(), nullptr);
}

}  // namespace

namespace {

// Two riders, the first a local human: the cheats are registered while the
// race lives, the win puts the human first with its result closed.
TEST(RaceCheats, RegisteredOfflineAndTheWinClosesTheResult) {
  SetSimulationFrequency(60.0f);
  auto* p = DB::New<SKD_RaceParameters>();
  p->m_uFlags = SKD_RaceParameters::RACE;
  p->m_iLaps = 4;
  p->m_iRiderCount = 2;
  p->NewEntry(0)->m_uFlags = SKD_VehicleEntry::HUMAN;
  p->NewEntry(1);
  SetCurrentRaceParameters(p);
  CAbsRace* race = CreateRace(nullptr);
  ASSERT_NE(race, nullptr);
  CDB_CheatActionMng* cheats = CDB_CheatActionMng::GetInstance();
  for (int32_t id : {0, 1, 2, 3}) EXPECT_NE(cheats->Find(id), nullptr) << id;
  EXPECT_STREQ(cheats->Find(0)->m_sAction.c_str(), "WIN_RACE_CHEAT");
  // Positions count from 0. The human is put second on purpose, so that the cheat has to swap the
  // two riders and not merely confirm the order.
  race->GetVData(0)->m_poTimes->m_iPosition = 1;
  race->GetVData(1)->m_poTimes->m_iPosition = 0;
  cheats->Find(0)->m_pfOn();
  const SKD_RaceTimeRecord& me = *race->GetVData(0)->m_poTimes;
  EXPECT_EQ(me.m_iPosition, 0);
  EXPECT_EQ(race->GetVData(1)->m_poTimes->m_iPosition, 1);
  EXPECT_EQ(me.m_iLaps, 4);
  EXPECT_FLOAT_EQ(me.m_fRaceTime, 0.4f);
  EXPECT_EQ(me.m_uResultClosed, 1);
  // The result is closed although the rider is not marked as finished; the two flags are separate.
  EXPECT_EQ(me.m_uFinished, 0);
  // Cheat 3 hands the human's bike to the AI while it is on and gives it back when it is off.
  cheats->Find(3)->m_pfOn();
  EXPECT_TRUE(race->GetVehicleManager()->TestVehicleFlags(0, CKD_VehicleManager::kDriveAI));
  cheats->Find(3)->m_pfOff();
  EXPECT_TRUE(race->GetVehicleManager()->TestVehicleFlags(0, CKD_VehicleManager::kDriveHuman));
  // What the race kinds read at the end: the human's damage, reset on
  // request, and every racer's statistics.
  CKD_PlayComponent* play = race->GetVData(0)->m_poVehicle->GetPlayComponent();
  // The values differ so that the maximum can be told apart: 0.5 from the brakes must come out,
  // not 0.25.
  play->m_pStats->m_fRiderDamage = 0.25f;
  play->m_pStats->m_fBrakeDamage = 0.5f;
  play->m_pStats->m_cFalls = 2;
  SKD_HumanRiderState state;
  ASSERT_TRUE(race->GetHumanRiderState(&state));
  EXPECT_EQ(state.m_uFlags & 1u, 1u);
  EXPECT_FLOAT_EQ(state.MaxBikeDamage(), 0.5f);
  race->ResetHumanBikeDamage();
  // The state is filled at the time of the call, so it has to be fetched again to show the reset.
  ASSERT_TRUE(race->GetHumanRiderState(&state));
  EXPECT_FLOAT_EQ(state.MaxBikeDamage(), 0.0f);
  SKD_RaceStatistics stats;
  ASSERT_TRUE(race->GetRaceStatistics(0, &stats));
  // The falls are still 2 here: the damage reset leaves the statistics' fall count alone.
  EXPECT_EQ(stats.m_uFalls, 2);
  // Two riders have the indices 0 and 1, so 2 is refused.
  EXPECT_FALSE(race->GetRaceStatistics(2, &stats));
  EXPECT_EQ(KD_GetRaceSide(), race);
  // The cheat manager outlives the race, so the race has to take its four actions back out. From
  // here on the race pointer and the time record reference are dead.
  DestroyRace();
  EXPECT_EQ(KD_GetRaceSide(), nullptr);
  for (int32_t id : {0, 1, 2, 3}) EXPECT_EQ(cheats->Find(id), nullptr) << id;
}

}  // namespace
