// CKD_PlayComponent: the race's judgement of one rider. It decides whether
// a collision or a fall request makes him crash, what a crash costs the
// rider and the bike (engine, brakes, dampers, each lowering a condition of
// the bike), when the damage takes the bike out of the race, and which
// riding events a human rider earns (overtakes, wheelies, stoppies, power
// slides), kept in the statistics record the results screens read. The
// contact response and the bike-to-bike contacts report every touch here.
// Events go out through the physics component's listeners.
//
// Its numbers come from the game configuration: the damage section of the
// chosen damage level and the Threshold section.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/vehicles/vehicle/CRumbleManager.h"
#include "gamelib/vehicles/vehicle/SKD_RaceStats.h"
#include "orv/GVector.h"

class IKD_RaceVehicle;
class CKD_PhysicsComponent;

using SKD_DamageSettings = SDB_DamageConfig;

// The Threshold section of the game configuration.
struct SKD_Thresholds {
  float WheelieThreshold = 1.0f, StoppieThreshold = 1.0f, PowerSlideThreshold = 1.0f;  // seconds
  float LeadingThreshold = 0.0f, DraftingThreshold = 0.0f, OvertakeValid = 0.0f;     // metres
  float HeadToHead_seconds = 0.0f;
  static SKD_Thresholds FromConfig(const CDB_GameConfig& config);
};

// What the race tells the play component about itself.
struct SKD_PlayRaceInfo {
  uint8_t m_bOnline = 0;
  // The race is running: not before or after racing, not finishing.
  uint8_t m_bRacing = 1;
  // This is the player's vehicle entry.
  uint8_t m_bPlayerEntry = 0;
  // A retired rider who is not injured goes to the pit box (the game mode
  // with the pit-box option) rather than out of the race.
  uint8_t m_bPitBoxOnRetire = 0;
};

// One entry of a challenge (a sector or a pair of sectors): its target.
struct SKD_ChallengeEntry {
  float m_fTarget = 0.0f;
};

// The challenge the rider plays, if any.
struct SKD_PlayChallenge {
  float m_fStartDamage = 0.0f;  // damage the bike starts with
  const SKD_ChallengeEntry* m_pEntries = nullptr;
  int32_t m_iEntryCount = 0;
};

// The snapshot of a play component in race backups and replays (288
// bytes, little-endian, field by field):
//   0 sector, 1 sectors passed, 4 the shortcut memory's track distance, 8
//   bit 0 measuring, 12 16 20 its x, z and y, 24 its time, 28 the warned
//   lap, 32 flags (bit 0 memory open, 5 warned, 1 grouped, 2 rival-ahead
//   watch, 3 finish check, 4 position watch, 6 rival-behind watch, 7 finish
//   approach), 33 bit 0 the lap-invalid mark, 36 watch start, 40 left-group
//   time, 44 grouped time, 48 rival index (255 none), 49 watch position,
//   50 check lap, 52 the component's words (retire timer, wheelie,
//   stoppie, slide times, drift angle, the two vehicle masks, race-flag and
//   position bytes, status flags, lap, max lap, distance to go, two record
//   times, final time, event flags; 60 bytes), 112 the statistics record.
struct SKD_PlayState {
  enum { kSize = 288, kWords = 52, kStats = 112 };
  uint8_t m_aBytes[kSize];
};

// The play manager's shortcut check of one vehicle: where and when the
// bike left the track (memory open), the lap-invalid mark a first shortcut
// sets in a race and the warning a second one turns it into.
struct SKD_ShortcutMemory {
  ORV::GVector3 m_vStart{0.0f, 0.0f, 0.0f};
  float m_fStartDistance = 0.0f;  // the pilot's track distance there
  float m_fStartTime = 0.0f;
  int32_t m_iWarnedLap = 0;
  uint8_t m_bOpen = 0;
  uint8_t m_bWarned = 0;
  uint8_t m_bLapMark = 0;
};

// A touch recorded for the race's effects and damage.
struct SKD_PlayContact {
  ORV::GVector3 m_vPoint, m_vVector, m_vNormal;  // vector: lever (ground) or relative velocity (bike)
  float m_fImpulse = 0.0f;
  int32_t m_iTerrain = 0;  // ground: material position; bike: the other's index
  int32_t m_iKind = 0;     // 1 ground, 2 bike
  int32_t m_iCode = 0;     // 21 for a bike hit
};

class IKD_PadMotors;

class CKD_PlayComponent {
 public:
  enum { kMaxVehicles = 27 };
  // m_cEventFlags
  enum : uint8_t { kEventWheelie = 0x01, kEventStoppie = 0x02, kEventBurnOut = 0x04, kEventSlide = 0x08 };
  // m_cHitFlags
  enum : uint8_t { kHitScene = 0x02, kHitWall = 0x04, kHitBike = 0x10 };
  // Rider-event arguments of event 107.
  enum { kRiderOvertake = 1, kRiderWheelie = 2, kRiderStoppie = 3, kRiderSlide = 4 };

  CKD_PlayComponent() = default;

  // Laps, sectors and race distance.
  void ResetLap(int lap);
  bool UpdateLapCount();
  float ComputeRaceDistance();
  bool IsFlaggedAndNotReset() const;
  void CountChallengeFinish(bool finished);
  void StoreFinalDistance();
  void SetRecordTime(int i, float value) {
    if (i == 0 || i == 1) m_afRecordTimes[i] = value;
  }
  float GetRecordTimes(float out[2]) const;
  void ResetSectors();
  int GetLastSectorIndex() const { return m_cSector == 255 ? m_cNumSectors - 1 : m_cSectorsPassed - 1; }
  float GetSectorProgress() const;
  // The challenge's target for the current sector (0 without one).
  float GetSectorTarget() const;
  void SetChallenge(const SKD_PlayChallenge* challenge) { m_pChallenge = challenge; }
  static float WrapDifference(float a, float b, float c) {
    const float d = a - b;
    return d < 0.0f ? d + c : d;
  }
  void SetChallengeKind(int kind) { m_iChallengeKind = kind; }
  void SetGrouped(bool flag);
  void SetPositionWatch(bool flag, int vehicleCount);
  // Race-state operations of the play manager's update. finishing: the
  // race is in a finishing state; onlineHold: an online race in its state
  // that stops every bike; the windows are the track's (seconds).
  void UpdateControlOverrides(bool finishing, bool onlineHold);
  void NoteMovingAfterFinish(bool finishing);
  void UpdatePositionWatch(float watchWindow, int vehicleCount);
  bool HasLeftGroupRecently(float groupWindow) const {
    return m_fLeftGroupTime != 0.0f && groupWindow > m_fTime - m_fLeftGroupTime;
  }
  void UpdateRivalWatch();
  void UpdateFinishCheck();
  // The snapshot; loading names the rival from the race's vehicles (an
  // index that is not one of them gives none).
  void SaveState(SKD_PlayState& out) const;
  void LoadState(const SKD_PlayState& in, IKD_RaceVehicle* const* vehicles, int count);

  void SetOwner(IKD_RaceVehicle* owner, int index) {
    m_pOwner = owner;
    m_iVehicleIndex = index;
  }
  // Start of each race. settings and thresholds stay the caller's.
  void Init(const SKD_DamageSettings* settings, const SKD_Thresholds* thresholds);

  bool AddEngineDamage(float x);
  bool AddDamperDamage(float x);
  bool AddBrakeDamage(float x);
  void AddDamage(float x);
  void GetCrashDamage(float speed, float& rider, float& vehicle) const;
  void ApplyCrashDamage(float rider, float vehicle, bool forced);
  void AddOutOfTrackDamage(float speed, float dt);
  void UpdateRetirement(float dt);
  void RepairDamage();
  // kind: bit 2 another bike; a: angle value; b: speed; c: side speed.
  void DecideFall(int kind, float a, float b, float c, bool forced, bool otherFallen, bool otherHuman);
  void UpdateRidingEvents(float dt, IKD_RaceVehicle* const* vehicles, int count, bool& overtook);

  // The physics' fall request and its strongly pitched border hit.
  void OnFallRequest(float speed);
  void OnBorderCrash();

  // Reports of the contact response and the bike-to-bike contacts.
  void RecordGroundContact(const ORV::GVector3& point, const ORV::GVector3& lever, const ORV::GVector3& normal,
                           int terrain, float impulse);
  void RecordBikeHit(const ORV::GVector3& velocity, const ORV::GVector3& normal, const ORV::GVector3& point,
                     int other, float impulse);
  // A hull contact: its impulse, side and fall decision (kind 2).
  void RegisterSceneHit(float impulse, bool positiveSide, float angle, float speed);
  // A bike contact of kind 4 and its fall decision.
  void RegisterBikeHit(float impulse, float cosine, float diffSpeed, float sideSpeed, int8_t side, int other,
                       bool otherFallen, bool otherHuman);
  // The obstacle manager clears the latches at each collision pass.
  void ClearContactLatches() {
    m_bGroundLatch = 0;
    m_uBikeHitLatch = 0;
  }
  // A knock on the bike (a mobile object it hit): an impact sound of
  // the vehicle's sound component, when it has one.
  void PlayCollisionSound(const ORV::GVector3& position, float strength, int flag);
  bool IsRetiring() const { return (m_oStats.m_cFlags & SKD_RaceStats::kFlagRetiring) != 0; }

  // Pad feedback (PlayComponentFeedback.cpp): the rumble of a human
  // rider's pad from the tyres' grip, the collisions and the surface.
  // Collisions are kept until the feedback has answered them (a jolt plays
  // once per hit, not on every step until the next reset).
  enum : uint8_t { kCollisionWall = 0x02, kCollisionVehicle = 0x04 };
  bool LoadRumbleEffects(const char* path = CRumbleManager::kEffectsFile) { return m_oRumble.LoadEffects(path); }
  void RecordCollision(uint8_t kind, float intensity, uint8_t d, uint8_t e);
  void UpdatePadFeedback(IKD_PadMotors* motors, int pad, float frequency);
  void ResetRumble(IKD_PadMotors* motors, int pad, float frequency);
  CRumbleManager m_oRumble;
  uint8_t m_uCollisionFlags = 0;
  float m_fCollisionIntensity = 0.0f;
  uint8_t m_auCollisionBytes[3] = {};
  int32_t m_iFeedbackKind = 0;
  float m_fFeedbackStrength = 0.0f;

  IKD_RaceVehicle* m_pOwner = nullptr;
  float m_fRetireTimer = 0.0f;
  float m_fWheelieTime = 0.0f;
  float m_fStoppieTime = 0.0f;
  float m_fSlideTime = 0.0f;
  float m_fDriftAngle = 0.0f;
  uint32_t m_uVehicleMask = 0;
  uint32_t m_uOvertakeMask = 0;
  uint8_t m_cStatusFlags = 0;
  uint8_t m_cEventFlags = 0;
  float m_fAIMaxDamage = 100.0f;  // the AI rider's damage limit
  SKD_RaceStats m_oStats;
  SKD_RaceStats* m_pStats = &m_oStats;
  const SKD_DamageSettings* m_pDamageSettings = nullptr;
  const SKD_Thresholds* m_pThresholds = nullptr;
  float m_fMinDamageShares = 0.0f;
  int32_t m_iVehicleIndex = 0;
  uint8_t m_bRunningStart = 0;
  const SKD_PlayChallenge* m_pChallenge = nullptr;
  uint8_t m_bMeasuring = 0;
  int32_t m_iSectorsPassed = 0;
  int16_t m_sSkidTurnsBase = 0;
  SKD_PlayRaceInfo m_oRace;

  // Laps and sectors.
  int8_t m_cPosition = 0;
  uint8_t m_cRaceFlags = 0;
  int16_t m_sLap = -1;
  int16_t m_sMaxLap = -1;
  float m_fDistanceToGo = 0.0f;
  float m_afRecordTimes[2] = {SKD_RaceStats::kNoTime, SKD_RaceStats::kNoTime};
  float m_fFinalTime = 0.0f;
  uint8_t m_bForceCrossing = 0;
  int32_t m_iNumLaps = 0;
  float m_fTrackLength = 0.0f;
  float m_fTime = 0.0f;
  uint8_t m_cFirstSector = 0, m_cSector = 0, m_cSectorsPassed = 0, m_cNumSectors = 0;
  const float* m_pfSectorStarts = nullptr;
  int32_t m_iChallengeKind = 0;
  IKD_RaceVehicle* m_pRival = nullptr;
  uint8_t m_bGrouped = 0, m_bRivalAheadWatch = 0, m_bPositionWatch = 0;
  int32_t m_iWatchPosition = 0;
  float m_fWatchStart = 0.0f, m_fLeftGroupTime = 0.0f;
  uint8_t m_bRivalBehindWatch = 0, m_bFinishApproach = 0;
  int32_t m_iCheckLap = 0;
  float m_fGroupedTime = 0.0f;
  uint8_t m_bFinishCheck = 0;
  uint8_t m_bBrakeHold = 0;
  // The bike passed the pit lane's exit marker on a run out of the box.
  uint8_t m_bPitExit = 0;
  // The sector to start in: none (255) when the entry starts outside the
  // sector count (a running start's first sector is the line's).
  uint8_t m_bStartWithoutSector = 0;
  SKD_ShortcutMemory m_oShortcut;
  // The next vehicle along the track in the race chain (the play manager
  // orders it); the collision pass follows it when it is set.
  CKD_PlayComponent* m_pNextInChain = nullptr;

  // Last touches.
  SKD_PlayContact m_oGroundContact;
  uint8_t m_bGroundLatch = 0;
  SKD_PlayContact m_aBikeHits[kMaxVehicles];
  uint32_t m_uBikeHitLatch = 0;
  float m_fHitImpulse = 0.0f;
  uint8_t m_cHitSide = 255;
  uint8_t m_cHitOther = 255;
  uint8_t m_cHitFlags = 0;
  float m_fHitCosine = 0.0f, m_fHitDiffSpeed = 0.0f, m_fHitSideSpeed = 0.0f;

 private:
  CKD_PhysicsComponent* OwnerPhysics() const;
  bool CountsRidingStats() const;
  void StartRetirement(int32_t reason);
  void StartWobble(CKD_PhysicsComponent& p);
  bool DamageSuppressed(const CKD_PhysicsComponent& p) const;
};
