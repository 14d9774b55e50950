// Query reporting against a peer socket on loopback that plays the master
// and the querying browsers. The modules' clock is the test's; "no answer"
// is shown by an echo sent right after: the first datagram back must be
// the echo's answer.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "gamelib/onlineservices/qr/QrCipher.h"
#include "gamelib/onlineservices/qr/QrKeys.h"
#include "gamelib/onlineservices/qr/QueryReporting.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/util/OlsNetUtil.h"
#include "pl/net.h"

using namespace OnlineSvc;

namespace {

// The modules' time in milliseconds. It moves when a test changes it, so intervals are exact
// however slowly the test runs.
uint32_t g_qrNow = 100000;
uint32_t QrTestClock() { return g_qrNow; }

using Bytes = std::vector<uint8_t>;

// What the key callbacks report. SetUp restores the defaults, and tests change the fields between
// packets to make answers larger or smaller.
struct QrTestKeys {
  int players = 2;
  std::string hostname = "Rider's room";
  std::string playerValue = "p";
  std::vector<std::pair<int, std::string>> errors;
};
QrTestKeys g_qrKeys;

void QrTestServerKey(int id, QrBuffer* out, void*) {
  if (id == kQrKeyHostname) out->AddString(g_qrKeys.hostname.c_str());
  if (id == kQrKeyNumplayers) out->AddInt(g_qrKeys.players);
}
// The value names its key and row: key 21 of player 0 gives "p21_0" by default. A long playerValue
// makes the answer grow with players times keys.
void QrTestPlayerKey(int id, int index, QrBuffer* out, void*) {
  out->AddString((g_qrKeys.playerValue + std::to_string(id) + "_" + std::to_string(index)).c_str());
}
void QrTestKeyList(int kind, QrKeyList* keys, void*) {
  if (kind == kQrServerKeys) {
    keys->Add(kQrKeyHostname);
    keys->Add(kQrKeyNumplayers);
  } else if (kind == kQrPlayerKeys) {
    keys->Add(21);  // player_
    keys->Add(22);  // score_
  }
}
// Kinds other than players have no rows, so the player count alone sets how many rows an answer
// has.
int QrTestCount(int kind, void*) { return kind == kQrPlayerKeys ? g_qrKeys.players : 0; }
void QrTestAddError(int code, const char* text, void*) { g_qrKeys.errors.emplace_back(code, text); }

// Drives the query reporting module through three loopback sockets: host is the one the module
// sends from, peer receives its answers and heartbeats, and sink takes the NAT negotiation traffic
// so that it does not mix with them. Packets go in through Feed and come out as real datagrams
// read by Receive. A test calls Init first, because the packets it builds need the instance key
// copied there.
class QueryReportingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pl::NetStartup();
    g_qrNow = 100000;
    g_qrKeys = QrTestKeys();
    OlsSetTickSource(QrTestClock);
    SetAdvertisedAddress(0x7F000001u);
    host = Open(&hostAddr);
    peer = Open(&peerAddr);
    sink = Open(&sinkAddr);
    // The address holds its port in network order while this call takes host order. Naming peer as
    // master brings heartbeats and query answers into one queue, in the order sent.
    QrSetMasterServer("", "127.0.0.1", pl::NetToHost16(peerAddr.port));
    const std::string names[3] = {"127.0.0.1", "127.0.0.1", "127.0.0.1"};
    const uint16_t ports[3] = {pl::NetToHost16(sinkAddr.port), pl::NetToHost16(sinkAddr.port),
                               pl::NetToHost16(sinkAddr.port)};
    NatNegSetServers("", names, ports);
    AvailabilityReset();
  }
  void TearDown() override {
    // Comes first because shutting down a public server sends an exiting heartbeat, which needs
    // the host socket open. It also runs after tests that have already shut down or never
    // initialised.
    QrShutdown(nullptr);
    NatNegotiateFreeAll();
    AvailabilityReset();
    for (pl::Socket s : {host, peer, sink}) pl::SocketClose(s);
    pl::NetCleanup();
    OlsSetTickSource(nullptr);
    SetAdvertisedAddress(0);
  }
  // Binds to a port the system picks and reads it back. The socket is non-blocking so that Receive
  // can keep its own deadline.
  static pl::Socket Open(pl::SockAddrIn* addr) {
    pl::Socket s = pl::SocketCreateUdp();
    EXPECT_TRUE(pl::SocketBind(s, pl::MakeSockAddr(0x7F000001u, 0)));
    pl::SocketSetNonBlocking(s, true);
    EXPECT_TRUE(pl::SocketGetLocalAddr(s, addr));
    return s;
  }
  void Init(bool isPublic) {
    QrCallbacks cb;
    cb.serverKey = QrTestServerKey;
    cb.playerKey = QrTestPlayerKey;
    cb.keyList = QrTestKeyList;
    cb.count = QrTestCount;
    cb.addError = QrTestAddError;
    ASSERT_EQ(QrInit(nullptr, host, 4242, "qrb09pc", "Hq7Vd2", isPublic, true, cb), kQrOk);
    // Taken anew at each Init, as a test may initialise several times and packets with another
    // instance key go unanswered.
    std::memcpy(key, QrGetStatus(nullptr).instanceKey, 4);
  }
  // The packet is handed over directly as if peer had sent it, so the module has dealt with it by
  // the time this returns.
  void Feed(const Bytes& d) { QrProcessPacket(nullptr, d.data(), d.size(), peerAddr); }
  // The next datagram to the peer, waiting up to 5 s; empty when none came.
  Bytes Receive() {
    // Measured with the real clock: g_qrNow stands still here, and a deadline based on it would
    // not pass.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    uint8_t buf[2048];
    while (std::chrono::steady_clock::now() < deadline) {
      pl::SockAddrIn from;
      pl::NetError err;
      const int n = pl::SocketRecvFrom(peer, buf, sizeof(buf), &from, &err);
      if (n >= 0) return Bytes(buf, buf + n);
      pl::SocketPoll(peer, pl::kReadyRead, 50);
    }
    return Bytes();
  }
  // Everything the host sent before it answered a fresh echo.
  std::vector<Bytes> SentBeforeEcho() {
    // Each call moves the test clock on by a second, which callers have to count in their own
    // intervals.
    g_qrNow += 1000;  // a fresh answer window for the peer
    Feed({0xFE, 0xFD, kQrEcho, 'e', 'c', 'h', 'o'});
    std::vector<Bytes> out;
    for (;;) {
      Bytes b = Receive();
      // Also ends when nothing arrives in time, so a missing echo answer gives a short list and
      // not an endless loop.
      if (b.empty() || (b[0] == kQrEchoAnswer && std::memcmp(b.data() + 1, "echo", 4) == 0)) return out;
      out.push_back(b);
    }
  }
  Bytes Head(uint8_t type, const uint8_t four[4]) { return Bytes{0xFE, 0xFD, type, four[0], four[1], four[2], four[3]}; }
  // Backend options 0x80: every query must carry a challenge.
  void AskForQueryChallenges() {
    Bytes c = Head(kQrChallenge, key);
    const std::string text = "ABCDEFGHI80JKLMNOPQRSTU";  // N = 24: "80" at N-15, N-14
    c.insert(c.end(), text.begin(), text.end());
    c.push_back(0);
    Feed(c);
    // Takes the proof out of the queue, or the next Receive would return it in place of the answer
    // the test is after.
    ASSERT_FALSE(Receive().empty());
    ASSERT_EQ(QrGetStatus(nullptr).backendOptions, 0x80);
  }
  uint32_t QueryChallenge() {
    Feed({0xFE, 0xFD, kQrQueryChallenge, 1, 2, 3, 4});
    const Bytes a = Receive();
    EXPECT_GE(a.size(), 6u);
    // The challenge is decimal text from offset 5, after the type and the four request bytes.
    // Parsing in 64 bits and then narrowing accepts signed and unsigned spelling alike: "-1" and
    // "4294967295" give the same value.
    return a.size() < 6 ? 0 : static_cast<uint32_t>(std::strtoll(reinterpret_cast<const char*>(a.data() + 5), nullptr, 10));
  }
  Bytes Query(uint32_t challenge, const Bytes& body) {
    Bytes q = {0xFE, 0xFD, kQrQuery, 9, 8, 7, 6};
    // High byte first: 0x1234 is appended as 00 00 12 34.
    for (int i = 3; i >= 0; --i) q.push_back(static_cast<uint8_t>(challenge >> (8 * i)));
    q.insert(q.end(), body.begin(), body.end());
    return q;
  }

  pl::Socket host = pl::kInvalidSocket, peer = pl::kInvalidSocket, sink = pl::kInvalidSocket;
  pl::SockAddrIn hostAddr, peerAddr, sinkAddr;
  uint8_t key[4] = {};
};

TEST_F(QueryReportingTest, ChallengeIsAnsweredWithTheProofUpToSixtyFiveBytes) {
  Init(false);
  struct Case {
    size_t n;  // bytes with the terminator
    bool proof;
    bool optionsRead;
  } cases[] = {{1, true, false}, {14, true, false}, {15, true, true}, {65, true, true}, {66, false, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.n);
    std::string text(c.n - 1, 'x');
    if (c.n > 14) text.replace(c.n - 15, 2, "3c");
    Bytes m = Head(kQrChallenge, key);
    m.insert(m.end(), text.begin(), text.end());
    m.push_back(0);
    // Challenges too short or too long must leave the options as they were. By the last case that
    // is 0x3c, kept from the case before.
    const uint8_t before = QrGetStatus(nullptr).backendOptions;
    Feed(m);
    const Bytes a = Receive();
    ASSERT_GE(a.size(), 5u);
    EXPECT_EQ(a[0], kQrChallenge);
    EXPECT_EQ(0, std::memcmp(a.data() + 1, key, 4));
    if (c.proof) {
      const std::string want = QrChallengeProof(text.data(), text.size(), "Hq7Vd2");
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(a.data() + 5)), want);
      EXPECT_EQ(want.size() % 4, 0u);
      EXPECT_EQ(want.find('='), std::string::npos);
      EXPECT_EQ(a.back(), 0);
    } else {
      // The type and the instance key are still sent, five bytes in all, but no proof follows.
      EXPECT_EQ(a.size(), 5u);
    }
    EXPECT_EQ(QrGetStatus(nullptr).backendOptions, c.optionsRead ? 0x3c : before);
  }
  // A challenge for another instance key is not answered.
  const uint8_t other[4] = {static_cast<uint8_t>(key[0] ^ 1), key[1], key[2], key[3]};
  Bytes wrong = Head(kQrChallenge, other);
  wrong.push_back('a');
  wrong.push_back(0);
  Feed(wrong);
  EXPECT_TRUE(SentBeforeEcho().empty());
}

TEST_F(QueryReportingTest, ProofDependsOnKeyAndEmptyKeyIsRefused) {
  const std::string a = QrChallengeProof("challenge", 9, "Hq7Vd2");
  EXPECT_NE(a, QrChallengeProof("challenge", 9, "Hq7Vd3"));
  EXPECT_NE(a, QrChallengeProof("challengf", 9, "Hq7Vd2"));
  EXPECT_TRUE(QrChallengeProof("challenge", 9, "").empty());
  QrCallbacks cb;
  EXPECT_EQ(QrInit(nullptr, host, 1, "qrb09pc", "", false, false, cb), kQrBadParameter);
}

TEST_F(QueryReportingTest, RepeatedClientMessageIsAcknowledgedEachTimeButDeliveredOnce) {
  Init(false);
  // Does nothing itself, as the test watches the effect through NatNegotiateCount.
  QrSetNatNegotiateCallback(nullptr, [](pl::Socket, const pl::SockAddrIn&, void*) {});
  auto message = [&](uint32_t msgKey, uint32_t cookie) {
    Bytes m = Head(kQrClientMessage, key);
    // The message key goes low byte first and the cookie below high byte first. 77 becomes 4D 00
    // 00 00, which is why ack[5] can be compared with 77.
    for (int i = 0; i < 4; ++i) m.push_back(static_cast<uint8_t>(msgKey >> (8 * i)));
    m.insert(m.end(), kNatMagic, kNatMagic + 6);
    for (int i = 3; i >= 0; --i) m.push_back(static_cast<uint8_t>(cookie >> (8 * i)));
    return m;
  };
  for (int round = 0; round < 2; ++round) {
    Feed(message(77, 0xC0FFEE));
    const Bytes ack = Receive();
    // One type byte, four bytes of instance key and the four bytes of the message key.
    ASSERT_EQ(ack.size(), 9u);
    EXPECT_EQ(ack[0], kQrClientMessageAck);
    EXPECT_EQ(ack[5], 77);
  }
  EXPECT_EQ(NatNegotiateCount(), 1) << "a repeat starts no second negotiation";
  EXPECT_EQ(NatNegotiateState(0xC0FFEE), kNatStateInitSent);
  // Ten newer keys push the first out of the ring: it is delivered again.
  for (uint32_t k = 1; k <= 10; ++k) {
    Feed(message(1000 + k, 5000 + k));
    ASSERT_FALSE(Receive().empty());
  }
  Feed(message(77, 0xBEEF));
  ASSERT_FALSE(Receive().empty());
  // One negotiation from the first message, ten from the newer keys and one from the repeated key,
  // which carries a new cookie so that it counts separately.
  EXPECT_EQ(NatNegotiateCount(), 12);
}

TEST_F(QueryReportingTest, QueriesMustCarryALiveChallengeWhenTheMasterAsks) {
  Init(false);
  // Without the option a challenge request is answered "0" and a plain query
  // gets its answer.
  Feed({0xFE, 0xFD, kQrQueryChallenge, 1, 2, 3, 4});
  const Bytes zero = Receive();
  ASSERT_EQ(zero.size(), 7u);
  EXPECT_EQ(zero[5], '0');
  AskForQueryChallenges();
  const Bytes body = {1, kQrKeyHostname, 0, 0};
  struct Case {
    const char* name;
    // Turns the challenge just issued into the one sent. The XOR changes bits whatever the value
    // is, so "unknown" cannot match the issued one by chance.
    uint32_t (*challenge)(uint32_t issued);
    uint32_t ageMs;
    bool answered;
  } cases[] = {
      {"issued", [](uint32_t c) { return c; }, 0, true},
      {"unknown", [](uint32_t c) { return c ^ 0x5A5A5A5Au; }, 0, false},
      {"expired", [](uint32_t c) { return c; }, 4001, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const uint32_t issued = QueryChallenge();
    g_qrNow += c.ageMs;
    // Gives the module a turn after the clock has moved, before the query arrives with its aged
    // challenge.
    QrThink(nullptr);
    Feed(Query(c.challenge(issued), body));
    const std::vector<Bytes> sent = SentBeforeEcho();
    // Exactly one or none: the list excludes the echo's own answer, so silence shows as an empty
    // list without waiting for a timeout.
    ASSERT_EQ(sent.size(), c.answered ? 1u : 0u);
    if (c.answered) {
      EXPECT_EQ(sent[0][0], kQrQuery);
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(sent[0].data() + 5)), g_qrKeys.hostname);
      // Used once: the same challenge again gets nothing.
      Feed(Query(issued, body));
      EXPECT_TRUE(SentBeforeEcho().empty());
    }
  }
  // At most five pending challenges per sender.
  int answered = 0;
  for (int i = 0; i < 8; ++i) {
    g_qrNow += 200;  // stays inside the challenges' life, spreads the answers
    Feed({0xFE, 0xFD, kQrQueryChallenge, 1, 2, 3, 4});
    for (const Bytes& b : SentBeforeEcho()) answered += b[0] == kQrQueryChallenge;
  }
  EXPECT_EQ(answered, 6) << "entries are counted before one is added: more than five stops it";
}

TEST_F(QueryReportingTest, SplitAnswersStopAtEightDatagramsAndFlagTheLast) {
  Init(false);
  AskForQueryChallenges();
  struct Case {
    int players;
    size_t valueLength;
    bool complete;
  } cases[] = {{2, 1, true}, {40, 60, true}, {250, 200, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.players);
    g_qrKeys.players = c.players;
    g_qrKeys.playerValue.assign(c.valueLength, 'v');
    // The challenge is fetched while the arguments are evaluated, before the query is fed, so each
    // case spends a fresh one.
    Feed(Query(QueryChallenge(), {0xFF, 0xFF, 0xFF, 1}));
    const std::vector<Bytes> sent = SentBeforeEcho();
    ASSERT_GE(sent.size(), 1u);
    ASSERT_LE(sent.size(), 8u);
    int flagged = 0;
    for (size_t i = 0; i < sent.size(); ++i) {
      const Bytes& d = sent[i];
      ASSERT_GT(d.size(), 15u);
      ASSERT_LE(d.size(), kQrBufferSize);
      // The text starts after the type and the four request bytes. "splitnum" and its terminator
      // take nine bytes, so the number stands at 5 + 9 = 14, with the last-datagram flag in its
      // top bit.
      EXPECT_EQ(std::string(reinterpret_cast<const char*>(d.data() + 5)), "splitnum");
      EXPECT_EQ(d[14] & 0x7F, i);
      flagged += (d[14] & 0x80) != 0;
      if (d[14] & 0x80) {
        EXPECT_EQ(i, sent.size() - 1);
      }
    }
    // A cut-off answer has no flagged datagram, which is how the asker can tell that the rest is
    // missing.
    EXPECT_EQ(flagged, c.complete ? 1 : 0);
    if (!c.complete) {
      EXPECT_EQ(sent.size(), 8u);
    }
  }
  // A query without a valid challenge never gets more than one datagram.
  Feed(Query(0x1234, {0xFF, 0xFF, 0xFF, 1}));
  EXPECT_TRUE(SentBeforeEcho().empty());
}

TEST_F(QueryReportingTest, HeartbeatCarriesAddressesAndKeysAndDropsPlayersThatDoNotFit) {
  struct Case {
    int players;
    size_t hostnameLength;
    bool playersIncluded;
    bool fills;
  } cases[] = {{2, 10, true, false}, {60, 10, false, false}, {2, 3000, false, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.players);
    g_qrKeys.players = c.players;
    g_qrKeys.playerValue.assign(20, 'w');
    g_qrKeys.hostname.assign(c.hostnameLength, 'h');
    Init(true);
    QrThink(nullptr);
    const Bytes hb = Receive();
    ASSERT_GT(hb.size(), 5u);
    EXPECT_EQ(hb[0], kQrHeartbeat);
    EXPECT_EQ(0, std::memcmp(hb.data() + 1, key, 4));
    const std::string text(reinterpret_cast<const char*>(hb.data()), hb.size());
    // Each item is searched with its terminator, so a longer string that merely begins with it
    // does not count.
    for (const char* item : {"localip0", "127.0.0.1", "localport", "4242", "natneg", "statechanged", "gamename",
                             "qrb09pc", "hostname"})
      EXPECT_NE(text.find(std::string(item) + '\0'), std::string::npos) << item;
    EXPECT_EQ(text.find("player_") != std::string::npos, c.playersIncluded);
    EXPECT_EQ(hb.size() == kQrBufferSize, c.fills);
    // Shuts down inside the loop and reads the exiting heartbeat, so that it is not taken for the
    // first heartbeat of the next case.
    QrShutdown(nullptr);
    const Bytes exiting = Receive();
    const std::string e(reinterpret_cast<const char*>(exiting.data()), exiting.size());
    // The octal escape \000 takes three digits, so the 2 after it is a character of its own: 12
    // letters, a zero, '2' and a zero make 15 bytes.
    EXPECT_NE(e.find(std::string("statechanged\0002\0", 15)), std::string::npos);
    EXPECT_EQ(e.find("hostname"), std::string::npos) << "the exiting heartbeat carries no keys";
  }
}

TEST_F(QueryReportingTest, InitialHeartbeatsRepeatThenTheSilentMasterIsAnError) {
  Init(true);
  // Heartbeats fall at 0, 10001 and 20002 ms, and the error at 30003. Plain Receive is used,
  // because the echo in SentBeforeEcho would count as hearing from the master.
  for (int i = 0; i < 3; ++i) {
    QrThink(nullptr);
    const Bytes hb = Receive();
    ASSERT_FALSE(hb.empty());
    const std::string text(reinterpret_cast<const char*>(hb.data()), hb.size());
    EXPECT_NE(text.find(std::string("statechanged\0003\0", 15)), std::string::npos);
    g_qrNow += 5000;
    QrThink(nullptr);  // not yet: 10 s apart
    g_qrNow += 5001;
  }
  EXPECT_TRUE(g_qrKeys.errors.empty());
  QrThink(nullptr);
  ASSERT_EQ(g_qrKeys.errors.size(), 1u);
  EXPECT_EQ(g_qrKeys.errors[0].first, 5);
  EXPECT_EQ(QrGetStatus(nullptr).listedState, 0);
}

TEST_F(QueryReportingTest, StateChangeThreeSecondsAfterAHeartbeatGoesOutTenSecondsAfterIt) {
  Init(true);
  QrThink(nullptr);
  ASSERT_FALSE(Receive().empty());
  (void)SentBeforeEcho();  // the master has been heard: listed
  ASSERT_EQ(QrGetStatus(nullptr).listedState, 0);
  // The echo above has already added a second, so the change is requested 3000 ms after the
  // heartbeat. The next check comes at 8000 and its echo adds another second, so the last step of
  // 2001 reaches 11001, past the ten seconds.
  g_qrNow += 2000;
  QrSendStateChanged(nullptr);
  EXPECT_TRUE(QrGetStatus(nullptr).stateChangePending);
  g_qrNow += 5000;
  QrThink(nullptr);
  EXPECT_TRUE(SentBeforeEcho().empty());
  g_qrNow += 2001;
  QrThink(nullptr);
  const std::vector<Bytes> sent = SentBeforeEcho();
  ASSERT_EQ(sent.size(), 1u);
  const std::string text(reinterpret_cast<const char*>(sent[0].data()), sent[0].size());
  EXPECT_NE(text.find(std::string("statechanged\0001\0", 15)), std::string::npos);
  EXPECT_FALSE(QrGetStatus(nullptr).stateChangePending);
}

TEST_F(QueryReportingTest, EchoesAreAnsweredButNotFloodedToOneAddress) {
  Init(false);
  Bytes echo = {0xFE, 0xFD, kQrEcho, 1, 2, 3, 4};
  echo.insert(echo.end(), 40, 'z');
  int answers = 0;
  // The clock stands still for these twenty, so they share one answer window.
  for (int i = 0; i < 20; ++i) Feed(echo);
  // Opens a new window, so that the closing echo is answered even though the flood used up the
  // last one.
  g_qrNow += 1000;
  Feed({0xFE, 0xFD, kQrEcho, 'e', 'n', 'd', '!'});
  for (;;) {
    const Bytes b = Receive();
    if (b.empty()) break;
    ASSERT_EQ(b[0], kQrEchoAnswer);
    // The closing echo is told apart by its first byte, as the flood's answers have 1 there.
    if (b[1] == 'e') break;
    // Type, four leading bytes and 32 of the 40 'z' bytes: the answer is shorter than the 47-byte
    // request.
    EXPECT_EQ(b.size(), 5u + 32u) << "at most 32 bytes of the request come back";
    ++answers;
  }
  EXPECT_LT(answers, 20);
  EXPECT_GT(answers, 0);
}

}  // namespace
