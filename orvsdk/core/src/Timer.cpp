// Timers, clock and calendar time, accumulating profiler.
#include "orv/Timer.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "orv/Report.h"
#include "pl/time.h"

namespace ORV {

namespace {

// Microseconds from a counter difference and a frequency, truncated.
uint64_t Microseconds(uint64_t counts, uint64_t frequency) {
  // A zero frequency would make the division below meaningless, so the result is 0.
  if (frequency == 0) return 0;
  // Working in double avoids overflow from multiplying the counts by a million in 64 bits. Five
  // counts at 2000000 per second are 2.5 microseconds and give 2.
  return static_cast<uint64_t>(static_cast<double>(counts) / static_cast<double>(frequency) * 1000000.0);
}

uint64_t NowMicroseconds() {
  return Microseconds(static_cast<uint64_t>(pl::PerfCounter()), static_cast<uint64_t>(pl::PerfFrequency()));
}

// Null selects the performance counter.
std::atomic<MicrosecondsSource> g_microsecondsSource{nullptr};

}  // namespace

uint64_t GetMicroseconds() {
  // The pointer is loaded once into a local, so a change by another thread between the test and
  // the call cannot lead to a null call.
  if (MicrosecondsSource source = g_microsecondsSource.load(std::memory_order_acquire)) return source();
  return NowMicroseconds();
}

// Returns the previous source so that the caller can restore it later; passing null goes back to
// the performance counter.
MicrosecondsSource SetMicrosecondsSource(MicrosecondsSource source) {
  return g_microsecondsSource.exchange(source, std::memory_order_acq_rel);
}

// ---------------------------------------------------------------- CTimer

CTimer::CTimer()
    : m_uFrequency(static_cast<uint64_t>(pl::PerfFrequency())), m_uStartCounter(static_cast<uint64_t>(pl::PerfCounter())) {}

CTimer::~CTimer() {}

uint64_t CTimer::GetTime() const {
  // Reads the performance counter directly, so a source set by SetMicrosecondsSource() has no
  // effect here.
  return Microseconds(static_cast<uint64_t>(pl::PerfCounter()) - m_uStartCounter, m_uFrequency);
}

// ---------------------------------------------------------------- clock and calendar

void SClockTime::GetClockTime(SClockTime* time) {
  if (!time) return;
  pl::SystemTime now;
  pl::GetSystemTimeUtc(&now);
  time->hour = static_cast<uint8_t>(now.hour);
  time->minute = static_cast<uint8_t>(now.minute);
  time->second = static_cast<uint8_t>(now.second);
  time->milliseconds = now.milliseconds;
}

void SCalendarTime::GetCalendarTime(SCalendarTime* time) {
  if (!time) return;
  pl::SystemTime now;
  // Date and time come from one UTC reading, so they cannot fall on different sides of midnight.
  pl::GetSystemTimeUtc(&now);
  time->day = static_cast<uint8_t>(now.day);
  time->month = now.month;
  time->year = now.year;
  time->dayOfWeek = now.dayOfWeek;
  time->time.hour = static_cast<uint8_t>(now.hour);
  time->time.minute = static_cast<uint8_t>(now.minute);
  time->time.second = static_cast<uint8_t>(now.second);
  time->time.milliseconds = now.milliseconds;
}

// ---------------------------------------------------------------- CRTProfilerAcc

CRTProfilerAcc::CRTProfilerAcc() {
  m_samples.reserve(5);
  m_mutex.Setup();
}

CRTProfilerAcc::~CRTProfilerAcc() {}

unsigned CRTProfilerAcc::FindOrAddSampleEntry(const char* name) {
  char key[8] = {};
  // Names are cut to seven characters, so "RenderShadow" and "RenderSky" share the entry
  // "RenderS". The zero fill lets memcmp compare all eight bytes, and a null name gives an empty
  // key.
  if (name) std::strncpy(key, name, 7);
  // One lock spans the search and the insertion, so two threads cannot both add the same name.
  CMutexAutoLock lock(m_mutex);
  for (unsigned i = 0; i < m_samples.size(); ++i)
    if (std::memcmp(m_samples[i].name, key, sizeof key) == 0) return i;
  SSampleEntry entry;
  Reset(entry);
  std::memcpy(entry.name, key, sizeof key);
  const unsigned index = m_samples.size();
  m_samples.push_back(entry);
  return index;
}

void CRTProfilerAcc::AccumulateSample(unsigned index, uint64_t microseconds) {
  CMutexAutoLock lock(m_mutex);
  if (index >= m_samples.size()) return;
  SSampleEntry& sample = m_samples[index];
  // Two separate tests are needed because the first sample after a reset sets both the minimum and
  // the maximum.
  if (microseconds < sample.minimum) sample.minimum = microseconds;
  if (microseconds > sample.maximum) sample.maximum = microseconds;
  sample.total += microseconds;
  ++sample.count;
}

void CRTProfilerAcc::Reset() {
  CMutexAutoLock lock(m_mutex);
  // Entries are cleared but not removed, so indexes handed out earlier stay valid.
  for (SSampleEntry& sample : m_samples) Reset(sample);
}

void CRTProfilerAcc::Reset(SSampleEntry& sample) {
  sample.total = 0;
  // Starting at the largest value lets the first sample become the minimum.
  sample.minimum = ~uint64_t{0};
  sample.maximum = 0;
  sample.count = 0;
}

int CRTProfilerAcc::Dump(const SSampleEntry& sample, char* buffer, size_t bufferSize) {
  if (!buffer || bufferSize == 0) return 0;
  char name[8];
  std::memcpy(name, sample.name, 7);
  name[7] = '\0';
  // Values are narrowed to match %d, keeping the low 32 bits: a total of 3000000000 prints as
  // -1294967296, and an entry without samples shows a minimum of -1.
  const auto low = [](uint64_t v) { return static_cast<int>(static_cast<int32_t>(static_cast<uint32_t>(v))); };
  return std::snprintf(buffer, bufferSize, "%s: t:%d n:%d m:%d M:%d\n", name, low(sample.total),
                       low(sample.count), low(sample.minimum), low(sample.maximum));
}

void CRTProfilerAcc::Dump() {
  CMutexAutoLock lock(m_mutex);
  char text[kDumpTextSize];
  for (const SSampleEntry& sample : m_samples) {
    Dump(sample, text, sizeof text);
    // The text passes through "%s" so that a percent sign in a sample name is not taken as a
    // format. The lock is held during the report, so other threads' samples wait.
    Report("%s", text);
  }
}

// ---------------------------------------------------------------- CProfilerAccSampler

CProfilerAccSampler::CProfilerAccSampler(unsigned sampleIndex) : m_uTime(NowMicroseconds()), m_uSampleIndex(sampleIndex) {}

CProfilerAccSampler::~CProfilerAccSampler() {
  // m_uTime holds the start time until this point and the elapsed time afterwards. If there is no
  // profiler instance, the sample is dropped.
  m_uTime = NowMicroseconds() - m_uTime;
  if (CRTProfilerAcc* profiler = CRTProfilerAcc::GetInstance()) profiler->AccumulateSample(m_uSampleIndex, m_uTime);
}

}  // namespace ORV
