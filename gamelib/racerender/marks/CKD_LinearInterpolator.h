// CKD_LinearInterpolator: a value that runs in a straight line from a start
// to an end over a duration, forwards or backwards, advanced by steps the
// caller chooses. The tyre tint paces it with the bike's drive value.
#pragma once

class CKD_LinearInterpolator {
 public:
  // Value 0, from 0 to 255 over 1.0, ready to run but stopped.
  CKD_LinearInterpolator() = default;

  // Starts over from start to end over duration (reversed: counting the
  // elapsed time down from the duration). A duration that is not positive
  // leaves it stopped at start.
  void Restart(float start, float end, float duration, bool reversed);
  // The value at the current time, then the time moves on by step; a run
  // past either end stops at that end.
  float Advance(float step);

  float GetValue() const { return m_fValue; }
  bool IsRunning() const { return m_bRunning; }

 private:
  bool m_bRunning = false;
  float m_fValue = 0.0f;
  float m_fStart = 0.0f;
  float m_fEnd = 255.0f;
  float m_fDuration = 1.0f;
  float m_fElapsed = 0.0f;
  bool m_bReversed = false;
};
