/*
 * Captures and plays mono 16-bit voice through SDL, or through fake devices driven by hand. Each
 * device owns a ring of samples: SDL's audio thread fills it for capture or drains it for
 * playback, while the caller reads captured samples or writes ahead of the play position. The
 * device's lock covers that exchange. Real devices open paused, so VoiceStart has to follow
 * VoiceOpen before sound moves, and VoiceClose ends the device. Devices are chosen by an MD5 id of
 * their name, which VoiceEnumerate hands out and VoiceOpen matches.
 */
#include <SDL2/SDL.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <new>

#include "audio_system_errors.h"
#include "pl/audio/voice.h"
#include "pl/crypto.h"

namespace pl::audio {

struct VoiceDevice {
  unsigned kind = 0;
  int rate = 8000;
  bool fake = false;
  SDL_AudioDeviceID sdl = 0;
  // Shared by the audio callback and the callers; guards the ring contents, positions, gain and
  // record.
  std::mutex lock;
  // Sized once in VoiceNew and never resized, which is why its size may be read without the lock.
  std::vector<int16_t> ring;
  size_t writePos = 0;     // capture: where the device writes next
  uint64_t written = 0;    // capture: samples written ever
  uint64_t read = 0;       // capture: samples read ever
  size_t playPos = 0;      // playback
  float gain = 1.0f;
  std::atomic<bool> lost{false};
  std::vector<int16_t> record;  // fake playback
};

namespace {

std::mutex g_voiceFakeLock;
bool g_voiceFakes = false;
unsigned g_voiceFakeKinds = 3;
// Indexed directly by kind, hence the kind < 3 checks. The pointers don't own their devices;
// VoiceClose clears them.
VoiceDevice* g_lastFake[3] = {};
int g_voiceSdlUsers = 0;

const char* kFakeCaptureName = "Fake microphone";
const char* kFakePlaybackName = "Fake speaker";

// Overwrites the oldest samples when the reader lags; VoiceCaptureRead detects this from the
// counters. Both writePos and written start at 0 and advance together, so writePos equals written
// % size.
void VoiceCaptureWrite(VoiceDevice* d, const int16_t* s, size_t n) {
  std::lock_guard<std::mutex> g(d->lock);
  const size_t size = d->ring.size();
  for (size_t i = 0; i < n; ++i) {
    d->ring[d->writePos] = s[i];
    d->writePos = (d->writePos + 1) % size;
  }
  d->written += n;
}

// Plays the ring as an endless loop. Played samples aren't cleared, so whatever the caller doesn't
// overwrite is heard again one lap later.
void VoicePlayInto(VoiceDevice* d, int16_t* out, size_t n) {
  std::lock_guard<std::mutex> g(d->lock);
  const size_t size = d->ring.size();
  for (size_t i = 0; i < n; ++i) {
    const float v = d->ring[d->playPos] * d->gain;
    // The cast drops the fraction: a sample of 101 at gain 0.5 gives 50.5, stored as 50.
    out[i] = static_cast<int16_t>(std::max(-32768.0f, std::min(32767.0f, v)));
    d->playPos = (d->playPos + 1) % size;
  }
}

void SDLCALL VoiceSdlCallback(void* user, Uint8* stream, int len) {
  auto* d = static_cast<VoiceDevice*>(user);
  // SDL gives the length in bytes; 320 bytes are 160 samples.
  const size_t n = static_cast<size_t>(len) / sizeof(int16_t);
  if (d->kind == kVoiceCapture) VoiceCaptureWrite(d, reinterpret_cast<const int16_t*>(stream), n);
  else VoicePlayInto(d, reinterpret_cast<int16_t*>(stream), n);
}

// Counts the users of SDL audio, so listing devices while one is open doesn't shut the subsystem
// down. Each true result needs one VoiceSdlDown; a failed start isn't counted.
bool VoiceSdlUp() {
  pl::audio::detail::QuietSoundSystemErrors();
  if (g_voiceSdlUsers == 0 && SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
  ++g_voiceSdlUsers;
  return true;
}

void VoiceSdlDown() {
  if (g_voiceSdlUsers > 0 && --g_voiceSdlUsers == 0) SDL_QuitSubSystem(SDL_INIT_AUDIO);
}

// Accepts one kind, 8000 or 16000 Hz and 1 to 10000 ms, else returns null. These limits also
// ensure a ring of at least one frame, so the modulo by its size never divides by zero.
VoiceDevice* VoiceNew(unsigned kind, int rate, int bufferMs) {
  if ((kind != kVoiceCapture && kind != kVoicePlayback) || (rate != 8000 && rate != 16000) || bufferMs <= 0 ||
      bufferMs > 10000)
    return nullptr;
  auto* d = new (std::nothrow) VoiceDevice;
  if (!d) return nullptr;
  d->kind = kind;
  d->rate = rate;
  // Whole 20 ms frames.
  const size_t frame = static_cast<size_t>(rate) / 50;
  const size_t samples = static_cast<size_t>(rate) * static_cast<size_t>(bufferMs) / 1000;
  // Rounds up to whole frames: 50 ms at 8000 Hz is 400 samples, and with 160 per frame this gives
  // (400 + 159) / 160 = 3 frames, or 480 samples. The zeros make an unwritten ring play as
  // silence.
  d->ring.assign((samples + frame - 1) / frame * frame, 0);
  return d;
}

}  // namespace

void VoiceDeviceIdFromName(const char* name, uint8_t id[16]) {
  const char* n = name ? name : "";
  Md5(n, std::strlen(n), id);
}

void SetFakeVoiceDevices(bool on, unsigned kinds) {
  std::lock_guard<std::mutex> g(g_voiceFakeLock);
  g_voiceFakes = on;
  g_voiceFakeKinds = kinds;
}

// Returns how many entries of out were filled, at most max; 0 can also mean that audio didn't
// start. With fakes on, SDL isn't touched.
size_t VoiceEnumerate(unsigned kind, VoiceDeviceInfo* out, size_t max) {
  if (!out || max == 0 || (kind != kVoiceCapture && kind != kVoicePlayback)) return 0;
  {
    std::lock_guard<std::mutex> g(g_voiceFakeLock);
    if (g_voiceFakes) {
      // Kinds is a bit mask, so a test can pretend that only a microphone or only a speaker
      // exists.
      if (!(g_voiceFakeKinds & kind)) return 0;
      VoiceDeviceInfo& i = out[0];
      i = VoiceDeviceInfo();
      std::snprintf(i.name, sizeof(i.name), "%s", kind == kVoiceCapture ? kFakeCaptureName : kFakePlaybackName);
      VoiceDeviceIdFromName(i.name, i.id);
      i.kinds = kind;
      i.isDefault = true;
      return 1;
    }
  }
  if (!VoiceSdlUp()) return 0;
  const int capture = kind == kVoiceCapture ? 1 : 0;
  char* defaultName = nullptr;
  SDL_AudioSpec spec;
  if (SDL_GetDefaultAudioInfo(&defaultName, &spec, capture) != 0) defaultName = nullptr;
  const int count = SDL_GetNumAudioDevices(capture);
  size_t n = 0;
  for (int k = 0; k < count && n < max; ++k) {
    const char* name = SDL_GetAudioDeviceName(k, capture);
    if (!name) continue;
    VoiceDeviceInfo& i = out[n++];
    i = VoiceDeviceInfo();
    std::snprintf(i.name, sizeof(i.name), "%s", name);
    // Hashes SDL's full name, not the copy in i.name that snprintf may have shortened, because
    // VoiceOpen hashes the full name too.
    VoiceDeviceIdFromName(name, i.id);
    i.kinds = kind;
    i.isDefault = defaultName && std::strcmp(defaultName, name) == 0;
  }
  SDL_free(defaultName);
  VoiceSdlDown();
  return n;
}

VoiceDevice* VoiceOpenFake(unsigned kind, int sampleRate, int bufferMs) {
  VoiceDevice* d = VoiceNew(kind, sampleRate, bufferMs);
  if (d) d->fake = true;
  return d;
}

// Returns a paused device owned by the caller, or null when the arguments are refused, audio can't
// start, no name matches the id or the device won't open. With fakes on, the id's value is
// ignored.
VoiceDevice* VoiceOpen(const uint8_t id[16], unsigned kind, int sampleRate, int bufferMs) {
  if (!id) return nullptr;
  {
    std::lock_guard<std::mutex> g(g_voiceFakeLock);
    if (g_voiceFakes) {
      VoiceDevice* d = VoiceOpenFake(kind, sampleRate, bufferMs);
      // Remembered so that a test can reach, through VoiceLastFake, a device opened by the code
      // under test.
      if (d && kind < 3) g_lastFake[kind] = d;
      return d;
    }
  }
  VoiceDevice* d = VoiceNew(kind, sampleRate, bufferMs);
  if (!d) return nullptr;
  if (!VoiceSdlUp()) {
    delete d;
    return nullptr;
  }
  const int capture = kind == kVoiceCapture ? 1 : 0;
  const char* found = nullptr;
  const int count = SDL_GetNumAudioDevices(capture);
  for (int k = 0; k < count && !found; ++k) {
    const char* name = SDL_GetAudioDeviceName(k, capture);
    uint8_t other[16];
    VoiceDeviceIdFromName(name, other);
    if (name && std::memcmp(other, id, 16) == 0) found = name;
  }
  SDL_AudioSpec want, have;
  SDL_zero(want);
  want.freq = sampleRate;
  want.format = AUDIO_S16SYS;
  want.channels = 1;
  // One 20 ms frame per callback: 160 samples at 8000 Hz, 320 at 16000 Hz.
  want.samples = static_cast<Uint16>(sampleRate / 50);
  want.callback = VoiceSdlCallback;
  want.userdata = d;
  // Passing 0 allows no format changes: SDL converts as needed, so the callback can count on mono
  // 16-bit samples at the requested rate.
  d->sdl = found ? SDL_OpenAudioDevice(found, capture, &want, &have, 0) : 0;
  if (d->sdl == 0) {
    VoiceSdlDown();
    delete d;
    return nullptr;
  }
  return d;
}

void VoiceClose(VoiceDevice* d) {
  if (!d) return;
  if (d->sdl) {
    // Closing comes before the delete because the callback uses d; once SDL has closed the device,
    // it is no longer called.
    SDL_CloseAudioDevice(d->sdl);
    VoiceSdlDown();
  }
  {
    std::lock_guard<std::mutex> g(g_voiceFakeLock);
    for (VoiceDevice*& f : g_lastFake)
      if (f == d) f = nullptr;
  }
  delete d;
}

bool VoiceStart(VoiceDevice* d) {
  if (!d) return false;
  if (d->sdl) SDL_PauseAudioDevice(d->sdl, 0);
  return true;
}

bool VoiceIsFake(const VoiceDevice* d) { return d && d->fake; }

// A null device counts as lost. For a real one, SDL reports the stopped state once an opened
// device has failed, for example when unplugged.
bool VoiceLost(const VoiceDevice* d) {
  if (!d) return true;
  if (d->sdl && SDL_GetAudioDeviceStatus(d->sdl) == SDL_AUDIO_STOPPED) return true;
  return d->lost;
}

size_t VoiceRingSamples(const VoiceDevice* d) { return d ? d->ring.size() : 0; }
int VoiceSampleRate(const VoiceDevice* d) { return d ? d->rate : 0; }

size_t VoiceCaptureAvailable(VoiceDevice* d) {
  if (!d || d->kind != kVoiceCapture) return 0;
  std::lock_guard<std::mutex> g(d->lock);
  // The counters only grow, so their difference may exceed the ring after an overrun; no more than
  // one ring can still be read.
  return static_cast<size_t>(std::min<uint64_t>(d->written - d->read, d->ring.size()));
}

size_t VoiceCaptureRead(VoiceDevice* d, int16_t* out, size_t max) {
  if (!d || !out || d->kind != kVoiceCapture) return 0;
  std::lock_guard<std::mutex> g(d->lock);
  const size_t size = d->ring.size();
  // Skips samples already overwritten. With a ring of 480, written 1000 and read 100, read jumps
  // to 520, and 520 % 480 = 40 is the oldest sample left.
  if (d->written - d->read > size) d->read = d->written - size;
  const size_t n = static_cast<size_t>(std::min<uint64_t>(d->written - d->read, max));
  for (size_t i = 0; i < n; ++i) out[i] = d->ring[(d->read + i) % size];
  d->read += n;
  return n;
}

// Gives the index in the ring of the next sample to be played, so a caller can place its writes
// ahead of it.
size_t VoicePlayPosition(VoiceDevice* d) {
  if (!d) return 0;
  std::lock_guard<std::mutex> g(d->lock);
  return d->playPos;
}

// Offset is a ring position and wraps at the end. Count is capped at one lap, so samples past the
// ring's size are dropped. The play position isn't moved or checked.
void VoiceWriteRing(VoiceDevice* d, size_t offset, const int16_t* samples, size_t count) {
  if (!d || !samples || d->kind != kVoicePlayback || d->ring.empty()) return;
  std::lock_guard<std::mutex> g(d->lock);
  const size_t size = d->ring.size();
  for (size_t i = 0; i < count && i < size; ++i) d->ring[(offset + i) % size] = samples[i];
}

void VoiceSetGain(VoiceDevice* d, float gain) {
  if (!d) return;
  std::lock_guard<std::mutex> g(d->lock);
  // Limits the gain to 0 to 1; NaN or infinity becomes full volume, since NaN would otherwise
  // reach the sample arithmetic.
  d->gain = std::isfinite(gain) ? std::max(0.0f, std::min(1.0f, gain)) : 1.0f;
}

void VoiceFakeFeed(VoiceDevice* d, const int16_t* samples, size_t count) {
  if (d && d->fake && d->kind == kVoiceCapture && samples) VoiceCaptureWrite(d, samples, count);
}

// Stands in for the audio callback: advances playback by count samples and keeps the result, gain
// applied, for VoiceFakeTakeRecord.
void VoiceFakePlay(VoiceDevice* d, size_t count) {
  if (!d || !d->fake || d->kind != kVoicePlayback) return;
  std::vector<int16_t> out(count);
  VoicePlayInto(d, out.data(), count);
  // Taken only after VoicePlayInto returns, as that function takes the same non-recursive mutex.
  std::lock_guard<std::mutex> g(d->lock);
  d->record.insert(d->record.end(), out.begin(), out.end());
}

std::vector<int16_t> VoiceFakeTakeRecord(VoiceDevice* d) {
  if (!d) return {};
  std::lock_guard<std::mutex> g(d->lock);
  std::vector<int16_t> r;
  // The swap hands over the recording and leaves it empty, so each call returns only what was
  // played since the last.
  r.swap(d->record);
  return r;
}

VoiceDevice* VoiceLastFake(unsigned kind) {
  std::lock_guard<std::mutex> g(g_voiceFakeLock);
  return kind < 3 ? g_lastFake[kind] : nullptr;
}

}  // namespace pl::audio
