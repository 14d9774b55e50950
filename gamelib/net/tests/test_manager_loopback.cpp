// The network manager on real loopback sockets: its states, a host with
// several clients, relaying, refusals and LAN discovery. Traffic stays on
// 127.0.0.1; every wait is bounded.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "gamelib/net/tests/PeerHarness.h"
#include "pl/net.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace NET {
namespace test {
namespace manager_loopback_test {
namespace {

// Drives real network managers, each wrapped in a Peer, over UDP sockets and checks the states and
// messages they report. RunUntil steps the listed peers in turn and then tests a condition, so a
// peer left out of the list is not stepped during that wait. Calls that answer
// NET_RESULT_IN_PROGRESS are finished by this stepping, and their outcome is read from lists each
// Peer collects, such as results and received. What the tests share is the static local address,
// set before and put back to 0 after each of them.
constexpr uint32_t kLoopback = 0x7F000001u;
constexpr uint64_t kHost = 0x5000;

class ManagerLoopbackTest : public ::testing::Test {
 protected:
  void SetUp() override { UGNetAddress::OverrideLocalAddress(kLoopback); }
  void TearDown() override { UGNetAddress::OverrideLocalAddress(0); }

  // Steps the peers until done says so or the time is up (real time).
  bool RunUntil(const std::vector<Peer*>& peers, const std::function<bool()>& done, uint32_t limitMs = 10000) {
    const uint32_t start = pl::TickCount();
    // The clock is read between rounds, so a slow step can overrun the limit; a limit of 0 returns
    // false without stepping or testing anything.
    while (pl::TickCount() - start < limitMs) {
      for (Peer* p : peers) p->Step();
      if (done()) return true;
      pl::SleepMs(1);
    }
    return false;
  }
};

// One manager goes through uninitialized, initialized, error, initialized again, open and back to
// uninitialized. Each block relies on the state the one before it left, so the order of the calls
// is part of the test.
TEST_F(ManagerLoopbackTest, StateMachine) {
  Peer p(1);
  UGNetworkManager& m = p.manager;
  EXPECT_EQ(m.GetCurrentState(), NET_STATE_UNINITIALIZED);
  BitStream s;
  EXPECT_FALSE(m.MessageSend(5, s, 1, PRIORITY_MEDIUM, SEND_FLAGS_NONE));
  EXPECT_EQ(m.GetLastError(), NET_ERROR_WRONG_STATE);
  EXPECT_FALSE(m.Reset());
  const std::vector<NetChannelSettings> channels = TestChannels();
  ASSERT_TRUE(m.Init(p.callbacks, channels.data(), 4));
  EXPECT_EQ(m.GetCurrentState(), NET_STATE_INITIALIZED);
  EXPECT_TRUE(m.Init(p.callbacks, channels.data(), 1));  // a second Init changes nothing
  EXPECT_EQ(m.GetChannelCount(), 4u);
  EXPECT_EQ(m.ConnectPeer(UGNetAddress(kLoopback, 9), nullptr), NET_RESULT_FAILED);
  EXPECT_EQ(m.GetLastError(), NET_ERROR_WRONG_STATE);

  // A port that is taken cannot be bound: error state, which Reset leaves.
  pl::Socket taken = pl::SocketCreateUdp();
  // Port 0 lets the system choose a free port. It is read back in network byte order, hence the
  // conversion before Open, and the socket stays open until the checks are done so that the bind
  // really collides.
  ASSERT_TRUE(pl::SocketBind(taken, pl::MakeSockAddr(0, 0)));
  pl::SockAddrIn bound;
  ASSERT_TRUE(pl::SocketGetLocalAddr(taken, &bound));
  EXPECT_FALSE(m.Open(16, pl::NetToHost16(bound.port), 1));
  EXPECT_EQ(m.GetCurrentState(), NET_STATE_ERROR);
  EXPECT_FALSE(m.Init(p.callbacks, channels.data(), 4));
  EXPECT_TRUE(m.Reset());
  EXPECT_EQ(m.GetCurrentState(), NET_STATE_INITIALIZED);
  EXPECT_EQ(m.GetChannelCount(), 4u);  // still configured
  pl::SocketClose(taken);

  ASSERT_TRUE(m.Open(16, 0, 1));
  EXPECT_EQ(m.GetCurrentState(), NET_STATE_OPEN);
  EXPECT_TRUE(m.Open(16, 0, 1));
  EXPECT_NE(m.GetLocalAddr().GetPort(), 0);
  EXPECT_EQ(m.GetLocalAddr().GetUID(), 1u);
  EXPECT_EQ(m.Update(), NET_RESULT_DONE);
  EXPECT_EQ(m.DisconnectPeer(77, false), NET_RESULT_FAILED);
  EXPECT_EQ(m.GetLastError(), NET_ERROR_NO_SUCH_PEER);
  EXPECT_FALSE(m.MessageSend(77, s, 1, PRIORITY_MEDIUM, SEND_FLAGS_NONE));
  EXPECT_TRUE(m.MessageSend(0, s, 1, PRIORITY_MEDIUM, SEND_FLAGS_NONE));  // a broadcast to nobody
  EXPECT_EQ(m.GetConnectionState(77), CONNECTION_STATE_INVALID);
  // For 0.5 the whole frame may take 12288, voice at most 3072 of that, a quarter, and data is
  // left at least 12288 - 3072 = 9216.
  EXPECT_EQ(m.GetMaxFrameBandwidth(0.5f), 12288u);
  EXPECT_EQ(m.GetMaxFrameVoiceBandwidth(0.5f), 3072u);
  EXPECT_EQ(m.GetMinFrameDataBandwidth(0.5f), 12288u - 3072u);
  EXPECT_EQ(m.Uninit(0), NET_RESULT_DONE);
  EXPECT_EQ(m.GetCurrentState(), NET_STATE_UNINITIALIZED);
  EXPECT_EQ(m.GetDesiredState(), NET_STATE_UNINITIALIZED);
  EXPECT_EQ(m.GetChannelCount(), 0u);
}

TEST_F(ManagerLoopbackTest, HostWithClientsExchangesAndRelays) {
  Peer host(kHost);
  ASSERT_TRUE(host.Start(0, 16));
  std::vector<std::unique_ptr<Peer>> clients;
  std::vector<Peer*> all = {&host};
  for (uint64_t i = 0; i < 4; ++i) {
    clients.push_back(std::make_unique<Peer>(0x6000 + i));
    ASSERT_TRUE(clients.back()->Start(0, 4));
    ASSERT_EQ(clients.back()->Connect(host), NET_RESULT_IN_PROGRESS);
    all.push_back(clients.back().get());
  }
  // Both ends are tested because they learn of a connection at different moments: a client may be
  // connected before the host counts it.
  ASSERT_TRUE(RunUntil(all, [&] {
    for (auto& c : clients) {
      if (c->manager.GetConnectionState(kHost) != CONNECTION_STATE_CONNECTED) return false;
    }
    return host.manager.GetConnectionCount() == 4;
  }));

  const uint32_t kEach = 60;
  for (uint32_t i = 0; i < kEach; ++i) {
    for (auto& c : clients) {
      // Six of the 60 payloads per client (i = 0, 10, ... 50) are 1500 bytes long and the others
      // 20, so both sizes share one channel.
      ASSERT_TRUE(c->Send(kHost, CH_RELIABLE, Payload(CH_RELIABLE, i, i % 10 == 0 ? 1500 : 20)));
      ASSERT_TRUE(c->Send(kHost, CH_ORDERED, Payload(CH_ORDERED, i)));
    }
    BitStream b;
    const std::vector<uint8_t> bytes = Payload(CH_ORDERED, i);
    b.WriteBytes(bytes.data(), uint32_t(bytes.size()));
    ASSERT_TRUE(host.manager.MessageBroadcast(b, CH_ORDERED, PRIORITY_CHANNEL_DEFAULT, SEND_FLAGS_CHANNEL_DEFAULT));
    // Client 0 talks to client 1 through the host.
    ASSERT_TRUE(clients[0]->Send(clients[1]->id, CH_RELIABLE, Payload(CH_RELIABLE, 1000 + i), kHost));
  }
  // Counts by original sender, not by the neighbour that passed the message on: a relayed message
  // arrives through the host but carries the first client's id. The bool adds 0 or 1.
  auto count = [](const Peer& p, uint64_t from, uint32_t ch) {
    uint32_t n = 0;
    for (const Received& r : p.received) n += r.from == from && r.channel == ch;
    return n;
  };
  ASSERT_TRUE(RunUntil(all, [&] {
    for (auto& c : clients) {
      if (count(host, c->id, CH_RELIABLE) < kEach || count(host, c->id, CH_ORDERED) < kEach) return false;
      if (count(*c, kHost, CH_ORDERED) < kEach) return false;
    }
    // Tests for exactly 60, so a duplicated relay message that overshoots in one step makes the
    // wait fail; the host's counts above accept more and are checked exactly afterwards.
    return count(*clients[1], clients[0]->id, CH_RELIABLE) == kEach;
  }));
  for (auto& c : clients) {
    std::vector<uint32_t> ordered;
    for (const Received& r : host.received) {
      if (r.from == c->id && r.channel == CH_ORDERED) ordered.push_back(PayloadIndex(r.bytes));
    }
    ASSERT_EQ(ordered.size(), kEach);
    // The index stored in the payload has to run from 0 to 59 without a gap or a swap. The
    // reliable channel is checked by its count alone.
    for (uint32_t i = 0; i < kEach; ++i) EXPECT_EQ(ordered[i], i);
    EXPECT_EQ(count(host, c->id, CH_RELIABLE), kEach);
  }
  for (const Received& r : host.received) EXPECT_TRUE(PayloadIntact(r.bytes));
  EXPECT_EQ(count(*clients[2], clients[0]->id, CH_RELIABLE), 0u);  // the relay went to client 1 only

  // Everyone leaves politely.
  for (auto& c : clients) EXPECT_EQ(c->manager.DisconnectPeer(kHost, false), NET_RESULT_IN_PROGRESS);
  // A disconnect is only begun by the call, so both sides are stepped until the host has emptied
  // its table.
  ASSERT_TRUE(RunUntil(all, [&] { return host.manager.GetConnectionCount() == 0; }));
  EXPECT_EQ(host.disconnects.size(), 4u);
}

TEST_F(ManagerLoopbackTest, SeventeenthConnectionIsRefusedAsTableFull) {
  Peer host(kHost);
  ASSERT_TRUE(host.Start(0, 16));
  std::vector<std::unique_ptr<Peer>> clients;
  std::vector<Peer*> all = {&host};
  for (uint64_t i = 0; i < 17; ++i) {
    clients.push_back(std::make_unique<Peer>(0x7000 + i));
    ASSERT_TRUE(clients.back()->Start(0, 1));
    all.push_back(clients.back().get());
  }
  for (size_t i = 0; i < 16; ++i) ASSERT_EQ(clients[i]->Connect(host), NET_RESULT_IN_PROGRESS);
  ASSERT_TRUE(RunUntil(all, [&] {
    for (size_t i = 0; i < 16; ++i) {
      if (clients[i]->manager.GetConnectionState(kHost) != CONNECTION_STATE_CONNECTED) return false;
    }
    return true;
  }));
  // Connects only after the other 16 hold their places, otherwise which client is refused would
  // depend on the order of arrival.
  Peer& late = *clients[16];
  ASSERT_EQ(late.Connect(host), NET_RESULT_IN_PROGRESS);
  ASSERT_TRUE(RunUntil(all, [&] { return !late.results.empty(); }));
  EXPECT_FALSE(late.results[0].second);
  EXPECT_EQ(late.manager.GetConnectionCount(), 0u);
  ASSERT_FALSE(host.requestReasons.empty());
  EXPECT_EQ(host.requestReasons.back(), CONNECTION_RESULT_TABLE_FULL);
  EXPECT_EQ(host.manager.GetConnectionCount(), 16u);
}

TEST_F(ManagerLoopbackTest, RefusalsByTheApplicationAndWhileClosing) {
  Peer host(kHost), client(0x8001);
  ASSERT_TRUE(host.Start(0, 16));
  ASSERT_TRUE(client.Start(0, 4));
  host.accept = false;
  ASSERT_EQ(client.Connect(host), NET_RESULT_IN_PROGRESS);
  ASSERT_TRUE(RunUntil({&host, &client}, [&] { return !client.results.empty(); }));
  EXPECT_FALSE(client.results[0].second);
  EXPECT_EQ(host.requestReasons.back(), CONNECTION_RESULT_DECIDE);  // asked, and it said no (reason 5)
  EXPECT_EQ(host.manager.GetConnectionCount(), 0u);
  RunUntil({&host, &client}, [&] { return host.manager.GetConnectionCount() == 0; }, 100);

  // A host that is closing refuses with reason 1.
  Peer other(kHost + 1);
  ASSERT_TRUE(other.Start(0, 1));
  ASSERT_EQ(other.Connect(client), NET_RESULT_IN_PROGRESS);  // keeps the client busy so its close waits
  client.accept = true;
  ASSERT_TRUE(RunUntil({&other, &client}, [&] { return other.manager.GetConnectionState(client.id) == CONNECTION_STATE_CONNECTED; }));
  Peer third(0x8003);
  ASSERT_TRUE(third.Start(0, 1));
  // Closing the socket directly sends no disconnect, so the client still counts the peer as
  // connected and Close has something to wait for.
  other.manager.GetSocket().Close();  // the connected peer falls silent
  // A close time-out far beyond the test's waits: the host is still closing
  // when the third peer knocks, however slow the machine.
  EXPECT_EQ(client.manager.Close(600000), NET_RESULT_IN_PROGRESS);
  EXPECT_EQ(client.manager.GetCurrentState(), NET_STATE_CLOSING);
  ASSERT_EQ(third.Connect(client), NET_RESULT_IN_PROGRESS);
  ASSERT_TRUE(RunUntil({&third, &client}, [&] { return !third.results.empty(); }));
  EXPECT_FALSE(third.results[0].second);
  EXPECT_EQ(client.requestReasons.back(), CONNECTION_RESULT_NOT_OPEN);
}

TEST_F(ManagerLoopbackTest, LanDiscoveryOnLoopback) {
  Peer host(kHost), seeker(0x9001);
  ASSERT_TRUE(host.Start(0, 16));
  ASSERT_TRUE(seeker.Start(0, 1));
  seeker.manager.SetLanDiscoveryAddress(kLoopback);
  BitStream request;
  request.WriteUInt32(0xC0FFEE);
  ASSERT_TRUE(seeker.manager.FindLanServers(host.Port(), &request));
  ASSERT_TRUE(RunUntil({&host, &seeker}, [&] { return !seeker.lanReplies.empty(); }));
  EXPECT_EQ(seeker.lanReplies[0].first, kHost);
  EXPECT_EQ(seeker.lanReplies[0].second, host.Port());
  // A host that does not answer.
  host.manager.RespondToLanDiscoveryRequest(false);
  ASSERT_TRUE(seeker.manager.FindLanServers(host.Port(), nullptr));
  EXPECT_TRUE(RunUntil({&host, &seeker}, [&] { return host.lanRequests == 1; }));
  RunUntil({&host, &seeker}, [] { return false; }, 50);  // time for a reply that must not come
  EXPECT_EQ(seeker.lanReplies.size(), 1u);
  // Two searches were sent but one was counted, and the count has not moved during the extra 50
  // ms.
  EXPECT_EQ(host.lanRequests, 1);
}

TEST_F(ManagerLoopbackTest, EmptyAndForeignDatagrams) {
  Peer host(kHost);
  ASSERT_TRUE(host.Start(0, 16));
  pl::Socket s = pl::SocketCreateUdp();
  const pl::SockAddrIn to = pl::MakeSockAddr(kLoopback, host.Port());
  pl::NetError err;
  // A datagram of length 0 is valid in UDP and must not be taken for the end of the data or a
  // closed socket. None of these 200 shows up in rawLengths.
  for (int i = 0; i < 200; ++i) pl::SocketSendTo(s, "", 0, to, &err);
  // Anyone may send more than the receive buffer holds: that datagram is
  // dropped, and the transport stays open for everyone else.
  const std::vector<uint8_t> oversized(3000, 0x47);
  pl::SocketSendTo(s, oversized.data(), oversized.size(), to, &err);
  pl::SocketSendTo(s, "\\status\\", 8, to, &err);
  // However it begins, this datagram is not taken as a packet of the manager's own but passed on
  // raw with its 5 bytes.
  const uint8_t looksLikeOurs[5] = {0x47, 0x55, 1, 2, 3};
  pl::SocketSendTo(s, looksLikeOurs, 5, to, &err);
  // Of the 203 datagrams sent, the 8-byte and the 5-byte one are passed on, in the order they were
  // sent.
  ASSERT_TRUE(RunUntil({&host}, [&] { return host.rawLengths.size() == 2; }, 2000));
  EXPECT_EQ(host.rawLengths[0], 8u);
  EXPECT_EQ(host.rawLengths[1], 5u);
  EXPECT_EQ(host.manager.GetCurrentState(), NET_STATE_OPEN);
  pl::SocketClose(s);
}

}  // namespace
}  // namespace manager_loopback_test
}  // namespace test
}  // namespace NET
