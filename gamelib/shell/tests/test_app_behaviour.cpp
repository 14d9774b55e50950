// The game module's behaviour and application object: the start-up flow,
// the frame limit, the exit countdown and the orderly shutdown.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "gamelib/files/MixArchive.h"
#include "gamelib/files/MixWriter.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/shell/app/AppBehaviour.h"
#include "engine/render/EndSession.h"
#include "engine/render/WindowMessages.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/app/CKD_InstanceLock.h"
#include "gamelib/shell/app/CKD_WindowAppBridge.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/app/QaMarker.h"
#include "gamelib/shell/app/CQRB09App.h"
#include "gamelib/shell/app/CReboot.h"
#include "gamelib/shell/app/FatalError.h"
#include "gamelib/shell/app/GameArchives.h"
#include "gamelib/shell/app/ModuleRegistrations.h"
#include "gamelib/shell/app/ShellReport.h"
#include "gamelib/shell/tests/ShellTestEnv.h"
#include "libs/physics/PhysicsMath.h"
#include "libs/plyxplayer/MwfWriter.h"
#include "libs/plyxplayer/ZBinParser.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZView.h"
#include "orv/Memory.h"
#include "pl/exit_code.h"

extern "C" bool CreateInterface(ORV::IBehaviourBase** out, ORV::IAllocator* allocator);
extern "C" void DestroyInterface(ORV::IBehaviourBase** object);

namespace {

TEST(FrameLimit, FromTheEnvironmentOrTheCommandLine) {
  const char* args[] = {"Launcher", "--frames", "12"};
  const char* bad[] = {"Launcher", "--frames", "x12"};
  const char* last[] = {"Launcher", "--frames"};
  EXPECT_EQ(qrb::ParseFrameLimit("600", args, 3), 600u);  // the environment wins
  EXPECT_EQ(qrb::ParseFrameLimit(nullptr, args, 3), 12u);
  EXPECT_EQ(qrb::ParseFrameLimit("", args, 3), 12u);
  EXPECT_EQ(qrb::ParseFrameLimit(nullptr, bad, 3), 0u);
  EXPECT_EQ(qrb::ParseFrameLimit(nullptr, last, 2), 0u);
  EXPECT_EQ(qrb::ParseFrameLimit("-5", args, 3), 0u);
  EXPECT_EQ(qrb::ParseFrameLimit(nullptr, args, 1), 0u);
}

TEST(FrameLimit, EntryPointsMakeAndReleaseTheBehaviour) {
  ORV::IBehaviourBase* behaviour = nullptr;
  ASSERT_TRUE(CreateInterface(&behaviour, ORV::IAllocator::Instance()));
  ASSERT_NE(behaviour, nullptr);
  EXPECT_TRUE(behaviour->IsEnabled());
  EXPECT_EQ(behaviour->GetAllocator(), ORV::IAllocator::Instance());
  // The tool interface answers its name in any letter case, nothing else.
  void* tool = nullptr;
  EXPECT_EQ(behaviour->GetInterface("GETTOOLINTERFACE", &tool), 1);
  EXPECT_NE(tool, nullptr);
  void* again = nullptr;
  EXPECT_EQ(behaviour->GetInterface("gettoolinterface", &again), 1);
  EXPECT_EQ(again, tool);
  void* untouched = &again;
  EXPECT_EQ(behaviour->GetInterface("getsomethingelse", &untouched), 0);
  EXPECT_EQ(untouched, &again);
  ORV::IBehaviourBase* kept = behaviour;
  kept->AddRef();
  DestroyInterface(&behaviour);  // drops one of the two references
  EXPECT_EQ(behaviour, nullptr);
  EXPECT_EQ(kept->GetRefCounter(), 1);
  DestroyInterface(&kept);
}

TEST(FrameLimit, CreateInterfaceWithoutAllocatorAnswersFalse) {
  ORV::IBehaviourBase* behaviour = nullptr;
  EXPECT_FALSE(CreateInterface(&behaviour, nullptr));
  EXPECT_EQ(behaviour, nullptr);
  EXPECT_FALSE(CreateInterface(nullptr, ORV::IAllocator::Instance()));
}

class GameApp : public shelltest::ShellEnv {
 protected:
  // The engine on the recording device with no display to show a box on.
  void StartHeadlessEngine() {
    display_ = std::getenv("DISPLAY") ? std::getenv("DISPLAY") : "";
    wayland_ = std::getenv("WAYLAND_DISPLAY") ? std::getenv("WAYLAND_DISPLAY") : "";
    unsetenv("DISPLAY");
    unsetenv("WAYLAND_DISPLAY");
    ASSERT_NO_FATAL_FAILURE(StartRecordingEngine());
  }
  // The engine, 32 x 32, on the platform's recording device.
  void StartRecordingEngine() {
    setenv("PL_GFX_BACKEND", "recording", 1);
    ORV::CEngine::ResetCallbacks();
    ORV::SEngineParams params;
    std::memset(&params, 0, sizeof params);
    params.width = 32;
    params.height = 32;
    ASSERT_EQ(engine.Initialize(&params), ORV::eEngineResult_Success);
    ASSERT_EQ(engine.InitRenderDevice(&params), ORV::eEngineResult_Success);
  }
  // After the engine's Terminate: its callbacks cleared, the display and
  // device back as they were.
  void RestoreDisplay() {
    ORV::CEngine::ResetCallbacks();
    unsetenv("PL_GFX_BACKEND");
    if (!display_.empty()) setenv("DISPLAY", display_.c_str(), 1);
    if (!wayland_.empty()) setenv("WAYLAND_DISPLAY", wayland_.c_str(), 1);
  }
  std::string display_, wayland_;
};

TEST_F(GameApp, TheQaMarkerIsLookedForAmongTheProgramsData) {
  EXPECT_FALSE(Shell::ProbeQaMarker());
  Write("Data/OfficQA.bin", "");  // letter case as the disk has it
  EXPECT_TRUE(Shell::ProbeQaMarker());
}

TEST_F(GameApp, OneCopyAtATimeHoldsTheSettingsFolder) {
  std::ofstream(m_dir + "/plain") << "x";
  CKD_InstanceLock first, second;
  EXPECT_EQ(first.Acquire(m_dir + "/settings/QRB09"), CKD_InstanceLock::eLock_Held);  // the folder is made
  EXPECT_EQ(second.Acquire(m_dir + "/settings/QRB09"), CKD_InstanceLock::eLock_Taken);
  EXPECT_FALSE(second.IsHeld());
  first.Release();
  EXPECT_EQ(second.Acquire(m_dir + "/settings/QRB09"), CKD_InstanceLock::eLock_Held);
  EXPECT_EQ(first.Acquire(m_dir + "/plain/QRB09"), CKD_InstanceLock::eLock_Unusable);
  EXPECT_EQ(first.Acquire(""), CKD_InstanceLock::eLock_Unusable);
}

// A second copy of the game starts nothing: it says why, ticks no
// application and leaves with a non-zero exit code.
TEST_F(GameApp, ASecondCopyEndsWithoutStartingAndWithAFailureCode) {
  fakes.launcher.dataPath = m_dir + "/settings";
  CKD_InstanceLock running;
  ASSERT_EQ(running.Acquire(fakes.launcher.dataPath), CKD_InstanceLock::eLock_Held);
  // The message goes to standard error, never to a box waiting for a click.
  ASSERT_NO_FATAL_FAILURE(StartHeadlessEngine());
  auto* behaviour = ORV::GMemNew<ORV::CAppBehaviour>(ORV::gmem, __FILE__, __LINE__, __func__,
                                                     ORV::IAllocator::Instance(), 0u);
  behaviour->SetEngine(&engine);
  testing::internal::CaptureStderr();
  for (int frame = 0; frame < 3; ++frame) behaviour->Update(0.0f, 0.016f);
  const std::string said = testing::internal::GetCapturedStderr();
  EXPECT_NE(said.find("Another Instance of Qrb09 is already running!"), std::string::npos) << said;
  EXPECT_EQ(behaviour->GetRunState(), ORV::CAppBehaviour::eRun_Exiting);
  EXPECT_EQ(behaviour->GetApp(), nullptr);
  EXPECT_TRUE(behaviour->HasAskedToClose());
  EXPECT_EQ(pl::GetExitCode(), ORV::CAppBehaviour::kExitStartFailed);
  pl::SetExitCode(0);
  engine.Terminate();
  behaviour->Release();
  RestoreDisplay();
  // Once the first copy has gone, a copy starts.
  running.Release();
  CKD_InstanceLock next;
  EXPECT_EQ(next.Acquire(fakes.launcher.dataPath), CKD_InstanceLock::eLock_Held);
}

// A small archive as the game's data: one entry, valid.
void WriteGameArchive(const char* path) {
  SMixWriterEntry entry;
  entry.m_sName = "Data\\probe.txt";
  entry.m_aData = {'o', 'k'};
  std::string error;
  ASSERT_TRUE(WriteMixArchive(path, {entry}, &error)) << error;
}

// The game's data is checked before the start: the list must read and name
// archives that open; otherwise the first file missing or damaged is named.
TEST_F(GameApp, TheArchiveCheckNamesTheFirstFileMissingOrDamaged) {
  enum EArchive { eNone, eGood, eJunk };
  const struct {
    const char* name;
    const char* list;  // null: no list file
    EArchive archive;
    bool ok;
    const char* failed;
  } cases[] = {
      {"no list", nullptr, eGood, false, "mixfiles.lst"},
      {"an empty list", "", eGood, false, "mixfiles.lst"},
      {"the archive missing", "Data.mix\n", eNone, false, "DATA.MIX"},
      {"the archive damaged", "Data.mix\n", eJunk, false, "DATA.MIX"},
      {"a second archive missing", "Data.mix\r\nTracks.mix\r\n", eGood, false, "TRACKS.MIX"},
      {"all there", "Data.mix\n", eGood, true, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::remove("mixfiles.lst");
    std::remove("Data.mix");
    if (c.list) Write("mixfiles.lst", c.list);
    if (c.archive == eGood) WriteGameArchive("Data.mix");
    if (c.archive == eJunk) Write("Data.mix", "not an archive at all, only text");
    std::string failed;
    EXPECT_EQ(Shell::CheckGameArchives(Shell::kArchiveListFile, &failed), c.ok);
    EXPECT_EQ(failed, c.failed);
    CMixerRTLib::ResetCache();
  }
}

// Without its data the game starts nothing: the player is told which file
// is missing, no application is ticked and the program ends with a failure
// code; data that fails to read later ends a running game the same way.
TEST_F(GameApp, MissingOrUnreadableDataIsToldAndEndsTheGame) {
  ASSERT_NO_FATAL_FAILURE(StartHeadlessEngine());
  Write("mixfiles.lst", "Data.mix\n");
  for (bool present : {false, true}) {
    SCOPED_TRACE(present ? "a read fails while the game runs" : "no archive");
    if (present) WriteGameArchive("Data.mix");
    auto* behaviour = ORV::GMemNew<ORV::CAppBehaviour>(ORV::gmem, __FILE__, __LINE__, __func__,
                                                       ORV::IAllocator::Instance(), 0u);
    behaviour->SetEngine(&engine);
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 3; ++frame) behaviour->Update(0.0f, 0.016f);
    if (present) {
      ASSERT_NE(behaviour->GetApp(), nullptr);
      EXPECT_EQ(behaviour->GetRunState(), ORV::CAppBehaviour::eRun_Running);
      // The file layer reports the failure from wherever the read ran.
      Shell::OnFatalFileError("Data\\Tracks\\ring.trk");
      Shell::OnFatalFileError("what followed from it");
      for (int frame = 0; frame < 2 + ORV::CAppBehaviour::kExitCountdown; ++frame) behaviour->Update(0.0f, 0.016f);
    }
    const std::string said = testing::internal::GetCapturedStderr();
    const char* named = present ? "Data\\Tracks\\ring.trk" : "DATA.MIX is missing or damaged";
    EXPECT_NE(said.find(named), std::string::npos) << said;
    EXPECT_EQ(said.find("what followed"), std::string::npos) << said;
    EXPECT_EQ(behaviour->GetRunState(), ORV::CAppBehaviour::eRun_Exiting);
    EXPECT_TRUE(behaviour->HasAskedToClose());
    EXPECT_EQ(pl::GetExitCode(), ORV::CAppBehaviour::kExitStartFailed);
    if (!present) {
      EXPECT_EQ(behaviour->GetApp(), nullptr);
    }
    pl::SetExitCode(0);
    behaviour->Terminate();
    behaviour->Release();
  }
  engine.Terminate();
  RestoreDisplay();
}

// Start-up past the save-space check to the legal notice, whose page holds
// the flow for its five seconds (the pages and the rest of the chain are
// the flow tests').
const std::vector<std::string> kStartup = {"StartGame",   "InitRPG_1a", "InitRPG_2a", "CheckAllSaveSpace",
                                           "AutoWarning", "StartGame2", "ZSLegals"};

TEST_F(GameApp, StartsTheFlowAndRunsItToRestInOneFrame) {
  IKD_GameApp* before = Shell::Neighbours().app;
  {
    ORV::CQRB09App app;
    ASSERT_TRUE(app.Init(&engine));
    EXPECT_EQ(Shell::Neighbours().app, &app);
    ASSERT_NE(app.GetController(), nullptr);
    const size_t states = app.GetController()->GetStateCount();
    app.GetController()->BuildStateGraph();  // a second call makes no states
    EXPECT_EQ(app.GetController()->GetStateCount(), states);
    app.Frame(0.016f);
    EXPECT_EQ(app.GetEnteredStates(), kStartup);
    app.Frame(0.016f);  // at rest: nothing new
    EXPECT_EQ(app.GetEnteredStates().size(), kStartup.size());
    // The restart service exists while the application runs; a restart
    // asked for does nothing on this platform.
    ASSERT_NE(CReboot::GetInstance(), nullptr);
    EXPECT_EQ(CReboot::GetInstance()->Reboot(), 0);
    EXPECT_EQ(CReboot::GetInstance()->Query(0, 0), -1);
    EXPECT_TRUE(app.GetController()->IsQuitAllowed());
    EXPECT_FALSE(app.IsQuitRequested());
    app.RequestExit();
    EXPECT_TRUE(app.IsQuitRequested());
    EXPECT_EQ(app.GetController()->m_iExitRequest, 1);
    app.Release();
    EXPECT_EQ(app.GetController(), nullptr);
    EXPECT_EQ(CReboot::GetInstance(), nullptr);
    EXPECT_EQ(Shell::Neighbours().app, before);
    app.Release();  // twice is harmless
  }
  EXPECT_EQ(Shell::Neighbours().app, before);
}

// Start-up and shutdown take their steps in one order: the registrations
// first and last, the file system before anything reads the game's data,
// the database before the state graph whose boot states read it, online
// play last; shutdown the menus before the flow they post to, the flow
// before the database it reads, the file system after every reader.
TEST_F(GameApp, StartUpAndShutdownTakeTheirStepsInOrder) {
  struct SRecorder {
    std::vector<std::string> steps;
    std::vector<std::string> unregistered;  // steps taken without the registrations
  } recorder;
  ORV::CQRB09App::SetStepHook(
      [](const char* step, void* user) {
        auto* r = static_cast<SRecorder*>(user);
        r->steps.push_back(step);
        if (Shell::ModuleRegistrationHolders() == 0) r->unregistered.push_back(step);
      },
      &recorder);
  {
    ORV::CQRB09App app;
    ASSERT_TRUE(app.Init(&engine));
    EXPECT_EQ(recorder.steps,
              (std::vector<std::string>{"registrations", "cursor", "reboot", "random seed", "race timing", "audio", "settings",
                                        "video", "file system", "qa marker", "database", "race resources", "menu system",
                                        "controller", "menu connection", "state graph", "online", "window hook"}));
    recorder.steps.clear();
    app.Release();
    EXPECT_EQ(recorder.steps,
              (std::vector<std::string>{"cursor", "window hook", "race", "menu system", "controller", "online",
                                        "database", "reboot", "settings", "audio", "video", "file system",
                                        "registrations"}));
  }
  ORV::CQRB09App::SetStepHook(nullptr, nullptr);
  EXPECT_EQ(recorder.unregistered, (std::vector<std::string>{"registrations"})) << "only before they are taken";
  EXPECT_EQ(Shell::ModuleRegistrationHolders(), 0);
}

// Without high-resolution textures every world the race loads takes its
// pictures of 512 texels or more from their second level down; with them,
// or without a settings record, pictures load whole. Shutdown lifts it.
TEST_F(GameApp, TheRaceTextureLimitFollowsTheHighResolutionSwitch) {
  const struct {
    const char* name;
    bool record;
    uint32_t hiRes;
    unsigned limit;
  } cases[] = {
      {"no settings record", false, 0, 0},
      {"high-resolution textures off", true, 0, 512},
      {"high-resolution textures on", true, 1, 0},
  };
  CRaceResourceHelper& helper = CRaceResourceHelper::GetInstance();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fakes.launcher.hasRecord = c.record;
    fakes.launcher.record.HiResTextures = c.hiRes;
    ORV::CQRB09App app;
    ASSERT_TRUE(app.Init(&engine));
    EXPECT_EQ(helper.GetTextureSizeLimit(), c.limit);
    EXPECT_EQ(helper.GetArchiveLoader().GetTextureSizeLimit(), c.limit) << "the loader every race world goes through";
    app.Release();
    EXPECT_EQ(helper.GetTextureSizeLimit(), 0u);
  }
}

// Start-up sets the race's fixed step, and the bike physics' time step
// with it (half a step: two substeps), whatever a race before it left.
TEST_F(GameApp, StartUpSetsTheRaceStepAndThePhysicsTimeStep) {
  for (float before : {30.0f, 240.0f}) {
    SetSimulationFrequency(before);
    *Physics::GetTimeStep() = 0.0f;  // as in a fresh process
    ORV::CQRB09App app;
    ASSERT_TRUE(app.Init(&engine));
    EXPECT_EQ(GetRaceTiming().m_fFrequency, 60.0f) << before;
    EXPECT_FLOAT_EQ(GetRaceTiming().m_fStep, 1.0f / 60.0f) << before;
    EXPECT_FLOAT_EQ(*Physics::GetTimeStep(), 0.5f / 60.0f) << before;
    app.Release();
  }
}

// The application's own loop runs frames until the quit request and
// answers its code.
TEST_F(GameApp, TheOwnLoopRunsFramesUntilTheQuitRequest) {
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  struct SLoop {
    ORV::CQRB09App* app;
    int loops;
  } loop{&app, 0};
  app.SetLoopCallback(
      [](void* user) {
        auto* l = static_cast<SLoop*>(user);
        if (++l->loops == 3) l->app->QuitRequest(7);
      },
      &loop);
  EXPECT_EQ(app.Run(), 7);
  EXPECT_EQ(loop.loops, 3);
  EXPECT_EQ(app.GetEnteredStates(), kStartup);  // the first frame ran the flow
  app.Release();
}

// A stalled frame (a long loading on a loaded machine) reaches the menus
// as one short step: a page's clocks count the time it was drawn through,
// not the stall. Frames within the bound reach them whole.
TEST_F(GameApp, AStalledFrameReachesTheMenusAsOneShortStep) {
  CMwfTimelineWriter timeline;
  for (int i = 0; i < 400; ++i) timeline.ShowFrame();
  WriteBytes("Menu/stall_probe.mwf", CMwfWriter::Movie(SMwfHeader(), timeline));
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  CKD_ZPlayer* player = app.GetMenuPlayer();
  ASSERT_NE(player, nullptr);
  const int id = player->Load("Menu\\stall_probe.mwf", 0, nullptr, 1, 0);
  ASSERT_NE(id, 0);
  player->LockFile(id);  // whatever the boot's states unload
  const auto movieFrames = [&] { return int{player->GetFlashFile(id)->GetParser()->GetMainFrameCounter()}; };
  app.Frame(0.0f);
  app.Frame(0.0f);
  const struct {
    const char* name;
    float frameTime;
    int movieFramesAtLeast, movieFramesAtMost;  // at 30 a second
  } cases[] = {
      {"a stall of five seconds: a quarter of a second", 5.0f, 7, 8},
      {"a frame within the bound: all of it", 0.2f, 5, 6},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const int before = movieFrames();
    app.Frame(c.frameTime);
    EXPECT_GE(movieFrames() - before, c.movieFramesAtLeast);
    EXPECT_LE(movieFrames() - before, c.movieFramesAtMost);
  }
  player->UnlockFile(id);
  app.Release();
}

// The pages read the race after the frame's race step, the step whose
// bikes and dashboard the frame draws: a page's update in a frame sees
// that frame's step already taken (the HUD showed the bike one step older
// than the dashboard).
TEST_F(GameApp, ThePagesReadTheRaceAfterTheFramesRaceStep) {
  CMwfTimelineWriter timeline;
  for (int i = 0; i < 400; ++i) timeline.ShowFrame();
  WriteBytes("Menu/race_probe.mwf", CMwfWriter::Movie(SMwfHeader(), timeline));
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  CKD_ZPlayer* player = app.GetMenuPlayer();
  ASSERT_NE(player, nullptr);
  // A page whose every update notes the race steps taken so far.
  static shelltest::CallLog* s_log = nullptr;
  static std::vector<int> s_seen;
  struct SProbe : CKD_ZView {
    using CKD_ZView::CKD_ZView;
    void Release() override { delete this; }
    void Update(float dt) override {
      s_seen.push_back(s_log->Count("Race.RaceFrame"));
      CKD_ZView::Update(dt);
    }
  };
  s_log = &fakes.log;
  s_seen.clear();
  const int id = player->Load(
      "Menu\\race_probe.mwf", 0, [](CKD_ZFlashFile* movie, const char*) -> CKD_ZView* { return new SProbe(movie); },
      1, 0);
  ASSERT_NE(id, 0);
  player->LockFile(id);
  app.Frame(0.0f);
  // A race runs: the flow steps it every frame.
  int raceObject = 0;
  fakes.race.race = reinterpret_cast<IObject*>(&raceObject);
  app.GetController()->m_iRaceFrameMode = 2;
  for (int frame = 0; frame < 3; ++frame) {
    s_seen.clear();
    app.Frame(1.0f / 30.0f);
    const int steps = fakes.log.Count("Race.RaceFrame");
    ASSERT_FALSE(s_seen.empty()) << frame;
    EXPECT_EQ(s_seen.back(), steps) << frame;
  }
  fakes.race.race = nullptr;
  player->UnlockFile(id);
  app.Release();
  s_log = nullptr;
}

// Two states that post on entry form a cycle: the frame stops after its
// bound, reports the state path once and the next frame goes on.
TEST_F(GameApp, ACycleOfPostingStatesEndsTheFrame) {
  CKD_GDController::CProceed cycleA, cycleB;
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  app.Frame(0.016f);
  CFSMState* rest = app.GetController()->GetCurrentState();
  ASSERT_NE(rest, nullptr);
  cycleA.SetName("CycleA");
  cycleB.SetName("CycleB");
  app.GetController()->AddState(&cycleA);
  app.GetController()->AddState(&cycleB);
  rest->AddTransition("LOOP", static_cast<FSMCondition>(nullptr), &cycleA);
  cycleA.AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), &cycleB);
  cycleB.AddTransition("PROCEED", static_cast<FSMCondition>(nullptr), &cycleA);
  app.GetController()->SetEvent("LOOP", 1);
  app.Frame(0.016f);  // returns
  EXPECT_NE(std::string(Shell::GetLastReport()).find("did not come to rest"), std::string::npos);
  const size_t entered = app.GetEnteredStates().size();
  app.Frame(0.016f);  // and the next frame runs again
  EXPECT_GT(app.GetEnteredStates().size(), entered);
  app.Release();
}

TEST_F(GameApp, TheEndStateAsksTheApplicationToQuit) {
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  CGDController::CEnd end;
  end.OnEnter();
  EXPECT_TRUE(app.IsQuitRequested());
  EXPECT_EQ(app.GetQuitCode(), 0);
}

// The window hook on the engine's window thread: nothing before the bridge
// exists, then each message as the table says, one event per
// synchronisation point.
TEST_F(GameApp, TheWindowHookHandsClosesAndMinimisingToTheFlow) {
  using Bridge = CKD_WindowAppBridge;
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  bool stop = false;
  EXPECT_EQ(ORV::CQRB09App::WindowHook(nullptr, ORV::kWM_Close, 0, 0, &stop, &app), 0);
  EXPECT_FALSE(stop);  // no bridge yet: the engine handles the close
  engine.SetMultiThreadStatus(ORV::eEngineMultiThread_Parallel);
  app.Frame(0.016f);
  Bridge* bridge = app.GetWindowBridge();
  ASSERT_NE(bridge, nullptr);
  struct SCase {
    const char* name;
    std::vector<std::pair<uint32_t, uintptr_t>> messages;
    bool stopped;
    int32_t event;
  };
  const SCase kCases[] = {
      {"close", {{ORV::kWM_Close, 0}}, true, Bridge::eEvent_Close},
      {"two closes in one frame", {{ORV::kWM_Close, 0}, {ORV::kWM_Close, 0}}, true, Bridge::eEvent_Close},
      {"minimised", {{ORV::kWM_Size, 1}}, false, Bridge::eEvent_FocusLost},
      {"close, then minimised", {{ORV::kWM_Close, 0}, {ORV::kWM_Size, 1}}, false, Bridge::eEvent_FocusLost},
      {"restored", {{ORV::kWM_Size, 0}}, false, Bridge::eEvent_None},
      {"a signal", {{ORV::kWM_EndSession, 0}}, true, Bridge::eEvent_End},
      {"close, then a signal", {{ORV::kWM_Close, 0}, {ORV::kWM_EndSession, 0}}, true, Bridge::eEvent_End},
      {"a signal, then minimised", {{ORV::kWM_EndSession, 0}, {ORV::kWM_Size, 1}}, false, Bridge::eEvent_End},
      {"Alt+Enter", {{ORV::kWM_SysKeyDown, ORV::kVK_Return}}, true, Bridge::eEvent_None},
      {"a key", {{ORV::kWM_KeyDown, 'A'}}, false, Bridge::eEvent_None},
  };
  for (const SCase& c : kCases) {
    SCOPED_TRACE(c.name);
    for (const auto& [message, wParam] : c.messages) {
      stop = !c.stopped;
      ORV::CQRB09App::WindowHook(nullptr, message, wParam, 0, &stop, &app);
    }
    EXPECT_EQ(stop, c.stopped);
    bridge->SynchronizeMT();
    EXPECT_EQ(bridge->GetCurrentEvent(), c.event);
    bridge->SynchronizeMT();
    EXPECT_EQ(bridge->GetCurrentEvent(), Bridge::eEvent_None);  // handed over once
  }
  // Once the exit is under way the behaviour's own close goes through.
  app.AllowClose();
  stop = false;
  ORV::CQRB09App::WindowHook(nullptr, ORV::kWM_Close, 0, 0, &stop, &app);
  EXPECT_FALSE(stop);
  bridge->SynchronizeMT();
  EXPECT_EQ(bridge->GetCurrentEvent(), Bridge::eEvent_None);
  app.Release();
}

// What the frame does with the event the bridge handed over.
TEST_F(GameApp, WindowEventsAskForOptionsOrTheQuitDialog) {
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  app.Frame(0.016f);
  CKD_FSMTag& tag = app.GetController()->GetTag(0);
  IObject race;
  // Focus lost: the race's options only while a race runs.
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_FocusLost);
  EXPECT_FALSE(tag.HasEvent());
  fakes.race.race = &race;
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_FocusLost);
  EXPECT_STREQ(tag.GetEvent(), "OPTIONS");
  tag.ClearEvent();
  fakes.race.race = nullptr;
  // A close with the quit dialog open does nothing.
  GameFlowFlags().m_bQuitDialogOpen = 1;
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_Close);
  EXPECT_FALSE(tag.HasEvent());
  EXPECT_FALSE(app.IsQuitRequested());
  GameFlowFlags().m_bQuitDialogOpen = 0;
  // A close while the threads run unsynchronised waits for them.
  engine.SetThreadSynchronization(false);
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_Close);
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_None);
  EXPECT_FALSE(tag.HasEvent());
  engine.SetThreadSynchronization(true);
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_None);
  EXPECT_STREQ(tag.GetEvent(), "QGE");
  EXPECT_TRUE(app.IsQuitRequested());
  EXPECT_FALSE(app.IsExitRequested());  // a question: the dialog decides
  tag.ClearEvent();
  // A close while the flow lets nobody quit (a loading page is up) is not
  // dropped: it asks once the flow can, and only once.
  app.GetController()->SetQuitAllowed(false);
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_Close);
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_None);
  EXPECT_FALSE(tag.HasEvent());
  app.GetController()->SetQuitAllowed(true);
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_None);
  EXPECT_STREQ(tag.GetEvent(), "QGE");
  tag.ClearEvent();
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_None);
  EXPECT_FALSE(tag.HasEvent());
  // A close while the flow's event slot holds another event (a page's
  // button) is not dropped: it asks once the flow has taken that one.
  app.GetController()->SetEvent("BTN_CHOICE1", 0, 0);
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_Close);
  EXPECT_STREQ(tag.GetEvent(), "BTN_CHOICE1");
  tag.ClearEvent();
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_None);
  EXPECT_STREQ(tag.GetEvent(), "QGE");
  tag.ClearEvent();
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_None);
  EXPECT_FALSE(tag.HasEvent());
  // One that waits while the quit dialog opens is answered by it.
  app.GetController()->SetQuitAllowed(false);
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_Close);
  GameFlowFlags().m_bQuitDialogOpen = 1;
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_None);
  GameFlowFlags().m_bQuitDialogOpen = 0;
  app.GetController()->SetQuitAllowed(true);
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_None);
  EXPECT_FALSE(tag.HasEvent());
  // Once the exit is decided closes are dropped.
  app.RequestExit();
  app.OnWindowEvent(CKD_WindowAppBridge::eEvent_Close);
  EXPECT_FALSE(tag.HasEvent());
  app.Release();
}

// A signal decides the exit at once, even while a loading runs or the quit
// dialog is up: nobody is there to answer it.
TEST_F(GameApp, TheSessionsEndDecidesTheExitWithoutAQuestion) {
  for (const bool loading : {false, true}) {
    SCOPED_TRACE(loading ? "during a loading" : "at rest");
    ORV::CQRB09App app;
    ASSERT_TRUE(app.Init(&engine));
    app.Frame(0.016f);
    engine.SetThreadSynchronization(!loading);
    GameFlowFlags().m_bQuitDialogOpen = loading ? 1 : 0;
    app.OnWindowEvent(CKD_WindowAppBridge::eEvent_End);
    EXPECT_TRUE(app.IsExitRequested());
    EXPECT_TRUE(app.IsQuitRequested());
    EXPECT_FALSE(app.GetController()->GetTag(0).HasEvent());  // no quit dialog
    GameFlowFlags().m_bQuitDialogOpen = 0;
    engine.SetThreadSynchronization(true);
    app.Release();
  }
}

// The session's end reaches the next frame through the window hook even
// while a loading page holds the threads unsynchronised (the bridge moves
// nothing then), with the quit dialog up or not.
TEST_F(GameApp, ASignalDuringALoadingEndsWithoutWaitingForIt) {
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  engine.SetMultiThreadStatus(ORV::eEngineMultiThread_Parallel);
  app.Frame(0.016f);
  ASSERT_NE(app.GetWindowBridge(), nullptr);
  engine.SetThreadSynchronization(false);
  GameFlowFlags().m_bQuitDialogOpen = 1;
  bool stop = false;
  ORV::CQRB09App::WindowHook(nullptr, ORV::kWM_EndSession, 0, 0, &stop, &app);
  EXPECT_TRUE(stop);
  app.Frame(0.016f);
  EXPECT_TRUE(app.IsExitRequested());
  GameFlowFlags().m_bQuitDialogOpen = 0;
  engine.SetThreadSynchronization(true);
  app.Release();
}

// A signal in the frame whose flow takes the quit question's No (a key
// pressed before it) still ends the game: the answer takes back no exit.
TEST_F(GameApp, ASignalInTheFrameOfTheQuestionsNoStillEnds) {
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  engine.SetMultiThreadStatus(ORV::eEngineMultiThread_Parallel);
  app.Frame(0.016f);
  ASSERT_NE(app.GetWindowBridge(), nullptr);
  app.GetController()->SetEvent("QGE", 0, 0);
  app.Frame(0.016f);
  ASSERT_TRUE(GameFlowFlags().m_bQuitDialogOpen);
  bool stop = false;
  ORV::CQRB09App::WindowHook(nullptr, ORV::kWM_EndSession, 0, 0, &stop, &app);
  app.GetController()->SetEvent("BTN_CHOICE2", 1, 0);
  app.Frame(0.016f);
  EXPECT_FALSE(GameFlowFlags().m_bQuitDialogOpen);  // the No was taken
  EXPECT_TRUE(app.IsExitRequested());
  GameFlowFlags().m_bQuitDialogOpen = 0;
  app.Release();
}

// The first frame and the first after a loading run with no time step.
TEST_F(GameApp, TheFirstFrameAfterALoadingHasNoTimeStep) {
  ORV::CQRB09App app;
  ASSERT_TRUE(app.Init(&engine));
  const float kSteps[] = {0.016f, 0.016f, 0.5f, 0.016f};
  const float kRun[] = {0.0f, 0.016f, 0.0f, 0.016f};
  for (size_t i = 0; i < std::size(kSteps); ++i) {
    if (i == 2) app.LoadingFinished();
    app.Frame(kSteps[i]);
    EXPECT_FLOAT_EQ(app.GetLastFrameTime(), kRun[i]) << "frame " << i;
  }
  app.Release();
}

// Four frames in parallel mode on the platform's recording device: the
// limit raises the exit request, the countdown runs, and the behaviour's
// single close ends the engine's loop; Terminate shuts the application down.
TEST_F(GameApp, TheFrameLimitExitsThroughTheCountdownAndOneClose) {
  IKD_GameApp* before = Shell::Neighbours().app;
  {
    ASSERT_NO_FATAL_FAILURE(StartRecordingEngine());
    // The game's data as the program finds it beside itself.
    Write("mixfiles.lst", "Data.mix\n");
    WriteGameArchive("Data.mix");
    auto* behaviour = ORV::GMemNew<ORV::CAppBehaviour>(ORV::gmem, __FILE__, __LINE__, __func__,
                                                       ORV::IAllocator::Instance(), 4u);
    behaviour->SetEngine(&engine);
    ORV::CEntity* entity = ORV::CEntityManager::Create();
    ORV::CAIBase* ai = ORV::CAIManager::Create();
    engine.GetEntityManager().Add(entity);
    engine.GetEntityManager().GetAIManager().Add(ai);
    ai->SetBehaviour(behaviour);
    entity->SetAI(ai);
    entity->Release();
    ai->Release();
    engine.SetMultiThreadStatus(ORV::eEngineMultiThread_Parallel);
    EXPECT_EQ(engine.Run(), ORV::eEngineResult_Success);
    EXPECT_TRUE(behaviour->HasAskedToClose());
    EXPECT_EQ(behaviour->GetRunState(), ORV::CAppBehaviour::eRun_Exiting);
    ASSERT_NE(behaviour->GetApp(), nullptr);
    EXPECT_EQ(behaviour->GetApp()->GetEnteredStates(), kStartup);
    // The close is taken at the next message pump: at most one more frame.
    EXPECT_GE(behaviour->GetFrames(), 4u + ORV::CAppBehaviour::kExitCountdown);
    EXPECT_LE(behaviour->GetFrames(), 5u + ORV::CAppBehaviour::kExitCountdown);
    engine.Terminate();
    behaviour->Terminate();
    EXPECT_EQ(behaviour->GetApp(), nullptr);
    EXPECT_EQ(Shell::Neighbours().app, before);
    behaviour->Release();
  }
  ORV::CEngine::ResetCallbacks();
  unsetenv("PL_GFX_BACKEND");
}

}  // namespace
