// Quick races on the test track run to the flag: computer riders leave the
// grid at the green light, lap the track and take the flag; the race ends
// by its rules and its notifications and standings say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <cstring>
#include <utility>
#include <vector>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/race/CKD_PlayManager.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/race/tests/RaceSampleData.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/ai/CKD_HermiteCurveGraph.h"
#include "libs/genericlib/IObject.h"
#include "orv/Memory.h"

#include <filesystem>
#include <fstream>

namespace {

using NoActions = NoRaceInput;

// Every notification of the race, in order.
class RaceRecorder : public IObject {
 public:
  void OnEvent(IObject*, int32_t code, int32_t argument) override { seen.emplace_back(code, argument); }
  int Count(int32_t code, int32_t argument) const {
    return static_cast<int>(std::count(seen.begin(), seen.end(), std::make_pair(code, argument)));
  }
  std::vector<std::pair<int32_t, int32_t>> seen;
};

struct RaceResult {
  int32_t state = 0;
  std::vector<SKD_RaceTimeRecord> records;
  std::vector<std::pair<int32_t, int32_t>> notes;
  SKD_PlayerRaceRecord player;
  float seconds = 0.0f;  // frames run
};

class RaceToTheFlag : public RaceSampleData {
 protected:
  // A quick race of the sample data on the test track: the player and
  // `opponents` computer riders, the player's entry made a computer rider
  // too unless human. Runs from the grid (each start trigger set when the
  // race waits for it) until the race is over or `seconds` of frames pass.
  RaceResult Run(int opponents, int laps, bool human, float seconds,
                 const std::function<void(SKD_RaceParameters*)>& tweak = nullptr,
                 const std::function<void()>& everyFrame = nullptr) {
    RaceResult result;
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    rm->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
    rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
    m_db->SetGameMode(DB::QUICKRACE);
    CDB_QuickRace* qr = rm->m_poQuickRace;
    qr->m_uOpponents = static_cast<uint8_t>(opponents);
    qr->m_uStartPosition = 0;
    qr->Prepare();
    qr->m_iSeed = 20091;
    SKD_RaceParameters* p = qr->BuildRaceParameters();
    EXPECT_NE(p, nullptr);
    if (!p) return result;
    p->m_iLaps = laps;
    if (!human)
      for (int i = 0; i < p->m_iRiderCount; ++i) p->m_apoEntries[i]->m_uFlags = 0;
    if (tweak) tweak(p);
    DestroyRace();
    SetCurrentRaceParameters(p);
    m_race = CreateRace(&m_input);
    EXPECT_NE(m_race, nullptr);
    if (!m_race) return result;
    m_race->GetVehicleManager()->GetAIManager()->SetSeed(4242);
    RaceRecorder recorder;
    m_race->AddListener(&recorder);
    const int frames = static_cast<int>(seconds / m_fFrame);
    int f = 0;
    for (; f < frames && m_race->GetRaceState() != CAbsRace::STATE_FINISHED; ++f) {
      m_race->SetAwaitedTrigger();
      // The human entry rides on the race's autopilot from the green light
      // (or from m_fAutopilotFrom on the race clock).
      if (human && m_race->GetRaceState() == CAbsRace::STATE_RACING && m_race->GetRaceClock() >= m_fAutopilotFrom &&
          !m_race->GetHumanVehicle(0)->Physics()->IsAI())
        m_race->SetAutopilot(true);
      m_race->UpdateFrame(m_fFrame, m_fFrame);
      if (everyFrame) everyFrame();
    }
    m_race->RemoveListener(&recorder);
    result.seconds = static_cast<float>(f) * m_fFrame;
    m_race->GetPlayerRaceRecord(&result.player);
    result.state = m_race->GetRaceState();
    for (int i = 0; i < m_race->GetVehicleCount(); ++i) result.records.push_back(*m_race->GetVData(i)->m_poTimes);
    result.notes = recorder.seen;
    return result;
  }

  NoActions m_input;
  CAbsRace* m_race = nullptr;
  float m_fFrame = 1.0f / 60.0f;  // the frame time Run steps the race by
  // The race clock from which the human entry rides on the autopilot;
  // before it he sits on the grid without touching a control.
  float m_fAutopilotFrom = 0.0f;
  void RecordsTheLap();
};

TEST_F(RaceToTheFlag, FourComputerRidersRaceTwoLapsToTheFlag) {
  const RaceResult a = Run(3, 2, false, 400.0f);
  ASSERT_EQ(a.records.size(), 4u);
  ASSERT_EQ(a.state, CAbsRace::STATE_FINISHED);
  RaceRecorder r;
  r.seen = a.notes;
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(r.Count(CAbsRace::NOTIFY_VEHICLE_FINISHED, i), 1);
    EXPECT_TRUE(a.records[i].m_uFinished);
    EXPECT_TRUE(a.records[i].m_uResultClosed);
    EXPECT_LT(a.records[i].m_fBestLap, 3600.0f);
    EXPECT_GT(a.records[i].m_iLaps, 0);
  }
  // The race ends with 200 then 214, after the last rider's 201.
  ASSERT_GE(a.notes.size(), 2u);
  EXPECT_EQ(a.notes[a.notes.size() - 2].first, CAbsRace::NOTIFY_RACE_FINISHED);
  EXPECT_EQ(a.notes.back().first, CAbsRace::NOTIFY_AFTER_FINISH);
  EXPECT_EQ(r.Count(CAbsRace::NOTIFY_RACE_FINISHED, 0), 1);
  // Sectors are counted on the way (two sector lines a lap).
  int sectors = 0;
  for (const auto& n : a.notes) sectors += n.first == CAbsRace::NOTIFY_SECTOR ? 1 : 0;
  EXPECT_GE(sectors, 4 * 2);

  // The same seeds give the same race, to the bit.
  const RaceResult b = Run(3, 2, false, 400.0f);
  ASSERT_EQ(b.records.size(), a.records.size());
  for (size_t i = 0; i < a.records.size(); ++i)
    EXPECT_EQ(std::memcmp(&a.records[i], &b.records[i], sizeof a.records[i]), 0) << i;
}

// A race ended without a finish (the win cheat ends it through the time
// limit's path) tells the race kind at its next step, after the cheat has
// put the player first: the kind's ranking has him as winner.
TEST_F(RaceToTheFlag, ARaceEndedByTheWinCheatTellsTheRaceKind) {
  const RaceResult running = Run(3, 3, true, 40.0f);
  ASSERT_EQ(running.state, CAbsRace::STATE_RACING);
  CDB_RaceMng* rm = m_db->m_poRaceMng;
  CDB_QuickRace* qr = rm->m_poQuickRace;
  EXPECT_FALSE(qr->m_bFinished);
  m_race->WinRace();
  EXPECT_FALSE(qr->m_bFinished);  // not yet: the step after the cheat tells it
  m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_FINISHED);
  EXPECT_TRUE(qr->m_bFinished);
  EXPECT_TRUE(rm->IsCurrentRaceEvaluated());
  ASSERT_NE(qr->GetRanking(), nullptr);
  ASSERT_NE(qr->GetRanking()->GetItem(0), nullptr);
  EXPECT_EQ(qr->GetRanking()->GetItem(0)->GetPilot(), m_db->m_poPilots->FindByKey("R_Lindqvist"));
  // Once told, never twice: a restart's run tells it again only at its end.
  qr->m_bFinished = false;
  for (int i = 0; i < 30; ++i) m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  EXPECT_FALSE(qr->m_bFinished);
}

TEST_F(RaceToTheFlag, TwentySevenBikesRaceUntilTheHumanTakesTheFlag) {
  const RaceResult a = Run(26, 3, true, 900.0f);
  ASSERT_EQ(a.records.size(), 27u);
  ASSERT_EQ(a.state, CAbsRace::STATE_FINISHED);
  const SKD_RaceVehicleData* human = m_race->GetHumanVData(0);
  ASSERT_NE(human, nullptr);
  const SKD_RaceTimeRecord& me = a.records[static_cast<size_t>(human->m_iIndex)];
  // The race ended when the human stand-in took the flag on his third lap.
  EXPECT_TRUE(me.m_uFinished);
  EXPECT_EQ(me.m_iLaps, 3);
  RaceRecorder r;
  r.seen = a.notes;
  const size_t last201 = [&] {
    size_t k = 0;
    for (size_t i = 0; i < a.notes.size(); ++i)
      if (a.notes[i].first == CAbsRace::NOTIFY_VEHICLE_FINISHED) k = i;
    return k;
  }();
  EXPECT_EQ(a.notes[last201].second, human->m_iIndex);
  // The standings: 27 distinct places; the finishers' records closed and
  // ahead of every rider still on track; among those on track, more laps
  // ahead of fewer.
  std::vector<int> places;
  for (size_t i = 0; i < a.records.size(); ++i) {
    const SKD_RaceTimeRecord& t = a.records[i];
    places.push_back(t.m_iPosition);
    // Nobody is put out of the race: falls are few and every rider gets up.
    EXPECT_FALSE(t.m_uResultFlags & SKD_RaceTimeRecord::RETIRED) << i;
    if (t.m_uFinished) {
      EXPECT_TRUE(t.m_uResultClosed) << i;
      EXPECT_EQ(r.Count(CAbsRace::NOTIFY_VEHICLE_FINISHED, static_cast<int32_t>(i)), 1) << i;
    }
    for (size_t j = 0; j < a.records.size(); ++j) {
      const SKD_RaceTimeRecord& u = a.records[j];
      const bool ahead = (t.m_uFinished && !u.m_uFinished) || (!t.m_uFinished && !u.m_uFinished && t.m_iLaps > u.m_iLaps);
      if (ahead) {
        EXPECT_LT(t.m_iPosition, u.m_iPosition) << i << " " << j;
      }
    }
  }
  std::sort(places.begin(), places.end());
  for (int i = 0; i < 27; ++i) EXPECT_EQ(places[static_cast<size_t>(i)], i);
}

// A slow player: he sits on the grid while the field rides its first lap,
// then rides. The winner's flag marks every rider to finish at his next
// line: the player takes it there a lap down, and his finish, not a
// computer rider's, ends the race. The riders still out are finished by
// estimate as the quick race ends, so every rider has a place and a time,
// the riders of the lead lap ahead of the player.
TEST_F(RaceToTheFlag, APlayerALapDownTakesTheFlagAtHisNextLineWithTheFieldClassified) {
  m_fAutopilotFrom = 45.0f;
  const RaceResult a = Run(5, 3, true, 600.0f);
  ASSERT_EQ(a.state, CAbsRace::STATE_FINISHED);
  ASSERT_EQ(a.records.size(), 6u);
  const int me = m_race->GetHumanVData(0)->m_iIndex;
  const SKD_RaceTimeRecord& mine = a.records[static_cast<size_t>(me)];
  EXPECT_TRUE(mine.m_uFinished);
  EXPECT_EQ(mine.m_iLaps, 2);
  EXPECT_EQ(mine.m_iPosition, 5);
  // The winner's finish came first; the player's was the last thing the
  // race heard before its end.
  std::vector<int32_t> finishes;
  for (const auto& n : a.notes)
    if (n.first == CAbsRace::NOTIFY_VEHICLE_FINISHED) finishes.push_back(n.second);
  ASSERT_FALSE(finishes.empty());
  EXPECT_NE(finishes.front(), me);
  EXPECT_EQ(finishes.back(), me);
  ASSERT_GE(a.notes.size(), 3u);
  EXPECT_EQ(a.notes[a.notes.size() - 3], std::make_pair(static_cast<int32_t>(CAbsRace::NOTIFY_VEHICLE_FINISHED), me));
  std::vector<int> places;
  for (size_t i = 0; i < a.records.size(); ++i) {
    const SKD_RaceTimeRecord& t = a.records[i];
    places.push_back(t.m_iPosition);
    EXPECT_TRUE(t.m_uFinished || t.m_uResultClosed) << i;
    EXPECT_FALSE(t.m_uResultFlags & SKD_RaceTimeRecord::RETIRED) << i;
    if (static_cast<int>(i) == me) continue;
    EXPECT_EQ(t.m_iLaps, 3) << i;
    EXPECT_GT(t.m_fRaceTime, 0.0f) << i;
  }
  std::sort(places.begin(), places.end());
  for (int i = 0; i < 6; ++i) EXPECT_EQ(places[static_cast<size_t>(i)], i);
  // The quick race's result: a total time for every rider.
  const CDB_Ranking* ranking = m_db->m_poRaceMng->m_poQuickRace->GetRanking();
  ASSERT_NE(ranking, nullptr);
  for (uint32_t i = 0; i < 6; ++i) {
    ASSERT_NE(ranking->GetItem(i), nullptr) << i;
    EXPECT_GT(ranking->GetItem(i)->m_fTotalTime, 0.0f) << i;
  }
}

TEST_F(RaceToTheFlag, StandingsNeighboursAndTheirSnapshot) {
  const RaceResult a = Run(3, 1, false, 300.0f);
  ASSERT_EQ(a.state, CAbsRace::STATE_FINISHED);
  CKD_PlayManager* pm = m_race->GetPlayManager();
  ASSERT_NE(pm, nullptr);
  int32_t order[CKD_PlayManager::kMaxVehicles] = {};
  pm->GetRaceOrder(order);
  int byPlace[4] = {-1, -1, -1, -1};
  for (int v = 0; v < 4; ++v) {
    EXPECT_EQ(order[v], a.records[static_cast<size_t>(v)].m_iPosition) << v;
    ASSERT_GE(order[v], 0);
    ASSERT_LT(order[v], 4);
    byPlace[order[v]] = v;
  }
  EXPECT_EQ(pm->GetVehicleAhead(byPlace[0], false), -1);
  EXPECT_EQ(pm->GetVehicleAhead(byPlace[0], true), byPlace[3]);
  EXPECT_EQ(pm->GetVehicleAhead(byPlace[2], false), byPlace[1]);
  EXPECT_EQ(pm->GetVehicleBehind(byPlace[3], false), -1);
  EXPECT_EQ(pm->GetVehicleBehind(byPlace[3], true), byPlace[0]);
  // The block round trip, and indices from outside kept within the field.
  uint8_t block[CKD_PlayManager::kStateSize], again[CKD_PlayManager::kStateSize];
  pm->SaveState(block);
  pm->LoadState(block, false);
  pm->SaveState(again);
  EXPECT_EQ(std::memcmp(block, again, sizeof block), 0);
  std::memset(block, 0xFF, sizeof block);
  pm->LoadState(block, true);  // skipped
  pm->SaveState(again);
  EXPECT_NE(again[0], 0xFF);
  pm->LoadState(block, false);
  for (int i = 0; i < CKD_PlayManager::kMaxVehicles; ++i) {
    EXPECT_GE(pm->GetStanding(i).m_iVehicle, 0);
    EXPECT_LT(pm->GetStanding(i).m_iVehicle, CKD_PlayManager::kMaxVehicles);
  }
}

TEST_F(RaceToTheFlag, AGuidanceFileWithoutCheckPointsGivesNoSectors) {
  Run(1, 1, false, 1.0f);
  ASSERT_NE(m_race, nullptr);
  CKD_PlayManager* pm = m_race->GetPlayManager();
  EXPECT_EQ(pm->GetSectorCount(), 3);  // the test track's line and two sector lines
  const std::filesystem::path path = std::filesystem::temp_directory_path() / "qrb_nocheck.spl";
  {
    CKD_HermiteCurveGraph g;
    g.SetName("AIGuidanceSpline");
    g.Dictionary().SetCount(1);
    g.Dictionary().SetName(0, "Other");
    for (int i = 0; i < 3; ++i) {
      auto* node = ORV::GMemNew<CKD_HermiteCurveGraphNode>(ORV::gmem, __FILE__, __LINE__, __func__);
      node->m_vPosition = ORV::GVector3(0.0f, 0.0f, 10.0f * static_cast<float>(i));
      g.AddNode(node);
      node->m_oData.SetInt(0, 1);
    }
    std::ofstream(path) << WriteHermiteCurveGraph(g);
  }
  EXPECT_FALSE(pm->SetupCheckPoints(path.string().c_str()));
  std::filesystem::remove(path);
  EXPECT_EQ(pm->GetSectorCount(), 0);
  CKD_SampledSpline& line = m_race->GetVehicleManager()->GetAIManager()->RacingSpline();
  for (int i = 0; i < line.GetNumSamples(); ++i) ASSERT_EQ(line.GetSample(i)->m_uCheckPoint, 255) << i;
}

// A challenge of the given checks (distances along the lap, kind, value)
// over a quick race's set-up: the race lays its lines and measures the
// human rider, who rides on the autopilot.
struct ChallengeCheck {
  float from, to, value;
  int32_t kind;
};

void MakeChallenge(CDB_Challenge& c, const std::vector<ChallengeCheck>& checks, bool endWhenDone) {
  CDB_Challenge::SSettings& s = c.m_oSettings;
  s.m_iCheckpointCount = 0;
  for (const ChallengeCheck& k : checks) {
    CDB_Challenge::SCheckpoint& p = s.m_aoCheckpoints[s.m_iCheckpointCount++];
    p.m_fFirst = k.from;
    p.m_fSecond = k.to;
    p.m_fValue = k.value;
    p.m_iKind = k.kind;
  }
  s.CheckpointsPresent = s.m_iCheckpointCount > 0;
  s.EndAtMissedCheckpoint = endWhenDone;
  c.m_iEvaluation = CDB_Challenge::SPEED;
}

TEST(ChallengeChecksTest, TheFirstCheckChoosesHowTheLinesAreLaid) {
  const struct {
    std::vector<ChallengeCheck> checks;
    int mode;
  } cases[] = {
      {{}, 0},
      {{{100, 100, 50, CDB_Challenge::CP_SPEED}}, 1},                                     // a point
      {{{100, 150, 50, CDB_Challenge::CP_SPEED}, {300, 301, 50, CDB_Challenge::CP_SPEED}}, 1},  // one short
      {{{100, 150, 50, CDB_Challenge::CP_SPEED}, {300, 350, 50, CDB_Challenge::CP_SPEED}}, 2},
      {{{100, 150, 1, CDB_Challenge::CP_WHEELIE}}, 3},
      {{{100, 150, 2, CDB_Challenge::CP_BURNOUT}}, 3},
      {{{100, 100, 20, CDB_Challenge::CP_FIXED_TIME}}, 4},
      {{{100, 100, 20, CDB_Challenge::CP_EXTENDED_TIME}}, 4},
      {{{100, 100, 0, CDB_Challenge::CP_DRAW_ONLY}}, 0},
  };
  for (const auto& k : cases) {
    CDB_Challenge c;
    MakeChallenge(c, k.checks, false);
    EXPECT_EQ(CKD_PlayManager::ChooseCheckMode(&c), k.mode) << k.checks.size();
  }
  EXPECT_EQ(CKD_PlayManager::ChooseCheckMode(nullptr), 0);
}

TEST(ChallengeChecksTest, LinesTakeTheirIdsAlongTheLap) {
  // A closed line of 100 samples a metre apart.
  std::vector<CKD_SplineInfo> samples(100);
  for (int i = 0; i < 100; ++i) samples[i].m_fDistanceToEnd = static_cast<float>(100 - i);
  const struct {
    const char* what;
    std::vector<ChallengeCheck> checks;
    int mode;
    int lines;
    std::vector<std::pair<int, int>> ids;  // sample, id
  } cases[] = {
      {"zones", {{20, 30, 50, 0}, {60, 70, 50, 0}}, 2, 4, {{0, 255}, {19, 255}, {20, 0}, {29, 0}, {30, 1}, {65, 2}, {99, 3}}},
      {"points", {{20, 20, 50, 0}, {60, 60, 50, 0}}, 1, 2, {{0, 255}, {20, 0}, {59, 0}, {60, 1}, {99, 1}}},
      // One point: the lap's start and the far half of the rest lie before it.
      {"one point", {{40, 40, 50, 0}}, 1, 1, {{0, 1}, {39, 1}, {40, 0}, {69, 0}, {70, 1}, {99, 1}}},
      // Lines out of order or past the lap are not laid.
      {"past the lap", {{20, 20, 50, 0}, {500, 500, 50, 0}}, 1, 1, {{0, 1}, {20, 0}}},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CKD_SampledSpline line;
    ASSERT_TRUE(line.Assign(samples.data(), 100, 100.0f, true));
    CDB_Challenge c;
    MakeChallenge(c, k.checks, false);
    EXPECT_EQ(CKD_PlayManager::ChooseCheckMode(&c), k.mode);
    float lines[CKD_PlayManager::kMaxBoundaries];
    EXPECT_EQ(CKD_PlayManager::LayChallengeLines(line, &c, k.mode, lines), k.lines);
    for (const auto& [sample, id] : k.ids) EXPECT_EQ(line.GetSample(sample)->m_uCheckPoint, id) << sample;
  }
}

TEST_F(RaceToTheFlag, AChallengeRunEndsAtItsGoalOrWithItsFailure) {
  const struct {
    const char* what;
    std::vector<ChallengeCheck> checks;
    int32_t result;       // the run's end code
    int32_t finishState;  // what the challenge scores
    int32_t passed;
    int32_t noteCode;     // a notification the checks send (0 none)
  } cases[] = {
      {"two speed points reached", {{150, 150, 1, CDB_Challenge::CP_SPEED}, {400, 400, 1, CDB_Challenge::CP_SPEED}},
       SKD_ChallengeRun::kCompleted, 5, 2, CAbsRace::NOTIFY_SPEED_CHECK},
      {"a point too fast to reach", {{150, 150, 999, CDB_Challenge::CP_SPEED}}, SKD_ChallengeRun::kTooSlow, 11, 0, 0},
      {"a speed zone left", {{150, 200, 1, CDB_Challenge::CP_SPEED}}, SKD_ChallengeRun::kCompleted, 5, 1,
       CAbsRace::NOTIFY_ZONE_LEFT},
      {"a wheelie zone without a wheelie", {{150, 250, 1.5f, CDB_Challenge::CP_WHEELIE}}, SKD_ChallengeRun::kMissedTrick,
       4, 0, 0},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CDB_Challenge challenge;
    MakeChallenge(challenge, k.checks, true);
    const RaceResult r = Run(1, 3, true, 200.0f, [&](SKD_RaceParameters* p) {
      p->m_uFlags = SKD_RaceParameters::CHALLENGE;
      p->m_pExtraData = &challenge;
    });
    ASSERT_NE(m_race, nullptr);
    const SKD_ChallengeRun& run = m_race->GetPlayManager()->GetChallengeRun();
    EXPECT_EQ(run.m_iResult, k.result);
    EXPECT_EQ(run.m_iPassed, k.passed);
    // The run's end finishes the race long before three laps.
    EXPECT_EQ(r.state, CAbsRace::STATE_FINISHED);
    EXPECT_LT(r.seconds, 60.0f);
    EXPECT_EQ(r.player.m_iFinishState, k.finishState);
    EXPECT_EQ(r.player.m_iCheckpointsPassed, k.passed);
    for (int c = 0; c < k.passed && k.checks[0].from == k.checks[0].to; ++c) {
      EXPECT_GT(r.player.m_afCheckpointSpeeds[c], 1.0f) << c;
    }
    RaceRecorder notes;
    notes.seen = r.notes;
    if (k.noteCode) {
      EXPECT_EQ(notes.Count(k.noteCode, 0), k.passed);
    }
    // No sector splits while the challenge lays the lines.
    EXPECT_EQ(std::count_if(r.notes.begin(), r.notes.end(), [](const auto& n) { return n.first == CAbsRace::NOTIFY_SECTOR; }), 0);
    DestroyRace();
  }
}

// The speed trap the HUD shows: the check ahead of the rider with its
// speed, the metres to its start counting down (0 inside a zone), then the
// next check; none once every check is passed.
TEST_F(RaceToTheFlag, TheSpeedCheckAheadCountsDownToEachCheckInTurn) {
  const struct {
    const char* what;
    std::vector<ChallengeCheck> checks;
    float gap;  // from the end of the first check to the start of the second
  } cases[] = {
      {"points", {{150, 150, 1, CDB_Challenge::CP_SPEED}, {400, 400, 2, CDB_Challenge::CP_SPEED}}, 250.0f},
      {"zones", {{150, 170, 1, CDB_Challenge::CP_SPEED}, {400, 420, 2, CDB_Challenge::CP_SPEED}}, 230.0f},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CDB_Challenge challenge;
    MakeChallenge(challenge, k.checks, true);
    std::vector<std::pair<float, float>> ahead;  // speed, metres
    bool noneAfter = false;
    Run(
        1, 3, true, 200.0f,
        [&](SKD_RaceParameters* p) {
          p->m_uFlags = SKD_RaceParameters::CHALLENGE;
          p->m_pExtraData = &challenge;
        },
        [&] {
          if (m_race->GetRaceState() != CAbsRace::STATE_RACING) return;
          float speed = 0.0f, metres = 0.0f;
          if (m_race->GetPlayManager()->GetNextSpeedCheck(&speed, &metres))
            ahead.emplace_back(speed, metres);
          else
            noneAfter = noneAfter || !ahead.empty();
        });
    ASSERT_NE(m_race, nullptr);
    ASSERT_FALSE(ahead.empty());
    EXPECT_EQ(ahead.front().first, 1.0f);
    EXPECT_EQ(ahead.back().first, 2.0f);
    EXPECT_GT(ahead.front().second, 100.0f);
    for (size_t i = 1; i < ahead.size(); ++i) {
      if (ahead[i].first != ahead[i - 1].first) {
        EXPECT_NEAR(ahead[i].second, k.gap, 10.0f) << i;
        continue;
      }
      EXPECT_LE(ahead[i].second, ahead[i - 1].second + 0.01f) << i;
      EXPECT_GE(ahead[i].second, 0.0f) << i;
    }
    EXPECT_LT(ahead.back().second, 10.0f);
    EXPECT_TRUE(noneAfter);
    DestroyRace();
  }
}

// The challenge's own end rules: a bike that must come through untouched
// ends at its first touch of a wall; a rider held back behind the minimum
// place he had reached ends once the allowance has run out, and one who
// keeps his place rides on to the goal; a rider past the speed limit ends
// there; a rider taken out of the race ends a challenge that ends the race.
TEST_F(RaceToTheFlag, AChallengeRunEndsOnATouchOrBehindItsPlace) {
  enum Script { kNothing, kTouchAWall, kHoldTheBike, kTakeOut };
  const struct {
    const char* what;
    bool carCondition;
    int minPosition;   // 0: no place rule
    float speedLimit;  // km/h, 0: none
    Script script;
    int32_t result;
  } cases[] = {
      {"a wall touched", true, 0, 0, kTouchAWall, SKD_ChallengeRun::kCollided},
      {"no touch", true, 0, 0, kNothing, SKD_ChallengeRun::kCompleted},
      {"held back behind the lead", false, 1, 0, kHoldTheBike, SKD_ChallengeRun::kBehind},
      {"within the fourth place", false, 4, 0, kNothing, SKD_ChallengeRun::kCompleted},
      {"past the speed limit", false, 0, 40, kNothing, SKD_ChallengeRun::kTooFast},
      {"within the speed limit", false, 0, 400, kNothing, SKD_ChallengeRun::kCompleted},
      {"taken out of the race", false, 0, 0, kTakeOut, SKD_ChallengeRun::kEnded},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CDB_Challenge challenge;
    MakeChallenge(challenge, {{150, 150, 1, CDB_Challenge::CP_SPEED}, {400, 400, 1, CDB_Challenge::CP_SPEED}}, true);
    challenge.m_oSettings.CarCondition = k.carCondition;
    challenge.m_oSettings.EndOnMinPos = k.minPosition > 0;
    challenge.m_oSettings.m_uMinPosition = static_cast<uint8_t>(k.minPosition);
    challenge.m_oSettings.SpeedLimitSet = k.speedLimit > 0;
    challenge.m_oSettings.m_fSpeedLimit = k.speedLimit;
    const RaceResult r = Run(
        3, 3, true, 120.0f,
        [&](SKD_RaceParameters* p) {
          p->m_uFlags = SKD_RaceParameters::CHALLENGE;
          p->m_pExtraData = &challenge;
        },
        [&] {
          if (m_race->GetRaceState() != CAbsRace::STATE_RACING || m_race->GetRaceClock() < 1.0f) return;
          CKD_Vehicle* human = m_race->GetHumanVehicle(0);
          if (k.script == kTouchAWall) human->GetPlayComponent()->m_cHitFlags |= CKD_PlayComponent::kHitWall;
          if (k.script == kHoldTheBike) {
            // Stopped where he is: the field rides past.
            human->Physics()->m_wFlags |= CKD_VehicleManager::kDriveHeld;
            human->Physics()->m_Body.m_vMomentum = ORV::GVector3(0.0f, 0.0f, 0.0f);
          }
          if (k.script == kTakeOut) human->Physics()->m_wFlags |= CKD_VehicleManager::kDriveOutOfRace;
        });
    ASSERT_NE(m_race, nullptr);
    EXPECT_EQ(m_race->GetPlayManager()->GetChallengeRun().m_iResult, k.result);
    EXPECT_EQ(r.state, CAbsRace::STATE_FINISHED);
    EXPECT_EQ(r.player.m_iFinishState, SKD_ChallengeRun::IsPass(k.result) ? 5 : k.result);
    DestroyRace();
  }
}

// Before the race clock starts, start mode 2 runs the human riders in for
// three seconds and a challenge's running start the whole field; the
// manager clock and the race clock stay at 0.
TEST_F(RaceToTheFlag, RunInsDriveTheirRidersBeforeTheClockStarts) {
  const struct {
    const char* what;
    uint32_t flags;
    int32_t startMode;
    float runningStart;
    bool humanMoves, othersMove;
  } cases[] = {
      {"standing start", SKD_RaceParameters::TIME_ATTACK, 1, 0.0f, false, false},
      {"start mode 2", SKD_RaceParameters::TIME_ATTACK, 2, 0.0f, true, false},
      {"running start", SKD_RaceParameters::CHALLENGE, 1, 2.0f, true, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    CDB_Challenge challenge;
    MakeChallenge(challenge, {{150, 150, 1, CDB_Challenge::CP_SPEED}, {400, 400, 1, CDB_Challenge::CP_SPEED}}, false);
    challenge.m_oSettings.RunningStartSet = k.runningStart > 0.0f;
    challenge.m_oSettings.m_fRunningStart = k.runningStart;
    Run(3, 1, true, 0.0f, [&](SKD_RaceParameters* p) {
      p->m_uFlags = k.flags;
      p->m_iStartMode = k.startMode;
      p->m_pExtraData = &challenge;
    });
    ASSERT_NE(m_race, nullptr);
    CKD_VehicleManager* vm = m_race->GetVehicleManager();
    EXPECT_EQ(vm->GetClock(), 0.0f);
    EXPECT_EQ(m_race->GetRaceClock(), 0.0f);
    EXPECT_EQ(m_race->GetRaceState(), CAbsRace::STATE_RACING);
    const int human = m_race->GetHumanVData(0)->m_iIndex;
    for (int i = 0; i < vm->GetVehicleCount(); ++i) {
      CKD_Vehicle* v = vm->GetVehicle(i);
      ORV::GVector3 start, dir;
      v->GetStartTransform(start, dir);
      ORV::GVector3 d = v->Physics()->m_Body.m_vPosition - start;
      d.y = 0.0f;
      const bool moves = i == human ? k.humanMoves : k.othersMove;
      // A run-in of two seconds or more from rest covers well over 5 m.
      if (moves) {
        EXPECT_GT(d.Length(), 5.0f) << i;
        // Off the grid: racing, or already busy with the traffic.
        EXPECT_NE(v->GetPilot()->GetState(), CKD_AIPilot::ST_GRID) << i;
        EXPECT_NE(v->GetPilot()->GetState(), CKD_AIPilot::ST_IDLE) << i;
      } else {
        EXPECT_LT(d.Length(), 1.0f) << i;
      }
    }
    // The challenge's lines are marked across the track, in order along
    // the lap.
    const float* markers = nullptr;
    const int n = vm->GetSectorMarkers(&markers);
    if (k.flags == SKD_RaceParameters::CHALLENGE) {
      ASSERT_EQ(n, m_race->GetPlayManager()->GetSectorCount());
      ASSERT_EQ(n, 2);
      EXPECT_NEAR(markers[0], m_race->GetPlayManager()->GetSectorLine(0), 0.01f);
      EXPECT_LT(markers[0], markers[1]);
    } else {
      EXPECT_EQ(n, 0);
    }
    DestroyRace();
  }
}

// In a practice session the computer riders wait in the pit box, go out at
// random down the pit lane for a run of laps whose times their profiles
// give, and come back into the box; the same seeds give the same times.
TEST_F(RaceToTheFlag, PracticeRidersRunOutOfTheBoxAndBack) {
  struct Seen {
    uint32_t states = 0;
    int laps = 0;
    bool backInBox = false;
  };
  const auto session = [&](std::vector<Seen>& seen) {
    return Run(
        3, 0, false, 150.0f,
        [](SKD_RaceParameters* p) {
          p->m_uFlags = SKD_RaceParameters::TIMED_SESSION;
          // The quick race draws its weather; the riders' profiles and the
          // track's ideal times follow it.
          p->m_iWeather = 0;
          p->m_bWet = false;
          p->m_fTimeLimit = -1.0f;
          p->m_fProbSpawn = 0.3f;
          p->m_iFastLaps = 1;
          p->m_fSlowLapMult = 0.85f;
        },
        [&] {
          CKD_VehicleManager* vm = m_race->GetVehicleManager();
          seen.resize(static_cast<size_t>(vm->GetVehicleCount()));
          for (int i = 0; i < vm->GetVehicleCount(); ++i) {
            const CKD_AIPilot* pilot = vm->GetVehicle(i)->GetPilot();
            Seen& s = seen[static_cast<size_t>(i)];
            s.states |= 1u << pilot->GetState();
            if (pilot->GetPracticeLaps() > s.laps) s.laps = pilot->GetPracticeLaps();
            if (s.laps >= 2 && pilot->GetState() == CKD_AIPilot::ST_PIT_BOX) s.backInBox = true;
          }
        });
  };
  std::vector<Seen> seen;
  const RaceResult a = session(seen);
  ASSERT_EQ(a.records.size(), 4u);
  ASSERT_EQ(seen.size(), 4u);
  const CDB_Track* ring = m_db->m_poTracks->FindByKey("TestRing");
  for (size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const uint32_t run = 1u << CKD_AIPilot::ST_PIT_BOX | 1u << CKD_AIPilot::ST_PIT_LANE | 1u << CKD_AIPilot::ST_RACING;
    EXPECT_EQ(seen[i].states & run, run);
    // Never a racing mistake in a session: no fall.
    EXPECT_EQ(seen[i].states & (1u << CKD_AIPilot::ST_FALLING), 0u);
    // The out-lap and one flying lap, then the way in to the box.
    EXPECT_GE(seen[i].laps, 2);
    EXPECT_TRUE(seen[i].backInBox);
    // The flying lap is the best, about the track's ideal lap; the out-lap
    // took 20 s more.
    const float ideal = ring->GetIdealQualTime(1, false, 2);
    EXPECT_GT(a.records[i].m_fBestLap, 0.8f * ideal);
    EXPECT_LT(a.records[i].m_fBestLap, 1.2f * ideal);
  }
  std::vector<Seen> again;
  const RaceResult b = session(again);
  ASSERT_EQ(b.records.size(), a.records.size());
  for (size_t i = 0; i < a.records.size(); ++i)
    EXPECT_EQ(std::memcmp(&a.records[i], &b.records[i], sizeof a.records[i]), 0) << i;
}

// The box's skip jumps the session on by the game configuration's skip
// time, the superpole's in a superpole session: the clock runs out in the
// box (the flow hears it), and the computer riders ride laps meanwhile.
TEST_F(RaceToTheFlag, TheBoxSkipJumpsTheSessionOn) {
  const CDB_GameConfig* config = CDB_GameConfig::Instance();
  ASSERT_NE(config, nullptr);
  const struct {
    const char* what;
    int32_t session;
    float skip;
  } cases[] = {
      {"qualifying", DB::QUALIFYING_1, config->QualificationTime},
      {"superpole", DB::SUPERPOLE_1, config->SuperpoleTime},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    const float limit = k.skip + 30.0f;
    Run(3, 0, false, 2.0f, [&](SKD_RaceParameters* p) {
      p->m_uFlags = SKD_RaceParameters::TIMED_SESSION;
      p->m_fTimeLimit = limit;
    });
    ASSERT_NE(m_race, nullptr);
    m_db->m_eRaceSession = k.session;
    RaceRecorder notes;
    m_race->AddListener(&notes);
    m_race->SetPause(true, 2);
    const float before = m_race->GetRaceClock();
    m_race->SkipBoxTime();
    EXPECT_NEAR(m_race->GetRaceClock(), before + k.skip, 0.01f);
    EXPECT_EQ(notes.Count(CAbsRace::NOTIFY_TIME_IN_BOX, 0), 0);
    int laps = 0;
    for (int i = 0; i < m_race->GetVehicleCount(); ++i) laps += m_race->GetVData(i)->m_poTimes->m_iLaps;
    EXPECT_GT(laps, 3) << "laps ridden by the field in the skipped time";
    // A second skip runs past the limit: the flow hears the time is up.
    m_race->SkipBoxTime();
    EXPECT_EQ(notes.Count(CAbsRace::NOTIFY_TIME_IN_BOX, 0), 1);
    m_race->RemoveListener(&notes);
    DestroyRace();
  }
  m_db->m_eRaceSession = DB::SESSION_NONE;
}

// A quick race records the player's laps for the telemetry pages: lap A is
// the lap he rode, on the track and with the rider of the race, sampled
// along the racing line, at full frame rate and on a machine that draws
// ten frames a second (six race steps a frame) alike.
TEST_F(RaceToTheFlag, AQuickRaceRecordsThePlayersLap) {
  for (float frame : {1.0f / 60.0f, 0.1f}) {
    SCOPED_TRACE(frame);
    m_fFrame = frame;
    RecordsTheLap();
    if (HasFatalFailure()) return;
  }
}

void RaceToTheFlag::RecordsTheLap() {
  CDB_TelemetryMng* telemetry = CDB_TelemetryMng::GetInstance();
  telemetry->Clear();
  const RaceResult r = Run(1, 1, true, 300.0f);
  ASSERT_EQ(r.state, CAbsRace::STATE_FINISHED);
  const SKD_RaceVehicleData* human = m_race->GetHumanVData(0);
  ASSERT_NE(human, nullptr);
  const SKD_RaceTimeRecord& me = r.records[static_cast<size_t>(human->m_iIndex)];
  ASSERT_EQ(me.m_iLaps, 1);
  const CDB_Pilot* rider = human->m_poVehicle->GetEntry()->m_poPilot;
  DestroyRace();
  EXPECT_NEAR(telemetry->m_fTimeA, me.m_fBestLap, 0.05f);
  EXPECT_EQ(telemetry->GetRecordedPilot(), rider);
  ASSERT_NE(telemetry->GetRecordedTrack(), nullptr);
  EXPECT_EQ(telemetry->GetRecordedTrack()->m_oKey.m_iKey, SDB_Key("TestRing").m_iKey);
  uint32_t count = 0;
  const SDB_TelemetrySample* lap = telemetry->GetSamplesA(&count);
  ASSERT_NE(lap, nullptr);
  ASSERT_GT(count, 100u);
  uint32_t recorded = 0, backwards = 0;
  float fastest = 0.0f, distance = 0.0f;
  for (uint32_t i = 0; i < count; ++i) {
    if (lap[i].m_afValues[3] == -1.0f) continue;
    ++recorded;
    fastest = std::max(fastest, lap[i].m_fValue);
    // The distance along the lap (what the telemetry page draws over)
    // grows with the line's points.
    if (lap[i].m_afValues[2] < distance) ++backwards;
    distance = lap[i].m_afValues[2];
  }
  // From a standing start the grid lies behind the line: most points, not all.
  EXPECT_GT(recorded, count / 2);
  EXPECT_GT(fastest, 60.0f) << "km/h";
  EXPECT_EQ(backwards, 0u);
  EXPECT_GT(distance, 500.0f) << "m";
}

// What a shortcut costs: in a race or a challenge a first one marks the
// lap, a second warns and a third disqualifies, a peer's rider is never
// judged here; a session's lap and a time attack's flying lap stop
// counting.
TEST_F(RaceToTheFlag, ShortcutsCostByRaceKind) {
  const struct {
    const char* what;
    uint32_t flags;
    bool remote;
    int shortcuts;
    bool mark, warned, disqualified, lapInvalid;
  } cases[] = {
      {"race, one", SKD_RaceParameters::RACE, false, 1, true, false, false, false},
      {"race, two", SKD_RaceParameters::RACE, false, 2, false, true, false, false},
      {"race, three", SKD_RaceParameters::RACE, false, 3, false, false, true, false},
      {"race, a peer's rider", SKD_RaceParameters::RACE, true, 3, false, false, false, false},
      {"practice", SKD_RaceParameters::TIMED_SESSION, false, 1, true, false, false, true},
      {"time attack", SKD_RaceParameters::TIME_ATTACK, false, 1, false, false, false, true},
  };
  for (const auto& k : cases) {
    SCOPED_TRACE(k.what);
    Run(1, 1, true, 0.0f, [&](SKD_RaceParameters* p) {
      p->m_uFlags = k.flags;
      if (k.remote) p->m_apoEntries[1]->m_uFlags = SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::REMOTE;
    });
    ASSERT_NE(m_race, nullptr);
    CKD_PlayManager* pm = m_race->GetPlayManager();
    const int v = 1;
    for (int n = 0; n < k.shortcuts; ++n) pm->OnShortcut(v);
    const CKD_PlayComponent* play = m_race->GetVehicleManager()->GetVehicle(v)->GetPlayComponent();
    const SKD_RaceTimeRecord& t = *m_race->GetVData(v)->m_poTimes;
    EXPECT_EQ(t.m_uShortcuts, k.shortcuts);
    EXPECT_EQ(play->m_oShortcut.m_bLapMark != 0, k.mark);
    EXPECT_EQ(play->m_oShortcut.m_bWarned != 0, k.warned);
    EXPECT_EQ((t.m_uResultFlags & SKD_RaceTimeRecord::DISQUALIFIED) != 0, k.disqualified);
    EXPECT_EQ(m_race->IsLapMarkedInvalid(v), k.lapInvalid);
    DestroyRace();
  }
}

// A session's rider sent out of the box starts on the line before the
// start line and is ridden out by his pilot, who hands the bike back after
// 5 s; one sent out of the pit lane rides it out from the box.
TEST_F(RaceToTheFlag, ASessionRiderLaunchesFromTheBoxOrDownThePitLane) {
  for (const bool inBox : {true, false}) {
    SCOPED_TRACE(inBox);
    Run(1, 0, true, 0.0f, [](SKD_RaceParameters* p) {
      p->m_uFlags = SKD_RaceParameters::TIMED_SESSION;
      p->m_fTimeLimit = -1.0f;
      p->m_fProbSpawn = 0.0f;  // the computer rider stays in the box
    });
    ASSERT_NE(m_race, nullptr);
    for (int f = 0; f < 60; ++f) m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    CKD_VehicleManager* vm = m_race->GetVehicleManager();
    const int h = m_race->GetHumanVData(0)->m_iIndex;
    CKD_Vehicle* v = vm->GetVehicle(h);
    if (inBox) vm->SetVehicleDriveFlags(h, CKD_VehicleManager::kDriveInBox);
    RaceRecorder notes;
    m_race->AddListener(&notes);
    m_race->LaunchVehicle(false, -1);
    m_race->RemoveListener(&notes);
    EXPECT_EQ(notes.Count(CAbsRace::NOTIFY_LAUNCH, h), 1);
    EXPECT_TRUE(m_race->IsLapMarkedInvalid(h));
    EXPECT_TRUE(v->Physics()->IsAI());
    EXPECT_FALSE(vm->TestVehicleFlags(h, CKD_VehicleManager::kDriveInBox));
    if (inBox) {
      // Placed on the line and already run in for 4 s.
      ORV::GVector3 start, dir;
      v->GetStartTransform(start, dir);
      EXPECT_GT((v->Physics()->m_Body.m_vPosition - start).Length(), 5.0f);
      EXPECT_EQ(v->GetPilot()->GetState(), CKD_AIPilot::ST_RACING);
      EXPECT_FALSE(v->GetPilot()->IsOnPitSpline());
      for (int f = 0; f < 6 * 60; ++f) m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
      EXPECT_EQ(v->GetPilot()->GetState(), CKD_AIPilot::ST_HUMAN);
      EXPECT_FALSE(v->Physics()->IsAI());
    } else {
      EXPECT_EQ(v->GetPilot()->GetState(), CKD_AIPilot::ST_PIT_LANE);
      EXPECT_TRUE(v->GetPilot()->IsOnPitSpline());
      for (int f = 0; f < 3 * 60; ++f) m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
      EXPECT_GT(v->Physics()->m_State.m_fSpeed, 3.0f);
    }
    DestroyRace();
  }
}

}  // namespace
