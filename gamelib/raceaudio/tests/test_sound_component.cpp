// The vehicle sound component: its script, the wet wheel script, the
// terrain mapping, the listener's place by view and the attenuation the
// player's view gives the other vehicles.
#include <gtest/gtest.h>

#include "RaceAudioFixture.h"
#include "engine/runtime/SoundListener.h"
#include "gamelib/raceaudio/VOS_CarEngineSound.h"
#include "gamelib/raceaudio/VOS_CarWheelsSoundManager.h"
#include "libs/sound/CKD_WaveForm.h"
#include "libs/sound/CKD_ReverbPresets.h"

namespace raceaudiotest {
namespace {

class SoundComponentTest : public RaceAudioFixture {
 protected:
  void SetUp() override {
    RaceAudioFixture::SetUp();
    const std::string engineLib = Library("EngineLib", {{"Low"}});
    const std::string wheelLib = Library("WheelLib", {{"Roll"}});
    Save("Bike.eng", "TXT1szFileName " + engineLib + "\nuiWaveForms 1\nEndStruct\nEndStruct\n" +
                         WaveFormText(0, 500, 12000, 0.5f, 2));
    const std::string wheel = "TXT1szFileName " + wheelLib + "\niTerrains 2\niWaveforms 1\nEndStruct\n0\n" +
                              WaveFormText(0, 0, 1, 1, 2) + "3\n" + WaveFormText(0, 0, 1, 1, 2);
    Save("Bike.whl", wheel);
    Save("BikeWet.whl", wheel);
    m_player.state.m_uRaceFlags = 1;
    m_player.state.m_fHighestSpeed = 1300.0f;
    m_player.state.m_fLowestSpeed = 100.0f;
    m_player.state.m_fMaxTorque = 100.0f;
    CKD_SoundManager::GetInstance()->SetRace(&m_race);
  }
  std::string VehicleScript(const std::string& extra = "") {
    return Save("Bike.vss", "TXT1szEngineScript " + Path("Bike.eng") + "\nszAIEngineScript " + Path("Other.eng") +
                                "\nszWheelsScript " + Path("Bike.whl") + "\nszAIWheelsScript " + Path("Bike.whl") +
                                "\n" + extra + "EndStruct\n");
  }
  FakeSoundVehicle m_player;
  FakeSoundRace m_race;
};

TEST_F(SoundComponentTest, ScriptNamesTheSetsAndForcesTheExhaustColumn) {
  ASSERT_TRUE(m_player.component.LoadScripts(VehicleScript("fTVEngineAttenuator 0.25\n").c_str(), "", false));
  ASSERT_NE(m_player.component.GetEngine(), nullptr);
  EXPECT_STREQ(m_player.component.GetEngine()->GetScriptName(), Path("Bike.eng").c_str());
  ASSERT_NE(m_player.component.GetWheels(), nullptr);
  EXPECT_EQ(m_player.component.GetAIWheels(), nullptr);
  const SKD_VehicleSoundScript& s = m_player.component.GetScript();
  for (float v : {s.fBackFarExhaustAttenuator, s.fBackNearExhaustAttenuator, s.fCockpitExhaustAttenuator,
                  s.fBonnetExhaustAttenuator, s.fTVExhaustAttenuator})
    EXPECT_FLOAT_EQ(v, 1.0f);
  EXPECT_FLOAT_EQ(s.fBackNearEngineAttenuator, 0.8f);  // absent keys keep their defaults

  // The player's TV view gives the other vehicles the TV engine level.
  m_race.cameraKind = 0;
  m_player.component.UpdateView();
  EXPECT_EQ(m_player.component.GetView(), CKD_SoundComponent::VIEW_TV);
  EXPECT_FLOAT_EQ(CKD_SoundComponent::GetOtherAttenuation(), 0.25f);

  EXPECT_FALSE(m_player.component.LoadScripts(Path("Missing.vss").c_str(), "", false));
}

TEST_F(SoundComponentTest, WetRacesTakeTheWetWheelScript) {
  struct Case {
    std::string name, loaded;
  } cases[] = {
      {"Bike.whl", "BikeWet.whl"},
      {"BikeWet.whl", "BikeWet.whl"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    FakeSoundVehicle v;
    v.state.m_uRaceFlags = 1;
    v.state.m_bWet = true;
    const std::string script =
        Save("Wet.vss", "TXT1szEngineScript " + Path("Bike.eng") + "\nszWheelsScript " + Path(c.name) + "\nEndStruct\n");
    ASSERT_TRUE(v.component.LoadScripts(script.c_str(), "", false));
    EXPECT_EQ(v.component.GetWheelScriptName(), Path(c.loaded));
    CKD_SoundManager::DestroyInstance();
    CKD_SoundManager::GetInstance()->SetRace(&m_race);
  }
  // Names too short to hold an extension stay as they are, and fail to load.
  FakeSoundVehicle shortName;
  shortName.state.m_uRaceFlags = 1;
  shortName.state.m_bWet = true;
  ASSERT_FALSE(shortName.component.LoadScripts(Save("Short.vss", "TXT1szWheelsScript ab\nEndStruct\n").c_str(), "", false));
  EXPECT_STREQ(shortName.component.GetWheelScriptName(), "ab");
}

TEST_F(SoundComponentTest, TerrainIndicesAreMappedBeforeTheWheels) {
  ASSERT_TRUE(m_player.component.LoadScripts(VehicleScript().c_str(), "", false));
  m_player.component.SetListenerVehicle(true, false);
  m_player.component.SetupFromVehicle();
  struct Case {
    int in, out;
  } cases[] = {{10, 3}, {16, 0}, {25, 0}, {-1, 0}, {5, 5}};
  for (int i = 0; i < 5; ++i) m_player.component.Update(0.05f, 0);  // warm-up
  for (const Case& c : cases) {
    SCOPED_TRACE(c.in);
    m_player.state.m_aWheels[0].m_iTerrain = c.in;
    m_player.component.Update(0.05f, 0);
    EXPECT_EQ(m_player.component.GetWheels()->GetWheel(0)->m_iTerrain, c.out);
  }
}

TEST_F(SoundComponentTest, ListenerFollowsThePlayerByView) {
  ASSERT_TRUE(m_player.component.LoadScripts(VehicleScript().c_str(), "", false));
  m_player.component.SetListenerVehicle(true, false);
  m_player.component.SetupFromVehicle();
  m_player.state.m_vCentre = {10, 0, 5};
  m_player.state.m_vUp = {0, 1, 0};
  m_player.state.m_vForward = {1, 0, 0};
  ORV::ISoundListener* listener = CKD_AudioManager::GetInstance()->GetListener();
  struct Case {
    int cameraKind;
    ORV::GVector3 expected;
  } cases[] = {
      {2, {9, 1, 5}},     // chase: above the centre, one metre back
      {4, {9, -0.7f, 5}},  // cockpit: below the centre
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cameraKind);
    // The view is read after the listener is placed: it shows a frame later.
    m_race.cameraKind = c.cameraKind;
    m_player.component.Process(16);
    m_player.component.Process(16);
    EXPECT_NEAR(listener->GetPosition().x, c.expected.x, 1e-5f);
    EXPECT_NEAR(listener->GetPosition().y, c.expected.y, 1e-5f);
    EXPECT_NEAR(listener->GetPosition().z, c.expected.z, 1e-5f);
  }
  // The TV view leaves the listener where the camera put it.
  m_race.cameraKind = 0;
  m_player.component.Process(16);
  listener->SetPosition({0, 0, 0});
  m_player.component.Process(16);
  EXPECT_EQ(listener->GetPosition(), ORV::GVector3(0, 0, 0));
}

TEST_F(SoundComponentTest, TheListenersViewAndTunnelChooseTheRoomItHears) {
  // Presets 1 to 6 in the configuration's order: interior, exterior, TV,
  // and the same three in a tunnel.
  CKD_SoundManager::DestroyInstance();
  Save("sfx/AudioConfig.xml",
       "<AudioConfig><iReverbInt value=\"1\"/><iReverbExt value=\"2\"/><iReverbTV value=\"3\"/>"
       "<iReverbIntTunnel value=\"4\"/><iReverbExtTunnel value=\"5\"/><iReverbTVTunnel value=\"6\"/></AudioConfig>");
  CKD_SoundManager* manager = CKD_SoundManager::GetInstance();
  manager->SetRace(&m_race);
  ASSERT_TRUE(m_player.component.LoadScripts(VehicleScript().c_str(), "", false));
  m_player.component.SetListenerVehicle(true, false);
  auto& calls = m_audio->device.reverbs;
  struct Step {
    int cameraKind, tunnel;
    int32_t preset;  // the room the device hears; -1: nothing sent
  } steps[] = {
      {2, 0, 2},   // behind the bike
      {3, 0, -1},  // the distant chase camera is behind the bike too
      {4, 0, 1},   // the cockpit
      {4, 1, 4},   // the cockpit in a tunnel
      {0, 1, 6},   // a TV camera in a tunnel
      {1, 0, 3},   // a TV camera outside
  };
  for (const Step& s : steps) {
    SCOPED_TRACE(testing::Message() << "camera " << s.cameraKind << " tunnel " << s.tunnel);
    m_race.cameraKind = s.cameraKind;
    manager->SetTunnelAttenuationMode(s.tunnel);
    const size_t before = calls.size();
    m_player.component.UpdateView();
    if (s.preset < 0) {
      EXPECT_EQ(calls.size(), before);
      continue;
    }
    ASSERT_EQ(calls.size(), before + 1);
    pl::audio::Reverb room;
    ASSERT_TRUE(CKD_ReverbPresets::Get(s.preset, &room));
    EXPECT_TRUE(calls.back().on);
    EXPECT_EQ(calls.back().room.decaySeconds, room.decaySeconds);
    EXPECT_EQ(CKD_AudioManager::GetInstance()->GetReverbPreset(), s.preset);
  }
  // Another vehicle's component asks for nothing, and the race's end leaves
  // the mix dry.
  FakeSoundVehicle other;
  ASSERT_TRUE(other.component.LoadScripts(VehicleScript().c_str(), "", false));
  const size_t before = calls.size();
  other.component.UpdateView();
  EXPECT_EQ(calls.size(), before);
  manager->ReleaseVehicleSounds();
  ASSERT_EQ(calls.size(), before + 1);
  EXPECT_FALSE(calls.back().on);
}

// The other vehicles take each view the player's camera chooses once: an
// application restarts their sounds, so taking it again every frame would
// restart their engines every frame.
TEST_F(SoundComponentTest, OtherVehiclesTakeEachPlayerViewOnce) {
  const std::string script = VehicleScript("fBackNearAIAttenuator 0.3\nfCockpitAIAttenuator 0.6\n");
  FakeSoundVehicle other;
  other.state.m_vCentre = {5, 0, 0};
  for (FakeSoundVehicle* v : {&m_player, &other}) {
    v->state.m_fHighestSpeed = 1300.0f;
    v->state.m_fLowestSpeed = 100.0f;
    v->state.m_fMaxTorque = 100.0f;
    v->state.m_fEngineSpeed = 600.0f;
    v->state.m_iGear = 2;
  }
  IKD_SoundVehicle* list[] = {&m_player, &other};
  CKD_SoundManager* manager = CKD_SoundManager::GetInstance();
  manager->SetRace(&m_race);
  const char* scripts[] = {script.c_str(), script.c_str()};
  manager->LoadVehicleScripts(2, list, scripts, "");
  m_player.component.SetListenerVehicle(true, false);
  manager->Arm();
  manager->SetEnabled(true);
  ASSERT_NE(other.component.GetEngine(), nullptr);
  CKD_WaveForm* form = other.component.GetEngine()->GetWaveForm(0);
  ASSERT_NE(form, nullptr);
  ASSERT_NE(form->GetSound(), nullptr);
  const auto voices = Voices("Low");
  ASSERT_EQ(voices.size(), 2u);  // the player's engine, then the other's
  const std::shared_ptr<VoiceState> otherVoice = voices[1];

  struct Step {
    int cameraKind;
    float otherLevel;  // the other vehicle's engine level: the view's AI column
  } steps[] = {{2, 0.3f}, {4, 0.6f}, {2, 0.3f}};
  for (const Step& s : steps) {
    SCOPED_TRACE(s.cameraKind);
    m_race.cameraKind = s.cameraKind;
    // The player reads the camera, the other takes its view in the frame after.
    for (int i = 0; i < 8; ++i) manager->Update(0.016f, false);
    EXPECT_FLOAT_EQ(form->GetGainGlobalWeight(), s.otherLevel);
    ASSERT_EQ(otherVoice->status, ORV::eSoundStatus_Playing);
    const int plays = otherVoice->plays;
    for (int i = 0; i < 20; ++i) manager->Update(0.016f, false);
    EXPECT_EQ(otherVoice->plays, plays);
    EXPECT_EQ(otherVoice->status, ORV::eSoundStatus_Playing);
  }
}

}  // namespace
}  // namespace raceaudiotest
