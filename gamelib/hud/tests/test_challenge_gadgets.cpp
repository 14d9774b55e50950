// The curve signs walked by the lap distance and coloured by the speed
// above the pilot's target, the acrobatics box's checks, and the
// challenge record as the challenge HUDs read it.
#include <gtest/gtest.h>

#include "gamelib/database/challenges/CDB_Challenge.h"
#include "gamelib/database/master/CDB_GameConfig.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_AcrobBox.h"
#include "gamelib/hud/overprints/HudChallengeData.h"
#include "gamelib/hud/gadgets/CKD_ZOGO_SignMng.h"
#include "gamelib/hud/tests/HudTestSupport.h"
#include "libs/plyxplayer/tests/PlyxTestSupport.h"

namespace {

using hudtest::HudFixture;

// Checks how challenge HUDs pick what to show: a curve sign by lap distance, an acrobatics check
// by sector and distance, and the context fields by the challenge record and race mode. The two
// gadget tests fill the shared HUD context and vehicle 0, set the gadget up, then update it once
// for each row. Those rows run in order on one gadget, so the sign or check an earlier row reached
// is where the next one starts. The record test needs no fixture, as it passes contexts of its own
// to KD_HudSetChallenge.
class ChallengeGadgets : public HudFixture {
 protected:
  SKD_HudVehicleState& Me() { return race.vehicles[0].state; }
};

TEST_F(ChallengeGadgets, CurveSignsFollowTheLapAndColourBySpeed) {
  SKD_HudContext& c = CKD_HudContext::Get();
  c.curveSignSpeeds[0] = 0.0f;
  c.curveSignSpeeds[1] = 36.0f;  // 10 m/s
  c.curveSignSpeeds[2] = 72.0f;  // 20 m/s
  c.curveSignScale = 1.0f;
  // Type and lap distance of each sign, in lap order. A sign holds from its own distance to the
  // next one's, so at 12 the sign at 10 is up. The table is static, so it outlives a manager that
  // keeps the pointer.
  static const SKD_HudCurveSign signs[] = {{1, 10.0f}, {6, 20.0f}, {9, 30.0f}, {3, 40.0f}};
  CKD_ZOGO_SignMng manager;
  Me().lapDistance = 0.0f;
  manager.SetUp(&race.vehicles[0], signs, 4);
  Me().targetSpeed = 30.0f;
  // The sign column is the image's index, not the list's: the last entry, type 3, shows on image
  // 2. Colour goes by speed less the target of 30: at 35 the excess is 5 m/s, half of the 10 m/s
  // stop, so red is (22 + 192) / 2 = 107.
  const struct {
    float distance, speed;
    int sign;        // -1: none shown
    float mirror;
    int16_t red, green;
  } cases[] = {
      {5.0f, 30.0f, -1, 0, 0, 0},
      {12.0f, 30.0f, 0, -1.0f, 22, 123},    // at the target: the first stop
      {25.0f, 40.0f, 1, 1.0f, 192, 192},    // 10 m/s above: the middle stop
      {26.0f, 35.0f, 1, 1.0f, 107, 157},    // halfway between the first two
      {35.0f, 99.0f, -1, 0, 0, 0},          // type 9: reported, nothing shown
      {45.0f, 60.0f, 2, -1.0f, 192, 5},     // the last sign, beyond the last stop
  };
  plyxtest::ReportLog log;
  for (const auto& k : cases) {
    Me().lapDistance = k.distance;
    Me().speed = k.speed;
    manager.Update(0.1f);
    // Goes over all four images, so one left on from the row before fails as well.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(i == k.sign, manager.Sign(i).IsActiveWish()) << k.distance << " sign " << i;
    EXPECT_EQ(k.sign >= 0, manager.Arrow().IsActiveWish()) << k.distance;
    // Without a sign the index is -1 and there is no image to look at.
    if (k.sign < 0) continue;
    const CKD_ZOGOImage& image = manager.Sign(k.sign).Image();
    EXPECT_FLOAT_EQ(k.mirror, image.GetTransform().m[0][0]) << k.distance;
    EXPECT_NEAR(k.red, image.GetColor().mul[0], 1) << k.distance;
    EXPECT_NEAR(k.green, image.GetColor().mul[1], 1) << k.distance;
  }
  EXPECT_TRUE(log.Contains("Curve (index 9) not defined"));
  // A new lap starts the walk again.
  Me().lapDistance = 11.0f;
  manager.Update(0.1f);
  // The distance falls from 11 to 2, which the manager takes as a new lap. The update at 12 then
  // passes the sign at 10 again, and the walk stands at entry 1.
  Me().lapDistance = 2.0f;
  manager.Update(0.1f);
  Me().lapDistance = 12.0f;
  manager.Update(0.1f);
  EXPECT_EQ(1, manager.GetCurrentSign());
  // Switched off in the profile: nothing moves.
  c.curveSigns = false;
  Me().lapDistance = 25.0f;
  // With signs on, 25 would pass the sign at 20 and move the walk to entry 2.
  manager.Update(0.1f);
  EXPECT_EQ(1, manager.GetCurrentSign());
}

// The first check shows even from 100 away, but the second waits until it is near: at 50 the box
// hides and stays on check 0, at 20 it shows check 1. A sector past the end hides the box and
// keeps the last check; a negative one falls back to check 0.
TEST_F(ChallengeGadgets, TheAcrobaticsBoxShowsTheCheckAheadAndHidesBetween) {
  SKD_HudChallenge& ch = CKD_HudContext::Get().challenge;
  ch.checkCount = 2;
  ch.checks[0].type = 4;
  ch.checks[0].target = 5.0f;
  ch.checks[1].type = 2;
  ch.checks[1].target = 12.5f;
  ch.count = 3;
  ch.times[1] = 8.25f;
  CKD_ZOGO_AcrobBox box;
  box.SetVehicle(&race.vehicles[0]);
  const struct {
    int32_t sector;
    float distance;
    bool shown;
    int32_t check;
  } cases[] = {
      {0, 100.0f, true, 0},
      {1, 50.0f, false, 0},  // between two checks, the next far away
      {1, 20.0f, true, 1},
      {4, 0.0f, false, 1},   // past the last check
      {-3, 0.0f, true, 0},
  };
  for (const auto& k : cases) {
    Me().lastSectorIndex = k.sector;
    Me().distanceToCheck = k.distance;
    box.OnFrame(0.1f);
    EXPECT_EQ(k.shown, box.IsActiveWish()) << k.sector << " " << k.distance;
    EXPECT_EQ(k.check, box.GetCheck()) << k.sector;
    if (k.shown && k.check == 0) {
      EXPECT_EQ(u"3", Text(box.Value()));
      EXPECT_EQ(u"5", Text(box.Target()));
    }
    if (k.shown && k.check == 1) {
      // The time of 8.25 has 8 whole seconds.
      EXPECT_EQ(8, box.Time().GetShownSeconds());
    }
  }
  // ch refers to the shared context, so it is emptied for whatever runs next.
  ch = SKD_HudChallenge();
}

TEST(ChallengeData, TheChallengeRecordReachesTheHudContext) {
  CDB_Challenge challenge;
  CDB_Challenge::SSettings& s = challenge.m_oSettings;
  s.m_fTimeLimit = 90.0f;
  s.CheckBrakingSecs = true;
  s.m_fBrakingSecs = 2.5f;
  s.SpeedCheck = true;
  s.CheckAcrobatics = true;
  const int32_t kinds[] = {CDB_Challenge::CP_WHEELIE, CDB_Challenge::CP_SPEED, CDB_Challenge::CP_DRAW_ONLY,
                           CDB_Challenge::CP_BURNOUT, CDB_Challenge::CP_SKID,  CDB_Challenge::CP_STOPPIE,
                           CDB_Challenge::CP_WHEELIE};
  // Value and text key both follow from the index, so a copied check tells which checkpoint it
  // came from: index 3 has value 40 and key 103.
  for (int i = 0; i < 7; ++i) {
    s.m_aoCheckpoints[i].m_iKind = kinds[i];
    s.m_aoCheckpoints[i].m_fValue = 10.0f * static_cast<float>(i + 1);
    s.m_aoCheckpoints[i].m_oDescription.m_iEntry = 100 + i;
  }
  challenge.m_oOverprint.m_iStartLapCounter = 2;
  challenge.m_iEvaluation = CDB_Challenge::TIME;
  CDB_GameConfig config{};
  config.fSplineThreshOk = 0.4f;
  config.fSplineThreshKO = 0.8f;
  config.SplineColorOK = SDB_Colour{255, 10, 20, 30};
  // Modes 6 and 7 come through as the race kind; mode 9 or a missing challenge gives kind 0 and no
  // checks. The tutorial's two checkpoints make one check, because the second is a speed
  // checkpoint, which the box does not list.
  const struct {
    const char* what;
    int32_t checkpoints, mode;
    bool withChallenge;
    int32_t checks, raceKind;
  } cases[] = {
      {"challenge", 7, 6, true, 4, 6},          // the box holds four checks at most
      {"tutorial", 2, 7, true, 1, 7},
      {"cut count", -3, 6, true, 0, 6},         // a damaged count counts nothing
      {"too many", 99, 6, true, 4, 6},          // never past the record's table
      {"quick race", 7, 9, true, 0, 0},         // not a challenge mode
      {"no challenge", 7, 6, false, 0, 0},
  };
  for (const auto& c : cases) {
    s.m_iCheckpointCount = c.checkpoints;
    SKD_HudContext context;
    // No row expects 3, so a call that left the old count in place would fail every row.
    context.challenge.checkCount = 3;  // left from an earlier race
    KD_HudSetChallenge(context, c.withChallenge ? &challenge : nullptr, c.mode, &config);
    EXPECT_EQ(context.challenge.checkCount, c.checks) << c.what;
    EXPECT_EQ(context.raceKind, c.raceKind) << c.what;
    // The tint comes from the config and is expected in every row, even without a challenge. The
    // colour packs its four bytes in order: 255, 10, 20, 30 becomes FF 0A 14 1E.
    EXPECT_FLOAT_EQ(context.speedTint.low, 0.4f) << c.what;
    EXPECT_EQ(context.speedTint.colours[0], 0xFF0A141Eu) << c.what;
    if (!c.raceKind) {
      EXPECT_FALSE(context.challenge.showBrakingBar) << c.what;
      continue;
    }
    EXPECT_EQ(context.challengeStartLap, 2) << c.what;
    EXPECT_TRUE(context.challenge.showCountDown) << c.what;
    EXPECT_TRUE(context.challenge.showBrakingBar) << c.what;
    EXPECT_FLOAT_EQ(context.challenge.brakingMaximum, 2.5f) << c.what;
    EXPECT_TRUE(context.challenge.speedTint) << c.what;
    // The speed checkpoint is second in the table, so the bar needs a count of at least 2. With -3
    // it stays off although SpeedCheck is set.
    EXPECT_EQ(context.challenge.showCheckSpeed, c.checkpoints >= 2) << c.what;
  }
  // The checks in checkpoint order, the kinds the box does not show skipped.
  s.m_iCheckpointCount = 7;
  SKD_HudContext context;
  KD_HudSetChallenge(context, &challenge, 6, nullptr);
  // Keys 100, 103, 104 and 105 are checkpoints 0, 3, 4 and 5: the speed and draw-only ones are
  // passed over, and the second wheelie at index 6 finds the four places taken.
  const struct {
    int32_t type;
    uint32_t key;
    float target;
  } checks[] = {{1, 100, 10.0f}, {4, 103, 40.0f}, {3, 104, 50.0f}, {2, 105, 60.0f}};
  for (int i = 0; i < 4; ++i) {
    EXPECT_EQ(context.challenge.checks[i].type, checks[i].type) << i;
    EXPECT_EQ(context.challenge.checks[i].name.key, checks[i].key) << i;
    EXPECT_FLOAT_EQ(context.challenge.checks[i].target, checks[i].target) << i;
  }
  // The maximum is the value of the speed checkpoint at index 1, 10 x 2 = 20.
  EXPECT_FLOAT_EQ(context.challenge.checkSpeedMaximum, 20.0f);
}

}  // namespace
