// Wheel sounds: the wheel script and its limits, the dominant terrain of
// the other vehicles' model, the player's gravel tail, landings and the
// rear wheel's own samples.
#include <gtest/gtest.h>

#include "RaceAudioFixture.h"
#include "gamelib/raceaudio/VOS_CarWheelsSoundManager.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_WaveForm.h"

namespace raceaudiotest {
namespace {

class WheelSoundTest : public RaceAudioFixture {
 protected:
  // Entries: tarmac (terrain 0, "Roll", priority 1), kerb (terrain 2,
  // "Skid", priority 1), gravel (terrain 5, "Gravel", priority 3).
  std::string Script(const std::string& extraEntries = "", int entries = 3, int forms = 1) {
    const std::string lib = Library("Wheels", {{"Roll"}, {"Roll2"}, {"Gravel"}, {"Land"}, {"Skid"}});
    std::string s = "TXT1szFileName " + lib + "\niTerrains " + std::to_string(entries) + "\niWaveforms " +
                    std::to_string(forms) + "\niBumpIndex 3\nEndStruct\n";
    auto entry = [&](int terrain, int sample, float priority) {
      std::string e = std::to_string(terrain) + "\n";
      for (int j = 0; j < forms; ++j)
        e += WaveFormText(sample, 0, 1, 1, 2, "fPriority " + std::to_string(priority) + "\n");
      return e;
    };
    s += entry(0, 0, 1) + entry(2, 4, 1) + entry(5, 2, 3) + extraEntries;
    return Save("Bike.whl", s);
  }
  void Load(VOS_CarWheelsSoundManager& w, CKD_SoundComponent* owner) {
    ASSERT_TRUE(w.ReadScript(Script().c_str(), false));
    w.SetOwner(owner);
    w.ActivateTVDistances(false);
    w.SetSpeed(100.0f);
  }
  void Status(VOS_CarWheelsSoundManager& w, int front, int rear, float bump = 0.0f) {
    w.SetWheelStatus(0, front, 0.5f, {0, 0, 1}, 0, 0);
    w.SetWheelStatus(1, rear, 0.5f, {0, 0, -1}, 0, bump);
  }
  // Runs ms of 100 ms frames.
  void Run(VOS_CarWheelsSoundManager& w, int ms) {
    for (int t = 0; t < ms; t += 100) w.Process({0, 0, 0}, {0, 0, 0}, 100, false);
  }
};

TEST_F(WheelSoundTest, OtherVehiclesPlayTheDominantTerrainFromTheFrontTable) {
  FakeSoundVehicle other;
  VOS_CarWheelsSoundManager w;
  Load(w, &other.component);
  Status(w, 2, 5);
  Run(w, 100);
  EXPECT_TRUE(w.GetWheel(0)->GetForm(2, 0)->GetSound()->IsPlaying());   // gravel, front table
  EXPECT_FALSE(w.GetWheel(0)->GetForm(1, 0)->GetSound()->IsPlaying());  // kerb
  EXPECT_FALSE(w.GetWheel(1)->GetForm(2, 0)->GetSound()->IsPlaying());
  Status(w, 0, 2);  // equal priorities: the higher intensity wins; both 0.5 -> the front's
  Run(w, 100);
  EXPECT_TRUE(w.GetWheel(0)->GetForm(0, 0)->GetSound()->IsPlaying());
}

TEST_F(WheelSoundTest, GravelFadesOutOverTheTimeSpentOnIt) {
  struct Case {
    const char* name;
    int onGravelMs;
    int fadeMs;
  } cases[] = {{"2 s on gravel", 2000, 3000}, {"0.5 s on gravel", 500, 1500}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    VOS_CarWheelsSoundManager w;
    Load(w, nullptr);  // the player's model
    Status(w, 0, 5);
    Run(w, c.onGravelMs);
    CKD_WaveForm* gravel = w.GetGravelWaveForm();
    ASSERT_NE(gravel, nullptr);
    // Off the gravel the tail fades linearly: half way at half its time.
    Status(w, 0, 0);
    Run(w, c.fadeMs / 2 - 100);
    EXPECT_NEAR(gravel->GetGainGlobalWeight(), 0.5f, 0.05f);
    Run(w, c.fadeMs / 2 - 200);
    EXPECT_TRUE(gravel->GetSound()->IsPlaying());
    Run(w, 300);
    EXPECT_FALSE(gravel->GetSound()->IsPlaying());
  }
}

TEST_F(WheelSoundTest, LandingsPlayOnlyAfterTheSettlingTime) {
  VOS_CarWheelsSoundManager w;
  Load(w, nullptr);
  CKD_Sound3D* landing = w.GetWheel(1)->GetLandingSound();
  ASSERT_NE(landing, nullptr);
  Status(w, 0, 0, 0.05f);
  Run(w, 2400);  // elapsed grows twice per call: 4800 ms
  EXPECT_FALSE(landing->IsPlaying());
  Status(w, 0, 0, 0.0f);
  Run(w, 600);
  Status(w, 0, 0, 0.05f);
  Run(w, 100);
  EXPECT_TRUE(landing->IsPlaying());
  EXPECT_FLOAT_EQ(landing->GetGain(), 0.5f);
}

TEST_F(WheelSoundTest, RearWheelTakesItsOwnVariantAndExcessEntriesAreSkipped) {
  // Entries 3 to 6 after the three of Script(): entry 6 has no wave-form
  // table; the reads must stay in step with the file all the same.
  const std::string extra = "7\n" + WaveFormText(0, 0, 1, 1, 2) + "16\n" + WaveFormText(0, 0, 1, 1, 2);
  const std::string path = Script("3\n" + WaveFormText(4, 0, 1, 1, 2) + "4\n" + WaveFormText(4, 0, 1, 1, 2) + extra, 7);
  VOS_CarWheelsSoundManager w;
  ASSERT_TRUE(w.ReadScript(path.c_str(), false));
  EXPECT_STREQ(w.GetWheel(0)->GetForm(0, 0)->GetSound()->GetName(), "Roll");
  EXPECT_STREQ(w.GetWheel(1)->GetForm(0, 0)->GetSound()->GetName(), "Roll2");
  EXPECT_EQ(w.GetWheel(0)->GetForm(6, 0), nullptr);
  EXPECT_EQ(w.GetWheel(0)->GetID(4), 4);
  EXPECT_EQ(w.GetWheel(0)->GetID(6), 16);

  std::unique_ptr<VOS_CarWheelsSoundManager> clone(w.Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_STREQ(clone->GetWheel(1)->GetForm(0, 0)->GetSound()->GetName(), "Roll2");
  EXPECT_EQ(clone->GetWheel(0)->GetID(2), 5);
}

TEST_F(WheelSoundTest, TooManyWaveFormsPerEntryAreReadPast) {
  VOS_CarWheelsSoundManager w;
  ASSERT_TRUE(w.ReadScript(Script("", 3, 5).c_str(), false));
  EXPECT_NE(w.GetWheel(0)->GetForm(2, 3), nullptr);
  EXPECT_EQ(w.GetWheel(0)->GetID(2), 5);
  EXPECT_FLOAT_EQ(w.GetPriority(2), 3.0f);
}

// Each sample takes its kind's weighting by its name, the rear wheel's
// "<name>2" variant too, in a clone as in the set it was cloned from.
TEST_F(WheelSoundTest, EachSampleKindTakesItsWeighting) {
  const std::string lib = Library("Kinds", {{"Roll"}, {"Brakes"}, {"WetTarmacRoll"}, {"Gravel"}, {"Gravel2"}});
  struct Case {
    int sample;
    int terrain;
    float weight;  // wheels 0.8, brakes 0.5, wet roll 0.25
    bool gravel;
  } cases[] = {
      {0, 0, 0.8f, false}, {1, 0, 0.4f, false}, {2, 16, 0.2f, false}, {2, 0, 0.8f, false}, {3, 0, 0.8f, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("sample " + std::to_string(c.sample) + " on terrain " + std::to_string(c.terrain));
    const std::string path = Save("Kinds.whl", "TXT1szFileName " + lib +
                                                   "\niTerrains 1\niWaveforms 1\nfWetRollAttenuator 0.25\n"
                                                   "EndStruct\n0\n" + WaveFormText(c.sample, 0, 1, 1, 2));
    VOS_CarWheelsSoundManager w;
    ASSERT_TRUE(w.ReadScript(path.c_str(), false));
    std::unique_ptr<VOS_CarWheelsSoundManager> clone(w.Clone());
    ASSERT_NE(clone, nullptr);
    for (VOS_CarWheelsSoundManager* set : {&w, clone.get()}) {
      set->ActivateTVDistances(false);
      set->SetSpeed(100.0f);
      set->SetAttenuationMode(0.8f, 0.5f);
      Status(*set, c.terrain, c.terrain);
      Run(*set, 100);
      CKD_WaveForm* rear = set->GetWheel(1)->GetForm(0, 0);
      ASSERT_NE(rear, nullptr);
      EXPECT_NEAR(rear->GetGainGlobalWeight(), c.weight, 1e-6f);
      EXPECT_EQ(set->GetGravelWaveForm() == rear, c.gravel);
    }
  }
}

}  // namespace
}  // namespace raceaudiotest
