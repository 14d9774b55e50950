// The presence client against the stand-in's presence service, both in
// this process: login and its failures, status, keep-alive, forced
// disconnection, buddy messages, the profile cache file, and a buddy's
// direct peer session over the shared UDP layer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <functional>
#include <list>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "OnlineStandIn.h"
#include "StandInPresence.h"
#include "gamelib/onlineservices/OnlineSettings.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/presence/PresenceConnection.h"
#include "gamelib/onlineservices/presence/PresencePeer.h"
#include "gamelib/onlineservices/pt2/Pt2.h"
#include "gamelib/onlineservices/udplayer/UdpLayer.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "pl/file.h"
#include "pl/net.h"
#include "pl/random.h"
#include "pl/time.h"

using namespace OnlineSvc;

namespace {

// Milliseconds added to the real tick count, so that a test can jump ahead without waiting. It is
// shared by the whole process, so TearDown sets it back to 0.
std::atomic<uint32_t> g_clockAhead{0};
// The unsigned sum wraps at 32 bits, as a tick counter of that width does.
uint32_t PresenceTestClock() { return pl::TickCount() + g_clockAhead.load(); }

// What one client heard through its callbacks.
struct Heard {
  // Stays 0 until the connect callback has run, for success and failure alike; Login waits on it.
  int connects = 0;
  // A shallow copy: its uniqueNick still points at the library's text, which is why the text is
  // also copied into the string below.
  PrsConnectArg connect{};
  std::string uniqueNick;
  // Codes in order of arrival. The tests read the front for the first cause and the back for the
  // last error reported.
  std::vector<int> errors;
  // Set by the first fatal error and not cleared by later ones that are not fatal.
  bool fatal = false;
  // Sender and text in one string, for example "4243:hello from a peer".
  std::vector<std::string> messages;
  // Runs parallel to statusTexts: the same index in both belongs to one callback.
  std::vector<int32_t> statusFrom;
  std::vector<std::string> statusTexts;
  int transfers = 0;
};

void HeardConnect(PRSConnection*, const void* a, void* p) {
  auto* h = static_cast<Heard*>(p);
  h->connect = *static_cast<const PrsConnectArg*>(a);
  // A null nick becomes an empty string, since building a std::string from null is undefined.
  h->uniqueNick = h->connect.uniqueNick ? h->connect.uniqueNick : "";
  ++h->connects;
}
void HeardError(PRSConnection*, const void* a, void* p) {
  auto* e = static_cast<const PrsErrorArg*>(a);
  static_cast<Heard*>(p)->errors.push_back(e->errorCode);
  if (e->fatal) static_cast<Heard*>(p)->fatal = true;
}
void HeardMessage(PRSConnection*, const void* a, void* p) {
  auto* m = static_cast<const PrsBuddyMessageArg*>(a);
  static_cast<Heard*>(p)->messages.push_back(std::to_string(m->profileId) + ":" + m->message);
}
void HeardStatus(PRSConnection*, const void* a, void* p) {
  auto* s = static_cast<const PrsBuddyStatusArg*>(a);
  static_cast<Heard*>(p)->statusFrom.push_back(s->profileId);
  static_cast<Heard*>(p)->statusTexts.push_back(s->statusText);
}
// The game's transfer callback: every offer is refused.
void RefuseTransfer(PRSConnection* c, const void* a, void* p) {
  // Counted before the refusal, so the count shows how many offers reached the callback. The
  // reason given here travels back to the sender, where the peer session test looks for it.
  ++static_cast<Heard*>(p)->transfers;
  prsRejectFileTransfer(c, static_cast<const PrsTransferArg*>(a)->transfer, "not taken");
}

// Tests the condition before each step, so a condition that already holds costs no step. The
// deadline uses the steady clock, which a jump of g_clockAhead does not touch; it is looked at
// only between steps, so a step that blocks lengthens the wait.
bool WaitFor(const std::function<bool()>& done, const std::function<void()>& step, int seconds = 10) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    step();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Gives each test its own folder, running service and two accounts, and drives the clients by
// hand: a client makes progress only while the test thread calls ProcessAll, directly or through
// Until. Server address, cache folder, availability result, port range and tick source are global,
// so SetUp and TearDown set them anew around each test.
class PresenceTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char name[64];
    // The random part keeps test runs going on at the same time out of each other's folders.
    std::snprintf(name, sizeof(name), "/tmp/ols_presence_%08x", pl::RandomU32());
    dir = name;
    ASSERT_TRUE(pl::MakeDirectories((dir + "/cache").c_str()));
    standin::StandInConfig config;
    config.stateDir = dir + "/state";
    service = std::make_unique<standin::OnlineStandIn>(config);
    // A fatal failure in SetUp skips the test body, but TearDown still runs.
    ASSERT_TRUE(service->Start()) << service->Error();
    ASSERT_TRUE(service->AddAccount("Alice", "alice@example.org", "alice pw"));
    ASSERT_TRUE(service->AddAccount("Bob", "bob@example.org", "bob pw"));
    OnlineSettings settings;
    // The settings text comes from the service after its start, and applying it points the client
    // libraries at this very instance.
    ASSERT_TRUE(settings.LoadFromMemory(service->ClientSettingsText()));
    settings.Apply("qrb09");
    PrsSetCacheFolder(dir + "/cache");
    // The wait below ends at the first nonzero result, so one left by an earlier test would end it
    // before this service was asked.
    AvailabilityReset();
    AvailabilityCheckStart("qrb09");
    ASSERT_TRUE(WaitFor([] { return AvailabilityResultValue() != 0; }, [] { AvailabilityCheckThink(); }));
    ASSERT_EQ(AvailabilityResultValue(), kAvailAvailable);
  }
  void TearDown() override {
    // The clock goes back to the real source first, so the clean-up below does not run on shifted
    // time.
    OlsSetTickSource(nullptr);
    g_clockAhead = 0;
    // Connections go before the UDP layer they use and before the service they talk to.
    for (PRSConnection& c : connections) prsDestroyConnection(&c);
    if (UdpLayerIsInitialised()) UdpLayerShutdown();
    service.reset();
    AvailabilityReset();
    // The range is global, and the test of taken ports narrows it to two ports.
    PrsSetPeerPortRange(6500, 6600);
    // Files are deleted by name, then the inner folders, then the outer one. A further file
    // written by the service or the cache has to be added to this list to be removed.
    for (const char* f : {"state/authkey.txt", "state/ca.pem", "state/ca.key", "state/server.pem", "state/server.key",
                          "state/accounts.txt", "cache/gp.info"})
      pl::FileDelete((dir + "/" + f).c_str());
    pl::RemoveDirectory((dir + "/state").c_str());
    pl::RemoveDirectory((dir + "/cache").c_str());
    pl::RemoveDirectory(dir.c_str());
  }

  // A connection with the error, message, status and transfer callbacks.
  PRSConnection* Create(Heard* heard) {
    connections.emplace_back(nullptr);
    // The address stays valid when more connections are added, because a list does not move its
    // elements; a vector could leave earlier pointers dangling.
    PRSConnection* c = &connections.back();
    // EXPECT and not ASSERT, because ASSERT returns without a value and does not compile in a
    // function that returns one.
    EXPECT_EQ(prsInitialize(c, 1234, 0, 0), kPrsNoError);
    // The library is handed the bare pointer, so the Heard has to outlive the processing of its
    // connection.
    prsSetConnectionCallback(c, kPrsCbError, HeardError, heard);
    prsSetConnectionCallback(c, kPrsCbBuddyMessage, HeardMessage, heard);
    prsSetConnectionCallback(c, kPrsCbBuddyStatus, HeardStatus, heard);
    prsSetConnectionCallback(c, kPrsCbTransfer, RefuseTransfer, heard);
    return c;
  }
  void ProcessAll() {
    // All clients run on the test thread, so two of them in one test advance in turn. Slots whose
    // handle is null are passed over.
    for (PRSConnection& c : connections)
      if (c) prsProcessConnection(&c);
  }
  bool Until(const std::function<bool()>& done) { return WaitFor(done, [this] { ProcessAll(); }); }
  // Connects and waits for the login's outcome.
  void Login(PRSConnection* c, Heard* h, const char* nick, const char* email, const char* password) {
    ASSERT_EQ(prsConnectProfile(c, nick, email, password, 0, false, HeardConnect, h), kPrsNoError);
    // Any outcome ends the wait, a refused login too, so callers check h->connect.result
    // themselves. A failed ASSERT here leaves only this helper, not the calling test.
    ASSERT_TRUE(Until([&] { return h->connects > 0; }));
  }

  std::string dir;
  std::unique_ptr<standin::OnlineStandIn> service;
  std::list<PRSConnection> connections;
};

TEST_F(PresenceTest, LoginGivesIdsTicketAndPublishesStatus) {
  Heard h;
  PRSConnection* c = Create(&h);
  // The email differs in case from the one registered in SetUp, and the login must succeed all the
  // same.
  Login(c, &h, "Alice", "Alice@Example.org", "alice pw");
  ASSERT_EQ(h.connect.result, kPrsNoError) << prsGetErrorString(c);
  EXPECT_EQ(prsGetState(c), kPrsLoggedIn);
  EXPECT_EQ(h.connect.profileId, service->ProfileIdOf("Alice"));
  EXPECT_EQ(prsGetProfileId(c), service->ProfileIdOf("Alice"));
  EXPECT_GT(prsGetUserId(c), 0);
  EXPECT_EQ(h.uniqueNick, "Alice");
  // Room for the 24 characters of the ticket and the closing zero.
  char ticket[25];
  ASSERT_EQ(prsReadLoginTicket(c, ticket), kPrsNoError);
  EXPECT_EQ(std::string(ticket).size(), 24u);
  EXPECT_NE(prsGetPeerPort(c), 0);

  // The same status twice is sent once; a backslash goes out as "/".
  ASSERT_EQ(prsSetProfileStatus(c, 2, "racing\\fast", "lobby"), kPrsNoError);
  // The repeat reports success although nothing goes out for it; the count of status messages
  // below must stay at 1.
  ASSERT_EQ(prsSetProfileStatus(c, 2, "racing\\fast", "lobby"), kPrsNoError);
  std::string text;
  ASSERT_TRUE(Until([&] { return service->Presence().StatusOf(h.connect.profileId, &text) == 2; }));
  EXPECT_EQ(text, "racing/fast");
  EXPECT_EQ(service->Presence().StatusMessagesSeen(), 1);
  // A null string is refused by the call itself, and the connection's error text names the
  // parameter.
  EXPECT_EQ(prsSetProfileStatus(c, 2, nullptr, "x"), kPrsParameterError);
  EXPECT_STREQ(prsGetErrorString(c), "Invalid statusString.");

  EXPECT_EQ(prsDisconnectProfile(c), kPrsNoError);
  EXPECT_EQ(prsGetState(c), kPrsDisconnected);
  EXPECT_EQ(prsGetProfileId(c), 0);
  // The step is empty because the client has finished; the service notices the closed connection
  // on its own, without being driven from here.
  ASSERT_TRUE(WaitFor([&] { return service->Presence().LoggedInCount() == 0; }, [] {}));
  EXPECT_FALSE(UdpLayerIsInitialised()) << "the last channel gone, the layer stops";
}

TEST_F(PresenceTest, HostNameIsResolvedOffTheWorkerThread) {
  // Replaces the server address that SetUp applied by a name for the same port, so the login has
  // to go through a name lookup. The next SetUp applies the settings again.
  PrsSetServer("localhost", service->PresencePort());
  Heard h;
  PRSConnection* c = Create(&h);
  Login(c, &h, "Bob", "bob@example.org", "bob pw");
  EXPECT_EQ(h.connect.result, kPrsNoError) << prsGetErrorString(c);
}

TEST_F(PresenceTest, LoginFailuresGiveTheirCodes) {
  struct Case {
    const char* nick;
    const char* email;
    const char* password;
    // Makes the service send a wrong proof although the credentials are right. The client must
    // then refuse the server, which shows as a network error and not as a server error.
    bool wrongProof;
    int code;
    int result;
  } cases[] = {
      {"Nobody", "alice@example.org", "alice pw", false, kPrsErrLoginBadNick, kPrsServerError},
      {"Alice", "bob@example.org", "alice pw", false, kPrsErrLoginBadEmail, kPrsServerError},
      {"Alice", "alice@example.org", "bob pw", false, kPrsErrLoginBadPassword, kPrsServerError},
      {"Alice", "alice@example.org", "alice pw", true, kPrsErrServerAuth, kPrsNetworkError},
  };
  for (const Case& k : cases) {
    SCOPED_TRACE(k.code);
    // Set in each round, so the choice of one case does not carry over to the next.
    service->Presence().SetSendWrongProof(k.wrongProof);
    Heard h;
    PRSConnection* c = Create(&h);
    Login(c, &h, k.nick, k.email, k.password);
    EXPECT_EQ(h.connect.result, k.result);
    EXPECT_EQ(h.connect.profileId, 0);
    ASSERT_FALSE(h.errors.empty());
    EXPECT_EQ(h.errors.back(), k.code);
    EXPECT_TRUE(h.fatal);
    // The connect callback can come before the state has changed, so the state is waited for and
    // not read at once.
    ASSERT_TRUE(Until([&] { return prsGetState(c) == kPrsDisconnected; }));
    EXPECT_EQ(prsGetProfileId(c), 0) << "nothing the server said is kept";
    // Each password in the table contains "pw", so this one search shows that the error text
    // repeats none of them.
    EXPECT_EQ(std::string(prsGetErrorString(c)).find("pw"), std::string::npos);
  }
}

TEST_F(PresenceTest, SecondLoginOfOneProfileForcesTheFirstOff) {
  Heard first, second;
  PRSConnection* a = Create(&first);
  Login(a, &first, "Alice", "alice@example.org", "alice pw");
  ASSERT_EQ(first.connect.result, kPrsNoError);
  PRSConnection* b = Create(&second);
  Login(b, &second, "Alice", "alice@example.org", "alice pw");
  ASSERT_EQ(second.connect.result, kPrsNoError);
  // The first client learns of its removal only when it is processed, and Until processes both.
  ASSERT_TRUE(Until([&] { return prsGetState(a) == kPrsDisconnected; }));
  ASSERT_FALSE(first.errors.empty());
  // The front is checked because the forced disconnection must be the first thing reported, ahead
  // of whatever the closing connection may add.
  EXPECT_EQ(first.errors.front(), kPrsErrForcedDisconnect);
  EXPECT_TRUE(first.fatal);
  EXPECT_EQ(prsGetState(b), kPrsLoggedIn);
  EXPECT_TRUE(UdpLayerIsInitialised()) << "the channel stays while the second connection uses it";
}

TEST_F(PresenceTest, BuddiesSeeStatusAndExchangeMessages) {
  const int32_t alice = service->ProfileIdOf("Alice"), bob = service->ProfileIdOf("Bob");
  // Made before either login, so both clients already count as buddies when their statuses go out.
  service->Presence().MakeBuddies(alice, bob);
  Heard ha, hb;
  PRSConnection* a = Create(&ha);
  Login(a, &ha, "Alice", "alice@example.org", "alice pw");
  ASSERT_EQ(ha.connect.result, kPrsNoError);
  // Set before Bob logs in, so Bob must be told of a status that is older than his session.
  prsSetProfileStatus(a, 1, "in the menus", "menu");
  PRSConnection* b = Create(&hb);
  Login(b, &hb, "Bob", "bob@example.org", "bob pw");
  ASSERT_EQ(hb.connect.result, kPrsNoError);
  // Waits for both directions: Bob hears Alice's earlier status, and Alice hears of Bob although
  // he has set none.
  ASSERT_TRUE(Until([&] { return !hb.statusFrom.empty() && !ha.statusFrom.empty(); }));
  EXPECT_EQ(hb.statusFrom[0], alice);
  EXPECT_EQ(hb.statusTexts[0], "in the menus");
  EXPECT_EQ(ha.statusFrom[0], bob);
  EXPECT_EQ(prsGetBuddyStatus(b, alice), 1);

  ASSERT_EQ(prsSendBuddyMessage(b, alice, "see you on the grid"), kPrsNoError);
  ASSERT_TRUE(Until([&] { return !ha.messages.empty(); }));
  EXPECT_EQ(ha.messages[0], std::to_string(bob) + ":see you on the grid");
  ASSERT_EQ(prsSendBuddyMessage(a, bob, "ok\\bye"), kPrsNoError);
  ASSERT_TRUE(Until([&] { return !hb.messages.empty(); }));
  // The backslash separates the fields of the protocol, so one inside a text is replaced: "ok\bye"
  // arrives as "ok/bye".
  EXPECT_EQ(hb.messages[0], std::to_string(alice) + ":ok/bye");
}

// A buddy's own client opens a peer session to Alice's UDP port: it must
// prove itself with the signature Alice's password gives, then its text
// reaches Alice and its file offers are refused.
TEST_F(PresenceTest, PeerSessionAuthenticatesAndTransfersAreRefused) {
  Heard h;
  PRSConnection* c = Create(&h);
  Login(c, &h, "Alice", "alice@example.org", "alice pw");
  ASSERT_EQ(h.connect.result, kPrsNoError);
  const int32_t alice = prsGetProfileId(c);
  std::vector<std::string> got;
  // -1 means no answer yet; the connected callback overwrites it, and 0 is success.
  int result = -1;
  PT2ConnCallbacks cb;
  cb.connected = [&](PT2Connection*, int r, const uint8_t*, int) { result = r; };
  cb.received = [&](PT2Connection*, const uint8_t* d, int n, bool) {
    // Each message starts with the 16-byte service name; only the text behind it is kept.
    got.emplace_back(reinterpret_cast<const char*>(d) + 16, static_cast<size_t>(n - 16));
  };
  // The signature is made from Alice's password and both profile ids. The first buddy uses a wrong
  // password and must get the refusal, the second the right one and must get the acknowledgement.
  struct Buddy {
    int32_t profileId;
    std::string signature;
    const char* expect;
  } buddies[] = {{4242, PrsPeerSignature("wrong", alice, 4242), "\\anack\\\\final\\"},
                 {4243, PrsPeerSignature("alice pw", alice, 4243), "\\aack\\\\final\\"}};
  for (const Buddy& buddy : buddies) {
    SCOPED_TRACE(buddy.profileId);
    PT2Socket* peer = nullptr;
    ASSERT_EQ(pt2CreateSocketOn(&peer, "127.0.0.1:0", 0, 0, {}), kPT2Success);
    std::string name(16, '\0');
    // The name has 11 characters and replaces 11 zeros, so the string keeps its length of 16 with
    // zeros at the end.
    name.replace(0, 11, "svcpresence");
    PT2Connection* pc = nullptr;
    const std::string to = "127.0.0.1:" + std::to_string(prsGetPeerPort(c));
    // The callbacks share these two variables across both rounds, so the first buddy's answers
    // must be cleared before the second connects.
    result = -1;
    got.clear();
    ASSERT_EQ(pt2ConnectTo(&pc, peer, to.c_str(), name.data(), 16, 5000, cb, false), kPT2Success);
    // Both ends live on this thread: ProcessAll drives Alice's side and pt2PollSocket the buddy's.
    // With either left out the handshake would not finish.
    ASSERT_TRUE(WaitFor([&] { return result == 0; }, [&] { ProcessAll(); pt2PollSocket(peer); }));
    const std::string auth = name + "\\auth\\\\pid\\" + std::to_string(buddy.profileId) + "\\nick\\B\\sig\\" +
                             buddy.signature + "\\final\\";
    pt2SendMessage(pc, auth.data(), static_cast<int>(auth.size()), true);
    ASSERT_TRUE(WaitFor([&] { return !got.empty(); }, [&] { ProcessAll(); pt2PollSocket(peer); }));
    EXPECT_EQ(got[0], buddy.expect);
    if (buddy.profileId == 4243) {
      const std::string text = name + PrsPeerMakeFrame(1, "", "hello from a peer");
      // The file name "x./y" must be turned down by the library itself with result 2, without the
      // transfer callback. The next offer, "track.map", reaches the callback, which refuses it
      // with result 1 and its reason.
      const std::string bad = name + PrsPeerMakeFrame(200, "\\xfer\\4243 7 0\\version\\1\\num\\1\\name0\\x./y", "");
      const std::string good = name + PrsPeerMakeFrame(200, "\\xfer\\4243 8 0\\version\\1\\num\\1\\name0\\track.map", "hi");
      for (const std::string* m : {&text, &bad, &good}) pt2SendMessage(pc, m->data(), static_cast<int>(m->size()), true);
      // Three answers in all: the one to the authentication and one for each offer. The plain text
      // shows up in Alice's messages instead.
      ASSERT_TRUE(WaitFor([&] { return got.size() >= 3 && !h.messages.empty(); },
                          [&] { ProcessAll(); pt2PollSocket(peer); }));
      EXPECT_EQ(h.messages[0], "4243:hello from a peer");
      EXPECT_EQ(h.transfers, 1) << "only the acceptable offer reaches the game";
      EXPECT_NE(got[1].find("\\result\\2"), std::string::npos) << got[1];
      EXPECT_NE(got[2].find("\\result\\1"), std::string::npos) << got[2];
      EXPECT_NE(got[2].find("not taken"), std::string::npos);
    }
    pt2CloseSocketAll(peer);
  }
}

// Alice writes to a buddy whose peer address she knows: the message goes
// over a peer session she opens and authenticates with the buddy's signature.
TEST_F(PresenceTest, MessageToABuddyWithAnAddressTravelsOverAPeerSession) {
  Heard h;
  PRSConnection* c = Create(&h);
  Login(c, &h, "Alice", "alice@example.org", "alice pw");
  ASSERT_EQ(h.connect.result, kPrsNoError);
  PT2Socket* peer = nullptr;
  std::vector<std::string> got;
  PT2Connection* pc = nullptr;
  PT2SocketCallbacks scb;
  // The test plays the buddy here: Alice opens the session, and the connection is kept so that the
  // acknowledgement can be sent on it later.
  scb.connectAttempt = [&](PT2Socket*, PT2Connection* conn, uint32_t, uint16_t, int, const uint8_t*, int) {
    pc = conn;
    PT2ConnCallbacks cb;
    cb.received = [&](PT2Connection*, const uint8_t* d, int n, bool) {
      got.emplace_back(reinterpret_cast<const char*>(d) + 16, static_cast<size_t>(n - 16));
    };
    pt2AcceptAttempt(conn, cb);
  };
  ASSERT_EQ(pt2CreateSocketOn(&peer, "127.0.0.1:0", 0, 0, scb), kPT2Success);
  // Made up, since the playing buddy does not verify it; what counts is that Alice sends back
  // exactly the signature she was given.
  const std::string signature(32, 'k');
  // Two messages as the presence service would deliver them: the first gives buddy 4244's address
  // and port, the second the signature. Alice needs both to open and authenticate a session.
  const std::string news = "\\bm\\100\\f\\4244\\msg\\|s|1|ip|127.0.0.1|p|" + std::to_string(pt2LocalPort(peer)) +
                           "\\final\\\\bm\\2\\f\\4244\\msg\\add me|signed|" + signature + "\\final\\";
  prsFeedForTests(c, news.data(), news.size());
  // Succeeds before any session exists; the text is held back until the buddy has acknowledged the
  // authentication.
  ASSERT_EQ(prsSendBuddyMessage(c, 4244, "over the peer road"), kPrsNoError);
  auto step = [&] {
    ProcessAll();
    pt2PollSocket(peer);
  };
  ASSERT_TRUE(WaitFor([&] { return !got.empty(); }, step));
  // The authentication must be the first message on the session, ahead of the waiting text.
  EXPECT_EQ(got[0], "\\auth\\\\pid\\" + std::to_string(prsGetProfileId(c)) + "\\nick\\Alice\\sig\\" + signature +
                        "\\final\\");
  std::string name(16, '\0');
  name.replace(0, 11, "svcpresence");
  const std::string ack = name + "\\aack\\\\final\\";
  // The connection is set by now, because a message can only have arrived after the connection
  // attempt was accepted.
  pt2SendMessage(pc, ack.data(), static_cast<int>(ack.size()), true);
  ASSERT_TRUE(WaitFor([&] { return got.size() >= 2; }, step));
  std::string in = got[1];
  PrsPeerFrame f;
  // The 16-byte name is already cut off, so the frame starts at the first byte.
  ASSERT_EQ(PrsPeerTakeFrame(&in, &f), kPrsFrameOk) << got[1];
  EXPECT_EQ(f.type, 1);
  EXPECT_EQ(f.payload, "over the peer road");
  pt2CloseSocketAll(peer);
}

TEST_F(PresenceTest, CacheIsWrittenAtDisconnectAndNamesTheIdsAtTheNextLogin) {
  Heard h;
  PRSConnection* c = Create(&h);
  Login(c, &h, "Alice", "alice@example.org", "alice pw");
  ASSERT_EQ(h.connect.result, kPrsNoError);
  // The cache folder is new, so the first login has no stored ids to send.
  EXPECT_FALSE(service->Presence().LastLoginHadIds());
  // Ending the connection writes the cache file, so this must come before the file is opened.
  prsDestroyConnection(c);
  FILE* f = pl::FileOpen((dir + "/cache/gp.info").c_str(), "rb");
  ASSERT_NE(f, nullptr);
  // Zero-filled and read one byte short of its size, so the text always ends in a zero.
  char text[4096] = {};
  std::fread(text, 1, sizeof(text) - 1, f);
  pl::FileClose(f);
  // Searching backwards from position 0 can match only at the start, so this tests that the file
  // begins with "2" and a line break.
  EXPECT_EQ(std::string(text).rfind("2\n", 0), 0u);
  EXPECT_NE(std::string(text).find("[" + std::to_string(service->ProfileIdOf("Alice")) + "]\nuserid="),
            std::string::npos);
  // The file may hold ids but not the password.
  EXPECT_EQ(std::string(text).find("alice pw"), std::string::npos);

  Heard again;
  PRSConnection* d = Create(&again);
  Login(d, &again, "Alice", "alice@example.org", "alice pw");
  ASSERT_EQ(again.connect.result, kPrsNoError);
  EXPECT_TRUE(service->Presence().LastLoginHadIds());
}

TEST_F(PresenceTest, KeepAliveAfterTwoQuietMinutes) {
  // Installed before the login, so that the times the connection notes and the later jump come
  // from the same clock.
  OlsSetTickSource(PresenceTestClock);
  Heard h;
  PRSConnection* c = Create(&h);
  Login(c, &h, "Alice", "alice@example.org", "alice pw");
  ASSERT_EQ(h.connect.result, kPrsNoError);
  ProcessAll();
  EXPECT_EQ(service->Presence().KeepAlivesSeen(), 0);
  // 121000 ms is 121 seconds, just past the two minutes of 120000 ms.
  g_clockAhead = 121000;
  // Waits for exactly one: the keep-alive must restart the quiet time, or the following passes
  // would send more.
  ASSERT_TRUE(Until([&] { return service->Presence().KeepAlivesSeen() == 1; }));
  EXPECT_EQ(prsGetState(c), kPrsLoggedIn);
}

TEST_F(PresenceTest, RefusedConnectionAndTakenPortsAreFatal) {
  {
    // A port nobody listens on.
    pl::Socket probe = pl::SocketCreateTcp();
    // Port 0 lets the system choose a free port on 127.0.0.1. It is read back and the socket
    // closed, so a connection to that port is refused.
    ASSERT_TRUE(pl::SocketBind(probe, pl::MakeSockAddr(0x7F000001, 0)));
    pl::SockAddrIn a;
    pl::SocketGetLocalAddr(probe, &a);
    pl::SocketClose(probe);
    // The address holds the port in network byte order, while PrsSetServer is given it in host
    // order.
    PrsSetServer("127.0.0.1", pl::NetToHost16(a.port));
    Heard h;
    PRSConnection* c = Create(&h);
    Login(c, &h, "Alice", "alice@example.org", "alice pw");
    EXPECT_EQ(h.connect.result, kPrsServerError);
    ASSERT_FALSE(h.errors.empty());
    EXPECT_EQ(h.errors.back(), kPrsErrConnectionRefused);
  }
  {
    // Every port of the range taken, the last one included.
    pl::Socket u1 = pl::SocketCreateUdp(), u2 = pl::SocketCreateUdp();
    ASSERT_TRUE(pl::SocketBind(u1, pl::MakeSockAddr(0, 0)));
    pl::SockAddrIn a;
    pl::SocketGetLocalAddr(u1, &a);
    const uint16_t p = pl::NetToHost16(a.port);
    // Both ports must be held: with p = 50000 the range is 50000 to 50001, and a free 50001 would
    // let the connection succeed. If another program has the neighbour, the case cannot be set up.
    if (!pl::SocketBind(u2, pl::MakeSockAddr(0, static_cast<uint16_t>(p + 1)))) {
      // Closed here because GTEST_SKIP leaves the test at once.
      pl::SocketClose(u1);
      pl::SocketClose(u2);
      GTEST_SKIP() << "the neighbouring port is in use";
    }
    PrsSetPeerPortRange(p, static_cast<uint16_t>(p + 1));
    Heard h;
    PRSConnection* c = Create(&h);
    // Called directly and not through Login, which expects the call to succeed. No processing
    // follows, so the error and connect callbacks must have run inside this call.
    EXPECT_EQ(prsConnectProfile(c, "Alice", "alice@example.org", "alice pw", 0, false, HeardConnect, &h),
              kPrsNetworkError);
    ASSERT_FALSE(h.errors.empty());
    EXPECT_EQ(h.errors.back(), kPrsErrUdpLayer);
    EXPECT_EQ(h.connect.result, kPrsNetworkError);
    pl::SocketClose(u1);
    pl::SocketClose(u2);
  }
}

}  // namespace
