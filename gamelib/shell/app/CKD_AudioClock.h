// CKD_AudioClock: the whole milliseconds the audio library advances by each
// frame. The fraction a frame leaves carries into the next: truncating every
// frame alone would lose up to a millisecond a frame, about 4 % of the
// music's time at 60 frames a second. A frame without time (the first after
// a loading) advances nothing; a stalled frame counts as one minute at most,
// and a time that is not a positive number as none.
#pragma once

#include <cstdint>

class CKD_AudioClock {
 public:
  static constexpr float kMaxFrameMs = 60000.0f;

  uint32_t Advance(float frameSeconds) {
    if (!(frameSeconds > 0.0f)) return 0;
    m_fCarryMs += frameSeconds * 1000.0f;
    if (m_fCarryMs > kMaxFrameMs) m_fCarryMs = kMaxFrameMs;
    const auto whole = static_cast<uint32_t>(m_fCarryMs);
    m_fCarryMs -= static_cast<float>(whole);
    return whole;
  }
  void Reset() { m_fCarryMs = 0.0f; }

 private:
  float m_fCarryMs = 0.0f;
};
