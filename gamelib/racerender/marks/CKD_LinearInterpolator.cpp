/*
 * Maps a clock onto a straight line between two values; a running Advance answers for the time
 * before its step is added.
 */
#include "gamelib/racerender/marks/CKD_LinearInterpolator.h"

void CKD_LinearInterpolator::Restart(float start, float end, float duration, bool reversed) {
  m_fStart = start;
  m_fEnd = end;
  m_fDuration = duration;
  m_bReversed = reversed;
  m_fElapsed = 0.0f;
  m_fValue = start;
  // A zero or negative duration would divide by zero below.
  m_bRunning = duration > 0.0f;
}

float CKD_LinearInterpolator::Advance(float step) {
  if (!m_bRunning) return m_fValue;
  if (m_fElapsed > m_fDuration) {
    m_fElapsed = m_fDuration;
    m_bRunning = false;
  } else if (m_fElapsed < 0.0f) {
    m_fElapsed = 0.0f;
    m_bRunning = false;
  }
  // Reversed runs from end to start: 0 to 150 over 40 gives 112.5 at elapsed 10, since t is 30.
  const float t = m_bReversed ? m_fDuration - m_fElapsed : m_fElapsed;
  m_fValue = m_fStart + (m_fEnd - m_fStart) / m_fDuration * t;
  m_fElapsed += step;
  return m_fValue;
}
