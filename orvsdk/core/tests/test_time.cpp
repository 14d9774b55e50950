// Timers, clock and calendar time, and the accumulating profiler.
#include <gtest/gtest.h>

#include <string>

#include "orv/Report.h"
#include "orv/Timer.h"
#include "pl/thread.h"

using namespace ORV;

namespace {

// Checks the clock and calendar comparisons, the elapsed-time timer, the microsecond clock and the
// accumulating profiler. The two small builders make fixed times, so the ordering tests do not
// depend on when they run; readings of the real clock are checked only against ranges or earlier
// readings. The microsecond source, the report handler and the profiler instance outlive a single
// call. A test that swaps the source or the handler therefore keeps the previous one and puts it
// back.
SClockTime Clock(int h, int m, int s, int ms) {
  SClockTime t;
  t.hour = static_cast<uint8_t>(h);
  t.minute = static_cast<uint8_t>(m);
  t.second = static_cast<uint8_t>(s);
  t.milliseconds = static_cast<uint16_t>(ms);
  return t;
}

SCalendarTime Calendar(int y, int mo, int d, int dow, SClockTime t) {
  SCalendarTime c;
  c.year = static_cast<uint16_t>(y);
  c.month = mo;
  c.day = static_cast<uint8_t>(d);
  c.dayOfWeek = dow;
  c.time = t;
  return c;
}

}  // namespace

TEST(Time, ClockOrder) {
  // The larger time has the smaller milliseconds, minutes and seconds, so a comparison that weighs
  // the fields separately instead of from the hour down fails here.
  EXPECT_TRUE(Clock(12, 0, 0, 500) > Clock(11, 59, 59, 999));
  EXPECT_TRUE(Clock(11, 59, 59, 999) < Clock(12, 0, 0, 500));
  EXPECT_TRUE(Clock(10, 1, 0, 0) > Clock(10, 0, 59, 999));
  EXPECT_TRUE(Clock(10, 0, 1, 0) >= Clock(10, 0, 0, 999));
  EXPECT_TRUE(Clock(10, 0, 0, 1) <= Clock(10, 0, 0, 1));
  EXPECT_TRUE(Clock(10, 0, 0, 1) == Clock(10, 0, 0, 1));
  EXPECT_TRUE(Clock(10, 0, 0, 1) != Clock(10, 0, 0, 2));
}

TEST(Time, CalendarOrderIgnoresTheDayOfWeek) {
  const SClockTime noon = Clock(12, 0, 0, 0);
  EXPECT_TRUE(Calendar(2009, 3, 1, 0, noon) == Calendar(2009, 3, 1, 5, noon));
  EXPECT_FALSE(Calendar(2009, 3, 1, 0, noon) < Calendar(2009, 3, 1, 5, noon));
  // Only the year favours the second date: month 12, day 31 and noon are each larger than 1, 1 and
  // midnight, so the year has to decide first.
  EXPECT_TRUE(Calendar(2008, 12, 31, 3, noon) < Calendar(2009, 1, 1, 4, Clock(0, 0, 0, 0)));
  EXPECT_TRUE(Calendar(2009, 2, 28, 6, noon) < Calendar(2009, 3, 1, 0, noon));
  EXPECT_TRUE(Calendar(2009, 3, 2, 0, noon) > Calendar(2009, 3, 1, 0, Clock(23, 0, 0, 0)));
  EXPECT_TRUE(Calendar(2009, 3, 1, 0, Clock(12, 0, 0, 1)) > Calendar(2009, 3, 1, 0, noon));

  SCalendarTime now;
  SCalendarTime::GetCalendarTime(&now);
  EXPECT_GE(now.year, 2024);
  EXPECT_GE(now.month, 1);
  EXPECT_LE(now.month, 12);
  EXPECT_GE(now.day, 1);
  EXPECT_LE(now.day, 31);
  EXPECT_GE(now.dayOfWeek, 0);
  EXPECT_LE(now.dayOfWeek, 6);
  EXPECT_LT(now.time.hour, 24);
  EXPECT_LT(now.time.milliseconds, 1000);
  SClockTime clock;
  SClockTime::GetClockTime(&clock);
  EXPECT_LT(clock.minute, 60);
}

TEST(Time, TimerCountsMicroseconds) {
  CTimer timer;
  EXPECT_GT(timer.GetFrequency(), 0u);
  pl::SleepMs(20);
  // A 20 ms sleep is 20000 microseconds; the bound of 19000 leaves 1 ms of slack between the
  // sleep's clock and the timer's.
  const uint64_t elapsed = timer.GetTime();
  EXPECT_GE(elapsed, 19000u);
  EXPECT_GE(timer.GetTime(), elapsed);
  // The copy has to take over the running start point; one that started afresh would read close to
  // 0 and fall below elapsed.
  CTimer copy(timer);
  EXPECT_GE(copy.GetTime(), elapsed);
}

uint64_t FixedMicroseconds() { return 4242; }

TEST(Time, MicrosecondClockIsMonotonicAndCanBePinned) {
  const uint64_t a = GetMicroseconds();
  const uint64_t b = GetMicroseconds();
  EXPECT_LE(a, b);
  EXPECT_GT(a, 0u);
  MicrosecondsSource previous = SetMicrosecondsSource(&FixedMicroseconds);
  EXPECT_EQ(4242u, GetMicroseconds());
  // Setting a source returns the one it replaces, so this call both checks the pinned function and
  // ends the pinning.
  EXPECT_EQ(&FixedMicroseconds, SetMicrosecondsSource(previous));
  EXPECT_LE(b, GetMicroseconds());  // the performance counter again
}

TEST(Profiler, SamplesByTheirFirstSevenCharacters) {
  CRTProfilerAcc* profiler = CRTProfilerAcc::GetInstance();
  ASSERT_NE(profiler, nullptr);
  const unsigned render = profiler->FindOrAddSampleEntry("RenderPass1");
  // Both names are cut to "RenderP", so they share one entry and one index.
  EXPECT_EQ(profiler->FindOrAddSampleEntry("RenderPass2"), render);
  const unsigned update = profiler->FindOrAddSampleEntry("Update");
  EXPECT_NE(update, render);
  // A new name takes the next index, which holds as long as nothing else is added between these
  // two calls.
  EXPECT_EQ(profiler->FindOrAddSampleEntry("update"), update + 1);  // case-sensitive

  char text[CRTProfilerAcc::kDumpTextSize];
  profiler->Dump(profiler->GetSamples()[update], text);
  // With no sample yet the minimum is the largest 64-bit value, so that a first sample can lower
  // it; the text shows it as -1.
  EXPECT_STREQ(text, "Update: t:0 n:0 m:-1 M:0\n");

  // The smallest value comes in the middle and the largest first, so keeping merely the last
  // sample would fail both limits.
  profiler->AccumulateSample(update, 30);
  profiler->AccumulateSample(update, 10);
  profiler->AccumulateSample(update, 20);
  profiler->AccumulateSample(9999, 1);  // no such sample: ignored
  const CRTProfilerAcc::SSampleEntry& sample = profiler->GetSamples()[update];
  EXPECT_EQ(sample.total, 60u);
  EXPECT_EQ(sample.count, 3u);
  EXPECT_EQ(sample.minimum, 10u);
  EXPECT_EQ(sample.maximum, 30u);
  profiler->Dump(sample, text);
  EXPECT_STREQ(text, "Update: t:60 n:3 m:10 M:30\n");

  {
    // The sampler adds its elapsed time when the braces end its life, so the count and total are
    // read after them.
    CProfilerAccSampler sampler(render);
    pl::SleepMs(2);
  }
  EXPECT_EQ(profiler->GetSamples()[render].count, 1u);
  EXPECT_GE(profiler->GetSamples()[render].total, 1500u);

  // The handler lambda captures nothing, so the text it collects needs static storage; clearing it
  // drops what an earlier run in the same process left.
  static std::string reported;
  reported.clear();
  ReportHandler previous = SetReportHandler([](const char* t) { reported += t; });
  profiler->Dump();
  SetReportHandler(previous);
  EXPECT_NE(reported.find("RenderP: t:"), std::string::npos) << reported;

  profiler->Reset();
  EXPECT_EQ(profiler->GetSamples()[update].count, 0u);
  EXPECT_EQ(profiler->GetSamples()[update].minimum, ~uint64_t{0});
  // Reset clears the figures but keeps the entries, so an index obtained earlier stays valid.
  EXPECT_EQ(profiler->FindOrAddSampleEntry("Update"), update);
}
