// libFuzzer: album text through CKD_StreamPlayer::Load, then a play and a
// few updates of what loaded, on a fake device.
#include <cstdint>
#include <cstdio>

#include "../tests/FakeAudio.h"
#include "libs/sound/CKD_AudioManager.h"
#include "libs/sound/CKD_StreamPlayer.h"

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
