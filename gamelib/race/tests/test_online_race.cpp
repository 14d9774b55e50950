// The online race between two peers in one process over an in-memory
// session with a clock the test moves: the synchronised start, the state
// exchange filling both rings with the same frames, a client whose start
// times come late joining the race under way, the finish handshake and
// standings, a player leaving, and messages from peers that must not
// count (host-only kinds from a client, short messages, a client far
// ahead). Then the rules as tables: start moments, settle waits, send
// rates, budget shares and the race order.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/racekinds/CDB_RaceMng.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/race/CNetOnlineRaceMng.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/NetRaceLog.h"
#include "gamelib/race/NetVehicleStateCodec.h"
#include "gamelib/race/RaceTiming.h"
#include "libs/physics/RigidBody.h"
#include "gamelib/race/tests/FakeRaceSession.h"
#include "gamelib/race/tests/NullRaceWorld.h"

namespace {

using nettest::FakeHub;
using nettest::FakeRaceSession;
using M = CNetOnlineRaceMng;

constexpr uint64_t kHostId = 0x100000001ull;
constexpr uint64_t kClientId = 0x200000002ull;
constexpr int kLaps = 2;

// The frames of the states a peer sent and of those its ring took.
struct ExchangeFrames : INetStateExchangeObserver {
  std::vector<uint32_t> sent[2], taken[2], setAside[2];
  void OnStateSent(uint64_t, int32_t v, uint32_t f) override { sent[v].push_back(f); }
  void OnStateReceived(int32_t v, uint32_t f, EVerdict verdict) override {
    (verdict == TAKEN ? taken : setAside)[v].push_back(f);
  }
};

struct Peer {
  std::unique_ptr<FakeRaceSession> session;
  CDB_OLPlayer players[2];
  CRaceOnline* race = nullptr;
  ExchangeFrames exchange;
  M* mng() const { return race->GetManager(); }
};

class TwoPeers : public ::testing::Test {
 protected:
  void SetUp() override {
    SetSimulationFrequency(60.0f);
    // Both players are in the session before either race is made.
    host.session = std::make_unique<FakeRaceSession>(hub, kHostId, true);
    client.session = std::make_unique<FakeRaceSession>(hub, kClientId, false);
    hub.peers = {host.session.get(), client.session.get()};
    MakePeer(host, 0);
    MakePeer(client, 1);
  }
  void TearDown() override {
    SetNetRaceSession(nullptr);
    delete host.race;
    delete client.race;
  }

  void MakePeer(Peer& p, int localIndex) {
    const uint64_t ids[2] = {kHostId, kClientId};
    auto* params = DB::New<SKD_RaceParameters>();
    params->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
    params->m_iLaps = kLaps;
    params->m_iRiderCount = 2;
    for (int i = 0; i < 2; ++i) {
      p.players[i].m_auIds[0] = static_cast<uint32_t>(ids[i]);
      p.players[i].m_auIds[1] = static_cast<uint32_t>(ids[i] >> 32);
      p.players[i].m_bLocal = i == localIndex;
      SKD_VehicleEntry* e = params->NewEntry(i);
      e->m_pOnlinePlayer = &p.players[i];
      e->m_uFlags = SKD_VehicleEntry::HUMAN | (i == localIndex ? 0 : SKD_VehicleEntry::REMOTE);
    }
    SetNetRaceSession(p.session.get());
    p.race = new CRaceOnline;
    ASSERT_TRUE(p.race->Init(params, nullptr));
    p.race->GetManager()->SetExchangeObserver(&p.exchange);
    p.race->Reset();
    p.race->StartProcedure();
  }

  // One frame of 17 ms on both peers, then the messages.
  void Frame() {
    hub.now += 17;
    host.race->UpdateFrame(0.017f, 0.017f);
    client.race->UpdateFrame(0.017f, 0.017f);
    hub.Pump();
  }
  // Runs frames until done holds or the simulated deadline passes.
  bool RunUntil(const std::function<bool()>& done, float seconds = 30.0f) {
    const uint32_t end = hub.now + static_cast<uint32_t>(seconds * 1000.0f);
    while (hub.now < end) {
      if (done()) return true;
      Frame();
    }
    return done();
  }
  bool Racing() const {
    return host.race->GetRaceState() == CAbsRace::STATE_RACING && client.race->GetRaceState() == CAbsRace::STATE_RACING &&
           host.mng()->GetSyncState() == M::SYNC_RACING && client.mng()->GetSyncState() == M::SYNC_RACING;
  }
  // A message as the session would deliver it.
  static void Deliver(M* to, std::vector<uint8_t> bytes, uint64_t from) {
    to->OnMessage(bytes[0], bytes.data(), static_cast<uint32_t>(bytes.size()), from);
  }
  void FinishLocal(Peer& p, int index, float raceTime) {
    SKD_RaceVehicleData* d = p.race->VehicleData(index);
    d->m_poTimes->m_iLaps = kLaps;
    d->m_poTimes->m_fRaceTime = raceTime;
    d->m_poTimes->m_fBestLap = raceTime / kLaps;
    p.race->CheckVehicleFinished(*d);
  }

  FakeHub hub;
  Peer host, client;
};

TEST_F(TwoPeers, StartTogetherAndFillBothRingsWithTheSameFrames) {
  EXPECT_EQ(host.race->GetRaceState(), CAbsRace::STATE_OVER);  // waiting for the network start
  EXPECT_EQ(host.session->racersReady + client.session->racersReady, 0) << "nobody has loaded yet";
  ASSERT_TRUE(RunUntil([&] { return Racing(); }));
  // Both heard every racer ready once: their sessions' loading time ended.
  EXPECT_EQ(host.session->racersReady, 1);
  EXPECT_EQ(client.session->racersReady, 1);
  EXPECT_EQ(host.race->GetRedTime(), client.race->GetRedTime());
  EXPECT_EQ(host.race->GetGreenTime(), client.race->GetGreenTime());
  EXPECT_NE(host.race->GetRedTime(), 0u);
  const uint32_t sentBefore = static_cast<uint32_t>(hub.CountSent(M::MSG_CLIENT_STATE, kClientId));
  const uint32_t start = hub.now;
  ASSERT_TRUE(RunUntil([&] { return hub.now - start >= 4000; }));
  const int32_t steps = host.race->GetStepCount();
  EXPECT_EQ(steps, client.race->GetStepCount());
  EXPECT_GT(steps, 4 * 60);
  // Each peer stored every bike at every step since the red light.
  for (uint32_t f = static_cast<uint32_t>(steps) - 100; f < static_cast<uint32_t>(steps); ++f)
    for (int v = 0; v < 2; ++v) {
      EXPECT_EQ(host.mng()->GetSimulatedFrame(v, f), f) << v;
      EXPECT_EQ(client.mng()->GetSimulatedFrame(v, f), f) << v;
    }
  // The host holds the client's bike at the frames the client sent; the
  // client holds the host's bike at the frames the host sent.
  EXPECT_NE(host.mng()->GetLastReceivedFrame(1), M::kNoFrame);
  const uint32_t hostBike = client.mng()->GetLastReceivedFrame(0);
  ASSERT_NE(hostBike, M::kNoFrame);
  EXPECT_EQ(client.mng()->GetHistoryFrame(0, hostBike), hostBike);
  EXPECT_EQ(host.mng()->GetHistoryFrame(0, hostBike), hostBike);
  EXPECT_LE(host.mng()->GetLastReceivedFrame(1), static_cast<uint32_t>(steps));
  // At most ten client states a second.
  const uint32_t sent = static_cast<uint32_t>(hub.CountSent(M::MSG_CLIENT_STATE, kClientId)) - sentBefore;
  EXPECT_GE(sent, 35u);
  EXPECT_LE(sent, 41u);
  // Nothing is lost on this session: every state one peer sent of its bike
  // is in the other's ring at the same frame, and nothing else is, from the
  // first state on: the exchange numbers states from the red light, when
  // the step count restarts on both peers.
  ASSERT_FALSE(client.exchange.sent[1].empty());
  ASSERT_FALSE(host.exchange.sent[0].empty());
  EXPECT_LT(client.exchange.sent[1].front(), 10u);
  EXPECT_LT(host.exchange.sent[0].front(), 10u);
  EXPECT_EQ(client.exchange.sent[1], host.exchange.taken[1]);
  EXPECT_EQ(host.exchange.sent[0], client.exchange.taken[0]);
  EXPECT_GE(host.exchange.sent[0].size(), 2u * 4u);  // the slowest rate: 0.5 s
  EXPECT_TRUE(host.exchange.setAside[1].empty());
  EXPECT_TRUE(client.exchange.setAside[0].empty());
  EXPECT_TRUE(host.exchange.sent[1].empty());  // a client's own bike is not sent back to it
  EXPECT_EQ(host.mng()->GetDroppedMessages(), 0u);
  EXPECT_EQ(client.mng()->GetDroppedMessages(), 0u);
}

// The online grid lights each rider's disk as its peer says it is ready
// (the manager's ready flag, with its notice to the page). By the agreed
// start each peer has heard every rider ready, the host's rider as well,
// which never announces itself: its word that every racer is ready is its
// own ready.
TEST_F(TwoPeers, EachPeerHearsEveryRiderReadyBeforeTheAgreedStart) {
  struct ReadyNotices : IObject {
    std::vector<int32_t> bikes;
    void OnEvent(IObject*, int32_t code, int32_t data) override {
      if (code == M::NOTIFY_PLAYER_READY) bikes.push_back(data);
    }
  } heardByHost, heardByClient;
  host.mng()->AddListener(&heardByHost);
  client.mng()->AddListener(&heardByClient);
  auto started = [](const Peer& p) { return p.mng()->GetSyncState() >= M::SYNC_WAIT_GREEN; };
  auto ready = [](const Peer& p, int bike) {
    const CNetRemoteObject* e = p.mng()->GetEntry(bike);
    return e && e->Has(CNetRemoteObject::PRESENT | CNetRemoteObject::READY);
  };
  // Each peer's own rider is ready from the race's start procedure.
  EXPECT_TRUE(ready(host, 0));
  EXPECT_TRUE(ready(client, 1));
  bool clientHeardHostBeforeStart = false;
  ASSERT_TRUE(RunUntil([&] {
    clientHeardHostBeforeStart = clientHeardHostBeforeStart || (ready(client, 0) && !started(client));
    return started(host) && started(client);
  }));
  EXPECT_TRUE(clientHeardHostBeforeStart) << "the client's grid never lit the host's rider before the start";
  for (int bike = 0; bike < 2; ++bike) {
    EXPECT_TRUE(ready(host, bike)) << "host, bike " << bike;
    EXPECT_TRUE(ready(client, bike)) << "client, bike " << bike;
  }
  EXPECT_NE(std::find(heardByHost.bikes.begin(), heardByHost.bikes.end(), 1), heardByHost.bikes.end());
  EXPECT_NE(std::find(heardByClient.bikes.begin(), heardByClient.bikes.end(), 0), heardByClient.bikes.end());
  host.mng()->RemoveListener(&heardByHost);
  client.mng()->RemoveListener(&heardByClient);
}

TEST_F(TwoPeers, MessagesThatMustNotCountChangeNothing) {
  ASSERT_TRUE(RunUntil([&] { return Racing(); }));
  ASSERT_TRUE(RunUntil([&] { return host.mng()->GetLastReceivedFrame(1) != M::kNoFrame; }));
  struct Case {
    const char* what;
    bool toHost;
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"all-ready from a client", true, {76}},
      {"start times from a client", true, {78, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}},
      {"host states from a client", true, {81, 0, 0, 0, 0, 0}},
      {"restart sync from a client", true, {88}},
      {"standings from a client", true, {91, 0}},
      {"short start times", false, {78, 1, 2, 3}},
      {"short host states", false, {81, 0x10, 0x00}},
      {"short standings", false, {91, 2, 1, 0, 0, 0}},
      {"standings of too many", false, {91, 13}},
      {"short result", true, {79, 0, 0, 0x80}},
      {"short client state", true, {80, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    M* to = c.toHost ? host.mng() : client.mng();
    const uint64_t from = c.toHost ? kClientId : kHostId;
    const uint32_t dropped = to->GetDroppedMessages();
    const int32_t state = to->GetSyncState();
    const uint32_t last1 = to->GetLastReceivedFrame(1), last0 = to->GetLastReceivedFrame(0);
    const size_t standings = to->GetStandings().size();
    Deliver(to, c.bytes, from);
    EXPECT_EQ(to->GetDroppedMessages(), dropped + 1);
    EXPECT_EQ(to->GetSyncState(), state);
    EXPECT_EQ(to->GetLastReceivedFrame(1), last1);
    EXPECT_EQ(to->GetLastReceivedFrame(0), last0);
    EXPECT_EQ(to->GetStandings().size(), standings);
  }
  // A client state far ahead of the host is logged and dropped.
  NET::BitStream s;
  s.WriteUInt8(M::MSG_CLIENT_STATE);
  const uint32_t ahead = static_cast<uint32_t>(host.race->GetStepCount()) + 65;
  s.WriteIntBits(0u, 20);
  s.WriteIntBits(ahead, 20);
  SNetVehicleState any;
  WriteFullVehicleState(s, any);
  const uint32_t before = host.mng()->GetLastReceivedFrame(1);
  Deliver(host.mng(), std::vector<uint8_t>(s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize()), kClientId);
  EXPECT_EQ(host.mng()->GetLastReceivedFrame(1), before);
  EXPECT_NE(std::string(NetRaceLogLast()).find("CLIENT PACKET FRAME COUNT"), std::string::npos);
  // Messages from a player without an entry are not heard.
  const uint32_t dropped = host.mng()->GetDroppedMessages();
  Deliver(host.mng(), {77}, 0x999);
  EXPECT_EQ(host.mng()->GetDroppedMessages(), dropped + 1);
}

TEST_F(TwoPeers, BothFinishWithTheSameStandings) {
  ASSERT_TRUE(RunUntil([&] { return Racing(); }));
  // The client's bike wins; each owner reports its own finish.
  FinishLocal(client, 1, 95.5f);
  FinishLocal(host, 0, 101.25f);
  ASSERT_TRUE(RunUntil([&] {
    return host.mng()->GetSyncState() == M::SYNC_GAME_ENDED && client.mng()->GetSyncState() == M::SYNC_GAME_ENDED;
  }));
  const auto& a = host.mng()->GetStandings();
  const auto& b = client.mng()->GetStandings();
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  for (size_t i = 0; i < 2; ++i) {
    EXPECT_EQ(a[i].m_uPlayerId, b[i].m_uPlayerId);
    EXPECT_EQ(a[i].m_oResult.m_fRaceTime, b[i].m_oResult.m_fRaceTime);
    EXPECT_EQ(a[i].m_oResult.m_iPosition, static_cast<int32_t>(i));
  }
  EXPECT_EQ(a[0].m_uPlayerId, kClientId);
  EXPECT_FLOAT_EQ(a[0].m_oResult.m_fRaceTime, 95.5f);
  EXPECT_FLOAT_EQ(a[1].m_oResult.m_fRaceTime, 101.25f);
  EXPECT_TRUE(host.session->gameEnded);
  EXPECT_TRUE(client.session->gameEnded);
  ASSERT_EQ(host.session->stats.size(), 2u);
  EXPECT_EQ(host.race->GetOnlineResults().GetResultCount(), 2);
  // The replica of each remote bike took its owner's result when it did
  // not cross the line itself within the wait.
  EXPECT_FLOAT_EQ(host.race->VehicleData(1)->m_poTimes->m_fRaceTime, 95.5f);
  EXPECT_FLOAT_EQ(client.race->VehicleData(0)->m_poTimes->m_fRaceTime, 101.25f);
  // Each race kind is told once the standings are in, and takes them.
  EXPECT_TRUE(host.race->IsRaceKindTold());
  EXPECT_TRUE(client.race->IsRaceKindTold());
}

// A replica crosses the line by its own simulation, a little off its
// owner's crossing (corrections come late on a slow link or machine); the
// owner's result may come before that crossing or after it. Either way
// the replica's record ends with the owner's times, so both peers show
// every bike with the same time.
class FinishOrder : public TwoPeers, public ::testing::WithParamInterface<bool> {};

TEST_P(FinishOrder, AReplicaEndsWithItsOwnersTimes) {
  const bool replicaFirst = GetParam();
  ASSERT_TRUE(RunUntil([&] { return Racing(); }));
  struct Bike {
    Peer& owner;
    Peer& replica;
    int index;
    float time;
  } bikes[] = {{client, host, 1, 95.5f}, {host, client, 0, 101.25f}};
  for (const Bike& b : bikes) {
    SCOPED_TRACE(b.index);
    if (replicaFirst) {
      FinishLocal(b.replica, b.index, b.time + 0.12f);
      FinishLocal(b.owner, b.index, b.time);
      hub.Pump();
    } else {
      FinishLocal(b.owner, b.index, b.time);
      hub.Pump();
      ASSERT_TRUE(b.replica.mng()->GetEntry(b.index)->Has(CNetRemoteObject::WAIT_REPLICA));
      FinishLocal(b.replica, b.index, b.time + 0.12f);
    }
  }
  ASSERT_TRUE(RunUntil([&] {
    return host.mng()->GetSyncState() == M::SYNC_GAME_ENDED && client.mng()->GetSyncState() == M::SYNC_GAME_ENDED;
  }));
  for (const Bike& b : bikes) {
    SCOPED_TRACE(b.index);
    const SKD_RaceTimeRecord& owner = *b.owner.race->VehicleData(b.index)->m_poTimes;
    const SKD_RaceTimeRecord& replica = *b.replica.race->VehicleData(b.index)->m_poTimes;
    EXPECT_FLOAT_EQ(owner.m_fRaceTime, b.time);
    EXPECT_EQ(replica.m_fRaceTime, owner.m_fRaceTime);
    EXPECT_EQ(replica.m_fBestLap, owner.m_fBestLap);
    EXPECT_EQ(replica.m_iLaps, owner.m_iLaps);
  }
  EXPECT_EQ(host.mng()->GetStandings()[0].m_uPlayerId, kClientId);
}

INSTANTIATE_TEST_SUITE_P(TwoPeers, FinishOrder, ::testing::Bool(), [](const ::testing::TestParamInfo<bool>& i) {
  return std::string(i.param ? "the_replica_crosses_first" : "the_owners_result_comes_first");
});

// The online race kind is told of the race's end with the agreed standings
// already in its list: it scores them (an online championship's points).
TEST_F(TwoPeers, TheRaceKindTakesTheAgreedStandings) {
  struct Database {
    Database() : db(CDB_QRBDatabase::Create()) {}
    ~Database() { CDB_QRBDatabase::Destroy(); }
    CDB_QRBDatabase* db;
  } database;
  ASSERT_NE(database.db, nullptr);
  database.db->SetGameMode(DB::ONLINE_QUICKRACE);
  ASSERT_TRUE(RunUntil([&] { return Racing(); }));
  FinishLocal(client, 1, 95.5f);
  FinishLocal(host, 0, 101.25f);
  ASSERT_TRUE(RunUntil([&] { return host.race->IsRaceKindTold() && client.race->IsRaceKindTold(); }));
  EXPECT_EQ(database.db->m_poRaceMng->m_poOLQuickRace->GetResultCount(), 2);
}

TEST_F(TwoPeers, APlayerWhoLeavesRanksAsLeftAndTheRaceEnds) {
  ASSERT_TRUE(RunUntil([&] { return Racing(); }));
  hub.Leave(kClientId);
  CNetRemoteObject* gone = host.mng()->GetEntry(1);
  EXPECT_FALSE(gone->m_uFlags & CNetRemoteObject::PRESENT);
  EXPECT_EQ(gone->m_uFlags & CNetRemoteObject::READY, CNetRemoteObject::READY);
  FinishLocal(host, 0, 120.0f);
  ASSERT_TRUE(RunUntil([&] { return host.mng()->GetSyncState() == M::SYNC_GAME_ENDED; }));
  const auto& s = host.mng()->GetStandings();
  ASSERT_EQ(s.size(), 2u);
  EXPECT_EQ(s[0].m_uPlayerId, kHostId);
  EXPECT_EQ(s[1].m_uPlayerId, kClientId);
  EXPECT_TRUE(s[1].m_oResult.m_bLeft);
  EXPECT_EQ(host.race->GetRaceState(), CAbsRace::STATE_FINISHED);
}

TEST_F(TwoPeers, ThePitBoxMenuLeavesTheRaceRunningAndIsAnnouncedOnce) {
  ASSERT_TRUE(RunUntil([&] { return Racing(); }));
  host.race->SetPause(true, 1);
  host.race->SetPause(true, 1);
  EXPECT_FALSE(host.race->IsPaused());
  Frame();
  EXPECT_EQ(hub.CountSent(M::MSG_ENTER_BOX, kHostId), 1u);
  EXPECT_TRUE(client.mng()->GetEntry(0)->m_uFlags & CNetRemoteObject::IN_BOX);
  host.race->SetPause(false, 1);
  host.race->SetPause(false, 1);
  Frame();
  EXPECT_EQ(hub.CountSent(M::MSG_EXIT_BOX, kHostId), 1u);
  EXPECT_FALSE(client.mng()->GetEntry(0)->m_uFlags & CNetRemoteObject::IN_BOX);
  host.race->SetPause(true, 4);
  EXPECT_TRUE(host.race->IsPaused());
}

// The host's start times reach the client only after the start moment
// they name (a slow machine, a long frame): the client joins the race
// under way, as far into it as the delay, with the frames and the clock of
// the host, and the exchange goes on both ways. Without the catch-up its
// frames would trail the host's by the delay and its riders' times gain it.
struct LateStart {
  const char* what;
  uint32_t pastStartMs;  // how long after the start moment the times arrive
};

void PrintTo(const LateStart& c, std::ostream* os) { *os << c.what; }

class LateStartTimes : public TwoPeers, public ::testing::WithParamInterface<LateStart> {};

TEST_P(LateStartTimes, TheClientJoinsTheRaceUnderWay) {
  std::vector<uint8_t> held;
  hub.filter = [&](const nettest::FakeMessage& m) {
    if (m.bytes[0] != M::MSG_START_TIMES || !held.empty()) return true;
    held = m.bytes;
    return false;
  };
  ASSERT_TRUE(RunUntil([&] { return !held.empty(); }));
  const uint32_t arrives = host.mng()->GetStartMoment() + GetParam().pastStartMs;
  ASSERT_TRUE(RunUntil([&] { return static_cast<int32_t>(hub.now - arrives) >= 0; }));
  EXPECT_EQ(client.mng()->GetSyncState(), M::SYNC_SETTLE);
  Deliver(client.mng(), held, kHostId);
  ASSERT_TRUE(RunUntil([&] { return Racing(); }, 5.0f));
  EXPECT_FALSE(client.session->closed);
  EXPECT_EQ(client.race->GetRedTime(), host.race->GetRedTime());
  const uint32_t joined = hub.now;
  ASSERT_TRUE(RunUntil([&] { return hub.now - joined >= 2000; }));
  EXPECT_NEAR(client.race->GetStepCount(), host.race->GetStepCount(), 1);
  EXPECT_NEAR(client.race->GetRaceClock(), host.race->GetRaceClock(), 0.02f);
  for (int v = 0; v < 2; ++v)
    EXPECT_NEAR(client.race->VehicleData(v)->m_poTimes->m_fRaceTime, host.race->VehicleData(v)->m_poTimes->m_fRaceTime,
                0.02f)
        << v;
  // Each took the other's states since the client joined, and set none aside.
  EXPECT_FALSE(host.exchange.taken[1].empty());
  EXPECT_FALSE(client.exchange.taken[0].empty());
  EXPECT_TRUE(host.exchange.setAside[1].empty());
  EXPECT_EQ(host.mng()->GetDroppedMessages(), 0u);
}

INSTANTIATE_TEST_SUITE_P(TwoPeers, LateStartTimes,
                         ::testing::Values(LateStart{"before the red light", 300},
                                           LateStart{"between the lights", 2000},
                                           LateStart{"after the green light", 4500}),
                         [](const ::testing::TestParamInfo<LateStart>& i) {
                           std::string name = i.param.what;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// A client that stays connected but never says it is ready, while the
// race loads (state 3) or once the clocks settle (state 6), holds the host
// only for the session's ready wait: then the host sends it out of the
// match, ranks it as left, says so in the log and starts the race alone.
struct SilentClient {
  const char* what;
  int32_t hostState;  // the host's state from which the client's readies are lost
};

void PrintTo(const SilentClient& c, std::ostream* os) { *os << c.what; }

class ASilentClient : public TwoPeers, public ::testing::WithParamInterface<SilentClient> {};

TEST_P(ASilentClient, HoldsTheHostOnlyForTheReadyWait) {
  const int32_t state = GetParam().hostState;
  hub.filter = [&](const nettest::FakeMessage& m) {
    return !(m.bytes[0] == M::MSG_READY && m.from == kClientId && host.mng()->GetSyncState() >= state);
  };
  ASSERT_TRUE(RunUntil([&] { return host.mng()->GetSyncState() == state; }));
  const uint32_t from = hub.now;
  const uint32_t wait = host.session->readyWaitMs;
  ASSERT_TRUE(RunUntil([&] { return hub.now - from >= wait - 100; }, 70.0f));
  EXPECT_EQ(host.mng()->GetSyncState(), state) << "the host gave up before the wait was over";
  EXPECT_TRUE(host.session->dropped.empty());
  EXPECT_TRUE(host.mng()->GetEntry(1)->m_uFlags & CNetRemoteObject::PRESENT);

  ASSERT_TRUE(RunUntil([&] { return !host.session->dropped.empty(); }, 1.0f)) << "the host still waits";
  EXPECT_EQ(host.session->dropped, std::vector<uint64_t>{kClientId});
  ASSERT_EQ(host.session->dropLines.size(), 1u);
  EXPECT_NE(host.session->dropLines[0].find("not ready after 60000 ms"), std::string::npos)
      << host.session->dropLines[0];
  EXPECT_FALSE(host.mng()->GetEntry(1)->m_uFlags & CNetRemoteObject::PRESENT);
  ASSERT_TRUE(RunUntil([&] {
    return host.race->GetRaceState() == CAbsRace::STATE_RACING && host.mng()->GetSyncState() == M::SYNC_RACING;
  }, 15.0f));
  // The bike of the rider sent out ranks as left once the host finishes.
  FinishLocal(host, 0, 120.0f);
  ASSERT_TRUE(RunUntil([&] { return host.mng()->GetSyncState() == M::SYNC_GAME_ENDED; }));
  const auto& standings = host.mng()->GetStandings();
  ASSERT_EQ(standings.size(), 2u);
  EXPECT_EQ(standings[1].m_uPlayerId, kClientId);
  EXPECT_TRUE(standings[1].m_oResult.m_bLeft);
}

INSTANTIATE_TEST_SUITE_P(TwoPeers, ASilentClient,
                         ::testing::Values(SilentClient{"while the race loads", M::SYNC_HOST_WAIT_READY},
                                           SilentClient{"while the clocks settle", M::SYNC_SETTLE}),
                         [](const ::testing::TestParamInfo<SilentClient>& i) {
                           std::string name = i.param.what;
                           for (char& c : name)
                             if (c == ' ') c = '_';
                           return name;
                         });

// A race world that keeps what it is told to show.
class ShowingWorld : public NullRaceWorld {
 public:
  void SetShowValue(int32_t value) override { shown = value; }
  int32_t shown = 255;
};

// In a session's box (pause mode 2) the world shows nothing behind the box
// pages; leaving the box shows it again. The race's own pit-box menu
// (mode 1) leaves it shown.
TEST_F(TwoPeers, TheSessionBoxHidesTheWorldUntilTheRiderLeaves) {
  static ShowingWorld world;  // the race releases it when it goes
  world.shown = 255;
  host.race->AdoptRaceWorld(&world);
  ASSERT_TRUE(RunUntil([&] { return Racing(); }));
  host.race->SetPause(true, 1);
  EXPECT_EQ(world.shown, 255);
  host.race->SetPause(false, 1);
  host.race->SetPause(true, 2);
  EXPECT_EQ(world.shown, 0);
  Frame();
  EXPECT_EQ(world.shown, 0);
  host.race->SetPause(false, 2);
  EXPECT_EQ(world.shown, 255);
}

TEST(NetRemoteSmoother, ClosesTheGapThenSnaps) {
  Physics::RigidBody body;
  body.m_vPosition.Set(10.0f, 0.0f, 0.0f);
  body.m_qOrientation.SetRotIdentity();
  body.UpdateVelocities();
  CNetRemoteSmoother s;
  ORV::GMatrix m;
  EXPECT_FALSE(s.Update(m, body, body.m_vPosition, ORV::GVector3(0.0f, 0.0f, 0.0f)));  // inactive
  s.Init(ORV::GVector3(0.0f, 0.0f, 0.0f), body.m_qOrientation);
  s.SetActive(true);
  float gap = 10.0f;
  int frames = 0;
  while (s.Update(m, body, body.m_vPosition, ORV::GVector3(0.0f, 0.0f, 0.0f))) {
    const float now = (body.m_vPosition - s.GetPosition()).Length();
    EXPECT_LT(now, gap);  // always closer
    gap = now;
    ASSERT_LT(++frames, 60) << "never caught up";
  }
  EXPECT_FALSE(s.IsActive());
  EXPECT_EQ(m.GetTranslation().x, 10.0f);  // snapped to the bike's anchor
}

TEST(NetRaceRules, StartMomentsSettleWaitsRatesAndBudget) {
  struct Start {
    uint32_t base, red, green;
  } starts[] = {
      {0, 1014, 3008},
      // base + 1000 leaves 14: the red light moves 14 ms later, not 3.
      {714, 1728, 3722},
  };
  for (const Start& s : starts) {
    uint32_t red = 0, green = 0;
    M::ComputeStartMoments(s.base, 17, red, green);
    EXPECT_EQ(red, s.red) << s.base;
    EXPECT_EQ(green, s.green) << s.base;
  }
  EXPECT_FLOAT_EQ(M::SettleWait(200), 2.0f);
  EXPECT_FLOAT_EQ(M::SettleWait(400), 3.2f);
  EXPECT_FLOAT_EQ(M::SettleWait(0), 2.0f);
  const float intervals[] = {0.125f, 0.15f, 0.25f, 0.3f, 0.3f, 0.5f};
  for (int c = 0; c < 6; ++c) EXPECT_FLOAT_EQ(M::SendInterval(c), intervals[c]);
  const int32_t percent[][2] = {{1, 100}, {8, 100}, {9, 105}, {10, 110}, {12, 110}};
  for (const auto& p : percent) EXPECT_EQ(M::BudgetPercent(p[0]), p[1]) << p[0];
}

TEST(NetRaceRules, RaceOrder) {
  auto R = [](float time, int laps, float progress, bool left = false, bool r0 = false, bool r1 = false) {
    SNetStanding s;
    s.m_oResult.m_fRaceTime = time;
    s.m_oResult.m_iLaps = laps;
    s.m_oResult.m_fProgress = progress;
    s.m_oResult.m_bLeft = left;
    s.m_oResult.m_bResult0 = r0;
    s.m_oResult.m_bResult1 = r1;
    return s;
  };
  struct Case {
    const char* what;
    SNetStanding a, b;
    bool aFirst;
  } cases[] = {
      {"finished: smaller time first", R(100, 3, 0), R(101, 3, 0), true},
      {"present before left", R(300, 1, 500), R(90, 3, 0, true), true},
      {"two left: larger time first", R(90, 3, 0, true), R(95, 3, 0, true), false},
      {"more laps first", R(200, 2, 100), R(150, 1, 50), true},
      {"same laps unfinished: smaller progress first", R(200, 2, 300), R(200, 2, 100), false},
      {"disqualified after", R(100, 3, 0, false, false, true), R(120, 3, 0), false},
      {"retired after racing", R(100, 3, 0, false, true), R(120, 2, 10), false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(CompareRaceStandings(c.a, c.b, 3), c.aFirst) << c.what;
    EXPECT_EQ(CompareRaceStandings(c.b, c.a, 3), !c.aFirst) << c.what;
  }
}

TEST(NetRaceResult, PeerValuesAreChecked) {
  struct Case {
    float time, best;
    int laps, position;
    float wantTime, wantBest;
    int wantLaps, wantPosition;
  } cases[] = {
      {95.0f, 40.0f, 2, 1, 95.0f, 40.0f, 2, 1},
      {-1.0f, 0.0f, 9, 7, 3600.0f, 3600.0f, 3, 1},
      {3600.0f, 1e30f, -4, -1, 3600.0f, 3600.0f, 0, 0},  // a negative position travels as 0
  };
  for (const Case& c : cases) {
    SNetRaceResult r;
    r.m_fRaceTime = c.time;
    r.m_fBestLap = c.best;
    r.m_iLaps = c.laps;
    r.m_iPosition = c.position;
    NET::BitStream s;
    r.Write(s);
    NET::BitStream in(s.GetReadBuffer(), s.GetByteSize());
    SNetRaceResult got;
    ASSERT_TRUE(got.Read(in));
    got.Sanitise(3, 2);
    EXPECT_EQ(got.m_fRaceTime, c.wantTime);
    EXPECT_EQ(got.m_fBestLap, c.wantBest);
    EXPECT_EQ(got.m_iLaps, c.wantLaps);
    EXPECT_EQ(got.m_iPosition, c.wantPosition);
  }
}

}  // namespace
