// The thread manager's job lists and the update-thread control.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <vector>

#include "engine/runtime/ThreadManager.h"
#include "orv/Memory.h"
#include "orv/MemoryLock.h"

namespace {

using ORV::CThreadManager;
using ORV::ThreadSync;

// Written by jobs through a plain pointer, even from their destructors, so each test declares its
// log before the manager and the log is still there when the manager's own destruction takes the
// remaining jobs.
struct JobLog {
  std::vector<std::string> calls;
  // One pair per synchronise call, single- or multi-thread: the first and second buffer index as
  // the job itself sees them at that moment.
  std::vector<std::pair<uint32_t, uint32_t>> buffers;
  int destroyed = 0;
};

// Appends "name.Method" to the log on every call, so one comparison of the vector checks which
// jobs ran, in which order, and that nothing else did.
class ManagerLoggingJob : public ThreadSync {
 public:
  ManagerLoggingJob(JobLog* log, std::string name, int32_t priority = 0, int finishAfter = -1)
      : ThreadSync(priority), m_log(log), m_name(std::move(name)), m_finishAfter(finishAfter) {}
  ~ManagerLoggingJob() override { ++m_log->destroyed; }
  void UpdateST() override { m_log->calls.push_back(m_name + ".UpdateST"); }
  void RenderST() override { m_log->calls.push_back(m_name + ".RenderST"); }
  bool SynchronizeST() override {
    m_log->calls.push_back(m_name + ".SynchronizeST");
    m_log->buffers.push_back({GetFirstBufferIndex(), GetSecondBufferIndex()});
    return --m_finishAfter == 0;
  }
  void UpdateMT() override { m_log->calls.push_back(m_name + ".UpdateMT"); }
  void RenderMT() override { m_log->calls.push_back(m_name + ".RenderMT"); }
  bool SynchronizeMT() override {
    m_log->calls.push_back(m_name + ".SynchronizeMT");
    m_log->buffers.push_back({GetFirstBufferIndex(), GetSecondBufferIndex()});
    // The count drops before the test, and both synchronise methods share it: finishAfter 1
    // answers true at the first synchronisation, while the default -1 goes to -2, -3 and so on and
    // does not reach zero in these tests.
    return --m_finishAfter == 0;
  }

 private:
  JobLog* m_log;
  std::string m_name;
  int m_finishAfter;
};

// The job comes from gmem and belongs to the manager once added; the tests never delete it
// themselves.
ManagerLoggingJob* NewJob(JobLog* log, const char* name, int32_t priority = 0, int finishAfter = -1) {
  return ORV::GMemNew<ManagerLoggingJob>(ORV::gmem, __FILE__, __LINE__, __func__, log, name, priority, finishAfter);
}

TEST(ThreadManager, RemoveBeforeTheNextSynchronisationDestroysWithoutACall) {
  JobLog log;
  CThreadManager manager;
  ManagerLoggingJob* job = NewJob(&log, "a");
  manager.Add(job);
  manager.Remove(job);
  // The job was still pending, so Remove destroys it on the spot; the synchronisation below then
  // has nothing to activate.
  EXPECT_EQ(log.destroyed, 1);
  manager.SynchronizeMT();
  manager.UpdateMT();
  EXPECT_TRUE(log.calls.empty());
  EXPECT_EQ(manager.GetActiveCount(), 0u);
}

TEST(ThreadManager, RemovedActiveJobIsNotCalledAndGoesAtTheNextSynchronisation) {
  JobLog log;
  CThreadManager manager;
  ManagerLoggingJob* a = NewJob(&log, "a");
  ManagerLoggingJob* b = NewJob(&log, "b");
  manager.Add(a);
  manager.Add(b);
  // Makes both jobs active; the calls this logs are cleared so that only what follows the removal
  // is compared.
  manager.SynchronizeMT();
  log.calls.clear();

  manager.Remove(a);
  manager.Remove(a);  // the second removal finds nothing and is dropped
  // An active job outlives its removal until the next synchronisation, so the pointer passed to
  // the second Remove above is still valid.
  EXPECT_EQ(log.destroyed, 0);
  manager.SynchronizeMT();
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"b.SynchronizeMT"}));
  // A removal queued twice would show here as a second destruction.
  manager.SynchronizeMT();
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(manager.GetActiveCount(), 1u);
}

TEST(ThreadManager, JobAnsweringTrueIsDestroyedInTheSameSynchronisationAfterTheOthers) {
  JobLog log;
  CThreadManager manager;
  // Priority 0 runs before priority 1, so "once" has already answered true when "later" is called:
  // finishing must not cut the round short.
  manager.Add(NewJob(&log, "once", 0, 1));
  manager.Add(NewJob(&log, "later", 1));
  manager.SynchronizeMT();
  EXPECT_EQ(log.destroyed, 1);
  EXPECT_EQ(log.calls, (std::vector<std::string>{"once.SynchronizeMT", "later.SynchronizeMT"}));
  log.calls.clear();
  manager.SynchronizeMT();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"later.SynchronizeMT"}));
}

TEST(ThreadManager, ActiveJobsRunInAscendingPriority) {
  JobLog log;
  CThreadManager manager;
  // Added as 5, -1, 3 and expected as -1, 3, 5, so neither the order of adding nor its reverse
  // would pass.
  manager.Add(NewJob(&log, "p5", 5));
  manager.Add(NewJob(&log, "m1", -1));
  manager.Add(NewJob(&log, "p3", 3));
  manager.SynchronizeMT();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"m1.SynchronizeMT", "p3.SynchronizeMT", "p5.SynchronizeMT"}));
  log.calls.clear();
  manager.UpdateMT();
  manager.RenderMT();
  EXPECT_EQ(log.calls, (std::vector<std::string>{"m1.UpdateMT", "p3.UpdateMT", "p5.UpdateMT", "m1.RenderMT",
                                                 "p3.RenderMT", "p5.RenderMT"}));
}

TEST(ThreadManager, BufferIndicesAlternateInMultiThreadModeAndAreZeroInSingleThreadMode) {
  JobLog log;
  CThreadManager manager;
  manager.Add(NewJob(&log, "a"));
  manager.SynchronizeMT();
  manager.SynchronizeMT();
  manager.SynchronizeMT();
  using Pair = std::pair<uint32_t, uint32_t>;
  // The very first synchronisation already shows the job 1 and 0, and each later one swaps the
  // two.
  EXPECT_EQ(log.buffers, (std::vector<Pair>{{1, 0}, {0, 1}, {1, 0}}));
  log.buffers.clear();
  manager.SynchronizeST();
  // Single-thread mode hands the job index 0 for both sides, whatever the manager's own pair
  // holds.
  EXPECT_EQ(log.buffers, (std::vector<Pair>{{0, 0}}));
  // The single-thread synchronisation leaves the manager's pair alone.
  EXPECT_EQ(manager.GetFirstBufferIndex(), 1u);
  EXPECT_EQ(manager.GetSecondBufferIndex(), 0u);
}

TEST(ThreadManager, JobInLockedMemoryIsDestroyedButNotFreed) {
  JobLog log;
  // Static storage, aligned for the class and filled by placement new: the destructor may run on
  // it, but the block must never reach the allocator.
  alignas(ManagerLoggingJob) static unsigned char image[sizeof(ManagerLoggingJob)];
  ORV::MemoryLock(image, sizeof image);
  ManagerLoggingJob* job = new (image) ManagerLoggingJob(&log, "locked", 0, 1);
  {
    CThreadManager manager;
    manager.Add(job);
    manager.SynchronizeMT();  // answers true: destroyed here
    EXPECT_EQ(log.destroyed, 1);
  }
  // Unlocked only after the manager is gone, so the range stays marked for as long as the manager
  // could try to free it.
  ORV::MemoryUnlock(image);
  // A free of the static block would have been reported by the sanitizer.
}

TEST(ThreadManager, DestructionDestroysActiveAndPendingJobs) {
  JobLog log;
  {
    // The inner scope ends the manager before the count is checked. One job has been synchronised
    // and one only added, so both lists have something to destroy.
    CThreadManager manager;
    manager.Add(NewJob(&log, "active"));
    manager.SynchronizeMT();
    manager.Add(NewJob(&log, "pending"));
  }
  EXPECT_EQ(log.destroyed, 2);
}

// Adding from another thread while the main thread synchronises must neither
// lose nor double a job.
TEST(ThreadManager, AddFromAnotherThreadDuringSynchronisation) {
  // Answers true at its first synchronisation, so a job lives for one round at most. A lost job
  // leaves the count below kJobs, a doubled one pushes it above.
  struct Quiet : ThreadSync {
    std::atomic<int>* destroyed;
    explicit Quiet(std::atomic<int>* d) : destroyed(d) {}
    ~Quiet() override { ++*destroyed; }
    void UpdateST() override {}
    void RenderST() override {}
    bool SynchronizeST() override { return true; }
    void UpdateMT() override {}
    void RenderMT() override {}
    bool SynchronizeMT() override { return true; }
  };
  std::atomic<int> destroyed{0};
  constexpr int kJobs = 2000;
  {
    CThreadManager manager;
    std::atomic<bool> done{false};
    ORV::CThread adder;
    struct Arg {
      CThreadManager* manager;
      std::atomic<int>* destroyed;
      std::atomic<bool>* done;
    } arg{&manager, &destroyed, &done};
    // The lambda captures nothing and gets everything through the void pointer; arg must therefore
    // outlive the thread, which the wait below ensures.
    adder.Launch(
        [](void* p) -> unsigned {
          Arg* a = static_cast<Arg*>(p);
          for (int i = 0; i < kJobs; ++i)
            a->manager->Add(ORV::GMemNew<Quiet>(ORV::gmem, __FILE__, __LINE__, __func__, a->destroyed));
          *a->done = true;
          return 0;
        },
        &arg);
    while (!done) manager.SynchronizeMT();
    adder.WaitForCompletion();
    // Jobs added after the last pass of the loop but before done was set are still pending; this
    // round takes them.
    manager.SynchronizeMT();
  }
  EXPECT_EQ(destroyed.load(), kJobs);
}

// ---------------------------------------------------------------- update-thread control

TEST(EngineMultiThreadControl, PinningNeedsTheProcessorInTheProcessMask) {
  using C = ORV::CEngineMultiThreadControl;
  // Bit n of the mask stands for processor n: 0xF allows 0 to 3, and 0xD (binary 1101) lacks bit
  // 1. The last case has bit 4 set in 0xFF, yet index 4 is out of range for four processors.
  EXPECT_TRUE(C::ShouldPin(1, 4, 0xF));
  EXPECT_FALSE(C::ShouldPin(1, 1, 0x1));  // one processor: no affinity
  EXPECT_FALSE(C::ShouldPin(1, 4, 0xD));  // processor 1 not allowed
  EXPECT_FALSE(C::ShouldPin(-1, 4, 0xF));
  EXPECT_FALSE(C::ShouldPin(4, 4, 0xFF));
}

unsigned IdleProc(void* p) {
  auto* t = static_cast<ORV::CEngineMultiThreadControl*>(p);
  for (;;) {
    t->WaitForStart();
    // Tested after waking and before SignalDone, so a stop request has to wake the thread to be
    // seen, and the thread then leaves without reporting a finished round.
    if (t->m_bStopRequest) return 0;
    t->SignalDone();
  }
}

TEST(EngineMultiThreadControl, OneProcessorGivesNoAffinityAndStopEndsTheThreadAtOnce) {
  ORV::CEngineMultiThreadControl::SetProcessorsInfoFunc([](unsigned* count, uint64_t* mask) {
    *count = 1;
    *mask = 1;
  });
  CThreadManager manager;
  ORV::CEngineMultiThreadControl& control = manager.GetEngineMultiThreadControl();
  ASSERT_TRUE(manager.EngineMultiThreadControlInitialize(&IdleProc, 1, nullptr, nullptr));
  // The function is static and shared by all controls, so it is cleared as soon as the
  // initialisation has used it, before later tests can meet it.
  ORV::CEngineMultiThreadControl::SetProcessorsInfoFunc(nullptr);
  EXPECT_EQ(control.GetAppliedAffinity(), 0u);
  EXPECT_EQ(control.GetThreadManager(), &manager);
  // One full round; IdleProc then goes back to WaitForStart, the state Stop has to end.
  control.SignalStart();
  control.WaitForDone();
  // Stop wakes the waiting thread rather than letting the wait run out.
  EXPECT_TRUE(control.Stop(2000));
  EXPECT_FALSE(control.IsRunning());
  EXPECT_EQ(control.GetThreadManager(), nullptr);
}

}  // namespace
