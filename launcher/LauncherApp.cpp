/*
 * Runs the game from the program's path to its exit code: LauncherMain sets the working directory,
 * checks for the module, shows the settings dialog and then drives one CLauncher through creating,
 * initialising, running and terminating its engine. The stored settings reach the engine in two
 * ways, through the parameters filled in by InitEngine and through ModifyDeviceSettings, which
 * reads the settings table from a file-wide pointer. That pointer is valid only during
 * LauncherMain. A failed engine start skips the main loop but not the shutdown, while a missing
 * sound device or an unloadable game module does not stop the run.
 */
#include "launcher/LauncherApp.h"

#include <cstdio>
#include <cstring>

#include "orv/Memory.h"
#include "orv/Object.h"
#include "pl/exit_code.h"
#include "pl/file.h"
#include "pl/module.h"

namespace launcher {

namespace {

// The settings library of the running sequence (read by ModifyDeviceSettings,
// which the engine calls with the engine as its context).
const SSetupboxApi* g_setupbox = nullptr;

constexpr const char* kWindowTitle = "QRB(TM)09";
constexpr const char* kAudioGlobalSettings = "Media\\Audio\\PC_ORV\\XACTGlobalSettings.xgs";

}  // namespace

// For example "/opt/game/run" gives "/opt/game", "/run" gives "/" and "run" gives "".
std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return std::string();
  // A program in the root folder: cutting the separator would leave nothing.
  return slash == 0 ? std::string("/") : path.substr(0, slash);
}

// 1280x800 is 1.6 and counts as wide, 1024x768 is about 1.33 and does not. The height must not be
// 0.
bool IsWideScreen(uint32_t width, uint32_t height) {
  const float ratio = static_cast<float>(width) / static_cast<float>(height);
  return ratio > 1.555f;
}

bool ModifyDeviceSettings(ORV::SDeviceSettings* settings, void*) {
  if (!settings) return true;
  // Or-ed in, so the behaviour flags already chosen are kept.
  settings->behaviorFlags |= ORV::kDeviceCreateMultithreaded;
  settings->pp.enableAutoDepthStencil = true;
  settings->pp.autoDepthStencilFormat = ORV::kFormatD24S8;
  settings->pp.backBufferFormat = ORV::kFormatA8R8G8B8;
  uint32_t windowed = 0;
  // A missing or failing export counts as full screen, the same default InitEngine starts from.
  if (!g_setupbox || !g_setupbox->GetVideoWindowedState || !g_setupbox->GetVideoWindowedState(&windowed))
    windowed = 0;
  // In a window the refresh rate already in the settings is left alone.
  if (windowed == 0) {
    uint32_t rate = 0;
    if (!g_setupbox || !g_setupbox->GetVideoDeviceRefreshRate || !g_setupbox->GetVideoDeviceRefreshRate(&rate))
      rate = 0;  // lets the device choose
    settings->pp.fullScreenRefreshRate = rate;
  }
  return true;
}

// ---------------------------------------------------------------- CLauncher

CLauncher::CLauncher(const SLauncherOptions& options)
    : m_oOptions(options),
      m_pEngine(nullptr),
      m_bCommandLine(!options.commandLine.empty()),
      m_sCommandLine(options.commandLine) {
  std::memset(&m_oParams, 0, sizeof m_oParams);
}

// This only frees the engine; ShutdownEngine has to come first to terminate it. m_oOptions is a
// reference, so the caller's options must outlive the launcher.
CLauncher::~CLauncher() { DestroyEngine(); }

// The result of LoadGameBehaviour is ignored: only a failed engine start gives -1. LauncherMain
// makes these calls itself, because it needs its own steps between them.
int32_t CLauncher::Init() {
  CreateEngine();
  if (!InitEngine()) return -1;
  LoadGameBehaviour();
  return 1;
}

int32_t CLauncher::Shutdown() {
  ShutdownEngine();
  return 1;
}

// To be called once per launcher, since m_pEngine is overwritten without freeing an earlier
// engine. The prepareEngine hook sees the engine constructed but not yet initialised.
void CLauncher::CreateEngine() {
  ORV::Object::EnableInstancesRegistry(true);
  ORV::Object::SetMaxDumpedObjectsNumber(100);
  m_pEngine = ORV::GMemNew<ORV::CEngine>(ORV::gmem, __FILE__, __LINE__, __func__);
  if (m_pEngine && m_oOptions.prepareEngine) m_oOptions.prepareEngine(m_pEngine, m_oOptions.user);
}

bool CLauncher::InitEngine() {
  ORV::CEngine* engine = m_pEngine;
  if (!engine) return false;
  if (engine->InitFileSystem() != ORV::eEngineResult_Success) return false;
  engine->SetEngineLogConfiguration("", "QRB09_Launcher", false, false, "", 0, 0);

  const SSetupboxApi& sbx = m_oOptions.setupbox;
  // These values stand for exports missing from the table: 1024x768, vertical sync on, full
  // screen, sound not muted.
  uint32_t width = 1024, height = 768, vsync = 1, windowed = 0, voices = 0, mute = 0;
  if (sbx.GetVideoDeviceResolution) sbx.GetVideoDeviceResolution(&width, &height);
  if (sbx.GetVideoVSyncState) sbx.GetVideoVSyncState(&vsync);
  if (sbx.GetVideoWindowedState) sbx.GetVideoWindowedState(&windowed);
  if (sbx.GetAudioVoices) sbx.GetAudioVoices(&voices);
  if (sbx.GetAudioMute) sbx.GetAudioMute(&mute);

  ORV::SEngineParams& p = m_oParams;
  std::memset(&p, 0, sizeof p);
  p.title = kWindowTitle;
  p.fixedSizeWindow = true;
  p.width = width;
  p.height = height;
  p.colourBits = 32;
  p.depthBits = 24;
  p.fullScreen = windowed == 0;
  p.wideScreen = IsWideScreen(width, height);
  p.verticalSync = vsync;

  // Registered before InitRenderDevice, so that the callback is in place when the device is made.
  engine->SetCallback(ORV::eEngineCallback_ModifyDeviceSettings, reinterpret_cast<void*>(&ModifyDeviceSettings),
                      engine);
  if (engine->Initialize(&p) != ORV::eEngineResult_Success) return false;
  engine->SetCoordSystemType(ORV::eCoordSystem_LeftHanded);
  if (engine->InitRenderDevice(&p) != ORV::eEngineResult_Success) return false;
  engine->ShowLogo(true);

  ORV::SAudioParams audio;
  std::memset(&audio, 0, sizeof audio);
  audio.speakerConfig = ORV::eAudioSpeakerConfig_Default;
  std::snprintf(audio.globalSettingsFile, sizeof audio.globalSettingsFile, "%s", kAudioGlobalSettings);
  audio.mute = mute != 0;
  audio.voices = voices;
  // Without sound the game still runs: the sound library goes silent.
  if (engine->InitAudioDevice(&audio) != ORV::eEngineResult_Success)
    std::fprintf(stderr, "Launcher: the audio device could not be started; the game runs without sound\n");

  engine->SetMultiThreadStatus(ORV::eEngineMultiThread_Parallel);
  return true;
}

// Needs an engine that InitEngine has started, as m_pEngine is used unchecked. The answer is also
// false when the module loads but offers no interface.
bool CLauncher::LoadGameBehaviour() {
  ORV::CEngine* engine = m_pEngine;
  ORV::CBehavioursManager& behaviours = engine->GetEntityManager().GetBehavioursManager();
  behaviours.SetManagerAllocator(engine->GetMemoryManager());
  // An explicit folder: the module is never looked up through the library
  // search path. The working directory is the launcher's folder (or, when
  // that could not be set, whatever it was).
  std::string folder;
  if (!pl::GetCurrentDir(&folder) || folder.empty()) folder.assign(1, '.');
  // The folder handed over ends in exactly one added separator at most: "/opt/game" becomes
  // "/opt/game/", and "/" stays as it is.
  if (folder.back() != '/') folder += '/';
  behaviours.SetWorkingDirectory(folder.c_str());
  ORV::TString<char> name(m_oOptions.moduleName);
  ORV::CBehaviour* record = behaviours.LoadBehaviour(name);
  if (!record) {
    std::fprintf(stderr, "Launcher: the game module %s could not be loaded (%s); the engine runs without it\n",
                 behaviours.GetModulePath(name).c_str(), pl::ModuleLastError());
    return false;
  }
  ORV::IBehaviourBase* behaviour = record->GetInterface();
  if (behaviour) {
    ORV::CEntity* entity = ORV::CEntityManager::Create();
    ORV::CAIBase* ai = ORV::CAIManager::Create();
    if (entity && ai) {
      engine->GetEntityManager().Add(entity);
      entity->SetName(kBehaviourEntityName);
      engine->GetEntityManager().GetAIManager().Add(ai);
      // The behaviour learns its engine before it is tied to the AI and the entity, so it has one
      // from the moment it is attached.
      behaviour->SetEngine(engine);
      ai->SetBehaviour(behaviour);
      entity->SetAI(ai);
    }
    // The references from Create are given up here on either outcome, also when only one of the
    // two objects could be made.
    if (ai) ai->Release();
    if (entity) entity->Release();
  }
  record->Release();
  return behaviour != nullptr;
}

void CLauncher::ShutdownEngine() {
  if (!m_pEngine) return;
  // Sound is terminated while the engine that owns the device is still up.
  if (ORV::IAudioDevice* audio = m_pEngine->GetAudioDevice()) audio->Terminate();
  m_pEngine->Terminate();
}

void CLauncher::DestroyEngine() {
  ORV::GMemDelete(ORV::gmem, m_pEngine);
  m_pEngine = nullptr;
}

// ---------------------------------------------------------------- the sequence

int LauncherMain(const SLauncherOptions& options) {
  // Points into the caller's options, so each return below clears it first.
  g_setupbox = &options.setupbox;

  // 1. The program's folder becomes the working directory; a path without
  // a folder leaves the working directory as it is.
  const std::string folder = FolderOf(options.executablePath);
  // This has to precede the module check and LoadGameBehaviour, which builds the module's folder
  // from the working directory.
  if (!folder.empty()) pl::SetCurrentDir(folder.c_str());

  // 2. The settings library tells the player which file is missing, and where.
  if (!options.setupbox.CheckForModulePresence || !options.setupbox.CheckForModulePresence(options.moduleFile)) {
    g_setupbox = nullptr;
    return -1;
  }

  // 3. The settings dialog; 2 ends the program before any engine exists.
  if (options.setupbox.ShowConfigurationDialog && options.setupbox.ShowConfigurationDialog() == 2) {
    g_setupbox = nullptr;
    return 0;
  }

  int exitCode = 0;
  // Clears a code left by an earlier run in the same process.
  pl::SetExitCode(0);
  {
    // The inner block destroys the launcher, and with it the engine, before g_setupbox is cleared.
    CLauncher app(options);
    app.CreateEngine();
    const bool started = app.InitEngine();
    if (started) {
      app.LoadGameBehaviour();
      app.GetEngine()->Run();
    }
    // Reached after a failed start too, so the hook may get an engine that never ran; it is called
    // before anything is terminated.
    if (options.beforeShutdown && app.GetEngine()) options.beforeShutdown(app.GetEngine(), options.user);
    app.ShutdownEngine();
    // A game that could not start has said so.
    exitCode = pl::GetExitCode();
  }
  g_setupbox = nullptr;
  return exitCode;
}

}  // namespace launcher
