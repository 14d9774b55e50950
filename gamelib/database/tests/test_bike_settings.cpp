// Bike settings: the normalised value and its display in metric and
// imperial units, stepping, the records per settings key, the resets and
// the walks of the ghost and bike-settings slots.
#include <gtest/gtest.h>

#include <cstring>

#include "db_test_support.h"
#include "gamelib/database/options/CDB_Options.h"
#include "gamelib/database/roster/CDB_VehicleMng.h"
#include "gamelib/database/roster/CDB_VehicleSettingsMng.h"
#include "gamelib/database/master/DBTypes.h"

namespace {

using Setting = CDB_VehicleSettings::CKD_RealSetting;

// Builds a setting from its display range. The stored value runs from -1 to 1 and maps linearly
// onto min to max, so 0 is the middle. With the default factor and imperial step only the metric
// numbers matter.
Setting Range(float min, float max, float step, float factor = 1.f, float imperialStep = 1.f) {
  Setting s;
  s.KgMetSec_Min = min;
  s.KgMetSec_Max = max;
  s.KgMetSec_Rounding = step;
  s.English_ConversionFactor = factor;
  s.English_Rounding = imperialStep;
  return s;
}

float Shown(const Setting& s) {
  float v, lo, hi;
  s.GetDisplayValues(&v, &lo, &hi);
  return v;
}

TEST(BikeSetting, ValueClampsAndDisplays) {
  struct Case {
    float set, stored, shown;
  };
  // For the range 10 to 20 the shown value is 10 + (stored + 1) / 2 * 10, rounded to the step. A
  // stored 0.33 gives 16.65, which rounds to 16.5 with a step of 0.5. Setting 1.5 or -3 is cut to
  // the nearest end before it is stored.
  const Case cases[] = {{1.5f, 1.f, 20.f}, {-3.f, -1.f, 10.f}, {0.f, 0.f, 15.f}, {0.33f, 0.33f, 16.5f}};
  for (const Case& c : cases) {
    Setting s = Range(10, 20, 0.5f);
    s.SetValue(c.set);
    EXPECT_FLOAT_EQ(s.GetValue(), c.stored) << c.set;
    EXPECT_FLOAT_EQ(Shown(s), c.shown) << c.set;
  }
}

TEST(BikeSetting, StepsStayInsideTheRange) {
  Setting s = Range(10, 20, 0.5f);
  s.SetValue(0.9f);  // shows 19.5
  EXPECT_TRUE(s.CanStepBy(1));
  // Two steps of 0.5 from 19.5 would reach 20.5, past the maximum. CanStepBy() only answers the
  // question, while StepBy() with too many steps stops at the end of the range.
  EXPECT_FALSE(s.CanStepBy(2));
  s.StepBy(1);
  EXPECT_FLOAT_EQ(Shown(s), 20.f);
  s.StepBy(3);  // clamped
  EXPECT_FLOAT_EQ(s.GetValue(), 1.f);
  // Steps count in display units: four steps of 0.5 down from 20 show 18.
  s.StepBy(-4);
  EXPECT_FLOAT_EQ(Shown(s), 18.f);
  // The mapping runs backwards here: 12 lies 0.2 of the way from 10 to 20, and 0.2 * 2 - 1 is
  // -0.6.
  s.SetDisplayValue(12.f);
  EXPECT_FLOAT_EQ(s.GetValue(), -0.6f);
}

TEST(BikeSetting, ImperialUnitsFollowTheOptions) {
  // Constructing the options makes them the current instance, and the settings take their unit
  // from there without being handed the object.
  CDB_Options options;  // KmUnit off: imperial
  ASSERT_EQ(CDB_Options::Instance(), &options);
  // The factor 0.5 turns 100 to 200 into 50 to 100. The value was never set and stays at 0, so it
  // shows the middle, 75, which is already a multiple of the imperial step of 5.
  Setting s = Range(100, 200, 1.f, 0.5f, 5.f);
  float v, lo, hi;
  s.GetDisplayValues(&v, &lo, &hi);
  EXPECT_FLOAT_EQ(lo, 50.f);
  EXPECT_FLOAT_EQ(hi, 100.f);
  EXPECT_FLOAT_EQ(v, 75.f);
  EXPECT_FLOAT_EQ(s.GetStep(), 5.f);
  // Switch 0 selects metric units. Only the display changes: the same stored 0 now shows as 150
  // and the step becomes 1.
  options.m_oVideo.m_abSwitches[0] = true;
  EXPECT_FLOAT_EQ(s.GetStep(), 1.f);
  EXPECT_FLOAT_EQ(Shown(s), 150.f);
}

TEST(BikeSetting, RangeThatRoundsShutNeverDivides) {
  // A step wider than the range rounds min and max to one value.
  Setting s = Range(10, 10.2f, 5.f);
  // With a step of 5 both 10 and 10.2 round to 10, so the shown range has no width.
  // SetDisplayValue() and StepBy() would have to divide by that width, so they leave the stored
  // 0.5 as it is.
  s.SetValue(0.5f);
  s.SetDisplayValue(12.f);
  s.StepBy(1);
  EXPECT_FLOAT_EQ(s.GetValue(), 0.5f);
  // A step of 0 shows the exact value.
  Setting exact = Range(0, 1, 0.f);
  exact.SetValue(0.f);
  EXPECT_FLOAT_EQ(Shown(exact), 0.5f);
}

// Holds a bike list and a settings list that work together. The tests load the bikes first,
// because the settings records take their keys and bike indexes from them.
class BikeSettings : public DbScratch {
 protected:
  void LoadBikes(int bikes, int keys) {
    std::string xml = "<L>";
    // The settings keys repeat every `keys` bikes. With 9 bikes and 3 keys, bikes 0, 3 and 6 share
    // VS0, which lets a test check that shared keys give one record.
    for (int i = 0; i < bikes; ++i)
      xml += "<Vehicle key='B" + std::to_string(i) + "'><Physics><VehicleSettings key='VS" + std::to_string(i % keys) +
             "'/></Physics></Vehicle>";
    ASSERT_TRUE(m_bikes.Load(WriteXml("DB_Vehicles", xml + "</L>").c_str()));
  }
  // The sheet's own key X matches none of the bikes' keys, yet its values reach every record that
  // belongs to a bike.
  void LoadSettings(const std::string& body) {
    ASSERT_TRUE(m_settings.Load(WriteXml("DB_VehiclesSettings", "<VehicleSettings key='X'>" + body +
                                                                    "</VehicleSettings>").c_str()));
  }
  // Writes one setting with its metric range, step and text only. It gives no imperial values, so
  // those keep what the constructor set.
  static std::string Def(const char* tag, float min, float max, float step = 1.f) {
    return std::string("<") + tag + "><KgMetSec_Min>" + std::to_string(min) + "</KgMetSec_Min><KgMetSec_Max>" +
           std::to_string(max) + "</KgMetSec_Max><KgMetSec_Rounding>" + std::to_string(step) +
           "</KgMetSec_Rounding><KgMetSec_DisplayText entry='U' row='1'/></" + tag + ">";
  }
  // Declared before the settings, so the bikes are built first and destroyed last.
  CDB_VehicleMng m_bikes;
  CDB_VehicleSettingsMng m_settings;
};

TEST_F(BikeSettings, OneRecordPerDistinctKeyInBikeOrder) {
  LoadBikes(9, 3);
  // The enclosing block and the position attribute decide which setting a tag means. Preload under
  // the rear suspension fills REAR_PRELOAD, and Ratio stands for the final ratio under Gear but
  // for the chain ratio under Chain.
  LoadSettings("<TireList><Tire position='front'>DRY_SOFT</Tire><Tire position='rear'>WET</Tire></TireList>"
               "<SuspensionList><S position='rear'>" + Def("Preload", 0, 15, 0.5f) + "</S></SuspensionList>"
               "<Handlebar>" + Def("Rake", 22, 26) + Def("Trail", 5, 5) + "</Handlebar>"
               "<Gear>" + Def("Gear6", 0.9f, 1.2f) + Def("Ratio", 1.6f, 2.1f) + "</Gear>"
               "<Chain>" + Def("Ratio", 2.4f, 3.f) + "</Chain>"
               "<Brake><B position='front'>" + Def("BrakeBalance", 40, 100, 5) + "</B></Brake>");
  ASSERT_EQ(m_settings.GetCount(), CDB_VehicleSettingsMng::kRecords);
  for (int i = 0; i < 3; ++i) {
    const CDB_VehicleSettings& r = *m_settings.GetItem(i);
    EXPECT_EQ(r.m_oKey, SDB_Key(("VS" + std::to_string(i)).c_str()));
    // Bikes 0, 3 and 6 all use VS0, and the record keeps the index of the first one.
    EXPECT_EQ(r.m_iBikeIndex, i);
    EXPECT_EQ(r.m_oTyres.m_iFront, DB::DRY_SOFT);
    EXPECT_EQ(r.m_oTyres.m_iRear, DB::WET);
    EXPECT_EQ(r.m_aoSettings[CDB_VehicleSettings::REAR_PRELOAD].KgMetSec_Max, 15.f);
    EXPECT_EQ(r.m_aoSettings[CDB_VehicleSettings::REAR_PRELOAD].m_oMetricText.m_uRow, 1);
    // The sheet has no front suspension, so this setting keeps the maximum of 1 it was constructed
    // with.
    EXPECT_EQ(r.m_aoSettings[CDB_VehicleSettings::FRONT_PRELOAD].KgMetSec_Max, 1.f);
    EXPECT_EQ(r.m_aoSettings[CDB_VehicleSettings::RAKE].KgMetSec_Min, 22.f);
    // Minimum not below maximum: refused, the construction range stays.
    EXPECT_EQ(r.m_aoSettings[CDB_VehicleSettings::TRAIL].KgMetSec_Min, 0.f);
    EXPECT_EQ(r.m_aoSettings[CDB_VehicleSettings::TRAIL].KgMetSec_Max, 1.f);
    EXPECT_FLOAT_EQ(r.m_aoSettings[CDB_VehicleSettings::GEAR6].KgMetSec_Max, 1.2f);
    EXPECT_FLOAT_EQ(r.m_aoSettings[CDB_VehicleSettings::FINAL_RATIO].KgMetSec_Min, 1.6f);
    EXPECT_FLOAT_EQ(r.m_aoSettings[CDB_VehicleSettings::CHAIN_RATIO].KgMetSec_Min, 2.4f);
    EXPECT_EQ(r.m_aoSettings[CDB_VehicleSettings::BRAKE_BALANCE_FRONT].KgMetSec_Rounding, 5.f);
  }
  // The number of records is fixed, whatever the number of bikes. An unused record is known by its
  // empty key; a bike index of 0 proves nothing, because record 0 has it too.
  for (uint32_t i = 3; i < CDB_VehicleSettingsMng::kRecords; ++i) {
    EXPECT_TRUE(m_settings.GetItem(i)->m_oKey.IsEmpty());
    EXPECT_EQ(m_settings.GetItem(i)->m_iBikeIndex, 0);
  }
  EXPECT_EQ(m_settings.FindByKey("VS2"), m_settings.GetItem(2));
}

TEST_F(BikeSettings, LapsModeAndDefaults) {
  LoadBikes(2, 2);
  LoadSettings("<TireList><Tire position='front'>DRY_HARD</Tire></TireList>");
  // A race of 2 laps is stored as 3, while 12 is kept as given. The call reaches every record, not
  // just a current one.
  m_settings.SetRaceLaps(2);
  EXPECT_EQ(m_settings.GetItem(1)->m_oTyres.m_iRaceLaps, 3);
  m_settings.SetRaceLaps(12);
  EXPECT_EQ(m_settings.GetItem(0)->m_oTyres.m_iRaceLaps, 12);

  struct Case {
    int32_t from, to;
    bool reset;
  };
  // Only the change from mode 1 to mode 0 resets the records. Setting the same mode again, or
  // going from 0 to 1, keeps the player's values.
  const Case cases[] = {{1, 0, true}, {0, 1, false}, {1, 1, false}, {0, 0, false}};
  for (const Case& c : cases) {
    // This call can itself be a change from 1 to 0, as it is before the last case, and would then
    // reset the record. The test values are therefore written after it.
    m_settings.SetMode(c.from);
    CDB_VehicleSettings& r = *m_settings.GetItem(0);
    r.m_aoSettings[CDB_VehicleSettings::RAKE].SetValue(0.5f);
    r.m_oTyres.m_iFront = DB::WET;
    m_settings.SetMode(c.to);
    EXPECT_EQ(r.m_aoSettings[CDB_VehicleSettings::RAKE].GetValue(), c.reset ? 0.f : 0.5f) << c.from << c.to;
    // A reset takes the tyre back to the compound in the settings file, DRY_HARD, and puts the
    // setting's value back to 0.
    EXPECT_EQ(r.m_oTyres.m_iFront, c.reset ? DB::DRY_HARD : DB::WET) << c.from << c.to;
    EXPECT_EQ(m_settings.GetMode(), c.to);
  }
}

TEST_F(BikeSettings, SlotWalksInTheStoredOrder) {
  LoadBikes(2, 2);
  LoadSettings("");
  CDB_VehicleSettings& r = *m_settings.GetItem(1);
  r.m_oTyres = {DB::DRY_SOFT, DB::INTERMEDIATE, 14};
  // Each setting gets a value of its own, so the order in the saved image can be read off the
  // numbers. The highest is 19 / 20, so none of them is clamped.
  for (int i = 0; i < CDB_VehicleSettings::SETTING_COUNT; ++i) r.m_aoSettings[i].SetValue(i / 20.f);
  // Slot 0x102 carries record 1: laps, compounds, then the values with the
  // front compression damper first.
  uint8_t image[128];
  uint32_t written = 0;
  ASSERT_TRUE(m_settings.Save(0x102, image, sizeof image, &written));
  // Three integers and 20 floats make 23 words of four bytes, or 92 bytes.
  ASSERT_EQ(written, 4u * 23);
  int32_t words[3];
  float first[3];
  std::memcpy(words, image, 12);
  std::memcpy(first, image + 12, 12);
  EXPECT_EQ(words[0], 14);
  EXPECT_EQ(words[2], DB::INTERMEDIATE);
  EXPECT_FLOAT_EQ(first[0], static_cast<float>(CDB_VehicleSettings::FRONT_COMPRESSION_DAMPER) / 20.f);
  EXPECT_FLOAT_EQ(first[1], static_cast<float>(CDB_VehicleSettings::FRONT_PRELOAD) / 20.f);
  EXPECT_FLOAT_EQ(first[2], static_cast<float>(CDB_VehicleSettings::FRONT_REBOUND_DAMPER) / 20.f);

  CDB_VehicleSettings copy = r;
  // The values are wiped first, so the comparison below can pass only if Load() really brings them
  // back.
  for (int i = 0; i < CDB_VehicleSettings::SETTING_COUNT; ++i) r.m_aoSettings[i].SetValue(0.f);
  ASSERT_TRUE(m_settings.Load(0x102, image, written, nullptr));
  for (int i = 0; i < CDB_VehicleSettings::SETTING_COUNT; ++i)
    EXPECT_EQ(r.m_aoSettings[i].GetValue(), copy.m_aoSettings[i].GetValue()) << i;

  // A compound no tyre has, or a slot past the records, fails and changes nothing.
  uint8_t bad[128];
  std::memcpy(bad, image, written);
  int32_t compound = 9;
  // Byte 8 is the third word, the rear compound, after the laps and the front compound.
  std::memcpy(bad + 8, &compound, 4);
  EXPECT_FALSE(m_settings.Load(0x102, bad, written, nullptr));
  EXPECT_EQ(r.m_oTyres.m_iRear, DB::INTERMEDIATE);
  // Record 1 answers to 0x102, so the record slots begin at 0x101. 0x100 lies just before them and
  // 0x108 beyond the last.
  EXPECT_FALSE(m_settings.Save(0x108, image, sizeof image, &written));
  EXPECT_FALSE(m_settings.Load(0x100, image, 92, nullptr));

  // The ghost form leads with the key and bike index, which loading restores.
  uint8_t ghost[128];
  // The same record is saved here under another id, and the image grows by two words, from 23 to
  // 25. It is written with id 48 and read back with id 80, so both ids stand for the same layout.
  ASSERT_TRUE(r.Save(48, ghost, sizeof ghost, &written));
  ASSERT_EQ(written, 4u * 25);
  CDB_VehicleSettings other;
  ASSERT_TRUE(other.Load(80, ghost, written, nullptr));
  EXPECT_EQ(other.m_oKey, SDB_Key("VS1"));
  EXPECT_EQ(other.m_iBikeIndex, 1);
  EXPECT_EQ(other.m_aoSettings[CDB_VehicleSettings::BRAKE_BALANCE_REAR].GetValue(), 19 / 20.f);
  // An id the record doesn't handle has a size of 0.
  EXPECT_EQ(other.GetSize(0), 0u);
}

}  // namespace
