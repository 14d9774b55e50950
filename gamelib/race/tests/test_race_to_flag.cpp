// Quick races on the test track run to the flag: computer riders leave the
// grid at the green light, lap the track and take the flag; the race ends
// by its rules and its notifications and standings say so.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "gamelib/database/CDB_PilotMng.h"
#include "gamelib/database/CDB_QuickRace.h"
#include "gamelib/database/CDB_RaceMng.h"
#include "gamelib/database/CDB_Ranking.h"
#include "gamelib/database/CDB_RankingItem.h"
#include "gamelib/database/CDB_TrackMng.h"
#include "gamelib/database/SKD_RaceParameters.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/race/CKD_PlayManager.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/CKD_VehicleManager.h"
#include "gamelib/vehicles/CKD_HermiteCurveGraph.h"
#include "libs/genericlib/IObject.h"
#include "orv/Memory.h"

#include <filesystem>
#include <fstream>

namespace {

class NoActions : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t) override { return 0; }
};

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
};

class RaceToTheFlag : public SampleData {
 protected:
  void SetUp() override {
    SampleData::SetUp();
    if (HasFatalFailure()) return;
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    SetSimulationFrequency(60.0f);
  }
  void TearDown() override {
    DestroyRace();
    SampleData::TearDown();
  }
  // A quick race of the sample data on the test track: the player and
  // `opponents` computer riders, the player's entry made a computer rider
  // too unless human. Runs from the grid (each start trigger set when the
  // race waits for it) until the race is over or `seconds` of frames pass.
  RaceResult Run(int opponents, int laps, bool human, float seconds) {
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
    DestroyRace();
    SetCurrentRaceParameters(p);
    m_race = CreateRace(&m_input);
    EXPECT_NE(m_race, nullptr);
    if (!m_race) return result;
    m_race->GetVehicleManager()->GetAIManager()->SetSeed(4242);
    RaceRecorder recorder;
    m_race->AddListener(&recorder);
    const int frames = static_cast<int>(seconds * 60.0f);
    for (int f = 0; f < frames && m_race->GetRaceState() != CAbsRace::STATE_FINISHED; ++f) {
      m_race->SetAwaitedTrigger();
      // The human entry rides on the race's autopilot from the green light.
      if (human && m_race->GetRaceState() == CAbsRace::STATE_RACING &&
          !m_race->GetHumanVehicle(0)->Physics()->IsAI())
        m_race->SetAutopilot(true);
      m_race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    }
    m_race->RemoveListener(&recorder);
    result.state = m_race->GetRaceState();
    for (int i = 0; i < m_race->GetVehicleCount(); ++i) result.records.push_back(*m_race->GetVData(i)->m_poTimes);
    result.notes = recorder.seen;
    return result;
  }

  NoActions m_input;
  CAbsRace* m_race = nullptr;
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

}  // namespace
