/*
 * Converts bike settings between a normalised value and the number shown to the player, and reads,
 * resets and saves whole records of them. The XML supplies ranges, units and tyres, while the
 * normalised value is what changes in play and what is saved. Display code goes through
 * GetDisplayValues, and changes come back through SetDisplayValue to SetValue, which holds the
 * [-1, 1] limit. ReadXML must run before ResetToDefaults has anything but construction values to
 * restore.
 */
#include "gamelib/database/roster/CDB_VehicleSettings.h"

#include <cmath>

#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/master/DBReaders.h"
#include "gamelib/database/master/DBTypes.h"
#include "libs/genericlib/KDWideString.h"

namespace {
// A step of 0 or less would divide by zero: such a value is not rounded.
float RoundTo(float x, float step) { return step > 0.f ? step * std::floor(x / step + 0.5f) : x; }
}  // namespace

// ---------------------------------------------------------------- one setting

bool CDB_VehicleSettings::CKD_RealSetting::UseMetric() {
  // Metric is the fallback while no options object exists.
  CDB_Options* options = CDB_Options::Instance();
  return !options || options->m_oVideo.m_abSwitches[0];
}

void CDB_VehicleSettings::CKD_RealSetting::SetValue(float x) {
  m_fValue = x < -1.f ? -1.f : x > 1.f ? 1.f : x;
}

float CDB_VehicleSettings::CKD_RealSetting::GetStep() const {
  return UseMetric() ? KgMetSec_Rounding : English_Rounding;
}

void CDB_VehicleSettings::CKD_RealSetting::GetMetricRange(float* min, float* max, float* step) const {
  *min = KgMetSec_Min;
  *max = KgMetSec_Max;
  *step = KgMetSec_Rounding;
}

// Maps -1 to the minimum, 0 to the middle and 1 to the maximum, then rounds. With a range of 10 to
// 20, a step of 1 and a value of 0.5, the raw result is 10 + 1.5 * 0.5 * 10 = 17.5, shown as 18.
void CDB_VehicleSettings::CKD_RealSetting::GetDisplayValues(float* value, float* min, float* max) const {
  float lo = KgMetSec_Min, hi = KgMetSec_Max, step = KgMetSec_Rounding;
  if (!UseMetric()) {
    // Both ends are scaled before interpolation, so the normalised value means the same position
    // in either unit system. The imperial step is read separately and is not a converted metric
    // step.
    lo *= English_ConversionFactor;
    hi *= English_ConversionFactor;
    step = English_Rounding;
  }
  float shown = lo + (m_fValue + 1.f) * 0.5f * (hi - lo);
  *min = RoundTo(lo, step);
  *max = RoundTo(hi, step);
  *value = RoundTo(shown, step);
}

void CDB_VehicleSettings::CKD_RealSetting::SetDisplayValue(float x) {
  float value, lo, hi;
  GetDisplayValues(&value, &lo, &hi);
  // Rounding may close a narrow range; such a setting cannot be moved.
  if (!(hi > lo)) return;
  // This inverts the mapping over the rounded range: 18 in 10 to 20 gives 0.8 * 2 - 1 = 0.6. A
  // value first stored as 0.5 and shown as 18 therefore becomes 0.6 once it is written back. Input
  // outside the range is clamped by SetValue.
  SetValue((x - lo) / (hi - lo) * 2.f - 1.f);
}

void CDB_VehicleSettings::CKD_RealSetting::StepBy(int32_t n) {
  float value, lo, hi;
  GetDisplayValues(&value, &lo, &hi);
  // Steps count from the rounded value on display, not from the stored one. In the 10 to 20
  // example, 0.5 shows 18, and one step up stores 19 as 0.8.
  SetDisplayValue(value + GetStep() * static_cast<float>(n));
}

bool CDB_VehicleSettings::CKD_RealSetting::CanStepBy(int32_t n) const {
  float value, lo, hi;
  GetDisplayValues(&value, &lo, &hi);
  // The target is tested before any clamping: from 18 in 10 to 20, three steps of 1 reach 21 and
  // give false, whereas StepBy(3) would stop at 20.
  float d = value + GetStep() * static_cast<float>(n);
  return d >= lo && d <= hi;
}

bool CDB_VehicleSettings::CKD_RealSetting::ReadXML(CKD_AbsXmlElement* element) {
  // Children are read into a copy, so a refused range leaves the setting wholly unchanged. The
  // copy starts from the current fields, so absent children keep their values, and m_fValue is
  // carried over because no child sets it.
  CKD_RealSetting read = *this;
  for (CKD_AbsXmlElement* c = DB::FirstElement(element); c; c = DB::NextElement(c)) {
    DB::ReadFloat(&read.KgMetSec_Min, c, u"KgMetSec_Min") || DB::ReadFloat(&read.KgMetSec_Max, c, u"KgMetSec_Max") ||
        DB::ReadFloat(&read.KgMetSec_Rounding, c, u"KgMetSec_Rounding") ||
        DB::ReadText(&read.m_oMetricText, c, u"KgMetSec_DisplayText") ||
        DB::ReadFloat(&read.English_ConversionFactor, c, u"English_ConversionFactor") ||
        DB::ReadFloat(&read.English_Rounding, c, u"English_Rounding") ||
        DB::ReadText(&read.m_oEnglishText, c, u"English_DisplayText");
  }
  // "VehicleSettings: Mins must be less than Maxs"; a zero or negative
  // conversion factor would close or turn over the imperial range.
  if (!(read.KgMetSec_Min < read.KgMetSec_Max) || !(read.English_ConversionFactor > 0.f)) return false;
  *this = read;
  return true;
}

// ---------------------------------------------------------------- the record

CDB_VehicleSettings& CDB_VehicleSettings::operator=(const CDB_VehicleSettings& o) {
  // The fields are copied one by one and the CKD_SaveObj base is left out, so the target keeps its
  // own base state.
  m_oKey = o.m_oKey;
  m_iBikeIndex = o.m_iBikeIndex;
  m_oTyres = o.m_oTyres;
  m_oDefaultTyres = o.m_oDefaultTyres;
  for (int i = 0; i < SETTING_COUNT; ++i) {
    m_aoSettings[i] = o.m_aoSettings[i];
    m_aoDefaults[i] = o.m_aoDefaults[i];
  }
  return *this;
}

namespace {
// "front" (any letter case) or anything else for the rear.
bool IsFront(CKD_AbsXmlElement* e) { return GenericLib::KDwcsicmp(DB::AttributeOrEmpty(e, u"position"), u"front") == 0; }
}  // namespace

void CDB_VehicleSettings::ReadXML(CKD_AbsXmlElement* root) {
  // Returns whether the name matched, not whether the range was accepted. A refused range still
  // ends the chain and leaves the earlier one in place.
  auto setting = [this](CKD_AbsXmlElement* e, const char16_t* name, int index) {
    if (!DB::NameIs(e, name)) return false;
    m_aoSettings[index].ReadXML(e);
    return true;
  };
  for (CKD_AbsXmlElement* list = DB::FirstElement(root); list; list = DB::NextElement(list)) {
    for (CKD_AbsXmlElement* c = DB::FirstElement(list); c; c = DB::NextElement(c)) {
      if (DB::NameIs(list, u"TireList")) {
        int32_t* tyre = IsFront(c) ? &m_oTyres.m_iFront : &m_oTyres.m_iRear;
        // The compound may be on the child itself or one level deeper, so its children are
        // searched only when the child gives none.
        if (!DB::ReadEnum(tyre, c, u"Tire", DB::kTyreCompoundWords))
          for (CKD_AbsXmlElement* t = DB::FirstElement(c); t; t = DB::NextElement(t))
            DB::ReadEnum(tyre, t, u"Tire", DB::kTyreCompoundWords);
      } else if (DB::NameIs(list, u"SuspensionList")) {
        // Adding side works because each REAR_ setting directly follows its FRONT_ one in
        // ESetting: FRONT_SPRING_STIFFNESS is 2, and 2 + 1 is the rear. Reordering the enum would
        // break this.
        int side = IsFront(c) ? 0 : 1;
        for (CKD_AbsXmlElement* s = DB::FirstElement(c); s; s = DB::NextElement(s))
          setting(s, u"Preload", FRONT_PRELOAD + side) ||
              setting(s, u"SpringStiffness", FRONT_SPRING_STIFFNESS + side) ||
              setting(s, u"CompressionDamper", FRONT_COMPRESSION_DAMPER + side) ||
              setting(s, u"ReboundDamper", FRONT_REBOUND_DAMPER + side);
      } else if (DB::NameIs(list, u"Handlebar")) {
        setting(c, u"Trail", TRAIL) || setting(c, u"Rake", RAKE);
      } else if (DB::NameIs(list, u"Gear")) {
        static const char16_t* const kGears[6] = {u"Gear1", u"Gear2", u"Gear3", u"Gear4", u"Gear5", u"Gear6"};
        // The gears need six consecutive indexes: Gear3 has g = 2 and lands on GEAR1 + 2 = 12.
        for (int g = 0; g < 6; ++g)
          if (setting(c, kGears[g], GEAR1 + g)) break;
        setting(c, u"Ratio", FINAL_RATIO);
      } else if (DB::NameIs(list, u"Chain")) {
        setting(c, u"Ratio", CHAIN_RATIO);
      } else if (DB::NameIs(list, u"Brake")) {
        int side = IsFront(c) ? 0 : 1;
        for (CKD_AbsXmlElement* b = DB::FirstElement(c); b; b = DB::NextElement(b))
          setting(b, u"BrakeBalance", BRAKE_BALANCE_FRONT + side);
      }
    }
  }
  // The defaults are taken after the whole walk, so they include every list.
  m_oDefaultTyres = m_oTyres;
  for (int i = 0; i < SETTING_COUNT; ++i) m_aoDefaults[i] = m_aoSettings[i];
}

void CDB_VehicleSettings::ResetToDefaults() {
  // The lap count sits in the tyre struct, so a reset also replaces the laps given by SetRaceLaps.
  m_oTyres = m_oDefaultTyres;
  for (int i = 0; i < SETTING_COUNT; ++i) m_aoSettings[i] = m_aoDefaults[i];
}

void CDB_VehicleSettings::SerializeValues() {
  // The stored order, which is not the field order.
  static const int kOrder[SETTING_COUNT] = {
      FRONT_COMPRESSION_DAMPER, FRONT_PRELOAD, FRONT_REBOUND_DAMPER, FRONT_SPRING_STIFFNESS,
      REAR_COMPRESSION_DAMPER,  REAR_PRELOAD,  REAR_REBOUND_DAMPER,  REAR_SPRING_STIFFNESS,
      RAKE,                     TRAIL,         GEAR1,                GEAR1 + 1,
      GEAR1 + 2,                GEAR1 + 3,     GEAR1 + 4,            GEAR6,
      FINAL_RATIO,              CHAIN_RATIO,   BRAKE_BALANCE_FRONT,  BRAKE_BALANCE_REAR};
  // Laps, front and rear tyre come first, then the twenty normalised values. Ranges and units are
  // not stored, so they must come from the XML.
  SerializeGInt32(&m_oTyres.m_iRaceLaps);
  SerializeGInt32(&m_oTyres.m_iFront);
  SerializeGInt32(&m_oTyres.m_iRear);
  for (int index : kOrder) {
    float v = m_aoSettings[index].m_fValue;
    SerializeGReal(&v);
    // A stored value outside [-1, 1] is clamped like any other.
    if (IsWriting()) m_aoSettings[index].SetValue(v);
  }
  if (IsWriting() && (m_oTyres.m_iFront < DB::DRY_SOFT || m_oTyres.m_iFront > DB::WET ||
                      m_oTyres.m_iRear < DB::DRY_SOFT || m_oTyres.m_iRear > DB::WET))
    FailPass();
}

void CDB_VehicleSettings::Serialize(uint16_t id) {
  // A ghost carries its own key and bike index. The 0x100 form leaves them out because the slot
  // number already selects the record.
  if (id == 48 || id == 80) {
    int32_t key = m_oKey.m_iKey;
    SerializeGInt32(&key);
    SerializeGInt32(&m_iBikeIndex);
    if (IsWriting()) m_oKey.m_iKey = key;
    SerializeValues();
  } else if (id & 0x100) {
    SerializeValues();
  }
}
