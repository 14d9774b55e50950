// Threads, locks, events and multiple waits.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <string>

#include "orv/Thread.h"
#include "pl/thread.h"

using namespace ORV;

namespace {

// Shared between a test and the thread it launches, so it must outlive that thread. The atomic
// members may be read while the thread runs; result is set before the launch, and name is read
// only after the thread has ended.
struct Job {
  CEvent go;
  std::atomic<bool> ran{false};
  std::atomic<uint64_t> affinity{0};
  char name[16] = {};
  unsigned result = 0;
};

uint64_t CurrentAffinity() {
  cpu_set_t set;
  CPU_ZERO(&set);
  // Process id 0 means the calling thread. Only the first 64 processors fit into the mask.
  sched_getaffinity(0, sizeof set, &set);
  uint64_t mask = 0;
  for (int i = 0; i < 64; ++i)
    if (CPU_ISSET(i, &set)) mask |= uint64_t{1} << i;
  return mask;
}

// Notes what it sees before it waits, so a test can hold the thread with an unsignaled event and
// examine it while it is still running. A test that does not need this starts with the event
// already signaled.
unsigned RunJob(void* argument) {
  Job* job = static_cast<Job*>(argument);
  job->ran = true;
  job->affinity = CurrentAffinity();
  pthread_getname_np(pthread_self(), job->name, sizeof job->name);
  job->go.WaitForSignal();
  return job->result;
}

unsigned ReturnAtOnce(void* argument) { return *static_cast<unsigned*>(argument); }

// The lowest processor the process may run on.
int FirstAllowedProcessor() {
  // Processor 0 may be closed to this process, so a test that pins a thread has to pick from the
  // allowed ones.
  const uint64_t mask = pl::ProcessAffinityMask();
  for (int i = 0; i < 64; ++i)
    if (mask & (uint64_t{1} << i)) return i;
  return 0;
}

}  // namespace

TEST(Thread, ExitCodeAndZeroTimeWait) {
  Job job;
  job.result = 7;
  ASSERT_TRUE(job.go.Initialize(false));
  CThread thread;
  ASSERT_TRUE(thread.Launch(&RunJob, &job));
  EXPECT_NE(thread.GetThreadId(), 0xFFFFFFFFu);
  // A zero time only asks: the thread is still held by the event, so the answer is false at once.
  EXPECT_FALSE(thread.WaitForCompletion(0));
  EXPECT_FALSE(thread.IsFinished());
  EXPECT_EQ(thread.GetExitCode(), 0xFFFFFFFFu);
  EXPECT_NE(thread.GetHandle(), nullptr);  // kept after the time-out

  job.go.SetSignaled();
  // Polls IsFinished itself (not WaitForCompletion), with a deadline.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (!thread.IsFinished() && std::chrono::steady_clock::now() < deadline) pl::SleepMs(1);
  ASSERT_TRUE(thread.IsFinished());
  // The exit code has to be read before a successful WaitForCompletion. That call drops the
  // handle, and afterwards the answer is 0xFFFFFFFF, the same as for a running thread.
  EXPECT_EQ(thread.GetExitCode(), 7u);
  EXPECT_TRUE(thread.WaitForCompletion(0));
  EXPECT_EQ(thread.GetHandle(), nullptr);
  EXPECT_TRUE(thread.IsFinished());
  EXPECT_TRUE(thread.WaitForCompletion(10));  // no handle: done
  EXPECT_EQ(thread.GetExitCode(), 0xFFFFFFFFu);
}

TEST(Thread, SuspendedLaunchIsPinnedAndNamedBeforeItRuns) {
  const int processor = FirstAllowedProcessor();
  Job job;
  ASSERT_TRUE(job.go.Initialize(true));
  CThread thread;
  ASSERT_TRUE(thread.Launch(&RunJob, &job, 0, processor, "ProfileWorkerThread", 0, eThreadPriority_AboveNormal, true));
  // Gives a thread that was wrongly started time to show itself.
  pl::SleepMs(20);
  EXPECT_FALSE(job.ran);
  EXPECT_FALSE(thread.IsFinished());
  EXPECT_TRUE(thread.Resume());
  thread.WaitForCompletion();
  EXPECT_TRUE(job.ran);
  // The thread read this mask as one of its first steps, so exactly one bit shows that the pinning
  // was in place before it ran.
  EXPECT_EQ(job.affinity, uint64_t{1} << processor);
  EXPECT_STREQ(job.name, "ProfileWorkerTh");  // the system keeps 15 characters
  EXPECT_EQ(thread.GetHandle(), nullptr);
}

TEST(Thread, ProcessorOutOfRangeKeepsAffinityAndStillRuns) {
  Job job;
  ASSERT_TRUE(job.go.Initialize(true));
  CThread thread;
  // Valid indexes end at the count minus one, so the count itself is the first one out of range.
  const int beyond = static_cast<int>(pl::ProcessorCount());
  ASSERT_TRUE(thread.Launch(&RunJob, &job, 0, beyond, nullptr));
  thread.WaitForCompletion();
  EXPECT_TRUE(job.ran);
  // A new thread inherits the affinity of the thread that created it, so both masks agree when no
  // pinning took place.
  EXPECT_EQ(job.affinity, CurrentAffinity());

  // A caller's create-suspended flag without startSuspended still runs it.
  Job flagged;
  ASSERT_TRUE(flagged.go.Initialize(true));
  CThread other;
  ASSERT_TRUE(other.Launch(&RunJob, &flagged, 0, -1, nullptr, 0, 0, false, kThreadCreateSuspended));
  EXPECT_TRUE(other.WaitForCompletion(5000));
  EXPECT_TRUE(flagged.ran);
}

TEST(Thread, ProcessorQueries) {
  EXPECT_EQ(CThread::GetCurThreadId(), pl::CurrentThreadId());
  EXPECT_LT(CThread::GetCurProcessorIdx(), 1024u);
  // No thread was launched, so there is nothing to act on and the calls answer false.
  EXPECT_FALSE(CThread().Suspend());
  EXPECT_FALSE(CThread().Terminate(1));
}

TEST(Mutex, RecursiveForItsOwnerExclusiveForOthers) {
  CMutex unused;  // destroyed without Setup
  CMutex mutex;
  mutex.Setup(4000);
  EXPECT_TRUE(mutex.IsSetup());
  {
    CMutexAutoLock outer(mutex);
    // Each successful TryLock needs its own Unlock; the outer lock is still held after this pair.
    EXPECT_TRUE(mutex.TryLock());  // recursive
    mutex.Unlock();
    std::atomic<int> tried{-1};
    // The probe needs a second thread, because the owner would get in through recursion.
    CThread other;
    struct Probe {
      CMutex* mutex;
      std::atomic<int>* tried;
    } probe{&mutex, &tried};
    other.Launch(
        [](void* p) -> unsigned {
          Probe* probe = static_cast<Probe*>(p);
          const bool got = probe->mutex->TryLock();
          if (got) probe->mutex->Unlock();
          *probe->tried = got ? 1 : 0;
          return 0;
        },
        &probe);
    // The probe and its result are locals of this block, so the thread has to end before they do.
    other.WaitForCompletion();
    EXPECT_EQ(tried, 0);
  }
  EXPECT_TRUE(mutex.TryLock());
  mutex.Unlock();
  mutex.Close();
  EXPECT_FALSE(mutex.IsSetup());
}

TEST(Event, AutoResetAndTimeOut) {
  CEvent event;
  EXPECT_TRUE(event.WaitForSignal(0));  // no event yet: nothing to wait for
  ASSERT_TRUE(event.Initialize(false));
  EXPECT_FALSE(event.WaitForSignal(0));
  event.SetSignaled();
  EXPECT_TRUE(event.WaitForSignal(0));
  EXPECT_FALSE(event.WaitForSignal(10));  // the wait reset it
  event.SetSignaled();
  // Takes back a signal that nobody has waited for yet.
  event.SetUnsignaled();
  EXPECT_FALSE(event.WaitForSignal(0));
  // Initializing again replaces the event with one that starts signaled, so the wait without a
  // time limit returns.
  ASSERT_TRUE(event.Initialize(true));
  event.WaitForSignal();
  event.Close();
  EXPECT_EQ(event.GetHandle(), nullptr);
}

TEST(MultiSync, WaitAnyGivesTheIndexWaitAllNeedsEveryOne) {
  CMultiSyncObject set;
  unsigned index = 1234;
  EXPECT_TRUE(set.WaitForAny(10, &index));  // empty: at once, nothing written
  EXPECT_EQ(index, 1234u);
  EXPECT_TRUE(set.WaitForAll(10));
  set.WaitForAll();
  set.WaitForAny(&index);
  EXPECT_EQ(index, 1234u);

  CEvent events[3];
  for (CEvent& e : events) {
    ASSERT_TRUE(e.Initialize(false));
    set.AddEvent(e);
  }
  // A time-out leaves the index untouched, so it may be read only after a true result.
  EXPECT_FALSE(set.WaitForAny(10, &index));
  EXPECT_EQ(index, 1234u);
  events[2].SetSignaled();
  EXPECT_TRUE(set.WaitForAny(100, &index));
  // The index is the place in the order of adding, and the wait resets only the event it reports.
  EXPECT_EQ(index, 2u);

  events[0].SetSignaled();
  events[1].SetSignaled();
  EXPECT_FALSE(set.WaitForAll(10));  // events[2] was consumed
  events[2].SetSignaled();
  // Events 0 and 1 were not signaled again: the failed wait for all must have left them set,
  // consuming nothing until the set was complete.
  EXPECT_TRUE(set.WaitForAll(100));

  set.RemoveEvent(events[0]);
  EXPECT_EQ(set.GetCount(), 2u);
  events[2].SetSignaled();
  set.WaitForAny(&index);
  EXPECT_EQ(index, 1u);  // events[2] moved down one place

  // Threads are signalled when they end.
  set.Clear();
  // Both threads only read this value, and it has to stay alive until they have ended.
  unsigned code = 3;
  CThread a, b;
  ASSERT_TRUE(a.Launch(&ReturnAtOnce, &code));
  ASSERT_TRUE(b.Launch(&ReturnAtOnce, &code));
  set.AddThread(a);
  set.AddThread(b);
  EXPECT_TRUE(set.WaitForAll(5000));
  EXPECT_EQ(a.GetExitCode(), 3u);
  set.RemoveThread(a);
  set.RemoveThread(b);
  EXPECT_EQ(set.GetCount(), 0u);
}

TEST(MultiSync, MoreThanTheWaitLimitFails) {
  CMultiSyncObject set;
  CEvent events[pl::kMaxWaitObjects + 1];
  for (CEvent& e : events) {
    // All events are signaled, so the false result below cannot be a time-out; it comes from the
    // number of objects.
    ASSERT_TRUE(e.Initialize(true));
    set.AddEvent(e);
  }
  EXPECT_FALSE(set.WaitForAll(0));
  unsigned index = 0;
  // True here means only that the wait did not time out. Callers have to compare the index with
  // kWaitFailed before they use it as a position.
  EXPECT_TRUE(set.WaitForAny(0, &index));
  EXPECT_EQ(index, pl::kWaitFailed);
}
