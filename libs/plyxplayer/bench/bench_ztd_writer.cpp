// The dictionary builder over many keys: adding a source of n distinct keys
// (two columns each) should grow linearly with n.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "libs/plyxplayer/ZtdWriter.h"

namespace {

void BM_ZtdWriterSourceKeys(benchmark::State& state) {
  const int keys = static_cast<int>(state.range(0));
  std::string source;
  for (int k = 0; k < keys; ++k) source += "TEXT_" + std::to_string(k) + ": first\n";
  for (int k = 0; k < keys; ++k) source += "TEXT_" + std::to_string(k) + ": second\n";
  for (auto _ : state) {
    CZtdWriter writer;
    std::string error;
    bool ok = writer.AddSource(source, &error);
    std::vector<uint8_t> bytes;
    ok = ok && writer.Build(&bytes, &error);
    if (!ok) state.SkipWithError(error.c_str());
    benchmark::DoNotOptimize(bytes.data());
  }
  state.SetComplexityN(keys);
}
BENCHMARK(BM_ZtdWriterSourceKeys)->RangeMultiplier(4)->Range(1 << 10, 1 << 15)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
