// Sound libraries from wave packs, templates and their instances on the
// fake device: fades, the mixer's categories, 3-D placement, the pool.
#include <gtest/gtest.h>

#include "SoundFixture.h"
#include "libs/sound/CKD_Sound2D.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_SoundLib.h"
#include "libs/sound/CKD_SoundTemplate.h"
#include "libs/sound/SoundDataWriter.h"
#include "libs/sound/WaveRecord.h"

namespace soundtest {
namespace {

// Every test starts from a freshly loaded library of three waves: "Click" is 2-D and "Engine" is
// 3-D, both with a wave in the bank, while "NotInBank" exists only as a loose file. Mixer changes
// are made through Mixer(), and their effect is read from the fake voice's VoiceState.
class SoundsTest : public SoundFixture {
 protected:
  void SetUp() override {
    SoundFixture::SetUp();
    // Each row gives name, file, attenuator, category, 3-D flag and channel count. The count of 0
    // leaves the channel element out of the XML, and the loaded record then reads 1.
    const std::string path = Save("Sfx.xml", SoundLib::WriteWavePackXml({
                                                 {"Click", "click.wav", 0.5f, 2, false, 0},
                                                 {"Engine", "engine.wav", 1.0f, 4, true, 2},
                                                 {"NotInBank", "loose.wav", 1.0f, 1, false, 0},
                                             }));
    // The fake bank is found by the lower-case stem of the pack's path. It has to be filled before
    // CreateSoundLib for the loaded records to get their bank waves.
    World().banks[LowerStem(path)] = {"Click", "Engine"};
    World().files.insert(Path("loose.wav"));
    m_lib = Manager()->CreateSoundLib(path.c_str(), true, false);
    ASSERT_NE(m_lib, nullptr);
  }
  // Null means either that no template has the name or that the template gave no instance. A test
  // that doesn't release its instance leaves it to the library's destruction.
  CKD_Sound* Instance(const char* name) {
    CKD_SoundTemplate* t = m_lib->GetTemplateByName(name);
    return t ? t->GetSoundInstance() : nullptr;
  }
  // The cast is unchecked, so this one fits only the voice of a 2-D sound. A 3-D sound's voice is
  // a FakeVoice over another base and needs StateOf3D; tests running both kinds choose by
  // GetType().
  static VoiceState& StateOf(CKD_Sound* s) {
    return *static_cast<FakeVoice<ORV::ISound>*>(s->GetVoice())->m_s;
  }
  static VoiceState& StateOf3D(CKD_Sound* s) {
    return *static_cast<FakeVoice<ORV::CXSound3D>*>(s->GetVoice())->m_s;
  }
  CKD_SoundLib* m_lib = nullptr;
};

TEST_F(SoundsTest, WavePackBuildsOneTemplatePerWaveInFileOrder) {
  ASSERT_EQ(m_lib->GetTemplateCount(), 3);
  EXPECT_STREQ(m_lib->GetSoundTemplate(0)->GetName(), "Click");
  EXPECT_STREQ(m_lib->GetSoundTemplate(2)->GetName(), "NotInBank");
  // An index equal to the count answers null, so a caller can walk the templates until the first
  // null.
  EXPECT_EQ(m_lib->GetSoundTemplate(3), nullptr);
  // Lookup by name ignores case: "engine" finds "Engine".
  EXPECT_EQ(m_lib->GetTemplateByName("engine"), m_lib->GetSoundTemplate(1));
  EXPECT_EQ(m_lib->GetTemplateByName("Nothing"), nullptr);
  const WaveRecord* click = m_lib->GetSoundTemplate(0)->GetWave();
  EXPECT_EQ(click->m_uChannels, 1);  // uiChannelsCount absent
  EXPECT_FALSE(click->m_b3D);
  EXPECT_EQ(click->m_iCategory, 2);
  EXPECT_FLOAT_EQ(click->m_fAttenuator, 0.5f);
  EXPECT_EQ(click->m_sFileName, Path("click.wav"));
  ASSERT_NE(click->m_apWaves[0], nullptr);
  const WaveRecord* engine = m_lib->GetSoundTemplate(1)->GetWave();
  EXPECT_EQ(engine->m_uChannels, 2);
  EXPECT_TRUE(engine->m_b3D);
  EXPECT_EQ(m_lib->GetSoundTemplate(2)->GetWave()->m_apWaves[0], nullptr);

  CKD_Sound* s2 = Instance("Click");
  CKD_Sound* s3 = Instance("Engine");
  CKD_Sound* loose = Instance("NotInBank");
  ASSERT_TRUE(s2 && s3 && loose);
  EXPECT_EQ(s2->GetType(), KD_SOUNDOBJ_SOUND2D);
  EXPECT_EQ(s3->GetType(), KD_SOUNDOBJ_SOUND3D);
  // A sound with a bank wave gets that very wave object, not a copy.
  EXPECT_EQ(StateOf(s2).wave, click->m_apWaves[0]);
  EXPECT_EQ(StateOf(loose).file, Path("loose.wav"));  // no bank wave: the file
  EXPECT_EQ(s2->GetBaseFrequency(), 44100);
  EXPECT_EQ(s2->GetCategory(), 2);
  EXPECT_STREQ(s2->GetName(), "Click");
  s2->Release();
  // s2 was the only instance of "Click", so its release brings the template's count from 1 back to
  // 0.
  EXPECT_EQ(m_lib->GetSoundTemplate(0)->GetInstanceCount(), 0u);
}

TEST_F(SoundsTest, MalformedWavesAreLeftOutAndTheOthersLoad) {
  // The good wave comes after the bad one in each pack, so finding it shows that reading goes on
  // past a refused wave. The unknown element behind it must not add a template either.
  const std::string good = "<Wave><szResourceName>Good</szResourceName><szFileName>g.wav</szFileName>"
                           "<fAttenuator>1</fAttenuator><iCategory>0</iCategory><bIs3D>false</bIs3D></Wave>";
  // Four ways to be refused: the right fields in the wrong order, missing fields, a flag that is
  // neither true nor false, and an empty wave.
  const char* bad[] = {
      "<Wave><szFileName>g.wav</szFileName><szResourceName>Swapped</szResourceName>"
      "<fAttenuator>1</fAttenuator><iCategory>0</iCategory><bIs3D>false</bIs3D></Wave>",
      "<Wave><szResourceName>Short</szResourceName><szFileName>g.wav</szFileName></Wave>",
      "<Wave><szResourceName>Flag</szResourceName><szFileName>g.wav</szFileName>"
      "<fAttenuator>1</fAttenuator><iCategory>0</iCategory><bIs3D>maybe</bIs3D></Wave>",
      "<Wave/>",
  };
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    const std::string path = Save("Bad.xml", std::string("<WavePack>") + b + good + "<Other/></WavePack>");
    World().banks[LowerStem(path)] = {"Good"};
    CKD_SoundLib* lib = Manager()->CreateSoundLib(path.c_str(), true, false);
    ASSERT_NE(lib, nullptr);
    ASSERT_EQ(lib->GetTemplateCount(), 1);
    EXPECT_STREQ(lib->GetSoundTemplate(0)->GetName(), "Good");
    // Each pass loads the same path again, so the library is destroyed first; otherwise the count
    // of 1 at the end would not hold.
    Manager()->DestroySoundLib(lib);
  }
  // A name that does not fit the 128-character field is refused, not cut.
  EXPECT_EQ(Manager()->CreateSoundLib((m_dir + "/" + std::string(130, 'x') + ".xml").c_str(), true, false), nullptr);
  EXPECT_EQ(Manager()->GetSoundLibCount(), 1);
}

TEST_F(SoundsTest, AFadeStepsTheVolumeAndStopsAtZero) {
  Mixer()->SetMasterVolume(2, 0.5f);
  CKD_Sound* s = Instance("Click");  // attenuator 0.5, category 2
  s->Play();
  s->FadeTo(1000, 0.0f);
  VoiceState& v = StateOf(s);
  // Ten updates of 100 ms cover the 1000 ms fade. The voice gets fade level x attenuator x
  // category volume: at step 3 that is 0.7 x 0.5 x 0.5 = 0.175.
  for (int step = 1; step <= 10; ++step) {
    // Cleared at each step, so that the size check proves exactly one volume per update.
    v.volumes.clear();
    s->Update(100, false);
    ASSERT_EQ(v.volumes.size(), 1u);
    EXPECT_NEAR(v.volumes[0], (1.0f - step * 0.1f) * 0.5f * 0.5f, 1e-5f) << step;
    EXPECT_EQ(v.status == ORV::eSoundStatus_Playing, step < 10) << step;
    // GetGain doesn't follow the fade while it runs: it stays at 1 through step 9 and takes the
    // target only when the fade ends.
    EXPECT_FLOAT_EQ(s->GetGain(), step < 10 ? 1.0f : 0.0f) << step;
  }
  EXPECT_FALSE(s->IsFading());
  EXPECT_FALSE(s->IsStarted());
}

TEST_F(SoundsTest, ADisabledCategoryStopsTheSoundAndEnablingRestartsIt) {
  for (const char* name : {"Click", "Engine"}) {
    SCOPED_TRACE(name);
    CKD_Sound* s = Instance(name);
    const int category = s->GetCategory();
    VoiceState& v = s->GetType() == KD_SOUNDOBJ_SOUND3D ? StateOf3D(s) : StateOf(s);
    s->Play();
    s->Update(16, false);
    EXPECT_EQ(v.status, ORV::eSoundStatus_Playing);
    // The switch acts on the voice at the next update, not at this call.
    Mixer()->SetCategoryEnabled(category, false);
    s->Update(16, false);
    EXPECT_EQ(v.status, ORV::eSoundStatus_Stopped);
    EXPECT_TRUE(s->IsMutedByMixer());
    s->Update(16, false);
    s->Play();  // a play while the category is off starts nothing
    EXPECT_EQ(v.status, ORV::eSoundStatus_Stopped);
    Mixer()->SetCategoryEnabled(category, true);
    s->Update(16, false);
    EXPECT_EQ(v.status, ORV::eSoundStatus_Playing);
    // The two plays are the first Play and the restart by the update after enabling. The Play made
    // while the category was off never reached the voice.
    EXPECT_EQ(v.plays, 2);
    s->Release();
  }
}

// A sound reads the mixer again only after something it follows changed:
// every change made between two updates reaches the voice at the next.
TEST_F(SoundsTest, EveryMixerChangeReachesTheVoiceAtTheNextUpdate) {
  // "Click": template and sound in category 2, attenuator 0.5, gain 1.
  struct Case {
    const char* change;
    // The lambdas capture nothing, so they convert to plain function pointers.
    void (*apply)(CKD_Mixer*, CKD_Sound*);
    // Expected volume is the sound's attenuator 0.5 times the category's volume, reference and
    // attenuator; with all three at 1 it is 0.5.
    float volume;
    bool playing;
  } cases[] = {
      {"its volume", [](CKD_Mixer* m, CKD_Sound*) { m->SetMasterVolume(2, 0.5f); }, 0.25f, true},
      // The volume comes down to the reference: 0.4 x 0.4 x 0.5.
      {"its reference", [](CKD_Mixer* m, CKD_Sound*) { m->SetMasterVolumeRef(2, 0.4f); }, 0.08f, true},
      {"its attenuator", [](CKD_Mixer* m, CKD_Sound*) { m->SetMasterVolumeAttenuator(2, 0.3f); }, 0.15f, true},
      {"another category", [](CKD_Mixer* m, CKD_Sound*) { m->SetMasterVolume(3, 0.1f); }, 0.5f, true},
      {"a locked category", [](CKD_Mixer* m, CKD_Sound*) {
         // The lock comes first, so the volume set after it has no effect and the voice stays at
         // 0.5.
         m->SetCategoryLocked(2, true);
         m->SetMasterVolume(2, 0.1f);
       }, 0.5f, true},
      {"the sound's category", [](CKD_Mixer* m, CKD_Sound* s) {
         // Category 4 is lowered before the sound moves there, giving 0.2 x 0.5 = 0.1.
         m->SetMasterVolume(4, 0.2f);
         s->SetCategory(4);
       }, 0.1f, true},
      {"its template's switch", [](CKD_Mixer* m, CKD_Sound* s) {
         // Category 2 stays enabled here: a disabled category on the template is enough to stop
         // the sound.
         m->SetCategoryEnabled(5, false);
         s->GetTemplate()->SetCategory(5);
       }, 0.5f, false},
      {"its switch", [](CKD_Mixer* m, CKD_Sound*) { m->SetCategoryEnabled(2, false); }, 0.5f, false},
  };
  CKD_Mixer* mixer = Mixer();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.change);
    // Cases leave their changes in the shared mixer, so every category is reset. Unlocking comes
    // first, because a locked category ignores a new volume.
    for (int k = 0; k < CKD_Mixer::kCategories; ++k) {
      mixer->SetCategoryLocked(k, false);
      mixer->SetMasterVolumeRef(k, 1.0f);
      mixer->SetMasterVolume(k, 1.0f);
      mixer->SetMasterVolumeAttenuator(k, 1.0f);
      mixer->SetCategoryEnabled(k, true);
    }
    CKD_Sound* s = Instance("Click");
    VoiceState& v = StateOf(s);
    s->Play();
    s->Update(16, false);
    ASSERT_FLOAT_EQ(v.volume, 0.5f);
    c.apply(mixer, s);
    s->Update(16, false);
    EXPECT_FLOAT_EQ(v.volume, c.volume);
    EXPECT_EQ(v.status == ORV::eSoundStatus_Playing, c.playing);
    // The template outlives the sound and may have been moved to category 5, which would carry
    // over into the next case. It is reached through the sound, so this must come before the
    // release.
    s->GetTemplate()->SetCategory(2);
    s->Release();
  }
}

// The update makes the volume again only after the gain, the attenuator
// or a fade moved it: each change reaches the voice at the next update,
// once, and an update after nothing changed sends nothing.
TEST_F(SoundsTest, EachGainChangeReachesTheVoiceOnceAtTheNextUpdate) {
  struct Case {
    const char* change;
    void (*apply)(CKD_Sound*);
    // Negative gain is a marker, as 0 would be a real volume.
    float gain;        // of the volume sent next; < 0: nothing is sent
    float attenuator;  // likewise; 0: the sound's own
  } cases[] = {
      {"nothing", [](CKD_Sound*) {}, -1.0f, 0.0f},
      {"the same gain", [](CKD_Sound* s) { s->SetGain(1.0f, false); }, -1.0f, 0.0f},
      {"its gain", [](CKD_Sound* s) { s->SetGain(0.4f, false); }, 0.4f, 0.0f},
      {"its gain, ending a fade", [](CKD_Sound* s) { s->SetGain(0.6f, true); }, 0.6f, 0.0f},
      {"a fade, half run", [](CKD_Sound* s) { s->FadeTo(32, 0.5f); }, 0.75f, 0.0f},
      {"its attenuator", [](CKD_Sound* s) { s->SetAttenuator(0.25f); }, 1.0f, 0.25f},
  };
  for (const char* name : {"Click", "Engine"}) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(name) + ", " + c.change);
      CKD_Sound* s = Instance(name);
      // Read before the change is applied, since one case replaces the attenuator.
      const float own = s->GetAttenuator();
      VoiceState& v = s->GetType() == KD_SOUNDOBJ_SOUND3D ? StateOf3D(s) : StateOf(s);
      s->Play();
      s->Update(16, false);
      ASSERT_EQ(v.volumes.size(), 1u);
      EXPECT_FLOAT_EQ(v.volumes[0], own);
      c.apply(s);
      s->Update(16, false);
      if (c.gain < 0.0f) {
        EXPECT_EQ(v.volumes.size(), 1u);
      } else {
        ASSERT_EQ(v.volumes.size(), 2u);
        // For the half-run fade, 16 of 32 ms from 1 to 0.5 gives 0.75: "Click" is sent 0.75 x 0.5
        // = 0.375 and "Engine" 0.75 x 1.
        EXPECT_FLOAT_EQ(v.volumes[1], c.gain * (c.attenuator > 0.0f ? c.attenuator : own));
      }
      // A fade sends a volume at each step until it ends; then nothing.
      for (int step = 0; step < 10 && s->IsFading(); ++step) s->Update(16, false);
      ASSERT_FALSE(s->IsFading());
      const size_t sent = v.volumes.size();
      s->Update(16, false);
      EXPECT_EQ(v.volumes.size(), sent);
      // A fade that ends above zero leaves the sound playing; only a fade to zero stops it.
      EXPECT_TRUE(s->IsPlaying());
      s->Release();
    }
  }
}

TEST_F(SoundsTest, ThreeDimensionalSoundPlacesItsVoice) {
  auto* s = static_cast<CKD_Sound3D*>(Instance("Engine"));
  ASSERT_NE(s, nullptr);
  auto* voice = static_cast<ORV::CXSound3D*>(s->GetVoice());
  s->SetPos(1, 2, 3);
  EXPECT_FLOAT_EQ(voice->GetPosition().y, 2.0f);
  for (int call = 1; call <= 4; ++call) {
    // The first three velocities don't reach the voice. The fourth call passes its own value, 4,
    // with no averaging of the earlier ones.
    s->SetVel(static_cast<float>(call), 0, 0);
    EXPECT_FLOAT_EQ(voice->GetVelocity().x, call < 4 ? 0.0f : 4.0f) << call;
  }
  s->SetMinDist(2.0f);
  s->SetMaxDist(50.0f);
  EXPECT_FLOAT_EQ(s->GetMinDist(), 2.0f);
  EXPECT_FLOAT_EQ(s->GetMaxDist(), 50.0f);
  // Not started: the update leaves the voice alone unless forced.
  VoiceState& v = StateOf3D(s);
  s->Update(16, false);
  EXPECT_TRUE(v.volumes.empty());
  s->Update(16, true);
  EXPECT_EQ(v.volumes.size(), 1u);
  // A voice that ended by itself ends the started state.
  s->Play();
  // Changes the fake voice directly, as a sample running out would, without a Stop on the sound.
  v.status = ORV::eSoundStatus_Stopped;
  s->Update(16, false);
  EXPECT_FALSE(s->IsStarted());
  // Frequencies set the pitch against the voice's base frequency.
  s->SetFreq(22050.0f);
  // 22050 against a base of 44100 gives a pitch of 0.5.
  EXPECT_FLOAT_EQ(v.pitch, 0.5f);
  EXPECT_FLOAT_EQ(s->GetFreq(), 22050.0f);
}

TEST_F(SoundsTest, ThePoolRefusesThe2501stLiveInstance) {
  CKD_SoundTemplate* t = m_lib->GetTemplateByName("Click");
  const uint32_t before = CKD_SoundTemplate::FreePoolEntries();
  // The pool is shared by all templates, so an instance still alive from an earlier test would
  // fail here.
  ASSERT_EQ(before, CKD_SoundTemplate::kPoolEntries);
  for (uint32_t i = 0; i < CKD_SoundTemplate::kPoolEntries; ++i) ASSERT_NE(t->GetSoundInstance(), nullptr) << i;
  EXPECT_EQ(t->GetSoundInstance(), nullptr);
  // "Engine" has no instance yet and is refused all the same, because "Click" has used up the
  // common pool.
  EXPECT_EQ(m_lib->GetTemplateByName("Engine")->GetSoundInstance(), nullptr);
  // The library's destruction gives every entry back.
  Manager()->DestroySoundLib(m_lib);
  // None of the instances was released by hand; m_lib and all of them are gone from here on.
  EXPECT_EQ(CKD_SoundTemplate::FreePoolEntries(), before);
}

TEST_F(SoundsTest, InstancesDoNothingWithoutAudio) {
  CKD_AudioManager::Shutdown();
  // The manager is started again with a null device, so the sound made next gets no voice and its
  // calls must cope with that.
  CKD_AudioManager::InitManager(static_cast<ORV::IAudioDevice*>(nullptr), false);
  CKD_Sound2D s;
  EXPECT_EQ(s.GetVoice(), nullptr);
  EXPECT_EQ(s.Play(), 0);
  s.SetFreq(1000.0f);
  // Without a voice the frequency just set is not kept: it reads 0, not 1000.
  EXPECT_FLOAT_EQ(s.GetFreq(), 0.0f);
  s.Update(16, false);
  EXPECT_FALSE(s.IsPlaying());
}

}  // namespace
}  // namespace soundtest
