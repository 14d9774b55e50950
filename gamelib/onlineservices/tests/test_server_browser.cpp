// The server list as the list server sends it (built here with the same
// cipher), parsed from every chunking; pushed messages; the server getters;
// and the direct-query engine against fake servers on loopback.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/browser/ListProtocol.h"
#include "gamelib/onlineservices/browser/QueryEngine.h"
#include "gamelib/onlineservices/browser/SapphireCipher.h"
#include "gamelib/onlineservices/browser/ServerBrowser.h"
#include "gamelib/onlineservices/qr/QrKeys.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "pl/net.h"

using namespace OnlineSvc;

namespace {

using Bytes = std::vector<uint8_t>;
const uint8_t kSbTestChallenge[8] = {'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h'};
// The 6 passed to ListMakeCipherKey in SbStream is this text's length, so the two must change
// together.
const char* const kSbTestKey = "Hq7Vd2";

// Strings travel as their bytes followed by one zero byte, so an empty string still takes one
// byte. The address and count fields around them have no terminator and are appended by other
// means.
void SbPut(Bytes* b, const std::string& s) {
  b->insert(b->end(), s.begin(), s.end());
  b->push_back(0);
}

// A list stream: the clear header, then body enciphered as the server does.
Bytes SbStream(const Bytes& body, uint16_t backendFlags = 0x80) {
  // The first header byte is the length 2 of the flags block, XORed with its mask, and the two
  // flag bytes follow with the high byte first. The next byte is the length 5 of the random block
  // under its own mask, then the random bytes themselves.
  const uint8_t random[5] = {9, 8, 7, 6, 5};
  Bytes out = {static_cast<uint8_t>(2 ^ kListHeaderBlockMask), static_cast<uint8_t>(backendFlags >> 8),
               static_cast<uint8_t>(backendFlags), static_cast<uint8_t>(5 ^ kListHeaderRandomMask)};
  out.insert(out.end(), random, random + 5);
  uint8_t key[8];
  // The cipher key mixes the client's challenge, the random bytes just put in the clear header and
  // the game key. A browser given the same challenge and game key can therefore derive it from the
  // header alone.
  ListMakeCipherKey(key, kSbTestChallenge, random, 5, kSbTestKey, 6);
  SapphireCipher c;
  c.Init(key, 8);
  // Only the body is enciphered, on a copy and in one call, so the keystream starts at the first
  // byte after the random block. Enciphering the header too would hide the lengths the parser
  // needs to find that point.
  Bytes enc = body;
  c.EncryptInPlace(enc.data(), enc.size());
  out.insert(out.end(), enc.begin(), enc.end());
  return out;
}

// Takes both values in host order and appends them in network order, six bytes in all. For
// 0x7F000001 and port 7001 the bytes are 7F 00 00 01 1B 59.
void SbAddress(Bytes* b, uint32_t hostIp, uint16_t port) {
  const uint32_t ip = pl::HostToNet32(hostIp);
  const uint16_t p = pl::HostToNet16(port);
  b->insert(b->end(), reinterpret_cast<const uint8_t*>(&ip), reinterpret_cast<const uint8_t*>(&ip) + 4);
  b->insert(b->end(), reinterpret_cast<const uint8_t*>(&p), reinterpret_cast<const uint8_t*>(&p) + 2);
}

// Public address, default port 6500, keys hostname (string) and numplayers
// (byte), one popular value, two servers, the end, then a pushed removal.
Bytes SbSampleBody() {
  Bytes b;
  SbAddress(&b, 0x0A000001u, 6500);
  // Two keys follow, each as a type byte and a name: type 0 for the string hostname, type 1 for
  // the one-byte numplayers. Server records then carry values in this order without repeating the
  // names.
  b.push_back(2);
  b.push_back(0);
  SbPut(&b, "hostname");
  b.push_back(1);
  SbPut(&b, "numplayers");
  // One popular value follows. A string value in a record can then be a one-byte index into this
  // list instead of the text.
  b.push_back(1);
  SbPut(&b, "Rider's Room");
  // Server 1: popular value 0, non-standard port.
  b.push_back(kSbHasKeys | kSbNonStandardPort | kSbDirectlyQueryable);
  SbAddress(&b, 0x7F000001u, 7001);
  // Index 0 picks the popular value for hostname, and the 3 after it is numplayers as a bare byte.
  b.push_back(0);
  b.push_back(3);
  // Server 2: an inline value that differs only in case, default port.
  b.push_back(kSbHasKeys | kSbPrivateAddress);
  // With kSbNonStandardPort not set, no port is written after the address, and the server takes
  // 6500 from the stream's opening address. The private address flag adds four more bytes, again
  // without a port.
  const uint32_t ip2 = pl::HostToNet32(0x7F000002u);
  b.insert(b.end(), reinterpret_cast<const uint8_t*>(&ip2), reinterpret_cast<const uint8_t*>(&ip2) + 4);
  const uint32_t priv = pl::HostToNet32(0xC0A80001u);
  b.insert(b.end(), reinterpret_cast<const uint8_t*>(&priv), reinterpret_cast<const uint8_t*>(&priv) + 4);
  // Index 0xFF means the value is not in the popular list and stands here as zero-terminated text.
  b.push_back(0xFF);
  SbPut(&b, "RIDER'S ROOM");
  b.push_back(9);
  // A record with flags 0 and address FF FF FF FF ends the list. What comes after it is read as
  // pushed messages.
  b.insert(b.end(), {0, 0xFF, 0xFF, 0xFF, 0xFF});
  // Pushed: server 1 removed.
  b.insert(b.end(), {0, 9, kListPushRemoved});
  // A removal names its server by address and port only. The length 9 in front counts the whole
  // message: two length bytes, one type byte and these six.
  SbAddress(&b, 0x7F000001u, 7001);
  return b;
}

// The two vectors grow together, so index i in both belongs to the same callback. Holding
// SBServerPtr keeps a server readable after the browser has dropped it from its list, which the
// chunking test relies on for server 1.
struct SbEvents {
  std::vector<int> reasons;
  std::vector<SBServerPtr> servers;
};

void SbRecord(ServerBrowser*, int reason, const SBServerPtr& s, void* user) {
  auto* e = static_cast<SbEvents*>(user);
  e->reasons.push_back(reason);
  e->servers.push_back(s);
}

// Feeds one stream in pieces of 1, 3 and 17 bytes and as a whole, each time into a new browser.
// With single bytes every multi-byte field is split, so the parser must keep a partial field, and
// its cipher state, from one feed to the next.
TEST(ServerList, ParsesTheSameFromEveryChunking) {
  const Bytes stream = SbStream(SbSampleBody());
  for (size_t chunk : {size_t(1), size_t(3), size_t(17), stream.size()}) {
    SCOPED_TRACE(chunk);
    SbEvents e;
    ServerBrowser* b = BrowserNewDetachedForTests(kSbTestKey, kSbTestChallenge, SbRecord, &e);
    ASSERT_NE(b, nullptr);
    // The last piece is cut to what is left when the chunk size does not divide the stream length.
    for (size_t at = 0; at < stream.size(); at += chunk)
      ASSERT_EQ(BrowserFeedForTests(b, stream.data() + at, std::min(chunk, stream.size() - at)), kSbNoError);
    // Each server is reported as soon as it is parsed, completion comes once at the end marker,
    // and the pushed removal is handled after that.
    EXPECT_EQ(e.reasons, std::vector<int>({kSbServerAdded, kSbServerAdded, kSbUpdateComplete, kSbServerDeleted}));
    EXPECT_EQ(BrowserGetPublicIp(b), 0x0A000001u);
    EXPECT_EQ(BrowserListState(b), 2);
    // Two servers added and one removed leave one. Server 1 is the one gone, yet the shared
    // pointer in e.servers[0] still allows its values to be checked.
    ASSERT_EQ(BrowserServerCount(b), 1);
    const SBServer* s1 = e.servers[0].get();
    const SBServer* s2 = e.servers[1].get();
    EXPECT_EQ(ServerGetPublicPort(s1), 7001);
    EXPECT_TRUE(ServerIsDirectlyQueryable(s1));
    EXPECT_EQ(ServerGetIntValue(s1, "numplayers", -1), 3);
    EXPECT_EQ(ServerGetPublicPort(s2), 6500) << "the default port";
    EXPECT_TRUE(ServerHasPrivateAddress(s2));
    EXPECT_EQ(ServerGetPrivateAddress(s2), 0xC0A80001u);
    // Server 2 sent its name in capitals, but value texts that differ only in case share one
    // stored copy, here the popular value that came first. The key is looked up without regard to
    // case as well, as HostName finds hostname.
    EXPECT_STREQ(ServerGetStringValue(s2, "HostName", ""), "Rider's Room") << "interned: the first text received";
    BrowserFree(b);
  }
}

TEST(ServerList, ErrorPortDeliversTheTextAndNoServers) {
  Bytes body;
  // Port 0xFFFF in the opening address means that an error text follows instead of the key list.
  // The stream itself is well formed, so the feed still returns kSbNoError and the failure is
  // reported through the callback.
  SbAddress(&body, 0x0A000001u, 0xFFFF);
  SbPut(&body, "Too many requests");
  SbEvents e;
  ServerBrowser* b = BrowserNewDetachedForTests(kSbTestKey, kSbTestChallenge, SbRecord, &e);
  const Bytes stream = SbStream(body);
  ASSERT_EQ(BrowserFeedForTests(b, stream.data(), stream.size()), kSbNoError);
  EXPECT_EQ(e.reasons, std::vector<int>({kSbQueryError}));
  EXPECT_STREQ(BrowserGetListError(b), "Too many requests");
  EXPECT_EQ(BrowserServerCount(b), 0);
  BrowserFree(b);
}

// Two streams have a bad length in a pushed message, and the third has a server record that never
// ends. In each the feed has to return kSbDataError instead of waiting for more bytes or reading
// on.
TEST(ServerList, MalformedStreamsEndWithADataErrorNeverAnOverread) {
  struct Case {
    const char* name;
    Bytes tail;  // after the empty list's end marker
  } cases[] = {
      {"pushed length above the buffer", {0x10, 0x01, kListPushServer}},
      {"pushed length below its head", {0x00, 0x02, kListPushKeepAlive}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes body;
    SbAddress(&body, 0x0A000001u, 6500);
    // No keys, no popular values and then the end marker make the shortest complete list, so the
    // tail is parsed as a pushed message.
    body.insert(body.end(), {0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF});
    body.insert(body.end(), c.tail.begin(), c.tail.end());
    SbEvents e;
    ServerBrowser* b = BrowserNewDetachedForTests(kSbTestKey, kSbTestChallenge, SbRecord, &e);
    const Bytes stream = SbStream(body);
    EXPECT_EQ(BrowserFeedForTests(b, stream.data(), stream.size()), kSbDataError);
    BrowserFree(b);
  }
  // A record that can never fit the 4096-byte buffer.
  Bytes body;
  SbAddress(&body, 0x0A000001u, 6500);
  body.push_back(1);
  body.push_back(0);
  SbPut(&body, "hostname");
  body.push_back(0);
  body.push_back(kSbHasKeys);
  // SbAddress also writes a port, but this record does not have the port flag. The two pops remove
  // it, since otherwise its bytes would be read as the hostname value.
  SbAddress(&body, 0x7F000001u, 1);
  body.pop_back();
  body.pop_back();
  body.push_back(0xFF);
  // The inline text has 5000 characters and no zero byte, so the parser cannot complete the record
  // however much it buffers.
  body.insert(body.end(), 5000, 'x');
  SbEvents e;
  ServerBrowser* b = BrowserNewDetachedForTests(kSbTestKey, kSbTestChallenge, SbRecord, &e);
  const Bytes stream = SbStream(body);
  EXPECT_EQ(BrowserFeedForTests(b, stream.data(), stream.size()), kSbDataError);
  BrowserFree(b);
}

// The second key differs from the first in its last byte only, which shows that the final key byte
// matters too. Encryption and decryption use separate objects because the cipher's state moves on
// with the data it handles.
TEST(ServerList, CipherRoundTripsAndDependsOnItsKey) {
  const uint8_t k1[8] = {1, 2, 3, 4, 5, 6, 7, 8}, k2[8] = {1, 2, 3, 4, 5, 6, 7, 9};
  Bytes plain(300);
  for (size_t i = 0; i < plain.size(); ++i) plain[i] = static_cast<uint8_t>(i * 7);
  SapphireCipher enc, dec, other;
  enc.Init(k1, 8);
  dec.Init(k1, 8);
  other.Init(k2, 8);
  Bytes c = plain;
  enc.EncryptInPlace(c.data(), c.size());
  EXPECT_NE(c, plain);
  // Decryption works in place, so the wrong key gets a copy and c stays intact for the right one.
  Bytes viaOther = c;
  other.DecryptInPlace(viaOther.data(), viaOther.size());
  EXPECT_NE(viaOther, plain);
  dec.DecryptInPlace(c.data(), c.size());
  EXPECT_EQ(c, plain);
}

// A number is read from the start of the text, so 12abc gives 12, while Rider and a lone minus
// sign give the caller's default. The name ping is answered from the server's own field, not from
// a stored key.
TEST(ServerGetters, ValuesAsTheGameReadsThem) {
  SBServer s;
  s.ping = 42;
  s.SetKey("a", "-5");
  s.SetKey("b", "Rider");
  s.SetKey("c", "12abc");
  s.SetKey("d", "-");
  s.SetKey("f", "2.5");
  struct Case {
    const char* key;
    int asInt;
  } cases[] = {{"a", -5}, {"b", 77}, {"c", 12}, {"d", 77}, {"ping", 42}, {"missing", 77}};
  for (const Case& c : cases) EXPECT_EQ(ServerGetIntValue(&s, c.key, 77), c.asInt) << c.key;
  EXPECT_DOUBLE_EQ(ServerGetFloatValue(&s, "f", 1.0), 2.5);
  // Unlike the integer getter, the float getter returns 0 for text that is not a number. The
  // default is used only when the key is missing.
  EXPECT_DOUBLE_EQ(ServerGetFloatValue(&s, "b", 1.0), 0.0);
  EXPECT_DOUBLE_EQ(ServerGetFloatValue(&s, "missing", 1.0), 1.0);
  // With no server the string getter returns null and ignores the default, whereas the integer
  // getter returns its default. Callers must check the string result.
  EXPECT_EQ(ServerGetStringValue(nullptr, "a", "x"), nullptr);
  EXPECT_EQ(ServerGetIntValue(nullptr, "a", 5), 5);
}

// ---- the direct-query engine

uint32_t g_qeNow = 50000;
// The engine's clock moves only when a test changes g_qeNow, so timeouts can be reached at once
// and cannot happen by accident during a slow run.
uint32_t QeTestClock() { return g_qeNow; }

struct QeEvents {
  std::vector<int> events;
};
void QeRecord(QueryEngine*, int event, const SBServerPtr&, void* user) {
  static_cast<QeEvents*>(user)->events.push_back(event);
}

class QueryEngineTest : public ::testing::Test {
 protected:
  // The network layer must be up before sockets are made, and the tick source is installed before
  // the engine starts so that it does not see real time. The engine's limit is two queries in
  // flight; later ones wait in pending.
  void SetUp() override {
    pl::NetStartup();
    AvailabilityMarkAvailable("qrb09pc");
    g_qeNow = 50000;
    OlsSetTickSource(QeTestClock);
    ASSERT_TRUE(QueryEngineInit(&engine, 2, 1, false, QeRecord, &events));
    for (auto& f : fakes) {
      f = pl::SocketCreateUdp();
      // Port 0 lets the system pick a free port, which ServerFor reads back. Parallel runs
      // therefore do not collide.
      ASSERT_TRUE(pl::SocketBind(f, pl::MakeSockAddr(0x7F000001u, 0)));
      pl::SocketSetNonBlocking(f, true);
    }
  }
  // The engine and the fake sockets are closed while the network layer is still up. The tick
  // source and availability state are global and would otherwise leak into the next test.
  void TearDown() override {
    QueryEngineClose(&engine);
    for (auto f : fakes) pl::SocketClose(f);
    pl::NetCleanup();
    OlsSetTickSource(nullptr);
    AvailabilityReset();
  }
  // Builds a server entry that points at fake i. The address and port are copied exactly as the
  // socket reports them, without a byte-order change.
  SBServerPtr ServerFor(int i) {
    auto s = std::make_shared<SBServer>();
    pl::SockAddrIn a;
    pl::SocketGetLocalAddr(fakes[i], &a);
    s->publicIp = a.addr;
    s->publicPort = a.port;
    s->flags = kSbDirectlyQueryable;
    return s;
  }
  // The query the fake server i received, waiting up to 5 s.
  Bytes Received(int i, pl::SockAddrIn* from) {
    // The deadline uses the real clock because g_qeNow stands still. On a timeout the result is
    // empty and from is not filled in, so tests check the size before they answer.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    uint8_t buf[2048];
    while (std::chrono::steady_clock::now() < deadline) {
      pl::NetError err;
      const int n = pl::SocketRecvFrom(fakes[i], buf, sizeof(buf), from, &err);
      if (n >= 0) return Bytes(buf, buf + n);
      pl::SocketPoll(fakes[i], pl::kReadyRead, 50);
    }
    return Bytes();
  }
  void Answer(int i, const pl::SockAddrIn& to, const Bytes& b) {
    pl::NetError err;
    pl::SocketSendTo(fakes[i], b.data(), b.size(), to, &err);
  }
  // Tests done before each step, so a condition that already holds costs no think. The poll on the
  // engine's socket waits up to 10 ms for an answer instead of spinning, and false means that 5 s
  // of real time passed.
  bool ThinkUntil(const std::function<bool()>& done) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      QueryEngineThink(&engine);
      pl::SocketPoll(engine.socket, pl::kReadyRead, 10);
    }
    return true;
  }

  QueryEngine engine;
  QeEvents events;
  pl::Socket fakes[3] = {pl::kInvalidSocket, pl::kInvalidSocket, pl::kInvalidSocket};
};

TEST_F(QueryEngineTest, AnswerMustEchoTheQuerysFourBytes) {
  SBServerPtr s = ServerFor(0);
  QueryEngineUpdateServer(&engine, s, false, kQueryFull, false);
  pl::SockAddrIn from;
  const Bytes q = Received(0, &from);
  // The query has two leading bytes, the type, four bytes that the answer must repeat, and four
  // request bytes: 2 + 1 + 4 + 4 = 11.
  ASSERT_EQ(q.size(), 11u);
  EXPECT_EQ(q[2], 0);
  EXPECT_EQ(Bytes(q.begin() + 7, q.end()), Bytes({0xFF, 0xFF, 0xFF, 1}));
  // Only the first of the four echoed bytes is wrong, and this packet is sent before the real one.
  // If it were accepted it would finish the query and hostname would read Spoofed.
  Bytes spoofed = {0, static_cast<uint8_t>(q[3] ^ 0xFF), q[4], q[5], q[6]};
  SbPut(&spoofed, "hostname");
  SbPut(&spoofed, "Spoofed");
  spoofed.push_back(0);
  Answer(0, from, spoofed);
  Bytes real = {0, q[3], q[4], q[5], q[6]};
  SbPut(&real, "hostname");
  SbPut(&real, "Real");
  SbPut(&real, "country");
  SbPut(&real, "XX");
  real.push_back(0);
  Answer(0, from, real);
  ASSERT_TRUE(ThinkUntil([&] { return !events.events.empty(); }));
  EXPECT_EQ(events.events[0], kQeAnswered);
  EXPECT_STREQ(ServerGetStringValue(s.get(), "hostname", ""), "Real");
  EXPECT_EQ(ServerGetStringValue(s.get(), "country", nullptr), nullptr) << "not stored from answers";
  EXPECT_TRUE(s->state & kSbPingValid);
}

TEST_F(QueryEngineTest, SplitAnswerOutOfOrderCompletesWithTheLastMissingPacket) {
  SBServerPtr s = ServerFor(0);
  QueryEngineUpdateServer(&engine, s, false, kQueryFull, false);
  pl::SockAddrIn from;
  const Bytes q = Received(0, &from);
  ASSERT_FALSE(q.empty());
  // Builds one part of a split answer: the usual echo, the splitnum marker, the packet number, a
  // section byte and a single key with its value. An empty key name ends the section.
  auto packet = [&](uint8_t number, const std::string& key, const std::string& value) {
    Bytes b = {0, q[3], q[4], q[5], q[6]};
    SbPut(&b, "splitnum");
    b.push_back(number);
    b.push_back(0);  // server section
    SbPut(&b, key);
    SbPut(&b, value);
    b.push_back(0);
    return b;
  };
  // The bit 0x80 marks packet 2 as the last one. It arrives first, so the engine learns the total
  // before it has the parts.
  Answer(0, from, packet(2 | 0x80, "c", "3"));
  Answer(0, from, packet(0, "a", "1"));
  // The last packet sets its own bit 2 and the bits above it, 0xFC, since no such packets will
  // come. Packet 0 adds 0x01, giving 0xFD, and only bit 1 is open until packet 1 completes the
  // mask.
  ASSERT_TRUE(ThinkUntil([&] { return s->splitMask == (0xFC | 0x01); }));
  EXPECT_TRUE(events.events.empty()) << "packet 1 is missing";
  Answer(0, from, packet(1, "b", "2"));
  ASSERT_TRUE(ThinkUntil([&] { return !events.events.empty(); }));
  EXPECT_EQ(events.events[0], kQeAnswered);
  for (const char* k : {"a", "b", "c"}) EXPECT_NE(ServerGetStringValue(s.get(), k, nullptr), nullptr) << k;
}

TEST_F(QueryEngineTest, ChallengeAnswerResendsTheQueryWithIt) {
  SBServerPtr s = ServerFor(0);
  QueryEngineUpdateServer(&engine, s, false, kQueryFull, true);
  pl::SockAddrIn from;
  const Bytes ask = Received(0, &from);
  // The request for a challenge is just the seven-byte head with type 9. The four request bytes
  // come only with the query proper.
  ASSERT_EQ(ask.size(), 7u);
  EXPECT_EQ(ask[2], 9);
  Bytes answer = {9, ask[3], ask[4], ask[5], ask[6]};
  SbPut(&answer, "-559038737");  // 0xDEADBEEF as signed decimal
  Answer(0, from, answer);
  ASSERT_TRUE(ThinkUntil([&] { return !events.events.empty(); }));
  const Bytes q = Received(0, &from);
  ASSERT_GE(q.size(), 11u);
  EXPECT_EQ(q[2], 0);
  // The decimal text is turned back into 32 bits and sent high byte first, right after the head.
  // The request bytes then follow it.
  EXPECT_EQ(Bytes(q.begin() + 7, q.begin() + 11), Bytes({0xDE, 0xAD, 0xBE, 0xEF}));
  // The fake does not answer the second query, so the challenge is the only event.
  EXPECT_EQ(events.events, std::vector<int>({kQeChallenge}));
}

TEST_F(QueryEngineTest, AtMostTheMaximumInFlightAndIdleComesOnceAfterTheLast) {
  SBServerPtr servers[3] = {ServerFor(0), ServerFor(1), ServerFor(2)};
  for (auto& s : servers) QueryEngineUpdateServer(&engine, s, false, kQueryBasic, false);
  EXPECT_EQ(engine.active.size(), 2u);
  EXPECT_EQ(engine.pending.size(), 1u);
  // One millisecond past the limit expires both active queries in a single think. The freed slot
  // goes to the third server, whose own timeout counts from the new time, so it needs a second
  // jump.
  g_qeNow += kQueryTimeoutMs + 1;
  QueryEngineThink(&engine);  // both time out; the third goes out
  EXPECT_EQ(events.events, std::vector<int>({kQeFailed, kQeFailed}));
  EXPECT_EQ(servers[0]->ping, kQueryTimeoutMs);
  EXPECT_TRUE(servers[0]->state & kSbQueryFailed);
  EXPECT_EQ(engine.active.size(), 1u);
  g_qeNow += kQueryTimeoutMs + 1;
  QueryEngineThink(&engine);
  // The extra think shows that the idle event is not repeated while nothing is queued.
  QueryEngineThink(&engine);
  EXPECT_EQ(events.events, std::vector<int>({kQeFailed, kQeFailed, kQeFailed, kQeIdle}));
}

}  // namespace
