// What the game flow's states use of the application object: its quit
// request, the loading-finished notification, the game-running and loading
// bytes, the refresh of the menu pads, the menu background manager, the
// loading screen (opened by the loading states, closed by the end of a
// loading) and the hold-backs of profile handling and online errors while
// a loading screen is up. The application object installs itself at the
// plug-in's start-up, before the game flow is made.
#pragma once

#include <cstdint>

class CKD_BackgroundMng;

class IKD_GameApp {
 public:
  virtual ~IKD_GameApp() = default;
  // Sets the quit code and asks to quit ("QGE" at priority 0 unless an exit
  // is already requested).
  virtual void QuitRequest(int32_t code) = 0;
  virtual void LoadingFinished() = 0;
  virtual void SetGameRunning() = 0;
  virtual void SetLoadingByte(bool loading) = 0;
  virtual void RefreshMenuPads() = 0;
  // Null when the application has no background manager.
  virtual CKD_BackgroundMng* GetBackgroundMng() = 0;

  // The loading screen: false when it could not be opened.
  virtual bool OpenLoadingScreen(const char* file, bool reopen, int32_t arg, bool inputEnabled) = 0;
  virtual void CloseLoadingScreen() = 0;
  // Whether the menu player runs in its normal display mode with no
  // render-only mode wished (the loading pages may then be unloaded).
  virtual bool IsMenuNormalMode() = 0;
  // Unloads the loading pages two engine frames from now.
  virtual void ScheduleLoadingUnload() = 0;
  // Holds back (false) or releases (true) profile handling, the online
  // error notification and online input.
  virtual void EnableProfileHandling(bool enable) = 0;
  virtual void EnableOnlineErrors(bool enable) = 0;
};
