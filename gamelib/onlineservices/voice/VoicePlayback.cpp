/*
 * Places received codec frames on a playback clock and mixes those that are due into the device's
 * ring. AddPacket turns a sender's frame index into a clock index through the talker's offset and
 * queues the frames with Insert. Fill measures how far the speaker has moved and calls MixFrame
 * for each frame of that distance, advancing the clock each time. Nodes pass between the free list
 * and the talkers' lists by their position in the pool. No lock is taken here, so the caller must
 * keep the calls from overlapping.
 */
#include "gamelib/onlineservices/voice/VoicePlayback.h"

#include <algorithm>
#include <cstring>

#include "pl/audio/voice.h"

namespace OnlineSvc {

OLSVoicePlayback::OLSVoicePlayback(pl::audio::VoiceDevice* device, const OLSVoiceCodecInfo& codec)
    : m_device(device), m_codec(codec), m_nodes(kVoiceNodePool) {
  m_ringSamples = pl::audio::VoiceRingSamples(device);
  for (int i = 0; i < kVoiceNodePool; ++i) m_nodes[i].next = i + 1 < kVoiceNodePool ? i + 1 : -1;
  m_free = 0;
}

OLSVoicePlayback::~OLSVoicePlayback() { pl::audio::VoiceClose(m_device); }

bool OLSVoicePlayback::Start() { return pl::audio::VoiceStart(m_device); }

void OLSVoicePlayback::SetVolume(float volume) {
  // The trip through decibels rounds the level to hundredths and limits the gain to the range 0 to
  // 1.
  pl::audio::VoiceSetGain(m_device, VoiceGainFromHundredthsDb(VoiceVolumeToHundredthsDb(volume)));
}

OLSVoicePlayback::Talker* OLSVoicePlayback::FindTalker(uint64_t source) {
  for (Talker& t : m_talkers)
    if (t.active && t.source == source) return &t;
  return nullptr;
}

const OLSVoicePlayback::Talker* OLSVoicePlayback::FindTalker(uint64_t source) const {
  for (const Talker& t : m_talkers)
    if (t.active && t.source == source) return &t;
  return nullptr;
}

int OLSVoicePlayback::ActiveTalkers() const {
  int n = 0;
  for (const Talker& t : m_talkers) n += t.active;
  return n;
}

bool OLSVoicePlayback::Talking(uint64_t source) const {
  const Talker* t = FindTalker(source);
  return t && t->talking;
}

int OLSVoicePlayback::QueuedFrames(uint64_t source) const {
  const Talker* t = FindTalker(source);
  int n = 0;
  for (int i = t ? t->head : -1; i >= 0; i = m_nodes[i].next) ++n;
  return n;
}

int OLSVoicePlayback::OffsetOf(uint64_t source) const {
  const Talker* t = FindTalker(source);
  return t ? t->offset : -1;
}

void OLSVoicePlayback::FreeNode(int n) {
  m_nodes[n].next = m_free;
  m_free = n;
}

void OLSVoicePlayback::Insert(Talker& t, uint16_t index, const uint8_t* data) {
  // The link points at the head or at a node's next field, so inserting at the front needs no
  // separate case.
  int* link = &t.head;
  while (*link >= 0 && VoiceIndexDiff(m_nodes[*link].index, index) < 0) link = &m_nodes[*link].next;
  if (*link >= 0 && m_nodes[*link].index == index) return;  // already there
  if (m_free < 0) return;                                   // the pool is spent: the frame is lost
  const int n = m_free;
  m_free = m_nodes[n].next;
  m_nodes[n].index = index;
  std::memcpy(m_nodes[n].data, data, static_cast<size_t>(m_codec.encodedFrameSize));
  m_nodes[n].next = *link;
  *link = n;
}

void OLSVoicePlayback::AddPacket(uint64_t source, uint16_t index, const uint8_t* data, int length) {
  const int size = m_codec.encodedFrameSize;
  if (!data || length <= 0 || length > kVoiceMaxEncoded || size <= 0) return;
  int frames = length / size;
  if (frames == 0) return;
  const uint16_t target = static_cast<uint16_t>(m_clock + kVoiceJitterFrames);
  // The offset turns sender indexes into clock indexes: at clock 100, index 40 gets 120 - 40 = 80
  // and so plays at 120.
  const uint16_t newOffset = static_cast<uint16_t>(target - index);
  Talker* t = FindTalker(source);
  if (!t) {
    for (Talker& s : m_talkers)
      if (!s.active) {
        t = &s;
        break;
      }
    // With no slot free, a talker with nothing queued is replaced; if all eight have frames
    // waiting, the packet is dropped.
    if (!t)
      for (Talker& s : m_talkers)
        if (s.head < 0) {
          t = &s;
          break;
        }
    if (!t) return;
    t->active = true;
    t->source = source;
    t->talking = false;
    t->offset = newOffset;
    t->lastIndex = target;
    t->smoothed = newOffset;
    t->decoder = std::make_unique<OLSVoiceDecoder>();
    t->decoder->Init(m_codec);
  } else {
    // The smoothed delay follows the new offset, across the 16-bit wrap.
    const int16_t d = VoiceIndexDiff(newOffset, static_cast<uint16_t>(static_cast<int>(t->smoothed)));
    // Each packet moves the delay by one thirty-second of the difference, so a single late one
    // hardly shifts it: 32 frames of difference move it by 1.
    float s = t->smoothed + 0.03125f * d;
    while (s < 0) s += 65536.0f;
    while (s >= 65536.0f) s -= 65536.0f;
    t->smoothed = s;
    const int16_t drift = VoiceIndexDiff(t->offset, static_cast<uint16_t>(static_cast<int>(s)));
    // With an offset of 91 and a smoothed delay of 80 the drift is 11: the offset drops to 90 and
    // the first frame is skipped, so the next one takes its place.
    if (drift > 10) {
      --t->offset;
      if (frames == 1) return;
      data += size;
      ++index;
      --frames;
    } else if (drift < -5) {
      ++t->offset;
    }
  }
  uint16_t play = static_cast<uint16_t>(index + t->offset);
  if (VoiceIndexDiff(play, m_clock) < 0) return;  // too late
  const uint16_t newest = static_cast<uint16_t>(play + frames - 1);
  if (VoiceIndexDiff(newest, t->lastIndex) > 0) t->lastIndex = newest;
  t->talking = true;
  // Muting is tested after the talking state and the delay are updated, so both stay current.
  if (m_muted) return;
  for (int f = 0; f < frames; ++f) Insert(*t, static_cast<uint16_t>(play + f), data + f * size);
}

void OLSVoicePlayback::MixFrame(int16_t* out) {
  const size_t spf = static_cast<size_t>(m_codec.samplesPerFrame);
  std::vector<int32_t> mix(spf, 0);
  std::vector<int16_t> decoded(spf);
  for (Talker& t : m_talkers) {
    if (!t.active) continue;
    // A jump of the clock in Fill can leave frames behind it; they are freed unplayed.
    while (t.head >= 0 && VoiceIndexDiff(m_nodes[t.head].index, m_clock) < 0) {
      const int n = t.head;
      t.head = m_nodes[n].next;
      FreeNode(n);
    }
    if (t.head >= 0 && m_nodes[t.head].index == m_clock) {
      const int n = t.head;
      if (t.decoder && t.decoder->Decode(m_nodes[n].data, decoded.data()))
        for (size_t i = 0; i < spf; ++i) mix[i] += decoded[i];
      t.head = m_nodes[n].next;
      FreeNode(n);
    }
    // A talker whose last frame has been played is done.
    if (VoiceIndexDiff(t.lastIndex, m_clock) <= 0 && t.head < 0) {
      t.active = false;
      t.talking = false;
      t.decoder.reset();
    }
  }
  // Sums are kept in 32 bits and clipped only here, so 30000 + 10000 becomes 32767 instead of
  // wrapping.
  for (size_t i = 0; i < spf; ++i) out[i] = static_cast<int16_t>(std::max(-32768, std::min(32767, mix[i])));
}

void OLSVoicePlayback::Fill(uint32_t nowMs) {
  const size_t spf = static_cast<size_t>(m_codec.samplesPerFrame);
  if (m_ringSamples < spf) return;
  const size_t rounded = pl::audio::VoicePlayPosition(m_device) / spf * spf;
  if (!m_filled) {
    m_filled = true;
    m_prevRounded = rounded;
    m_prevFillMs = nowMs;
    return;
  }
  // In a ring of 1600 samples with frames of 160, going from 1440 to 160 gives (160 + 1600 - 1440)
  // % 1600 = 320, which is two frames.
  const size_t moved = (rounded + m_ringSamples - m_prevRounded) % m_ringSamples;
  const uint32_t ringMs = static_cast<uint32_t>(m_ringSamples * 1000 / static_cast<size_t>(m_codec.sampleRate));
  const uint32_t movedMs = static_cast<uint32_t>(moved * 1000 / static_cast<size_t>(m_codec.sampleRate));
  const uint32_t elapsed = nowMs - m_prevFillMs;
  // With a 200 ms ring, 40 ms moved and 250 ms elapsed, (250 - 40 + 100) / 200 gives 1 ring, so
  // the clock skips 10 frames of 20 ms before the two moved frames are mixed.
  if (elapsed >= movedMs + ringMs / 2) {
    // The ring went round unseen: the clock catches up by whole rings.
    const uint32_t rings = (elapsed - movedMs + ringMs / 2) / ringMs;
    m_clock = static_cast<uint16_t>(m_clock + rings * (m_ringSamples / spf));
  }
  std::vector<int16_t> frame(spf);
  for (size_t done = 0; done < moved; done += spf) {
    MixFrame(frame.data());
    pl::audio::VoiceWriteRing(m_device, (m_prevRounded + done) % m_ringSamples, frame.data(), spf);
    ++m_clock;
  }
  m_prevRounded = rounded;
  m_prevFillMs = nowMs;
}

}  // namespace OnlineSvc
