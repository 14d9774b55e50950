// The module's high-resolution timer, on the platform's monotonic
// performance counter. The frequency is read once at start-up.
#pragma once

#include <cstdint>

void InitPerformanceFrequency();
int64_t GetPerformanceCounter();
// Counter in microseconds (the frequency read now if it never was).
int64_t GetCachedTimeMicroseconds();
// A tick count in seconds.
float CounterToSeconds(uint64_t ticks);
