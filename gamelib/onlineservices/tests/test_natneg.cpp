// NAT negotiation against three fake negotiation servers and a fake peer on
// loopback, with the modules' clock in the test's hands.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "pl/net.h"

using namespace OnlineSvc;

namespace {

using Bytes = std::vector<uint8_t>;
// NnTestClock hands this value to the modules, so time passes for them only where a test adds to
// it. Drain and ThinkUntil measure their own waits with steady_clock and leave it alone.
uint32_t g_nnNow = 70000;
uint32_t NnTestClock() { return g_nnNow; }

// Filled in by both callbacks through their user pointer. A result of -1 with an invalid socket
// means no completion has arrived, and calls shows whether completion was reported more than once.
struct NnOutcome {
  int calls = 0;
  int result = -1;
  pl::Socket socket = pl::kInvalidSocket;
  pl::SockAddrIn remote;
  std::vector<int> progress;
};
// The socket received here belongs to the test from now on; TearDown closes it if it is valid.
void NnDone(int result, pl::Socket socket, const pl::SockAddrIn& remote, void* user) {
  auto* o = static_cast<NnOutcome*>(user);
  ++o->calls;
  o->result = result;
  o->socket = socket;
  o->remote = remote;
}
void NnProgress(int state, void* user) { static_cast<NnOutcome*>(user)->progress.push_back(state); }

class NatNegotiationTest : public ::testing::Test {
 protected:
  static constexpr uint32_t kCookie = 0x1234ABCD;
  void SetUp() override {
    pl::NetStartup();
    g_nnNow = 70000;
    OlsSetTickSource(NnTestClock);
    // NatNegotiateBegin refuses to start unless the service is known to be available, so this has
    // to come before a test begins.
    AvailabilityMarkAvailable("qrb09pc");
    std::string names[3];
    uint16_t ports[3];
    for (int i = 0; i < 4; ++i) sockets[i] = Open(&addrs[i]);
    for (int i = 0; i < 3; ++i) {
      names[i] = "127.0.0.1";
      // SockAddrIn keeps the port in network order, while NatNegSetServers is given host order.
      ports[i] = pl::NetToHost16(addrs[i].port);
    }
    NatNegSetServers("", names, ports);
  }
  void TearDown() override {
    // Ends negotiations that a failed assertion left running, so that none reaches the next test
    // with the same cookie.
    NatNegotiateFreeAll();
    if (outcome.socket != pl::kInvalidSocket) pl::SocketClose(outcome.socket);
    for (pl::Socket s : sockets) pl::SocketClose(s);
    pl::NetCleanup();
    OlsSetTickSource(nullptr);
    AvailabilityReset();
  }
  // Port 0 lets the system choose a free port, which is then read back into a. The socket must not
  // block, because Drain reads until nothing is left.
  static pl::Socket Open(pl::SockAddrIn* a) {
    pl::Socket s = pl::SocketCreateUdp();
    EXPECT_TRUE(pl::SocketBind(s, pl::MakeSockAddr(0x7F000001u, 0)));
    pl::SocketSetNonBlocking(s, true);
    EXPECT_TRUE(pl::SocketGetLocalAddr(s, a));
    return s;
  }
  // Everything socket i has received within the wait (all of it once the
  // negotiation's think has run: sends are immediate on loopback).
  std::vector<std::pair<Bytes, pl::SockAddrIn>> Drain(int i, size_t atLeast) {
    std::vector<std::pair<Bytes, pl::SockAddrIn>> out;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    uint8_t buf[512];
    for (;;) {
      pl::SockAddrIn from;
      pl::NetError err;
      const int n = pl::SocketRecvFrom(sockets[i], buf, sizeof(buf), &from, &err);
      if (n >= 0) {
        out.emplace_back(Bytes(buf, buf + n), from);
        continue;
      }
      // Reached only when the queue is empty. With atLeast 0 this discards what is already there
      // without waiting; otherwise it polls until enough datagrams came or 5 real seconds passed,
      // so callers must check the size themselves.
      if (out.size() >= atLeast || std::chrono::steady_clock::now() > deadline) return out;
      pl::SocketPoll(sockets[i], pl::kReadyRead, 20);
    }
  }
  // Builds the 12 bytes that start each message sent here: magic in 0 to 5, version in 6, type in
  // 7 and the cookie in 8 to 11, highest byte first (12 34 AB CD). Fields that depend on the type
  // start at 12.
  Bytes Head(uint8_t type) {
    Bytes b(kNatMagic, kNatMagic + 6);
    b.push_back(kNatVersion);
    b.push_back(type);
    for (int i = 3; i >= 0; --i) b.push_back(static_cast<uint8_t>(kCookie >> (8 * i)));
    return b;
  }
  void Send(int i, const Bytes& b, const pl::SockAddrIn& to) {
    pl::NetError err;
    pl::SocketSendTo(sockets[i], b.data(), b.size(), to, &err);
  }
  // Acknowledges every init the servers got; answers the own socket's address.
  pl::SockAddrIn AckInits(size_t expected) {
    pl::SockAddrIn own;
    size_t seen = 0;
    // Server 0 must receive expected - 2 inits and the other two one each, so 3 means 1 + 1 + 1.
    // The subtraction is unsigned: expected must be at least 2.
    for (int server = 0; server < 3; ++server)
      for (auto& [d, from] : Drain(server, server == 0 ? expected - 2 : 1)) {
        if (d.size() < 22 || d[7] != kNatInit) continue;
        ++seen;
        // Byte 12 is the port type. The sender of type 1 is the negotiation's own socket, and the
        // tests send their later messages to that address.
        if (d[12] == 1) own = from;
        Bytes ack = Head(kNatInitAck);
        // The acknowledgement repeats the port type of the init it answers.
        ack.push_back(d[12]);
        ack.resize(21, 0);
        Send(server, ack, from);
      }
    EXPECT_EQ(seen, expected);
    return own;
  }
  // Address and port are copied byte for byte as SockAddrIn holds them, which puts the finished
  // code at offset 19: 12 header bytes, 4 of address, 2 of port and a zero before it.
  Bytes Connect(const pl::SockAddrIn& peer, uint8_t finished) {
    Bytes c = Head(kNatConnect);
    const uint8_t* a = reinterpret_cast<const uint8_t*>(&peer.addr);
    c.insert(c.end(), a, a + 4);
    const uint8_t* p = reinterpret_cast<const uint8_t*>(&peer.port);
    c.insert(c.end(), p, p + 2);
    c.push_back(0);
    c.push_back(finished);
    return c;
  }
  void Think() { NatNegotiateThink(); }
  // Tests done before the first think, so a condition that already holds costs nothing. The poll
  // on the peer's socket serves as a short pause. The fake clock stands still here, so a step that
  // waits for a time-out needs g_nnNow moved by the caller.
  bool ThinkUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      NatNegotiateThink();
      pl::SocketPoll(sockets[3], pl::kReadyRead, 5);
    }
    return true;
  }

  pl::Socket sockets[4];  // three servers, then the peer
  pl::SockAddrIn addrs[4];
  NnOutcome outcome;
};

// Walks one negotiation to success: inits acknowledged, connect received, pings exchanged, report
// sent and acknowledged, then completion. Each stage depends on the one before it.
TEST_F(NatNegotiationTest, WithoutGameSocketTheOwnSocketCarriesEverythingAndIsHandedOver) {
  ASSERT_EQ(NatNegotiateBegin(pl::kInvalidSocket, kCookie, 0, NnProgress, NnDone, &outcome), kNatBeginOk);
  const pl::SockAddrIn own = AckInits(3);  // port types 1, 2, 3: no type 0
  ASSERT_TRUE(ThinkUntil([&] { return !outcome.progress.empty(); }));
  EXPECT_EQ(outcome.progress, std::vector<int>({1}));
  // The connect names the peer; a repeat is acknowledged again.
  for (int round = 0; round < 2; ++round) {
    Send(0, Connect(addrs[3], 0), own);
    Bytes ack;
    ASSERT_TRUE(ThinkUntil([&] {
      uint8_t buf[64];
      pl::SockAddrIn from;
      pl::NetError err;
      const int n = pl::SocketRecvFrom(sockets[0], buf, sizeof(buf), &from, &err);
      if (n > 0) ack.assign(buf, buf + n);
      return !ack.empty();
    }));
    EXPECT_EQ(ack[7], kNatConnectAck);
  }
  EXPECT_EQ(outcome.progress, std::vector<int>({1, 2})) << "a repeated connect does not restart the pings";
  // The peer answers from another address than announced: it wins.
  auto pings = Drain(3, 1);
  ASSERT_GE(pings.size(), 1u);
  EXPECT_EQ(pings[0].first[7], kNatPing);
  EXPECT_EQ(pings[0].second.port, own.port) << "pings leave from the own socket";
  Bytes ping = Head(kNatPing);
  // A ping is 20 bytes long here, with the flag set below at offset 18.
  ping.resize(20, 0);
  ping[18] = 1;  // heard you
  Send(2, ping, own);  // from server 2's socket: a "different address"
  ASSERT_TRUE(ThinkUntil([&] { return NatNegotiateState(kCookie) == kNatStateFinishedPinging; }));
  // Finished pinging is left by time and not by a message, so the clock has to jump before the
  // report goes out.
  g_nnNow += 5001;
  Think();
  ASSERT_EQ(NatNegotiateState(kCookie), kNatStateReportSent);
  auto reports = Drain(0, 1);
  ASSERT_EQ(reports.size(), 1u);
  ASSERT_EQ(reports[0].first.size(), 73u);
  // Byte 14 of the report carries the outcome, 1 here and 0 in the failure test.
  EXPECT_EQ(reports[0].first[14], 1) << "success";
  Bytes ack = Head(kNatReportAck);
  ack.resize(21, 0);
  Send(0, ack, own);
  ASSERT_TRUE(ThinkUntil([&] { return outcome.calls > 0; }));
  EXPECT_EQ(outcome.result, kNatSuccess);
  // The connect announced addrs[3], but the ping came from addrs[2], and that is the address
  // passed to the callback.
  EXPECT_EQ(outcome.remote.port, addrs[2].port) << "redirected by the ping";
  ASSERT_NE(outcome.socket, pl::kInvalidSocket);
  pl::SockAddrIn handed;
  ASSERT_TRUE(pl::SocketGetLocalAddr(outcome.socket, &handed));
  EXPECT_EQ(handed.port, own.port) << "the own socket is handed over, still open";
}

// The cases share one cookie, so each negotiation must be gone before the next one begins.
TEST_F(NatNegotiationTest, FailuresEndWithTheirResults) {
  struct Case {
    const char* name;
    uint8_t finishedCode;  // 0: the servers stay silent
    int result;
  } cases[] = {{"silent servers", 0, kNatInitTimeout},
               {"partner never registered", 1, kNatPartnerNeverRegistered},
               {"init time-out at the server", 2, kNatInitTimeout},
               {"other error", 7, kNatUnknownError}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    outcome = NnOutcome();
    ASSERT_EQ(NatNegotiateBegin(pl::kInvalidSocket, kCookie, 1, nullptr, NnDone, &outcome), kNatBeginOk);
    if (c.finishedCode == 0) {
      // Nobody acknowledges the inits, and up to 12 steps of 501 ticks, 6012 in all, let the
      // retries run out.
      for (int i = 0; i <= 11 && outcome.calls == 0; ++i) {
        g_nnNow += 501;
        Think();
      }
    } else {
      const pl::SockAddrIn own = AckInits(3);
      Send(0, Connect(addrs[3], c.finishedCode), own);
      // This case must report its failure to the server first. The report is left unacknowledged,
      // so completion has to come from the clock, within 7 steps of 1001 ticks.
      if (c.result == kNatUnknownError) {
        ASSERT_TRUE(ThinkUntil([&] { return NatNegotiateState(kCookie) == kNatStateReportSent; }));
        auto reports = Drain(0, 1);
        ASSERT_FALSE(reports.empty());
        EXPECT_EQ(reports.back().first[14], 0) << "failure reported";
        for (int i = 0; i <= 6 && outcome.calls == 0; ++i) {
          g_nnNow += 1001;
          Think();
        }
      }
      ASSERT_TRUE(ThinkUntil([&] { return outcome.calls > 0; }));
    }
    EXPECT_EQ(outcome.calls, 1);
    EXPECT_EQ(outcome.result, c.result);
    EXPECT_EQ(outcome.socket, pl::kInvalidSocket);
    // The callback runs while the negotiation still exists; one more think removes it, after which
    // its cookie gives state -1.
    NatNegotiateThink();
    EXPECT_EQ(NatNegotiateState(kCookie), -1) << "removed at the next think";
    // Leftover datagrams would otherwise be counted by AckInits in the next case, since they carry
    // the same cookie.
    for (int i = 0; i < 4; ++i) Drain(i, 0);
  }
}

TEST_F(NatNegotiationTest, BeginRefusedWhileTheServiceIsNotKnownAvailable) {
  // Undoes the mark made in SetUp. The refused begin must leave no negotiation behind, hence the
  // count of 0.
  AvailabilityReset();
  EXPECT_EQ(NatNegotiateBegin(pl::kInvalidSocket, kCookie, 0, nullptr, NnDone, &outcome), kNatBeginUnavailable);
  EXPECT_EQ(NatNegotiateCount(), 0);
}

}  // namespace
