// The exhaust backfire's state machine and the gearbox whine's load weight.
#include <gtest/gtest.h>

#include "RaceAudioFixture.h"
#include "gamelib/raceaudio/CKD_BackFireSound.h"
#include "gamelib/raceaudio/VOS_CarEngineSound.h"
#include "gamelib/raceaudio/VOS_TransmissionSound.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/CKD_WaveForm.h"

namespace raceaudiotest {
namespace {

// Drives a backfire sound and a gearbox whine step by step and checks the numbers they derive from
// torque. The backfire tests build up time under load with Run(), then pass a negative torque,
// which turns that time into a firing with a duration and a gain. The transmission test reads a
// whole engine script, sets torque and its limits on the engine, and reads the weight after
// Update(). Both rely on the base fixture's audio manager, so its SetUp() runs first and its
// TearDown() last.
class BackFireTest : public RaceAudioFixture {
 protected:
  void SetUp() override {
    RaceAudioFixture::SetUp();
    m_lib = CKD_AudioManager::GetInstance()->CreateSoundLib(Library("Kit", {{"Pop"}}).c_str(), true, false);
    ASSERT_NE(m_lib, nullptr);
    m_backfire.SetSound(m_lib->GetSoundTemplate(0)->GetSoundInstance());
    ASSERT_NE(m_backfire.GetSound(), nullptr);
  }
  void TearDown() override {
    // The instance came from the library's template, so it is released before the library is
    // destroyed, and both go before the base class shuts the manager down.
    m_backfire.GetSound()->Release();
    CKD_AudioManager::GetInstance()->DestroySoundLib(m_lib);
    RaceAudioFixture::TearDown();
  }
  // Runs torque for seconds in 50 ms steps.
  void Run(float torque, float seconds) {
    // The small margin keeps rounding in the summed t from adding a step: 3 s gives 60 steps and
    // 0.8 s gives 16.
    for (float t = 0.0f; t < seconds - 1e-4f; t += 0.05f) m_backfire.Process(torque, 0.05f, {}, {});
  }
  CKD_SoundLib* m_lib = nullptr;
  CKD_BackFireSound m_backfire;
};

// The 3 s case expects a third of each range: 0.5 + 29.5 / 3 = 10.33 for the duration in 0.5..30,
// and 0.3 + 0.7 / 3 = 0.533 for the gain in 0.3..1. Nine seconds must stop at the upper ends. The
// -1 values are never compared.
TEST_F(BackFireTest, FiringGrowsWithTheTimeUnderLoad) {
  struct Case {
    const char* name;
    float loadSeconds;
    int state;
    float duration, gain;
  } cases[] = {
      {"3 s under load", 3.0f, CKD_BackFireSound::FIRING, 0.5f + 29.5f / 3.0f, 0.3f + 0.7f / 3.0f},
      {"0.8 s: not enough", 0.8f, CKD_BackFireSound::IDLE, -1, -1},
      {"beyond the longest time", 9.0f, CKD_BackFireSound::FIRING, 30.0f, 1.0f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // All cases share one m_backfire. A zero step must leave no load time behind, or the 3 s of
    // the first case would carry into the 0.8 s case and make it fire.
    m_backfire.Process(0, 0, {}, {});
    Run(150.0f, c.loadSeconds);
    m_backfire.Process(-20.0f, 0.05f, {}, {});
    EXPECT_EQ(m_backfire.GetState(), c.state);
    if (c.state == CKD_BackFireSound::FIRING) {
      EXPECT_NEAR(m_backfire.GetDuration(), c.duration, 0.06f);
      EXPECT_NEAR(m_backfire.GetGain(), c.gain, 0.01f);
      // The release step above only has to change the state; the sound is checked after one more
      // step.
      m_backfire.Process(-20.0f, 0.05f, {}, {});
      EXPECT_TRUE(m_backfire.GetSound()->IsPlaying());
      // Throttle again: the firing ends at once, the loop stays at gain 0.
      m_backfire.Process(12.0f, 0.05f, {}, {});
      EXPECT_EQ(m_backfire.GetState(), CKD_BackFireSound::IDLE);
      EXPECT_FLOAT_EQ(m_backfire.GetSound()->GetGain(), 0.0f);
    }
    m_backfire.Process(0, 0, {}, {});
  }
}

// With both limits at 1 s the span between them is zero, so a fraction of it would be 0 / 0. The
// lowest gain and duration are expected instead, and a NaN would fail both comparisons.
TEST_F(BackFireTest, EqualTimeLimitsDoNotDivideByZero) {
  m_backfire.SetTimeTreshold(1.0f);
  m_backfire.SetMaxTimeValueAccumulator(1.0f);
  Run(150.0f, 2.0f);
  m_backfire.Process(-20.0f, 0.05f, {}, {});
  EXPECT_EQ(m_backfire.GetState(), CKD_BackFireSound::FIRING);
  EXPECT_FLOAT_EQ(m_backfire.GetGain(), 0.3f);
  EXPECT_FLOAT_EQ(m_backfire.GetDuration(), 0.5f);
}

class TransmissionTest : public RaceAudioFixture {};

TEST_F(TransmissionTest, WeightUnderLoadAndEngineBraking) {
  const std::string lib = Library("Gear", {{"Whine"}});
  // The first EndStruct closes the engine's main structure and the second an empty backfire one.
  // With no engine wave forms, the structure that follows belongs to the transmission.
  std::string s = "TXT1szFileName " + lib +
                  "\nuiWaveForms 0\niTransmissionWaveforms 1\nbTransmissionActive 1\nbOscillatorActive 0\n"
                  "EndStruct\nEndStruct\n" + WaveFormText(0, 0, 300, 1, 2);
  VOS_CarEngineSound engine;
  ASSERT_TRUE(engine.ReadScript(Save("Gear.eng", s).c_str(), false));
  VOS_TransmissionSound* t = engine.GetTransmission();
  ASSERT_NE(t, nullptr);
  // The weight is torque over the limit of the same sign: 50 / 100 and -25 / -50 both give 0.5. A
  // negative limit of 0 must give 0, and a zero oscillator period or divisor must not disturb the
  // result.
  struct Case {
    const char* name;
    float maxTorque, minTorque, torque;
    bool oscillator;
    int32_t period, divisor;
    float weight;
  } cases[] = {
      {"half load", 100, -50, 50, false, 1000, 50, 0.5f},
      {"braking", 100, -50, -25, false, 1000, 50, 0.5f},
      {"braking, no negative limit", 100, 0, -25, false, 1000, 50, 0.0f},
      {"oscillator with a zero period", 100, -50, -25, true, 0, 50, 0.5f},
      {"oscillator with a zero divisor", 100, -50, -25, true, 1000, 0, 0.5f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.SetMaxTorque(c.maxTorque);
    engine.SetMinTorque(c.minTorque);
    // The engine and transmission are shared by the cases, so every input is set again in each
    // round.
    engine.SetGear(2, true);
    engine.SetTorque(c.torque);
    t->SetOscillatorActive(c.oscillator);
    t->SetOscillatorPeriod(c.period);
    t->SetRpmDivisor(c.divisor);
    t->Update(16);
    EXPECT_NEAR(t->GetLastWeight(), c.weight, 1e-5f);
  }
}

}  // namespace
}  // namespace raceaudiotest
