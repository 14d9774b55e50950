// The bike set-up: sliders bound to settings (notches from the range and
// step, the shown value, a single-notch setting), what one basic control
// moves, the tyre list by weather and the window over the saved slots.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

#include "gamelib/database/weekend/CDB_TechnicalMeetingTree.h"
#include "gamelib/database/roster/CDB_VehicleSettings.h"
#include "gamelib/menus/box/CKD_BikeSettingsSlotWindow.h"
#include "gamelib/menus/box/BikeSetupAreas.h"
#include "gamelib/menus/box/CKD_BikeSetupAreaEdit.h"
#include "gamelib/menus/box/TKD_PropSlider.h"

namespace {

using VS = CDB_VehicleSettings;

// Reads as empty when the text is a dictionary key or null, so a comparison with an expected
// number fails instead of building a string from null.
std::u16string Shown(CVOS_ZOText& t) { return t.IsLiteral() && t.GetText() ? t.GetText() : u""; }

// The value is a normalised position from -1 to 1, not a quantity in the setting's units: 0 on a
// range of 0 to 10 is shown as 5.000. The English factor of 2 makes a text in the wrong units
// stand out.
VS::CKD_RealSetting Setting(float lo, float hi, float step, float value) {
  VS::CKD_RealSetting s;
  s.KgMetSec_Min = lo;
  s.KgMetSec_Max = hi;
  s.KgMetSec_Rounding = step;
  s.English_ConversionFactor = 2.0f;
  s.English_Rounding = 1.0f;
  s.SetValue(value);
  return s;
}

// The count is the range divided by the step, plus one: 0 to 10 by 0.5 gives 21. Whatever cannot
// be stepped through (a zero, negative or NaN step, an empty, reversed or endless range, a step
// wider than the range) gives one notch, and a huge count is capped at 1000.
TEST(BikeSetupSliders, NotchesFollowRangeAndStepWhateverTheFileSays) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float lo, hi, step;
    int32_t notches;
  } cases[] = {
      {0.0f, 10.0f, 0.5f, 21}, {0.0f, 0.3f, 0.1f, 4},  {-5.0f, 5.0f, 5.0f, 3}, {0.0f, 0.5f, 1.0f, 1},
      {0.0f, 1.0f, 0.0f, 1},   {0.0f, 1.0f, -1.0f, 1}, {1.0f, 1.0f, 0.1f, 1},  {2.0f, 1.0f, 0.1f, 1},
      {0.0f, nan, 0.1f, 1},    {0.0f, 1.0f, nan, 1},   {0.0f, inf, 1.0f, 1},   {0.0f, 1e9f, 1e-6f, 1000},
  };
  for (const auto& c : cases)
    EXPECT_EQ(KDBikeSetup::NotchCount(c.lo, c.hi, c.step), c.notches) << c.lo << " " << c.hi << " " << c.step;
}

// Notch n of count maps to -1 + 2n / (count - 1), so 10 of 21 is 0. A notch outside the list is
// held at the nearer end, and a count of 0 or 1 gives the middle, 0.
TEST(BikeSetupSliders, NotchValuesSpreadOverTheRangeAndASingleNotchIsTheMiddle) {
  const struct {
    int32_t notch, count;
    float value;
  } cases[] = {{0, 21, -1.0f}, {10, 21, 0.0f}, {20, 21, 1.0f}, {5, 11, 0.0f}, {0, 1, 0.0f},
               {0, 0, 0.0f},   {-3, 5, -1.0f}, {9, 5, 1.0f},   {1, 2, 1.0f}};
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(KDBikeSetup::NotchValue(c.notch, c.count), c.value) << c.notch << "/" << c.count;
    // Only a notch inside the list can make the round trip: -3 of 5 gives -1, whose nearest notch
    // is 0 and not -3.
    if (c.notch >= 0 && c.notch < c.count) {
      EXPECT_EQ(KDBikeSetup::NearestNotch(c.value, c.count), c.notch) << c.notch << "/" << c.count;
    }
  }
  // NaN falls back to the middle notch, while a value beyond the range is held at the last one.
  EXPECT_EQ(KDBikeSetup::NearestNotch(std::numeric_limits<float>::quiet_NaN(), 21), 10);
  EXPECT_EQ(KDBikeSetup::NearestNotch(7.0f, 21), 20);
}

TEST(BikeSetupSliders, BoundSliderShowsTheSettingInItsUnitsAndWritesNothingUntilRead) {
  for (bool scale : {false, true}) {
    VS::CKD_RealSetting s = Setting(0.0f, 10.0f, 0.5f, 0.0f);
    CKD_PropSlider notched("BTN_front_prec", true);
    CKD_PropScaleSlider bar("BTN_front_prec", true);
    // Generic, since the two slider classes are different types that must pass the same checks.
    auto check = [&](auto& slider) {
      // Unbound, a slider has eleven notches and a plain 0 as its number.
      EXPECT_EQ(slider.GetNotchCount(), 11);
      EXPECT_EQ(Shown(slider.Number()), u"0");
      EXPECT_EQ(slider.Number().GetTextMode(), 1);
      slider.BindSetting(&s);
      // Binding takes the count from the setting, 10 / 0.5 + 1, and puts the setting's 0.0 on the
      // middle notch.
      EXPECT_EQ(slider.GetNotchCount(), 21);
      EXPECT_EQ(slider.GetPosition(), 10);
      EXPECT_EQ(Shown(slider.Number()), u"5.000");
      // The player moves one notch: the text follows, the setting waits.
      slider.StepRight();
      slider.UpdateValueText();
      EXPECT_EQ(Shown(slider.Number()), u"5.500");
      // Notch 11 of 21 is -1 + 2 * 11 / 20 = 0.1, which is 5.5 on the range of 0 to 10.
      EXPECT_FLOAT_EQ(slider.GetSettingValue(), 0.1f);
      EXPECT_FLOAT_EQ(s.GetValue(), 0.0f);
      // A bound slider shows its setting whatever value it is asked for.
      slider.ShowValue(-1.0f);
      // Notch 10 is the setting's own 0.0: neither the requested -1, which would be notch 0, nor
      // the unsaved step to notch 11 is kept.
      EXPECT_EQ(slider.GetPosition(), 10);
    };
    if (scale)
      check(bar);
    else
      check(notched);
  }
}

// The range of 0.4 is narrower than the step of 1, so there is one notch. The slider then reads 0
// and shows the middle of the range, although the setting itself was given 0.6.
TEST(BikeSetupSliders, ASingleStepSettingReadsAsItsMiddle) {
  VS::CKD_RealSetting s = Setting(-0.2f, 0.2f, 1.0f, 0.6f);
  CKD_PropScaleSlider slider("BTN_rake", true);
  slider.BindSetting(&s);
  EXPECT_EQ(slider.GetNotchCount(), 1);
  EXPECT_EQ(slider.GetPosition(), 0);
  EXPECT_EQ(slider.GetSettingValue(), 0.0f);
  slider.UpdateValueText();
  EXPECT_EQ(Shown(slider.Number()), u"0.000");
}

// Only a result that rounds to zero loses its minus: -0.0001 becomes 0.000 but -2.25 keeps its
// sign. Infinity is shown as 0.000.
TEST(BikeSetupSliders, DisplayTextHasThreeDecimalsAndNoSign) {
  const struct {
    float value;
    const char16_t* text;
  } cases[] = {{5.0f, u"5.000"}, {-2.25f, u"-2.250"}, {-0.0f, u"0.000"}, {-0.0001f, u"0.000"},
               {1234.5678f, u"1234.568"}, {std::numeric_limits<float>::infinity(), u"0.000"}};
  for (const auto& c : cases) {
    char16_t out[16];
    KDBikeSetup::FormatDisplayValue(c.value, out, 16);
    EXPECT_EQ(std::u16string(out), c.text) << c.value;
  }
  // Room for four characters means three and the terminator, so 1234.500 is cut to 123.
  char16_t tiny[4];
  KDBikeSetup::FormatDisplayValue(1234.5f, tiny, 4);
  EXPECT_EQ(std::u16string(tiny), u"123");
}

// ApplyBasicValue reports whether the area has a basic control at all. Suspension and tyres have
// none and must leave the record as it was, which the table writes as the empty range 1 to 0.
TEST(BikeSetupAreas, OneBasicControlMovesItsAreasSettings) {
  const struct {
    int32_t area;
    int first, last;  // the settings moved; first > last: none
  } cases[] = {
      {KDBikeSetup::SUSPENSION, 1, 0},
      {KDBikeSetup::STEERING, VS::TRAIL, VS::RAKE},
      {KDBikeSetup::GEARS, VS::GEAR1, VS::FINAL_RATIO},
      {KDBikeSetup::CHAIN, VS::CHAIN_RATIO, VS::CHAIN_RATIO},
      {KDBikeSetup::BRAKES, VS::BRAKE_BALANCE_FRONT, VS::BRAKE_BALANCE_REAR},
      {KDBikeSetup::TYRES, 1, 0},
  };
  for (const auto& c : cases) {
    VS record;
    // A start value unlike the applied 0.6 lets the loop below catch both a setting that was
    // missed and one moved outside the area.
    for (int s = 0; s < VS::SETTING_COUNT; ++s) record.m_aoSettings[s].SetValue(-0.5f);
    EXPECT_EQ(KDBikeSetup::ApplyBasicValue(record, c.area, 0.6f), c.first <= c.last) << c.area;
    for (int s = 0; s < VS::SETTING_COUNT; ++s)
      EXPECT_FLOAT_EQ(record.m_aoSettings[s].GetValue(), s >= c.first && s <= c.last ? 0.6f : -0.5f)
          << c.area << " " << s;
    if (c.first <= c.last) {
      EXPECT_FLOAT_EQ(KDBikeSetup::BasicValue(record, c.area), 0.6f) << c.area;
    }
  }
  VS record;
  KDBikeSetup::ApplyBasicValue(record, KDBikeSetup::BRAKES, 3.0f);  // clamped by the setting
  EXPECT_FLOAT_EQ(record.m_aoSettings[VS::BRAKE_BALANCE_REAR].GetValue(), 1.0f);
}

// Walks the control table and counts how often each setting appears, so a setting added without
// its slider, or listed twice, fails here.
TEST(BikeSetupAreas, EveryContinuousSettingHasOneAdvancedSliderInItsArea) {
  int32_t n = 0;
  const KDBikeSetup::SKD_SetupControl* controls = KDBikeSetup::SetupControls(&n);
  ASSERT_GT(n, 0);
  int seen[VS::SETTING_COUNT] = {};
  int perArea[KDBikeSetup::AREA_COUNT] = {};
  for (int32_t i = 0; i < n; ++i) {
    const auto& c = controls[i];
    ASSERT_TRUE(c.area >= 0 && c.area < KDBikeSetup::AREA_COUNT) << c.button;
    ++perArea[c.area];
    // A negative setting marks a control tied to no single setting; those that do name one must
    // not be basic.
    if (c.setting >= 0) {
      ASSERT_LT(c.setting, VS::SETTING_COUNT) << c.button;
      EXPECT_FALSE(c.basic) << c.button;
      ++seen[c.setting];
    }
  }
  for (int s = 0; s < VS::SETTING_COUNT; ++s) EXPECT_EQ(seen[s], 1) << s;
  for (int a = 0; a < KDBikeSetup::AREA_COUNT; ++a) EXPECT_LE(perArea[a], 20) << a;  // a tab's control limit
  // The suspension's last slider edits the rear rebound.
  EXPECT_STREQ(controls[7].button, "BTN_rear_esten");
  EXPECT_EQ(controls[7].setting, VS::REAR_REBOUND_DAMPER);
}

TEST(BikeSetupAreas, TyreListsFollowTheWeather) {
  EXPECT_EQ(KDBikeSetup::IsWetWeather(1), true);
  EXPECT_EQ(KDBikeSetup::IsWetWeather(3), true);
  EXPECT_EQ(KDBikeSetup::IsWetWeather(0), false);
  EXPECT_EQ(KDBikeSetup::IsWetWeather(2), false);
  // Dry items 0 to 2 are compounds 0 to 2, and wet items 0 and 1 are compounds 3 and 4. An index
  // outside the list, or a stored compound of the other weather, falls back to the first item.
  const struct {
    bool wet;
    int32_t index, compound;   // index to compound
    int32_t stored, shownAt;   // compound to index
  } cases[] = {
      {false, 0, 0, 0, 0}, {false, 1, 1, 1, 1}, {false, 2, 2, 2, 2}, {false, 3, 0, 3, 0},
      {false, -1, 0, -1, 0}, {true, 0, 3, 3, 0}, {true, 1, 4, 4, 1}, {true, 2, 3, 0, 0},
      {true, -7, 3, 2, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KDBikeSetup::TyreIndexToCompound(c.index, c.wet), c.compound) << c.wet << " " << c.index;
    EXPECT_EQ(KDBikeSetup::TyreCompoundToIndex(c.stored, c.wet), c.shownAt) << c.wet << " " << c.stored;
  }
  VS record;
  record.m_oTyres.m_iFront = 2;  // a dry compound stored for a wet race
  EXPECT_EQ(KDBikeSetup::BasicTyreIndex(record, true), 0);
  // One basic index sets both wheels: wet item 1 is compound 4.
  KDBikeSetup::ApplyBasicTyres(record, 1, true);
  EXPECT_EQ(record.m_oTyres.m_iFront, KDBikeSetup::WET);
  EXPECT_EQ(record.m_oTyres.m_iRear, KDBikeSetup::WET);
  EXPECT_EQ(KDBikeSetup::TyreListLastIndex(true), 1);
  EXPECT_EQ(KDBikeSetup::TyreListLastIndex(false), 2);
}

}  // namespace

namespace {

// Records 0 to 6 have slot types 257 + record, and any other record gets 256. The window opens at
// the loaded slot minus 5, held between 0 and 9, so slot 9 opens at 4; saving opens at 0 whatever
// was loaded.
TEST(BikeSettingsSlots, TypesAndOpeningWindowsFollowTheBikeAndTheLastLoad) {
  const struct {
    int32_t record;
    uint16_t type;
  } types[] = {{0, 257}, {6, 263}, {7, 256}, {-1, 256}};
  for (const auto& c : types) EXPECT_EQ(CKD_BikeSettingsSlotWindow::SlotType(c.record), c.type) << c.record;
  const struct {
    bool saving;
    int32_t loaded, top;
  } tops[] = {{true, 9, 0}, {false, -1, 0}, {false, 5, 0}, {false, 6, 1}, {false, 9, 4}, {false, 14, 9},
              {false, 300, 9}};
  for (const auto& c : tops)
    EXPECT_EQ(CKD_BikeSettingsSlotWindow::InitialTop(c.saving, c.loaded), c.top) << c.saving << " " << c.loaded;
}

// Row r shows slot top + r - 2, or -1 when that is not one of slots 0 to 14. With top 4, slot 9 is
// therefore in row 7.
TEST(BikeSettingsSlots, RowsArrowsAndScrollsStayOnTheFifteenSlots) {
  // Last loaded 9: the window opens at 4; one step down puts slot 9 in row 6.
  CKD_BikeSettingsSlotWindow w(CKD_BikeSettingsSlotWindow::InitialTop(false, 9));
  EXPECT_EQ(w.SlotRow(9), 7);
  w.ScrollDown();
  EXPECT_EQ(w.GetTop(), 5);
  EXPECT_EQ(w.SlotRow(9), 6);
  // The up arrow needs a top of at least 2, the first at which row 0 holds a slot; the down arrow
  // is gone at 13, where the last slot is in row 3.
  const struct {
    int32_t top;
    bool up, down;
    int32_t rows[8];
  } cases[] = {
      {0, false, true, {-1, -1, 0, 1, 2, 3, 4, 5}},
      {1, false, true, {-1, 0, 1, 2, 3, 4, 5, 6}},
      {2, true, true, {0, 1, 2, 3, 4, 5, 6, 7}},
      {13, true, false, {11, 12, 13, 14, -1, -1, -1, -1}},
  };
  for (const auto& c : cases) {
    CKD_BikeSettingsSlotWindow s(c.top);
    EXPECT_EQ(s.UpVisible(), c.up) << c.top;
    EXPECT_EQ(s.DownVisible(), c.down) << c.top;
    for (int32_t r = 0; r < 8; ++r) EXPECT_EQ(s.RowSlot(r), c.rows[r]) << c.top << " row " << r;
  }
  CKD_BikeSettingsSlotWindow s(1);
  s.ScrollUp();
  EXPECT_EQ(s.GetTop(), 1);  // up stops at 1
  for (int i = 0; i < 40; ++i) s.ScrollDown();
  // ScrollDown itself stops at 15, beyond the 13 at which the arrow disappears; row 1 then holds
  // slot 14.
  EXPECT_EQ(s.GetTop(), 15);
  EXPECT_EQ(s.RowSlot(1), 14);
  EXPECT_EQ(s.RowSlot(-1), -1);
  EXPECT_EQ(s.RowSlot(8), -1);
  EXPECT_EQ(s.SlotRow(15), -1);
}

}  // namespace

namespace {

// Gives each setting a notch equal to its own index, so a slider's position tells which setting it
// is bound to.
VS SpreadRecord() {
  VS record;
  for (int s = 0; s < VS::SETTING_COUNT; ++s) {
    VS::CKD_RealSetting& r = record.Setting(s);
    r.KgMetSec_Min = 0.0f, r.KgMetSec_Max = 10.0f, r.KgMetSec_Rounding = 0.5f;
    r.SetValue(-1.0f + 0.1f * static_cast<float>(s));  // notch s of 21
  }
  return record;
}

TEST(BikeSetupAreaEdits, AdvancedSuspensionShowsEachSettingAndOnlyAConfirmWrites) {
  VS record = SpreadRecord();
  CKD_BikeSetupAreaEdit edit(KDBikeSetup::SUSPENSION);
  EXPECT_EQ(edit.BasicSlider(), nullptr);
  // The second argument picks the mode, 1 for the advanced sliders and 0 for the basic control;
  // the third says whether the race is wet.
  edit.BeginEdit(&record, 1, false);
  const char* buttons[] = {"BTN_front_prec", "BTN_front_ammo", "BTN_front_compr", "BTN_front_esten",
                           "BTN_rear_prec",  "BTN_rear_ammo",  "BTN_rear_compr",  "BTN_rear_esten"};
  // Kept in the order of the buttons above, as the loop pairs the two arrays by index.
  const int settings[] = {VS::FRONT_PRELOAD, VS::FRONT_SPRING_STIFFNESS, VS::FRONT_COMPRESSION_DAMPER,
                          VS::FRONT_REBOUND_DAMPER, VS::REAR_PRELOAD, VS::REAR_SPRING_STIFFNESS,
                          VS::REAR_COMPRESSION_DAMPER, VS::REAR_REBOUND_DAMPER};
  for (int i = 0; i < 8; ++i) {
    CKD_PropScaleSlider* s = edit.FindSlider(buttons[i]);
    ASSERT_NE(s, nullptr) << buttons[i];
    // SpreadRecord makes position and setting index equal, so a slider bound to a neighbour would
    // be off by a notch.
    EXPECT_EQ(s->GetPosition(), settings[i]) << buttons[i];
  }
  edit.FindSlider("BTN_rear_esten")->StepRight();
  EXPECT_FLOAT_EQ(record.Setting(VS::REAR_REBOUND_DAMPER).GetValue(), -0.3f);  // cancel: nothing written
  CDB_TechnicalMeetingTree::s_bSettingsChanged = 0;
  ASSERT_TRUE(edit.ConfirmEdit(&record, 1, false));
  // One notch of 21 is 0.1, from -0.3 to -0.2; the front preload, not touched, keeps its -1.
  EXPECT_FLOAT_EQ(record.Setting(VS::REAR_REBOUND_DAMPER).GetValue(), -0.2f);
  EXPECT_FLOAT_EQ(record.Setting(VS::FRONT_PRELOAD).GetValue(), -1.0f);
  EXPECT_EQ(CDB_TechnicalMeetingTree::s_bSettingsChanged, 1);
  CDB_TechnicalMeetingTree::s_bSettingsChanged = 0;
  // Without a record there is nothing to write, and the confirm reports that by returning false.
  EXPECT_FALSE(edit.ConfirmEdit(nullptr, 1, false));
}

TEST(BikeSetupAreaEdits, BasicGearsConfirmSetsAllSevenRatiosAndTyresFollowTheWeather) {
  VS record = SpreadRecord();
  CKD_BikeSetupAreaEdit gears(KDBikeSetup::GEARS);
  ASSERT_NE(gears.BasicSlider(), nullptr);
  gears.BeginEdit(&record, 0, false);
  EXPECT_EQ(gears.BasicSlider()->GetPosition(), 8);  // the final drive, 0.6 on eleven notches
  gears.BasicSlider()->StepRight();
  ASSERT_TRUE(gears.ConfirmEdit(&record, 0, false));
  // One step on eleven notches is 0.2, so 0.6 becomes 0.8, and all the ratios take it although
  // each started from its own value.
  for (int s = VS::GEAR1; s <= VS::FINAL_RATIO; ++s)
    EXPECT_NEAR(record.Setting(s).GetValue(), 0.8f, 1e-6f) << s;
  // The chain ratio belongs to another area and keeps its spread value.
  EXPECT_FLOAT_EQ(record.Setting(VS::CHAIN_RATIO).GetValue(), 0.7f);

  record.m_oTyres.m_iFront = KDBikeSetup::DRY_HARD;
  record.m_oTyres.m_iRear = KDBikeSetup::DRY_MEDIUM;
  CKD_BikeSetupAreaEdit tyres(KDBikeSetup::TYRES);
  tyres.BeginEdit(&record, 1, true);
  EXPECT_EQ(tyres.m_iFrontTyre, 0);  // a dry compound shows as the first wet item
  tyres.m_iRearTyre = 1;
  ASSERT_TRUE(tyres.ConfirmEdit(&record, 1, true));
  // The front was not touched, yet the confirm stores the item it showed, so the dry compound is
  // replaced by the first wet one.
  EXPECT_EQ(record.m_oTyres.m_iFront, KDBikeSetup::INTERMEDIATE);
  EXPECT_EQ(record.m_oTyres.m_iRear, KDBikeSetup::WET);
  // The flag is static and outlives the test, so it is put back for those that follow.
  CDB_TechnicalMeetingTree::s_bSettingsChanged = 0;
}

}  // namespace
