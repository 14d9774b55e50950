// The online screens' base, the wait overlay and its keeper, and the error
// dialog's texts. The overlay's movie is written into the fixture's own
// folder, which the test runs from as the game runs from its data.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <string>
#include <utility>
#include <vector>

#include "gamelib/net/transport/UGNetAddress.h"
#include "gamelib/online/screens/CKD_OLBaseViewHelper.h"
#include "gamelib/online/screens/CKD_OLOverprintHolder.h"
#include "gamelib/online/screens/CKD_ZVOLBaseView.h"
#include "gamelib/online/screens/CKD_ZVOLWaitDialog.h"
#include "gamelib/online/screens/OLOverprint.h"
#include "gamelib/online/screens/OnlineErrorTexts.h"
#include "gamelib/online/tests/OnlineMenuFixture.h"
#include "gamelib/online/tests/OnlineTestPeers.h"
#include "libs/plyxplayer/MwfFormat.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

namespace {

using ONLINE::test::OnlinePeer;

// Exercises the wait overlay, the screens that raise it, the error texts and the in-race overlay
// page, using one peer on a fake service and a movie player. Screen tests get the overlay's keeper
// from the peer's manager through Helper(), after SetUp has handed the manager that player.
// StartWait shows the overlay and saves the input state of the other screens, allowed choices
// travel back to listeners as events, and RequestClose hides the overlay and restores the screens.
// After a release, tests run a Frame() before they look the movie up by its id.
CKD_ZView* NoScreenView(CKD_ZFlashFile*, const char*) { return nullptr; }

class EventRecorder : public IObject {
 public:
  void OnEvent(IObject*, int32_t a, int32_t b) override { events.emplace_back(a, b); }
  std::vector<std::pair<int32_t, int32_t>> events;
};

// A screen that records the labels that reach it.
class LabelScreen : public CKD_ZVOLBaseView {
 public:
  using CKD_ZVOLBaseView::CKD_ZVOLBaseView;
  // Reached only by labels that the base's OnFrameLabel does not use up, which lets a test tell a
  // swallowed label from a forwarded one.
  int OnFrameLabelEx(const char* label) override {
    labels.push_back(label);
    return 0;
  }
  // Test screens live on the stack, so a release must not free them.
  void Release() override {}
  std::vector<std::string> labels;
};

class OnlineScreens : public ONLINE::test::OnlineMenuFixture {
 protected:
  OnlineScreens() : OnlineMenuFixture("Menu/mp_screen.mwf") {}
  void SetUp() override {
    OnlineMenuFixture::SetUp();
    // A fatal assertion in the base SetUp only returns from that function, so without this check
    // the peer would be built on a half-prepared fixture.
    if (HasFatalFailure()) return;
    m_peer.reset(new OnlinePeer(m_service, 0x3333, "Rider"));
    m_peer->manager->SetMenuPlayer(&Player());
  }
  void TearDown() override {
    // The manager was given the player and its keeper holds the overlay movie, so it goes before
    // the movies are unloaded.
    m_peer.reset();
    UnloadMovies();
    LeaveFolder();
  }
  CKD_OLBaseViewHelper* Helper() { return m_peer->manager->GetViewHelper(); }
  CKD_ZFlashFile* LoadScreen() {
    const int id = Player().Load("Menu\\mp_screen.mwf", 0, &NoScreenView, 1, 0);
    return id ? Player().GetFlashFile(id) : nullptr;
  }
  static bool Visible(CKD_ZFlashFile* movie) { return movie->GetDisplayList()->IsVisible(); }

  NET::test::FakeService m_service;
  std::unique_ptr<OnlinePeer> m_peer;
};

TEST_F(OnlineScreens, KeeperLoadsTheOverlayOnceHiddenAboveTheScreens) {
  CKD_OLBaseViewHelper* helper = Helper();
  ASSERT_TRUE(helper->IsInitialised());
  CKD_ZFlashFile* overlay = helper->GetWaitMovie();
  ASSERT_NE(overlay, nullptr);
  EXPECT_EQ(overlay->GetView(), helper->GetWaitView());
  EXPECT_EQ(overlay->GetLayer(), 2);
  EXPECT_EQ(overlay->GetPlacement(), 1);
  EXPECT_TRUE(overlay->IsKept());
  EXPECT_FALSE(overlay->IsInputEnabled());
  EXPECT_FALSE(Visible(overlay));
  EXPECT_FALSE(helper->IsShown());
  // Asked again, the same keeper and movie: no second load.
  EXPECT_EQ(Helper(), helper);
  EXPECT_EQ(helper->GetWaitMovie(), overlay);
  // Released, the movie goes with it.
  const int id = overlay->GetId();
  // From here the overlay pointer may dangle, so the movie is looked up by the id taken above.
  m_peer->manager->ReleaseViewHelper();
  Frame();
  EXPECT_EQ(Player().GetFlashFile(id), nullptr);
}

TEST_F(OnlineScreens, ShowingSavesTheScreensOnceAndClosingPutsThemBack) {
  CKD_ZFlashFile* screen = LoadScreen();
  ASSERT_NE(screen, nullptr);
  CKD_OLBaseViewHelper* helper = Helper();
  CKD_ZFlashFile* overlay = helper->GetWaitMovie();
  Frame();
  ASSERT_TRUE(screen->IsInputEnabled());

  helper->StartWait();
  EXPECT_TRUE(helper->IsShown());
  EXPECT_TRUE(Visible(overlay));
  EXPECT_TRUE(overlay->IsInputEnabled());
  EXPECT_EQ(helper->GetViewsState().GetCount(), 1);  // the screen, not the overlay
  // A second start while the overlay is up must not save again. The saved state says the screen
  // takes input; saving once the wait has switched that off would make closing restore the wrong
  // state.
  helper->StartWait();
  EXPECT_EQ(helper->GetViewsState().GetCount(), 1);

  screen->SetInputEnabled(false);  // what the wait did to the screen meanwhile
  helper->RequestClose(true);
  EXPECT_FALSE(helper->IsShown());
  EXPECT_FALSE(Visible(overlay));
  EXPECT_FALSE(overlay->IsInputEnabled());
  EXPECT_TRUE(screen->IsInputEnabled());
  EXPECT_EQ(helper->GetViewsState().GetCount(), 0);

  // A second close finds nothing to put back.
  screen->SetInputEnabled(false);
  helper->RequestClose(false);
  EXPECT_FALSE(screen->IsInputEnabled());
}

TEST_F(OnlineScreens, NavigationLabelShowsTheOverlayOnlyWhileWaiting) {
  // The label must match exactly: the variants one character longer and one shorter catch a prefix
  // compare in either direction. The label that opens the overlay is consumed, so the screen
  // records none; the others reach it.
  struct Case {
    const char* label;
    uint32_t waitState;
    bool shown;
    bool reachesScreen;
  } cases[] = {
      {"FRM_NAV_EN", ONLINE::WAIT_JOINING, true, false},
      {"FRM_NAV_EN", ONLINE::WAIT_NONE, false, true},
      {"FRM_NAV_EN2", ONLINE::WAIT_JOINING, false, true},
      {"FRM_NAV_E", ONLINE::WAIT_JOINING, false, true},
      {"SHOW_LIST", ONLINE::WAIT_SEARCHING, false, true},
  };
  CKD_ZFlashFile* movie = LoadScreen();
  ASSERT_NE(movie, nullptr);
  for (const Case& c : cases) {
    LabelScreen screen(movie, m_peer->manager.get());
    m_peer->manager->SetWaitState(c.waitState);
    screen.OnFrameLabel(c.label);
    EXPECT_EQ(Helper()->IsShown(), c.shown) << c.label << " " << c.waitState;
    EXPECT_EQ(screen.labels.size(), c.reachesScreen ? 1u : 0u) << c.label << " " << c.waitState;
    // Closes what the case may have opened, because the cases share one keeper and the next may
    // expect it hidden.
    Helper()->RequestClose(false);
  }
}

TEST_F(OnlineScreens, OpenScreenHearsTheManagerAndTheOverlayUntilClosed) {
  CKD_ZFlashFile* movie = LoadScreen();
  ASSERT_NE(movie, nullptr);
  LabelScreen screen(movie, m_peer->manager.get());
  EXPECT_TRUE(Visible(movie));
  ASSERT_TRUE(screen.InitWindow(0));
  EXPECT_TRUE(m_peer->manager->HasListener(&screen));
  EXPECT_TRUE(Helper()->GetWaitView()->HasListener(&screen));
  EXPECT_FALSE(screen.IsInSession());

  screen.StartWait();
  EXPECT_TRUE(Helper()->IsShown());
  screen.EndWait();
  EXPECT_FALSE(Helper()->IsShown());

  // The screen is closed in mid-wait: CloseWindow must take the overlay down itself as well as
  // leave both listener lists.
  screen.StartWait();
  screen.CloseWindow();
  EXPECT_FALSE(Helper()->IsShown());
  EXPECT_FALSE(m_peer->manager->HasListener(&screen));
  EXPECT_FALSE(Helper()->GetWaitView()->HasListener(&screen));
}

TEST_F(OnlineScreens, OverlayTakesOnlyTheChoicesAScreenAllowed) {
  // An input becomes an event only when its own choice is enabled. Actions 2 and 8 both mean left,
  // 3 and 9 both mean right; 9 with only left enabled gives no event and is passed on.
  struct Case {
    uint8_t action;
    int enabled;  // the one choice allowed, -1 for none
    int heard;    // the choice the listeners hear, -1 for none
  } cases[] = {
      {CKD_ZInputMng::kBack, -1, -1},
      {CKD_ZInputMng::kBack, CKD_ZVOLWaitDialog::kChoiceBack, CKD_ZVOLWaitDialog::kChoiceBack},
      {CKD_ZInputMng::kCancel, CKD_ZVOLWaitDialog::kChoiceCancel, CKD_ZVOLWaitDialog::kChoiceCancel},
      {CKD_ZInputMng::kCancel, CKD_ZVOLWaitDialog::kChoiceBack, -1},
      {2, CKD_ZVOLWaitDialog::kChoiceLeft, CKD_ZVOLWaitDialog::kChoiceLeft},
      {8, CKD_ZVOLWaitDialog::kChoiceLeft, CKD_ZVOLWaitDialog::kChoiceLeft},
      {3, CKD_ZVOLWaitDialog::kChoiceRight, CKD_ZVOLWaitDialog::kChoiceRight},
      {9, CKD_ZVOLWaitDialog::kChoiceRight, CKD_ZVOLWaitDialog::kChoiceRight},
      {9, CKD_ZVOLWaitDialog::kChoiceLeft, -1},
      {CKD_ZInputMng::kOk, CKD_ZVOLWaitDialog::kChoiceBack, -1},
  };
  CKD_ZVOLWaitDialog* view = Helper()->GetWaitView();
  ASSERT_NE(view, nullptr);
  EventRecorder screen;
  Helper()->AddListener(&screen);
  for (const Case& c : cases) {
    view->ClearChoices();
    if (c.enabled >= 0) view->EnableChoice(c.enabled);
    screen.events.clear();
    const SInputMessage message{0, c.action, 0, 0};
    // The result tells whether the input goes on to others: false when a choice used it, true when
    // the overlay let it by.
    const bool passedOn = view->OnInput(&message);
    if (c.heard >= 0) {
      EXPECT_FALSE(passedOn) << int(c.action);
      ASSERT_EQ(screen.events.size(), 1u) << int(c.action);
      EXPECT_EQ(screen.events[0], std::make_pair(0, c.heard));
    } else {
      EXPECT_TRUE(passedOn) << int(c.action);
      EXPECT_TRUE(screen.events.empty()) << int(c.action);
    }
  }
  view->ClearChoices();
  Helper()->RemoveListener(&screen);
}

TEST_F(OnlineScreens, OverlayLeavesThePendingPageCommandToTheScreen) {
  CKD_ZVOLWaitDialog* view = Helper()->GetWaitView();
  ASSERT_NE(view, nullptr);
  ASSERT_TRUE(CKD_ZView::PostGlobalLabel(nullptr, nullptr, "GO_RACE"));
  Helper()->StartWait();
  Frame();
  // The overlay's view is updated directly, after a full frame. If either step consumed the shared
  // label, the screen below would never get its GO_RACE command.
  view->Update(1.0f / 30.0f);
  ASSERT_NE(CKD_ZView::GetGlobalLabel(), nullptr);
  EXPECT_STREQ(CKD_ZView::GetGlobalLabel(), "GO_RACE");
}

TEST_F(OnlineScreens, KeeperWithoutMenuPlayerDoesNothing) {
  // A keeper apart from the manager's, started without a player. HandleWaitState still answers
  // true in a wait state although there is no movie, and IsShown stays false.
  CKD_OLBaseViewHelper helper(CKD_OLBaseViewHelper::kWaitMovie, m_peer->manager.get());
  helper.Init(nullptr);
  EXPECT_EQ(helper.GetWaitMovie(), nullptr);
  m_peer->manager->SetWaitState(ONLINE::WAIT_CREATING);
  EXPECT_TRUE(helper.HandleWaitState());
  helper.RequestClose(false);
  helper.Uninit();
  EXPECT_FALSE(helper.IsShown());
}

TEST(OnlineErrorTexts, KeyFollowsKindDetailAndSession) {
  using ONLINE::OnlineErrorContext;
  const OnlineErrorContext none;
  const OnlineErrorContext client{true, false, false, 1};
  const OnlineErrorContext host{true, true, true, 0};
  const OnlineErrorContext racing{true, false, true, 0};
  // Differs from racing in its last field alone. With it kind 28 gives the out-of-game text
  // although a race is on, while kind 30 with detail 7 still gives the in-game one.
  const OnlineErrorContext racingChamp{true, false, true, 1};
  // Kind and detail decide together: detail 19 is a failed negotiation under kind 26 but a
  // firewall text under kind 30, where details 3 and 7 separate a network error from a lost
  // service connection. The unknown pair in the last row falls back to OL_DIALOG_OLS_CONN_LOST.
  struct Case {
    uint32_t kind, detail;
    OnlineErrorContext context;
    const char* key;
  } cases[] = {
      {26, 1, none, "OL_DIALOG_ROOM_FULL"},
      {27, 2, none, "OL_DIALOG_GAME_STARTED"},
      {26, 19, none, "OL_DIALOG_HOST_NEGOTIATION_FAILED"},
      {27, 5, racing, "OL_DIALOG_ERROR_CANT_JOIN"},
      {28, 0, host, "OL_DIALOG_HOST_ALONE"},
      {29, 0, racing, "OL_DIALOG_HOST_CONN_LOST_IN_GAME"},
      {28, 0, racingChamp, "OL_DIALOG_HOST_CONN_LOST"},
      {28, 0, client, "OL_DIALOG_HOST_CONN_LOST"},
      {29, 0, none, "OL_DIALOG_HOST_CONN_LOST"},
      {30, 3, racing, "OL_DIALOG_NETWORK_ERROR_IN_GAME"},
      {30, 3, client, "OL_DIALOG_NETWORK_ERROR"},
      {24, 18, racing, "OL_DIALOG_KICKED"},
      {30, 19, none, "OL_DIALOG_FIREWALL_CONNECTION"},
      {24, 20, none, "OL_DIALOG_ANOTHER_LOGGEDIN"},
      {30, 7, racingChamp, "OL_DIALOG_OLS_CONN_LOST_IN_GAME"},
      {24, 0, client, "OL_DIALOG_OLS_CONN_LOST"},
      {0xFFFFFFFFu, 0xFFFFFFFFu, none, "OL_DIALOG_OLS_CONN_LOST"},
  };
  for (const Case& c : cases)
    EXPECT_STREQ(ONLINE::GetOnlineErrorTextKey(c.kind, c.detail, c.context), c.key) << c.kind << "/" << c.detail;
}

TEST_F(OnlineScreens, ErrorContextWithoutSessionIsOutOfGame) {
  const ONLINE::OnlineErrorContext c = ONLINE::GetOnlineErrorContext(*m_peer->manager, 0);
  EXPECT_FALSE(c.sessionExists);
  EXPECT_FALSE(c.localHost);
  EXPECT_FALSE(c.inGame);
  EXPECT_STREQ(ONLINE::GetOnlineErrorTextKey(28, 0, c), "OL_DIALOG_HOST_CONN_LOST");
}

// The overlay page over a race it hears while enabled.
class OverlayPage : public OLOverprint {
 public:
  using OLOverprint::OLOverprint;
  void Release() override {}
};

TEST_F(OnlineScreens, OverlayPageFollowsTheRaceOnlyWhileEnabled) {
  CKD_ZFlashFile* movie = LoadScreen();
  ASSERT_NE(movie, nullptr);
  ASSERT_NE(movie->GetTransitionMng(), nullptr);
  OverlayPage page(movie, m_peer->manager.get());
  EventRecorder race;

  // Not yet enabled: the race is not heard.
  EXPECT_FALSE(race.HasListener(&page));
  page.Enable(&race, 0);
  EXPECT_TRUE(race.HasListener(&page));
  EXPECT_EQ(page.GetCountdownTag(), -1) << "no championship: no pit countdown";

  // Event 222 starts the page's countdown under tag 1 and carries its length in seconds, 30 here,
  // as the second number.
  race.NotifyListeners(222, 30);
  EXPECT_EQ(page.GetCountdownTag(), 1);
  EXPECT_EQ(page.Timer().GetSecondsLeft(), 30);
  race.NotifyListeners(218, 0);
  EXPECT_EQ(page.GetCountdownTag(), 1) << "leaving the pit box keeps the race's own countdown";

  // Event 200 queues a FORCE_END_RACE transition on the page's movie, where it is still pending
  // when checked.
  race.NotifyListeners(200, 0);
  CKD_ZTransitionMng* transitions = movie->GetTransitionMng();
  ASSERT_EQ(transitions->GetPendingCount(), 1);
  EXPECT_STREQ(transitions->GetRecord(0).name, "FORCE_END_RACE");
  EXPECT_EQ(transitions->GetRecord(0).code, 60);

  // The page's countdown running out is told to the race.
  page.OnEvent(&page.Timer(), 0, 0);
  // The whole list is compared, so the single entry also proves that the page sent the race
  // nothing for the earlier events.
  EXPECT_EQ(race.events, (std::vector<std::pair<int32_t, int32_t>>{{221, 0}}));

  // race is declared after page and so is destroyed first; disabling here ends the page's link to
  // it while it still exists.
  page.Disable();
  EXPECT_FALSE(page.IsEnabled());
  EXPECT_FALSE(race.HasListener(&page));
}

TEST_F(OnlineScreens, OverlayPagePostsToTheRaceQueueWhileEnabledElseTheLobbys) {
  CKD_ZFlashFile* movie = LoadScreen();
  ASSERT_NE(movie, nullptr);
  OverlayPage page(movie, m_peer->manager.get());
  page.ClearMessages();
  CKD_ZTextEntry joined;
  joined.SetId("OL_PLAYER_JOINED", 0);
  page.PostPlayerMessage(joined, u"Lobby", 2);
  EventRecorder race;
  page.Enable(&race, 0);
  page.PostPlayerMessage(joined, u"Racer", 2);
  // The first post came before Enable and went to kLobbyTeam, the second came after it and went to
  // kRace. Enabling does not move what is already waiting.
  EXPECT_EQ(page.Queue(OLOverprint::kLobbyTeam).GetPending(), 1);
  EXPECT_EQ(page.Queue(OLOverprint::kRace).GetPending(), 1);
  EXPECT_EQ(page.Queue(OLOverprint::kRaceTeam).GetPending(), 0);
  EXPECT_EQ(page.Queue(OLOverprint::kLobby).GetPending(), 0);
  // Outside a team championship there are no team icons.
  ASSERT_TRUE(page.Queue(OLOverprint::kRace).Step(true));
  EXPECT_EQ(page.Queue(OLOverprint::kRace).GetShownIcon(), "");
  page.ClearMessages();
  EXPECT_EQ(page.Queue(OLOverprint::kLobbyTeam).GetPending(), 0);
  page.Disable();
}

TEST_F(OnlineScreens, HolderKeepsTheOverlayPageLoadedUntilUnload) {
  CKD_OLOverprintHolder holder;
  EXPECT_FALSE(holder.Load(nullptr, "Menu\\mp_screen.mwf", m_peer->manager.get()));
  EXPECT_FALSE(holder.Load(&Player(), "Menu\\no_such_page.mwf", m_peer->manager.get()));
  ASSERT_TRUE(holder.Load(&Player(), "Menu\\mp_screen.mwf", m_peer->manager.get()));
  const int id = holder.GetMovieId();
  CKD_ZFlashFile* movie = Player().GetFlashFile(id);
  ASSERT_NE(movie, nullptr);
  EXPECT_TRUE(movie->IsKept());
  EXPECT_EQ(movie->GetView(), holder.GetOverprint());
  // The repeat call reports success but keeps the movie already held. A fresh load here would
  // replace the id and leave the first movie, marked as kept, without a holder to unload it.
  ASSERT_TRUE(holder.Load(&Player(), "Menu\\mp_screen.mwf", m_peer->manager.get()));
  EXPECT_EQ(holder.GetMovieId(), id) << "a second load keeps the page held";
  Frame();
  holder.Unload();
  Frame();
  EXPECT_EQ(Player().GetFlashFile(id), nullptr);
  EXPECT_EQ(holder.GetOverprint(), nullptr);
}

TEST_F(OnlineScreens, ManagerHoldsTheOverlayPageUntilLogout) {
  EXPECT_FALSE(m_peer->manager->LoadOverprint()) << "no page named";
  m_peer->manager->SetOverprintMovie("Menu\\mp_screen.mwf");
  ASSERT_TRUE(m_peer->manager->LoadOverprint());
  OLOverprint* page = m_peer->manager->GetOverprint();
  ASSERT_NE(page, nullptr);
  CKD_ZTextEntry joined;
  joined.SetId("OL_PLAYER_JOINED", 0);
  page->PostPlayerMessage(joined, u"Rider", 0);
  EXPECT_EQ(page->Queue(OLOverprint::kLobbyTeam).GetPending(), 1);
  Frame();
  // Logout gives up the page, so the page pointer taken above must not be used past this point.
  m_peer->manager->Logout();
  Frame();
  EXPECT_EQ(m_peer->manager->GetOverprint(), nullptr);
}

}  // namespace
