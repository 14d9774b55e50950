#include "gamelib/shell/app/CKD_FrameStepClock.h"

#include "pl/time.h"

CKD_FrameStepClock::CKD_FrameStepClock(int32_t frameRate)
    : m_fFramePeriod(1.0f / static_cast<float>(frameRate > 0 ? frameRate : 60)) {}

void CKD_FrameStepClock::Start(int64_t counter, int64_t frequency) {
  m_iLastCounter = counter;
  m_iFrequency = frequency > 0 ? frequency : 1;
  m_fRemainder = 0.0f;
}

float CKD_FrameStepClock::Step(int64_t counter, bool resetTimer) {
  if (resetTimer) {
    m_iLastCounter = counter;
    m_fRemainder = 0.0f;
    return 0.0f;
  }
  float elapsed = static_cast<float>(static_cast<double>(counter - m_iLastCounter) / static_cast<double>(m_iFrequency));
  if (elapsed > 1.0f) elapsed = 1.0f;
  // A counter that went back (it never should) gives no time.
  if (elapsed < 0.0f) elapsed = 0.0f;
  const float available = m_fRemainder + elapsed;
  // The period is not exact in binary: a second's worth must still count
  // as 60 periods, not 59 and a remainder.
  const int periods = static_cast<int>(static_cast<double>(available) / m_fFramePeriod + 1e-4);
  const float step = static_cast<float>(periods) * m_fFramePeriod;
  m_fRemainder = available > step ? available - step : 0.0f;
  m_iLastCounter = counter;
  return step;
}

int64_t GetTimeMicroseconds() {
  const int64_t frequency = pl::PerfFrequency();
  if (frequency <= 0) return 0;
  return static_cast<int64_t>(static_cast<long double>(pl::PerfCounter()) / static_cast<long double>(frequency) *
                              1000000.0L);
}
