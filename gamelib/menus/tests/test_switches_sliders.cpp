// Label switch and slider arithmetic: ranges, stepping at the ends, the
// arrows' activity, the opponents' levels with excluded levels, notches
// lit by position and the percentage text.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/menus/widgets/CVOS_ZOLabelSwitch.h"
#include "gamelib/menus/widgets/CVOS_ZOSlider.h"
#include "libs/plyxplayer/ZID.h"
#include "libs/plyxplayer/ZInputMng.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

namespace {

// A text shown by key, or one with no string, comes back empty, so comparisons never build a
// string from a null pointer.
std::u16string ShownText(CVOS_ZOText& t) { return t.IsLiteral() && t.GetText() ? t.GetText() : u""; }

TEST(LabelSwitches, RangesStepAndArrowsFollow) {
  plyxtest::ReportLog log;
  CVOS_ZOLabelSwitch s("BTN_dx", "BTN_sx", "TXT_op_value");
  // Twenty values from 5 in steps of 5 end at 5 + 19 * 5 = 100. The -1 passed as the maximum is
  // reported and replaced by that figure.
  s.SetKeyRange("LAPS_SWITCH", 20, 5, false, 5, -1, 5);
  // Nineteen steps reach 100; the other six push against the end, where a switch that does not
  // wrap must stay.
  for (int i = 0; i < 25; ++i) s.Increment();
  EXPECT_EQ(100, s.GetValue());  // the maximum from the count
  EXPECT_FALSE(s.RightArrow().IsActiveWish());
  EXPECT_TRUE(s.LeftArrow().IsActiveWish());
  EXPECT_TRUE(log.Contains("invalid negative data!"));
  EXPECT_EQ(CKD_ZID("LAPS_SWITCH").Get(), s.ValueText().GetKey());
  // The text column is the value itself, 100, and not its index in the range, 19.
  EXPECT_EQ(100, s.ValueText().GetColumn());

  s.SetKeyRange("OFF_ON", 1, 0, true, 0, 0, 1);  // wrapping over one value
  EXPECT_FALSE(s.RightArrow().IsActiveWish());
  EXPECT_FALSE(s.LeftArrow().IsActiveWish());

  CKD_ZOBrakingPowerLabelSwitch braking(nullptr, nullptr, nullptr);
  std::u16string seen;
  // Each text is read before the step, so the fourth increment leaves 250 and has to come round to
  // 100.
  for (int i = 0; i < 4; ++i) {
    seen += ShownText(braking.ValueText()) + u" ";
    braking.Increment();
  }
  EXPECT_EQ(u"100 150 200 250 ", seen);
  EXPECT_EQ(100, braking.GetValue16());  // wrapped

  CKD_ZTextEntry texts[2];
  texts[0].SetId("FIRST", 0);
  texts[1].SetId("SECOND", 3);
  // Cleared before the range is set, so the checks below also show that setting a range does not
  // count as a change.
  s.ClearChanged();
  s.SetTextRange(texts, 2, 1, false);
  EXPECT_EQ(CKD_ZID("SECOND").Get(), s.ValueText().GetKey());
  // The switch already stands on the last of two texts, so this step moves nothing and must not
  // mark it changed.
  s.Increment();
  EXPECT_EQ(1, s.GetValue());
  EXPECT_FALSE(s.IsChanged());
  s.Decrement();
  EXPECT_TRUE(s.IsChanged());
  EXPECT_EQ(CKD_ZID("FIRST").Get(), s.ValueText().GetKey());
}

TEST(LabelSwitches, OpponentLevelsRoundTripWhateverIsExcluded) {
  const struct {
    // Bit n takes level n out: 0x2 leaves 0, 2 and 3, while 0x5 (bits 0 and 2) leaves 1 and 3. The
    // -1 entries only fill the array; the loop stops at the offered count.
    unsigned excluded;
    int offered;
    int levels[4];  // the level each value shows
  } cases[] = {
      {0x0, 4, {0, 1, 2, 3}}, {0x8, 3, {0, 1, 2, -1}}, {0x2, 3, {0, 2, 3, -1}}, {0x5, 2, {1, 3, -1, -1}},
  };
  for (const auto& c : cases) {
    CKD_ZOOpponentsLevelLabelSwitch s(nullptr, nullptr, nullptr, c.excluded);
    EXPECT_EQ(c.offered, s.GetOfferedCount()) << c.excluded;
    for (int v = 0; v < c.offered; ++v) {
      EXPECT_EQ(c.levels[v], s.GetLevel()) << c.excluded << " value " << v;
      EXPECT_EQ(CKD_ZID("RIDER_LEVEL").Get(), s.ValueText().GetKey());
      EXPECT_EQ(c.levels[v], s.ValueText().GetColumn());
      // Every offered level comes back as it was set.
      const int level = c.levels[v];
      // SetLevel takes a level while GetValue gives the position among the offered ones: with 0x2
      // excluded, level 2 is value 1.
      s.SetLevel(level);
      EXPECT_EQ(level, s.GetLevel()) << c.excluded << " level " << level;
      EXPECT_EQ(v, s.GetValue());
      s.Increment();
    }
  }
  // An excluded level shows the next offered one.
  CKD_ZOOpponentsLevelLabelSwitch s(nullptr, nullptr, nullptr, 0x2);
  s.SetLevel(1);
  EXPECT_EQ(2, s.GetLevel());
}

// One character for each notch, '#' for lit. It reads the visibility the slider asks for, so no
// movie has to be loaded.
std::string Lit(CVOS_ZOSlider& s) {
  std::string out;
  for (int i = 0; i < 11; ++i) out += s.Notch(i).IsVisibleWish() ? '#' : '.';
  return out;
}

TEST(Sliders, NotchesLightByPositionAndTheTextShowsAPercentage) {
  // A single slider lights the notch whose index is the position. A bar lights as many notches as
  // the position, 0 to 4 for position 5, so notch 10 stays dark even at 100%.
  const struct {
    bool single;
    int position;
    const char* lit;
    const char16_t* text;
  } cases[] = {
      {true, 5, ".....#.....", u"50%"},
      {false, 5, "#####......", u"50%"},
      {true, 3, "...#.......", u"30%"},
      {false, 10, "##########.", u"100%"},
  };
  for (const auto& c : cases) {
    CVOS_ZOSlider s("BTN_dx", "BTN_sx", "MOV_barra", c.single, false);
    s.SetValueTextName("TXT_value");
    s.SetRange(0, 10, 0, 10);
    s.SetPosition(c.position);
    EXPECT_EQ(c.lit, Lit(s)) << c.single << " " << c.position;
    EXPECT_EQ(c.text, ShownText(s.ValueText())) << c.position;
  }
  CVOS_ZOSlider s("BTN_dx", "BTN_sx", "MOV_barra", false, false);
  s.SetRange(0, 10, 0, 10);
  s.SetPosition(10);
  EXPECT_FALSE(s.RightArrow().IsActiveWish());
  // A refused step answers false and leaves the position alone, which is how a caller can tell
  // that the end was reached.
  EXPECT_FALSE(s.StepRight());
  EXPECT_EQ(10, s.GetPosition());
  EXPECT_TRUE(s.StepLeft());
  EXPECT_TRUE(s.RightArrow().IsActiveWish());
  s.SetWraps(true);
  // One past the maximum of 10 comes round to the minimum once wrapping is on.
  s.SetPosition(11);
  EXPECT_EQ(0, s.GetPosition());

  plyxtest::ReportLog log;
  // A value beyond the range is reported and brought back to the nearest end, here 10.
  EXPECT_EQ(10, s.ConvertVal(12));
  EXPECT_TRUE(log.Contains("out of bounds"));
  CVOS_ZOSlider many("BTN_dx", "BTN_sx", "MOV_barra", false, false);
  many.SetRange(0, 40, 0, 40);
  EXPECT_TRUE(log.Contains("Number of elements out of range"));
  many.SetPosition(40);  // only the 30 notches there are
  EXPECT_TRUE(many.Notch(29).IsVisibleWish());

  CVOS_ZORealSlider real("BTN_dx", "BTN_sx", "MOV_barra", false, false);
  // Eleven positions over 0 to 1 lie 0.1 apart, so position 5 is about 0.5; the tolerance below is
  // just over half a step.
  real.SetRealRange(0.0f, 1.0f, 11);
  real.SetPosition(5);
  EXPECT_NEAR(0.5f, real.GetRealValue(), 0.051f);

  // A notch prefix that makes names too long is refused whole.
  CVOS_ZOSlider longNames;
  EXPECT_FALSE(longNames.SetNames("BTN_dx", "BTN_sx", "MOV_a_very_long_notchx", false, false));
  // The slider was built without names, so an empty name here shows that the refused call left
  // nothing half written.
  EXPECT_STREQ("", longNames.Notch(0).GetName());
}

}  // namespace

namespace {

// OnInput answers false when the slider has used the message and true when it passes it on.
TEST(Sliders, TakeThePadOnlyWhileBothOnFlagsAreSet) {
  // A slider whose plug-in is switched off leaves the pad's left and right
  // to the page.
  SInputMessage right{};
  right.action = CKD_ZInputMng::kPovRight;
  // Either flag alone is enough to switch the slider off, so each is cleared and set again in
  // turn. The slider starts at 0 and takes two steps at most, well short of the end at 10, so a
  // refusal can only come from the flag.
  for (int flag = 0; flag < 2; ++flag) {
    CVOS_ZOSlider slider;
    slider.SetNames("BTN_dx", "BTN_sx", "MOV_notch", false, false);
    slider.SetRange(0, 10, 0, 10);
    EXPECT_FALSE(slider.OnInput(&right)) << "an on slider takes the step";
    slider.SetOnFlag(flag, false);
    EXPECT_TRUE(slider.OnInput(&right)) << flag;
    slider.SetOnFlag(flag, true);
    EXPECT_FALSE(slider.OnInput(&right)) << flag;
  }
}

TEST(LabelSwitches, LapSwitchShowsThePercentageAndTheLapsItGives) {
  // The laps are the rounded share of the full distance: 50% of 21 is 10.5 and shows 11, 5% of 21
  // is 1.05 and shows 1. For 5% of 5 the share is 0.25, which would round to 0 and is raised to 1.
  const struct {
    int fullLaps, percent;
    const char16_t* value;
    const char16_t* laps;
  } cases[] = {{21, 50, u"50%", u"11"}, {10, 50, u"50%", u"5"}, {21, 5, u"5%", u"1"}, {21, 100, u"100%", u"21"},
               // A share that rounds to no laps shows the one lap the race runs.
               {5, 5, u"5%", u"1"}};
  for (const auto& c : cases) {
    CKD_ZOLapLabelSwitch s("BTN_dx", "BTN_sx", "TXT_op_value", "TXT_laps");
    s.SetFullLaps(c.fullLaps);
    s.SetKeyRange("LAPS_SWITCH", 20, c.percent, false, 5, 100, 5);
    ASSERT_TRUE(s.ValueText().IsLiteral());
    EXPECT_EQ(std::u16string(c.value), std::u16string(s.ValueText().GetText()));
    ASSERT_TRUE(s.LapText().IsLiteral());
    // Only the number is looked for, so wording around it in the lap text does not matter here.
    EXPECT_NE(std::u16string::npos, std::u16string(s.LapText().GetText()).find(c.laps)) << c.fullLaps << " " << c.percent;
  }
  CKD_ZOLapLabelSwitch hidden(nullptr, nullptr, nullptr, "TXT_laps");
  hidden.SetHideLaps(true);
  // The step changes the value after hiding was asked for; the lap text must stay off through that
  // update too.
  hidden.Increment();
  EXPECT_FALSE(hidden.LapText().IsActiveWish());
  EXPECT_EQ(10, CKD_ZOLapLabelSwitch::CurrentTrackLaps());  // no race: the full distance is 10 laps
}

}  // namespace
