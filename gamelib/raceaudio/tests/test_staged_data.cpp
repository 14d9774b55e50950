// The sample sound data as the build stages it (bin/sfx), loaded on the
// engine's real audio device: every script of the sample bikes goes
// through the slot tables, the second user of an engine gets a clone, and
// the wet wheel script exists beside the dry one.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/runtime/Engine.h"
#include "engine/runtime/SoundManager.h"
#include "engine/runtime/XAudioDevice.h"
#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "gamelib/raceaudio/SKD_WaveFormScript.h"
#include "gamelib/raceaudio/CKD_BackFireSound.h"
#include "gamelib/raceaudio/CKD_EnvironmentSoundComponent.h"
#include "gamelib/raceaudio/CKD_EnvironmentSound.h"
#include "gamelib/raceaudio/CKD_MobileSound.h"
#include "gamelib/raceaudio/VOS_CarCollisionSoundsManager.h"
#include "gamelib/raceaudio/VOS_CarCollisionSurface.h"
#include "gamelib/raceaudio/VOS_CarEngineSound.h"
#include "gamelib/raceaudio/VOS_CarWheelsSoundManager.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_Mixer.h"
#include "libs/sound/CKD_Sound3D.h"
#include "libs/sound/CKD_WaveForm.h"
#include "libs/xmllib/XmlFile.h"
#include "orv/Memory.h"
#include "orv/Report.h"

namespace {

// Minimal vehicle that owns its component and hands it a pointer to itself on construction.
// Because state is declared before component, it is constructed first and destroyed last, so
// GetSoundState can return a live object for the component's whole life.
struct StagedVehicle : IKD_SoundVehicle {
  StagedVehicle() : component(this) {}
  CKD_SoundComponent* GetSoundComponent() override { return &component; }
  const SKD_VehicleSoundState& GetSoundState() const override { return state; }
  SKD_VehicleSoundState state;
  CKD_SoundComponent component;
};

// A function-local static lets the sink lambda, which captures nothing, reach the log. It outlives
// each test, so SetUp empties it.
std::vector<std::string>& StagedLog() {
  static std::vector<std::string> log;
  return log;
}

std::vector<std::string>& StagedReports() {
  static std::vector<std::string> reports;
  return reports;
}

// Brings up the real engine, device and audio manager for each test and restores the process-wide
// settings afterwards: working directory, XML mode and log sink.
class StagedDataTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* bin = std::getenv("ORV_TEST_BIN");
    ASSERT_NE(bin, nullptr) << "ORV_TEST_BIN is set by CTest";
    m_cwd = std::filesystem::current_path();
    // The asset names used below are relative (sfx\...), so the working directory moves to the
    // staged folder before the file system starts.
    std::filesystem::current_path(bin);
    // The XML manager is a singleton that outlives the test, so its mode is saved here and put
    // back in TearDown.
    m_xmlMode = CKD_XmlMng::Instance().m_uMode;
    CKD_XmlMng::Instance().m_uMode = 0;  // the staged binary caches only
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    StagedLog().clear();
    // SetLogSink returns the sink it replaces, which TearDown reinstalls.
    m_sink = RaceAudio::SetLogSink([](const char* line) { StagedLog().push_back(line); });
    ORV::RegisterSoundClasses();
    m_engine = ORV::GMemNew<ORV::CEngine>(ORV::gmem, __FILE__, __LINE__, __func__);
    ASSERT_EQ(m_engine->InitFileSystem(), ORV::eEngineResult_Success);
    m_device = new ORV::CXAudioDevice();
    ORV::SAudioParams params{};
    params.speakerConfig = 1;
    ASSERT_EQ(m_device->Initialize(&params, m_engine), ORV::eAudioDeviceResult_Success);
    ASSERT_EQ(CKD_AudioManager::InitManager(m_device, true), CKD_AudioManager::kAudioOn);
  }
  // Takes things down in reverse: the sound objects go first, then the audio manager that was
  // given the device, then the device, then the engine it was initialised with. googletest also
  // runs this after a fatal failure in SetUp, when engine and device may still be null.
  void TearDown() override {
    CKD_SoundManager::DestroyInstance();
    CKD_SoundComponent::ResetShared();
    CKD_AudioManager::Shutdown();
    delete m_device;
    if (m_engine) ORV::GMemDelete(ORV::gmem, m_engine);
    FreeStaticResources();
    RaceAudio::SetLogSink(m_sink);
    CKD_XmlMng::Instance().m_uMode = m_xmlMode;
    std::filesystem::current_path(m_cwd);
  }
  // Compares whole lines, so the spacing in the expected texts matters: the collision lines have a
  // blank after the position number, the engine lines have none.
  static bool Logged(const std::string& line) {
    for (const std::string& l : StagedLog())
      if (l == line) return true;
    return false;
  }

  std::filesystem::path m_cwd;
  uint32_t m_xmlMode = 0;
  RaceAudio::LogSink m_sink = nullptr;
  ORV::CEngine* m_engine = nullptr;
  ORV::CXAudioDevice* m_device = nullptr;
};

// Loads three bikes in one call, then checks each component's sounds, the slot lines in the log,
// the player's environment and finally a separate wet load.
TEST_F(StagedDataTest, EverySampleBikeLoadsItsScriptsThroughTheSlotTables) {
  CKD_SoundManager* m = CKD_SoundManager::GetInstance();
  // The configuration was read from the staged cache.
  EXPECT_EQ(m->GetReverbPreset(5), 6);
  EXPECT_FLOAT_EQ(m->GetTunnelAttenuation(), 0.4f);
  EXPECT_FLOAT_EQ(CKD_AudioManager::GetInstance()->GetMixer()->GetCategory(3)->m_fVolume, 0.7f);

  // Being locals, these are destroyed when the test body ends, before TearDown resets the shared
  // component state.
  StagedVehicle bikes[3];
  bikes[0].state.m_uRaceFlags = 1;  // the player's
  IKD_SoundVehicle* list[3] = {&bikes[0], &bikes[1], &bikes[2]};
  // The names the database's bikes give (<Sound><Script>).
  char paths[3][64];
  const char* names[3] = {"engine_falco", "engine_ardent", "engine_strada"};
  const char* scripts[3];
  // The script pointers refer into paths, which therefore has to stay alive through the load and
  // the traces below.
  for (int i = 0; i < 3; ++i) {
    ASSERT_TRUE(CKD_SoundManager::VehicleScriptPath(names[i], paths[i], sizeof paths[i]));
    scripts[i] = paths[i];
  }
  EXPECT_STREQ(paths[0], "sfx\\engine_falco.vss");
  // The full path needs 21 bytes with its terminator (4 + 12 + 4 + 1), so 8 are too few. The call
  // must then fail and leave an empty string rather than a cut-off path.
  char tiny[8];
  EXPECT_FALSE(CKD_SoundManager::VehicleScriptPath("engine_falco", tiny, sizeof tiny));
  EXPECT_STREQ(tiny, "");
  // The staged scripts are sound: loading and cloning them reports nothing
  // beyond the slot tables' own lines.
  StagedReports().clear();
  // The handler is swapped just for the load, so that the list holds nothing but what loading
  // reports.
  const ORV::ReportHandler saved = ORV::SetReportHandler([](const char* text) { StagedReports().push_back(text); });
  m->LoadVehicleScripts(3, list, scripts, "sfx\\map_testring.env");
  ORV::SetReportHandler(saved);
  // The slot tables' lines are told apart by their arrow marker; a report without it fails the
  // test.
  for (const std::string& r : StagedReports())
    if (r.find("<=============") == std::string::npos) ADD_FAILURE() << "reported: " << r;
  for (int i = 0; i < 3; ++i) {
    SCOPED_TRACE(scripts[i]);
    VOS_CarEngineSound* engine = bikes[i].component.GetEngine();
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(engine->GetWaveFormCount(), 2);
    for (int w = 0; w < 2; ++w) EXPECT_NE(engine->GetWaveForm(w)->GetSound(), nullptr);
    EXPECT_EQ(engine->GetExhaustCount(), 2);
    // These are slot indices, so 0 is a valid assignment and a negative value means the shift
    // sound is absent.
    for (int s = 0; s < 4; ++s) EXPECT_GE(engine->GetShiftSlot(s), 0);
    ASSERT_NE(engine->GetBackFire(), nullptr);
    EXPECT_NE(engine->GetBackFire()->GetSound(), nullptr);
    ASSERT_NE(engine->GetTransmission(), nullptr);
    // The player's wheel set and the other bikes' sets sit behind different getters; bike 0 is the
    // one with the race flag set.
    VOS_CarWheelsSoundManager* wheels =
        i == 0 ? bikes[i].component.GetWheels() : bikes[i].component.GetAIWheels();
    ASSERT_NE(wheels, nullptr);
    EXPECT_NE(wheels->GetWheel(1)->GetLandingSound(), nullptr);
    VOS_CarCollisionSoundsManager* collisions = bikes[i].component.GetCollisions();
    ASSERT_NE(collisions, nullptr);
    EXPECT_EQ(collisions->GetSurfaceCount(), 4);
    EXPECT_NE(collisions->GetSurface(0)->GetImpact(VOS_CarCollisionSurface::SLOT_HARD), nullptr);
    EXPECT_NE(collisions->GetSurface(0)->GetScratch(), nullptr);
  }
  // One collision file is shared here. The original takes position 0, and a clone at position 2
  // means that position 1 was already filled.
  EXPECT_TRUE(Logged("<=============LOADED COLLISIONS sfx\\Bike.col position 0 ============>"));
  EXPECT_TRUE(Logged("<=============CLONED COLLISIONS sfx\\Bike.col position 2 ============>"));
  // The test track's environment goes with the player: two grandstands
  // and the helicopter of its mobile-sound file.
  CKD_EnvironmentSoundComponent* env = bikes[0].component.GetEnvironment();
  ASSERT_NE(env, nullptr);
  EXPECT_TRUE(env->IsLibraryLoaded());
  EXPECT_EQ(env->GetSoundCount(), 2);
  for (int k = 0; k < 3; ++k) EXPECT_NE(env->GetSound(0)->GetSound(k), nullptr) << k;
  ASSERT_NE(env->GetMobileSound(0), nullptr);
  EXPECT_NE(env->GetMobileSound(0)->m_poSound, nullptr);
  EXPECT_EQ(env->GetMobileSound(0)->m_fMaxDist, 150.0f);
  EXPECT_TRUE(Logged("<=============LOADED ENGINE sfx\\Falco.eng position 0============>"));
  EXPECT_TRUE(Logged("<=============LOADED ENGINE sfx\\Ardent.eng position 1============>"));
  // The clone takes the first free slot after the loaded one: 2, as 1 holds Ardent's.
  EXPECT_TRUE(Logged("<=============CLONED ENGINE sfx\\Falco.eng position 2============>"));
  // Wheel 1 is the rear wheel, which takes the sample's variant with a 2 appended when the library
  // has one: Roll becomes Roll2.
  EXPECT_STREQ(bikes[0].component.GetWheels()->GetWheel(1)->GetForm(0, 0)->GetSound()->GetName(), "Roll2");

  // A wet race takes the wet wheel script.
  StagedVehicle wet;
  // Both state fields are set before LoadScripts, since the wheel script is chosen during the
  // load.
  wet.state.m_uRaceFlags = 1;
  wet.state.m_bWet = true;
  ASSERT_TRUE(wet.component.LoadScripts("sfx\\engine_falco.vss", "", false));
  EXPECT_STREQ(wet.component.GetWheelScriptName(), "sfx\\BikeWet.whl");
  EXPECT_STREQ(wet.component.GetWheels()->GetWheel(0)->GetForm(0, 0)->GetSound()->GetName(), "WetTarmacRoll");
}

}  // namespace
