// The command thread's overhead: one synchronisation draining 1,000
// one-shot commands against calling the same commands' Execute in a plain
// loop (goal: at most 1.5 times the loop); and 1,000 trivial tasks through
// a four-worker scheduler against 1,000 lock/unlock pairs of one mutex
// (goal: at most 20 times).
#include <benchmark/benchmark.h>

#include <mutex>
#include <vector>

#include "engine/runtime/ThreadManager.h"
#include "gamelib/renderlib/CRenderLibThread.h"
#include "gamelib/renderlib/CTaskScheduler.h"
#include "orv/Memory.h"

namespace {

constexpr int kCount = 1000;

class CountCmd : public RenderLib::CThreadCommand {
 public:
  explicit CountCmd(volatile int* counter) : m_pCounter(counter) {}
  void Execute() override { *m_pCounter = *m_pCounter + 1; }

 private:
  volatile int* m_pCounter;
};

void BM_CommandThreadDrain(benchmark::State& state) {
  RenderLib::CRenderLibThread thread;
  volatile int counter = 0;
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) RenderLib::PushNewCommand<CountCmd>(&thread, 0, &counter);
    thread.SynchronizeMT();
  }
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_CommandThreadDrain);

// The same commands made, executed and destroyed in a plain loop.
void BM_CommandPlainLoop(benchmark::State& state) {
  volatile int counter = 0;
  std::vector<RenderLib::CThreadCommand*> commands(kCount);
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) commands[i] = ORV::GMemNew<CountCmd>(ORV::gmem, "", 0, "", &counter);
    for (RenderLib::CThreadCommand* c : commands) {
      c->Execute();
      ORV::GMemDelete(ORV::gmem, c);
    }
  }
  benchmark::DoNotOptimize(counter);
}
BENCHMARK(BM_CommandPlainLoop);

void BM_SchedulerTasks(benchmark::State& state) {
  RenderLib::CTaskScheduler scheduler;
  scheduler.Start(4, {3, 2, 1, 0});
  auto task = [](void*) {};
  for (auto _ : state) {
    for (int i = 0; i < kCount; ++i) scheduler.AddTask(task, nullptr);
    scheduler.WaitIdle();
  }
}
BENCHMARK(BM_SchedulerTasks)->UseRealTime();

void BM_MutexPairs(benchmark::State& state) {
  std::mutex m;
  for (auto _ : state)
    for (int i = 0; i < kCount; ++i) {
      m.lock();
      m.unlock();
    }
}
BENCHMARK(BM_MutexPairs);

}  // namespace
