// IKD_FrontServices: what the front pages need of the game around them and
// cannot include from here: game-flow events posted directly, the quit
// request, the pad that takes the menus, the menu background's video, the
// music selection, the application's loading bookkeeping and game mode.
// The application installs its implementation with SetFrontServices; with
// none installed every call answers "nothing there" (no video, mode 0),
// which is what the screens' tests start from.
#pragma once

#include <cstdint>

// The menu background's video as the splash page drives it, and as the
// gallery's video viewer takes it over: the background's layers saved and
// hidden, another video played on the video layer at the given size
// (false when it cannot start), then the background given back as it was.
class IKD_FrontVideo {
 public:
  virtual ~IKD_FrontVideo() = default;
  virtual bool IsPlaying() = 0;
  virtual void Pause() = 0;
  virtual void Resume() = 0;
  virtual bool TakeOver(const char* /*video*/, int32_t /*width*/, int32_t /*height*/) { return false; }
  virtual void GiveBack() {}
};

class IKD_FrontServices {
 public:
  virtual ~IKD_FrontServices() = default;
  // A game-flow event posted into the machine's slot 0 with a priority.
  virtual void PostFlowEvent(const char* /*event*/, int32_t /*priority*/) {}
  // The application's quit request (the quit dialog); false when one is
  // already under way.
  virtual bool RequestQuit() { return false; }
  // The pad that pressed start takes slot 0 of the menu and game action
  // maps, and its physical device becomes the profile's menu device.
  virtual void TakeMenuPad(int32_t /*pad*/) {}
  // The menu input accepts only that pad as its default pad and reads the
  // pads' menu actions again.
  virtual void SetOnlyDefaultPad(int32_t /*pad*/) {}
  virtual void RefreshPadActions() {}
  // Null when the menu background plays no video.
  virtual IKD_FrontVideo* GetBackgroundVideo() { return nullptr; }
  // -1 none; 0 the menu music.
  virtual void SetMusicSelection(int32_t /*selection*/) {}
  // The screen behind the pages clears to black (no colour, no alpha).
  virtual void ClearScreenToBlack() {}
  // The database's game mode (0 when there is none).
  virtual int32_t GetGameMode() { return 0; }
  // The options' unit flag: true for imperial units.
  virtual bool UsesImperialUnits() { return false; }
  // Loading screens: the application's flag and count of live screens,
  // and whether the caller runs on the application's own thread.
  virtual void SetLoadingScreenFlag(bool /*on*/) {}
  virtual void AddLoadingScreen(int32_t /*delta*/) {}
  virtual bool IsApplicationThread() { return true; }
  // The game flow's quit-enabled flag ("QGE" is taken while it is set).
  virtual void SetQuitEnabled(bool /*enabled*/) {}
  // Whether the QA marker file exists.
  virtual bool HasQaMarker() { return false; }
};

// The installed services (never null: a do-nothing set without one).
IKD_FrontServices& FrontServices();
// Installs a set (null: the do-nothing set) and answers the previous one.
IKD_FrontServices* SetFrontServices(IKD_FrontServices* services);
