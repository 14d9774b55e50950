// What the shell uses of the race session: the current race (null outside
// a race), its frame, and the ghost manager the controller holds; for the
// game-flow states also the race's making and release, its pause and
// frozen flag, restart, replay and highlights, the post-load step of its
// world and the race parameters the factory reads. The operations added
// for the game flow answer "no race" unless the race session overrides
// them.
#pragma once

#include <cstdint>

class IObject;

// The race parameters record the race factory reads: the track of the
// current race kind and the weather variant to load.
struct SKD_RaceTrackInfo {
  const void* m_pTrackRecord = nullptr;
  int32_t m_iRaceKindType = 0;  // 3: a race that loads the track environment
  int32_t m_iWeather = 0;       // 0 to 3, 4 random
};

class IKD_RaceSession {
 public:
  virtual ~IKD_RaceSession() = default;
  // The current race object; null when no race exists.
  virtual IObject* GetCurrentRace() = 0;
  // The race's frame operation.
  virtual void RaceFrame(float time, float frameTime) = 0;
  // The ghost manager's life, tied to the controller's.
  virtual void* CreateGhostManager() = 0;
  virtual void DestroyGhostManager(void* manager) = 0;

  // Creates, initialises, loads and starts the race from the current race
  // parameters and keeps it as the current race; null when it failed.
  virtual IObject* CreateRace() { return nullptr; }
  // Resets the race world's state, releases the race and forgets it.
  virtual void ReleaseRace() {}
  // mode 1 the race pause, 2 the pause in the pit box, 0 resumed.
  virtual void SetPause(bool /*paused*/, int32_t /*mode*/) {}
  virtual bool IsPaused() { return false; }
  // Whether a save or telemetry menu holds the race.
  virtual bool IsMenuHeld() { return false; }
  virtual void SetFrozen(bool /*frozen*/) {}
  virtual void Restart() {}
  virtual void StartReplay() {}
  virtual void StartHighlights() {}
  // The post-load step of the race's world.
  virtual void WorldPostLoad() {}
  virtual void SetCurrentRaceParameters(const void* /*trackRecord*/, int32_t /*weather*/) {}
  // Destroys the two replay objects the ghost manager holds.
  virtual void ResetGhostReplays(void* /*ghostManager*/) {}
  // A telemetry recording exists (its recorded value is not -1).
  virtual bool HasTelemetry() { return false; }
  // The race's camera manager: the grid cameras, then the default camera.
  virtual void SelectGridCameras() {}
  virtual void SelectDefaultCamera() {}
  // The lap time of a new ghost lap of this race (false: none), and of the
  // stored ghost the race loaded for the track (false: none).
  virtual bool GetNewGhostLap(float* /*time*/) { return false; }
  virtual bool GetStoredGhostLap(float* /*time*/) { return false; }
  // The race's world: whether it is a game world, and its flags.
  virtual bool HasGameWorld() { return false; }
  virtual uint32_t GetWorldFlags() { return 0; }
  virtual void SetWorldFlags(uint32_t /*flags*/) {}
  // Notifies the race's listeners (the change-scene code and its value).
  virtual void NotifyRace(int32_t /*code*/, int32_t /*value*/) {}
  // Takes the player's bike out of the pit box onto its out-lap (what the
  // change-scene page does once it covers the screen).
  virtual void LaunchFromPit() {}
};
