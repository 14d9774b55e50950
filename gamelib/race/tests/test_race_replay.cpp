// A race records itself from the countdown; its recording, saved to a file
// and loaded into a new race, plays back as the same race: the same vehicle
// state records at every step and the same standings.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_QuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/race/tests/RaceSampleData.h"
#include "gamelib/files/EnFile.h"
#include "gamelib/race/CKD_VCR.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/IKD_RaceGraphics.h"
#include "gamelib/race/SKD_RaceVehicleData.h"
#include "gamelib/race/IKD_RaceInput.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/physics/IKD_RaceVehicle.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"

namespace {

// The local rider's pad: full throttle and a weave from side to side while
// live, nothing once the race plays back (the replay rides then).
class WeavingRider : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t action) override {
    if (!m_bLive) return 0;
    const int phase = (m_iStep / 25) % 4;
    switch (action) {
      case 0: return 127;
      case 3: return phase == 1 ? 60 : 0;
      case 4: return phase == 3 ? 60 : 0;
      case 8: return phase == 2 ? 90 : 0;
      default: return 0;
    }
  }
  bool m_bLive = true;
  int m_iStep = 0;
};

uint64_t StateHash(CKD_VehicleManager& vm) {
  uint64_t h = 1469598103934665603ull;
  uint8_t record[CKD_Vehicle::kStateSize];
  for (int i = 0; i < vm.GetVehicleCount(); ++i) {
    vm.GetVehicle(i)->SaveState(record);
    for (uint8_t b : record) h = (h ^ b) * 1099511628211ull;
  }
  return h;
}

// The highlights' notifications, in order.
class HighlightLog : public IObject {
 public:
  void OnEvent(IObject*, int32_t code, int32_t argument) override {
    if (code == CAbsRace::NOTIFY_HIGHLIGHT) durations.push_back(argument);
  }
  std::vector<int32_t> durations;
};

// The wall clock of the black gaps: 20 ms further at every look.
uint64_t g_uHighlightWallMs = 0;
uint64_t SteppingWallClock() { return g_uHighlightWallMs += 20; }

struct RaceRun {
  std::vector<uint64_t> hashes;  // after every frame from the countdown on
  std::vector<SKD_RaceTimeRecord> records;
  int humanIndex = -1;
};

// Race graphics that keep where each bike is drawn: its physics place at
// the last update the race gave them.
class DrawnPlaces : public IKD_RaceGraphics {
 public:
  void SetRaceVehicles(int32_t vehicles, int32_t, IKD_RaceVehicle* const* list) override {
    m_oVehicles.assign(list, list + vehicles);
    drawn.assign(m_oVehicles.size(), ORV::GVector3(0.0f, 0.0f, 0.0f));
  }
  void UpdateEffectLimits(int32_t) override {}
  void SetWorld(IKD_RaceWorld*) override {}
  void StartRace(const uint8_t*, int32_t) override {}
  void EndRace() override {}
  void SetFocusVehicle(int32_t) override {}
  void SetFullDetail(bool) override {}
  void Update(float, float, bool) override {}
  void PostPhysicsUpdate(float) override {
    for (size_t i = 0; i < m_oVehicles.size(); ++i)
      if (CKD_PhysicsComponent* p = m_oVehicles[i]->GetPhysicsComponent()) drawn[i] = p->m_Body.m_vPosition;
  }
  static IKD_RaceGraphics* Make() { return s_poLast = new DrawnPlaces; }

  std::vector<ORV::GVector3> drawn;
  static DrawnPlaces* s_poLast;

 private:
  std::vector<IKD_RaceVehicle*> m_oVehicles;
};
DrawnPlaces* DrawnPlaces::s_poLast = nullptr;

class RaceReplay : public RaceSampleData {
 protected:
  void SetUp() override {
    RaceSampleData::SetUp();
    if (HasFatalFailure()) return;
    m_scratch = std::filesystem::temp_directory_path() / ("race_replay_" + std::to_string(getpid()));
    std::filesystem::create_directories(m_scratch);
  }
  void TearDown() override {
    RaceSampleData::TearDown();
    std::error_code ec;
    std::filesystem::remove_all(m_scratch, ec);
  }

  // A quick race of 27 (or opponents + 1) on the test track with the human
  // on grid slot 5 (the last, when fewer); its AI seed set to aiSeed.
  CAbsRace* MakeRace(int32_t aiSeed, uint32_t opponents = 26) {
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    rm->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
    rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
    m_db->SetGameMode(DB::QUICKRACE);
    CDB_QuickRace* qr = rm->m_poQuickRace;
    qr->m_uOpponents = opponents;
    qr->Prepare();
    qr->m_uStartPosition = std::min(4u, opponents);
    qr->m_iSeed = 20091;
    SKD_RaceParameters* p = qr->BuildRaceParameters();
    if (!p) return nullptr;
    p->m_iLaps = 1;
    DestroyRace();
    SetCurrentRaceParameters(p);
    CAbsRace* race = CreateRace(&m_input);
    if (race) race->GetVehicleManager()->GetAIManager()->SetSeed(aiSeed);
    return race;
  }

  // Runs the race until the flag or, playing back, until the recording
  // ends. The human rides his pad for four seconds of racing, then his
  // bike goes to the autopilot.
  RaceRun Drive(CAbsRace* race) {
    RaceRun run;
    CKD_VehicleReplay* replay = race->GetReplay();
    run.humanIndex = race->GetHumanVData(0)->m_iIndex;
    for (int f = 0; f < 200 * 60 && race->GetRaceState() != CAbsRace::STATE_FINISHED; ++f) {
      if (replay->IsPlaying() && replay->GetPlayPosition() >= replay->GetRecordedSteps()) break;
      race->SetAwaitedTrigger();
      if (race->GetRaceState() == CAbsRace::STATE_RACING && race->GetRaceClock() >= 4.0f &&
          !race->GetHumanVehicle(0)->Physics()->IsAI())
        race->SetAutopilot(true);
      race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
      ++m_input.m_iStep;
      const int32_t state = race->GetRaceState();
      if (state >= CAbsRace::STATE_COUNTDOWN1) run.hashes.push_back(StateHash(*race->GetVehicleManager()));
    }
    for (int i = 0; i < race->GetVehicleCount(); ++i) run.records.push_back(*race->GetVData(i)->m_poTimes);
    return run;
  }

  WeavingRider m_input;
  std::filesystem::path m_scratch;
};

TEST_F(RaceReplay, ARecordedRacePlaysBackFromItsFileAsTheSameRace) {
  CAbsRace* race = MakeRace(4242);
  ASSERT_NE(race, nullptr);
  ASSERT_NE(race->GetReplay(), nullptr);
  m_input.m_iStep = 0;
  const RaceRun live = Drive(race);
  ASSERT_EQ(race->GetRaceState(), CAbsRace::STATE_FINISHED);
  // The human is not among the first two bikes, and his bike has the
  // only track.
  ASSERT_EQ(live.humanIndex, 4);
  CKD_VehicleReplay* replay = race->GetReplay();
  ASSERT_EQ(replay->GetTrackCount(), 1);
  EXPECT_EQ(replay->GetTrackVehicle(0), 4);
  EXPECT_EQ(replay->GetSlotCount(), 27);
  EXPECT_GT(replay->GetRunCount(0), 10);
  EXPECT_EQ(replay->GetRecordedSteps() + 1, static_cast<int32_t>(live.hashes.size()));
  const std::string path = (m_scratch / "race.rpl").string();
  ASSERT_TRUE(replay->SaveToFile(path.c_str()));

  // Another race with another AI seed and no pad: the file decides.
  race = MakeRace(777);
  ASSERT_NE(race, nullptr);
  m_input.m_bLive = false;
  m_input.m_iStep = 0;
  CEnFile file;
  ASSERT_TRUE(file.Open(path.c_str(), "rb", eFILESOURCE_DISK));
  ASSERT_TRUE(race->GetReplay()->Load(&file, false));
  file.Close();
  race->RequestReplay();
  const RaceRun played = Drive(race);
  EXPECT_TRUE(race->GetReplay()->IsPlaying());
  ASSERT_EQ(played.hashes.size(), live.hashes.size());
  for (size_t i = 0; i < live.hashes.size(); ++i) ASSERT_EQ(played.hashes[i], live.hashes[i]) << "frame " << i;
  ASSERT_EQ(played.records.size(), live.records.size());
  for (size_t i = 0; i < live.records.size(); ++i) {
    EXPECT_EQ(played.records[i].m_iPosition, live.records[i].m_iPosition) << i;
    EXPECT_EQ(played.records[i].m_iLaps, live.records[i].m_iLaps) << i;
    EXPECT_EQ(played.records[i].m_fRaceTime, live.records[i].m_fRaceTime) << i;
    EXPECT_EQ(played.records[i].m_uFinished, live.records[i].m_uFinished) << i;
  }
}

TEST_F(RaceReplay, HighlightsPlayTheirSegmentsWithBlackPauses) {
  CAbsRace* race = MakeRace(4242);
  ASSERT_NE(race, nullptr);
  m_input.m_iStep = 0;
  Drive(race);
  ASSERT_EQ(race->GetRaceState(), CAbsRace::STATE_FINISHED);
  CKD_VehicleManager* vm = race->GetVehicleManager();
  CKD_HighlightList& list = vm->Highlights();
  ASSERT_GE(list.GetCount(), 2);
  const CKD_HighlightList::SKD_Item first = list.GetItem(0), last = list.GetItem(list.GetCount() - 1);
  EXPECT_EQ(first.m_iKind, CKD_HighlightList::KIND_START);
  EXPECT_EQ(last.m_iKind, CKD_HighlightList::KIND_FINISH);
  const int32_t black = list.GetConfig().m_iAfterBlackTime;
  ASSERT_GT(black, 0);

  vm->SetHighlightClock(&SteppingWallClock);
  HighlightLog log;
  race->AddListener(&log);
  m_input.m_bLive = false;
  race->RequestHighlights();
  std::vector<CKD_HighlightList::SKD_Item> items;
  for (int i = 0; i < list.GetCount(); ++i) items.push_back(list.GetItem(i));
  for (int f = 0; f < 200 * 60 && list.m_iIndex < list.GetCount() && !race->IsPaused(); ++f) {
    race->SetAwaitedTrigger();
    race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  }
  race->RemoveListener(&log);
  vm->SetHighlightClock(nullptr);
  // Past the last segment; when that one ran to the recording's end, the
  // playback is over and the race waits paused, its highlights rewound.
  EXPECT_TRUE(list.m_iIndex == list.GetCount() || (race->IsPaused() && list.m_iIndex == 0)) << list.m_iIndex;
  // Every segment as it starts, once more per repeat, with its length; a
  // black pause in each gap between segments.
  std::vector<int32_t> segments, expected;
  size_t pauses = 0;
  for (int32_t d : log.durations) {
    if (d == black)
      ++pauses;
    else
      segments.push_back(d);
  }
  for (const auto& it : items)
    for (int k = 0; k <= it.m_iRepeat; ++k) expected.push_back(static_cast<int32_t>((it.m_fEnd - it.m_fStart) * 1000.0f));
  EXPECT_EQ(segments, expected);
  EXPECT_GE(pauses, items.size() - 1);
  EXPECT_EQ(log.durations.front(), expected.front());
}

// A finished race played back, whole or as its highlights, keeps its
// result for the results page and does not tell its race kind again;
// running the race again drops both.
TEST_F(RaceReplay, PlaybackKeepsTheResultAndTellsTheRaceKindOnce) {
  struct Case {
    const char* name;
    bool highlights;
  } cases[] = {{"replay", false}, {"highlights", true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CAbsRace* race = MakeRace(4242);
    ASSERT_NE(race, nullptr);
    m_input.m_bLive = true;
    m_input.m_iStep = 0;
    const RaceRun live = Drive(race);
    ASSERT_EQ(race->GetRaceState(), CAbsRace::STATE_FINISHED);
    ASSERT_TRUE(race->IsRaceKindTold());
    // The kind took the result; whatever tells it again shows here.
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    ASSERT_TRUE(rm->IsCurrentRaceEvaluated());
    rm->NextRace();

    CKD_VehicleManager* vm = race->GetVehicleManager();
    vm->SetHighlightClock(&SteppingWallClock);
    m_input.m_bLive = false;
    if (c.highlights)
      race->RequestHighlights();
    else
      race->RequestReplay();
    const CKD_HighlightList& list = vm->Highlights();
    bool sawLive = false;
    for (int f = 0; f < 200 * 60 && !race->GetVCR()->IsEnded(); ++f) {
      if (c.highlights && list.m_iIndex >= list.GetCount()) break;
      race->SetAwaitedTrigger();
      race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
      // While it plays, the live records are the playback's own.
      const SKD_RaceTimeRecord* playing = race->GetVData(live.humanIndex)->m_poTimes;
      if (race->GetReplay()->IsPlaying() && !playing->m_uFinished) sawLive = true;
    }
    vm->SetHighlightClock(nullptr);
    EXPECT_TRUE(sawLive);
    if (!c.highlights) {
      EXPECT_TRUE(race->GetVCR()->IsEnded());
    }
    EXPECT_TRUE(race->IsRaceKindTold());
    EXPECT_FALSE(rm->IsCurrentRaceEvaluated()) << "the race kind was told again";
    for (int i = 0; i < race->GetVehicleCount(); ++i) {
      const SKD_RaceTimeRecord* kept = race->GetResultTimes(i);
      ASSERT_NE(kept, nullptr);
      EXPECT_EQ(kept->m_iPosition, live.records[i].m_iPosition) << i;
      EXPECT_EQ(kept->m_iLaps, live.records[i].m_iLaps) << i;
      EXPECT_EQ(kept->m_fRaceTime, live.records[i].m_fRaceTime) << i;
      EXPECT_EQ(kept->m_uFinished, live.records[i].m_uFinished) << i;
      EXPECT_EQ(race->GetVehicleAtResultPosition(live.records[i].m_iPosition), i);
      // A whole replay that ran out shows the race's own result again.
      if (!c.highlights) {
        EXPECT_EQ(race->GetVData(i)->m_poTimes->m_iPosition, live.records[i].m_iPosition) << i;
      }
    }
    EXPECT_EQ(race->GetResultTimes(-1), nullptr);
    EXPECT_EQ(race->GetResultTimes(race->GetVehicleCount()), nullptr);

    race->Restart();
    EXPECT_FALSE(race->IsRaceKindTold());
    EXPECT_EQ(race->GetResultTimes(live.humanIndex), race->GetVData(live.humanIndex)->m_poTimes);
  }
}

}  // namespace

// A playback that runs out rewinds and waits paused at its start: the bikes
// are drawn there, on the grid, not where the playback left them.
TEST_F(RaceReplay, APlaybackThatRanOutWaitsWithTheBikesDrawnOnTheGrid) {
  IKD_RaceGraphics::SetMaker(&DrawnPlaces::Make);
  CAbsRace* race = MakeRace(4242, 1);
  IKD_RaceGraphics::SetMaker(nullptr);
  ASSERT_NE(race, nullptr);
  DrawnPlaces* graphics = DrawnPlaces::s_poLast;
  ASSERT_EQ(race->GetRaceGraphics(), graphics);
  m_input.m_bLive = true;
  Drive(race);
  ASSERT_EQ(race->GetRaceState(), CAbsRace::STATE_FINISHED);
  m_input.m_bLive = false;
  race->RequestReplay();
  for (int f = 0; f < 200 * 60 && !race->GetVCR()->IsEnded(); ++f) {
    race->SetAwaitedTrigger();
    race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  }
  ASSERT_TRUE(race->GetVCR()->IsEnded());
  for (int f = 0; f < 30; ++f) race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
  ASSERT_TRUE(race->IsPaused());
  for (int i = 0; i < race->GetVehicleCount(); ++i) {
    const ORV::GVector3 at = race->GetVData(i)->m_poVehicle->Physics()->m_Body.m_vPosition;
    EXPECT_LT((graphics->drawn[static_cast<size_t>(i)] - at).Length(), 0.01f) << i;
  }
}
