// The race sound manager: the audio configuration, music and ambience
// switching, the choice of the vehicles heard at full level, the slot
// tables, loudness balancing and ducking.
#include <gtest/gtest.h>

#include <cmath>

#include "RaceAudioFixture.h"
#include "gamelib/raceaudio/CKD_AmbientSoundsManager.h"
#include "libs/sound/CKD_JukeBox.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_StreamPlayer.h"

namespace raceaudiotest {
namespace {

// Fixture for the race sound manager, which the tests reach through its singleton. Grid builds a
// row of fake vehicles, hands them to the manager and switches it on; tests about configuration,
// music, slots or ducking skip Grid and use the manager as GetInstance returns it.
class SoundManagerTest : public RaceAudioFixture {
 protected:
  CKD_Mixer* Mixer() const { return CKD_AudioManager::GetInstance()->GetMixer(); }
  // n vehicles in a row 30 m apart, the first one the player's.
  void Grid(int n, float spacing = 30.0f) {
    // Rebuilding frees the vehicles of an earlier grid, so a test that calls Grid again destroys
    // the manager holding their pointers first.
    m_vehicles.clear();
    m_list.clear();
    for (int i = 0; i < n; ++i) {
      m_vehicles.push_back(std::make_unique<FakeSoundVehicle>());
      m_vehicles.back()->state.m_vCentre = {spacing * static_cast<float>(i), 0, 0};
      // Only vehicle 0 carries the race flag that marks the player. The default spacing of 30 m
      // also keeps neighbours outside the ten-metre range that gives level 1.
      m_vehicles.back()->state.m_uRaceFlags = i == 0 ? 1u : 0u;
      m_list.push_back(m_vehicles.back().get());
    }
    CKD_SoundManager* m = CKD_SoundManager::GetInstance();
    m->SetRace(&m_race);
    m->SetSoundVehicles(n, m_list.data());
    m->Arm();
    m->SetEnabled(true);
  }
  int FullCount() const {
    // Walks all the level slots, not just the grid's, so a slot past the last vehicle that wrongly
    // read 2 would raise the count.
    int n = 0;
    for (int i = 0; i < CKD_SoundManager::kMaxLevels; ++i) n += CKD_SoundManager::GetInstance()->GetLevel(i) == 2;
    return n;
  }
  // Owns the vehicles. Each is allocated on its own, so the raw pointers in m_list stay valid
  // while this vector grows; both vectors share one order, and index i is also the one passed to
  // GetLevel.
  std::vector<std::unique_ptr<FakeSoundVehicle>> m_vehicles;
  std::vector<IKD_SoundVehicle*> m_list;
  FakeSoundRace m_race;
};

TEST_F(SoundManagerTest, AudioConfigurationSetsTheMixerAndPresets) {
  // The file has to exist before the first GetInstance call, because the manager applies the
  // configuration when it is created.
  Save("sfx/AudioConfig.xml",
       "<AudioConfig>"
       "<MasterVolume>ENGINE<fValueLock>0.7</fValueLock><fValueDefault>0.6</fValueDefault></MasterVolume>"
       "<MasterVolume>NOISE<fValueLock>0.9</fValueLock><fValueDefault>0.8</fValueDefault></MasterVolume>"
       "<iReverbTV value=\"4\"/><iReverbExt value=\"\"/><fTunnelEnvAttenuation value=\"0.3\"/>"
       "<DecayCurve/></AudioConfig>");
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  EXPECT_FLOAT_EQ(Mixer()->GetCategory(4)->m_fAttenuator, 0.7f);
  // fValueLock lands in the attenuator, while fValueDefault sets both the reference and the
  // current volume.
  EXPECT_FLOAT_EQ(Mixer()->GetCategory(4)->m_fReference, 0.6f);
  EXPECT_FLOAT_EQ(Mixer()->GetCategory(4)->m_fVolume, 0.6f);
  EXPECT_FLOAT_EQ(Mixer()->GetCategory(0)->m_fAttenuator, 0.9f);  // an unknown name goes to MUSIC
  EXPECT_EQ(m->GetReverbPreset(2), 4);
  // An empty value reads as preset 0, and so does an index past the six presets, as 7 below.
  EXPECT_EQ(m->GetReverbPreset(1), 0);
  EXPECT_EQ(m->GetReverbPreset(7), 0);
  EXPECT_FLOAT_EQ(m->GetTunnelAttenuation(), 0.3f);
}

TEST_F(SoundManagerTest, MissingConfigurationKeepsTheDefaults) {
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  EXPECT_FLOAT_EQ(m->GetTunnelAttenuation(), 1.0f);
  for (int k = 0; k < 6; ++k) EXPECT_EQ(m->GetReverbPreset(k), 0);
  EXPECT_FLOAT_EQ(Mixer()->GetCategory(4)->m_fAttenuator, 1.0f);
}

TEST_F(SoundManagerTest, MusicAndAmbienceExcludeEachOther) {
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  struct Step {
    // The steps share one manager, so each starts from the state the one before left. The last
    // shows that switching the music off does not by itself turn the ambience flag back on.
    const char* name;
    int music;     // -2: no music request in this step
    int ambience;  // -1: no ambience request
    int usage;
    bool ambienceOn;
  } steps[] = {
      {"ambience on", -2, 1, -1, true},
      {"music forces the ambience off", 2, -1, 2, false},
      {"ambience clears the music", -2, 1, -1, true},
      {"same music twice", 3, -1, 3, false},
      {"music off", -1, -1, -1, false},
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(s.name);
    if (s.music != -2) m->MusicMutex(s.music);
    if (s.ambience >= 0) m->AmbienceMutex(s.ambience == 1);
    EXPECT_EQ(m->GetMusicUsage(), s.usage);
    EXPECT_EQ(m->IsAmbienceOn(), s.ambienceOn);
  }
  EXPECT_TRUE(LogHas("MusicMutex: forced ambience off"));
  EXPECT_TRUE(LogHas("MusicMutex: forced Music off"));
  // The last step left the usage at -1, so that is the answer here although 5 is being set.
  EXPECT_EQ(m->MusicMutex(5), -1);  // answers the previous usage
}

TEST_F(SoundManagerTest, TheUpdateHandsTheMusicRequestToTheJukebox) {
  SoundLib::AlbumEntry song;
  song.title = "Theme";
  song.file = "theme.ogg";
  Save("Music/Menu.alb", SoundLib::WriteAlbumText(1.0f, {song}));
  // The song is registered with both separators, so the test does not depend on which one the path
  // is built with.
  m_audio->world.files.insert("Music\\theme.ogg");
  m_audio->world.files.insert("Music/theme.ogg");
  SoundLib::JukeBoxEntry menu;
  menu.album = "Music\\Menu.alb";
  menu.usage = "Menu";
  Save("Music/JukeBox.xml", SoundLib::WriteJukeBoxXml({menu}));
  // The audio manager reads its jukebox once: started again over this one.
  CKD_AudioManager::Shutdown();
  ASSERT_EQ(CKD_AudioManager::InitManager(&m_audio->device, true), CKD_AudioManager::kAudioOn);
  CKD_JukeBox* box = CKD_AudioManager::GetInstance()->GetJukeBox();
  ASSERT_EQ(box->GetPresetCount(), 1);
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  m->MusicMutex(KD_USAGE_MENU);
  EXPECT_EQ(box->GetCurrentUsage(), -1);  // nothing until the update
  m->Update(0.016f, false);               // disabled and unarmed: the switch runs all the same
  EXPECT_EQ(box->GetCurrentUsage(), KD_USAGE_MENU);
  EXPECT_EQ(box->GetCurrentPreset(), 0);
  // Clearing the request is deferred just like setting it: the jukebox drops its usage only in the
  // next update.
  m->MusicMutex(-1);
  m->Update(0.016f, false);
  EXPECT_EQ(box->GetCurrentUsage(), -1);
}

TEST_F(SoundManagerTest, AmbienceStartsOnTheSixthUpdateAndStopsForMusic) {
  Save("sfx/AudioConfig.xml", "<AudioConfig><fTunnelEnvAttenuation value=\"0.3\"/></AudioConfig>");
  SoundLib::AlbumEntry wind;
  wind.title = "Wind";
  wind.file = "wind.ogg";
  Save("music/ambience.alb", SoundLib::WriteAlbumText(1.0f, {wind}));
  m_audio->world.files.insert("music\\wind.ogg");
  m_audio->world.files.insert("music/wind.ogg");
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  CKD_AmbientSoundsManager* a = m->LoadAmbienceSoundsManager(0, true);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(a->GetPlayer(), nullptr);
  EXPECT_EQ(a->GetPlayer()->GetCategory(), CKD_SoundManager::CAT_ENVIRONMENT);
  for (int round = 0; round < 2; ++round) {
    SCOPED_TRACE(round);
    // The update runs the ambience twice when its switch changes.
    m->Update(0.016f, false);
    // Starts at 1 for the update just made. The limit of 20 ends the loop if the ambience never
    // starts.
    int updates = 1;
    while (!a->IsStarted() && updates < 20) {
      m->Update(0.016f, false);
      ++updates;
    }
    // Six runs of the ambience are needed in both rounds. In the second, the first update sees the
    // switch change and runs it twice, so five updates give 2 + 1 + 1 + 1 + 1 = 6 runs.
    EXPECT_EQ(updates, round == 0 ? 6 : 5);
    EXPECT_GE(a->GetLastEntry(), 0);
    EXPECT_LE(a->GetLastEntry(), 4);
    CKD_AudioManager::GetInstance()->Update(16);
    ASSERT_TRUE(a->GetPlayer()->IsPlaying());
    m->SetTunnelAttenuationMode(1);
    // The tunnel factor multiplies the base gain rather than the current one, so leaving the
    // tunnel restores the exact level.
    EXPECT_NEAR(a->GetPlayer()->GetGain(), 0.3f * a->GetBaseGain(), 1e-6f);
    m->SetTunnelAttenuationMode(0);
    EXPECT_NEAR(a->GetPlayer()->GetGain(), a->GetBaseGain(), 1e-6f);
    // Usage 0 is a real music request; only -1 means none. The ambience stops in the update that
    // follows, not in this call.
    m->MusicMutex(0);
    m->Update(0.016f, false);
    EXPECT_FALSE(a->IsEnabled());
    EXPECT_FALSE(a->GetPlayer()->IsPlaying());
    // Releases the music so that the ambience can start again in the next round.
    m->MusicMutex(-1);
  }
}

TEST_F(SoundManagerTest, TheNearestVehiclesPlayAtFullLevel) {
  struct Case {
    int vehicles;
    // Expected number at level 2: the player plus at most ten others. A grid of 8 fits whole,
    // while 20 and 27 both stop at 11, which are indices 0 to 10.
    int full;
  } cases[] = {{8, 8}, {20, 11}, {27, 11}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vehicles);
    Grid(c.vehicles);
    CKD_SoundManager::GetInstance()->Update(0.016f, true);
    EXPECT_EQ(FullCount(), c.full);
    EXPECT_EQ(CKD_SoundManager::GetInstance()->GetLevel(0), 2);
    for (int i = 0; i < c.vehicles; ++i)
      EXPECT_EQ(m_vehicles[i]->component.IsPaused(), CKD_SoundManager::GetInstance()->GetLevel(i) != 2) << i;
    if (c.vehicles > 10) {
      EXPECT_EQ(CKD_SoundManager::GetInstance()->GetLevel(10), 2);
      EXPECT_EQ(CKD_SoundManager::GetInstance()->GetLevel(11), 0);
    }
    // A new manager for the next case starts with its timer already above a second, so a single
    // short update is enough to choose the levels.
    CKD_SoundManager::DestroyInstance();
  }
}

TEST_F(SoundManagerTest, LevelsAreChosenAtMostOncePerSecond) {
  Grid(20);
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  m->Update(0.1f, false);  // the timer starts above a second
  EXPECT_EQ(m->GetLevel(19), 0);
  // Moves the last vehicle from 570 m to 1 m from the player. The 0.5 s update is too early to
  // notice; with 0.6 s more the timer reaches 1.1 s and the levels are chosen again.
  m_vehicles[19]->state.m_vCentre = {1, 0, 0};
  m->Update(0.5f, false);
  EXPECT_EQ(m->GetLevel(19), 0);
  m->Update(0.6f, false);
  EXPECT_EQ(m->GetLevel(19), 2);
}

TEST_F(SoundManagerTest, VehiclesWithinTenMetresOfAChosenOneAreNear) {
  Grid(12, 30.0f);
  // At 35 m this is the second nearest to the player, yet it gets level 1 because vehicle 1, at 30
  // m, is chosen before it. Closeness to the player does not have this effect: in the test above,
  // a vehicle 1 m away gets level 2.
  m_vehicles[11]->state.m_vCentre = {35, 0, 0};  // 5 m from vehicle 1
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  m->Update(0.1f, false);
  EXPECT_EQ(m->GetLevel(1), 2);
  EXPECT_EQ(m->GetLevel(11), 1);
  // Level 1 is still paused; only level 2 is heard from its own component.
  EXPECT_TRUE(m_vehicles[11]->component.IsPaused());
}

TEST_F(SoundManagerTest, SlotTablesLoadOnceCloneAfterAndRetryFailures) {
  const std::string lib = Library("EngineLib", {{"Low"}});
  // Only the path is built here. The script must not exist yet, so that the first request fails.
  const std::string script = Path("Bike.eng");
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  EXPECT_EQ(m->CloneEngine(script.c_str(), false), nullptr);
  EXPECT_TRUE(LogHas("<=============LOAD ENGINE " + script + " !!!FAILED!!!============>"));
  EXPECT_EQ(m->GetEngineSlot(0), nullptr);
  Save("Bike.eng", "TXT1szFileName " + lib + "\nuiWaveForms 1\nEndStruct\nEndStruct\n" + WaveFormText(0, 0, 1, 1, 1));
  VOS_CarEngineSound* first = m->CloneEngine(script.c_str(), false);
  ASSERT_NE(first, nullptr);
  // The failed attempt took no slot, so the retry with the same name gets position 0.
  EXPECT_EQ(m->GetEngineSlot(0), first);
  EXPECT_TRUE(LogHas("<=============LOADED ENGINE " + script + " position 0============>"));
  VOS_CarEngineSound* second = m->CloneEngine(script.c_str(), false);
  ASSERT_NE(second, nullptr);
  // The second request for a loaded script returns an object of its own in the next slot, not the
  // first one shared.
  EXPECT_NE(second, first);
  EXPECT_EQ(m->GetEngineSlot(1), second);
  EXPECT_TRUE(LogHas("<=============CLONED ENGINE " + script + " position 1============>"));
  EXPECT_EQ(m->CloneEngine(nullptr, false), nullptr);
}

TEST_F(SoundManagerTest, LoudnessFollowsTheOtherVehiclesDistances) {
  struct Case {
    const char* name;
    std::vector<float> distances;
    // Attenuation expected for each of the other vehicles; in the last case 0.3333 + 0.4375, about
    // 0.7708.
    float each;
  } cases[] = {
      {"one at 2 m", {2}, 0.9f},
      {"one at 20 m", {20}, 0.4f},
      {"three at 5 m", {5, 5, 5}, 0.2f / 0.6f + 0.4375f},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSoundVehicle player;
    player.state.m_uRaceFlags = 1;
    player.component.SetupFromVehicle();
    std::vector<std::unique_ptr<FakeSoundVehicle>> others;
    // Created afresh for each case, so no vehicle of the previous case is measured again.
    CKD_VehicleLoudness loudness;
    ASSERT_TRUE(loudness.Add(&player.component));
    for (float d : c.distances) {
      others.push_back(std::make_unique<FakeSoundVehicle>());
      others.back()->state.m_vCentre = {0, 0, d};
      ASSERT_TRUE(loudness.Add(&others.back()->component));
    }
    // Measure comes first, since Apply hands out what it worked out. The player, at the origin,
    // keeps 1.0 whatever the others get.
    loudness.Measure();
    loudness.Apply();
    EXPECT_FLOAT_EQ(player.component.GetMasterAttenuation(), 1.0f);
    for (auto& o : others) EXPECT_NEAR(o->component.GetMasterAttenuation(), c.each, 1e-4f);
  }
  CKD_VehicleLoudness full;
  FakeSoundVehicle v;
  // The same component is added repeatedly: duplicates are accepted and each takes a place, so
  // kMax calls fill the table and one more is refused.
  for (int i = 0; i < CKD_VehicleLoudness::kMax; ++i) ASSERT_TRUE(full.Add(&v.component));
  EXPECT_FALSE(full.Add(&v.component));
}

TEST_F(SoundManagerTest, DuckingAndCategorySwitches) {
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  m->DuckMusic(false);  // not ducked: nothing
  EXPECT_FLOAT_EQ(Mixer()->GetCategory(0)->m_fAttenuator, 1.0f);
  m->DuckMusic(true);
  const float ducked = Mixer()->GetCategory(0)->m_fAttenuator;
  EXPECT_LT(ducked, 1.0f);
  // Ducking twice must not lower the attenuator twice, and a single release then brings it back to
  // 1.0.
  m->DuckMusic(true);
  EXPECT_FLOAT_EQ(Mixer()->GetCategory(0)->m_fAttenuator, ducked);
  m->DuckMusic(false);
  EXPECT_FLOAT_EQ(Mixer()->GetCategory(0)->m_fAttenuator, 1.0f);

  CKD_SoundManager::SetRaceSoundCategoriesEnabled(false);
  // Switching the race sounds off leaves categories 0, the music, and 2 enabled.
  for (int c = 0; c < 6; ++c) EXPECT_EQ(Mixer()->IsCategoryEnabled(c), c == 0 || c == 2) << c;
  // Enabled again first, so that the next check sees the effect of the music switch alone.
  CKD_SoundManager::SetRaceSoundCategoriesEnabled(true);
  CKD_SoundManager::SetMusicCategoryEnabled(false);
  for (int c = 0; c < 6; ++c) EXPECT_EQ(Mixer()->IsCategoryEnabled(c), c != 0) << c;
}

}  // namespace
}  // namespace raceaudiotest
