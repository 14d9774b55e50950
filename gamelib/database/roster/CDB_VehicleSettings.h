// CDB_VehicleSettings: the adjustable set-up of the bikes sharing one
// settings key: the two tyre compounds and twenty continuous settings
// (suspension, steering geometry, gears, chain, brake balance). Each
// setting keeps a normalised value in [-1, 1] and shows it in metric or
// imperial units, rounded to its step. The values read from
// "Data\DB_VehiclesSettings.xml" are kept as defaults beside the current
// ones. Saved with every ghost and in the bike-settings slots.
#pragma once

#include <cstdint>

#include "gamelib/database/master/CDB_TextEntry.h"
#include "gamelib/database/master/SDB_Key.h"
#include "gamelib/files/saves/SaveObj.h"

class CKD_AbsXmlElement;

class CDB_VehicleSettings : public CKD_SaveObj {
 public:
  // The twenty settings in field order.
  enum ESetting {
    FRONT_PRELOAD = 0,
    REAR_PRELOAD,
    FRONT_SPRING_STIFFNESS,
    REAR_SPRING_STIFFNESS,
    FRONT_COMPRESSION_DAMPER,
    REAR_COMPRESSION_DAMPER,
    FRONT_REBOUND_DAMPER,
    REAR_REBOUND_DAMPER,
    TRAIL,
    RAKE,
    GEAR1,
    GEAR6 = GEAR1 + 5,
    FINAL_RATIO,
    CHAIN_RATIO,
    BRAKE_BALANCE_FRONT,
    BRAKE_BALANCE_REAR,
    SETTING_COUNT
  };

  class CKD_RealSetting {
   public:
    // Stores x clamped to [-1, 1].
    void SetValue(float x);
    float GetValue() const { return m_fValue; }
    // The displayed value and range in the units the options choose, each
    // rounded to the step.
    void GetDisplayValues(float* value, float* min, float* max) const;
    float GetStep() const;
    void GetMetricRange(float* min, float* max, float* step) const;
    // Moves the displayed value n steps (clamped to the range).
    void StepBy(int32_t n);
    // True when n steps stay inside the displayed range.
    bool CanStepBy(int32_t n) const;
    void SetDisplayValue(float x);
    // The children of a setting element. A range whose minimum is not below
    // its maximum is refused: the setting keeps its range, so no
    // conversion ever divides by an empty range. False when refused.
    bool ReadXML(CKD_AbsXmlElement* element);

    float m_fValue = 0.f;
    float KgMetSec_Min = 0.f;
    float KgMetSec_Max = 1.0f;
    float KgMetSec_Rounding = 1.0f;
    CDB_TextEntry m_oMetricText;
    float English_ConversionFactor = 1.0f;
    float English_Rounding = 1.0f;
    CDB_TextEntry m_oEnglishText;

   private:
    static bool UseMetric();
  };

  struct STyres {
    int32_t m_iFront = 0;
    int32_t m_iRear = 0;
    int32_t m_iRaceLaps = -1;
  };

  CDB_VehicleSettings() = default;
  CDB_VehicleSettings(const CDB_VehicleSettings& other) : CKD_SaveObj() { *this = other; }
  // Copies every field: key, bike index, tyres, settings and the defaults.
  CDB_VehicleSettings& operator=(const CDB_VehicleSettings& other);

  // Reads the description under the file's root; each list read is also
  // copied into the defaults.
  void ReadXML(CKD_AbsXmlElement* root);
  // The defaults over the current tyres, laps and settings.
  void ResetToDefaults();
  // Ghost slots 48 and 80: key, bike index, values; the bike-settings flag
  // 0x100: the values only; anything else: nothing.
  void Serialize(uint16_t id) override;

  CKD_RealSetting& Setting(int index) { return m_aoSettings[index]; }

  SDB_Key m_oKey;
  int32_t m_iBikeIndex = 0;
  STyres m_oTyres;
  CKD_RealSetting m_aoSettings[SETTING_COUNT];
  STyres m_oDefaultTyres;
  CKD_RealSetting m_aoDefaults[SETTING_COUNT];

 private:
  void SerializeValues();
};
