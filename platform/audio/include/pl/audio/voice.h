// Voice devices for the online voice chat: microphones and speakers opened
// for 16-bit mono samples at 8000 or 16000 Hz, over SDL2 audio.
//
// A capture device fills a ring (its buffer length, 1000 ms for the chat)
// from which the caller reads whatever arrived since its read position. A
// playback device plays a ring (200 ms) round and round; the caller reads
// the play position and rewrites the part just played, so that what it
// writes is heard one ring length later. Volume is a software gain.
//
// A fake device (tests, and machines without audio hardware) has the same
// rings: the test feeds capture samples and advances playback by hand,
// recording what was played. SetFakeVoiceDevices makes the enumeration
// list one fake device of each kind instead of the system's.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "pl/export.h"

namespace pl::audio {

enum VoiceKind : unsigned { kVoiceCapture = 1, kVoicePlayback = 2 };

struct VoiceDeviceInfo {
  uint8_t id[16] = {};  // derived from the name
  char name[64] = {};
  unsigned kinds = 0;
  bool isDefault = false;
};

struct VoiceDevice;

// At most max devices of the kind, the system's default marked.
PL_API size_t VoiceEnumerate(unsigned kind, VoiceDeviceInfo* out, size_t max);
PL_API void VoiceDeviceIdFromName(const char* name, uint8_t id[16]);
// Enumeration lists the fake devices "Fake microphone" and "Fake speaker"
// (and opening them opens fakes) while on.
// kinds limits the fakes listed (kVoiceCapture | kVoicePlayback).
PL_API void SetFakeVoiceDevices(bool on, unsigned kinds = 3);

// Opens the device of that id (for a kind), or a fake one.
PL_API VoiceDevice* VoiceOpen(const uint8_t id[16], unsigned kind, int sampleRate, int bufferMs);
PL_API VoiceDevice* VoiceOpenFake(unsigned kind, int sampleRate, int bufferMs);
PL_API void VoiceClose(VoiceDevice* d);
PL_API bool VoiceStart(VoiceDevice* d);
PL_API bool VoiceIsFake(const VoiceDevice* d);
// True once the device went away (unplugged); it stays safe to call.
PL_API bool VoiceLost(const VoiceDevice* d);
PL_API size_t VoiceRingSamples(const VoiceDevice* d);
PL_API int VoiceSampleRate(const VoiceDevice* d);

// Capture: the samples that arrived since the last read, at most max.
// A reader that fell a whole ring behind loses the oldest.
PL_API size_t VoiceCaptureAvailable(VoiceDevice* d);
PL_API size_t VoiceCaptureRead(VoiceDevice* d, int16_t* out, size_t max);

// Playback: the play position in the ring (samples), and writes into the
// ring at an offset (wrapping).
PL_API size_t VoicePlayPosition(VoiceDevice* d);
PL_API void VoiceWriteRing(VoiceDevice* d, size_t offset, const int16_t* samples, size_t count);
PL_API void VoiceSetGain(VoiceDevice* d, float gain);

// Fakes: capture receives the samples; playback plays count samples from
// its position, appending them to the device's record.
PL_API void VoiceFakeFeed(VoiceDevice* d, const int16_t* samples, size_t count);
PL_API void VoiceFakePlay(VoiceDevice* d, size_t count);
PL_API std::vector<int16_t> VoiceFakeTakeRecord(VoiceDevice* d);
// The fakes opened by VoiceOpen while SetFakeVoiceDevices is on, newest
// first (null when none).
PL_API VoiceDevice* VoiceLastFake(unsigned kind);

}  // namespace pl::audio
