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

const char* const kStart = "Menu\\start_page_pc.mwf";
const char* const kNotice = "Menu\\dialog_1btn.mwf";
const char* const kQuestion = "Menu\\dialog_2btn.mwf";
const char* const kMain = "Menu\\main_menu.mwf";
const char* const kSingle = "Menu\\single_player.mwf";
const char* const kOptions = "Menu\\options_PC.mwf";
const char* const kExtras = "Menu\\extra.mwf";
const char* const kQuickRace = "Menu\\quickrace.mwf";

// The quick race the walk rides: one computer rider, the shortest length
// (one lap). Stored race options, set before the menus open; no keys.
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

// From the program's start to the start page.
void BootToStartPage(PlaySession& s, const std::string& setup = "") {
  ASSERT_TRUE(s.Start(setup)) << s.Failure();
  ASSERT_TRUE(s.WaitOnlyPage(kStart, kBoot)) << "no start page; pages: " << s.Pages();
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
  ASSERT_TRUE(s.WaitExit(kExit, &code)) << "the program did not end";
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
// kept (the settings and every save made so far, none left empty).
void ExpectSignalEndsInOrder(PlaySession& s, int signal) {
  const std::set<std::string> before = SettingsFiles(s);
  s.Signal(signal);
  int code = -1;
  ASSERT_TRUE(s.WaitExit(kExit, &code)) << "the program did not end";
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

// The quick race from the main menu, started from its set-up; the window
// closed during the race's loading asks once the
// loading ends, and No goes on to the race. The throttle is held from the
// moment the race's page shows, through the grid show (Return skips the
// riders' way to the grid): the race still starts. The window closed in the
// race asks, and Yes ends the program in order.
TEST_F(Walk, AThrottleHeldFromTheGridAndClosesInTheLoadingAndTheRace) {
  PlaySession& s = Game();
  s.Tap("Return");
  EXPECT_PAGE(s, kSingle, "20_single_player");
  s.Tap("Return");
  EXPECT_PAGE(s, kQuickRace, "21_quick_race");
  // The set-up opens on its race tab: Return starts the race.
  s.Tap("Return");
  ASSERT_TRUE(s.WaitLine("qrb2009: state CompleteLoading", kPage)) << "the race did not load; pages: " << s.Pages();
  ASSERT_TRUE(s.CloseWindow());
  s.Screenshot("24_closed_while_loading");
  EXPECT_FALSE(s.Saw("qrb2009: quit requested")) << "the close during the loading ended the program";
  EXPECT_PAGE(s, kQuestion, "25_quit_question_after_loading");
  EXPECT_TRUE(s.Saw("qrb2009: race state 1")) << "the question came before the loading's end";
  s.Tap("Return");
  // The throttle from the moment the question has gone.
  s.Press("Up");
  for (int tap = 0; tap < 3 && !s.WaitLine("qrb2009: race state 7", 8.0); ++tap) s.Tap("Return");
  const bool racing = s.WaitLine("qrb2009: race state 7", kPage);
  s.Screenshot("26_racing_with_the_throttle_held");
  s.Release("Up");
  ASSERT_TRUE(racing) << "the race did not start with the throttle held from the grid";
  ASSERT_TRUE(s.CloseWindow());
  AnswerQuitWithYes(s, "27_quit_question_in_the_race");
}

// Another client destroys the game's X window: nothing can be shown or
// asked any more, and the program ends in order with code 0.
TEST(Play, TheWindowDestroyedEndsInOrder) {
  PlaySession s(Work("destroyed"));
  ASSERT_NO_FATAL_FAILURE(BootToStartPage(s));
  ASSERT_TRUE(s.DestroyWindow());
  int code = -1;
  ASSERT_TRUE(s.WaitExit(kExit, &code)) << "the program did not end";
  EXPECT_EQ(code, 0);
  EXPECT_TRUE(s.Saw("qrb2009: the session or a signal ends the program"));
}

// SIGTERM on the start page ends the program in order.
TEST(Play, SigtermOnTheStartPageEndsInOrder) {
  PlaySession s(Work("sigterm"));
  ASSERT_NO_FATAL_FAILURE(BootToStartPage(s));
  ExpectSignalEndsInOrder(s, SIGTERM);
}

// Random events of keys the game binds and clicks inside the window, from
// a fixed seed: afterwards the window's close still asks within 5 seconds
// (a loading the events started may hold it until it ends), and SIGINT
// with the question up ends the program in order, its saves kept.
TEST(Play, RandomInputLeavesTheGameAnswering) {
  PlaySession s(Work("random"));
  ASSERT_NO_FATAL_FAILURE(BootToMainMenu(s));
  static const char* const kKeys[] = {"Return", "Escape", "Up", "Down", "Left", "Right", "Tab",
                                      "space",  "x",      "a",  "z",    "q",    "e",     "F1"};
  std::mt19937 random(2009);
  for (int event = 0; event < 200; ++event) {
    const unsigned pick = random() % 16;
    if (pick < std::size(kKeys)) {
      s.Tap(kKeys[pick], 10 + static_cast<int>(random() % 60), static_cast<int>(random() % 40));
    } else {
      s.Click(static_cast<int>(random() % 1280), static_cast<int>(random() % 720), 20);
    }
    if (event % 50 == 0) s.Screenshot("random_" + std::to_string(event));
  }
  s.Screenshot("random_end");
  ASSERT_TRUE(s.CloseWindow());
  const bool loading = !s.WaitOnlyPage(kQuestion, 5.0);
  ASSERT_TRUE(!loading || s.WaitOnlyPage(kQuestion, kPage)) << "no quit question; pages: " << s.Pages();
  s.Screenshot("quit_question");
  ExpectSignalEndsInOrder(s, SIGINT);
}

}  // namespace
