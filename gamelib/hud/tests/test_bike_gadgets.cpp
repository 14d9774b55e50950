// The bike's live state on the HUD: throttle and brake bars, the braking
// and check-speed bars of challenges, speed and gear readouts, the lights,
// and the bike status box with its damage and tyre colours.
#include <gtest/gtest.h>

#include "gamelib/hud/gadgets/CKD_ZOGOAccelBrakeBar.h"
#include "gamelib/hud/gadgets/CKD_ZOGOBreakingBar.h"
#include "gamelib/hud/gadgets/CKD_ZOGOCheckSpeedBar.h"
#include "gamelib/hud/gadgets/CKD_ZOGOIndicatorLight.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_DamageStatus.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_Gear.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_SpeedDisplay.h"
#include "gamelib/hud/overprints/HudOptions.h"
#include "gamelib/hud/tests/HudTestSupport.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

namespace {

using hudtest::HudFixture;

// Feeds the bike gadgets from the hand-written state of vehicle 0 and checks what they would show.
// Me() returns that state by reference, so a write reaches a gadget holding the vehicle without
// another call. Tests that look at placed clips add the gadget before loading the movie, then run
// frames or updates; the others call the gadget directly and read its text and visibility wishes.
// Where one gadget goes through a table, each row writes the fields its result depends on, because
// the previous row's values are still there.
class BikeGadgets : public HudFixture {
 protected:
  SKD_HudVehicleState& Me() { return race.vehicles[0].state; }
};

TEST_F(BikeGadgets, PedalBarsCutToThePedalsAndThrottleIsEmptyInNeutral) {
  CKD_ZOGOAccelBrakeBar bars;
  bars.SetVehicle(&race.vehicles[0], nullptr);
  Add(&bars);
  const auto movie = Load();
  EXPECT_NE(nullptr, bars.Throttle().GetPlacedObj());
  EXPECT_NE(nullptr, bars.Brake().GetPlacedObj());
  const struct {
    uint8_t gear;
    float throttle, front, rear;
    float shownThrottle, shownBrake;
  } cases[] = {
      {3, 0.75f, 0.2f, 0.4f, 0.75f, 0.4f},
      {0, 1.0f, 0.6f, 0.1f, 0.0f, 0.6f},  // neutral
      {1, 0.5f, 0.0f, 0.0f, 0.5f, 0.0f},  // gear byte 1 is not 0
  };
  for (const auto& c : cases) {
    Me().gear = c.gear;
    Me().throttle = c.throttle;
    Me().frontBrake = c.front;
    Me().rearBrake = c.rear;
    Frame();
    EXPECT_FLOAT_EQ(c.shownThrottle, bars.Throttle().GetVertical()) << int{c.gear};
    EXPECT_FLOAT_EQ(c.shownBrake, bars.Brake().GetVertical()) << int{c.gear};
  }
}

// Speeds are in m/s and the text is three characters wide: 2.5 x 3.6 is 9, padded with two spaces.
// A negative speed reads 0, and 1000 m/s, which would be 3600 km/h, stops at 999.
TEST_F(BikeGadgets, SpeedAndGearShowTheirUnitsAndChangeOnlyOnChange) {
  const struct {
    bool km;
    float speed;
    const char16_t* shown;
  } cases[] = {
      {true, 27.7778f, u"100"},
      {true, 2.5f, u"  9"},
      {false, 44.704f, u"100"},  // 100 of the game's miles: 44.704 x 2.2374146
      {true, -3.0f, u"  0"},
      {true, 1000.0f, u"999"},
  };
  for (const auto& c : cases) {
    m_options->m_oVideo.m_abSwitches[kHudKmUnit] = c.km;
    // A new gadget for each row, so no text from the row before can pass for this one's.
    CKD_ZOGO_SpeedDisplay speed;
    speed.SetUp(&race.vehicles[0], nullptr);
    Me().speed = c.speed;
    speed.OnFrame(0.0f);
    EXPECT_EQ(std::u16string(c.shown), Text(speed)) << c.speed;
    EXPECT_EQ(c.km, speed.KmImage().IsActiveWish());
    EXPECT_EQ(!c.km, speed.MphImage().IsActiveWish());
    // Clears the mark left by the first write; a second frame at the same speed must not set it
    // again.
    speed.SetChanged(false);
    speed.OnFrame(0.0f);
    EXPECT_FALSE(speed.IsChanged()) << "rewritten without a change";
  }
  CKD_ZOGO_Gear gear;
  // The comma operator runs the frame first and then reads the gear, in one expression.
  EXPECT_EQ(0, (gear.OnFrame(0.0f), gear.GetShownGear()));  // no vehicle: neutral
  EXPECT_EQ(u"N", Text(gear));
  gear.SetVehicle(&race.vehicles[0]);
  // From byte 2 up the gear shown is the byte less one, so 7 reads 6; bytes 0 and 1 both read N.
  const struct {
    uint8_t byte;
    const char16_t* shown;
  } gears[] = {{0, u"N"}, {1, u"N"}, {2, u"1"}, {7, u"6"}};
  for (const auto& g : gears) {
    Me().gear = g.byte;
    gear.OnFrame(0.0f);
    EXPECT_EQ(std::u16string(g.shown), Text(gear)) << int{g.byte};
  }
}

TEST_F(BikeGadgets, BrakingAndCheckSpeedBarsFollowTheChallenge) {
  CKD_ZOGOBreakingBar braking;
  braking.SetVehicle(&race.vehicles[0], nullptr);
  braking.SetMaximum(20.0f);
  CKD_ZOGOCheckSpeedBar check;
  check.SetUp(&race.vehicles[0], nullptr, 50.0f);
  Add(&braking);
  Add(&check);
  const auto movie = Load();
  // The bar shrinks as 1 - value / maximum, held between 0 and 1. With the maximum of 20, a value
  // of 5 leaves 0.75, 30 leaves 0 and -4 leaves it full.
  const struct {
    float value, scale;
  } brakes[] = {{0.0f, 1.0f}, {-4.0f, 1.0f}, {5.0f, 0.75f}, {20.0f, 0.0f}, {30.0f, 0.0f}};
  for (const auto& b : brakes) {
    Me().brakingValue = b.value;
    Frame();
    EXPECT_FLOAT_EQ(b.scale, braking.Bar().GetTransform().m[0][0]) << b.value;
  }
  braking.SetShown(false);
  Frame();
  EXPECT_FALSE(braking.IsActiveWish());
  // No check running: the whole clip goes.
  Me().speedCheckLimit = 0.0f;
  Frame();
  EXPECT_FALSE(check.IsActiveWish());
  // A limit above 0 brings back the clip that the frame before had hidden.
  Me().speedCheckLimit = 25.0f;
  Me().speed = 12.5f;
  Me().distanceToCheck = 123.9f;
  Frame();
  EXPECT_TRUE(check.IsActiveWish());
  // Measured against the 50 given to SetUp, not against the limit of 25: 12.5 / 50 is 0.25.
  EXPECT_FLOAT_EQ(0.25f, check.Bar().GetTransform().m[0][0]);
  // The distance is cut to whole metres, not rounded: 123.9 reads 123.
  EXPECT_EQ(u"123", Text(check.Distance()));
  EXPECT_EQ(u"90", Text(check.Limit()));  // 25 m/s in km/h
  EXPECT_TRUE(HasKey(check.SpeedUnit(), "MEASURE_UNITS", 4));
}

TEST_F(BikeGadgets, TheStatusBoxColoursDamageAndHidesWhileTheRiderIsDown) {
  CKD_ZOGO_DamageStatus status;
  Me().damageMaximum = 200.0f;
  Me().tyres[0].key0 = 0.5f;
  Me().tyres[0].key3 = 2.0f;
  status.SetVehicle(&race.vehicles[0]);
  Add(&status.GetInterface());
  const auto movie = Load();
  ASSERT_NE(nullptr, status.Engine().GetPlacedObj());
  ASSERT_NE(nullptr, status.TyreImage(0).GetPlacedObj());
  // Damage keys: white at 0, the last key (red) beyond the maximum.
  const struct {
    float damage;
    int16_t red, green, blue;
  } cases[] = {{0.0f, 255, 255, 255}, {200.0f, 192, 5, 27}, {500.0f, 192, 5, 27}, {33.0f, 252, 216, 129}};
  // Colour goes by damage as a share of the maximum of 200, so 33 is 0.165 and falls between two
  // keys, while 500 stays on the last key. The tolerance of 1 leaves room for rounding.
  for (const auto& c : cases) {
    Me().engineDamage = c.damage;
    status.Update(1.0f / 30.0f);
    const SKD_ZColorTransform& colour = status.Engine().GetColor();
    EXPECT_NEAR(c.red, colour.mul[0], 1) << c.damage;
    EXPECT_NEAR(c.green, colour.mul[1], 1) << c.damage;
    EXPECT_NEAR(c.blue, colour.mul[2], 1) << c.damage;
  }
  // The tyre bar: full from threshold 1, never below 0.05.
  const struct {
    float u, v, w, level;
  } tyres[] = {{1.0f, 0.0f, 1.0f, 1.0f}, {0.8f, 0.2f, 0.5f, 0.2f}, {0.1f, 0.1f, 0.5f, 0.05f}, {3.0f, 0.0f, 0.0f, 1.0f}};
  // The rows fit (u - v - w) / (1 - w), held between 0.05 and 1. For 0.8, 0.2 and 0.5 that is 0.1
  // / 0.5 = 0.2; for 0.1, 0.1 and 0.5 it is negative, so 0.05 shows. A threshold of 1 would divide
  // by zero and counts as full.
  for (const auto& t : tyres) {
    Me().tyres[1].wearU = t.u;
    Me().tyres[1].wearV = t.v;
    Me().tyres[1].wearThreshold = t.w;
    status.Update(1.0f / 30.0f);
    EXPECT_NEAR(t.level, status.TyreBar(1).Bar().GetVertical(), 1e-6f) << t.u << " " << t.w;
  }
  EXPECT_TRUE(status.GetInterface().IsActiveWish());
  Me().fallContact = true;
  status.Update(1.0f / 30.0f);
  EXPECT_FALSE(status.GetInterface().IsActiveWish());
  // Switched off: "BikesStateIndicator", or damage off for the race.
  m_options->m_oVideo.m_abSwitches[kHudBikesStateIndicator] = false;
  OptionsChanged();
  EXPECT_FALSE(status.IsShown());
}

TEST_F(BikeGadgets, AHudWithoutTheStatusBoxUpdatesItQuietly) {
  // The quick race's overprint places no status box: its gadget still
  // runs every race frame and must not complain each time.
  CKD_ZOGO_DamageStatus status;
  status.SetVehicle(&race.vehicles[0]);
  // Loaded without adding the gadget, which leaves its images unplaced.
  const auto movie = Load();
  ASSERT_EQ(nullptr, status.Engine().GetPlacedObj());
  plyxtest::ReportLog log;
  // Damage and tyre input are both above zero, so the update has colours to work out although
  // there is no image to take them.
  Me().engineDamage = 50.0f;
  Me().tyres[0].colourInput = 1.5f;
  status.Update(1.0f / 30.0f);
  EXPECT_FALSE(log.Contains("color interpolator"));
}

// The off image means enabled but not lit. A disabled light shows neither image, so both wishes
// are checked in each state.
TEST_F(BikeGadgets, LightsShowOffWhileEnabledAndNothingWhileNot) {
  CKD_ZOGOTcsLight tcs;
  tcs.Update(0.0f);
  EXPECT_TRUE(tcs.Off().IsActiveWish());
  EXPECT_FALSE(tcs.On().IsActiveWish());
  tcs.SetEnabled(false);
  tcs.Update(0.0f);
  EXPECT_FALSE(tcs.Off().IsActiveWish());
  EXPECT_FALSE(tcs.On().IsActiveWish());
}

}  // namespace
