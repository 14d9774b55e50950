// ORV::CEngine, the facade through which the launcher and the game module
// reach every engine service: start-up (file system, window, render and audio
// devices), the main loop with its single- and multi-thread frame, the
// entities that carry the behaviour plug-ins, the thread manager and the
// orderly shutdown. One engine exists per process; the table of application
// callbacks is process-wide.
//
// Start-up order (as the launcher makes it): constructor, InitFileSystem,
// SetEngineLogConfiguration, SetCallback(10), Initialize, SetCoordSystemType,
// InitRenderDevice, ShowLogo, InitAudioDevice, SetMultiThreadStatus(2), the
// behaviour chain, Run, Terminate.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/render/EngineTypes.h"
#include "engine/render/Framework.h"
#include "engine/render/RenderDevice.h"
#include "engine/runtime/AudioDevice.h"
#include "engine/runtime/EntityManager.h"
#include "engine/runtime/InputManager.h"
#include "engine/runtime/ThreadManager.h"
#include "engine/scene/WorldManager.h"
#include "orv/FileSystem.h"
#include "orv/LogSystem.h"
#include "orv/Memory.h"
#include "orv/OrvExport.h"
#include "orv/ReleaseQueue.h"
#include "orv/TString.h"
#include "orv/Timer.h"

namespace ORV {

class ORV_API CEngine {
 public:
  CEngine();
  // Stops the update thread, terminates when Terminate has not run, destroys
  // the remaining jobs and queued releases, lets go of the behaviour modules
  // Terminate kept loaded, and takes its own entries out of the process-wide
  // callback table and file-system pointer.
  ~CEngine();
  CEngine(const CEngine&) = delete;
  CEngine& operator=(const CEngine&) = delete;

  // ---- start-up
  eEngineResult InitFileSystem();
  void SetEngineLogConfiguration(const char* folder, const char* name, bool flagA, bool flagB,
                                 const char* secondName, unsigned numberA, unsigned numberB);
  void SetEngineLogConfiguration(const SLogConfiguration* configuration);
  const SLogConfiguration& GetEngineLogConfiguration() const { return m_oLogConfiguration; }
  // Stores the pair in the process-wide table (ids 9 and 10 also go to the
  // window framework); 0 for an id outside 0..11.
  eEngineResult SetCallback(eEngineCallback id, void* function, void* context);
  eEngineResult Initialize(SEngineParams* params);
  // Installs the default update and render callbacks where none is set.
  eEngineResult AssignDefaultCallbacks();
  void SetCoordSystemType(eCoordSystemType type);
  eEngineResult InitRenderDevice(SEngineParams* params);
  void ShowLogo(const bool& show);
  eEngineResult InitAudioDevice(SAudioParams* params);
  // Creates the engine's own world (drawn after the managed worlds) by class
  // id through TRegistry<CWorld> and initialises it; fails for a class id
  // nobody registered or a world that cannot initialise. A second call
  // replaces the first world.
  eEngineResult CreateSystemWorld(unsigned classId);
  CWorld* GetSystemWorld() const { return m_pSystemWorld; }
  eEngineResult RegisterInputDevice(eEngineInputDevice kind);
  // Installs a file system as the engine's and the process's current one;
  // answers the previous one, which is not destroyed.
  IFileSystem* SetFileSystem(IFileSystem* fileSystem);

  // ---- running
  eEngineResult Run();
  eEngineResult Update(void* device, float& time, float& elapsed);
  eEngineResult Render(void* device, const float& time, const float& elapsed, eEngineRenderFlags flags);
  eEngineResult Terminate();
  eEventResult EventHandler(eEngineEvent event, void* data);
  eEventResult PostMessageW(eEngineEvent event, void* data) { return EventHandler(event, data); }

  // ---- accessors
  CRenderDevice* GetRenderDevice() const { return m_pRenderDevice; }
  IAudioDevice* GetAudioDevice() const { return m_pAudioDevice; }
  CEntityManager& GetEntityManager() { return m_oEntityManager; }
  CInputManager& GetInputManager() { return m_oInputManager; }
  CThreadManager& GetThreadManager() { return m_oThreadManager; }
  // The worlds the engine updates and renders (added by world helper jobs).
  CWorldManager& GetWorldManager() { return m_oWorldManager; }
  ReleaseQueue& GetReleaseQueue() { return m_oReleaseQueue; }
  IFileSystem* GetFileSystem() const { return m_pFileSystem; }
  IAllocator* GetMemoryManager() const { return m_pMemoryManager; }
  eCoordSystemType GetCoordSystemType() const { return m_eCoordSystemType; }
  uint32_t GetFrameId() const { return m_uFrameId; }
  eEngineMultiThreadStatus GetMultiThreadStatus() const { return m_eMultiThreadStatus; }
  void SetMultiThreadStatus(eEngineMultiThreadStatus status) { m_eMultiThreadStatus = status; }
  bool GetThreadSynchronization() const { return m_bThreadSynchronization; }
  void SetThreadSynchronization(bool on) { m_bThreadSynchronization = on; }
  bool IsInitialized() const { return m_bInitialized; }
  // The frame-skip flag: a byte the game's operations that wait for the
  // synchronisation point raise and lower; the engine itself gives it no
  // meaning.
  void SetFrameSkip() { m_bFrameSkip = 1; }
  void ClearFrameSkip() { m_bFrameSkip = 0; }
  bool IsFrameSkip() const { return m_bFrameSkip.load() != 0; }
  // Copies the render device's copy of the start-up record; 0 before the
  // render device exists (out is left alone).
  eEngineResult GetEngineParameters(SEngineParams& out) const;
  // Microseconds since construction.
  uint64_t GetTime() const { return m_oTimer.GetTime(); }
  void* GetDevice() const;
  void RegisterPostRenderCallback(PFN_PostRenderCallback function, void* user);
  void ExecutePostRenderCallback();

  // The window framework; Initialize makes the default one when none was
  // given. The engine does not own a framework given here.
  void SetFramework(IWindowFramework* framework);
  IWindowFramework* GetFramework() const { return m_pFramework; }

  // ---- the process-wide callback table
  static bool GetCallback(eEngineCallback id, void** function, void** context);
  // Empties the table (for hosts that run several engines in turn).
  static void ResetCallbacks();

 private:
  friend struct EngineTestAccess;

  // Framework handlers of the frame (context: the engine).
  static void FirstFrameMove(double time, float elapsed, void* self);
  static void MultiThreadFrameMove(double time, float elapsed, void* self);
  static void RenderStep(void* device, double time, float elapsed, void* self);
  static unsigned UpdateThreadProc(void* control);
  static void DefaultUpdate(double time, float elapsed, void* self);
  static void DefaultRender(void* device, double time, float elapsed, void* self);
  // Message, keyboard and mouse adapters: forward to callbacks 4, 5 and 6.
  static intptr_t MsgProcAdapter(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam,
                                 bool* noFurtherProcessing, void* self);
  static void KeyboardAdapter(uint32_t key, bool down, bool alt, void* self);
  static void MouseAdapter(bool l, bool r, bool m, bool s1, bool s2, int wheel, int x, int y, void* self);

  void MultiThreadFrame(double time, float elapsed);
  void StartUpdateThread(double time, float elapsed);
  void FailRun(const char* reason);
  void DestroyOwnFileSystem();
  bool EnsureFramework();

  CRenderDevice* m_pRenderDevice;
  IAudioDevice* m_pAudioDevice;
  CEntityManager m_oEntityManager;
  CInputManager m_oInputManager;
  CThreadManager m_oThreadManager;
  CWorldManager m_oWorldManager;
  CWorld* m_pSystemWorld = nullptr;
  ReleaseQueue m_oReleaseQueue;
  bool m_bInitialized;
  IFileSystem* m_pFileSystem;     // the installed one
  IFileSystem* m_pOwnFileSystem;  // the one InitFileSystem made
  CTimer m_oTimer;
  IAllocator* m_pMemoryManager;
  eCoordSystemType m_eCoordSystemType;
  SLogConfiguration m_oLogConfiguration;
  eEngineMultiThreadStatus m_eMultiThreadStatus;
  std::atomic<uint32_t> m_uFrameId;  // advanced by the render side, read by the update side too
  std::atomic<bool> m_bThreadSynchronization;
  std::atomic<uint8_t> m_bFrameSkip{0};  // set and cleared on the update side and at the synchronisation
  PFN_PostRenderCallback m_pfnPostRender;
  void* m_pPostRenderUser;
  IWindowFramework* m_pFramework;
  bool m_bOwnFramework;
  // Behaviour modules kept loaded from Terminate until the engine's
  // destruction: jobs, queued releases and the installed file system may be
  // objects of a module whose behaviour records Terminate releases.
  CGrowableArray<SBehaviourModule*> m_heldModules;
};

}  // namespace ORV
