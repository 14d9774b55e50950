// The online race made by the shell's race session over the game's online
// manager: while it runs, the places the race keeps are the standings the
// host sends a spectator; once the race goes, the host has none to send.
// The managers meet over the fake online service on loopback ports.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_RaceTimeRecord.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/files/saves/Profiles.h"
#include "gamelib/net/matchmaking/COLS_NetMatchMaker.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/tests/OnlineTestPeers.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/shell/adapters/CKD_OnlineRaceLink.h"
#include "gamelib/shell/adapters/CKD_RaceSessionAdapter.h"

namespace {

using ONLINE::test::OnlinePeer;

class OnlineRaceLink : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!NET::NetMemoryManager::IsInitialized()) {
      ASSERT_TRUE(NET::NetMemoryManager::InitMemoryPool(NET::NetMemoryManager::DEFAULT_POOL_SIZE));
      m_bOwnsPool = true;
    }
    NET::UGNetAddress::OverrideLocalAddress(0x7F000001u);
    ONLINE::SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});
    m_link.reset(new NET::test::FakeServiceLink(service, 0x1111, "Host"));
    host = ONLINE::CKD_OnlineManager::CreateInstance(
        [this](NET::UGNetworkManager& transport) {
          return std::unique_ptr<NET::INetMatchMaker>(new NET::COLS_NetMatchMaker(*m_link, &transport));
        },
        nullptr);
    ASSERT_NE(host, nullptr);
    m_profile.SetAccount("Host", "host@example.org", "secret");
    host->SetProfile(&m_profile);
    ASSERT_TRUE(host->LoginMatchMaker());
    guest.reset(new OnlinePeer(service, 0x2222, "Guest"));
    ASSERT_TRUE(guest->manager->LoginMatchMaker());
  }
  void TearDown() override {
    CKD_RaceSessionAdapter::Instance()->ReleaseRace();
    SetCurrentRaceParameters(nullptr);
    watcher.reset();
    guest.reset();
    ONLINE::CKD_OnlineManager::DestroyInstance();
    m_link.reset();
    ONLINE::SetOnlineTrackNames({});
    NET::UGNetAddress::OverrideLocalAddress(0);
    if (m_bOwnsPool) NET::NetMemoryManager::DestroyMemoryPool();
  }
  // Steps every manager until done holds; false after ten seconds.
  bool Run(const std::function<bool()>& done) {
    const uint32_t start = pl::TickCount();
    while (pl::TickCount() - start < 10000) {
      ONLINE::test::NextNetFrame();
      host->Update(1.0f / 60.0f);
      for (OnlinePeer* p : {guest.get(), watcher.get()})
        if (p) p->manager->Update(1.0f / 60.0f);
      if (done()) return true;
    }
    return false;
  }
  // The network's time moves a 60th of a second with each frame (Run).
  NET::test::ScopedManualClock netClock;
  // The host's quick race; the guest finds and joins it; both get ready
  // and the host starts.
  void StartMatch() {
    ONLINE::MatchData m;
    m.m_uMatchType = 1;
    m.m_iPublicSlots = 4;
    m.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
    m.m_oVariable = ONLINE::VariableMatchData{1, 0, 3};
    host->CreateMatch(m);
    ASSERT_TRUE(Run([&] { return host->GetSession() && host->GetMatchMaker()->GetState() == NET::MM_STATE_LOBBY; }));
    ONLINE::MatchData filter;
    filter.m_uMatchType = 1;
    filter.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
    ONLINE::CKD_OnlineSearchManager* search = guest->manager->GetSearchManager();
    search->Search(filter, 10);
    ASSERT_TRUE(Run([&] { return search->AreResultsReady(); }));
    ASSERT_TRUE(search->JoinResult(0));
    ASSERT_TRUE(Run([&] {
      return guest->Session() && guest->Session()->GetInternalState() == ONLINE::SESSION_STATE_LOBBY &&
             host->GetSession()->GetPlayerCount() == 2;
    }));
    host->GetSession()->SetReady(true);
    guest->Session()->SetReady(true);
    ASSERT_TRUE(Run([&] { return host->GetSession()->AreAllPlayersReady(); }));
    ASSERT_TRUE(host->GetSession()->StartGame());
    ASSERT_TRUE(Run([&] {
      return host->GetMatchMaker()->GetState() == NET::MM_STATE_INGAME && guest->MM().GetState() == NET::MM_STATE_INGAME;
    }));
  }
  // The race's record as the session's set-up leaves it: the players'
  // riders (the host's local) and a rider bound to no session player, on
  // three laps.
  void SetOnlineRaceParameters(uint64_t hostId, uint64_t guestId) {
    auto* params = DB::New<SKD_RaceParameters>();
    params->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
    params->m_iLaps = 3;
    params->m_iRiderCount = 3;
    const uint64_t ids[2] = {hostId, guestId};
    for (int i = 0; i < 3; ++i) {
      SKD_VehicleEntry* e = params->NewEntry(i);
      e->m_uFlags = SKD_VehicleEntry::HUMAN | (i == 0 ? 0 : SKD_VehicleEntry::REMOTE);
      if (i == 2) continue;
      m_players[i].m_auIds[0] = static_cast<uint32_t>(ids[i]);
      m_players[i].m_auIds[1] = static_cast<uint32_t>(ids[i] >> 32);
      m_players[i].m_bLocal = i == 0;
      e->m_pOnlinePlayer = &m_players[i];
    }
    SetCurrentRaceParameters(params);
  }

  NET::test::FakeService service;
  ONLINE::CKD_OnlineManager* host = nullptr;
  std::unique_ptr<OnlinePeer> guest, watcher;
  CDB_OLPlayer m_players[2];

 private:
  std::unique_ptr<NET::test::FakeServiceLink> m_link;
  CKD_PCProfile m_profile;
  bool m_bOwnsPool = false;
};

TEST_F(OnlineRaceLink, ASpectatorGetsThePlacesTheRunningRaceKeeps) {
  ASSERT_NO_FATAL_FAILURE(StartMatch());
  const uint64_t hostId = host->GetSession()->GetLocalPlayerId();
  const uint64_t guestId = guest->Session()->GetLocalPlayerId();
  SetOnlineRaceParameters(hostId, guestId);
  ASSERT_NE(CKD_RaceSessionAdapter::Instance()->CreateRace(), nullptr);
  auto* race = dynamic_cast<CRaceOnline*>(GetRace());
  ASSERT_NE(race, nullptr);
  ASSERT_EQ(race->GetVehicleCount(), 3);

  // Two laps in, the guest leads and has finished; the host is second and
  // retired; the rider without a player is last and is not listed.
  struct Rider {
    int32_t laps, position;
    float time;
    uint8_t finished, flags;
  } const riders[3] = {{1, 1, 75.5f, 0, SKD_RaceTimeRecord::RETIRED}, {3, 0, 120.25f, 1, 0}, {1, 2, 80.0f, 0, 0}};
  for (int i = 0; i < 3; ++i) {
    SKD_RaceTimeRecord* t = race->VehicleData(i)->m_poTimes;
    ASSERT_NE(t, nullptr);
    t->m_iLaps = riders[i].laps;
    t->m_iPosition = riders[i].position;
    t->m_fRaceTime = riders[i].time;
    t->m_uFinished = riders[i].finished;
    t->m_uResultFlags = riders[i].flags;
  }

  // A third player comes during the race and watches it.
  watcher.reset(new OnlinePeer(service, 0x3333, "Watcher"));
  ASSERT_TRUE(watcher->manager->LoginMatchMaker());
  watcher->manager->QuickMatch(1, ONLINE::GAMEMODE_OL_QUICKRACE);
  ASSERT_TRUE(Run([&] {
    ONLINE::OnlineSessionBase* s = watcher->Session();
    return s && s->GetPlayerStanding(hostId).m_bReceived && s->GetPlayerStanding(guestId).m_bReceived;
  }));
  ONLINE::OnlineSessionBase& ws = *watcher->Session();
  EXPECT_TRUE(ws.IsLocalSpectator());
  struct Seen {
    uint64_t id;
    uint8_t position, lapsToGo;
    float time;
    bool finished, retired;
  } const seen[2] = {{guestId, 0, 0, 120.25f, true, false}, {hostId, 1, 2, 75.5f, false, true}};
  for (const Seen& s : seen) {
    SCOPED_TRACE(s.id == hostId ? "host" : "guest");
    const ONLINE::RaceStandingEntry e = ws.GetPlayerStanding(s.id);
    EXPECT_EQ(e.m_uPosition, s.position);
    EXPECT_EQ(e.m_uLapsToGo, s.lapsToGo);
    EXPECT_FLOAT_EQ(e.m_fRaceValue, s.time);
    EXPECT_EQ(e.m_auBytes[0] != 0, s.finished);
    EXPECT_EQ(e.m_abFlags[0], s.retired);
    EXPECT_FALSE(e.m_abFlags[1]);
  }

  // Only the riders bound to session players are listed; once the race
  // goes, the manager has no standings left to send.
  const ONLINE::OnlineManagerBase::SnapshotSource& source = host->GetSnapshotSource();
  ONLINE::SpectatorSnapshot snapshot;
  ASSERT_TRUE(source && source(&snapshot));
  EXPECT_EQ(snapshot.m_uCount, 2);
  CKD_RaceSessionAdapter::Instance()->ReleaseRace();
  EXPECT_FALSE(CKD_OnlineRaceLink::IsInstalled());
  EXPECT_FALSE(host->GetSnapshotSource() && host->GetSnapshotSource()(&snapshot));
}

}  // namespace
