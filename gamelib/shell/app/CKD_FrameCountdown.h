// CKD_FrameCountdown: counts down engine frames, not application ticks. The
// loading page is unloaded two engine frames after a loading ends; the game
// may tick more than once while the renderer shows one frame, and a tick
// that sees the frame id it saw before does not count.
#pragma once

#include <cstdint>

class CKD_FrameCountdown {
 public:
  void Arm(int32_t frames, uint32_t frameId) {
    m_iLeft = frames > 0 ? frames : 0;
    m_uLastFrameId = frameId;
  }
  void Cancel() { m_iLeft = 0; }
  bool IsArmed() const { return m_iLeft > 0; }

  // True once, on the tick the countdown reaches 0.
  bool Tick(uint32_t frameId) {
    if (m_iLeft == 0 || frameId == m_uLastFrameId) return false;
    m_uLastFrameId = frameId;
    return --m_iLeft == 0;
  }

 private:
  int32_t m_iLeft = 0;
  uint32_t m_uLastFrameId = 0;
};
