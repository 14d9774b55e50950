// Environment sounds: the environment script and its mobile sounds, range,
// start delays and loops, the crowd levels by race position, spot sounds
// and the live-component gain division.
#include <gtest/gtest.h>

#include <limits>

#include "RaceAudioFixture.h"
#include "engine/runtime/SoundListener.h"
#include "engine/runtime/XSound3D.h"
#include "gamelib/database/master/CDB_QRBDatabase.h"
#include "gamelib/database/master/DBTypes.h"
#include "gamelib/raceaudio/CKD_EnvironmentSound.h"
#include "gamelib/raceaudio/CKD_EnvironmentSoundComponent.h"
#include "gamelib/raceaudio/CKD_MobileSound.h"
#include "libs/sound/CKD_Sound.h"

namespace raceaudiotest {
namespace {

// One sound record: a place at x on the x axis.
std::string Record(float x, int loops = 11, int delay = 0, float maxDist = 50, float minDist = 5) {
  return "szEnvSoundName Stand\nvPosition " + std::to_string(x) + " 0 0\nfMaxDist " + std::to_string(maxDist) +
         "\nfMinDist " + std::to_string(minDist) + "\nfGain 0.8\niLoopsNumber " + std::to_string(loops) +
         "\niDelay " + std::to_string(delay) + "\nEndStruct\n";
}

class EnvironmentSoundTest : public RaceAudioFixture {
 protected:
  void SetUp() override {
    RaceAudioFixture::SetUp();
    m_db = CDB_QRBDatabase::Create();
    ASSERT_NE(m_db, nullptr);
    m_db->m_eGameMode = DB::QUICKRACE;
    CKD_SoundManager::GetInstance()->SetRace(&m_race);
    m_race.started = false;
    m_player.state.m_uRaceFlags = 1;
    m_player.state.m_fRaceProgress = 50.0f;
    m_player.state.m_iRacePosition = 1;
  }
  void TearDown() override {
    CKD_SoundManager::DestroyInstance();
    CDB_QRBDatabase::Destroy();
    RaceAudioFixture::TearDown();
  }
  // Templates: 0 the level-1 loop, 1 the level-0 loop, 2 the spot sound.
  std::string Script(const std::vector<std::string>& records, const std::string& lib = "") {
    const std::string library = lib.empty() ? Library("Env", {{"Loud"}, {"Calm"}, {"Cheer"}}) : lib;
    std::string s = "TXT1iEnvSoundsNumber " + std::to_string(records.size()) + "\nszLibFileName " + library +
                    "\nEndStruct\n";
    for (const std::string& r : records) s += r;
    return Save("Track.env", s);
  }
  // Read, attached to the player and past its six quiet updates.
  void Load(CKD_EnvironmentSoundComponent& env, const std::vector<std::string>& records) {
    ASSERT_TRUE(env.ReadScript(Script(records).c_str(), -1, false));
    env.AttachTarget(true, &m_player.component);
    for (int i = 0; i <= CKD_EnvironmentSoundComponent::kStartDelay; ++i) env.Update(0);
  }
  void Listen(float x) { CKD_AudioManager::GetInstance()->GetListener()->SetPosition({x, 0.0f, 0.0f}); }
  void Run(CKD_EnvironmentSoundComponent& env, int ms, int step = 100) {
    for (int t = 0; t < ms; t += step) env.Update(step);
  }
  int Plays(const std::string& sample) const {
    int n = 0;
    for (auto& v : Voices(sample)) n += v->plays;
    return n;
  }
  bool Playing(const std::string& sample) const { return !Voices(sample, true).empty(); }

  CDB_QRBDatabase* m_db = nullptr;
  FakeSoundRace m_race;
  FakeSoundVehicle m_player;
};

TEST_F(EnvironmentSoundTest, SoundsInRangeStartAndLeavingStopsThem) {
  CKD_EnvironmentSoundComponent env;
  Listen(100.0f);
  Load(env, {Record(0)});
  Run(env, 100);
  EXPECT_FALSE(Playing("Calm"));
  Listen(10.0f);
  Run(env, 100);
  EXPECT_TRUE(Playing("Calm"));  // level 0: the leader
  EXPECT_TRUE(Voices("Calm")[0]->loop);
  Listen(60.0f);
  Run(env, 100);
  EXPECT_FALSE(Playing("Calm"));
  EXPECT_EQ(env.GetSound(0)->GetLevel(), -1);
}

TEST_F(EnvironmentSoundTest, DelayedSoundsRepeatAfterEachEnd) {
  CKD_EnvironmentSoundComponent env;
  Listen(0.0f);
  Load(env, {Record(0, 11, 500)});
  Run(env, 400);
  EXPECT_EQ(Plays("Calm"), 0);
  Run(env, 200);
  EXPECT_EQ(Plays("Calm"), 1);
  EXPECT_FALSE(Voices("Calm")[0]->loop);
  // The voice ends: 500 ms later it starts again.
  Voices("Calm")[0]->status = ORV::eSoundStatus_Stopped;
  Run(env, 400);
  EXPECT_EQ(Plays("Calm"), 1);
  Run(env, 200);
  EXPECT_EQ(Plays("Calm"), 2);
}

TEST_F(EnvironmentSoundTest, CountedLoopsWaitUntilTheRangeIsLeft) {
  CKD_EnvironmentSoundComponent env;
  Listen(0.0f);
  Load(env, {Record(0, 2)});
  Run(env, 300);
  EXPECT_EQ(Plays("Calm"), 0);  // the play count already equals the loops
  Listen(100.0f);
  Run(env, 100);
  Listen(0.0f);
  Run(env, 100);
  EXPECT_EQ(Plays("Calm"), 1);
}

TEST_F(EnvironmentSoundTest, LevelsFollowTheRacePosition) {
  // Default thresholds: low 2, high (off) 6.
  struct Case {
    int mode, session, position;
    float progress;
    int level;
  } cases[] = {
      {DB::QUICKRACE, 0, 1, 50.0f, 0},   {DB::QUICKRACE, 0, 4, 50.0f, 1},   {DB::QUICKRACE, 0, 9, 50.0f, 2},
      {DB::QUICKRACE, 0, 9, 30.0f, 0},   {DB::QUICKRACE, 0, 2, 50.0f, 0},   {DB::QUICKRACE, 0, 6, 50.0f, 0},
      {DB::TIMEATTACK, 0, 1, 50.0f, 1},  {DB::WEEKEND, DB::RACE_2, 4, 50.0f, 1},
      {DB::WEEKEND, DB::QUALIFYING_1, 1, 50.0f, 1}, {DB::WEEKEND, DB::SESSION_END, 4, 50.0f, 1},
      {DB::ATTRACT, 0, 9, 50.0f, 1},
  };
  CKD_EnvironmentSoundComponent env;
  env.AttachTarget(true, &m_player.component);
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.mode) + "/" + std::to_string(c.session) + " p" + std::to_string(c.position));
    m_db->m_eGameMode = c.mode;
    m_db->m_eRaceSession = c.session;
    m_player.state.m_iRacePosition = c.position;
    m_player.state.m_fRaceProgress = c.progress;
    EXPECT_EQ(env.ComputeLevel(), c.level);
  }
}

TEST_F(EnvironmentSoundTest, LosingAndGainingPlacesSwitchesTheLoops) {
  CKD_EnvironmentSoundComponent env;
  Listen(0.0f);
  m_db->m_eGameMode = DB::TUTORIAL;  // evaluated, never forced, no spot events
  Load(env, {Record(0)});
  Run(env, 100);
  ASSERT_TRUE(Playing("Calm"));
  // Worse: level 1, and the level-0 loop goes on.
  m_player.state.m_iRacePosition = 4;
  Run(env, 100);
  EXPECT_EQ(env.GetSound(0)->GetLevel(), 1);
  EXPECT_TRUE(Playing("Calm"));
  EXPECT_FALSE(Playing("Loud"));
  // Level 2 starts nothing; the playing loop keeps playing.
  m_player.state.m_iRacePosition = 9;
  Run(env, 100);
  EXPECT_TRUE(Playing("Calm"));
  EXPECT_EQ(Plays("Loud"), 0);
  // Back to the lead from level 1: the spot sound, once.
  m_player.state.m_iRacePosition = 4;
  Run(env, 100);
  m_player.state.m_iRacePosition = 1;
  Run(env, 100);
  EXPECT_EQ(Plays("Cheer"), 1);
  EXPECT_EQ(env.GetSound(0)->GetLevel(), 0);
}

// The voices' state is read once a frame and again after a level change
// started a loop: the loop just started is updated as playing, so it keeps
// following the mixer in the frames after.
TEST_F(EnvironmentSoundTest, ALoopStartedByALevelChangeFollowsTheMixer) {
  CKD_EnvironmentSoundComponent env;
  Listen(0.0f);
  m_db->m_eGameMode = DB::TUTORIAL;
  m_player.state.m_iRacePosition = 4;  // level 1: the level-1 loop
  Load(env, {Record(0), Record(1)});
  Run(env, 100);
  ASSERT_TRUE(Playing("Loud"));
  ASSERT_FALSE(Playing("Calm"));
  m_player.state.m_iRacePosition = 1;  // the lead: the level-0 loop starts
  Run(env, 100);
  ASSERT_TRUE(Playing("Calm"));
  const int category = env.GetSound(0)->GetSound(CKD_EnvironmentSound::SLOT_LEVEL0)->GetCategory();
  Run(env, 100);
  const auto before = Voices("Calm");
  ASSERT_EQ(before.size(), 2u);
  const float volumes[2] = {before[0]->volume, before[1]->volume};
  ASSERT_GT(volumes[0], 0.0f);
  CKD_AudioManager::GetInstance()->GetMixer()->SetMasterVolume(category, 0.5f);
  Run(env, 100);
  for (int i = 0; i < 2; ++i) EXPECT_NEAR(before[i]->volume, 0.5f * volumes[i], 1e-6f) << i;
  EXPECT_EQ(before[0]->plays + before[1]->plays, 2);
}

TEST_F(EnvironmentSoundTest, ARaceEventReachesOnlyTheFirstSoundThatAsks) {
  CKD_EnvironmentSoundComponent env;
  Listen(0.0f);
  Load(env, {Record(0), Record(1)});
  Run(env, 100);
  m_race.started = true;  // the start: a spot event
  Run(env, 100);
  auto cheers = Voices("Cheer");
  ASSERT_EQ(cheers.size(), 2u);
  EXPECT_EQ(cheers[0]->plays + cheers[1]->plays, 1);
}

TEST_F(EnvironmentSoundTest, SpotPitchesVaryAroundTheSoundsOwnAndRepeatAfterReset) {
  CKD_EnvironmentSoundComponent env;
  Load(env, {Record(0)});
  CKD_EnvironmentSound& s = *env.GetSound(0);
  CKD_Sound* spot = s.GetSound(CKD_EnvironmentSound::SLOT_SPOT);
  ASSERT_NE(spot, nullptr);
  const float own = s.GetSpotFrequency();
  ASSERT_GT(own, 0.0f);
  s.Reset();
  float runs[2][4];
  for (float* out : runs) {
    for (int i = 0; i < 4; ++i) {
      s.PlaySpot();
      out[i] = spot->GetFreq();
      s.stop();  // clears the spot's played flag
      EXPECT_GE(out[i], 0.9f * own);
      EXPECT_LE(out[i], 1.1f * own);
    }
    s.Reset();
  }
  for (int i = 0; i < 4; ++i) EXPECT_FLOAT_EQ(runs[0][i], runs[1][i]);
}

TEST_F(EnvironmentSoundTest, GainsAreSharedBetweenLiveComponents) {
  CKD_EnvironmentSoundComponent env;
  Load(env, {Record(0)});
  CKD_EnvironmentSound& s = *env.GetSound(0);
  struct Case {
    float distance, alone;
  } cases[] = {{2.0f, 0.8f}, {27.5f, 0.4f}, {50.0f, 0.0f}, {60.0f, 0.0f}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.distance);
    s.UpdateGainByDistance(c.distance);
    EXPECT_NEAR(s.GetSound(0)->GetGain(), c.alone, 1e-4f);
    CKD_EnvironmentSoundComponent second;
    s.UpdateGainByDistance(c.distance);
    EXPECT_NEAR(s.GetSound(0)->GetGain(), c.alone / 2.0f, 1e-4f);
  }
  s.SetGain(0.8f);  // the 3-D gain as well
  EXPECT_NEAR(s.GetSound(0)->GetGain(), 0.8f, 1e-4f);
  // Equal distances: a step at the distance, no division by zero.
  s.SetMaxDist(5.0f);
  s.UpdateGainByDistance(5.0f);
  EXPECT_NEAR(s.GetSound(0)->GetGain(), 0.8f, 1e-4f);
}

TEST_F(EnvironmentSoundTest, ScriptLimitsAndMobileSounds) {
  Save("Track.xml",
       "<MobileSounds><Other/><Other/><MobileSound><iSoundIndex>0</iSoundIndex><fMaxDist>-5</fMaxDist>"
       "<fAttenuator>0.5</fAttenuator></MobileSound></MobileSounds>");
  std::vector<std::string> records(105, Record(0));
  CKD_EnvironmentSoundComponent env;
  ASSERT_TRUE(env.ReadScript(Script(records).c_str(), -1, false));
  EXPECT_EQ(env.GetSoundCount(), CKD_EnvironmentSoundComponent::kSounds);
  EXPECT_EQ(env.GetMobileSound(0), nullptr);
  EXPECT_EQ(env.GetMobileSound(1), nullptr);
  ASSERT_NE(env.GetMobileSound(2), nullptr);
  EXPECT_EQ(env.GetMobileSound(2)->m_fMaxDist, 100.0f);
  EXPECT_EQ(env.GetMobileSound(2)->m_fAttenuator, 0.5f);
  EXPECT_EQ(env.GetMobileSound(2)->m_iTarget, -1);  // no world to bind it: it never plays
  // Without the mobile file the environment sounds still load.
  std::filesystem::remove(Path("Track.xml"));
  std::filesystem::remove(Path("Track.bml"));
  CKD_EnvironmentSoundComponent plain;
  EXPECT_TRUE(plain.ReadScript(Script({Record(0)}).c_str(), -1, false));
  EXPECT_EQ(plain.GetSoundCount(), 1);
  // A missing script, an empty path.
  CKD_EnvironmentSoundComponent missing;
  EXPECT_FALSE(missing.ReadScript(Path("none.env").c_str(), -1, false));
  EXPECT_FALSE(missing.ReadScript("", -1, false));
}

// A sound count read from the file is bounded by what the file holds: the
// five-byte binary script (count 0x7FFFFFFF) once read on past its end for
// minutes.
TEST_F(EnvironmentSoundTest, ACountBeyondTheFileStopsAtItsEnd) {
  const std::string binary("1\xFF\xFF\xFF\x7F", 5);
  const std::string text = "TXT1iEnvSoundsNumber 2147483647\nszLibFileName " +
                           Library("Env", {{"Loud"}, {"Calm"}, {"Cheer"}}) + "\nEndStruct\n" + Record(0);
  for (const std::string& script : {binary, text}) {
    CKD_EnvironmentSoundComponent env;
    env.ReadScript(Save("Cut.env", script).c_str(), -1, false);
    EXPECT_LE(env.GetSoundCount(), 1);
  }
}

TEST_F(EnvironmentSoundTest, MobileSoundsFollowTheirAnimatedObjects) {
  // Slot 0 is bound to the helicopter, slot 1 to an object the track lacks.
  Save("Track.xml",
       "<MobileSounds>"
       "<MobileSound><szAnimName>helicopter</szAnimName><iSoundIndex>2</iSoundIndex><fMinDist>5</fMinDist>"
       "<fMaxDist>150</fMaxDist><fAttenuator>0.7</fAttenuator></MobileSound>"
       "<MobileSound><szAnimName>Train</szAnimName><iSoundIndex>2</iSoundIndex></MobileSound>"
       "</MobileSounds>");
  const float nan = std::numeric_limits<float>::quiet_NaN();
  m_race.targets = {{"Flag", {0, 0, 0}}, {"Helicopter", {40, 30, -10}}};
  CKD_EnvironmentSoundComponent env;
  Listen(0.0f);
  Load(env, {Record(500)});
  CKD_MobileSound* heli = env.GetMobileSound(0);
  CKD_MobileSound* train = env.GetMobileSound(1);
  ASSERT_NE(heli, nullptr);
  ASSERT_NE(train, nullptr);
  EXPECT_EQ(heli->m_iTarget, 1);
  EXPECT_EQ(train->m_iTarget, -1);
  ASSERT_NE(heli->m_poSound, nullptr);
  ASSERT_EQ(heli->m_poSound->GetType(), KD_SOUNDOBJ_SOUND3D);
  auto* voice = static_cast<ORV::CXSound3D*>(heli->m_poSound->GetVoice());
  struct Step {
    ORV::GVector3 object;  // where the race says it is (NaN: it cannot tell)
    ORV::GVector3 heard;
  } steps[] = {
      {{40, 30, -10}, {40, 30, -10}},
      {{60, 28, -5}, {60, 28, -5}},
      {{nan, 0, 0}, {60, 28, -5}},  // stays where it was
      {{-20, 35, 0}, {-20, 35, 0}},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << s.heard.x << " " << s.heard.y << " " << s.heard.z);
    m_race.targets[1].second = s.object;
    env.Update(16);
    EXPECT_TRUE(heli->IsPlaying());
    EXPECT_EQ(voice->GetPosition(), s.heard);
    EXPECT_FLOAT_EQ(heli->m_poSound->GetGain(), 0.7f);
  }
  EXPECT_FALSE(train->IsPlaying());
  // Made inactive, it stops.
  env.AttachTarget(false, &m_player.component);
  env.Update(16);
  EXPECT_FALSE(heli->IsPlaying());
}

TEST_F(EnvironmentSoundTest, TheManagerAttachesItToThePlayer) {
  const std::string script = Script({Record(0)});
  const std::string vss = Save("bike.vss", "TXT1EndStruct\n");
  CKD_SoundManager* sm = CKD_SoundManager::GetInstance();
  FakeSoundVehicle other;
  IKD_SoundVehicle* list[2] = {&other, &m_player};
  const char* scripts[2] = {vss.c_str(), vss.c_str()};
  sm->LoadVehicleScripts(2, list, scripts, script.c_str());
  CKD_EnvironmentSoundComponent* env = sm->GetEnvironment();
  ASSERT_NE(env, nullptr);
  EXPECT_TRUE(LogHas("<=============LOADED INT DMG " + script + " ============>"));
  EXPECT_EQ(sm->LoadEnvironment(script.c_str(), false), nullptr);  // one slot
  EXPECT_EQ(m_player.component.GetEnvironment(), env);
  EXPECT_EQ(other.component.GetEnvironment(), nullptr);
  EXPECT_FALSE(env->IsAttached());
  sm->Arm();
  sm->SetEnabled(true);
  sm->Update(0.1f, true);
  EXPECT_TRUE(env->IsAttached());
  EXPECT_EQ(env->GetTarget(), &m_player.component);
  EXPECT_EQ(m_player.component.GetEnvironment(), env);
  sm->ReleaseVehicleSounds();
  EXPECT_EQ(sm->GetEnvironment(), nullptr);
  EXPECT_EQ(CKD_EnvironmentSoundComponent::GetLiveCount(), 0);
  // A script that is not there leaves the slot free.
  EXPECT_EQ(sm->LoadEnvironment(Path("none.env").c_str(), false), nullptr);
  EXPECT_TRUE(LogHas("<=============LOAD INT DMG " + Path("none.env") + " !!!FAILED!!!============>"));
}

}  // namespace
}  // namespace raceaudiotest
