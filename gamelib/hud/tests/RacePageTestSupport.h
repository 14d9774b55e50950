// The race pages' test harness: the HUD harness's scripted race behind the
// pages' race interface (state, start triggers, human riders), a game
// model that names the quick race's movies, and a menu player over the
// game's built page movies (bin/Menu) with the in-race view factory as its
// default. The test runs from the build's bin folder, as the game does,
// and goes back to where it was.
#pragma once

#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <string>
#include <vector>

#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/pages/CreateRaceView.h"
#include "gamelib/hud/pages/IKD_RacePageFiles.h"
#include "gamelib/hud/pages/IKD_RacePageInput.h"
#include "gamelib/hud/pages/IKD_RacePageRace.h"
#include "gamelib/hud/tests/HudTestSupport.h"
#include "libs/plyxplayer/ZTransitionBehaviour.h"

namespace pagetest {

// Stands in for what a race page talks to, so a test can drive a page and see what it asked for.
// The race, input and file fakes answer from public fields that a test sets, and the race fake
// also counts or lists the requests it gets. RecordingFlow keeps the events that transitions
// raise. RacePageFixture puts the race and files into the shared page context, gives a fresh
// player the flow, and takes it all down afterwards. Input is left out: a test that needs it
// points the context at its own FakeInput.
class FakePageRace : public IKD_RacePageRace {
 public:
  explicit FakePageRace(hudtest::FakeRace* race) : m_poRace(race) {}
  IObject* GetNotifier() override { return m_poRace; }
  int32_t GetRaceState() const override { return state; }
  bool IsPaused() const override { return m_poRace->paused; }
  bool IsOnline() const override { return m_poRace->online; }
  bool IsSplitScreen() const override { return false; }
  int32_t GetVehicleCount() const override { return m_poRace->count; }
  // Answers -1 for a player without a vehicle. With the defaults, player 0 rides vehicle 0 and
  // player 1 gets -1 until a test sets secondHuman.
  int32_t GetHumanVehicleIndex(int32_t player) const override {
    return player == 0 ? human : player == 1 ? secondHuman : -1;
  }
  void SetStartTrigger(int32_t trigger) override {
    // The bound must match the size of triggers; a number outside 0 to 3 is dropped without being
    // counted.
    if (trigger >= 0 && trigger < 4) ++triggers[trigger];
  }
  void StartDemoRun() override {
    ++demoRuns;
    // Moves the state on at once, so a page that reads it after the call already sees the
    // countdown.
    state = kStateCountdown1;
  }
  void NextCameraView() override { ++viewChanges; }
  void SelectDefaultCamera() override { cameras.push_back("default"); }
  void SelectRaceView() override { cameras.push_back("race"); }
  void SetLookBack(bool on) override { lookBack = on; }
  void LaunchFromPit() override { ++pitExits; }
  void SetOrbitCamera(bool on) override { orbit += on ? 1 : -1; }
  int32_t GetFollowedVehicle() const override { return followed; }
  bool HasReplay() const override { return replay; }
  void StartReplayTransport() override { ++transportStarts; }
  // Both flags are needed: a play command sets replayRunning even when the race has no replay.
  bool IsReplayRunning() const override { return replay && replayRunning; }
  void ReplayCommand(int32_t command) override {
    replayCommands.push_back(command);
    // Play, restart and pause change the running flag; any other command is just recorded.
    if (command == kReplayPlay || command == kReplayRestart) replayRunning = true;
    if (command == kReplayPause) replayRunning = false;
  }
  // Counts up without wrapping and returns the new index, so from 0 the first call gives 1.
  int32_t NextReplayCamera() override { return ++replayCamera; }
  int32_t GetReplayCamera() const override { return replayCamera; }
  void SelectReplayCamera(int32_t index) override { replayCamera = index; }
  int32_t SelectReplayTvCamera() override { return replayCamera = tvCamera; }
  // The default zoomCamera of -1 matches no index from 0 up, so every such camera is kind 0 until
  // a test names one.
  int32_t GetReplayCameraKind() const override { return replayCamera == zoomCamera ? 1 : 0; }
  float GetFollowedFallTime() const override { return fallTime; }
  void SetReplayEffects(bool on) override { replayEffects.push_back(on); }
  void NextReplayRider() override {
    ++riderSteps;
    // Steps through the riders and wraps: with three vehicles, -1 goes to 0, then 1, 2 and 0
    // again.
    followed = followed + 1 < m_poRace->count ? followed + 1 : 0;
  }
  uint32_t GetFollowedVehicleFlags() const override {
    // followed may be -1, and vehicleFlags may be shorter than the field of riders, so both ends
    // are checked before indexing.
    return followed >= 0 && followed < static_cast<int32_t>(vehicleFlags.size()) ? vehicleFlags[followed] : 0u;
  }
  void SetReplayZoom(float input) override {
    zoom = input;
    ++zoomCalls;
  }

  int viewChanges = 0;
  std::vector<std::string> cameras;  // the start's camera requests, in order
  int pitExits = 0;
  int orbit = 0;  // orbit camera requests minus returns
  int32_t followed = -1;
  bool replay = false, replayRunning = false;
  int transportStarts = 0;
  std::vector<int32_t> replayCommands;
  int32_t replayCamera = 0;
  int32_t tvCamera = 0, zoomCamera = -1;  // the set's "Tv Cameras"; the one to zoom
  float fallTime = -1.0f;
  std::vector<uint32_t> vehicleFlags;  // by vehicle; none listed: 0
  int riderSteps = 0;
  float zoom = -1.0f;
  int zoomCalls = 0;
  std::vector<bool> replayEffects;
  bool lookBack = false;

  int32_t state = IKD_RacePageRace::kStateStarting;
  int32_t human = 0;
  int32_t secondHuman = -1;  // a split race's second player
  int triggers[4] = {0, 0, 0, 0};
  int demoRuns = 0;

 private:
  hudtest::FakeRace* m_poRace;
};

// Player 0's game actions, set by the test; other players have none.
class FakeInput : public IKD_RacePageInput {
 public:
  // Player 0 has an action of any name, even one for which GetActionValue just answers 0.
  bool ActionExists(int32_t player, const char*) override { return player == 0; }
  int32_t GetActionValue(int32_t player, const char* action) override {
    if (player != 0) return 0;
    const std::string a = action;
    return a == "GOTO_PAUSE" ? pause : a == "CAMERA_CYCLE" ? cycle : a == "CAMERA_BACK" ? back : 0;
  }
  // Reading does not use the presses up: the same number comes back on each call until the test
  // changes it.
  uint32_t GetActionPresses(int32_t player, const char* action) override {
    if (player != 0) return 0;
    const std::string a = action;
    return a == "GOTO_PAUSE" ? pausePresses : 0;
  }
  bool IsMapDeviceConnected(int32_t) override { return connected; }
  int32_t pause = 0, cycle = 0, back = 0;
  uint32_t pausePresses = 0;
  bool connected = true;
};

// Names files for view 0 alone; other views get null. The fields hold plain pointers, so a string
// put here must live as long as the pages may ask for it.
class FakeFiles : public IKD_RacePageFiles {
 public:
  const char* GetOverprintFile(int32_t view) override { return view == 0 ? overprint : nullptr; }
  const char* GetChangeSceneFile(int32_t view) override { return view == 0 ? changeScene : nullptr; }
  const char* GetEndRaceFile(int32_t view) override { return view == 0 ? endRace : nullptr; }
  const char* GetRPMGaugeFile(int32_t view) override { return view == 0 ? gauge : nullptr; }
  int32_t GetGaugeShiftPoint(int32_t) override { return shiftPoint; }
  const char* overprint = "Menu\\SC_OverPrint_qr.mwf";
  const char* gauge = nullptr;
  const char* changeScene = nullptr;
  int32_t shiftPoint = 13500;
  const char* endRace = "Menu\\end_race.mwf";
};

// The game flow as the pages' transitions reach it: every event accepted
// and remembered.
class RecordingFlow : public CKD_ZDefaultTransitionBehaviour {
 public:
  int Judge(const char*) override { return 1; }
  bool Raise(const char* name) override {
    // Stored as a std::string, so the record does not depend on the caller's buffer.
    raised.push_back(name);
    return true;
  }
  int Count(const std::string& name) const {
    int n = 0;
    for (const std::string& r : raised) n += r == name;
    return n;
  }
  std::vector<std::string> raised;
};

class RacePageFixture : public hudtest::HudFixture {
 protected:
  void SetUp() override {
    hudtest::HudFixture::SetUp();
    // A fatal assertion leaves just the function it is in, so a failed base SetUp has to be
    // noticed here before going on.
    if (HasFatalFailure()) return;
    char here[PATH_MAX];
    ASSERT_NE(getcwd(here, sizeof here), nullptr);
    m_sWhere = here;
    const char* bin = std::getenv("ORV_TEST_BIN");
    ASSERT_NE(bin, nullptr) << "run through ctest (ORV_TEST_BIN)";
    ASSERT_EQ(chdir(bin), 0) << bin;
    SKD_RacePageContext& c = CKD_RacePageContext::Get();
    // The context is shared by the whole process; c is a reference, so this clears whatever an
    // earlier test left in it.
    c = SKD_RacePageContext();
    c.race = &pageRace;
    c.files = &files;
    CKD_Layout_EnableDrawThreadsync::SetCounter(1);
    m_player.reset(new CKD_ZPlayer(nullptr));
    m_player->AttachCBView(&CreateRaceView);
    m_player->SetTransitionBehaviour(&flow);
  }
  void TearDown() override {
    // The player goes first because it holds the address of flow, and members of this class are
    // destroyed before those of its base.
    m_player.reset();
    // Drops the pointers to pageRace and files, which die with the fixture.
    CKD_RacePageContext::Get() = SKD_RacePageContext();
    CKD_Layout_EnableDrawThreadsync::SetCounter(0);
    Sync();
    // Still empty if SetUp stopped before reading the directory, as TearDown runs even after a
    // failed SetUp.
    if (!m_sWhere.empty()) {
      EXPECT_EQ(chdir(m_sWhere.c_str()), 0);
    }
    hudtest::HudFixture::TearDown();
  }
  // A failed load is id 0; it is reported but does not stop the test, and ViewOf turns that id
  // into null. The one step lets the page run its first frame before the caller looks at it.
  int Open(const char* name) {
    const int id = m_player->Load(name, 0, nullptr, 0, 0);
    EXPECT_NE(id, 0) << name;
    Step();
    return id;
  }
  template <class T>
  T* ViewOf(int id) {
    CKD_ZFlashFile* movie = id ? m_player->GetFlashFile(id) : nullptr;
    return movie ? dynamic_cast<T*>(movie->GetView()) : nullptr;
  }
  // One application frame: the menus' update and both synchronisations.
  void Step(float dt = 1.0f / 30.0f) {
    Frame(dt);
    Sync();
  }
  static void Sync() { CKD_Layout_EnableDrawThreadsync::Instance()->SynchronizeMT(); }

  // The base class is built first, so race already exists when its address is taken.
  FakePageRace pageRace{&race};
  FakeFiles files;
  RecordingFlow flow;

 private:
  std::string m_sWhere;
};

}  // namespace pagetest
