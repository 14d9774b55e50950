// CKD_FrameStepClock: the time steps of the application's own loop (Run).
// Each step is a whole number of frame periods (1/60 s at the game's rate);
// what is left over waits for the next step, and time lost to a stall of
// more than a second is dropped rather than played as a burst of frames.
// The counter values come from the caller (the monotonic clock in the game,
// chosen values in tests).
#pragma once

#include <cstdint>

class CKD_FrameStepClock {
 public:
  explicit CKD_FrameStepClock(int32_t frameRate = 60);

  // The loop starts: the counter's frequency and its value now.
  void Start(int64_t counter, int64_t frequency);
  // The step in seconds for the counter's value now. With resetTimer the
  // step is 0 and the time so far is forgotten (the first step after a
  // loading).
  float Step(int64_t counter, bool resetTimer);
  float GetFramePeriod() const { return m_fFramePeriod; }

 private:
  float m_fFramePeriod;
  int64_t m_iLastCounter = 0;
  int64_t m_iFrequency = 1;
  float m_fRemainder = 0.0f;
};

// The module's clock in microseconds (monotonic, from an arbitrary start).
int64_t GetTimeMicroseconds();
