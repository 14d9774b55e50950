// IKD_RacePageRace: the race as the race pages see it: its state, the
// start triggers the starting-grid page gives it, its pause, its human
// riders and the object whose listener list carries its notifications
// (200 race over, 201 a vehicle finished, 202, 211, 212 pause, 213
// resume). The shell hands the pages a link over the real race; the tests
// hand them a fake. Every index is checked by the answering side.
#pragma once

#include <cstdint>

class IObject;

class IKD_RacePageRace {
 public:
  // The race states the pages react to (the race's own numbering).
  enum : int32_t {
    kStateStarting = 1,
    kStateGridPage = 2,
    kStateGridPlaces = 3,
    kStateOnGrid = 4,
    kStateCountdown1 = 5,
    kStateCountdown2 = 6,
    kStateRacing = 7,
    kStateFinished = 8,
  };
  // The start triggers (the race's own numbering).
  enum : int32_t {
    kTriggerSkipPrestartGrid = 0,
    kTriggerGridViewOpened = 1,
    kTriggerSkipGridWait = 2,
    kTriggerGoSignal = 3,
  };

  virtual ~IKD_RacePageRace() {}
  // The sender of the race notifications: pages register with it.
  virtual IObject* GetNotifier() = 0;
  virtual int32_t GetRaceState() const = 0;
  virtual bool IsPaused() const = 0;
  virtual bool IsOnline() const = 0;
  virtual bool IsSplitScreen() const = 0;
  virtual int32_t GetVehicleCount() const = 0;
  // The race index of player n's vehicle, -1 when there is none.
  virtual int32_t GetHumanVehicleIndex(int32_t player) const = 0;
  virtual void SetStartTrigger(int32_t trigger) = 0;
  // The attract demo's run: the race counts down from its grid at once
  // (its state 5), with no grid show and no formation lap.
  virtual void StartDemoRun() {}
  // The race cameras, as the overprint's camera buttons drive them (the
  // race's camera manager; nothing while it has none).
  virtual bool IsStartCamera() const { return false; }
  virtual void NextCameraView() {}
  // The start's cameras: the default one (the TV view) on the first
  // player's bike while the start page opens, the in-game view once its
  // show ends.
  virtual void SelectDefaultCamera() {}
  virtual void SelectRaceView() {}
  virtual void SetLookBack(bool /*on*/) {}
  // Takes the first human vehicle out of the pit box (the race then
  // notifies 218).
  virtual void LaunchFromPit() {}
  // The orbit view over the paused race: on shows every vehicle in full
  // and turns to the orbit camera, remembering the camera before; off
  // returns to it.
  virtual void SetOrbitCamera(bool /*on*/) {}

  // The highlights replay: the replay player restarted over the race's
  // highlight segments with the replay cameras; the segment being played
  // (false once the last has gone, or without a replay); the replay's
  // clock in seconds; whether the playback has ended; its speed; the
  // camera's vehicle and, for an event view, the highlight cameras.
  struct SHighlightEvent {
    int32_t vehicle = -1;
    int32_t type = 0;   // 0 to 9: 0 a fall, 1 an overtaking, 5 the start, 6 the finish
    int32_t count = 0;  // how many times the segment has been played before
    float start = 0.0f, end = 0.0f;
    int32_t text = 0;   // column of "HIGHLIGHTS_EVENTS"
  };
  virtual void StartHighlightReplay() {}
  virtual bool GetHighlightEvent(SHighlightEvent* /*event*/, int32_t* /*index*/) const { return false; }
  virtual float GetReplayTime() const { return 0.0f; }
  virtual bool IsReplayEnded() const { return true; }
  virtual void SetReplaySlow(bool /*slow*/) {}
  virtual void SetCameraVehicle(int32_t /*vehicle*/) {}
  virtual void SelectHighlightCamera(bool /*eventView*/) {}
  // The vehicle the race camera follows, -1 for none.
  virtual int32_t GetFollowedVehicle() const { return -1; }

  // The replay of the whole race after the flag: whether one is playing
  // or asked for (its transport answers the page), the transport restarted
  // over it with the replay cameras as the page opens, whether it runs,
  // the transport's commands, the replay cameras (the next one's index in
  // its set) and the followed rider (the next one in race order).
  enum EReplayCommand : int32_t { kReplayRestart, kReplayPlay, kReplaySlow, kReplayPause, kReplayFast };
  virtual bool HasReplay() const { return false; }
  virtual void StartReplayTransport() {}
  virtual bool IsReplayRunning() const { return false; }
  virtual void ReplayCommand(int32_t /*command*/) {}
  virtual int32_t NextReplayCamera() { return 0; }
  virtual void NextReplayRider() {}
  // The replay camera set's current camera (its index in the set), a
  // camera chosen again by its index, the set's "Tv Cameras" chosen (its
  // index answered), and the kind of the current camera (1: one the
  // player may zoom).
  virtual int32_t GetReplayCamera() const { return 0; }
  virtual void SelectReplayCamera(int32_t /*index*/) {}
  virtual int32_t SelectReplayTvCamera() { return 0; }
  virtual int32_t GetReplayCameraKind() const { return 0; }
  // The bikes' effects budgeted for the replay while it shows (on), then
  // for the race's field again.
  virtual void SetReplayEffects(bool /*on*/) {}
  // Seconds the followed rider has been down, -1 while he rides.
  virtual float GetFollowedFallTime() const { return -1.0f; }
  // The followed bike's flag word (its physics'): kFollowedHuman while a
  // player drives it, kFollowedParked while it stands in the pit box or
  // has stopped for good.
  enum : uint32_t { kFollowedHuman = 0x1, kFollowedParked = 0x40 };
  virtual uint32_t GetFollowedVehicleFlags() const { return 0; }
  // The replay cameras' zoom, once a frame: the zoom works over a camera of
  // kind 1 only, and takes input (0 to 1, the pad's analog value) as its
  // strength; a TV camera that looks in a fixed direction takes none.
  virtual void SetReplayZoom(float /*input*/) {}
};
