// The engine allocator against the plain C heap, and the growable array
// against std::vector, on the sizes the engine asks for most.
//
// Every alloc+free case is measured twice: by time (Google Benchmark; run it
// with --benchmark_enable_random_interleaving and repetitions, as
// scripts/bench.sh does, so that a busy machine slows both sides alike) and
// by the instructions of one pair, which the load of the machine does not
// change. The count comes from a child process that this program single-
// steps under ptrace (no hardware counters or valgrind needed: virtual
// machines often have neither, and valgrind cannot run the media libraries
// the platform layer loads); --orv_no_count skips it. It is reported as the
// counter instr_per_pair.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "orv/GrowableArray.h"
#include "orv/Memory.h"
#include "orvsdk/core/bench/StepCount.h"

namespace {

// ---------------------------------------------------------------- the pairs

struct PairCase {
  const char* name;  // "<size>" or "aligned64/<size>"
  size_t size;
  size_t alignment;  // 0: plain blocks
};

constexpr PairCase kCases[] = {
    {"16", 16, 0}, {"256", 256, 0}, {"4096", 4096, 0}, {"aligned64/64", 64, 64}, {"aligned64/4096", 4096, 64},
};

// One pair through the engine's helpers (what every engine allocation and
// release costs), or on the C heap (aligned_alloc for aligned blocks).
template <bool Engine>
inline void Pair(const PairCase& c) {
  void* block;
  if (c.alignment) {
    block = Engine ? ORV::GMemAlignedAlloc(c.size, c.alignment) : std::aligned_alloc(c.alignment, c.size);
    benchmark::DoNotOptimize(block);
    Engine ? ORV::GMemAlignedFree(block) : std::free(block);
  } else {
    block = Engine ? ORV::GMemAlloc(c.size) : std::malloc(c.size);
    benchmark::DoNotOptimize(block);
    Engine ? ORV::GMemFree(block) : std::free(block);
  }
}

__attribute__((noinline)) void EnginePairs(const PairCase& c, long n) {
  for (long i = 0; i < n; ++i) Pair<true>(c);
}

__attribute__((noinline)) void CHeapPairs(const PairCase& c, long n) {
  for (long i = 0; i < n; ++i) Pair<false>(c);
}

// ---------------------------------------------------------------- instruction counts

// Instructions per pair, by "engine/<case>" and "malloc/<case>".
std::map<std::string, double>& InstructionCounts() {
  static std::map<std::string, double> counts;
  return counts;
}

constexpr long kCountShort = 50;
constexpr long kCountLong = 150;

// The traced copy's runs: each run of pairs lies between two SIGUSR1 stops.
// Short and long runs of the same case differ by the pairs alone (the
// signalling around them is the same), so (long - short) / (kCountLong -
// kCountShort) is one pair and its loop (two instructions a pair on both
// sides).
void CountedRuns() {
  // Whatever the first calls set up stays out of the counted runs.
  for (const PairCase& c : kCases) {
    EnginePairs(c, 10);
    CHeapPairs(c, 10);
  }
  for (const PairCase& c : kCases)
    for (int side = 0; side < 2; ++side)
      for (long n : {kCountShort, kCountLong}) {
        raise(SIGUSR1);
        side == 0 ? EnginePairs(c, n) : CHeapPairs(c, n);
        raise(SIGUSR1);
      }
}

void CountInstructions() {
  const std::vector<long> runs = orvbench::StepsBetweenSignals(CountedRuns);
  if (runs.size() != std::size(kCases) * 4) {
    std::fprintf(stderr, "the counting child could not be traced: no instruction counts\n");
    return;
  }
  size_t at = 0;
  for (const PairCase& c : kCases)
    for (const char* side : {"engine", "malloc"}) {
      const long shortRun = runs[at++], longRun = runs[at++];
      if (longRun > shortRun)
        InstructionCounts()[std::string(side) + "/" + c.name] =
            static_cast<double>(longRun - shortRun) / (kCountLong - kCountShort);
    }
}

// ---------------------------------------------------------------- timed cases

void SetCount(benchmark::State& state, const std::string& key) {
  auto it = InstructionCounts().find(key);
  if (it != InstructionCounts().end()) state.counters["instr_per_pair"] = it->second;
}

void BM_EnginePair(benchmark::State& state, const PairCase* c) {
  const PairCase local = *c;
  for (auto _ : state) Pair<true>(local);
  SetCount(state, std::string("engine/") + c->name);
}

void BM_CHeapPair(benchmark::State& state, const PairCase* c) {
  const PairCase local = *c;
  for (auto _ : state) Pair<false>(local);
  SetCount(state, std::string("malloc/") + c->name);
}

// The interface as it is called directly by code holding the pointer.
void BM_InterfaceAllocFree(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    ORV::IAllocator* allocator = ORV::IAllocator::Instance();
    void* block = allocator->Alloc(size, "", 0, "", ORV::eAllocType_Object);
    benchmark::DoNotOptimize(block);
    if (!ORV::IsMemoryLocked(block)) allocator->Dealloc(block, "", 0, "", ORV::eAllocType_Object);
  }
}
BENCHMARK(BM_InterfaceAllocFree)->Arg(16)->Arg(256)->Arg(4096);

void BM_ObjectNewDelete(benchmark::State& state) {
  struct Node {
    float values[8];
  };
  for (auto _ : state) {
    Node* node = ORV::GMemNew<Node>(ORV::gmem, "", 0, "");
    benchmark::DoNotOptimize(node);
    ORV::GMemDelete(ORV::gmem, node);
  }
}
BENCHMARK(BM_ObjectNewDelete);

void BM_GrowableArrayPush(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    ORV::CGrowableArray<int> array;
    for (int i = 0; i < count; ++i) array.push_back(i);
    benchmark::DoNotOptimize(array.begin());
  }
}
BENCHMARK(BM_GrowableArrayPush)->Arg(16)->Arg(1024);

void BM_StdVectorPush(benchmark::State& state) {
  const int count = static_cast<int>(state.range(0));
  for (auto _ : state) {
    std::vector<int> vector;
    for (int i = 0; i < count; ++i) vector.push_back(i);
    benchmark::DoNotOptimize(vector.data());
  }
}
BENCHMARK(BM_StdVectorPush)->Arg(16)->Arg(1024);

}  // namespace

int main(int argc, char** argv) {
  bool count = true;
  std::vector<char*> args;
  for (int i = 0; i < argc; ++i) {
    if (std::strcmp(argv[i], "--orv_no_count") == 0) {
      count = false;
      continue;
    }
    args.push_back(argv[i]);
  }
  if (count) CountInstructions();
  for (const PairCase& c : kCases) {
    benchmark::RegisterBenchmark((std::string("BM_AllocFree/engine/") + c.name).c_str(), BM_EnginePair, &c);
    benchmark::RegisterBenchmark((std::string("BM_AllocFree/malloc/") + c.name).c_str(), BM_CHeapPair, &c);
  }
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
