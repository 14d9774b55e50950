// Engine sounds: the engine script and its limits, frequency finishing,
// rpm mapping, gear-shift and exhaust samples of the car kit, and the
// clone the slot table hands to further vehicles.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "RaceAudioFixture.h"
#include "gamelib/raceaudio/CKD_BackFireSound.h"
#include "gamelib/raceaudio/VOS_CarEngineSound.h"
#include "gamelib/raceaudio/VOS_TransmissionSound.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_WaveForm.h"

namespace raceaudiotest {
namespace {

// Reads engine scripts written by Script() and checks what the engine builds from them and how it
// answers rpm, gear and torque. A script is a chain of structures read in order: main, backfire,
// engine wave forms, then transmission wave forms, so a miscount in one shifts all that follow.
// Most tests read a script, set the physical rpm range and limits, and then call the setters;
// SetRpm() and SetGear() act at once, while pitch and backfire need Process(). The results are
// read from the engine's getters or from the fake voices.
class EngineSoundTest : public RaceAudioFixture {
 protected:
  std::string Script(int forms, const std::string& formText, int transmission = 0, const std::string& extraMain = "") {
    // The wave forms refer to these by index: Low 0, High 1, Whine 2.
    const std::string lib = Library("EngineLib", {{"Low"}, {"High"}, {"Whine"}});
    // The script gives no indices for the exhaust and gear samples, so their names decide their
    // use. Pop, at 6, is the one a backfire structure can name by index.
    const std::string kit = Library("Kit", {{"Exhaust1"}, {"EXHAUST_2"}, {"GearUp"}, {"GearDown"},
                                            {"GearUpHiLoad"}, {"GearDownHiLoad"}, {"Pop"}});
    // The two counts must match the structures in formText, engine wave forms first; extraMain
    // adds keys to this main structure.
    std::string s = "TXT1szFileName " + lib + "\nszCarKitFileName " + kit +
                    "\nuiMinRpm 1000\nuiMaxRpm 11000\nuiWaveForms " + std::to_string(forms) +
                    "\niTransmissionWaveforms " + std::to_string(transmission) + "\n" + extraMain + "EndStruct\n";
    s += "EndStruct\n";  // backfire structure: no keys
    return Save("Engine.eng", s + formText);
  }
};

TEST_F(EngineSoundTest, ScriptBuildsWaveFormsAndFinishesFrequencies) {
  // The middle form has no sample and checks that the one after it is still read and finished
  // properly.
  const std::string path = Script(3, WaveFormText(0, 1000, 11000, 0.5f, 2.0f) + WaveFormText(-1, 1000, 11000, 1, 5) +
                                         WaveFormText(1, 1000, 11000, 1, 5));
  VOS_CarEngineSound engine;
  ASSERT_TRUE(engine.ReadScript(path.c_str(), false));
  ASSERT_EQ(engine.GetWaveFormCount(), 3);
  CKD_WaveForm* low = engine.GetWaveForm(0);
  ASSERT_NE(low->GetSound(), nullptr);
  const float base = static_cast<float>(low->GetSound()->GetBaseFrequency());
  float x, y;
  low->GetFreqPoint(0, &x, &y);
  // The file's ratio has become a frequency: 0.5 times the base rate of the form's sample.
  EXPECT_FLOAT_EQ(y, 0.5f * base);
  // A sample index of -1: no sound, and the points stay ratios.
  EXPECT_EQ(engine.GetWaveForm(1)->GetSound(), nullptr);
  engine.GetWaveForm(1)->GetFreqPoint(6, &x, &y);
  EXPECT_FLOAT_EQ(y, 5.0f);
  // Finishing clamps at 100000 Hz.
  engine.GetWaveForm(2)->GetFreqPoint(6, &x, &y);
  // The expectation holds for any base rate: at 22050 Hz, for example, 5 times the rate would be
  // 110250, so 100000 is stored.
  EXPECT_FLOAT_EQ(y, std::min(5.0f * base, 100000.0f));
  EXPECT_EQ(engine.GetExhaustCount(), 2);  // "Exhaust1" and "EXHAUST_2"
}

TEST_F(EngineSoundTest, ExcessWaveFormsAreIgnoredAndTheFileStaysInStep) {
  std::string forms;
  // More forms than the engine keeps. The surplus structures must still be read past, or the
  // transmission would get one of them instead of its own.
  for (int i = 0; i < 13; ++i) forms += WaveFormText(0, 1000, 11000, 1, 1);
  forms += WaveFormText(2, 0, 300, 1, 3);  // the transmission's
  VOS_CarEngineSound engine;
  ASSERT_TRUE(engine.ReadScript(Script(13, forms, 1, "bTransmissionActive 1\n").c_str(), false));
  EXPECT_EQ(engine.GetWaveFormCount(), VOS_CarEngineSound::kMaxWaveForms);
  ASSERT_NE(engine.GetTransmission(), nullptr);
  CKD_WaveForm* whine = engine.GetTransmission()->GetWaveForm(0);
  ASSERT_NE(whine, nullptr);
  ASSERT_NE(whine->GetSound(), nullptr);
  EXPECT_STREQ(whine->GetSound()->GetName(), "Whine");
  float x, y;
  whine->GetFreqPoint(6, &x, &y);
  // Only the transmission's form ends at 300; one of the engine's would give 11000 here.
  EXPECT_FLOAT_EQ(x, 300.0f);

  // A fourth transmission wave form leaves the transmission without any.
  VOS_CarEngineSound four;
  std::string t4 = WaveFormText(0, 1000, 11000, 1, 1);
  for (int i = 0; i < 4; ++i) t4 += WaveFormText(2, 0, 300, 1, 3);
  // Too many transmission forms do not fail the read: the transmission exists but has no wave
  // form.
  ASSERT_TRUE(four.ReadScript(Script(1, t4, 4).c_str(), false));
  ASSERT_NE(four.GetTransmission(), nullptr);
  EXPECT_EQ(four.GetTransmission()->GetWaveForm(0), nullptr);
}

TEST_F(EngineSoundTest, MissingScriptOrLibraryFails) {
  VOS_CarEngineSound missing;
  EXPECT_FALSE(missing.ReadScript(Path("none.eng").c_str(), false));
  VOS_CarEngineSound noLibrary;
  // Both structures are present, so the unknown library is what makes this read fail.
  const std::string path = Save("NoLib.eng", "TXT1szFileName Invalidname!\nuiWaveForms 0\nEndStruct\nEndStruct\n");
  EXPECT_FALSE(noLibrary.ReadScript(path.c_str(), false));
}

TEST_F(EngineSoundTest, RpmIsCappedAndMapped) {
  FakeSoundVehicle other;
  // The cap is 1.1 * 11000 = 12100. Another vehicle's rpm is first scaled by 0.95: 10000 gives
  // 9500, and 20000 gives 19000 and is then capped. In the half range, 3500 lies midway in
  // 1000..6000 and maps to 6000, midway in the sound's 1000..11000. Equal physical limits leave no
  // span to divide by and give the lowest sound rpm.
  struct Case {
    const char* name;
    bool listener;
    int physMin, physMax, input, rpm;
  } cases[] = {
      {"listener over the cap", true, 1000, 11000, 20000, 12100},
      {"other vehicle scaled first", false, 1000, 11000, 10000, 9500},
      {"other vehicle over the cap", false, 1000, 11000, 20000, 12100},
      {"half range", true, 1000, 6000, 3500, 6000},
      {"equal limits: lowest sound rpm", true, 3000, 3000, 5000, 1000},
  };
  VOS_CarEngineSound engine;
  ASSERT_TRUE(engine.ReadScript(Script(1, WaveFormText(0, 1000, 11000, 1, 2)).c_str(), false));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An engine without an owner is treated as the listener's own.
    engine.SetOwner(c.listener ? nullptr : &other.component);
    // Set before the rpm, because SetRpm() maps with the range in force at that moment.
    engine.SetPhysicalRpmRange(c.physMin, c.physMax);
    engine.SetRpm(c.input);
    EXPECT_EQ(engine.GetRpm(), c.rpm);
  }
}

TEST_F(EngineSoundTest, GearShiftsPickTheirSampleByLoad) {
  VOS_CarEngineSound engine;
  ASSERT_TRUE(engine.ReadScript(Script(1, WaveFormText(0, 1000, 11000, 1, 2)).c_str(), false));
  engine.SetPhysicalRpmRange(1000, 11000);
  // The load is the rpm's place in 1000..11000: 3500 gives 0.25 and takes the plain sample, while
  // 4000 gives exactly 0.3 and already counts as high load.
  struct Case {
    const char* name;
    int rpm, from, to;
    const char* sample;  // null: none
  } cases[] = {
      {"up at low load", 3500, 2, 3, "GearUp"},
      {"up at load 0.3", 4000, 2, 3, "GearUpHiLoad"},
      {"down at low load", 2000, 3, 2, "GearDown"},
      {"down under load", 9000, 3, 2, "GearDownHiLoad"},
      {"to neutral", 9000, 3, 0, nullptr},
      {"same gear", 9000, 3, 3, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    engine.SetGear(c.from, true);
    engine.SetRpm(c.rpm);
    // Taken after the starting gear is set, since that call can be a shift of its own and change
    // the slot. The play counts are zeroed here for the same reason.
    const int32_t before = engine.GetLastShiftSlot();
    for (auto& v : m_audio->world.voices) v->plays = 0;
    engine.SetGear(c.to, true);
    if (!c.sample) {
      // A change to neutral or to the same gear must leave the last shift's slot as it was.
      EXPECT_EQ(engine.GetLastShiftSlot(), before);
      continue;
    }
    CKD_Sound* s = engine.GetSound(engine.GetLastShiftSlot());
    ASSERT_NE(s, nullptr);
    EXPECT_STREQ(s->GetName(), c.sample);
    EXPECT_FALSE(s->IsLooping());
    auto voices = Voices(c.sample);
    ASSERT_FALSE(voices.empty());
    EXPECT_EQ(voices.front()->plays, 1);
  }
}

TEST_F(EngineSoundTest, CloneSharesTheLibrariesAndCopiesTheCurves) {
  VOS_CarEngineSound engine;
  ASSERT_TRUE(engine.ReadScript(Script(1, WaveFormText(0, 1000, 11000, 0.5f, 2)).c_str(), false));
  // Counted before cloning: the clone must add one voice of its own for its single wave form, not
  // reuse the original's.
  const int refs = Voices("Low").size();
  // The caller owns the clone, and it is destroyed before the engine it came from.
  std::unique_ptr<VOS_CarEngineSound> clone(engine.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->GetScriptName(), engine.GetScriptName());
  EXPECT_EQ(static_cast<int>(Voices("Low").size()), refs + 1);
  float x0, y0, x1, y1;
  // The fourth of seven points, so the comparison covers the inside of the curve as well as its
  // ends would.
  engine.GetWaveForm(0)->GetFreqPoint(3, &x0, &y0);
  clone->GetWaveForm(0)->GetFreqPoint(3, &x1, &y1);
  EXPECT_FLOAT_EQ(x1, x0);
  EXPECT_FLOAT_EQ(y1, y0);
  EXPECT_EQ(clone->GetExhaustCount(), 2);
}

TEST_F(EngineSoundTest, AnEndedBackfireStaysSilentWhileTheEngineRuns) {
  VOS_CarEngineSound engine;
  const std::string path = Script(1, WaveFormText(0, 1000, 11000, 1, 2), 0, "bHasBackfire 1\n");
  // The backfire structure (the second) names the kit's "Pop".
  std::string text;
  {
    std::ifstream in(path);
    text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  // The 20 characters replaced are the end of the main structure and the empty backfire one, the
  // first place where two EndStruct lines meet. The new text puts sample index 6 between them.
  text.replace(text.find("EndStruct\nEndStruct\n"), 20, "EndStruct\niSampleIndex 6\nEndStruct\n");
  // Writes to the same file that path names, so the read below sees the changed text.
  Save("Engine.eng", text);
  ASSERT_TRUE(engine.ReadScript(path.c_str(), false));
  ASSERT_NE(engine.GetBackFire(), nullptr);
  ASSERT_NE(engine.GetBackFire()->GetSound(), nullptr);
  EXPECT_STREQ(engine.GetBackFire()->GetSound()->GetName(), "Pop");
  engine.SetMaxTorque(200);
  engine.SetMinTorque(-50);
  engine.SetGear(2, true);
  // Each frame is 50 ms and sets the torque again before processing, as a running engine would.
  auto run = [&](float torque, int frames) {
    for (int i = 0; i < frames; ++i) {
      engine.SetTorque(torque);
      engine.Process({0, 0, 0}, {0, 0, 0}, 50, false);
    }
  };
  run(150, 40);  // 2 s under load
  run(-20, 2);   // released: firing
  ASSERT_TRUE(engine.GetBackFire()->GetSound()->IsPlaying());
  EXPECT_GT(engine.GetBackFire()->GetSound()->GetGain(), 0.0f);
  run(12, 1);  // throttle: the firing ends, the loop stays at gain 0
  // Keeps the engine running for another 250 ms, to show that its own processing does not raise
  // the gain of the ended backfire again.
  run(0, 5);
  EXPECT_FLOAT_EQ(engine.GetBackFire()->GetSound()->GetGain(), 0.0f);
}

TEST_F(EngineSoundTest, PitchFollowsRpm) {
  VOS_CarEngineSound engine;
  ASSERT_TRUE(engine.ReadScript(Script(1, WaveFormText(0, 1000, 11000, 0.5f, 2)).c_str(), false));
  engine.SetPhysicalRpmRange(1000, 11000);
  engine.SetMaxTorque(100);
  float previous = 0.0f;
  // The curve gives the ratios 0.5, 0.95, 1.55 and 2 for these speeds, for example 0.5 + 1.5 * 0.3
  // at 4000. The test asks only that each pitch is above the one before.
  for (int rpm : {1000, 4000, 8000, 11000}) {
    SCOPED_TRACE(rpm);
    engine.SetRpm(rpm);
    engine.SetTorque(50);
    engine.Process({0, 0, 0}, {0, 0, 0}, 16, false);
    auto low = Voices("Low", true);
    // One playing voice at every speed: the pitch is changed on the running loop, and no second
    // voice is started.
    ASSERT_EQ(low.size(), 1u);
    EXPECT_GT(low.front()->pitch, previous);
    previous = low.front()->pitch;
  }
  EXPECT_NEAR(previous / Voices("Low", true).front()->pitch, 1.0f, 1e-6f);
}

}  // namespace
}  // namespace raceaudiotest
