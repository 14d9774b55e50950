// The engine allocator against the plain C heap, and the growable array
// against std::vector, on the sizes the engine asks for most.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "orv/GrowableArray.h"
#include "orv/Memory.h"

namespace {

void BM_EngineAllocFree(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    ORV::IAllocator* allocator = ORV::IAllocator::Instance();
    void* block = allocator->Alloc(size, "", 0, "", ORV::eAllocType_Object);
    benchmark::DoNotOptimize(block);
    if (!ORV::IsMemoryLocked(block)) allocator->Dealloc(block, "", 0, "", ORV::eAllocType_Object);
  }
}
BENCHMARK(BM_EngineAllocFree)->Arg(16)->Arg(256)->Arg(4096);

void BM_MallocFree(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* block = std::malloc(size);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_MallocFree)->Arg(16)->Arg(256)->Arg(4096);

void BM_EngineMemAlign(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    ORV::IAllocator* allocator = ORV::IAllocator::Instance();
    void* block = allocator->MemAlign(size, 16, "", 0, "", ORV::eAllocType_Container);
    benchmark::DoNotOptimize(block);
    allocator->MemAlignFree(block, "", 0, "", ORV::eAllocType_Container);
  }
}
BENCHMARK(BM_EngineMemAlign)->Arg(64)->Arg(4096);

void BM_AlignedAlloc(benchmark::State& state) {
  const size_t size = static_cast<size_t>(state.range(0));
  for (auto _ : state) {
    void* block = std::aligned_alloc(16, size);
    benchmark::DoNotOptimize(block);
    std::free(block);
  }
}
BENCHMARK(BM_AlignedAlloc)->Arg(64)->Arg(4096);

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
