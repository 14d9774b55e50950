// The online race kind and the online championship: parameters for a
// four-player race on the sample data, the results a race's peers report,
// the live result order, the championship's scoring, standings, team
// points and session order, and the track-list code.
#include <gtest/gtest.h>

#include <vector>

#include "db_sample_data.h"
#include "db_test_support.h"
#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_Pilot.h"
#include "gamelib/database/roster/CDB_PilotMng.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/unlocks/DB_AchievementMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"

namespace {

// Runs the online race and championship on the sample database, with no network: the tests hand
// over the results that peers would report. The fixture fills four player slots, player 0 being
// the local one, and gives each an identity of two numbers by which reports find their player.
// Building race parameters depends on the game mode and on the championship's session; final
// results fill the race's result table and, in championship mode, go on to the championship, which
// scores them and moves to its next session. A championship is set up in a fixed order: reset,
// race count, chosen races, start.
class OnlineRace : public SampleData {
 protected:
  void SetUp() override {
    SampleData::SetUp();
    // A failed ASSERT in the base SetUp leaves that function alone, so without this check the
    // lines below could use a database that was not loaded.
    if (HasFatalFailure()) return;
    m_ol = m_db->m_poRaceMng->m_poOLQuickRace;
    ASSERT_NE(m_ol, nullptr);
    const char* riders[4] = {"R_Lindqvist", "R_Castell", "R_Sato", "R_Ruiz"};
    for (int i = 0; i < 4; ++i) {
      const CDB_Pilot* r = m_db->m_poPilots->FindByKey(riders[i]);
      m_ol->SetPlayerByKeys(i, u"Player", r->m_oKey, r->m_poTeam->m_oKey, 100 + i, i == 0, 1000u + i, 7u);
    }
    m_ol->SetPlayerCount(4);
  }
  CDB_OLQuickRace* m_ol = nullptr;
};

using OnlineRaceFile = DbScratch;

TEST_F(OnlineRaceFile, LapsOfZeroKeepThePreviousLaps) {
  CDB_OLQuickRace race;
  // Set beforehand so that a zero in the XML can be told from laps that were never read.
  race.m_iLaps = 6;
  race.ReadXML(Root("<OLQuickRace><Laps>0</Laps></OLQuickRace>"));
  EXPECT_EQ(race.m_iLaps, 6);
  race.ReadXML(Root("<OLQuickRace><Weather>Rainy</Weather><Laps>4</Laps></OLQuickRace>"));
  EXPECT_EQ(race.m_iLaps, 4);
  EXPECT_EQ(race.m_eWeather, DB::WEATHER_RAINY);
}

TEST_F(OnlineRace, FourPlayersRaceAndQualify) {
  EXPECT_EQ(m_ol->m_iLaps, 5);  // "OLQuickRace" of the sample data
  EXPECT_EQ(m_ol->FindLocalPlayer(), m_ol->GetPlayer(0));
  EXPECT_EQ(m_ol->FindPlayerResult(1002u, 7u), m_ol->GetPlayer(2));
  // Both numbers of the identity must match; the first alone finds nobody.
  EXPECT_EQ(m_ol->FindPlayerResult(1002u, 8u), nullptr);
  EXPECT_EQ(m_ol->GetLocalBikeSettings(), CDB_GenericRace::SettingsOfTeam(m_db->m_poTeams->FindByKey("T_Falco")));
  m_ol->SetGameStyle(DB::REALISM_ADVANCED);
  // The mode decides which race kind GetCurrentRace returns, so it is set before the race is
  // prepared and built.
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  ASSERT_EQ(m_db->m_poRaceMng->GetCurrentRace(), m_ol);
  m_ol->Prepare();
  SKD_RaceParameters* p = m_ol->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(m_ol->m_eGameMode, DB::ONLINE_QUICKRACE);
  EXPECT_EQ(p->m_uFlags, SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE);
  EXPECT_EQ(p->m_iLaps, 5);
  EXPECT_EQ(p->m_iStartMode, 1);
  EXPECT_EQ(p->m_fTimeLimit, -1.f);
  EXPECT_EQ(p->m_iRiderCount, 4);
  EXPECT_FALSE(p->m_bTelemetry);
  EXPECT_EQ(p->m_bRules, m_db->m_poOptions->m_aoPresets[DB::REALISM_ADVANCED].Rules);
  // Remote riders take their physics aid from the basic preset, whatever style the local player
  // chose; the local rider follows the advanced style set above.
  const CKD_OptionsRealism& basic = m_db->m_poOptions->m_aoPresets[DB::REALISM_BASIC];
  for (int i = 0; i < 4; ++i) {
    const SKD_VehicleEntry* e = p->m_apoEntries[i];
    ASSERT_NE(e, nullptr);
    CDB_OLPlayer* player = m_ol->GetPlayer(i);
    EXPECT_EQ(e->m_pOnlinePlayer, player);
    EXPECT_EQ(e->m_poTeam, player->m_poPilot->m_poTeam);
    const bool wet = p->m_bWet;
    // Tyre numbers up to 2 are for the dry and those from 3 for the wet, so the check follows
    // whichever weather the parameters carry.
    EXPECT_TRUE(wet ? e->m_oAids.m_iFrontTyre >= 3 : e->m_oAids.m_iFrontTyre <= 2) << i;
    if (i == 0) {
      EXPECT_EQ(e->m_uFlags, SKD_VehicleEntry::HUMAN);
      // The local player rides as the player's own record, not as the roster rider picked by key;
      // remote players keep the roster rider and their own settings.
      EXPECT_EQ(e->m_poPilot, &m_db->m_poPlayerData[0]);
      EXPECT_EQ(e->m_poSettings, m_ol->GetLocalBikeSettings());
      EXPECT_EQ(e->m_oAids.m_bAdvancedPhysics, m_ol->m_oGameStyle.AdvancedPhysics);
    } else {
      EXPECT_EQ(e->m_uFlags, SKD_VehicleEntry::HUMAN | SKD_VehicleEntry::REMOTE);
      EXPECT_EQ(e->m_poPilot, player->m_poPilot);
      EXPECT_EQ(e->m_poSettings, &player->m_oSettings);
      EXPECT_EQ(e->m_oAids.m_bAdvancedPhysics, basic.AdvancedPhysics);
    }
    // Building also fills the result table with the players in slot order, so there is an entry
    // for each before any result arrives.
    EXPECT_EQ(m_ol->GetRaceResultEntry(i)->m_pPlayerResult, player);
  }
  EXPECT_EQ(m_ol->GetResultCount(), 4);
  EXPECT_EQ(m_ol->FindLocalPlayerResult(), 0);
  // The caller owns the built parameters and must delete them, here and after every later build
  // that succeeds.
  DeleteRaceParameters(p);

  // An online championship: qualifying first, then the race.
  m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  CDB_OLChampionship* champ = m_db->m_poOLChampionship;
  champ->Reset(false);
  champ->SetRaceCount(2, true);
  // Race 1 is left without a track and is drawn at Start.
  champ->SetRace(0, SDB_Key("LagoNero"), DB::WEATHER_CLOUDY);
  const CDB_OLPlayer* players[4] = {m_ol->GetPlayer(0), m_ol->GetPlayer(1), m_ol->GetPlayer(2), m_ol->GetPlayer(3)};
  const int32_t teams[4] = {1, 1, 2, 2};
  champ->Start(players, teams, 4, players[0], 1000u, 5);
  EXPECT_EQ(m_db->m_eRaceSession, CDB_OLChampionship::kSessionQualifying);
  // Settings 1, 2 and 4 give limits of 180, 300 and 600. Settings 0 and 5 give -1, the value a
  // race without a time limit also has.
  const struct {
    int32_t setting;
    float limit;
  } limits[] = {{1, 180.f}, {2, 300.f}, {4, 600.f}, {0, -1.f}, {5, -1.f}};
  for (const auto& l : limits) {
    m_ol->m_iQualifyingTime = l.setting;
    // Switched on before each build to show that online qualifying turns telemetry off in the
    // parameters all the same.
    m_ol->m_bTelemetry = true;
    p = m_ol->BuildRaceParameters();
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(m_ol->m_eGameMode, DB::ONLINE_CHAMPIONSHIP);
    EXPECT_EQ(p->m_fTimeLimit, l.limit) << l.setting;
    // Qualifying replaces the 5 laps of the race with 9999.
    EXPECT_EQ(p->m_iLaps, 9999);
    EXPECT_EQ(p->m_uFlags, SKD_RaceParameters::ONLINE | SKD_RaceParameters::TIMED_SESSION);
    EXPECT_EQ(p->m_iStartMode, 3);
    EXPECT_TRUE(p->m_bTimedRun);
    EXPECT_FALSE(p->m_bTelemetry);
    EXPECT_TRUE(m_ol->m_bQualifyingRun);
    DeleteRaceParameters(p);
  }
  // Even an empty result list ends the session, so qualifying without any result still leads to
  // the race.
  champ->OnSessionResults(nullptr, 0);
  EXPECT_EQ(m_db->m_eRaceSession, CDB_OLChampionship::kSessionRace);
  p = m_ol->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p->m_iLaps, 5);
  EXPECT_EQ(p->m_uFlags, SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE);
  // The build writes this flag on the race each time, so it falls again once the session is the
  // race.
  EXPECT_FALSE(m_ol->m_bQualifyingRun);
  DeleteRaceParameters(p);

  // A player without a rider cannot race.
  m_ol->SetPlayerByKeys(3, u"Ghost", SDB_Key("R_Nobody"), SDB_Key("T_Nobody"), 0, false);
  EXPECT_EQ(m_ol->GetPlayer(3)->m_poPilot, nullptr);
  // One slot without a rider refuses the whole race, though the other three are complete. Null
  // comes back, so there is nothing to delete.
  EXPECT_EQ(m_ol->BuildRaceParameters(), nullptr);
}

TEST_F(OnlineRace, ResultsReportedByThePeers) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  CFakeRace race;
  KD_SetRaceSide(&race);
  // Added in slot order, so racers[i] is the vehicle of player i in the rest of the test.
  for (int i = 0; i < 4; ++i) race.Add(m_ol->GetPlayer(i)->m_poPilot, i, 0.f, 0.f);
  race.racers[3].m_oTime.m_uLeft = 1;  // player 3's vehicle is gone
  // Each row is one peer's report. The last three must leave no trace: the unknown identity claims
  // place 0, already taken by player 1, and the other two repeat player 2 with places beyond the
  // table's ends.
  const struct {
    uint32_t id;
    float raceTime, best;
    int32_t position;
    uint8_t left, state1;
  } reported[] = {
      {1001, 600.f, 99.f, 0, 0, 0},   // a clean finish
      {1000, 610.f, 3600.f, 1, 0, 0}, // the local player; a best of no time
      {1002, 0.f, 101.f, 2, 0, 0},    // no race time
      {1003, 620.f, 100.f, 3, 1, 0},  // left
      {4242, 590.f, 98.f, 0, 0, 0},   // nobody's identity: skipped
      {1002, 590.f, 98.f, 12, 0, 0},  // a place outside the table: skipped
      {1002, 590.f, 98.f, -3, 0, 0},
  };
  std::vector<SKD_OnlineResult> results;
  for (const auto& r : reported) {
    SKD_OnlineResult o;
    o.m_auIds[0] = r.id, o.m_auIds[1] = 7u;
    o.m_fRaceTime = r.raceTime, o.m_fBestTime = r.best, o.m_iPosition = r.position;
    o.m_uLeft = r.left, o.m_uState1 = r.state1, o.m_uState2 = 1;
    results.push_back(o);
  }
  m_ol->TakeFinalResults(results.data(), static_cast<int32_t>(results.size()));
  // The count is the number of reports handed in, 7, not the 4 that were accepted; a reader of the
  // table must expect entries without a player.
  EXPECT_EQ(m_ol->GetResultCount(), 7);
  CDB_OLRankingItem* first = m_ol->GetRaceResultEntry(0);
  EXPECT_EQ(first->m_pPlayerResult, m_ol->GetPlayer(1));
  EXPECT_EQ(first->m_fTotalTime, 600.f);
  EXPECT_EQ(first->m_fBestLap, 99.f);
  EXPECT_EQ(first->m_uState2, 1);
  // A best lap of 3600 counts as no time and takes the race time with it: the reported 610 becomes
  // -1 too, and so does the local best.
  EXPECT_EQ(m_ol->GetRaceResultEntry(1)->m_fTotalTime, -1.f);
  EXPECT_EQ(m_ol->GetRaceResultEntry(1)->m_fBestLap, -1.f);
  EXPECT_EQ(m_ol->m_fLocalBestTime, -1.f);
  // The other way round the lap survives: a race time of 0 becomes -1 while the best lap of 101
  // stays.
  EXPECT_EQ(m_ol->GetRaceResultEntry(2)->m_fTotalTime, -1.f);
  EXPECT_EQ(m_ol->GetRaceResultEntry(2)->m_fBestLap, 101.f);
  // A player who left has no race time, although 620 was reported.
  EXPECT_EQ(m_ol->GetRaceResultEntry(3)->m_fTotalTime, -1.f);
  EXPECT_EQ(m_ol->GetRaceResultEntry(3)->m_uLeft, 1);
  for (int i = 4; i < 12; ++i) EXPECT_EQ(m_ol->GetRaceResultEntry(i)->m_pPlayerResult, nullptr) << i;
  EXPECT_TRUE(m_ol->GetPlayer(2)->m_bUsed);
  // Player 3 is no longer in use: the vehicle is gone and the report says the player left.
  EXPECT_FALSE(m_ol->GetPlayer(3)->m_bUsed);

  // Live results: racing players by best lap, players without a lap after
  // them, leavers last.
  m_ol->Prepare();
  // Built for what it does to the race, then dropped at once: after Prepare and a build the table
  // holds the four players again in slot order.
  SKD_RaceParameters* p = m_ol->BuildRaceParameters();
  ASSERT_NE(p, nullptr);
  DeleteRaceParameters(p);
  // Player 2 leads with 97 before player 0 with 102. Player 1 has no lap, since 0 means none, and
  // comes third. Player 3 has the fastest lap, 95, but has left and goes last.
  const float best[4] = {102.f, 0.f, 97.f, 95.f};
  for (int i = 0; i < 4; ++i) {
    race.racers[static_cast<size_t>(i)].m_oTime.m_fBestLap = best[i];
    race.racers[static_cast<size_t>(i)].m_oTime.m_uLeft = i == 3;
    m_ol->StoreRiderResult(1000u + i, 7u, i);
  }
  const CDB_OLPlayer* order[4] = {m_ol->GetPlayer(2), m_ol->GetPlayer(0), m_ol->GetPlayer(1), m_ol->GetPlayer(3)};
  for (int i = 0; i < 4; ++i) EXPECT_EQ(m_ol->GetRaceResultEntry(i)->m_pPlayerResult, order[i]) << i;
  EXPECT_EQ(m_ol->GetRaceResultEntry(2)->m_fBestLap, -1.f);
  m_ol->StoreRiderResult(4242u, 7u, 0);  // nobody: nothing changes
  // Rider index 40 is outside the race, so the call is ignored and player 0 keeps second place.
  m_ol->StoreRiderResult(1000u, 7u, 40);
  EXPECT_EQ(m_ol->GetRaceResultEntry(1)->m_pPlayerResult, m_ol->GetPlayer(0));
}

// ---------------------------------------------------------------- championship

class OnlineChampionship : public OnlineRace {
 protected:
  // Results in finishing order of the given players.
  std::vector<CDB_OLRankingItem> Results(std::initializer_list<int> order, int leaver = -1) {
    // The order of the list is the finishing order: no position or time is set on the items. The
    // default leaver of -1 matches no player.
    std::vector<CDB_OLRankingItem> r;
    for (int i : order) {
      CDB_OLRankingItem item;
      // Taken from m_players, so StartWith must have run first.
      item.m_pPlayerResult = m_players[static_cast<size_t>(i)];
      item.m_uLeft = i == leaver;
      r.push_back(item);
    }
    return r;
  }
  // Starts a championship with the first slots of the race, player 0 being the local one. Player i
  // gets team i % 3 and a first identity number of 2000 + i; the second number stays as the slot
  // had it.
  void StartWith(int players, int races, bool team, bool qualifying) {
    m_champ = m_db->m_poOLChampionship;
    m_players.clear();
    std::vector<int32_t> teams;
    for (int i = 0; i < players; ++i) {
      CDB_OLPlayer* p = m_ol->GetPlayer(i);
      p->m_auIds[0] = 2000u + i;
      p->m_iValue = i % 3;  // the team value the race records keep
      m_players.push_back(p);
      teams.push_back(i % 3);
    }
    // Reset comes first because it also chooses between team and single scoring; Start comes last,
    // when the race count and qualifying are known.
    m_champ->Reset(team);
    m_champ->SetRaceCount(races, qualifying);
    m_champ->Start(m_players.data(), teams.data(), players, m_players[0], 2000u, 3);
  }
  CDB_OLChampionship* m_champ = nullptr;
  // The players belong to the online race. The standings point at these same objects, which lets
  // the tests compare pointers.
  std::vector<const CDB_OLPlayer*> m_players;
};

TEST_F(OnlineChampionship, PointsByPosition) {
  CDB_OLChampionship c;
  const struct {
    bool team;
    int32_t kind, position, points;
  } cases[] = {{false, 10, 0, 25}, {false, 10, 14, 1}, {false, 10, 15, 0}, {false, 3, 0, 0},
               {true, 10, 0, 10},  {true, 10, 7, 1},   {true, 10, 8, 0},   {true, 10, 14, 0}, {false, 10, -1, 0}};
  // Alone, the winner gets 25 and the 15th place is the last to score; in teams it is 10 and the
  // 8th. Kind 3 gives nothing even to the winner, and a negative position gives 0.
  for (const auto& k : cases) {
    c.Reset(k.team);
    EXPECT_EQ(c.GetPoints(k.kind, k.position), k.points) << k.team << " " << k.position;
  }
}

TEST_F(OnlineChampionship, TeamStandingsSumEveryMember) {
  // Fills slots 4 to 8 so that nine players can start, one more than the eight places that score
  // in team mode.
  for (int i = 4; i < 9; ++i) m_ol->SetPlayer(i, u"More", m_ol->GetPlayer(1)->m_poPilot, nullptr, 0, false);
  StartWith(9, 2, true, false);
  EXPECT_EQ(m_db->m_eRaceSession, CDB_OLChampionship::kSessionRace);
  // Reverse order, so player 8 wins and the points from player 8 down to player 0 are 10, 8, 6, 5,
  // 4, 3, 2, 1, 0.
  auto results = Results({8, 7, 6, 5, 4, 3, 2, 1, 0}, 4);  // player 4 leaves
  m_champ->OnSessionResults(results.data(), static_cast<int32_t>(results.size()));
  // Positions 8 on score nothing: player 0 came ninth.
  EXPECT_EQ(m_champ->FindStanding(m_players[0], 2000u)->m_iPoints, 0);
  EXPECT_EQ(m_champ->GetStanding(0)->m_poPlayer, m_players[8]);
  EXPECT_EQ(m_champ->GetStanding(0)->m_iPoints, 10);
  // In team mode a leaver keeps a marked standing and is just no longer counted as active, since
  // the points still belong to the team.
  EXPECT_TRUE(m_champ->FindStanding(m_players[4], 2004u)->m_bLeft);
  EXPECT_EQ(m_champ->GetActivePlayerCount(), 8);
  // Team i % 3: team 2 has players 8, 5, 2 (10 + 5 + 2), team 1 players 7,
  // 4 and 1 (8 + 4, the leaver's points too, + 1), team 0 players 6, 3, 0.
  ASSERT_EQ(m_champ->GetTeamCount(), 3);
  EXPECT_EQ(m_champ->GetTeam(0)->m_iTeam, 2);
  EXPECT_EQ(m_champ->GetTeam(0)->m_iPoints, 17);
  EXPECT_EQ(m_champ->GetTeam(1)->m_iPoints, 13);
  // Team 0 has 6 + 3 + 0.
  EXPECT_EQ(m_champ->GetTeam(2)->m_iPoints, 9);
  // The first argument is the team's value, not its place in the table. Race 1 has not been run,
  // and race 7 does not exist; both give 0.
  EXPECT_EQ(m_champ->GetTeamRacePoints(2, 0), 17);
  EXPECT_EQ(m_champ->GetTeamRacePoints(2, 1), 0);
  EXPECT_EQ(m_champ->GetTeamRacePoints(2, 7), 0);
  EXPECT_EQ(m_champ->m_iRaceIndex, 1);
  ASSERT_NE(m_champ->GetRace(0), nullptr);
  EXPECT_EQ(m_champ->GetRace(0)->m_oRace.m_iCount, 9);
}

TEST_F(OnlineChampionship, QualifyingScoresNothingAndLeaversGo) {
  StartWith(3, 2, false, true);
  EXPECT_EQ(m_champ->m_iSessionKind, CDB_OLChampionship::kSessionQualifying);
  auto q = Results({2, 1, 0});
  m_champ->OnSessionResults(q.data(), 3);
  for (int i = 0; i < 3; ++i) EXPECT_EQ(m_champ->GetStanding(i)->m_iPoints, 0);
  // The qualifying order is kept in the race's record although it earns no points.
  EXPECT_EQ(m_champ->GetRace(0)->m_oQualifying.m_iCount, 3);
  EXPECT_EQ(m_champ->m_iSessionKind, CDB_OLChampionship::kSessionRace);
  // Player 2 finishes last and leaves. Without teams the standing is removed, so two remain:
  // player 1 with 25 and player 0 with 20.
  auto r = Results({1, 0, 2}, 2);
  m_champ->OnSessionResults(r.data(), 3);
  EXPECT_EQ(m_champ->GetStandingCount(), 2);
  EXPECT_EQ(m_champ->FindStanding(m_players[2], 2002u), nullptr);
  EXPECT_EQ(m_champ->GetStanding(0)->m_poPlayer, m_players[1]);
  EXPECT_EQ(m_champ->GetStanding(0)->m_iPoints, 25);
  EXPECT_EQ(m_champ->FindPlayerRaceRecord(m_players[0], 2000u)->m_iPoints, 20);
  EXPECT_EQ(m_champ->m_iRaceIndex, 1);
  // With qualifying switched on, the next race starts with a qualifying session again.
  EXPECT_EQ(m_champ->m_iSessionKind, CDB_OLChampionship::kSessionQualifying);
}

TEST_F(OnlineChampionship, LocalPlayerWinsAtTheEnd) {
  m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  StartWith(2, 5, false, false);
  DB_AchievementMng* goals = m_db->m_poAchievements;
  ASSERT_NE(goals, nullptr);
  for (int race = 1; race <= 5; ++race) {
    auto r = Results({0, 1});
    m_champ->OnSessionResults(r.data(), 2);
    // Player 0 leads from the first race on, but there is no winner until all five are run.
    EXPECT_EQ(m_champ->IsLocalPlayerWinner(), race == 5) << race;
    // The race summary's online title follows it.
    goals->SetChampionshipFlags();
    EXPECT_EQ(goals->m_oSummary.m_uChampionshipOnline, race == 5) << race;
    EXPECT_EQ(goals->m_oSummary.m_uChampionship, 0) << race;
  }
  // Outside the online championship mode the flag stays down.
  m_db->m_eGameMode = DB::QUICKRACE;
  goals->SetChampionshipFlags();
  EXPECT_EQ(goals->m_oSummary.m_uChampionshipOnline, 0);
  EXPECT_EQ(m_champ->m_iSessionKind, CDB_OLChampionship::kSessionRace);
}

TEST_F(OnlineChampionship, RaceEndFeedsTheChampionship) {
  // The results reach the championship through the race because this mode is on; the test never
  // calls OnSessionResults itself.
  m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  StartWith(4, 1, false, false);
  SKD_OnlineResult results[2];
  results[0].m_auIds[0] = 2003u, results[0].m_auIds[1] = 7u, results[0].m_iPosition = 0;
  results[1].m_auIds[0] = 2001u, results[1].m_auIds[1] = 7u, results[1].m_iPosition = 1;
  // The reported place decides the points: place 0 gives 25 and place 1 gives 20. Players 0 and 2
  // send nothing, and the race still counts as run.
  m_ol->TakeFinalResults(results, 2);
  EXPECT_EQ(m_champ->FindStanding(m_players[3], 2003u)->m_iPoints, 25);
  EXPECT_EQ(m_champ->FindStanding(m_players[1], 2001u)->m_iPoints, 20);
  EXPECT_EQ(m_champ->m_iRaceIndex, 1);
  // Leaving the mode clears the championship.
  m_db->ClearGameMode();
  EXPECT_FALSE(m_champ->m_bStarted);
  EXPECT_EQ(m_champ->GetStandingCount(), 0);
}

TEST_F(OnlineChampionship, RandomTracksAndWeathersAtStart) {
  m_champ = m_db->m_poOLChampionship;
  m_champ->Reset(false);
  m_champ->SetRaceCount(6, true);
  m_champ->SetRace(1, SDB_Key("TestRing"), DB::WEATHER_RAINY);
  // Starting without players is allowed, and the open tracks and weathers are still drawn. Race 1
  // was chosen beforehand and must keep its own.
  m_champ->Start(nullptr, nullptr, 0, nullptr, 0, 11);
  for (int i = 0; i < 6; ++i) {
    const CDB_OLChampionship::SRace* r = m_champ->GetRace(i);
    EXPECT_NE(m_db->m_poTracks->FindById(r->m_oTrack), nullptr) << i;
    EXPECT_TRUE(r->m_iWeather >= 0 && r->m_iWeather <= 3) << i;
  }
  EXPECT_EQ(m_champ->GetRace(1)->m_oTrack, SDB_Key("TestRing"));
  EXPECT_EQ(m_champ->GetRace(1)->m_iWeather, DB::WEATHER_RAINY);
  // Without tracks a random track stays unchosen.
  m_db->m_poTracks->Clear();
  m_champ->Reset(false);
  m_champ->SetRaceCount(1, false);
  m_champ->Start(nullptr, nullptr, 0, nullptr, 0, 11);
  EXPECT_EQ(m_champ->GetRace(0)->m_oTrack, CDB_OLChampionship::NoTrackKey());
}

TEST_F(OnlineChampionship, TrackListCode) {
  // Ten tracks T0..T9.
  CDB_TrackMng* tracks = m_db->m_poTracks;
  tracks->Clear();
  // The count must match the array set here. The keys are made so that track Tn has index n, which
  // makes the fields of the code easy to read.
  tracks->m_poItems = DB::NewArray<CDB_Track>(10);
  tracks->m_uCount = 10;
  for (int i = 0; i < 10; ++i) tracks->m_poItems[i].m_oKey = SDB_Key(("T" + std::to_string(i)).c_str());
  const SDB_Key list[3] = {SDB_Key("T2"), CDB_OLChampionship::NoTrackKey(), SDB_Key("T7")};
  uint64_t code = 0;
  ASSERT_TRUE(PackOnlineTrackList(list, 3, &code));
  // Fields 2, 15, 7, then seven 15s: two fields a byte, the first in the
  // high nibble, bytes least significant first.
  EXPECT_EQ(code, 0x000000FFFFFF7F2Full);
  // The first byte, 0x2F, holds track 2 and 15 for no track; the second, 0x7F, holds track 7 and
  // the first unused field.
  SDB_Key back[3];
  ASSERT_TRUE(UnpackOnlineTrackList(code, 3, back));
  for (int i = 0; i < 3; ++i) EXPECT_EQ(back[i], list[i]) << i;
  // A key not in the list goes as no track.
  const SDB_Key unknown[1] = {SDB_Key("Elsewhere")};
  ASSERT_TRUE(PackOnlineTrackList(unknown, 1, &code));
  // The first field is the high nibble of the lowest byte, so 0xF0 there means 15, no track.
  EXPECT_EQ(code & 0xF0, 0xF0u);

  // Codes from peers: a track index beyond the list, or more than 16
  // fields, are refused and leave the keys as they were.
  SDB_Key keep[17];
  EXPECT_FALSE(UnpackOnlineTrackList(0xC0, 1, keep));  // index 12 of 10 tracks
  // A field takes four bits, so 64 bits hold 16 of them and a 17th has no place.
  EXPECT_FALSE(UnpackOnlineTrackList(code, 17, keep));
  EXPECT_TRUE(keep[0].IsEmpty());
  EXPECT_TRUE(UnpackOnlineTrackList(code, 0, keep));
  std::vector<SDB_Key> many(17, SDB_Key("T1"));
  // Every key here is a known track, so the count alone is the reason for the refusal.
  EXPECT_FALSE(PackOnlineTrackList(many.data(), 17, &code));
}

}  // namespace
