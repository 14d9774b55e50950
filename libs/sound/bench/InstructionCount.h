// Counts the instructions one run of a benchmark's loop body takes, which
// the load of the machine does not change (the times of these benchmarks
// move by half on a busy machine), with the step counter of the core's
// benchmarks. Two runs of different lengths cancel the signalling around
// them. Opt-in, since stepping is slow: set ORV_BENCH_INSTRUCTIONS=1 to get
// the counter instr_per_run.
#pragma once

#include <benchmark/benchmark.h>
#include <signal.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "orvsdk/core/bench/StepCount.h"

namespace soundbench {

// Instructions per run of body (-1 when the copy could not be traced). The
// copy starts from the objects as they are now; body(n) runs n times.
template <class Body>
double InstructionsPerRun(Body&& body, long shortRuns = 2, long longRuns = 6) {
  const std::vector<long> counts = orvbench::StepsBetweenSignals([&] {
    body(1);  // whatever the first run sets up stays out of the counts
    for (long n : {shortRuns, longRuns}) {
      raise(SIGUSR1);
      body(n);
      raise(SIGUSR1);
    }
  });
  if (counts.size() != 2 || counts[1] <= counts[0]) return -1.0;
  return static_cast<double>(counts[1] - counts[0]) / static_cast<double>(longRuns - shortRuns);
}

// Adds instr_per_run to the benchmark's counters when asked for, counted
// once per key (the benchmark's name; repetitions reuse the count).
template <class Body>
void CountInstructions(benchmark::State& state, const std::string& key, Body&& body) {
  const char* asked = std::getenv("ORV_BENCH_INSTRUCTIONS");
  if (!asked || asked[0] != '1') return;
  static std::map<std::string, double> counted;
  auto it = counted.find(key);
  if (it == counted.end()) it = counted.emplace(key, InstructionsPerRun(body)).first;
  if (it->second >= 0.0) state.counters["instr_per_run"] = it->second;
}

}  // namespace soundbench
