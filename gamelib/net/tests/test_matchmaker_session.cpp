// Matchmakers in one process, each with its own network manager on its
// own loopback port, against a fake of the online service: hosting,
// search, join and quick join, relaying through the host, a full session,
// kicks, the race states (a start reaching a client still joining too),
// the shared clock, leaving and losing the host.
// Every wait is bounded by a deadline.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "gamelib/net/tests/MatchMakerHarness.h"

namespace NET {
namespace test {
namespace matchmaker_session_test {
namespace {

// Runs several matchmakers against one fake service and checks the states, errors and member lists
// they report. A test adds peers, lets Host open a session and Join bring others in, then acts and
// waits with Run, which steps the peers added so far. Results are read from cb, which records what
// the application was told, and link.hosted, which holds what the service lists. The create and
// query settings belong to the fixture and are changed before the call that uses them. Several
// tests skip the network and hand bytes or clock replies straight to a matchmaker.
constexpr uint32_t kLoopback = 0x7F000001u;

bool Has(const std::vector<uint64_t>& v, uint64_t x) { return std::find(v.begin(), v.end(), x) != v.end(); }

class MatchMakerSessionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    UGNetAddress::OverrideLocalAddress(kLoopback);
    create.m_matchType = MATCH_STANDARD;
    create.m_gameType = 3;
    create.m_publicSlots = 4;
    query.m_matchType = MATCH_STANDARD;
    query.m_gameType = 3;
  }
  void TearDown() override { UGNetAddress::OverrideLocalAddress(0); }

  // Peers live on the heap, so the returned reference stays valid while the vector grows. EXPECT
  // is used because ASSERT needs a function that returns void.
  MMPeer& AddPeer(uint64_t id, const char* nick) {
    peers.emplace_back(new MMPeer(service, id, nick));
    all.push_back(peers.back().get());
    EXPECT_TRUE(peers.back()->Start());
    return *peers.back();
  }
  bool Run(const std::function<bool()>& done, uint32_t limitMs = 10000) { return RunUntil(all, done, limitMs); }

  // A failed ASSERT here returns from this helper only; the test that called it runs on with the
  // failure recorded.
  void Host(MMPeer& h) {
    h.mm.CreateSession(&create);
    ASSERT_TRUE(Run([&] { return h.mm.GetState() == MM_STATE_LOBBY; }));
  }
  // expectClients counts the host and the joiner too, as the joiner sees it: the second machine
  // joins with 2, the third with 3. The other members may hear of the joiner later, so tests wait
  // for their counts separately.
  void Join(MMPeer& c, uint32_t expectClients) {
    c.mm.QuickJoin(&query, nullptr);
    ASSERT_TRUE(Run([&] { return c.mm.GetState() == MM_STATE_LOBBY && c.mm.GetNumClients() == expectClients; }))
        << "state " << c.mm.GetState() << " clients " << c.mm.GetNumClients() << " members "
        << c.mm.MemberCountForTests();
  }

  FakeService service;
  std::vector<std::unique_ptr<MMPeer>> peers;
  // Plain pointers to the objects owned by peers; whoever clears one vector has to clear the other
  // before the next wait.
  std::vector<MMPeer*> all;
  COLS_NetSessionCreateFormat create;
  COLS_NetSessionQueryFormat query;
};

TEST_F(MatchMakerSessionTest, HostSearchJoinQuickJoinRelayAndLeave) {
  MMPeer& host = AddPeer(0x1001, "Host");
  MMPeer& a = AddPeer(0x2002, "Alice");
  MMPeer& b = AddPeer(0x3003, "Bob");
  Host(host);
  EXPECT_EQ(host.cb.StateList(), (std::vector<int32_t>{MM_STATE_CREATING, MM_STATE_LOBBY}));
  EXPECT_TRUE(host.mm.IsHost());
  EXPECT_EQ(host.link.hosted->keys["gamemode"], "openwaiting");
  // The host's id is published in hexadecimal without a prefix: 0x1001 becomes 1001.
  EXPECT_EQ(host.link.hosted->keys["hostuid"], "1001");
  EXPECT_EQ(host.link.hosted->keys["numplayers"], "1");

  SearchRecorder search;
  a.mm.SearchSession(&query, 10, &search);
  ASSERT_TRUE(Run([&] { return search.calls == 1; }));
  ASSERT_EQ(search.count, 1u);
  EXPECT_EQ(search.hosts->GetHost(0)->GetUID(), 0x1001u);
  a.mm.JoinSession(search.hosts->GetHost(0));
  ASSERT_TRUE(Run([&] { return a.mm.GetNumClients() == 2 && host.mm.GetNumClients() == 2; }));
  // A search returns to idle before the join begins. The quick join below has one state for both
  // steps and goes from there to the lobby.
  EXPECT_EQ(a.cb.StateList(),
            (std::vector<int32_t>{MM_STATE_SEARCHING, MM_STATE_IDLE, MM_STATE_JOINING, MM_STATE_LOBBY}));
  EXPECT_EQ(a.cb.joined, (std::vector<uint64_t>{0x1001}));
  EXPECT_EQ(host.cb.joined, (std::vector<uint64_t>{0x2002}));

  Join(b, 3);
  ASSERT_TRUE(Run([&] { return a.mm.GetNumClients() == 3 && host.mm.GetNumClients() == 3; }));
  EXPECT_EQ(b.cb.StateList(), (std::vector<int32_t>{MM_STATE_QUICKJOINING, MM_STATE_LOBBY}));
  EXPECT_TRUE(Has(b.cb.joined, 0x1001) && Has(b.cb.joined, 0x2002));
  EXPECT_EQ(a.cb.joined, (std::vector<uint64_t>{0x1001, 0x3003}));
  EXPECT_EQ(host.link.hosted->keys["numplayers"], "3");

  // Everyone sees the lobby in the same order, with distinct indices.
  for (MMPeer* p : all) {
    std::vector<COLS_NetPlayer*> players;
    p->mm.GetPlayers(&players);
    ASSERT_EQ(players.size(), 3u);
    EXPECT_EQ(players[0]->GetUID(), 0x1001u);
    EXPECT_EQ(players[1]->GetUID(), 0x2002u);
    EXPECT_EQ(players[2]->GetUID(), 0x3003u);
    EXPECT_EQ(players[2]->GetLobbyIndex(), 2);
    EXPECT_EQ(std::u16string(players[1]->GetNick()), u"Alice");
  }

  // Client to client through the host, and a client's broadcast.
  BitStream toA;
  toA.WriteUInt8(64);
  toA.WriteUInt32(0xCAFE);
  ASSERT_TRUE(b.mm.SendTo(b.mm.GetPlayerByMachineId(0x2002), &toA, MM_CHANNEL_SESSION, PRIORITY_CHANNEL_DEFAULT,
                          SEND_FLAGS_CHANNEL_DEFAULT));
  BitStream all3;
  all3.WriteUInt8(65);
  ASSERT_TRUE(a.mm.Broadcast(&all3, MM_CHANNEL_SESSION, PRIORITY_CHANNEL_DEFAULT, SEND_FLAGS_CHANNEL_DEFAULT));
  ASSERT_TRUE(Run([&] { return !a.cb.messages.empty() && !host.cb.messages.empty() && !b.cb.messages.empty(); }));
  // The sender is Bob, not the host that passed the message on.
  EXPECT_EQ(a.cb.messages[0].first, 0x3003u);
  // WriteUInt32 puts the low byte first, so 0xCAFE follows the leading 64 as FE CA 00 00.
  EXPECT_EQ(a.cb.messages[0].second, (std::vector<uint8_t>{64, 0xFE, 0xCA, 0, 0}));
  EXPECT_EQ(host.cb.messages[0].first, 0x2002u);
  EXPECT_EQ(b.cb.messages[0].first, 0x2002u);
  EXPECT_EQ(b.cb.messages[0].second, (std::vector<uint8_t>{65}));

  // A client leaves: everyone else hears of it.
  b.mm.LeaveSession();
  ASSERT_TRUE(Run([&] { return b.mm.GetState() == MM_STATE_IDLE && Has(host.cb.left, 0x3003) && Has(a.cb.left, 0x3003); }));
  EXPECT_EQ(b.cb.states.back(), std::make_pair(int32_t(MM_STATE_IDLE), 0));
  EXPECT_EQ(host.mm.GetNumClients(), 2u);
  EXPECT_EQ(host.link.hosted->keys["numplayers"], "2");

  // The host leaves: the client loses it and leaves by itself.
  host.mm.LeaveSession();
  ASSERT_TRUE(Run([&] { return host.mm.GetState() == MM_STATE_IDLE && a.mm.GetState() == MM_STATE_IDLE; }));
  EXPECT_EQ(a.cb.disconnects, (std::vector<std::pair<uint32_t, uint32_t>>{{MM_ERROR_HOST_LOST, MM_REASON_GENERIC}}));
  EXPECT_TRUE(a.cb.errors.empty());
  EXPECT_FALSE(host.link.hosted->listed);

  // A second session on the same objects works like the first.
  Host(host);
  Join(a, 2);
}

TEST_F(MatchMakerSessionTest, FullSessionRefusesFurtherJoins) {
  // The host takes one of the public slots, so 2 leaves room for Alice alone.
  create.m_publicSlots = 2;
  MMPeer& host = AddPeer(0x1001, "Host");
  MMPeer& a = AddPeer(0x2002, "Alice");
  MMPeer& b = AddPeer(0x3003, "Bob");
  Host(host);
  Join(a, 2);

  // The search no longer offers a full session...
  b.mm.QuickJoin(&query, nullptr);
  ASSERT_TRUE(Run([&] { return !b.cb.errors.empty() && b.mm.GetState() == MM_STATE_IDLE; }));
  EXPECT_EQ(b.cb.errors[0], std::make_pair(uint32_t(MM_ERROR_QUICKJOIN), uint32_t(MM_REASON_NONE_LEFT)));

  // ...and a join with an older host record is answered "full".
  COLS_NetHost stale(host.link.hosted);
  // The record comes straight from the service entry and passes by the search, so the refusal has
  // to come from the host itself.
  b.mm.JoinSession(&stale);
  ASSERT_TRUE(Run([&] { return b.cb.errors.size() == 2 && b.mm.GetState() == MM_STATE_IDLE; }));
  EXPECT_EQ(b.cb.errors[1], std::make_pair(uint32_t(MM_ERROR_JOIN), uint32_t(MM_REASON_SESSION_FULL)));
  EXPECT_EQ(host.mm.GetNumClients(), 2u);
  EXPECT_TRUE(host.cb.errors.empty());
}

TEST_F(MatchMakerSessionTest, QuickJoinMovesOnWhenAHostRefuses) {
  // Host A advertises room it no longer has; the quick join tries it first
  // (more open slots), is refused, and joins B without any error.
  MMPeer& hostA = AddPeer(0x1001, "HostA");
  MMPeer& hostB = AddPeer(0x1002, "HostB");
  MMPeer& c = AddPeer(0x3003, "Rider");
  create.m_publicSlots = 1;
  // Host waits for the lobby, so the session with one slot is made before the shared setting
  // changes to 4.
  Host(hostA);
  create.m_publicSlots = 4;
  Host(hostB);
  // Host A now shows 8 - 1 = 7 open slots against 4 - 1 = 3 for B and is tried first, though its
  // single slot is taken by A itself.
  hostA.link.hosted->keys["maxplayers"] = "8";
  c.mm.QuickJoin(&query, nullptr);
  ASSERT_TRUE(Run([&] { return c.mm.GetState() == MM_STATE_LOBBY && c.mm.GetNumClients() == 2; }));
  EXPECT_TRUE(c.cb.errors.empty());
  EXPECT_EQ(c.mm.GetHostPlayer()->GetUID(), 0x1002u);
  EXPECT_EQ(c.cb.StateList(), (std::vector<int32_t>{MM_STATE_QUICKJOINING, MM_STATE_LOBBY}));

  // When every host refuses, one error ends the quick join.
  MMPeer& d = AddPeer(0x4004, "Late");
  // With A still showing 7 open slots and B now 8 - 2 = 6, neither record looks full, yet both
  // hosts refuse: A has no slot left and B takes no joins.
  hostB.link.hosted->keys["maxplayers"] = "8";
  hostB.mm.SetJoinable(false);
  d.mm.QuickJoin(&query, nullptr);
  ASSERT_TRUE(Run([&] { return !d.cb.errors.empty() && d.mm.GetState() == MM_STATE_IDLE; }));
  EXPECT_EQ(d.cb.errors, (std::vector<std::pair<uint32_t, uint32_t>>{{MM_ERROR_QUICKJOIN, MM_REASON_NONE_LEFT}}));
}

TEST_F(MatchMakerSessionTest, AbortedQuickJoinEndsWithItsReason) {
  MMPeer& c = AddPeer(0x3003, "Rider");
  c.link.browseBusyPolls = 1000000;  // the list never comes
  c.mm.QuickJoin(&query, nullptr);
  c.mm.Frame(0.016f);
  c.mm.AbortQuickJoin();
  ASSERT_TRUE(Run([&] { return !c.cb.errors.empty(); }));
  EXPECT_EQ(c.cb.errors[0], std::make_pair(uint32_t(MM_ERROR_QUICKJOIN), uint32_t(MM_REASON_ABORTED)));

  // A search without an answer within 10 s still completes, empty.
  SearchRecorder search;
  ASSERT_TRUE(Run([&] { return c.mm.GetState() == MM_STATE_IDLE; }));
  c.mm.SearchSession(&query, 10, &search);
  // Each step counts as one second of frame time, so the 10 s pass after about ten steps; the
  // 10000 is the limit in real milliseconds.
  ASSERT_TRUE(RunUntil(all, [&] { return search.calls == 1; }, 10000, 1.0f));
  EXPECT_EQ(search.result, 0);
  EXPECT_EQ(search.count, 0u);
  EXPECT_EQ(c.mm.GetState(), MM_STATE_IDLE);
}

TEST_F(MatchMakerSessionTest, SeventeenthMachineIsRefused) {
  create.m_publicSlots = 16;
  MMPeer& host = AddPeer(0x1000, "Host");
  Host(host);
  // JoinSession takes a pointer, so the records are kept alive until the test ends and not just
  // for one round of the loop.
  std::vector<std::unique_ptr<COLS_NetHost>> targets;
  for (uint64_t i = 1; i < 16; ++i) {
    MMPeer& c = AddPeer(0x1000 + i, "Rider");
    targets.emplace_back(new COLS_NetHost(host.link.hosted));
    c.mm.JoinSession(targets.back().get());
    ASSERT_TRUE(Run([&] { return c.mm.GetState() == MM_STATE_LOBBY; })) << i;
  }
  ASSERT_TRUE(Run([&] { return host.mm.GetNumClients() == 16; }));
  MMPeer& late = AddPeer(0x2000, "Late");
  COLS_NetHost target(host.link.hosted);
  late.mm.JoinSession(&target);
  ASSERT_TRUE(Run([&] { return !late.cb.errors.empty(); }));
  EXPECT_EQ(late.cb.errors[0], std::make_pair(uint32_t(MM_ERROR_JOIN), uint32_t(MM_REASON_SESSION_FULL)));
  EXPECT_EQ(host.mm.GetNumClients(), 16u);
}

TEST_F(MatchMakerSessionTest, KickedMachineIsToldAndDroppedEverywhere) {
  MMPeer& host = AddPeer(0x1001, "Host");
  MMPeer& a = AddPeer(0x2002, "Alice");
  MMPeer& b = AddPeer(0x3003, "Bob");
  Host(host);
  Join(a, 2);
  Join(b, 3);
  ASSERT_TRUE(Run([&] { return a.mm.GetNumClients() == 3; }));

  a.mm.KickPlayer(0x3003, 5);       // not the host: only logged
  host.mm.KickPlayer(0x1001, 5);    // the host itself: only logged
  host.mm.KickPlayer(0x9999, 5);    // unknown: only logged
  host.mm.KickPlayer(0x2002, 42);
  host.mm.KickPlayer(0x2002, 43);   // already kicked: only logged
  ASSERT_TRUE(Run([&] { return !a.cb.errors.empty(); }));
  // Reason 42 arrives as the second value. Had the repeated kick replaced the first one, it would
  // be 43.
  EXPECT_EQ(a.cb.errors[0], std::make_pair(uint32_t(MM_ERROR_KICKED), 42u));
  // The remaining members are told of a kick as of any other leaving, without an error.
  ASSERT_TRUE(Run([&] { return Has(host.cb.left, 0x2002) && Has(b.cb.left, 0x2002); }));
  EXPECT_EQ(host.mm.GetNumClients(), 2u);
  EXPECT_TRUE(b.cb.errors.empty());
  EXPECT_TRUE(host.cb.errors.empty());
}

TEST_F(MatchMakerSessionTest, RaceStatesClockAndBackToLobby) {
  MMPeer& host = AddPeer(0x1001, "Host");
  MMPeer& a = AddPeer(0x2002, "Alice");
  Host(host);
  Join(a, 2);
  // The client's clock follows the host's once synchronised.
  ASSERT_TRUE(Run([&] { return a.mm.IsClockSynchronised(); }));
  // Signed 64-bit arithmetic, since either clock may be ahead and an unsigned difference would
  // wrap to a huge value.
  const int64_t skew = int64_t(a.mm.GetNetTime()) - int64_t(host.mm.GetNetTime());
  EXPECT_LT(std::llabs(skew), 200);

  host.cb.states.clear();
  a.cb.states.clear();
  host.mm.StartGame();
  ASSERT_TRUE(Run([&] { return host.mm.GetState() == MM_STATE_INGAME && a.mm.GetState() == MM_STATE_INGAME; }));
  EXPECT_EQ(host.link.hosted->keys["gamemode"], "openplaying");
  // The race goes straight from the lobby to starting; the arbitration states of a rated race do
  // not appear.
  EXPECT_EQ(a.cb.StateList(), (std::vector<int32_t>{MM_STATE_STARTING, MM_STATE_INGAME}));
  EXPECT_EQ(host.link.usageReports, 1);

  host.mm.InnerEndGame();
  a.mm.InnerEndGame();
  ASSERT_TRUE(Run([&] { return host.mm.GetState() == MM_STATE_ENDED && a.mm.GetState() == MM_STATE_ENDED; }));
  // The service lists the session as waiting again once the race has ended, before anyone returns
  // to the lobby.
  EXPECT_EQ(host.link.hosted->keys["gamemode"], "openwaiting");
  a.mm.InnerEndGame();  // not in the race: ignored
  EXPECT_EQ(a.mm.GetState(), MM_STATE_ENDED);
  host.mm.BackToLobby();
  a.mm.BackToLobby();
  // BackToLobby takes effect within the call, as no step lies in between. A second MM_STATE_ENDING
  // in the list would show that the repeated InnerEndGame had been obeyed.
  EXPECT_EQ(a.cb.StateList(), (std::vector<int32_t>{MM_STATE_STARTING, MM_STATE_INGAME, MM_STATE_ENDING,
                                                    MM_STATE_ENDED, MM_STATE_LOBBY}));
  EXPECT_TRUE(host.cb.errors.empty());
  EXPECT_TRUE(a.cb.errors.empty());
}

// A start reaching a client that is still joining: where the session lets
// players join a running race the joiner becomes a spectator and its race
// does not start; elsewhere it is a start out of place and the joiner's
// connection is closed.
TEST_F(MatchMakerSessionTest, StartReachingAJoiningClient) {
  struct Case {
    bool joinInProgress;
    bool spectator;
  };
  for (const Case c : {Case{true, true}, Case{false, false}}) {
    SCOPED_TRACE(c.joinInProgress ? "joining in progress allowed" : "no joining in progress");
    // Both vectors go together, as all points into peers. The service lives on through both cases,
    // so the join below uses the new host's record and does not search.
    peers.clear();
    all.clear();
    create.m_joinInProgress = c.joinInProgress;
    MMPeer& host = AddPeer(0x1001, "Host");
    MMPeer& a = AddPeer(0x2002, "Alice");
    Host(host);
    COLS_NetHost target(host.link.hosted);
    a.mm.JoinSession(&target);
    // The host's answer has come (the joiner knows its members) but the
    // join has not ended yet.
    ASSERT_TRUE(Run([&] { return a.mm.GetState() == MM_STATE_JOINING && a.mm.MemberCountForTests() > 0; }));
    const uint8_t start[] = {MM_MSG_START_GAME};
    // Handed to the joiner as if it came from the host, which itself starts no race; this fixes
    // the moment of arrival while the join is still open.
    a.mm.DeliverMessage(0x1001, MM_CHANNEL_SESSION, start, 1);
    ASSERT_TRUE(Run([&] { return a.mm.GetState() != MM_STATE_JOINING; }));
    ASSERT_TRUE(Run([&] { return a.mm.GetState() == MM_STATE_LOBBY_SPECTATOR || !a.cb.errors.empty(); }));
    EXPECT_EQ(a.mm.GetLocalClient()->IsSpectator(), c.spectator);
    EXPECT_EQ(a.mm.GetState() == MM_STATE_LOBBY_SPECTATOR, c.spectator);
    EXPECT_EQ(a.cb.errors.empty(), c.spectator);
    for (const auto& state : a.cb.states) EXPECT_NE(state.first, MM_STATE_STARTING) << "the joiner's race started";
  }
}

TEST_F(MatchMakerSessionTest, ClockReplyWeightsTheNextInterval) {
  MMPeer& a = AddPeer(0x2002, "Alice");
  struct Case {
    int32_t secondOffsetDelta;
    float interval;
  };
  // The size of the change counts, not its sign: up to 30 the interval is 10, from 60 on it is 1,
  // and between them it falls in a line. For 45 that is 10 - 9 * (45 - 30) / (60 - 30) = 5.5.
  const Case cases[] = {{20, 10.0f}, {-20, 10.0f}, {30, 10.0f}, {45, 5.5f}, {60, 1.0f}, {80, 1.0f}};
  for (const Case& c : cases) {
    // First reply sets an offset of 5000 (n - h - rtt/2 = 5100 - 90 - 10).
    a.mm.ApplyClockReply(5080, 90, 5100);
    // A smaller host time raises the offset by the same amount. With a delta of 45 the host time
    // is 45 and the offset 5100 - 45 - 10 = 5045.
    const uint32_t h2 = static_cast<uint32_t>(int64_t(90) - c.secondOffsetDelta);
    a.mm.ApplyClockReply(5080, h2, 5100);
    EXPECT_FLOAT_EQ(a.mm.GetClockInterval(), c.interval) << c.secondOffsetDelta;
    EXPECT_TRUE(a.mm.IsClockSynchronised());
  }
  a.mm.ResetTimeSync();
  EXPECT_FALSE(a.mm.IsClockSynchronised());
  // The last case left the interval at 1, so 10 shows that the reset restored it.
  EXPECT_FLOAT_EQ(a.mm.GetClockInterval(), 10.0f);
}

TEST_F(MatchMakerSessionTest, ErrorsAreRaisedOnceAndCloseTheSession) {
  MMPeer& host = AddPeer(0x1001, "Host");
  Host(host);
  host.mm.ForceCloseConnection();
  host.mm.ForceCloseConnection();  // already in error: dropped
  // The error is raised inside the call; the session itself is closed by the next frame.
  ASSERT_EQ(host.cb.errors.size(), 1u);
  EXPECT_EQ(host.cb.errors[0], std::make_pair(uint32_t(MM_ERROR_FORCED_CLOSE), uint32_t(MM_REASON_GENERIC)));
  host.mm.Frame(0.016f);
  EXPECT_EQ(host.mm.GetState(), MM_STATE_IDLE);
  EXPECT_EQ(host.cb.states.back(), std::make_pair(int32_t(MM_STATE_IDLE), 0));

  // A connection error of the service closes the session with its reason.
  Host(host);
  host.link.connectionErrors = {2};
  // A new session can raise an error again, so the rule of one error holds per session. The list
  // was not cleared, hence size 2.
  ASSERT_TRUE(Run([&] { return host.cb.errors.size() == 2 && host.mm.GetState() == MM_STATE_IDLE; }));
  EXPECT_EQ(host.cb.errors[1], std::make_pair(uint32_t(MM_ERROR_SESSION), uint32_t(MM_REASON_CABLE)));

  // Operations refused outside the idle state change nothing.
  Host(host);
  // Comparing the number of recorded states also catches a state that was entered and left again.
  const size_t before = host.cb.states.size();
  host.mm.CreateSession(&create);
  host.mm.QuickJoin(&query, nullptr);
  host.mm.JoinSessionByInvite(nullptr);
  EXPECT_EQ(host.cb.states.size(), before);
  EXPECT_EQ(host.mm.GetState(), MM_STATE_LOBBY);
}

TEST_F(MatchMakerSessionTest, JoinFailuresReportTheirReasons) {
  MMPeer& a = AddPeer(0x2002, "Alice");
  struct Case {
    const char* name;
    bool refuseCookie;
    bool directlyQueryable;
    int natResult;
    uint32_t reason;
  };
  // No host listens on the negotiated address in any case: the reply
  // never comes only where a peer was reached.
  const Case cases[] = {
      {"cookie refused", true, false, 0, MM_REASON_GENERIC},
      {"negotiation timed out", false, false, 1, MM_REASON_TIMEOUT},
      {"negotiation failed", false, false, 7, MM_REASON_GENERIC},
  };
  for (const Case& c : cases) {
    FakeServer& server = service.Add();
    // False in each case, so that the join has to go through negotiation.
    server.directlyQueryable = c.directlyQueryable;
    a.link.refuseCookie = c.refuseCookie;
    a.link.natResult = c.natResult;
    COLS_NetHost host(&server);
    // One matchmaker runs all cases, so its errors are cleared here and it is awaited idle before
    // the next join.
    a.cb.errors.clear();
    a.mm.JoinSession(&host);
    ASSERT_TRUE(Run([&] { return !a.cb.errors.empty() && a.mm.GetState() == MM_STATE_IDLE; })) << c.name;
    EXPECT_EQ(a.cb.errors[0], std::make_pair(uint32_t(MM_ERROR_JOIN), c.reason)) << c.name;
  }
  a.cb.errors.clear();
  a.mm.JoinSessionByInvite(nullptr);
  EXPECT_EQ(a.cb.errors[0], std::make_pair(uint32_t(MM_ERROR_JOIN), uint32_t(MM_REASON_OTHER)));
}

TEST_F(MatchMakerSessionTest, NegotiatedAddressReachesTheHost) {
  MMPeer& host = AddPeer(0x1001, "Host");
  MMPeer& a = AddPeer(0x2002, "Alice");
  Host(host);
  host.link.hosted->directlyQueryable = false;
  a.link.natPeer = UGNetAddress(kLoopback, host.transport.GetLocalAddr().GetPort());
  Join(a, 2);
  // Same public address: the private address is used without negotiation.
  a.mm.LeaveSession();
  ASSERT_TRUE(Run([&] { return a.mm.GetState() == MM_STATE_IDLE && host.mm.GetNumClients() == 1; }));
  host.link.hosted->hasPrivate = true;
  host.link.hosted->privateIp = kLoopback;
  host.link.hosted->privatePort = host.transport.GetLocalAddr().GetPort();
  host.link.hosted->publicIp = a.link.publicIp;
  a.link.natPeer = UGNetAddress();  // a negotiation would fail
  Join(a, 2);
}

TEST_F(MatchMakerSessionTest, ForgedMatchmakingMessagesAreRefused) {
  MMPeer& host = AddPeer(0x1001, "Host");
  MMPeer& a = AddPeer(0x2002, "Alice");
  MMPeer& b = AddPeer(0x3003, "Bob");
  Host(host);
  Join(a, 2);
  Join(b, 3);
  ASSERT_TRUE(Run([&] { return a.mm.GetNumClients() == 3; }));

  // Layout of a kick: 24 bytes with the kind at 0, the target id at 8 to 15 and the reason at 16.
  auto kick = [](uint64_t target) {
    std::vector<uint8_t> m(24, 0);
    m[0] = MM_MSG_KICK;
    std::memcpy(&m[8], &target, 8);  // little-endian on this platform
    m[16] = 9;
    return m;
  };
  auto record = [](uint64_t id, uint32_t cutBytes) {
    COLS_NetClient c;
    c.SetMachineId(id);
    c.BindToProfile("Mallory", id, 0);
    BitStream s;
    s.WriteUInt8(MM_MSG_CLIENT_INFO);
    c.Serialize(s);
    std::vector<uint8_t> m(s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize());
    // Cuts bytes off the end but keeps at least the kind byte, so the result is never empty and
    // the size cannot go below 1.
    m.resize(m.size() - std::min<size_t>(cutBytes, m.size() - 1));
    return m;
  };
  struct Case {
    const char* name;
    MMPeer* to;
    uint64_t from;
    std::vector<uint8_t> bytes;
  };
  std::vector<uint8_t> shortKick = kick(0x2002);
  // 23 bytes instead of 24: sender and target are right, the length alone is not.
  shortKick.pop_back();
  std::vector<uint8_t> removeHost(16, 0);
  removeHost[0] = MM_MSG_CLIENT_REMOVED;
  const uint64_t hostId = 0x1001;
  std::memcpy(&removeHost[8], &hostId, 8);
  // The messages fail for one of three reasons: the sender may not send them, the length or kind
  // is invalid, or the content does not fit the receiver, such as news of a member it already
  // knows. They run one after another on the same session, so each has to leave it unchanged for
  // the next.
  const std::vector<Case> cases = {
      {"kick from a client", &a, 0x3003, kick(0x2002)},
      {"short kick from the host", &a, 0x1001, shortKick},
      {"start from a client", &a, 0x3003, {MM_MSG_START_GAME}},
      {"removal from a client", &a, 0x3003, removeHost},
      {"removal of the host", &a, 0x1001, removeHost},
      {"client info from a client", &a, 0x3003, record(0x4004, 0)},
      {"truncated client info", &a, 0x1001, record(0x4004, 3)},
      {"client info about myself", &a, 0x1001, record(0x2002, 0)},
      {"client info about a member", &a, 0x1001, record(0x3003, 0)},
      {"arbitration from a client", &a, 0x3003, {MM_MSG_ARBITRATION_START}},
      {"clock reply from a client", &a, 0x3003, {MM_MSG_CLOCK_REPLY, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0}},
      {"reserved kind", &a, 0x1001, {0}},
      {"empty", &a, 0x1001, {}},
      {"unknown sender", &host, 0x7777, {MM_MSG_CONNECTION_ESTABLISHED}},
      {"client info to the host", &host, 0x2002, record(0x4004, 0)},
      {"kick to the host", &host, 0x2002, kick(0x1001)},
      {"repeated connection established", &host, 0x2002, {MM_MSG_CONNECTION_ESTABLISHED}},
      {"short clock request", &host, 0x2002, {MM_MSG_CLOCK_REQUEST, 0, 0}},
  };
  for (const Case& c : cases) {
    // An empty vector may give a null pointer with its length of 0, so DeliverMessage has to look
    // at the length before the bytes.
    c.to->mm.DeliverMessage(c.from, MM_CHANNEL_SESSION, c.bytes.data(), static_cast<uint32_t>(c.bytes.size()));
    // Frames run for everyone, because an effect may surface later or on another machine.
    for (MMPeer* p : all) p->mm.Frame(0.016f);
    for (MMPeer* p : all) {
      EXPECT_TRUE(p->cb.errors.empty()) << c.name;
      EXPECT_EQ(p->mm.GetState(), MM_STATE_LOBBY) << c.name;
      EXPECT_EQ(p->mm.GetNumClients(), 3u) << c.name;
    }
  }
  // The same kick from the host is taken.
  const std::vector<uint8_t> real = kick(0x2002);
  // The bytes are the same as in the first case and the sender alone differs, which shows that the
  // kick was turned down there for its sender. Reason 9 from byte 16 is reported within the call.
  a.mm.DeliverMessage(0x1001, MM_CHANNEL_SESSION, real.data(), static_cast<uint32_t>(real.size()));
  EXPECT_EQ(a.cb.errors, (std::vector<std::pair<uint32_t, uint32_t>>{{MM_ERROR_KICKED, 9u}}));
}

TEST_F(MatchMakerSessionTest, JoinWithATakenMachineIdIsRefused) {
  MMPeer& host = AddPeer(0x1001, "Host");
  MMPeer& a = AddPeer(0x2002, "Alice");
  Host(host);
  Join(a, 2);
  MMPeer& twin = AddPeer(0x2002, "Twin");
  COLS_NetHost target(host.link.hosted);
  twin.mm.JoinSession(&target);
  ASSERT_TRUE(Run([&] { return !twin.cb.errors.empty(); }));
  // Two of four slots are still open, so the refusal is about the id and gets MM_REASON_OTHER, not
  // MM_REASON_SESSION_FULL.
  EXPECT_EQ(twin.cb.errors[0], std::make_pair(uint32_t(MM_ERROR_JOIN), uint32_t(MM_REASON_OTHER)));
  EXPECT_EQ(host.mm.GetNumClients(), 2u);
  EXPECT_TRUE(a.cb.errors.empty());
}

}  // namespace
}  // namespace matchmaker_session_test
}  // namespace test
}  // namespace NET
