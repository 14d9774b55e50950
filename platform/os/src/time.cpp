// Clocks and calendar time.
#include "pl/time.h"

#include <time.h>
#include <unistd.h>

namespace pl {

static int64_t Nanoseconds(clockid_t clock) {
  timespec ts;
  clock_gettime(clock, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000000000LL + ts.tv_nsec;
}

// Only the difference of two readings has meaning; divided by PerfFrequency() it gives seconds.
int64_t PerfCounter() { return Nanoseconds(CLOCK_MONOTONIC); }
int64_t PerfFrequency() { return 1000000000LL; }
// The cast keeps the low 32 bits, so the count wraps after 2^32 ms, about 49.7 days. An unsigned
// difference of two ticks stays right across one wrap.
uint32_t TickCount() { return static_cast<uint32_t>(static_cast<uint64_t>(Nanoseconds(CLOCK_MONOTONIC)) / 1000000u); }

static void Fill(SystemTime* out, bool local) {
  if (!out) return;
  // One reading supplies both the calendar fields and the milliseconds, so they belong to the same
  // instant.
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  time_t seconds = ts.tv_sec;
  tm parts{};
  if (local)
    localtime_r(&seconds, &parts);
  else
    gmtime_r(&seconds, &parts);
  // tm counts years from 1900 and months from 0, so 124 and 0 become 2024 and 1.
  out->year = static_cast<uint16_t>(parts.tm_year + 1900);
  out->month = static_cast<uint16_t>(parts.tm_mon + 1);
  out->dayOfWeek = static_cast<uint16_t>(parts.tm_wday);
  out->day = static_cast<uint16_t>(parts.tm_mday);
  out->hour = static_cast<uint16_t>(parts.tm_hour);
  out->minute = static_cast<uint16_t>(parts.tm_min);
  // A leap second shows as 60; keep the usual 0..59 range.
  out->second = static_cast<uint16_t>(parts.tm_sec > 59 ? 59 : parts.tm_sec);
  out->milliseconds = static_cast<uint16_t>(ts.tv_nsec / 1000000L);
}

void GetSystemTimeUtc(SystemTime* out) { Fill(out, false); }
void GetLocalTime(SystemTime* out) { Fill(out, true); }

int64_t UnixTime() {
  timespec ts;
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<int64_t>(ts.tv_sec);
}

uint32_t ProcessId() { return static_cast<uint32_t>(getpid()); }

}  // namespace pl
