// The game module's application object: made by the behaviour's first
// update, it starts the game-wide services (the settings, the database with
// its configuration, the game-flow controller with its state graph), runs
// the machine to rest every frame and shuts everything down in order in
// Release. It is the application the flow's states reach through the
// neighbours' `app` slot while it lives.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "gamelib/shell/flow/CGDController.h"
#include "gamelib/shell/background/CKD_BackgroundMng.h"
#include "gamelib/shell/app/CKD_FrameCountdown.h"
#include "gamelib/shell/adapters/CKD_MenuScreensLink.h"
#include "gamelib/shell/app/CKD_SystemCursor.h"
#include "gamelib/shell/flow/CQRB09Flow.h"
#include "gamelib/shell/app/IKD_GameApp.h"

class CAbsRace;
class CVOSSettings;
class IKD_LauncherSettings;
class CDB_QRBDatabase;
class CKD_AppTransitionBehaviour;
class CKD_BackgroundVideoLink;
class CKD_Menu2DLink;
class CKD_VideoSystemLink;
class IKD_Menu2D;
class IKD_VideoSystem;
class CKD_FrontServicesLink;
class CKD_MenuPlayerLink;
class CKD_MenuScript;
class CKD_PageLog;
class CKD_ZEngineInputSource;
class CKD_ZInputMng;
class CKD_ZPlayer;
class IKD_FrontServices;
class IKD_MenuPlayer;
class CKD_DatabaseAdapter;
class CKD_EngineCheatInput;
class CKD_EngineInputActions;
class CKD_WindowAppBridge;
class IKD_InputActions;
class IKD_GameDatabase;
class CKD_Z2dManager;
namespace RenderLib {
class RenderTargetInterface;
}

namespace ORV {

class CEngine;
class IFileSystem;

// Hands the menu layer the render pipeline's targets it draws into (the
// first pair over the race view); nothing when either is missing.
void GiveMenuTargets(CKD_Z2dManager* menus, RenderLib::RenderTargetInterface* targets);

class CQRB09App : public IKD_GameApp {
 public:
  // The run-to-rest loop's bound: a cycle of states posting on entry ends
  // the frame after this many steps.
  static constexpr int kMaxStepsPerFrame = 256;
  // The longest step the menus take in one frame, in seconds.
  static constexpr float kMaxMenuStep = 0.25f;
  // The race's fixed steps a second, set once at start-up.
  static constexpr float kSimulationFrequency = 60.0f;
  // The race's texture size limit without high-resolution textures.
  static constexpr unsigned kLowResTextureLimit = 512;
  // The limit the settings record asks for: 512 when its high-resolution
  // switch is off, 0 (every level kept) when it is on or there is no record.
  static unsigned TextureSizeLimit(IKD_LauncherSettings* launcher);
  // Whether the menus take the pointer (its clicks, the shown cursor) over
  // this race: everywhere but on track in a race that runs unpaused. A
  // playback after the flag (the highlights, the replay) is watched, not
  // ridden: its pages take clicks.
  static bool MenusWantPointer(const CAbsRace* race, bool paused);

  CQRB09App();
  ~CQRB09App() override;

  // Starts the services in order; false (reported) when the controller
  // cannot be made. Installs the object as the neighbours' application and
  // the database (through its adapter) as the neighbours' database.
  bool Init(CEngine* engine);
  // Installs the game's file system as the engine's; answers the one before.
  static IFileSystem* InstallFileSystem(CEngine* engine, IFileSystem* fileSystem);
  // Runs the machine to rest; logs each newly entered state by name.
  void Frame(float frameTime);
  // The application's own loop, for a host that does not drive its frames:
  // frames of whole 1/60 s steps (CKD_FrameStepClock) until the quit
  // request, the loop callback (when set) after each. Answers the quit code.
  // The engine's host never calls it: the behaviour drives Frame instead.
  int32_t Run();
  void SetLoopCallback(void (*callback)(void* user), void* user) {
    m_pfnLoopCallback = callback;
    m_pLoopUser = user;
  }
  // The orderly shutdown, reverse of Init; safe to call twice.
  void Release();
  // The exit as the quit dialog's "YES" asks it: the controller's exit
  // request and the quit request.
  void RequestExit();
  // The exit is under way: the window hook lets the close through.
  void AllowClose();
  bool IsQuitRequested() const { return m_bQuit; }
  // The flow has decided to end the program (the quit dialog's "YES", the
  // frame limit, a script's quit): the behaviour's exit countdown starts.
  bool IsExitRequested() const;
  // A frame limit the menu script asked for (frames from now), once; 0
  // when none is pending.
  int TakeFrameLimitRequest();
  int32_t GetQuitCode() const { return m_iQuitCode; }
  CQRB09Flow* GetController() const { return m_poController; }
  // Names of the states entered so far, in order (each change of the path's
  // innermost state once).
  const std::vector<std::string>& GetEnteredStates() const { return m_oEntered; }
  // Told each step of start-up and shutdown by name, in the order taken
  // (null: nobody); for the checks of that order.
  using StepHook = void (*)(const char* step, void* user);
  static void SetStepHook(StepHook hook, void* user);
  // The system pointer over the game's window.
  CKD_SystemCursor& GetCursor() { return m_oCursor; }

  // The engine's window-message hook (its callback 4), on the window
  // thread; context is the application. Until the bridge exists it does
  // nothing. A close becomes the bridge's pending close (unless one is
  // pending) and the engine does not close the window itself, unless the
  // exit is decided or the engine runs on one thread (the bridge never
  // moves events then); the session's end (a signal) is also noted for the
  // next frame at once, whether or not the threads synchronise;
  // minimising the window becomes a focus loss; Alt+Enter does nothing.
  // Keys, sizes and the rest go on to the engine.
  static intptr_t WindowHook(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam, bool* stop,
                             void* context);
  // The window event the bridge handed over this frame (CKD_WindowAppBridge
  // codes): a focus loss during a race that is not paused asks for its
  // options ("OPTIONS", priority 2); a close asks to quit unless the exit
  // is decided or the quit dialog is open, and waits while the engine's
  // threads run unsynchronised or the flow lets nobody quit (a loading
  // page, a notice) until the flow can ask, or while the flow's event slot
  // holds another event, until it takes the question. Called every frame.
  void OnWindowEvent(int32_t event);
  // The bridge, made on the first frame; null before.
  CKD_WindowAppBridge* GetWindowBridge() const { return m_poBridge.load(); }
  // The time step the last frame ran with (0 on the first frame after a
  // loading).
  float GetLastFrameTime() const { return m_fLastFrameTime; }

  void QuitRequest(int32_t code) override;
  // QuitRequest's question: false when the flow's event slot refused it.
  bool AskToQuit(int32_t code);
  // The next frame runs with no time step: the loading's long frame is not
  // played as game time.
  void LoadingFinished() override { m_bResetTimer = true; }
  void SetGameRunning() override { m_bGameRunning = true; }
  void SetLoadingByte(bool loading) override { m_bLoading = loading; }
  void RefreshMenuPads() override {}
  // The menu background, from Init to Release.
  CKD_BackgroundMng* GetBackgroundMng() override { return m_bInitialised ? &m_oBackground : nullptr; }
  // The loading screen: the page loads and the menu player switches to
  // render-only mode, and back; the player posts the mode events
  // ("ZMODE_ONLYRNDR", "ZMODE_NORMAL") once the display has switched.
  bool OpenLoadingScreen(const char* file, bool reopen, int32_t arg, bool input) override;
  void CloseLoadingScreen() override;
  bool IsMenuNormalMode() override;
  void ScheduleLoadingUnload() override;
  CKD_ZPlayer* GetMenuPlayer() const { return m_poPlayer; }
  void EnableProfileHandling(bool) override {}
  // The loading screens hold the online manager's error notifications back.
  void EnableOnlineErrors(bool enable) override;

 private:
  // Starts the sound library on the engine's audio device.
  void InitAudio();
  // Creates the render pipeline's targets from the back-buffer size and the
  // multisample choice.
  void InitVideo();
  // The menu player with its input, texts, fonts and view factory, and
  // the shell's road to it; the game flow's behaviour once the flow exists.
  void InitMenuSystem();
  void ConnectMenuSystem();
  void ReleaseMenuSystem();
  // The background's movies on the engine's video players, drawn behind
  // the menus; given back in Release.
  void InitBackgroundVideo();
  void ReleaseBackgroundVideo();
  void UnloadLoadingPages();
  // The engine's frame id; the tick count without an engine.
  uint32_t FrameId() const;
  void LoadMenuActionMaps();
  // In QA mode: the cheat-action handler reads its keys.
  void UpdateCheatKeys();
  void NoteState();
  // Logs the race's state when it changes ("qrb2009: race state 7").
  void NoteRaceState();
  // Whether a menu wants the pointer over the current race (above).
  bool MenusWantPointer() const;
  // The window messages the pointer rules read (window thread).
  void OnCursorMessage(uint32_t message, uintptr_t wParam, intptr_t lParam);
  void Step(const char* name);

  CEngine* m_poEngine = nullptr;
  CVOSSettings* m_poSettings = nullptr;
  CDB_QRBDatabase* m_poDatabase = nullptr;
  CQRB09Flow* m_poController = nullptr;
  IKD_GameApp* m_poPreviousApp = nullptr;
  CKD_DatabaseAdapter* m_poDatabaseAdapter = nullptr;
  IKD_GameDatabase* m_poPreviousDatabase = nullptr;
  CKD_ZPlayer* m_poPlayer = nullptr;
  CKD_ZEngineInputSource* m_poMenuInputSource = nullptr;
  CKD_ZInputMng* m_poMenuInput = nullptr;
  CKD_MenuPlayerLink* m_poMenuLink = nullptr;
  IKD_MenuPlayer* m_poPreviousMenuPlayer = nullptr;
  // Preloading's item routines over the menu player, while it runs.
  CKD_MenuScreensLink m_oMenuScreens;
  IKD_MenuScreens* m_poPreviousMenuScreens = nullptr;
  CKD_AppTransitionBehaviour* m_poBehaviour = nullptr;
  CKD_FrontServicesLink* m_poFrontServices = nullptr;
  IKD_FrontServices* m_poPreviousFrontServices = nullptr;
  CKD_MenuScript* m_poMenuScript = nullptr;
  CKD_PageLog* m_poPageLog = nullptr;
  CKD_BackgroundMng m_oBackground;
  CKD_VideoSystemLink* m_poVideoSystem = nullptr;
  IKD_VideoSystem* m_poPreviousVideoSystem = nullptr;
  CKD_Menu2DLink* m_poMenu2D = nullptr;
  IKD_Menu2D* m_poPreviousMenu2D = nullptr;
  CKD_BackgroundVideoLink* m_poBackgroundVideo = nullptr;
  int32_t m_aiLoadingPages[4] = {0, 0, 0, 0};
  CKD_FrameCountdown m_oLoadingUnload;
  // Stands in for the engine's frame id when there is no engine: every tick
  // is then a frame.
  uint32_t m_uTicks = 0;
  bool m_bMenuMapsLoaded = false;
  bool m_bInitialised = false;
  bool m_bQuit = false;
  bool m_bExitNoted = false;
  // Read by the window hook on the window thread.
  std::atomic<bool> m_bCloseAllowed{false};
  std::atomic<CKD_WindowAppBridge*> m_poBridge{nullptr};
  // The session's end noted by the hook: the bridge moves events only at a
  // synchronisation, and a loading page holds the threads unsynchronised
  // until it ends.
  std::atomic<bool> m_bEndNoted{false};
  bool m_bDeferredClose = false;
  bool m_bResetTimer = true;
  float m_fLastFrameTime = 0.0f;
  bool m_bGameRunning = false;
  bool m_bLoading = false;
  bool m_bTargetsClearPending = false;  // logged once the first clear has run
  int32_t m_iQuitCode = 0;
  void (*m_pfnLoopCallback)(void* user) = nullptr;
  void* m_pLoopUser = nullptr;
  CKD_EngineInputActions* m_poInputActions = nullptr;
  // The cheat keys (QA mode), made on their first frame.
  CKD_EngineCheatInput* m_poCheatInput = nullptr;
  IKD_InputActions* m_poPreviousInput = nullptr;
  std::string m_strLastState;
  int32_t m_iLastRaceState = -1;
  std::vector<std::string> m_oEntered;
  CKD_SystemCursor m_oCursor;
  // The window's client size, for the pointer messages (window thread).
  std::atomic<uint32_t> m_uClientWidth{0};
  std::atomic<uint32_t> m_uClientHeight{0};
};

}  // namespace ORV
