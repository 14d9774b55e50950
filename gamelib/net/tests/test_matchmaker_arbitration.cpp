// Rated races between matchmakers on loopback with a fake competition
// service: arbitration before the start (with every acknowledgement, and
// with one that never holds), and the report written after the race.
#include <gtest/gtest.h>

#include <cstring>

#include "gamelib/net/tests/MatchMakerHarness.h"

namespace NET {
namespace test {
namespace {

class ArbitrationTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UGNetAddress::OverrideLocalAddress(0x7F000001u);
    create.m_matchType = MATCH_STANDARD;
    create.m_publicSlots = 4;
    create.m_useStats = true;
    query.m_matchType = MATCH_STANDARD;
    for (uint64_t id : {0x1001ull, 0x2002ull, 0x3003ull}) {
      peers.emplace_back(new MMPeer(service, id, "Rated"));
      peers.back()->link.fullLogin = true;
      all.push_back(peers.back().get());
      ASSERT_TRUE(peers.back()->Start());
    }
    peers[0]->mm.CreateSession(&create);
    ASSERT_TRUE(Run([&] { return peers[0]->mm.GetState() == MM_STATE_LOBBY; }));
    EXPECT_EQ(peers[0]->link.hosted->keys["usestats"], "1");
    for (size_t i = 1; i < peers.size(); ++i) {
      peers[i]->mm.QuickJoin(&query, nullptr);
      ASSERT_TRUE(Run([&] { return peers[i]->mm.GetState() == MM_STATE_LOBBY; }));
    }
    ASSERT_TRUE(Run([&] { return peers[0]->mm.GetNumClients() == 3 && peers[1]->mm.GetNumClients() == 3; }));
  }
  void TearDown() override { UGNetAddress::OverrideLocalAddress(0); }
  bool Run(const std::function<bool()>& done, uint32_t limitMs = 10000) { return RunUntil(all, done, limitMs); }
  MMPeer& host() { return *peers[0]; }

  FakeService service;
  std::vector<std::unique_ptr<MMPeer>> peers;
  std::vector<MMPeer*> all;
  COLS_NetSessionCreateFormat create;
  COLS_NetSessionQueryFormat query;
};

TEST_F(ArbitrationTest, EveryoneAcknowledgesAndTheRaceStarts) {
  for (MMPeer* p : all) p->cb.states.clear();
  host().mm.StartGame();
  ASSERT_TRUE(Run([&] {
    for (MMPeer* p : all) {
      if (p->mm.GetState() != MM_STATE_INGAME) return false;
    }
    return true;
  }));
  for (MMPeer* p : all) {
    EXPECT_EQ(p->cb.StateList(), (std::vector<int32_t>{MM_STATE_ARBITRATING, MM_STATE_ARBITRATED, MM_STATE_STARTING,
                                                       MM_STATE_INGAME}));
    EXPECT_TRUE(p->cb.errors.empty());
  }
  ASSERT_EQ(host().mm.GetReportPlayers().size(), 3u);

  // The report after the race: one row per player, one without arbitration.
  ReportNames names;
  names.tableName = [](int32_t id) -> const char* { return id == 1 ? "PlayerStats" : id == 2 ? "GameStats" : nullptr; };
  names.keyToReportId = [](const char*) { return 99u; };
  host().mm.SetReportNames(names);
  CLeaderboardWriteFmt w[2];
  w[0].m_tableId = 1;
  w[0].m_fieldsPerRow = 1;
  const uint64_t ids[] = {0x1001, 0x2002, 0x3003, 0x9999};
  for (uint64_t id : ids) {
    COLS_WriteStatsData who;
    who.guid = id;
    who.gameResult = id == 0x2002 ? COLS_NetPlayer::RESULT_3 : COLS_NetPlayer::RESULT_WIN;
    who.SetNick(u"Nick");
    CStatField rating;
    rating.SetFieldId(7);
    rating.SetInt(static_cast<int32_t>(id));
    w[0].AddRecord(who, &rating);
  }
  w[1].m_tableId = 2;
  w[1].m_fieldsPerRow = 1;
  CStatField laps;
  laps.SetFieldId(8);
  laps.SetInt(5);
  w[1].AddRecord(COLS_WriteStatsData(), &laps);
  ASSERT_TRUE(host().mm.WriteStats(w, 2, 3, 1));
  ASSERT_TRUE(Run([&] { return !host().competition.Reports().empty() && host().competition.Reports()[0].submitted; }));
  const FakeCompetition::Report r = host().competition.Reports()[0];
  EXPECT_EQ(r.players, 3u);
  EXPECT_TRUE(r.authoritative);
  EXPECT_EQ(r.status, 1u);
  ASSERT_EQ(r.playerData.size(), 3u);  // 0x9999 had no arbitration data
  EXPECT_EQ(r.playerData[1].profileId, 0x2002u);
  EXPECT_EQ(r.playerData[1].result, 4u);  // a game result of 3 is reported as 4
  EXPECT_EQ(r.playerData[1].values,
            (std::vector<std::pair<uint32_t, std::string>>{{7, std::to_string(0x2002)}, {99, "Nick"}}));
  EXPECT_EQ(r.global, (std::vector<std::pair<uint32_t, std::string>>{{8, "5"}}));
}

TEST_F(ArbitrationTest, AnAcknowledgementThatDoesNotHoldDropsThePlayer) {
  peers[2]->competition.forgeCertificate = true;  // names another profile
  host().mm.SetAcknowledgementWait(0.5f);
  host().mm.StartGame();
  // The honest client's acknowledgement waits on its own worker thread,
  // which a loaded machine may hold back longer than the host's short
  // wait: no frame time passes until it is sent, so only the forged one
  // can miss the wait.
  ASSERT_TRUE(RunUntil(all, [&] { return peers[1]->mm.GetState() >= MM_STATE_ARBITRATED; }, 10000, 0.0f));
  ASSERT_TRUE(Run([&] { return host().mm.GetState() == MM_STATE_INGAME && peers[1]->mm.GetState() == MM_STATE_INGAME; }));
  EXPECT_EQ(host().mm.GetReportPlayers().size(), 2u);
  ASSERT_TRUE(Run([&] { return host().mm.GetPlayerByMachineId(0x3003) == nullptr; }));
  ASSERT_TRUE(Run([&] { return peers[2]->mm.GetState() == MM_STATE_IDLE; }));
  EXPECT_FALSE(peers[2]->cb.disconnects.empty());
}

// The refusal comes from the refusing machine's own worker thread, which a
// loaded machine may not run for a long while: the host keeps its usual
// wait for acknowledgements (a short one would drop the machine first, and
// it would then hear of the dropped session, not of its refusal). The
// failed machine leaves, and the host starts without it long before its
// wait is over.
TEST_F(ArbitrationTest, ARefusedIntentionFailsTheArbitration) {
  peers[1]->competition.refuseIntention = true;
  host().mm.StartGame();
  ASSERT_TRUE(Run([&] { return !peers[1]->cb.errors.empty(); }));
  EXPECT_EQ(peers[1]->cb.errors[0], std::make_pair(uint32_t(MM_ERROR_ARBITRATION), 1u));
  EXPECT_TRUE(peers[1]->cb.disconnects.empty());
  ASSERT_TRUE(Run([&] { return host().mm.GetState() == MM_STATE_INGAME && peers[2]->mm.GetState() == MM_STATE_INGAME; }));
  EXPECT_EQ(host().mm.GetReportPlayers().size(), 2u);
  ASSERT_TRUE(Run([&] { return host().mm.GetPlayerByMachineId(0x2002) == nullptr; }));
}

// Accounts logged in fully, but no statistics service: the race is
// unrated and starts without an arbitration.
TEST(UnratedRace, AFullLoginWithoutAStatisticsServiceStartsWithoutArbitration) {
  UGNetAddress::OverrideLocalAddress(0x7F000001u);
  FakeService service;
  std::vector<std::unique_ptr<MMPeer>> peers;
  std::vector<MMPeer*> all;
  for (uint64_t id : {0x1001ull, 0x2002ull}) {
    peers.emplace_back(new MMPeer(service, id, "Unrated", false));
    peers.back()->link.fullLogin = true;
    all.push_back(peers.back().get());
    ASSERT_TRUE(peers.back()->Start());
  }
  COLS_NetSessionCreateFormat create;
  create.m_matchType = MATCH_STANDARD;
  create.m_publicSlots = 4;
  COLS_NetSessionQueryFormat query;
  query.m_matchType = MATCH_STANDARD;
  peers[0]->mm.CreateSession(&create);
  ASSERT_TRUE(RunUntil(all, [&] { return peers[0]->mm.GetState() == MM_STATE_LOBBY; }));
  peers[1]->mm.QuickJoin(&query, nullptr);
  ASSERT_TRUE(RunUntil(all, [&] { return peers[1]->mm.GetNumClients() == 2 && peers[0]->mm.GetNumClients() == 2; }));
  for (MMPeer* p : all) p->cb.states.clear();
  peers[0]->mm.StartGame();
  EXPECT_TRUE(RunUntil(all, [&] {
    return peers[0]->mm.GetState() == MM_STATE_INGAME && peers[1]->mm.GetState() == MM_STATE_INGAME;
  }));
  for (MMPeer* p : all) {
    EXPECT_EQ(p->cb.StateList(), (std::vector<int32_t>{MM_STATE_STARTING, MM_STATE_INGAME}));
    EXPECT_TRUE(p->cb.errors.empty());
  }
  UGNetAddress::OverrideLocalAddress(0);
}

}  // namespace
}  // namespace test
}  // namespace NET
