// Connections, send queues and channels end to end over the in-memory
// network, with time driven by the manual clock.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>

#include "gamelib/net/tests/FakeNetwork.h"
#include "gamelib/net/tests/PeerHarness.h"
#include "gamelib/net/transport/NetMemoryManager.h"

namespace NET {
namespace test {
namespace {

constexpr uint64_t kHost = 0x1000;
constexpr uint64_t kClientA = 0x2001;
constexpr uint64_t kClientB = 0x2002;

class ConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override { NetSeedRandom(12345); }

  // Runs every peer for ms of manual time in 10 ms frames.
  void Run(std::initializer_list<Peer*> peers, uint32_t ms, const std::function<bool()>& done = nullptr) {
    for (uint32_t t = 0; t < ms; t += 10) {
      for (Peer* p : peers) p->Step();
      if (done && done()) return;
      ManualClock::AdvanceMs(10);
    }
  }

  bool Connected(Peer& client, Peer& host) {
    return client.manager.GetConnectionState(host.id) == CONNECTION_STATE_CONNECTED &&
           host.manager.GetConnectionState(client.id) == CONNECTION_STATE_CONNECTED;
  }

  void ConnectPair(Peer& client, Peer& host) {
    ASSERT_EQ(client.Connect(host), NET_RESULT_IN_PROGRESS);
    Run({&client, &host}, 2000, [&] { return Connected(client, host); });
    ASSERT_TRUE(Connected(client, host));
  }

  ScopedManualClock clock;
  FakeNetwork net{99};
};

// Counts the messages of one type (and first payload byte) in a datagram.
int CountMessages(const uint8_t* data, uint32_t length, ENetMessageType type, int firstByte = -1,
                  std::vector<NetMessageHeader>* headers = nullptr) {
  int n = 0;
  if (NetDatagram::Check(data, length) != NetDatagram::CHECK_OK) return 0;
  NetDatagram::ForEachMessage(data, length, [&](const NetMessage& m) {
    if (m.GetMessageType() != type) return;
    if (firstByte >= 0 && (m.GetPayloadSize() == 0 || m.GetPayload()[0] != firstByte)) return;
    ++n;
    if (headers) headers->push_back(m.GetHeader());
  });
  return n;
}

TEST_F(ConnectionTest, HandshakeKeepAliveAndStatistics) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  // Both sides learned each other's machine id through the application protocol.
  ASSERT_EQ(client.results.size(), 1u);
  EXPECT_TRUE(client.results[0].second);
  EXPECT_EQ(client.ConnectionTo(kHost)->GetAddress().GetUID(), kHost);
  EXPECT_EQ(host.ConnectionTo(kClientA)->GetAddress().GetPort(), client.Port());
  ASSERT_EQ(host.results.size(), 1u);
  EXPECT_EQ(host.results[0].first, kClientA);

  net.SetFaults({0.0, 0.0, 20, 20});  // 40 ms round trips
  Run({&client, &host}, 10500);
  const UGNetStatistics* s = client.manager.GetStatistics(kHost);
  ASSERT_NE(s, nullptr);
  EXPECT_GE(s->averagePing, 39u);
  EXPECT_LE(s->averagePing, 70u);
  EXPECT_LE(s->rttEstimate, 50u);
  EXPECT_GT(s->packetsReceived, 3u);
  // Statistics records crossed over, and the send budget followed the RTT.
  EXPECT_GE(host.ConnectionTo(kClientA)->GetStatisticsManager().GetRemoteHistory().size(), 3u);
  const uint32_t budget = client.ConnectionTo(kHost)->GetSendParameters().GetMaxBytesPerSecond();
  EXPECT_GT(budget, 50000u);
  EXPECT_LT(budget, 64000u);
  EXPECT_EQ(s->bps, budget);
  EXPECT_TRUE(client.disconnects.empty());
  EXPECT_TRUE(host.disconnects.empty());
}

TEST_F(ConnectionTest, ReliableAndOrderedSurviveLossDuplicationAndReordering) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  net.SetFaults({0.20, 0.10, 1, 40});
  ConnectPair(client, host);

  const uint32_t kCount = 200;
  uint32_t sent = 0;
  for (uint32_t step = 0; step < 60000 / 10; ++step) {
    // One message per channel and direction every 50 ms; every 16th is big.
    if (step % 5 == 0 && sent < kCount) {
      const uint32_t big = sent % 16 == 0 ? 2500 : 40;
      for (uint32_t ch : {CH_UNRELIABLE, CH_RELIABLE, CH_SEQUENTIAL, CH_ORDERED}) {
        ASSERT_TRUE(client.Send(kHost, ch, Payload(ch, sent, ch == CH_ORDERED || ch == CH_RELIABLE ? big : 40)));
        ASSERT_TRUE(host.Send(kClientA, ch, Payload(ch, sent, ch == CH_ORDERED ? big : 40)));
      }
      ++sent;
    }
    client.Step();
    host.Step();
    ManualClock::AdvanceMs(10);
    auto count = [](const Peer& p, uint32_t ch) {
      uint32_t n = 0;
      for (const Received& r : p.received) n += r.channel == ch;
      return n;
    };
    if (sent == kCount && count(host, CH_RELIABLE) == kCount && count(host, CH_ORDERED) == kCount &&
        count(client, CH_RELIABLE) == kCount && count(client, CH_ORDERED) == kCount) {
      break;
    }
  }
  EXPECT_GT(net.dropped, 100u);
  EXPECT_GT(net.duplicated, 50u);

  for (Peer* p : {&host, &client}) {
    std::map<uint32_t, std::vector<uint32_t>> byChannel;
    for (const Received& r : p->received) {
      ASSERT_TRUE(PayloadIntact(r.bytes)) << "channel " << r.channel << " size " << r.bytes.size() << " index "
                                          << PayloadIndex(r.bytes);
      ASSERT_EQ(r.bytes[0], r.channel);
      byChannel[r.channel].push_back(PayloadIndex(r.bytes));
    }
    // Reliable: every message exactly once.
    std::vector<uint32_t> reliable = byChannel[CH_RELIABLE];
    std::sort(reliable.begin(), reliable.end());
    ASSERT_EQ(reliable.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(reliable[i], i);
    // Ordered: every message exactly once and in order.
    const std::vector<uint32_t>& ordered = byChannel[CH_ORDERED];
    ASSERT_EQ(ordered.size(), kCount);
    for (uint32_t i = 0; i < kCount; ++i) ASSERT_EQ(ordered[i], i);
    // Unreliable: some lost, none twice. Sequential: only ever newer.
    std::set<uint32_t> once(byChannel[CH_UNRELIABLE].begin(), byChannel[CH_UNRELIABLE].end());
    EXPECT_EQ(once.size(), byChannel[CH_UNRELIABLE].size());
    EXPECT_LT(once.size(), kCount);
    const std::vector<uint32_t>& seq = byChannel[CH_SEQUENTIAL];
    for (size_t i = 1; i < seq.size(); ++i) ASSERT_GT(seq[i], seq[i - 1]);
  }
  EXPECT_TRUE(client.disconnects.empty());
  EXPECT_TRUE(host.disconnects.empty());
}

TEST_F(ConnectionTest, BurstBeyondTheReceiveWindowArrivesInOrder) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  net.SetFaults({0.10, 0.02, 1, 30});
  ConnectPair(client, host);

  // 2,000 ordered messages at once, every 10th cut into two or three
  // pieces: far more sequence numbers than the receiver accepts ahead of
  // what it has (the whole burst stays well within the networking pool).
  const uint32_t kCount = 2000;
  for (uint32_t i = 0; i < kCount; ++i) {
    const uint32_t size = i % 10 == 0 ? 1100 + (i % 3) * 500 : 16 + i % 100;
    ASSERT_TRUE(client.Send(kHost, CH_ORDERED, Payload(CH_ORDERED, i, size)));
  }
  Run({&client, &host}, 300000, [&] { return host.received.size() == kCount || !client.disconnects.empty(); });
  ASSERT_EQ(host.received.size(), kCount) << "disconnects " << client.disconnects.size() << "/"
                                         << host.disconnects.size();
  for (uint32_t i = 0; i < kCount; ++i) {
    ASSERT_TRUE(PayloadIntact(host.received[i].bytes)) << i;
    ASSERT_EQ(PayloadIndex(host.received[i].bytes), i);
  }
  EXPECT_TRUE(client.disconnects.empty());
  EXPECT_TRUE(host.disconnects.empty());
  EXPECT_GT(net.dropped, 0u);
}

TEST_F(ConnectionTest, ConnectGivesUpAfterThirtyOneResends) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  net.Cut(client.Port(), host.Port(), true);
  int initialRequests = 0;
  net.onSend = [&](uint16_t from, uint16_t, const uint8_t* d, uint32_t n) {
    if (from == client.Port()) initialRequests += CountMessages(d, n, NET_MSG_CONNECTION, CONTROL_REQUEST_INITIAL);
  };
  const uint64_t start = ManualClock::Now();
  ASSERT_EQ(client.Connect(host), NET_RESULT_IN_PROGRESS);
  Run({&client, &host}, 20000, [&] { return !client.results.empty(); });
  ASSERT_EQ(client.results.size(), 1u);
  EXPECT_FALSE(client.results[0].second);
  EXPECT_EQ(initialRequests, 32);  // the first and 31 resends
  const uint64_t elapsedMs = (ManualClock::Now() - start) / 1000;
  EXPECT_GE(elapsedMs, 12800u);
  EXPECT_LE(elapsedMs, 13300u);
  EXPECT_EQ(client.manager.GetConnectionCount(), 0u);
}

TEST_F(ConnectionTest, SilenceEndsTheConnectionAfterNineSeconds) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  net.Cut(client.Port(), host.Port(), true);
  const uint64_t start = ManualClock::Now();
  Run({&client, &host}, 12000, [&] { return !client.disconnects.empty() && !host.disconnects.empty(); });
  ASSERT_EQ(client.disconnects.size(), 1u);
  EXPECT_EQ(client.disconnects[0], std::make_pair(kHost, DISCONNECTION_TIMEOUT));
  EXPECT_EQ(host.disconnects[0], std::make_pair(kClientA, DISCONNECTION_TIMEOUT));
  const uint64_t elapsedMs = (ManualClock::Now() - start) / 1000;
  EXPECT_GE(elapsedMs, 8000u);
  EXPECT_LE(elapsedMs, 10000u);
}

TEST_F(ConnectionTest, CloseHandshake) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  ManualClock::AdvanceMs(1000);  // the host's connection is old enough not to linger
  EXPECT_EQ(client.manager.DisconnectPeer(kHost, false), NET_RESULT_IN_PROGRESS);
  EXPECT_EQ(client.manager.GetConnectionState(kHost), CONNECTION_STATE_DISCONNECTING);
  Run({&client, &host}, 1000,
      [&] { return client.manager.GetConnectionCount() == 0 && host.manager.GetConnectionCount() == 0; });
  EXPECT_EQ(client.manager.GetConnectionCount(), 0u);
  EXPECT_EQ(host.manager.GetConnectionCount(), 0u);
  ASSERT_FALSE(client.disconnects.empty());
  EXPECT_EQ(client.disconnects[0], std::make_pair(kHost, DISCONNECTION_CLOSED));
  ASSERT_FALSE(host.disconnects.empty());
  EXPECT_EQ(host.disconnects[0], std::make_pair(kClientA, DISCONNECTION_CLOSED));

  // Unanswered close requests: four resends 200 ms apart, then the end.
  Peer other(kClientB);
  ASSERT_TRUE(other.Start(0, 16, &net));
  ConnectPair(other, host);
  net.Cut(other.Port(), host.Port(), true);
  EXPECT_EQ(other.manager.DisconnectPeer(kHost, false), NET_RESULT_IN_PROGRESS);
  const uint64_t start = ManualClock::Now();
  Run({&other}, 3000, [&] { return other.manager.GetConnectionCount() == 0; });
  const uint64_t elapsedMs = (ManualClock::Now() - start) / 1000;
  EXPECT_GE(elapsedMs, 1000u);
  EXPECT_LE(elapsedMs, 1100u);
  EXPECT_EQ(other.disconnects.back(), std::make_pair(kHost, DISCONNECTION_CLOSED));
}

TEST_F(ConnectionTest, CloseAcknowledgementWhileLingering) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  UGNetworkManager::ConnectionPtr c = host.ConnectionTo(kClientA);
  c->HandleClose(CLOSE_REQUEST);  // the peer asked: answer and linger
  EXPECT_EQ(c->GetConnectionState(), CONNECTION_STATE_DISCONNECTING);
  c->HandleClose(CLOSE_ACK);  // an acknowledgement this side never asked for
  EXPECT_EQ(c->GetConnectionState(), CONNECTION_STATE_DISCONNECTING);
  ASSERT_EQ(host.disconnects.size(), 1u);
  Run({&host}, 1000, [&] { return host.disconnects.size() == 2; });  // the linger ends it
  EXPECT_EQ(host.disconnects.size(), 2u);
  EXPECT_EQ(host.manager.GetConnectionCount(), 0u);
}

TEST_F(ConnectionTest, SendTargets) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  std::vector<NetMessageHeader> headers;
  net.onSend = [&](uint16_t from, uint16_t, const uint8_t* d, uint32_t n) {
    if (from != client.Port()) return;
    for (ENetMessageType t : {NET_MSG_USER, NET_MSG_USER_FORWARD, NET_MSG_USER_BROADCAST}) {
      CountMessages(d, n, t, -1, &headers);
    }
  };
  ASSERT_TRUE(client.Send(kHost, CH_RELIABLE, Payload(1, 1), kHost));  // via itself: direct
  ASSERT_TRUE(client.Send(0, CH_RELIABLE, Payload(1, 2)));              // nobody named: everybody
  client.Step();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].m_type, NET_MSG_USER);
  EXPECT_EQ(headers[1].m_type, NET_MSG_USER);
  Run({&client, &host}, 100);
  EXPECT_EQ(host.received.size(), 2u);
  EXPECT_FALSE(client.Send(kHost, 40, Payload(1, 3)));  // no such channel
}

TEST_F(ConnectionTest, ForcedCloseReturnsToInitialisedAtOnce) {
  Peer host(kHost), a(kClientA), b(kClientB);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(a.Start(0, 16, &net));
  ASSERT_TRUE(b.Start(0, 16, &net));
  ConnectPair(a, host);
  ConnectPair(b, host);
  EXPECT_EQ(host.manager.Close(0), NET_RESULT_DONE);
  EXPECT_EQ(host.manager.GetCurrentState(), NET_STATE_INITIALIZED);
  EXPECT_EQ(host.manager.GetConnectionCount(), 0u);
  Run({&a, &b}, 100);
  EXPECT_EQ(a.disconnects.at(0), std::make_pair(kHost, DISCONNECTION_CLOSED));
  EXPECT_EQ(b.disconnects.at(0), std::make_pair(kHost, DISCONNECTION_CLOSED));
  // A graceful close waits for the close timer.
  ASSERT_TRUE(host.manager.Open(16, 0, kHost));
  Peer c(0x2003);
  ASSERT_TRUE(c.Start(0, 16, &net));
  ConnectPair(c, host);
  EXPECT_EQ(host.manager.Uninit(500), NET_RESULT_IN_PROGRESS);
  EXPECT_EQ(host.manager.GetCurrentState(), NET_STATE_CLOSING);
  EXPECT_EQ(host.manager.GetDesiredState(), NET_STATE_UNINITIALIZED);
  Run({&host, &c}, 1000, [&] { return host.manager.GetCurrentState() == NET_STATE_INITIALIZED; });
  EXPECT_EQ(host.manager.GetCurrentState(), NET_STATE_INITIALIZED);
  EXPECT_EQ(host.manager.Uninit(0), NET_RESULT_DONE);
  EXPECT_EQ(host.manager.GetCurrentState(), NET_STATE_UNINITIALIZED);
}

TEST_F(ConnectionTest, RepeatedHandshakeStepsAreAnsweredFromStore) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  int acks = 0, accepts = 0;
  net.onSend = [&](uint16_t from, uint16_t, const uint8_t* d, uint32_t n) {
    if (from != host.Port()) return;
    acks += CountMessages(d, n, NET_MSG_CONNECTION, CONTROL_ACK_REQUEST_INITIAL);
    accepts += CountMessages(d, n, NET_MSG_CONNECTION, CONTROL_CONNECTION_ACCEPTED);
  };
  auto control = [](uint8_t code, std::vector<uint8_t> rest = {}) {
    BitStream d(64);
    NetDatagram::Begin(d);
    NetMessageHeader h;
    h.m_type = NET_MSG_CONNECTION;
    h.m_channel = 15;
    h.m_sequence = 5;
    rest.insert(rest.begin(), code);
    NetMessage(h, rest.data(), uint32_t(rest.size()), NetMessage::COPY_REFERENCE).Serialize(&d);
    NetDatagram::Finish(d);
    return std::vector<uint8_t>(d.GetReadBuffer(), d.GetReadBuffer() + d.GetByteSize());
  };
  const size_t asked = host.requestReasons.size();
  host.endpoint->Inject(client.Port(), control(CONTROL_REQUEST_INITIAL));
  host.Step();
  EXPECT_EQ(acks, 1);
  EXPECT_EQ(host.manager.GetConnectionCount(), 1u);
  host.endpoint->Inject(client.Port(), control(CONTROL_REQUEST_CONNECTION, {1, 0, 0, 0, 0, 0, 0, 0}));
  host.Step();
  EXPECT_EQ(accepts, 1);
  EXPECT_EQ(host.requestReasons.size(), asked);  // the application is not asked again
  EXPECT_EQ(host.manager.GetConnectionState(kClientA), CONNECTION_STATE_CONNECTED);
  // Sub-codes 7 and 8 with more than one byte are ignored.
  host.endpoint->Inject(client.Port(), control(CONTROL_REQUEST_INITIAL, {0}));
  host.Step();
  EXPECT_EQ(acks, 1);
}

TEST_F(ConnectionTest, FragmentationAndQueues) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  std::vector<NetMessageHeader> headers;
  net.onSend = [&](uint16_t from, uint16_t, const uint8_t* d, uint32_t n) {
    if (from == client.Port()) CountMessages(d, n, NET_MSG_USER, -1, &headers);
  };
  ASSERT_TRUE(client.Send(kHost, CH_RELIABLE, Payload(CH_RELIABLE, 1, 1006)));
  client.Step();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].m_fragment, 0);
  EXPECT_EQ(headers[0].m_payloadLength, 1006u);
  headers.clear();
  ASSERT_TRUE(client.Send(kHost, CH_RELIABLE, Payload(CH_RELIABLE, 2, 1007)));
  client.Step();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].m_payloadLength, 940u);
  EXPECT_EQ(headers[1].m_payloadLength, 67u);
  EXPECT_EQ(headers[1].m_fragmentIndex, 1);
  EXPECT_EQ(headers[1].m_fragmentCount, 2);
  EXPECT_EQ(NetMessage::SequenceDistance(headers[1].m_sequence, headers[0].m_sequence), 1);

  // Immediate sends: small ones go first in line, big ones are cut into queue 0.
  UGNetworkManager::ConnectionPtr c = client.ConnectionTo(kHost);
  ASSERT_TRUE(client.Send(kHost, CH_UNRELIABLE, Payload(0, 3, 3000), 0, SEND_FLAGS_IMMEDIATE));
  EXPECT_EQ(c->GetImmediateCount(), 0u);
  EXPECT_EQ(c->GetQueuedCount(PRIORITY_HIGH), 4u);
  ASSERT_TRUE(client.Send(kHost, CH_UNRELIABLE, Payload(0, 4, 100), 0, SEND_FLAGS_IMMEDIATE));
  EXPECT_EQ(c->GetImmediateCount(), 1u);
  Run({&client, &host}, 200);
  EXPECT_EQ(c->GetPendingOutgoingMsgCount(), 0u);
  // Too big to describe with a one-byte piece count.
  EXPECT_FALSE(client.Send(kHost, CH_RELIABLE, std::vector<uint8_t>(256 * 940)));
}

TEST_F(ConnectionTest, StaleDroppableMessagesAreDropped) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  UGNetworkManager::ConnectionPtr c = client.ConnectionTo(kHost);
  ASSERT_TRUE(client.Send(kHost, CH_UNRELIABLE, Payload(0, 1)));                          // droppable, queue 1
  ASSERT_TRUE(client.Send(kHost, CH_UNRELIABLE, Payload(0, 2), 0, SEND_FLAGS_NOT_DROPPABLE));  // kept
  ASSERT_TRUE(client.Send(kHost, CH_UNRELIABLE, Payload(0, 3), 0, SEND_FLAGS_IMMEDIATE));  // 400 ms
  ASSERT_TRUE(client.Send(kHost, CH_RELIABLE, Payload(1, 4)));                             // never dropped
  ManualClock::AdvanceMs(401);
  client.manager.Update();
  EXPECT_EQ(c->GetImmediateCount(), 0u);
  EXPECT_EQ(c->GetQueuedCount(PRIORITY_MEDIUM), 3u);
  ManualClock::AdvanceMs(4600);
  client.manager.Update();
  EXPECT_EQ(c->GetQueuedCount(PRIORITY_MEDIUM), 2u);
  EXPECT_EQ(c->GetStatistics()->messagesDropped, 2u);
}

TEST_F(ConnectionTest, AcknowledgementsLeaveTheWaitingQueueInOrder) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  net.CutOneWay(client.Port(), host.Port(), true);
  UGNetworkManager::ConnectionPtr c = client.ConnectionTo(kHost);
  const int32_t first = (int32_t(c->GetChannelObject(CH_RELIABLE)->PeekOutgoingSequenceNumber()) + 1) & 2047;
  ASSERT_TRUE(client.Send(kHost, CH_RELIABLE, Payload(1, 1)));
  ASSERT_TRUE(client.Send(kHost, CH_RELIABLE, Payload(1, 2)));
  client.Step();
  ASSERT_EQ(c->GetWaitingForAckCount(), 2u);
  auto ack = [](int32_t seq, uint32_t length = 0) {
    NetMessageHeader h;
    h.m_type = NET_MSG_ACK;
    h.m_channel = CH_RELIABLE;
    h.m_sequence = seq;
    static const uint8_t pad[1] = {0};
    return NetMessage(h, pad, length, NetMessage::COPY_REFERENCE);
  };
  c->HandleAck(ack((first + 1) & 2047, 1));  // an acknowledgement with a payload is no acknowledgement
  c->HandleAck(ack((first + 1) & 2047));
  EXPECT_EQ(c->GetWaitingForAckCount(), 2u);
  c->HandleAck(ack(first));
  EXPECT_EQ(c->GetWaitingForAckCount(), 0u);
  EXPECT_EQ(c->GetStatistics()->acksReceived, 2u);
}

TEST_F(ConnectionTest, UnacknowledgedReliableMessageEndsTheConnection) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  net.CutOneWay(client.Port(), host.Port(), true);  // the host's pings still arrive
  UGNetworkManager::ConnectionPtr c = client.ConnectionTo(kHost);
  c->GetStatisticsManager().SetRtt(0.010f, 0.001f);  // resend after 100 ms, 200 ms from the third
  int resends = 0;
  net.onSend = [&](uint16_t from, uint16_t, const uint8_t* d, uint32_t n) {
    if (from == client.Port()) resends += CountMessages(d, n, NET_MSG_USER, CH_RELIABLE);
  };
  ASSERT_TRUE(client.Send(kHost, CH_RELIABLE, Payload(1, 1)));
  const uint64_t start = ManualClock::Now();
  Run({&client, &host}, 8000, [&] { return !client.disconnects.empty(); });
  ASSERT_EQ(client.disconnects.size(), 1u);
  EXPECT_EQ(client.disconnects[0], std::make_pair(kHost, DISCONNECTION_TIMEOUT));
  EXPECT_EQ(resends, 21);  // the first send and 20 resends
  EXPECT_LT((ManualClock::Now() - start) / 1000, 5000u);
}

// A peer inside a long frame (a race loading on a busy machine) sends
// nothing and leaves our reliable message in its socket unacknowledged: it
// is kept while the frame is shorter than the silence time-out, and gets
// the message once. A peer that never comes back is dropped by that
// time-out, not before. While the peers load a race the time-out is a
// minute: a load of 20 s is no loss of the peer (at 9 s it was). A time-out
// set longer (a machine whose frames may take that long) holds in the race
// too, and the load's minute is not cut to it.
TEST_F(ConnectionTest, APeerInALongFrameIsKeptAndAGonePeerIsDropped) {
  const struct {
    uint32_t frameMs;  // 0: the host never runs again
    bool loading;      // the client's peers load a race
    uint32_t timeoutSec;  // set on the client; 0: left at its default
  } cases[] = {{2000, false, 0}, {5000, false, 0},   {7000, false, 0}, {0, false, 0}, {20000, true, 0},
               {0, true, 0},     {20000, false, 30}, {0, false, 30},   {0, true, 30},  {0, true, 90}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frameMs << " ms" << (c.loading ? ", loading" : "") << ", time-out "
                                    << c.timeoutSec << " s");
    Peer host(kHost), client(kClientA);
    ASSERT_TRUE(host.Start(0, 16, &net));
    ASSERT_TRUE(client.Start(0, 16, &net));
    ConnectPair(client, host);
    if (c.timeoutSec) client.manager.SetSilenceTimeoutSec(c.timeoutSec);
    client.manager.SetPeersLoading(c.loading);
    client.ConnectionTo(kHost)->GetStatisticsManager().SetRtt(0.010f, 0.001f);  // resends from 100 ms
    ASSERT_TRUE(client.Send(kHost, CH_RELIABLE, Payload(1, 1)));
    Run({&client, &host}, 50);  // delivered and acknowledged: the host was just heard
    ASSERT_TRUE(client.Send(kHost, CH_RELIABLE, Payload(1, 2)));
    const uint64_t start = ManualClock::Now();
    if (c.frameMs == 0) {
      const uint64_t setMs = c.timeoutSec ? c.timeoutSec * 1000u : 9000u;
      const uint64_t limitMs = c.loading ? std::max<uint64_t>(setMs, 60000u) : setMs;
      Run({&client}, limitMs + 3000, [&] { return !client.disconnects.empty(); });
      ASSERT_EQ(client.disconnects.size(), 1u);
      EXPECT_EQ(client.disconnects[0], std::make_pair(kHost, DISCONNECTION_TIMEOUT));
      const uint64_t elapsedMs = (ManualClock::Now() - start) / 1000;
      EXPECT_GE(elapsedMs, limitMs - 1000);
      EXPECT_LE(elapsedMs, limitMs + 1000);
      continue;
    }
    Run({&client}, c.frameMs);  // the host's long frame
    Run({&client, &host}, 3000);
    ASSERT_TRUE(client.disconnects.empty());
    EXPECT_TRUE(host.disconnects.empty());
    ASSERT_TRUE(client.ConnectionTo(kHost));
    EXPECT_EQ(client.ConnectionTo(kHost)->GetWaitingForAckCount(), 0u);
    int second = 0;
    for (const Received& r : host.received) second += r.channel == CH_RELIABLE && r.bytes == Payload(1, 2);
    EXPECT_EQ(second, 1);
  }
}

TEST_F(ConnectionTest, UnreachablePeerEndsWithSocketError) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  host.endpoint->Close();  // the host's port goes away
  ASSERT_TRUE(client.Send(kHost, CH_UNRELIABLE, Payload(0, 1)));
  Run({&client}, 200, [&] { return !client.disconnects.empty(); });
  ASSERT_EQ(client.disconnects.size(), 1u);
  EXPECT_EQ(client.disconnects[0], std::make_pair(kHost, DISCONNECTION_SOCKET_ERROR));
}

TEST_F(ConnectionTest, EmptyDatagramsDoNotStallReception) {
  Peer host(kHost);
  ASSERT_TRUE(host.Start(0, 16, &net));
  for (int i = 0; i < 5000; ++i) host.endpoint->Inject(1234, {});
  host.endpoint->Inject(1234, {'h', 'e', 'l', 'l', 'o'});
  for (int i = 0; i < 20 && host.rawLengths.empty(); ++i) host.Step();  // the receive budget may split the work
  ASSERT_EQ(host.rawLengths.size(), 1u);
  EXPECT_EQ(host.rawLengths[0], 5u);
}

TEST_F(ConnectionTest, RelaysAndForgedOrigins) {
  Peer host(kHost), a(kClientA), b(kClientB);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(a.Start(0, 16, &net));
  ASSERT_TRUE(b.Start(0, 16, &net));
  ConnectPair(a, host);
  ConnectPair(b, host);
  // A to B through the host, and A to everyone through the host.
  ASSERT_TRUE(a.Send(kClientB, CH_ORDERED, Payload(CH_ORDERED, 7), kHost));
  BitStream all;
  all.WriteBytes(Payload(CH_RELIABLE, 8).data(), 8);
  ASSERT_TRUE(a.manager.MessageBroadcast(all, CH_RELIABLE, PRIORITY_CHANNEL_DEFAULT, SEND_FLAGS_CHANNEL_DEFAULT, kHost));
  Run({&a, &b, &host}, 300);
  ASSERT_EQ(b.received.size(), 2u);
  for (const Received& r : b.received) EXPECT_EQ(r.from, kClientA);
  ASSERT_EQ(host.received.size(), 1u);  // the broadcast is delivered at the host as well
  EXPECT_EQ(host.received[0].from, kClientA);
  EXPECT_EQ(PayloadIndex(host.received[0].bytes), 8u);
  EXPECT_TRUE(a.received.empty());

  // B claims to relay for A (who has its own connection to the host) and for the host itself.
  UGNetworkManager::ConnectionPtr toHost = b.ConnectionTo(kHost);
  const std::vector<uint8_t> forged = Payload(CH_RELIABLE, 9);
  ASSERT_TRUE(toHost->MessageSendBytes(forged.data(), 8, CH_RELIABLE, PRIORITY_MEDIUM, SEND_FLAGS_NONE, 0, false, kClientA));
  ASSERT_TRUE(toHost->MessageSendBytes(forged.data(), 8, CH_RELIABLE, PRIORITY_MEDIUM, SEND_FLAGS_NONE, 0, false, kHost));
  Run({&a, &b, &host}, 300);
  EXPECT_EQ(host.received.size(), 1u);
  // Forwarding to a machine the host does not know fails there, not here.
  ASSERT_TRUE(a.Send(0x9999, CH_RELIABLE, Payload(1, 10), kHost));
  Run({&a, &host}, 100);
  EXPECT_EQ(host.manager.GetLastError(), NET_ERROR_NO_SUCH_PEER);
}

TEST_F(ConnectionTest, RejectedMessagesAreNotAcknowledged) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  UGNetworkManager::ConnectionPtr c = host.ConnectionTo(kClientA);
  auto msg = [](int32_t seq) {
    NetMessageHeader h;
    h.m_type = NET_MSG_USER;
    h.m_channel = CH_RELIABLE;
    h.m_sequence = seq;
    static const uint8_t b[8] = {1, 0, 0, 0, 0, 0, 0, 0};
    return NetMessage(h, b, 8, NetMessage::COPY_REFERENCE);
  };
  const uint32_t before = c->GetQueuedCount(PRIORITY_HIGH);
  EXPECT_TRUE(c->HandleIncomingMessage(msg(100)));
  EXPECT_EQ(c->GetQueuedCount(PRIORITY_HIGH), before + 1);
  EXPECT_TRUE(c->HandleIncomingMessage(msg(100)));  // a duplicate is acknowledged again
  EXPECT_EQ(c->GetQueuedCount(PRIORITY_HIGH), before + 2);
  EXPECT_FALSE(c->HandleIncomingMessage(msg(400)));  // outside the window: neither kept nor acknowledged
  EXPECT_EQ(c->GetQueuedCount(PRIORITY_HIGH), before + 2);
  EXPECT_EQ(host.received.size(), 1u);
}

TEST_F(ConnectionTest, ReassemblyStaysWithinItsBudgets) {
  Peer host(kHost), hostile(kClientA), honest(kClientB);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(hostile.Start(0, 16, &net));
  ASSERT_TRUE(honest.Start(0, 16, &net));
  ConnectPair(hostile, host);
  ConnectPair(honest, host);
  UGNetworkManager::ConnectionPtr c = host.ConnectionTo(kClientA);
  const NetworkParams& params = host.manager.GetParams();
  const size_t usedBefore = NetMemoryManager::GetUsedSize();

  // First pieces of messages claiming many pieces, each opening a
  // collector, on every reliable channel and many sequence numbers.
  static const uint8_t piece[NetMessageHeader::MSG_FRAGMENT_SIZE] = {7};
  const uint8_t claims[] = {255, 120, 60, 30, 2};
  int32_t seq = 0;
  for (uint32_t channel : {CH_RELIABLE, CH_ORDERED}) {
    for (int round = 0; round < 20; ++round) {
      for (uint8_t count : claims) {
        NetMessageHeader h;
        h.m_type = NET_MSG_USER;
        h.m_channel = static_cast<int32_t>(channel);
        h.m_sequence = seq;
        NetMessage m(h, piece, sizeof piece, NetMessage::COPY_REFERENCE);
        m.SetFragmentNum(0, count);
        c->HandleIncomingMessage(m);
        seq = (seq + count) % 200;  // stays within the receive window
        ASSERT_LE(c->GetReassemblyBytes(), params.reassemblyPerConnection);
      }
    }
  }
  EXPECT_GT(c->GetReassemblyBytes(), 0u);
  EXPECT_LT(NetMemoryManager::GetUsedSize() - usedBefore, params.reassemblyPerConnection + 64u * 1024u);

  // The honest peer's messages still arrive, the fragmented ones too.
  for (uint32_t i = 0; i < 20; ++i) {
    ASSERT_TRUE(honest.Send(kHost, CH_ORDERED, Payload(CH_ORDERED, i, i % 4 == 0 ? 5000 : 60)));
  }
  Run({&host, &hostile, &honest}, 20000, [&] {
    uint32_t n = 0;
    for (const Received& r : host.received) n += r.from == kClientB;
    return n == 20;
  });
  uint32_t n = 0;
  for (const Received& r : host.received) n += r.from == kClientB && PayloadIntact(r.bytes);
  EXPECT_EQ(n, 20u);
  EXPECT_TRUE(honest.disconnects.empty());
}

TEST_F(ConnectionTest, ExhaustedPoolFailsCleanly) {
  Peer host(kHost), client(kClientA);
  ASSERT_TRUE(host.Start(0, 16, &net));
  ASSERT_TRUE(client.Start(0, 16, &net));
  ConnectPair(client, host);
  UGNetworkManager::ConnectionPtr c = client.ConnectionTo(kHost);
  const uint32_t counter = c->GetChannelObject(CH_ORDERED)->PeekOutgoingSequenceNumber();
  Peer late(kClientB);
  ASSERT_TRUE(late.Start(0, 16, &net));
  BitStream big(3000);
  big.WriteBytes(Payload(CH_ORDERED, 1, 3000).data(), 3000);
  // Fill the pool, leaving less than the message needs.
  std::vector<void*> hog;
  for (size_t size = 1 << 20; size >= 64; size /= 2) {
    while (void* p = NetMalloc(size)) hog.push_back(p);
  }
  EXPECT_FALSE(client.manager.MessageSend(kHost, big, CH_ORDERED, PRIORITY_MEDIUM, SEND_FLAGS_NONE));
  EXPECT_EQ(c->GetPendingOutgoingMsgCount(), 0u);
  EXPECT_EQ(c->GetChannelObject(CH_ORDERED)->PeekOutgoingSequenceNumber(), counter);
  // A new peer cannot be taken either: it is refused as for a full table.
  for (void* p : hog) NetFree(p);
  hog.clear();
  EXPECT_EQ(late.Connect(host), NET_RESULT_IN_PROGRESS);
  for (size_t size = 1 << 20; size >= 64; size /= 2) {
    while (void* p = NetMalloc(size)) hog.push_back(p);
  }
  Run({&late, &host}, 100);
  EXPECT_EQ(host.requestReasons.back(), CONNECTION_RESULT_TABLE_FULL);
  for (void* p : hog) NetFree(p);
  // Afterwards everything works as before, in order.
  ASSERT_TRUE(client.manager.MessageSend(kHost, big, CH_ORDERED, PRIORITY_MEDIUM, SEND_FLAGS_NONE));
  ASSERT_TRUE(client.Send(kHost, CH_ORDERED, Payload(CH_ORDERED, 2)));
  Run({&client, &host}, 300);
  ASSERT_EQ(host.received.size(), 2u);
  EXPECT_EQ(host.received[0].bytes.size(), 3000u);
  EXPECT_EQ(PayloadIndex(host.received[1].bytes), 2u);
}

TEST(NetSendParameters, BudgetPerInterval) {
  ScopedManualClock clock;
  CUGNetSendParameters p;
  EXPECT_EQ(p.GetPacketsPerFlush(), 25);
  EXPECT_EQ(p.GetBytesPerFlush(), 3200);
  p.UpdateSentBytes(4000, 2);
  EXPECT_EQ(p.GetPacketsPerFlush(), 23);
  EXPECT_EQ(p.GetBytesPerFlush(), -800);
  ManualClock::AdvanceMs(50);
  p.Update();  // a new interval starts with the excess carried over
  EXPECT_EQ(p.GetIntervalIndex(), 1u);
  EXPECT_EQ(p.GetBytesPerFlush(), 3200 - 800);
  EXPECT_EQ(p.GetPacketsPerFlush(), 25);
  ManualClock::AdvanceMs(970);
  p.Update();  // past the second: wraps to interval 0
  EXPECT_EQ(p.GetIntervalIndex(), 0u);

  p.UpdateSendParameters(50, 0.0f);
  EXPECT_EQ(p.GetMaxBytesPerSecond(), 64000u);  // the target at 50 ms
  p.UpdateSendParameters(200, 0.0f);
  EXPECT_EQ(p.GetMaxBytesPerSecond(), 52000u);  // a quarter of the way to 16000
  for (int i = 0; i < 100; ++i) p.UpdateSendParameters(200, 100.0f);
  EXPECT_EQ(p.GetMaxBytesPerSecond(), CUGNetSendParameters::SEND_PARAM_MINIMUM_BPS);
  p.UpdateSendParameters(25, 0.0f);
  EXPECT_GT(p.GetMaxBytesPerSecond(), 10000u);
}

}  // namespace
}  // namespace test
}  // namespace NET
