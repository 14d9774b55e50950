// A voice capture device: the microphone's ring of 1000 ms, read frame by
// frame at the capture clock. Frames count as speech while a sample passes
// the threshold, and for 20 frames after the last that did (the hang-over
// keeps word endings); speech is encoded into a packet whose frame index is
// the clock of its first frame. Silence gives nothing.
#pragma once
#include <cstdint>
#include <memory>

#include "gamelib/onlineservices/voice/VoiceCodec.h"
#include "gamelib/onlineservices/voice/VoiceFrame.h"

namespace pl::audio {
struct VoiceDevice;
}

namespace OnlineSvc {

constexpr int kVoiceCaptureBufferMs = 1000;
constexpr int kVoiceHangoverFrames = 20;

class OLSVoiceCapture {
 public:
  // Takes the device.
  OLSVoiceCapture(pl::audio::VoiceDevice* device, const OLSVoiceCodecInfo& codec, float threshold);
  ~OLSVoiceCapture();
  bool Start();
  void SetCapturing(bool on) { m_capturing = on; }
  void SetVolume(float v) { m_volume = v; }
  // One packet of at most maxEncoded encoded bytes; false when nothing
  // (silence, capturing off, no whole frame waiting).
  bool CapturePacket(OLSVoiceFrame* frame, int maxEncoded = kVoiceMaxEncoded);
  uint16_t Clock() const { return m_clock; }
  pl::audio::VoiceDevice* Device() const { return m_device; }

 private:
  pl::audio::VoiceDevice* m_device;
  OLSVoiceCodecInfo m_codec;
  OLSVoiceEncoder m_encoder;
  float m_threshold;
  float m_volume = 1.0f;
  bool m_capturing = true;
  uint16_t m_clock = 0;
  uint16_t m_lastAbove = static_cast<uint16_t>(-21);  // 21 frames before 0
};

}  // namespace OnlineSvc
