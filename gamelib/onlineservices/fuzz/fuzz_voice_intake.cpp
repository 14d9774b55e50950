// Voice frames from other players: intake into the incoming queue and
// through the jitter buffer to a fake speaker.
#include <cstddef>
#include <cstdint>

#include "gamelib/onlineservices/voice/OLSVoiceManager.h"
#include "pl/audio/voice.h"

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
