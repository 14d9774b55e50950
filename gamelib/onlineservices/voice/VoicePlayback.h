// A voice playback device with its jitter buffer. The speaker plays a ring
// of 200 ms round and round; each fill rewrites the part just played with
// the mix of up to eight talkers at the playback clock, so that it is heard
// one ring later. Every talker's packets are placed 400 ms (20 frames)
// behind the clock, following a smoothed delay: a talker that runs early
// loses a codec frame, one that runs late gains a frame of room. Frames
// wait in per-talker sorted lists drawn from a fixed pool of 200 nodes, so
// playing allocates nothing per frame.
#pragma once
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "gamelib/onlineservices/voice/VoiceCodec.h"
#include "gamelib/onlineservices/voice/VoiceFrame.h"

namespace pl::audio {
struct VoiceDevice;
}

namespace OnlineSvc {

constexpr int kVoicePlaybackBufferMs = 200;
constexpr int kVoiceJitterFrames = 20;
constexpr int kVoiceTalkers = 8;
constexpr int kVoiceNodePool = 200;

class OLSVoicePlayback {
 public:
  // Takes the device.
  OLSVoicePlayback(pl::audio::VoiceDevice* device, const OLSVoiceCodecInfo& codec);
  ~OLSVoicePlayback();
  bool Start();
  void SetMuted(bool on) { m_muted = on; }
  void SetVolume(float volume);
  // One received packet: codec frames of one source, the first at index.
  void AddPacket(uint64_t source, uint16_t index, const uint8_t* data, int length);
  // Refills what was played since the last fill; nowMs is the caller's clock.
  void Fill(uint32_t nowMs);

  uint16_t Clock() const { return m_clock; }
  int ActiveTalkers() const;
  bool Talking(uint64_t source) const;
  int QueuedFrames(uint64_t source) const;
  int OffsetOf(uint64_t source) const;
  pl::audio::VoiceDevice* Device() const { return m_device; }

 private:
  struct Node {
    uint16_t index = 0;
    int next = -1;
    uint8_t data[kVoiceMaxEncoded] = {};
  };
  struct Talker {
    bool active = false;
    uint64_t source = 0;
    bool talking = false;
    uint16_t offset = 0;
    uint16_t lastIndex = 0;
    float smoothed = 0;
    std::unique_ptr<OLSVoiceDecoder> decoder;
    int head = -1;  // sorted by index
  };
  Talker* FindTalker(uint64_t source);
  const Talker* FindTalker(uint64_t source) const;
  void Insert(Talker& t, uint16_t index, const uint8_t* data);
  void FreeNode(int n);
  void MixFrame(int16_t* out);

  pl::audio::VoiceDevice* m_device;
  OLSVoiceCodecInfo m_codec;
  size_t m_ringSamples = 0;
  size_t m_prevRounded = 0;
  uint32_t m_prevFillMs = 0;
  bool m_filled = false;
  uint16_t m_clock = 0;
  bool m_muted = false;
  std::array<Talker, kVoiceTalkers> m_talkers;
  std::vector<Node> m_nodes;
  int m_free = -1;
};

}  // namespace OnlineSvc
