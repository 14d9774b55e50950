// The race session as the shell sees it: the neighbours' `race` slot over
// the race module's singleton. The race-settings step has the current race
// kind build its parameters record for the track and weather it chose; the
// race-creation state makes the race over the engine's input manager (its
// "GameActionMap" per local rider) and keeps it as the current race; the
// controller's race frame steps it; the pauses, the frozen clock and the
// restart reach it; leaving the race destroys it and its input. A new race
// gets its world on the engine (CKD_RaceWorldLink), enabled by the flow's
// post-load step. The ghost manager the controller holds is the race
// module's. The replay and the highlights play the race's recording back.
// What the race does not have yet keeps the interface's "nothing there".
#pragma once

#include <cstdint>

#include "gamelib/shell/adapters/IKD_RaceSession.h"

class CKD_RaceSoundBridge;
class IKD_RaceInput;

class CKD_RaceSessionAdapter : public IKD_RaceSession {
 public:
  // The one adapter (also the neighbours' default race slot).
  static CKD_RaceSessionAdapter* Instance();

  IObject* GetCurrentRace() override;
  // The leave-box dispatcher's frame, then the race's frame with both values.
  void RaceFrame(float time, float frameTime) override;
  void* CreateGhostManager() override;
  void DestroyGhostManager(void* manager) override;
  // The lap of the ghost the ghost side holds for the track; false without
  // one. A new ghost lap needs the race's replay: there is none yet.
  bool GetStoredGhostLap(float* time) override;
  // The lap time of the ghost the race stored this run (false: none).
  bool GetNewGhostLap(float* time) override;
  // The telemetry manager holds a lap (recorded or loaded): lap A has a time.
  bool HasTelemetry() override;
  // The starting grid films the line-up with the race's umbrella camera
  // (the grid scene's flight rides it); its end hands the race to its
  // default camera, the TV view, until the start page's show ends.
  void SelectGridCameras() override;
  void SelectDefaultCamera() override;

  // Null (reported by the caller) without parameters or when the race
  // cannot be made; the input made for it is then given back at once.
  IObject* CreateRace() override;
  void ReleaseRace() override;
  // Loading is over: the race's world is enabled.
  void WorldPostLoad() override;
  void SetPause(bool paused, int32_t mode) override;
  bool IsPaused() override;
  // The frozen race holds its clock (save and telemetry pages); it is then
  // the menus' to pause and resume, not the quit dialog's.
  void SetFrozen(bool frozen) override;
  bool IsMenuHeld() override;
  // Runs the race's reset and start procedure again.
  void Restart() override;
  // An offline race plays its recording back (whole, or its highlights)
  // from its next step; it keeps its result and tells its kind nothing
  // more. An online race has no recording: nothing happens.
  void StartReplay() override;
  void StartHighlights() override;
  // The current race kind builds its record for trackRecord (a CDB_Track)
  // and the weather variant; a record still waiting is dropped, and without
  // a race kind nothing is left waiting.
  void SetCurrentRaceParameters(const void* trackRecord, int32_t weather) override;
  // The race's drawn world and its enable flags (update and draw): the
  // podium hides it while the menu world shows the podium in its place.
  bool HasGameWorld() override;
  uint32_t GetWorldFlags() override;
  void SetWorldFlags(uint32_t flags) override;
  // The race's listeners hear the code (the flow's change-scene request
  // reaches the race page that fades to and from the pit box).
  void NotifyRace(int32_t code, int32_t value) override;
  void LaunchFromPit() override;

  // The input the current race reads; null outside a race.
  IKD_RaceInput* GetInput() const { return m_poInput; }
  // What feeds the race's sounds; null outside a race or without audio.
  CKD_RaceSoundBridge* GetSounds() const { return m_poSounds; }

 private:
  IKD_RaceInput* m_poInput = nullptr;
  CKD_RaceSoundBridge* m_poSounds = nullptr;
};
