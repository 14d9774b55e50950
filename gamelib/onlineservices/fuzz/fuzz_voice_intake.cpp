// Voice frames from other players: intake into the incoming queue and
// through the jitter buffer to a fake speaker.
//
// Seeds (ORV_FUZZ_SEEDS): what another player's voice manager sends: the
// encoded frames of a spoken tone captured on the fake microphone, one
// frame and a run of them, from the manager's 20 ms steps.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "gamelib/onlineservices/util/OlsClock.h"
#include "gamelib/onlineservices/voice/OLSVoiceManager.h"
#include "orvsdk/core/fuzz/FuzzSeeds.h"
#include "pl/audio/voice.h"

namespace {

uint32_t g_seedNow = 1000;
uint32_t SeedClock() { return g_seedNow; }

// The sender's outgoing bytes once it sent `frames` frames of a tone (a
// frame: length, index in two bytes, the encoded bytes); empty when 200
// steps did not make them.
std::vector<uint8_t> SpokenFrames(OnlineSvc::OLSVoiceManager& sender, int frames) {
  std::vector<uint8_t> wire;
  int sent = 0;
  for (int step = 0; step < 200 && sent < frames; ++step) {
    std::vector<int16_t> tone(160);
    for (size_t i = 0; i < tone.size(); ++i)
      tone[i] = static_cast<int16_t>(8000 * std::sin(2 * M_PI * 440 * double(step * 160 + i) / 8000.0));
    pl::audio::VoiceFakeFeed(sender.Capture()->Device(), tone.data(), tone.size());
    g_seedNow += 20;
    sender.Update();
    uint8_t buffer[4096];
    const int n = sender.ReadOutgoing(buffer, sizeof buffer);
    for (int at = 0; at + 3 <= n && sent < frames; at += 3 + buffer[at], ++sent)
      wire.insert(wire.end(), buffer + at, buffer + at + 3 + buffer[at]);
  }
  return sent == frames ? wire : std::vector<uint8_t>();
}

void WriteSeeds(const char* dir) {
  OnlineSvc::OlsSetTickSource(SeedClock);
  pl::audio::SetFakeVoiceDevices(true);
  OnlineSvc::OLSVoiceManager sender, receiver;
  sender.RequestStart();
  receiver.RequestStart();
  sender.Update();
  receiver.Update();
  if (!sender.Capture()) std::exit(1);
  const struct {
    const char* name;
    int frames;
  } seeds[] = {{"one_frame", 1}, {"eight_frames", 8}};
  for (const auto& s : seeds) {
    const std::vector<uint8_t> wire = SpokenFrames(sender, s.frames);
    // The other side must take every frame.
    if (wire.empty() || receiver.AddIncoming(wire.data(), static_cast<int>(wire.size()), 1) !=
                            static_cast<int>(wire.size())) {
      std::fprintf(stderr, "seed %s: %zu bytes, not taken whole\n", s.name, wire.size());
      std::exit(1);
    }
    receiver.ResetQueues();
    fuzzseeds::Write(dir, s.name, wire);
  }
}

}  // namespace

ORV_FUZZ_SEED_WRITER(WriteSeeds)

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static OnlineSvc::OLSVoiceManager* m = [] {
    pl::audio::SetFakeVoiceDevices(true);
    auto* v = new OnlineSvc::OLSVoiceManager;
    v->RequestStart();
    v->Update();
    return v;
  }();
  const uint64_t source = size ? data[0] % 12 : 0;  // more sources than talker slots
  m->AddIncoming(data, static_cast<int>(size), source);
  m->Update();
  if (OnlineSvc::OLSVoicePlayback* p = m->Playback()) pl::audio::VoiceFakePlay(p->Device(), 160);
  m->Update();
  return 0;
}
