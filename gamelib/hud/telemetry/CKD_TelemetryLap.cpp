/*
 * Turns a raw block of telemetry records into a distance-sorted lap and answers it at arbitrary
 * distances. The constructor takes one fixed block, Load refills it in place and sets m_uUsed, and
 * Sample searches only that used front part. Its binary search rests on the order Load leaves
 * behind.
 */
#include "gamelib/hud/telemetry/CKD_TelemetryLap.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "orv/Memory.h"

namespace {

// Distance order, empty records last.
bool TelemetryDistanceBefore(const SDB_TelemetrySample& a, const SDB_TelemetrySample& b) {
  const bool ua = CKD_TelemetryLap::IsRecorded(a), ub = CKD_TelemetryLap::IsRecorded(b);
  if (ua != ub) return ua;
  return ua && CKD_TelemetryLap::Distance(a) < CKD_TelemetryLap::Distance(b);
}

template <class T>
T TelemetryLerpInt(T p, T q, float t) {
  // Truncation drops the fraction on both sides of zero: 10 to 13 at t 0.5 gives 11, and -3 to 0
  // gives -1.
  return static_cast<T>(std::trunc(static_cast<float>(p) + (static_cast<float>(q) - static_cast<float>(p)) * t));
}

float TelemetryLerp(float p, float q, float t) { return p + (q - p) * t; }

}  // namespace

CKD_TelemetryLap::CKD_TelemetryLap() {
  m_poSamples = ORV::GMemNewArray<SDB_TelemetrySample>(ORV::gmem, kSamples, alignof(SDB_TelemetrySample), __FILE__, __LINE__, __func__);
}

CKD_TelemetryLap::~CKD_TelemetryLap() {
  if (m_poSamples) ORV::GMemDeleteArray(ORV::gmem, m_poSamples);
}

void CKD_TelemetryLap::Load(const SDB_TelemetrySample* samples, uint32_t count) {
  // Cleared before the early return, so a failed load never leaves the previous count standing.
  m_uUsed = 0;
  if (!m_poSamples) return;
  if (!samples) count = 0;
  if (count > kSamples) count = kSamples;
  if (count) std::memcpy(m_poSamples, samples, count * sizeof(SDB_TelemetrySample));
  // Records at equal distance keep their recorded order, and with the empty ones last the count
  // below can stop at the first of them.
  std::stable_sort(m_poSamples, m_poSamples + count, &TelemetryDistanceBefore);
  while (m_uUsed < count && IsRecorded(m_poSamples[m_uUsed])) ++m_uUsed;
}

bool CKD_TelemetryLap::Sample(float x, SDB_TelemetrySample* out) const {
  if (!m_uUsed || !out) return false;
  const SDB_TelemetrySample* first = m_poSamples;
  const SDB_TelemetrySample* end = m_poSamples + m_uUsed;
  // Written as a negation so that a NaN distance also ends here and never reaches the search.
  if (!(x > Distance(*first))) {
    *out = *first;
    return true;
  }
  if (x > Distance(end[-1])) {
    *out = end[-1];
    return true;
  }
  const SDB_TelemetrySample* q = std::lower_bound(
      first, end, x, [](const SDB_TelemetrySample& s, float d) { return Distance(s) < d; });
  const SDB_TelemetrySample* p = q - 1;  // q is past the first: x lies beyond it
  const float span = Distance(*q) - Distance(*p);
  // Two samples at one distance: the first of them, never a division by 0.
  if (Distance(*q) == x || !(span > 0.0f)) {
    *out = Distance(*q) == x ? *q : *p;
    return true;
  }
  const float t = (x - Distance(*p)) / span;
  SDB_TelemetrySample s = *p;
  for (int i = 0; i < 2; ++i) s.m_auByte[i] = TelemetryLerpInt(p->m_auByte[i], q->m_auByte[i], t);
  s.m_uWord = TelemetryLerpInt(p->m_uWord, q->m_uWord, t);
  s.m_fValue = TelemetryLerp(p->m_fValue, q->m_fValue, t);
  // The bytes hold signed values: blended unsigned, -1 (255) and 1 would meet at 128 instead of 0.
  for (int i = 0; i < 4; ++i)
    s.m_auFlags[i] = static_cast<uint8_t>(
        TelemetryLerpInt(static_cast<int8_t>(p->m_auFlags[i]), static_cast<int8_t>(q->m_auFlags[i]), t));
  for (int i = 0; i < 4; ++i) s.m_afValues[i] = TelemetryLerp(p->m_afValues[i], q->m_afValues[i], t);
  s.m_afValues[2] = x;  // the distance asked for
  s.m_uTail = TelemetryLerpInt(p->m_uTail, q->m_uTail, t);
  *out = s;
  return true;
}
