// The voice codec types: 0 raw 16-bit samples, 1 to 5 Speex at quality 10,
// 7, 4, 2 and 1 (narrowband at 8000 Hz, wideband at 16000 Hz). A Speex
// frame's encoded size is fixed by its bit rate: bits per second over
// frames per second over 8, rounded up. Encoders are per capture device,
// decoders per talker.
#pragma once
#include <cstdint>

namespace pl::audio {
struct SpeechEncoder;
struct SpeechDecoder;
}  // namespace pl::audio

namespace OnlineSvc {

struct OLSVoiceCodecInfo {
  int type = 0;
  int sampleRate = 8000;
  int samplesPerFrame = 160;
  int encodedFrameSize = 320;
  int bitsPerSecond = 0;
};

// False for an unknown type or rate.
bool VoiceCodecDescribe(int type, int sampleRate, OLSVoiceCodecInfo* info);

class OLSVoiceEncoder {
 public:
  ~OLSVoiceEncoder();
  bool Init(const OLSVoiceCodecInfo& info);
  // One frame of samplesPerFrame into exactly encodedFrameSize bytes.
  bool Encode(const int16_t* samples, uint8_t* out);

 private:
  OLSVoiceCodecInfo m_info;
  pl::audio::SpeechEncoder* m_speex = nullptr;
};

class OLSVoiceDecoder {
 public:
  ~OLSVoiceDecoder();
  bool Init(const OLSVoiceCodecInfo& info);
  // One encoded frame of encodedFrameSize bytes into samplesPerFrame samples.
  bool Decode(const uint8_t* data, int16_t* out);

 private:
  OLSVoiceCodecInfo m_info;
  pl::audio::SpeechDecoder* m_speex = nullptr;
};

}  // namespace OnlineSvc
