// libFuzzer: a wave-pack binary XML image through CWavePack::Load, with a
// fake device whose bank opens for the pack.
#include <cstdint>
#include <cstdio>
#include <string>

#include "../tests/FakeAudio.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CWavePack.h"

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
