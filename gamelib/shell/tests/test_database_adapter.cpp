// The shell's view of the real game database: the adapter answers from the
// database, and the application installs it as the neighbours' database
// while it lives.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/challenges/CDB_ChallengeMng.h"
#include "gamelib/database/challenges/CDB_ChallengeRace.h"
#include "gamelib/database/racekinds/CDB_GenericRace.h"
#include "gamelib/database/master/CDB_LoadingSet.h"
#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/racekinds/CDB_Ranking.h"
#include "gamelib/database/racekinds/CDB_RankingItem.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/weekend/CDB_Championship.h"
#include "gamelib/database/weekend/CDB_ChampionshipEvent.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/tests/GameFolder.h"
#include "gamelib/database/tests/db_test_support.h"
#include "gamelib/files/EnFile.h"
#include "gamelib/hud/pages/CreateRaceView.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/shell/adapters/CKD_DatabaseAdapter.h"
#include "gamelib/shell/app/CQRB09App.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/tests/ShellFakes.h"
#include "gamelib/shell/tests/ShellTestEnv.h"

namespace {

class DatabaseAdapter : public ::testing::Test {
 protected:
  void SetUp() override {
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
  }
  void TearDown() override { CDB_QRBDatabase::Destroy(); }
  CDB_QRBDatabase* m_db = nullptr;
};

TEST_F(DatabaseAdapter, AnswersTheModeAndSessionOfTheDatabase) {
  CKD_DatabaseAdapter adapter(m_db);
  struct SCase {
    int32_t mode;
    bool weekend;
    int32_t session;
  };
  const SCase cases[] = {{DB::WEEKEND, true, 1}, {DB::TUTORIAL, false, 0}, {DB::GAMEMODE_NONE, false, 0}};
  for (const SCase& c : cases) {
    EXPECT_EQ(adapter.SetGameMode(c.mode), c.weekend) << c.mode;
    EXPECT_EQ(m_db->m_eGameMode, c.mode);
    EXPECT_EQ(adapter.GetGameMode(), c.mode);
    EXPECT_EQ(adapter.GetRaceSession(), c.session) << c.mode;
  }
  // Nothing loaded: no tracks; what the database does not have yet answers
  // "nothing there".
  EXPECT_EQ(adapter.GetTrackCount(), 0);
  EXPECT_EQ(adapter.GetTrackOnlineName(0), nullptr);
  EXPECT_EQ(adapter.GetTrackOnlineName(-1), nullptr);
  SKD_ChallengeInfo challenge;
  EXPECT_FALSE(adapter.GetCurrentChallenge(&challenge));
  EXPECT_EQ(adapter.GetCurrentTrackPageName(), nullptr);
  EXPECT_EQ(adapter.GetSnapshotSize(), 0u);
}

// The online race record's match type decides whether a match goes back
// to its lobby after the race (1, set by the online action menu).
TEST_F(DatabaseAdapter, AnswersTheOnlineRecordsMatchType) {
  CKD_DatabaseAdapter adapter(m_db);
  CDB_OLQuickRace* record = m_db->m_poRaceMng ? m_db->m_poRaceMng->m_poOLQuickRace : nullptr;
  ASSERT_NE(record, nullptr);
  for (int32_t type : {2, 1, 0}) {
    record->m_iWord6 = type;
    EXPECT_EQ(adapter.GetOnlineMatchKind(), type);
  }
  CDB_OLQuickRace* kept = record;
  m_db->m_poRaceMng->m_poOLQuickRace = nullptr;
  EXPECT_EQ(adapter.GetOnlineMatchKind(), 0);
  m_db->m_poRaceMng->m_poOLQuickRace = kept;
}

// The online championship's session and team flag choose the race's pages
// (the qualifying's start page, overprint and results, the team pages):
// read from the championship in an online championship, nothing in any
// other mode even when the record still holds an old championship.
TEST_F(DatabaseAdapter, AnswersTheOnlineChampionshipsSessionAndTeams) {
  CKD_DatabaseAdapter adapter(m_db);
  CDB_OLChampionship* championship = m_db->m_poOLChampionship;
  ASSERT_NE(championship, nullptr);
  struct SCase {
    int32_t mode;
    bool team;
    int32_t session;
    int32_t kind;
    bool teams;
    bool qualifying;
  };
  const SCase cases[] = {
      {DB::ONLINE_CHAMPIONSHIP, false, CDB_OLChampionship::kSessionQualifying, 3, false, true},
      {DB::ONLINE_CHAMPIONSHIP, false, CDB_OLChampionship::kSessionRace, 10, false, false},
      {DB::ONLINE_CHAMPIONSHIP, true, CDB_OLChampionship::kSessionQualifying, 3, true, true},
      {DB::ONLINE_CHAMPIONSHIP, true, CDB_OLChampionship::kSessionRace, 10, true, false},
      {DB::ONLINE_QUICKRACE, true, CDB_OLChampionship::kSessionQualifying, 0, false, false},
      {DB::WEEKEND, true, CDB_OLChampionship::kSessionQualifying, 0, false, false},
  };
  for (const SCase& c : cases) {
    SCOPED_TRACE(testing::Message() << c.mode << " team " << c.team << " session " << c.session);
    m_db->m_eGameMode = c.mode;
    championship->m_bTeam = c.team;
    championship->m_iSessionKind = c.session;
    EXPECT_EQ(adapter.GetOnlineRaceKind(), c.kind);
    EXPECT_EQ(adapter.IsOnlineTeamChampionship(), c.teams);
    EXPECT_EQ(adapter.IsOnlineQualifying(), c.qualifying);
  }
  m_db->m_eGameMode = DB::ONLINE_CHAMPIONSHIP;
  m_db->m_poOLChampionship = nullptr;
  EXPECT_EQ(adapter.GetOnlineRaceKind(), 0);
  EXPECT_FALSE(adapter.IsOnlineTeamChampionship());
  EXPECT_FALSE(adapter.IsOnlineQualifying());
  m_db->m_poOLChampionship = championship;
}

// The podium takes the race's track only when the database names one:
// a track known by its pictures, by its online name only, by neither
// (still a track), and no track.
TEST_F(DatabaseAdapter, NamesTheRaceManagersTrackForThePodium) {
  CKD_DatabaseAdapter adapter(m_db);
  CDB_RaceMng* races = m_db->m_poRaceMng;
  ASSERT_NE(races, nullptr);
  struct SCase {
    const char* textureSet;
    const char* onlineName;
    const char* expected;
  };
  const SCase cases[] = {{"track_testring", "TestRing", "track_testring"}, {nullptr, "TestRing", "TestRing"},
                         {nullptr, nullptr, ""}};
  for (const SCase& c : cases) {
    CDB_Track track;
    if (c.textureSet) DB::CopyString(&track.m_pcTextureSet, c.textureSet);
    if (c.onlineName) DB::CopyString(&track.m_pcOnlineSvcName, c.onlineName);
    races->m_poTrack = &track;
    const char* name = adapter.GetCurrentTrackName();
    races->m_poTrack = nullptr;
    ASSERT_NE(name, nullptr) << c.expected;
    EXPECT_STREQ(name, c.expected);
  }
  EXPECT_EQ(adapter.GetCurrentTrackName(), nullptr);
}

class AdapterLoadingPages : public DbScratch {
 protected:
  void SetUp() override {
    DbScratch::SetUp();
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    const std::string longName(100, 'a');
    ASSERT_TRUE(m_db->m_poLoadings->Load(
        WriteXml("loadings", "<L><LoadingClass type=\"RaceEnter\">"
                             "<Loading><Movie>loading_champ_hill</Movie><Track key=\"Hill\"/></Loading>"
                             "<Loading><Movie>..\\..\\outside</Movie><Track key=\"Dots\"/></Loading>"
                             "<Loading><Movie>" + longName + "</Movie><Track key=\"Long\"/></Loading>"
                             "</LoadingClass><LoadingClass type=\"RaceExit\">"
                             "<Loading><Movie>exit_page</Movie><Race key=\"r1\"/></Loading>"
                             "</LoadingClass></L>")
            .c_str()));
    m_db->SetGameMode(DB::INSTANTRACE);
  }
  void TearDown() override {
    if (m_db && m_db->m_poRaceMng) m_db->m_poRaceMng->m_poTrack = nullptr;
    CDB_QRBDatabase::Destroy();
    DbScratch::TearDown();
  }
  CDB_QRBDatabase* m_db = nullptr;
};

TEST_F(AdapterLoadingPages, TheRacesTrackChoosesThePageAndOddNamesGetTheGenericOne) {
  CKD_DatabaseAdapter adapter(m_db);
  const struct {
    const char* track;
    const char* page;
    bool reported;
  } cases[] = {
      {"Hill", "Menu\\loading_champ_hill.mwf", false},
      {"Nowhere", "Menu\\generic_loading.mwf", false},  // the list's " "
      {"Dots", "Menu\\generic_loading.mwf", true},
      {"Long", "Menu\\generic_loading.mwf", true},
  };
  for (const auto& c : cases) {
    CDB_Track track;
    track.m_oKey = SDB_Key(c.track);
    m_db->m_poRaceMng->m_poTrack = &track;
    const unsigned reports = Shell::GetReportCount();
    EXPECT_STREQ(adapter.GetLoadingPage(false, 0), c.page) << c.track;
    EXPECT_EQ(Shell::GetReportCount() != reports, c.reported) << c.track;
    m_db->m_poRaceMng->m_poTrack = nullptr;
  }
  // Leaving the race: the race-exit list by the race's key.
  EXPECT_STREQ(adapter.GetLoadingPage(true, 0), "Menu\\generic_loading.mwf");
  m_db->m_poRaceMng->GetCurrentRace()->m_oKey = SDB_Key("r1");
  EXPECT_STREQ(adapter.GetLoadingPage(true, 0), "Menu\\exit_page.mwf");
}

TEST(DatabaseAdapterNone, WithoutADatabaseAnswersNothingThere) {
  CKD_DatabaseAdapter adapter(nullptr);
  EXPECT_FALSE(adapter.SetGameMode(DB::WEEKEND));
  EXPECT_EQ(adapter.GetGameMode(), 0);
  EXPECT_EQ(adapter.GetRaceSession(), 0);
  adapter.LoadTrackDatabase();
  adapter.LoadMasterDatabase();
  EXPECT_EQ(adapter.GetTrackCount(), 0);
  EXPECT_STREQ(adapter.GetLoadingPage(false, 0), "Menu\\generic_loading.mwf");
  EXPECT_FALSE(adapter.HasCurrentRanking());
  EXPECT_EQ(adapter.GetRankingRider(0), -1);
  EXPECT_EQ(adapter.GetPlayerRider(), -1);
}

// A challenge or riding lesson of the game's data races under its own HUD:
// the page its overprint names is one the build made and the in-race
// factory makes a challenge overprint of, and its radar map is in the
// archives. Outside those modes, or with a name that is not a plain page
// name, there is no page.
class DatabaseAdapterGameData : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dbtest::EnterGameFolder({"Data.mix", "Menu"}, &m_cwd));
    m_entered = true;
    ASSERT_NO_FATAL_FAILURE(dbtest::LoadGameDatabase(&m_db, true));
  }
  void TearDown() override {
    if (!m_entered) return;
    dbtest::UnloadGameDatabase();
    std::filesystem::current_path(m_cwd);
  }
  std::filesystem::path m_cwd;
  bool m_entered = false;
  CDB_QRBDatabase* m_db = nullptr;
};

// Between two sessions the flow goes straight on to the weekend's next
// session only once the weekend has run its first: the adapter answers
// from the weekend as the flow's own calls move it, session by session,
// to its end (before the first session nothing has been run, and the
// running session itself is not yet run).
TEST_F(DatabaseAdapterGameData, TellsWhichSessionsTheRunningWeekendHasRun) {
  CKD_DatabaseAdapter adapter(m_db);
  CDB_RaceMng* races = m_db->m_poRaceMng;
  races->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
  races->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
  ASSERT_TRUE(adapter.SetGameMode(DB::WEEKEND));
  EXPECT_FALSE(adapter.CheckWeekendSession(DB::FREE_PRACTICE_1));
  adapter.SetupCurrentRace();  // the weekend itself, before its first session
  ASSERT_EQ(adapter.GetRaceSession(), DB::FREE_PRACTICE_1);
  EXPECT_FALSE(adapter.CheckWeekendSession(DB::FREE_PRACTICE_1));
  int32_t sessions = 0;
  for (; adapter.GetRaceSession() != DB::SESSION_END && sessions < 10; ++sessions) {
    const int32_t session = adapter.GetRaceSession();
    SCOPED_TRACE(session);
    // The session's race made, left before its end, and its end taken.
    adapter.SetupCurrentRace();
    adapter.EvaluateCurrentRace();
    adapter.FinishCurrentRace();
    adapter.NextRace();
    ASSERT_GT(adapter.GetRaceSession(), session);
    EXPECT_TRUE(adapter.CheckWeekendSession(DB::FREE_PRACTICE_1));
    EXPECT_TRUE(adapter.CheckWeekendSession(session));
    EXPECT_FALSE(adapter.CheckWeekendSession(adapter.GetRaceSession()));
  }
  EXPECT_EQ(adapter.GetRaceSession(), DB::SESSION_END);
  EXPECT_TRUE(adapter.CheckWeekendSession(DB::RACE_2));
  // Without a database nothing has been run.
  EXPECT_FALSE(CKD_DatabaseAdapter(nullptr).CheckWeekendSession(DB::FREE_PRACTICE_1));
}

// A season as the flow walks it: its first event's weekend is the
// championship's, the standings hold the player, the move to the next
// event and its preparation leave the weekend at that event's first
// session, and a season left ends with the weekend no longer the
// championship's. The flow decides by these answers whether a weekend's
// end leads to the next round or back to the menus.
TEST_F(DatabaseAdapterGameData, FollowsTheChampionshipFromEventToEvent) {
  CKD_DatabaseAdapter adapter(m_db);
  CDB_RaceMng* races = m_db->m_poRaceMng;
  CDB_Championship* championship = races->m_poChampionship;
  ASSERT_NE(championship, nullptr);
  races->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
  adapter.SetGameMode(DB::CHAMPIONSHIP);
  EXPECT_FALSE(adapter.IsChampionshipActive());
  EXPECT_EQ(adapter.GetPlayerStandingsPosition(), 0);
  EXPECT_EQ(adapter.GetChampionshipRiderAt(0), -1);
  ASSERT_TRUE(championship->Start());
  adapter.SetupCurrentRace();  // as the championship's race tab does
  EXPECT_EQ(adapter.GetGameMode(), DB::WEEKEND);
  EXPECT_EQ(adapter.GetRaceSession(), DB::FREE_PRACTICE_1);
  EXPECT_TRUE(adapter.IsChampionshipWeekend());
  EXPECT_TRUE(adapter.IsChampionshipActive());
  EXPECT_EQ(adapter.GetChampionshipEvent(), 0);
  ASSERT_EQ(adapter.GetChampionshipEventCount(), 3);  // the sample calendar
  EXPECT_GE(adapter.GetPlayerStandingsPosition(), 1);
  EXPECT_GE(adapter.GetChampionshipRiderAt(0), 0);
  EXPECT_EQ(adapter.GetChampionshipRiderAt(DB::TOTAL_COMPETITORS), -1);
  // A session left early is evaluated (the others run to its end); inside
  // a championship's weekend the flow does not move the race manager on,
  // yet the next session, once made, has not been evaluated.
  adapter.SetupCurrentRace();
  EXPECT_FALSE(adapter.IsCurrentRaceEvaluated());
  adapter.EvaluateCurrentRace();
  adapter.FinishCurrentRace();
  ASSERT_EQ(adapter.GetRaceSession(), DB::QUALIFYING_1);
  adapter.SetupCurrentRace();
  EXPECT_FALSE(adapter.IsCurrentRaceEvaluated());

  for (int32_t event = 1; event <= 3; ++event) {
    SCOPED_TRACE(event);
    adapter.SetGameMode(DB::CHAMPIONSHIP);  // as the next-event state does
    adapter.AdvanceChampionship();
    EXPECT_EQ(adapter.GetChampionshipEvent(), event);
    if (event == 3) break;  // the season is over
    adapter.SetupChampionshipRace();
    EXPECT_EQ(adapter.GetGameMode(), DB::WEEKEND);
    EXPECT_EQ(adapter.GetRaceSession(), DB::FREE_PRACTICE_1);
    EXPECT_TRUE(adapter.IsChampionshipWeekend());
    EXPECT_EQ(races->m_poTrack, m_db->m_poChampionshipEvents->GetItem(static_cast<uint32_t>(event))->m_poTrack);
  }
  adapter.SetChampionshipLastEvent(true);
  EXPECT_TRUE(adapter.IsChampionshipFinished());
  adapter.CloseChampionship();
  EXPECT_FALSE(adapter.IsChampionshipActive());
  EXPECT_FALSE(adapter.IsChampionshipWeekend());
  EXPECT_FALSE(adapter.IsChampionshipFinished());
  EXPECT_EQ(adapter.GetChampionshipEvent(), 0);
}

// A session changed from the box's sessions page (or the weekend left: its
// target is the end) ends at the race's exit as the flow ends it, with the
// real database behind the flow: the sessions between are run without the
// player and the weekend stands at the target, so the flow goes straight on
// to that session's race, or, past the last, back to the menus. Inside a
// championship the jump stays in the event and its races score.
TEST_F(DatabaseAdapterGameData, AChangeOfSessionRunsTheSessionsBetweenAndStopsAtItsTarget) {
  shelltest::Fakes fakes;
  CKD_DatabaseAdapter adapter(m_db);
  Shell::CScopedNeighbours neighbours(Shell::SNeighbours{&fakes.sound, &fakes.input, &fakes.launcher, &adapter,
                                                         &fakes.race, &fakes.scene, &fakes.menu, &fakes.screens,
                                                         &fakes.ramDrive, &fakes.video, &fakes.menu2D, &fakes.app});
  CDB_RaceMng* races = m_db->m_poRaceMng;
  races->SetPilot(m_db->m_poPilots->FindByKey("R_Lindqvist"));
  const struct {
    bool championship;
    int32_t leftAfter;  // sessions run by the player before the change
    int32_t target;
    bool raceNext;  // the flow makes the target's race at once
  } cases[] = {
      {false, 0, DB::RACE_2, true},
      {false, 3, DB::WARM_UP, true},
      {false, 4, DB::SESSION_END, false},
      {true, 0, DB::RACE_2, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.championship ? "championship" : "weekend") << " to " << c.target);
    CDB_Championship* championship = races->m_poChampionship;
    if (c.championship) {
      adapter.SetGameMode(DB::CHAMPIONSHIP);
      ASSERT_TRUE(championship->Start());
    } else {
      races->SetTrack(m_db->m_poTracks->FindByKey("TestRing"));
      ASSERT_TRUE(adapter.SetGameMode(DB::WEEKEND));
    }
    adapter.SetupCurrentRace();  // the weekend itself: its first session
    for (int32_t i = 0; i < c.leftAfter; ++i) {
      adapter.SetupCurrentRace();
      adapter.EvaluateCurrentRace();
      adapter.FinishCurrentRace();
      adapter.NextRace();
    }
    const int32_t from = adapter.GetRaceSession();
    adapter.SetupCurrentRace();  // the session's race, left from its box
    SKD_GameFlowFlags& flags = GameFlowFlags();
    flags.m_bSessionChanged = 1;
    flags.m_iNextSession = c.target;
    CGDController::CInArcadeRace::FinishRace(nullptr);

    EXPECT_EQ(adapter.GetRaceSession(), c.target);
    EXPECT_TRUE(adapter.CheckWeekendSession(from));
    EXPECT_EQ(IsWeekendRaceSession(nullptr), c.raceNext);
    EXPECT_EQ(IsWeekendEnd(nullptr), c.target == DB::SESSION_END);
    CDB_WeekEndMng* weekend = races->GetCurrentWeekEnd();
    ASSERT_NE(weekend, nullptr);
    EXPECT_FALSE(weekend->m_bJumping);
    EXPECT_EQ(weekend->m_iJumpTarget, 1);
    EXPECT_EQ(flags.m_bSessionChanged, 0);
    if (c.target == DB::RACE_2) {
      EXPECT_NE(weekend->GetRaceFinalRanking(DB::RACE_1), nullptr);
      // The qualifying ran without him: no time, so race 2 starts him from
      // the back of the grid, and he has no place before it starts.
      const CDB_Ranking* grid = weekend->GetStartingRanking();
      ASSERT_NE(grid, nullptr);
      EXPECT_EQ(grid->GetPosition(races->m_poPilot), grid->GetCount() - 1);
      const CDB_Ranking* qualifying = weekend->GetQualifyingFinalRanking();
      ASSERT_NE(qualifying, nullptr);
      const int32_t place = qualifying->GetPosition(races->m_poPilot);
      ASSERT_GE(place, 0);
      EXPECT_FALSE(qualifying->GetItem(static_cast<uint32_t>(place))->HasTime());
    }
    if (c.championship) {
      EXPECT_TRUE(adapter.IsChampionshipWeekend());
      EXPECT_EQ(adapter.GetChampionshipEvent(), 0);
      EXPECT_EQ(championship->m_aoStandings[0].m_uPoints, CDB_Championship::PointsFor(0))
          << "race 1's winner leads on its points";
      adapter.CloseChampionship();
    } else {
      weekend->Reset();
    }
    adapter.SetGameMode(DB::GAMEMODE_NONE);
  }
}

TEST_F(DatabaseAdapterGameData, EveryChallengeNamesAChallengeOverprintAndItsMap) {
  CDB_QRBDatabase* db = m_db;
  CKD_DatabaseAdapter adapter(db);
  SKD_ChallengeInfo info;
  int checked = 0;
  for (int32_t mode : {DB::CHALLENGE, DB::TUTORIAL}) {
    db->SetGameMode(mode);
    CDB_ChallengeRace* race = db->m_poRaceMng->GetChallengeRace();
    ASSERT_NE(race, nullptr);
    for (int32_t category = 0; category < 4; ++category) {
      for (int32_t number = 0; db->GetChallengeMng()->GetChallenge(category, number); ++number) {
        race->SetChallenge(category, number);
        const std::string at = std::to_string(mode) + "/" + std::to_string(category) + "/" + std::to_string(number);
        info = SKD_ChallengeInfo();
        ASSERT_TRUE(adapter.GetCurrentChallenge(&info)) << at;
        ASSERT_NE(info.m_szLayoutFile, nullptr) << at;
        const std::string page = info.m_szLayoutFile;
        EXPECT_EQ(std::string(RaceViewTable::ClassFor(page.c_str())).rfind("CKD_ZVGO_Challenge_", 0), 0u) << page;
        ASSERT_EQ(page.rfind("Menu\\", 0), 0u) << page;
        EXPECT_TRUE(std::filesystem::exists(std::filesystem::path("Menu") / page.substr(5))) << page;
        const std::string map = std::string("Data\\Maps\\") + race->GetMapName() + ".map";
        EXPECT_TRUE(GameFileExists(map.c_str())) << at << ": " << map;
        ++checked;
      }
    }
  }
  EXPECT_GE(checked, 7);
  CDB_Challenge* challenge = db->m_poRaceMng->GetChallengeRace()->GetChallenge();
  ASSERT_NE(challenge, nullptr);
  const unsigned reports = Shell::GetReportCount();
  ASSERT_TRUE(DB::CopyString(&challenge->m_oOverprint.m_pcMain, "..\\SC_ch_time"));
  EXPECT_TRUE(adapter.GetCurrentChallenge(&info));
  EXPECT_EQ(info.m_szLayoutFile, nullptr);
  EXPECT_EQ(Shell::GetReportCount(), reports + 1);
  db->SetGameMode(DB::QUICKRACE);
  EXPECT_FALSE(adapter.GetCurrentChallenge(&info));
}

class AppDatabase : public shelltest::ShellEnv {};

TEST_F(AppDatabase, InitInstallsTheAdapterAndReleaseRestoresThePrevious) {
  IKD_GameDatabase* before = Shell::Neighbours().database;
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  IKD_GameDatabase* installed = Shell::Neighbours().database;
  ASSERT_NE(installed, before);
  ASSERT_NE(dynamic_cast<CKD_DatabaseAdapter*>(installed), nullptr);
  ASSERT_NE(CDB_QRBDatabase::Instance(), nullptr);
  EXPECT_TRUE(installed->SetGameMode(DB::WEEKEND));
  EXPECT_EQ(CDB_QRBDatabase::Instance()->m_eGameMode, DB::WEEKEND);
  EXPECT_EQ(installed->GetRaceSession(), 1);
  app.Release();
  EXPECT_EQ(Shell::Neighbours().database, before);
  app.Release();  // twice is harmless
  EXPECT_EQ(Shell::Neighbours().database, before);
}

}  // namespace
