/*
 * Wraps the Speex calls behind frames of a fixed size and converts volume to and from hundredths
 * of a decibel. VoiceCodecDescribe works out the sizes, and Init must give that description to an
 * encoder or decoder before the first frame. Sender and receiver need the same description, since
 * a packet carries no codec type and is cut up by encodedFrameSize.
 */
#include "gamelib/onlineservices/voice/VoiceCodec.h"

#include <cmath>
#include <cstring>
#include <vector>

#include "gamelib/onlineservices/voice/VoiceFrame.h"
#include "pl/audio/speech.h"

namespace OnlineSvc {

int32_t VoiceVolumeToHundredthsDb(float volume) {
  // Written as a negation so that NaN also gives the floor.
  if (!(volume > 0.0f)) return -10000;
  if (volume >= 1.0f) return 0;
  // Half volume gives 2000 × -0.30103, rounded to -602; the inverse below turns -602 back into
  // about 0.5.
  const double level = 2000.0 * std::log10(static_cast<double>(volume));
  return level < -10000.0 ? -10000 : static_cast<int32_t>(std::lround(level));
}

float VoiceGainFromHundredthsDb(int32_t level) {
  if (level <= -10000) return 0.0f;
  if (level >= 0) return 1.0f;
  return static_cast<float>(std::pow(10.0, level / 2000.0));
}

bool VoiceCodecDescribe(int type, int sampleRate, OLSVoiceCodecInfo* info) {
  if (!info || (sampleRate != 8000 && sampleRate != 16000) || type < 0 || type > 5) return false;
  OLSVoiceCodecInfo i;
  i.type = type;
  i.sampleRate = sampleRate;
  i.samplesPerFrame = sampleRate / 50;
  if (type == 0) {
    i.encodedFrameSize = i.samplesPerFrame * 2;
    i.bitsPerSecond = sampleRate * 16;
  } else {
    static const int kQuality[6] = {0, 10, 7, 4, 2, 1};
    // This encoder lives only long enough to be asked its frame size and bit rate.
    pl::audio::SpeechEncoder* e = pl::audio::SpeechEncoderCreate(sampleRate == 16000, kQuality[type]);
    if (!e) return false;
    i.samplesPerFrame = pl::audio::SpeechEncoderFrameSize(e);
    const int rate = pl::audio::SpeechEncoderBitRate(e);
    pl::audio::SpeechEncoderFree(e);
    const int fps = sampleRate / i.samplesPerFrame;
    // A rate of 5950 at 50 frames a second is 119 bits a frame, rounded up to 15 bytes;
    // bitsPerSecond then becomes 6000, padding included.
    i.encodedFrameSize = (rate / fps + 7) / 8;
    i.bitsPerSecond = fps * i.encodedFrameSize * 8;
  }
  *info = i;
  return true;
}

OLSVoiceEncoder::~OLSVoiceEncoder() { pl::audio::SpeechEncoderFree(m_speex); }

bool OLSVoiceEncoder::Init(const OLSVoiceCodecInfo& info) {
  m_info = info;
  if (info.type == 0) return true;
  // Must match the table in VoiceCodecDescribe, or frames may no longer fit the described size.
  static const int kQuality[6] = {0, 10, 7, 4, 2, 1};
  if (info.type < 1 || info.type > 5) return false;
  pl::audio::SpeechEncoderFree(m_speex);
  m_speex = pl::audio::SpeechEncoderCreate(info.sampleRate == 16000, kQuality[info.type]);
  return m_speex != nullptr;
}

bool OLSVoiceEncoder::Encode(const int16_t* samples, uint8_t* out) {
  if (m_info.type == 0) {
    for (int i = 0; i < m_info.samplesPerFrame; ++i) {
      out[2 * i] = static_cast<uint8_t>(samples[i]);
      out[2 * i + 1] = static_cast<uint8_t>(static_cast<uint16_t>(samples[i]) >> 8);
    }
    return true;
  }
  uint8_t buf[256];
  const int n = pl::audio::SpeechEncode(m_speex, samples, buf, sizeof(buf));
  if (n < 0 || n > m_info.encodedFrameSize) return false;
  // A shorter frame is padded with zeros, because packets are split at fixed steps of
  // encodedFrameSize.
  std::memset(out, 0, static_cast<size_t>(m_info.encodedFrameSize));
  std::memcpy(out, buf, static_cast<size_t>(n));
  return true;
}

OLSVoiceDecoder::~OLSVoiceDecoder() { pl::audio::SpeechDecoderFree(m_speex); }

bool OLSVoiceDecoder::Init(const OLSVoiceCodecInfo& info) {
  m_info = info;
  if (info.type == 0) return true;
  pl::audio::SpeechDecoderFree(m_speex);
  m_speex = pl::audio::SpeechDecoderCreate(info.sampleRate == 16000);
  return m_speex != nullptr;
}

bool OLSVoiceDecoder::Decode(const uint8_t* data, int16_t* out) {
  if (m_info.type == 0) {
    for (int i = 0; i < m_info.samplesPerFrame; ++i)
      out[i] = static_cast<int16_t>(static_cast<uint16_t>(data[2 * i] | data[2 * i + 1] << 8));
    return true;
  }
  return pl::audio::SpeechDecode(m_speex, data, m_info.encodedFrameSize, out);
}

}  // namespace OnlineSvc
