// The voice frame, the unit the voice queues and the network carry: one
// byte of encoded length (at most 128), the 16-bit little-endian frame
// index of the sender's capture clock, then the encoded bytes (one or more
// codec frames). Frame indexes wrap: they are compared by their signed
// 16-bit difference.
#pragma once
#include <cstddef>
#include <cstdint>

namespace OnlineSvc {

constexpr int kVoiceMaxEncoded = 128;
constexpr int kVoiceFrameHeader = 3;
constexpr int kVoiceRingFrames = 32;
constexpr int kVoiceFrameMs = 20;

struct OLSVoiceFrame {
  uint8_t length = 0;
  uint16_t index = 0;
  uint8_t data[kVoiceMaxEncoded] = {};
};

inline int16_t VoiceIndexDiff(uint16_t a, uint16_t b) { return static_cast<int16_t>(static_cast<uint16_t>(a - b)); }

// A playback volume (0..1) as hundredths of a decibel: 2000 × log10(v),
// and the floor -10000 for silence.
int32_t VoiceVolumeToHundredthsDb(float volume);
// The linear gain a device applies for that level (0 at the floor).
float VoiceGainFromHundredthsDb(int32_t level);

}  // namespace OnlineSvc
