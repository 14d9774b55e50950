// libFuzzer: arbitrary struct-script text through the race audio's script
// readers (engine, wheels, collisions, environment, vehicle sound script)
// and the audio renderer's script parser, and arbitrary bytes as the
// mobile-sound file beside an environment script (XML source or its binary
// cache), on the recording fake device with a small library.
#include <cstdint>
#include <cstdio>
#include <string>

#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/raceaudio/CKD_EnvironmentSoundComponent.h"
#include "gamelib/raceaudio/CKD_RaceAudioScript.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/CKD_SoundManager.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "gamelib/raceaudio/VOS_CarCollisionSoundsManager.h"
#include "gamelib/raceaudio/VOS_CarEngineSound.h"
#include "gamelib/raceaudio/VOS_CarWheelsSoundManager.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/SoundDataWriter.h"
#include "libs/sound/tests/FakeAudio.h"
#include "libs/xmllib/XmlFile.h"
#include "libs/xmllib/fuzz/XmlSeeds.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// A vehicle with nothing but a sound state and a component. The state is declared first, so it
// exists before the component receives the vehicle's pointer and outlives it on destruction.
struct FuzzVehicle : IKD_SoundVehicle {
  FuzzVehicle() : component(this) {}
  CKD_SoundComponent* GetSoundComponent() override { return &component; }
  const SKD_VehicleSoundState& GetSoundState() const override { return state; }
  SKD_VehicleSoundState state;
  CKD_SoundComponent component;
};

// Replaces whatever an earlier input left at the path; a size of 0 leaves an empty file.
bool FuzzWrite(const char* path, const uint8_t* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  return true;
}

}  // namespace

namespace {

// The project's own scripts, each behind the byte that picks its reader,
// an environment script of the fuzzer's library and a mobile-sound file.
void WriteSeeds(const char* dir) {
  // The mode is the input's first byte, taken modulo 7 by the target. The mobile seed's 12 gives
  // reader 5 and also has bit 8 set, which selects XML source; a plain 5 would select the binary
  // cache.
  const struct {
    uint8_t mode;
    const char* name;
    std::string text;
  } seeds[] = {
      {0, "engine", xmlseeds::SourceFile("data/sfx/Ardent.eng")},
      {1, "wheels", xmlseeds::SourceFile("data/sfx/Bike.whl")},
      {2, "vehicle", xmlseeds::SourceFile("data/sfx/engine_ardent.vss")},
      {3, "collisions", xmlseeds::SourceFile("data/sfx/Bike.col")},
      {4, "environment",
       "TXT1iEnvSoundsNumber 2\nszLibFileName /tmp/fuzz_ra_lib\nEndStruct\nvPosition 0 0 5\nfMaxDist 200\n"
       "fMinDist 5\nfGain 1\niLoopsNumber 2\niDelay 10\nEndStruct\nvPosition 10 0 5\nEndStruct\n"},
      {12, "mobile",
       "<MobileSounds><MobileSound><iSoundIndex>0</iSoundIndex><fMaxDist>50</fMaxDist>"
       "<fAttenuator>0.5</fAttenuator></MobileSound></MobileSounds>"},
  };
  for (const auto& s : seeds) {
    std::vector<uint8_t> bytes(1, s.mode);
    bytes.insert(bytes.end(), s.text.begin(), s.text.end());
    fuzzseeds::Write(dir, s.name, bytes);
  }
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Runs once per process. The fake device is never freed, because the audio manager is given a
  // pointer to it and serves the later inputs too.
  static soundtest::FakeAudio* audio = [] {
    auto* a = new soundtest::FakeAudio();
    CKD_XmlMng::Instance().m_uMode = kXmlModeParseSource;
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    CKD_AudioManager::InitManager(&a->device, false);
    // Library "/tmp/fuzz_ra_lib" with three looping 3-D samples.
    std::vector<SoundLib::WavePackEntry> waves(3);
    const char* names[3] = {"Low", "Gravel", "GearUp"};
    for (int i = 0; i < 3; ++i) {
      waves[static_cast<size_t>(i)].resource = names[i];
      waves[static_cast<size_t>(i)].file = std::string(names[i]) + ".wav";
      waves[static_cast<size_t>(i)].is3D = true;
      // Each name goes into the fake device's bank as well as the XML, under the library path
      // without its extension.
      a->world.banks["/tmp/fuzz_ra_lib"].push_back(names[i]);
    }
    const std::string xml = SoundLib::WriteWavePackXml(waves);
    FuzzWrite("/tmp/fuzz_ra_lib.xml", reinterpret_cast<const uint8_t*>(xml.data()), xml.size());
    // One grandstand playing the library, for the mobile-sound files.
    const std::string env = "TXT1iEnvSoundsNumber 1\nszLibFileName /tmp/fuzz_ra_lib\nEndStruct\n"
                            "vPosition 0 0 5\nfMaxDist 200\nfMinDist 5\nfGain 1\nEndStruct\n";
    FuzzWrite("/tmp/fuzz_ra_mobile.env", reinterpret_cast<const uint8_t*>(env.data()), env.size());
    return a;
  }();
  (void)audio;
  // An empty input has no byte to choose a reader, and size - 1 would wrap round to a huge length.
  if (size < 1) return 0;
  const char* path = "/tmp/fuzz_ra_script.txt";
  if (!FuzzWrite(path, data + 1, size - 1)) return 0;
  switch (data[0] % 7) {
    case 0: {
      VOS_CarEngineSound engine;
      if (engine.ReadScript(path, false)) {
        engine.SetPhysicalRpmRange(1000, 12000);
        // Against the range of 1000 to 12000 these lie below, inside and above; the division by
        // 4000 makes them gears 0, 1 and 5.
        for (int rpm : {0, 6000, 20000}) {
          engine.SetRpm(rpm);
          engine.SetTorque(50.0f);
          engine.SetGear(rpm / 4000, true);
          engine.Process({0, 0, 0}, {0, 0, 0}, 16, true);
        }
        // The copy is deleted while the original still lives, so anything both of them freed would
        // show up when the original goes.
        delete engine.Clone();
      }
      break;
    }
    case 1: {
      VOS_CarWheelsSoundManager wheels;
      if (wheels.ReadScript(path, false)) {
        wheels.ActivateTVDistances(false);
        // EntryHasForms is true for 0, 3 and 16 and false for 21, so terrain numbers of both sorts
        // are tried.
        for (int terrain : {0, 3, 16, 21}) {
          wheels.SetWheelStatus(1, terrain, 0.5f, {0, 0, 0}, 0.5f, 0.05f);
          wheels.Process({0, 0, 0}, {0, 0, 0}, 100, true);
        }
        delete wheels.Clone();
      }
      break;
    }
    case 2: {
      FuzzVehicle v;
      // The reader's byte also carries the flags: 2 sets neither, 37 only the race flag, 9 only
      // the wet one, and 30 both, all of them being 2 modulo 7.
      v.state.m_uRaceFlags = data[0] & 4 ? 1u : 0u;
      v.state.m_bWet = (data[0] & 8) != 0;
      // The result is not checked, so setup and updates also run on a component whose scripts
      // failed to load.
      v.component.LoadScripts(path, "", false);
      v.component.SetupFromVehicle();
      for (int i = 0; i < 8; ++i) v.component.Update(0.05f, 0);
      // Dropping the manager keeps its state from reaching the next input. The vehicle is
      // destroyed only after this, at the end of the block.
      CKD_SoundManager::DestroyInstance();
      break;
    }
    case 3: {
      VOS_CarCollisionSoundsManager collisions;
      if (collisions.ReadScript(path, false)) {
        collisions.ActivateTVDistances(false);
        // One step of kWarmUpMs goes first, so the impacts below arrive after that much time has
        // passed.
        collisions.Process({0, 0, 0}, VOS_CarCollisionSoundsManager::kWarmUpMs);
        for (int kind : {0, 3, 16, 20, 21}) {
          // Each round queues a plain impact and an event before one 50 ms step, so both kinds of
          // report meet in the same Process call.
          collisions.AddImpact({0, 0, 0}, 0.5f);
          SKD_CollisionEvent e;
          e.m_iKind = kind;
          e.m_fStrength = 0.5f;
          collisions.AddEvent(e);
          collisions.Process({0, 0, 1}, 50);
        }
        delete collisions.Clone();
      }
      break;
    }
    case 4: {
      FuzzVehicle v;
      // Declared after the vehicle, so it is destroyed first: this case never detaches the target,
      // which must still exist then.
      CKD_EnvironmentSoundComponent env;
      if (env.ReadScript(path, -1, false)) {
        env.AttachTarget(true, &v.component);
        for (int i = 0; i < 8; ++i) env.Update(100);
        env.ResetSounds();
        delete env.Clone();
      }
      break;
    }
    case 5: {
      const bool source = (data[0] & 8) != 0;
      // Both forms are removed, or a file left by an earlier input in the other format could be
      // found beside the script.
      std::remove("/tmp/fuzz_ra_mobile.xml");
      std::remove("/tmp/fuzz_ra_mobile.bml");
      if (!FuzzWrite(source ? "/tmp/fuzz_ra_mobile.xml" : "/tmp/fuzz_ra_mobile.bml", data + 1, size - 1)) break;
      // Set only after the write succeeded, so the early break above has no mode to restore.
      CKD_XmlMng::Instance().m_uMode = source ? kXmlModeParseSource : 0;
      FuzzVehicle v;
      CKD_EnvironmentSoundComponent env;
      if (env.ReadScript("/tmp/fuzz_ra_mobile.env", -1, false)) {
        env.AttachTarget(true, &v.component);
        for (int i = 0; i < 8; ++i) env.Update(100);
        env.AttachTarget(false, &v.component);
        // One more update after detaching runs the sounds without a target.
        env.Update(100);
        env.ResetSounds();
      }
      // The setup that chose source mode runs only once, so without this a binary input would
      // leave the later ones in mode 0.
      CKD_XmlMng::Instance().m_uMode = kXmlModeParseSource;
      break;
    }
    default: {
      CKD_RaceAudioScript script;
      // The explicit length keeps zero bytes within the text from ending it early; an input of one
      // byte parses an empty string.
      if (script.Parse(std::string(reinterpret_cast<const char*>(data + 1), size - 1))) {
        SKD_VehicleSoundState s;
        for (int b = 0; b < script.GetBikeCount(); ++b) {
          // Samples each bike at the middle of the script's duration; one state is reused for them
          // all.
          script.Fill(b, 0.5f * script.GetDuration(), s);
          script.UpShifts(b);
        }
      }
      break;
    }
  }
  return 0;
}
