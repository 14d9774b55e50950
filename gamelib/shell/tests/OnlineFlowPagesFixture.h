// The online flow over the game's own online pages: the movies as the
// game ships them (bin/Menu) in the menu player, their screens made by the
// game's view factories, their transitions judged and raised to the flow
// by the application's transition behaviour, and the game's one online
// manager with its session and search manager behind the flow's adapter.
// Only the online service is a fake (the matchmakers meet over it), and
// the pages outside online play stay the flow tests' fakes. The race is
// the flow tests' fake too, with a real online race beside it over the
// real session, handed to the race pages as the shell hands them, so that
// the starting grid, the results and the standings are the game's own.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>
#include <vector>

#include "gamelib/database/online/CDB_OLPlayer.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBArray.h"
#include "gamelib/database/online/CKD_OLMatchOptions.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_TrackMng.h"
#include "gamelib/database/racekinds/SKD_RaceParameters.h"
#include "gamelib/database/racekinds/SKD_VehicleEntry.h"
#include "gamelib/hud/pages/CreateRaceView.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/net/matchmaking/COLS_NetMatchMaker.h"
#include "gamelib/net/matchmaking/NetMatchMakingTypes.h"
#include "gamelib/net/transport/NetMemoryManager.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/CKD_OnlineSearchManager.h"
#include "gamelib/online/OnlineSessionBase.h"
#include "gamelib/online/OnlineTracks.h"
#include "gamelib/online/screens/CKD_ZVOLActionSel.h"
#include "gamelib/online/screens/CKD_ZVOLChampTrackSelection.h"
#include "gamelib/online/screens/CKD_ZVOLCreateMatchParams.h"
#include "gamelib/online/screens/CKD_ZVOLGameModeSelection.h"
#include "gamelib/online/screens/CKD_ZVOLHostCustomize.h"
#include "gamelib/online/screens/CKD_ZVOLLobbyStd.h"
#include "gamelib/online/screens/CKD_ZVOLSearchMatchParams.h"
#include "gamelib/online/screens/CKD_ZVOLSearchResult.h"
#include "gamelib/online/screens/CKD_ZVOLStatisticsSelectionView.h"
#include "gamelib/online/screens/ZVOLStatisticsEloView.h"
#include "gamelib/online/screens/OnlineViewFactory.h"
#include "gamelib/online/tests/OnlineTestPeers.h"
#include "gamelib/race/CRaceOnline.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/shell/flow/CKD_AppTransitionBehaviour.h"
#include "gamelib/shell/adapters/CKD_FrontServicesLink.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/adapters/CKD_MenuPlayerLink.h"
#include "gamelib/shell/adapters/CKD_OnlineManagerAdapter.h"
#include "gamelib/shell/adapters/CKD_OnlineRaceLink.h"
#include "gamelib/shell/adapters/CKD_RacePagesLink.h"
#include "gamelib/shell/dialogs/CZDialog.h"
#include "gamelib/shell/tests/GraphWalk.h"
#include "gamelib/shell/tests/OnlineFakes.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/tests/MenuInputFake.h"
#include "orv/FileSystemPC.h"
#include "gamelib/net/transport/UGNetAddress.h"
#include "pl/thread.h"
#include "pl/time.h"

namespace flowtest {

// The flow's menu: the online pages ("Menu\mp_..." and "Menu\ol_..."), their
// background and the start page of the online championship's qualifying
// (the standing start's page, whose overprint and results are online
// pages) go to the real player, every other page to the flow tests' fake.
// The real player's ids are told apart by an offset.
class OnlinePagesMenu : public DialogMenu {
 public:
  static constexpr int32_t kRealIds = 1 << 20;
  OnlinePagesMenu(CallLog* log, CKD_ZPlayer* player) : DialogMenu(log), m_oLink(player) {}

  static bool IsOnlinePage(const char* file) {
    const std::string f = file ? file : "";
    return f.rfind("Menu\\mp_", 0) == 0 || f.rfind("Menu\\ol_", 0) == 0 || f == "Menu\\sfondo_mp.mwf" ||
           f == "Menu\\GO_StopStart.mwf";
  }
  // A background page: shown under the pages, never the page the flow
  // opened last.
  int32_t Load(const char* file, int32_t layer, bool display) override {
    if (!IsOnlinePage(file)) return DialogMenu::Load(file, layer, display);
    const int32_t id = m_oLink.Load(file, layer, display);
    return id ? id + kRealIds : 0;
  }
  int32_t LoadPage(const char* file, int32_t arg, KD_PFNViewFactory factory, bool display) override {
    m_bOnlineLast = IsOnlinePage(file);
    if (!m_bOnlineLast) return DialogMenu::LoadPage(file, arg, factory, display);
    return Opened(file, m_oLink.LoadPage(file, arg, factory, display));
  }
  int32_t LoadPageWithText(const char* file, const char* text, KD_PFNViewFactory factory, bool display) override {
    m_bOnlineLast = IsOnlinePage(file);
    if (!m_bOnlineLast) return DialogMenu::LoadPageWithText(file, text, factory, display);
    return Opened(file, m_oLink.LoadPageWithText(file, text, factory, display));
  }
  // A label for the page the flow opened last: an online page's screen
  // hears it from the player.
  bool PostViewLabel(const char* label) override {
    return m_bOnlineLast ? m_oLink.PostViewLabel(label) : DialogMenu::PostViewLabel(label);
  }
  void Unload(int32_t id) override {
    if (id > kRealIds)
      m_oLink.Unload(id - kRealIds);
    else
      DialogMenu::Unload(id);
  }
  void GotoFrameLabel(int32_t id, const char* label) override {
    if (id > kRealIds)
      m_oLink.GotoFrameLabel(id - kRealIds, label);
    else
      DialogMenu::GotoFrameLabel(id, label);
  }
  void SetInputEnabled(int32_t id, bool enabled) override {
    if (id > kRealIds)
      m_oLink.SetInputEnabled(id - kRealIds, enabled);
    else
      DialogMenu::SetInputEnabled(id, enabled);
  }
  CKD_ZView* GetPageView(int32_t id) override {
    return id > kRealIds ? m_oLink.GetPageView(id - kRealIds) : DialogMenu::GetPageView(id);
  }

  int32_t Opened(const char* file, int32_t id) {
    if (id) pages.push_back(file);
    lastReal = id;
    return id ? id + kRealIds : 0;
  }

  std::vector<std::string> pages;  // the online pages the flow opened, in order
  int32_t lastReal = 0;            // the player's id of the last one

 private:
  CKD_MenuPlayerLink m_oLink;
  bool m_bOnlineLast = false;
};

// The service's login is the fake's: the matchmaker logs in at once and
// the login's report (logged in, kind 3) follows at the next step.
class FakeServiceLoginAdapter : public CKD_OnlineManagerAdapter {
 public:
  explicit FakeServiceLoginAdapter(ONLINE::CKD_OnlineManager& manager)
      : CKD_OnlineManagerAdapter(manager), m_rManager(manager) {}
  SKD_OnlineAnswer StartLogin() override {
    // The PC's one player: profile 0.
    CKD_ProfileMng* profiles = CKD_ProfileMng::Instance();
    m_rManager.SetProfile(profiles ? profiles->GetProfile(0) : nullptr);
    m_bReportDue = m_rManager.LoginMatchMaker();
    return m_bReportDue ? SKD_OnlineAnswer{eOLResult_Success, 0} : SKD_OnlineAnswer{eOLResult_LoginFailed, 0};
  }
  void Update(float seconds) override {
    CKD_OnlineManagerAdapter::Update(seconds);
    // As on the service's own login: the report, then the race's online
    // overprint page.
    if (m_bReportDue) {
      m_rManager.NotifyListeners(21, 3);
      m_rManager.LoadOverprint();
    }
    m_bReportDue = false;
  }

 private:
  ONLINE::CKD_OnlineManager& m_rManager;
  bool m_bReportDue = false;
};

// The flow's race with a real online race beside it, made as the shell
// makes one: the race's session over the online manager's current session,
// a bike for each member of the match (this machine's the human one), and
// the race pages' link over it. It goes as the shell takes it away.
class OnlineRaceWithPages : public FlowRace {
 public:
  explicit OnlineRaceWithPages(CallLog* log) : FlowRace(log) {}
  ~OnlineRaceWithPages() override { Release(); }
  IObject* CreateRace() override {
    IObject* made = FlowRace::CreateRace();
    if (!online) Make();
    return made;
  }
  void ReleaseRace() override {
    Release();
    FlowRace::ReleaseRace();
  }
  void Release() {
    if (!online) return;
    CKD_RacePagesLink::Uninstall();
    CKD_OnlineRaceLink::ForgetRace();
    online.reset();
    CKD_OnlineRaceLink::Uninstall();
  }

  std::unique_ptr<CRaceOnline> online;

 private:
  void Make() {
    ONLINE::CKD_OnlineManager* manager = ONLINE::CKD_OnlineManager::GetInstance();
    ONLINE::OnlineSessionBase* session = manager ? manager->GetSession() : nullptr;
    if (!session || !CKD_OnlineRaceLink::Install()) return;
    auto* params = DB::New<SKD_RaceParameters>();
    params->m_uFlags = SKD_RaceParameters::ONLINE | SKD_RaceParameters::RACE;
    params->m_iLaps = 1;
    int riders = 0;
    for (uint32_t i = 0; riders < CRaceOnline::kMaxOnlineVehicles; ++i) {
      const uint64_t id = session->GetPlayerIdByIndex(i);
      if (!id) break;
      CDB_OLPlayer& player = m_aPlayers[riders];
      player = CDB_OLPlayer();
      player.m_auIds[0] = static_cast<uint32_t>(id);
      player.m_auIds[1] = static_cast<uint32_t>(id >> 32);
      player.m_bLocal = id == session->GetLocalPlayerId();
      SKD_VehicleEntry* entry = params->NewEntry(riders);
      entry->m_pOnlinePlayer = &player;
      entry->m_uFlags = SKD_VehicleEntry::HUMAN | (player.m_bLocal ? 0 : SKD_VehicleEntry::REMOTE);
      ++riders;
    }
    params->m_iRiderCount = riders;
    online = std::make_unique<CRaceOnline>();
    if (!online->Init(params, nullptr)) {
      online.reset();
      CKD_OnlineRaceLink::Uninstall();
      return;
    }
    CKD_RacePagesLink::Install(online.get());
  }

  CDB_OLPlayer m_aPlayers[CRaceOnline::kMaxOnlineVehicles];
};

// The application's loading screens hold the online manager's errors back
// while they show, as the application does.
class OnlineFlowApp : public FlowApp {
 public:
  explicit OnlineFlowApp(CallLog* log) : FlowApp(log) {}
  void EnableOnlineErrors(bool on) override {
    FlowApp::EnableOnlineErrors(on);
    if (IKD_OnlineManager* manager = Shell::Neighbours().onlineManager) manager->EnableErrorNotification(on);
  }
};

class OnlinePagesWalk : public GraphWalk {
 protected:
  OnlinePagesWalk() : olDatabase(&fakes.log), pagesRace(&fakes.log), olApp(&fakes.log) {}
  void SetUp() override {
    GraphWalk::SetUp();
    // A custom match: back to its lobby after the race. (A table's cases
    // run the fixture again: the database starts anew too.)
    olDatabase.Reset();
    olDatabase.matchKind = 1;
    olDatabase.hasTrack = true;
    const char* bin = std::getenv("ORV_TEST_BIN");
    const std::filesystem::path dir =
        bin ? std::filesystem::path(bin)
            : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
    ASSERT_TRUE(std::filesystem::exists(dir / "Menu" / "mp_wroom_std.mwf")) << dir;
    // The scratch folder is the working directory: the game's menus show
    // through it.
    std::filesystem::create_directory_symlink(dir / "Menu", "Menu");
    if (!ORV::GetCurrentFileSystem()) {
      ASSERT_EQ(m_oFileSystem.Initialize(), ORV::eFILESYSTEM_OK);
      m_bOwnsFileSystem = true;
    }
    if (!NET::NetMemoryManager::IsInitialized()) {
      ASSERT_TRUE(NET::NetMemoryManager::InitMemoryPool(NET::NetMemoryManager::DEFAULT_POOL_SIZE));
      m_bOwnsPool = true;
    }
    NET::UGNetAddress::OverrideLocalAddress(0x7F000001u);
    ONLINE::SetOnlineTrackNames({"Harbour", "Quarry", "Dunes"});
    m_poDatabase = CDB_QRBDatabase::Create();
    ASSERT_NE(m_poDatabase, nullptr);

    CKD_ZView::ClearGlobalLabel();
    m_poPlayer.reset(new CKD_ZPlayer(nullptr));
    m_poPlayer->AttachCBView(&ZMainCallback);
    m_oInput.SetSource(&m_oPads);
    m_oPads.connected[1] = false;
    m_poPlayer->SetInputMng(&m_oInput);
    m_oInput.OnEvent(nullptr, 0, 0);
    SetOnlineViewFactory(&OnlineViews::CreateOnlineView);
    SetRaceViewFactory(&CreateRaceView);
    m_poBehaviour.reset(new CKD_AppTransitionBehaviour(controller));
    m_poPlayer->SetTransitionBehaviour(m_poBehaviour.get());

    m_poLink.reset(new NET::test::FakeServiceLink(m_oService, 0x1111, "Hostess"));
    ONLINE::CKD_OnlineManager* manager = ONLINE::CKD_OnlineManager::CreateInstance(
        [this](NET::UGNetworkManager& transport) {
          return std::unique_ptr<NET::INetMatchMaker>(new NET::COLS_NetMatchMaker(*m_poLink, &transport));
        },
        nullptr);
    ASSERT_NE(manager, nullptr);
    manager->SetMenuPlayer(m_poPlayer.get());
    manager->SetOverprintMovie("Menu\\onlineoverprint.mwf");
    CKD_PCProfile* profile = CKD_PCProfileMng::GetInstance()->GetPCProfile(0);
    ASSERT_NE(profile, nullptr);
    profile->SetAccount("Hostess", "hostess@example.org", "secret");
    m_poAdapter.reset(new FakeServiceLoginAdapter(*manager));
    m_poMenu.reset(new OnlinePagesMenu(&fakes.log, m_poPlayer.get()));
    m_oSaved = Shell::Neighbours();
    Shell::Neighbours().menuPlayer = m_poMenu.get();
    Shell::Neighbours().onlineManager = m_poAdapter.get();
    Shell::Neighbours().database = &olDatabase;
    Shell::Neighbours().race = &pagesRace;
    Shell::Neighbours().app = &olApp;
    SetSimulationFrequency(60.0f);
    // The manager's errors reach the flow as the application posts them.
    m_poFrontLink.reset(new CKD_FrontServicesLink(nullptr, controller));
    m_poSavedFront = SetFrontServices(m_poFrontLink.get());
  }
  void TearDown() override {
    crowd.clear();
    other.reset();
    // The pages go while the manager and the race they watch are still
    // there.
    if (m_poPlayer) {
      m_poPlayer->UnloadAll();
      Pump();
    }
    pagesRace.Release();
    Shell::Neighbours() = m_oSaved;
    olApp.background.m_poCurrentBackground = nullptr;  // it named a state of the graph about to go
    SetFrontServices(m_poSavedFront);
    m_poFrontLink.reset();
    GraphWalk::TearDown();
    m_poAdapter.reset();
    ONLINE::CKD_OnlineManager::DestroyInstance();
    m_poLink.reset();
    if (m_poPlayer) m_poPlayer->SetTransitionBehaviour(nullptr);
    if (m_poPlayer) m_poPlayer->SetInputMng(nullptr);
    m_poBehaviour.reset();
    m_poMenu.reset();
    m_poPlayer.reset();
    SetOnlineViewFactory(nullptr);
    SetRaceViewFactory(nullptr);
    CKD_ZView::ClearGlobalLabel();
    CDB_QRBDatabase::Destroy();
    ONLINE::SetOnlineTrackNames({});
    NET::UGNetAddress::OverrideLocalAddress(0);
    if (m_bOwnsPool) NET::NetMemoryManager::DestroyMemoryPool();
    if (m_bOwnsFileSystem) {
      m_oFileSystem.Destroy();
      ORV::SetCurrentFileSystem(nullptr);
    }
  }

  ONLINE::CKD_OnlineManager& Manager() { return *ONLINE::CKD_OnlineManager::GetInstance(); }
  // One frame of the application: the menu player (pages made, their
  // transitions judged and raised to the flow), the online managers, the
  // engine's synchronisation point and the flow.
  void Pump() {
    ONLINE::test::NextNetFrame();
    m_poPlayer->Frame(1.0f / 30.0f);
    m_poPlayer->PostFrame();
    m_poPlayer->GetThreadSync()->SynchronizeMT();
    m_poPlayer->GetThreadSync()->UpdateMT();
    if (m_poAdapter) m_poAdapter->Update(1.0f / 60.0f);
    if (other) other->manager->Update(1.0f / 60.0f);
    for (auto& peer : crowd) peer->manager->Update(1.0f / 60.0f);
    Frame();
  }
  // Frames until the condition holds; false after thirty seconds.
  bool PumpUntil(const std::function<bool()>& done) {
    const uint32_t start = pl::TickCount();
    while (pl::TickCount() - start < 30000) {
      Pump();
      if (done()) return true;
    }
    return false;
  }
  // The menu player the pages run in (what a menu script drives).
  CKD_ZPlayer* Player() { return m_poPlayer.get(); }
  // The screen of the online page the flow opened last.
  CKD_ZView* Page() {
    CKD_ZFlashFile* movie = m_poMenu->lastReal ? m_poPlayer->GetFlashFile(m_poMenu->lastReal) : nullptr;
    return movie ? movie->GetView() : nullptr;
  }
  // The page is up when its screen is made and the flow rests in state.
  bool ShowsPage(const char* state, const std::type_info& screen) {
    return PumpUntil([&] { return Current() == state && Page() && typeid(*Page()) == screen; });
  }
  // A key pressed and let go on the menus' first pad, as a player does.
  void Key(int action) {
    m_oPads.Set(0, action, 127);
    Pump();
    m_oPads.Set(0, action, 0);
    Pump();
  }
  // The flow rests on something the player can go on from: a question, or
  // the page it opened last, made and taking keys.
  bool Answers() {
    if (dynamic_cast<CZDialog*>(controller->GetCurrentState())) return true;
    CKD_ZView* page = Page();
    CKD_ZNavigationMng* navigation = page && page->GetFlashFile() ? page->GetFlashFile()->GetNavigation() : nullptr;
    return navigation && navigation->IsInputEnabled() && !navigation->IsLocked() && !navigation->IsSuspended();
  }
  // A button of the page's movie asks for its transition, as a press does.
  void Press(const char* button) { PressOn(m_poMenu->lastReal, button); }
  void PressOn(int32_t movieId, const char* button) {
    CKD_ZFlashFile* movie = movieId ? m_poPlayer->GetFlashFile(movieId) : nullptr;
    ASSERT_NE(movie, nullptr);
    movie->GetTransitionMng()->AddTransition(button, 40, nullptr);
  }
  // The last page's button of that name as a pointer's click finds it in
  // the tree this frame updates: shown and enabled, else null.
  CKD_ZNavigationObj* PressableButton(const char* name) {
    CKD_ZFlashFile* movie = m_poMenu->lastReal ? m_poPlayer->GetFlashFile(m_poMenu->lastReal) : nullptr;
    CKD_ZNavigationMng* navigation = movie ? movie->GetNavigation() : nullptr;
    CKD_ZNavigationObj* o = navigation ? navigation->GetFirst(navigation->CurrentBuffer()) : nullptr;
    while (o && std::string(o->GetName()) != name) o = o->m_poListNext;
    return o && o->IsAvailable() && o->IsEnabled() ? o : nullptr;
  }
  // The screen of a movie the player holds (none: null).
  CKD_ZView* ViewOf(int32_t movieId) {
    CKD_ZFlashFile* movie = movieId ? m_poPlayer->GetFlashFile(movieId) : nullptr;
    return movie ? movie->GetView() : nullptr;
  }
  // The screen of the movie the player shows from that file, the one
  // loaded last when there are more.
  CKD_ZView* ViewOfMovie(const char* file) {
    CKD_ZView* found = nullptr;
    for (int32_t id = 1; id < 512; ++id) {
      CKD_ZView* view = ViewOf(id);
      CKD_ZFlashFile* movie = view ? view->GetFlashFile() : nullptr;
      if (movie && std::string(movie->GetFileName()) == file) found = view;
    }
    return found;
  }
  // Where a walk over the online pages starts.
  enum EStart { kGameModeMenu, kHostedLobby, kGuestLobby };
  void StartAt(EStart start) {
    switch (start) {
      case kGameModeMenu: ASSERT_NO_FATAL_FAILURE(ToGameModeMenu()); break;
      case kHostedLobby: ASSERT_NO_FATAL_FAILURE(ToHostedLobby()); break;
      case kGuestLobby: ASSERT_NO_FATAL_FAILURE(QuickMatchIntoOthersLobby()); break;
    }
  }
  // Main page, the login over the fake service, the online loading, and
  // the game-mode menu on its own page.
  void ToGameModeMenu() {
    ASSERT_NO_FATAL_FAILURE(BootToMainPage());
    Post("BTN_multip");
    ASSERT_EQ(Current(), "CheckOnlineLogin");
    ASSERT_TRUE(PumpUntil([&] { return Current() == "ZMainPage"; })) << Current();
    auto* page = dynamic_cast<CKD_GDController::COpenPlyx*>(controller->GetCurrentState());
    ASSERT_TRUE(page && page->GetNotifiedEvent());
    EXPECT_STREQ(page->GetNotifiedEvent(), "LOGGED_IN");
    Post(page->GetNotifiedEvent());
    Post("ZMODE_ONLYRNDR");
    Frame();
    Post("ZMODE_NORMAL");
    ASSERT_TRUE(ShowsPage("GameModeSelectionPage", typeid(CKD_ZVOLGameModeSelection))) << Current();
  }
  // A second copy finds the host's match and joins its lobby.
  void GuestJoins(int32_t gameMode = ONLINE::GAMEMODE_OL_QUICKRACE, int32_t teamChampionship = 0) {
    other.reset(new ONLINE::test::OnlinePeer(m_oService, 0x2222, "Guest"));
    ASSERT_NO_FATAL_FAILURE(Joins(*other, gameMode, teamChampionship));
  }
  // Two more copies join a team championship and race for the second
  // team, with the second copy: the two teams of four riders its start
  // needs.
  void TeamsOfFour() {
    const char* const kNames[] = {"Second", "Third"};
    for (const char* name : kNames) {
      crowd.emplace_back(new ONLINE::test::OnlinePeer(m_oService, 0x3333 + crowd.size(), name));
      ASSERT_NO_FATAL_FAILURE(Joins(*crowd.back(), ONLINE::GAMEMODE_OL_CHAMPIONSHIP, 1));
    }
    for (ONLINE::test::OnlinePeer* peer : {other.get(), crowd.back().get()}) {
      ONLINE::PlayerData data = *peer->Session()->GetLocalPlayerData();
      data.m_iTeam = 1;
      peer->Session()->UpdateLocalPlayerData(data);
    }
    ASSERT_TRUE(PumpUntil([&] { return Manager().GetSession()->GetTeamCount() == 2; }));
  }
  // A copy finds the host's match and joins its lobby.
  void Joins(ONLINE::test::OnlinePeer& guest, int32_t gameMode, int32_t teamChampionship) {
    const uint32_t players = Manager().GetSession() ? Manager().GetSession()->GetPlayerCount() : 0;
    ASSERT_TRUE(guest.manager->LoginMatchMaker());
    ONLINE::MatchData filter;
    filter.m_uMatchType = 1;
    filter.m_iGameMode = gameMode;
    filter.m_iTeamChamp = teamChampionship;
    ONLINE::CKD_OnlineSearchManager* search = guest.manager->GetSearchManager();
    search->Search(filter, 10);
    ASSERT_TRUE(PumpUntil([&] { return search->AreResultsReady(); }));
    ASSERT_EQ(search->GetResultCount(), 1u);
    ASSERT_TRUE(search->JoinResult(0));
    ASSERT_TRUE(PumpUntil([&] {
      return guest.Session() && guest.Session()->GetInternalState() == ONLINE::SESSION_STATE_LOBBY &&
             Manager().GetSession() && Manager().GetSession()->GetPlayerCount() == players + 1;
    }));
  }
  // Quick race, create a match, confirm its parameters: the lobby, hosted.
  void ToHostedLobby() {
    ASSERT_NO_FATAL_FAILURE(ToGameModeMenu());
    Press("BTN_qrace");
    ASSERT_TRUE(ShowsPage("ActionSelectionPage", typeid(CKD_ZVOLActionSel))) << Current();
    Press("BTN_opt00");
    ASSERT_TRUE(ShowsPage("CreateCustomMatchPage", typeid(CKD_ZVOLCreateMatchParams))) << Current();
    Press("PCBTN_CONFIRM");
    ASSERT_TRUE(ShowsPage("LobbyPage", typeid(CKD_ZVOLLobbyStd))) << Current();
    ASSERT_TRUE(PumpUntil([&] {
      return Manager().GetSession() && Manager().GetMatchMaker()->GetState() == NET::MM_STATE_LOBBY;
    }));
    EXPECT_TRUE(Manager().GetSession()->IsHost());
    // The flow's database learns the mode the page chose (a quick race).
    olDatabase.mode = 10;
  }
  // From a hosted lobby a guest joins, both get ready, the host starts
  // from the lobby's page and the race's loading ends: the race runs (or,
  // in a championship, its pit box opens).
  void ToHostedRace() {
    ASSERT_NO_FATAL_FAILURE(ToHostedLobby());
    ASSERT_NO_FATAL_FAILURE(GuestJoins());
    ToRaceFromLobby();
  }
  void ToRaceFromLobby() {
    other->Session()->SetReady(true);
    for (auto& peer : crowd) peer->Session()->SetReady(true);
    Press("PCBTN_CONFIRM");  // ready
    ASSERT_TRUE(PumpUntil([&] { return Manager().GetSession()->AreAllPlayersReady(); }));
    Press("PCBTN_CONFIRM");  // start
    ASSERT_TRUE(PumpUntil([&] { return Current() == "LoadingToRaceStart"; })) << Current();
    Post("ZMODE_ONLYRNDR");
    Post("ZMODE_NORMAL");
  }
  // Another copy hosts a quick race (track 1, two laps); the action
  // menu's quick match joins it: its lobby, as a guest.
  void QuickMatchIntoOthersLobby() {
    ASSERT_NO_FATAL_FAILURE(ToGameModeMenu());
    Press("BTN_qrace");
    ASSERT_TRUE(ShowsPage("ActionSelectionPage", typeid(CKD_ZVOLActionSel))) << Current();
    other.reset(new ONLINE::test::OnlinePeer(m_oService, 0x2222, "Host"));
    ASSERT_TRUE(other->manager->LoginMatchMaker());
    ONLINE::MatchData match;
    match.m_uMatchType = 1;
    match.m_iPublicSlots = 4;
    match.m_iGameMode = ONLINE::GAMEMODE_OL_QUICKRACE;
    match.m_oVariable = ONLINE::VariableMatchData{1, 0, 2};
    other->manager->CreateMatch(match);
    ASSERT_TRUE(PumpUntil([&] { return other->Session() && other->MM().GetState() == NET::MM_STATE_LOBBY; }));
    Press("BTN_opt02");
    ASSERT_TRUE(ShowsPage("LobbyPage", typeid(CKD_ZVOLLobbyStd))) << Current();
    ASSERT_TRUE(PumpUntil([&] {
      ONLINE::OnlineSessionBase* session = Manager().GetSession();
      return session && session->GetPlayerCount() == 2 && session->GetMatchData() &&
             session->GetMatchData()->GetTrack() == 1 && session->GetMatchData()->GetLaps() == 2;
    }));
    olDatabase.mode = 10;
  }

  OnlineFlowDatabase olDatabase;
  NET::test::FakeService m_oService;
  std::unique_ptr<ONLINE::test::OnlinePeer> other;  // the other copy in the match
  std::vector<std::unique_ptr<ONLINE::test::OnlinePeer>> crowd;  // further copies in it
  std::unique_ptr<OnlinePagesMenu> m_poMenu;
  OnlineRaceWithPages pagesRace;
  OnlineFlowApp olApp;

 private:
  ORV::CPCFileSystem m_oFileSystem;
  bool m_bOwnsFileSystem = false;
  bool m_bOwnsPool = false;
  // The network's time moves a 60th of a second with each frame (Pump).
  NET::test::ScopedManualClock m_oNetClock;
  CDB_QRBDatabase* m_poDatabase = nullptr;
  // Declared before the player, which reads them until it goes.
  plyxtest::FakeMenuInput m_oPads;
  CKD_ZInputMng m_oInput;
  std::unique_ptr<CKD_ZPlayer> m_poPlayer;
  std::unique_ptr<CKD_AppTransitionBehaviour> m_poBehaviour;
  std::unique_ptr<NET::test::FakeServiceLink> m_poLink;
  std::unique_ptr<FakeServiceLoginAdapter> m_poAdapter;
  Shell::SNeighbours m_oSaved;
  std::unique_ptr<CKD_FrontServicesLink> m_poFrontLink;
  IKD_FrontServices* m_poSavedFront = nullptr;
};

}  // namespace flowtest
