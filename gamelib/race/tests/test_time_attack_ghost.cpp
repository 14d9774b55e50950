// A time attack against the ghost of the best lap: the first counted lap
// becomes the run's ghost and the stored ghost; from the next lap on the
// ghost copy rides exactly as the lap was ridden, substep for substep and
// to the bit (its falls at the walls and their resets included), whether
// the rider's pilot ran him in before the clock started (a flying lap) or
// he left the pit box; the next run loads the ghost from the track's
// training-ghost slot, written to and read back from a save file, and
// rides against it from its first crossing of the line, and a faster lap
// (only a faster one) replaces the stored ghost. With the steering
// assistance the rider's bike weaves and wobbles: those start by a draw
// from the race's seed (the clock's), so two runs ride the same lap only
// when they are given one seed, and the stored ghost rides its own lap
// whatever this run draws.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "gamelib/database/roster/CDB_GhostStaffList.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/telemetry/CDB_TelemetryMng.h"
#include "gamelib/database/racekinds/CDB_TimeAttack.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/tests/db_ghost_slots.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/files/saves/SaveDevice.h"
#include "gamelib/race/CKD_GhostManager.h"
#include "gamelib/race/tests/RaceSampleData.h"
#include "gamelib/vehicles/ai/CKD_AIPilot.h"
#include "gamelib/vehicles/ai/CKD_CurveFollower.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/vehicle/CKD_VehicleManager.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"

namespace {

// The rider holds the throttle open; the riding aids steer him round.
class ThrottleRider : public IKD_RaceInput {
 public:
  int32_t FindActionMap(int32_t player) override { return player == 0 ? 0 : -1; }
  int32_t GetPhysicalDevice(int32_t) override { return -1; }
  int32_t GetAction(int32_t, int32_t action) override { return action == 0 ? 127 : 0; }
};

// Where a bike is and how it moves, and where its pilot's guidance has it.
struct Pose {
  ORV::GVector3 position, momentum;
  ORV::GQuaternion orientation;
  int32_t sample = -1;
  float distance = 0.0f;

  static Pose Of(const CKD_Vehicle& v) {
    const CKD_PhysicsComponent* p = const_cast<CKD_Vehicle&>(v).Physics();
    const CKD_CurveFollower& f = const_cast<CKD_Vehicle&>(v).GetPilot()->Follower();
    return {p->m_Body.m_vPosition, p->m_Body.m_vMomentum, p->m_Body.m_qOrientation, f.GetSampleIndex(),
            f.GetDistance()};
  }
  bool operator==(const Pose& o) const {
    auto same = [](const ORV::GVector3& a, const ORV::GVector3& b) { return a.x == b.x && a.y == b.y && a.z == b.z; };
    return same(position, o.position) && same(momentum, o.momentum) && orientation.x == o.orientation.x &&
           orientation.y == o.orientation.y && orientation.z == o.orientation.z && orientation.w == o.orientation.w &&
           sample == o.sample && distance == o.distance;
  }
};

// (step of the recorded lap, substep of that step) -> a bike's pose.
using Places = std::map<std::pair<int32_t, int32_t>, Pose>;

struct RunLog {
  // Per recorded lap of the rider (0: his first counted lap): his places,
  // and the ghost copy's while it rides (keyed by the step it plays).
  std::vector<Places> riderLaps;
  std::vector<Places> ghostLaps;
  int32_t shownBeforeSecondLap = 0;  // substeps of the first lap with the copy shown
  float firstLapTime = -1.0f;
  float splits[2] = {-1.0f, -1.0f};
  // What GetGhostGap gave while the copy rode, per recorded lap.
  std::vector<std::array<float, 3>> gaps;
  // Substeps where the rider was not paired with the copy showing his
  // ghost, or a copy's own shown and active flags (what its drawing
  // follows) said otherwise than the manager.
  int32_t unpaired = 0;
  int32_t copyFlagsOff = 0;
};

// Watches every substep of a run: which recorded lap and step the rider's
// recorder is at, where he is and where the copy showing his ghost is.
struct SubstepWatch {
  CAbsRace* race = nullptr;
  CKD_VehicleManager* vm = nullptr;
  CKD_VehicleReplay* recorder = nullptr;
  RunLog* log = nullptr;
  int32_t lap = -1, step = -1, substep = 0;

  static void Observe(void* context) { static_cast<SubstepWatch*>(context)->Take(); }
  void Take() {
    const int32_t mode = recorder->GetMode();
    if (mode != CKD_Replay::MODE_RECORD_GHOST && mode != CKD_Replay::MODE_GHOST_RACE) return;
    const int32_t s = recorder->GetRecordedSteps();
    // A new recorded lap starts its steps again.
    if (s < step || lap < 0) ++lap;
    substep = s == step ? substep + 1 : 0;
    step = s;
    if (static_cast<int32_t>(log->riderLaps.size()) <= lap) {
      log->riderLaps.resize(static_cast<size_t>(lap) + 1);
      log->ghostLaps.resize(static_cast<size_t>(lap) + 1);
      log->gaps.resize(static_cast<size_t>(lap) + 1);
    }
    log->riderLaps[lap][{s, substep}] = Pose::Of(*race->GetHumanVehicle(0));
    const int copy = vm->GetSelectedGhost(0);
    for (int i = 1; i < vm->GetVehicleCount(); ++i) {
      CKD_Vehicle* v = vm->GetVehicle(i);
      if (v->m_bShown != vm->IsGhostCopyShown(i) || v->IsActive() != vm->IsGhostCopyShown(i)) ++log->copyFlagsOff;
    }
    if (vm->GetVehicle(0)->Physics()->m_iPairedEntry != copy) ++log->unpaired;
    if (copy < 0 || !vm->IsGhostCopyShown(copy) || mode != CKD_Replay::MODE_GHOST_RACE) return;
    if (lap == 0) ++log->shownBeforeSecondLap;
    log->ghostLaps[lap][{recorder->GetPlayPosition(), substep}] = Pose::Of(*vm->GetVehicle(copy));
    vm->GetGhostGap(log->gaps[lap].data());
  }
};

// A save root of the test's own for the training-ghost save file.
class TempSaveRoot {
 public:
  TempSaveRoot() {
    std::string pattern = (std::filesystem::temp_directory_path() / "qrbghosts.XXXXXX").string();
    if (mkdtemp(pattern.data())) m_root = pattern;
    CKD_PCMemDeviceHD::Instance().SetSaveRoot(m_root.c_str());
  }
  ~TempSaveRoot() {
    std::error_code ec;
    if (!m_root.empty()) std::filesystem::remove_all(m_root, ec);
  }
  bool Made() const { return !m_root.empty(); }

 private:
  std::string m_root;
};

class TimeAttackGhost : public RaceSampleData {
 protected:
  void SetUp() override {
    RaceSampleData::SetUp();
    if (HasFatalFailure()) return;
    m_ghosts = CKD_GhostManager::Create();
    ASSERT_NE(m_ghosts, nullptr);
  }
  void TearDown() override {
    DestroyRace();
    CKD_GhostManager::Destroy(m_ghosts);
    RaceSampleData::TearDown();
  }

  // A time attack on the test track; with GHOST_SAVED its ghost is the
  // one in the track's training-ghost slot. A seed other than 0 replaces
  // the clock's: the race starts again from it.
  CAbsRace* MakeRace(int32_t ghostMode = CDB_TimeAttack::GHOST_NONE, bool flyingLap = true, bool assistance = false,
                     int32_t seed = 0) {
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    m_db->SetGameMode(DB::TIMEATTACK);
    rm->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
    rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
    CDB_TimeAttack* ta = rm->m_poTimeAttack;
    // A flying lap has the rider's pilot run him in before the clock
    // starts; else he leaves the pit box.
    CDB_Options* options = m_db->m_poOptions;
    options->m_aoPresets[options->m_iChosenPreset].ShootLap = flyingLap;
    ta->SetGhostMode(ghostMode);
    ta->Prepare();
    SKD_RaceParameters* p = ta->BuildRaceParameters();
    if (!p) return nullptr;
    p->m_bGhost = true;  // the ghosts shown
    // Automatic gears and the steering and throttle help, and the steering
    // assistance when asked: it rides the line at full throttle, where the
    // bike may weave.
    p->m_apoEntries[0]->m_oAids.m_bAutomaticDrive = 1;
    p->m_apoEntries[0]->m_oAids.m_bBrakeHelp = 1;
    p->m_apoEntries[0]->m_oAids.m_bSteeringAssistance = assistance ? 1 : 0;
    p->m_apoEntries[1]->m_oAids = p->m_apoEntries[0]->m_oAids;
    DestroyRace();
    SetCurrentRaceParameters(p);
    CAbsRace* race = CreateRace(&m_input);
    if (race && seed) {
      // The bikes draw their seeds and run in at the reset.
      race->GetVehicleManager()->GetAIManager()->SetSeed(seed);
      race->Restart();
    }
    return race;
  }

  // Rides until `laps` laps are counted and a few frames more, in which
  // the ghosts learn of the last line (or until the frame budget is spent).
  RunLog Ride(CAbsRace* race, int32_t laps) {
    RunLog log;
    CKD_VehicleManager* vm = race->GetVehicleManager();
    SubstepWatch watch;
    watch.race = race;
    watch.vm = vm;
    watch.recorder = vm->GetGhostRecorder(0);
    watch.log = &log;
    if (!watch.recorder) return log;
    vm->SetSubstepObserver(&SubstepWatch::Observe, &watch);
    const SKD_RaceTimeRecord& t = *race->GetHumanVData(0)->m_poTimes;
    int after = 0;
    for (int f = 0; f < 240 * 60 && after < 3; ++f) {
      if (t.m_iLaps >= laps) ++after;
      race->SetAwaitedTrigger();
      const int32_t before = t.m_iLaps;
      race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
      if (t.m_iLaps == 1 && before == 0) {
        log.firstLapTime = t.m_fLastLap;
        log.splits[0] = t.m_afSectorLapTimes[0];
        log.splits[1] = t.m_afSectorLapTimes[1];
      }
    }
    vm->SetSubstepObserver(nullptr, nullptr);
    return log;
  }

  // The copy against the lap it plays, at every substep it rode: the same
  // pose to the bit. It rides the whole lap unless the rider's own lap
  // ended first (riderLap: that lap's substeps, 0 when it did not).
  static void ExpectExactLap(const Places& lap, const Places& ghost, size_t riderLap) {
    ASSERT_FALSE(lap.empty());
    const size_t rode = riderLap && riderLap < lap.size() ? riderLap : lap.size();
    // The lap's last step may end as the next lap starts.
    EXPECT_GE(ghost.size() + 2, rode) << "substeps of the lap the copy rode";
    int32_t differing = 0;
    for (const auto& [at, pose] : ghost) {
      auto it = lap.find(at);
      ASSERT_NE(it, lap.end()) << "step " << at.first << "." << at.second << " was not recorded";
      if (pose == it->second) continue;
      if (differing++ == 0)
        ADD_FAILURE() << "first difference at step " << at.first << "." << at.second << ": "
                      << (pose.position - it->second.position).Length() << " m apart, samples " << pose.sample
                      << " and " << it->second.sample;
    }
    EXPECT_EQ(differing, 0) << "substeps where the copy left the lap";
  }

  ThrottleRider m_input;
  CKD_GhostManager* m_ghosts = nullptr;
};

TEST_F(TimeAttackGhost, TheBestLapRidesAsTheGhostExactlyAndIsStored) {
  const struct {
    bool flyingLap;
    int startMode;
    bool assistance;
  } cases[] = {{true, 2, false}, {false, 3, false}, {true, 2, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "start mode " << c.startMode << ", assistance " << c.assistance);
    m_ghosts->ReleaseGhost();
    CAbsRace* race = MakeRace(CDB_TimeAttack::GHOST_NONE, c.flyingLap, c.assistance);
    ASSERT_NE(race, nullptr);
    ASSERT_EQ(race->GetStartMode(), c.startMode);
    CKD_VehicleManager* vm = race->GetVehicleManager();
    ASSERT_TRUE(vm->IsGhostMode());
    ASSERT_EQ(vm->GetVehicleCount(), 2);
    EXPECT_FALSE(vm->HasStoredGhost());
    const RunLog run = Ride(race, 2);
    ASSERT_GT(run.firstLapTime, 0.0f);
    ASSERT_GE(run.riderLaps.size(), 2u);
    // Nothing to ride against on the first lap; from the second the lap.
    EXPECT_EQ(run.shownBeforeSecondLap, 0);
    EXPECT_EQ(run.unpaired, 0);
    EXPECT_EQ(run.copyFlagsOff, 0);
    ExpectExactLap(run.riderLaps[0], run.ghostLaps[1], run.riderLaps.size() > 2 ? run.riderLaps[1].size() : 0);
    EXPECT_EQ(run.gaps[1][2], run.firstLapTime);
    EXPECT_EQ(run.gaps[1][0], run.splits[0]);
    EXPECT_EQ(run.gaps[1][1], run.splits[1]);
    // The best of the laps is the stored ghost now, recording and all.
    const SKD_RaceTimeRecord& t = *race->GetHumanVData(0)->m_poTimes;
    const CVOS_ReplayInfo* stored = m_ghosts->GetCurrentGhost();
    ASSERT_NE(stored, nullptr);
    EXPECT_TRUE(m_ghosts->HasGhost());
    EXPECT_EQ(stored->GetLapTime(), t.m_fBestLap);
    EXPECT_EQ(stored->GetPartialTime(0), t.m_afBestLapSplits[0]);
    EXPECT_EQ(stored->GetPartialTime(1), t.m_afBestLapSplits[1]);
    // What the flow asks to decide on saving it: a new lap, nothing loaded.
    EXPECT_EQ(vm->GetNewGhostLap(), t.m_fBestLap);
    EXPECT_EQ(vm->GetLoadedGhostLap(), -1.0f);
    EXPECT_EQ(stored->m_iTrackKey, SDB_Key("TestRing").m_iKey);
    EXPECT_EQ(stored->m_iPilotKey, race->GetHumanVData(0)->m_poVehicle->GetEntry()->m_poPilot->m_oKey.m_iKey);
    DestroyRace();
  }
}

// The time attack records its telemetry: the lap the rider rode is lap A,
// with a sample at nearly every point of the racing line in the order he
// passed them, and it stays for the telemetry pages once the race is gone.
TEST_F(TimeAttackGhost, TheTelemetryKeepsTheLapRidden) {
  CDB_TelemetryMng* telemetry = CDB_TelemetryMng::GetInstance();
  telemetry->Clear();
  CAbsRace* race = MakeRace(CDB_TimeAttack::GHOST_NONE, true);
  ASSERT_NE(race, nullptr);
  EXPECT_EQ(telemetry->m_poVehicle, &race->GetTelemetryVehicle());
  const RunLog run = Ride(race, 1);
  ASSERT_GT(run.firstLapTime, 0.0f);
  const CDB_Pilot* rider = race->GetHumanVData(0)->m_poVehicle->GetEntry()->m_poPilot;
  DestroyRace();
  EXPECT_EQ(telemetry->m_poVehicle, nullptr);
  EXPECT_EQ(telemetry->m_fTimeA, run.firstLapTime);
  EXPECT_EQ(telemetry->GetRecordedPilot(), rider);
  ASSERT_NE(telemetry->GetRecordedTrack(), nullptr);
  EXPECT_EQ(telemetry->GetRecordedTrack()->m_oKey.m_iKey, SDB_Key("TestRing").m_iKey);
  uint32_t count = 0;
  SDB_TelemetrySample* lap = telemetry->GetSamplesA(&count);
  ASSERT_NE(lap, nullptr);
  ASSERT_GT(count, 100u);
  std::vector<SDB_TelemetrySample> recorded;
  for (uint32_t i = 0; i < count; ++i)
    if (lap[i].m_afValues[3] != -1.0f) recorded.push_back(lap[i]);
  // A fast bike passes some points between two steps.
  EXPECT_GT(recorded.size(), count * 4 / 5) << "points of the line recorded";
  std::sort(recorded.begin(), recorded.end(),
            [](const SDB_TelemetrySample& a, const SDB_TelemetrySample& b) { return CompareTelemetrySamples(&a, &b) < 0; });
  float fastest = 0.0f;
  for (SDB_TelemetrySample& sample : recorded) {
    EXPECT_GE(sample.m_afValues[3], 0.0f);
    EXPECT_LE(sample.m_afValues[3], run.firstLapTime + 0.05f);
    fastest = std::max(fastest, sample.m_fValue);
    // Each sample lies on the line the pages draw, at its own point.
    const SDB_Vector at = telemetry->GetTelemetrySamplePosition(&sample);
    const SDB_Vector& point = telemetry->m_poLine[sample.m_uTail].m_oPosition;
    EXPECT_EQ(at.x, point.x);
    EXPECT_EQ(at.z, point.z);
  }
  EXPECT_GT(fastest, 100.0f) << "km/h at the fastest point of a flying lap";
}

// The same lap ridden again with the steering assistance on, both runs
// drawing from one seed.
TEST_F(TimeAttackGhost, TheNextRunRidesTheSavedGhostAndOnlyAFasterLapReplacesIt) {
  constexpr int32_t kSeed = 2009;
  TempSaveRoot root;
  ASSERT_TRUE(root.Made());
  CAbsRace* race = MakeRace(CDB_TimeAttack::GHOST_NONE, true, true, kSeed);
  ASSERT_NE(race, nullptr);
  const RunLog first = Ride(race, 1);
  ASSERT_GT(first.firstLapTime, 0.0f);
  ASSERT_FALSE(first.riderLaps.empty());
  ASSERT_NE(m_ghosts->GetCurrentGhost(), nullptr);
  DestroyRace();
  CDB_TimeAttack* ta = m_db->m_poRaceMng->m_poTimeAttack;
  CDB_GhostStaffList* slots = m_db->m_poStaffGhosts;

  // The ghost goes to the track's training slot, a little slower or faster
  // than the lap the rider rides again, and into the save file; the next
  // run finds it there. Only a slower ghost gives way.
  struct Case {
    float shift;
    bool replaced;
  } cases[] = {{+5.0f, true}, {-5.0f, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    const float storedTime = first.firstLapTime + c.shift;
    m_ghosts->GetGhost()->m_fLapTime = storedTime;
    ASSERT_EQ(ta->SelectGhostSlot(), slots);
    const uint16_t type = slots->GetCurrentTypeId();
    const int16_t slot = slots->GetCurrentSlot();
    ASSERT_TRUE(SaveGhostSlot(slots, type, slot));
    // Nothing of it stays in memory: the slots and the ghost are gone.
    m_ghosts->ReleaseGhost();
    ASSERT_FALSE(slots->HasSlotObjects());
    ASSERT_TRUE(ReadGhostSaveFile(slots));
    race = MakeRace(CDB_TimeAttack::GHOST_SAVED, true, true, kSeed);
    ASSERT_NE(race, nullptr);
    EXPECT_EQ(ta->GetGhostMode(), CDB_TimeAttack::GHOST_SAVED);
    CKD_VehicleManager* vm = race->GetVehicleManager();
    EXPECT_TRUE(vm->HasStoredGhost());
    const RunLog next = Ride(race, 1);
    EXPECT_EQ(vm->GetGhostState(0), CKD_VehicleManager::GHOST_STORED);
    // From the first crossing the ghost rides the stored lap, all of it:
    // the rider rides that same lap again.
    ASSERT_FALSE(next.ghostLaps.empty());
    EXPECT_GT(next.shownBeforeSecondLap, 0);
    ExpectExactLap(first.riderLaps[0], next.ghostLaps[0], 0);
    // And the ghost touches nothing of the rider's lap: no slipstream, no
    // contact, no reset pushed back by it at his falls.
    ExpectExactLap(first.riderLaps[0], next.riderLaps[0], 0);
    EXPECT_EQ(next.gaps[0][2], storedTime);
    EXPECT_EQ(next.gaps[0][0], first.splits[0]);
    EXPECT_EQ(next.firstLapTime, first.firstLapTime);
    ASSERT_NE(m_ghosts->GetCurrentGhost(), nullptr);
    EXPECT_EQ(m_ghosts->GetCurrentGhost()->GetLapTime(), c.replaced ? first.firstLapTime : storedTime);
    EXPECT_EQ(vm->GetLoadedGhostLap(), storedTime);
    EXPECT_EQ(vm->GetNewGhostLap(), c.replaced ? first.firstLapTime : -1.0f);
    DestroyRace();
    slots->FreeSlotObjects();
  }
}

// A run whose draws differ from the stored lap's (its bike weaves before
// the line where the stored one did not) rides a lap of its own; the
// ghost rides the stored lap all the same, from the stored state at the
// line.
TEST_F(TimeAttackGhost, TheSavedGhostRidesItsLapWhenTheRiderRidesAnother) {
  constexpr int32_t kStoredSeed = 2, kOtherSeed = 1;
  TempSaveRoot root;
  ASSERT_TRUE(root.Made());
  CAbsRace* race = MakeRace(CDB_TimeAttack::GHOST_NONE, true, true, kStoredSeed);
  ASSERT_NE(race, nullptr);
  const RunLog first = Ride(race, 1);
  ASSERT_FALSE(first.riderLaps.empty());
  DestroyRace();
  CDB_GhostStaffList* slots = m_db->m_poStaffGhosts;
  ASSERT_EQ(m_db->m_poRaceMng->m_poTimeAttack->SelectGhostSlot(), slots);
  ASSERT_TRUE(SaveGhostSlot(slots, slots->GetCurrentTypeId(), slots->GetCurrentSlot()));
  m_ghosts->ReleaseGhost();
  ASSERT_TRUE(ReadGhostSaveFile(slots));
  race = MakeRace(CDB_TimeAttack::GHOST_SAVED, true, true, kOtherSeed);
  ASSERT_NE(race, nullptr);
  const RunLog next = Ride(race, 1);
  ASSERT_FALSE(next.riderLaps.empty());
  ASSERT_FALSE(next.ghostLaps.empty());
  // The seeds are chosen so that the two laps part: pick others should
  // the bike's physics change.
  ASSERT_FALSE(next.riderLaps[0] == first.riderLaps[0]) << "the two runs rode one lap";
  ExpectExactLap(first.riderLaps[0], next.ghostLaps[0], next.riderLaps[0].size());
  DestroyRace();
  slots->FreeSlotObjects();
}

}  // namespace
