// CDB_Challenge: one scripted race task of the challenge or tutorial list:
// its race set-up (track, rider, weather, laps, opponents and their
// slots, start position), the rules the race checks (checkpoints, time
// limit, damage switches, start positions), the realism options it
// imposes, the overprint it shows, how a run is measured and the four
// medal thresholds. The best medal won is the player's progression.
#pragma once

#include <cstdint>

#include "gamelib/database/unlocks/CDB_LockableItem.h"
#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/database/racekinds/IKD_RaceSide.h"

class CDB_Track;
class CDB_Pilot;
class CKD_OptionsRealism;

class CDB_Challenge : public CDB_LockableItem {
 public:
  static constexpr int kCheckpoints = 15;
  static constexpr int kStartPositions = 27;
  static constexpr int kOpponentSlots = DB::TOTAL_COMPETITORS;
  static constexpr uint8_t kNotSet = 255;

  enum EMedal : int32_t { NO_MEDAL = -1, BRONZE = 0, SILVER = 1, GOLD = 2, PLATINUM = 3, MEDAL_NOT_SET = 4 };
  enum EEvaluation : int32_t {
    EVAL_NONE = -1,
    SPEED = 0,
    PERCENTAGE = 1,
    TIME = 2,
    EVENTS = 3,
    POSITION = 4,
    POSITION_SPECIAL = 5,
    POSITION_GAP = 6,
  };
  enum ECheckpointKind : int32_t {
    CP_SPEED = 0,
    CP_SKID,
    CP_WHEELIE,
    CP_STOPPIE,
    CP_BURNOUT,
    CP_FIXED_TIME,
    CP_EXTENDED_TIME,
    CP_DRAW_ONLY,
  };
  enum EDamageSwitches : uint8_t { NO_DAMAGE_OFF = 0x1, NO_DAMAGE_ENV = 0x2, NO_DAMAGE_OPP = 0x4 };

  struct SMedal {
    int32_t m_iType = MEDAL_NOT_SET;
    CDB_TextEntry m_oStandardText;
    CDB_TextEntry m_oEnglishText;
    float m_fThreshold = -1.f;
  };
  struct SCheckpoint {
    float m_fFirst = 0.f;
    float m_fSecond = 0.f;
    float m_fValue = 0.f;
    CDB_TextEntry m_oDescription;
    int32_t m_iKind = CP_SPEED;
  };
  struct SSettings {
    bool NoOvertake = false, EndOnMinPos = false, CheckBrakingSecs = false, DoNotFall = false;
    bool CheckSplineDistance = false, CarCondition = false, CheckAcrobatics = false, CheckSectorTime = false;
    bool NoCheckpoints = false, CheckLateStart = false, RunningStartSet = false, StartPositionsGiven = false;
    bool CheckpointsPresent = false;
    uint8_t m_uDamageSwitches = 0;
    uint8_t m_uMinPosition = 0;
    float m_fInitialDamage = 0.f;
    float m_fSplineDistance = 0.f;
    float m_fBrakingSecs = 0.f;
    float m_fLateStartSecs = 0.f;
    float m_fRunningStart = 0.f;
    float m_fTimeLimit = -1.f;
    int32_t m_iCheckpointCount = 0;
    bool SpeedCheck = false;
    bool EndAtMissedCheckpoint = false;
    // A speed the rider must never pass, in the race's units (km/h or
    // mph); read from "SpeedLimit".
    bool SpeedLimitSet = false;
    float m_fSpeedLimit = 0.f;
    SCheckpoint m_aoCheckpoints[kCheckpoints];
    float m_afStartPositions[kStartPositions] = {};
    float m_fValueCap = 100.f;
  };
  // The realism options a challenge imposes: each with a flag saying it is
  // given and its value.
  enum ERealism {
    R_HELP_ON_START = 0,
    R_BRAKE_HELP,
    R_BRAKING_POWER_HELP,
    R_BRAKING_POWER,
    R_BRAKE_JOIN,
    R_TRACTION_CONTROL,
    R_DRIVE_PATH,
    R_NAVIGATOR,
    R_HELP_OUT_OF_TRACK,
    R_MANUAL_RIDER_MOVEMENT,
    R_RIDER_HEALTH,
    R_BIKE_DAMAGES,
    R_TIRES_WEAR,
    R_JUMP_START,
    R_RULES,
    R_SHOOT_LAP,
    R_AUTOMATIC_DRIVE,
    R_DRIVING_ASSISTANCE,
    R_COUNT
  };
  struct SRealism {
    CDB_TextEntry m_oDescription;
    bool m_abGiven[R_COUNT] = {};
    bool m_abValue[R_COUNT] = {};
    float m_fBrakingPower = 1.f;
  };
  struct SRaceConfig {
    CDB_Track* m_poTrack = nullptr;
    CDB_Pilot* m_poPilot = nullptr;
    int32_t m_iWeather = 0;
    uint8_t m_uLaps = kNotSet;
    uint8_t m_uOpponents = kNotSet;
    uint8_t m_uOpponentsLevel = kNotSet;
    uint8_t m_uStartPosition = kNotSet;
    CDB_Pilot* m_apoOpponents[kOpponentSlots] = {};
  };
  struct SOverprint {
    char* m_pcMain = nullptr;
    char* m_pcMapName = nullptr;
    int32_t m_iStartLapCounter = 0;
  };

  CDB_Challenge() { m_iItemType = 0; }  // never offered to the award decks
  ~CDB_Challenge() override;
  CDB_Challenge(const CDB_Challenge&) = delete;
  CDB_Challenge& operator=(const CDB_Challenge&) = delete;

  bool Read(CKD_AbsXmlElement* element) { return ReadItem(element); }
  // One child of a "Challenge" element; false for a child this record does
  // not know (or a malformed options block), which ends the read.
  bool ReadXML(CKD_AbsXmlElement* child) override;
  // The best medal, then the lockable item's walk. A medal no table has
  // fails the load.
  void Serialize(uint16_t id) override;

  // The medal type a run earns, -1 for none.
  int32_t EvaluateMedal(const SKD_PlayerRaceRecord& run) const;
  // The preset with the options this challenge gives put over it.
  void ApplyRealism(CKD_OptionsRealism* preset) const;

  CDB_TextEntry m_oMainHelp;
  CDB_TextEntry m_oHeader;
  CDB_TextEntry m_oDescription;
  char* m_pcTextureSet = nullptr;
  SMedal m_aoMedals[4];
  SRaceConfig m_oRace;
  SSettings m_oSettings;
  SRealism m_oRealism;
  SOverprint m_oOverprint;
  int32_t m_iEvaluation = EVAL_NONE;
  int32_t m_iBestMedal = NO_MEDAL;

 private:
  bool ReadSettings(CKD_AbsXmlElement* element);
  void ReadCheckPoints(CKD_AbsXmlElement* element);
  bool ReadRealism(CKD_AbsXmlElement* element);
  bool ReadRaceConfig(CKD_AbsXmlElement* element);
  bool ReadOverprint(CKD_AbsXmlElement* element);
  void ReadMedal(CKD_AbsXmlElement* element);
};
