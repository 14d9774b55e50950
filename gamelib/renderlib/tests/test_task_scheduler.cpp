// The task scheduler: last-in first-out hand-out, idle waits, tasks adding
// tasks, stopping. Each case repeats a few hundred rounds to shake out
// races; waits are on conditions, never on time.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <vector>

#include "gamelib/renderlib/CTaskScheduler.h"

namespace RenderLib {
namespace {

// The stop test runs a tenth of this, 30 rounds, as each of its rounds starts workers twice.
constexpr int kRounds = 300;

// A task that blocks its worker until opened.
struct Gate {
  // Guards both flags, and the one condition variable serves both directions: the worker reports
  // entry, the test reports opening.
  std::mutex lock;
  std::condition_variable cv;
  bool open = false;
  bool entered = false;
  static void Run(void* p) {
    Gate& g = *static_cast<Gate*>(p);
    std::unique_lock<std::mutex> l(g.lock);
    g.entered = true;
    g.cv.notify_all();
    // The predicate is checked before sleeping, so an Open that came first is not missed.
    g.cv.wait(l, [&] { return g.open; });
  }
  void WaitEntered() {
    std::unique_lock<std::mutex> l(lock);
    // The time limit only turns a hang into a failure; the flag is what ends the wait.
    ASSERT_TRUE(cv.wait_for(l, std::chrono::seconds(10), [&] { return entered; }));
  }
  void Open() {
    std::lock_guard<std::mutex> l(lock);
    open = true;
    cv.notify_all();
  }
};

struct Recorder {
  std::mutex lock;
  std::vector<int> order;
};
struct Item {
  Recorder* recorder;
  int value;
  static void Run(void* p) {
    Item& i = *static_cast<Item*>(p);
    std::lock_guard<std::mutex> l(i.recorder->lock);
    i.recorder->order.push_back(i.value);
  }
};

TEST(TaskScheduler, OneWorkerNamedAfterProcessorZeroRunsQueuedTasksLastInFirstOut) {
  CTaskScheduler s;
  ASSERT_TRUE(s.Start(1, {0}));
  ASSERT_EQ(1u, s.GetWorkerCount());
  EXPECT_EQ("Base3dWorldScheduler0", s.GetWorkerName(0));
  for (int round = 0; round < kRounds; ++round) {
    Gate gate;
    Recorder rec;
    Item items[4] = {{&rec, 1}, {&rec, 2}, {&rec, 3}, {&rec, 4}};
    s.AddTask(&Gate::Run, &gate);
    // The worker must be inside the gate before the items are queued. If the gate were still
    // waiting, last-in first-out would run the items ahead of it, and some might run before all
    // four were queued.
    gate.WaitEntered();
    for (Item& i : items) s.AddTask(&Item::Run, &i);
    gate.Open();
    // The tasks point at this round's locals, so they must finish before the scope ends.
    s.WaitIdle();
    ASSERT_EQ((std::vector<int>{4, 3, 2, 1}), rec.order) << "round " << round;
  }
}

TEST(TaskScheduler, WaitIdleCoversTasksAddedByTasks) {
  CTaskScheduler s;
  ASSERT_TRUE(s.Start(4, {3, 2, 1, 0}));
  // The name follows the processor list, not the worker index: entry 0 is processor 3.
  EXPECT_EQ("Base3dWorldScheduler3", s.GetWorkerName(0));
  s.WaitIdle();  // nothing queued: returns at once
  struct Spawner {
    CTaskScheduler* s;
    std::atomic<int>* done;
    int depth;
    static void Run(void* p) {
      Spawner& sp = *static_cast<Spawner*>(p);
      if (sp.depth > 0) {
        // The child is queued while its parent still runs, so there is no idle gap between them
        // for WaitIdle to mistake for the end.
        auto* child = new Spawner{sp.s, sp.done, sp.depth - 1};
        sp.s->AddTask(&Spawner::RunOwned, child);
      }
      sp.done->fetch_add(1);
    }
    // Children are allocated with new and delete themselves here; the roots live on the test's
    // stack and go through Run.
    static void RunOwned(void* p) {
      Run(p);
      delete static_cast<Spawner*>(p);
    }
  };
  for (int round = 0; round < kRounds; ++round) {
    std::atomic<int> done{0};
    Spawner roots[3] = {{&s, &done, 3}, {&s, &done, 3}, {&s, &done, 3}};
    for (Spawner& r : roots) s.AddTask(&Spawner::Run, &r);
    s.WaitIdle();
    // Depth 3 gives a chain of tasks at 3, 2, 1 and 0, so three roots make 3 * 4 = 12.
    ASSERT_EQ(12, done.load()) << "round " << round;
  }
}

TEST(TaskScheduler, StopFinishesWorkAndAStoppedSchedulerOnlyClears) {
  for (int round = 0; round < kRounds / 10; ++round) {
    CTaskScheduler s;
    ASSERT_TRUE(s.Start(2, {}));
    EXPECT_EQ("Base3dWorldScheduler0", s.GetWorkerName(1));  // an empty list means processor 0
    std::atomic<int> done{0};
    auto count = [](void* p) { static_cast<std::atomic<int>*>(p)->fetch_add(1); };
    for (int i = 0; i < 20; ++i) s.AddTask(count, &done);
    // There is no WaitIdle before this, so a count of 20 shows that Stop lets queued tasks run.
    s.Stop();
    EXPECT_EQ(20, done.load());
    EXPECT_EQ(0u, s.GetWorkerCount());
    // A second Stop and a WaitIdle without workers must both return.
    s.Stop();
    s.WaitIdle();
    // Restartable.
    ASSERT_TRUE(s.Start(1, {0}));
    s.AddTask(count, &done);
    s.WaitIdle();
    // The counter carries over from before the restart: 20 + 1.
    EXPECT_EQ(21, done.load());
  }
}

}  // namespace
}  // namespace RenderLib
