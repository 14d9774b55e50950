// Vehicle stepping speed: one bike on a flat adjacency map, and a race of 27
// on a closed course.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "libs/physics/tests/SimDriver.h"

using ORV::GVector3;

namespace {

void BM_VehicleSubstep(benchmark::State& state) {
  simtest::Track track;
  Physics::Vehicle v;
  simtest::SetupBike(v, track, ORV::GVector3(0.0f, 0.62f, -60.0f));
  v.m_cThrottle = 100;
  bool first = true;
  for (auto _ : state) {
    simtest::Substep(v, track, 1.0f / 120.0f, first);
    first = !first;
    benchmark::DoNotOptimize(v.m_Body.m_vPosition);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_VehicleSubstep);

// 27 bikes on a closed oval, 60 Hz race steps of two sub-steps each, the
// driver steering every bike back towards the centre line after each step.
// Reports simulated seconds per wall-clock second (sim_s_per_s, 1.0 is real
// time) and the share of bike steps with both wheels on the map (on_map).
void BM_RaceOf27(benchmark::State& state) {
  const simtest::Oval course;
  simtest::Track track(course.MakeMesh());
  std::vector<std::unique_ptr<Physics::Vehicle>> bikes;
  const float length = 4.0f * course.halfStraight + 2.0f * 3.14159265f * course.radius;
  for (int i = 0; i < 27; ++i) {
    bikes.push_back(std::make_unique<Physics::Vehicle>());
    // Spread round the course in three lanes, each facing along it.
    const GVector3 start = course.At(length * static_cast<float>(i) / 27.0f, 4.0f * static_cast<float>(i % 3 - 1), 0.62f);
    simtest::SetupBike(*bikes.back(), track, start);
    for (int k = 0; k < 50; ++k) simtest::SteerBack(*bikes.back(), course, 0.2f);
    for (auto& w : bikes.back()->m_aWheels) w.m_oGround.Locate(w.m_vAnchor.x, w.m_vAnchor.z, &track.map);
    bikes.back()->m_cThrottle = static_cast<uint8_t>(80 + i);
  }
  int64_t steps = 0, onMap = 0;
  for (auto _ : state) {
    for (auto& b : bikes) {
      simtest::RaceStep(*b, track);
      onMap += simtest::AllWheelsOnMap(*b);
      simtest::SteerBack(*b, course);
    }
    ++steps;
  }
  state.counters["sim_s_per_s"] =
      benchmark::Counter(static_cast<double>(steps) / 60.0, benchmark::Counter::kIsRate);
  state.counters["on_map"] = steps ? static_cast<double>(onMap) / (27.0 * static_cast<double>(steps)) : 0.0;
  state.counters["sim_s"] = static_cast<double>(steps) / 60.0;
}
BENCHMARK(BM_RaceOf27);

}  // namespace
