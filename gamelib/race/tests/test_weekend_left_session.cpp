// A weekend session the player leaves is filled in by simulation: his
// leaving has the session's race run the computer riders' laps to the
// session's end from the session's seed (the database's end of run), so
// the classification holds their times; the same seed gives the same
// classification again (another seed another), and the player keeps no
// time he did not ride.
#include <gtest/gtest.h>

#include <vector>

#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/weekend/CDB_WeekEndMng.h"
#include "gamelib/database/weekend/CDB_WeekEndSession.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/race/tests/RaceSampleData.h"

namespace {

struct Row {
  int32_t rider;
  float best;
  uint8_t laps;
  bool operator==(const Row& o) const { return rider == o.rider && best == o.best && laps == o.laps; }
};

class WeekEndLeftSession : public RaceSampleData {
 protected:
  void SetUp() override {
    RaceSampleData::SetUp();
    if (HasFatalFailure()) return;
    CDB_RaceMng* rm = m_db->m_poRaceMng;
    rm->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
    rm->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
    m_db->SetGameMode(DB::WEEKEND);
    m_we = rm->m_poWeekEnd;
    m_we->Prepare();
    ASSERT_EQ(m_db->m_eRaceSession, DB::FREE_PRACTICE_1);
  }
  // The first free practice with the session's seed: its race runs a few
  // seconds, then the player leaves. Answers the live classification.
  std::vector<Row> LeaveFirstPractice(int32_t seed) {
    std::vector<Row> rows;
    CDB_WeekEndSession* session = m_we->GetSession(DB::FREE_PRACTICE_1);
    EXPECT_NE(session, nullptr);
    if (!session) return rows;
    session->Prepare();
    session->m_iSeed = seed;
    SKD_RaceParameters* p = session->BuildRaceParameters();
    EXPECT_NE(p, nullptr);
    if (!p) return rows;
    DestroyRace();
    SetCurrentRaceParameters(p);
    CAbsRace* race = CreateRace(&m_input);
    EXPECT_NE(race, nullptr);
    if (!race) return rows;
    for (int f = 0; f < 120; ++f) {
      race->SetAwaitedTrigger();
      race->UpdateFrame(1.0f / 60.0f, 1.0f / 60.0f);
    }
    session->OnRetire();
    const CDB_Ranking* live = session->GetLive();
    EXPECT_NE(live, nullptr);
    for (uint32_t i = 0; live && i < live->GetCount(); ++i) {
      const CDB_RankingItem* e = live->GetItem(i);
      rows.push_back({e->GetPilot() ? e->GetPilot()->m_oKey.m_iKey : 0, e->m_fBestLap, e->m_uLaps});
    }
    DestroyRace();
    return rows;
  }

  NoRaceInput m_input;
  CDB_WeekEndMng* m_we = nullptr;
};

TEST_F(WeekEndLeftSession, TheSimulationFillsTheSessionAndTheSameSeedGivesTheSameTimes) {
  const std::vector<Row> first = LeaveFirstPractice(5151);
  const std::vector<Row> again = LeaveFirstPractice(5151);
  ASSERT_EQ(first.size(), static_cast<size_t>(DB::TOTAL_COMPETITORS));
  EXPECT_EQ(first, again);
  const int32_t player = m_db->m_poRaceMng->m_poPilot->m_oKey.m_iKey;
  int32_t timed = 0;
  for (const Row& r : first) {
    if (r.rider == player) {
      EXPECT_EQ(r.laps, 0) << "the player rode no lap";
      EXPECT_LE(r.best, 0.0f);
      continue;
    }
    if (r.best > 0.0f) {
      ++timed;
      EXPECT_GT(r.laps, 0);
    }
  }
  // A session of simulated laps: most computer riders set a time.
  EXPECT_GT(timed, DB::TOTAL_COMPETITORS / 2);
  // The times come from the seed: another one draws others.
  EXPECT_NE(LeaveFirstPractice(77), first);
}

}  // namespace
