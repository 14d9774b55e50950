// libFuzzer: album text through CKD_StreamPlayer::Load, then a play and a
// few updates of what loaded, on a fake device.
#include <cstdint>
#include <cstdio>

#include "../tests/FakeAudio.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_StreamPlayer.h"
#include "libs/sound/SoundDataWriter.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include <string>
#include <vector>

namespace {

// Albums from the writer: one song, and two with a second file and a loop.
void WriteSeeds(const char* dir) {
  SoundLib::AlbumEntry a;
  a.title = "First";
  a.author = "Project";
  a.file = "first.wav";
  a.length = 1.3f;
  SoundLib::AlbumEntry b = a;
  b.title = "Second";
  b.file = "second.wav";
  b.fileAlt = "second_alt.wav";
  b.loopStart = 0.5f;
  b.loopEnd = 20.0f;
  b.gain = 0.7f;
  const std::string texts[] = {SoundLib::WriteAlbumText(1.0f, {a}), SoundLib::WriteAlbumText(0.8f, {a, b})};
  for (size_t i = 0; i < 2; ++i)
    fuzzseeds::Write(dir, "album" + std::to_string(i) + ".alb", std::vector<uint8_t>(texts[i].begin(), texts[i].end()));
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static soundtest::FakeAudio* audio = [] {
    auto* a = new soundtest::FakeAudio();
    CKD_AudioManager::InitManager(&a->device, false);
    return a;
  }();
  (void)audio;
  FILE* f = std::fopen("/tmp/fuzz_album.alb", "wb");
  if (!f) return 0;
  std::fwrite(data, 1, size, f);
  std::fclose(f);
  CKD_StreamPlayer player(0);
  player.Load("/tmp/fuzz_album.alb", size & 1);
  player.SetPlayStyle(static_cast<int>(size % 7));
  player.Play(0, 1, 0);
  for (int i = 0; i < 4; ++i) player.Update(2000);
  return 0;
}
