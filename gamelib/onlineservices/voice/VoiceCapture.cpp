/*
 * Turns the microphone samples waiting in the device into one packet of consecutive speech frames,
 * stamped with the capture clock, which also runs through silence.
 */
#include "gamelib/onlineservices/voice/VoiceCapture.h"

#include <cstdlib>
#include <vector>

#include "pl/audio/voice.h"

namespace OnlineSvc {

OLSVoiceCapture::OLSVoiceCapture(pl::audio::VoiceDevice* device, const OLSVoiceCodecInfo& codec, float threshold)
    : m_device(device), m_codec(codec), m_threshold(threshold) {
  m_encoder.Init(codec);
}

OLSVoiceCapture::~OLSVoiceCapture() { pl::audio::VoiceClose(m_device); }

bool OLSVoiceCapture::Start() { return pl::audio::VoiceStart(m_device); }

bool OLSVoiceCapture::CapturePacket(OLSVoiceFrame* frame, int maxEncoded) {
  const size_t spf = static_cast<size_t>(m_codec.samplesPerFrame);
  // Only whole codec frames count: with 20-byte frames, a limit of 128 bytes fits 6.
  const int fit = (maxEncoded < kVoiceMaxEncoded ? maxEncoded : kVoiceMaxEncoded) / m_codec.encodedFrameSize;
  const size_t waiting = pl::audio::VoiceCaptureAvailable(m_device) / spf;
  const size_t count = waiting < static_cast<size_t>(fit) ? waiting : static_cast<size_t>(fit);
  if (count == 0) return false;
  std::vector<int16_t> samples(count * spf);
  pl::audio::VoiceCaptureRead(m_device, samples.data(), samples.size());
  const int limit = static_cast<int>(m_threshold * 32767.0f);
  int encoded = 0;
  bool started = false;
  for (size_t f = 0; f < count; ++f) {
    // The clock moves on while capturing is off, so the index keeps pace with the audio.
    const uint16_t index = m_clock++;
    if (!m_capturing) continue;
    int16_t* s = &samples[f * spf];
    bool above = false;
    for (size_t i = 0; i < spf && !above; ++i) above = std::abs(static_cast<int>(s[i])) > limit;
    if (above) m_lastAbove = index;
    // If the last loud frame was 100, frames 101 to 119 still count as speech and 120 does not.
    const bool speech = above || VoiceIndexDiff(index, m_lastAbove) < kVoiceHangoverFrames;
    if (!speech) {
      // A packet holds consecutive frames only: silence ends it.
      if (started) {
        // The frames left over were already read from the device, so the clock steps over them: a
        // stop at frame 3 of 6, counted from 0, adds 2.
        m_clock = static_cast<uint16_t>(m_clock + (count - f - 1));
        break;
      }
      continue;
    }
    if (!started) {
      frame->index = index;
      started = true;
    }
    // Scaling comes after the threshold test, so the volume does not change what counts as speech.
    if (m_volume < 1.0f)
      for (size_t i = 0; i < spf; ++i) s[i] = static_cast<int16_t>(s[i] * m_volume);
    if (!m_encoder.Encode(s, frame->data + encoded)) break;
    encoded += m_codec.encodedFrameSize;
  }
  if (!started || encoded == 0) return false;
  frame->length = static_cast<uint8_t>(encoded);
  return true;
}

}  // namespace OnlineSvc
