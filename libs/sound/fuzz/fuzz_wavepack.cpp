// libFuzzer: a wave-pack binary XML image through CWavePack::Load, with a
// fake device whose bank opens for the pack.
#include <cstdint>
#include <cstdio>
#include <string>

#include "../tests/FakeAudio.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CWavePack.h"
#include "libs/sound/SoundDataWriter.h"
#include "libs/xmllib/fuzz/XmlSeeds.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// Packs from the writer: the two waves the fake bank holds, 2-D and 3-D.
void WriteSeeds(const char* dir) {
  std::vector<SoundLib::WavePackEntry> waves(2);
  waves[0].resource = "A";
  waves[0].file = "A.wav";
  waves[1].resource = "B";
  waves[1].file = "B.wav";
  waves[1].is3D = true;
  waves[1].attenuator = 0.5f;
  fuzzseeds::Write(dir, "pack.bml", xmlseeds::BmlOf(SoundLib::WriteWavePackXml(waves)));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static soundtest::FakeAudio* audio = [] {
    auto* a = new soundtest::FakeAudio();
    CKD_AudioManager::InitManager(&a->device, false);
    a->world.banks[soundtest::LowerStem("/tmp/fuzz_wavepack")] = {"A", "B"};
    return a;
  }();
  (void)audio;
  FILE* f = std::fopen("/tmp/fuzz_wavepack.bml", "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CWavePack pack;
  pack.Load("/tmp/fuzz_wavepack.xml", true);
  for (int i = 0; i < pack.GetWaveCount(); ++i) pack.GetWave(i);
  return 0;
}
