// Clocks and calendar time.
#pragma once

#include <cstdint>

#include "pl/export.h"

namespace pl {

// Monotonic performance counter and its ticks per second.
PL_API int64_t PerfCounter();
PL_API int64_t PerfFrequency();
// Milliseconds since an arbitrary start, wrapping at 2^32.
PL_API uint32_t TickCount();

struct SystemTime {
  uint16_t year;
  uint16_t month;      // 1..12
  uint16_t dayOfWeek;  // 0 = Sunday
  uint16_t day;        // 1..31
  uint16_t hour;
  uint16_t minute;
  uint16_t second;
  uint16_t milliseconds;
};

PL_API void GetSystemTimeUtc(SystemTime* out);
PL_API void GetLocalTime(SystemTime* out);
// Seconds since 1970-01-01 UTC.
PL_API int64_t UnixTime();
PL_API uint32_t ProcessId();

}  // namespace pl
