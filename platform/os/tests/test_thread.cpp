// Threads, events, waits and locks.
#include <gtest/gtest.h>
#include <pthread.h>

#include <atomic>
#include <cstring>

#include "pl/thread.h"
#include "pl/time.h"

namespace {

using namespace pl;

// These tests check handle waits, thread life cycle, the recursive lock and the interlocked
// operations. Most start a helper function on a second thread, pass it a pointer to an event or a
// small job struct on the test's stack, and read the outcome from the thread's exit code or from
// atomics. Such a struct must outlive its thread, so tests wait for the thread before they return.
// Elapsed time is counter ticks scaled to milliseconds and cut to a whole number.
int64_t ElapsedMs(int64_t start) { return (PerfCounter() - start) * 1000 / PerfFrequency(); }

// Holds three events that start unsignalled and closes them in its destructor, so they are
// released even when a failed ASSERT returns from the test early.
struct Events3 {
  Handle* h[3];
  Events3(bool manual) {
    for (auto& e : h) e = EventCreate(manual, false);
  }
  ~Events3() {
    for (auto* e : h) CloseHandle(e);
  }
};

TEST(Wait, AnyAnswersLowestSignalledIndexAndConsumesOnlyIt) {
  Events3 ev(false);
  ASSERT_TRUE(ev.h[0] && ev.h[1] && ev.h[2]);
  EventSet(ev.h[2]);
  EXPECT_EQ(WaitForMultiple(ev.h, 3, false, 0), kWaitObject0 + 2);
  // With events 1 and 2 both set, the next three waits answer 1, then 2, then time out. The second
  // answer shows that the first wait left event 2 signalled.
  EventSet(ev.h[1]);
  EventSet(ev.h[2]);
  EXPECT_EQ(WaitForMultiple(ev.h, 3, false, 0), kWaitObject0 + 1);
  EXPECT_EQ(WaitForMultiple(ev.h, 3, false, 0), kWaitObject0 + 2);
  EXPECT_EQ(WaitForMultiple(ev.h, 3, false, 0), kWaitTimeout);
}

TEST(Wait, AnyTimesOutAfterTheGivenTime) {
  Events3 ev(false);
  int64_t start = PerfCounter();
  EXPECT_EQ(WaitForMultiple(ev.h, 3, false, 30), kWaitTimeout);
  // One millisecond of slack, since ElapsedMs drops the fraction: 29.9 ms counts as 29.
  EXPECT_GE(ElapsedMs(start), 29);
}

struct WaitJob {
  Handle* const* handles;
  uint32_t count;
  bool all;
};

// Passes the wait's result on as the thread's exit code, so the test can read it with
// ThreadGetExitCode. The five-second limit keeps a missed wake-up from hanging the run.
unsigned WaitInThread(void* p) {
  auto* job = static_cast<WaitJob*>(p);
  return WaitForMultiple(job->handles, job->count, job->all, 5000);
}

TEST(Wait, AnyWakesWhenAnotherThreadSignals) {
  Events3 ev(false);
  WaitJob job{ev.h, 3, false};
  Handle* t = ThreadCreate(WaitInThread, &job, 0, false);
  ASSERT_NE(t, nullptr);
  // Gives the thread time to block first, so the signal has to wake a waiter and is not just found
  // already set.
  SleepMs(20);
  EventSet(ev.h[1]);
  ASSERT_EQ(WaitForSingle(t, 5000), kWaitObject0);
  uint32_t code = 99;
  ASSERT_TRUE(ThreadGetExitCode(t, &code));
  EXPECT_EQ(code, kWaitObject0 + 1);
  // The waiter consumed the auto-reset event.
  EXPECT_EQ(WaitForSingle(ev.h[1], 0), kWaitTimeout);
  CloseHandle(t);
}

TEST(Wait, AllTakesEveryHandleAtOnceOrNone) {
  Handle* manual = EventCreate(true, true);
  Handle* autoA = EventCreate(false, true);
  Handle* autoB = EventCreate(false, false);
  Handle* set[3] = {manual, autoA, autoB};
  // One handle missing: nothing is consumed.
  EXPECT_EQ(WaitForMultiple(set, 3, true, 10), kWaitTimeout);
  // This wait succeeds only if the failed one above left autoA alone. It consumes the event
  // itself, so autoA is set again below along with autoB.
  EXPECT_EQ(WaitForSingle(autoA, 0), kWaitObject0);
  EventSet(autoA);
  EventSet(autoB);
  EXPECT_EQ(WaitForMultiple(set, 3, true, 0), kWaitObject0);
  // Auto-reset events were consumed, the manual one stays signalled.
  EXPECT_EQ(WaitForSingle(autoA, 0), kWaitTimeout);
  EXPECT_EQ(WaitForSingle(autoB, 0), kWaitTimeout);
  EXPECT_EQ(WaitForSingle(manual, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingle(manual, 0), kWaitObject0);
  EventReset(manual);
  EXPECT_EQ(WaitForSingle(manual, 0), kWaitTimeout);
  for (auto* h : set) CloseHandle(h);
}

TEST(Wait, AllOverAThreadAndAnEventFromAnotherThread) {
  Handle* go = EventCreate(false, false);
  Handle* done = EventCreate(false, false);
  Handle* inner[1] = {go};
  WaitJob job{inner, 1, true};
  Handle* t = ThreadCreate(WaitInThread, &job, 0, false);
  Handle* set[2] = {t, done};
  WaitJob outerJob{set, 2, true};
  Handle* waiter = ThreadCreate(WaitInThread, &outerJob, 0, false);
  // One of the two handles is now ready, but the waiter must stay blocked until t ends too, and t
  // ends only after go is set.
  EventSet(done);
  SleepMs(10);
  EXPECT_EQ(WaitForSingle(waiter, 0), kWaitTimeout);  // the thread has not ended
  EventSet(go);
  ASSERT_EQ(WaitForSingle(waiter, 5000), kWaitObject0);
  uint32_t code = 99;
  ASSERT_TRUE(ThreadGetExitCode(waiter, &code));
  EXPECT_EQ(code, kWaitObject0);
  // A thread handle stays signalled.
  EXPECT_EQ(WaitForSingle(t, 0), kWaitObject0);
  CloseHandle(waiter);
  CloseHandle(t);
  CloseHandle(go);
  CloseHandle(done);
}

TEST(Wait, RefusesBadHandleSets) {
  Handle* e = EventCreate(true, true);
  Handle* many[kMaxWaitObjects + 1];
  // The same handle fills every slot, so the full-size wait below also shows that duplicates are
  // accepted. The array is one longer than the limit to give the refused count real entries.
  for (auto& h : many) h = e;
  EXPECT_EQ(WaitForMultiple(many, 0, false, 0), kWaitFailed);
  EXPECT_EQ(WaitForMultiple(many, kMaxWaitObjects + 1, false, 0), kWaitFailed);
  EXPECT_EQ(WaitForMultiple(many, kMaxWaitObjects, true, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingle(nullptr, 0), kWaitFailed);
  CloseHandle(e);
}

TEST(Event, AutoResetIsConsumedByOneWait) {
  Handle* e = EventCreate(false, true);
  EXPECT_EQ(WaitForSingle(e, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingle(e, 0), kWaitTimeout);
  EventSet(e);
  EventSet(e);  // setting twice does not count twice
  EXPECT_EQ(WaitForSingle(e, 0), kWaitObject0);
  EXPECT_EQ(WaitForSingle(e, 0), kWaitTimeout);
  CloseHandle(e);
}

unsigned WaitThenSeven(void* p) {
  WaitForSingle(static_cast<Handle*>(p), kInfinite);
  return 7;
}

TEST(Thread, ExitCodeAfterEndAndStillRunningBefore) {
  Handle* go = EventCreate(true, false);
  Handle* t = ThreadCreate(WaitThenSeven, go, 0, false);
  ASSERT_NE(t, nullptr);
  // An arbitrary value that must survive the failed call: the exit code is written only once the
  // thread has ended.
  uint32_t code = 1234;
  EXPECT_FALSE(ThreadGetExitCode(t, &code));
  EXPECT_EQ(code, 1234u);
  EXPECT_EQ(WaitForSingle(t, 0), kWaitTimeout);
  EXPECT_EQ(WaitForSingle(t, 10), kWaitTimeout);
  EventSet(go);
  EXPECT_EQ(WaitForSingle(t, kInfinite), kWaitObject0);
  ASSERT_TRUE(ThreadGetExitCode(t, &code));
  EXPECT_EQ(code, 7u);
  CloseHandle(t);
  CloseHandle(go);
}

struct Probe {
  std::atomic<int> ran{0};
  std::atomic<uint32_t> id{0};
};

unsigned MarkRun(void* p) {
  auto* probe = static_cast<Probe*>(p);
  probe->id = CurrentThreadId();
  probe->ran = 1;
  return 0;
}

TEST(Thread, SuspendedThreadWaitsForResume) {
  Probe probe;
  Handle* t = ThreadCreate(MarkRun, &probe, 64 * 1024, true);
  ASSERT_NE(t, nullptr);
  uint32_t id = ThreadGetId(t);
  EXPECT_NE(id, 0u);
  EXPECT_NE(id, CurrentThreadId());
  // Affinity may be set before the thread first runs.
  EXPECT_TRUE(ThreadSetAffinity(t, ProcessAffinityMask()));
  SleepMs(30);
  EXPECT_EQ(probe.ran.load(), 0);
  EXPECT_EQ(WaitForSingle(t, 0), kWaitTimeout);
  EXPECT_TRUE(ThreadResume(t));
  EXPECT_EQ(WaitForSingle(t, 5000), kWaitObject0);
  EXPECT_EQ(probe.ran.load(), 1);
  // The id the creator read while the thread was still suspended must equal the one the thread
  // sees for itself.
  EXPECT_EQ(probe.id.load(), id);
  CloseHandle(t);
}

unsigned SignalWhenDone(void* p) {
  SleepMs(20);
  EventSet(static_cast<Handle*>(p));
  return 0;
}

TEST(Thread, ClosedThreadRunsOn) {
  Handle* done = EventCreate(false, false);
  Handle* t = ThreadCreate(SignalWhenDone, done, 0, false);
  // Closing the handle gives up only the caller's hold on it; the thread still has to reach
  // EventSet.
  CloseHandle(t);
  EXPECT_EQ(WaitForSingle(done, 5000), kWaitObject0);
  SleepMs(5);  // let it end; the leak checker sees whether it freed its handle
  CloseHandle(done);
}

TEST(Thread, AffinityNameAndProcessorQueries) {
  uint64_t process = ProcessAffinityMask();
  ASSERT_NE(process, 0u);
  EXPECT_GE(ProcessorCount(), 1u);
  EXPECT_LT(CurrentProcessorNumber(), 64u);
  Handle* go = EventCreate(true, false);
  Handle* t = ThreadCreate(WaitThenSeven, go, 0, false);
  EXPECT_FALSE(ThreadSetAffinity(t, 0));
  // A mask naming even one processor outside the process's own set is refused, although it covers
  // the permitted ones too. When the process may use all 64 bits there is no such mask, and the
  // check is skipped.
  uint64_t outside = ~process;
  if (outside) {
    EXPECT_FALSE(ThreadSetAffinity(t, outside | process));
  }
  // Adding one to the complement negates the mask, so the AND keeps only its lowest set bit: 1100
  // in binary gives 0100.
  uint64_t lowest = process & (~process + 1);
  EXPECT_TRUE(ThreadSetAffinity(t, lowest));
  EXPECT_TRUE(ThreadSetPriority(t, 2));

  EXPECT_TRUE(ThreadSetName(t, "AVeryLongThreadNameIndeed"));
  char name[32] = {};
  ASSERT_EQ(pthread_getname_np(pthread_self(), name, sizeof(name)), 0);
  std::string before = name;
  EXPECT_TRUE(ThreadSetNameCurrent("MainTestThreadWithLongName"));
  ASSERT_EQ(pthread_getname_np(pthread_self(), name, sizeof(name)), 0);
  // Linux keeps at most 15 characters of a thread name plus the terminator, so the longer name has
  // to be cut, not refused.
  EXPECT_STREQ(name, "MainTestThreadW");
  // The tests share this thread, so its earlier name is put back.
  ThreadSetNameCurrent(before.c_str());

  EventSet(go);
  WaitForSingle(t, kInfinite);
  CloseHandle(t);
  CloseHandle(go);
}

struct LockJob {
  CriticalSection* cs;
  // Stays -1 until the thread has made its attempt, which tells "not run" from "refused" (0) and
  // "entered" (1).
  std::atomic<int> got{-1};
};

unsigned TryFromOtherThread(void* p) {
  auto* job = static_cast<LockJob*>(p);
  bool got = job->cs->TryEnter();
  // A lock that was taken must be released by the same thread before it ends.
  if (got) job->cs->Leave();
  job->got = got ? 1 : 0;
  return 0;
}

TEST(CriticalSectionTest, RecursiveAndTryEnterFromAnotherThread) {
  CriticalSection cs;
  cs.Enter();
  EXPECT_TRUE(cs.TryEnter());  // recursive for the owner
  LockJob job{&cs};
  Handle* t = ThreadCreate(TryFromOtherThread, &job, 0, false);
  WaitForSingle(t, kInfinite);
  CloseHandle(t);
  EXPECT_EQ(job.got.load(), 0);
  // Two calls, one for Enter and one for the recursive TryEnter; the lock is free for the other
  // thread only after both.
  cs.Leave();
  cs.Leave();
  LockJob job2{&cs};
  t = ThreadCreate(TryFromOtherThread, &job2, 0, false);
  WaitForSingle(t, kInfinite);
  CloseHandle(t);
  EXPECT_EQ(job2.got.load(), 1);
}

TEST(Interlocked, ReturnsNewValues) {
  volatile int32_t v = 5;
  EXPECT_EQ(InterlockedIncrement(&v), 6);
  EXPECT_EQ(InterlockedDecrement(&v), 5);
  EXPECT_EQ(InterlockedExchange(&v, 9), 5);
  // The new value comes before the expected one. Here v is 9, not 8, so nothing is stored and the
  // current 9 comes back; two lines on, the expected 9 matches and v becomes 1.
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 8), 9);
  EXPECT_EQ(v, 9);
  EXPECT_EQ(InterlockedCompareExchange(&v, 1, 9), 9);
  EXPECT_EQ(v, 1);
  // Answers the value before the addition, unlike increment and decrement, which answer the one
  // after.
  EXPECT_EQ(InterlockedExchangeAdd(&v, 3), 1);
  EXPECT_EQ(v, 4);
}

}  // namespace
