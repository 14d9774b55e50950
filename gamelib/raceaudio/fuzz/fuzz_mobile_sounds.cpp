// libFuzzer: arbitrary bytes as the mobile-sound file beside a track's
// environment script, read as XML source or as its binary cache (the first
// byte chooses), then a few updates of the sounds it made, on the
// recording fake device with a small library.
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "gamelib/files/MixerFileSystem.h"
#include "gamelib/raceaudio/CKD_EnvironmentSoundComponent.h"
#include "gamelib/raceaudio/CKD_SoundComponent.h"
#include "gamelib/raceaudio/IKD_SoundVehicle.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/SoundDataWriter.h"
#include "libs/sound/tests/FakeAudio.h"
#include "libs/xmllib/XmlFile.h"

namespace {

struct FuzzVehicle : IKD_SoundVehicle {
  FuzzVehicle() : component(this) {}
  CKD_SoundComponent* GetSoundComponent() override { return &component; }
  const SKD_VehicleSoundState& GetSoundState() const override { return state; }
  SKD_VehicleSoundState state;
  CKD_SoundComponent component;
};

bool FuzzSave(const char* path, const void* data, size_t size) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static soundtest::FakeAudio* audio = [] {
    auto* a = new soundtest::FakeAudio();
    AllocStaticResources();
    SetDefaultFileSource(eFILESOURCE_DISK_ARCHIVE);
    CKD_AudioManager::InitManager(&a->device, false);
    // Library "/tmp/fuzz_ra_mlib" with two looping 3-D samples, and an
    // environment script of one grandstand playing it.
    std::vector<SoundLib::WavePackEntry> waves(2);
    const char* names[2] = {"Crowd", "Rotor"};
    for (int i = 0; i < 2; ++i) {
      waves[static_cast<size_t>(i)].resource = names[i];
      waves[static_cast<size_t>(i)].file = std::string(names[i]) + ".wav";
      waves[static_cast<size_t>(i)].is3D = true;
      a->world.banks["/tmp/fuzz_ra_mlib"].push_back(names[i]);
    }
    const std::string xml = SoundLib::WriteWavePackXml(waves);
    FuzzSave("/tmp/fuzz_ra_mlib.xml", xml.data(), xml.size());
    const std::string env = "TXT1iEnvSoundsNumber 1\nszLibFileName /tmp/fuzz_ra_mlib\nEndStruct\n"
                            "vPosition 0 0 5\nfMaxDist 200\nfMinDist 5\nfGain 1\nEndStruct\n";
    FuzzSave("/tmp/fuzz_ra_mobile.env", env.data(), env.size());
    return a;
  }();
  (void)audio;
  if (size < 1) return 0;
  const bool source = (data[0] & 1) != 0;
  std::remove("/tmp/fuzz_ra_mobile.xml");
  std::remove("/tmp/fuzz_ra_mobile.bml");
  if (!FuzzSave(source ? "/tmp/fuzz_ra_mobile.xml" : "/tmp/fuzz_ra_mobile.bml", data + 1, size - 1)) return 0;
  CKD_XmlMng::Instance().m_uMode = source ? kXmlModeParseSource : 0;
  FuzzVehicle v;
  CKD_EnvironmentSoundComponent env;
  if (env.ReadScript("/tmp/fuzz_ra_mobile.env", -1, false)) {
    env.AttachTarget(true, &v.component);
    for (int i = 0; i < 8; ++i) env.Update(100);
    env.AttachTarget(false, &v.component);
    env.Update(100);
    env.ResetSounds();
  }
  return 0;
}
