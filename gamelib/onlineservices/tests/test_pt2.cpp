/*
 * Runs two PT2 sockets against each other over loopback and checks handshake, delivery, timeouts
 * and closing. The fixture's callbacks copy what they are given into member variables, and the
 * tests pump both sockets on their own thread until those variables show the expected outcome.
 * Loss and reordering are made by send filters that capture or suppress datagrams, which the test
 * then puts on the wire itself in an order of its choosing. The later tests go below the
 * connection layer, with hand-built datagrams, serial arithmetic and the challenge strings.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "gamelib/onlineservices/pt2/Pt2.h"
#include "pl/net.h"

using namespace OnlineSvc;

namespace {

constexpr uint32_t kLoopback = 0x7F000001;

// Two PT2 sockets on loopback; B accepts every attempt unless told not to.
class Pt2Pair : public ::testing::Test {
 protected:
  void SetUp() override {
    PT2SocketCallbacks bcb;
    // Runs while b handles the peer's handshake. The message is copied by length, so zero bytes
    // inside it or at its end survive for the tests to compare.
    bcb.connectAttempt = [this](PT2Socket*, PT2Connection* c, uint32_t, uint16_t, int, const uint8_t* m, int n) {
      attemptMessage.assign(reinterpret_cast<const char*>(m), static_cast<size_t>(n));
      ++attempts;
      // An empty rejectWith means accept, so a test that wants a rejection must set it before
      // connecting. After a rejection bConn stays null.
      if (rejectWith.empty()) {
        bConn = c;
        pt2AcceptAttempt(c, BCallbacks());
      } else {
        pt2RejectAttempt(c, rejectWith.c_str(), -1);
      }
    };
    ASSERT_EQ(pt2CreateSocketOn(&a, "127.0.0.1:0", outSizeA, 0, {}), kPT2Success);
    // Port 0 lets the system pick a free port, so tests do not collide. The buffer size 0 selects
    // the default, which the loss test relies on when it compares free space with
    // kPT2DefaultBufferSize.
    ASSERT_EQ(pt2CreateSocketOn(&b, "127.0.0.1:0", 0, 0, bcb), kPT2Success);
  }
  void TearDown() override {
    pt2CloseSocketAll(a);
    pt2CloseSocketAll(b);
  }

  PT2ConnCallbacks ACallbacks() {
    PT2ConnCallbacks cb;
    cb.connected = [this](PT2Connection*, int r, const uint8_t* m, int n) {
      aResult = r;
      // The message may be null, and assigning a std::string from a null pointer is not allowed,
      // so an empty literal takes its place.
      aRejectMessage.assign(reinterpret_cast<const char*>(m ? m : reinterpret_cast<const uint8_t*>("")),
                            static_cast<size_t>(n));
    };
    cb.received = [this](PT2Connection*, const uint8_t* m, int n, bool) { aGot.emplace_back(m, m + n); };
    cb.closed = [this](PT2Connection*, int reason) { aClosed = reason; };
    cb.ping = [this](PT2Connection*, int latency) { aPing = latency; };
    return cb;
  }
  PT2ConnCallbacks BCallbacks() {
    PT2ConnCallbacks cb;
    // bGot and bReliable grow together, so the same index in both describes the same message.
    cb.received = [this](PT2Connection*, const uint8_t* m, int n, bool reliable) {
      bGot.emplace_back(reinterpret_cast<const char*>(m), static_cast<size_t>(n));
      bReliable.push_back(reliable);
    };
    cb.closed = [this](PT2Connection*, int reason) { bClosed = reason; };
    return cb;
  }

  std::string AddressOfB() const { return "127.0.0.1:" + std::to_string(pt2LocalPort(b)); }

  // Polls a, then b, then tests the condition, and repeats about every millisecond until the
  // deadline. A condition may do work of its own, such as polling a third socket, since it runs
  // once per round.
  template <typename Cond>
  bool PumpUntil(Cond cond, int seconds = 10) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (std::chrono::steady_clock::now() < deadline) {
      pt2PollSocket(a);
      pt2PollSocket(b);
      if (cond()) return true;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return cond();
  }

  // Waits for both ends, because the tests use bConn as well as aConn. It must run before a filter
  // that should see data messages alone, or the handshake passes through that filter too.
  void Connect() {
    ASSERT_EQ(pt2ConnectTo(&aConn, a, AddressOfB().c_str(), "hello", -1, 5000, ACallbacks(), false), kPT2Success);
    ASSERT_TRUE(PumpUntil([&] { return aResult != -1 && bConn; }));
    ASSERT_EQ(aResult, kPT2ConnectSuccess);
  }

  int outSizeA = 0;
  PT2Socket* a = nullptr;
  PT2Socket* b = nullptr;
  PT2Connection* aConn = nullptr;
  PT2Connection* bConn = nullptr;
  int attempts = 0;
  std::string attemptMessage, rejectWith, aRejectMessage;
  // -1 means that the callback has not run yet. The waits depend on no result, close reason or
  // latency having that value.
  int aResult = -1, aClosed = -1, bClosed = -1, aPing = -1;
  std::vector<std::vector<uint8_t>> aGot;
  std::vector<std::string> bGot;
  std::vector<bool> bReliable;
};

TEST_F(Pt2Pair, HandshakeMessagesAndOrderlyClose) {
  Connect();
  EXPECT_EQ(attemptMessage, std::string("hello", 6)) << "the initial message arrives with its terminator";
  EXPECT_EQ(pt2ConnectionStateOf(aConn), kPT2Connected);
  // A length of -1 sends the string with its terminator, so "one" arrives as four bytes.
  for (const char* m : {"one", "two", "three"}) ASSERT_EQ(pt2SendMessage(aConn, m, -1, true), kPT2Success);
  // An unreliable message that looks like the magic arrives unchanged.
  const std::string magicLike("\xFE\xFE\x00zz", 5);
  // The length is given here because the third byte is zero: a length taken from the string would
  // stop after two bytes.
  ASSERT_EQ(pt2SendMessage(aConn, magicLike.data(), static_cast<int>(magicLike.size()), false), kPT2Success);
  ASSERT_TRUE(PumpUntil([&] { return bGot.size() == 4; }));
  EXPECT_EQ(bGot[0], std::string("one", 4));
  EXPECT_EQ(bGot[1], std::string("two", 4));
  EXPECT_EQ(bGot[2], std::string("three", 6));
  EXPECT_EQ(bGot[3], magicLike);
  EXPECT_FALSE(bReliable[3]);
  ASSERT_EQ(pt2SendMessage(bConn, "back", 4, true), kPT2Success);
  ASSERT_TRUE(PumpUntil([&] { return aGot.size() == 1; }));

  pt2Ping(aConn);
  // Waits for zero or more, as a round trip on loopback can round down to a latency of 0.
  ASSERT_TRUE(PumpUntil([&] { return aPing >= 0; }));

  // The close is not finished when the call returns: the state is kPT2Closing until further
  // polling brings the closed callbacks, with a different reason at each end.
  pt2CloseConnection(aConn, false);
  EXPECT_EQ(pt2ConnectionStateOf(aConn), kPT2Closing);
  ASSERT_TRUE(PumpUntil([&] { return aClosed != -1 && bClosed != -1; }));
  EXPECT_EQ(aClosed, kPT2CloseLocal);
  EXPECT_EQ(bClosed, kPT2CloseRemote);
}

TEST_F(Pt2Pair, RejectedAttemptCarriesTheMessage) {
  rejectWith = "full";
  ASSERT_EQ(pt2ConnectTo(&aConn, a, AddressOfB().c_str(), "hi", -1, 5000, ACallbacks(), false), kPT2Success);
  ASSERT_TRUE(PumpUntil([&] { return aResult != -1; }));
  EXPECT_EQ(aResult, kPT2ConnectRejected);
  EXPECT_EQ(aRejectMessage, std::string("full", 5));
}

TEST_F(Pt2Pair, BadAddressesAndDoubleConnect) {
  // In order: the wildcard address, port 0, a multicast address, the broadcast address, a port one
  // above the 16-bit limit, a port with a trailing letter, and no port.
  for (const char* bad : {"0.0.0.0:5000", "127.0.0.1:0", "224.0.0.1:5000", "255.255.255.255:1", "127.0.0.1:65536",
                          "127.0.0.1:12a", "127.0.0.1"}) {
    PT2Connection* c = nullptr;
    EXPECT_EQ(pt2ConnectTo(&c, a, bad, nullptr, 0, 0, {}, false), kPT2BadAddress) << bad;
  }
  // Connecting on the same socket must still work after the refused addresses. The second attempt
  // then fails because a already has a connection to that address.
  Connect();
  PT2Connection* again = nullptr;
  EXPECT_EQ(pt2ConnectTo(&again, a, AddressOfB().c_str(), nullptr, 0, 0, {}, false), kPT2AlreadyConnected);
}

TEST_F(Pt2Pair, InitiatorTimesOutWhenNobodyAnswers) {
  PT2Socket* silent = nullptr;
  ASSERT_EQ(pt2CreateSocketOn(&silent, "127.0.0.1:0", 0, 0, {}), kPT2Success);  // no connect-attempt callback
  const std::string to = "127.0.0.1:" + std::to_string(pt2LocalPort(silent));
  // The limit of 300 is far below the pump's ten seconds, so the result seen is the connection's
  // own timeout and not the end of the wait.
  ASSERT_EQ(pt2ConnectTo(&aConn, a, to.c_str(), nullptr, 0, 300, ACallbacks(), false), kPT2Success);
  EXPECT_TRUE(PumpUntil([&] {
    // PumpUntil knows a and b alone, so the third socket is polled from inside the condition. It
    // thus reads the attempt and still gives no answer.
    pt2PollSocket(silent);
    return aResult != -1;
  }));
  EXPECT_EQ(aResult, kPT2ConnectTimedOut);
  pt2CloseSocketAll(silent);
}

// Drops the first sending of every third reliable data message and holds
// back each other one behind its successor: the receiver must still see
// every message once and in order.
TEST_F(Pt2Pair, ReliableDeliveryInOrderUnderLossAndReordering) {
  Connect();
  std::vector<uint16_t> seen;
  std::vector<std::vector<uint8_t>> held;
  const uint16_t portB = pt2LocalPort(b);
  // Returning true lets the socket send the datagram, false suppresses it. With new serials
  // numbered from 1, the 1st is held, the 2nd goes out followed by the 1st, the 3rd is dropped,
  // and the 4th is held again. The 40th is held with no successor, so its resend has to deliver
  // it.
  pt2SetSendFilter(a, [&](const uint8_t* d, int n, uint32_t, uint16_t) {
    if (n < 7 || d[0] != 0xFE || d[1] != 0xFE || d[2] != 0) return true;
    // The serial stands in bytes 3 and 4, high byte first: 0x01 0x02 gives 258.
    const uint16_t serial = static_cast<uint16_t>(d[3] << 8 | d[4]);
    for (uint16_t s : seen)
      if (s == serial) return true;  // resends go through
    seen.push_back(serial);
    if (seen.size() % 3 == 0) return false;
    if (seen.size() % 3 == 1) {
      held.emplace_back(d, d + n);
      return false;
    }
    // Send this one, then the one held back before it.
    pt2SendRaw(a, d, n, kLoopback, portB);
    for (auto& h : held) pt2SendRaw(a, h.data(), static_cast<int>(h.size()), kLoopback, portB);
    held.clear();
    return false;
  });
  std::vector<std::string> sent;
  for (int i = 0; i < 40; ++i) {
    sent.push_back("message " + std::to_string(i));
    ASSERT_EQ(pt2SendMessage(aConn, sent.back().c_str(), -1, true), kPT2Success);
  }
  // Waits for at least 40, so that the exact comparison after it can catch a message delivered
  // twice.
  ASSERT_TRUE(PumpUntil([&] { return bGot.size() >= sent.size(); }, 20)) << bGot.size();
  ASSERT_EQ(bGot.size(), sent.size());
  for (size_t i = 0; i < sent.size(); ++i) EXPECT_EQ(bGot[i], sent[i] + std::string(1, '\0'));
  // Free space returns to the full size once acknowledged messages have left the outgoing buffer,
  // so this fails if one stays unacknowledged.
  EXPECT_TRUE(PumpUntil([&] { return pt2FreeSpace(aConn) == kPT2DefaultBufferSize; }))
      << "every message was acknowledged in the end";
}

TEST_F(Pt2Pair, ReversedPairIsDeliveredInOrderAfterOneSingleNack) {
  Connect();
  std::vector<std::vector<uint8_t>> held;
  pt2SetSendFilter(a, [&](const uint8_t* d, int n, uint32_t, uint16_t) {
    // Captures the first two data messages. Once held has two entries everything passes, so a
    // resend is not captured.
    if (n >= 7 && d[2] == 0 && held.size() < 2) {
      held.emplace_back(d, d + n);
      return false;
    }
    return true;
  });
  std::vector<std::vector<uint8_t>> nacks;
  pt2SetSendFilter(b, [&](const uint8_t* d, int n, uint32_t, uint16_t) {
    if (n >= 3 && d[2] == 101) nacks.emplace_back(d + 3, d + n);
    return true;
  });
  ASSERT_EQ(pt2SendMessage(aConn, "first", -1, true), kPT2Success);
  ASSERT_EQ(pt2SendMessage(aConn, "second", -1, true), kPT2Success);
  // No poll has run yet, so this also shows that pt2SendMessage hands the datagram to the filter
  // before it returns.
  ASSERT_EQ(held.size(), 2u);
  pt2SetSendFilter(a, nullptr);
  const uint16_t portB = pt2LocalPort(b);
  pt2SendRaw(a, held[1].data(), static_cast<int>(held[1].size()), kLoopback, portB);
  ASSERT_TRUE(PumpUntil([&] { return !nacks.empty(); }));
  // PumpUntil polls b last and then tests the condition, so a has not yet read the nack and cannot
  // have resent the first message.
  EXPECT_TRUE(bGot.empty()) << "the later message waits for the missing one";
  pt2SendRaw(a, held[0].data(), static_cast<int>(held[0].size()), kLoopback, portB);
  ASSERT_TRUE(PumpUntil([&] { return bGot.size() == 2; }));
  EXPECT_EQ(bGot[0], std::string("first", 6));
  EXPECT_EQ(bGot[1], std::string("second", 7));
  ASSERT_EQ(nacks.size(), 1u);
  EXPECT_EQ(nacks[0].size(), 2u) << "a gap of one serial names it once";
  // The nack's two payload bytes must be the serial of the message held back, in the same
  // high-byte-first order.
  EXPECT_EQ(nacks[0][0] << 8 | nacks[0][1], held[0][3] << 8 | held[0][4]);
}

// Serials start just before the wrap: 65535 is followed by 0, and a pair
// reversed across the wrap still arrives in order.
TEST_F(Pt2Pair, SerialsWrapWithoutLosingOrder) {
  // Must come before Connect, as the handshake takes serials too. If it uses two, as the
  // hand-built one in StrangersAreAnsweredWithClosed does, the six messages get 65534, 65535, 0,
  // 1, 2 and 3.
  pt2SetFirstSerialForTests(65532);
  Connect();
  // The setting belongs to no socket, so it is put back for later tests. The open connection
  // already has its serials.
  pt2SetFirstSerialForTests(0);
  std::vector<std::vector<uint8_t>> held;
  std::vector<uint16_t> serials;
  pt2SetSendFilter(a, [&](const uint8_t* d, int n, uint32_t, uint16_t) {
    if (n < 7 || d[2] != 0) return true;
    const uint16_t serial = static_cast<uint16_t>(d[3] << 8 | d[4]);
    serials.push_back(serial);
    if (serial == 65535 && held.empty()) {
      held.emplace_back(d, d + n);
      return false;
    }
    // Serial 0 goes out ahead of the held 65535. Both use pt2SendRaw, which does not come back
    // through this filter, and returning false keeps the socket from sending 0 a second time.
    if (serial == 0 && !held.empty()) {
      pt2SendRaw(a, d, n, kLoopback, pt2LocalPort(b));
      pt2SendRaw(a, held[0].data(), static_cast<int>(held[0].size()), kLoopback, pt2LocalPort(b));
      return false;
    }
    return true;
  });
  for (int i = 0; i < 6; ++i) ASSERT_EQ(pt2SendMessage(aConn, std::to_string(i).c_str(), -1, true), kPT2Success);
  ASSERT_TRUE(PumpUntil([&] { return bGot.size() == 6; }));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(bGot[static_cast<size_t>(i)], std::to_string(i) + std::string(1, '\0'));
  ASSERT_GE(serials.size(), 3u);
  EXPECT_EQ(std::count(serials.begin(), serials.end(), 0), 1) << "0 follows 65535 once, no resend was needed";
}

TEST_F(Pt2Pair, MessageLargerThanTheOutgoingBufferClosesTheConnection) {
  Connect();
  std::vector<uint8_t> big(static_cast<size_t>(pt2FreeSpace(aConn)), 'x');
  // The payload equals the whole free space and is still expected not to fit. The close is
  // reported inside the call, as aClosed is checked before any polling.
  EXPECT_EQ(pt2SendMessage(aConn, big.data(), static_cast<int>(big.size()), true), kPT2SendFailed);
  EXPECT_EQ(aClosed, kPT2CloseBufferFull);
  EXPECT_TRUE(PumpUntil([&] { return bClosed != -1; })) << "the peer hears \"closed\"";
}

TEST_F(Pt2Pair, StrangersAreAnsweredWithClosed) {
  pl::NetStartup();
  pl::Socket raw = pl::SocketCreateUdp();
  ASSERT_TRUE(pl::SocketBind(raw, pl::MakeSockAddr(kLoopback, 0)));
  pl::SockAddrIn rawAddr;
  pl::SocketGetLocalAddr(raw, &rawAddr);
  // Two magic bytes, type 0 for data, serial 5, a second 16-bit number, and one payload byte, from
  // an address b has no connection with.
  const uint8_t data[8] = {0xFE, 0xFE, 0, 0, 5, 0, 0, 'x'};
  pl::NetError err;
  pl::SocketSendTo(raw, data, sizeof(data), pl::MakeSockAddr(kLoopback, pt2LocalPort(b)), &err);
  uint8_t got[256];
  int n = -1;
  ASSERT_TRUE(PumpUntil([&] {
    pl::SockAddrIn from;
    n = pl::SocketRecvFrom(raw, got, sizeof(got), &from, &err);
    return n >= 0;
  }));
  ASSERT_EQ(n, 3);
  EXPECT_EQ(got[2], 104);
  EXPECT_EQ(attempts, 0);

  // A handshake whose response is one byte short is a protocol error.
  const std::string challenge = pt2MakeChallenge();
  std::vector<uint8_t> c1 = {0xFE, 0xFE, 1, 0, 0, 0, 0};
  c1.insert(c1.end(), challenge.begin(), challenge.end());
  pl::SocketSendTo(raw, c1.data(), c1.size(), pl::MakeSockAddr(kLoopback, pt2LocalPort(b)), &err);
  ASSERT_TRUE(PumpUntil([&] {
    pl::SockAddrIn from;
    n = pl::SocketRecvFrom(raw, got, sizeof(got), &from, &err);
    return n >= 0;
  }));
  // Seven header bytes, then b's 32-byte response to our challenge at offset 7, then b's own
  // 32-byte challenge at offset 39.
  ASSERT_EQ(n, 7 + 64);
  ASSERT_EQ(got[2], 2);
  ASSERT_TRUE(pt2ResponseMatches(challenge, reinterpret_cast<const char*>(got + 7), 32));
  const std::string response = pt2MakeResponse(reinterpret_cast<const char*>(got + 39), 32);
  std::vector<uint8_t> c3 = {0xFE, 0xFE, 3, 0, 1, 0, 1};
  // Copies 31 of the 32 response bytes. The bytes themselves are right, so the length is what must
  // be refused.
  c3.insert(c3.end(), response.begin(), response.begin() + 31);
  pl::SocketSendTo(raw, c3.data(), c3.size(), pl::MakeSockAddr(kLoopback, pt2LocalPort(b)), &err);
  bool closed = false;
  ASSERT_TRUE(PumpUntil([&] {
    pl::SockAddrIn from;
    // Reads until nothing is waiting, since other datagrams from b may arrive ahead of the
    // three-byte "closed".
    while ((n = pl::SocketRecvFrom(raw, got, sizeof(got), &from, &err)) >= 0)
      if (n == 3 && got[2] == 104) closed = true;
    return closed;
  }));
  EXPECT_EQ(attempts, 0);
  pl::SocketClose(raw);
  pl::NetCleanup();
}

TEST(Pt2Serials, WrapAround) {
  struct Case {
    // The difference is taken modulo 65536 and read as a signed 16-bit number: 0 - 65535 is
    // -65535, which becomes 1, so 0 counts as one after 65535.
    uint16_t a, b;
    int expect;
  } cases[] = {{0, 65535, 1}, {65535, 0, -1}, {10, 5, 5}, {5, 10, -5}, {32767, 0, 32767}, {0, 0, 0}};
  for (const Case& c : cases) EXPECT_EQ(pt2SerialDiff(c.a, c.b), c.expect) << c.a << " " << c.b;
}

TEST(Pt2Challenge, ResponseIsCheckedExceptTheTwoRandomPositions) {
  const std::string c = pt2MakeChallenge();
  ASSERT_TRUE(pt2ChallengeWellFormed(c.data(), c.size()));
  for (char ch : c) EXPECT_TRUE(ch >= 33 && ch <= 126);
  std::string r = pt2MakeResponse(c.data(), c.size());
  EXPECT_TRUE(pt2ResponseMatches(c, r.data(), r.size()));
  // Picks a replacement that surely differs from the present character, which a fixed one would
  // not.
  r[0] = r[0] == '!' ? '"' : '!';
  r[13] = r[13] == '!' ? '"' : '!';
  EXPECT_TRUE(pt2ResponseMatches(c, r.data(), r.size())) << "positions 0 and 13 are not compared";
  // The neighbours of the two skipped positions and the last position, where an index off by one
  // would show.
  for (size_t i : {1u, 12u, 14u, 31u}) {
    std::string bad = r;
    bad[i] = bad[i] == '!' ? '"' : '!';
    EXPECT_FALSE(pt2ResponseMatches(c, bad.data(), bad.size())) << i;
  }
  std::string broken = c;
  broken[5] = broken[5] == '!' ? '"' : '!';  // an odd position breaks the parity
  EXPECT_FALSE(pt2ChallengeWellFormed(broken.data(), broken.size()));

  const std::string secret = pt2SharedSecret();
  pt2SetSharedSecret("00000000000000000000000000000000");
  const std::string other = pt2MakeResponse(c.data(), c.size());
  // The secret is shared by the whole process. It is restored before the comparison, so the
  // response made with the other secret is checked against the original one.
  pt2SetSharedSecret(secret);
  EXPECT_FALSE(pt2ResponseMatches(c, other.data(), other.size())) << "another secret, another response";
}

TEST(Pt2Datagrams, MalformedInputIsIgnored) {
  PT2Socket* s = nullptr;
  int attempts = 0;
  PT2SocketCallbacks cb;
  cb.connectAttempt = [&](PT2Socket*, PT2Connection*, uint32_t, uint16_t, int, const uint8_t*, int) { ++attempts; };
  ASSERT_EQ(pt2CreateSocketOn(&s, "127.0.0.1:0", 0, 0, cb), kPT2Success);
  const std::vector<std::vector<uint8_t>> cases = {
      {}, {0xFE}, {0xFE, 0xFE}, {0xFE, 0xFE, 1}, {0xFE, 0xFE, 1, 0, 0, 0}, {0xFE, 0xFE, 1, 0, 0, 0, 0, 'a'},
      {0xFE, 0xFE, 101}, {0xFE, 0xFE, 103, 't'}, {0xFE, 0xFE, 50, 1, 2, 3, 4, 5}};
  // Hands the bytes straight to the socket's parser with an invented sender, so truncated headers
  // and the empty datagram need no real peer.
  for (const auto& d : cases) pt2InjectDatagram(s, d.data(), static_cast<int>(d.size()), kLoopback, 40000);
  EXPECT_EQ(attempts, 0);
  pt2CloseSocketAll(s);
}

}  // namespace
