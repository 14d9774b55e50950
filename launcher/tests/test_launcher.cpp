// The launcher's start-up sequence with a scripted settings library and
// window framework.
#include <gtest/gtest.h>

#include "../../engine/runtime/tests/audio_settings_file.h"

#include <string>
#include <vector>

#include "engine/runtime/tests/FakeFramework.h"
#include "launcher/LauncherApp.h"
#include "pl/exit_code.h"
#include "pl/file.h"

namespace {

using launcher::SLauncherOptions;
using rt_test::EventLog;
using rt_test::FakeFramework;

// ---------------------------------------------------------------- scripted settings library

struct Settings {
  bool modulePresent = true;
  // Dialog hands this straight back. With 1 the launcher goes on to start the engine; with 2 it
  // ends before making one.
  int32_t dialogResult = 1;
  // False makes Resolution and the Getter instances fail without touching their outputs, so the
  // launcher's own defaults show through.
  bool gettersWork = true;
  uint32_t width = 1280, height = 720, vsync = 0, windowed = 1, refresh = 75, voices = 24, mute = 1;
  // Dialog and ModuleCheck append here in call order. The getters leave no entry, so a test can
  // compare the whole list with the steps it expects.
  std::vector<std::string> calls;
  std::string checkedFile;
};
// The callbacks below take no user argument, so the scripted values reach them through this
// pointer. The fixture sets it before a test body runs and clears it afterwards; the callbacks
// dereference it unchecked.
Settings* g_settings = nullptr;

int32_t Dialog() {
  g_settings->calls.push_back("dialog");
  return g_settings->dialogResult;
}
bool ModuleCheck(const char* file) {
  g_settings->calls.push_back("module check");
  g_settings->checkedFile = file;
  return g_settings->modulePresent;
}
bool Resolution(uint32_t* w, uint32_t* h) {
  if (!g_settings->gettersWork) return false;
  *w = g_settings->width;
  *h = g_settings->height;
  return true;
}
// The member pointer is a template argument, so each field gets an ordinary function of its own
// whose address fits a plain function pointer.
template <uint32_t Settings::*Field>
bool Getter(uint32_t* out) {
  if (!g_settings->gettersWork) return false;
  *out = g_settings->*Field;
  return true;
}

SLauncherOptions MakeOptions() {
  SLauncherOptions o;
  // The list is positional and its last five entries share one signature, so swapping two of them
  // would still compile and give the launcher the wrong setting.
  o.setupbox = {&Dialog,
                &ModuleCheck,
                &Resolution,
                &Getter<&Settings::vsync>,
                &Getter<&Settings::windowed>,
                &Getter<&Settings::refresh>,
                &Getter<&Settings::voices>,
                &Getter<&Settings::mute>};
  return o;
}

// What the engine looked like when the launcher was about to shut it down.
struct Observed {
  // An input, unlike the results below: the fixture fills it in and Prepare passes it to the
  // engine.
  FakeFramework* framework = nullptr;
  bool prepared = false;
  bool initialized = false;
  bool multiThreadParallel = false;
  bool audio = false;
  ORV::SEngineParams params{};
  unsigned entities = 0;
  std::string entityName;
  bool behaviourWired = false;
  // Stays at -1 when the plug-in's counters could not be read, which keeps that case apart from a
  // behaviour that had zero updates.
  int behaviourUpdates = -1;
  bool terminated = false;
};

// Installed as the prepareEngine hook. The prepared flag also tells a test whether the launcher
// got as far as having an engine at all.
void Prepare(ORV::CEngine* engine, void* user) {
  auto* o = static_cast<Observed*>(user);
  o->prepared = true;
  engine->SetFramework(o->framework);
}

// BeforeShutdown reads this through a void pointer from the plug-in's "stats" interface, so the
// order and types of the members have to match the record the plug-in exposes.
struct SPluginStats {
  int created, destroyed, updates, terminates;
};

// Copies what the tests need out of the engine while it still runs, because they look at the
// record after LauncherMain has returned.
void BeforeShutdown(ORV::CEngine* engine, void* user) {
  auto* o = static_cast<Observed*>(user);
  o->initialized = engine->IsInitialized();
  o->multiThreadParallel = engine->GetMultiThreadStatus() == ORV::eEngineMultiThread_Parallel;
  o->audio = engine->GetAudioDevice() != nullptr;
  engine->GetEngineParameters(o->params);
  o->entities = engine->GetEntityManager().GetSize();
  // Without a loaded module there may be no entity to ask; the name, the wiring flag and the
  // update count then keep their initial values.
  if (o->entities) {
    ORV::CEntity* entity = engine->GetEntityManager().GetAt(0);
    o->entityName = entity->GetName().c_str();
    ORV::IBehaviourBase* behaviour = entity->GetAI() ? entity->GetAI()->GetBehaviour() : nullptr;
    o->behaviourWired = behaviour && behaviour->GetEngine() == engine;
    void* stats = nullptr;
    if (behaviour && behaviour->GetInterface("stats", &stats) == 1)
      o->behaviourUpdates = static_cast<SPluginStats*>(stats)->updates;
  }
}

class LauncherTest : public ::testing::Test {
 protected:
  LauncherTest() : framework(&log) {
    g_settings = &settings;
    // The callbacks belong to the class and not to one engine, so those left by an earlier test
    // would carry over into this one. The destructor resets them again.
    ORV::CEngine::ResetCallbacks();
    // LauncherMain changes the working directory to the program's folder, so the starting one is
    // kept here for the destructor to restore.
    pl::GetCurrentDir(&startDir);
    observed.framework = &framework;
    options = MakeOptions();
    options.prepareEngine = &Prepare;
    options.beforeShutdown = &BeforeShutdown;
    options.user = &observed;
    // The behaviour plug-in of the runtime's tests plays the game module.
    options.executablePath = std::string(LAUNCHER_TEST_PLUGIN_DIR) + "/Launcher";
    // The file name goes to the scripted module check, while this name selects the plug-in to
    // load, so a test can make one step fail without the other.
    options.moduleName = "rtplugin_good";
    options.moduleFile = "librtplugin_good.so";
  }
  ~LauncherTest() override {
    pl::SetCurrentDir(startDir.c_str());
    ORV::CEngine::ResetCallbacks();
    g_settings = nullptr;
  }

  AudioSettingsFile audioSettings{LAUNCHER_TEST_PLUGIN_DIR};
  Settings settings;
  EventLog log;
  FakeFramework framework;
  Observed observed;
  SLauncherOptions options;
  std::string startDir;
};

// 1400x900 lies just over the limit with 1.5556. Of the narrow sizes, 1024x768 and 1152x864 give
// 1.333 and 1280x1024 gives 1.25.
TEST(LauncherRules, WideScreenAboveOnePointFiveFiveFive) {
  struct Case {
    uint32_t w, h;
    bool wide;
  } cases[] = {{1024, 768, false}, {1280, 1024, false}, {1152, 864, false}, {1280, 720, true},
               {1440, 900, true},  {1680, 1050, true},  {1400, 900, true}};
  for (const Case& c : cases) EXPECT_EQ(launcher::IsWideScreen(c.w, c.h), c.wide) << c.w << "x" << c.h;
}

// A program directly under the root keeps the slash as its folder, while a bare file name gives an
// empty string.
TEST(LauncherRules, FolderOfAProgramPath) {
  EXPECT_EQ(launcher::FolderOf("/opt/qrb/Launcher"), "/opt/qrb");
  EXPECT_EQ(launcher::FolderOf("/Launcher"), "/");
  EXPECT_EQ(launcher::FolderOf("Launcher"), "");
  EXPECT_EQ(launcher::FolderOf(""), "");
}

TEST_F(LauncherTest, DeviceSettingsForceTheRefreshRateOnlyInFullScreen) {
  // The callback reads the settings library of the running sequence, so it
  // is seen through the settings the framework was handed.
  settings.windowed = 0;
  settings.refresh = 75;
  settings.width = 640;
  settings.height = 480;
  framework.quitAfterFrames = 1;
  ASSERT_EQ(launcher::LauncherMain(options), 0);
  EXPECT_EQ(framework.settings.behaviorFlags & ORV::kDeviceCreateMultithreaded, ORV::kDeviceCreateMultithreaded);
  EXPECT_TRUE(framework.settings.pp.enableAutoDepthStencil);
  EXPECT_EQ(framework.settings.pp.autoDepthStencilFormat, ORV::kFormatD24S8);
  EXPECT_EQ(framework.settings.pp.backBufferFormat, ORV::kFormatA8R8G8B8);
  EXPECT_EQ(framework.settings.pp.fullScreenRefreshRate, 75u);
  EXPECT_FALSE(framework.settings.pp.windowed);
}

// The scripted refresh rate is 75 here too, so the expected 0 shows that a window does not take it
// over.
TEST_F(LauncherTest, WindowedKeepsTheEnginesRefreshRate) {
  settings.windowed = 1;
  framework.quitAfterFrames = 1;
  ASSERT_EQ(launcher::LauncherMain(options), 0);
  EXPECT_EQ(framework.settings.pp.fullScreenRefreshRate, 0u);
  EXPECT_TRUE(framework.settings.pp.windowed);
  // Without a record nothing changes and the answer is still true.
  EXPECT_TRUE(launcher::ModifyDeviceSettings(nullptr, nullptr));
}

TEST_F(LauncherTest, MissingModuleEndsWithMinusOneBeforeTheDialog) {
  settings.modulePresent = false;
  options.moduleFile = "libqrb2009.so";
  EXPECT_EQ(launcher::LauncherMain(options), -1);
  EXPECT_EQ(settings.calls, std::vector<std::string>{"module check"});
  EXPECT_EQ(settings.checkedFile, "libqrb2009.so");
  EXPECT_FALSE(observed.prepared);
  // The working directory became the program's folder first.
  std::string dir;
  pl::GetCurrentDir(&dir);
  EXPECT_EQ(dir, LAUNCHER_TEST_PLUGIN_DIR);
}

// Cancelling is a normal end, hence 0 where a missing module gives -1.
TEST_F(LauncherTest, CancelledDialogEndsWithZeroAndNoEngine) {
  settings.dialogResult = 2;
  EXPECT_EQ(launcher::LauncherMain(options), 0);
  // The extra parentheses keep the comma inside the braces from splitting the macro's arguments.
  EXPECT_EQ(settings.calls, (std::vector<std::string>{"module check", "dialog"}));
  EXPECT_FALSE(observed.prepared);
  EXPECT_TRUE(framework.title.empty());  // no window was made
}

// FolderOf gives an empty string for this path, so the working directory stays where the test
// began, yet the check still runs and its failure decides the result.
TEST_F(LauncherTest, PathWithoutAFolderStillChecksTheModuleInTheCurrentDirectory) {
  options.executablePath = "Launcher";
  settings.modulePresent = false;
  EXPECT_EQ(launcher::LauncherMain(options), -1);
  EXPECT_EQ(settings.calls, std::vector<std::string>{"module check"});
  std::string dir;
  pl::GetCurrentDir(&dir);
  EXPECT_EQ(dir, startDir);
}

TEST_F(LauncherTest, StartsTheEngineLoadsTheModuleRunsAndShutsDown) {
  framework.quitAfterFrames = 3;
  EXPECT_EQ(launcher::LauncherMain(options), 0);
  EXPECT_TRUE(observed.prepared);
  EXPECT_TRUE(observed.initialized);
  EXPECT_TRUE(observed.multiThreadParallel);
  EXPECT_TRUE(observed.audio);
  EXPECT_EQ(framework.title, u"QRB(TM)09");
  EXPECT_TRUE(framework.fixedSize);
  EXPECT_EQ(observed.params.width, 1280u);
  EXPECT_EQ(observed.params.height, 720u);
  EXPECT_TRUE(observed.params.wideScreen);
  EXPECT_FALSE(observed.params.fullScreen);
  EXPECT_EQ(observed.params.colourBits, 32u);
  EXPECT_EQ(observed.params.depthBits, 24u);
  EXPECT_EQ(observed.params.verticalSync, 0u);
  EXPECT_EQ(observed.entities, 1u);
  EXPECT_EQ(observed.entityName, "Qrb2009Behaviour");
  EXPECT_TRUE(observed.behaviourWired);
  EXPECT_EQ(observed.behaviourUpdates, 3);  // once per frame, on the update thread
  EXPECT_EQ(framework.frames, 3u);
  EXPECT_TRUE(framework.shutDown);
}

// A game that could not start sets the program's exit code before the
// window closes: the program ends with it.
TEST_F(LauncherTest, TheEnginesExitCodeBecomesTheProgramsExitCode) {
  framework.quitAfterFrames = 1;
  // This replaces the fixture's hook, so it calls BeforeShutdown itself to keep the record filled.
  options.beforeShutdown = [](ORV::CEngine* engine, void* user) {
    BeforeShutdown(engine, user);
    pl::SetExitCode(1);
  };
  EXPECT_EQ(launcher::LauncherMain(options), 1);
  EXPECT_TRUE(framework.shutDown);
  pl::SetExitCode(0);  // each run starts from 0 again in any case
}

// A device that cannot be created is not reported through the exit code: the result is still 0,
// with no frame run.
TEST_F(LauncherTest, FailedEngineStepSkipsTheLoopButStillShutsDown) {
  framework.failCreateDevice = true;
  EXPECT_EQ(launcher::LauncherMain(options), 0);
  EXPECT_TRUE(observed.prepared);
  EXPECT_FALSE(observed.audio);  // start-up stopped before the audio device
  EXPECT_EQ(observed.entities, 0u);
  EXPECT_EQ(framework.frames, 0u);
  EXPECT_TRUE(framework.shutDown);
}

// The scripted values are 1280x720, windowed and without vertical sync, so each default expected
// here differs from what a working getter would have delivered.
TEST_F(LauncherTest, FailingGettersKeepTheLaunchersDefaults) {
  settings.gettersWork = false;
  framework.quitAfterFrames = 1;
  EXPECT_EQ(launcher::LauncherMain(options), 0);
  EXPECT_EQ(observed.params.width, 1024u);
  EXPECT_EQ(observed.params.height, 768u);
  EXPECT_TRUE(observed.params.fullScreen);
  EXPECT_EQ(observed.params.verticalSync, 1u);
  EXPECT_FALSE(observed.params.wideScreen);
  // Full screen with a failing refresh-rate getter lets the device choose.
  EXPECT_EQ(framework.settings.pp.fullScreenRefreshRate, 0u);
}

// The scripted module check still passes, so the failure comes from loading the plug-in by name;
// both frames run without an entity.
TEST_F(LauncherTest, AModuleThatCannotBeLoadedLeavesTheEngineRunningWithoutIt) {
  options.moduleName = "rtplugin_absent";
  framework.quitAfterFrames = 2;
  EXPECT_EQ(launcher::LauncherMain(options), 0);
  EXPECT_EQ(observed.entities, 0u);
  EXPECT_EQ(framework.frames, 2u);
}

}  // namespace
