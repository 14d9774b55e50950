/*
 * Checks that a profiler stores samples only while enabled, hands out rising tab positions, dumps
 * its samples as indented text and accepts samples from several threads. Dumped text leaves
 * through the process-wide report handler, so the fixture swaps in its own handler for each test
 * and puts the previous one back afterwards. The handler appends each text to the fixture's
 * vector, where the tests compare it.
 */
#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "engine/scene/RTProfiler.h"
#include "orv/Report.h"

using namespace ORV;

namespace {

// The handler receives only the text, so it finds the running fixture's vector through this
// pointer; null means no test is collecting.
std::vector<std::string>* g_profilerReports = nullptr;
void CollectProfilerReport(const char* text) {
  if (g_profilerReports) g_profilerReports->push_back(text);
}

class RTProfilerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_profilerReports = &reports_;
    previous_ = SetReportHandler(&CollectProfilerReport);
  }
  void TearDown() override {
    // Reverse order of SetUp: the handler is replaced before the pointer it reads is cleared.
    SetReportHandler(previous_);
    g_profilerReports = nullptr;
  }

  CRTProfiler profiler_;
  std::vector<std::string> reports_;
  ReportHandler previous_ = nullptr;
};

TEST_F(RTProfilerTest, DisabledProfilerKeepsNothingAndLeavesTabPosition) {
  EXPECT_FALSE(profiler_.IsEnabled());
  profiler_.AddSample(CProfilerSamplerBase("frame", 5, 0));
  EXPECT_TRUE(profiler_.GetArrayOfSamples().empty());
  profiler_.SetTabPos(3);
  profiler_.Reset();
  // Reset on a disabled profiler does not rewind the counter, so the 3 set above comes back.
  EXPECT_EQ(profiler_.NextTabPos(), 3u);
  profiler_.Dump();
  EXPECT_TRUE(reports_.empty());
}

TEST_F(RTProfilerTest, ResetEmptiesTheListAndRestartsTabPositions) {
  profiler_.SetEnable(true);
  profiler_.SetTabPos(7);
  profiler_.AddSample(CProfilerSamplerBase("frame", 1, 0));
  profiler_.Reset();
  EXPECT_TRUE(profiler_.GetArrayOfSamples().empty());
  EXPECT_EQ(profiler_.NextTabPos(), 0u);
  EXPECT_EQ(profiler_.NextTabPos(), 1u);
}

TEST_F(RTProfilerTest, DumpListsSamplesNewestFirstIndentedByDepth) {
  profiler_.SetEnable(true);
  // Separate statements fix the order: outer gets 0 and inner 1, which becomes the single leading
  // space of B.
  uint32_t outer = profiler_.NextTabPos();
  uint32_t inner = profiler_.NextTabPos();
  profiler_.AddSample(CProfilerSamplerBase("A", 12, outer));
  profiler_.AddSample(CProfilerSamplerBase("B", -3, inner));
  profiler_.Dump();
  ASSERT_EQ(reports_.size(), 2u);
  EXPECT_EQ(reports_[0], " B : -3\n");
  EXPECT_EQ(reports_[1], "A : 12\n");
}

TEST_F(RTProfilerTest, LongNamesAreCutInsideTheRecord) {
  std::string longName(200, 'n');
  CProfilerSamplerBase sample(longName.c_str(), 1, 0);
  EXPECT_EQ(std::string(sample.GetName()), longName.substr(0, CProfilerSamplerBase::kMaxNameLength));
  CProfilerSamplerBase unnamed(nullptr, 1, 0);
  EXPECT_STREQ(unnamed.GetName(), "");
}

TEST_F(RTProfilerTest, SamplesFromSeveralThreadsAreAllKept) {
  profiler_.SetEnable(true);
  constexpr int kThreads = 4;
  constexpr int kPerThread = 200;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([this, t] {
      // Thread t writes the values t * 200 to t * 200 + 199, so the four threads cover 0 to 799
      // without overlap.
      for (int i = 0; i < kPerThread; ++i) profiler_.AddSample(CProfilerSamplerBase("worker", t * kPerThread + i, 0));
    });
  }
  for (std::thread& thread : threads) thread.join();
  const auto& samples = profiler_.GetArrayOfSamples();
  ASSERT_EQ(samples.size(), static_cast<unsigned>(kThreads * kPerThread));
  std::vector<bool> seen(kThreads * kPerThread, false);
  // With exactly 800 samples, every flag set means none was lost or doubled; at() throws on a
  // value out of range.
  for (const CProfilerSamplerBase& sample : samples) seen.at(sample.GetValue()) = true;
  for (bool s : seen) EXPECT_TRUE(s);
}

}  // namespace
