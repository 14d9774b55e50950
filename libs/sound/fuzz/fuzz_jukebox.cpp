// libFuzzer: a jukebox binary XML image through CKD_JukeBox::Load, then a
// switch through every usage, on a fake device.
#include <cstdint>
#include <cstdio>

#include "../tests/FakeAudio.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_JukeBox.h"
#include "libs/sound/SoundDataWriter.h"
#include "libs/xmllib/fuzz/XmlSeeds.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"

namespace {

// A jukebox from the writer with a menu and a game preset.
void WriteSeeds(const char* dir) {
  std::vector<SoundLib::JukeBoxEntry> presets(2);
  presets[0].album = "/tmp/fuzz_album";
  presets[0].usage = "Menu";
  presets[1].album = "/tmp/fuzz_album";
  presets[1].usage = "Game";
  presets[1].gain = 0.5f;
  fuzzseeds::Write(dir, "jukebox.bml", xmlseeds::BmlOf(SoundLib::WriteJukeBoxXml(presets)));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static soundtest::FakeAudio* audio = new soundtest::FakeAudio();
  CKD_AudioManager::InitManager(&audio->device, false);
  FILE* f = std::fopen("/tmp/fuzz_jukebox.bml", "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  {
    CKD_JukeBox box;
    box.Load("/tmp/fuzz_jukebox.xml", true);
    for (int usage = -1; usage < 8; ++usage) box.SetUsage(usage, usage);
    box.StopAll();
  }
  // The players the presets made belong to the manager: a fresh one each run.
  CKD_AudioManager::Shutdown();
  return 0;
}
