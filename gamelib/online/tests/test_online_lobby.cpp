// Two online managers in one process, each on its own loopback port, over
// a fake of the online service: one hosts, the other finds the session and
// joins; player data, the match configuration and the lobby countdown
// reach both; the host starts, the race set-up brings both to wait state 6
// and the race; a race message crosses the race session; the race ends and
// everybody comes back to the lobby.
#include <gtest/gtest.h>

#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/BitStream.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/COnlineRaceSession.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/tests/OnlineTestPeers.h"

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
  EXPECT_LE(gs.GetLobbyTimerDuration(), OnlineSessionBase::LOBBY_TIMER_MS);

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

  hs.StartGame();
  ASSERT_TRUE(Run([&] {
    return host->MM().GetState() == NET::MM_STATE_INGAME && guest->MM().GetState() == NET::MM_STATE_INGAME &&
           gs.GetPlayersInGame() == 2;
  }));
  hs.SetupRace();
  gs.SetupRace();
  EXPECT_EQ(host->manager->GetWaitState(), WAIT_NONE);
  EXPECT_EQ(guest->manager->GetWaitState(), WAIT_NONE);

  // The online race talks over the matchmaker's session.
  COnlineRaceSession hostRace(hs), guestRace(gs);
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
  EXPECT_FALSE(host->Session()->IsInGame());
  EXPECT_FALSE(guest->Session()->IsInGame());
}

}  // namespace
