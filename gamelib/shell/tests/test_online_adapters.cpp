// The flow's adapters over the game's online manager, driven against two
// real managers over the fake online service: the login's answers and
// reports, errors through the gate into the flow, and a session met,
// looked into and left.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "gamelib/files/saves/Profiles.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/tests/OnlineTestPeers.h"
#include "gamelib/shell/adapters/CKD_OnlineManagerAdapter.h"
#include "gamelib/shell/tests/ShellFakes.h"

namespace {

using ONLINE::test::OnlinePeer;

// Keeps the names of the posted events in order and drops their number. The fixture puts it in as
// the front services, so comparing the whole list shows a missing event, a second one and a wrong
// one alike.
struct RecordedFlowEvents : IKD_FrontServices {
  void PostFlowEvent(const char* event, int32_t) override { posted.emplace_back(event); }
  std::vector<std::string> posted;
};

// Keeps the sender beside the two values, so a test can tell a report sent on by the adapter from
// one that still names the manager.
struct RecordedReports : IObject {
  void OnEvent(IObject* sender, int32_t a, int32_t b) override { got.emplace_back(sender, a, b); }
  std::vector<std::tuple<IObject*, int32_t, int32_t>> got;
};

// Two peers share one fake service, but only the host has an adapter; the guest is stepped on its
// own manager. SetUp changes process-wide state (pool, local address, track names, front services,
// neighbours), so whatever it newly changes needs its counterpart in TearDown, or later tests
// inherit it.
class OnlineAdapters : public ::testing::Test {
 protected:
  void SetUp() override {
    // The pool may already be there from elsewhere in the process. Only the fixture that made it
    // destroys it, which m_bOwnsPool remembers for TearDown.
    if (!NET::NetMemoryManager::IsInitialized()) {
      ASSERT_TRUE(NET::NetMemoryManager::InitMemoryPool(NET::NetMemoryManager::DEFAULT_POOL_SIZE));
      m_bOwnsPool = true;
    }
    NET::UGNetAddress::OverrideLocalAddress(0x7F000001u);
    ONLINE::SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});
    host.reset(new OnlinePeer(service, 0x1111, "Host"));
    guest.reset(new OnlinePeer(service, 0x2222, "Guest"));
    ASSERT_TRUE(host->manager->LoginMatchMaker());
    ASSERT_TRUE(guest->manager->LoginMatchMaker());
    adapter.reset(new CKD_OnlineManagerAdapter(*host->manager));
    // The flow recorder is a member of this fixture, so the services it displaces are kept and put
    // back before it dies.
    m_poPreviousServices = SetFrontServices(&flow);
    m_oSavedNeighbours = Shell::Neighbours();
  }
  // The order matters: the adapter goes before the host whose manager it was built on, and both
  // peers go before the memory pool.
  void TearDown() override {
    Shell::Neighbours() = m_oSavedNeighbours;
    SetFrontServices(m_poPreviousServices);
    adapter.reset();
    guest.reset();
    host.reset();
    CKD_PCProfileMng::DestroyInstance();
    ONLINE::SetOnlineTrackNames({});
    NET::UGNetAddress::OverrideLocalAddress(0);
    if (m_bOwnsPool) NET::NetMemoryManager::DestroyMemoryPool();
  }
  // The host is stepped through the adapter, as the application does.
  bool Run(const std::function<bool()>& done) {
    // Steps frames until the condition holds or 10000 ticks have passed. The condition is asked
    // after each frame, so at least one frame runs even if it held beforehand. The unsigned
    // difference stays right when the tick counter wraps.
    const uint32_t start = pl::TickCount();
    while (pl::TickCount() - start < 10000) {
      ONLINE::test::NextNetFrame();
      adapter->Update(1.0f / 60.0f);
      guest->manager->Update(1.0f / 60.0f);
      if (done()) return true;
    }
    return false;
  }

  // The network's time moves a 60th of a second with each frame (Run).
  NET::test::ScopedManualClock netClock;

  // Declared ahead of the peers built on it: members are destroyed in reverse order, so the
  // service outlives them.
  NET::test::FakeService service;
  std::unique_ptr<OnlinePeer> host, guest;
  std::unique_ptr<CKD_OnlineManagerAdapter> adapter;
  RecordedFlowEvents flow;

 private:
  bool m_bOwnsPool = false;
  IKD_FrontServices* m_poPreviousServices = nullptr;
  Shell::SNeighbours m_oSavedNeighbours;
};

TEST_F(OnlineAdapters, LoginAnswersAndReportsReachTheFlowFromTheAdapter) {
  // Profile 0 without an account, then with one (these managers have no
  // service to log into).
  CKD_PCProfile* profile = CKD_PCProfileMng::GetInstance()->GetPCProfile(0);
  ASSERT_NE(profile, nullptr);
  // The two failures differ by code alone: 11 without an account, 0 with one. The online flow's
  // tests show the dialogs these lead to, invalid configuration for 11 and the general login error
  // for 0.
  SKD_OnlineAnswer answer = adapter->StartLogin();
  EXPECT_EQ(answer.type, eOLResult_LoginFailed);
  EXPECT_EQ(answer.code, 11);
  profile->SetAccount("Rider", "rider@example.org", "secret");
  answer = adapter->StartLogin();
  EXPECT_EQ(answer.type, eOLResult_LoginFailed);
  EXPECT_EQ(answer.code, 0);

  RecordedReports reports;
  adapter->AddListener(&reports);
  // Events 21 and 24 pass with their value untouched, so {24, 12} arrives as adapter, 24, 12.
  // Events 5 and 3 stop at the adapter.
  const struct {
    int32_t event, value;
    bool relayed;
  } cases[] = {{21, 3, true}, {21, 1, true}, {24, 12, true}, {5, 0, false}, {3, 1, false}};
  for (const auto& c : cases) {
    reports.got.clear();
    host->manager->NotifyListeners(c.event, c.value);
    // Fatal on purpose, since got[0] is read next and must exist.
    ASSERT_EQ(reports.got.size(), c.relayed ? 1u : 0u) << c.event;
    if (c.relayed) {
      // The sender has to be the adapter: the flow's login state ignores reports from a manager
      // other than the one it listens to.
      EXPECT_EQ(reports.got[0], std::make_tuple(static_cast<IObject*>(adapter.get()), c.event, c.value));
    }
  }
  // The recorder is a local and dies before TearDown destroys the adapter.
  adapter->RemoveListener(&reports);
}

TEST_F(OnlineAdapters, ErrorsPassTheGateOnceIntoTheFlowAndAreTakenOnce) {
  shelltest::CallLog log;
  shelltest::FakeRace race(&log);
  Shell::Neighbours().race = &race;
  IObject runningRace;
  // The same error gets its event name from whether the race neighbour holds a running race at
  // that moment.
  const struct {
    bool racing;
    const char* event;
  } cases[] = {{false, "OL_MAINERROR"}, {true, "OL_GAMEERROR"}};
  for (const auto& c : cases) {
    flow.posted.clear();
    race.race = c.racing ? &runningRace : nullptr;
    // With the gate closed the error is kept but not posted. Opening it lets the next update post
    // the event, and the second update must not post it again.
    adapter->EnableErrorNotification(false);
    host->manager->SetError(ONLINE::OLERR_MATCHMAKER, 5);
    adapter->Update(1.0f / 60.0f);
    EXPECT_TRUE(flow.posted.empty());
    EXPECT_TRUE(adapter->HasMatchmakingError());
    adapter->EnableErrorNotification(true);
    adapter->Update(1.0f / 60.0f);
    adapter->Update(1.0f / 60.0f);
    EXPECT_EQ(flow.posted, std::vector<std::string>{c.event});
    const SKD_OnlineAnswer error = adapter->TakeLastError();
    EXPECT_EQ(error.type, ONLINE::OLERR_MATCHMAKER);
    EXPECT_EQ(error.code, 5);
    // Taking the error clears it: a second take answers success and the pending flag is gone.
    EXPECT_EQ(adapter->TakeLastError().type, eOLResult_Success);
    EXPECT_FALSE(adapter->HasMatchmakingError());
  }

  // Host errors are dropped while suppressed.
  race.race = nullptr;
  flow.posted.clear();
  adapter->SetHostErrorSuppression(true);
  host->manager->SetError(ONLINE::OLERR_HOST_LOST, 0);
  EXPECT_FALSE(adapter->HasSessionError());
  adapter->SetHostErrorSuppression(false);
  host->manager->SetError(ONLINE::OLERR_HOST_LOST, 0);
  // No update runs in between: the gate is still open from the loop, so the event is out by the
  // time SetError returns. A single entry also shows that the suppressed error was not posted
  // late.
  EXPECT_TRUE(adapter->HasSessionError());
  EXPECT_EQ(flow.posted, std::vector<std::string>{"OL_MAINERROR"});
}

TEST_F(OnlineAdapters, TheSessionIsSeenThroughAMatchAndReportsLeaving) {
  EXPECT_EQ(adapter->GetSession(), nullptr);
  EXPECT_FALSE(adapter->IsMatchHost());
  EXPECT_FALSE(adapter->IsPostRace());

  ONLINE::MatchData match;
  match.m_uMatchType = 1;
  match.m_iPublicSlots = 4;
  match.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
  match.m_oVariable = ONLINE::VariableMatchData{1, 0, 2};
  host->manager->CreateMatch(match);
  // Creating a match takes several frames, so both the adapter's session and the lobby state are
  // waited for.
  ASSERT_TRUE(Run([&] { return adapter->GetSession() && host->MM().GetState() == NET::MM_STATE_LOBBY; }));
  IKD_OnlineSession* session = adapter->GetSession();
  EXPECT_TRUE(session->IsLocalHost());
  EXPECT_TRUE(adapter->IsMatchHost());
  EXPECT_FALSE(session->IsInGame());
  const uint64_t hostId = session->GetLocalPlayerId();
  ASSERT_NE(hostId, 0u);
  EXPECT_EQ(session->GetPlayerIdByIndex(0), hostId);
  // An empty place answers 0, which is why the real ids are checked to be nonzero.
  EXPECT_EQ(session->GetPlayerIdByIndex(1), 0u);

  ONLINE::MatchData filter;
  filter.m_uMatchType = 1;
  filter.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
  ONLINE::CKD_OnlineSearchManager* search = guest->manager->GetSearchManager();
  search->Search(filter, 10);
  ASSERT_TRUE(Run([&] { return search->AreResultsReady(); }));
  ASSERT_TRUE(search->JoinResult(0));
  ASSERT_TRUE(Run([&] { return guest->Session() && session->GetPlayerIdByIndex(1) != 0; }));
  const uint64_t guestId = guest->Session()->GetLocalPlayerId();
  ASSERT_NE(guestId, 0u);
  // The guest's id can be known before its data is, and the lookups below need both.
  ASSERT_TRUE(Run([&] { return host->Session()->GetPlayerData(guestId) != nullptr; }));

  const struct {
    uint64_t id;
    bool found, local;
  } players[] = {{hostId, true, true}, {guestId, true, false}, {0x5151, false, false}, {0, false, false}};
  for (const auto& p : players) {
    SKD_OLPlayerInfo info;
    // 7 is neither answer, so the unknown ids 0x5151 and 0 pass only if GetPlayer resets the
    // record even when it finds nobody.
    info.m_bLocal = 7;  // whatever was there goes
    session->GetPlayer(p.id, &info);
    EXPECT_EQ(!info.IsEmpty(), p.found) << p.id;
    EXPECT_EQ(info.m_pRecord != nullptr, p.found) << p.id;
    EXPECT_EQ(info.m_pData != nullptr, p.found) << p.id;
    EXPECT_EQ(info.m_bLocal, p.local ? 1 : 0) << p.id;
  }

  RecordedReports reports;
  session->AddListener(&reports);
  // Leaves on the real session, behind the adapter's back; the report must still come once and
  // name the adapter's session object as sender.
  host->Session()->Leave();
  ASSERT_TRUE(Run([&] { return adapter->GetSession() == nullptr; }));
  EXPECT_EQ(reports.got, (std::vector<std::tuple<IObject*, int32_t, int32_t>>{
                             {session, IKD_OnlineSession::kLeftMatch, 0}}));
  // Gone, the session answers as no session.
  EXPECT_EQ(session->GetLocalPlayerId(), 0u);
  // The pointer taken during the match is still used here, so the session object has to outlast
  // the match it showed.
  EXPECT_EQ(session->GetPlayerIdByIndex(0), 0u);
  session->RemoveListener(&reports);
}

// The race overprint is there for the flow before any page is loaded, and
// asks nothing of a page that is not.
TEST_F(OnlineAdapters, RaceOverprintWaitsForItsPage) {
  IKD_OLOverprint* overprint = adapter->GetOverprint();
  ASSERT_NE(overprint, nullptr);
  // The manager has no overprint yet while the adapter already hands one out, so the calls below
  // have no page to act on.
  ASSERT_EQ(host->manager->GetOverprint(), nullptr);
  IObject race;
  overprint->SetShown(true);
  overprint->ListenToRace(&race);
  overprint->StartCountdown(60.0f);
  overprint->StopCountdown();
  overprint->SetShown(false);
  // The race is a local, so a listener left on it would outlive what it listens to; without a page
  // none may remain.
  EXPECT_EQ(race.GetListenerCount(), 0u);
}

}  // namespace
