// The online-service system object against the stand-in, in one process:
// full and anonymous logins, hosting on a test UDP socket (its datagrams
// handed to query reporting as the transport would), a refresh that finds
// the session, a NAT cookie that reaches the host, the negotiation both
// sides then run, the forced-error path, and the worker's task list.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "OnlineStandIn.h"
#include "StandInMaster.h"
#include "StandInNatNeg.h"
#include "StandInServerList.h"
#include "gamelib/onlineservices/COLS_System.h"
#include "gamelib/onlineservices/IOLS_Task.h"
#include "gamelib/onlineservices/OnlineSettings.h"
#include "gamelib/onlineservices/auth/AuthCertificate.h"
#include "gamelib/onlineservices/availability/Availability.h"
#include "gamelib/onlineservices/browser/QueryEngine.h"
#include "gamelib/onlineservices/browser/ServerBrowser.h"
#include "gamelib/onlineservices/http/HttpEngine.h"
#include "gamelib/onlineservices/natneg/NatNegotiation.h"
#include "gamelib/onlineservices/presence/PresenceConnection.h"
#include "gamelib/onlineservices/qr/QrKeys.h"
#include "gamelib/onlineservices/qr/QueryReporting.h"
#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/util/OlsNetUtil.h"
#include "gamelib/onlineservices/util/OlsUniqueId.h"
#include "pl/file.h"
#include "pl/net.h"
#include "pl/random.h"
#include "pl/thread.h"
#include "pl/time.h"

using namespace OnlineSvc;

namespace {

std::string g_sysStateDir;

// The modules' clock, moved ahead by the tests instead of waiting out the
// service's ten-second heartbeat spacing.
std::atomic<uint32_t> g_sysClockAhead{0};
// The sum is unsigned 32-bit, so it wraps rather than overflows. The offset is atomic because the
// test moves it while other threads may be reading the clock.
uint32_t SysTestClock() { return pl::TickCount() + g_sysClockAhead; }

// Keeps events in order of arrival, each with its value at the same index, so tests can compare
// the whole sequence and fail on an extra or misplaced event. The vectors have no lock, so events
// must arrive on the thread that reads them.
class EventLog : public IObject {
 public:
  void OnEvent(IObject*, int32_t a, int32_t b) override {
    events.push_back(a);
    values.push_back(b);
  }
  // Searches everything since the last clear. A test that waits for the same event a second time
  // must clear the events first, or the old entry ends the wait at once.
  bool Saw(int32_t e) const {
    for (int32_t x : events)
      if (x == e) return true;
    return false;
  }
  std::vector<int32_t> events, values;
};

// A task whose answer the test sets; counts its updates and destruction.
class ScriptedTask : public IOLS_Task {
 public:
  // The counters belong to the test and must outlive the task, since even the destructor writes to
  // one of them.
  ScriptedTask(std::atomic<int>* updates, std::atomic<int>* destroyed, int answer, bool autoDelete,
               bool removeOnError)
      : m_updates(updates), m_destroyed(destroyed), m_answer(answer), m_auto(autoDelete), m_remove(removeOnError) {}
  ~ScriptedTask() override { ++*m_destroyed; }
  // Gives the same answer on every pass, so the update count alone shows whether the task is still
  // on the list. The count is atomic because the worker calls this while the test reads it.
  int Update() override {
    ++*m_updates;
    return m_answer;
  }
  // Decides who frees the task: with true the system destroys it, with false the test has to.
  bool IsAutoDelete() override { return m_auto; }
  // Matters only for a failed answer: true takes the task off the list at once, false leaves it
  // there until RemoveTask.
  bool RemoveOnError() override { return m_remove; }

 private:
  std::atomic<int>* m_updates;
  std::atomic<int>* m_destroyed;
  int m_answer;
  bool m_auto, m_remove;
};

// Only the call count is atomic. It is raised last, so a reader that has seen calls above 0 may
// read the result and the remote address.
struct NatOutcome {
  std::atomic<int> calls{0};
  int result = -1;
  pl::SockAddrIn remote;
};

// On success the callback is handed the negotiated socket. The joining test passes none of its own
// and has no further use for it, so it is closed here.
void RecordNat(int result, pl::Socket socket, const pl::SockAddrIn& remote, void* user) {
  auto* o = static_cast<NatOutcome*>(user);
  o->result = result;
  o->remote = remote;
  if (result == kNatSuccess && socket != pl::kInvalidSocket) pl::SocketClose(socket);
  ++o->calls;
}

class SystemTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    char name[64];
    // The random suffix keeps parallel runs apart. It is padded to eight digits: 0x2a becomes
    // "0000002a".
    std::snprintf(name, sizeof(name), "/tmp/ols_system_%08x", pl::RandomU32());
    g_sysStateDir = name;
  }
  static void TearDownTestSuite() {
    for (const char* f : {"authkey.txt", "ca.pem", "ca.key", "server.pem", "server.key", "accounts.txt", "MachineId",
                          "gp.info"})
      pl::FileDelete((g_sysStateDir + "/" + f).c_str());
    pl::RemoveDirectory(g_sysStateDir.c_str());
  }
  void SetUp() override {
    standin::StandInConfig config;
    config.stateDir = g_sysStateDir;
    service = std::make_unique<standin::OnlineStandIn>(config);
    ASSERT_TRUE(service->Start()) << service->Error();
    service->AddAccount("Rider", "rider@example.org", "right horse");
    ASSERT_TRUE(settings.LoadFromMemory(service->ClientSettingsText()));
    ASSERT_TRUE(settings.Apply("qrb09pc"));
    // Keeps the machine id and the presence cache inside the suite's directory instead of their
    // usual places.
    SetMachineUniqueIdPath(g_sysStateDir + "/MachineId");
    PrsSetCacheFolder(g_sysStateDir);
    AvailabilityReset();
    COLS_System::Create("qrb09pc", settings.gameSecretKey.c_str(), 2556, 11770, 0x20000000, 0);
    sys = COLS_System::GetInstance();
    ASSERT_NE(sys, nullptr);
    ASSERT_TRUE(sys->HasWorker());
    ASSERT_TRUE(sys->AddListener(&log));
  }
  // The order matters: the listener leaves before the system goes, the system ends its worker
  // before the game socket it hosts on is closed, and the service goes after its clients. One test
  // calls this early to rebuild the setup, and another arrives here with the instance already
  // destroyed and sys null.
  void TearDown() override {
    OlsSetTickSource(nullptr);
    g_sysClockAhead = 0;
    if (sys) sys->RemoveListener(&log);
    COLS_System::DestroyInstance();
    NatNegotiateFreeAll();
    // NetCleanup pairs with the NetStartup in OpenGameSocket, so it runs only when a socket was
    // opened. The member keeps the closed handle, so a test that tears down early must do so
    // before hosting.
    if (gameSocket != pl::kInvalidSocket) {
      pl::SocketClose(gameSocket);
      pl::NetCleanup();
    }
    service.reset();
    AvailabilityReset();
    HttpSetCaFile("");
    SetMachineUniqueIdPath("");
    SetAdvertisedAddress(0);
    QrClearRegisteredKeys();
  }

  // Runs the main-thread side (the system's update and, while hosting, the
  // transport's hand-over of foreign datagrams) until done or 20 s passed.
  bool Pump(const std::function<bool()>& done) {
    // Uses the steady clock, not the modules' tick source, so moving g_sysClockAhead does not
    // shorten the limit.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The condition is tested before any update, so one that already holds returns true without
    // running the system at all.
    while (!done()) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      sys->Update();
      ServeGameSocket();
      NatNegotiateThink();
      // A bounded wait keeps the loop from spinning; while hosting, an arriving datagram ends it
      // early.
      pl::SocketPoll(gameSocket != pl::kInvalidSocket ? gameSocket : 0, pl::kReadyRead, 5);
    }
    return true;
  }
  // Empties the socket on each turn. This depends on the socket being non-blocking: the error for
  // an empty queue is what ends the loop.
  void ServeGameSocket() {
    if (gameSocket == pl::kInvalidSocket) return;
    uint8_t buf[2048];
    for (;;) {
      pl::SockAddrIn from;
      pl::NetError err;
      const int n = pl::SocketRecvFrom(gameSocket, buf, sizeof(buf), &from, &err);
      if (n < 0) {
        // These two errors concern a single datagram, a bounced earlier send or one too large for
        // the buffer, so more may still be waiting behind it.
        if (err == pl::kNetConnReset || err == pl::kNetMsgSize) continue;
        return;
      }
      // The null record means the one the system hosts with; SecondHost passes its own record
      // instead.
      QrProcessPacket(nullptr, buf, static_cast<size_t>(n), from);
    }
  }
  // Binding to port 0 lets the platform pick a free port, which is then read back for StartHosting
  // and for the tests' comparisons.
  void OpenGameSocket() {
    pl::NetStartup();
    gameSocket = pl::SocketCreateUdp();
    ASSERT_NE(gameSocket, pl::kInvalidSocket);
    ASSERT_TRUE(pl::SocketBind(gameSocket, pl::MakeSockAddr(0x7F000001u, 0)));
    pl::SocketSetNonBlocking(gameSocket, true);
    pl::SockAddrIn a;
    ASSERT_TRUE(pl::SocketGetLocalAddr(gameSocket, &a));
    // The address holds the port in network byte order. On a little-endian machine port 0x1234
    // would read as 0x3412 without the conversion.
    gamePort = pl::NetToHost16(a.port);
  }
  // The log must hold no earlier login event, or Pump returns at once and the state check fails.
  void LoginAnonymously() {
    ASSERT_EQ(sys->LoginAnonymous(), kOlsStarted);
    ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventLoggedIn); })) << sys->GetLastError().category;
    ASSERT_EQ(sys->GetState(), kOlsLoggedIn);
  }
  // Registers the key names first because the values are then set by name. Call it after a login;
  // the socket must be open before StartHosting gets it with its port.
  void Host(const char* hostname, const char* roomtime) {
    sys->RegisterServerKey(kQrKeyHostname, "hostname", kOlsKeyString);
    sys->RegisterServerKey(kQrKeyNumplayers, "numplayers", kOlsKeyInt);
    sys->RegisterServerKey(kQrKeyMaxplayers, "maxplayers", kOlsKeyInt);
    sys->RegisterCustomServerKey("roomtime", kOlsKeyString);
    sys->SetServerKeyString("hostname", hostname);
    sys->SetServerKeyInt("numplayers", 3);
    sys->SetServerKeyInt("maxplayers", 12);
    sys->SetServerKeyString("roomtime", roomtime);
    OpenGameSocket();
    sys->StartHosting(gameSocket, gamePort);
  }
  // Compares text exactly, so numbers are passed as strings such as "3". A match in any listing is
  // enough; it does not tell which host it came from.
  bool ListedOnMaster(const char* key, const char* value) {
    for (const standin::StandInListing& l : service->Master().Listings()) {
      const std::string* v = l.Find(key);
      if (v && *v == value) return true;
    }
    return false;
  }

  std::unique_ptr<standin::OnlineStandIn> service;
  OnlineSettings settings;
  COLS_System* sys = nullptr;
  EventLog log;
  pl::Socket gameSocket = pl::kInvalidSocket;
  uint16_t gamePort = 0;
};

TEST_F(SystemTest, FullLoginEndsInEventZeroWithCertificateAndLogoutResets) {
  ASSERT_EQ(sys->Login("Rider", "rider@example.org", "right horse", true), kOlsStarted);
  // No Pump runs between the two calls, so Login itself must have left the idle state for this one
  // to be refused.
  EXPECT_EQ(sys->Login("Rider", "rider@example.org", "right horse", true), kOlsRefused) << "not idle";
  // Waiting for the error as well ends a failed login at once instead of after 20 s, and the next
  // check then prints its code.
  ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventLoggedIn) || log.Saw(kOlsEventError); }));
  ASSERT_EQ(log.events, std::vector<int32_t>({kOlsEventLoggedIn})) << sys->GetLastError().code;
  EXPECT_TRUE(sys->IsFullLogin());
  ASSERT_NE(sys->GetLoginCertificate(), nullptr);
  EXPECT_EQ(sys->GetLoginCertificate()->valid, 1);
  EXPECT_STREQ(sys->GetLoginCertificate()->profileNick, "Rider");
  // The cast through uint32_t stops sign extension: an id of -1 would give 0xFFFFFFFF, not a value
  // with all 64 bits set.
  EXPECT_EQ(sys->GetProfileId(), static_cast<uint64_t>(static_cast<uint32_t>(service->ProfileIdOf("Rider"))));
  EXPECT_FALSE(COLS_System::IsMachineProfileId(sys->GetProfileId()));
  EXPECT_NE(sys->GetCompetitionInterface(), nullptr);
  EXPECT_NE(sys->GetStorageInterface(), nullptr);

  ASSERT_EQ(sys->Logout(), kOlsStarted);
  ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventIdle); }));
  EXPECT_EQ(log.events, std::vector<int32_t>({kOlsEventLoggedIn, kOlsEventLoggedOut, kOlsEventLoginReset,
                                              kOlsEventIdle}));
  EXPECT_EQ(sys->GetProfileId(), 0u);
  EXPECT_EQ(sys->GetLoginCertificate(), nullptr);
  EXPECT_TRUE(sys->CanLogin()) << "a second login may start";
}

TEST_F(SystemTest, WrongPasswordForcesTheLogoutPathWithTheLoginError) {
  ASSERT_EQ(sys->Login("Rider", "rider@example.org", "wrong horse", true), kOlsStarted);
  // Waits for idle rather than for the error, because the logout events follow the error and the
  // whole sequence is compared.
  ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventIdle); }));
  EXPECT_EQ(log.events, std::vector<int32_t>({kOlsEventError, kOlsEventLoggedOut, kOlsEventLoginReset,
                                              kOlsEventIdle}));
  EXPECT_EQ(sys->GetState(), kOlsIdle);
}

TEST_F(SystemTest, ForcedErrorGivesSixOneFourFive) {
  LoginAnonymously();
  EXPECT_TRUE(COLS_System::IsMachineProfileId(sys->GetProfileId()));
  EXPECT_EQ(sys->GetProfileId() & 0xFFFFFFFFu, sys->GetMachineId() & 0xFFFFFFFFu);
  log.events.clear();
  // Setting the error is all the test does; the updates inside Pump notice it and run the logout.
  sys->SetLastError(kOlsErrorConnection, 4);
  ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventIdle); }));
  EXPECT_EQ(log.events, std::vector<int32_t>({kOlsEventError, kOlsEventLoggedOut, kOlsEventLoginReset,
                                              kOlsEventIdle}));
  EXPECT_EQ(sys->GetLastError().category, 0);
}

TEST_F(SystemTest, HostedSessionIsListedFoundByRefreshAndReachedByACookie) {
  SetAdvertisedAddress(0x7F000001u);
  LoginAnonymously();
  Host("Rider's room", "2026-12-14 04:00");
  ASSERT_TRUE(Pump([&] { return ListedOnMaster("hostname", "Rider's room"); }));
  EXPECT_EQ(sys->GetHostingState(), kOlsHosting);
  EXPECT_TRUE(ListedOnMaster("numplayers", "3"));
  EXPECT_TRUE(ListedOnMaster("localport", std::to_string(gamePort).c_str()));
  EXPECT_TRUE(ListedOnMaster("natneg", "1"));

  // A changed key reaches the master with a state-changed heartbeat, which
  // goes out 10 s after the last heartbeat.
  OlsSetTickSource(SysTestClock);
  sys->SetServerKeyInt("numplayers", 4);
  // The clock may jump only once the change is pending, or already sent. The jump of 10001 ms then
  // passes the 10 s spacing by one.
  ASSERT_TRUE(Pump([&] { return QrGetStatus(nullptr).stateChangePending || ListedOnMaster("numplayers", "4"); }));
  g_sysClockAhead += 10001;
  ASSERT_TRUE(Pump([&] { return ListedOnMaster("numplayers", "4"); }));

  OlsServerList servers;
  ASSERT_EQ(sys->BrowsingRefresh(&servers), kOlsStarted);
  ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventServerList); }));
  ASSERT_EQ(servers.size(), 1u);
  const SBServer* s = servers[0].get();
  EXPECT_STREQ(ServerGetStringValue(s, "hostname", ""), "Rider's room");
  // Expects the changed value 4, not the 3 set by Host; the default -1 makes a missing key fail
  // too.
  EXPECT_EQ(ServerGetIntValue(s, "numplayers", -1), 4);
  EXPECT_EQ(ServerGetIntValue(s, "maxplayers", -1), 12);
  EXPECT_EQ(ServerGetPublicPort(s), gamePort);
  EXPECT_TRUE(s->state & kSbPingValid) << "queried directly, with a query challenge";
  EXPECT_LT(ServerGetIntValue(s, "ping", 9999), static_cast<int>(kQueryTimeoutMs));
  EXPECT_EQ(sys->GetPublicIp(), 0x7F000001u);

  // The cookie goes through the list server and the master to the host,
  // which starts its side of the negotiation (client index 1).
  ASSERT_EQ(sys->SendNatNegotiateCookie(0x7F000001u, gamePort), kOlsStarted);
  ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventCookieSent); }));
  const uint32_t cookie = sys->GetLastNatCookie();
  // Event values are signed 32-bit, so a cookie of 0x80000000 or more arrives negative and the
  // cast restores it.
  EXPECT_EQ(static_cast<uint32_t>(log.values.back()), cookie);
  // Both sides share this process, so the host's negotiation is checked before the joiner begins
  // its own under the same cookie.
  ASSERT_TRUE(Pump([&] { return NatNegotiateState(cookie) >= 0; })) << "the host never heard the cookie";
  EXPECT_TRUE(Pump([&] { return service->Master().MessagesAcknowledged() >= 1; })) << "the host acknowledged it";

  // The joining side (index 0, its own socket) meets the host.
  NatOutcome joiner;
  // The callback writes into joiner through the pointer, so joiner must stay alive until the
  // negotiation has reported.
  ASSERT_EQ(NatNegotiateBegin(pl::kInvalidSocket, cookie, 0, nullptr, RecordNat, &joiner), kNatBeginOk);
  ASSERT_TRUE(Pump([&] { return joiner.calls > 0; }));
  EXPECT_EQ(joiner.result, kNatSuccess);
  EXPECT_EQ(pl::NetToHost16(joiner.remote.port), gamePort) << "the peer is the host's game socket";
  // Each side reports its own outcome, so one negotiation gives two reports with the same cookie.
  ASSERT_TRUE(Pump([&] { return service->NatNeg().Reports().size() >= 2; }));
  for (const standin::StandInNatReport& r : service->NatNeg().Reports()) {
    EXPECT_EQ(r.cookie, cookie);
    EXPECT_TRUE(r.success) << "client " << r.clientIndex;
  }

  sys->StopHosting();
  ASSERT_TRUE(Pump([&] { return service->Master().Listings().empty(); })) << "the exiting heartbeat unlists";
  ASSERT_EQ(sys->Logout(), kOlsStarted);
  ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventIdle); }));
}

TEST_F(SystemTest, HiddenPrivateAddressesLeaveTheSessionToNegotiation) {
  SetAdvertisedAddress(0x7F000001u);
  // Must be set before the refresh. The host name then still comes from the list, although the
  // host itself is never asked.
  service->ServerList().SetHidePrivateAddresses(true);
  LoginAnonymously();
  Host("Rider's room", "1");
  ASSERT_TRUE(Pump([&] { return ListedOnMaster("hostname", "Rider's room"); }));
  OlsServerList servers;
  ASSERT_EQ(sys->BrowsingRefresh(&servers), kOlsStarted);
  ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventServerList); }));
  ASSERT_EQ(servers.size(), 1u);
  const SBServer* s = servers[0].get();
  EXPECT_STREQ(ServerGetStringValue(s, "hostname", ""), "Rider's room") << "the list's own values";
  EXPECT_FALSE(ServerIsDirectlyQueryable(s));
  EXPECT_FALSE(ServerHasPrivateAddress(s));
  EXPECT_FALSE(s->state & kSbPingValid) << "never queried directly";
}

// A second host in this process: its own record, socket and keys.
struct SecondHost {
  // The test initialises this struct by position with a name and a time, so these two members must
  // stay first.
  std::string hostname, roomtime;
  pl::Socket socket = pl::kInvalidSocket;
  uint16_t port = 0;
  QrRecord* record = nullptr;
  // Static because the callbacks are plain functions; the host comes in through the user pointer.
  // The id of "roomtime" exists only once Host has registered that key.
  static void ServerKey(int id, QrBuffer* out, void* user) {
    auto* h = static_cast<SecondHost*>(user);
    if (id == kQrKeyHostname) out->AddString(h->hostname.c_str());
    if (id == QrKeyIdOf("roomtime")) out->AddString(h->roomtime.c_str());
  }
  // Announces exactly the two keys ServerKey can answer; other kinds of key get an empty list.
  static void KeyList(int kind, QrKeyList* keys, void*) {
    if (kind != kQrServerKeys) return;
    keys->Add(kQrKeyHostname);
    keys->Add(QrKeyIdOf("roomtime"));
  }
};

TEST_F(SystemTest, RefreshKeepsTheNewerOfTwoSessionsWithOneHostname) {
  SetAdvertisedAddress(0x7F000001u);
  // The first host has time 04:00. Against 05:00 the second session is newer and is kept; against
  // 03:00 the first one stays. The names differ only in case, so the match must ignore it.
  struct Case {
    const char* secondTime;
    bool secondKept;
  } cases[] = {{"2026-12-14 05:00", true}, {"2026-12-14 03:00", false}};
  LoginAnonymously();
  Host("Rider's room", "2026-12-14 04:00");
  ASSERT_TRUE(Pump([&] { return ListedOnMaster("hostname", "Rider's room"); }));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.secondTime);
    SecondHost second{"RIDER'S ROOM", c.secondTime};
    second.socket = pl::SocketCreateUdp();
    ASSERT_TRUE(pl::SocketBind(second.socket, pl::MakeSockAddr(0x7F000001u, 0)));
    pl::SocketSetNonBlocking(second.socket, true);
    pl::SockAddrIn a;
    ASSERT_TRUE(pl::SocketGetLocalAddr(second.socket, &a));
    second.port = pl::NetToHost16(a.port);
    QrCallbacks cb;
    cb.serverKey = SecondHost::ServerKey;
    cb.keyList = SecondHost::KeyList;
    cb.user = &second;
    ASSERT_EQ(QrInit(&second.record, second.socket, second.port, "qrb09pc", settings.gameSecretKey.c_str(), true,
                     false, cb),
              kQrOk);
    // Does for the second host what Pump does for the first: think, then drain its socket. It must
    // run inside each wait in which this host has to send heartbeats or answer queries.
    auto serveSecond = [&] {
      QrThink(second.record);
      uint8_t buf[2048];
      for (;;) {
        pl::SockAddrIn from;
        pl::NetError err;
        const int n = pl::SocketRecvFrom(second.socket, buf, sizeof(buf), &from, &err);
        if (n < 0) break;
        QrProcessPacket(second.record, buf, static_cast<size_t>(n), from);
      }
    };
    // The master lists both sessions, so the merging checked below happens in the refresh.
    ASSERT_TRUE(Pump([&] {
      serveSecond();
      return service->Master().Listings().size() == 2;
    }));
    OlsServerList servers;
    // Without this the second case would see the server list event of the first and check its list
    // too early.
    log.events.clear();
    ASSERT_EQ(sys->BrowsingRefresh(&servers), kOlsStarted);
    ASSERT_TRUE(Pump([&] {
      serveSecond();
      return log.Saw(kOlsEventServerList);
    }));
    ASSERT_EQ(servers.size(), 1u) << "one session per host name";
    EXPECT_EQ(ServerGetPublicPort(servers[0].get()), c.secondKept ? second.port : gamePort);
    // Shut down while the socket is still open so the host can sign off, then wait for one listing
    // so that the next case starts from the same state.
    QrShutdown(second.record);
    pl::SocketClose(second.socket);
    ASSERT_TRUE(Pump([&] { return service->Master().Listings().size() == 1; }));
  }
}

TEST_F(SystemTest, WrongSecretKeyGetsTheHostAnAddError) {
  SystemTest::TearDown();
  standin::StandInConfig config;
  config.stateDir = g_sysStateDir;
  config.gameSecretKey = "Other1";
  service = std::make_unique<standin::OnlineStandIn>(config);
  ASSERT_TRUE(service->Start());
  ASSERT_TRUE(settings.LoadFromMemory(service->ClientSettingsText()));
  settings.gameSecretKey = OnlineSettings::kDefaultGameSecretKey;
  ASSERT_TRUE(settings.Apply("qrb09pc"));
  COLS_System::Create("qrb09pc", settings.gameSecretKey.c_str(), 2556, 11770, 0x20000000, 0);
  sys = COLS_System::GetInstance();
  ASSERT_TRUE(sys->AddListener(&log));
  LoginAnonymously();
  Host("Rider's room", "1");
  ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventIdle); }));
  EXPECT_EQ(service->Master().ProofsRefused(), 1);
  EXPECT_TRUE(service->Master().Listings().empty());
  EXPECT_EQ(log.events, std::vector<int32_t>({kOlsEventLoggedIn, kOlsEventError, kOlsEventLoggedOut,
                                              kOlsEventLoginReset, kOlsEventIdle}));
}

TEST_F(SystemTest, WorkerRunsTheGameTasksByTheirAnswers) {
  LoginAnonymously();
  struct Case {
    const char* name;
    int answer;
    bool autoDelete, removeOnError;
    bool staysListed;
    bool setsError;
  } cases[] = {
      {"running", kOlsTaskRunning, false, false, true, false},
      {"finished", kOlsTaskFinished, false, false, false, false},
      {"finished, auto-delete", kOlsTaskFinished, true, false, false, false},
      {"failed, stays", kOlsTaskFailed, false, false, true, true},
      {"failed, removed and deleted", kOlsTaskFailed, true, true, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::atomic<int> updates{0}, destroyed{0};
    auto* task = new ScriptedTask(&updates, &destroyed, c.answer, c.autoDelete, c.removeOnError);
    sys->AddTask(task);
    ASSERT_TRUE(Pump([&] { return updates >= 1; }));
    if (c.setsError) {
      // The failure forces a logout; the code stays readable.
      ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventError); }));
      EXPECT_EQ(sys->GetLastError().code, 4);
      // Taken off before the next login, which would otherwise start a work period that updates it
      // again.
      if (c.staysListed) sys->RemoveTask(task);
      ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventIdle); }));
      // A task left listed may get further passes until the main thread's
      // update forces the logout; once the work period ended it gets none.
      if (!c.staysListed) {
        EXPECT_EQ(updates, 1) << "taken off the list at its failure";
      }
      // The count is stable once idle is reached, so a fresh login must leave it unchanged for a
      // task that is off the list.
      const int atIdle = updates;
      log.events.clear();
      LoginAnonymously();
      EXPECT_EQ(updates, atIdle) << "the work period ended with the logout";
    } else if (c.staysListed) {
      const int seen = updates;
      ASSERT_TRUE(Pump([&] { return updates > seen; })) << "a running task is updated on every pass";
      sys->RemoveTask(task);
    }
    // A probe that finishes on its first pass: queued after everything
    // above, so once it ran, the list is settled; one more probe shows the
    // task gets no further passes.
    std::atomic<int> probeUpdates{0}, probeDestroyed{0};
    ScriptedTask probe(&probeUpdates, &probeDestroyed, kOlsTaskFinished, false, false);
    sys->AddTask(&probe);
    ASSERT_TRUE(Pump([&] { return probeUpdates >= 1; }));
    const int settled = updates;
    ScriptedTask probe2(&probeUpdates, &probeDestroyed, kOlsTaskFinished, false, false);
    // Shares the counters of the first probe, so a count of 2 means both have run. A task still
    // listed would have been updated in between and moved past settled.
    sys->AddTask(&probe2);
    ASSERT_TRUE(Pump([&] { return probeUpdates >= 2; }));
    EXPECT_EQ(updates, settled) << "off the list";
    EXPECT_EQ(destroyed, c.autoDelete ? 1 : 0);
    EXPECT_EQ(sys->GetLastError().category, 0);
    if (!c.autoDelete) delete task;
  }
}

TEST_F(SystemTest, TaskAddedAndRemovedBeforeThePassIsNeverUpdated) {
  std::atomic<int> updates{0}, destroyed{0};
  ScriptedTask task(&updates, &destroyed, kOlsTaskRunning, false, false);
  // There has been no login, so no work period is running and the removal comes before the first
  // pass.
  sys->AddTask(&task);
  sys->RemoveTask(&task);
  std::atomic<int> probeUpdates{0}, probeDestroyed{0};
  ScriptedTask probe(&probeUpdates, &probeDestroyed, kOlsTaskFinished, false, false);
  // Proves that a pass took place; without it, zero updates could just mean the worker had not
  // started yet.
  sys->AddTask(&probe);
  LoginAnonymously();
  ASSERT_TRUE(Pump([&] { return probeUpdates >= 1; }));
  EXPECT_EQ(updates, 0);
}

TEST_F(SystemTest, AutoDeleteTaskStillRunningIsDestroyedWhenWorkEnds) {
  LoginAnonymously();
  std::atomic<int> updates{0}, destroyed{0};
  sys->AddTask(new ScriptedTask(&updates, &destroyed, kOlsTaskRunning, true, false));
  ASSERT_TRUE(Pump([&] { return updates >= 1; }));
  ASSERT_EQ(sys->Logout(), kOlsStarted);
  ASSERT_TRUE(Pump([&] { return destroyed == 1; }));
}

// A report on its way holds a logout: the services stay up and the task
// goes on being stepped until it lets go.
TEST_F(SystemTest, ALogoutWaitsForATaskThatHoldsIt) {
  LoginAnonymously();
  // The flag is atomic because the test clears it while the system is asking for it.
  struct Holding : IOLS_Task {
    std::atomic<int> updates{0};
    std::atomic<bool> holding{true};
    int Update() override {
      ++updates;
      return kOlsTaskRunning;
    }
    bool HoldsLogout() override { return holding; }
  } task;
  sys->AddTask(&task);
  ASSERT_TRUE(Pump([&] { return task.updates >= 1; }));
  ASSERT_EQ(sys->Logout(), kOlsStarted);
  const int atLogout = task.updates;
  // Three further passes after the logout request show that stepping goes on: with 5 updates at
  // logout, it waits for 8.
  ASSERT_TRUE(Pump([&] { return task.updates >= atLogout + 3; }));
  EXPECT_FALSE(log.Saw(kOlsEventLoggedOut));
  EXPECT_EQ(sys->GetState(), kOlsLoggingOut);
  task.holding = false;
  ASSERT_TRUE(Pump([&] { return log.Saw(kOlsEventIdle); }));
  // The task lives on the stack, so it must be off the list before the test returns.
  sys->RemoveTask(&task);
}

TEST_F(SystemTest, DestroyingWhileLoggedInEndsTheWorker) {
  LoginAnonymously();
  std::atomic<int> updates{0}, destroyed{0};
  sys->AddTask(new ScriptedTask(&updates, &destroyed, kOlsTaskRunning, true, false));
  ASSERT_TRUE(Pump([&] { return updates >= 1; }));
  // Done by hand because TearDown skips it when sys is null.
  sys->RemoveListener(&log);
  COLS_System::DestroyInstance();  // joins the worker: returns only when it ended
  sys = nullptr;
  // Can be checked without Pump, because the worker has already been joined and the auto-delete
  // task must be gone by then.
  EXPECT_EQ(destroyed, 1);
}

}  // namespace
