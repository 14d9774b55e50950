// CDB_GameConfig: the tuning values designers set in "Data\DB_GameConfig.xml"
// (time-attack start, riding-event thresholds, one damage model per damage
// level, replay highlights, race flags, curve signs, the two bike-physics
// folders, weekend timing, racing line, crowd, audio compressor, paused
// music and the national anthems). Every value has a built-in default, so
// the game runs without the file. The first member of the database; it owns
// its two path strings and its anthem array.
#pragma once

#include <cstdint>

#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/SDB_Key.h"

class CKD_AbsXmlElement;

// One damage model. Speeds are read in km/h and angles in degrees and
// converted when a damage section has been read (see Load).
struct SDB_DamageConfig {
  float HiAngleCollisionSpeed, BikeBikeCollisionDiffSpeed, BikeBikeCollisionSideSpeed,
      BikeVsFallenBikeSpeedThreshold, SceneCollisionAngle, BikeCollisionAngle, BikeBikeCollisionImpulse,
      HumanMaxDamage, LowSideBaseVehicleDamage, HighSideBaseVehicleDamage, VehicleDamageSpeedMultiplier,
      LowSideBaseDriverDamage, HighSideBaseDriverDamage, DriverDamageSpeedMultiplier, EngineDamageMinFraction,
      BrakeDamageMinFraction, DamperDamageMinFraction, VehicleMaxDamage, OutOfTrackBaseDamage,
      OutOfTrackDamageMult, TorqueMaxDamage, BrakeMaxDamage, DamperMaxDamage, VisualSpeedThreshold;
  void SetDefaults();
  void Convert();
};

struct SDB_AnthemEntry {
  int32_t m_iStreamIndex = -1;
  int32_t m_iCountry = 0;  // text key of the country name
};

class CDB_GameConfig {
 public:
  CDB_GameConfig();
  ~CDB_GameConfig();
  CDB_GameConfig(const CDB_GameConfig&) = delete;
  CDB_GameConfig& operator=(const CDB_GameConfig&) = delete;

  // Resets sections 1 to 5 and the physics paths, then reads the file; with
  // an unreadable file the defaults stay. True when the file was read.
  bool Load(const char* path);
  // The damage model of the damage level of the chosen realism preset.
  const SDB_DamageConfig& GetDamageConfig() const;
  // The superpole factor in superpole sessions, else the acceleration factor.
  float GetTimeFactor() const;
  const SDB_AnthemEntry* FindAnthem(int32_t countryKey) const;
  uint32_t GetAnthemCount() const { return m_uAnthemCount; }

  static CDB_GameConfig* Instance() { return s_poInstance; }

  // 1. time attack
  float StartDist, AutoDriveTime;
  // 2. thresholds
  float WheelieThreshold, StoppieThreshold, PowerSlideThreshold, LeadingThreshold, DraftingThreshold,
      OvertakeValid, HeadToHead_seconds;
  // 3. damage models by damage level
  SDB_DamageConfig m_aDamage[3];
  // 4. highlights (the two black times in milliseconds)
  float BeforeEventTime, AfterEventTime;
  int32_t MaxBlackTime, AfterBlackTime, NumberOfItems, MaxNumberOfItems, FallRepeat, OvertakeRepeat, SkidRepeat,
      WheelieRepeat, StartEndRepeat, FallScore, OvertakeScore, SkidScore, WheelieScore, HumanBonus;
  float EndRaceTimeAfterFinish, BlackFadeInHighlights;
  // 5. flags
  float YellowFlagDuration, YellowFlagDelay, YellowFlagDistanceFront, YellowFlagDistanceBack, BlueFlagDistance,
      GreenFlagDuration, BWFlagDuration, CutTimeTreshold;
  // 6. curve signs
  int32_t CurveSignGreenOffset, CurveSignYellowOffset, CurveSignRedOffset;
  float CurveSignScaleFactor;
  // 7. bike-physics folders (owned, null by default)
  char* HumanPath = nullptr;
  char* AIPath = nullptr;
  // 8. race weekend
  float AccelerateTimeFactor, QualificationTime, SuperpoleTime;
  // 9. racing line
  float fSplineThreshOk, fSplineThreshKO;
  SDB_Colour SplineColorOK, SplineColorKO;
  float fSplineWidth, fSplineTrackOffset;
  // 10. crowd
  int32_t iOffTreshold, iLowTreshold, iDefaultLevel;
  // 11. audio compressor
  bool m_bEnabled;
  float m_fLimiterTreshold, m_fMinCompression, m_fMaxCompression, m_fLimitDistSlope, m_fMinDistSlope,
      m_fSlopeBoost;
  // 12. paused music
  float fPauseMusicAttenuator;
  // 13. anthems
  uint32_t m_uAnthemCount = 0;
  SDB_AnthemEntry* m_poAnthems = nullptr;

 private:
  void ResetSections1To5();
  void ReadSection(CKD_AbsXmlElement* section);
  void ReadAnthemMap(CKD_AbsXmlElement* section);

  static CDB_GameConfig* s_poInstance;
};
