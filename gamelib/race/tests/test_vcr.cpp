// The replay transport: speeds, pauses and the sound that follows them,
// through a race without a track and a mixer that keeps what it was told.
#include <gtest/gtest.h>

#include <string>

#include "gamelib/race/CAbsRace.h"
#include "gamelib/race/CKD_VCR.h"
#include "gamelib/race/IKD_ReplayMixer.h"

namespace {

// The three overrides are stubs, since the transport under test needs only the race's time
// multiplier, pause state and listeners.
class BareRace : public CAbsRace {
 public:
  bool LoadTrack() override { return false; }
  void PlaceVehiclesOnGrid() override {}
  void BindVehicleControls(int32_t) override {}
};

// Both switches start on, so a test can see the transport turn the race sounds off; flushes are
// counted because their number is checked too.
class LoggingMixer : public IKD_ReplayMixer {
 public:
  void SetRaceSounds(bool on) override { raceOn = on; }
  void SetMusic(bool on) override { musicOn = on; }
  void Flush() override { ++flushes; }
  bool raceOn = true;
  bool musicOn = true;
  int flushes = 0;
};

struct Vcr : ::testing::Test {
  Vcr() { vcr.SetMixer(&mixer); }
  BareRace race;
  LoggingMixer mixer;
  // Declared after the race and the mixer, so it is built last and destroyed first, while both
  // objects it points to still exist.
  CKD_VCR vcr{&race};
};

TEST_F(Vcr, SpeedButtonsToggleAndKeepTheSoundWithNormalSpeed) {
  struct Step {
    void (CKD_VCR::*press)();
    int32_t index;
    bool sound;
  };
  // The rows share one transport and each starts from the state the row before left, so their
  // order matters. Index 3 is normal speed, 2 slow and 4 fast.
  const Step steps[] = {
      {&CKD_VCR::PlaySlow, 2, false}, {&CKD_VCR::PlaySlow, 3, true},  // twice: back to normal, sound on
      {&CKD_VCR::PlaySlow, 2, false}, {&CKD_VCR::PlayFast, 4, false}, // slow then fast: sound stays off
      {&CKD_VCR::Play, 3, true},      {&CKD_VCR::PlayFast, 4, false},
      {&CKD_VCR::Pause, 3, false},    {&CKD_VCR::Play, 3, true},      // a pause never keeps the speed
  };
  for (const Step& s : steps) {
    (vcr.*s.press)();
    EXPECT_EQ(race.GetTimeMultiplierIndex(), s.index);
    EXPECT_EQ(mixer.raceOn, s.sound);
  }
  EXPECT_TRUE(vcr.IsRaceRunning());
  vcr.PlaySlow();
  EXPECT_TRUE(vcr.IsSlowMotion());
  vcr.PlayFast();
  EXPECT_TRUE(vcr.IsFastForward());
  vcr.Pause();
  EXPECT_FALSE(vcr.IsRaceRunning());
  // The pause dropped the fast speed as well, so neither query holds.
  EXPECT_FALSE(vcr.IsFastForward());
}

TEST_F(Vcr, TheEndOfAPlaybackPausesOnlyInRestartMode) {
  vcr.Restart(false);
  EXPECT_TRUE(race.HasListener(&vcr));
  // Read after Restart, so that only the flushes of OnRaceEnd are counted.
  const int flushes = mixer.flushes;
  vcr.OnRaceEnd();
  EXPECT_TRUE(vcr.IsEnded());
  EXPECT_FALSE(vcr.IsPausedAtEnd());
  EXPECT_TRUE(vcr.IsRaceRunning());
  EXPECT_EQ(mixer.flushes, flushes + 3);

  // The second Restart has to clear the ended state left by the first playback.
  vcr.Restart(true);
  EXPECT_FALSE(vcr.IsEnded());
  vcr.OnRaceEnd();
  EXPECT_TRUE(vcr.IsPausedAtEnd());
  EXPECT_FALSE(vcr.IsRaceRunning());
  EXPECT_EQ(race.GetTimeMultiplierIndex(), 3);
  EXPECT_TRUE(mixer.musicOn);
}

// SetMixer is not called here: speed changes and pauses must still reach the race.
TEST(VcrWithoutMixer, GoesOnWithoutSound) {
  BareRace race;
  CKD_VCR vcr(&race);
  vcr.PlayFast();
  EXPECT_EQ(race.GetTimeMultiplierIndex(), 4);
  vcr.Pause();
  EXPECT_TRUE(race.IsPaused());
}

}  // namespace
