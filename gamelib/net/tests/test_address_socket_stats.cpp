/*
 * Exercises the transport's addresses, timer, sockets and statistics through their public calls.
 * The socket cases exchange real datagrams over loopback on ports the system picks, so they poll
 * against real time. The timer and statistics cases run on the manual clock: a test advances it by
 * hand, then compares a getter with a number worked out beforehand. That clock is one static value
 * that carries on from test to test, so expectations rest on time differences, not on its reading.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/net/tests/TestSupport.h"
#include "gamelib/net/transport/NetTimer.h"
#include "gamelib/net/transport/UGNetAddress.h"
#include "gamelib/net/transport/UGNetSocket.h"
#include "gamelib/net/transport/UGNetStatistics.h"
#include "pl/thread.h"

namespace NET {
namespace {

constexpr uint32_t kLoopback = 0x7F000001u;

// The next datagram (or error) on a non-blocking socket; loopback delivery
// is quick, but a loaded machine gets seconds before the socket counts as
// empty.
ESocketResult ReceiveWithin(UGNetSocket& socket, uint8_t* buf, uint32_t size, UGNetAddress& from, uint32_t& len) {
  // Real time, because the manual clock moves only when a test advances it and could not end this
  // wait.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  for (;;) {
    const ESocketResult r = socket.Receive(buf, size, from, len);
    // A reset, an error or an oversized datagram also ends the wait; only EMPTY is retried. After
    // the deadline the caller gets EMPTY itself, so its check fails instead of the test hanging.
    if (r != SOCKET_RESULT_EMPTY || std::chrono::steady_clock::now() >= deadline) return r;
    pl::SleepMs(1);
  }
}

TEST(NetAddress, TextAndFields) {
  UGNetAddress a(0xC0A80005u, 33766);
  EXPECT_EQ(std::string(a.ToString()), "192.168.0.5:33766");
  a.SetPort(0);
  EXPECT_EQ(std::string(a.ToString()), "192.168.0.5:0");
  EXPECT_EQ(a.GetIP(), 0xC0A80005u);
  const uint8_t* raw = reinterpret_cast<const uint8_t*>(a.GetSockAddressInP());
  EXPECT_EQ(raw[4], 192);  // network order in the socket address
  const UGNetAddress& empty = UGNetAddress::GetEmptyAddress();
  EXPECT_TRUE(empty.IsInaddrAny());
  EXPECT_EQ(empty.GetPort(), 0);
  EXPECT_EQ(empty.GetUID(), 0u);
  EXPECT_EQ(empty.GetFamily(), pl::kAfInet);
}

TEST(NetAddress, Matching) {
  struct Case {
    uint32_t ipA;
    uint16_t portA;
    uint64_t uidA;
    uint32_t ipB;
    uint16_t portB;
    uint64_t uidB;
    bool same;
  } cases[] = {
      {kLoopback, 100, 1, kLoopback, 100, 2, true},       // address decides, ids ignored
      {kLoopback, 100, 1, kLoopback, 101, 1, false},      // port differs
      {kLoopback, 100, 1, 0x0A000002u, 100, 1, false},    // address differs
      {0xFFFFFFFFu, 1, 7, 0xFFFFFFFFu, 2, 7, true},       // all ones: ids only
      {0xFFFFFFFFu, 1, 7, kLoopback, 100, 7, true},       // one side is enough
      {0xFFFFFFFFu, 1, 7, kLoopback, 100, 8, false},
  };
  // An IP of all ones on either side switches the comparison to the ids. In the fifth row IPs and
  // ports differ, yet 7 equals 7 and the addresses match; 7 against 8 in the last row does not.
  for (const Case& c : cases) {
    UGNetAddress a(c.ipA, c.portA), b(c.ipB, c.portB);
    a.SetUID(c.uidA);
    b.SetUID(c.uidB);
    EXPECT_EQ(SameAddress(a, b), c.same) << a.ToString();
  }
}

TEST(NetAddress, LocalAddressSkipsLoopback) {
  // The first entry that is not loopback wins, so list order matters. A list holding just loopback
  // gives 0, the same as an empty one.
  const uint32_t list[] = {kLoopback, 0x0A000002u, 0x0A000003u};
  EXPECT_EQ(UGNetAddress::PickLocalAddress(list, 3), 0x0A000002u);
  EXPECT_EQ(UGNetAddress::PickLocalAddress(list, 1), 0u);
  EXPECT_EQ(UGNetAddress::PickLocalAddress(nullptr, 0), 0u);
  EXPECT_NE(UGNetAddress::GetLocalAddress(), kLoopback);
}

TEST(NetTimer, ElapsedAndRemaining) {
  test::ScopedManualClock clock;
  NetTimer t(1000);
  EXPECT_EQ(t.TimeRemainingMilliSec(), 1000u);
  test::ManualClock::AdvanceMs(250);
  EXPECT_EQ(t.TimeElapsedMilliSec(), 250u);
  EXPECT_EQ(t.TimeRemainingMilliSec(), 750u);
  EXPECT_EQ(t.TimeRemainingMicroSec(), 750000u);
  test::ManualClock::AdvanceMs(1250);
  EXPECT_EQ(t.TimeElapsedSec(), 1u);
  EXPECT_EQ(t.TimeRemainingMilliSec(), 0u);
  EXPECT_EQ(t.TimeRemainingSec(), 0u);
  t.SetTimeoutAndStartSec(2);
  EXPECT_EQ(t.TimeRemainingSec(), 2u);
  // This step is 2^32 microseconds, whose low 32 bits are zero. An elapsed time cut to 32 bits
  // would look like no time at all and leave the full 2 s remaining.
  test::ManualClock::AdvanceUs(0x100000000ull);
  EXPECT_EQ(t.TimeRemainingMicroSec(), 0u);
}

TEST(NetSocket, LoopbackSendReceiveAndReset) {
  UGNetSocket a, b;
  ASSERT_TRUE(a.Open(UGNetAddress(kLoopback, 0)));
  ASSERT_TRUE(b.Open(UGNetAddress(kLoopback, 0)));
  EXPECT_FALSE(a.Open(UGNetAddress(kLoopback, 0)));  // only from the closed state
  const uint16_t portB = b.GetBoundPort();
  ASSERT_NE(portB, 0);

  uint8_t buf[2048];
  UGNetAddress from;
  uint32_t len = 99;
  EXPECT_EQ(b.Receive(buf, sizeof(buf), from, len), SOCKET_RESULT_EMPTY);
  EXPECT_EQ(len, 0u);

  EXPECT_EQ(a.Send(reinterpret_cast<const uint8_t*>("datagram"), 8, UGNetAddress(kLoopback, portB)), 8);
  ESocketResult r = ReceiveWithin(b, buf, sizeof(buf), from, len);
  ASSERT_EQ(r, SOCKET_RESULT_OK);
  EXPECT_EQ(len, 8u);
  EXPECT_EQ(std::memcmp(buf, "datagram", 8), 0);
  EXPECT_EQ(from.GetPort(), a.GetBoundPort());

  // A datagram longer than the buffer is dropped on its own; the socket
  // stays usable and the next datagram arrives whole.
  std::vector<uint8_t> big(3000, 0xAB);
  // 3000 bytes exceed the 2048-byte buffer. The short datagram follows at once, so the second
  // receive shows that no remainder of the long one is left in front of it.
  ASSERT_EQ(a.Send(big.data(), uint32_t(big.size()), UGNetAddress(kLoopback, portB)), 3000);
  ASSERT_EQ(a.Send(reinterpret_cast<const uint8_t*>("after"), 5, UGNetAddress(kLoopback, portB)), 5);
  auto next = [&] { return ReceiveWithin(b, buf, sizeof(buf), from, len); };
  EXPECT_EQ(next(), SOCKET_RESULT_TOO_LONG);
  EXPECT_EQ(from.GetPort(), a.GetBoundPort());
  EXPECT_EQ(next(), SOCKET_RESULT_OK);
  EXPECT_EQ(len, 5u);

  // A send to a port nobody listens on comes back as a reset naming the peer.
  UGNetSocket gone;
  // Opening and closing a socket yields a port that was free a moment ago. UDP has no handshake,
  // so the send still reports 4 bytes; the refusal surfaces on the sender's next receive.
  ASSERT_TRUE(gone.Open(UGNetAddress(kLoopback, 0)));
  const uint16_t closedPort = gone.GetBoundPort();
  gone.Close();
  EXPECT_EQ(a.Send(buf, 4, UGNetAddress(kLoopback, closedPort)), 4);
  r = ReceiveWithin(a, buf, sizeof(buf), from, len);
  EXPECT_EQ(r, SOCKET_RESULT_RESET);
  EXPECT_EQ(from.GetPort(), closedPort);
  EXPECT_EQ(from.GetIP(), kLoopback);

  // Copies share the handle; closing makes sends fail.
  UGNetSocket copy(a);
  EXPECT_TRUE(copy.IsOpen());
  EXPECT_EQ(copy.GetRawSocket(), a.GetRawSocket());
  a.Close();
  EXPECT_EQ(a.Send(buf, 1, UGNetAddress(kLoopback, portB)), -1);
  EXPECT_EQ(a.Receive(buf, sizeof(buf), from, len), SOCKET_RESULT_ERROR);
  EXPECT_TRUE(b.EnableBroadcast(true));
  EXPECT_FALSE(a.EnableBroadcast(true));
}

TEST(NetSocket, BindConflictFails) {
  UGNetSocket a;
  ASSERT_TRUE(a.Open(UGNetAddress(kLoopback, 0)));
  UGNetSocket b;
  EXPECT_FALSE(b.Open(UGNetAddress(0, a.GetBoundPort())));
  EXPECT_EQ(b.GetState(), UGNetSocket::STATE_CLOSED);
  EXPECT_EQ(b.GetRawSocket(), pl::kInvalidSocket);
}

// Members are built in order and destroyed in reverse, so the manual clock is installed before the
// manager is constructed and stays until it is gone. Keep this order.
class NetStatisticsTest : public ::testing::Test {
 protected:
  test::ScopedManualClock clock;
  UGNetStatisticsManager stats;
};

TEST_F(NetStatisticsTest, RttAndResendTimeout) {
  EXPECT_EQ(stats.GetEstimatedRTT(), 200u);
  EXPECT_EQ(stats.GetResendTimeoutInterval(), 4500u);
  stats.UpdateRtt(100);
  // The seconds getters return the raw values. The millisecond estimate is held to 25..200, as 340
  // ms here and 1 ms at the end show, while the deviation of 305 ms passes through.
  EXPECT_NEAR(stats.GetRttEstimateSeconds(), 0.34f, 1e-6f);
  EXPECT_NEAR(stats.GetRttDeviationSeconds(), 0.305f, 1e-6f);
  EXPECT_EQ(stats.GetTotalStatistics().rttEstimate, 200u);  // 340 clamped
  EXPECT_EQ(stats.GetTotalStatistics().rttDeviation, 305u);

  struct Case {
    float est, dev;
    uint32_t timeout;
  } cases[] = {{0.020f, 0.001f, 104}, {0.010f, 0.001f, 100}, {2.0f, 1.0f, 5000}, {0.5f, 0.5f, 4500}};
  // The expected timeouts fit 5 * estimate + 4 * deviation in ms, held to 100..5000: 20 and 1 give
  // 104, 10 and 1 give 54 and so 100, 2000 and 1000 give 14000 and so 5000.
  for (const Case& c : cases) {
    stats.SetRtt(c.est, c.dev);
    EXPECT_EQ(stats.GetResendTimeoutInterval(), c.timeout) << c.est;
  }
  stats.SetRtt(0.001f, 0.0f);
  EXPECT_EQ(stats.GetEstimatedRTT(), 25u);
}

TEST_F(NetStatisticsTest, PingAverageRing) {
  stats.UpdatePing(40);
  stats.UpdatePing(60);
  EXPECT_EQ(stats.GetAveragePing(), 50u);
  // Ten new samples must push out both the 40 and the 60, so the ring holds at most ten. With an
  // eleventh slot the 60 would remain and lift the average to about 14.
  for (int i = 0; i < 10; ++i) stats.UpdatePing(10);
  EXPECT_EQ(stats.GetAveragePing(), 10u);
  EXPECT_EQ(stats.GetTotalStatistics().averagePing, 10u);
}

TEST_F(NetStatisticsTest, SecondHistoryAndAlive) {
  stats.PacketsSent(3);
  stats.BytesReceived(100);
  EXPECT_EQ(&stats.GetLastCompleteStatistics(), &stats.GetCurrentStatistics());
  test::ManualClock::AdvanceMs(1000);
  stats.Update();
  EXPECT_EQ(stats.GetSecondHistory().size(), 2u);
  EXPECT_EQ(stats.GetLastCompleteStatistics().packetsSent, 3u);
  EXPECT_EQ(stats.GetCurrentStatistics().packetsSent, 0u);
  EXPECT_EQ(stats.GetTotalStatistics().packetsSent, 3u);
  // 20 s have now passed in all, but the history stops at 16 records. The alive delta counts 1 +
  // 19 s until a received packet resets it.
  test::ManualClock::AdvanceMs(19000);
  stats.Update();
  EXPECT_EQ(stats.GetSecondHistory().size(), 16u);
  EXPECT_EQ(stats.GetLastAliveDelta(), 20u);
  stats.PacketsReceived(1);
  EXPECT_EQ(stats.GetLastAliveDelta(), 0u);
}

TEST_F(NetStatisticsTest, PingAndStatisticsIntervals) {
  EXPECT_FALSE(stats.NeedToResendPing());
  test::ManualClock::AdvanceMs(1001);
  EXPECT_TRUE(stats.NeedToResendPing());
  stats.PingWasSent();
  EXPECT_FALSE(stats.NeedToResendPing());
  int sends = 0;
  // Eight records a second apart, then one every three seconds.
  for (int ms = 0; ms < 20000; ms += 100) {
    test::ManualClock::AdvanceMs(100);
    if (stats.NeedToResendStats()) {
      stats.StatsWereSent();
      ++sends;
    }
  }
  // The first eight records take about 8 of the 20 s; the other 12 s hold three or four more,
  // depending on where the last interval ends in the 100 ms steps.
  EXPECT_GE(sends, 8 + 3);
  EXPECT_LE(sends, 8 + 4);
}

TEST_F(NetStatisticsTest, LossEstimate) {
  stats.PacketsReceived(90);
  test::ManualClock::AdvanceMs(1000);
  // 100 less the 90 packets received leaves 10. Starting from no loss, that rate enters with
  // weight 0.55 and gives 5.5.
  stats.UpdateLoss(100, 1000);  // 10 missing over one second
  EXPECT_NEAR(stats.GetLoss(), 0.55f * 10.0f, 1e-4f);
  const float first = stats.GetLoss();
  stats.UpdateLoss(100, 500);  // not later than the last update: nothing
  EXPECT_EQ(stats.GetLoss(), first);
  stats.UpdateLoss(50, 5000);  // fewer missing than seen: nothing
  EXPECT_EQ(stats.GetLoss(), first);
}

TEST_F(NetStatisticsTest, RecordWireFormatAndRemoteHistory) {
  UGNetStatistics r;
  r.packetsSent = 0x01020304;
  r.loss = 1.5f;
  r.bps = 64000;
  uint8_t wire[72];
  // The record takes exactly 72 bytes, low byte first: packetsSent at 0, loss at 64, bps at 68.
  // 64000 is 0xFA00, stored as 00 FA.
  r.Serialize(wire);
  EXPECT_EQ(wire[0], 0x04);
  EXPECT_EQ(wire[3], 0x01);
  EXPECT_EQ(wire[64 + 3], 0x3F);  // 1.5f = 0x3FC00000, little-endian
  EXPECT_EQ(wire[68] | (wire[69] << 8), 64000);
  UGNetStatistics back;
  EXPECT_FALSE(back.Deserialize(wire, 71));
  EXPECT_FALSE(back.Deserialize(wire, 73));
  ASSERT_TRUE(back.Deserialize(wire, 72));
  EXPECT_EQ(back.packetsSent, 0x01020304u);
  EXPECT_EQ(back.loss, 1.5f);
  for (uint32_t i = 0; i < 17; ++i) {
    UGNetStatistics s;
    s.packetsSent = i;
    stats.NewRemoteStats(s);
  }
  EXPECT_EQ(stats.GetRemoteHistory().size(), 16u);
  EXPECT_EQ(stats.GetRemoteHistory().front().packetsSent, 1u);
}

}  // namespace
}  // namespace NET
