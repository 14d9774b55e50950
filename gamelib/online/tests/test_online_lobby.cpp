// Two online managers in one process, each on its own loopback port, over
// a fake of the online service: one hosts, the other finds the session and
// joins; player data, the match configuration and the lobby countdown
// reach both; the host starts, the race set-up brings both to wait state 6
// and the race; a race message crosses the race session; the race ends and
// everybody comes back to the lobby.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

#include "gamelib/database/online/CDB_OLChampionship.h"
#include "gamelib/database/online/CDB_OLQuickRace.h"
#include "gamelib/database/roster/CDB_Team.h"
#include "gamelib/database/roster/CDB_TeamMng.h"
#include "gamelib/database/roster/CDB_Track.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/roster/CDB_Vehicle.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/tests/db_sample_data.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/COnlineRaceSession.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/PlayerData.h"
#include "gamelib/online/screens/ZTK_OLPlayersListModel.h"
#include "gamelib/online/screens/ZTK_RoomInfoModel.h"
#include "gamelib/online/tests/OnlineTestPeers.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZTextEntry.h"

using namespace ONLINE;
using ONLINE::test::OnlinePeer;
using ONLINE::test::RunPeersUntil;

namespace {

struct RaceInbox : INetRaceMessageListener {
  std::vector<std::pair<uint64_t, std::vector<uint8_t>>> got;
  void OnMessage(uint8_t, const uint8_t* data, uint32_t size, uint64_t sender) override {
    got.emplace_back(sender, std::vector<uint8_t>(data, data + size));
  }
};

class OnlineLobbyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    NET::UGNetAddress::OverrideLocalAddress(0x7F000001u);
    SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});
    host.reset(new OnlinePeer(service, 0x1111, "Host"));
    guest.reset(new OnlinePeer(service, 0x2222, "Guest"));
    ASSERT_TRUE(host->manager->LoginMatchMaker());
    ASSERT_TRUE(guest->manager->LoginMatchMaker());
  }
  void TearDown() override {
    guest.reset();
    host.reset();
    SetOnlineTrackNames({});
    NET::UGNetAddress::OverrideLocalAddress(0);
  }
  bool Run(const std::function<bool()>& done) { return RunPeersUntil({host.get(), guest.get()}, done); }

  // The host creates a quick race on track 1 with 2 laps; the guest
  // searches with an open filter and joins the one result.
  void MeetInLobby() {
    MatchData m;
    m.m_uMatchType = 1;
    m.m_iPublicSlots = 4;
    m.m_iGameMode = GAMEMODE_OL_QUICKRACE;
    m.m_oVariable = VariableMatchData{1, 0, 2};
    host->manager->CreateMatch(m);
    ASSERT_TRUE(Run([&] { return host->Session() && host->MM().GetState() == NET::MM_STATE_LOBBY; }));
    // Alone, the host's countdown stands at its full length while the
    // session clock moves on.
    const uint32_t t0 = host->MM().GetNetTime();
    ASSERT_TRUE(Run([&] { return host->MM().GetNetTime() - t0 >= 1000; }));
    EXPECT_EQ(host->Session()->GetLobbyTimerDuration(), OnlineManagerBase::kDefaultLobbyCountdownMs);

    MatchData filter;
    filter.m_uMatchType = 1;
    filter.m_iGameMode = GAMEMODE_OL_QUICKRACE;
    CKD_OnlineSearchManager* search = guest->manager->GetSearchManager();
    search->Search(filter, 10);
    ASSERT_TRUE(Run([&] { return search->AreResultsReady(); }));
    ASSERT_EQ(search->GetResultCount(), 1u);
    SessionListing listing;
    ASSERT_TRUE(search->GetResultInfo(0, &listing));
    EXPECT_EQ(listing.m_oHostName, u"Host");
    ASSERT_TRUE(listing.m_pMatchData);
    EXPECT_EQ(listing.m_pMatchData->GetLaps(), 2);
    EXPECT_EQ(listing.m_pMatchData->GetTrack(), 1);
    ASSERT_TRUE(search->JoinResult(0));
    ASSERT_TRUE(Run([&] {
      return guest->Session() && guest->Session()->GetInternalState() == SESSION_STATE_LOBBY &&
             host->Session()->GetPlayerCount() == 2 && guest->Session()->GetPlayerCount() == 2;
    }));
  }

  NET::test::FakeService service;
  std::unique_ptr<OnlinePeer> host, guest;
};

TEST_F(OnlineLobbyTest, HostAndGuestMeetRaceAndComeBackToTheLobby) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  OnlineSessionBase& hs = *host->Session();
  OnlineSessionBase& gs = *guest->Session();
  EXPECT_TRUE(hs.IsHost());
  EXPECT_FALSE(gs.IsHost());
  EXPECT_EQ(gs.GetMatchData()->GetLaps(), 2);
  EXPECT_EQ(gs.GetMatchData()->GetTrack(), 1);
  EXPECT_EQ(guest->manager->GetWaitState(), WAIT_NONE);
  // The second member restarted the countdown; both count to the same end.
  ASSERT_TRUE(Run([&] { return gs.GetLobbyEndTime() != 0 && gs.GetLobbyEndTime() == hs.GetLobbyEndTime(); }));
  ASSERT_TRUE(Run([&] { return gs.IsLobbyTimerActive() && gs.GetLobbyTimerDuration() > 0; }));
  EXPECT_LE(gs.GetLobbyTimerDuration(), OnlineManagerBase::kDefaultLobbyCountdownMs);

  // Each sees the other's data: a changed bike reaches the host.
  PlayerData pick;
  pick.m_iBikeId = 7;
  pick.m_iRiderId = 3;
  gs.UpdateLocalPlayerData(pick);
  ASSERT_TRUE(Run([&] {
    PlayerDataPtr p = hs.GetPlayerData(gs.GetLocalPlayerId());
    return p && p->m_iBikeId == 7 && p->m_iRiderId == 3;
  }));

  hs.SetReady(true);
  gs.SetReady(true);
  ASSERT_TRUE(Run([&] { return hs.AreAllPlayersReady() && gs.AreAllPlayersReady(); }));
  EXPECT_FALSE(host->manager->IsPostRace());

  hs.StartGame();
  ASSERT_TRUE(Run([&] {
    return host->MM().GetState() == NET::MM_STATE_INGAME && guest->MM().GetState() == NET::MM_STATE_INGAME &&
           gs.GetPlayersInGame() == 2;
  }));
  hs.SetupRace();
  gs.SetupRace();
  EXPECT_EQ(host->manager->GetWaitState(), WAIT_NONE);
  EXPECT_EQ(guest->manager->GetWaitState(), WAIT_NONE);
  // Both load the race now, each maybe in one long frame: their transports
  // wait longer for a silent peer until the race hears every racer ready.
  EXPECT_TRUE(host->transport.ArePeersLoading());
  EXPECT_TRUE(guest->transport.ArePeersLoading());

  // The online race talks over the matchmaker's session.
  COnlineRaceSession hostRace(hs), guestRace(gs);
  hostRace.OnAllRacersReady();
  guestRace.OnAllRacersReady();
  EXPECT_FALSE(host->transport.ArePeersLoading());
  EXPECT_FALSE(guest->transport.ArePeersLoading());
  RaceInbox inbox;
  guestRace.AddMessageListener(&inbox);
  EXPECT_TRUE(hostRace.IsRacing());
  EXPECT_EQ(guestRace.GetHostPlayerId(), hs.GetLocalPlayerId());
  EXPECT_TRUE(guestRace.HasClient(hs.GetLocalPlayerId()));
  NET::BitStream msg(8);
  msg.WriteUInt8(76);
  msg.WriteUInt32(0xA1B2C3D4u);
  hostRace.SendSessionMessage(msg, INetRaceSession::kSessionChannel);
  ASSERT_TRUE(Run([&] { return !inbox.got.empty(); }));
  EXPECT_EQ(inbox.got[0].first, hs.GetLocalPlayerId());
  EXPECT_EQ(inbox.got[0].second, (std::vector<uint8_t>{76, 0xD4, 0xC3, 0xB2, 0xA1}));
  guestRace.RemoveMessageListener(&inbox);

  EXPECT_FALSE(host->manager->IsPostRace());
  EXPECT_FALSE(guest->manager->IsPostRace());
  hs.EndGame();
  gs.EndGame();
  ASSERT_TRUE(Run([&] {
    return host->MM().GetState() == NET::MM_STATE_ENDED && guest->MM().GetState() == NET::MM_STATE_ENDED;
  }));
  // The game flow leaves the race for the lobby while the results are
  // still open on every machine.
  EXPECT_TRUE(host->manager->IsPostRace());
  EXPECT_TRUE(guest->manager->IsPostRace());
  gs.LeaveResults();
  hs.LeaveResults();
  ASSERT_TRUE(Run([&] {
    return host->MM().GetState() == NET::MM_STATE_LOBBY && guest->MM().GetState() == NET::MM_STATE_LOBBY &&
           guest->Session()->GetInternalState() == SESSION_STATE_LOBBY &&
           host->Session()->GetInternalState() == SESSION_STATE_LOBBY;
  }));
  EXPECT_FALSE(host->Session()->IsInGame());
  EXPECT_FALSE(guest->Session()->IsInGame());
  EXPECT_FALSE(host->manager->IsPostRace());
  EXPECT_FALSE(guest->manager->IsPostRace());
}

// A race that ends before every racer was heard ready (a player left while
// loading) leaves no loading allowance behind for the lobby.
TEST_F(OnlineLobbyTest, TheLoadingAllowanceEndsWithTheGame) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  OnlineSessionBase& hs = *host->Session();
  OnlineSessionBase& gs = *guest->Session();
  EXPECT_FALSE(host->transport.ArePeersLoading());
  hs.StartGame();
  ASSERT_TRUE(Run([&] {
    return host->MM().GetState() == NET::MM_STATE_INGAME && guest->MM().GetState() == NET::MM_STATE_INGAME;
  }));
  EXPECT_TRUE(host->transport.ArePeersLoading());
  EXPECT_TRUE(guest->transport.ArePeersLoading());
  hs.EndGame();
  gs.EndGame();
  ASSERT_TRUE(Run([&] {
    return host->MM().GetState() == NET::MM_STATE_ENDED && guest->MM().GetState() == NET::MM_STATE_ENDED;
  }));
  EXPECT_FALSE(host->transport.ArePeersLoading());
  EXPECT_FALSE(guest->transport.ArePeersLoading());
}

// The countdown's end starts the race on the host, ready or not; alone,
// the host waits whatever its clock says.
TEST_F(OnlineLobbyTest, TheCountdownsEndStartsTheRace) {
  MatchData m;
  m.m_uMatchType = 1;
  m.m_iPublicSlots = 4;
  m.m_iGameMode = GAMEMODE_OL_QUICKRACE;
  m.m_oVariable = VariableMatchData{1, 0, 2};
  // The online settings' countdown: 45 s on both.
  host->manager->SetLobbyCountdownMs(45000);
  guest->manager->SetLobbyCountdownMs(45000);
  host->manager->CreateMatch(m);
  ASSERT_TRUE(Run([&] { return host->Session() && host->MM().GetState() == NET::MM_STATE_LOBBY; }));
  const uint32_t end = host->MM().GetNetTime() + 50;
  host->Session()->StartLobbyTimer(end);
  ASSERT_TRUE(Run([&] { return static_cast<int32_t>(host->MM().GetNetTime() - end) > 300; }));
  EXPECT_EQ(host->MM().GetState(), NET::MM_STATE_LOBBY) << "alone, nothing starts";
  EXPECT_FALSE(host->Session()->IsGameStarting());

  MatchData filter;
  filter.m_uMatchType = 1;
  filter.m_iGameMode = GAMEMODE_OL_QUICKRACE;
  CKD_OnlineSearchManager* search = guest->manager->GetSearchManager();
  search->Search(filter, 10);
  ASSERT_TRUE(Run([&] { return search->AreResultsReady(); }));
  ASSERT_TRUE(search->JoinResult(0));
  ASSERT_TRUE(Run([&] {
    return guest->Session() && guest->Session()->GetInternalState() == SESSION_STATE_LOBBY &&
           host->Session()->GetPlayerCount() == 2;
  }));
  OnlineSessionBase& hs = *host->Session();
  OnlineSessionBase& gs = *guest->Session();
  // The join restarted the countdown at its full length: nobody is ready
  // and nothing starts yet.
  EXPECT_GT(hs.GetLobbyTimerDuration(), 40000u);
  EXPECT_FALSE(hs.IsGameStarting());
  EXPECT_FALSE(hs.AreAllPlayersReady());
  // Its end brought near: the host starts, and both reach the race set-up.
  hs.StartLobbyTimer(host->MM().GetNetTime() + 100);
  ASSERT_TRUE(Run([&] {
    return host->MM().GetState() == NET::MM_STATE_INGAME && guest->MM().GetState() == NET::MM_STATE_INGAME &&
           gs.GetPlayersInGame() == 2 && hs.GetPlayersInGame() == 2;
  }));
  EXPECT_TRUE(hs.IsInGame());
  EXPECT_TRUE(gs.IsInGame());
}

// A Start press that meets the countdown's own start (either first) is
// refused: each side hears one race start, and the race runs once.
class OnlineLobbyStartTest : public OnlineLobbyTest, public ::testing::WithParamInterface<bool> {};

TEST_P(OnlineLobbyStartTest, ASecondStartIsRefusedAndTheRaceStartsOnce) {
  struct StartCounter : IObject {
    int starts = 0;
    void OnEvent(IObject*, int32_t event, int32_t) override { starts += event == SESSION_RACE_START; }
  };
  const bool countdownFirst = GetParam();
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  OnlineSessionBase& hs = *host->Session();
  OnlineSessionBase& gs = *guest->Session();
  StartCounter hostStarts, guestStarts;
  ASSERT_TRUE(hs.AddListener(&hostStarts));
  ASSERT_TRUE(gs.AddListener(&guestStarts));
  EXPECT_FALSE(gs.StartGame()) << "a client never starts";
  if (countdownFirst) {
    hs.StartLobbyTimer(host->MM().GetNetTime() + 50);
    ASSERT_TRUE(Run([&] { return hs.IsGameStarting(); }));
    EXPECT_FALSE(hs.StartGame());
  } else {
    EXPECT_TRUE(hs.StartGame());
    EXPECT_FALSE(hs.StartGame());
    hs.StartLobbyTimer(host->MM().GetNetTime() + 50);
  }
  ASSERT_TRUE(Run([&] {
    return host->MM().GetState() == NET::MM_STATE_INGAME && guest->MM().GetState() == NET::MM_STATE_INGAME &&
           gs.GetPlayersInGame() == 2 && hs.GetPlayersInGame() == 2;
  }));
  // Time for a late countdown or a stray second start to show itself.
  const uint32_t t0 = host->MM().GetNetTime();
  ASSERT_TRUE(Run([&] { return host->MM().GetNetTime() - t0 >= 300; }));
  EXPECT_FALSE(hs.StartGame()) << "the race runs";
  EXPECT_EQ(hostStarts.starts, 1);
  EXPECT_EQ(guestStarts.starts, 1);
  EXPECT_EQ(host->MM().GetState(), NET::MM_STATE_INGAME);
  hs.RemoveListener(&hostStarts);
  gs.RemoveListener(&guestStarts);
}

INSTANTIATE_TEST_SUITE_P(EitherFirst, OnlineLobbyStartTest, ::testing::Bool());

// A third player who joins while the race runs watches it as a spectator
// and gets the host's standings.
TEST_F(OnlineLobbyTest, SpectatorJoiningARunningRaceGetsTheStandings) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  OnlineSessionBase& hs = *host->Session();
  OnlineSessionBase& gs = *guest->Session();
  const uint64_t hostId = hs.GetLocalPlayerId(), guestId = gs.GetLocalPlayerId();
  host->manager->SetSnapshotSource([&](SpectatorSnapshot* s) {
    s->m_uCount = 2;
    s->m_aEntries[0].m_uPlayerId = hostId;
    s->m_aEntries[0].m_uPosition = 2;
    s->m_aEntries[1].m_uPlayerId = guestId;
    s->m_aEntries[1].m_uPosition = 1;
    return host->MM().GetState() == NET::MM_STATE_INGAME;
  });
  hs.SetReady(true);
  gs.SetReady(true);
  ASSERT_TRUE(Run([&] { return hs.AreAllPlayersReady(); }));
  hs.StartGame();
  ASSERT_TRUE(Run([&] {
    return host->MM().GetState() == NET::MM_STATE_INGAME && guest->MM().GetState() == NET::MM_STATE_INGAME;
  }));

  OnlinePeer watcher(service, 0x3333, "Watcher");
  ASSERT_TRUE(watcher.manager->LoginMatchMaker());
  watcher.manager->QuickMatch(1, GAMEMODE_OL_QUICKRACE);
  auto all = [&](const std::function<bool()>& done) {
    return RunPeersUntil({host.get(), guest.get(), &watcher}, done);
  };
  ASSERT_TRUE(all([&] {
    return watcher.Session() && watcher.Session()->GetInternalState() == SESSION_STATE_LOBBY &&
           watcher.Session()->GetPlayerStanding(guestId).m_bReceived;
  }));
  OnlineSessionBase& ws = *watcher.Session();
  EXPECT_TRUE(ws.IsLocalSpectator());
  EXPECT_EQ(watcher.MM().GetState(), NET::MM_STATE_LOBBY_SPECTATOR);
  EXPECT_EQ(ws.GetPlayerStanding(guestId).m_uPosition, 1);
  EXPECT_EQ(ws.GetPlayerStanding(hostId).m_uPosition, 2);
  EXPECT_EQ(ws.GetPlayerData(hostId)->m_uStatus, PLAYER_RACING_SEEN);
  EXPECT_EQ(ws.GetPlayerStanding(0x9999).m_uPosition, 255);
  // Racers get none.
  EXPECT_FALSE(gs.GetPlayerStanding(hostId).m_bReceived);
  // The race set-up waits for racers only: the spectator sent no "C".
  EXPECT_EQ(host->manager->GetWaitState(), WAIT_NONE);
}

// The game's one manager: made over the pool already there (which it then
// leaves in place), its session is the one the HUD reads the lobby timer of.
TEST_F(OnlineLobbyTest, TheInstanceSessionIsTheHudsLobbyTimer) {
  NET::test::FakeServiceLink link(service, 0x4444, "Solo");
  CKD_OnlineManager* m = CKD_OnlineManager::CreateInstance(
      [&](NET::UGNetworkManager& transport) {
        return std::unique_ptr<NET::INetMatchMaker>(new NET::COLS_NetMatchMaker(link, &transport));
      },
      nullptr);
  ASSERT_NE(m, nullptr);
  EXPECT_EQ(CKD_OnlineManager::GetInstance(), m);
  CKD_PCProfile profile;
  profile.SetAccount("Solo", "solo@example.org", "pw");
  m->SetProfile(&profile);
  ASSERT_TRUE(m->LoginMatchMaker());
  MatchData data;
  data.m_uMatchType = 1;
  data.m_iPublicSlots = 2;
  data.m_iGameMode = GAMEMODE_OL_QUICKRACE;
  m->CreateMatch(data);
  const uint32_t start = pl::TickCount();
  while (!m->GetSession() && pl::TickCount() - start < 10000) {
    ONLINE::test::NextNetFrame();
    m->Update(1.0f / 60.0f);
  }
  ASSERT_NE(m->GetSession(), nullptr);
  EXPECT_EQ(IKD_HudOnlineSession::Current(), m->GetSession());
  EXPECT_EQ(IKD_HudOnlineSession::Current()->GetLobbyTimerDuration(), OnlineManagerBase::kDefaultLobbyCountdownMs);
  CKD_OnlineManager::DestroyInstance();
  EXPECT_EQ(CKD_OnlineManager::GetInstance(), nullptr);
  EXPECT_EQ(IKD_HudOnlineSession::Current(), nullptr);
  EXPECT_TRUE(NET::NetMemoryManager::IsInitialized());
}

// Messages a member may not send, or that do not fit, change nothing.
TEST_F(OnlineLobbyTest, ForgedAndMalformedSessionMessagesAreRefused) {
  ASSERT_NO_FATAL_FAILURE(MeetInLobby());
  OnlineSessionBase& hs = *host->Session();
  OnlineSessionBase& gs = *guest->Session();
  NET::COLS_NetPlayer* guestOnHost = host->MM().GetPlayerByMachineId(guest->Id());
  NET::COLS_NetPlayer* hostOnGuest = guest->MM().GetPlayerByMachineId(host->Id());
  ASSERT_TRUE(guestOnHost && hostOnGuest);
  const uint64_t hostId = hs.GetLocalPlayerId();
  const uint64_t guestId = gs.GetLocalPlayerId();

  auto fixed = [](uint8_t code, uint32_t value, size_t length) {
    std::vector<uint8_t> m(std::max<size_t>(length, 8), 0);
    m[0] = code;
    for (int i = 0; i < 4; ++i) m[4 + i] = static_cast<uint8_t>(value >> (8 * i));
    m.resize(length);
    return m;
  };
  auto status = [](uint32_t st, uint64_t id) {
    std::vector<uint8_t> m(16, 0);
    m[0] = 'A';
    for (int i = 0; i < 4; ++i) m[4 + i] = static_cast<uint8_t>(st >> (8 * i));
    for (int i = 0; i < 8; ++i) m[8 + i] = static_cast<uint8_t>(id >> (8 * i));
    return m;
  };
  auto player = [](uint64_t id, int32_t bike) {
    PlayerData d;
    d.m_uPlayerId = id;
    d.m_uStatus = PLAYER_IN_LOBBY;
    d.m_iBikeId = bike;
    NET::BitStream s(32);
    s.WriteUInt8('B');
    d.Serialize(s);
    return std::vector<uint8_t>(s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize());
  };
  auto config = [](int32_t track, int32_t weather, int32_t laps) {
    MatchData m;
    m.m_oVariable = VariableMatchData{track, weather, laps};
    NET::BitStream s(80);
    s.WriteUInt8('F');
    s.WriteUInt8(0);
    m.Serialize(s);
    return std::vector<uint8_t>(s.GetReadBuffer(), s.GetReadBuffer() + s.GetByteSize());
  };
  auto raceStart = [](std::vector<uint8_t> v) {
    v[0] = 'C';
    return v;
  };
  auto cut = [](std::vector<uint8_t> v, size_t drop) {
    v.resize(v.size() - drop);
    return v;
  };
  // Snapshots of what a refused message could have changed.
  auto state = [&](OnlineSessionBase& s) {
    std::vector<int64_t> v = {s.GetLobbyEndTime(), s.GetMatchData()->GetLaps(), s.GetMatchData()->GetTrack(),
                              s.GetMatchData()->GetWeather(), s.GetInternalState(), s.IsInGame()};
    for (uint64_t id : {hostId, guestId}) {
      PlayerDataPtr p = s.GetPlayerData(id);
      v.push_back(p ? p->m_uStatus : -1);
      v.push_back(p ? p->m_iBikeId : -1);
    }
    return v;
  };
  struct Case {
    const char* what;
    bool toHost;  // delivered to the host from the guest, else to the guest from the host
    std::vector<uint8_t> bytes;
  } cases[] = {
      {"lobby timer from a member", true, fixed('@', 12345, 8)},
      {"lobby time from a member", true, fixed('E', 12345, 8)},
      {"match config from a member", true, config(2, 1, 9)},
      {"all back in lobby from a member", true, {'G'}},
      {"host alone from a member", true, {'I'}},
      {"init game end from a member", true, fixed('H', 5, 8)},
      {"status of the host from a member", true, status(PLAYER_READY, hostId)},
      {"status out of range", true, status(9, guestId)},
      {"status cut short", true, cut(status(PLAYER_READY, guestId), 1)},
      {"data of the host from a member", true, player(hostId, 77)},
      {"data of a stranger", true, player(0x999, 77)},
      {"race-start data about the host from a member", true, raceStart(player(hostId, 77))},
      {"data cut short", true, cut(player(guestId, 77), 1)},
      {"lobby timer of 7 bytes", false, fixed('@', 12345, 7)},
      {"lobby timer of 9 bytes", false, fixed('@', 12345, 9)},
      {"match config past the track list", false, config(3, 0, 2)},
      {"match config with weather 5", false, config(1, 5, 2)},
      {"match config with laps -2", false, config(1, 0, -2)},
      {"match config cut short", false, cut(config(1, 0, 2), 1)},
      {"empty message", false, {}},
  };
  for (const Case& c : cases) {
    OnlineSessionBase& target = c.toHost ? hs : gs;
    const std::vector<int64_t> before = state(target);
    const uint32_t errorsBefore = host->manager->HasSessionError() + guest->manager->HasSessionError();
    target.OnMessage(c.bytes.data(), static_cast<uint32_t>(c.bytes.size()), c.toHost ? guestOnHost : hostOnGuest);
    EXPECT_EQ(state(target), before) << c.what;
    EXPECT_EQ(host->manager->HasSessionError() + guest->manager->HasSessionError(), errorsBefore) << c.what;
  }
  // The same kinds from whom may send them are taken.
  const std::vector<uint8_t> own = status(PLAYER_READY, guestId);
  hs.OnMessage(own.data(), static_cast<uint32_t>(own.size()), guestOnHost);
  EXPECT_EQ(hs.GetPlayerData(guestId)->m_uStatus, PLAYER_READY);
  const std::vector<uint8_t> cfg = config(2, 1, 9);
  gs.OnMessage(cfg.data(), static_cast<uint32_t>(cfg.size()), hostOnGuest);
  EXPECT_EQ(gs.GetMatchData()->GetLaps(), 9);
  const std::vector<uint8_t> alone = {'I'};
  gs.OnMessage(alone.data(), 1, hostOnGuest);
  EXPECT_EQ(guest->manager->GetLastError().kind, OLERR_HOST_ALONE);
}

// The manager's error table, the first matchmaker error kept until read,
// and the gate: an error waits while it is closed and is raised once.
TEST_F(OnlineLobbyTest, MatchmakerErrorsAndTheGate) {
  CKD_OnlineManager& m = *host->manager;
  struct Case {
    uint32_t code, reason;
    OnlineError expect;
  } cases[] = {
      {NET::MM_ERROR_SESSION, 12, {OLERR_MATCHMAKER, 3}},   {NET::MM_ERROR_SESSION, 14, {OLERR_MATCHMAKER, 20}},
      {NET::MM_ERROR_FORCED_CLOSE, 15, {OLERR_MATCHMAKER, 19}}, {NET::MM_ERROR_SEARCH, 0, {OLERR_MATCHMAKER, 5}},
      {NET::MM_ERROR_JOIN, 5, {OLERR_JOIN, 1}},             {NET::MM_ERROR_JOIN, 6, {OLERR_JOIN, 2}},
      {NET::MM_ERROR_JOIN, 9, {OLERR_JOIN, 0}},             {NET::MM_ERROR_ARBITRATION, 0, {OLERR_MATCHMAKER, 7}},
      {NET::MM_ERROR_KICKED, 0, {OLERR_MATCHMAKER, 18}},    {0x8300001u, 0, {OLERR_NONE, 0}},
      {0x1234u, 0, {OLERR_MATCHMAKER, 0}},
  };
  for (const Case& c : cases) {
    m.OnError(c.code, c.reason);
    const OnlineError e = m.GetLastError();
    EXPECT_EQ(e.kind, c.expect.kind) << std::hex << c.code;
    EXPECT_EQ(e.detail, c.expect.detail) << std::hex << c.code;
    EXPECT_EQ(m.GetLastError().kind, OLERR_NONE);
  }
  m.OnError(NET::MM_ERROR_SESSION, 12);
  m.OnError(NET::MM_ERROR_KICKED, 0);
  EXPECT_EQ(m.GetLastError().detail, 3u);

  int raised = 0;
  m.SetErrorSink([&] { ++raised; });
  m.SetError(OLERR_JOIN, 1);
  EXPECT_TRUE(m.IsErrorPending());
  m.Update(0.01f);
  EXPECT_EQ(raised, 0);
  m.EnableErrorNotification(true);
  m.Update(0.01f);
  m.Update(0.01f);
  EXPECT_EQ(raised, 1);
  m.SetError(OLERR_JOIN, 2);
  EXPECT_EQ(raised, 2);
  EXPECT_FALSE(m.IsErrorPending());
  m.SetIgnoreHostErrors(true);
  m.GetLastError();
  m.SetError(OLERR_HOST_LOST, 0);
  EXPECT_EQ(m.GetLastError().kind, OLERR_NONE);
}

// The lobby over the game's sample database: the host's match as given,
// the guest joining it by its game mode.
class OnlineSampleLobbyTest : public OnlineLobbyTest {
 protected:
  void SetUp() override {
    ASSERT_NO_FATAL_FAILURE(dbtest::EnterGameFolder({"Data.mix"}, &m_oldCwd));
    ASSERT_NO_FATAL_FAILURE(dbtest::LoadGameDatabase(&m_db, true));
    OnlineLobbyTest::SetUp();
  }
  void TearDown() override {
    OnlineLobbyTest::TearDown();
    dbtest::UnloadGameDatabase();
    std::filesystem::current_path(m_oldCwd);
  }
  void MeetWith(const MatchData& m) {
    host->manager->CreateMatch(m);
    ASSERT_TRUE(Run([&] { return host->Session() && host->MM().GetState() == NET::MM_STATE_LOBBY; }));
    MatchData filter;
    filter.m_uMatchType = m.m_uMatchType;
    filter.m_iGameMode = m.m_iGameMode;
    CKD_OnlineSearchManager* search = guest->manager->GetSearchManager();
    search->Search(filter, 10);
    ASSERT_TRUE(Run([&] { return search->AreResultsReady(); }));
    ASSERT_EQ(search->GetResultCount(), 1u);
    ASSERT_TRUE(search->JoinResult(0));
    ASSERT_TRUE(Run([&] {
      return guest->Session() && guest->Session()->GetInternalState() == SESSION_STATE_LOBBY &&
             host->Session()->GetPlayerCount() == 2 && guest->Session()->GetPlayerCount() == 2;
    }));
  }
  // Both ready, the host starts, both reach the race and set it up.
  void RaceStart() {
    OnlineSessionBase& hs = *host->Session();
    OnlineSessionBase& gs = *guest->Session();
    hs.SetReady(true);
    gs.SetReady(true);
    ASSERT_TRUE(Run([&] { return hs.AreAllPlayersReady() && gs.AreAllPlayersReady(); }));
    ASSERT_TRUE(hs.StartGame());
    ASSERT_TRUE(Run([&] {
      return host->MM().GetState() == NET::MM_STATE_INGAME && guest->MM().GetState() == NET::MM_STATE_INGAME &&
             gs.GetPlayersInGame() == 2 && host->manager->GetWaitState() != WAIT_RACE_START;
    }));
  }
  // The race over, both leave the results for the lobby.
  void BackToLobby() {
    OnlineSessionBase& hs = *host->Session();
    OnlineSessionBase& gs = *guest->Session();
    hs.EndGame();
    gs.EndGame();
    ASSERT_TRUE(Run([&] {
      return host->MM().GetState() == NET::MM_STATE_ENDED && guest->MM().GetState() == NET::MM_STATE_ENDED;
    }));
    gs.LeaveResults();
    hs.LeaveResults();
    ASSERT_TRUE(Run([&] {
      return host->MM().GetState() == NET::MM_STATE_LOBBY && guest->MM().GetState() == NET::MM_STATE_LOBBY &&
             guest->Session()->GetInternalState() == SESSION_STATE_LOBBY &&
             host->Session()->GetInternalState() == SESSION_STATE_LOBBY;
    }));
  }
  std::filesystem::path m_oldCwd;
  CDB_QRBDatabase* m_db = nullptr;
};

// A random weather is drawn by the host at each race start and reaches the
// guest with the match configuration, so both race in it; back in the
// lobby the match's weather is random again.
TEST_F(OnlineSampleLobbyTest, TheHostDrawsTheRandomWeatherEveryMachineRacesIn) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  CDB_Track* track = m_db->m_poTracks->GetTrack(1);
  ASSERT_NE(track, nullptr);
  // The track's weather is always rain: a draw cannot pass for the sun.
  for (int w = 0; w < CDB_Track::kWeathers; ++w)
    track->m_aoWeather[w].m_fProbability = w == DB::WEATHER_RAINY ? 1.0f : 0.0f;
  MatchData m;
  m.m_uMatchType = 1;
  m.m_iPublicSlots = 4;
  m.m_iGameMode = GAMEMODE_OL_QUICKRACE;
  m.m_oVariable = VariableMatchData{1, WEATHER_RANDOM, 2};
  ASSERT_NO_FATAL_FAILURE(MeetWith(m));
  EXPECT_EQ(guest->Session()->GetMatchData()->GetWeather(), WEATHER_RANDOM);
  ASSERT_NO_FATAL_FAILURE(RaceStart());
  ASSERT_TRUE(Run([&] { return guest->Session()->GetMatchData()->GetWeather() != WEATHER_RANDOM; }));
  EXPECT_EQ(host->Session()->GetMatchData()->GetWeather(), DB::WEATHER_RAINY);
  EXPECT_EQ(guest->Session()->GetMatchData()->GetWeather(), DB::WEATHER_RAINY);
  EXPECT_EQ(guest->Session()->GetMatchData()->GetTrack(), 1);
  // The guest's race is written with the host's weather.
  guest->Session()->SetupRace();
  EXPECT_EQ(m_db->m_poRaceMng->m_poOLQuickRace->GetWeather(), DB::WEATHER_RAINY);
  ASSERT_NO_FATAL_FAILURE(BackToLobby());
  ASSERT_TRUE(Run([&] { return guest->Session()->GetMatchData()->GetWeather() == WEATHER_RANDOM; }));
  EXPECT_EQ(host->Session()->GetMatchData()->GetWeather(), WEATHER_RANDOM);
}

// An online championship of two races between two machines: the races'
// tracks come from the match's track list, every machine's championship
// lists both players, each race's results score, and back in the lobby the
// match moves on to the next race's track.
TEST_F(OnlineSampleLobbyTest, AChampionshipRunsItsRacesInOrderAndScoresBothPlayers) {
  m_db->SetGameMode(DB::ONLINE_CHAMPIONSHIP);
  ASSERT_GE(m_db->m_poTracks->GetCount(), 3u);
  const SDB_Key order[2] = {m_db->m_poTracks->GetTrack(2)->m_oKey, m_db->m_poTracks->GetTrack(0)->m_oKey};
  MatchData m;
  m.m_uMatchType = 1;
  m.m_iPublicSlots = 4;
  m.m_iGameMode = GAMEMODE_OL_CHAMPIONSHIP;
  m.m_oVariable = VariableMatchData{-1, DB::WEATHER_CLOUDY, 2};
  m.m_iChampRaces = 2;
  m.m_iQualifying = 0;
  m.m_iChampWord = 1234;
  ASSERT_TRUE(PackOnlineTrackList(order, 2, &m.m_uChampTracks));
  ASSERT_NO_FATAL_FAILURE(MeetWith(m));
  OnlineSessionBase& hs = *host->Session();
  OnlineSessionBase& gs = *guest->Session();
  CDB_OLChampionship& champ = *m_db->m_poOLChampionship;
  const uint64_t ids[2] = {hs.GetLocalPlayerId(), gs.GetLocalPlayerId()};
  // One race: results in the order given, each as its machines report it.
  auto race = [&](uint64_t first, uint64_t second) {
    hs.SetupRace();
    SKD_OnlineResult results[2];
    const uint64_t finish[2] = {first, second};
    for (int i = 0; i < 2; ++i) {
      results[i].m_auIds[0] = static_cast<uint32_t>(finish[i]);
      results[i].m_auIds[1] = static_cast<uint32_t>(finish[i] >> 32);
      results[i].m_iPosition = i;
      results[i].m_fRaceTime = 100.0f + static_cast<float>(i);
      results[i].m_fBestTime = 50.0f;
    }
    m_db->m_poRaceMng->m_poOLQuickRace->TakeFinalResults(results, 2);
  };
  auto points = [&](uint64_t id) {
    for (int32_t i = 0; i < champ.GetStandingCount(); ++i) {
      const CDB_OLChampionship::SStanding* s = champ.GetStanding(i);
      if (!s || !s->m_poPlayer) continue;
      const uint64_t sid = s->m_poPlayer->m_auIds[0] | (static_cast<uint64_t>(s->m_poPlayer->m_auIds[1]) << 32);
      if (sid == id) return s->m_iPoints;
    }
    return -1;
  };

  ASSERT_NO_FATAL_FAILURE(RaceStart());
  ASSERT_TRUE(champ.m_bStarted);
  ASSERT_EQ(champ.GetRaceCount(), 2);
  EXPECT_EQ(champ.GetRace(0)->m_oTrack, order[0]);
  EXPECT_EQ(champ.GetRace(1)->m_oTrack, order[1]);
  EXPECT_EQ(champ.GetStandingCount(), 2) << "both players stand in the championship";
  EXPECT_EQ(hs.GetMatchData()->GetTrack(), 2) << "the first race runs on the list's first track";
  ASSERT_TRUE(Run([&] { return gs.GetMatchData()->GetTrack() == 2; }));
  EXPECT_EQ(gs.GetMatchData()->GetWeather(), DB::WEATHER_CLOUDY);
  race(ids[1], ids[0]);
  EXPECT_EQ(points(ids[1]), 25);
  EXPECT_EQ(points(ids[0]), 20);
  EXPECT_EQ(champ.m_iRaceIndex, 1);

  ASSERT_NO_FATAL_FAILURE(BackToLobby());
  ASSERT_TRUE(Run([&] { return hs.GetMatchData()->GetTrack() == 0 && gs.GetMatchData()->GetTrack() == 0; }))
      << "back in the lobby the match moves to the second race's track";
  ASSERT_NO_FATAL_FAILURE(RaceStart());
  EXPECT_EQ(gs.GetMatchData()->GetTrack(), 0);
  EXPECT_EQ(champ.GetStandingCount(), 2) << "the championship is not started again";
  race(ids[0], ids[1]);
  EXPECT_EQ(points(ids[0]), 45);
  EXPECT_EQ(points(ids[1]), 45);
  EXPECT_EQ(champ.m_iRaceIndex, 2);
}

// The lobby as the sample data fills it: the match's track by its own name
// (not the name it travels under) and each rider's bike by its name
// picture, the bike travelling as its team's place in the team list.
TEST_F(OnlineSampleLobbyTest, TheLobbyNamesTheTrackAndShowsEachRidersBike) {
  m_db->SetGameMode(DB::ONLINE_QUICKRACE);
  MatchData m;
  m.m_uMatchType = 1;
  m.m_iPublicSlots = 4;
  m.m_iGameMode = GAMEMODE_OL_QUICKRACE;
  m.m_oVariable = VariableMatchData{1, DB::WEATHER_SUNNY, 2};
  ASSERT_NO_FATAL_FAILURE(MeetWith(m));
  ZTK_RoomInfoModel info(guest->manager.get());
  info.Select(-2);
  CKD_ZTextEntry track;
  ASSERT_TRUE(info.GetItemText(0, ZTK_RoomInfoModel::kTrack, track));
  const CDB_Track* sample = m_db->m_poTracks->GetItem(1);
  ASSERT_NE(sample, nullptr);
  EXPECT_FALSE(track.IsLiteral());
  EXPECT_EQ(track.GetKey(), static_cast<uint32_t>(sample->m_oTitle.m_iEntry));

  // The guest rides the third team's bike; the host's rows show it.
  ASSERT_GE(m_db->m_poTeams->GetCount(), 3u);
  PlayerData pick = *guest->Session()->GetLocalPlayerData();
  pick.m_iBikeId = 2;
  guest->Session()->UpdateLocalPlayerData(pick);
  const uint64_t guestId = guest->Session()->GetLocalPlayerId();
  ASSERT_TRUE(Run([&] {
    PlayerDataPtr p = host->Session()->GetPlayerData(guestId);
    return p && p->m_iBikeId == 2;
  }));
  ZTK_OLPlayersListModel players(host->manager.get());
  const CDB_Vehicle* bike = m_db->m_poTeams->GetItem(2)->m_poVehicle;
  ASSERT_TRUE(bike && bike->m_pcBrandTexture);
  int shown = 0;
  for (int row = 0; row <= players.GetLast(); ++row) {
    if (players.GetItemStyle(row) == ZTK_ListModel::kHighlightStyle) continue;  // the host's own
    CVOS_ZOBitmap::CKD_ZOBitmapData picture;
    ASSERT_TRUE(players.GetItemImage(row, 2, picture)) << row;
    EXPECT_EQ(picture.id, CKD_ZID(bike->m_pcBrandTexture).Get());
    ++shown;
  }
  EXPECT_EQ(shown, 1);
  // A place off the team list, as a peer may send, shows no picture.
  pick.m_iBikeId = 1000;
  guest->Session()->UpdateLocalPlayerData(pick);
  ASSERT_TRUE(Run([&] {
    PlayerDataPtr p = host->Session()->GetPlayerData(guestId);
    return p && p->m_iBikeId == 1000;
  }));
  for (int row = 0; row <= players.GetLast(); ++row) {
    if (players.GetItemStyle(row) == ZTK_ListModel::kHighlightStyle) continue;
    CVOS_ZOBitmap::CKD_ZOBitmapData picture;
    EXPECT_FALSE(players.GetItemImage(row, 2, picture)) << row;
  }
}

}  // namespace
