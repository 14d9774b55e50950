// CAbsRace: one race session: one run of bikes on a track. Exactly one
// exists at a time (the race singleton, made by CreateRace from the race
// parameters the game flow stored). It owns the parameters record, the
// vehicle manager with its vehicles, the per-vehicle race data and the
// track's scene description; once per application frame UpdateFrame turns
// the elapsed time into fixed steps of one over the simulation frequency,
// each with two physics substeps.
//
// What later subsystems add is absent and checked at every use: the game
// world and its rendering, race audio, the replay transport, the race view
// manager, the HUD and the online race.
//
// The race moves through its states (RaceStates.cpp) from the pre-start grid
// through the countdown to racing and the end: timers and the start
// triggers the starting-grid pages set advance it once per fixed step. The
// vehicles' physics components report laps, sectors and retirements to it
// (OnEvent); it keeps each vehicle's race-time record (RaceLaps.cpp) and
// notifies its own listeners with the codes of ERaceNotify; where the
// argument is a vehicle's data record the listeners get its index (206:
// index | sector << 8).
//
// It answers the physics' questions (IKD_VehicleRace) and, while it runs,
// the race kinds' questions at the race's end (IKD_RaceSide).
#pragma once

#include <cstdint>

#include "gamelib/database/racekinds/IKD_RaceSide.h"
#include "gamelib/race/CKD_OnlineResultList.h"
#include "gamelib/race/CKD_BestLapList.h"
#include "gamelib/race/CKD_GridRaceLink.h"
#include "gamelib/race/CKD_HighlightPool.h"
#include "gamelib/race/CKD_LapSplitTable.h"
#include "gamelib/race/CKD_TelemetryVehicle.h"
#include "gamelib/race/SKD_ControlRecord.h"
#include "gamelib/race/SKD_RaceVehicleData.h"
#include "gamelib/renderlib/CSceneDescription.h"
#include "gamelib/vehicles/vehicle/IKD_VehicleRace.h"
#include "libs/genericlib/IObject.h"

class CKD_HermiteCurveGraph;
struct CKD_SplineInfo;
class IKD_RaceWorld;
namespace ORV {
class CEngine;
}
namespace RenderLib {
class RenderTargetInterface;
}
class IKD_BikeGraphics;
class IKD_RaceGraphics;
class CKD_RaceViewManger;
class CKD_PlayManager;
class CKD_Vehicle;
class CKD_VehicleManager;
class CKD_VehicleReplay;
class CKD_VCR;
class IKD_RaceInput;
class IKD_ReplayMixer;
struct SKD_RaceParameters;
class CDB_Challenge;

class CAbsRace : public IObject, public IKD_VehicleRace, public IKD_RaceSide {
 public:
  static constexpr int kMaxVehicles = 27;
  enum ERaceState : int32_t {
    STATE_NONE = 0,
    STATE_STARTING = 1,    // pre-start grid scene
    STATE_GRID_PAGE = 2,   // waiting for the starting-grid page
    STATE_GRID_PLACES = 3, // riders take their grid places
    STATE_ON_GRID = 4,     // waiting for the start signal
    STATE_COUNTDOWN1 = 5,
    STATE_COUNTDOWN2 = 6,
    STATE_RACING = 7,
    STATE_FINISHED = 8,
    STATE_OVER = 9,        // the online race's
  };
  // The start triggers of the starting-grid pages.
  enum ETrigger : int32_t {
    TRIGGER_NONE = -1,
    TRIGGER_SKIP_PRESTART_GRID = 0,
    TRIGGER_GRID_VIEW_OPENED = 1,
    TRIGGER_SKIP_GRID_WAIT = 2,
    TRIGGER_GO_SIGNAL = 3,
  };
  // Codes the race sends its listeners.
  enum ERaceNotify : int32_t {
    NOTIFY_RACE_FINISHED = 200,
    NOTIFY_VEHICLE_FINISHED = 201,
    NOTIFY_LAP_COUNTED = 203,
    NOTIFY_LAP_LINE = 204,
    NOTIFY_ONLINE_LAP = 205,
    NOTIFY_SECTOR = 206,
    NOTIFY_TRACK_BEST = 207,
    NOTIFY_BEST_LAP = 208,
    NOTIFY_INCIDENT = 209,
    NOTIFY_SESSION_BEST = 210,
    NOTIFY_PIT_BOX = 211,
    NOTIFY_PAUSE = 212,
    NOTIFY_RESUME = 213,
    NOTIFY_AFTER_FINISH = 214,
    NOTIFY_ZONE_LEFT = 215,
    NOTIFY_SPEED_CHECK = 216,
    NOTIFY_HIGHLIGHT = 217,
    NOTIFY_LAUNCH = 218,
    NOTIFY_TIME_IN_BOX = 221,
  };
  // Events the vehicles' play and physics components report to the race.
  enum EVehicleEvent : int32_t {
    EVENT_LAP_LINE = 100,        // argument: the lap count
    EVENT_OUT_OF_RACE = 101,     // argument: 0, or the challenge's current check
    EVENT_ORDER_CHANGED = 102,
    EVENT_SECTOR_LINE = 103,     // argument: the sector
    EVENT_ZONE_LEFT = 104,
    EVENT_SPEED_CHECK = 105,
    EVENT_HIGHLIGHT = 107,       // argument: 1 overtake, 2 wheelie, 3 stoppie, 4 slide
    EVENT_INCIDENT = 108,
    EVENT_PIT_BOX = 109,         // argument: the vehicle's index
    EVENT_CHECK_POINT = 110,     // argument: the check passed
    EVENT_BEST_LAP = 112,
    EVENT_SESSION_BEST = 113,
  };
  static constexpr float kCountdown1 = 1.5f;
  static constexpr float kCountdown2 = 3.0f;
  // The folder of the tracks' scene descriptions.
  static constexpr const char* kTracksFolder = "Tracks";

  CAbsRace();
  ~CAbsRace() override;

  // Takes the parameters record (owned from here on, also on failure).
  // False when the record is missing or names more than 27 vehicles, or
  // memory is short; the race is then not usable.
  virtual bool Init(SKD_RaceParameters* parameters, IKD_RaceInput* input);
  virtual bool LoadTrack() = 0;
  virtual void Reset();
  virtual void StartProcedure();
  virtual void PlaceVehiclesOnGrid() = 0;
  virtual bool IsOver() { return true; }
  virtual void UpdateRaceState();
  void StartCountdown();
  void Restart();
  // Sends a session's rider out (index -1: local human 0): from the pit box
  // onto the line, or down the pit lane; countOutLap counts the lap out of
  // the box as a lap. The game flow calls it when the rider leaves the box.
  void LaunchVehicle(bool countOutLap, int32_t index);
  void RequestReplay() { m_bReplayRequest = true; }
  void RequestHighlights() { m_bHighlightsRequest = true; }
  bool IsHighlightsRequested() const { return m_bHighlightsRequest; }
  bool IsReplayRequested() const { return m_bReplayRequest; }
  // The starting-grid pages' triggers; kept until a state uses them.
  void SetTrigger(ETrigger trigger);
  bool IsTriggerSet(ETrigger trigger) const;
  // The trigger the current state waits for (none in the others).
  ETrigger GetAwaitedTrigger() const;
  // Sets the trigger the current state waits for, if any: what the
  // starting-grid pages do, for tools, tests and the program until they run.
  void SetAwaitedTrigger() {
    const ETrigger awaited = GetAwaitedTrigger();
    if (awaited != TRIGGER_NONE) SetTrigger(awaited);
  }
  // Vehicle events from the physics components.
  void OnEvent(IObject* sender, int32_t code, int32_t argument) override;
  virtual void OnVehicleEvent(SKD_RaceVehicleData& data, int32_t code, int32_t argument);
  virtual bool CheckVehicleFinished(SKD_RaceVehicleData& data);
  // A race advice of the "Session Stats" category at the race clock.
  void PushSessionAdvice(const char* name) const;
  // A local human's new best lap: below the lap to beat and the fastest of
  // the field, it beats the track's record (advice and notification 207).
  void OnHumanBestLap(const SKD_RaceVehicleData& data);
  virtual void OnVehicleRetired(SKD_RaceVehicleData& data);
  // The challenge's vehicle events: its run ended (true when it reached its
  // goal and the race finished), a timed point passed.
  bool OnChallengeOver(SKD_RaceVehicleData& data, int32_t check);
  void OnChallengePoint(SKD_RaceVehicleData& data, int32_t check);
  virtual void FinishRace(int32_t reason);
  void UpdatePositions();
  // A best moment for the highlights (kind: 0 fall, 1 overtake, 2 wheelie,
  // 3 stoppie, 4 skid), scored by the game's configuration.
  // A local rider's lap line for his ghosts: counts for a counted valid lap.
  void TellGhostLapLine(const SKD_RaceVehicleData& data, bool counts);
  void OnLapCompleted(SKD_RaceVehicleData& data, int32_t lap);
  void OnSectorCompleted(SKD_RaceVehicleData& data, int32_t sector);
  bool IsRaceOver() const { return m_bRaceOver; }
  // Whether the race kind was told the race is over (it then has taken
  // the results; it is told once a race, whatever is played back after).
  bool IsRaceKindTold() const { return m_bRaceKindTold; }
  // The time record the race left for vehicle i: a replay or the
  // highlights of a finished race play on the live records, but the
  // race's own result stays as it was at the flag. Null outside the field.
  const SKD_RaceTimeRecord* GetResultTimes(int32_t index) const;
  // The vehicle in a place of that result; -1 when none.
  int32_t GetVehicleAtResultPosition(int32_t position) const;
  float GetCountdownTimer(int which) const { return which == 1 ? m_fTimer6 : m_fTimer5; }
  CKD_PlayManager* GetPlayManager() const { return m_pPlayManager; }
  const CKD_LapSplitTable& GetLapSplits() const { return m_oLapSplits; }
  // The open fall highlights (falls at one spot make one).
  const CKD_HighlightPool& GetHighlightPool() const { return m_oHighlightPool; }
  // A rider's highlight event (0 fall, 1 overtake, 2 and 3 wheelie and
  // stoppie, 4 slide) while the race records itself.
  void OnHighlightEvent(const SKD_RaceVehicleData& data, int32_t kind);
  // Every open fall highlight to the candidates.
  void FlushHighlights();
  const CKD_BestLapList& GetBestLaps() const { return m_oBestLaps; }
  virtual float AdjustDt(float dt) { return dt; }
  virtual void OnStep(float) {}
  virtual void BindVehicleControls(int32_t index) = 0;

  virtual void UpdateFrame(float frameTime, float elapsedTime);
  bool PhysicsStep();
  // What a due step does while the race is paused (the online race lets its
  // remote bikes stop smoothing).
  virtual void PausedStep() {}
  // After every step, and once every paused frame: the cameras move on by
  // one step.
  void PostStepHook(float step);
  // The pit box (pause mode 2): a practice session's other riders and its
  // advices go on, and the session clock runs towards its limit.
  void UpdateBoxTime(float dt);
  // The box's skip: the session jumps on by the game configuration's skip
  // time (the superpole's in superpole sessions, the qualifying's else).
  void SkipBoxTime();
  // With telemetry on: the first local rider's new point of the racing
  // line is recorded (not while his bike is being reset onto the track,
  // nor in the pit lane).
  void UpdateTelemetryVehicle();
  const CKD_TelemetryVehicle& GetTelemetryVehicle() const { return m_oTelemetryVehicle; }
  virtual void PostFrame(float frameTime, float simulatedTime);
  void SetAccelerateTime(int32_t index);
  // The replay transport's speeds (index 3 normal, 2 slow, 4 fast); the
  // single-player race also switches its sounds with them.
  virtual void SetTimeSpeed(int32_t index) {
    if (index != m_iTimeMultiplierIndex) SetAccelerateTime(index);
  }
  // The race audio's switch of the race sounds (null: none); the replay
  // transport uses the same.
  void SetSoundMixer(IKD_ReplayMixer* mixer);
  IKD_ReplayMixer* GetSoundMixer() const { return m_pSoundMixer; }
  int32_t GetTimeMultiplierIndex() const { return m_iTimeMultiplierIndex; }
  virtual void SetPause(bool paused, int32_t mode);
  void SetPauseFlag(bool paused);
  virtual void OnPause();
  virtual void OnResume();
  void StartRaceClock();
  void ReleaseRaceClock() { m_bClockHeld = false; }
  void HoldRaceClock() { m_bClockHeld = true; }
  bool IsRaceClockHeld() const { return m_bClockHeld; }

  // Queries.
  SKD_RaceVehicleData* GetVData(int32_t index) const;
  SKD_RaceVehicleData* GetHumanVData(int32_t n) const;
  CKD_Vehicle* GetHumanVehicle(int32_t n) const;
  SKD_RaceVehicleData* FindVDataByVehicle(const CKD_Vehicle* vehicle) const;
  int32_t GetVehicleCount() const { return m_iVehicles; }
  bool IsOnline() const;
  bool IsTimeAttack() const;
  // Practice, qualifying, superpole or warm-up (race kind flag 8).
  bool IsPracticeSession() const { return (GetRaceKind() & 0x08u) != 0; }
  bool IsTimeLimited() const { return m_fTimeLimit > 0.0f; }
  // The session's length in seconds on the race clock (0 or less: none);
  // a timed challenge's checks move it.
  float GetTimeLimit() const { return m_fTimeLimit; }
  int32_t GetTimeAttackMode() const;
  bool IsStartingState() const { return m_iRaceState == 1 || m_iRaceState == 2; }
  bool IsGridState() const { return m_iRaceState == 3 || m_iRaceState == 4; }
  bool IsState9() const { return m_iRaceState == 9; }
  int32_t GetRaceState() const override { return m_iRaceState; }
  int32_t GetPreviousRaceState() const { return m_iPreviousState; }
  uint32_t GetRaceKind() const override;
  int32_t GetRaceLaps() const override;
  int32_t GetDifficulty() const override;
  const CDB_Track* GetTrackRecord() const override;
  float GetRaceClock() const override { return m_fRaceClock; }
  int32_t GetStepCount() const { return m_iStepCount; }
  float GetDiscardedTime() const { return m_fDiscarded; }
  float GetAccumulator() const { return m_fAccumulator; }
  CKD_VehicleManager* GetVehicleManager() const { return m_pVehicleManager; }
  // The bike graphics (with its rider) the race resource helper gave
  // vehicle i; null without a preload or outside the field.
  IKD_BikeGraphics* GetVehicleGraphics(int32_t i) const {
    return i >= 0 && i < m_iVehicles ? m_apGraphics[i] : nullptr;
  }
  // The drawing side of the bikes (null while race rendering has not
  // installed its maker).
  IKD_RaceGraphics* GetRaceGraphics() const { return m_pRaceGraphics; }
  // The challenge the race runs (null: none).
  const CDB_Challenge* GetChallenge() const;
  // A challenge measured by time: its racing line is tinted by pace.
  static bool IsTimedChallenge(const SKD_RaceParameters* parameters);
  // The race's recording (null online): recorded from the countdown, played
  // back after RequestReplay.
  CKD_VehicleReplay* GetReplay() const;
  // The replay transport (play, pause, slow, fast, restart).
  CKD_VCR* GetVCR() const { return m_pVCR; }
  const CSceneDescription& GetSceneDescription() const { return m_oScene; }
  SKD_RaceParameters* GetParameters() const { return m_pParameters; }
  bool IsPaused() const { return m_bPaused; }
  // The final results an online race hands to its race kind (installed
  // while an online race runs).
  CKD_OnlineResultList& GetOnlineResults() { return m_oOnlineResults; }
  // The race's cameras (null until the track is loaded); the race owns
  // them and updates them once per application frame.
  CKD_RaceViewManger* GetRaceViewManager() const { return m_pRaceViewManager; }
  void SetRaceViewManager(CKD_RaceViewManger* manager);

  // The race's world: made through the engine's world registry (race
  // rendering registers its class), loaded from the track's scene
  // description (pipeline, environment, the track's drawable world through
  // the race resource helper) and set up for the race's type. The game
  // flow calls its OnRaceLoaded when loading is over. Null (the race runs
  // undrawn) without an engine or the world class, or when the pipeline
  // does not read.
  IKD_RaceWorld* CreateRaceWorld(ORV::CEngine* engine, RenderLib::RenderTargetInterface* targets);
  IKD_RaceWorld* GetRaceWorld() const { return m_pRaceWorld; }
  // A race world made elsewhere in place of CreateRaceWorld's (none yet);
  // the race releases its render world as its own.
  void AdoptRaceWorld(IKD_RaceWorld* world) {
    if (!m_pRaceWorld) m_pRaceWorld = world;
  }
  // Teardown of the world: its state reset, the race's jobs removed, its
  // commands ended; it goes once the engine's thread has run them.
  void ReleaseRaceWorld();
  // The race type of the world: planar reflections on wet tracks.
  int32_t GetRaceWorldType() const;
  // The starting-grid scene: quick and instant races and the weekend's
  // races show it. The race lends itself to the grid manager, which
  // dresses the grid around the game world; the race's teardown unloads
  // it. True when the scene loaded.
  static bool NeedsGridScene(int32_t gameMode, int32_t session);
  bool LoadGridScene(ORV::CWorld* gameWorld, int32_t gameMode, int32_t session);
  // The grid scene is this race's, loaded, and its camera has passed the
  // last human rider of the leading run.
  bool IsGridSequenceOver() const;

  // The cheat actions (registered outside online races): win and lose end
  // the race, the autopilot hands the first local rider's bike to its
  // pilot, the speed boost is the bike physics' (not there yet).
  enum ECheatId : int32_t { CHEAT_WIN = 0, CHEAT_LOSE = 1, CHEAT_SPEED = 2, CHEAT_AUTOPILOT = 3 };
  void WinRace();
  void LoseRace();
  void SetAutopilot(bool on);
  bool AreCheatsRegistered() const { return m_bCheatsRegistered; }

  // IKD_VehicleRace
  float GetCurrentLapTime(int vehicle) const override;
  float GetLastLapTime(int vehicle) const override;
  float GetRaceTime(int vehicle) const override;
  SKD_RaceCheats GetCheats() const override;
  SKD_RaceStepCounts GetStepCounts() const override;
  bool IsBeforeOrAfterRacing() const override {
    return (m_iRaceState >= 1 && m_iRaceState <= 4) || m_iRaceState == 9;
  }
  bool IsCountdownState() const override { return m_iRaceState == 5 || m_iRaceState == 6; }
  int GetStartMode() const override;
  void NotifyRace(int32_t code, int32_t argument) override { NotifyListeners(code, argument); }
  const SKD_RaceParameters* GetRaceParameters() const override { return m_pParameters; }
  // The challenge's running start; its check lines as sector markers when
  // it has checks.
  float GetRollingStartTime() const override;
  bool WantsSectorMarkers() const override;
  int GetSectorLines(float* out, int max) const override;
  // Kept, and drawn across the track once a race world is there.
  void ShowSectorMarkers(const float* distances, int count) override;
  void MarkLapInvalid(int vehicle) override {
    if (vehicle >= 0 && vehicle < m_iVehicles && m_apVData[vehicle]) m_apVData[vehicle]->m_bLapInvalid = true;
  }
  bool IsLapMarkedInvalid(int vehicle) const override {
    return vehicle >= 0 && vehicle < m_iVehicles && m_apVData[vehicle] && m_apVData[vehicle]->m_bLapInvalid;
  }

  // IKD_RaceSide
  int32_t GetRacerCount() const override { return m_iVehicles; }
  bool GetRacer(int32_t index, SKD_RacerState* out) const override;
  // The computer riders' results where nobody rides them (the vehicle
  // manager's simulated sessions); finishes reach the play manager.
  void SimulateRaceFinish(int32_t* seed) override;
  void EstimateFinishTimes() override;
  void SimulateToSessionEnd(int32_t* seed) override;
  // A time attack's laps, from its list of laps (the player rides alone);
  // other races keep no such list and answer none.
  int32_t GetHumanLaps(float* times, int32_t max) const override;
  bool GetPlayerRaceRecord(SKD_PlayerRaceRecord* out) const override;
  bool GetHumanRiderState(SKD_HumanRiderState* out) const override;
  void ResetHumanBikeDamage() override;
  bool GetRaceStatistics(int32_t racer, SKD_RaceStatistics* out) const override;
  // Time spent off the track: the advice timers run for it, the session
  // clock moves on by it unless held, then the session's end is checked.
  // A time that is not a positive finite number changes nothing.
  void AdvanceSessionTime(float seconds) override;

 protected:
  void ResetVehicleData();
  void AddVehicleTime(SKD_RaceVehicleData& data, float dt);
  void CheckTimeLimit();
  void OnTimeExpired();
  // The current race kind of the database learns, once per run, that the
  // race is over and takes its results.
  void TellRaceKindOver();
  void EnterState(int32_t state);
  virtual void EnterState1();
  void EnterState5();
  void EnterState7();
  void HoldVehicles(bool held);
  // The hold of the current race state (see HoldVehicles).
  void HoldForState();

  CKD_PlayManager* m_pPlayManager = nullptr;
  // The latest splits (outside time attacks) and the time attack's laps.
  CKD_LapSplitTable m_oLapSplits;
  CKD_HighlightPool m_oHighlightPool;
  CKD_BestLapList m_oBestLaps;
  int32_t m_iPreviousState = STATE_NONE;
  bool m_abTriggers[4] = {};
  bool m_bReplayRequest = false;
  bool m_bHighlightsRequest = false;
  float m_fTimer5 = 0.0f;
  float m_fTimer6 = 0.0f;
  bool m_bExpiryNotified = false;
  bool m_bFinishPending = false;

  CKD_VehicleManager* m_pVehicleManager = nullptr;
  SKD_RaceParameters* m_pParameters = nullptr;
  IKD_RaceInput* m_pInput = nullptr;
  bool m_bResetDone = false;
  SKD_RaceVehicleData* m_apVData[kMaxVehicles] = {};
  IKD_BikeGraphics* m_apGraphics[kMaxVehicles] = {};
  int32_t m_iVehicles = 0;
  int32_t m_iLocalHumans = 0;
  float m_fRaceClock = 0.0f;
  int32_t m_iStepCount = 0;
  bool m_bClockRunning = false;
  bool m_bRaceOver = false;
  bool m_bRaceKindTold = false;
  // The result of a finished race, kept when its first playback starts and
  // put back when a playback ends; dropped when the race runs again.
  SKD_RaceTimeRecord m_aoKeptTimes[kMaxVehicles] = {};
  float m_fKeptRaceClock = 0.0f;
  bool m_bResultsKept = false;
  void KeepResults();
  void PutResultsBack();
  bool IsPlayingBack() const;
  bool m_bPaused = false;
  int32_t m_iPauseMode = 0;
  float m_fTimeMultiplier = 1.0f;
  int32_t m_iTimeMultiplierIndex = 3;
  float m_fAccumulator = 0.0f;
  float m_fDiscarded = 0.0f;
  bool m_bClockHeld = false;
  float m_fTimeLimit = 0.0f;
  int32_t m_aiActionMaps[kMaxVehicles] = {};
  int32_t m_iRaceState = STATE_NONE;
  int32_t m_iTrackVariant = 0;
  CSceneDescription m_oScene;
  char m_szTrackPath[CSceneDescription::kPathSize] = {};
  bool m_bFirstReset = true;
  bool m_bCheatsRegistered = false;
  CKD_OnlineResultList m_oOnlineResults;
  CKD_RaceViewManger* m_pRaceViewManager = nullptr;
  CKD_VCR* m_pVCR = nullptr;
  IKD_ReplayMixer* m_pSoundMixer = nullptr;
  IKD_RaceWorld* m_pRaceWorld = nullptr;
  IKD_RaceGraphics* m_pRaceGraphics = nullptr;
  float m_fFrameSimulated = 0.0f;  // the simulated time of the current frame
  // The bikes' graphics learn the world and the race's start on it.
  void StartRaceGraphics();
  // The sector markers: distances from the guidance spline's first sample,
  // and their colour (grey, alpha 120).
  static constexpr int kMaxSectorMarkers = 32;
  static constexpr uint32_t kSectorMarkerColour = 0x78C8C8C8u;
  float m_afSectorMarkers[kMaxSectorMarkers] = {};
  int32_t m_iSectorMarkers = 0;
  void DrawSectorMarkers();
  // White at half alpha, the ribbon's colour until a tint changes it.
  static constexpr uint32_t kRacingLineColour = 0x80FFFFFFu;
  // The per-frame writes into the race world.
  void UpdateRaceWorld();
  CKD_GridRaceLink m_oGridLink{*this};
  // The telemetry recording: started at a reset of a race with telemetry
  // (not by a replay's), left when the race goes.
  CKD_TelemetryVehicle m_oTelemetryVehicle{*this};
  const CKD_SplineInfo* m_pTelemetrySample = nullptr;
  bool m_bTelemetryRecording = false;
  void StartTelemetry();
  void StopTelemetry();
};
