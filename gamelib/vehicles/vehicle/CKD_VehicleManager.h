// CKD_VehicleManager: owns every vehicle of one race session and advances
// them in the race's fixed step. The race creates it, hands it the entry
// list, loads the track files through it, places the field and resets it,
// then calls UpdateSubstep twice per step and AfterStep once. It owns the
// AI manager (the guidance splines), the obstacle manager, the track's
// collision map and the track's mobile objects (cones, boxes, barriers),
// which every substep pushes where the bikes hit them, and, offline, the
// replay recorder that records the race from its countdown and plays it
// back; the graphics, sound and play managers belong to later subsystems
// and are absent (every use checks).
//
// The vehicles live in one 32-byte-aligned array from the engine allocator
// (GMemNewArray: the count and the block address in the header in front of
// the first element). At most 27 vehicles: a longer list is refused.
//
// Drive flags: the physics component's flag word keeps its own bits; the
// race's flag names map onto them as follows (bits named by the physics in
// brackets):
//   human controls 0x0001 (kHuman)      AI controls 0x0002 (kAI)
//   ghost copy     0x0008 (kNotRacing3) in the pit box 0x0040 (kNotRacing6)
//   crossed finish 0x0100 (kFinished)   out of race 0x0200 (kOutOfRace)
//   no slipstream  0x0400 (kNoSlipstream) settling 0x0800 (kSettling)
//   remote vehicle 0x2000 (kNoCrash: a peer's bike is not crashed here)
//   held on grid   0x8000 (free bit: the physics keeps 0x1000 for its
//                   start-on-AI-set request)
#pragma once

#include <cstdint>

#include "gamelib/vehicles/ai/CKD_AIManager.h"
#include "gamelib/vehicles/vehicle/CKD_GenericManager.h"
#include "gamelib/vehicles/replay/CKD_HighlightList.h"
#include "gamelib/vehicles/physics/CKD_ObstacleManager.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "gamelib/vehicles/physics/CollisionManager.h"
#include "gamelib/vehicles/vehicle/CKD_PlayComponent.h"
#include "libs/physics/ParameterSet.h"

class CDB_Track;
struct SDB_PilotAI;
class CKD_HermiteCurveGraph;
class CKD_MobObjMngr;
class CKD_VehicleReplay;
class IKD_GhostSide;
class IKD_PadMotors;
class IKD_VehicleRace;
struct SKD_VehicleEntry;

// The manager's part of a race snapshot (772 bytes, little-endian):
//   0 AI seed word, 4 play-manager block (328 bytes), 332 per vehicle slot
//   (27 x 16: laps, race time, current lap, last lap), 764 the race's
//   running time, 768 the manager clock.
struct SKD_VehicleManagerState {
  enum { kSize = 772, kPlayAt = 4, kPlaySize = 328, kSlotsAt = 332, kSlotSize = 16, kRunningAt = 764, kClockAt = 768 };
  uint8_t m_aBytes[kSize];
};

// What the simulated sessions read of the race: the spread of the computer
// riders' lap times (the race parameters' time range), the session's length
// (seconds, 0 none) and laps, the weather, difficulty and track whose ideal
// times scale the laps.
struct SKD_SimulationSetup {
  float m_fMinTimeRange = 1.0f;
  float m_fMaxTimeRange = 1.0f;
  float m_fSessionLength = 0.0f;
  int32_t m_iLaps = 0;
  int32_t m_iDifficulty = 1;
  bool m_bWet = false;
  const CDB_Track* m_pTrack = nullptr;
};

// A simulated lap's base time: the race's time range p1..p2 spread by the
// rider's quick and slow ratios for the track (his profile's, or 0.9 and
// 1.1 without one) at the draw r.
float KD_SimulatedLapBase(const SDB_PilotAI* profile, const CDB_Track* track, float p1, float p2, float r);
// The track's ideal first split, second split and lap for a difficulty
// (0-3) and the weather; false (all 0) without them.
bool KD_IdealLapFactors(const CDB_Track* track, int difficulty, bool wet, float out[3]);

// The highlights section of the game's configuration (defaults without one).
CKD_HighlightList::SKD_Config KD_HighlightConfigFromGame();

class CKD_VehicleManager : public CKD_GenericManager {
 public:
  static constexpr int kMaxVehicles = 27;
  enum : uint16_t {
    kDriveHuman = 0x0001,
    kDriveAI = 0x0002,
    kDriveGhost = 0x0008,
    kDriveInBox = 0x0040,
    kDriveFinished = 0x0100,
    kDriveOutOfRace = 0x0200,
    kDriveNoSlipstream = 0x0400,
    kDriveSettling = 0x0800,
    kDriveRemote = 0x2000,
    kDriveHeld = 0x8000,
  };

  CKD_VehicleManager();
  ~CKD_VehicleManager() override;

  // Creates the sub-managers; false when memory is short.
  bool Init();
  // Builds one vehicle per entry (entries[i] with bike names[i]); false,
  // reported and nothing built, for more than 27 entries or short memory.
  // ghostFlags (offline races only): bit 0 ghost mode, bit 1 the ghosts
  // shown. Ghost mode serves one or two riders: after the count real
  // vehicles come count x count ghost copies, player k's block at
  // (k + 1) x count + i, copy i showing player i's ghost (VehicleGhosts.cpp);
  // entries then holds a slot per copy too (null: the rider's entry).
  bool SetVehicles(SKD_VehicleEntry* const* entries, const char* const* bikeNames, int count, int ghostFlags = 0);
  void BindVehiclesToRace(IKD_VehicleRace* race);
  // Loads the collision map (adjacency file), the spline package and names
  // the guidance file; false when the map or the package fails.
  bool LoadTrackFiles(const char* adjPath, const char* packagePath, const char* splinePath, bool alternative);
  // The track's mobile objects from its dummy list (SKD_MobObjDummy); an
  // empty path, a list that does not read or one without objects leaves
  // none (and no work per substep). Answers the objects made.
  int LoadMobileObjects(const char* path);
  // The substep's pass between the bikes and the mobile objects.
  void UpdateMobileObjects(float substepTime);
  CKD_MobObjMngr* GetMobObjMngr() { return m_pMobObjects; }
  // The closing speed (m/s) the broad phase assumes between a bike and an
  // object: a distant object waits until a bike that fast could reach it.
  static constexpr float kMobObjClosingSpeed = 90.0f;
  // The computer riders: parameters, pilots on the splines with their
  // speed tables. After the track files load; every reset then seeds the
  // bikes from the AI manager's seed.
  void InitAI(const char* paramsPath = CKD_AIManager::kParamsFile);
  // Every vehicle's lap target and track length (the racing line's).
  void SetRaceLength(int laps);
  // The race distance: the track length times the laps, at least three.
  float GetRaceDistance() const;

  void SetVehicleDriveFlags(int index, uint16_t flags);
  void SetDriveFlagsAll(uint16_t flags);
  void ClearVehicleFlagsAll(uint16_t mask);
  void ClearVehicleFlags(int index, uint16_t mask);
  bool TestVehicleFlags(int index, uint16_t mask) const;

  // Placement.
  void SetStartReference(const ORV::GVector3& a, const ORV::GVector3& b, bool useOrigin);
  void PlaceOnGrid(const float* distances);
  const CKD_SplineInfo* PlaceAtDistance(const CKD_SplineInfo* sample, float d, int vehicle);
  const CKD_SplineInfo* PlaceAlongSpline(bool together, float offset, float spacing);
  void PlaceOnGridCurve(const CKD_HermiteCurveGraph* curve);

  // Re-arms the field at its start transforms, settles it and, for a
  // rolling start or start mode 2, runs it in.
  void ResetRace(bool restart, float substepTime);
  void SettleVehiclesOnGround(float dt);
  // Drives the field for `duration` seconds in steps of dt before the race
  // clock starts: mode bit 0 the computer riders, bit 1 the human riders,
  // each by its pilot. The others stand; the manager clock stays.
  void RunIn(float duration, float dt, int mode);
  // The race's sector lines as markers across the track (first reset
  // only, when the race asks for them): their distances from the guidance
  // spline's first sample, ascending; the count.
  int ShowSectorMarkers();
  // A rider sent out in a session: from the box (inBox), placed on the
  // line startOffset metres before the start line and, offline, run in
  // for 4 s with its pilot driving; otherwise into the pit lane at the box.
  // Offline, the other pilots on the pit lane go back into the box.
  void LaunchVehicle(int index, bool inBox, float startOffset, float substepTime, bool online);
  int GetSectorMarkers(const float** out) const {
    if (out) *out = m_afSectorMarkers;
    return m_iSectorMarkers;
  }

  void UpdateSubstep(float substepTime, float stepTime, int substepIndex);
  // Called at the end of every substep, after the collision passes, while
  // the bikes still hold that substep's hull contacts (the race's sounds
  // take them there). Null: none.
  using SubstepObserver = void (*)(void* context);
  void SetSubstepObserver(SubstepObserver observer, void* context) {
    m_pfnSubstepObserver = observer;
    m_pSubstepContext = context;
  }
  bool HasSubstepObserver(void* context) const { return m_pfnSubstepObserver && m_pSubstepContext == context; }
  bool AfterStep(float stepTime);
  void ResetGroundTriangles(int index);

  // The gap to the vehicle one place ahead (race positions of the
  // race-time records): seconds at the last line both passed, or 0 with the
  // laps between them when more than none; -1, -1 and 0 for the leader.
  float GetGapToVehicleAhead(int index, int* outAhead, int* outLaps) const;

  CKD_Vehicle* GetVehicle(int index) { return (index >= 0 && index < m_iNumEntries) ? &m_pVehicles[index] : nullptr; }
  int GetVehicleCount() const { return m_iNumEntries; }
  int FindVehicleIndex(const CKD_PhysicsComponent* physics) const;
  float GetClock() const { return m_fClock; }
  // Clears the highlight candidates, and the clock with alsoClock.
  void ResetClock(bool alsoClock) {
    m_oHighlights.Clear();
    if (alsoClock) m_fClock = 0.0f;
  }

  // Highlights (VehicleHighlights.cpp): the race's candidates, the segments
  // built at the race's end and their playback (notification 217 to the
  // race with each segment's length or the black pause's).
  static constexpr int32_t kNotifyHighlight = 217;
  // Candidates count only while the race is recorded (a playback would
  // add its events to the segments it plays).
  void AddHighlight(int vehicle, int score, float time, int kind);
  void BuildHighlights(float raceTime);
  void NextHighlight();
  CKD_HighlightList& Highlights() { return m_oHighlights; }
  // The wall clock of the black gaps, milliseconds (tests replace it).
  using WallClockMs = uint64_t (*)();
  void SetHighlightClock(WallClockMs clock) { m_pfnWallClock = clock; }

  // The replay recorder (offline races): made once the vehicles are set;
  // at the first reset it registers every vehicle's slot and one track per
  // local human rider (at most two). False when memory is short.
  bool EnableReplay();
  CKD_VehicleReplay* GetReplay() const { return m_pReplay; }
  // One fixed step of the recorder (recording or playing back); false when
  // a playback has ended. Played controls reach the bikes' inputs.
  bool UpdatePlayback(float stepTime);
  IKD_VehicleRace* GetRace() const { return m_pRace; }
  // Pad feedback: the pads' motors and each local human's pad (0-15; -1
  // none). A vehicle given a pad loads its rumble effects.
  void SetPadMotors(IKD_PadMotors* motors) { m_pPadMotors = motors; }
  void SetVehiclePad(int index, int pad);
  int GetVehiclePad(int index) const { return (index >= 0 && index < kMaxVehicles) ? m_aiPads[index] : -1; }
  // Once per step (frequency: steps per second): every vehicle with a pad
  // rumbles it.
  void UpdatePadFeedback(float frequency);
  // Every vehicle with a pad: its rumble stops (the race paused, its clock
  // held or not at normal speed).
  void ResetRumble(float frequency);

  // Ghost vehicles (VehicleGhosts.cpp). Every lap of a local human rider
  // is recorded; the best counted lap of the run plays on that rider's
  // ghost copy from the next lap on, and a lap faster than the stored
  // ghost (the ghost side's) becomes the stored ghost. With one rider a
  // stored ghost plays from the first crossing of the line instead.
  static constexpr int kMaxGhostPlayers = 2;
  enum EGhostState : int32_t { GHOST_WAITING = 1, GHOST_OWN_LAPS = 2, GHOST_STORED = 3 };
  bool IsGhostMode() const { return m_bGhostMode; }
  int GetGhostPlayers() const { return m_bGhostMode ? m_iNumVehicles : 0; }
  // The copy in player k's block that shows player i's ghost; -1 outside.
  int GetGhostCopy(int player, int i) const;
  // The copy player k sees now (-1 none), and whether a copy is shown
  // (and simulated).
  int GetSelectedGhost(int player) const;
  bool IsGhostCopyShown(int index) const { return index >= 0 && index < kMaxVehicles && m_abCopyShown[index]; }
  int GetGhostState(int player) const;
  // The ghost's two intermediate times and its lap time into out; answers
  // the lap time (0 without a ghost).
  float GetGhostGap(float out[3]) const;
  // The rider of vehicle index crossed the lap line: counts when the lap
  // was a counted, valid lap (the first crossing never counts).
  void OnGhostLapLine(int index, bool counts);
  // The ghost manager a race stores to and loads from (the installed ghost
  // side by default).
  void SetGhostSide(IKD_GhostSide* side) { m_pGhostSide = side; }
  // Whether recorder 0 holds the stored ghost of this race.
  bool HasStoredGhost() const { return m_bStoredGhost; }
  // The lap time of the stored ghost the race first loaded, and of the
  // last lap the race stored as the ghost (-1: none).
  float GetLoadedGhostLap() const { return m_fLoadedGhostLap; }
  float GetNewGhostLap() const { return m_fNewGhostLap; }
  CKD_VehicleReplay* GetGhostRecorder(int player) const {
    return player >= 0 && player < kMaxGhostPlayers ? m_apRecorders[player] : nullptr;
  }

  // Simulated sessions (VehicleSimulation.cpp): the computer riders' laps
  // where nobody rides them, all randomness from the caller's seed. The
  // reference speed is 0.7 x the best top speed of the race-time records;
  // while it is 0 no distance is turned into time.
  void SetSimulationSetup(const SKD_SimulationSetup& setup) { m_oSimulation = setup; }
  float GetReferenceSpeed() const;
  // A simulated lap's time and two split times for vehicle index (one draw).
  void ComputeLapTimes(int index, int32_t* seed, float* lap, float* split1, float* split2) const;
  void SimulateLap(int index, int32_t* seed);
  void SimulateSessionTime(float dt, int32_t* seed);
  void SimulateToSessionEnd(int32_t* seed);
  void SimulateRaceFinish(int32_t* seed);
  // Finishes every vehicle still running at the end of its current lap;
  // answers how many, their indices in index order into finished[27] (the
  // race hands them to its play manager).
  int EstimateFinishTimes(int* finished);

  void SaveRaceState(SKD_VehicleManagerState& state, float runningTime) const;
  // Reads a snapshot; runningTime receives the race's running time unless
  // playManagerOnly.
  void LoadRaceState(const SKD_VehicleManagerState& state, bool playManagerOnly, float* runningTime);

  CKD_AIManager* GetAIManager() { return m_pAIManager; }
  CKD_ObstacleManager* GetObstacleManager() { return m_pObstacles; }
  CKD_CollisionManager* GetCollisionManager() { return m_pCollisions; }
  uint32_t GetCollisionMapHandle() const { return m_uCollisionMap; }
  Physics::ParameterLibrary& ParameterLibrary() { return m_oLibrary; }

 private:
  void DestroyVehicles();
  // only: the vehicles to step (null: all).
  void UpdatePhysics(float substepTime, float stepTime, int substepIndex, uint8_t* stepped, float* lengths,
                     const bool* only = nullptr);
  void PlaceAtStart(int index);

  CKD_AIManager* m_pAIManager = nullptr;
  CKD_ObstacleManager* m_pObstacles = nullptr;
  CKD_CollisionManager* m_pCollisions = nullptr;
  CKD_MobObjMngr* m_pMobObjects = nullptr;
  CKD_VehicleReplay* m_pReplay = nullptr;
  bool m_bReplayRegistered = false;
  SKD_SimulationSetup m_oSimulation;
  CKD_HighlightList m_oHighlights;
  bool m_bHighlightsSized = false;
  WallClockMs m_pfnWallClock = nullptr;
  bool HighlightPlayback(bool* ok);
  bool HighlightGap();
  void ResetGhosts();
  void RegisterGhostRecorders();
  void GhostUpdate();
  void GhostLap(int player, bool counts);
  void StoreGhostLap(int player);
  void MakeGhostCopy(int index);
  void ShowGhostCopies(int player);
  // A copy shown (and simulated) or not: the manager's note and the
  // copy's own shown and active flags, which its drawing follows.
  void SetCopyShown(int index, bool shown);
  void LoadStoredGhost();
  struct SKD_GhostPlayer {
    int32_t m_iState = GHOST_WAITING;
    int32_t m_iSelected = -1;
    bool m_bShown = false;    // the race shows this rider's ghosts
    bool m_bHasLap = false;   // its recorder's ghost track holds a lap
    uint8_t m_cLapEvent = 0;  // bit 0 a crossing, bit 1 a counted lap
  };
  bool m_bGhostMode = false;
  SKD_GhostPlayer m_aoGhosts[kMaxGhostPlayers];
  CKD_VehicleReplay* m_apRecorders[kMaxGhostPlayers] = {};  // [0] is m_pReplay
  int m_iBestPlayer = -1;
  float m_afGhostTimes[3] = {};
  bool m_bStoredGhost = false;
  bool m_bGhostReported = false;
  float m_fLoadedGhostLap = -1.0f;
  float m_fNewGhostLap = -1.0f;
  bool m_abCopyShown[kMaxVehicles] = {};
  SKD_VehicleEntry* m_pCopyEntries = nullptr;  // the copies' own entries
  IKD_GhostSide* m_pGhostSide = nullptr;
  IKD_PadMotors* m_pPadMotors = nullptr;
  int m_aiPads[kMaxVehicles] = {-1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1,
                                -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1};
  uint32_t m_uCollisionMap = 0;
  bool m_bMapLoaded = false;
  bool m_bInitialised = false;
  bool m_bMarkersShown = false;
  static constexpr int kMaxMarkers = 32;
  float m_afSectorMarkers[kMaxMarkers] = {};
  int m_iSectorMarkers = 0;
  float m_fClock = 0.0f;
  int m_iLaps = 0;
  IKD_VehicleRace* m_pRace = nullptr;
  CKD_Vehicle* m_pVehicles = nullptr;
  IKD_RaceVehicle* m_apOwners[kMaxVehicles] = {};
  Physics::ParameterLibrary m_oLibrary;
  void TakeGameTuning();
  SKD_DamageSettings m_oDamage;
  SKD_Thresholds m_oThresholds;
  SubstepObserver m_pfnSubstepObserver = nullptr;
  void* m_pSubstepContext = nullptr;
};
