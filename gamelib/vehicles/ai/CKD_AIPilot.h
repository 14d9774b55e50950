// CKD_AIPilot: the driver of one race vehicle. Every vehicle has one, human
// riders' bikes included. It keeps the bike located on the guidance spline
// through its curve follower and, each physics substep, runs a machine of 24
// states that decides what the bike does: wait on the grid, race along the
// line, overtake, give way, brake to avoid, recover after leaving the track,
// fall, pull over and stop, ride the pit lane, or (for a human) only watch
// and assist. Its decisions end in the physics component's control bytes.
//
// The speed tables, the steering law and the throttle and brake law live in
// AIPilotDriving.cpp; targets, overtaking and collision prediction in
// AIPilotTraffic.cpp; the state handlers in AIPilotStates.cpp.
//
// It is the lap counting's track follower and the crash work's track guide.
// Its 248-byte block of the vehicle state record comes back from replays,
// backups and peers: LoadState bounds every index and state it reads.
#pragma once

#include <cstdint>

#include "gamelib/vehicles/ai/CKD_CurveFollower.h"
#include "gamelib/vehicles/ai/IKD_TrackFollower.h"
#include "gamelib/vehicles/ai/IKD_TrackGuide.h"
#include "gamelib/vehicles/ai/SKD_AIParams.h"
#include "gamelib/vehicles/ai/SKD_SpeedTable.h"
#include "orv/GVector.h"

class CKD_Vehicle;
class CKD_PhysicsComponent;
class CKD_PlayComponent;
class CKD_CollisionManager;
class CKD_AdjMap;
class IKD_VehicleRace;
struct SDB_PilotAI;
struct SKD_RaceTimeRecord;
struct SKD_RaceParameters;

class CKD_AIPilot : public IKD_TrackFollower, public IKD_TrackGuide {
 public:
  static constexpr int kStateSize = 248;
  static constexpr int kMaxVehicles = 27;
  static constexpr int kStates = 24;

  enum EState : uint8_t {
    ST_HUMAN = 0,
    ST_GRID = 1,
    ST_RACING = 2,
    ST_RECOVER = 3,
    ST_OVERTAKE = 4,
    ST_OVERTAKE_HUMAN = 5,
    ST_AVOID = 6,
    ST_CONTACT = 7,
    ST_PULL_OVER = 8,
    ST_STOPPING = 9,
    ST_BACK_TO_TRACK = 10,
    ST_STOPPED = 11,
    ST_WAITING = 12,
    ST_FINISHED = 13,
    ST_FALLEN = 14,
    ST_GIVE_WAY = 15,
    ST_PIT_LANE = 16,
    ST_FORMATION = 17,
    ST_TO_GRID_SLOT = 18,
    ST_ON_GRID_SLOT = 19,
    ST_PIT_BOX = 20,
    ST_FALLING = 21,
    ST_IDLE = 22,
    ST_REMOTE = 23,
  };

  CKD_AIPilot();
  ~CKD_AIPilot() override = default;
  CKD_AIPilot(const CKD_AIPilot&) = delete;
  CKD_AIPilot& operator=(const CKD_AIPilot&) = delete;

  void SetVehicle(CKD_Vehicle* vehicle, int index) {
    m_pVehicle = vehicle;
    m_iOwnIndex = index;
  }
  void SetParameters(const SKD_AIParams* params) { m_pParams = params; }
  void SetCollisionManager(CKD_CollisionManager* manager) { m_pCollisions = manager; }
  // The track's collision map: the ground under the samples.
  void SetTrackMap(const CKD_AdjMap* map) { m_pTrackMap = map; }
  void SetEntries(CKD_Vehicle* entries, int count) {
    m_pEntries = entries;
    m_iEntryCount = count < 0 ? 0 : (count > kMaxVehicles ? kMaxVehicles : count);
  }
  // The row of the AI manager's distance table (positive: that vehicle is
  // ahead), one float per race vehicle.
  void SetDistanceRow(float* row, int vehicles) {
    m_pfDistanceRow = row;
    m_iVehicleCount = vehicles;
  }
  void SetHumans(CKD_Vehicle* const* humans, int count);
  void SetClock(float clock) { m_fClock = clock; }
  bool IsRubberbandOn() const { return m_bRubberOn != 0; }
  float GetRubberMultiplier() const { return m_fRubberMult; }
  void SetRubberband(bool on, float multiplier) {
    m_bRubberOn = on ? 1 : 0;
    m_fRubberMult = multiplier;
  }
  // The rider's AI profile (the weather's block of the rider's record).
  void SetProfile(const SDB_PilotAI* profile) { m_pProfile = profile; }
  const SDB_PilotAI* GetProfile() const { return m_pProfile; }
  // The start line's sample: remaining distances count to it.
  void SetReferenceSample(const CKD_SplineInfo* sample);

  // Once per race: the splines, the speed tables, the follower at position.
  void Init(CKD_SampledSpline* racing, CKD_SampledSpline* pit, const CKD_SplineLinkTable* links,
            const ORV::GVector3& position, int vehicles);
  // The start pose the placement gives the bike (kept for the reset).
  void SetStartPose(const ORV::GVector3& position, const ORV::GVector3& direction, const ORV::GVector3& up,
                    uint8_t flag);
  // Puts the follower on the racing spline at the position and asks for a
  // restart at the next Update.
  void SnapToPosition(const ORV::GVector3& position);
  void RequestRestart() { m_bRestartRequest = 1; }

  void ClearControls();
  // Drive modes of the physics component.
  void UseAIPhysics();
  void UseHumanPhysics();

  void TrackPosition(const ORV::GVector3& position, float dt);
  void Update(int32_t& seed, float dt);
  void Start(int32_t& seed, float dt);

  // Puts the pilot into a state with that state's entry actions.
  void EnterState(int state, int32_t* seed = nullptr);
  void SetRacingState() { EnterState(ST_RACING); }
  void CountLap();

  // The lap counting and standings read these.
  float GetRemainingDistance() const { return m_fRemaining; }
  float GetLateralOffset() const { return m_fLateralOffset; }
  void UpdateLateralOffset();
  int GetState() const { return m_uState; }
  int GetLapCounter() const { return m_iLapCounter; }
  bool IsOnPitSpline() const { return m_bOnPitSpline != 0; }
  float GetFallStart() const { return m_fFallStart; }
  void SetFallStart(float clock) { m_fFallStart = clock; }
  void SetCollided(int other);
  const SKD_SpeedTable& GetActiveSplineData() const;
  const SKD_SpeedTable& RacingTable() const { return m_aoTables[0]; }
  const SKD_SpeedTable& PitTable() const { return m_aoTables[1]; }
  float GetHeadingError() const { return m_fHeadingError; }
  int GetTargetVehicle() const { return m_iTarget; }
  CKD_SampledSpline* GetRacingSpline() const { return m_pRacing; }

  // The pilot's block of the vehicle state record.
  void SaveState(uint8_t block[kStateSize]) const;
  // False (with a report) when the state read was outside 0-23; the pilot
  // then idles (state 22).
  bool LoadState(const uint8_t block[kStateSize]);

  // The controllers (AIPilotDriving.cpp).
  void BuildSpeedTables(int mode, bool rebuild);
  const CKD_SplineInfo* GetTargetSample();
  void FollowLine(const CKD_SplineInfo* target, float leanLimit);
  int ComputeSteer(const CKD_SplineInfo* target);
  void SteerToPoint(const ORV::GVector3& point);
  void DriveToSpeed(const CKD_SplineInfo* target, float factor);
  float FollowSpeed() const;
  // The nearest a bike ahead comes across the track before it is reached.
  float LateralGapUntilReached(const CKD_PhysicsComponent& other, const CKD_AIPilot& otherPilot, float ahead,
                               float closing) const;
  void SetThrottleForSpeed(float speed, float fraction);
  int ThrottleFraction(float ramp, float target) const;
  int BrakeFraction(float target) const;
  void BodyPositionOnStraight(const CKD_SplineInfo* target);
  void AutoBodyPosition();
  void AssistSteerThrottle(const CKD_SplineInfo* target);
  void AssistBrake();
  // The steering assistance: a rider who does not lean is leaned along the
  // racing line, and while he holds the throttle without braking his speed
  // is held to the line's (the throttle closed, the brakes applied).
  void AssistRideLine(const CKD_SplineInfo* target);
  void UpdateMistakes(const CKD_SplineInfo* target, int32_t& seed);
  // The heading error's arc cosine: looked up from 0.9 on.
  static float LookupAcos(float c);
  // The curvature of sample i of a spline with ground normal n.
  static float EstimateCurvature(const CKD_SampledSpline& spline, int i, const ORV::GVector3& n);
  // The cornering speed of a sample: curvature c (1/m), banking k, grip mu.
  static float CorneringSpeed(float c, float k, float mu);
  // The bike's grip coefficient: its tyres' grip as the physics holds it.
  static float GripOf(const CKD_PhysicsComponent& p);
  static void SetGripOf(CKD_PhysicsComponent& p, float grip);

  // The pit lane and practice-type sessions (AIPilotPractice.cpp). The
  // pit markers are the track's, in metres to the pit lane's end.
  enum EPitMarker { kPitEntry = 0, kPitExit = 1, kPitBox = 2 };
  float PitMarker(int which) const;
  // Puts the bike at rest in its box on the pit lane, the follower with it.
  void TeleportToPit(float dt);
  // A computer rider's practice lap: simulated when it crosses the line.
  void CheckPracticeLap(int32_t& seed);
  void SimulatePracticeLap(int32_t& seed);
  // After its run, back into the pit lane where the lane leaves the lap.
  void CheckPracticePitIn();
  int GetPracticeLaps() const { return m_iPracticeLaps; }
  // The launches of a session's rider: from its box onto the racing line
  // at sample (the pilot rides it out, handing over after 5 s), or into
  // the pit lane.
  void LaunchOnLine(const CKD_SplineInfo* sample, float clock, bool remote);
  void LaunchIntoPitLane(float dt, bool remote);
  // A session's launch: the next lap is an out-lap; from the lane the exit
  // is reported too.
  void MarkOutLap(bool reportPitExit) {
    m_iPracticeLaps = 0;
    if (reportPitExit) m_bPitExitPending = 1;
  }
  bool IsLeavingPit() const { return m_bLeavingPit != 0; }
  // Launching: the pilot rides a human's bike until he hands it over, 5 s
  // after clock (the run-in of start mode 2, the way out of the box).
  bool IsLaunching() const { return m_bHandOver != 0; }
  void StartHandOver(float clock) {
    m_bHandOver = 1;
    m_fHandOverTime = clock;
  }
  bool IsStopPending() const { return m_bStopPending != 0; }

  // The traffic (AIPilotTraffic.cpp).
  void GetLateralRoom(float& opposite, float& sideVector) const;
  bool IsOutsideLateralRoom(float margin) const;
  bool ShouldOvertake(int other) const;
  int FindHumanOrFallenTarget() const;
  // The nearest AI-driven or other vehicle ahead that qualifies.
  int FindAheadTarget() const;
  // The nearest vehicle behind to let by.
  int FindGiveWayTarget() const;
  bool IsOvertakeOver(int other) const;
  bool ShouldGiveWay(int other) const;
  bool IsGiveWayOver(int other) const;
  int ChooseSide(int other) const;
  bool IsStraightWithRoom(const CKD_SplineInfo* sample, int side) const;
  void SteerAround(const CKD_SplineInfo* target, int other, int side);
  void SteerAside(const CKD_SplineInfo* target, int other, int side);
  int FindCollisionThreat() const;
  bool PredictCollision(int other, const SKD_CollisionProbe& probe) const;
  bool HasCollided() const;
  float ComputeLeadOverHumans() const;
  float DistanceTo(int vehicle) const;

  // IKD_TrackFollower
  float GetDistanceToLine() const override { return m_fRemaining; }
  float GetPreviousDistanceToLine() const override { return m_fPreviousRemaining; }
  float GetSplineLength() const override;
  bool IsOnReferenceSpline() const override;
  bool IsHeldBack() const override { return m_sHoldCounter > 0; }
  float GetTrackDistance() const override;
  float GetDistanceTo(int vehicle) const override { return DistanceTo(vehicle); }
  void ResetLapMarker() override {}
  void OnBackCrossing() override {}
  bool FollowsRemoteRider() const override { return IsRemotePlayer(); }

  // IKD_TrackGuide
  int GetSampleCount() const override;
  bool IsClosed() const override;
  const SKD_GuideSample& GetSample(int index) const override;
  int GetCurrentSample() const override { return m_oFollower.GetSampleIndex(); }
  int GetCurrentSegment() const override { return m_oFollower.GetSampleIndex(); }
  bool IsOutside(float margin) const override { return IsOutsideLateralRoom(margin); }
  bool GetTrackDirection(ORV::GVector3& out) const override;
  void ResetTracking() override;

  CKD_CurveFollower& Follower() { return m_oFollower; }
  const CKD_CurveFollower& Follower() const { return m_oFollower; }
  const ORV::GVector3& GetStartPosition() const { return m_vStartPosition; }
  void SetBodyAssist(uint8_t value) { m_uBodyAssist = value; }
  uint8_t GetBodyAssist() const { return m_uBodyAssist; }

 private:
  // Flags of a bike's physics (m_wFlags) the pilot's handlers read and set.
  static constexpr uint16_t kGhost = 0x0008;
  static constexpr uint16_t kInBox = 0x0040;
  static constexpr uint16_t kOutOfRace = 0x0200;
  static constexpr uint16_t kStoppedOut = 0x0400;

  friend class CKD_AIPilotStates;
  CKD_PhysicsComponent* Physics() const;
  CKD_PhysicsComponent* OtherPhysics(int vehicle) const;
  CKD_AIPilot* OtherPilot(int vehicle) const;
  CKD_PlayComponent* Play() const;
  const SKD_RaceTimeRecord* Times() const;
  IKD_VehicleRace* Race() const;
  int RaceState() const;
  uint32_t RaceKind() const;
  bool IsPracticeType() const { return (RaceKind() & 0x08) != 0; }
  bool IsHumanPlayer() const;
  bool IsRemotePlayer() const;
  bool IsFallen() const;
  bool IsAIDriven() const;
  bool IsRetired() const;
  bool IsBeingLapped() const;
  float Speed() const;
  float LeanRatio() const;
  float Wheelie() const;
  float Steps(float seconds) const;
  bool CollisionThreatGate(int threat) const;
  void FullBrakes();
  void StartFall(bool forwardAllowed, int32_t& seed);
  void RunState(int32_t& seed, const CKD_SplineInfo* target);
  void EnterPitLane();
  const SKD_RaceParameters* RaceParameters() const;
  bool IsPastPitMarker(int which) const;
  int PitBoxSample() const;
  bool IsPitBoxFree() const;
  int GetRunLength() const;
  float PracticeSpeedFactor() const;
  // Off the pit lane's end onto the lap where the lane joins it.
  void RejoinRacingLine(const ORV::GVector3& position);
  const CKD_SplineInfo* PitJoinSample() const;
  void StatePitLane(const CKD_SplineInfo* target);
  void StatePitBox(int32_t& seed);
  void SelectTableMode();
  void BuildTable(int spline, int mode);
  const CKD_SplineInfo* CurrentSample() const { return m_oFollower.GetSample(); }
  int32_t SampleIndex() const { return m_oFollower.GetSampleIndex(); }
  float ProfileSteerFactor() const;
  float ProfileCurveThreshold() const;
  float ProfileThrottleRamp() const;

  // Per-state handlers (AIPilotStates.cpp).
  void StateHuman(const CKD_SplineInfo* target, int32_t& seed);
  void StateGrid(const CKD_SplineInfo* target);
  void StateRacing(const CKD_SplineInfo* target);
  void StateOvertake(const CKD_SplineInfo* target, bool humanTarget);
  void StateAvoid(const CKD_SplineInfo* target, bool contact);
  void StatePullOver(const CKD_SplineInfo* target);
  void StateBackToTrack(const CKD_SplineInfo* target, int32_t& seed);
  void StateFinished(const CKD_SplineInfo* target);
  void StateGiveWay(const CKD_SplineInfo* target);
  void StateFormation(const CKD_SplineInfo* target);
  void StateFalling();

  CKD_Vehicle* m_pVehicle = nullptr;
  uint8_t m_uLastMotion = 0;
  float m_fSkidStart = -1.0f;
  uint8_t m_bCollided = 0;
  int m_iContact = -1;
  uint8_t m_bFallForward = 0;
  float m_fSavedGrip = 0.0f;
  const CKD_SplineInfo* m_pTargetSample = nullptr;
  float m_fDt = 0.0f;
  uint8_t m_uBodyAssist = 0;
  float m_fFallStart = -1.0f;
  uint8_t m_bSteerTooLarge = 0;
  int m_iPassingSide = 1;
  ORV::GVector3 m_vPullOver{0.0f, 0.0f, 0.0f};
  uint8_t m_uState = ST_GRID;
  int m_iTarget = -1;
  int32_t m_iStuck = 0;
  int32_t m_iStateCounter = 0;
  const SKD_AIParams* m_pParams = nullptr;
  float m_fOwnMargin = 0.0f;
  float m_fClock = 0.0f;
  CKD_Vehicle* m_pEntries = nullptr;
  int m_iEntryCount = 0;
  uint8_t m_bPrevTargetStraight = 0;
  float m_fSteerMistake = 0.0f;
  int8_t m_cBodyEcho = 0;
  float m_fHeadingError = 0.0f;
  ORV::GVector3 m_vGridSlot{0.0f, 0.0f, 0.0f};
  uint8_t m_bFallArmed = 0;
  int32_t m_iPracticeLaps = 0;
  uint8_t m_bStartAlignment = 1;
  uint8_t m_bFallAtLimit = 0;
  uint8_t m_bFallSide = 0;
  float m_fAlignmentStart = 0.0f;
  uint8_t m_bHandOver = 0;
  float m_fHandOverTime = 0.0f;
  uint8_t m_bRestartRequest = 0;
  uint8_t m_bPitExitPending = 0;
  int32_t m_iLapCounter = -1;
  uint8_t m_bOnPitSpline = 0, m_bLeavingPit = 0, m_bStopPending = 0;
  float m_fPitEntryTime = 0.0f;
  float m_fStartDelay = 0.0f, m_fStartTime = 0.0f;
  uint8_t m_bStopInBox = 0;
  uint8_t m_bRubberOn = 0;
  float m_fRubberMult = 1.0f;
  CKD_Vehicle* m_apHumans[4] = {};
  int m_iHumanCount = 0;
  CKD_SampledSpline* m_pRacing = nullptr;
  CKD_SampledSpline* m_pPit = nullptr;
  const CKD_SplineLinkTable* m_pLinks = nullptr;
  SKD_SpeedTable m_aoTables[2];
  CKD_CurveFollower m_oFollower;
  // Tracking fields kept with the follower.
  float m_fReferenceDistance = 0.0f;
  float m_fLateralOffset = 0.0f;
  float m_fRemaining = 0.0f;
  float m_fPreviousRemaining = 0.0f;
  float m_fDistanceCopy = 0.0f;
  float* m_pfDistanceRow = nullptr;
  int m_iVehicleCount = 0;
  int m_iOwnIndex = 0;
  uint8_t m_bPitBoxReached = 0;
  const SDB_PilotAI* m_pProfile = nullptr;
  uint8_t m_cBackward = 0;
  CKD_CollisionManager* m_pCollisions = nullptr;
  const CKD_AdjMap* m_pTrackMap = nullptr;
  int16_t m_sHoldCounter = 0;
  uint8_t m_bReservedFlag = 0;
  // Start pose given by the placement.
  ORV::GVector3 m_vStartPosition{0.0f, 0.0f, 0.0f};
  ORV::GVector3 m_vStartDirection{0.0f, 0.0f, 1.0f};
  ORV::GVector3 m_vStartUp{0.0f, 1.0f, 0.0f};
  uint8_t m_uStartFlag = 0;
  // The guide sample handed out by GetSample (one at a time).
  mutable SKD_GuideSample m_oGuideScratch{};
};
