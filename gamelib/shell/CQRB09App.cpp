#include "gamelib/shell/CQRB09App.h"

#include "gamelib/database/CDB_ELOMng.h"
#include "gamelib/database/CDB_QRBDatabase.h"
#include "gamelib/database/CDB_RaceAdviceMng.h"
#include "gamelib/files/saves/Profiles.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/renderlib/PrivateRenderTargetManager.h"
#include "gamelib/renderlib/RenderLibRegistration.h"
#include "gamelib/shell/CGDControllerStates.h"
#include "gamelib/shell/GameFlowConditions.h"
#include "libs/genericlib/CFSMGroup.h"
#include "gamelib/shell/CKD_DatabaseAdapter.h"
#include "gamelib/shell/CVOSSettings.h"
#include "gamelib/shell/ShellEngine.h"
#include "gamelib/shell/CKD_SoundLibraryAdapter.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_JukeBox.h"
#include "gamelib/shell/ShellNeighbours.h"
#include "gamelib/shell/ShellReport.h"
#include "engine/runtime/Engine.h"
#include "libs/genericlib/GenericReport.h"
#include <cstdarg>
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

// One row of a states table: the state's name and how it is made (a state
// of its own, or the wrapper of a group the controller builds).
struct SStateRow {
  const char* name;
  CFSMState* (*make)();
  CFSMGroup* (CGDController::*build)() = nullptr;
  const char* within = nullptr;  // null: the machine
};

// One row of a transitions table: from, event, to (by name).
struct STransitionRow {
  const char* from;
  const char* event;
  const char* to;
  FSMCondition condition = nullptr;
};

template <class T>
CFSMState* Make() {
  return new T;
}

// The start-up chain into the menus, the menus' group and the race cycle.
const SStateRow kRootStates[] = {
    {"End", &Make<CGDController::CEnd>},
    {"StartGame", &Make<CGDController::CStartGame>},
    {"InitRPG_1a", &Make<CGDController::CInitRPG_1>},
    {"InitRPG_2a", &Make<CGDController::CInitRPG_2>},
    {"EndSplash", &Make<CGDController::CEndSplash>},
    {"DumpDB", &Make<CGDController::CDumpDB>},
    {"EndIntro", &Make<CGDController::CEndIntro>},
    {"ZMenuBefRace", nullptr, &CGDController::BuildGrpZMenuBefRace},
    {"StopMusic", &Make<CGDController::CSafeStopMusic>, nullptr, "ZMenuBefRace"},
    {"CreateQuickRace", &Make<CGDController::CCreateQuickRace>},
    {"QuickRace", nullptr, &CGDController::BuildQuickRace},
    {"DestroyQuickRace", &Make<CGDController::CDestroyQuickRace>},
    {"RemoveTrack", &Make<CGDController::CRemoveTrack>},
    {"LoadRiders", &Make<CGDController::CLoadBoxRiders>},
};

const STransitionRow kRootTransitions[] = {
    {"StartGame", "PROCEED", "InitRPG_1a"},
    {"StartGame", "SKIPINTRO", "InitRPG_1a"},
    {"InitRPG_1a", "PROCEED", "InitRPG_2a"},
    {"InitRPG_2a", "PROCEED", "EndSplash"},
    {"EndSplash", "PROCEED", "DumpDB"},
    {"DumpDB", "PROCEED", "EndIntro"},
    {"EndIntro", "PROCEED", "ZMenuBefRace"},
    {"ZMenuBefRace", "BACK", "End"},
    {"ZMenuBefRace", "PROCEED", "StopMusic"},
    {"StopMusic", "PROCEED", "CreateQuickRace"},
    {"CreateQuickRace", "PROCEED", "QuickRace"},
    {"QuickRace", "PROCEED", "DestroyQuickRace"},
    {"DestroyQuickRace", "PROCEED", "RemoveTrack"},
    {"RemoveTrack", "OP_COMPLETED", "CreateQuickRace", IsWeekendRaceSession},
    {"RemoveTrack", "OP_COMPLETED", "LoadRiders"},
    {"LoadRiders", "PROCEED", "ZMenuBefRace"},
};

}  // namespace

CQRB09Flow::~CQRB09Flow() {
  // The walk ends before the states go.
  for (size_t i = m_oStates.size(); i-- > 0;) delete m_oStates[i];
  m_oStates.clear();
}

void CQRB09Flow::BuildStateGraph() {
  if (!m_oStates.empty()) return;
  std::vector<std::pair<std::string, CFSMState*>> named;
  auto find = [&named](const char* name) -> CFSMState* {
    for (auto& entry : named)
      if (entry.first == name) return entry.second;
    return nullptr;
  };
  for (const SStateRow& row : kRootStates) {
    // A group's wrapper belongs to the controller, the other states to this graph.
    CFSMState* state = row.make ? row.make() : (this->*row.build)();
    if (!state) {
      Shell::Report("CQRB09Flow::BuildStateGraph", "no memory for state %s", row.name);
      continue;
    }
    if (row.make) m_oStates.push_back(state);
    state->SetName(row.name);
    CFSMState* within = row.within ? find(row.within) : nullptr;
    if (within)
      within->AddState(state);
    else
      AddState(state);
    named.emplace_back(row.name, state);
  }
  for (const STransitionRow& row : kRootTransitions) {
    CFSMState* from = find(row.from);
    CFSMState* to = find(row.to);
    if (from && to) from->AddTransition(row.event, row.condition, to);
  }
  m_poInitialState = find("StartGame");
}

CQRB09App::CQRB09App() = default;

CQRB09App::~CQRB09App() { Release(); }

bool CQRB09App::Init(CEngine* engine) {
  if (m_bInitialised) return true;
  m_poEngine = engine;
  Shell::SetEngine(engine);
  m_poPreviousApp = Shell::Neighbours().app;
  Shell::Neighbours().app = this;
  CGDController::CStartGame::SetStartKind(0);
  CGDController::CCheckIfTrackIsChanged::SeedWeather(1999);

  InitAudio();
  m_poSettings = new CVOSSettings();
  m_poSettings->InitDevices();
  InitVideo();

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

  m_bInitialised = true;
  m_poController = new CQRB09Flow();
  m_poController->Init();
  Say("qrb2009: game flow started\n");
  NoteState();
  return true;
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
  RenderLib::RegisterModuleClasses();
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

void CQRB09App::Frame(float frameTime) {
  if (m_bTargetsClearPending) {
    auto* targets = static_cast<RenderLib::PrivateRenderTargetManager*>(RenderLib::RenderTargetManager::GetInstance());
    if (targets->GetClearCount() > 0) {
      m_bTargetsClearPending = false;
      Say("qrb2009: render targets cleared\n");
    }
  }
  if (!m_poController) return;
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
  m_poController->RaceFrame(0.0f, frameTime);
  CKD_SoundLibraryAdapter::Instance()->Update(frameTime);
}

bool CQRB09App::OpenLoadingScreen(const char*, bool, int32_t, bool) {
  // Without menu screens the display is at once in its render-only mode.
  if (m_poController) m_poController->SetEvent("ZMODE_ONLYRNDR", 1, 0);
  return true;
}

void CQRB09App::CloseLoadingScreen() {
  if (m_poController) m_poController->SetEvent("ZMODE_NORMAL", 1, 0);
}

void CQRB09App::RequestExit() {
  if (m_poController) m_poController->m_iExitRequest = 1;
  QuitRequest(0);
}

void CQRB09App::QuitRequest(int32_t code) {
  if (m_bQuit) return;
  m_iQuitCode = code;
  m_bQuit = true;
  Say("qrb2009: quit requested (code %d)\n", code);
}

void CQRB09App::Release() {
  if (!m_bInitialised) return;
  m_bInitialised = false;
  // A race the player quit from goes before the graph and the database it
  // reads.
  if (Shell::Neighbours().race->GetCurrentRace()) Shell::Neighbours().race->ReleaseRace();
  delete m_poController;
  m_poController = nullptr;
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
  delete m_poSettings;
  m_poSettings = nullptr;
  // Sounds and streams go before the engine's audio device does, the
  // render targets before its render device.
  CKD_SoundLibraryAdapter::Instance()->Shutdown();
  static_cast<RenderLib::PrivateRenderTargetManager*>(RenderLib::RenderTargetManager::GetInstance())->ReleaseTargets();
  RenderLib::ReleaseModuleClasses();
  m_bTargetsClearPending = false;
  // The game file system, its caches and archives: the module's own, given
  // back before it is unloaded.
  FreeStaticResources();
  CGDController::CStartGame::ClearStartKind();
  if (Shell::Neighbours().app == this) Shell::Neighbours().app = m_poPreviousApp;
  m_poPreviousApp = nullptr;
  Shell::SetEngine(nullptr);
  Say("qrb2009: game flow shut down\n");
}

}  // namespace ORV
