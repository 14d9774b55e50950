// Time services: the microsecond timer on the performance counter, UTC
// clock and calendar time with full ordering, and the accumulating profiler
// with its scope sampler.
#pragma once

#include <cstddef>
#include <cstdint>

#include "orv/GrowableArray.h"
#include "orv/OrvExport.h"
#include "orv/Singleton.h"
#include "orv/Thread.h"

namespace ORV {

// The 64-bit microsecond clock over the monotonic performance counter.
ORV_API uint64_t GetMicroseconds();
// Replaces the clock GetMicroseconds reads (null: the performance counter
// again) and answers the previous one; tests pin time-animated values.
using MicrosecondsSource = uint64_t (*)();
ORV_API MicrosecondsSource SetMicrosecondsSource(MicrosecondsSource source);

// Microseconds elapsed since construction.
class ORV_API CTimer {
 public:
  CTimer();
  virtual ~CTimer();
  CTimer(const CTimer&) = default;
  CTimer& operator=(const CTimer&) = default;

  uint64_t GetTime() const;
  uint64_t GetFrequency() const { return m_uFrequency; }

 protected:
  uint64_t m_uFrequency;     // counts per second
  uint64_t m_uStartCounter;  // counter at construction
};

// Time of day in UTC.
struct ORV_API SClockTime {
  uint8_t second;
  uint8_t minute;
  uint8_t hour;
  uint16_t milliseconds;

  static void GetClockTime(SClockTime* time);

  bool operator==(const SClockTime& o) const {
    return second == o.second && minute == o.minute && hour == o.hour && milliseconds == o.milliseconds;
  }
  bool operator!=(const SClockTime& o) const { return !(*this == o); }
  bool operator<(const SClockTime& o) const {
    if (hour != o.hour) return hour < o.hour;
    if (minute != o.minute) return minute < o.minute;
    if (second != o.second) return second < o.second;
    return milliseconds < o.milliseconds;
  }
  bool operator>(const SClockTime& o) const { return o < *this; }
  bool operator<=(const SClockTime& o) const { return !(o < *this); }
  bool operator>=(const SClockTime& o) const { return !(*this < o); }
};

// Date and time of day in UTC. The day of the week takes no part in
// comparisons.
struct ORV_API SCalendarTime {
  uint8_t day;        // 1..31
  int32_t month;      // 1..12
  uint16_t year;
  int32_t dayOfWeek;  // 0 Sunday .. 6 Saturday
  SClockTime time;

  static void GetCalendarTime(SCalendarTime* time);

  bool operator==(const SCalendarTime& o) const {
    return year == o.year && month == o.month && day == o.day && time == o.time;
  }
  bool operator!=(const SCalendarTime& o) const { return !(*this == o); }
  bool operator<(const SCalendarTime& o) const {
    if (year != o.year) return year < o.year;
    if (month != o.month) return month < o.month;
    if (day != o.day) return day < o.day;
    return time < o.time;
  }
  bool operator>(const SCalendarTime& o) const { return o < *this; }
  bool operator<=(const SCalendarTime& o) const { return !(o < *this); }
  bool operator>=(const SCalendarTime& o) const { return !(*this < o); }
};

// Per-section timing statistics, fed by CProfilerAccSampler from any thread.
// Samples are only appended, so their indices stay valid.
class ORV_API CRTProfilerAcc : public TSingleton<CRTProfilerAcc> {
 public:
  struct SSampleEntry {
    uint64_t total;    // microseconds
    uint64_t minimum;  // all bits set until the first measurement
    uint64_t maximum;
    uint32_t count;
    char name[8];      // at most 7 significant characters, zero-filled
  };

  // Room for the text of one sample's Dump.
  static constexpr size_t kDumpTextSize = 80;

  CRTProfilerAcc();
  ~CRTProfilerAcc() override;

  // The sample named by the first 7 characters of name (exact, case-
  // sensitive), created when missing.
  unsigned FindOrAddSampleEntry(const char* name);
  void AccumulateSample(unsigned index, uint64_t microseconds);
  // Resets every sample's statistics; names and indices stay.
  void Reset();
  static void Reset(SSampleEntry& sample);
  // "%s: t:%d n:%d m:%d M:%d\n": name, total, count, minimum, maximum, each
  // number as its low 32 bits read signed. Answers the text's length.
  static int Dump(const SSampleEntry& sample, char* buffer, size_t bufferSize);
  // buffer must hold kDumpTextSize characters.
  static int Dump(const SSampleEntry& sample, char* buffer) { return Dump(sample, buffer, kDumpTextSize); }
  // Sends every sample's text to the report hook.
  void Dump();

  const CGrowableArray<SSampleEntry>& GetSamples() const { return m_samples; }
  CMutex& GetMutex() { return m_mutex; }

 private:
  CGrowableArray<SSampleEntry> m_samples;
  CMutex m_mutex;
};

// Measures its own lifetime into one sample of the process-wide profiler.
class ORV_API CProfilerAccSampler {
 public:
  explicit CProfilerAccSampler(unsigned sampleIndex);
  ~CProfilerAccSampler();
  CProfilerAccSampler(const CProfilerAccSampler&) = delete;
  CProfilerAccSampler& operator=(const CProfilerAccSampler&) = delete;

 private:
  uint64_t m_uTime;  // start, later the elapsed microseconds
  unsigned m_uSampleIndex;
};

}  // namespace ORV
