// The engine allocator against the plain C heap, and the growable array
// against std::vector, on the sizes the engine asks for most.
//
// Every alloc+free case is measured twice: by time (Google Benchmark; run it
// with --benchmark_enable_random_interleaving and repetitions, as
// scripts/bench.sh does, so that a busy machine slows both sides alike) and
// by the instructions of one pair, counted under callgrind, which the load
// of the machine does not change. The program runs itself under callgrind
// for the count when valgrind is installed (--orv_no_count skips it) and
// reports it as the counter instr_per_pair.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "orv/GrowableArray.h"
#include "orv/Memory.h"

#if __has_include(<valgrind/callgrind.h>)
#include <valgrind/callgrind.h>
#define ORV_HAVE_CALLGRIND 1
#endif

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

constexpr long kCountShort = 1000;
constexpr long kCountLong = 3000;

// Under callgrind: each case runs kCountShort and kCountLong pairs, each run
// in a dump of its own; the difference leaves out everything but the pairs
// (and their loop, two instructions a pair on both sides).
int RunCountedPairs() {
#ifdef ORV_HAVE_CALLGRIND
  for (const PairCase& c : kCases) {
    for (int side = 0; side < 2; ++side) {
      for (long n : {kCountShort, kCountLong}) {
        CALLGRIND_ZERO_STATS;
        side == 0 ? EnginePairs(c, n) : CHeapPairs(c, n);
        CALLGRIND_DUMP_STATS;
      }
    }
  }
  return 0;
#else
  return 1;
#endif
}

long ReadTotal(const std::string& path) {
  FILE* f = std::fopen(path.c_str(), "r");
  if (!f) return -1;
  char line[256];
  long total = -1;
  while (std::fgets(line, sizeof line, f))
    if (std::strncmp(line, "totals:", 7) == 0) total = std::strtol(line + 7, nullptr, 10);
  std::fclose(f);
  return total;
}

bool HaveValgrind() {
  return std::system("valgrind --version >/dev/null 2>&1") == 0;
}

// Runs this program under callgrind in counting mode and reads the dumps.
void CountInstructions(const char* self) {
#ifdef ORV_HAVE_CALLGRIND
  if (!HaveValgrind()) {
    std::fprintf(stderr, "valgrind not found: no instruction counts\n");
    return;
  }
  char dir[] = "/tmp/orv_alloc_count_XXXXXX";
  if (!mkdtemp(dir)) return;
  const std::string out = std::string(dir) + "/cg.out";
  const std::string command = "valgrind --tool=callgrind --callgrind-out-file=" + out + " '" + self +
                              "' --orv_count_pairs >/dev/null 2>&1";
  const int status = std::system(command.c_str());
  if (status == 0) {
    int dump = 1;
    for (const PairCase& c : kCases) {
      for (const char* side : {"engine", "malloc"}) {
        const long shortRun = ReadTotal(out + "." + std::to_string(dump++));
        const long longRun = ReadTotal(out + "." + std::to_string(dump++));
        if (shortRun >= 0 && longRun > shortRun)
          InstructionCounts()[std::string(side) + "/" + c.name] =
              static_cast<double>(longRun - shortRun) / (kCountLong - kCountShort);
      }
    }
  } else {
    std::fprintf(stderr, "callgrind run failed: no instruction counts\n");
  }
  const std::string clean = std::string("rm -rf '") + dir + "'";
  (void)std::system(clean.c_str());
#else
  (void)self;
  std::fprintf(stderr, "built without valgrind's headers: no instruction counts\n");
#endif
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
    if (std::strcmp(argv[i], "--orv_count_pairs") == 0) return RunCountedPairs();
    if (std::strcmp(argv[i], "--orv_no_count") == 0) {
      count = false;
      continue;
    }
    args.push_back(argv[i]);
  }
  if (count) {
    char self[4096];
    const ssize_t length = readlink("/proc/self/exe", self, sizeof self - 1);
    if (length > 0) {
      self[length] = '\0';
      CountInstructions(self);
    }
  }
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
