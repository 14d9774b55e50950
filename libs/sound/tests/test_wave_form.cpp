// Wave forms: curve points and their order, gain and frequency evaluation,
// the weight mixes and the update driving a looping sound.
#include <gtest/gtest.h>

#include <limits>
#include <tuple>

#include "SoundFixture.h"
#include "libs/sound/CKD_Sound2D.h"
#include "libs/sound/CKD_WaveForm.h"

namespace soundtest {
namespace {

class WaveFormTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // Gain (0,0) (1000,1) and flat after; frequency 1000 Hz to 7000 Hz over 0..6000.
    m_form.SetGainPoint(6, 1000, 1, true, false);
    for (int i = 5; i >= 1; --i) ASSERT_TRUE(m_form.SetGainPoint(i, 1000, 1, false, false));
    for (int i = 6; i >= 0; --i) m_form.SetFreqPoint(i, 1000.0f * i, 1000.0f * (i + 1), true, false);
    m_form.SetFreqInput(500);
  }
  CKD_WaveForm m_form{"Test"};
};

TEST_F(WaveFormTest, GainCurveWithHoldsWeightsAndLimiter) {
  struct Case {
    const char* name;
    float input, globalWeight, limiter, adjuster, weightInput;
    bool highHold;
    float gain;   // evaluation
    bool active;  // the update plays the sound
  } cases[] = {
      {"middle", 500, 1, 1, 0, 0, false, 0.5f, true},
      {"weighted", 500, 0.5f, 0.8f, 0, 0, false, 0.2f, true},
      {"beyond, no hold", 2000, 1, 1, 0, 0, false, 1.0f, false},
      {"beyond, held", 2000, 0.5f, 1, 0, 0, true, 0.5f, true},
      {"adjuster halves", 1000, 1, 1, 0.5f, 0.25f, false, 0.5f, true},
      {"adjuster beyond", 1000, 1, 1, 0.5f, 0.75f, false, 1.0f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_form.SetGainInput(c.input);
    m_form.SetGainGlobalWeight(c.globalWeight);
    m_form.SetGainLimiter(c.limiter);
    m_form.SetGainWeightAdjuster(c.adjuster);
    m_form.SetGainWeightInput(c.weightInput);
    m_form.SetHolds(false, false, false, c.highHold);
    EXPECT_NEAR(m_form.EvaluateGain(), c.gain, 1e-6f);
    CKD_Sound2D sound;
    m_form.AttachSound(&sound, false);
    m_form.Enable(true);
    m_form.Update(16);
    EXPECT_EQ(sound.IsPlaying(), c.active);
    if (c.active) {
      EXPECT_NEAR(sound.GetGain(), c.gain, 1e-6f);
      EXPECT_TRUE(sound.IsLooping());
    }
    m_form.AttachSound(nullptr, true);
  }
}

TEST_F(WaveFormTest, WeightMixesAndFrequencyClamps) {
  struct Case {
    const char* name;
    float gainWeight, freqWeight, weightInput, threshold;
    bool invertGain, invertFreq;
    float freqInput;
    float gain;
    int32_t freq;
  } cases[] = {
      {"no weight", 0, 0, 0.3f, 0, false, false, 500, 0.5f, 1500},
      {"full gain weight, no input", 1, 0, 0, 0, false, false, 500, 0.0f, 1500},
      {"full gain weight, inverted", 1, 0, 0, 0, true, false, 500, 0.5f, 1500},
      {"half frequency weight", 0, 0.5f, 0.5f, 0, false, false, 500, 0.5f, 1125},
      {"threshold", 1, 0, 0.5f, 0.5f, false, false, 500, 0.0f, 1500},
      {"threshold passed", 1, 0, 0.75f, 0.5f, false, false, 500, 0.25f, 1500},
      {"low clamp", 0, 1, 0.1f, 0, false, false, 500, 0.5f, 200},
      {"inverted frequency", 0, 1, 0.1f, 0, false, true, 1000, 0.5f, 1800},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    m_form.SetGainInput(500);
    m_form.SetGainWeight(c.gainWeight);
    m_form.SetFreqWeight(c.freqWeight);
    m_form.SetGainWeightInput(c.weightInput);
    m_form.SetWeightThreshold(c.threshold);
    m_form.SetInvertedInputs(c.invertFreq, c.invertGain);
    m_form.SetFreqInput(c.freqInput);
    CKD_Sound2D sound;
    m_form.AttachSound(&sound, false);
    m_form.Enable(true);
    m_form.Update(16);
    EXPECT_NEAR(m_form.GetGainOutput(), c.gain, 1e-6f);
    EXPECT_EQ(m_form.GetFreqOutput(), c.freq);
    EXPECT_FLOAT_EQ(sound.GetFreq(), static_cast<float>(c.freq));
    m_form.AttachSound(nullptr, false);
  }
  // A curve of 120 kHz is sent as 99999 Hz.
  m_form.SetFreqPoint(6, 6000, 120000, true, false);
  m_form.SetFreqWeight(0);
  m_form.SetFreqInput(7000);
  m_form.SetHolds(false, true, false, false);
  CKD_Sound2D sound;
  m_form.AttachSound(&sound, false);
  m_form.Update(16);
  EXPECT_EQ(m_form.GetFreqOutput(), CKD_WaveForm::kMaxFrequency);
}

TEST_F(WaveFormTest, PointsKeepTheirOrderUnlessAllowed) {
  CKD_WaveForm f;
  for (int i = 6; i >= 0; --i) ASSERT_TRUE(f.SetGainPoint(i, 100.0f * i, 0.1f * i, false, false)) << i;
  EXPECT_FALSE(f.SetGainPoint(3, 150, 0, false, false));  // below point 2
  float x = 0;
  EXPECT_TRUE(f.GetGainPoint(3, &x, nullptr));
  EXPECT_FLOAT_EQ(x, 300);
  EXPECT_TRUE(f.SetGainPoint(3, 150, 0, false, true));
  EXPECT_TRUE(f.SetGainPoint(3, 700, 0, true, false));
  EXPECT_FALSE(f.SetGainPoint(7, 900, 0, true, true));
  EXPECT_FALSE(f.SetGainPoint(0, -1, 0, false, false));
  EXPECT_FALSE(f.GetGainPoint(7, &x, nullptr));
}

// A whole curve replaces the one before and reports only its own disorder:
// a rising curve written over a fresh or a higher one is not reported.
TEST_F(WaveFormTest, AWholeCurveReportsOnlyItsOwnDisorder) {
  static int s_reports;
  s_reports = 0;
  const ORV::ReportHandler saved = ORV::SetReportHandler([](const char*) { ++s_reports; });
  const float rising[14] = {0, 1, 1000, 2, 2000, 3, 3000, 4, 4000, 5, 5000, 6, 6000, 7};
  const float higher[14] = {9000, 1, 9100, 1, 9200, 1, 9300, 1, 9400, 1, 9500, 1, 9600, 1};
  const float swapped[14] = {0, 1, 3000, 2, 2000, 3, 3000, 4, 4000, 5, 5000, 6, 6000, 7};
  struct Case {
    const char* name;
    const float* before;
    const float* curve;
    bool reported;
  } cases[] = {
      {"rising over a fresh curve", nullptr, rising, false},
      {"rising over a higher curve", higher, rising, false},
      {"points 1 and 2 out of order", nullptr, swapped, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_WaveForm f;
    if (c.before) {
      f.SetFreqCurve(c.before);
      f.SetGainCurve(c.before);
    }
    s_reports = 0;
    f.SetFreqCurve(c.curve);
    f.SetGainCurve(c.curve);
    EXPECT_EQ(s_reports > 0, c.reported);
    float back[14];
    f.GetFreqCurve(back);
    for (int i = 0; i < 14; ++i) EXPECT_FLOAT_EQ(back[i], c.curve[i]) << i;  // stored either way
    f.GetGainCurve(back);
    for (int i = 0; i < 14; ++i) EXPECT_FLOAT_EQ(back[i], c.curve[i]) << i;
  }
  ORV::SetReportHandler(saved);
}

// An input is active inside its curve, ends included, and beyond an end
// only while that end holds; the update plays the sound only while both
// are, at the curves' values, and stops it otherwise.
TEST_F(WaveFormTest, TheUpdatePlaysOnlyWhileBothInputsAreActive) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  // The fixture's gain curve runs 0..1000 (0 to 1), its frequency curve
  // 0..6000 (1000 Hz to 7000 Hz).
  struct Case {
    const char* name;
    float gainInput, freqInput;
    bool lowFreq, highFreq, lowGain, highGain;  // holds
    bool plays;
    float gain;
    int32_t freq;
  } cases[] = {
      {"inside both", 500, 3000, false, false, false, false, true, 0.5f, 4000},
      {"gain below, not held", -10, 3000, false, false, false, false, false, 0, 0},
      {"gain below, held", -10, 3000, false, false, true, false, true, 0.0f, 4000},
      {"gain on its first point", 0, 3000, false, false, false, false, true, 0.0f, 4000},
      {"gain on its last point", 1000, 3000, false, false, false, false, true, 1.0f, 4000},
      {"gain above, held low only", 1500, 3000, false, false, true, false, false, 0, 0},
      {"frequency on its first point", 500, 0, false, false, false, false, true, 0.5f, 1000},
      {"frequency on its last point", 500, 6000, false, false, false, false, true, 0.5f, 7000},
      {"frequency below, not held", 500, -5, false, true, false, false, false, 0, 0},
      {"frequency below, held", 500, -5, true, false, false, false, true, 0.5f, 1000},
      {"frequency above, not held", 500, 6500, true, false, false, false, false, 0, 0},
      {"frequency above, held", 500, 6500, false, true, false, false, true, 0.5f, 7000},
      {"gain no number, held", nan, 3000, true, true, true, true, false, 0, 0},
      {"frequency no number, held", 500, nan, true, true, true, true, false, 0, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    CKD_Sound2D sound;
    m_form.AttachSound(&sound, false);
    m_form.Enable(true);
    m_form.SetHolds(false, false, false, false);
    m_form.SetGainInput(500);
    m_form.SetFreqInput(3000);
    m_form.Update(16);
    ASSERT_TRUE(sound.IsPlaying());
    m_form.SetHolds(c.lowFreq, c.highFreq, c.lowGain, c.highGain);
    m_form.SetGainInput(c.gainInput);
    m_form.SetFreqInput(c.freqInput);
    m_form.Update(16);
    EXPECT_EQ(sound.IsPlaying(), c.plays);
    if (c.plays) {
      EXPECT_NEAR(m_form.GetGainOutput(), c.gain, 1e-6f);
      EXPECT_EQ(m_form.GetFreqOutput(), c.freq);
      EXPECT_FLOAT_EQ(sound.GetFreq(), static_cast<float>(c.freq));
    }
    m_form.AttachSound(nullptr, false);
  }
  // Unordered points (allowed): active between the curve's end points,
  // valued on the first segment holding the input.
  const float unordered[14] = {0, 0, 20, 0.2f, 10, 0.5f, 30, 0.6f, 40, 0.7f, 45, 0.8f, 50, 0.9f};
  m_form.SetGainCurve(unordered);
  m_form.SetHolds(false, false, false, false);
  m_form.SetFreqInput(3000);
  CKD_Sound2D sound;
  m_form.AttachSound(&sound, false);
  for (const auto& [input, plays, gain] :
       {std::tuple{15.0f, true, 0.15f}, std::tuple{42.0f, true, 0.74f}, std::tuple{55.0f, false, 0.0f}}) {
    SCOPED_TRACE(input);
    m_form.SetGainInput(input);
    m_form.Update(16);
    EXPECT_EQ(sound.IsPlaying(), plays);
    if (plays) {
      EXPECT_NEAR(m_form.GetGainOutput(), gain, 1e-5f);
    }
  }
  m_form.AttachSound(nullptr, false);
}

TEST_F(WaveFormTest, InputsMovingEitherWayFindTheirSegment) {
  // Evaluation starts its search where the last input fell: inputs that
  // jump back and forth, onto a step (two points at one x) and onto an
  // end read the same as a first search would.
  const float step[14] = {0, 0, 10, 0.1f, 10, 0.5f, 20, 0.6f, 30, 0.7f, 40, 0.8f, 50, 0.9f};
  // Unordered points (allowed): the first segment holding the input counts.
  const float unordered[14] = {0, 0, 20, 0.2f, 10, 0.5f, 30, 0.6f, 40, 0.7f, 45, 0.8f, 50, 0.9f};
  struct Case {
    const float* curve;
    float input, gain;
  } cases[] = {
      {step, 45, 0.85f}, {step, 5, 0.05f},   {step, 10, 0.5f},     {step, 9.5f, 0.095f}, {step, 25, 0.65f},
      {step, 0, 0.0f},   {step, 49, 0.89f},  {step, 50, 0.9f},     {step, 12, 0.52f},    {step, -1, 0.0f},
      {unordered, 15, 0.15f}, {unordered, 25, 0.575f}, {unordered, 5, 0.05f}, {unordered, 42, 0.74f},
  };
  CKD_WaveForm f;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.curve == step ? "step " : "unordered ") << c.input);
    f.SetGainCurve(c.curve);  // the same curve again keeps nothing from before
    f.SetGainInput(c.input);
    EXPECT_NEAR(f.EvaluateGain(), c.gain, 1e-5f);
  }
  // Moving without a new curve, up and down.
  f.SetGainCurve(step);
  for (const Case& c : cases) {
    if (c.curve != step) continue;
    SCOPED_TRACE(c.input);
    f.SetGainInput(c.input);
    EXPECT_NEAR(f.EvaluateGain(), c.gain, 1e-5f);
  }
}

TEST_F(WaveFormTest, DisablingStopsTheSoundAndLaterUpdatesDoNothing) {
  CKD_Sound2D sound;
  m_form.SetGainInput(500);
  m_form.AttachSound(&sound, false);
  EXPECT_EQ(m_form.GetBaseFrequency(), 22000);  // no wave: the default
  m_form.Update(16);
  EXPECT_FALSE(sound.IsPlaying());  // not enabled yet
  m_form.Enable(true);
  m_form.Update(16);
  ASSERT_TRUE(sound.IsPlaying());
  m_form.Enable(false);
  EXPECT_FALSE(sound.IsPlaying());
  m_form.Update(16);
  EXPECT_FALSE(sound.IsPlaying());
  m_form.Enable(true);
  m_form.SetGainInput(-5);  // outside the curve: stopped
  m_form.Update(16);
  EXPECT_FALSE(sound.IsPlaying());
  m_form.SetOwnerTag(7);
  m_form.AttachSound(nullptr, true);
  EXPECT_EQ(m_form.GetOwnerTag(), -1);
  EXPECT_EQ(m_form.GetSound(), nullptr);
}

}  // namespace
}  // namespace soundtest
