// Counts the program's allocations for the sound benchmarks, which must not
// allocate per update. It replaces the global operator new and delete, so
// exactly one file of a benchmark program includes it.
#pragma once

#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdlib>
#include <new>

namespace soundbench {
inline std::atomic<long> g_allocations{0};
}  // namespace soundbench

// Out of line, so that the compiler pairs no inlined malloc with a free.
__attribute__((noinline)) void* operator new(std::size_t size) {
  soundbench::g_allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size ? size : 1)) return p;
  throw std::bad_alloc();
}
__attribute__((noinline)) void* operator new[](std::size_t size) { return operator new(size); }
__attribute__((noinline)) void operator delete(void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete(void* p, std::size_t) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p) noexcept { std::free(p); }
__attribute__((noinline)) void operator delete[](void* p, std::size_t) noexcept { std::free(p); }

namespace soundbench {

// The allocations of a timed loop (from construction to destruction),
// shown as a counter; any makes the benchmark fail.
class AllocationCheck {
 public:
  explicit AllocationCheck(benchmark::State& state) : m_state(state), m_start(g_allocations.load()) {}
  ~AllocationCheck() {
    const long n = g_allocations.load() - m_start;
    m_state.counters["allocations"] = static_cast<double>(n);
    if (n > 0) m_state.SkipWithError("the update allocates");
  }
  AllocationCheck(const AllocationCheck&) = delete;
  AllocationCheck& operator=(const AllocationCheck&) = delete;

 private:
  benchmark::State& m_state;
  long m_start;
};

}  // namespace soundbench
