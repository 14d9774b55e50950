// The view factory's table and the first pages of the game: the legal
// notice, the splash, the start page, the menus and the loading screens,
// driven on built pages with scripted pads and recording front services;
// a loading page on the engine's update and render threads.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <typeinfo>
#include <vector>

#include "engine/runtime/ThreadManager.h"
#include "engine/scene/SceneRegistration.h"
#include "gamelib/menus/exit/CKD_ZVExitChampLoading.h"
#include "gamelib/menus/exit/CKD_ZVExitQuickRaceLoading.h"
#include "gamelib/menus/exit/CKD_ZVExitTimeAttackLoading.h"
#include "gamelib/menus/base/IKD_BoxCamera.h"
#include "gamelib/menus/front/CKD_ZOverlayPage.h"
#include "gamelib/menus/front/CKD_ZVBackgroundView.h"
#include "gamelib/menus/front/CKD_ZVLoadingCh.h"
#include "gamelib/menus/front/CKD_ZVLoadingChExit.h"
#include "gamelib/menus/front/CKD_ZVSinglePlayer.h"
#include "gamelib/menus/front/CVOS_ZVLegals.h"
#include "gamelib/menus/front/CKD_ZVTrackLoading.h"
#include "gamelib/menus/front/CVOS_ZVLoadingScreen.h"
#include "gamelib/menus/front/CVOS_ZVLoadingToRace.h"
#include "gamelib/menus/front/CVOS_ZVMainPage.h"
#include "gamelib/menus/front/CVOS_ZVSplash.h"
#include "gamelib/menus/front/CVOS_ZVStartView.h"
#include "gamelib/menus/front/IKD_FrontServices.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/menus/box/CKD_ZVBox.h"
#include "gamelib/menus/box/CKD_ZVBoxQuickRace.h"
#include "gamelib/menus/box/CKD_ZVBoxTimeAttack.h"
#include "gamelib/menus/box/CVOS_ZVBoxEngineer.h"
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingInfo.h"
#include "gamelib/menus/box/CVOS_ZVBoxTechnicalMeetingQA.h"
#include "gamelib/menus/race/CKD_ZVPodium.h"
#include "gamelib/menus/race/CVOS_ZVWeekEndIntro.h"
#include "gamelib/menus/tests/MenusTestSupport.h"
#include "libs/genericlib/GenericReport.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZCharacter.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZNavigationObj.h"
#include "libs/plyxplayer/ZPlacedObj.h"
#include "libs/plyxplayer/ZTransition.h"
#include "libs/plyxplayer/ZTransitionMng.h"
#include "libs/plyxplayer/tests/FrameSides.h"
#include "orv/Memory.h"

using namespace menutest;

namespace front_pages_test {

namespace {

class FakeFrontVideo : public IKD_FrontVideo {
 public:
  bool IsPlaying() override { return playing; }
  void Pause() override { paused = true; }
  void Resume() override { paused = false; }
  bool playing = true;
  bool paused = false;
};

class RecordingServices : public IKD_FrontServices {
 public:
  void PostFlowEvent(const char* event, int32_t priority) override {
    calls.push_back(std::string("post ") + event + "/" + std::to_string(priority));
  }
  bool RequestQuit() override {
    calls.push_back("quit");
    return true;
  }
  void TakeMenuPad(int32_t pad) override { calls.push_back("take pad " + std::to_string(pad)); }
  IKD_FrontVideo* GetBackgroundVideo() override { return video; }
  void SetMusicSelection(int32_t selection) override { calls.push_back("music " + std::to_string(selection)); }
  void ClearScreenToBlack() override { calls.push_back("black"); }
  int32_t GetGameMode() override { return mode; }
  void AddLoadingScreen(int32_t delta) override { loadingScreens += delta; }
  void SetQuitEnabled(bool enabled) override { quitEnabled = enabled; }
  bool IsApplicationThread() override { return applicationThread; }
  std::vector<std::string> calls;
  FakeFrontVideo* video = nullptr;
  int32_t mode = 0;
  int loadingScreens = 0;
  bool quitEnabled = true;
  bool applicationThread = true;
};

// ---------------------------------------------------------------- the factory's table

// The name a row is written for: its literal, completed to a file name.
std::string NameOfRow(int row) {
  std::string name = ZViewFactoryTable::RowLiteral(row);
  if (name.back() == '.') name += "mwf";
  return name;
}

TEST(ViewFactoryTable, EveryRowIsFoundForItsOwnName) {
  ASSERT_EQ(143, ZViewFactoryTable::RowCount());
  for (int row = 1; row <= ZViewFactoryTable::RowCount(); ++row)
    EXPECT_EQ(row, ZViewFactoryTable::FindRow(NameOfRow(row).c_str())) << NameOfRow(row);
  for (int row = 138; row <= 141; ++row) EXPECT_EQ(ZViewFactoryTable::kNone, ZViewFactoryTable::RowKind(row));
}

TEST(ViewFactoryTable, PrefixesCaseAndNearNames) {
  const struct {
    const char* name;
    int row;
  } cases[] = {
      {"MENU\\MAIN_MENU.MWF", 84},
      {"Menu\\loading_monza.mwf", 16},
      {"Menu\\loading_champ_07.mwf", 24},
      {"Menu\\loading_ch_3_2.mwf", 25},
      {"Menu\\loading_somewhere_else.mwf", 104},
      {"Menu\\extra_alfa_mito.mwf", 32},
      {"Menu\\box_eng_meeting_advice_sel.mwf", 74},
      {"Menu\\box_tattack_stats_player.mwf", 96},
      {"Menu\\end_game.mwf", 30},
      {"Menu\\champ_option.mwf", 78},
      {"Menu\\start_page_pc_wide.mwf", 5},
      {"Menu\\onlineoverprint.mwx", 138},
      {"Menu\\no_such_page.mwf", 0},
      {"Menu\\extra", 0},
      {"", 0},
  };
  for (const auto& c : cases) EXPECT_EQ(c.row, ZViewFactoryTable::FindRow(c.name)) << c.name;
}

// ---------------------------------------------------------------- pages on built movies

// The folder the game's built data is in (bin, beside the tests).
std::filesystem::path ShippedBin() {
  const char* bin = std::getenv("ORV_TEST_BIN");
  return bin ? std::filesystem::path(bin)
             : std::filesystem::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin";
}

class FrontPages : public MenuFixture {
 public:
  void SetUp() override {
    MenuFixture::SetUp();
    m_previous = SetFrontServices(&m_services);
    CVOS_ZVLoadingScreen::ResetTips();
    CVOS_ZVLoadingScreen::SeedTips(12345);
    CVOS_ZVMainPage::SetRememberedEntry(0);
  }
  void TearDown() override {
    MenuFixture::TearDown();
    SetRaceViewFactory(nullptr);
    SetDialogViewFactory(nullptr);
    SetFrontServices(m_previous);
  }
  // Loads a built page under a game name through the view factory.
  template <class T = CKD_ZView>
  T* Open(const char* page, const char* gameName) {
    s_gameName = gameName;
    const int id = Player().Load(Movie(page).c_str(), 0, &ByGameName, 0, 0);
    EXPECT_NE(0, id);
    m_movie = id ? Player().GetFlashFile(id) : nullptr;
    Frame();
    return m_movie ? dynamic_cast<T*>(m_movie->GetView()) : nullptr;
  }
  static CKD_ZView* ByGameName(CKD_ZFlashFile* movie, const char*) { return ZMainCallback(movie, s_gameName); }
  void Frames(float seconds) {
    for (float t = 0.0f; t < seconds; t += 1.0f / 30.0f) Frame();
  }
  int Raised(const std::string& name) const {
    int n = 0;
    for (const std::string& r : m_flow.raised) n += r == name;
    return n;
  }
  void Transit(const char* name) {
    SKD_ZTransition t;
    std::strncpy(t.name, name, sizeof t.name - 1);
    m_movie->GetView()->OnTransition(&t);
  }

  static const char* s_gameName;
  RecordingServices m_services;
  IKD_FrontServices* m_previous = nullptr;
  CKD_ZFlashFile* m_movie = nullptr;
};
const char* FrontPages::s_gameName = "";

TEST_F(FrontPages, TheFactoryMakesEachBuiltScreenAndFallsThroughTheRest) {
  const struct {
    const char* name;
    const char* type;  // "" for no screen
  } cases[] = {
      {"Menu\\legal.mwf", typeid(CVOS_ZVLegals).name()},
      {"Menu\\splash.mwf", typeid(CVOS_ZVSplash).name()},
      {"Menu\\fmv_intro.mwf", typeid(CVOS_ZVSplash).name()},
      {"Menu\\start_page_pc.mwf", typeid(CVOS_ZVStartView).name()},
      {"menu\\Main_Menu.mwf", typeid(CVOS_ZVMainPage).name()},
      {"Menu\\single_player.mwf", typeid(CKD_ZVSinglePlayer).name()},
      {"Menu\\generic_loading.mwf", typeid(CVOS_ZVLoadingScreen).name()},
      {"Menu\\loading_nowhere.mwf", typeid(CVOS_ZVLoadingScreen).name()},
      {"Menu\\loading_prova.mwf", typeid(CVOS_ZVLoadingToRace).name()},
      {"Menu\\loading_exit_qrace.mwf", typeid(CKD_ZVExitQuickRaceLoading).name()},
      {"Menu\\loading_exit_tattack.mwf", typeid(CKD_ZVExitTimeAttackLoading).name()},
      {"Menu\\loading_exit_champ.mwf", typeid(CKD_ZVExitChampLoading).name()},
      {"Menu\\loading_ch_2_3.mwf", typeid(CKD_ZVLoadingCh).name()},
      {"Menu\\loading_exit_ch.mwf", typeid(CKD_ZVLoadingChExit).name()},
      {"Menu\\loading_monza.mwf", typeid(CKD_ZVTrackLoading).name()},
      {"Menu\\LOADING_CHAMP_circuit.mwf", typeid(CKD_ZVTrackLoading).name()},
      {"Menu\\loading_monzax.mwf", typeid(CVOS_ZVLoadingScreen).name()},
      {"Menu\\sfondo_dialog.mwf", typeid(CKD_ZVBackgroundView).name()},
      {"Menu\\background_main.mwf", typeid(CKD_ZVBackgroundView).name()},
      {"Menu\\sfondo_mp.mwf", typeid(CKD_ZVBackgroundView).name()},
      {"Menu\\podium.mwf", typeid(CKD_ZVPodium).name()},
      {"Menu\\skip_screen.mwf", typeid(CVOS_ZVWeekEndIntro).name()},
      {"Menu\\box_champ.mwf", typeid(CKD_ZVBox).name()},
      {"Menu\\box_quick_race.mwf", typeid(CKD_ZVBoxQuickRace).name()},
      {"Menu\\box_tattack.mwf", typeid(CKD_ZVBoxTimeAttack).name()},
      {"Menu\\box_eng.mwf", typeid(CVOS_ZVBoxEngineer).name()},
      {"Menu\\box_eng_meeting_qa.mwf", typeid(CVOS_ZVBoxTechnicalMeetingQA).name()},
      {"Menu\\box_eng_meeting_info.mwf", typeid(CVOS_ZVBoxTechnicalMeetingInfo).name()},
      {"Menu\\mp_load_search.mwf", ""},
  };
  for (const auto& c : cases) {
    const unsigned reports = GenericLib::GetReportCount();
    CKD_ZView* view = Open("front_plain", c.name);
    ASSERT_NE(nullptr, m_movie);
    EXPECT_EQ(std::string(c.type), view ? typeid(*view).name() : "") << c.name;
    EXPECT_EQ(reports, GenericLib::GetReportCount()) << c.name;
    Player().Unload(m_movie->GetId());
    Frame();
    Frame();
  }
}

CKD_ZView* g_raceView = nullptr;
CKD_ZView* RaceViews(CKD_ZFlashFile* movie, const char* name) {
  if (std::strcmp(name, "Menu\\race_result.mwf") != 0) return nullptr;
  return g_raceView = ORV::GMemNew<CVOS_ZView>(ORV::gmem, "", 0, "", movie);
}
CKD_ZView* DialogViews(CKD_ZFlashFile* movie, const char* name) {
  return std::strncmp(name, "Menu\\dialog.", 12) == 0 ? ORV::GMemNew<CVOS_ZView>(ORV::gmem, "", 0, "", movie)
                                                     : nullptr;
}

TEST_F(FrontPages, UnknownNamesGoToTheRaceFactoryThenTheDialogsThenAReport) {
  SetRaceViewFactory(&RaceViews);
  SetDialogViewFactory(&DialogViews);
  EXPECT_NE(nullptr, Open("front_plain", "Menu\\race_result.mwf"));
  EXPECT_EQ(g_raceView, m_movie->GetView());
  Player().Unload(m_movie->GetId());
  // A row whose screen comes later falls through like an unknown name.
  EXPECT_NE(nullptr, Open("front_plain", "Menu\\dialog.mwf"));
  Player().Unload(m_movie->GetId());
  const unsigned reports = GenericLib::GetReportCount();
  EXPECT_EQ(nullptr, Open("front_plain", "Menu\\no_such_page.mwf"));
  EXPECT_EQ(reports + 1, GenericLib::GetReportCount());
  EXPECT_NE(std::string::npos, std::string(GenericLib::GetLastReport()).find("Menu\\no_such_page.mwf non gestito!"));
}

TEST_F(FrontPages, TheLegalNoticeMovesOnAfterFiveSecondsOfInput) {
  CVOS_ZVLegals* page = Open<CVOS_ZVLegals>("front_plain", "Menu\\legal.mwf");
  ASSERT_NE(nullptr, page);
  Frames(4.5f);
  // A dialog over it holds the count.
  m_movie->SetInputEnabled(false);
  Frames(3.0f);
  EXPECT_EQ(0, Raised("PROCEED"));
  m_movie->SetInputEnabled(true);
  Frames(0.4f);
  EXPECT_EQ(0, Raised("PROCEED"));
  // Accepted with the exit animation: raised when the page reaches its end
  // (a test flow that never leaves sees it again at each end).
  Frames(1.5f);
  EXPECT_GE(Raised("PROCEED"), 1);
}

TEST_F(FrontPages, TheSplashEndsWithItsVideoOrAPressAndPausesUnderADialog) {
  FakeFrontVideo video;
  m_services.video = &video;
  ASSERT_NE(nullptr, Open<CVOS_ZVSplash>("front_plain", "Menu\\splash.mwf"));
  // Black behind the movie's bars, and no music over it.
  EXPECT_EQ((std::vector<std::string>{"black", "music -1"}), m_services.calls);
  Frames(1.0f);
  EXPECT_EQ(0, Raised("PROCEED"));
  m_movie->SetInputEnabled(false);
  Frame();
  EXPECT_TRUE(video.paused);
  m_movie->SetInputEnabled(true);
  Frame();
  EXPECT_FALSE(video.paused);
  Press(CKD_ZInputMng::kOk);
  Frames(0.5f);
  EXPECT_EQ(1, Raised("PROCEED"));
}

TEST_F(FrontPages, ASplashWithoutAVideoMovesOnOnceAsWhenItEnded) {
  ASSERT_NE(nullptr, Open<CVOS_ZVSplash>("front_plain", "Menu\\splash.mwf"));
  Frames(1.0f);
  EXPECT_EQ(1, Raised("PROCEED"));
}

TEST_F(FrontPages, TheStartPageTakesThePressingPadAndAnyKeyStarts) {
  ASSERT_NE(nullptr, Open<CVOS_ZVStartView>("front_plain", "Menu\\start_page_pc.mwf"));
  m_pads.connected[3] = true;
  m_input.OnEvent(nullptr, 0, 0);
  m_pads.Set(3, CKD_ZInputMng::kOk, 127);
  Frame();
  m_pads.Set(3, CKD_ZInputMng::kOk, 0);
  Frames(0.5f);
  ASSERT_FALSE(m_services.calls.empty());
  EXPECT_EQ("take pad 3", m_services.calls.front());
  EXPECT_GE(Raised("BTN_start"), 1);

  m_flow.raised.clear();
  m_services.calls.clear();
  Player().Unload(m_movie->GetId());
  ASSERT_NE(nullptr, Open<CVOS_ZVStartView>("front_plain", "Menu\\start_page_pc.mwf"));
  Press(CKD_ZInputMng::kButton1);
  Frames(0.5f);
  EXPECT_GE(Raised("BTN_start"), 1);
  EXPECT_TRUE(m_services.calls.empty()) << m_services.calls.front();
}

TEST_F(FrontPages, TheStartPagePostsAttractAfterTwoIdleMinutesAndCancelAsksToQuit) {
  CVOS_ZVStartView* page = Open<CVOS_ZVStartView>("front_plain", "Menu\\start_page_pc.mwf");
  ASSERT_NE(nullptr, page);
  Frames(119.0f);
  Press(CKD_ZInputMng::kCancel);  // input restarts the count
  EXPECT_EQ(std::vector<std::string>({"quit"}), m_services.calls);
  // Neither Escape nor its release (after the quit question's No) starts.
  EXPECT_EQ(0, Raised("BTN_start"));
  page->Update(119.5f);
  EXPECT_EQ(1u, m_services.calls.size());
  page->Update(1.0f);
  EXPECT_EQ(std::vector<std::string>({"quit", "post ATTRACT/1"}), m_services.calls);
  EXPECT_EQ(0.0f, page->GetIdleTime());
}

TEST_F(FrontPages, LoadingWaitsForTheEndOfRenderOnlyThenGoesOnOrShowsConfirm) {
  const struct {
    const char* page;
    int mode;
    bool confirmShown;
  } cases[] = {
      {"front_plain", 0, false},    // no confirm button: goes on by itself
      {"front_confirm", 0, true},   // the player presses confirm
      {"front_confirm", 8, false},  // attract goes on by itself
  };
  for (const auto& c : cases) {
    m_flow.raised.clear();
    m_services.mode = c.mode;
    CVOS_ZVLoadingScreen* page = Open<CVOS_ZVLoadingScreen>(c.page, "Menu\\generic_loading.mwf");
    ASSERT_NE(nullptr, page);
    EXPECT_EQ(1, m_services.loadingScreens);
    EXPECT_FALSE(m_services.quitEnabled);
    Transit("MOVIEEND");
    Frames(1.0f);
    EXPECT_EQ(0, Raised("ZMODE_NORMAL")) << c.page;
    // The player's return to normal mode, as the page hears it (the game
    // flow refuses the event itself).
    Transit("ZMODE_TRM_ONLYR");
    Frames(0.5f);
    EXPECT_EQ(c.confirmShown ? 0 : 1, Raised("ZMODE_NORMAL")) << c.page << " " << c.mode;
    EXPECT_EQ(c.confirmShown, page->PcButton(CVOS_ZView::kConfirm).IsShown(true)) << c.page;
    if (c.confirmShown) {
      Press(CKD_ZInputMng::kOk);
      Frames(0.5f);
      EXPECT_EQ(1, Raised("ZMODE_NORMAL"));
    }
    Player().Unload(m_movie->GetId());
    Frame();
    Frame();
    EXPECT_EQ(0, m_services.loadingScreens);
    EXPECT_TRUE(m_services.quitEnabled);
  }
}

// The game flow as a loading page meets it on the engine's two threads:
// each event with the player's mode and the thread it came on.
class ThreadedFlow : public CKD_ZDefaultTransitionBehaviour {
 public:
  struct SEvent {
    std::string name;
    int mode;
    std::thread::id thread;
  };
  explicit ThreadedFlow(const CKD_ZPlayer& player) : m_player(player) {}
  // The flow refuses the player's return from render-only mode itself.
  int Judge(const char* name) override { return std::strcmp(name, "ZMODE_TRM_ONLYR") == 0 ? 0 : 1; }
  bool Raise(const char* name) override {
    std::lock_guard<std::mutex> lock(m_lock);
    m_events.push_back({name, m_player.GetCurrentMode(), std::this_thread::get_id()});
    return true;
  }
  std::vector<SEvent> Events(const std::string& name) {
    std::lock_guard<std::mutex> lock(m_lock);
    std::vector<SEvent> found;
    for (const SEvent& e : m_events)
      if (e.name == name) found.push_back(e);
    return found;
  }

 private:
  const CKD_ZPlayer& m_player;
  std::mutex m_lock;
  std::vector<SEvent> m_events;
};

// The loading page on the real player with the update and render sides on
// threads of their own, neither of them the application's: the loading
// movie runs on the render side alone while the flow loads, and the page
// ends with "ZMODE_NORMAL" on the update side only once the player is
// back in normal mode and the render side has let go of it.
class ThreadedLoading : public FrontPages {
 public:
  void SetUp() override {
    FrontPages::SetUp();
    ASSERT_NE(nullptr, m_device.Get());
    ORV::RegisterSceneClasses();
    RegisterZ2dWorld();
    // Neither side is the application's thread.
    m_services.applicationThread = false;
    s_gameName = "Menu\\generic_loading.mwf";
  }
  // One loading on a player of the thread manager's: shows the page, goes
  // into render-only mode and back, and presses confirm when asked to.
  void Load(const char* stem, bool press) {
    ORV::CThreadManager threads;
    m_player.reset(new CKD_ZPlayer(nullptr, &threads));
    RunLoading(threads, stem, press);
    m_player.reset();  // before its thread manager
  }

 private:
  void RunLoading(ORV::CThreadManager& threads, const char* stem, bool press) {
    CKD_ZPlayer& player = *m_player;
    ThreadedFlow flow(player);
    player.SetTransitionBehaviour(&flow);
    player.SetInputMng(&m_input);
    plyxtest::EngineSides sides(threads, player, m_device.Get(), 1.0f / 30.0f);
    int id = 0;
    sides.Tick([&] { id = player.Load(Movie(stem).c_str(), 0, &ByGameName, 0, 0); });
    ASSERT_TRUE(sides.Frame());
    ASSERT_TRUE(sides.Frame());
    CKD_ZFlashFile* movie = player.GetFlashFile(id);
    ASSERT_NE(nullptr, movie);
    auto* page = dynamic_cast<CVOS_ZVLoadingScreen*>(movie->GetView());
    ASSERT_NE(nullptr, page);
    // The flow loads: the movie runs on the render side alone.
    sides.Tick([&] { player.RequestMode(CKD_ZPlayer::kRequestRenderOnly); });
    ASSERT_TRUE(sides.FramesUntil([&] { return player.GetCurrentMode() == CKD_ZPlayer::kModeRenderOnly; }));
    EXPECT_EQ(1u, flow.Events("ZMODE_ONLYRNDR").size());
    const int before = movie->GetFrameCounter();
    ASSERT_TRUE(sides.FramesUntil([&] { return movie->GetFrameCounter() >= before + 3; }));
    EXPECT_TRUE(flow.Events("ZMODE_NORMAL").empty());
    // The loading is over.
    sides.Tick([&] { player.RequestMode(CKD_ZPlayer::kRequestNormal); });
    if (press) {
      ASSERT_TRUE(sides.FramesUntil([&] { return page->PcButton(CVOS_ZView::kConfirm).IsShown(true); }));
      for (int i = 0; i < 5; ++i) ASSERT_TRUE(sides.Frame());
      // The one button holds the focus: the player sees what Return presses.
      std::string focus;
      sides.Tick([&] {
        const CKD_ZNavigationObj* f = movie->GetNavigation()->GetFocus();
        focus = f ? f->GetName() : "none";
      });
      ASSERT_TRUE(sides.Frame());
      EXPECT_EQ("PCBTN_CONFIRM", focus);
      EXPECT_TRUE(flow.Events("ZMODE_NORMAL").empty());
      m_pads.Set(0, CKD_ZInputMng::kOk, 127);
      ASSERT_TRUE(sides.Frame());
      m_pads.Set(0, CKD_ZInputMng::kOk, 0);
    }
    ASSERT_TRUE(sides.FramesUntil([&] { return !flow.Events("ZMODE_NORMAL").empty(); }));
    const std::vector<ThreadedFlow::SEvent> normal = flow.Events("ZMODE_NORMAL");
    ASSERT_EQ(1u, normal.size());
    EXPECT_EQ(CKD_ZPlayer::kModeNormal, normal[0].mode);
    EXPECT_EQ(sides.UpdateThread(), normal[0].thread);
    EXPECT_FALSE(page->IsWaiting());
    EXPECT_EQ(press, page->PcButton(CVOS_ZView::kConfirm).IsShown(true));
    sides.Tick([&] { player.Unload(id); });
    ASSERT_TRUE(sides.Frame());
    ASSERT_TRUE(sides.Frame());
    EXPECT_EQ(0, m_services.loadingScreens);
  }

  plyxtest::RecordingRenderDevice m_device;
};

// The loading page on the real player with the update and render sides on
// threads of their own: the loading movie runs on the render side alone
// while the flow loads, and the page ends with "ZMODE_NORMAL" on the
// update side only once the player is back in normal mode and the render
// side has let go of it.
TEST_F(ThreadedLoading, ThePageEndsWithNormalModeOnTheUpdateSideAfterRenderOnly) {
  const struct {
    const char* page;
    int mode;
    bool press;  // the confirm button shows and waits for the player
  } cases[] = {
      {"front_plain", 0, false},
      {"front_confirm", 0, true},
      {"front_confirm", 8, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.page) + " in mode " + std::to_string(c.mode));
    m_services.mode = c.mode;
    Load(c.page, c.press);
  }
}

TEST_F(FrontPages, TipsChangeEveryTenSecondsAndRepeatOnlyWhenAllWereShown) {
  CVOS_ZVLoadingScreen* page = Open<CVOS_ZVLoadingScreen>("front_plain", "Menu\\generic_loading.mwf");
  ASSERT_NE(nullptr, page);
  std::vector<int> shown{page->Tip().GetColumn()};
  for (int i = 0; i < CVOS_ZVLoadingScreen::kTips - 1; ++i) {
    page->Update(10.0f);
    shown.push_back(page->Tip().GetColumn());
  }
  std::vector<bool> seen(CVOS_ZVLoadingScreen::kTips, false);
  for (int tip : shown) {
    ASSERT_GE(tip, 0);
    ASSERT_LT(tip, CVOS_ZVLoadingScreen::kTips);
    EXPECT_FALSE(seen[tip]) << tip;
    seen[tip] = true;
  }
  page->Update(9.0f);
  EXPECT_EQ(shown.back(), page->Tip().GetColumn());
}

TEST_F(FrontPages, BackOnTheMenusRaisesTheirBackButton) {
  // The single-player menu goes back to the main menu, the main menu to
  // the start page.
  for (const char* name : {"Menu\\single_player.mwf", "Menu\\main_menu.mwf"}) {
    m_flow.raised.clear();
    ASSERT_NE(nullptr, Open("menu_page", name)) << name;
    Press(CKD_ZInputMng::kCancel);
    Frames(0.5f);
    EXPECT_EQ(1, Raised("PCBTN_BACK")) << name;
    Player().Unload(m_movie->GetId());
    Frame();
    Frame();
  }
}

TEST_F(FrontPages, TheMainMenuStartsOnTheEntryLastChosen) {
  CVOS_ZVMainPage* page = Open<CVOS_ZVMainPage>("front_plain", "Menu\\main_menu.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(0, page->Menu().GetIndex());
  page->Menu().SetIndex(2, false);
  Transit("BTN_option");
  Player().Unload(m_movie->GetId());
  Frame();
  page = Open<CVOS_ZVMainPage>("front_plain", "Menu\\main_menu.mwf");
  ASSERT_NE(nullptr, page);
  EXPECT_EQ(2, page->Menu().GetIndex());
}

// The main menu's login overlay, a copy of a plain page under the game's
// name for it in the working folder.
class MainMenuOverlay : public FrontPages {
 public:
  void SetUp() override {
    FrontPages::SetUp();
    m_cwd = std::filesystem::current_path();
    std::filesystem::create_directory(m_dir + "/Menu");
    std::filesystem::copy_file(Movie("front_plain"), m_dir + "/Menu/mp_load_search.mwf");
    std::filesystem::current_path(m_dir);
    IKD_BoxCamera::SetInstance(&m_box);
    m_page = Open<CVOS_ZVMainPage>("front_plain", "Menu\\main_menu.mwf");
    ASSERT_NE(nullptr, m_page);
    m_overlay = &m_page->LoginOverlay();
    ASSERT_TRUE(m_overlay->IsOpen());
    Frames(0.5f);
  }
  void TearDown() override {
    FrontPages::TearDown();
    IKD_BoxCamera::SetInstance(nullptr);
    std::filesystem::current_path(m_cwd);
    std::filesystem::remove_all(m_dir + "/Menu");
  }
  bool OverlayVisible() const { return m_overlay->GetMovie()->GetDisplayList()->IsVisible(); }
  bool MenuLocked() const { return m_movie->GetNavigation()->IsLocked(); }

  std::filesystem::path m_cwd;
  RecordingBoxCamera m_box;
  CVOS_ZVMainPage* m_page = nullptr;
  CKD_ZOverlayPage* m_overlay = nullptr;
};

TEST_F(MainMenuOverlay, TheMenuPutsTheBoxCameraInPlaceAndPlaysTheMenuMusic) {
  EXPECT_EQ(std::vector<std::string>{"MainMenu"}, m_box.teleports);
  EXPECT_EQ(std::vector<std::string>{"music 0"}, m_services.calls);
}

TEST_F(MainMenuOverlay, MultiplayerShowsItOverTheLockedMenuAndEachLoginAnswerHidesIt) {
  EXPECT_FALSE(m_overlay->IsShown());
  EXPECT_FALSE(OverlayVisible());
  EXPECT_FALSE(m_overlay->GetMovie()->IsInputEnabled());
  for (const char* answer : {"LOGGED_IN", "LOGGED_IN_SILVER", "LOGIN_ERROR", "LOGIN_CANCEL", "LOGGEDIN_NOCHAT"}) {
    Transit("BTN_multip");
    ASSERT_TRUE(m_overlay->IsShown()) << answer;
    EXPECT_TRUE(OverlayVisible()) << answer;
    EXPECT_TRUE(MenuLocked()) << answer;
    const int saved = m_overlay->GetSavedStates().GetCount();
    EXPECT_GE(saved, 1) << answer;
    Transit("BTN_multip");  // one show at a time
    EXPECT_EQ(saved, m_overlay->GetSavedStates().GetCount()) << answer;
    Frames(0.5f);
    // The search takes no navigation while it is up.
    EXPECT_TRUE(m_overlay->GetMovie()->GetNavigation()->IsLocked()) << answer;
    Transit(answer);
    EXPECT_FALSE(m_overlay->IsShown()) << answer;
    EXPECT_FALSE(OverlayVisible()) << answer;
    EXPECT_FALSE(MenuLocked()) << answer;
    EXPECT_EQ(0, m_overlay->GetSavedStates().GetCount()) << answer;
  }
}

TEST_F(MainMenuOverlay, AnAnswerWhileHiddenChangesNothingAndOneWhileShownIsRaisedByThePage) {
  m_movie->GetNavigation()->SetLocked(true);
  Transit("LOGIN_ERROR");
  EXPECT_TRUE(MenuLocked());
  m_movie->GetNavigation()->SetLocked(false);

  Transit("BTN_multip");
  ASSERT_TRUE(m_overlay->IsShown());
  // The game flow hands the login's answer to the page, whose navigation
  // the overlay holds locked: the page raises it all the same.
  ASSERT_TRUE(CKD_ZView::PostGlobalLabel(nullptr, "", "LOGIN_ERROR"));
  Frames(0.3f);
  EXPECT_EQ(1, Raised("LOGIN_ERROR"));
  EXPECT_EQ(nullptr, CKD_ZView::GetGlobalLabel());
}

// Hidden, the overlay takes no key, even after its timeline's label turned
// its input on and its lock was lifted (at the main menu the hidden search
// listened to the menu's keys).
TEST_F(MainMenuOverlay, TheHiddenOverlayTakesNoKeys) {
  CKD_ZFlashFile* overlay = m_overlay->GetMovie();
  overlay->SetNavigationEnabled(true);
  overlay->GetNavigation()->SetLocked(false);
  Frames(0.1f);
  EXPECT_FALSE(m_overlay->IsShown());
  EXPECT_TRUE(overlay->GetNavigation()->IsLocked()) << "the hidden overlay takes the menu's keys";
  EXPECT_FALSE(MenuLocked());
}

TEST_F(MainMenuOverlay, ClosingTheMenuUnloadsTheOverlay) {
  Transit("BTN_multip");
  const int overlayId = m_overlay->GetMovie()->GetId();
  Player().Unload(m_movie->GetId());
  Frame();
  Frame();
  EXPECT_EQ(nullptr, Player().GetFlashFile(overlayId));
}

// The menus as the game ships them (built into bin/Menu): an arrow press
// plays the page's swap clip, the menu moves one entry when the clip ends
// and the next press is read again, to the last entry and back.
TEST_F(FrontPages, TheShippedMenusMoveOneEntryPerArrowPress) {
  const std::filesystem::path dir = ShippedBin();
  const struct {
    const char* file;
    const char* gameName;
    int entries;
  } cases[] = {{"main_menu.mwf", "Menu\\main_menu.mwf", CVOS_ZVMainPage::kEntries},
               {"single_player.mwf", "Menu\\single_player.mwf", CKD_ZVSinglePlayer::kEntries}};
  for (const auto& c : cases) {
    const std::string file = (dir / "Menu" / c.file).string();
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    s_gameName = c.gameName;
    const int id = Player().Load(file.c_str(), 0, &ByGameName, 0, 0);
    ASSERT_NE(0, id) << c.file;
    m_movie = Player().GetFlashFile(id);
    Frame();
    auto* view = dynamic_cast<CVOS_ZView*>(m_movie->GetView());
    ASSERT_NE(nullptr, view) << c.file;
    ZTK_MenuScrollingPage* menu = nullptr;
    if (auto* main = dynamic_cast<CVOS_ZVMainPage*>(view)) menu = &main->Menu();
    if (auto* single = dynamic_cast<CKD_ZVSinglePlayer*>(view)) menu = &single->Menu();
    ASSERT_NE(nullptr, menu) << c.file;
    Frames(0.5f);
    // Presses an arrow and waits (two seconds of frames at most) for the
    // menu to settle on an entry with its navigation unlocked.
    auto step = [&](int action, int expected) {
      Press(action);
      for (float t = 0.0f; t < 2.0f && (menu->GetIndex() != expected || m_movie->GetNavigation()->IsLocked());
           t += 1.0f / 30.0f)
        Frame();
      EXPECT_EQ(expected, menu->GetIndex()) << c.file;
      EXPECT_FALSE(m_movie->GetNavigation()->IsLocked()) << c.file;
    };
    for (int i = 1; i < c.entries; ++i) step(CKD_ZInputMng::kPovRight, i);
    step(CKD_ZInputMng::kPovRight, c.entries - 1);  // the last entry stays
    for (int i = c.entries - 2; i >= 0; --i) step(CKD_ZInputMng::kPovLeft, i);
    Player().Unload(id);
    Frame();
    Frame();
  }
}


// The shipped turning menus on a wide window and a 4:3 one: the six
// entries the row can show lie whole inside the 1280-unit stage (a 16:10
// window cut the outer ones at its edge), the current entry and the three
// after it inside the middle 960 units a 4:3 display shows, and the two
// beside them are faded.
TEST_F(FrontPages, TheShippedMenusFitAWideAndANarrowScreen) {
  const std::filesystem::path dir = ShippedBin();
  const struct {
    const char* file;
    const char* gameName;
  } menus[] = {{"main_menu.mwf", "Menu\\main_menu.mwf"}, {"single_player.mwf", "Menu\\single_player.mwf"}};
  for (const auto& menu : menus) {
    SCOPED_TRACE(menu.file);
    s_gameName = menu.gameName;
    const int id = Player().Load((dir / "Menu" / menu.file).string().c_str(), 0, &ByGameName, 0, 0);
    ASSERT_NE(0, id);
    m_movie = Player().GetFlashFile(id);
    Frame();
    for (int slot = 1; slot <= 6; ++slot) {
      SCOPED_TRACE(slot);
      const std::string name = "BTN_item" + std::to_string(slot);
      CKD_ZPlacedObj* entry = m_movie->GetDisplayList()->FindByName(name.c_str());
      ASSERT_NE(nullptr, entry);
      CKD_ZCharacter* character = entry->GetCharacter();
      ORV::GVector2 middle;
      ASSERT_TRUE(character && character->GetMiddlePoint(entry, &middle));
      float x0 = middle.x, x1 = middle.x;
      while (x0 > -500.0f && character->IsPointInside(entry, ORV::GVector2(x0 - 1.0f, middle.y))) x0 -= 1.0f;
      while (x1 < 2000.0f && character->IsPointInside(entry, ORV::GVector2(x1 + 1.0f, middle.y))) x1 += 1.0f;
      EXPECT_GE(x0, 0.0f);
      EXPECT_LE(x1, 1280.0f);
      const bool beside = slot == 1 || slot == 6;
      if (!beside) {
        EXPECT_GE(x0, 160.0f);
        EXPECT_LE(x1, 1120.0f);
      }
      EXPECT_EQ(beside, entry->GetColorTransform().mul[3] < 256) << "faded exactly beside the four";
    }
    Player().Unload(id);
    Frame();
    Frame();
  }
}

// Clicks on the shipped main menu, at the middle of each button's hit
// area: an arrow turns the menu a step that way, an entry beside the
// current one turns it to that entry, the current entry is confirmed (as
// by OK), the back button goes back. The pointer over an entry beside the
// current one lights nothing (the current entry keeps the focus); the
// wheel turns the menu as left and right do.
TEST_F(FrontPages, TheMouseOnTheShippedMainMenuTurnsItOpensAnEntryAndGoesBack) {
  const std::filesystem::path dir = ShippedBin();
  const std::string file = (dir / "Menu" / "main_menu.mwf").string();
  ASSERT_TRUE(std::filesystem::exists(file)) << file;
  s_gameName = "Menu\\main_menu.mwf";
  const int id = Player().Load(file.c_str(), 0, &ByGameName, 0, 0);
  ASSERT_NE(0, id);
  m_movie = Player().GetFlashFile(id);
  Frame();
  auto* page = dynamic_cast<CVOS_ZVMainPage*>(m_movie->GetView());
  ASSERT_NE(nullptr, page);
  ZTK_MenuScrollingPage& menu = page->Menu();
  Frames(0.5f);
  auto settle = [&] {
    Frame();
    for (float t = 0.0f; t < 2.0f && (menu.GetPendingSwap() != ZTK_ScrolledTable::kNoSwap ||
                                      m_movie->GetNavigation()->IsLocked());
         t += 1.0f / 30.0f)
      Frame();
  };
  auto middleOf = [&](const char* name, ORV::GVector2* middle) {
    CKD_ZPlacedObj* button = m_movie->GetDisplayList()->FindByName(name);
    if (button && button->GetCharacter() && button->GetCharacter()->GetMiddlePoint(button, middle)) return true;
    ADD_FAILURE() << "no button " << name;
    return false;
  };
  auto click = [&](const char* name) {
    ORV::GVector2 middle;
    if (!middleOf(name, &middle)) return;
    ZQueuePointerPress(&m_input, middle.x, middle.y);
    settle();
  };
  const struct {
    const char* button;
    int index;  // the entry after the click
  } steps[] = {{"BTN_next", 1},  {"BTN_next", 2},  {"BTN_prev", 1},  {"BTN_item1", 0},
               {"BTN_item3", 1}, {"BTN_item3", 2}, {"BTN_item0", 0}, {"BTN_item4", 2}};
  for (const auto& s : steps) {
    click(s.button);
    EXPECT_EQ(s.index, menu.GetIndex()) << s.button;
  }
  EXPECT_TRUE(m_flow.raised.empty());
  auto focus = [&] {
    CKD_ZNavigationObj* f = m_movie->GetNavigation()->GetFocus();
    return std::string(f ? f->GetName() : "none");
  };
  ORV::GVector2 beside;
  ASSERT_TRUE(middleOf("BTN_item3", &beside));
  ZQueuePointerMove(&m_input, beside.x, beside.y);
  settle();
  EXPECT_EQ(2, menu.GetIndex());
  EXPECT_EQ("BTN_item2", focus());
  const struct {
    int notches, index;
  } turns[] = {{1, 1}, {-1, 2}};
  for (const auto& t : turns) {
    ZQueuePointerWheel(&m_input, t.notches);
    settle();
    EXPECT_EQ(t.index, menu.GetIndex()) << t.notches;
  }
  EXPECT_TRUE(m_flow.raised.empty());
  click("BTN_item2");  // the current entry, the options
  Frames(0.5f);
  EXPECT_EQ(1, Raised("TRANS_BUTTON_PRESSED"));
  m_flow.raised.clear();
  click("PCBTN_CONFIRM");
  Frames(0.5f);
  EXPECT_EQ(1, Raised("TRANS_BUTTON_PRESSED"));
  m_flow.raised.clear();
  click("PCBTN_BACK");
  Frames(0.5f);
  EXPECT_EQ(1, Raised("PCBTN_BACK"));
  Player().Unload(id);
  Frame();
  Frame();
}

}  // namespace

TEST(TrackLoadingSpeeds, ImperialBoxesShowMilesPerHour) {
  const struct {
    int32_t kmh, mph;
  } cases[] = {{280, 174}, {0, 0}, {100, 62}};
  for (const auto& c : cases) EXPECT_EQ(c.mph, CKD_ZVTrackLoading::ToMilesPerHour(c.kmh)) << c.kmh;
}

}  // namespace front_pages_test
