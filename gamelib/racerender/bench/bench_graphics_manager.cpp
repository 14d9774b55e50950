// One frame of the graphics manager over a full grid of 27 bikes (fake
// physics, no models, no camera: the ordering, fading, detail budgets and
// per-bike frames only), with the cost reported per bike. The frame must
// not allocate: the draw order and budgets are fixed tables.
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "gamelib/racerender/bikes/CKD_GraphicsComponent.h"
#include "gamelib/racerender/bikes/CKD_GraphicsManager.h"
#include "gamelib/scene/CModelNames.h"
#include "gamelib/vehicles/physics/CKD_PhysicsComponent.h"
#include "gamelib/vehicles/vehicle/CKD_Vehicle.h"
#include "libs/physics/PhysicsMath.h"

namespace {

void BM_GraphicsManagerFrame27(benchmark::State& state) {
  constexpr int kBikes = 27;
  *Physics::GetTimeStep() = 1.0f / 60.0f;
  std::vector<std::unique_ptr<CKD_Vehicle>> vehicles;
  std::vector<std::unique_ptr<CKD_GraphicsComponent>> graphics;
  IKD_RaceVehicle* list[kBikes];
  ModelDefinition::CVehicleNames names;
  names.SetQualifier("Bike03");
  for (int i = 0; i < kBikes; ++i) {
    vehicles.push_back(std::make_unique<CKD_Vehicle>());
    graphics.push_back(std::make_unique<CKD_GraphicsComponent>());
    vehicles.back()->CreateComponents();
    vehicles.back()->LinkComponents(i);
    graphics.back()->Init(static_cast<uint64_t>(i + 1), nullptr, names, 1);
    vehicles.back()->SetGraphics(graphics.back()->BindVehicle(vehicles.back().get()));
    list[i] = vehicles.back().get();
  }
  {
    CKD_GraphicsManager manager;
    manager.SetVehicles(kBikes, kBikes, list);
    manager.UpdateEffectLimits();
    manager.SetFocusVehicle(3);
    for (auto _ : state) {
      manager.PostPhysicsUpdate(1.0f / 60.0f);
      manager.Update(1.0f / 60.0f, 1.0f / 60.0f, false);
    }
  }
  state.counters["per_bike"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * kBikes, benchmark::Counter::kIsRate |
                                                                           benchmark::Counter::kInvert);
}
BENCHMARK(BM_GraphicsManagerFrame27);

}  // namespace
