// The menu script's steps as its file states them: a table of good lines
// and one of malformed ones, each refused with its line number.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include <unistd.h>

#include "gamelib/shell/app/CKD_MenuScript.h"

namespace {

TEST(MenuScript, StepsAreReadInOrderWithCommentsAndBlankLinesSkipped) {
  const std::string text =
      "# a comment\n"
      "\n"
      "Menu\\start_page_pc.mwf 20 png /tmp/start.png\n"
      "  Menu\\start_page_pc.mwf 2 texts   # trailing comment\n"
      "Menu\\main_menu.mwf 0 key RETURN\n"
      "state:Game 30 hold UP 600\n"
      "race:7 10 race\n"
      "Menu\\main_menu.mwf 0 opponents 5\n"
      "file:/tmp/host.in.lobby 0 sign /tmp/guest.in.lobby\n"
      "Menu\\mp_wroom_std.mwf 5 click PCBTN_CONFIRM\n"
      "- 0 deadline 300\n"
      "Menu\\main_menu.mwf 0 distance 60\n"
      "?Menu\\podium.mwf 60 key RETURN\n"
      "race:7 0 autopilot\n"
      "Menu\\start_page_pc.mwf 1 idle 5\n"
      "lap:1 0 race\n"
      "- 0 attract 2009\n"
      "lap:1 0 limit 600\n"
      "moved:2 0 race\n"
      "- 120 quit\n";
  std::vector<CKD_MenuScript::SStep> steps;
  std::string error;
  ASSERT_TRUE(CKD_MenuScript::Parse(text, &steps, &error)) << error;
  ASSERT_EQ(18u, steps.size());
  const struct {
    const char* page;
    int frames;
    CKD_MenuScript::eKind kind;
    const char* argument;
    int held;
    bool optional = false;
  } expected[] = {
      {"Menu\\start_page_pc.mwf", 20, CKD_MenuScript::kPng, "/tmp/start.png", 0},
      {"Menu\\start_page_pc.mwf", 2, CKD_MenuScript::kTexts, "", 0},
      {"Menu\\main_menu.mwf", 0, CKD_MenuScript::kKey, "RETURN", 0},
      {"state:Game", 30, CKD_MenuScript::kHold, "UP", 600},
      {"race:7", 10, CKD_MenuScript::kRace, "", 0},
      {"Menu\\main_menu.mwf", 0, CKD_MenuScript::kOpponents, "", 5},
      {"file:/tmp/host.in.lobby", 0, CKD_MenuScript::kSign, "/tmp/guest.in.lobby", 0},
      {"Menu\\mp_wroom_std.mwf", 5, CKD_MenuScript::kClick, "PCBTN_CONFIRM", 0},
      {"-", 0, CKD_MenuScript::kDeadline, "", 300},
      {"Menu\\main_menu.mwf", 0, CKD_MenuScript::kDistance, "", 60},
      {"Menu\\podium.mwf", 60, CKD_MenuScript::kKey, "RETURN", 0, true},
      {"race:7", 0, CKD_MenuScript::kAutopilot, "", 0},
      {"Menu\\start_page_pc.mwf", 1, CKD_MenuScript::kIdle, "", 5},
      {"lap:1", 0, CKD_MenuScript::kRace, "", 0},
      {"-", 0, CKD_MenuScript::kAttractSeed, "", 2009},
      {"lap:1", 0, CKD_MenuScript::kFrameLimit, "", 600},
      {"moved:2", 0, CKD_MenuScript::kRace, "", 0},
      {"-", 120, CKD_MenuScript::kQuit, "", 0},
  };
  for (size_t i = 0; i < steps.size(); ++i) {
    EXPECT_EQ(expected[i].page, steps[i].page) << i;
    EXPECT_EQ(expected[i].frames, steps[i].frames) << i;
    EXPECT_EQ(expected[i].kind, steps[i].kind) << i;
    EXPECT_EQ(expected[i].argument, steps[i].argument) << i;
    EXPECT_EQ(expected[i].held, steps[i].holdFrames) << i;
    EXPECT_EQ(expected[i].optional, steps[i].optional) << i;
  }
}

TEST(MenuScript, MalformedLinesAreRefusedWithTheirNumber) {
  const char* const bad[] = {
      "Menu\\a.mwf key RETURN",        // no frame count
      "Menu\\a.mwf -1 quit",           // negative
      "Menu\\a.mwf 99999999 quit",     // beyond the longest wait
      "Menu\\a.mwf 12x quit",          // not a number
      "Menu\\a.mwf 3 key",             // no key
      "Menu\\a.mwf 3 png",             // no file
      "Menu\\a.mwf 3 jump",            // unknown step
      "Menu\\a.mwf 3 quit now",        // more than the step takes
      "Menu\\a.mwf",                   // nothing but a page
      "Menu\\a.mwf 3 hold UP",         // no frame count to hold
      "Menu\\a.mwf 3 hold UP 0",       // held for no frame
      "Menu\\a.mwf 3 hold UP 9999999", // beyond the longest wait
      "Menu\\a.mwf 3 hold UP 5s",      // not a number
      "Menu\\a.mwf 3 race 1",          // more than the step takes
      "race: 3 race",                  // no race state
      "race:x7 3 race",                // not a number
      "race:123 3 race",               // no such race state
      "Menu\\a.mwf 3 opponents",        // no count
      "Menu\\a.mwf 3 opponents 27",     // beyond the grid
      "Menu\\a.mwf 3 opponents -1",     // negative
      "Menu\\a.mwf 3 sign",             // no file
      "Menu\\a.mwf 3 click",            // no button
      "file: 3 quit",                   // no file to wait for
      "? 3 quit",                       // an optional step without a page
      "?race:x 3 race",                 // optional, but still no race state
      "- 0 deadline",                   // no seconds
      "- 0 deadline 0",                 // no time at all
      "- 0 deadline 3601",              // beyond an hour
      "- 0 deadline 5s",                // not a number
      "- 0 distance",                   // no per cent
      "- 0 distance 0",                 // no race
      "- 0 distance 101",               // beyond the full race
      "- 0 idle",                       // no seconds
      "- 0 idle 0",                     // at once
      "- 0 idle 121",                   // beyond the page's own limit
      "lap: 3 race",                    // no lap count
      "lap:0 3 race",                   // no lap to wait for
      "lap:1000 3 race",                // beyond any race
      "lap:2x 3 race",                  // not a number
      "moved: 3 race",                  // no way in metres
      "moved:0 3 race",                 // a bike at rest is there
      "moved:1000 3 race",              // beyond a sample track's lap
      "moved:1.5 3 race",               // not a whole number
      "- 0 attract",                    // no seed
      "- 0 attract -1",                 // negative
      "- 0 attract 2147483648",         // beyond a seed
      "- 0 attract 7s",                 // not a number
      "- 0 limit",                      // no frames
      "- 0 limit 0",                    // no frame at all
      "- 0 limit 216001",               // beyond the longest wait
  };
  for (const char* line : bad) {
    std::vector<CKD_MenuScript::SStep> steps;
    std::string error;
    EXPECT_FALSE(CKD_MenuScript::Parse(std::string("- 1 texts\n") + line + "\n", &steps, &error)) << line;
    EXPECT_EQ(0u, error.find("line 2:")) << line << " -> " << error;
  }
}

// A state step counts only the frames while the flow rests in its state
// (any letter case); without a state source it never runs.
TEST(MenuScript, StateStepsWaitForTheFlowState) {
  std::vector<CKD_MenuScript::SStep> steps;
  ASSERT_TRUE(CKD_MenuScript::Parse("state:Game 2 race\n- 0 quit\n", &steps, nullptr));
  struct Flow {
    std::string state;
  } flow;
  CKD_MenuScript script(nullptr, steps);
  const auto frames = [&](int n) {
    bool quit = false;
    for (int i = 0; i < n; ++i) quit = script.Frame() || quit;
    return quit;
  };
  EXPECT_FALSE(frames(5));  // no source: the flow's state is unknown
  EXPECT_EQ(script.GetStepIndex(), 0u);
  script.SetStateSource([](void* user) { return static_cast<Flow*>(user)->state; }, &flow);
  flow.state = "StartingGrid";
  EXPECT_FALSE(frames(5));
  EXPECT_EQ(script.GetStepIndex(), 0u);
  flow.state = "GAME";
  EXPECT_FALSE(frames(2));  // two frames in the state: not yet
  EXPECT_EQ(script.GetStepIndex(), 0u);
  flow.state = "Pause";  // leaving the state starts the count again
  EXPECT_FALSE(frames(1));
  flow.state = "Game";
  EXPECT_FALSE(frames(3));
  EXPECT_EQ(script.GetStepIndex(), 1u);
  EXPECT_TRUE(frames(1));
  EXPECT_TRUE(script.IsDone());
}

// Two copies wait on each other's signs: a file step counts the frames
// while its file exists; a sign step makes the file.
TEST(MenuScript, FileStepsWaitForTheSignAnotherCopyMakes) {
  char folder[] = "/tmp/menu_script_signs_XXXXXX";
  ASSERT_NE(mkdtemp(folder), nullptr);
  const std::string theirs = std::string(folder) + "/host";
  const std::string ours = std::string(folder) + "/guest";
  std::vector<CKD_MenuScript::SStep> steps;
  ASSERT_TRUE(CKD_MenuScript::Parse("file:" + theirs + " 1 sign " + ours + "\n- 0 quit\n", &steps, nullptr));
  CKD_MenuScript script(nullptr, steps);
  for (int i = 0; i < 4; ++i) EXPECT_FALSE(script.Frame());
  EXPECT_EQ(script.GetStepIndex(), 0u);
  EXPECT_NE(access(ours.c_str(), F_OK), 0);
  FILE* sign = std::fopen(theirs.c_str(), "wb");
  ASSERT_NE(sign, nullptr);
  std::fclose(sign);
  EXPECT_FALSE(script.Frame());
  EXPECT_FALSE(script.Frame());
  EXPECT_EQ(script.GetStepIndex(), 1u);
  EXPECT_EQ(access(ours.c_str(), F_OK), 0);
  EXPECT_TRUE(script.Frame());
  std::remove(theirs.c_str());
  std::remove(ours.c_str());
  rmdir(folder);
}

// An optional step runs when its page comes first; when the next step's
// page is ready first, it is dropped and the script carries on.
TEST(MenuScript, OptionalStepsGiveWayToTheNextStepsPage) {
  struct Flow {
    std::string state;
  };
  const struct {
    const char* states[4];  // the flow's state, frame by frame
    size_t stepAfter;       // the step reached
    bool quit;
  } cases[] = {
      {{"Podium", "Podium", "Podium", "Podium"}, 2, false},  // both optional steps taken, waiting for the menu
      {{"Podium", "Podium", "Menu", "Menu"}, 3, true},       // taken, then the menu's quit
      {{"Podium", "Menu", "Menu", "Menu"}, 3, true},         // the podium left early: the second dropped
      {{"Menu", "Menu", "Menu", "Menu"}, 3, true},           // no podium: both dropped, the quit taken
      {{"Results", "Results", "Results", "Results"}, 0, false},  // neither page: the script waits
  };
  for (const auto& c : cases) {
    std::vector<CKD_MenuScript::SStep> steps;
    ASSERT_TRUE(CKD_MenuScript::Parse("?state:Podium 0 race\n?state:Podium 0 texts\nstate:Menu 0 quit\n", &steps,
                                      nullptr));
    Flow flow;
    CKD_MenuScript script(nullptr, steps);
    script.SetStateSource([](void* user) { return static_cast<Flow*>(user)->state; }, &flow);
    bool quit = false;
    for (const char* state : c.states) {
      flow.state = state;
      quit = script.Frame() || quit;
    }
    EXPECT_EQ(c.stepAfter, script.GetStepIndex()) << c.states[1];
    EXPECT_EQ(c.quit, quit) << c.states[1];
  }
}

// A limit step hands the program its frame limit once, and the script
// goes on without asking to quit.
TEST(MenuScript, ALimitStepHandsOverTheFrameLimitOnce) {
  std::vector<CKD_MenuScript::SStep> steps;
  ASSERT_TRUE(CKD_MenuScript::Parse("- 1 limit 450\n", &steps, nullptr));
  CKD_MenuScript script(nullptr, steps);
  EXPECT_FALSE(script.Frame());
  EXPECT_EQ(script.TakeFrameLimit(), 0);  // its frame has not come yet
  EXPECT_FALSE(script.Frame());
  EXPECT_TRUE(script.IsDone());
  EXPECT_EQ(script.TakeFrameLimit(), 450);
  EXPECT_EQ(script.TakeFrameLimit(), 0);
}

// A step whose page never comes ends the run once the deadline has
// passed, saying so; before the deadline step there is no limit.
TEST(MenuScript, AStepPastItsDeadlineEndsTheRun) {
  std::vector<CKD_MenuScript::SStep> steps;
  ASSERT_TRUE(CKD_MenuScript::Parse("- 0 deadline 1\nstate:Never 0 quit\n", &steps, nullptr));
  CKD_MenuScript script(nullptr, steps);
  script.SetStateSource([](void*) { return std::string("Elsewhere"); }, nullptr);
  EXPECT_FALSE(script.Frame());
  EXPECT_EQ(script.GetStepIndex(), 1u);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  bool quit = false;
  while (!quit && std::chrono::steady_clock::now() < deadline) quit = script.Frame();
  EXPECT_TRUE(quit);
  EXPECT_TRUE(script.HasGivenUp());
  EXPECT_TRUE(script.IsDone());
}

// Without a race the race step says so and a lap or a way-from-the-grid
// step waits; the lines are what the launcher's race tests read.
TEST(MenuScript, RaceLinesWithoutARace) {
  EXPECT_EQ(CKD_MenuScript::RaceLines(), std::vector<std::string>{"none"});
  EXPECT_EQ(CKD_MenuScript::LeadersLaps(), 0);
  EXPECT_EQ(CKD_MenuScript::LeastWayFromGrid(), -1.0f);
  for (const char* text : {"lap:1 0 race\n- 0 quit\n", "moved:1 0 race\n- 0 quit\n"}) {
    std::vector<CKD_MenuScript::SStep> steps;
    ASSERT_TRUE(CKD_MenuScript::Parse(text, &steps, nullptr));
    CKD_MenuScript script(nullptr, steps);
    for (int i = 0; i < 4; ++i) EXPECT_FALSE(script.Frame());
    EXPECT_EQ(script.GetStepIndex(), 0u) << text;
  }
}

// A step's deadline holds on a machine that draws at the reference rate or
// faster, grows as the rate falls, and never more than four-fold; before
// enough frames are drawn to tell a rate it stays as written.
TEST(MenuScript, DeadlinesGrowOnASlowMachine) {
  struct Case {
    int deadline;
    uint32_t drawn;
    double elapsed;
    double expected;
  } cases[] = {
      {600, 3000, 100.0, 600.0},   // 30 frames a second
      {600, 500, 100.0, 600.0},    // the reference rate
      {600, 250, 100.0, 1200.0},   // half of it
      {600, 100, 100.0, 2400.0},   // a frame a second: four-fold at most
      {600, 20, 100.0, 600.0},     // too few frames to tell
      {0, 100, 100.0, 0.0},        // no deadline
  };
  for (const Case& c : cases)
    EXPECT_DOUBLE_EQ(CKD_MenuScript::ScaledDeadlineSeconds(c.deadline, c.drawn, c.elapsed), c.expected)
        << c.drawn << " frames in " << c.elapsed << " s";
}

}  // namespace
