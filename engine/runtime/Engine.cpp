#include "engine/runtime/Engine.h"

#include "engine/runtime/XAudioDevice.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <thread>
#include <vector>

#include "engine/anim/PlanarShadowManager.h"
#include "engine/anim/ShadowmapManager.h"
#include "engine/render/EngineCallbacks.h"
#include "engine/render/MaterialManager.h"
#include "engine/render/TextureArchive.h"
#include "engine/render/VertexBuffer.h"
#include "engine/runtime/CameraObjectParts.h"
#include "engine/runtime/EngineShadows.h"
#include "engine/scene/SceneImageClasses.h"
#include "engine/scene/SceneRegistration.h"
#include "engine/runtime/SdlFramework.h"
#include "engine/runtime/VideoManager.h"
#include "orv/FileSystemPC.h"
#include "orv/Report.h"
#include "orv/TypeRegistry.h"
#include "pl/utf16.h"

namespace ORV {

namespace {

template <class F>
F CallbackFunction(eEngineCallback id) {
  void* function = nullptr;
  GetEngineCallback(id, &function, nullptr);
  return reinterpret_cast<F>(function);
}
void* CallbackContext(eEngineCallback id) {
  void* context = nullptr;
  GetEngineCallback(id, nullptr, &context);
  return context;
}
bool HasCallback(eEngineCallback id) { return CallbackFunction<void*>(id) != nullptr; }

constexpr unsigned kMaxTitleUnits = 259;
constexpr int kUpdateThreadProcessor = 1;

// The render device's own shadow-map and planar-shadow managers, made with
// the device by the engine that made it and kept beside that engine (the
// device holds them through the renderer's interfaces only). Engines are
// few and long-lived: a short list looked up by engine does.
struct EngineShadowManagers {
  const CEngine* owner = nullptr;
  CShadowmapManager shadowmap;
  CPlanarShadowManager planar;

  static std::vector<EngineShadowManagers*>& All() {
    static std::vector<EngineShadowManagers*> all;
    return all;
  }
  static std::mutex& Lock() {
    static std::mutex lock;
    return lock;
  }
  // The engine's managers; made when asked to and missing.
  static EngineShadowManagers* Of(const CEngine* engine, bool make) {
    std::lock_guard<std::mutex> guard(Lock());
    for (EngineShadowManagers* m : All())
      if (m->owner == engine) return m;
    if (!make) return nullptr;
    auto* made = GMemNew<EngineShadowManagers>(gmem, __FILE__, __LINE__, __func__);
    if (!made) return nullptr;
    made->owner = engine;
    All().push_back(made);
    return made;
  }
  static void Forget(const CEngine* engine) {
    EngineShadowManagers* gone = nullptr;
    {
      std::lock_guard<std::mutex> guard(Lock());
      std::vector<EngineShadowManagers*>& all = All();
      for (size_t i = 0; i < all.size() && !gone; ++i)
        if (all[i]->owner == engine) {
          gone = all[i];
          all.erase(all.begin() + static_cast<long>(i));
        }
    }
    if (gone) GMemDelete(gmem, gone);
  }
};

}  // namespace

CShadowmapManager* GetEngineShadowmapManager(const CEngine* engine) {
  EngineShadowManagers* m = EngineShadowManagers::Of(engine, false);
  return m ? &m->shadowmap : nullptr;
}

CPlanarShadowManager* GetEnginePlanarShadowManager(const CEngine* engine) {
  EngineShadowManagers* m = EngineShadowManagers::Of(engine, false);
  return m ? &m->planar : nullptr;
}

// ---------------------------------------------------------------- construction

CEngine::CEngine()
    : m_pRenderDevice(nullptr),
      m_pAudioDevice(nullptr),
      m_bInitialized(false),
      m_pFileSystem(nullptr),
      m_pOwnFileSystem(nullptr),
      m_pMemoryManager(nullptr),
      m_eCoordSystemType(eCoordSystem_LeftHanded),
      m_eMultiThreadStatus(eEngineMultiThread_Off),
      m_uFrameId(0),
      m_bThreadSynchronization(true),
      m_pfnPostRender(nullptr),
      m_pPostRenderUser(nullptr),
      m_pFramework(nullptr),
      m_bOwnFramework(false) {
}

CEngine::~CEngine() {
  // The update thread must not outlive what its passes use.
  m_oThreadManager.GetEngineMultiThreadControl().Stop();
  // An engine destroyed without Terminate still lets go of its devices.
  if (m_bInitialized || m_pRenderDevice || m_pAudioDevice || m_pOwnFileSystem) Terminate();
  // Jobs and queued releases may be objects of a behaviour module: they go
  // while the modules Terminate kept loaded are still there.
  m_oThreadManager.DestroyJobs();
  m_oReleaseQueue.ExecuteReleaseObjects();
  // A file system installed from outside (the game's) stops being the
  // process's with the engine that installed it.
  if (m_pFileSystem && GetCurrentFileSystem() == m_pFileSystem) SetCurrentFileSystem(nullptr);
  m_pFileSystem = nullptr;
  for (unsigned i = 0; i < m_heldModules.size(); ++i) CBehavioursManager::ReleaseModuleHold(m_heldModules[i]);
  m_heldModules.clear();
  // Callbacks that would reach this engine (its default update and render,
  // the launcher's device-settings hook) must not outlive it.
  ReleaseEngineCallbacksOf(this);
  ReleaseActiveWindowFramework(m_pFramework);
  if (m_bOwnFramework) DestroyDefaultWindowFramework(m_pFramework);
  m_pFramework = nullptr;
}

// The render device's set-up through the engine's framework: here, so that
// the renderer needs no more of the engine than its name.
eRenderDeviceResult CRenderDevice::Initialize(SEngineParams* params, CEngine* engine) {
  return Initialize(params, engine, engine ? engine->GetFramework() : nullptr);
}

// ---------------------------------------------------------------- callbacks

bool CEngine::GetCallback(eEngineCallback id, void** function, void** context) {
  return GetEngineCallback(id, function, context);
}

void CEngine::ResetCallbacks() { ResetEngineCallbacks(); }

eEngineResult CEngine::SetCallback(eEngineCallback id, void* function, void* context) {
  if (!SetEngineCallback(id, function, context)) return eEngineResult_Failure;
  if (m_pFramework) {
    if (id == eEngineCallback_DeviceAcceptable)
      m_pFramework->SetCallbackDeviceAcceptable(reinterpret_cast<PFN_DeviceAcceptableCallback>(function), context);
    else if (id == eEngineCallback_ModifyDeviceSettings)
      m_pFramework->SetCallbackModifyDeviceSettings(reinterpret_cast<PFN_ModifyDeviceSettingsCallback>(function),
                                                    context);
  }
  return eEngineResult_Success;
}

eEngineResult CEngine::AssignDefaultCallbacks() {
  if (!HasCallback(eEngineCallback_Render))
    SetCallback(eEngineCallback_Render, reinterpret_cast<void*>(&DefaultRender), this);
  if (!HasCallback(eEngineCallback_Update))
    SetCallback(eEngineCallback_Update, reinterpret_cast<void*>(&DefaultUpdate), this);
  return eEngineResult_Success;
}

void CEngine::DefaultUpdate(double time, float elapsed, void* self) {
  CEngine* engine = static_cast<CEngine*>(self);
  float t = static_cast<float>(time);
  engine->Update(engine->GetDevice(), t, elapsed);
}

void CEngine::DefaultRender(void* device, double time, float elapsed, void* self) {
  const float t = static_cast<float>(time);
  static_cast<CEngine*>(self)->Render(device, t, elapsed, eEngineRender_Default);
}

intptr_t CEngine::MsgProcAdapter(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool* noFurtherProcessing, void*) {
  auto fn = CallbackFunction<PFN_WindowMessageCallback>(eEngineCallback_WindowMessage);
  if (!fn) return 0;
  return fn(window, message, wParam, lParam, noFurtherProcessing, CallbackContext(eEngineCallback_WindowMessage));
}

void CEngine::KeyboardAdapter(uint32_t key, bool down, bool alt, void*) {
  if (auto fn = CallbackFunction<PFN_KeyboardCallback>(eEngineCallback_Keyboard))
    fn(key, down, alt, CallbackContext(eEngineCallback_Keyboard));
}

void CEngine::MouseAdapter(bool l, bool r, bool m, bool s1, bool s2, int wheel, int x, int y, void*) {
  if (auto fn = CallbackFunction<PFN_MouseCallback>(eEngineCallback_Mouse))
    fn(l, r, m, s1, s2, wheel, x, y, CallbackContext(eEngineCallback_Mouse));
}

// ---------------------------------------------------------------- start-up

eEngineResult CEngine::InitFileSystem() {
  CFileSystem* fileSystem = GMemNew<CFileSystem>(gmem, __FILE__, __LINE__, __func__);
  if (!fileSystem) return eEngineResult_Failure;
  // One made by an earlier call goes (its open files closed) instead of
  // being left behind.
  DestroyOwnFileSystem();
  m_pFileSystem = fileSystem;
  m_pOwnFileSystem = fileSystem;
  return fileSystem->Initialize() == eFILESYSTEM_OK ? eEngineResult_Success : eEngineResult_Failure;
}

// flag A is the record's second flag (writing to a file), flag B its first
// (the second output); the record's file name is left as it is.
void CEngine::SetEngineLogConfiguration(const char* folder, const char* name, bool flagA, bool flagB,
                                        const char* secondName, unsigned numberA, unsigned numberB) {
  m_oLogConfiguration.m_strFolder = folder ? folder : "";
  m_oLogConfiguration.m_strName = name ? name : "";
  m_oLogConfiguration.m_bWriteToFile = flagA;
  m_oLogConfiguration.m_bSecondOutput = flagB;
  m_oLogConfiguration.m_strSecondOutputName = secondName ? secondName : "";
  m_oLogConfiguration.m_uSecondOutputNumber = numberA;
  m_oLogConfiguration.m_iConsoleFilter = static_cast<int32_t>(numberB);
}

void CEngine::SetEngineLogConfiguration(const SLogConfiguration* configuration) {
  if (!configuration) return;
  m_oLogConfiguration.m_strFolder = configuration->m_strFolder;
  m_oLogConfiguration.m_strName = configuration->m_strName;
  m_oLogConfiguration.m_bWriteToFile = configuration->m_bWriteToFile;
  m_oLogConfiguration.m_bSecondOutput = configuration->m_bSecondOutput;
  m_oLogConfiguration.m_strSecondOutputName = configuration->m_strSecondOutputName;
  m_oLogConfiguration.m_uSecondOutputNumber = configuration->m_uSecondOutputNumber;
  m_oLogConfiguration.m_iConsoleFilter = configuration->m_iConsoleFilter;
}

void CEngine::SetFramework(IWindowFramework* framework) {
  ReleaseActiveWindowFramework(m_pFramework);
  if (m_bOwnFramework) DestroyDefaultWindowFramework(m_pFramework);
  m_pFramework = framework;
  m_bOwnFramework = false;
}

bool CEngine::EnsureFramework() {
  if (m_pFramework) return true;
  m_pFramework = CreateDefaultWindowFramework();
  m_bOwnFramework = m_pFramework != nullptr;
  return m_pFramework != nullptr;
}

eEngineResult CEngine::Initialize(SEngineParams* params) {
  if (!params) return eEngineResult_Failure;
  m_pMemoryManager = IAllocator::Instance();
  AssignDefaultCallbacks();
  // Every stream-archive type the engine reads, before any archive is read
  // (registering again changes nothing).
  RegisterCoreArchiveTypes();
  RegisterBufferArchiveTypes();
  RegisterTextureArchiveTypes();
  RegisterMaterialArchiveTypes();  // and the material classes
  RegisterSceneArchiveTypes();
  // The scene classes with their memory-image walks: a world may ship as
  // a memory image.
  RegisterSceneImageClasses();
  RegisterCameraControllerClasses();
  RegisterVideoPlayerClasses();

  if (!EnsureFramework() || !m_pFramework->Init()) return eEngineResult_Failure;
  SetActiveWindowFramework(m_pFramework);
  // The input devices come with the window's set-up; without them every
  // read stays cleared, which is not a reason to stop.
  m_oInputManager.InitializeDevices();
  // Callbacks 9 and 10 registered before the framework existed.
  m_pFramework->SetCallbackDeviceAcceptable(
      CallbackFunction<PFN_DeviceAcceptableCallback>(eEngineCallback_DeviceAcceptable),
      CallbackContext(eEngineCallback_DeviceAcceptable));
  m_pFramework->SetCallbackModifyDeviceSettings(
      CallbackFunction<PFN_ModifyDeviceSettingsCallback>(eEngineCallback_ModifyDeviceSettings),
      CallbackContext(eEngineCallback_ModifyDeviceSettings));

  if (params->window) {
    if (!m_pFramework->SetWindow(params->window)) return eEngineResult_Failure;
    uint32_t width = 0, height = 0;
    if (m_pFramework->GetClientSize(params->window, &width, &height)) {
      params->width = width;
      params->height = height;
    }
    if (!params->instance) params->instance = m_pFramework->GetInstance();
  } else {
    // The title as wide text, at most 259 units (a surrogate pair is never cut).
    char16_t title[kMaxTitleUnits + 1];
    const char* narrow = params->title ? params->title : "ORVD3DWnd";
    const std::u16string wide = pl::FromUtf8(narrow);
    size_t n = wide.size() < kMaxTitleUnits ? wide.size() : kMaxTitleUnits;
    if (n == kMaxTitleUnits && n < wide.size() && wide[n - 1] >= 0xD800 && wide[n - 1] < 0xDC00) --n;
    std::memcpy(title, wide.data(), n * sizeof(char16_t));
    title[n] = 0;
    if (!m_pFramework->CreateWindow(title, params->fixedSizeWindow)) return eEngineResult_Failure;
    params->window = m_pFramework->GetWindow();
    params->instance = m_pFramework->GetInstance();
  }
  m_bInitialized = true;
  return eEngineResult_Success;
}

void CEngine::SetCoordSystemType(eCoordSystemType type) {
  m_eCoordSystemType = type;
  if (m_pRenderDevice) m_pRenderDevice->SetCoordSystemType(type);
  if (m_pAudioDevice) m_pAudioDevice->SetCoordSystemType(type);
}

eEngineResult CEngine::InitRenderDevice(SEngineParams* params) {
  if (!params || !EnsureFramework()) return eEngineResult_Failure;
  if (!m_pRenderDevice) {
    m_pRenderDevice = GMemNew<CRenderDevice>(gmem, __FILE__, __LINE__, __func__);
    if (!m_pRenderDevice) return eEngineResult_Failure;
  }
  // The device's shadow managers come first and go last; the device only
  // sees them through the renderer's interfaces.
  EngineShadowManagers* shadows = EngineShadowManagers::Of(this, true);
  if (!shadows) return eEngineResult_Failure;
  shadows->planar.SetRenderDevice(m_pRenderDevice);
  m_pRenderDevice->SetShadowmapManager(&shadows->shadowmap);
  m_pRenderDevice->SetPlanarShadowManager(&shadows->planar);
  // The engine's part of the framework hooks; the device registers its own
  // device event handlers.
  m_pFramework->SetCallbackMsgProc(&MsgProcAdapter, this);
  m_pFramework->SetCallbackKeyboard(&KeyboardAdapter, this);
  m_pFramework->SetCallbackMouse(&MouseAdapter, this);
  m_pFramework->SetCallbackFrameRender(&RenderStep, this);
  m_pFramework->SetCallbackFrameMove(&FirstFrameMove, this);
  if (m_pRenderDevice->Initialize(params, this, m_pFramework) != RENDERDEVICE_SUCCESS) return eEngineResult_Failure;
  m_pRenderDevice->SetCoordSystemType(m_eCoordSystemType);
  return eEngineResult_Success;
}

void CEngine::ShowLogo(const bool& show) {
  if (m_pRenderDevice) m_pRenderDevice->EnableLogo(show, "");
}

eEngineResult CEngine::InitAudioDevice(SAudioParams* params) {
  if (!m_pAudioDevice) {
    m_pAudioDevice = GMemNew<CXAudioDevice>(gmem, __FILE__, __LINE__, __func__);
    if (!m_pAudioDevice) return eEngineResult_Failure;
  }
  if (m_pAudioDevice->Initialize(params, this) != eAudioDeviceResult_Success) return eEngineResult_Failure;
  m_pAudioDevice->SetCoordSystemType(m_eCoordSystemType);
  return eEngineResult_Success;
}

eEngineResult CEngine::CreateSystemWorld(unsigned classId) {
  CWorld* world = CWorldManager::Create(classId);
  if (!world) return eEngineResult_Failure;
  if (world->Initialize() != eWorldResult_Success) {
    world->Release();
    return eEngineResult_Failure;
  }
  if (m_pSystemWorld) m_pSystemWorld->Release();
  m_pSystemWorld = world;
  return eEngineResult_Success;
}

// Pads are opened but have no device object: registering them answers 0.
eEngineResult CEngine::RegisterInputDevice(eEngineInputDevice kind) {
  IInput* device = m_oInputManager.Create(kind);
  if (!device) return eEngineResult_Failure;
  device->Release();  // the manager keeps its own reference
  return eEngineResult_Success;
}

IFileSystem* CEngine::SetFileSystem(IFileSystem* fileSystem) {
  IFileSystem* previous = m_pFileSystem;
  m_pFileSystem = fileSystem;
  SetCurrentFileSystem(fileSystem);
  return previous;
}

eEngineResult CEngine::GetEngineParameters(SEngineParams& out) const {
  if (!m_pRenderDevice) return eEngineResult_Failure;
  out = m_pRenderDevice->GetEngineParams();
  return eEngineResult_Success;
}

void* CEngine::GetDevice() const { return m_pFramework ? m_pFramework->GetDevice() : nullptr; }

void CEngine::RegisterPostRenderCallback(PFN_PostRenderCallback function, void* user) {
  m_pfnPostRender = function;
  m_pPostRenderUser = user;
}

void CEngine::ExecutePostRenderCallback() {
  if (m_pfnPostRender) m_pfnPostRender(m_pPostRenderUser);
}

// ---------------------------------------------------------------- main loop

eEngineResult CEngine::Run() {
  if (auto mainLoop = CallbackFunction<PFN_MainLoopCallback>(eEngineCallback_MainLoop)) {
    mainLoop(CallbackContext(eEngineCallback_MainLoop));
    return eEngineResult_Success;
  }
  if (!m_pFramework) return eEngineResult_Success;
  for (;;) {
    SWindowMessage message;
    while (m_pFramework->PeekMessage(&message)) {
      if (message.message == kWM_Quit) {
        // No update pass outlives the main loop: one the update thread runs
        // on its own (a loading screen stops the synchronisation) would go
        // on using the audio device and the game while the caller shuts
        // them down.
        m_oThreadManager.GetEngineMultiThreadControl().Stop();
        return eEngineResult_Success;
      }
      m_pFramework->DispatchMessage(message);
    }
    // The events are pumped and the update side has not started its frame:
    // the devices' state for this frame is taken now.
    m_oInputManager.SnapshotDevices();
    m_pFramework->Render3DEnvironment();
  }
}

void CEngine::FailRun(const char* reason) {
  std::fprintf(stderr, "Engine: %s\n", reason);
  Report("Engine: %s\n", reason);
  if (m_pFramework) m_pFramework->PostMessage(m_pFramework->GetWindow(), kWM_Quit, 1, 0);
}

void CEngine::FirstFrameMove(double time, float elapsed, void* self) {
  CEngine* engine = static_cast<CEngine*>(self);
  if (engine->m_eMultiThreadStatus == eEngineMultiThread_Off) {
    engine->m_oReleaseQueue.ExecuteReleaseObjects();
    if (auto update = CallbackFunction<PFN_UpdateCallback>(eEngineCallback_Update)) {
      engine->m_oThreadManager.UpdateST();
      update(time, elapsed, CallbackContext(eEngineCallback_Update));
    }
    return;
  }
  engine->StartUpdateThread(time, elapsed);
}

void CEngine::StartUpdateThread(double time, float elapsed) {
  // Without an update callback no pass would ever start and the frame would
  // wait for it forever.
  if (!HasCallback(eEngineCallback_Update)) {
    FailRun("multi-thread mode needs an update callback; the main loop stops");
    return;
  }
  m_pFramework->SetCallbackFrameMove(&MultiThreadFrameMove, this);
  m_pFramework->SetCallbackFrameRender(nullptr, nullptr);
  if (!m_oThreadManager.EngineMultiThreadControlInitialize(&UpdateThreadProc, kUpdateThreadProcessor,
                                                           CallbackContext(eEngineCallback_Update),
                                                           CallbackContext(eEngineCallback_Render))) {
    FailRun("the update thread could not be started; the main loop stops");
    return;
  }
  // The frame-rate ceiling holds for the passes the update side repeats on
  // its own too: while the drawing waits for its next frame or a loading
  // screen shows, a pass that finds nothing to do is no cheaper than a frame
  // nobody looks at.
  m_oThreadManager.GetEngineMultiThreadControl().m_uFreePassCeiling = m_pFramework->GetFrameRateCeiling();
  RenderStep(m_pFramework->GetDevice(), time, elapsed, this);
}

void CEngine::MultiThreadFrameMove(double time, float elapsed, void* self) {
  CEngine* engine = static_cast<CEngine*>(self);
  RenderStep(engine->m_pFramework->GetDevice(), time, elapsed, self);
}

void CEngine::RenderStep(void* device, double time, float elapsed, void* self) {
  CEngine* engine = static_cast<CEngine*>(self);
  if (engine->m_eMultiThreadStatus == eEngineMultiThread_Off) {
    engine->m_oThreadManager.SynchronizeST();
    if (auto render = CallbackFunction<PFN_RenderCallback>(eEngineCallback_Render)) {
      engine->m_oThreadManager.RenderST();
      render(device, time, elapsed, CallbackContext(eEngineCallback_Render));
    }
    return;
  }
  if (engine->m_oThreadManager.GetEngineMultiThreadControl().GetThreadManager())
    engine->MultiThreadFrame(time, elapsed);
}

void CEngine::MultiThreadFrame(double time, float elapsed) {
  CEngineMultiThreadControl& t = m_oThreadManager.GetEngineMultiThreadControl();
  if (!CRTProfilerAcc::IsReleased()) CRTProfilerAcc::GetInstance()->Reset();

  t.m_fTime = static_cast<float>(time);
  t.m_fElapsed = elapsed;
  if (m_pRenderDevice) {
    m_pRenderDevice->SetTotalElapsedTime(static_cast<float>(time));
    m_pRenderDevice->SetFrameDurationTime(elapsed);
  }

  const bool sync = m_bThreadSynchronization;
  t.m_bWaitAtFrameEnd = m_eMultiThreadStatus == eEngineMultiThread_Parallel;
  t.m_bPrevSynchronized = t.m_bSynchronized.load();
  t.m_bSynchronized = sync;
  t.m_bSynchronizedAsSeen = sync;

  // Back from free running: let the running pass end.
  if (!t.m_bPrevSynchronized && t.m_bSynchronized && t.m_bPassStarted.exchange(false)) t.WaitForDone();

  if (t.m_bSynchronized) {
    m_oThreadManager.SynchronizeMT();
    m_oReleaseQueue.ExecuteReleaseObjects();
    if (!m_bThreadSynchronization) {
      t.m_bSynchronized = false;
      t.m_bPrevSynchronized = true;
      t.m_bSynchronizedAsSeen = false;
    }
  }

  if ((t.m_bSynchronized || t.m_bPrevSynchronized) && HasCallback(eEngineCallback_Update)) {
    t.m_bPassStarted = true;
    t.SignalStart();
  }

  if (t.m_bSynchronized && !t.m_bWaitAtFrameEnd && t.m_bPassStarted.exchange(false)) t.WaitForDone();

  if (!m_pFramework->IsRenderingPaused()) {
    if (auto render = CallbackFunction<PFN_RenderCallback>(eEngineCallback_Render)) {
      m_oThreadManager.RenderMT();
      render(m_pFramework->GetDevice(), static_cast<double>(t.m_fTime.load()), t.m_fElapsed.load(),
             t.m_pRenderContext);
    }
  }

  if (t.m_bWaitAtFrameEnd && t.m_bSynchronized && t.m_bPassStarted.exchange(false)) t.WaitForDone();
}

unsigned CEngine::UpdateThreadProc(void* argument) {
  CEngineMultiThreadControl* t = static_cast<CEngineMultiThreadControl*>(argument);
  for (;;) {
    t->WaitForStart();
    if (t->m_bStopRequest) return 0;
    // While the frame is not synchronised the update side repeats its pass
    // on its own; each repeat advances by the real time since the previous
    // one, so game clocks keep real time instead of counting the frame's
    // elapsed time once per pass.
    double time = static_cast<double>(t->m_fTime.load());
    float elapsed = t->m_fElapsed.load();
    auto passStart = std::chrono::steady_clock::now();
    bool repeat = false;
    do {
      if (repeat) {
        if (const uint32_t ceiling = t->m_uFreePassCeiling.load())
          std::this_thread::sleep_until(passStart + std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                                                        std::chrono::duration<double>(1.0 / ceiling)));
        const auto now = std::chrono::steady_clock::now();
        elapsed = std::chrono::duration<float>(now - passStart).count();
        time += static_cast<double>(elapsed);
        passStart = now;
      }
      repeat = true;
      CThreadManager* manager = t->GetThreadManager();
      if (manager) manager->UpdateMT();
      if (auto update = CallbackFunction<PFN_UpdateCallback>(eEngineCallback_Update))
        update(time, elapsed, t->m_pUpdateContext);
    } while (!t->m_bSynchronizedAsSeen && !t->m_bStopRequest);
    t->SignalDone();
  }
}

// ---------------------------------------------------------------- frame work

eEngineResult CEngine::Update(void*, float& time, float& elapsed) {
  if (m_pFileSystem) m_pFileSystem->Update();
  m_oInputManager.Update();
  for (unsigned i = 0; i < m_oEntityManager.GetSize(); ++i) {
    CEntity* entity = m_oEntityManager.GetAt(i);
    CAIBase* ai = entity ? entity->GetAI() : nullptr;
    if (!ai) continue;
    IBehaviourBase* behaviour = ai->GetBehaviour();
    if (behaviour && behaviour->IsEnabled()) behaviour->Update(time, elapsed);
  }
  if (m_pAudioDevice) m_pAudioDevice->Update();
  for (unsigned i = 0; i < m_oWorldManager.GetSize(); ++i) {
    CWorld* world = m_oWorldManager.GetAt(i);
    if (world && (world->GetEnabled() & eWorldEnable_Update)) world->Update(time, elapsed);
  }
  if (m_pSystemWorld && (m_pSystemWorld->GetEnabled() & eWorldEnable_Update)) m_pSystemWorld->Update(time, elapsed);
  return eEngineResult_Success;
}

eEngineResult CEngine::Render(void*, const float& time, const float& elapsed, eEngineRenderFlags flags) {
  CRenderDevice* device = m_pRenderDevice;
  const uint32_t frameId = m_uFrameId.fetch_add(1);  // 4294967295 is followed by 0
  if (device) {
    device->SetFrameId(frameId);
    device->SetTotalElapsedTime(time);
    device->SetFrameDurationTime(elapsed);
  }
  // The back buffer and the main depth-stencil buffer, on a level of the
  // target stack of their own while the stack is in use; the previous
  // targets come back when the frame's drawing is done.
  CRenderDeviceTargetContext targets;
  if (device) {
    if (!(flags & eEngineRender_KeepRenderTarget)) {
      targets.OpenContext(device);
      ITexture* backBuffer = device->GetFrontDisplayBuffersNumber() ? device->GetDisplayBuffer(0) : nullptr;
      targets.SetRenderTarget(&backBuffer, 1, device->GetDepthStencilBuffer(SURFACEMODE_DEFAULT), 0);
    }
    device->ClearRenderTarget(device->GetClearFlags(), device->GetClearColor(), 1.0f, 0);
  }
  if (m_pAudioDevice) m_pAudioDevice->Render(device);
  if (device) {
    // Worlds open their own device scenes; the frame opens none for them.
    float worldTime = time, worldElapsed = elapsed;
    for (unsigned i = 0; i < m_oWorldManager.GetSize(); ++i) {
      CWorld* world = m_oWorldManager.GetAt(i);
      if (world && (world->GetEnabled() & eWorldEnable_Render)) world->Render(device, worldTime, worldElapsed);
    }
    if (m_pSystemWorld && (m_pSystemWorld->GetEnabled() & eWorldEnable_Render))
      m_pSystemWorld->Render(device, worldTime, worldElapsed);
    device->RenderLogo(time, elapsed);
  }
  return eEngineResult_Success;
}

// ---------------------------------------------------------------- shutdown

eEngineResult CEngine::Terminate() {
  // No update pass may run on what the steps below release.
  m_oThreadManager.GetEngineMultiThreadControl().Stop();

  m_oThreadManager.SynchronizeMT();
  m_oReleaseQueue.ExecuteReleaseObjects();
  // The entity manager releases the behaviour records, which unloads their
  // modules; jobs and releases of those modules still run below (and the
  // remaining jobs are destroyed with the engine), so the modules stay
  // loaded until then.
  CBehavioursManager& behaviours = m_oEntityManager.GetBehavioursManager();
  for (unsigned i = 0; i < behaviours.GetSize(); ++i) {
    SBehaviourModule* hold = CBehavioursManager::HoldModule(behaviours.GetAt(i));
    if (hold && !m_heldModules.push_back(hold)) CBehavioursManager::ReleaseModuleHold(hold);
  }
  m_oEntityManager.Terminate();
  m_oInputManager.Terminate();
  m_oThreadManager.SynchronizeMT();
  m_oReleaseQueue.ExecuteReleaseObjects();
  m_oEntityManager.RemoveAll();
  m_oInputManager.RemoveAll();
  // Worlds hold device resources: they go while the device is there.
  m_oWorldManager.Terminate();
  if (m_pSystemWorld) m_pSystemWorld->Release();
  m_pSystemWorld = nullptr;
  m_oReleaseQueue.ExecuteReleaseObjects();

  if (m_pAudioDevice) {
    m_pAudioDevice->Terminate();
    GMemDelete(gmem, m_pAudioDevice);
    m_pAudioDevice = nullptr;
  }
  m_oInputManager.ShutdownDevices();
  // Their textures go while the device still exists.
  EngineShadowManagers* shadows = EngineShadowManagers::Of(this, false);
  if (shadows) {
    shadows->shadowmap.Uninitialize();
    shadows->planar.Uninitialize();
  }
  if (m_pFramework) {
    ReleaseActiveWindowFramework(m_pFramework);
    m_pFramework->Shutdown(0);
  }
  if (m_pRenderDevice) {
    m_pRenderDevice->SetShadowmapManager(nullptr);
    m_pRenderDevice->SetPlanarShadowManager(nullptr);
    GMemDelete(gmem, m_pRenderDevice);
    m_pRenderDevice = nullptr;
  }
  EngineShadowManagers::Forget(this);
  DestroyOwnFileSystem();
  m_bInitialized = false;
  return eEngineResult_Success;
}

// Only the file system the engine made is the engine's to destroy; one a
// module installed belongs to that module.
void CEngine::DestroyOwnFileSystem() {
  if (!m_pOwnFileSystem) return;
  if (GetCurrentFileSystem() == m_pOwnFileSystem) SetCurrentFileSystem(nullptr);
  m_pOwnFileSystem->Destroy();
  GMemDelete(gmem, m_pOwnFileSystem);
  if (m_pFileSystem == m_pOwnFileSystem) m_pFileSystem = nullptr;
  m_pOwnFileSystem = nullptr;
}

eEventResult CEngine::EventHandler(eEngineEvent event, void* data) {
  auto result = [](bool ok) { return ok ? eEventResult_Success : eEventResult_Failed; };
  switch (static_cast<int32_t>(event)) {
    case eEngineEvent_Initialize:
      return result(Initialize(static_cast<SEngineParams*>(data)) == eEngineResult_Success);
    case eEngineEvent_Terminate:
      return result(Terminate() == eEngineResult_Success);
    case 2:
    case 9:
    case 10:
    case 11:
      return eEventResult_Failed;
    case eEngineEvent_RegisterInputDevice:
      if (!data) return eEventResult_Failed;
      return result(RegisterInputDevice(*static_cast<eEngineInputDevice*>(data)) == eEngineResult_Success);
    case eEngineEvent_InitRenderDevice:
      return result(InitRenderDevice(static_cast<SEngineParams*>(data)) == eEngineResult_Success);
    case eEngineEvent_InitAudioDevice:
      return result(InitAudioDevice(static_cast<SAudioParams*>(data)) == eEngineResult_Success);
    case eEngineEvent_InitFileSystem:
      return result(InitFileSystem() == eEngineResult_Success);
    case eEngineEvent_GetEngineParameters:
      if (!data || !m_pRenderDevice) return eEventResult_Failed;
      *static_cast<SEngineParams*>(data) = m_pRenderDevice->GetEngineParams();
      return eEventResult_Success;
    case eEngineEvent_CheckWindowSize:
      if (m_pFramework) m_pFramework->CheckForWindowSizeChange();
      return eEventResult_Success;
    default:
      return eEventResult_Unknown;
  }
}

}  // namespace ORV
