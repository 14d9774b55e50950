// The pads' rumble effects: curves, slots, fading and looping effects, the
// motors they drive, and effect files with missing or odd parts.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "gamelib/vehicles/vehicle/CRumbleManager.h"
#include "gamelib/vehicles/vehicle/IKD_PadMotors.h"

namespace {

// Keeps the last SetMotors call and counts them all, so a test can tell an update that sent zeros
// from one that sent nothing.
struct RumbleMotorLog : IKD_PadMotors {
  void SetMotors(int p, int count, const float* values, uint32_t ms) override {
    pad = p;
    motors.assign(values, values + count);
    milliseconds = ms;
    ++calls;
  }
  int pad = -1, calls = 0;
  std::vector<float> motors;
  uint32_t milliseconds = 0;
};

// The effects have 2, 1, 0 and 3 channels, which is where the maximum of 3 comes from; the empty
// second channel of "Odd" still takes its number.
const char* kEffects =
    "<Effects>"
    "<Effect name=\"Ramp\"><C><P val=\"0\"/><P val=\"1\"/></C><C><P val=\"1\"/><P val=\"1\"/></C></Effect>"
    "<Effect name=\"Flat\"><C><P val=\"0.5\"/><P val=\"0.5\"/></C></Effect>"
    "<Effect name=\"Empty\"/>"
    "<Effect name=\"Odd\"><C><P/><P val=\"x\"/><P val=\"0.25\"/></C><C/><C><P val=\"2\"/></C></Effect>"
    "</Effects>";

struct Rumble : ::testing::Test {
  Rumble() { EXPECT_TRUE(rumble.LoadEffectsFromText(kEffects, std::strlen(kEffects))); }
  CRumbleManager rumble;
  RumbleMotorLog log;
};

TEST(RumbleCurve, LinevalClampsAndInterpolates) {
  const float peak[] = {0.0f, 1.0f, 0.0f};
  const float single[] = {0.7f};
  struct Case {
    float x;
    int count;
    const float* curve;
    float want;
  };
  // x runs from 0 to 1 over the whole curve: with 3 points, 0.25 * 2 = 0.5 lies halfway between
  // the first two values, 0 and 1, giving 0.5. Outside that range the end values hold; no points
  // or no curve gives 0.
  for (const Case c : {Case{0.5f, 3, peak, 1.0f}, Case{1.0f, 3, peak, 0.0f}, Case{-2.0f, 3, peak, 0.0f},
                       Case{0.25f, 3, peak, 0.5f}, Case{9.0f, 1, single, 0.7f}, Case{0.5f, 0, peak, 0.0f},
                       Case{0.5f, 3, nullptr, 0.0f}})
    EXPECT_FLOAT_EQ(CRumbleManager::lineval(c.x, c.count, c.curve), c.want) << c.x << " " << c.count;
}

TEST_F(Rumble, FileRulesForChannelsValuesAndNames) {
  EXPECT_EQ(rumble.GetEffectCount(), 4);
  EXPECT_EQ(rumble.GetChannelMaximum(), 3);  // "Odd" has three; "Empty" changes nothing
  ASSERT_NE(rumble.FindEffect("Empty"), nullptr);
  EXPECT_TRUE(rumble.FindEffect("Empty")->empty());
  const auto& odd = *rumble.FindEffect("Odd");
  ASSERT_EQ(odd.size(), 3u);
  EXPECT_EQ(odd[0].m_afCurve, (std::vector<float>{0.0f, 0.0f, 0.25f}));  // missing and unreadable are 0
  EXPECT_EQ(odd[2].m_iChannel, 3);
  CRumbleManager bad;
  EXPECT_FALSE(bad.LoadEffectsFromText("<Effects><Effect", 16));
  EXPECT_FALSE(bad.LoadEffectsFromText("", 0));
  EXPECT_FALSE(bad.IsLoaded());
}

TEST_F(Rumble, SlotsDurationsAndPads) {
  // Repeats of one effect take a slot each instead of restarting the first, and the fourth request
  // must leave all three slots occupied.
  for (int i = 0; i < 4; ++i) rumble.PlayEffect("Flat", 2, 1.0f, 5.0f);
  for (int s = 0; s < 3; ++s) EXPECT_GE(rumble.GetSlot(2, s).m_iEffectId, 0);
  rumble.StopPad(2);
  rumble.PlayEffect("Flat", 2, 1.0f, 0.0f);  // no duration: never started
  EXPECT_LT(rumble.GetSlot(2, 0).m_iEffectId, 0);
  for (int pad : {-1, 16, 99}) rumble.PlayEffect("Flat", pad, 1.0f, 1.0f);  // refused, nothing touched
  rumble.PlayEffect("Flat", 3, -1.0f, 1.0f);
  EXPECT_LT(rumble.GetSlot(3, 0).m_iEffectId, 0);
  rumble.PlayEffect(CRumbleManager::EffectName(CRumbleManager::KIND_STEER), 3, 1.0f, 1.0f);
  EXPECT_LT(rumble.GetSlot(3, 0).m_iEffectId, 0);
  rumble.UpdatePad(&log, 16, 0.1f);
  EXPECT_EQ(log.calls, 0);
}

TEST_F(Rumble, TimedEffectsFadeAndLoopingEffectsKeepTheirStrength) {
  // A timed "Ramp" of 2 s: after one second its curve at 1.0 scaled by 0.5.
  rumble.PlayEffect("Ramp", 0, 1.0f, 2.0f);
  // Seven steps of 0.125 s, exact in binary, make 0.875 s and leave 1.125 s of the 2. The curve is
  // read at the elapsed seconds, not at the share of the duration, so the first motor gets 0.875 *
  // 0.5625, about 0.492.
  const float dt = 0.125f;
  for (int i = 0; i < 7; ++i) rumble.UpdatePad(&log, 0, dt);
  // "Ramp" has only two channels: the number of motors follows the largest channel count in the
  // loaded file.
  ASSERT_EQ(log.motors.size(), 3u);
  EXPECT_FLOAT_EQ(log.motors[0], 0.875f * (1.125f / 2.0f));
  EXPECT_FLOAT_EQ(log.motors[1], 1.125f / 2.0f);
  EXPECT_EQ(log.milliseconds, 125u);
  // It ends with its duration.
  for (int i = 0; i < 10; ++i) rumble.UpdatePad(&log, 0, dt);
  // By now 17 steps make 2.125 s. Later updates still send zeros, so the motors stop instead of
  // holding their last strength.
  EXPECT_LT(rumble.GetSlot(0, 0).m_iEffectId, 0);
  EXPECT_EQ(log.motors, std::vector<float>(3, 0.0f));

  // A looping one keeps its multiplier until its slot is freed.
  rumble.PlayEffect("Flat", 1, 0.8f, -1.0f);
  for (int i = 0; i < 40; ++i) rumble.UpdatePad(&log, 1, 0.1f);
  EXPECT_GE(rumble.GetSlot(1, 0).m_iEffectId, 0);
  // The negative duration makes it loop: after 4 s the strength is still 0.8 * 0.5 = 0.4, with no
  // fade.
  EXPECT_NEAR(log.motors[0], 0.4f, 1e-6f);
  rumble.StopPad(1);
  rumble.UpdatePad(&log, 1, 0.1f);
  EXPECT_EQ(log.motors[0], 0.0f);
}

}  // namespace
