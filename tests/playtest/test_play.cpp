// Play-tests: the game in a window of its own on a virtual X server, driven
// only through that window as a player drives it (XTest keys and clicks:
// 40 ms taps, holds, double presses, presses while a page changes). Each
// program ends in order with exit code 0 within a deadline. Screenshots of
// the pages passed and the game's log are kept in the scenario's folder
// under PLAYTEST_WORK.
//
// A start-up with the sanitizers costs most of a scenario: the walk's
// scenarios share one program, in the order they are written, each going
// on from the page the one before left.
#include <gtest/gtest.h>

#include <cctype>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <random>
#include <set>
#include <string>

#include "PlaySession.h"

namespace {

using playtest::PlaySession;

// Deadlines in seconds of wall time: a page or state on a loaded machine
// drawing a few frames a second with the sanitizers.
constexpr double kBoot = 300.0;
constexpr double kPage = 120.0;
constexpr double kExit = 90.0;
// The lap from the green light to the flag, on a loaded machine drawing a
// few frames a second slower than real time.
constexpr double kLap = 600.0;
// The set-up's tabs move their focus with a short clip: a player sees it
// settle before the next key.
constexpr int kFocusMs = 700;

const char* const kStart = "Menu\\start_page_pc.mwf";
const char* const kNotice = "Menu\\dialog_1btn.mwf";
const char* const kQuestion = "Menu\\dialog_2btn.mwf";
const char* const kMain = "Menu\\main_menu.mwf";
const char* const kSingle = "Menu\\single_player.mwf";
const char* const kOptions = "Menu\\options_PC.mwf";
const char* const kExtras = "Menu\\extra.mwf";
const char* const kQuickRace = "Menu\\quickrace.mwf";
const char* const kLoading = "Menu\\loading_champ_circuit.mwf";
const char* const kHighlights = "Menu\\high_lights.mwf";
const char* const kResults = "Menu\\race_result.mwf";
const char* const kPodium = "Menu\\podium.mwf";

// The quick race the walk rides: one computer rider, the shortest length
// (one lap of the test ring). Stored race options, set before the menus
// open; no keys.
const char* const kShortRace =
    "Menu\\main_menu.mwf 0 opponents 1\n"
    "Menu\\main_menu.mwf 0 distance 5\n";

std::string Work(const char* scenario) {
  const char* root = std::getenv("PLAYTEST_WORK");
  return std::string(root && *root ? root : "playtest") + "/" + scenario;
}

// A player's glance at a page that has just come, before the next key.
void Glance() { std::this_thread::sleep_for(std::chrono::milliseconds(400)); }

// Waits until a page alone takes the keys, keeps its picture and looks at
// it.
#define EXPECT_PAGE(session, page, shot)                                                                      \
  do {                                                                                                        \
    ASSERT_TRUE((session).WaitOnlyPage(page, kPage)) << "no " << (page) << "; pages: " << (session).Pages(); \
    (session).Screenshot(shot);                                                                               \
    Glance();                                                                                                 \
  } while (0)

// An arrow on a turning menu plays its swap clip, and the menu reads the
// next press once the clip has ended: a player sees it move before the
// next press.
// A tab's page takes keys beside the set-up page that holds it (alone:
// false).
void Turn(PlaySession& s, const char* key, const char* page, bool alone = true) {
  const std::string before = s.Pages();
  s.Tap(key);
  s.WaitPagesChange(before, 3.0);
  ASSERT_TRUE(alone ? s.WaitOnlyPage(page, kPage) : s.WaitPage(page, kPage))
      << key << " left " << page << "; pages: " << s.Pages();
}

// A program that did not end: its stack (the sanitizers print the stack
// of the thread a SIGABRT reaches) and its last lines, for the failure.
std::string StuckProgram(PlaySession& s) {
  s.Signal(SIGABRT);
  int code = -1;
  s.WaitExit(30.0, &code);
  return s.Tail(80);
}

// From the program's start to the start page.
void BootToStartPage(PlaySession& s, const std::string& setup = "") {
  ASSERT_TRUE(s.Start(setup)) << s.Failure();
  ASSERT_TRUE(s.WaitOnlyPage(kStart, kBoot)) << "no start page; pages: " << s.Pages();
  // The cheapest picture to draw: the stored 640 x 480, which the screen offers.
  EXPECT_TRUE(s.WaitLine("render targets created for 640x480", kPage)) << "the game did not draw at 640 x 480";
  s.Screenshot("01_start");
  Glance();
}

// On to the main menu: Return on the start page, and the autosave notice's
// OK with a quick 40 ms tap.
void BootToMainMenu(PlaySession& s, const std::string& setup = "") {
  ASSERT_NO_FATAL_FAILURE(BootToStartPage(s, setup));
  s.Tap("Return");
  EXPECT_PAGE(s, kNotice, "02_autosave_notice");
  s.Tap("Return", 40);
  ASSERT_TRUE(s.WaitOnlyPage(kMain, kBoot)) << "no main menu; pages: " << s.Pages();
  s.Screenshot("03_main_menu");
  Glance();
}

// The quit question opens on No; Left goes to Yes, and Return ends the
// program in order with code 0.
void AnswerQuitWithYes(PlaySession& s, const char* shot) {
  ASSERT_TRUE(s.WaitOnlyPage(kQuestion, kPage)) << "no quit question; pages: " << s.Pages();
  s.Screenshot(shot);
  Glance();
  s.Tap("Left");
  s.Tap("Return");
  int code = -1;
  ASSERT_TRUE(s.WaitExit(kExit, &code)) << "the program did not end" << StuckProgram(s);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(s.Saw("qrb2009: quit requested (code 0)"));
}

// The files of the settings folder, by their path inside it.
std::set<std::string> SettingsFiles(const PlaySession& s) {
  std::set<std::string> files;
  std::error_code error;
  const std::filesystem::path root = s.SettingsFolder();
  for (auto it = std::filesystem::recursive_directory_iterator(root, error);
       !error && it != std::filesystem::recursive_directory_iterator(); it.increment(error))
    if (it->is_regular_file()) files.insert(std::filesystem::relative(it->path(), root).string());
  return files;
}

// A signal ends the program in order: code 0, and what a quit keeps is
// kept (the settings and every save made so far, none left empty). A
// second signal 50 ms after the first (an impatient Ctrl+C) changes
// nothing.
void ExpectSignalEndsInOrder(PlaySession& s, int signal, int second = 0) {
  const std::set<std::string> before = SettingsFiles(s);
  s.Signal(signal);
  if (second) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    s.Signal(second);
  }
  int code = -1;
  ASSERT_TRUE(s.WaitExit(kExit, &code)) << "the program did not end" << StuckProgram(s);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(s.Saw("qrb2009: the session or a signal ends the program"));
  EXPECT_TRUE(s.Saw("qrb2009: quit requested (code 0)"));
  const std::set<std::string> after = SettingsFiles(s);
  EXPECT_TRUE(after.count("Tavrigo/QRB09/Config.ini")) << "the settings were not kept";
  for (const std::string& file : before) EXPECT_TRUE(after.count(file)) << file << " went missing";
  // The running game's lock file is empty by nature.
  for (const std::string& file : after) {
    if (std::filesystem::path(file).extension() == ".lock") continue;
    EXPECT_GT(std::filesystem::file_size(std::filesystem::path(s.SettingsFolder()) / file), 0u) << file;
  }
}

// One program for the walk's scenarios; a scenario that fails leaves the
// ones after it skipped (they would start from a page they do not know).
class Walk : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { s_game = std::make_unique<PlaySession>(Work("walk")); }
  static void TearDownTestSuite() { s_game.reset(); }
  void SetUp() override {
    if (s_broken) GTEST_SKIP() << "an earlier step of the walk failed";
  }
  void TearDown() override {
    if (HasFailure()) s_broken = true;
  }
  PlaySession& Game() { return *s_game; }

  static std::unique_ptr<PlaySession> s_game;
  static bool s_broken;
};

std::unique_ptr<PlaySession> Walk::s_game;
bool Walk::s_broken = false;

// The main menu's entries in order: single player, multiplayer, options,
// extras. One press of an arrow moves one entry; Escape leaves the options
// and the extras for the main menu, which keeps the entry last chosen.
TEST_F(Walk, APressActsOnceAndEscapeLeavesTheMainMenusPages) {
  PlaySession& s = Game();
  ASSERT_NO_FATAL_FAILURE(BootToMainMenu(s, kShortRace));
  ASSERT_NO_FATAL_FAILURE(Turn(s, "Right", kMain));
  ASSERT_NO_FATAL_FAILURE(Turn(s, "Right", kMain));
  s.Tap("Return");
  EXPECT_PAGE(s, kOptions, "04_options");
  s.Tap("Escape");
  EXPECT_PAGE(s, kMain, "05_main_at_options");
  ASSERT_NO_FATAL_FAILURE(Turn(s, "Right", kMain));
  s.Tap("Return");
  EXPECT_PAGE(s, kExtras, "06_extras");
  s.Tap("Down");
  s.Tap("Up");
  s.Tap("Escape");
  EXPECT_PAGE(s, kMain, "07_main_at_extras");
}

// The window manager's close at the main menu asks; No (the question's
// first choice) goes on where the player was.
TEST_F(Walk, TheCloseAtTheMainMenuAsksAndNoGoesOn) {
  PlaySession& s = Game();
  ASSERT_TRUE(s.CloseWindow());
  EXPECT_PAGE(s, kQuestion, "08_quit_question");
  s.Tap("Return");
  EXPECT_PAGE(s, kMain, "09_main_after_no");
}

// The single-player page and the quick race's set-up: a longer press of
// Return opens the set-up and does not carry into it, Escape leads one page
// back each time.
TEST_F(Walk, EscapeLeavesTheSetUpPagesAndALongPressActsOnce) {
  PlaySession& s = Game();
  for (int entry = 0; entry < 3; ++entry) ASSERT_NO_FATAL_FAILURE(Turn(s, "Left", kMain));
  s.Tap("Return");
  EXPECT_PAGE(s, kSingle, "10_single_player");
  s.Tap("Return", 200);
  EXPECT_PAGE(s, kQuickRace, "11_quick_race");
  EXPECT_FALSE(s.WaitLine("qrb2009: state StopMusic", 3.0)) << "one Return went on to the race";
  EXPECT_TRUE(s.WaitOnlyPage(kQuickRace, 1.0)) << "the set-up did not stay; pages: " << s.Pages();
  s.Tap("Escape");
  EXPECT_PAGE(s, kSingle, "12_single_player_again");
  s.Tap("Escape");
  EXPECT_PAGE(s, kMain, "13_main_again");
}

// The quick race's set-up, tab by tab from the main menu: each tab's page
// entered with Return and left with Escape, the track tab's carousel
// turned to the test ring (the smallest lap) and confirmed. The set-up
// stays on its tabs throughout; left and opened again, it keeps the track
// and stands on its race tab.
TEST_F(Walk, EveryTabOfTheSetUpOpensAndEscapeLeavesIt) {
  PlaySession& s = Game();
  s.Tap("Return");
  EXPECT_PAGE(s, kSingle, "20_single_player");
  s.Tap("Return");
  EXPECT_PAGE(s, kQuickRace, "21_quick_race");
  const struct {
    const char* page;
    const char* shot;
  } tabs[] = {{"Menu\\team_sel.mwf", "22_team_tab"},
              {"Menu\\rider_sel.mwf", "23_rider_tab"},
              {"Menu\\track_sel.mwf", "24_track_tab"},
              {"Menu\\qrace_option.mwf", "25_options_tab"}};
  for (const auto& tab : tabs) {
    s.Tap("Down", 40, kFocusMs);
    s.Tap("Return");
    ASSERT_TRUE(s.WaitPage(tab.page, kPage)) << "no " << tab.page << "; pages: " << s.Pages();
    s.Screenshot(tab.shot);
    Glance();
    if (std::string(tab.page) == "Menu\\track_sel.mwf") {
      // Two turns of the carousel to the test ring, confirmed.
      s.Tap("Right", 40, kFocusMs);
      s.Tap("Right", 40, kFocusMs);
      s.Screenshot("24_track_test_ring");
      s.Tap("Return");
    } else {
      s.Tap("Escape");
    }
    EXPECT_PAGE(s, kQuickRace, std::string(tab.shot) + "_left");
  }
  // Out and in again: the set-up keeps the track chosen and opens on its
  // race tab.
  s.Tap("Escape");
  EXPECT_PAGE(s, kSingle, "26_single_player_after_the_tabs");
  s.Tap("Return");
  EXPECT_PAGE(s, kQuickRace, "27_race_tab");
}

// The race: the window closed during its loading asks once the loading
// ends, and No goes on. The throttle is held from the moment the race's
// page (the HUD) shows, through the grid show (Return skips the riders'
// way to the grid): the race starts and the rider aids take the bike round
// the lap. The window closed in the race asks; No goes on racing, and the
// throttle held again takes the bike to the flag.
TEST_F(Walk, AThrottleHeldFromTheGridRidesToTheFlag) {
  PlaySession& s = Game();
  s.Tap("Return");
  ASSERT_TRUE(s.WaitLine("qrb2009: state CompleteLoading", kPage)) << "the race did not load; pages: " << s.Pages();
  ASSERT_TRUE(s.CloseWindow());
  s.Screenshot("30_closed_while_loading");
  EXPECT_FALSE(s.Saw("qrb2009: quit requested")) << "the close during the loading ended the program";
  EXPECT_PAGE(s, kQuestion, "31_quit_question_after_loading");
  EXPECT_TRUE(s.Saw("qrb2009: race state 1")) << "the question came before the loading's end";
  const size_t from = s.LineCount();
  s.Tap("Return");
  // A loading page that ends with the question up waits for its confirm
  // once the question has gone: the player presses Return there.
  if (s.WaitState({"StartingGrid", "EndLoadingRace"}, kPage, from) == 1 && s.WaitOnlyPage(kLoading, kPage))
    s.Tap("Return");
  ASSERT_EQ(s.WaitState({"Game"}, kPage, from), 0) << "no race page; pages: " << s.Pages();
  s.Press("Up");
  for (int tap = 0; tap < 3 && !s.WaitLine("qrb2009: race state 7", 8.0); ++tap) s.Tap("Return");
  const bool racing = s.WaitLine("qrb2009: race state 7", kPage);
  s.Screenshot("32_racing_with_the_throttle_held");
  s.Release("Up");
  ASSERT_TRUE(racing) << "the race did not start with the throttle held from the grid";
  ASSERT_TRUE(s.CloseWindow());
  EXPECT_PAGE(s, kQuestion, "33_quit_question_in_the_race");
  s.Tap("Return");
  s.Press("Up");
  const bool flag = s.WaitLine("qrb2009: race state 8", kLap);
  s.Release("Up");
  s.Screenshot("34_the_flag");
  ASSERT_TRUE(flag) << "the bike did not get round the lap to the flag";
}

// After the flag the highlights play back, and the player who has seen
// them confirms them away; then the results (Escape keeps them: they have
// no way back, and Confirm goes on), the podium when the player stands on
// it (Escape keeps it too), the way out of the race, the set-up and the
// single-player page left with Escape; the window closed at the main menu
// asks, and Yes ends the program in order.
TEST_F(Walk, TheResultsLeadBackToTheMainMenuAndTheQuit) {
  PlaySession& s = Game();
  ASSERT_TRUE(s.WaitPage(kHighlights, kPage)) << "no highlights; pages: " << s.Pages();
  s.Screenshot("39_highlights");
  Glance();
  s.Tap("Return");
  ASSERT_TRUE(s.WaitOnlyPage(kResults, kLap)) << "no results; pages: " << s.Pages();
  s.Screenshot("40_results");
  Glance();
  s.Tap("Escape");
  EXPECT_PAGE(s, kResults, "41_results_after_escape");
  size_t from = s.LineCount();
  s.Tap("Return");
  // The podium opens only when the player stands on it.
  const int next = s.WaitState({"Podium", "ExitRace"}, kPage, from);
  ASSERT_GE(next, 0) << "the results did not go on; pages: " << s.Pages();
  if (next == 0) {
    EXPECT_PAGE(s, kPodium, "46_podium");
    s.Tap("Escape");
    EXPECT_PAGE(s, kPodium, "47_podium_after_escape");
    from = s.LineCount();
    s.Tap("Return");
  }
  // The way out shows the race's result while the menus load, then waits
  // for its confirm.
  ASSERT_EQ(s.WaitState({"ZEndLoading"}, kPage, from), 0) << "no way out; pages: " << s.Pages();
  s.Screenshot("48_way_out");
  Glance();
  s.Tap("Return");
  EXPECT_PAGE(s, kQuickRace, "49_quick_race_after_the_race");
  s.Tap("Escape");
  EXPECT_PAGE(s, kSingle, "50_single_player_after_the_race");
  s.Tap("Escape");
  EXPECT_PAGE(s, kMain, "51_main_after_the_race");
  ASSERT_TRUE(s.CloseWindow());
  AnswerQuitWithYes(s, "52_quit_question_at_the_main_menu");
}

// Another client destroys the game's X window: nothing can be shown or
// asked any more, and the program ends in order with code 0.
TEST(Play, TheWindowDestroyedEndsInOrder) {
  PlaySession s(Work("destroyed"));
  ASSERT_NO_FATAL_FAILURE(BootToStartPage(s));
  ASSERT_TRUE(s.DestroyWindow());
  int code = -1;
  ASSERT_TRUE(s.WaitExit(kExit, &code)) << "the program did not end" << StuckProgram(s);
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(s.Saw("qrb2009: the session or a signal ends the program"));
}

// SIGTERM on the start page ends the program in order, and so does a
// hang-up (a closed terminal) with SIGTERM 50 ms after it.
TEST(Play, SigtermOnTheStartPageEndsInOrder) {
  PlaySession s(Work("sigterm"));
  ASSERT_NO_FATAL_FAILURE(BootToStartPage(s));
  ExpectSignalEndsInOrder(s, SIGHUP, SIGTERM);
}

// Random events of keys the game binds and clicks inside the window, from
// a fixed seed, each page they reach kept as a picture the first time it
// takes input: afterwards the window's close still asks within 5 seconds
// (a loading the events started may hold it until it ends), and SIGINT
// with the question up ends the program in order, its saves kept.
TEST(Play, RandomInputLeavesTheGameAnswering) {
  auto session = std::make_unique<PlaySession>(Work("random"));
  ASSERT_NO_FATAL_FAILURE(BootToMainMenu(*session));
  int restarts = 0;
  static const char* const kKeys[] = {"Return", "Escape", "Up", "Down", "Left", "Right", "Tab",
                                      "space",  "x",      "a",  "z",    "q",    "e",     "F1"};
  // Another seed (PLAYTEST_SEED) walks other paths when hunting a fault.
  const char* seed = std::getenv("PLAYTEST_SEED");
  std::mt19937 random(seed && *seed ? static_cast<unsigned>(std::strtoul(seed, nullptr, 10)) : 2009u);
  std::set<std::string> pagesSeen;
  for (int event = 0; event < 2000; ++event) {
    PlaySession& s = *session;
    const unsigned pick = random() % 16;
    // On a busy machine, keys sent before the quit question showed may
    // answer it Yes before the walk sees it: the program ends in order,
    // which is no fault. The walk starts the game again and walks on.
    int code = -1;
    if (s.WaitExit(0.0, &code)) {
      ASSERT_EQ(code, 0) << s.Tail();
      ASSERT_TRUE(s.Saw("qrb2009: quit requested (code 0)")) << "the program ended unasked" << s.Tail();
      ASSERT_LT(++restarts, 5) << "the walk keeps answering the quit question Yes";
      session = std::make_unique<PlaySession>(Work(("random_after_quit_" + std::to_string(restarts)).c_str()));
      ASSERT_NO_FATAL_FAILURE(BootToMainMenu(*session));
      continue;
    }
    // The walk may reach the quit question (Escape on the start page) but
    // does not answer it Yes: that ends the program, which is no fault.
    // It answers No (Right to No, then Return) and walks on.
    if (s.State() == "QuitDialog") {
      if (s.WaitOnlyPage(kQuestion, 5.0)) {
        s.Tap("Right", 40, 250);
        s.Tap("Return", 40, 250);
      }
      s.WaitPagesChange(kQuestion, 5.0);
      continue;
    }
    if (pick < std::size(kKeys)) {
      s.Tap(kKeys[pick], 10 + static_cast<int>(random() % 30), static_cast<int>(random() % 40));
    } else {
      s.Click(static_cast<int>(random() % 1280), static_cast<int>(random() % 720), 20);
    }
    const std::string pages = s.Pages();
    if (pages != "none" && pagesSeen.insert(pages).second) {
      std::string name = "random_" + std::to_string(pagesSeen.size()) + "_";
      for (char c : pages) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
      EXPECT_TRUE(s.Screenshot(name)) << "no picture of " << pages;
    }
  }
  PlaySession& s = *session;
  s.Screenshot("random_end");
  // The player lets go and watches for a moment: presses still waiting
  // behind a slow frame rate outlive their lifetime (a second and a half
  // and eight frames) rather than answering the question the close asks.
  std::this_thread::sleep_for(std::chrono::seconds(3));
  ASSERT_TRUE(s.CloseWindow());
  const bool loading = !s.WaitOnlyPage(kQuestion, 5.0);
  ASSERT_TRUE(!loading || s.WaitOnlyPage(kQuestion, kPage))
      << "no quit question; pages: " << s.Pages() << s.Tail();
  s.Screenshot("quit_question");
  ExpectSignalEndsInOrder(s, SIGINT);
}

}  // namespace
