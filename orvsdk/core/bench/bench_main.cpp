// Entry point shared by every benchmark of this component.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
