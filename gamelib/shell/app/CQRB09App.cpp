#include "gamelib/shell/app/CQRB09App.h"

#include "engine/render/EndSession.h"
#include "gamelib/database/online/CDB_ELOMng.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/unlocks/CDB_CheatActionMng.h"
#include "gamelib/database/weekend/CDB_RaceAdviceMng.h"
#include "gamelib/files/saves/Profiles.h"
#include "gamelib/files/EnFile.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/online/CKD_OnlineManager.h"
#include "gamelib/online/screens/OnlineViewFactory.h"
#include "gamelib/renderlib/PrivateRenderTargetManager.h"
#include "gamelib/renderlib/RenderLibRegistration.h"
#include "gamelib/shell/flow/CGDControllerStates.h"
#include "gamelib/shell/flow/CKD_GDControllerStates.h"
#include "gamelib/shell/app/CKD_FrameStepClock.h"
#include "gamelib/shell/app/CReboot.h"
#include "gamelib/shell/app/FatalError.h"
#include "gamelib/shell/flow/GameFlowConditions.h"
#include "gamelib/shell/app/ModuleRegistrations.h"
#include "libs/genericlib/CFSMGroup.h"
#include "gamelib/shell/flow/CKD_AppTransitionBehaviour.h"
#include "libs/genericlib/KDNarrowText.h"
#include "gamelib/shell/adapters/CKD_DatabaseAdapter.h"
#include "gamelib/shell/background/CKD_BackgroundVideoLink.h"
#include "gamelib/shell/adapters/CKD_FrontServicesLink.h"
#include "gamelib/shell/background/CKD_Menu2DLink.h"
#include "gamelib/shell/adapters/CKD_VideoSystemLink.h"
#include "gamelib/shell/adapters/CKD_OptionsServicesLink.h"
#include "gamelib/shell/adapters/CKD_MenuPlayerLink.h"
#include "gamelib/shell/flow/CKD_PageLog.h"
#include "gamelib/shell/dialogs/CKD_ZVDialogPage.h"
#include "libs/plyxplayer/ZPlayerCfg.h"
#include "gamelib/shell/app/CKD_MenuScript.h"
#include "gamelib/menus/front/CKD_ZOverlayPage.h"
#include "gamelib/menus/front/ZMainCallback.h"
#include "gamelib/hud/overprints/CKD_Layout_EnableDrawThreadsync.h"
#include "gamelib/hud/pages/CKD_RacePageContext.h"
#include "gamelib/hud/pages/CreateRaceView.h"
#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CRace.h"
#include "gamelib/race/RaceTiming.h"
#include "gamelib/vehicles/replay/CKD_VehicleReplay.h"
#include "gamelib/scene/CRaceResourceHelper.h"
#include "gamelib/shell/input/CKD_EngineInputActions.h"
#include "gamelib/shell/app/CKD_WindowAppBridge.h"
#include "gamelib/shell/flow/GameFlowFlags.h"
#include "gamelib/shell/jobs/ThreadSyncFactory.h"
#include "engine/render/WindowMessages.h"
#include "gamelib/shell/input/CKD_RacePageEngineInput.h"
#include "engine/runtime/Engine.h"
#include "engine/runtime/InputManager.h"
#include "libs/plyxplayer/Z2dManager.h"
#include "libs/plyxplayer/ZDisplayList.h"
#include "libs/plyxplayer/ZFlashFile.h"
#include "libs/plyxplayer/ZFontMng.h"
#include "libs/plyxplayer/ZGfxLibMng.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/ZMenuInputSource.h"
#include "libs/plyxplayer/ZMenuPointer.h"
#include "gamelib/shell/input/CKD_MenuPointer.h"
#include "libs/plyxplayer/ZNavigationMng.h"
#include "libs/plyxplayer/ZPlayer.h"
#include "libs/plyxplayer/ZPlayerSndMng.h"
#include "gamelib/shell/saves/CVOSSettings.h"
#include "gamelib/shell/app/ShellEngine.h"
#include "gamelib/racerender/worlds/RaceRenderRegistration.h"
#include "gamelib/shell/adapters/CKD_RaceSceneAdapter.h"
#include "gamelib/shell/adapters/CKD_SoundLibraryAdapter.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_JukeBox.h"
#include "gamelib/shell/adapters/ShellNeighbours.h"
#include "gamelib/shell/adapters/OnlineManagerLink.h"
#include "gamelib/shell/app/QaMarker.h"
#include "gamelib/shell/input/CKD_EngineCheatInput.h"
#include "gamelib/shell/app/ShellReport.h"
#include "engine/runtime/Engine.h"
#include "libs/genericlib/GenericReport.h"
#include <cstdarg>
#include "pl/time.h"
#include <cstdio>
#include <utility>

namespace ORV {

namespace {

// The flow's own lines on the program's console (the engine has no log
// object to hand yet).
void Say(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Say(const char* format, ...) {
  va_list args;
  va_start(args, format);
  std::vfprintf(stderr, format, args);
  va_end(args);
}

CQRB09App::StepHook g_pfnStepHook = nullptr;
void* g_pStepUser = nullptr;

}  // namespace

void CQRB09App::SetStepHook(StepHook hook, void* user) {
  g_pfnStepHook = hook;
  g_pStepUser = user;
}

void CQRB09App::Step(const char* name) {
  if (g_pfnStepHook) g_pfnStepHook(name, g_pStepUser);
}

CQRB09App::CQRB09App() = default;

CQRB09App::~CQRB09App() { Release(); }

IFileSystem* CQRB09App::InstallFileSystem(CEngine* engine, IFileSystem* fileSystem) {
  return engine ? engine->SetFileSystem(fileSystem) : nullptr;
}

unsigned CQRB09App::TextureSizeLimit(IKD_LauncherSettings* launcher) {
  const SGameSettings* settings = launcher ? launcher->GetGameSettingsStruct() : nullptr;
  return settings && settings->HiResTextures == 0 ? kLowResTextureLimit : 0;
}

bool CQRB09App::Init(CEngine* engine) {
  if (m_bInitialised) return true;
  // The module's types and factories before anything is made from them.
  Step("registrations");
  Shell::AcquireModuleRegistrations();
  m_poEngine = engine;
  Shell::SetEngine(engine);
  CKD_RaceSceneAdapter::Instance()->BindEngine(engine);
  m_poPreviousApp = Shell::Neighbours().app;
  Shell::Neighbours().app = this;
  CGDController::CStartGame::SetStartKind(0);
  // A full-screen game hides the system pointer (while no menu wants it).
  Step("cursor");
  SEngineParams window{};
  const bool known = engine && engine->GetRenderDevice() && engine->GetEngineParameters(window) == eEngineResult_Success;
  m_uClientWidth.store(known ? window.width : 0);
  m_uClientHeight.store(known ? window.height : 0);
  m_oCursor.Start(known && window.fullScreen);
  Step("reboot");
  CReboot::CreateSingletone();
  Step("random seed");
  CGDController::CCheckIfTrackIsChanged::SeedWeather(1999);
  // The race's fixed step and the bike physics' time step with it: without
  // it the physics scales its smoothing by a zero step and the bikes
  // neither lean nor steer as their riders ask.
  Step("race timing");
  SetSimulationFrequency(kSimulationFrequency);

  Step("audio");
  InitAudio();
  // The settings load the race's action maps: over the engine's input.
  if (engine) {
    m_poInputActions = new CKD_EngineInputActions(&engine->GetInputManager());
    m_poPreviousInput = Shell::Neighbours().input;
    Shell::Neighbours().input = m_poInputActions;
  }
  Step("settings");
  m_poSettings = new CVOSSettings();
  m_poSettings->InitDevices();
  Step("video");
  InitVideo();

  // The game file system (archives first among the engine's folders)
  // before anything reads the game's data; given back in Release.
  Step("file system");
  SetFilesEngine(engine);
  SetEngineFileSystemInstaller(&CQRB09App::InstallFileSystem);
  AllocStaticResources();
  // Data that cannot be read ends the game with a message naming the file
  // (the behaviour shows it on the game thread).
  SetFileErrorCallback(&Shell::OnFatalFileError);
  // The testers' build: the default menu font is flipped as it loads.
  Step("qa marker");
  if (Shell::HasQaMarker()) {
    CKD_ZFontMng::SetQAMode(true);
    Say("qrb2009: QA marker found\n");
  }
  Step("database");
  m_poDatabase = CDB_QRBDatabase::Create();
  if (!m_poDatabase)
    Shell::Report("CQRB09App::Init", "the database could not be made");
  else if (!m_poDatabase->LoadGameConfig())
    Shell::Report("CQRB09App::Init", "the game configuration could not be loaded");
  if (m_poDatabase) {
    m_poDatabaseAdapter = new CKD_DatabaseAdapter(m_poDatabase);
    m_poPreviousDatabase = Shell::Neighbours().database;
    Shell::Neighbours().database = m_poDatabaseAdapter;
  }

  // Without high-resolution textures the race's worlds drop the largest
  // level of every picture of 512 texels or more.
  Step("race resources");
  CRaceResourceHelper::GetInstance().SetTextureSizeLimit(TextureSizeLimit(Shell::Neighbours().launcher));

  Step("menu system");
  InitMenuSystem();
  InitBackgroundVideo();
  m_bInitialised = true;
  Step("controller");
  m_poController = new CQRB09Flow();
  // The profile save carries the flow's settings object (volumes, controller
  // bindings) after the options; the first load after start-up restores it.
  if (m_poDatabase) m_poDatabase->SetSettingsObject(m_poController->GetGameModel().GetSettings());
  Step("menu connection");
  ConnectMenuSystem();
  Step("state graph");
  m_poController->Init();
  // Online play last: without it the online menu stays closed.
  Step("online");
  Say(Shell::CreateOnlineManager() ? "qrb2009: online manager started\n" : "qrb2009: no online manager\n");
  // Online play's wait overlay lives in the menu player.
  if (ONLINE::CKD_OnlineManager* online = ONLINE::CKD_OnlineManager::GetInstance()) {
    online->SetMenuPlayer(m_poPlayer);
    online->SetOverprintMovie("Menu\\onlineoverprint.mwf");
  }
  Step("window hook");
  if (engine) engine->SetCallback(eEngineCallback_WindowMessage, reinterpret_cast<void*>(&WindowHook), this);
  Say("qrb2009: game flow started\n");
  NoteState();
  return true;
}

namespace {

// The window's pointer on its way to the menus (one application a process).
CKD_MenuPointer& WindowClicks() {
  static CKD_MenuPointer clicks;
  return clicks;
}

}  // namespace

void CQRB09App::OnCursorMessage(uint32_t message, uintptr_t wParam, intptr_t lParam) {
  // Points and sizes come packed as two 16-bit words, x (or width) low.
  const auto low = static_cast<uint16_t>(static_cast<uintptr_t>(lParam) & 0xFFFF);
  const auto high = static_cast<uint16_t>((static_cast<uintptr_t>(lParam) >> 16) & 0xFFFF);
  switch (message) {
    case kWM_ActivateApp:
      m_oCursor.SetActive(wParam != 0);
      break;
    case kWM_Size:
      if (wParam == 0 && lParam != 0) {
        m_uClientWidth.store(low);
        m_uClientHeight.store(high);
      }
      break;
    case kWM_MouseMove:
      m_oCursor.OnPointer(static_cast<int16_t>(low), static_cast<int16_t>(high), m_uClientWidth.load(),
                          m_uClientHeight.load());
      WindowClicks().OnMove(static_cast<int16_t>(low), static_cast<int16_t>(high), m_uClientWidth.load(),
                            m_uClientHeight.load());
      break;
    case kWM_MouseWheel:
      // The delta is the high word of wParam, signed.
      WindowClicks().OnWheel(static_cast<int16_t>((wParam >> 16) & 0xFFFF));
      break;
    case kWM_LButtonDown:
      WindowClicks().OnPress(static_cast<int16_t>(low), static_cast<int16_t>(high), m_uClientWidth.load(),
                             m_uClientHeight.load());
      break;
    default:
      break;
  }
}

intptr_t CQRB09App::WindowHook(void*, uint32_t message, uintptr_t wParam, intptr_t lParam, bool* stop,
                               void* context) {
  auto* app = static_cast<CQRB09App*>(context);
  if (app) app->OnCursorMessage(message, wParam, lParam);
  CKD_WindowAppBridge* bridge = app ? app->m_poBridge.load() : nullptr;
  if (!bridge || !stop) return 0;
  *stop = false;
  switch (message) {
    case kWM_Close:
      if (app->m_bCloseAllowed.load()) break;
      bridge->PostClose();
      *stop = true;
      break;
    case kWM_EndSession:
      if (app->m_bCloseAllowed.load()) break;
      app->m_bEndNoted.store(true);
      bridge->PostEnd();
      *stop = true;
      break;
    case kWM_Size:
      // The window layer reports minimising as a size message (wParam 1).
      if (wParam == 1) bridge->PostFocusLost();
      break;
    case kWM_SysKeyDown:
    case kWM_SysKeyUp:
      if (wParam == kVK_Return) *stop = true;
      break;
    default:
      break;
  }
  return 0;
}

void CQRB09App::OnWindowEvent(int32_t event) {
  const bool ready = !m_poEngine || m_poEngine->GetThreadSynchronization();
  IKD_RaceSession* race = Shell::Neighbours().race;
  switch (event) {
    case CKD_WindowAppBridge::eEvent_FocusLost:
      if (m_poController && race->GetCurrentRace() && !race->IsPaused()) m_poController->SetEvent("OPTIONS", 2, 0);
      break;
    case CKD_WindowAppBridge::eEvent_End:
      // Decided at once, as the frame limit decides it: the program ends in
      // order (saves, shutdown) wherever the flow stands.
      if (!IsExitRequested()) {
        Say("qrb2009: the session or a signal ends the program\n");
        RequestExit();
      }
      break;
    case CKD_WindowAppBridge::eEvent_Close:
      // The quit dialog up already asks; otherwise the close asks as soon
      // as the flow can.
      if (!IsExitRequested() && !GameFlowFlags().m_bQuitDialogOpen) m_bDeferredClose = true;
      break;
    default:
      break;
  }
  // While the threads run unsynchronised, or the flow lets nobody quit (a
  // loading page, a notice that must not be cut short), the question
  // would be dropped: the close waits for the flow to take it. A decided
  // exit or the quit dialog opened meanwhile answer it.
  if (!m_bDeferredClose) return;
  if (IsExitRequested() || GameFlowFlags().m_bQuitDialogOpen) {
    m_bDeferredClose = false;
  } else if (ready && (!m_poController || m_poController->IsQuitAllowed())) {
    // The flow holds one event at a time: with another waiting (a page's,
    // the race's) the question is refused and asked again next frame.
    if (AskToQuit(0)) m_bDeferredClose = false;
  }
}

void CQRB09App::EnableOnlineErrors(bool enable) {
  if (IKD_OnlineManager* manager = Shell::Neighbours().onlineManager) manager->EnableErrorNotification(enable);
  // The loading screens hold the online overlay too: it stands still,
  // without input, until the loading ends.
  if (ONLINE::CKD_OnlineManager* online = ONLINE::CKD_OnlineManager::GetInstance()) online->EnableOverprintInput(enable);
}

void CQRB09App::InitAudio() {
  // Before the settings, which apply their volumes to the mixer.
  CKD_SoundLibraryAdapter* sound = CKD_SoundLibraryAdapter::Instance();
  if (sound->InitAudio(m_poEngine) == 0) {
    Say("qrb2009: audio manager started without audio\n");
    return;
  }
  CKD_AudioManager* manager = CKD_AudioManager::GetInstance();
  CKD_JukeBox* box = manager ? manager->GetJukeBox() : nullptr;
  Say("qrb2009: audio manager started, %d jukebox presets loaded\n", box ? box->GetPresetCount() : 0);
}

void CQRB09App::InitVideo() {
  SEngineParams params{};
  if (!m_poEngine || !m_poEngine->GetRenderDevice() || !m_poEngine->GetEngineParameters(params)) {
    Say("qrb2009: no render device, no render targets\n");
    return;
  }
  // The settings hold the multisample choice already as a mode (0 to 3).
  uint32_t samples = 0;
  const int32_t mode = m_poSettings ? m_poSettings->GetMultiSampleLevel()
                       : Shell::Neighbours().launcher->GetVideoMultiSampleQuality(&samples)
                           ? RenderLib::RenderTargetManager::AntiAliasingModeOfSamples(samples)
                           : 0;
  const RenderLib::TargetSize size{params.width, params.height, mode};
  if (!RenderLib::RenderTargetManager::Initialize(m_poEngine, size)) {
    Shell::Report("CQRB09App::InitVideo", "the render targets could not be created");
    return;
  }
  const RenderLib::Viewport* viewport = RenderLib::RenderTargetManager::GetInstance()->GetViewport();
  Say("qrb2009: render targets created for %ux%u, anti-aliasing mode %d, scene targets %ux%u\n", params.width,
      params.height, mode, viewport->width, viewport->height);
  m_bTargetsClearPending = true;
}

namespace {

// The menu input's action map, loaded for each of the four pads.
constexpr const char* kMenuActionMapFile = "Data\\JoyMenuScript.tml";
// The menu player's options ("Data\ZOptions.xml"): mouse times, pad pages
// and dialog models, packed as their binary image.
constexpr const char* kPlayerOptionsImage = "Data\\ZOptions.bml";

// A whole file of the game's archives, bounded; "" when it cannot be read.
std::string ReadGameFile(const char* name) {
  constexpr int64_t kMaxGameFileSize = 1 << 20;
  std::string bytes;
  if (CEnFile* file = CEnFile::Create()) {
    if (file->Open(name, "rb", eFILESOURCE_DEFAULT, false)) {
      const int64_t size = file->GetSize();
      if (size > 0 && size <= kMaxGameFileSize) {
        bytes.resize(static_cast<size_t>(size));
        if (file->Read(&bytes[0], 1, static_cast<uint32_t>(size)) != static_cast<uint32_t>(size)) bytes.clear();
      }
    }
    file->Release();
  }
  return bytes;
}
// The five global dictionaries.
const char* const kGlobalDictionaries[] = {"Menu\\Text\\Common.xml", "Menu\\Text\\CommonMenu.xml",
                                           "Menu\\Text\\CommonExtra.xml", "Menu\\Text\\CommonExtraMenu.xml",
                                           "Menu\\Text\\Credits.xml"};

}  // namespace

// The menus draw over the race view, which the race's pipeline leaves in
// its first scene colour target, and copy the result to the screen; as the
// menus take it there, the pipeline may draw its last pass straight onto
// the screen instead, and the menus then draw over it with no copy. The
// other pairs and the background are the pipeline's alias targets.
void GiveMenuTargets(CKD_Z2dManager* menus, RenderLib::RenderTargetInterface* targets) {
  if (!menus || !targets) return;
  targets->SetPictureOnDisplay(true);
  auto depth = [targets](int32_t id) { return dynamic_cast<ORV::IDepthStencil*>(targets->GetTexture(id)); };
  using Ids = RenderLib::PrivateRenderTargetManager;
  menus->SetFirstTargets(targets->GetTexture(Ids::TEX_SCENE_COLOUR_0), depth(Ids::TEX_SCENE_DEPTH));
  menus->SetSecondTargets(targets->GetTexture(Ids::TEX_ALIAS_COLOUR_0), depth(Ids::TEX_ALIAS_DEPTH));
  menus->SetThirdTargets(targets->GetTexture(Ids::TEX_ALIAS_COLOUR_1), depth(Ids::TEX_ALIAS_DEPTH));
  menus->SetBackgroundTexture(targets->GetTexture(Ids::TEX_ALIAS_COLOUR_0));
}

void CQRB09App::InitMenuSystem() {
  // The menus' virtual screen is 1280 x 720; the menu screen is that on a
  // wide display and 960 x 720 on a 4:3 one.
  SKD_ZMenuScreen::SetVirtualSize(1280.0f, 720.0f);
  uint32_t width = 1280, height = 720;
  SEngineParams params;
  if (m_poEngine && m_poEngine->GetEngineParameters(params) == eEngineResult_Success && params.width && params.height) {
    width = params.width;
    height = params.height;
  }
  CKD_ZDisplayList::SetMenuScreenSize(width * 3 > height * 4 ? 1280.0f : 960.0f, 720.0f);

  m_poPlayer = new CKD_ZPlayer(m_poEngine);
  m_poPlayer->GetFonts().SetFolder("Menu\\Font\\");
  GiveMenuTargets(m_poPlayer->Get2dWorld(), RenderLib::RenderTargetManager::GetInstance());
  if (m_poEngine) {
    ORV::CInputManager& input = m_poEngine->GetInputManager();
    m_poMenuInputSource = new CKD_ZEngineInputSource(&input);
    m_poMenuInput = new CKD_ZInputMng(m_poPlayer);
    m_poMenuInput->SetSource(m_poMenuInputSource);
    m_poPlayer->SetInputMng(m_poMenuInput);
  }
  // The list names the movies with a library of their own; without it every
  // movie would look for one.
  if (CKD_ZPlayerSndMng* sounds = m_poPlayer->GetSoundMng()) sounds->LoadFileList("Sfx\\List.xml");
  if (CKD_ZGfxLibMng* libraries = m_poPlayer->GetGfxLibMng()) libraries->LoadFileList("GfxPak\\Common.xml");
  for (const char* dictionary : kGlobalDictionaries) m_poPlayer->LoadTextDictionary(dictionary);
  m_poPlayer->AttachCBView(&ZMainCallback);
  if (m_poEngine) {
    CKD_Layout_EnableDrawThreadsync::SetThreadManager(&m_poEngine->GetThreadManager());
    static CKD_RacePageEngineInput s_pageInput(nullptr);
    s_pageInput = CKD_RacePageEngineInput(&m_poEngine->GetInputManager());
    CKD_RacePageContext::Get().input = &s_pageInput;
  }

  m_poMenuLink = new CKD_MenuPlayerLink(m_poPlayer);
  m_poPreviousMenuPlayer = Shell::Neighbours().menuPlayer;
  Shell::Neighbours().menuPlayer = m_poMenuLink;
  m_poPreviousMenuScreens = Shell::Neighbours().menuScreens;
  Shell::Neighbours().menuScreens = &m_oMenuScreens;
  m_poMenuScript = CKD_MenuScript::FromEnvironment(m_poPlayer);
  m_poPageLog = CKD_PageLog::FromEnvironment();
  if (m_poMenuScript)
    m_poMenuScript->SetStateSource(
        [](void* user) { return static_cast<CQRB09App*>(user)->m_strLastState; }, this);
  Say("qrb2009: menu player started\n");
}

void CQRB09App::LoadMenuActionMaps() {
  // The map lives in the game's archives, which the boot states open: it
  // is tried each frame until it loads.
  if (m_bMenuMapsLoaded || !m_poEngine || !m_poMenuInput) return;
  // Read through the game's files (it is packed in Data.mix), bounded.
  const std::string text = ReadGameFile(kMenuActionMapFile);
  if (text.empty()) return;
  // The player options live in the same archives, as the binary image the
  // build makes of "Data\ZOptions.xml": read once they open.
  const std::string options = ReadGameFile(kPlayerOptionsImage);
  if (!CKD_ZPlayerCfg::LoadOptionsImage(options.data(), options.size()))
    Shell::Report("CQRB09App::LoadMenuActionMaps", "Cannot load plyx options!");
  ORV::CInputManager& input = m_poEngine->GetInputManager();
  bool loaded = true;
  for (int pad = 0; pad < CKD_ZInputMng::kPads; ++pad)
    loaded = input.GetActionMaps().LoadActionMapFromText(text.c_str(), static_cast<unsigned>(text.size()),
                                                         CKD_ZInputMng::kMapName, pad, pad) &&
             loaded;
  m_bMenuMapsLoaded = true;
  // The archives are open: the game's own maps can be read now.
  if (m_poInputActions) m_poInputActions->SetFilesReady();
  if (!loaded) Shell::Report("CQRB09App::LoadMenuActionMaps", "%s could not be read as an action map", kMenuActionMapFile);
  m_poMenuInput->OnEvent(nullptr, 0, 0);
}

void CQRB09App::UpdateCheatKeys() {
  // Testers' builds only: the cheat keys the race registers.
  if (!m_poEngine || !Shell::HasQaMarker()) return;
  if (!m_poCheatInput) m_poCheatInput = new CKD_EngineCheatInput(&m_poEngine->GetInputManager(), &ReadGameFile);
  CDB_CheatActionMng::GetInstance()->Update(m_poCheatInput);
}

void CQRB09App::InitBackgroundVideo() {
  m_poVideoSystem = new CKD_VideoSystemLink(m_poEngine);
  m_poPreviousVideoSystem = Shell::Neighbours().video;
  Shell::Neighbours().video = m_poVideoSystem;
  m_poMenu2D = new CKD_Menu2DLink(m_poEngine, m_poPlayer ? m_poPlayer->Get2dWorld() : nullptr);
  m_poPreviousMenu2D = Shell::Neighbours().menu2D;
  Shell::Neighbours().menu2D = m_poMenu2D;
  m_poBackgroundVideo = new CKD_BackgroundVideoLink(&m_oBackground);
  IKD_BackgroundVideo::SetInstance(m_poBackgroundVideo);
}

void CQRB09App::ReleaseBackgroundVideo() {
  // The layers let their player go on the render side, through the engine,
  // which still runs this module's jobs.
  // Every layer gives back what it holds (a picture may be loaded while the
  // manager is suspended) while the menu player and 2D link still answer.
  m_oBackground.Suspend();
  m_oBackground.m_oVideo.Release();
  m_oBackground.m_poCurrentBackground = nullptr;
  if (IKD_BackgroundVideo::Instance() == m_poBackgroundVideo) IKD_BackgroundVideo::SetInstance(nullptr);
  delete m_poBackgroundVideo;
  m_poBackgroundVideo = nullptr;
  if (Shell::Neighbours().menu2D == m_poMenu2D) Shell::Neighbours().menu2D = m_poPreviousMenu2D;
  delete m_poMenu2D;
  m_poMenu2D = nullptr;
  if (Shell::Neighbours().video == m_poVideoSystem) Shell::Neighbours().video = m_poPreviousVideoSystem;
  delete m_poVideoSystem;
  m_poVideoSystem = nullptr;
}

void CQRB09App::ConnectMenuSystem() {
  if (!m_poPlayer || !m_poController) return;
  m_poBehaviour = new CKD_AppTransitionBehaviour(m_poController);
  m_poPlayer->SetTransitionBehaviour(m_poBehaviour);
  m_poFrontServices = new CKD_FrontServicesLink(m_poEngine, m_poController);
  m_poFrontServices->SetBackgroundVideo(m_poBackgroundVideo);
  m_poPreviousFrontServices = SetFrontServices(m_poFrontServices);
  CKD_OptionsServicesLink::Instance().SetInputManager(m_poEngine ? &m_poEngine->GetInputManager() : nullptr);
  SetOptionsServices(&CKD_OptionsServicesLink::Instance());
}

void CQRB09App::UnloadLoadingPages() {
  for (int32_t& id : m_aiLoadingPages) {
    if (id && m_poPlayer) m_poPlayer->Unload(id);
    id = 0;
  }
}

void CQRB09App::ReleaseMenuSystem() {
  if (!m_poPlayer) return;
  delete m_poMenuScript;
  m_poMenuScript = nullptr;
  delete m_poPageLog;
  m_poPageLog = nullptr;
  // The pages go first; their screens may still call the services while
  // they close. The shell's road to the player goes before the player.
  m_poPlayer->UnloadAll();
  CKD_RacePageContext::Get().input = nullptr;
  CKD_Layout_EnableDrawThreadsync::SetThreadManager(nullptr);
  m_poPlayer->SetTransitionBehaviour(nullptr);
  if (Shell::Neighbours().menuScreens == &m_oMenuScreens) Shell::Neighbours().menuScreens = m_poPreviousMenuScreens;
  m_poPreviousMenuScreens = nullptr;
  if (Shell::Neighbours().menuPlayer == m_poMenuLink) Shell::Neighbours().menuPlayer = m_poPreviousMenuPlayer;
  delete m_poMenuLink;
  m_poMenuLink = nullptr;
  m_poPreviousMenuPlayer = nullptr;
  m_poPlayer->SetInputMng(nullptr);
  delete m_poPlayer;
  m_poPlayer = nullptr;
  SetOptionsServices(nullptr);
  CKD_OptionsServicesLink::Instance().SetInputManager(nullptr);
  if (m_poFrontServices) {
    SetFrontServices(m_poPreviousFrontServices);
    delete m_poFrontServices;
    m_poFrontServices = nullptr;
  }
  m_poPreviousFrontServices = nullptr;
  delete m_poBehaviour;
  m_poBehaviour = nullptr;
  delete m_poMenuInput;
  m_poMenuInput = nullptr;
  delete m_poMenuInputSource;
  m_poMenuInputSource = nullptr;
  for (int32_t& id : m_aiLoadingPages) id = 0;
}

void CQRB09App::NoteState() {
  // Only states the walk has come to, not those it passes on the way in.
  if (!m_poController || m_poController->GetTag(0).m_iPhase != CKD_FSMTag::ePhase_Idle) return;
  CFSMState* state = m_poController->GetCurrentState();
  const std::string name = state ? state->GetName() : "";
  if (name.empty() || name == m_strLastState) return;
  m_strLastState = name;
  m_oEntered.push_back(name);
  Say("qrb2009: state %s\n", name.c_str());
}

void CQRB09App::NoteRaceState() {
  const CAbsRace* race = GetRace();
  const int32_t state = race ? race->GetRaceState() : -1;
  if (state == m_iLastRaceState) return;
  // A slow frame runs several steps: a state passed within one frame is
  // still logged, before the one the race is in.
  const int32_t previous = race ? race->GetPreviousRaceState() : -1;
  if (race && previous > m_iLastRaceState && previous < state) Say("qrb2009: race state %d\n", previous);
  m_iLastRaceState = state;
  if (race) Say("qrb2009: race state %d\n", state);
}

bool CQRB09App::MenusWantPointer(const CAbsRace* race, bool paused) {
  if (!race || paused) return true;
  const CKD_VehicleReplay* replay = race->GetReplay();
  if (replay && replay->IsPlaying()) return true;
  const int32_t state = race->GetRaceState();
  return state < CAbsRace::STATE_COUNTDOWN1 || state > CAbsRace::STATE_RACING;
}

bool CQRB09App::MenusWantPointer() const {
  const CAbsRace* race = GetRace();
  return MenusWantPointer(race, race && Shell::Neighbours().race->IsPaused());
}

void CQRB09App::Frame(float frameTime) {
  if (m_bTargetsClearPending) {
    auto* targets = static_cast<RenderLib::PrivateRenderTargetManager*>(RenderLib::RenderTargetManager::GetInstance());
    if (targets->GetClearCount() > 0) {
      m_bTargetsClearPending = false;
      Say("qrb2009: render targets cleared\n");
    }
  }
  if (!m_poController) return;
  if (m_bResetTimer) {
    m_bResetTimer = false;
    frameTime = 0.0f;
  }
  m_fLastFrameTime = frameTime;
  // The race steps first: the HUD's pages then read the race after the
  // step whose bikes, cockpit and dashboard this frame draws. From one
  // frame to the next the order stays window, menus, flow, race: what a
  // page or the flow asks of the race reaches its next step.
  m_poController->RaceFrame(0.0f, frameTime);
  m_oBackground.Update(frameTime);
  // Window events before the menus: the bridge is made on the first frame
  // and moves one event per synchronisation point. On one thread no
  // synchronisation point moves it: the window then keeps its own close.
  if (!m_poBridge.load() && m_poEngine && m_poEngine->GetMultiThreadStatus() != eEngineMultiThread_Off) {
    ORV::CThreadManager& manager = m_poEngine->GetThreadManager();
    if (CKD_WindowAppBridge* bridge = Shell::CreateThreadSync<CKD_WindowAppBridge>(manager)) {
      manager.Add(bridge);
      m_poBridge.store(bridge);
    }
  }
  if (m_bEndNoted.exchange(false)) OnWindowEvent(CKD_WindowAppBridge::eEvent_End);
  if (CKD_WindowAppBridge* bridge = m_poBridge.load()) OnWindowEvent(bridge->GetCurrentEvent());
  UpdateCheatKeys();
  // The menus: input, every movie's frame and its transitions. A stalled
  // frame (a long loading on a loaded machine) reaches them as one short
  // step: the pages' clocks (the start page's two idle minutes before the
  // attract demo, the legal notice's five seconds) count time they were
  // shown, not a stall they never drew through.
  LoadMenuActionMaps();
  // The pointer: taken every frame, handed on only while the menus want it
  // (a race on track drops it).
  float clickX = 0.0f, clickY = 0.0f, moveX = 0.0f, moveY = 0.0f;
  const ORV::GVector2 menuScreen = CKD_ZDisplayList::GetMenuScreenSize();
  const bool clicked = WindowClicks().Take(menuScreen.x, menuScreen.y, &clickX, &clickY);
  const bool moved = WindowClicks().TakeMove(menuScreen.x, menuScreen.y, &moveX, &moveY);
  const int32_t notches = WindowClicks().TakeWheel();
  if (m_poMenuInput && MenusWantPointer()) {
    if (moved) ZQueuePointerMove(m_poMenuInput, moveX, moveY);
    if (clicked) ZQueuePointerPress(m_poMenuInput, clickX, clickY);
    if (notches) ZQueuePointerWheel(m_poMenuInput, notches);
  }
  if (m_poPlayer) m_poPlayer->Frame(frameTime < kMaxMenuStep ? frameTime : kMaxMenuStep);
  if (m_poBehaviour) m_poBehaviour->PostDeferred();
  // Online play before the flow, so that an error it raises is taken in
  // this frame.
  if (IKD_OnlineManager* online = Shell::Neighbours().onlineManager) online->Update(frameTime);
  int steps = 0;
  float stepTime = frameTime;
  while (m_poController->Update(stepTime)) {
    NoteState();
    stepTime = 0.0f;
    if (++steps >= kMaxStepsPerFrame) {
      char path[256];
      m_poController->GetStatePath(path, sizeof path);
      Shell::Report("CQRB09App::Frame", "the machine did not come to rest; state path %s", path);
      break;
    }
  }
  NoteState();
  CKD_RaceSceneAdapter::Instance()->FrameUpdate(frameTime);
  NoteRaceState();
  m_oCursor.SetMenusWantPointer(MenusWantPointer());
  CKD_SoundLibraryAdapter::Instance()->Update(frameTime);
  if (m_poPlayer) m_poPlayer->PostFrame();
  ++m_uTicks;
  if (m_oLoadingUnload.Tick(FrameId())) UnloadLoadingPages();
  if (m_poMenuScript && m_poMenuScript->Frame()) RequestExit();
  if (m_poPageLog) m_poPageLog->Frame(m_poPlayer);
}

int32_t CQRB09App::Run() {
  CKD_FrameStepClock clock;
  clock.Start(pl::PerfCounter(), pl::PerfFrequency());
  float step = 0.0f;
  while (!m_bQuit) {
    Frame(step);
    // A loading that ended in this frame asks for a zero step (Frame
    // takes the flag itself at the start of the next).
    step = clock.Step(pl::PerfCounter(), m_bResetTimer);
    if (m_pfnLoopCallback) m_pfnLoopCallback(m_pLoopUser);
  }
  return m_iQuitCode;
}

bool CQRB09App::OpenLoadingScreen(const char* file, bool reopen, int32_t arg, bool input) {
  if (!m_poPlayer || !file) return false;
  m_oLoadingUnload.Cancel();
  int32_t* slot = nullptr;
  for (int32_t& id : m_aiLoadingPages) {
    if (id && !reopen && m_poPlayer->GetFlashFile(id) &&
        GenericLib::KDNamesEqual(m_poPlayer->GetFlashFile(id)->GetFileName(), file)) {
      // Already up: only the mode is asked for again.
      m_poPlayer->RequestMode(CKD_ZPlayer::kRequestRenderOnly);
      return true;
    }
    if (!id && !slot) slot = &id;
  }
  if (!slot) {
    Shell::Report("CQRB09App::OpenLoadingScreen", "too many loading pages for %s", file);
    return false;
  }
  *slot = m_poPlayer->Load(file, arg, nullptr, 2, 0);
  if (!*slot) return false;
  if (CKD_ZFlashFile* movie = m_poPlayer->GetFlashFile(*slot)) movie->SetInputEnabled(input);
  m_poPlayer->RequestMode(CKD_ZPlayer::kRequestRenderOnly);
  return true;
}

void CQRB09App::CloseLoadingScreen() {
  if (m_poPlayer) m_poPlayer->RequestMode(CKD_ZPlayer::kRequestNormal);
}

bool CQRB09App::IsMenuNormalMode() {
  return !m_poPlayer || (m_poPlayer->IsNormalMode() && m_poPlayer->GetWishedMode() != CKD_ZPlayer::kModeRenderOnly);
}

void CQRB09App::ScheduleLoadingUnload() { m_oLoadingUnload.Arm(2, FrameId()); }

uint32_t CQRB09App::FrameId() const { return m_poEngine ? m_poEngine->GetFrameId() : m_uTicks; }

void CQRB09App::RequestExit() {
  if (m_poController) m_poController->m_iExitRequest = 1;
  QuitRequest(0);
}

int CQRB09App::TakeFrameLimitRequest() { return m_poMenuScript ? m_poMenuScript->TakeFrameLimit() : 0; }

void CQRB09App::AllowClose() { m_bCloseAllowed.store(true); }

void CQRB09App::QuitRequest(int32_t code) { AskToQuit(code); }

bool CQRB09App::AskToQuit(int32_t code) {
  if (code) m_iQuitCode = code;
  // Until the exit is decided the request is a question: "QGE" opens the
  // quit dialog wherever the flow stands (while quitting is allowed).
  bool asked = true;
  if (m_poController && m_poController->m_iExitRequest == 0) asked = m_poController->SetEvent("QGE", 0, 0);
  m_bQuit = true;
  if (IsExitRequested() && !m_bExitNoted) {
    m_bExitNoted = true;
    Say("qrb2009: quit requested (code %d)\n", m_iQuitCode);
  }
  return asked;
}

bool CQRB09App::IsExitRequested() const { return m_poController && m_poController->m_iExitRequest != 0; }

void CQRB09App::Release() {
  if (!m_bInitialised) return;
  m_bInitialised = false;
  Step("cursor");
  m_oCursor.Stop();
  // The window hook and the bridge job are the module's: neither outlives
  // it (the engine destroys a removed job at its next synchronisation,
  // while it still holds the module).
  Step("window hook");
  if (m_poEngine) {
    m_poEngine->SetCallback(eEngineCallback_WindowMessage, nullptr, nullptr);
    if (CKD_WindowAppBridge* bridge = m_poBridge.exchange(nullptr)) m_poEngine->GetThreadManager().Remove(bridge);
  }
  // A race the player quit from goes before the graph and the database it
  // reads.
  Step("race");
  if (Shell::Neighbours().race->GetCurrentRace()) Shell::Neighbours().race->ReleaseRace();
  // Online play's wait overlay leaves the menu player before it goes.
  if (ONLINE::CKD_OnlineManager* online = ONLINE::CKD_OnlineManager::GetInstance()) {
    online->ReleaseViewHelper();
    online->SetMenuPlayer(nullptr);
  }
  // The background's page and movie go before the menu player and the
  // states that set them up.
  ReleaseBackgroundVideo();
  // The menu player goes before the flow its behaviour posts to, and
  // before the sound system its pages play on.
  Step("menu system");
  ReleaseMenuSystem();
  Step("controller");
  if (m_poDatabase && m_poController &&
      m_poDatabase->GetSettingsObject() == m_poController->GetGameModel().GetSettings())
    m_poDatabase->SetSettingsObject(nullptr);
  delete m_poController;
  m_poController = nullptr;
  Step("online");
  Shell::DestroyOnlineManager();
  Step("database");
  CGDController::CDumpDB::FreeSnapshot();
  if (m_poDatabaseAdapter) {
    if (Shell::Neighbours().database == m_poDatabaseAdapter) Shell::Neighbours().database = m_poPreviousDatabase;
    delete m_poDatabaseAdapter;
    m_poDatabaseAdapter = nullptr;
  }
  m_poPreviousDatabase = nullptr;
  if (m_poDatabase) CDB_QRBDatabase::Destroy();
  m_poDatabase = nullptr;
  // Module-wide managers the database and the controller made on first use.
  CDB_RaceAdviceMng::DestroyInstance();
  CDB_ELOMng::DestroyInstance();
  CKD_PCProfileMng::DestroyInstance();
  Step("reboot");
  CReboot::ReleaseSingletone();
  Step("settings");
  delete m_poSettings;
  m_poSettings = nullptr;
  delete m_poCheatInput;
  m_poCheatInput = nullptr;
  if (m_poInputActions) {
    if (Shell::Neighbours().input == m_poInputActions) Shell::Neighbours().input = m_poPreviousInput;
    delete m_poInputActions;
    m_poInputActions = nullptr;
  }
  // Sounds and streams go before the engine's audio device does, the
  // render targets before its render device.
  Step("audio");
  CKD_SoundLibraryAdapter::Instance()->Shutdown();
  Step("video");
  CKD_RaceSceneAdapter::Instance()->ReleaseResources();
  static_cast<RenderLib::PrivateRenderTargetManager*>(RenderLib::RenderTargetManager::GetInstance())->ReleaseTargets();
  m_bTargetsClearPending = false;
  // The game file system, its caches and archives: the module's own, given
  // back before it is unloaded.
  Step("file system");
  SetFileErrorCallback(nullptr);
  FreeStaticResources();
  SetEngineFileSystemInstaller(nullptr);
  SetFilesEngine(nullptr);
  CGDController::CStartGame::ClearStartKind();
  if (Shell::Neighbours().app == this) Shell::Neighbours().app = m_poPreviousApp;
  m_poPreviousApp = nullptr;
  Shell::SetEngine(nullptr);
  Step("registrations");
  Shell::ReleaseModuleRegistrations();
  Say("qrb2009: game flow shut down\n");
}

}  // namespace ORV
