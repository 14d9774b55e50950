/*
 * Checks how the core runs, times out, cancels and removes its tasks, and how nested starts and
 * shutdowns behave. A probe stands in for real work: its answer decides what think returns, and
 * counters record which of the task's functions ran. Tests set the answer and step CoreThink by
 * hand, so each change of state happens at a known step. The core is global to the process, so
 * each test has to bring it down again.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include "gamelib/onlineservices/core/CoreTask.h"
#include "pl/thread.h"
#include "pl/time.h"

using namespace OnlineSvc;

namespace {

struct TaskProbe {
  // While this holds kCoreTaskBusy the task goes on; any other value ends it and becomes its
  // result.
  std::atomic<int32_t> answer{kCoreTaskBusy};
  int executes = 0, cancels = 0, completions = 0, cleanups = 0;
  int32_t result = -1;
};

// The lambdas capture nothing, as plain function pointers require, so the probe travels through
// userData. It must outlive the task's record.
CoreTask* NewProbeTask(TaskProbe* p) {
  CoreTask* t = CoreNewTask();
  t->userData = p;
  t->execute = [](void* u) { ++static_cast<TaskProbe*>(u)->executes; };
  t->think = [](void* u) { return static_cast<TaskProbe*>(u)->answer.load(); };
  t->cancel = [](void* u) { ++static_cast<TaskProbe*>(u)->cancels; };
  t->completed = [](void* u, int32_t r) {
    auto* p = static_cast<TaskProbe*>(u);
    ++p->completions;
    p->result = r;
  };
  t->cleanup = [](void* u) {
    ++static_cast<TaskProbe*>(u)->cleanups;
    // A nonzero return agrees to the removal of the record; zero keeps it for another try.
    return int32_t{1};
  };
  return t;
}

// Steps the core between checks, because the conditions waited for come true only through
// CoreThink. Gives false after ten seconds instead of hanging.
bool WaitFor(const std::function<bool()>& done) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    CoreThink(0);
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

class CoreTaskTest : public ::testing::Test {
 protected:
  void SetUp() override { CoreStart(); }
  void TearDown() override {
    CoreShutdown();
    // A task still answering busy would hold the shutdown open, so a test must have let its tasks
    // end by now.
    EXPECT_TRUE(WaitFor([] { return CoreGetStatus() == kCoreDown; }));
  }
};

TEST_F(CoreTaskTest, ResultIsDeliveredOnceAndTheRecordRemoved) {
  TaskProbe p;
  CoreExecuteTask(NewProbeTask(&p), 0);
  EXPECT_EQ(p.executes, 1);
  CoreThink(0);
  EXPECT_EQ(CoreTaskCount(), 1);
  EXPECT_EQ(p.completions, 0);
  p.answer = 42;
  CoreThink(0);
  EXPECT_EQ(p.completions, 1);
  EXPECT_EQ(p.result, 42);
  EXPECT_EQ(p.cleanups, 1);
  EXPECT_EQ(CoreTaskCount(), 0);
}

TEST_F(CoreTaskTest, TimeOutGivesThreeOnceAndRemovalWaitsForTheTask) {
  TaskProbe p;
  // The time-out of 1 soon passes, while the probe goes on answering busy.
  CoreExecuteTask(NewProbeTask(&p), 1);
  ASSERT_TRUE(WaitFor([&] { return p.completions > 0; }));
  EXPECT_EQ(p.result, kCoreTaskTimedOut);
  EXPECT_EQ(p.cancels, 1);
  CoreThink(0);
  EXPECT_EQ(CoreTaskCount(), 1) << "still answering busy: kept";
  p.answer = 0;
  CoreThink(0);
  // The late answer 0 ends the task but is not delivered, since the time-out has already been
  // reported.
  EXPECT_EQ(p.completions, 1);
  EXPECT_EQ(CoreTaskCount(), 0);
}

TEST_F(CoreTaskTest, WithoutTimeOutABusyTaskIsNeverCancelled) {
  TaskProbe p;
  CoreExecuteTask(NewProbeTask(&p), 0);
  // The unsigned difference stays right when the counter wraps: from 0xFFFFFFF0 to 0x0000000E it
  // is 30.
  const uint32_t start = pl::TickCount();
  while (pl::TickCount() - start < 30) CoreThink(0);  // a stretch of wall time, not a count
  EXPECT_EQ(p.cancels, 0);
  EXPECT_EQ(p.completions, 0);
  p.answer = 0;
  CoreThink(0);
  EXPECT_EQ(p.result, 0);
}

TEST_F(CoreTaskTest, KeptWhileCleanupDisagrees) {
  TaskProbe p;
  CoreTask* t = NewProbeTask(&p);
  // Static because the lambda below cannot capture; set to 0 again so that a repeated run starts
  // out refusing.
  static std::atomic<int32_t> allow{0};
  allow = 0;
  t->cleanup = [](void*) { return allow.load(); };
  CoreExecuteTask(t, 0);
  p.answer = 5;
  // Two steps with cleanup refusing: it is asked again, but the result is delivered only once.
  CoreThink(0);
  CoreThink(0);
  EXPECT_EQ(p.completions, 1);
  EXPECT_EQ(CoreTaskCount(), 1);
  allow = 1;
  CoreThink(0);
  EXPECT_EQ(CoreTaskCount(), 0);
}

TEST(CoreTaskLifetime, TwoStartsNeedTwoShutdownsAndTheLastCancelsEverything) {
  CoreStart();
  CoreStart();
  TaskProbe p;
  CoreExecuteTask(NewProbeTask(&p), 0);
  CoreShutdown();
  // The first shutdown only balances one of the two starts, so the task goes on untouched.
  EXPECT_EQ(CoreGetStatus(), kCoreRunning);
  EXPECT_EQ(p.cancels, 0);
  CoreShutdown();
  EXPECT_EQ(CoreGetStatus(), kCoreShuttingDown);
  EXPECT_EQ(p.cancels, 1);
  // Cancelling asks the task to stop but does not end it. Its own answer, 18, is still delivered
  // during the shutdown.
  p.answer = 18;
  ASSERT_TRUE(WaitFor([] { return CoreGetStatus() == kCoreDown; }));
  EXPECT_EQ(p.result, 18);
}

TEST(CoreTaskLifetime, StartDuringShutdownWaitsForItsEnd) {
  CoreStart();
  TaskProbe p;
  CoreExecuteTask(NewProbeTask(&p), 0);
  CoreShutdown();
  ASSERT_EQ(CoreGetStatus(), kCoreShuttingDown);
  std::atomic<bool> started{false};
  // CoreStart blocks until the shutdown is over, so it needs its own thread while this one keeps
  // stepping the core.
  std::thread starter([&] {
    CoreStart();
    started = true;
  });
  // The shutdown cannot end while the task is busy.
  const uint32_t t0 = pl::TickCount();
  while (pl::TickCount() - t0 < 50) CoreThink(0);
  EXPECT_FALSE(started);
  p.answer = 0;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!started && std::chrono::steady_clock::now() < deadline) CoreThink(0);
  starter.join();
  EXPECT_EQ(CoreGetStatus(), kCoreRunning);
  CoreShutdown();
  ASSERT_TRUE(WaitFor([] { return CoreGetStatus() == kCoreDown; }));
}

}  // namespace
